// Draws with the real GL backend on Mesa (SDL_VIDEODRIVER=offscreen gives an EGL context with no
// display). Checks look at colours where the scene puts them, with tolerances: llvmpipe output
// varies a little with the machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/render/demo_scene.h"
#include "platform/render/draw_list.h"
#include "platform/render/render.h"
#include "platform/scene/layers.h"
#include "platform/services/log.h"
#include "platform/window/window.h"

namespace zk {
namespace {

constexpr int kShop = 13;  // a layer number the engine leaves free

struct Rgb {
    int r, g, b;
};

Rgb pixel(const Image2D& img, int x, int y) {
    x = std::clamp(x, 0, img.width - 1);
    y = std::clamp(y, 0, img.height - 1);
    const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
    return {p[0], p[1], p[2]};
}

Rgb pixelAt(const Image2D& img, Vec3 screen) { return pixel(img, int(screen.x), int(screen.y)); }

::testing::AssertionResult near(Rgb got, Vec4 want, int tolerance) {
    int wr = int(want.x * 255 + 0.5f), wg = int(want.y * 255 + 0.5f), wb = int(want.z * 255 + 0.5f);
    if (std::abs(got.r - wr) <= tolerance && std::abs(got.g - wg) <= tolerance && std::abs(got.b - wb) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << got.r << "," << got.g << "," << got.b << ") is not within "
                                         << tolerance << " of (" << wr << "," << wg << "," << wb << ")";
}

// Which channel dominates, so lit colours can be checked without knowing the exact shade.
char dominant(Rgb p) {
    if (p.r > p.b + 60 && p.g > p.b + 60 && std::abs(p.r - p.g) < 60) return 'y';
    if (p.r > p.g + 30 && p.r > p.b + 30) return 'r';
    if (p.g > p.r + 30 && p.g > p.b + 30) return 'g';
    if (p.b > p.r + 30 && p.b > p.g + 30) return 'b';
    return '?';
}

class GLRendererTest : public ::testing::Test {
protected:
    static constexpr int W = 270, H = 480;
    void SetUp() override {
        renderer = &engine.addSubsystem<GLRenderer>(W, H);
        if (!renderer->ok()) GTEST_SKIP() << "no OpenGL context could be created on this machine";
    }
    Image2D frameImage() {
        Image2D img;
        EXPECT_TRUE(renderer->readPixels(nullptr, img));
        return img;
    }
    Engine engine;
    GLRenderer* renderer = nullptr;
};

TEST_F(GLRendererTest, DemoSceneScreenshotShowsSkyColumnAndBall) {
    buildDemoScene(engine.scene());
    engine.runFrames(3);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->pixelWidth(), W);

    std::string path = std::string(ZK_BINARY_DIR) + "/demo_scene_test.png";
    std::filesystem::remove(path);
    ASSERT_TRUE(renderer->screenshot(path));
    ASSERT_TRUE(std::filesystem::exists(path));
    // A PNG starts with its signature.
    std::ifstream f(path, std::ios::binary);
    char sig[8] = {};
    f.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");

    Image2D img = frameImage();
    // Sky: the gradient runs from skyBottom at the bottom edge to skyTop at the top edge.
    EXPECT_TRUE(near(pixel(img, 2, H - 1), DemoSceneColors::skyTop, 12));
    EXPECT_TRUE(near(pixel(img, 2, 0), DemoSceneColors::skyBottom, 12));
    // Each segment's front face, where the camera maps its centre, is lit in its own colour.
    const char want[3] = {'r', 'g', 'b'};
    for (int i = 0; i < 3; ++i) {
        Vec3 s = cam->worldToScreenPoint({0.35f, 2.0f * i + 1.0f, 1.0f});
        SCOPED_TRACE("segment " + std::to_string(i));
        EXPECT_EQ(dominant(pixelAt(img, s)), want[i]);
    }
    // The yellow ball in front of the middle segment.
    EXPECT_EQ(dominant(pixelAt(img, cam->worldToScreenPoint({0, 2.6f, 1.35f}))), 'y');
    EXPECT_GT(renderer->drawCallsLastFrame(), 6);
}

TEST_F(GLRendererTest, TargetTextureCamerasDrawOnlyTheirLayers) {
    Scene& s = engine.scene();
    // A red quad on the Shop layer, a green one on Default, both in front of both cameras.
    GameObject& red = s.create("Red");
    red.setLayer(kShop);
    red.setPosition({0, 0, 0});
    red.addComponent<MeshRenderer>(Mesh::quad({10, 10}), Material::create({1, 0, 0, 1}, ShaderKind::Unlit));
    GameObject& green = s.create("Green");
    green.setPosition({0, 0, -1});
    green.addComponent<MeshRenderer>(Mesh::quad({10, 10}), Material::create({0, 1, 0, 1}, ShaderKind::Unlit));

    auto rt = std::make_shared<RenderTexture>(64, 32);
    GameObject& shopCam = s.create("ShopCam");
    shopCam.setPosition({0, 0, 5});
    shopCam.setRotation(lookRotation({0, 0, -1}));
    Camera& sc = shopCam.addComponent<Camera>();
    sc.cullingMask = 1u << kShop;
    sc.targetTexture = rt;
    sc.backgroundColor = {0, 0, 1, 1};

    GameObject& mainCam = s.create("MainCam");
    mainCam.setPosition({0, 0, 5});
    mainCam.setRotation(lookRotation({0, 0, -1}));
    Camera& mc = mainCam.addComponent<Camera>();
    mc.cullingMask = ~(1u << kShop);
    mc.backgroundColor = {0, 0, 0, 1};

    engine.frame();
    Image2D pic;
    ASSERT_TRUE(renderer->readPixels(rt.get(), pic));
    EXPECT_EQ(pic.width, 64);
    EXPECT_EQ(pic.height, 32);
    EXPECT_TRUE(near(pixel(pic, 32, 16), {1, 0, 0, 1}, 3)) << "the shop camera sees only the red quad";
    EXPECT_EQ(rt->lastRenderedFrame, Time::frameCount());
    Image2D screen = frameImage();
    EXPECT_TRUE(near(pixel(screen, W / 2, H / 2), {0, 1, 0, 1}, 3)) << "the main camera skips the Shop layer";
    // The quad behind is hidden by depth when both layers are seen.
    mc.cullingMask = ~0u;
    engine.frame();
    EXPECT_TRUE(near(pixel(frameImage(), W / 2, H / 2), {1, 0, 0, 1}, 3));
}

TEST_F(GLRendererTest, TransparentObjectsBlendBackToFront) {
    Scene& s = engine.scene();
    GameObject& cam = s.create("Cam");
    cam.setPosition({0, 0, 5});
    cam.setRotation(lookRotation({0, 0, -1}));
    cam.addComponent<Camera>().backgroundColor = {0, 0, 0, 1};
    // Created near first: drawing in creation order would put the far one on top.
    GameObject& nearQ = s.create("Near");
    nearQ.setPosition({0, 0, 1});
    nearQ.addComponent<MeshRenderer>(Mesh::quad({10, 10}), Material::create({1, 0, 0, 0.5f}, ShaderKind::UnlitTransparent));
    GameObject& farQ = s.create("Far");
    farQ.setPosition({0, 0, 0});
    farQ.addComponent<MeshRenderer>(Mesh::quad({10, 10}), Material::create({0, 0, 1, 0.5f}, ShaderKind::UnlitTransparent));
    engine.frame();
    // Far blue over black gives 0.5 blue; near red over that: red 0.5, blue 0.25.
    EXPECT_TRUE(near(pixel(frameImage(), W / 2, H / 2), {0.5f, 0, 0.25f, 1}, 4));
}

TEST_F(GLRendererTest, OverlayDrawsImagesRenderTexturesAndClips) {
    Scene& s = engine.scene();
    GameObject& cam = s.create("Cam");
    cam.addComponent<Camera>().backgroundColor = {0, 0, 0, 1};
    auto rt = std::make_shared<RenderTexture>(16, 16);
    GameObject& rtCam = s.create("RtCam");
    Camera& c2 = rtCam.addComponent<Camera>();
    c2.targetTexture = rt;
    c2.backgroundColor = {0, 1, 0, 1};

    auto img = std::make_shared<Image2D>();
    img->width = 2;
    img->height = 1;
    img->rgba = {255, 0, 0, 255, 0, 0, 255, 255};  // red left, blue right
    OverlayQuad pic;
    pic.min = {0, 0};
    pic.max = {100, 50};
    pic.image = img;
    OverlayQuad live;
    live.min = {150, 0};
    live.max = {200, 50};
    live.renderTexture = rt;
    OverlayQuad clipped;
    clipped.min = {0, 100};
    clipped.max = {200, 150};
    clipped.color = {1, 1, 1, 1};
    clipped.clipMin = {0, 0};
    clipped.clipMax = {100, 400};
    OverlayQuad half;
    half.min = {0, 200};
    half.max = {50, 250};
    half.color = {1, 1, 1, 0.5f};

    auto frameWith = [&] {
        for (auto q : {pic, live, clipped, half}) renderer->overlay().add(q);
        engine.frame();
        EXPECT_TRUE(renderer->overlay().quads().empty()) << "the overlay list is cleared after drawing";
        return frameImage();
    };
    Image2D f = frameWith();
    EXPECT_TRUE(near(pixel(f, 10, 25), {1, 0, 0, 1}, 40));
    EXPECT_TRUE(near(pixel(f, 90, 25), {0, 0, 1, 1}, 40));
    EXPECT_TRUE(near(pixel(f, 175, 25), {0, 1, 0, 1}, 3)) << "a render texture shows its camera's picture";
    EXPECT_TRUE(near(pixel(f, 50, 125), {1, 1, 1, 1}, 3));
    EXPECT_TRUE(near(pixel(f, 150, 125), {0, 0, 0, 1}, 3)) << "outside the clip rectangle nothing is drawn";
    EXPECT_TRUE(near(pixel(f, 25, 225), {0.5f, 0.5f, 0.5f, 1}, 4));

    // A new version of the picture is uploaded again.
    img->rgba = {0, 255, 0, 255, 0, 255, 0, 255};
    ++img->version;
    EXPECT_TRUE(near(pixel(frameWith(), 10, 25), {0, 1, 0, 1}, 40));
}

TEST(RenderScreenshot, HelperWritesThePictureOfAHeadlessEngine) {
    Engine engine;
    engine.addSubsystem<NullRenderer>();
    engine.input().setScreenSize(90, 160);
    buildDemoScene(engine.scene());
    std::string path = std::string(ZK_BINARY_DIR) + "/render_screenshot_helper.png";
    std::filesystem::remove(path);
    bool written = renderScreenshot(engine, path, 2);
    if (!written && !std::filesystem::exists(path)) {
        GLRenderer probe(8, 8);
        if (!probe.ok()) GTEST_SKIP() << "no OpenGL context could be created on this machine";
    }
    EXPECT_TRUE(written);
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    EXPECT_EQ(Renderer::current(), engine.subsystem<NullRenderer>()) << "the helper's renderer is gone";
}

TEST(NullRendererTest, WritesNoScreenshotAndLogsWhy) {
    Engine engine;
    NullRenderer& r = engine.addSubsystem<NullRenderer>();
    LogCapture log;
    log.echo = false;
    EXPECT_FALSE(r.screenshot("/nonexistent/never.png"));
    EXPECT_TRUE(log.contains("screenshot"));
}

}  // namespace
}  // namespace zk

