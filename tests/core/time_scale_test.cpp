// Who sets the pace: the level's speed, the praise's slow motion, the pause and the way back to
// the menu, and how they meet.
#include "support/game_fixture.h"

namespace zk::test {
namespace {

constexpr float kLevel10Speed = 1.0675f;

TEST_F(GameFixture, PauseHoldsThroughThePraisesSlowMotion) {
    // Deliberate: the pause wins over the slow motion (the original design let it run on).
    struct Case { const char* what; double pausedFor; bool slowLeftAfterOk; };
    const Case cases[] = {{"OK after the slow motion's time", 1.5, false},
                          {"OK while some slow motion is left", 0.1, true}};
    for (const Case& c : cases) {
        startLevel(10);
        waitForRelease();
        frames(30);
        gs.level->perfect("NICE", 0);
        engine->frame();
        ASSERT_LT(Time::timeScale(), kLevel10Speed) << c.what;
        gs.levelGUI->showSettings();
        const Vec3 at = gs.ball->gameObject().position();
        float highest = 0;
        const double until = Time::unscaledTimeExact() + c.pausedFor;
        while (Time::unscaledTimeExact() < until) {
            engine->frame();
            highest = std::max(highest, Time::timeScale());
        }
        EXPECT_EQ(highest, 0.0f) << c.what;
        EXPECT_EQ(gs.ball->gameObject().position().y, at.y) << c.what;

        gs.settings->okClicked();
        engine->frame();
        if (c.slowLeftAfterOk) {
            EXPECT_GT(Time::timeScale(), 0.0f) << c.what;
            EXPECT_LT(Time::timeScale(), kLevel10Speed) << c.what;
            engine->runFor(0.6);
        }
        EXPECT_NEAR(Time::timeScale(), kLevel10Speed, 1e-5) << c.what;
        frames(10);
        EXPECT_GT(glm::length(gs.ball->gameObject().position() - at), 1e-3f) << c.what;
        gs.zellik->goToMenu();
    }
}

TEST_F(GameFixture, GoingToTheMenuRightAfterAPraiseEndsTheSlowMotionAndTheFlash) {
    // Deliberate: the menu switches the flash off itself (the original design left it to a timer
    // that going to the menu stops).
    struct Case { const char* what; bool throughSettings; };
    const Case cases[] = {{"from the level", false}, {"from the pause screen", true}};
    for (const Case& c : cases) {
        startLevel(10);
        waitForRelease();
        gs.level->perfect("NICE", 0);
        frames(3);
        ASSERT_TRUE(gs.fcamera->flashPlane->activeSelf()) << c.what;
        if (c.throughSettings) {
            gs.levelGUI->showSettings();
            gs.settings->goToMenu();
        } else {
            gs.level->goToMenu();
        }
        EXPECT_FALSE(gs.fcamera->flashPlane->activeSelf()) << c.what;
        frames(60);
        EXPECT_EQ(Time::timeScale(), 1.0f) << c.what;
        EXPECT_FALSE(gs.fcamera->flashPlane->activeSelf()) << c.what;
        EXPECT_TRUE(gs.menu->gameObject().activeSelf()) << c.what;

        // The next level starts clean, at its own speed.
        startLevel(3);
        frames(30);
        EXPECT_FALSE(gs.fcamera->flashPlane->activeSelf()) << c.what;
        EXPECT_NEAR(Time::timeScale(), 1.015f, 1e-5) << c.what;
        gs.zellik->goToMenu();
    }
}

}  // namespace
}  // namespace zk::test
