#include "core/zellik.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>
#include <vector>

#include "core/ball.h"
#include "core/column.h"
#include "core/follow_camera.h"
#include "core/game_speed.h"
#include "core/level.h"
#include "core/time_scaler.h"
#include "platform/physics/physics.h"
#include "online/opponents.h"
#include "online/ranking.h"
#include "platform/services/http.h"
#include "platform/services/json_value.h"
#include "platform/services/log.h"
#include "platform/services/prefs.h"
#include "platform/services/sha256.h"
#include "ui/menu.h"
#include "platform/loop/engine.h"
#include "platform/ui/ui.h"
#include "ui/level_gui.h"
#include "ui/settings.h"
#include "ui/shelfs_gui.h"

namespace zk {

void Zellik::awake() {
    if (shelfsGUI) shelfsGUI->init();
}

void Zellik::update() {
    if (!Engine::current().input().keyWentDown(Key::Escape)) return;
    // A text field being typed in takes its own Escape: it ends the editing, nothing more.
    if (const EventSystem* es = EventSystem::find(); es && es->focused()) return;
    if (menu->gameObject().activeInScene()) {
        if (onQuit) onQuit();
    } else if (level->levelGUI->gameObject().activeInScene()) {
        level->levelGUI->showSettings();  // as the HUD's pause button
    }
}

void Zellik::playClicked(int current) {
    menu->hide();
    level->play(current);
}

void Zellik::goToMenu() {
    // A praise's flash and slow motion end here: the flash's timer is one of the level's sequences
    // stopped below, and the slow motion would carry the level's pace into the menu.
    level->timeScaler->stop();
    level->fcamera->flashPlane->setActive(false);
    gameSpeed->reset();
    if (!loopMenu->isPlaying()) loopMenu->play();
    level->levelLoop->stop();
    if (level->music) level->music->stop();
    level->stopAllSequences();
    level->column->stopAllSequences();
    level->column->ball->body->setKinematic(true);
    if (level->column->opponents) level->column->opponents->gameObject().setActive(false);
    tapSound->play();
    menu->show();
}

bool Zellik::playChallenge(const JsonValue& todays) {
    if (!Level::challengeReadable(todays)) {
        logLine("challenge: the document cannot build a run; the screen stays");
        blopSound->play();
        return false;
    }
    // Compared before the level copies it: the screen may fetch a new today's meanwhile.
    const bool ofToday = menu->ranking && todays == menu->ranking->todayDocument();
    tapSound->play();
    menu->hide();
    if (menu->ranking) menu->ranking->gameObject().setActive(false);
    if (!level->playChallenge(todays)) return false;
    *level->column->opponents->todaysRun = ofToday;
    *postState_ = PostState::None;
    if (!ofToday) logLine("challenge: a run of a document that is not today's ranking; it will not be posted");
    return true;
}

void Zellik::backToRanking() {
    // The challenge's pace ends with it, as going to the menu ends a level's.
    gameSpeed->reset();
    level->levelLoop->stop();
    if (!loopMenu->isPlaying()) loopMenu->play();
    menu->show();
    menu->dailyClicked();
}

void Zellik::challengeCompleted(int64_t rankingID, float speed) {
    *postState_ = PostState::NotPosted;
    const Ranking* ranking = menu->ranking.get();
    const JsonValue* today = ranking ? &ranking->todayDocument() : nullptr;
    const Opponents* run = level->column->opponents.get();
    if (!run || !*run->todaysRun || !today || !today->isObject()) {
        logLine("challenge: the run was not of today's ranking; not posted");
        return;
    }
    const std::optional<double> todayId = jsonNumber(*today, "id");
    if (!todayId || truncToInt64(*todayId) != rankingID) {
        logLine("challenge: the run was of ranking " + std::to_string(rankingID) + ", not today's; not posted");
        return;
    }
    const std::string appid = PlayerPrefs::getString("appid");
    if (const JsonValue::Array* rows = jsonArray(*today, "rows"))
        for (const JsonValue& row : *rows) {
            const std::optional<std::string> id = jsonString(row, "id");
            if (!id || *id != appid) continue;
            const std::optional<double> own = jsonNumber(row, "speed");
            const float best = own ? static_cast<float>(*own) / 1000000.0f : 0.0f;
            // Better as the post would carry it, too: the posted figure is floored to a
            // millionth, so a replay of the same climb would otherwise post its own row again.
            if (!(best < speed) || (own && static_cast<double>(postedSpeed(speed)) <= *own)) {
                logLine("challenge: not better than the player's own row; not posted");
                return;
            }
            break;
        }
    *postState_ = PostState::Posting;
    startSequence(CoChallengeCompleted(rankingID, speed));
}

int32_t Zellik::postedSpeed(float speed) {
    if (!(speed >= 0.001f)) speed = 0.001f;  // NaN too
    speed = std::min(speed, 10.0f);
    // In single precision, product and floor both: the service reads the same digits back.
    const float scaled = speed * 1000000.0f;
    return static_cast<int32_t>(std::floor(scaled));
}

std::string Zellik::SHA256(std::string_view data) { return sha256Hex(data); }

namespace {

// Whether a failed post is worth sending again: a refusal (a 4xx other than 429) would be refused
// again every second for the rest of the session, so it is only logged.
bool worthRetrying(const HttpResponse& r) {
    if (r.failure != HttpResponse::Failure::Status) return true;
    return r.status >= 500 || r.status == 429;
}

// The service's own words for a refusal, kept short for the log.
std::string refusalReason(const std::string& body) {
    std::string reason = body;
    if (auto doc = parseJson(body)) {
        for (const char* key : {"reason", "error", "message"})
            if (auto s = jsonString(*doc, key)) {
                reason = *s;
                break;
            }
    }
    // A plain-text answer ends with its newline, which the log line must not carry.
    while (!reason.empty() && std::isspace(static_cast<unsigned char>(reason.back()))) reason.pop_back();
    if (reason.size() > 200) reason = reason.substr(0, 200) + "...";
    return reason;
}

// The client's error, with the service's reason when it gave one.
std::string failureText(const HttpResponse& r) {
    if (r.failure != HttpResponse::Failure::Status) return r.error;
    const std::string reason = refusalReason(r.body);
    return reason.empty() ? r.error : r.error + ": " + reason;
}

}  // namespace

Sequence Zellik::CoChallengeCompleted(int64_t rankingID, float speed) {
    const Ref<Ranking> ranking = menu->ranking;
    const int32_t up8 = ranking->up8;
    const std::string name = PlayerPrefs::getString("name");
    const std::string appid = PlayerPrefs::getString("appid");

    const int32_t v = postedSpeed(speed);  // clamped to 0.001..10 there

    // The ball the player wears (the shop's selection, as stored).
    const std::string ball = PlayerPrefs::getString("selected");

    // The product wraps around as a signed 64-bit integer would, without the undefined overflow.
    const int64_t product = static_cast<int64_t>(static_cast<uint64_t>(rankingID) *
                                                 static_cast<uint64_t>(static_cast<int64_t>(up8)));
    const std::string hash = SHA256(appid + name + std::to_string(rankingID) + std::to_string(v) + ball +
                                    std::to_string(product));

    JsonValue::Object doc;
    doc.emplace("id", appid);
    doc.emplace("name", name);
    doc.emplace("ranking", JsonValue(rankingID));
    doc.emplace("speed", JsonValue(v));
    doc.emplace("ball", ball);
    doc.emplace("hash", hash);
    const std::string text = toWireJson(JsonValue(std::move(doc)));
    logLine(text);

    const std::vector<std::pair<std::string, std::string>> form = {{"p", text}};
    HttpRequest req = HttpClient::post(ranking->uribase + "completed.php", form);
    const HttpResponse& r = co_await req;
    if (!r.ok()) {
        if (!worthRetrying(r)) {
            logLine(": Error: " + failureText(r) + " (not sent again)");
            *postState_ = PostState::Refused;
            co_return;
        }
        logLine(": Error: " + failureText(r));
        const double wait = std::max(1.0, r.retryAfter);
        co_await waitSeconds(wait);
        startSequence(CoChallengeCompleted(rankingID, speed));
        co_return;
    }
    *postState_ = PostState::Acknowledged;
    if (ranking && ranking->gameObject().activeInScene()) ranking->startSequence(ranking->requestRanking(0));
    logLine("OK ::::: " + r.body);
}

}  // namespace zk