namespace zk {
namespace {

TEST_F(GLRendererTest, ParticlesDrawAsCameraFacingDotsAndTheSphereIsRound) {
    Scene& s = engine.scene();
    GameObject& cam = s.create("Cam");
    cam.setPosition({0, 0, 5});
    cam.setRotation(lookRotation({0, 0, -1}));
    cam.addComponent<Camera>().backgroundColor = {0, 0, 0, 1};
    GameObject& fx = s.create("Fx");
    fx.setPosition({0, 1, 0});
    auto& ps = fx.addComponent<ParticleSystem>();
    ps.burstCount = 1;
    ps.speed = 0;
    ps.gravity = Vec3(0);
    ps.size = 0.8f;
    ps.lifetime = 100;
    ps.colorStart = ps.colorEnd = {1, 1, 1, 1};
    ps.play();
    GameObject& ball = s.create("Ball");
    ball.setPosition({0, -1, 0});
    ball.addComponent<MeshRenderer>(Mesh::sphere(0.5f, 24, 32), Material::create({1, 0, 0, 1}, ShaderKind::Unlit));
    engine.frame();
    Image2D f = frameImage();
    Camera* c = Camera::main();
    EXPECT_TRUE(near(pixelAt(f, c->worldToScreenPoint({0, 1, 0})), {1, 1, 1, 1}, 8));
    // A dot, not a square: the quad's corner stays dark.
    EXPECT_TRUE(near(pixelAt(f, c->worldToScreenPoint({0.38f, 1.38f, 0})), {0, 0, 0, 1}, 8));
    // Across the sphere, red inside its radius and black outside, in both screen directions.
    for (Vec3 d : {Vec3(1, 0, 0), Vec3(0, 1, 0)}) {
        EXPECT_TRUE(near(pixelAt(f, c->worldToScreenPoint(Vec3(0, -1, 0) + d * 0.4f)), {1, 0, 0, 1}, 8));
        EXPECT_TRUE(near(pixelAt(f, c->worldToScreenPoint(Vec3(0, -1, 0) + d * 0.6f)), {0, 0, 0, 1}, 8));
    }
}

// A lit wall facing the camera with a ball in front of it, between the wall and the light (which
// comes from above and in front): the ball's shadow falls on the wall below it.
struct ShadowScene {
    MeshRenderer* ball = nullptr;
    explicit ShadowScene(Scene& s) {
        GameObject& cam = s.create("Cam");
        cam.setPosition({0, 0, 8});
        cam.setRotation(lookRotation({0, 0, -1}));
        cam.addComponent<Camera>().backgroundColor = {0, 0, 0, 1};
        GameObject& wall = s.create("Wall");
        wall.setPosition({0, 0, -0.1f});
        // The wall receives the shadow: it casts none itself, like the column's blocks.
        wall.addComponent<MeshRenderer>(Mesh::box({12, 12, 0.2f}), Material::create({0.8f, 0.8f, 0.8f, 1}))
            .castShadows = false;
        GameObject& b = s.create("Ball");
        b.setPosition({0, 1, 1.2f});
        ball = &b.addComponent<MeshRenderer>(Mesh::sphere(0.5f, 16, 24), Material::create({0.9f, 0.2f, 0.2f, 1}));
    }
};

// Pixels of `a` darker than the same pixel of `b` by more than `by` levels (summed over r, g, b),
// and pixels lighter by more than that.
std::pair<int, int> darkerLighter(const Image2D& a, const Image2D& b, int by = 25) {
    int darker = 0, lighter = 0;
    for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        const int d = int(a.rgba[i]) + a.rgba[i + 1] + a.rgba[i + 2] - b.rgba[i] - b.rgba[i + 1] - b.rgba[i + 2];
        darker += d < -by;
        lighter += d > by;
    }
    return {darker, lighter};
}

TEST_F(GLRendererTest, TheBallCastsASoftShadowOnTheWallBehindIt) {
    ShadowScene scene(engine.scene());
    struct Case {
        bool casts;
        bool shadows;
        bool expectShadow;
    };
    renderer->setLighting(true, false);
    engine.runFrames(2);
    const Image2D unshadowed = frameImage();
    for (Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        scene.ball->castShadows = c.casts;
        renderer->setLighting(true, c.shadows);
        engine.runFrames(3);
        auto [darker, lighter] = darkerLighter(frameImage(), unshadowed);
        SCOPED_TRACE(::testing::Message() << "casts " << c.casts << ", shadows " << c.shadows);
        EXPECT_EQ(lighter, 0) << "a shadow only takes light away";
        if (c.expectShadow) {
            // About the ball's size on the wall, below the ball: not a sliver, not the whole wall.
            EXPECT_GT(darker, 400);
            EXPECT_LT(darker, W * H / 4);
            Image2D shot = frameImage();
            Camera* cam = Camera::main();
            const Vec3 under = cam->worldToScreenPoint({0, 1, 1.2f});
            int below = 0, above = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const Rgb p = pixel(shot, x, y), q = pixel(unshadowed, x, y);
                    if (p.r + p.g + p.b + 25 < q.r + q.g + q.b) (y < under.y ? below : above)++;
                }
            EXPECT_GT(below, above) << "the light comes from above";
        } else {
            EXPECT_EQ(darker, 0);
        }
    }
}

