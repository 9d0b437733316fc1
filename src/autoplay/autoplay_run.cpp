/*
 * Plays a range of levels by stepping the engine and reading the scene's state, and turns the
 * results into a JSON line or a summary. autoplayLevels starts the first level itself and from
 * then on only runs frames, so the component from addAutoplayer has to be in the scene already to
 * play and to press the buttons.
 */
#include "autoplay/autoplay_run.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "autoplay/autoplayer.h"
#include "core/ball.h"
#include "core/block.h"
#include "core/column.h"
#include "core/level.h"
#include "core/zellik.h"
#include "gadgets/end_tube.h"
#include "platform/physics/physics.h"
#include "platform/services/json_writer.h"
#include "platform/services/prefs.h"
#include "ui/end_level_gui.h"
#include "ui/level_gui.h"

namespace zk {
namespace {

// from_chars does not accept a plus sign, so one is skipped: "+12" gives 12. Text without a
// leading number gives 0.
int parseCount(const std::string& s) {
    int n = 0;
    const char* b = s.data();
    if (!s.empty() && s[0] == '+') ++b;
    std::from_chars(b, s.data() + s.size(), n);
    return n;
}

// Runs frames until done() holds; false when maxFrames ran out first.
template <class F>
bool runUntil(Engine& engine, F done, int maxFrames) {
    // done is asked before each frame and once more after the last, so a condition met by the
    // final frame still counts.
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        engine.frame();
    }
    return done();
}

}  // namespace

Autoplayer& addAutoplayer(Engine& engine, const GameScene& gs) {
    GameObject& g = engine.scene().create("Autoplayer");
    auto& a = g.addComponent<Autoplayer>();
    a.level = gs.level;
    a.playButton = gs.playButton;
    a.gotItButton = gs.gotItButton;
    a.nextButton = gs.nextButton;
    a.giftButton = gs.giftButton;
    a.gui3D = gs.gui3D;
    return a;
}

bool autoplayLevels(Engine& engine, const GameScene& gs, int first, int last,
                    const std::function<void(const LevelRun&)>& onLevel, double maxSeconds) {
    Level& lv = *gs.level;
    Ball& ball = *gs.ball;
    gs.zellik->playClicked(first);
    for (int n = first; n <= last; ++n) {
        // The tutorial (level 1) and the build come before the release.
        runUntil(engine, [&] { return lv.number == n && !ball.body->isKinematic(); }, 60 * 60);
        LevelRun r;
        r.level = n;
        r.blocks = gs.column->totalBlocks;
        r.timeScale = lv.timeScale;
        // The time limit counts from here, so the tutorial and the build do not use it up.
        const double releasedAt = Time::timeExact();
        // The end tube holds the ball once the level is done; a cannon holds it only a moment,
        // and the level's clock runs on meanwhile.
        auto done = [&] { return ball.body->isKinematic() && !gs.levelGUI->playing; };
        while (Time::timeExact() - releasedAt < maxSeconds && !done()) {
            engine.frame();
            const double dt = Time::deltaTime();
            r.played += dt;
            if (ball.body->velocity().y < 0) r.falling += dt;
        }
        // Asked again because the loop also ends on the time limit; a ball that arrives in the
        // very last frame counts as completed.
        r.completed = done();
        r.spent = lv.spent;
        // A level given up on is still reported, with the end-screen fields at their defaults, and
        // it ends the run.
        if (!r.completed) {
            onLevel(r);
            return false;
        }
        runUntil(engine, [&] { return gs.endLevelGUI->gameObject().activeInScene(); }, 60 * 30);
        const float h = gs.endTube->ballPosition->position().y -
                        gs.column->initialBlock->startPosition->position().y;
        r.speed = lv.speed;
        // Derived from height and speed, not from the summed frames in played: 50 units at speed
        // 2.5 give 20 s. A speed of 0 gives 0 and avoids the division.
        r.seconds = lv.speed > 0 ? h / lv.speed : 0.0f;
        // The label and the stored total are read only after the wait for the end screen, which
        // does the banking.
        r.arrows = parseCount(gs.endLevelGUI->obtainedArrows->text);
        r.total = PlayerPrefs::getInt("total", 0);
        r.last = Level::lastLevel();
        onLevel(r);
        if (n == last) break;
        // The autoplayer presses the end screen's main button.
        runUntil(engine, [&] { return lv.number != n; }, 60 * 30);
    }
    return true;
}

std::string toJsonLine(const LevelRun& r) {
    std::string s;
    JsonWriter w = JsonWriter::compact(s);
    w.beginObject()
        .key("level").value(r.level)
        .key("blocks").value(r.blocks)
        .key("timeScale").value(r.timeScale)
        .key("completed").value(r.completed);
    // A failed level's line leaves these keys out altogether, so a reader has to look at
    // "completed" first.
    if (r.completed)
        w.key("seconds").value(r.seconds)
            .key("speed").value(r.speed)
            .key("arrows").value(r.arrows)
            .key("total").value(r.total)
            .key("last").value(r.last);
    w.key("seed").value(r.seed).key("spent").value(r.spent);
    w.endObject();
    return s;
}

// Failed levels add to played and falling but not to the lists, so the falling share covers every
// attempt while the median covers completed ones. The two lists grow together: one index means one
// level in both.
void ClimbSummary::add(const LevelRun& r) {
    played += r.played;
    falling += r.falling;
    if (!r.completed) {
        ++failed;
        return;
    }
    seconds.push_back(r.played);
    levels.push_back(r.level);
}

std::string ClimbSummary::text() const {
    char buf[256];
    if (seconds.empty()) {
        std::snprintf(buf, sizeof buf, "climb: no level completed, %d failed", failed);
        return buf;
    }
    // Sorts a copy, because the index of the longest time is also used to look up its level.
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    // Times 10, 20, 40 give 20; times 10, 20, 30, 40 give (20 + 30) / 2 = 25.
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    const size_t longest = static_cast<size_t>(std::max_element(seconds.begin(), seconds.end()) - seconds.begin());
    std::snprintf(buf, sizeof buf,
                  "climb: %zu completed, %d failed; median %.2f s, longest %.2f s (level %d); falling %.1f%% of %.1f s",
                  n, failed, median, seconds[longest], levels[longest], played > 0 ? 100.0 * falling / played : 0.0,
                  played);
    return buf;
}

}  // namespace zk
