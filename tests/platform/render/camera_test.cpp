#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/render_texture.h"
#include "platform/loop/engine.h"

namespace zk {
namespace {

void expectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

struct CameraCase {
    const char* name;
    Vec3 position;
    Vec3 lookAt;
    bool orthographic;
    float fov;
    int targetW, targetH;  // 0: the Input screen size
};

class CameraMapping : public ::testing::TestWithParam<CameraCase> {
protected:
    Camera& make(const CameraCase& c) {
        engine.input().setScreenSize(1080, 1920);
        GameObject& o = engine.scene().create("Cam");
        o.setPosition(c.position);
        o.setRotation(lookRotation(c.lookAt - c.position));
        Camera& cam = o.addComponent<Camera>();
        cam.orthographic = c.orthographic;
        cam.fieldOfView = c.fov;
        if (c.targetW) cam.targetTexture = std::make_shared<RenderTexture>(c.targetW, c.targetH);
        return cam;
    }
    Engine engine;
};

TEST_P(CameraMapping, ForwardAxisMapsToTheCentreAndRoundTrips) {
    const CameraCase& c = GetParam();
    Camera& cam = make(c);
    const int w = c.targetW ? c.targetW : 1080, h = c.targetW ? c.targetH : 1920;
    EXPECT_EQ(cam.pixelWidth(), w);
    EXPECT_EQ(cam.pixelHeight(), h);

    Vec3 fwd = glm::normalize(c.lookAt - c.position);
    Vec3 s = cam.worldToScreenPoint(c.position + fwd * 7.0f);
    expectNear(s, {w / 2.0f, h / 2.0f, 7.0f});

    // Screen points at several depths come back to themselves through the world.
    for (Vec3 p : {Vec3(0, 0, 1), Vec3(w, h, 3), Vec3(w * 0.25f, h * 0.8f, 12), Vec3(17, 900, 0.5f)}) {
        Vec3 world = cam.screenToWorldPoint(p);
        expectNear(cam.worldToScreenPoint(world), p, 1e-2f);
        // Depth is measured along the view direction.
        EXPECT_NEAR(glm::dot(world - c.position, fwd), p.z, 1e-3f);
    }
    // The camera's right and up are the screen's right and up.
    Vec3 centre = c.position + fwd * 5.0f;
    Vec3 r = cam.worldToScreenPoint(centre + cam.gameObject().right());
    Vec3 u = cam.worldToScreenPoint(centre + cam.gameObject().up());
    EXPECT_GT(r.x, w / 2.0f + 1);
    EXPECT_NEAR(r.y, h / 2.0f, 1e-2f);
    EXPECT_GT(u.y, h / 2.0f + 1);
    EXPECT_NEAR(u.x, w / 2.0f, 1e-2f);
    // A point behind the camera has a negative depth.
    EXPECT_LT(cam.worldToScreenPoint(c.position - fwd).z, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, CameraMapping,
    ::testing::Values(CameraCase{"game", {0, 3, 9}, {0, 2, 0}, false, 60, 0, 0},
                      CameraCase{"tilted", {4, -2, 1}, {-1, 3, -6}, false, 35, 0, 0},
                      CameraCase{"stand", {0, 0.4f, -1.2f}, {0, 0.3f, 0}, false, 40, 256, 256},
                      CameraCase{"ortho", {2, 5, 5}, {2, 0, 0}, true, 60, 300, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Camera, PerspectiveScaleFollowsTheFieldOfView) {
    Engine engine;
    engine.input().setScreenSize(1000, 2000);
    GameObject& o = engine.scene().create("Cam");
    Camera& cam = o.addComponent<Camera>();  // at the origin looking along +z
    cam.fieldOfView = 90;
    // With a 90 degree vertical view, the top edge at depth d is d above the axis.
    expectNear(cam.worldToScreenPoint({0, 4, 4}), {500, 2000, 4});
    // Aspect 0.5: the view is half as wide as high.
    expectNear(cam.worldToScreenPoint({-2, -4, 4}), {0, 0, 4});
    expectNear(cam.worldToScreenPoint({1, 2, 4}), {750, 1500, 4});
    // Resizing the screen changes the mapping at once (no renderer needed).
    engine.input().setScreenSize(500, 1000);
    expectNear(cam.worldToScreenPoint({0, 4, 4}), {250, 1000, 4});
    // A scaled camera object must not scale the view.
    o.setLocalScale({3, 3, 3});
    expectNear(cam.worldToScreenPoint({0, 4, 4}), {250, 1000, 4});
}

TEST(Camera, ViewOffsetMovesThePictureButNotTheScreenMapping) {
    Engine engine;
    engine.input().setScreenSize(1000, 2000);
    GameObject& o = engine.scene().create("Cam");
    o.setPosition({1, 2, 3});
    o.setRotation(angleAxisDegrees(90, kUp));
    Camera& cam = o.addComponent<Camera>();
    const Vec3 p{5, 2.5f, 1};
    const Vec3 screen = cam.worldToScreenPoint(p);
    const Mat4 view = cam.viewMatrix();
    cam.viewOffset = {0, -0.2f, 0};
    // Drawn from 0.2 below, along the camera's own down: the point sits 0.2 higher in view space.
    const Vec4 before = view * Vec4(p, 1), after = cam.viewMatrix() * Vec4(p, 1);
    expectNear(Vec3(after), Vec3(before) + Vec3(0, 0.2f, 0), 1e-4f);
    expectNear(cam.worldToScreenPoint(p), screen, 1e-4f);
    expectNear(o.position(), {1, 2, 3}, 0);
    cam.viewOffset = Vec3(0);
    EXPECT_EQ(cam.viewMatrix(), view);
}

TEST(Camera, MainIsTheEnabledScreenCameraWithTheLowestDepth) {
    Engine engine;
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& overlayCam = engine.scene().create("Overlay").addComponent<Camera>();
    overlayCam.depth = 5;
    Camera& world = engine.scene().create("World").addComponent<Camera>();
    world.depth = -1;
    Camera& stand = engine.scene().create("Stand").addComponent<Camera>();
    stand.depth = -10;
    stand.targetTexture = std::make_shared<RenderTexture>(8, 8);
    EXPECT_EQ(Camera::main(), &world);
    world.gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), &overlayCam);
    engine.scene().destroy(&overlayCam.gameObject());
    engine.frame();
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST(LookRotation, ForwardAndUpLandWhereAsked) {
    for (Vec3 f : {Vec3(0, 0, 1), Vec3(0, 0, -1), Vec3(1, 0, 0), Vec3(0.3f, -0.5f, -0.8f), Vec3(0, 1, 0)}) {
        Quat q = lookRotation(f);
        expectNear(q * kForward, glm::normalize(f), 1e-4f);
        // Up stays as vertical as it can: no roll.
        EXPECT_NEAR((q * kRight).y, 0, 1e-4f);
    }
}

}  // namespace
}  // namespace zk