// The same scene draws the same shadow; a caster that moves, changes its mesh or stops casting
// has its shadow follow.
TEST_F(GLRendererTest, TheShadowFollowsWhatChangesInAStillScene) {
    ShadowScene scene(engine.scene());
    GameObject& ball = scene.ball->gameObject();
    // Three frames with shadows, then the shadow's pixels (darker than the same scene without
    // shadows): how many, and their mean column.
    auto shadow = [&]() {
        engine.runFrames(3);
        const Image2D shot = frameImage();
        renderer->setLighting(true, false);
        engine.runFrames(1);
        const Image2D plain = frameImage();
        renderer->setLighting(true, true);
        int n = 0;
        double xs = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const Rgb p = pixel(shot, x, y), q = pixel(plain, x, y);
                if (p.r + p.g + p.b + 25 < q.r + q.g + q.b) ++n, xs += x;
            }
        return std::pair<int, double>(n, n ? xs / n : 0.0);
    };
    engine.runFrames(4);
    const auto [still, stillX] = shadow();
    ASSERT_GT(still, 400);
    EXPECT_EQ(shadow().first, still) << "a still scene draws the same shadow";

    const float before = Camera::main()->worldToScreenPoint(ball.position()).x;
    ball.setPosition({1.5f, 1, 1.2f});
    const float ballShift = Camera::main()->worldToScreenPoint(ball.position()).x - before;
    const auto [moved, movedX] = shadow();
    EXPECT_GT((movedX - stillX) * (ballShift > 0 ? 1 : -1), std::abs(ballShift) / 2) << "the shadow follows the ball";
    EXPECT_NEAR(moved, still, still / 4);

    auto bigger = Mesh::sphere(0.5f, 16, 24);
    for (Vec3& p : bigger->positions) p *= 1.6f;
    scene.ball->mesh = bigger;  // a new mesh
    EXPECT_GT(shadow().first, moved * 3 / 2);

    for (Vec3& p : bigger->positions) p /= 1.6f;  // the same mesh, changed
    ++bigger->version;
    EXPECT_NEAR(shadow().first, moved, moved / 4);

    scene.ball->castShadows = false;
    EXPECT_EQ(shadow().first, 0);
}

