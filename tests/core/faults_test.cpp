// What a new player ran into: the ball held, the pause, leaving for the menu, odd columns.
#include <climits>

#include "support/game_fixture.h"
#include "ui/menu.h"
#include "gadgets/sign.h"
#include "core/game_layers.h"
#include "platform/ui/ui.h"

namespace zk::test {
namespace {

// Lets the ball rise into the end tube from just below it.
void riseIntoTube(const GameScene& gs) {
    gs.ball->gameObject().setPosition(gs.endTube->ballPosition->position() - Vec3(0, 0.6f, 0));
    gs.ball->body->setVelocity(Vec3(0, 1, 0));
}

// After a jelly pad (which makes the ball "Invisible" on its way up) the ball was caught still
// rising: held, it kept reporting that speed, kept the layer, and from then on, level after
// level, no sign was ever spent.
TEST_F(GameFixture, AHeldBallIsStillAndGetsItsOwnLayerBack) {
    struct Case { const char* what; bool byTube; };
    for (const Case c : {Case{"caught by the end tube", true}, Case{"held by going to the menu", false}}) {
        startLevel(3);
        waitForRelease();
        gs.ball->Invisible();
        if (c.byTube) {
            riseIntoTube(gs);
            ASSERT_TRUE(runUntil([&] { return gs.ball->body->isKinematic(); }, 30)) << c.what;
        } else {
            gs.ball->body->setVelocity(Vec3(0, 5, 0));
            gs.zellik->goToMenu();
        }
        frames(40);  // the praise's slow motion runs meanwhile
        EXPECT_EQ(gs.ball->body->velocity(), Vec3(0)) << c.what;
        EXPECT_EQ(gs.ball->gameObject().layer(), GameLayers::Ball) << c.what;
        gs.zellik->goToMenu();
        // The next climb starts as a plain ball: a sign it meets is spent.
        startLevel(4);
        waitForRelease();
        EXPECT_EQ(gs.ball->gameObject().layer(), GameLayers::Ball) << c.what;
        Sign* sign = nullptr;
        for (auto& b : gs.column->blocks)
            if (!sign && b) sign = b->gameObject().getComponentInChildren<Sign>();
        ASSERT_NE(sign, nullptr);
        ASSERT_TRUE(sign->armed());
        gs.ball->gameObject().setPosition(sign->gameObject().position() - Vec3(0, 0.5f, 0));
        sign->onTriggerEnter(*gs.ball->gameObject().getComponent<Collider>());
        EXPECT_FALSE(sign->armed()) << c.what;
        gs.zellik->goToMenu();
    }
}

// Opening the pause screen and pressing OK threw away the arrows caught so far: the end screen
// banked only those caught after the pause.
// This departs on purpose from the first design, which reset the counter whenever the HUD came
// back: it is reset when a level starts, never when the HUD returns.
TEST_F(GameFixture, PausingKeepsTheArrowsOfTheLevel) {
    noGiftDue();
    startLevel(3);
    waitForRelease();
    gs.ball->body->setKinematic(true);  // no pick-ups: only the arrows this test adds
    ArrowsGUI& arrows = *gs.levelGUI->arrowsGUI;
    for (int i = 0; i < 3; ++i) arrows.addArrow();
    gs.levelGUI->showSettings();
    frames(2);
    gs.settings->okClicked();
    frames(2);
    EXPECT_EQ(arrows.totalA->text, "3");
    EXPECT_EQ(arrows.totalB->text, "3");
    arrows.addArrow();
    gs.endLevelGUI->show("3", "", "");
    EXPECT_EQ(gs.endLevelGUI->obtainedArrows->text, "+4");
    EXPECT_EQ(PlayerPrefs::getInt("total"), 4);
    // The next level counts from zero from its build on.
    const Ref<Block> oldFirst = gs.column->blocks.front();
    gs.endLevelGUI->button->click();
    ASSERT_TRUE(runUntil([&] { return !gs.column->blocks.empty() && gs.column->blocks.front() != oldFirst; }, 200));
    ASSERT_TRUE(gs.ball->body->isKinematic());
    EXPECT_EQ(arrows.totalA->text, "0");
    EXPECT_EQ(arrows.totalB->text, "0");
}

// "COMPLETED", the pause within the second and a half it shows, OK, NEXT: the word stayed on
// screen over the whole next level.
TEST_F(GameFixture, APraiseCutShortByThePauseDoesNotStayOnScreen) {
    noGiftDue();
    startLevel(2);
    waitForRelease();
    riseIntoTube(gs);
    ASSERT_TRUE(runUntil([&] { return gs.ball->body->isKinematic(); }, 30));
    frames(30);
    auto& praise = *gs.levelGUI->perfecterText->gameObject().getComponent<CanvasGroup>();
    ASSERT_GT(praise.alpha, 0.5f);
    gs.levelGUI->showSettings();
    frames(5);
    gs.settings->okClicked();
    ASSERT_TRUE(runUntil([&] { return gs.endLevelGUI->gameObject().activeSelf(); }, 60 * 5));
    gs.endLevelGUI->button->click();
    ASSERT_TRUE(runUntil([&] { return gs.level->number == 3 && !gs.ball->body->isKinematic(); }, 300));
    frames(10);
    EXPECT_FLOAT_EQ(praise.alpha, 0);
}

// A column asked for no blocks never let the ball go, and its level never ended.
TEST_F(GameFixture, AColumnAlwaysHasABlockAndReleasesTheBall) {
    for (int asked : {0, -3}) {
        startLevel(2);
        gs.column->stopAllSequences();
        gs.column->totalBlocks = asked;
        gs.column->setup();
        waitForRelease();
        EXPECT_EQ(gs.column->blocks.size(), 1u) << asked;
        riseIntoTube(gs);
        ASSERT_TRUE(runUntil([&] { return gs.endLevelGUI->gameObject().activeSelf(); }, 60 * 5)) << asked;
        gs.endLevelGUI->goToMenu();
    }
}

// Left for the menu mid-climb, the next column was built one face off: its first block stood on
// the initial block while that was still turned.
TEST_F(GameFixture, EveryBuildStartsFromTheInitialBlocksRestHeading) {
    auto headings = [&] {
        std::vector<long> h;
        for (auto& b : gs.column->blocks) h.push_back(std::lround(headingDegrees(b->gameObject().rotation())));
        return h;
    };
    Random::global().initState(77);
    startLevel(5);
    const std::vector<long> fresh = headings();
    waitForRelease();
    frames(60);  // the initial block has turned away by now
    gs.zellik->goToMenu();
    Random::global().initState(77);
    startLevel(5);
    EXPECT_EQ(headings(), fresh);
    EXPECT_NEAR(headingDegrees(gs.column->initialBlock->connector->rotation()), 0, 1e-3);
}

// A stored "last" near the int range stalled PLAY for seconds (one level step at a time) or
// wrapped round to "LEVEL -2147483648"; a huge arrow total wrapped the same way when banked.
TEST_F(GameFixture, LevelNumbersAndTotalsStayInRange) {
    // Closed form and the step after a level agree to the bit.
    gs.level->gotItPlay(1);
    for (int n = 1; n <= 60; ++n) {
        EXPECT_EQ(Level::timeScaleFor(n), Time::timeScale()) << n;
        gs.level->LevelUp();
    }
    gs.zellik->goToMenu();

    struct Case { int stored; int plays; };
    const Case cases[] = {{0, 1},           {-5, 1},          {7, 8},
                          {999999, 1000000}, {1000000, 1000000}, {2147483646, 1000000},
                          {INT_MAX, 1000000}};
    LevelSelector* selector = gs.levelSelector.get();
    ASSERT_NE(selector, nullptr);
    for (const Case& c : cases) {
        PlayerPrefs::setInt("last", c.stored);
        gs.menu->hide();
        gs.menu->show();
        EXPECT_EQ(selector->levelA->text, std::to_string(c.plays)) << c.stored;
        gs.menu->startClicked();
        if (c.plays == 1) gs.level->gotItPlay(1);
        frames(2);
        EXPECT_EQ(gs.level->number, c.plays) << c.stored;
        EXPECT_EQ(gs.column->totalBlocks, Level::blocksFor(c.plays)) << c.stored;
        EXPECT_EQ(gs.level->timeScale, Level::timeScaleFor(c.plays)) << c.stored;
        gs.zellik->goToMenu();
    }

    // Started directly: nothing below level 1, nothing above the last numbered level; the
    // challenge levels are plain numbers in range.
    const Case direct[] = {{0, 1}, {-7, 1}, {INT_MIN, 1}, {100, 100}, {127, 127}, {INT_MAX, 1000000}};
    for (const Case& c : direct) {
        gs.level->gotItPlay(c.stored);
        frames(2);
        EXPECT_EQ(gs.level->number, c.plays) << c.stored;
        EXPECT_EQ(gs.column->totalBlocks, Level::blocksFor(c.plays)) << c.stored;
        gs.zellik->goToMenu();
    }
    // After the last numbered level comes the last numbered level again.
    gs.level->gotItPlay(1000000);
    gs.level->LevelUp();
    EXPECT_EQ(gs.level->number, 1000000);
    gs.zellik->goToMenu();

    // Sums of counts stop at INT_MAX.
    struct Sum { int stored; const char* caught; int total; const char* shown; };
    const Sum sums[] = {{40, "7", 47, "+7"}, {INT_MAX - 2, "5", INT_MAX, "+5"}, {INT_MAX, "2147483647", INT_MAX, "+2147483647"}};
    for (const Sum& c : sums) {
        PlayerPrefs::setInt("total", c.stored);
        gs.levelGUI->arrowsGUI->reset();  // each case is a level of its own
        gs.levelGUI->arrowsGUI->totalA->setText(c.caught);
        gs.endLevelGUI->show("3", "", "");
        EXPECT_EQ(PlayerPrefs::getInt("total"), c.total) << c.stored;
        EXPECT_EQ(gs.endLevelGUI->obtainedArrows->text, c.shown) << c.stored;
        gs.endLevelGUI->hide();
    }
    gs.levelGUI->arrowsGUI->totalA->setText("2147483647");
    gs.levelGUI->arrowsGUI->addArrow();
    EXPECT_EQ(gs.levelGUI->arrowsGUI->totalA->text, "2147483647");
}

// On the desktop Escape did nothing: it now leaves the game from the menu and pauses a level,
// and it stays the text field's own key while one is being typed in.
TEST_F(GameFixture, EscapeQuitsFromTheMenuAndPausesALevelButNotWhileTyping) {
    int quits = 0;
    gs.zellik->onQuit = [&] { ++quits; };
    auto& field = engine->scene().create("Field").addComponent<InputField>();
    struct Case { const char* what; bool inLevel; bool typing; int quits; bool paused; };
    const Case cases[] = {
        {"menu", false, false, 1, false},
        {"menu, typing", false, true, 0, false},
        {"level", true, false, 0, true},
        {"level, typing", true, true, 0, false},
    };
    for (const Case& c : cases) {
        if (c.inLevel) {
            startLevel(2);
            waitForRelease();
        }
        if (c.typing) field.focus();
        quits = 0;
        input().feedKeyDown(Key::Escape);
        engine->frame();
        input().feedKeyUp(Key::Escape);
        EXPECT_EQ(quits, c.quits) << c.what;
        EXPECT_EQ(gs.settings->gameObject().activeSelf(), c.paused) << c.what;
        EXPECT_EQ(Time::timeScale() == 0, c.paused) << c.what;
        EXPECT_EQ(gs.levelGUI->gameObject().activeSelf(), c.inLevel && !c.paused) << c.what;
        EXPECT_FALSE(field.isFocused()) << c.what;  // the field's Escape ended its editing
        if (c.paused) gs.settings->okClicked();
        if (c.inLevel) gs.zellik->goToMenu();
        frames(1);
    }
}

}  // namespace
}  // namespace zk::test
