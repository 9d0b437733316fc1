// The ball's shape and layers, the nut's easing, the follow camera.
#include <cmath>

#include "core/game_layers.h"
#include "platform/scene/layers.h"
#include "support/game_fixture.h"

namespace zk::test {
namespace {

// With gravity off and fixedUpdate called by hand, the shape is worked out from exactly the
// velocity set here.
TEST_F(GameFixture, BallSquashesAndStretchesWithItsVerticalSpeed) {
    struct Case { float vy; float height; };
    // The height has limits: 4 and 10 both give 1.25, and -1 and -5 both give 0.8. The width is
    // the inverse, so a height of 1.25 goes with 1 / 1.25 = 0.8.
    const Case cases[] = {{10, 1.25f}, {4, 1.25f}, {0, 0.89f}, {-1, 0.8f}, {-5, 0.8f}};
    Ball& ball = *gs.ball;
    ball.body->setKinematic(false);
    ball.body->useGravity = false;
    for (const Case& c : cases) {
        ball.body->setVelocity(Vec3(0, c.vy, 0));
        ball.fixedUpdate();
        const Vec3 s = ball.model->localScale();
        EXPECT_NEAR(s.y, c.height, 1e-4) << c.vy;
        EXPECT_NEAR(s.x, 1 / c.height, 1e-4) << c.vy;
        EXPECT_NEAR(s.z, 1 / c.height, 1e-4) << c.vy;
    }
}

TEST_F(GameFixture, InvisibleLastsUntilTheBallStopsRising) {
    Ball& ball = *gs.ball;
    ball.body->setKinematic(false);
    ball.body->setVelocity(Vec3(0, 6, 0));
    ball.Invisible();
    EXPECT_EQ(ball.gameObject().layer(), GameLayers::Invisible);
    frames(10);
    EXPECT_EQ(ball.gameObject().layer(), GameLayers::Invisible);
    ASSERT_TRUE(runUntil([&] { return ball.body->velocity().y <= 0; }, 120));
    // One more frame after the rise ends, so that the ball's own tick can put the layer back.
    frames(1);
    EXPECT_EQ(ball.gameObject().layer(), GameLayers::Ball);
}

TEST_F(GameFixture, NewSkinReplacesTheOldOneOnTheBallLayer) {
    Ball& ball = *gs.ball;
    GameObject& skin = engine->scene().createTemplate("OtherSkin");
    // Both parts start on layers other than the ball's, so the checks below prove that setSkin
    // sets the layer on the child as well as on the root.
    skin.setLayer(Layers::UI);
    GameObject& part = Scene::createChild(skin, "Part");
    part.setLayer(Layers::Default);
    Ref<GameObject> old = ball.skin;
    ball.setSkin(&skin);
    // The old skin is gone only after a frame; its Ref then tests false.
    frames(1);
    EXPECT_FALSE(old);
    ASSERT_TRUE(ball.skin);
    EXPECT_EQ(ball.skin->parent(), ball.mesh.get());
    EXPECT_EQ(ball.skin->layer(), GameLayers::Ball);
    EXPECT_EQ(ball.skin->child(0)->layer(), GameLayers::Ball);
    EXPECT_EQ(ball.mesh->childCount(), 1u);
}

TEST_F(GameFixture, SpinFollowsW) {
    Ball& ball = *gs.ball;
    ball.randomizeW();
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(std::abs(ball.w[i]), 3.0f);
    }
    ball.zeroeW();
    const Quat before = ball.mesh->localRotation();
    frames(10);
    // For unit quaternions a dot product of 1 means the same rotation, so with w at zero the mesh
    // did not turn.
    EXPECT_NEAR(glm::dot(before, ball.mesh->localRotation()), 1.0f, 1e-5);
}

TEST_F(GameFixture, NutConvergesAfterOneTapAndAfterTwoQuickTaps) {
    startLevel(2);
    waitForRelease();
    // In the second pass the next tap comes one frame after the first, while the nut is still
    // easing. The turns must add up to 2 * 45 = 90 degrees, not restart from where the nut happens
    // to be.
    for (int taps : {1, 2}) {
        const float start = headingDegrees(gs.nut->gameObject().rotation());
        for (int i = 0; i < taps; ++i) {
            gs.column->rotate(1);
            engine->frame();
        }
        frames(60);
        // Wrapping keeps the difference right across the full circle: from 315 to 0 is -315, which
        // wraps to 45.
        EXPECT_NEAR(wrapDegrees(headingDegrees(gs.nut->gameObject().rotation()) - start), 45.0f * taps, 0.5f)
            << taps << " taps";
        // The hub never tilts and stays on the axis.
        EXPECT_NEAR(gs.nut->gameObject().up().y, 1.0f, 1e-4);
        EXPECT_NEAR(glm::length(gs.nut->gameObject().localPosition()), 0.0f, 1e-5);
    }
}

TEST_F(GameFixture, CameraFollowsTheBallBetweenItsLimits) {
    FollowCamera& cam = *gs.fcamera;
    GameObject& rig = cam.gameObject();
    Ball& ball = *gs.ball;
    // The limits are set far away so that only the easing acts: with K at 0.1, one step covers a
    // tenth of the way from 0 to 10, which is 1.
    cam.upperLimit->setPosition(Vec3(0, 50, 0));
    cam.lowerLimit->setPosition(Vec3(0, -50, 0));
    rig.setPosition(Vec3(0, 0, 0));
    ball.gameObject().setPosition(Vec3(0, 10, tuning::kRail));
    cam.K = 0.1f;
    cam.fixedUpdate();
    EXPECT_NEAR(rig.position().y, 1.0f, 1e-4);
    // Above the upper limit the rig stops at the limit; below the lower limit at that one.
    cam.upperLimit->setPosition(Vec3(0, 5, 0));
    ball.gameObject().setPosition(Vec3(0, 40, tuning::kRail));
    // Repeated steps leave almost nothing of the gap, as 0.9 to the power of 300 is about 2e-14,
    // so the rig's height can be compared with the limit itself.
    for (int i = 0; i < 300; ++i) cam.fixedUpdate();
    EXPECT_NEAR(rig.position().y, 5.0f, 1e-3);
    // The lower limit is raised to 2 so that the rig, now at 5, has to come down and stop there
    // while the ball is at -30.
    cam.lowerLimit->setPosition(Vec3(0, 2, 0));
    ball.gameObject().setPosition(Vec3(0, -30, tuning::kRail));
    for (int i = 0; i < 300; ++i) cam.fixedUpdate();
    EXPECT_NEAR(rig.position().y, 2.0f, 1e-3);
}

// Both normals point into the view: a point is inside when its offset from the camera has a
// positive dot product with each of them.
TEST_F(GameFixture, ViewPlanesContainTheForwardAxisAndExcludeWhatIsFarAbove) {
    FollowCamera& cam = *gs.fcamera;
    const Vec3 C = cam.camara->gameObject().position();
    const Vec3 F = cam.camara->gameObject().forward();
    EXPECT_NEAR(glm::length(cam.upperNormal), 1.0f, 1e-4);
    EXPECT_NEAR(glm::length(cam.lowerNormal), 1.0f, 1e-4);
    const Vec3 ahead = C + F * 10.0f;
    EXPECT_GT(glm::dot(ahead - C, cam.upperNormal), 0);
    EXPECT_GT(glm::dot(ahead - C, cam.lowerNormal), 0);
    // Fifty units up at a depth of ten is outside the upper plane, so the sign flips; the point
    // below does the same for the lower plane.
    const Vec3 above = C + F * 10.0f + Vec3(0, 50, 0);
    EXPECT_LT(glm::dot(above - C, cam.upperNormal), 0);
    const Vec3 below = C + F * 10.0f - Vec3(0, 50, 0);
    EXPECT_LT(glm::dot(below - C, cam.lowerNormal), 0);
}

}  // namespace
}  // namespace zk::test