// A shadow near an edge of an octagonal column keeps to its faces: it goes on over the face
// beyond the edge when the light reaches that face, and never hangs in the air past the outline.
TEST_F(GLRendererTest, AShadowKeepsToTheColumnsFacesAndBendsRoundAnEdge) {
    Scene& s = engine.scene();
    GameObject& cam = s.create("Cam");
    cam.setPosition({0, 0, 8});
    cam.setRotation(lookRotation({0, 0, -1}));
    const Color background(0.45f, 0.65f, 0.95f, 1);  // no shade of the grey column
    cam.addComponent<Camera>().backgroundColor = background;
    GameObject& column = s.create("Column");
    column.setPosition({0, -2, 0});
    column.addComponent<MeshRenderer>(Mesh::octagonPrism(1, 4), Material::create({0.8f, 0.8f, 0.8f, 1}))
        .castShadows = false;
    GameObject& ball = s.create("Ball");
    ball.addComponent<MeshRenderer>(Mesh::sphere(0.3f, 16, 24), Material::create({0.9f, 0.2f, 0.2f, 1}));
    // The front face spans x in -0.414..0.414 at z = 1. The light comes from -x, above and in
    // front, so the face beyond the front face's edge at x = -0.414 is lit, and the one round
    // the outline on the +x side is not. (The view mirrors x: -x is on the screen's right.)
    Camera& view = *Camera::main();
    const float cornerX = view.worldToScreenPoint({-0.414f, 0, 1}).x;
    const float side = cornerX > view.worldToScreenPoint({0, 0, 1}).x ? 1.0f : -1.0f;
    struct Case {
        const char* what;
        Vec3 at;
        bool beyondCorner;  // some of the shadow falls on the face beyond the edge at x = -0.414
    };
    for (Case c : {Case{"near the outline on the +x side", {0.7f, 1, 1.1f}, false},
                   Case{"across the front face's edge at x = -0.414", {-0.55f, 1, 1.5f}, true}}) {
        SCOPED_TRACE(c.what);
        ball.setPosition(c.at);
        renderer->setLighting(true, false);
        engine.runFrames(2);
        const Image2D plain = frameImage();
        renderer->setLighting(true, true);
        engine.runFrames(3);
        const Image2D shot = frameImage();
        int darker = 0, inTheAir = 0, beyondCorner = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const Rgb p = pixel(shot, x, y), q = pixel(plain, x, y);
                if (p.r + p.g + p.b + 25 >= q.r + q.g + q.b) continue;
                ++darker;
                if (near(q, background, 2)) ++inTheAir;
                else if ((float(x) - cornerX) * side > 0) ++beyondCorner;
            }
        EXPECT_GT(darker, 150);
        EXPECT_EQ(inTheAir, 0) << "darkened sky past the column's outline";
        if (c.beyondCorner) {
            EXPECT_GT(beyondCorner, 30) << "the shadow goes on round the edge";
        }
    }
}

