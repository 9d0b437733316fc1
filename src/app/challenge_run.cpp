/*
 * Plays one daily challenge without a window, from name check to posted result, and prints a
 * one-line report. runChallenge() builds the scene with an autoplayer, fetches today's and
 * yesterday's rankings, pays for a try, steps frames through the climb and then waits for the
 * post. Fetches and post draw on one budget of wall time, while the climb is limited in scaled
 * game time. The steps depend on their order: play() needs today's ranking, and the result is
 * posted only after the end screen has come.
 */
#include "app/challenge_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/local_ranking.h"
#include "app/subsystems.h"
#include "autoplay/autoplay_run.h"
#include "autoplay/autoplayer.h"
#include "content/game_scene.h"
#include "core/ball.h"
#include "core/block.h"
#include "core/column.h"
#include "core/level.h"
#include "core/zellik.h"
#include "gadgets/end_tube.h"
#include "online/opponents.h"
#include "online/ranking.h"
#include "platform/loop/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/services/json_writer.h"
#include "platform/services/log.h"
#include "platform/services/prefs.h"
#include "ui/end_challenge_gui.h"
#include "ui/level_gui.h"
#include "ui/menu.h"

namespace zk::app {
namespace {

constexpr double kMaxClimbSeconds = 600;      // scaled time from the release
constexpr size_t kMaxNameBytes = 64;

using Clock = std::chrono::steady_clock;

// Frames at the network's pace (real time) while `waiting` holds, charged to the run's budget
// of wall time; false when the budget ran out first.
template <class F>
bool waitOnNetwork(Engine& engine, double& budget, F waiting) {
    const double dt = engine.options().fixedFrameDelta;
    // The condition is tested before the budget, so a wait that is already over succeeds even with
    // nothing left.
    while (waiting()) {
        if (budget <= 0) return false;
        const auto t0 = Clock::now();
        engine.frame();
        std::this_thread::sleep_for(std::chrono::duration<double>(dt));
        // The caller's budget shrinks by the frame and the sleep together: if the fetches use 4 of
        // 10 seconds, 6 remain for the post.
        budget -= std::chrono::duration<double>(Clock::now() - t0).count();
    }
    return true;
}

}  // namespace

std::string toJsonLine(const ChallengeRunReport& r) {
    std::string s;
    JsonWriter w = JsonWriter::compact(s);
    w.beginObject()
        .key("ranking").value(r.ranking)
        .key("level").value(r.level)
        .key("seed").value(r.seed)
        .key("blocks").value(r.blocks)
        .key("timeScale").value(r.timeScale)
        .key("completed").value(r.completed)
        .key("seconds").value(r.seconds)
        .key("speed").value(r.speed)
        .key("ghosts").value(r.ghosts)
        .key("posted").value(r.posted)
        .endObject();
    return s;
}

// Returns the name without surrounding white space, or an empty string when it is refused. "  Ann
// " starts at 2 and ends at 4, so 3 bytes are kept. The limit counts bytes, so a name in UTF-8 may
// reach it with fewer than 64 characters. A tab inside the name refuses it.
std::string acceptedName(const std::string& name) {
    const char* ws = " \t\r\n\f\v";
    const size_t b = name.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    std::string t = name.substr(b, name.find_last_not_of(ws) - b + 1);
    if (t.size() > kMaxNameBytes) return {};
    // Unsigned, because bytes above 0x7f could be negative as plain char and would then count as
    // control characters.
    for (unsigned char c : t)
        if (c < 0x20 || c == 0x7f) return {};
    return t;
}

// Play starts only when today's ranking is present and the arrows held cover the price; holding
// exactly the price is enough.
bool payTryAndPlay(GameScene& gs) {
    Ranking& ranking = *gs.ranking;
    if (!ranking.hasToday()) return false;
    const int32_t price = ranking.price();
    const int32_t total = PlayerPrefs::getInt("total", 0);
    if (total < price) {
        logLine("challenge: a try costs " + std::to_string(price) + " arrows; " + std::to_string(total) + " held");
        return false;
    }
    return ranking.play();
}

int runChallenge(const Options& o) {
    Engine engine({true, 1.0 / 60.0});
    engine.input().setScreenSize(o.width, o.height);
    installSubsystems(engine, true);
    GameScene gs = buildGameScene(engine);
    Autoplayer& bot = addAutoplayer(engine, gs);
    bot.reaction = static_cast<float>(o.botReaction);
    // The run goes through the ranking screen, not the menu's PLAY.
    bot.driveMenus = false;
    offerLocalRanking(engine, gs);
    engine.frame();

    const std::string name = acceptedName(o.name ? *o.name : PlayerPrefs::getString("name"));
    if (name.empty()) {
        logLine("challenge: no name to play under (--name, 1 to 64 bytes, no control characters)");
        return kChallengeBadName;
    }
    // The trimmed form is stored, so a name given by option replaces the saved one.
    PlayerPrefs::setString("name", name);

    // Wall time for the fetches and the post together.
    double budget = o.networkTime;
    Ranking& ranking = *gs.ranking;
    gs.menu->dailyClicked();
    // Today's document, then yesterday's (the screen fetches it after today's; fetched here
    // once when it does not).
    if (!waitOnNetwork(engine, budget, [&] { return !ranking.today().complete || ranking.requesting(); })) {
        logLine("challenge: the ranking service did not answer in time");
        return kChallengeNoService;
    }
    // This frame gives the ranking screen its chance to ask for yesterday. If no request is
    // running and there is neither an id nor a reason for stopping, it was not fetched, and the
    // run asks itself.
    engine.frame();
    if (!ranking.requesting() && !ranking.yesterday().hasId && ranking.yesterday().stoppedAt.empty())
        ranking.startSequence(ranking.requestRanking(1));
    if (!waitOnNetwork(engine, budget, [&] { return ranking.requesting(); })) {
        logLine("challenge: yesterday's ranking did not come in time");
        return kChallengeNoService;
    }

    if (!payTryAndPlay(gs)) return kChallengeNotPaid;

    ChallengeRunReport r;
    Level& lv = *gs.level;
    Ball& ball = *gs.ball;
    r.ranking = ranking.today().id64;
    r.seed = ranking.today().seed;
    r.level = lv.number;
    r.ghosts = static_cast<int>(gs.opponents->opponents.size());
    // A kinematic ball has not been released yet. The wait ends after 3600 frames at the latest,
    // 60 seconds at this frame rate.
    for (int i = 0; i < 60 * 60 && ball.body->isKinematic(); ++i) engine.frame();
    r.blocks = gs.column->totalBlocks;
    r.timeScale = lv.timeScale;
    const double releasedAt = Time::timeExact();
    // The ball is also kinematic before its release, so the level must have stopped playing as
    // well.
    auto done = [&] { return ball.body->isKinematic() && !gs.levelGUI->playing; };
    // --screenshot: the picture at --at seconds into the climb, or the end screen when the climb
    // is over by then.
    const double shootAt = o.screenshot ? o.at.value_or(3.0) : kMaxClimbSeconds + 1;
    while (Time::timeExact() - releasedAt < kMaxClimbSeconds && !done()) {
        // Without a screenshot shootAt is 601, which the loop's limit of 600 keeps out of reach.
        if (Time::timeExact() - releasedAt >= shootAt) return renderScreenshot(engine, *o.screenshot, 1) ? 0 : 1;
        engine.frame();
    }
    r.completed = done();
    if (!r.completed) {
        // The report is still printed for an unfinished climb, with speed and seconds left at
        // their defaults.
        std::printf("%s\n", toJsonLine(r).c_str());
        return kChallengeNotCompleted;
    }
    r.speed = lv.speed;
    const float h = gs.endTube->ballPosition->position().y - gs.column->initialBlock->startPosition->position().y;
    // The time is worked out from the height climbed and the level's speed, not from the clock: a
    // height of 120 at speed 4 gives 30 seconds. A speed of zero gives 0 instead of a division by
    // zero.
    r.seconds = lv.speed > 0 ? h / lv.speed : 0.0f;
    // The end screen comes 2 s after the tube and hands the result on.
    for (int i = 0; i < 60 * 30 && !gs.endChallengeGUI->gameObject().activeInScene(); ++i) engine.frame();
    if (o.screenshot) {
        // The result of the wait is ignored: the picture is taken whether or not the post was
        // answered.
        waitOnNetwork(engine, budget, [&] { return gs.zellik->postState() == Zellik::PostState::Posting; });
        return renderScreenshot(engine, *o.screenshot, 3) ? 0 : 1;
    }
    // False only when the budget ran out while the post was still under way.
    const bool answered = waitOnNetwork(engine, budget, [&] { return gs.zellik->postState() == Zellik::PostState::Posting; });
    const Zellik::PostState post = gs.zellik->postState();
    r.posted = post == Zellik::PostState::Acknowledged;
    std::printf("%s\n", toJsonLine(r).c_str());
    std::fflush(stdout);
    // A post that is neither under way, refused nor acknowledged still ends as done, with posted
    // false in the report.
    if (!answered || post == Zellik::PostState::Refused) {
        logLine(answered ? "challenge: the service refused the result" : "challenge: the result was not acknowledged in time");
        return kChallengeNoService;
    }
    return kChallengeDone;
}

}  // namespace zk::app
