// Streak verdicts, the HUD's texts and bar, the end screen's banking and its main button.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "autoplay/autoplayer.h"
#include "autoplay/autoplay_run.h"
#include "support/game_fixture.h"
#include "gadgets/arrow_reward.h"
#include "ui/menu.h"

namespace zk::test {
namespace {

TEST_F(GameFixture, PerfecterVerdictTable) {
    startLevel(2);
    struct Case { int items; int taken; const char* sentence; int arrows; };
    const Case cases[] = {{10, 1, "NICE", 0},          {10, 0, nullptr, 0},   {4, 3, "GORGEOUS", 9},
                          {4, 4, "PERFECT !!!", 15},  {5, 3, "SPECTACULAR", 6}, {0, 0, nullptr, 0},
                          {25, 7, "WELL DONE", 3},    {5, 5, "PERFECT !!!", 15}};
    for (const Case& c : cases) {
        GameObject& holder = engine->scene().create("Streak", &gs.column->blocks.front()->gameObject());
        for (int i = 0; i < c.items; ++i) {
            auto& item = engine->scene().create("Item", &holder).addComponent<Consumible>();
            if (i < c.taken) item.consume();
        }
        auto& p = engine->scene().create("Perfecter", &holder).addComponent<Perfecter>();
        p.block = gs.column->blocks.front();
        gs.levelGUI->perfecterText->sentenceA->setText("-");
        const int praisesBefore = gs.level->goodJob->praises();
        frames(1);
        p.consumeLast();
        if (c.sentence) {
            EXPECT_EQ(gs.levelGUI->perfecterText->sentenceA->text, c.sentence) << c.items << "/" << c.taken;
            EXPECT_EQ(gs.levelGUI->perfecterText->sentenceB->text, c.sentence);
            EXPECT_EQ(gs.level->goodJob->praises(), praisesBefore + 1);
            EXPECT_TRUE(gs.fcamera->flashPlane->activeSelf());
        } else {
            EXPECT_EQ(gs.levelGUI->perfecterText->sentenceA->text, "-") << c.items << "/" << c.taken;
            EXPECT_EQ(gs.level->goodJob->praises(), praisesBefore);
        }
        // Judged once: a second call changes nothing.
        gs.levelGUI->perfecterText->sentenceA->setText("-");
        p.consumeLast();
        EXPECT_EQ(gs.levelGUI->perfecterText->sentenceA->text, "-");
        zk::destroy(&holder);
        frames(30);
    }
}

TEST_F(GameFixture, PraiseSoundRisesWithEachPraiseAndSlowMotionRestoresTheScale) {
    startLevel(5);
    for (int i = 0; i < 3; ++i) gs.level->perfect("NICE", 0);
    EXPECT_NEAR(gs.level->goodJob->sound->pitch, 0.9f, 1e-5);
    engine->frame();
    EXPECT_LT(Time::timeScale(), gs.level->timeScale);
    // Half a real second later the level's own scale is back and the flash is gone.
    engine->runFor(0.6);
    EXPECT_NEAR(Time::timeScale(), gs.level->timeScale, 1e-5);
    EXPECT_FALSE(gs.level->timeScaler->enabled());
    frames(60);
    EXPECT_FALSE(gs.fcamera->flashPlane->activeSelf());
    // The next level starts counting praises again.
    gs.zellik->goToMenu();
    startLevel(6);
    gs.level->perfect("NICE", 0);
    EXPECT_NEAR(gs.level->goodJob->sound->pitch, 0.8f, 1e-5);
}

TEST_F(GameFixture, HudTextsAndBar) {
    startLevel(7);
    EXPECT_TRUE(gs.levelGUI->gameObject().activeSelf());
    waitForRelease();
    EXPECT_EQ(gs.levelGUI->levelText->text, "level\n7");
    EXPECT_EQ(gs.levelGUI->arrowsGUI->totalA->text, "0");
    frames(30);
    const std::string& clock = gs.levelGUI->clock->text;
    ASSERT_FALSE(clock.empty());
    EXPECT_EQ(clock.back(), 's');
    EXPECT_EQ(clock.find('.'), clock.size() - 4);  // two decimals
    EXPECT_EQ(gs.levelGUI->length->text.back(), 'f');
    // The bar: empty at the foot, full but one unit short at the tube.
    auto* bar = gs.levelGUI->gameObject().find("Progress");
    ASSERT_NE(bar, nullptr);
    auto& total = *bar->getComponent<TotalImage>();
    const float barHeight = total.totalImage->canvasRect().size().y;
    gs.ball->body->setKinematic(true);
    gs.ball->gameObject().setPosition(Vec3(0, -3, tuning::kRail));
    frames(1);
    EXPECT_NEAR(total.reached->offsetMax.y, -barHeight, 1e-3);
    EXPECT_EQ(gs.levelGUI->length->text, "0.00f");
    gs.ball->gameObject().setPosition(gs.endTube->gameObject().position() + Vec3(0, 5, 0));
    frames(1);
    EXPECT_NEAR(total.reached->offsetMax.y, -1.0f, 1e-3);
    // Arrows count one by one.
    for (int i = 0; i < 3; ++i) gs.levelGUI->arrowsGUI->addArrow();
    EXPECT_EQ(gs.levelGUI->arrowsGUI->totalA->text, "3");
    EXPECT_EQ(gs.levelGUI->arrowsGUI->totalB->text, "3");
    // Time scale 0 holds the clock.
    gs.level->showSettings();
    gs.levelGUI->gameObject().setActive(true);
    const std::string held = gs.levelGUI->clock->text;
    frames(20);
    EXPECT_EQ(gs.levelGUI->clock->text, held);
}

TEST_F(GameFixture, FormatIsTwoDecimals) {
    EXPECT_EQ(formatF2(3.5f), "3.50");
    EXPECT_EQ(formatF2(12.3f), "12.30");
    EXPECT_EQ(formatF2(0.0f), "0.00");
    // Rounded as printf rounds: exact ties to even, the sign kept on values that round to zero,
    // the very large and the non-finite as printf writes them.
    auto printed = [](float v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
        return std::string(buf);
    };
    const float cases[] = {0.125f, 0.375f, 2.675f, 1.005f, 0.995f, 9.995f, 99.995f, 41.625f, -0.001f, -0.0f,
                           -2.5f, 1e-9f, 123456.78f, 16777216.0f, 9.9999e12f, 1.0e13f, 3.0e20f, 1e30f,
                           std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (float v : cases) EXPECT_EQ(formatF2(v), printed(v)) << v;
    // And every hundredth's neighbourhood the HUD shows: heights and clocks up to 100.
    for (int i = 0; i < 100000; ++i) {
        const float v = static_cast<float>(i) * 0.001f + 0.0005f;
        for (float w : {v, std::nextafter(v, 0.0f), std::nextafter(v, 1e9f)}) ASSERT_EQ(formatF2(w), printed(w)) << w;
    }
}

TEST_F(GameFixture, EndScreenBanksOnceAndKeepsOneClickAction) {
    noGiftDue();
    PlayerPrefs::setInt("total", 40);
    startLevel(3);
    gs.levelGUI->arrowsGUI->totalA->setText("7");
    gs.endLevelGUI->show("3", "1.00s", "2.00f");
    EXPECT_EQ(PlayerPrefs::getInt("total"), 47);
    EXPECT_EQ(gs.endLevelGUI->obtainedArrows->text, "+7");
    EXPECT_EQ(gs.endLevelGUI->totalArrows->text, "47");
    EXPECT_EQ(gs.endLevelGUI->levelA->text, "3");
    EXPECT_EQ(gs.endLevelGUI->button->clickActionCount(), 1u);
    gs.endLevelGUI->hide();
    EXPECT_EQ(gs.endLevelGUI->button->clickActionCount(), 0u);
    gs.levelGUI->arrowsGUI->totalA->setText("0");
    gs.endLevelGUI->show("3", "", "");
    EXPECT_EQ(gs.endLevelGUI->button->clickActionCount(), 1u);
    EXPECT_EQ(gs.endLevelGUI->obtainedArrows->text, "+0");
    EXPECT_EQ(PlayerPrefs::getInt("total"), 47);
    // The main button leads to the next level.
    gs.endLevelGUI->button->click();
    EXPECT_FALSE(gs.endLevelGUI->gameObject().activeSelf());
    ASSERT_TRUE(runUntil([&] { return gs.level->number == 4 && !gs.column->blocks.empty(); }, 200));
}

TEST_F(GameFixture, SettingsShowBothTotals) {
    PlayerPrefs::setInt("total", 12);
    PlayerPrefs::setInt("neon", 3);
    gs.menu->showSettings();
    EXPECT_FALSE(gs.menu->gameObject().activeSelf());
    EXPECT_EQ(gs.settings->totalA->text, "12");
    EXPECT_EQ(gs.settings->totalB->text, "12");
    EXPECT_EQ(gs.settings->neonA->text, "3");
    gs.settings->okClicked();
    EXPECT_TRUE(gs.menu->gameObject().activeSelf());
    EXPECT_FALSE(gs.settings->gameObject().activeSelf());
}

// Settings over the end screen takes its place and gives it back; the HUD stays away throughout.
TEST_F(GameFixture, SettingsFromTheEndScreenBringsBackTheEndScreenAlone) {
    noGiftDue();
    startLevel(3);
    gs.level->levelCompleted();
    ASSERT_TRUE(runUntil([&] { return gs.endLevelGUI->gameObject().activeSelf(); }, 60 * 5));
    ASSERT_FALSE(gs.levelGUI->gameObject().activeSelf());
    gs.endSettingsButton->click();
    frames(2);
    EXPECT_TRUE(gs.settings->gameObject().activeSelf());
    EXPECT_FALSE(gs.endLevelGUI->gameObject().activeSelf()) << "its texts would show through the panel";
    EXPECT_FALSE(gs.levelGUI->gameObject().activeSelf());
    gs.settingsOkButton->click();
    frames(2);
    EXPECT_FALSE(gs.settings->gameObject().activeSelf());
    EXPECT_TRUE(gs.endLevelGUI->gameObject().activeSelf());
    EXPECT_FALSE(gs.levelGUI->gameObject().activeSelf()) << "a dimmed HUD behind the end screen";
    // The end screen still leads on, with one click action.
    EXPECT_EQ(gs.endLevelGUI->button->clickActionCount(), 1u);
    gs.nextButton->click();
    EXPECT_FALSE(gs.endLevelGUI->gameObject().activeSelf());
}

// Long runs keep the clock and the height on one line each, clear of the arrow counter and the
// pause button.
TEST_F(GameFixture, HudTextsStayOnOneLineAtLongRuns) {
    startLevel(3);
    gs.levelGUI->clock->setText("999.99s");
    gs.levelGUI->length->setText("999.99f");
    frames(1);
    const auto counter = gs.levelGUI->arrowsGUI->gameObject().getComponent<RectTransform>()->canvasRect();
    const auto pause = gs.hudSettingsButton->gameObject().getComponent<RectTransform>()->canvasRect();
    for (Text* t : {gs.levelGUI->clock.get(), gs.levelGUI->length.get()}) {
        SCOPED_TRACE(t->text);
        const auto r = t->gameObject().getComponent<RectTransform>()->canvasRect();
        ASSERT_EQ(Text::Align::Right, t->align);
        EXPECT_EQ(t->lines().size(), 1u);
        const float width = t->preferredSize().x;
        EXPECT_LE(width, r.size().x);
        EXPECT_GT(r.max.x - width, counter.max.x);
        EXPECT_LT(r.max.x, pause.min.x);
    }
}


TEST_F(GameFixture, LevelOneFromTheMenuBanksItsArrowsOnce) {
    GameObject& g = engine->scene().create("Autoplayer");
    auto& ap = g.addComponent<Autoplayer>();
    ap.level = gs.level;
    ap.playButton = gs.playButton;
    ap.gotItButton = gs.gotItButton;
    ap.nextButton = gs.nextButton;
    ap.driveMenus = true;
    ASSERT_TRUE(runUntil([&] { return gs.endLevelGUI->gameObject().activeSelf(); }, 60 * 120))
        << "level 1 was not completed";
    EXPECT_EQ(PlayerPrefs::getInt("last"), 1);
    const int banked = std::stoi(gs.endLevelGUI->obtainedArrows->text.substr(1));
    EXPECT_EQ(PlayerPrefs::getInt("total"), banked);
    EXPECT_GT(ap.taps(), 0);
    // Arrows landing later only change the hidden counter, never the stored total.
    ap.driveMenus = false;
    frames(60 * 4);
    EXPECT_EQ(PlayerPrefs::getInt("total"), banked);
    // Back in the menu, the level selector offers the next level.
    gs.endLevelGUI->goToMenu();
    EXPECT_TRUE(gs.menu->gameObject().activeSelf());
    EXPECT_EQ(gs.levelSelector->levelA->text, "2");
}

// The game may end at any frame after the tube (killed, closed) before the end screen banks: the
// store never calls a level done without the arrows counted by then. The end screen adds those
// landed since and shows the level's whole count.
TEST_F(GameFixture, CompletedLevelIsStoredWithItsArrowsBeforeTheEndScreen) {
    PlayerPrefs::setInt("total", 40);
    addAutoplayer(*engine, gs);
    startLevel(3);
    waitForRelease();
    ArrowsGUI& arrows = *gs.levelGUI->arrowsGUI;
    arrows.addArrow();  // at least one arrow is counted before the tube
    int countBefore = 0;
    ASSERT_TRUE(runUntil([&] {
        if (PlayerPrefs::getInt("last") >= 3) return true;
        countBefore = arrows.count();
        return false;
    }, 60 * 120)) << "level 3 was not completed";
    EXPECT_FALSE(gs.endLevelGUI->gameObject().activeSelf());
    const int stored = PlayerPrefs::getInt("total") - 40;
    EXPECT_GE(stored, countBefore);
    EXPECT_LE(stored, arrows.count());

    arrows.addArrow();  // lands between the tube and the end screen
    ASSERT_TRUE(runUntil([&] { return gs.endLevelGUI->gameObject().activeSelf(); }, 60 * 5));
    const int whole = arrows.count();
    EXPECT_GT(whole, stored);
    std::string shown = "+";  // appended: g++ 12 warns falsely on "+" + s
    shown += std::to_string(whole);
    EXPECT_EQ(gs.endLevelGUI->obtainedArrows->text, shown);
    EXPECT_EQ(PlayerPrefs::getInt("total"), 40 + whole);
    EXPECT_EQ(gs.endLevelGUI->totalArrows->text, std::to_string(40 + whole));
    // Showing the end screen again banks nothing twice.
    gs.endLevelGUI->show("3", "", "");
    EXPECT_EQ(PlayerPrefs::getInt("total"), 40 + whole);
}

}  // namespace
}  // namespace zk::test

namespace zk::test {
namespace {

// Every numbered level from 1 to 60, played by the autoplayer in one run, as from the selector.
// Every level spends signs: a ball that flies through them all is not climbing.
TEST_F(GameFixture, AutoplayerCompletesLevelsOneToSixty) {
    addAutoplayer(*engine, gs);
    int lastLevel = 0, lastTotal = 0;
    const bool ok = autoplayLevels(*engine, gs, 1, 60, [&](const LevelRun& r) {
        EXPECT_TRUE(r.completed) << "level " << r.level;
        EXPECT_EQ(r.last, r.level);
        EXPECT_EQ(r.total, lastTotal + r.arrows) << "level " << r.level;
        EXPECT_EQ(r.blocks, Level::blocksFor(r.level));
        EXPECT_GT(r.seconds, 0);
        EXPECT_GT(r.spent, 0) << "level " << r.level;
        lastTotal = r.total;
        lastLevel = r.level;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(lastLevel, 60);
}

// Watches the autoplayer's taps and the ball's releases in unscaled time.
class TapWatch : public ComponentT<TapWatch> {
public:
    const Autoplayer* autoplayer = nullptr;
    const Ball* ball = nullptr;
    double shortestGap = 1e9;         // between two taps
    double soonestAfterRelease = 1e9; // from a release to the first tap after it
    void update() override {
        const double now = Time::unscaledTimeExact();
        const bool held = ball->body->isKinematic();
        if (held_ && !held) {
            releasedAt_ = now;
            waiting_ = true;
        }
        held_ = held;
        if (autoplayer->taps() == seen_) return;
        seen_ = autoplayer->taps();
        shortestGap = std::min(shortestGap, now - lastTap_);
        lastTap_ = now;
        if (waiting_ && !held) soonestAfterRelease = std::min(soonestAfterRelease, now - releasedAt_);
        waiting_ = false;
    }

private:
    bool held_ = true, waiting_ = false;
    int seen_ = 0;
    double lastTap_ = -1e9, releasedAt_ = 0;
};

// Seeing everything a quarter of a second late, as a person does, and tapping no quicker than
// a finger, the autoplayer still climbs: towers and double turns included. A slower eye still
// turns off a tower's up sign in time, and a slower finger still makes a double turn.
struct Reacting {
    float reaction;
    float tapInterval;
};
class ReactingAutoplayer : public GameFixture, public ::testing::WithParamInterface<Reacting> {};

TEST_P(ReactingAutoplayer, ClimbsTowersAndDoubleTurns) {
    Autoplayer& ap = addAutoplayer(*engine, gs);
    ap.reaction = GetParam().reaction;
    ap.tapInterval = GetParam().tapInterval;
    auto& watch = engine->scene().create("TapWatch").addComponent<TapWatch>();
    watch.autoplayer = &ap;
    watch.ball = gs.ball.get();
    int levels = 0, towers = 0, doubles = 0;
    const Block* previous = nullptr;
    const bool ok = autoplayLevels(*engine, gs, 25, 32, [&](const LevelRun& r) {
        EXPECT_TRUE(r.completed) << "level " << r.level;
        EXPECT_GT(r.spent, 0) << "level " << r.level;
        for (const auto& b : gs.column->blocks) {
            towers += b && b->gameObject().name == "Tower";
            // Two faces off the block below: its entry sign needs two taps.
            if (b && previous && previous->connector &&
                std::abs(wrapDegrees(headingDegrees(b->gameObject().rotation()) -
                                     headingDegrees(previous->connector->rotation()))) > 60)
                ++doubles;
            previous = b.get();
        }
        previous = nullptr;
        ++levels;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(levels, 8);
    EXPECT_GE(towers, 5);
    EXPECT_GE(doubles, 5);
    const double frame = 1.0 / 60.0;
    EXPECT_GE(watch.shortestGap, std::max(ap.tapInterval, Autoplayer::kTapInterval) - 1e-6);
    // The release is seen no sooner than the reaction time after it.
    EXPECT_GE(watch.soonestAfterRelease, ap.reaction - frame - 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Player, ReactingAutoplayer,
                         ::testing::Values(Reacting{0.25f, Autoplayer::kTapInterval},
                                           Reacting{0.3f, Autoplayer::kTapInterval}, Reacting{0.25f, 0.35f}));

}  // namespace
}  // namespace zk::test