TEST_F(GLRendererTest, RenderScaleDrawsTheSceneSmallerAndTheOverlayAtFullSize) {
    Scene& s = engine.scene();
    GameObject& cam = s.create("Cam");
    cam.setPosition({0, 0, 5});
    cam.setRotation(lookRotation({0, 0, -1}));
    cam.addComponent<Camera>().backgroundColor = {0, 0, 1, 1};
    GameObject& q = s.create("Quad");
    q.addComponent<MeshRenderer>(Mesh::quad({1, 1}), Material::create({1, 0, 0, 1}, ShaderKind::Unlit));
    struct Case {
        RenderScale scale;
        int sceneW, sceneH;
    };
    // Below the smallest share the smallest is used; automatic at this size starts at full size.
    const int quarterW = int(std::lround(W * RenderScale::kMinShare)), quarterH = int(std::lround(H * RenderScale::kMinShare));
    for (Case c : {Case{{false, 0.5f}, W / 2, H / 2}, Case{{false, 1.0f}, W, H}, Case{{false, 0.1f}, quarterW, quarterH},
                   Case{{true, 1.0f}, W, H}}) {
        SCOPED_TRACE(::testing::Message() << "share " << c.scale.share << (c.scale.automatic ? " auto" : ""));
        renderer->setRenderScale(c.scale);
        // A one-pixel white line of the UI across the middle row.
        OverlayQuad line;
        line.min = {0, float(H / 2)};
        line.max = {float(W), float(H / 2 + 1)};
        renderer->overlay().add(line);
        engine.frame();
        EXPECT_EQ(renderer->sceneWidth(), c.sceneW);
        EXPECT_EQ(renderer->sceneHeight(), c.sceneH);
        Image2D f = frameImage();
        EXPECT_EQ(f.width, W) << "the view keeps its size";
        Camera* mc = Camera::main();
        EXPECT_TRUE(near(pixelAt(f, mc->worldToScreenPoint({0.2f, 0.2f, 0})), {1, 0, 0, 1}, 8)) << "scene scaled up";
        EXPECT_TRUE(near(pixel(f, 5, 5), {0, 0, 1, 1}, 8));
        EXPECT_TRUE(near(pixel(f, 5, H / 2), {1, 1, 1, 1}, 3)) << "the UI line is sharp";
        EXPECT_TRUE(near(pixel(f, 5, H / 2 + 1), {0, 0, 1, 1}, 8));
        EXPECT_TRUE(near(pixel(f, 5, H / 2 - 1), {0, 0, 1, 1}, 8));
    }
}

