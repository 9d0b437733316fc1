// The road of a level: difficulty, taps, pausing, going to the menu, completion timing, progress.
#include <cmath>

#include "support/game_fixture.h"

namespace zk::test {
namespace {

TEST_F(GameFixture, DifficultyFollowsTheLevelSteps) {
    struct Case { int level; int blocks; float scale; };
    const Case cases[] = {{0, 5, 1.0f},     {1, 5, 1.0f},     {2, 8, 1.0075f},  {4, 14, 1.0225f},
                          {5, 15, 1.03f},   {10, 20, 1.0675f}, {12, 22, 1.0825f}, {13, 22, 1.09f},
                          {40, 22, 1.2925f}, {41, 22, 1.2925f}, {60, 22, 1.2925f}};
    for (const Case& c : cases) {
        gs.level->gotItPlay(c.level);
        frames(2);
        EXPECT_EQ(gs.column->totalBlocks, c.blocks) << "level " << c.level;
        EXPECT_NEAR(gs.level->timeScale, c.scale, 1e-4) << "level " << c.level;
        EXPECT_EQ(gs.level->number, std::max(1, c.level));
        EXPECT_EQ(Level::blocksFor(c.level), c.blocks);
        gs.zellik->goToMenu();
    }
}

TEST_F(GameFixture, LevelOneShowsTheTutorialOthersStartAtOnce) {
    gs.zellik->playClicked(1);
    frames(2);
    EXPECT_TRUE(gs.level->howToPlay->activeSelf());
    EXPECT_TRUE(gs.column->blocks.empty());
    gs.zellik->goToMenu();
    gs.level->howToPlay->setActive(false);
    gs.zellik->playClicked(3);
    frames(2);
    EXPECT_FALSE(gs.level->howToPlay->activeSelf());
    EXPECT_FALSE(gs.column->blocks.empty());
}

TEST_F(GameFixture, TapRules) {
    startLevel(2);
    waitForRelease();
    struct Case { const char* what; float x, y; bool settingsOpen; float turn; };
    const Case cases[] = {
        {"right half", 900, 500, false, 45},
        {"left half", 100, 500, false, -45},
        {"middle line turns right", 540, 500, false, 45},
        {"top fifth does nothing", 900, 1600, false, 0},
        {"just under the top fifth", 900, 1535, false, 45},
        {"settings open", 900, 500, true, 0},
    };
    for (const Case& c : cases) {
        if (c.settingsOpen) gs.level->showSettings();
        const float before = referenceHeading();
        input().tap(c.x, c.y);
        engine->frame();
        EXPECT_NEAR(wrapDegrees(referenceHeading() - before), c.turn, 0.01f) << c.what;
        if (c.settingsOpen) gs.settings->okClicked();
        frames(2);
    }
}

TEST_F(GameFixture, QAndWInOneFrameTurnOnceToTheLeft) {
    startLevel(2);
    waitForRelease();
    const float before = referenceHeading();
    input().feedKeyDown(Key::Q);
    input().feedKeyDown(Key::W);
    engine->frame();
    EXPECT_NEAR(wrapDegrees(referenceHeading() - before), -45, 0.01f);
}

TEST_F(GameFixture, TurnWhileTheBallIsHeldDoesNothingAndIsSilent) {
    startLevel(2);
    ASSERT_TRUE(gs.ball->body->isKinematic());
    const float before = referenceHeading();
    input().tap(900, 500);
    engine->frame();
    EXPECT_NEAR(wrapDegrees(referenceHeading() - before), 0, 0.01f);
    for (auto& w : gs.column->whipSounds) EXPECT_FALSE(w->isPlaying());
}

TEST_F(GameFixture, GoingToTheMenuDuringTheCountdownAbandonsTheRelease) {
    startLevel(3);
    const Vec3 start = gs.ball->gameObject().position();
    gs.zellik->goToMenu();
    frames(180);
    EXPECT_TRUE(gs.ball->body->isKinematic());
    EXPECT_NEAR(glm::length(gs.ball->gameObject().position() - start), 0, 1e-4);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(gs.menu->gameObject().activeSelf());
    // The next start builds the column again.
    auto oldFirst = gs.column->blocks.front();
    startLevel(3);
    EXPECT_FALSE(oldFirst);
}

TEST_F(GameFixture, SettingsPauseAndResumeToTheLevelsOwnTimeScale) {
    startLevel(10);
    waitForRelease();
    gs.levelGUI->showSettings();
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    EXPECT_FALSE(gs.levelGUI->gameObject().activeSelf());
    const float y = gs.ball->gameObject().position().y;
    frames(30);
    EXPECT_FLOAT_EQ(gs.ball->gameObject().position().y, y);
    gs.settings->okClicked();
    EXPECT_NEAR(Time::timeScale(), 1.0675f, 1e-4);
    EXPECT_TRUE(gs.levelGUI->gameObject().activeSelf());
}

TEST_F(GameFixture, SettingsMenuButtonLeavesWithoutTheCloseCallback) {
    startLevel(4);
    waitForRelease();
    gs.levelGUI->showSettings();
    gs.settings->goToMenu();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(gs.levelGUI->gameObject().activeSelf());
    EXPECT_TRUE(gs.menu->gameObject().activeSelf());
    EXPECT_TRUE(gs.ball->body->isKinematic());
}

// Puts the ball into the end tube and lets the physics catch it.
void dropIntoTube(GameFixture& f, const GameScene& gs) {
    (void)f;
    gs.ball->gameObject().setPosition(gs.endTube->ballPosition->position() - Vec3(0, 0.6f, 0));
    gs.ball->body->setVelocity(Vec3(0, 1, 0));
}

TEST_F(GameFixture, EndScreenComesTwoScaledSecondsAfterTheTube) {
    startLevel(2);
    waitForRelease();
    dropIntoTube(*this, gs);
    ASSERT_TRUE(runUntil([&] { return gs.ball->body->isKinematic(); }, 30));
    const double caught = Time::timeExact();
    ASSERT_TRUE(runUntil([&] { return gs.endLevelGUI->gameObject().activeSelf(); }, 60 * 10));
    EXPECT_NEAR(Time::timeExact() - caught, 2.0, 0.05);
    EXPECT_FALSE(gs.levelGUI->gameObject().activeSelf());
    EXPECT_EQ(gs.endLevelGUI->levelA->text, "2");
}

TEST_F(GameFixture, LastNeverDecreases) {
    struct Case { int stored; int completed; int expected; };
    for (const Case c : {Case{7, 5, 7}, Case{7, 8, 8}, Case{0, 1, 1}}) {
        PlayerPrefs::setInt("last", c.stored);
        startLevel(c.completed);
        waitForRelease();
        dropIntoTube(*this, gs);
        ASSERT_TRUE(runUntil([&] { return gs.ball->body->isKinematic(); }, 30));
        EXPECT_EQ(PlayerPrefs::getInt("last"), c.expected);
        gs.zellik->goToMenu();
    }
}

TEST_F(GameFixture, MenuMusicFadesOutOverHalfASecondAndKeepsItsVolume) {
    AudioSource& music = *gs.zellik->loopMenu;
    ASSERT_TRUE(music.isPlaying());
    const float v = music.volume;
    gs.level->gotItPlay(2);
    engine->runFor(0.25);
    EXPECT_NEAR(music.volume, v / 2, v * 0.1f);
    engine->runFor(0.35);
    EXPECT_FALSE(music.isPlaying());
    EXPECT_FLOAT_EQ(music.volume, v);
    // Back to the menu in the middle of a fade: the music plays on at its own volume.
    gs.zellik->goToMenu();
    ASSERT_TRUE(music.isPlaying());
    gs.level->gotItPlay(2);
    engine->runFor(0.2);
    gs.zellik->goToMenu();
    EXPECT_FLOAT_EQ(music.volume, v);
    EXPECT_TRUE(music.isPlaying());
}

TEST_F(GameFixture, FreshStoreOwnsAndWearsCyan) {
    EXPECT_EQ(PlayerPrefs::getString("selected"), "cyan");
    EXPECT_EQ(PlayerPrefs::getInt("cyan"), 1);
    EXPECT_EQ(PlayerPrefs::getInt("last"), 0);
    gs.menu->startClicked();
    frames(1);
    EXPECT_TRUE(gs.level->howToPlay->activeSelf());
}

}  // namespace
}  // namespace zk::test
