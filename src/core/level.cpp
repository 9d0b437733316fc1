#include "core/level.h"
#include "core/zone.h"

#include <algorithm>

#include "ads/ad_interstitial.h"
#include "core/ball.h"
#include "core/block.h"
#include "core/column.h"
#include "core/follow_camera.h"
#include "core/game_speed.h"
#include "core/perfect.h"
#include "core/time_scaler.h"
#include "core/zellik.h"
#include "gadgets/arrow_reward.h"
#include "gadgets/end_tube.h"
#include "online/opponents.h"
#include "platform/services/log.h"
#include "platform/loop/engine.h"
#include "platform/physics/physics.h"
#include "platform/services/prefs.h"
#include "ui/end_challenge_gui.h"
#include "ui/end_level_gui.h"
#include "ui/level_gui.h"
#include "ui/settings.h"
#include "ui/shelfs_3d.h"
#include "ui/shelfs_gui.h"

namespace zk {

int Level::blocksFor(int n) {
    n = std::max(n, 1);
    return 5 + 3 * (std::min(n, 4) - 1) + std::max(0, std::min(n, 12) - 4);
}

float Level::timeScaleFor(int n) {
    // Summed step by step in float, as LevelUp does, so both give the very same value.
    float s = 1.0f;
    for (int i = 1; i < std::clamp(n, 1, 40); ++i) s += 0.0075f;
    return s;
}

int Level::challengeLevel(int32_t id) {
    // In 64 bits, so that the product of a large id does not overflow; the remainder is the same.
    return 100 + static_cast<int>((static_cast<int64_t>(id) * 3) % 30);
}

int Level::challengeBlocks(int32_t blocks) { return std::clamp(blocks, 1, kMaxChallengeBlocks); }

float Level::challengeTimeScale(int last) {
    float s = 1.0f;
    for (int i = 0; i < std::clamp(last, 0, 30); ++i) s += 0.01f;
    return s;
}

bool Level::challengeReadable(const JsonValue& ranking) {
    return ranking.isObject() && jsonNumber(ranking, "id") && jsonNumber(ranking, "seed") &&
           jsonNumber(ranking, "blocks") && jsonArray(ranking, "rows");
}

int Level::lastLevel() { return std::clamp(static_cast<int>(PlayerPrefs::getInt("last", 0)), 0, kMaxLevel); }

int Level::nextLevel() { return std::min(lastLevel() + 1, kMaxLevel); }

void Level::awake() {
    if (!PlayerPrefs::hasKey("selected")) {
        PlayerPrefs::setString("selected", "cyan");
        PlayerPrefs::setInt("cyan", 1);
    }
}

void Level::start() {
    // At the first tick rather than at creation: the scene data wires the interstitial after
    // creating this component.
    if (adInterstitial) {
        Ref<Level> self(this);
        adInterstitial->addClosedHandler([self] {
            if (self) self->adClosed();
        });
    }
}

void Level::update() {
    if (settings->gameObject().activeInScene()) return;
    if (zellik->shelfsGUI && zellik->shelfsGUI->gameObject().activeInScene()) return;
    Input& in = Engine::current().input();
    if (!in.pointerWentDown()) return;
    // Measured on the game's view: a tap on the banner strip below it is not the game's, and
    // the top fifth is a fifth of the view.
    const Vec2 p = in.pointerPosition();
    const float y = p.y - static_cast<float>(in.viewInsetBottom());
    if (y >= 0 && y < 0.8f * static_cast<float>(in.viewHeight())) {
        const float d = p.x >= static_cast<float>(in.screenWidth()) / 2.0f ? 1.0f : -1.0f;
        column->rotate(d);
    }
}

void Level::play(int current) {
    zellik->background->setActive(false);
    if (current == 1) {
        zellik->tapSound->play();
        howToPlay->setActive(true);
    } else {
        gotItPlay(current);
    }
}

void Level::gotItPlay(int current) {
    zellik->tapSound->play();
    startSequence(FadeOut(zellik->loopMenu, 0.5f));
    howToPlay->setActive(false);
    number = std::clamp(current, 1, kMaxLevel);
    if (column->opponents) column->opponents->gameObject().setActive(false);
    column->totalBlocks = blocksFor(number);
    gameSpeed->setLevelSpeed(timeScaleFor(number));
    startSequence(CoPlay());
}

void Level::LevelUp() {
    if (number >= kMaxLevel) return;  // the last numbered level is played again
    number += 1;
    if (number <= 4)
        column->totalBlocks += 3;
    else if (number <= 12)
        column->totalBlocks += 1;
    if (number <= 40) gameSpeed->setLevelSpeed(gameSpeed->levelSpeed() + 0.0075f);
}

void Level::playAgain() {
    zellik->background->setActive(true);
    loading->setActive(true);
    endLevelGUI->hide();
    startSequence(FadeOut(levelLoop, 1.0f));
    if (adInterstitial && adAfter(number)) {
        // Its closed event goes on through adClosed, at once when no ad is ready.
        adInterstitial->Show();
        return;
    }
    startSequence(CoClosed());
}

void Level::adClosed() { startSequence(CoClosed()); }

void Level::gameStarted() {
    levelGUI->play();
    if (music && music->clip) music->play();
    startTime = Time::time();
    spent = 0;
}

bool Level::playChallenge(const JsonValue& ranking) {
    if (!challengeReadable(ranking)) {
        logLine("challenge: the document lacks a numeric \"id\", \"seed\" or \"blocks\", or a list of \"rows\"; "
                "no run");
        return false;
    }
    if (!column->opponents) {
        logLine("challenge: the scene has no opponents; no run");
        return false;
    }
    startSequence(FadeOut(zellik->loopMenu, 0.5f));
    howToPlay->setActive(false);
    number = challengeLevel(truncToInt32(*jsonNumber(ranking, "id")));
    const int32_t blocks = truncToInt32(*jsonNumber(ranking, "blocks"));
    column->totalBlocks = challengeBlocks(blocks);
    if (blocks != column->totalBlocks)
        logLine("challenge: " + std::to_string(blocks) + " blocks asked; " + std::to_string(column->totalBlocks) +
                " built");
    gameSpeed->setLevelSpeed(challengeTimeScale(lastLevel()));
    column->opponents->gameObject().setActive(true);
    // Seeds the generator: from here to the build nothing else may draw from it.
    column->opponents->init(ranking);
    startSequence(CoPlay());
    return true;
}

void Level::backToRanking() {
    if (column->opponents) column->opponents->gameObject().setActive(false);
    zellik->backToRanking();
}

void Level::levelCompleted() {
    const float now = Time::time();
    const float h = column->endTube->ballPosition->position().y -
                    column->initialBlock->startPosition->position().y;
    speed = h / (now - startTime);
    const bool challenge = column->challengeRun();
    // The level and the arrows won so far are stored together: a level the store calls done
    // always has its arrows, however the game ends before the end screen banks the rest.
    ArrowsGUI& arrows = *levelGUI->arrowsGUI;
    const int won = std::max(arrows.count() - arrows.banked, 0);
    const bool stored = PlayerPrefs::batch([&] {
        // A challenge run's number is the day's, not a level the player has reached.
        if (!challenge && PlayerPrefs::getInt("last", 0) < number) PlayerPrefs::setInt("last", number);
        if (won > 0) PlayerPrefs::addInt("total", won);
    });
    if (stored) arrows.banked += won;
    levelGUI->playing = false;
    levelGUI->startTime = now;
    startSequence(CoLevelCompleted());
}

void Level::goToMenu() {
    endLevelGUI->hide();
    if (endChallengeGUI) endChallengeGUI->gameObject().setActive(false);
    levelGUI->gameObject().setActive(false);
    zellik->goToMenu();
}

void Level::showSettings() {
    levelGUI->gameObject().setActive(false);
    if (music) music->pause();
    Ref<Level> self(this);
    settings->show([self] { self->hideSettings(); });
    gameSpeed->setPaused(true);
}

void Level::hideSettings() {
    gameSpeed->setPaused(false);
    levelGUI->gameObject().setActive(true);
    if (music) music->unPause();
}

void Level::reward(int count) {
    arrowRewarder->reward(count);
}

void Level::perfect(const std::string& sentence, int rewards) {
    levelGUI->perfecterText->show(sentence);
    arrowRewarder->reward(rewards);
    goodJob->show();
    timeScaler->show(0.5f);
    fcamera->flashPlane->setActive(true);
    startSequence(hideFlash());
}

const GameObject* Level::getSkin() const {
    if (const ShelfsGUI* shop = zellik ? zellik->shelfsGUI.get() : nullptr)
        if (const StanGUI* s = shop->selected.get())
            if (s->stan && s->stan->ballElement) return &s->stan->ballElement->gameObject();
    return defaultSkin.get();
}

bool Level::isGift() const { return getNextGift() != nullptr; }

void Level::ballSelected(BallElement& ballElement) {
    column->ball->setSkin(&ballElement.gameObject());
}

Stan* Level::getNextGift() const {
    return zellik && zellik->shelfsGUI ? zellik->shelfsGUI->getNextGift() : nullptr;
}

Zone* Level::getZone() const {
    if (zones.empty()) return nullptr;
    const int i = ((number - 1) / 3) % static_cast<int>(zones.size());
    return zones[static_cast<size_t>(i < 0 ? i + static_cast<int>(zones.size()) : i)].get();
}

Sequence Level::CoClosed() {
    zellik->tapSound->play();
    co_await waitSeconds(1.0);
    // A fresh ad object for the next level, shown or not.
    if (adInterstitial) adInterstitial->Load();
    LevelUp();
    startSequence(CoPlay());
}

Sequence Level::CoPlay() {
    zellik->background->setActive(true);
    loading->setActive(true);
    co_await nextFrame();
    timeScale = gameSpeed->levelSpeed();
    if (Zone* z = getZone())
        if (z->skyBox) skyBox->setMaterial(z->skyBox->copy());
    column->setup();
    if (music) {
        // The zone's loop starts at the release; rendering it starts now, while the ball waits.
        music->stop();
        Zone* z = getZone();
        music->clip = z ? z->music : nullptr;
        music->preload();
    }
    levelLoop->preload();
    zellik->background->setActive(false);
    loading->setActive(false);
    levelGUI->arrowsGUI->reset();
    levelGUI->gameObject().setActive(true);
    goodJob->reset();
}

Sequence Level::CoLevelCompleted() {
    // The climb's music gives way to the end loop.
    if (music && music->isPlaying()) startSequence(FadeOut(music, 0.25f));
    co_await waitSeconds(0.3);
    levelLoop->play();
    co_await waitSeconds(1.7);
    if (column->challengeRun() && endChallengeGUI)
        endChallengeGUI->show();
    else
        endLevelGUI->show(std::to_string(number), levelGUI->clock->text, levelGUI->length->text);
    levelGUI->gameObject().setActive(false);
}

namespace {
// Puts a fading source's volume back if the fade is cut short (going to the menu stops the
// level's sequences): otherwise the music would stay at whatever the fade had reached.
struct VolumeRestore {
    Ref<AudioSource> source;
    float volume;
    bool done = false;
    ~VolumeRestore() {
        if (!done && source) source->volume = volume;
    }
};
}  // namespace

Sequence Level::FadeOut(Ref<AudioSource> audioSource, float fadeTime) {
    if (!audioSource) co_return;
    const float V = audioSource->volume;
    VolumeRestore restore{audioSource, V};
    for (;;) {
        if (!audioSource) co_return;
        if (audioSource->volume > 0) {
            audioSource->volume -= V * Time::deltaTime() / fadeTime;
            co_await nextFrame();
        } else {
            audioSource->stop();
            audioSource->volume = V;
            restore.done = true;
            co_return;
        }
    }
}

Sequence Level::hideFlash() {
    co_await waitSeconds(0.3);
    fcamera->flashPlane->setActive(false);
}

}  // namespace zk