// The platform's strip below the view stays black and the camera's clear fills the view above
// it down to its bottom row: drawn straight into the picture (off-screen at full size), through
// the scene's own smaller picture, and in a window, where the scene's picture is copied over.
TEST(GLRendererStrip, TheStripStaysBlackAndTheCamerasClearFillsTheViewAboveIt) {
    constexpr int W = 64, H = 128, kStrip = 40;
    struct Case {
        const char* name;
        bool window;
        float share;
        int firstViewRow;  // a scaled copy blends the view's first row with what lies below it
    };
    for (Case c : {Case{"off-screen", false, 1.0f, kStrip}, Case{"off-screen, scene at half size", false, 0.5f, kStrip + 1},
                   Case{"window", true, 1.0f, kStrip}}) {
        SCOPED_TRACE(c.name);
        Window window;  // outlives the engine, whose renderer draws with its context
        Engine engine;
        GLRenderer* r = nullptr;
        if (c.window) {
            Window::Options o;
            o.width = W;
            o.height = H;
            o.hidden = true;
            o.vsync = false;
            o.resizable = false;
            if (!window.open(o)) GTEST_SKIP() << "no SDL window with a GL context on this machine";
            r = &engine.addSubsystem<GLRenderer>(window);
            engine.input().setScreenSize(window.width(), window.height());
        } else {
            r = &engine.addSubsystem<GLRenderer>(W, H);
        }
        if (!r->ok()) GTEST_SKIP() << "no OpenGL context could be created on this machine";
        r->setRenderScale({false, c.share});
        engine.input().setViewInsetBottom(kStrip);
        GameObject& cam = engine.scene().create("Cam");
        cam.addComponent<Camera>().backgroundColor = {0, 1, 0, 1};
        engine.frame();
        engine.frame();
        Image2D f;
        ASSERT_TRUE(r->readPixels(nullptr, f));
        ASSERT_EQ(f.height, H);
        for (int y : {0, kStrip / 2, kStrip - 1}) EXPECT_TRUE(near(pixel(f, W / 2, y), {0, 0, 0, 1}, 0)) << "row " << y;
        for (int y : {c.firstViewRow, H / 2, H - 1})
            for (int x : {0, W - 1}) EXPECT_TRUE(near(pixel(f, x, y), {0, 1, 0, 1}, 0)) << "row " << y << ", column " << x;
    }
}

