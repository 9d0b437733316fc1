// The platform's bottom strip: canvases over the game's view, the whole window or the strip lay out,
// draw and catch the pointer where they lie, and screen cameras map onto the view above it.
#include "platform/render/camera.h"
#include "ui_fixture.h"

namespace zk::test {
namespace {

TEST_F(UiTest, CanvasAreasSplitTheWindowAtTheBottomStrip) {
    engine.input().setViewInsetBottom(200);
    struct Case { Canvas::Area area; float bottom, top; };
    const Case cases[] = {
        {Canvas::Area::View, 200, 1920},
        {Canvas::Area::Window, 0, 1920},
        {Canvas::Area::BottomStrip, 0, 200},
    };
    for (const Case& c : cases) {
        canvas->area = c.area;
        GameObject& fill = engine.scene().create("Fill", canvasObj);
        fill.addComponent<RectTransform>().setStretch();
        int clicks = 0;
        button(fill, &clicks);
        const RectTransform::Rect r = fill.getComponent<RectTransform>()->screenRect();
        EXPECT_NEAR(r.min.y, c.bottom, 0.5f);
        EXPECT_NEAR(r.max.y, c.top, 0.5f);
        EXPECT_NEAR(r.max.x, 1080, 0.5f);
        // Drawn and hit where it lies, and nowhere else.
        engine.frame();
        ASSERT_FALSE(quads().empty());
        EXPECT_NEAR(quads().back().min.y, c.bottom, 0.5f);
        tap(Vec2(540, c.bottom + 0.1f * (c.top - c.bottom)));  // inside, also once pressed (scaled down)
        tap(Vec2(540, c.bottom - 1));
        tap(Vec2(540, c.top + 1));
        EXPECT_EQ(clicks, 1);
        destroy(&fill);
        engine.frame();
    }
}

TEST(CameraInView, AScreenCameraMapsOntoTheViewAboveTheStrip) {
    Engine engine;
    engine.input().setScreenSize(1000, 2000);
    engine.input().setViewInsetBottom(300);
    GameObject& g = engine.scene().create("Camera");
    auto& cam = g.addComponent<Camera>();
    EXPECT_EQ(cam.pixelHeight(), 1700);
    EXPECT_NEAR(cam.aspect(), 1000.0f / 1700.0f, 1e-6);
    // Straight ahead is the middle of the view, not of the window, and maps back.
    const Vec3 ahead = g.position() + Vec3(0, 0, 10);
    const Vec3 s = cam.worldToScreenPoint(ahead);
    EXPECT_NEAR(s.y, 300 + 850, 0.5f);
    const Vec3 back = cam.screenToWorldPoint(s);
    EXPECT_NEAR(glm::length(back - ahead), 0, 1e-3);
}

}  // namespace
}  // namespace zk::test