TEST_F(GLRendererTest, TheSkyGetsStarsWhenDarkAndCloudsWhenBright) {
    Scene& s = engine.scene();
    GameObject& cam = s.create("Cam");
    cam.addComponent<Camera>();
    MeshRenderer& sky = s.create("Sky").addComponent<MeshRenderer>(nullptr, Material::sky({0, 0, 0, 1}, {0, 0, 0, 1}));
    struct Case {
        Color bottom, top;
        bool lighterSpots;  // stars or clouds over the gradient
    };
    const Color night(0.05f, 0.05f, 0.15f, 1), day(0.6f, 0.8f, 0.95f, 1), dayTop(0.2f, 0.45f, 0.75f, 1);
    for (Case c : {Case{night, night, true}, Case{day, dayTop, true}}) {
        sky.setMaterial(Material::sky(c.bottom, c.top));
        renderer->setLighting(false);
        engine.frame();
        const Image2D plain = frameImage();
        renderer->setLighting(true);
        engine.frame();
        auto [darker, lighter] = darkerLighter(frameImage(), plain, 6);
        EXPECT_EQ(darker, 0);
        EXPECT_GT(lighter, 20) << "top " << c.top.x << "," << c.top.y << "," << c.top.z;
        EXPECT_LT(lighter, W * H / 3) << "a sky with some life, not a different sky";
    }
}

}  // namespace
}  // namespace zk
