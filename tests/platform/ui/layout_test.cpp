// Canvas scaling from the reference resolution and rectangle layout by anchors, offsets, pivot
// and the objects' own transforms.
#include "ui_fixture.h"

namespace zk::test {
namespace {

struct WindowCase {
    int width, height;
    float match;
    float scale;
    Canvas::ScaleMode mode = Canvas::ScaleMode::MatchWidthOrHeight;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.width << 'x' << c.height << " match " << c.match
        << (c.mode == Canvas::ScaleMode::Expand ? " expand" : "");
}

class LayoutSizes : public UiTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(LayoutSizes, AnchorsFollowTheScaledCanvas) {
    const WindowCase wc = GetParam();
    engine.input().setScreenSize(wc.width, wc.height);
    canvas->matchWidthOrHeight = wc.match;
    canvas->scaleMode = wc.mode;
    ASSERT_NEAR(canvas->scaleFactor(), wc.scale, 1e-4f);
    const Vec2 W = Vec2(float(wc.width), float(wc.height)) / wc.scale;  // canvas in units

    auto& badge = rect("badge", nullptr, Vec2(1, 1), Vec2(-20, -20), Vec2(200, 100), Vec2(1, 1));
    auto& panel = engine.scene().create("panel", canvasObj);
    panel.addComponent<RectTransform>().setStretch(10, 20, 30, 40);
    auto& half = engine.scene().create("half", &panel);
    auto& hrt = half.addComponent<RectTransform>();
    hrt.setAnchors(Vec2(0, 0), Vec2(0.5f, 1));

    auto* brt = badge.getComponent<RectTransform>();
    expectRect(brt->canvasRect(), W - Vec2(220, 120), W - Vec2(20, 20));
    expectRect(brt->screenRect(), (W - Vec2(220, 120)) * wc.scale, (W - Vec2(20, 20)) * wc.scale, 0.05f);
    expectRect(panel.getComponent<RectTransform>()->canvasRect(), Vec2(10, 20), W - Vec2(30, 40));
    const float midX = 10 + (W.x - 40) * 0.5f;
    expectRect(hrt.canvasRect(), Vec2(10, 20), Vec2(midX, W.y - 40));
    EXPECT_TRUE(brt->contains(brt->screenCenter()));
    EXPECT_FALSE(brt->contains(Vec2(1, 1)));

    // The drawn quad of an image sits exactly on its screen rectangle.
    image(badge, Color(1, 0, 0, 1));
    engine.frame();
    ASSERT_EQ(quads().size(), 1u);
    expectRect({quads()[0].min, quads()[0].max}, brt->screenRect().min, brt->screenRect().max);
}

INSTANTIATE_TEST_SUITE_P(Windows, LayoutSizes,
                         ::testing::Values(WindowCase{1080, 1920, 0.5f, 1.0f},   // reference
                                           WindowCase{540, 960, 0.5f, 0.5f},     // same aspect
                                           WindowCase{1080, 1080, 0.5f, 0.75f},  // square: geometric mean
                                           WindowCase{1080, 1080, 0.0f, 1.0f},   // follows the width
                                           WindowCase{1080, 1080, 1.0f, 0.5625f},
                                           WindowCase{2160, 1920, 0.5f, 1.4142136f},
                                           // Expand: the smaller ratio, whatever the match
                                           WindowCase{900, 700, 0.5f, 0.3645833f, Canvas::ScaleMode::Expand},
                                           WindowCase{540, 1170, 1.0f, 0.5f, Canvas::ScaleMode::Expand},
                                           WindowCase{540, 960, 0.0f, 0.5f, Canvas::ScaleMode::Expand}));

TEST_F(UiTest, SizeHelpersKeepThePivotInPlace) {
    auto& o = rect("o", nullptr, Vec2(0.5f), Vec2(100, 50), Vec2(200, 80), Vec2(0, 1));
    auto* rt = o.getComponent<RectTransform>();
    EXPECT_EQ(rt->anchoredPosition(), Vec2(100, 50));
    rt->setSizeDelta(Vec2(300, 10));
    EXPECT_EQ(rt->anchoredPosition(), Vec2(100, 50));
    EXPECT_EQ(rt->size(), Vec2(300, 10));
    rt->setAnchoredPosition(Vec2(0));
    // Pivot at the top-left corner: the corner sits on the anchor at the canvas centre.
    expectRect(rt->canvasRect(), Vec2(540, 960 - 10), Vec2(840, 960));

    // A stretched rectangle: setSize works on the real size, not on sizeDelta.
    auto& s = engine.scene().create("s", canvasObj);
    auto& srt = s.addComponent<RectTransform>();
    srt.setStretch(0, 0, 0, 0);
    srt.setSize(Vec2(1000, 1800));
    EXPECT_NEAR(srt.size().x, 1000, 0.01f);
    EXPECT_NEAR(srt.size().y, 1800, 0.01f);
    expectRect(srt.canvasRect(), Vec2(40, 60), Vec2(1040, 1860));
}

TEST_F(UiTest, OwnTransformMovesAndScalesAboutThePivotWithChildren) {
    auto& parent = rect("p", nullptr, Vec2(0.5f), Vec2(0), Vec2(200, 100));
    auto& child = engine.scene().create("c", &parent);
    auto& crt = child.addComponent<RectTransform>();
    crt.setStretch(10, 10, 10, 10);
    parent.setLocalScale(Vec3(2, 0.5f, 1));
    parent.setLocalPosition(Vec3(100, 0, 0));
    // Parent: 200x100 centred at (540,960), scaled about its centre, then moved 100 right.
    expectRect(parent.getComponent<RectTransform>()->canvasRect(), Vec2(440, 935), Vec2(840, 985));
    expectRect(crt.canvasRect(), Vec2(460, 940), Vec2(820, 980));
    // Layout space ignores the transform: what LayoutGroup and ScrollRect measure.
    expectRect(crt.layoutRect(), Vec2(450, 920), Vec2(630, 1000));

    // A mirrored object draws with swapped texture coordinates, not with an inverted rectangle.
    image(parent);
    parent.setLocalScale(Vec3(-1, 1, 1));
    engine.frame();
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_LT(quads()[0].min.x, quads()[0].max.x);
    EXPECT_EQ(quads()[0].uv, Vec4(1, 0, 0, 1));
}

TEST_F(UiTest, OverlayFollowsChildOrderAndSkipsInactiveObjects) {
    auto& a = rect("a", nullptr, Vec2(0.5f), Vec2(0), Vec2(100));
    image(a, Color(1, 0, 0, 1));
    auto& a1 = rect("a1", &a, Vec2(0.5f), Vec2(0), Vec2(50));
    image(a1, Color(0, 1, 0, 1));
    auto& b = rect("b", nullptr, Vec2(0.5f), Vec2(0), Vec2(100));
    image(b, Color(0, 0, 1, 1));
    auto& hidden = rect("hidden", nullptr, Vec2(0.5f), Vec2(0), Vec2(100));
    image(hidden, Color(1, 1, 0, 1));
    hidden.setActive(false);
    auto& disabled = rect("disabled", nullptr, Vec2(0.5f), Vec2(0), Vec2(100));
    image(disabled, Color(0, 1, 1, 1)).setEnabled(false);
    // A group fades what is below it.
    auto& faded = rect("faded", nullptr, Vec2(0.5f), Vec2(0), Vec2(100));
    faded.addComponent<CanvasGroup>().alpha = 0.5f;
    image(rect("f1", &faded, Vec2(0.5f), Vec2(0), Vec2(10)), Color(1, 1, 1, 0.5f));

    engine.frame();
    ASSERT_EQ(quads().size(), 4u);
    EXPECT_EQ(quads()[0].color, Color(1, 0, 0, 1));
    EXPECT_EQ(quads()[1].color, Color(0, 1, 0, 1));
    EXPECT_EQ(quads()[2].color, Color(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(quads()[3].color.w, 0.25f);

    // Each frame replaces the last one's quads.
    b.setActive(false);
    engine.frame();
    EXPECT_EQ(quads().size(), 3u);
}

TEST_F(UiTest, CanvasesDrawBySortOrder) {
    image(rect("low", nullptr, Vec2(0.5f), Vec2(0), Vec2(10)), Color(1, 0, 0, 1));
    canvas->sortOrder = 5;
    auto& top = engine.scene().create("Canvas2");
    top.addComponent<Canvas>().sortOrder = 1;
    image(rect("high", &top, Vec2(0.5f), Vec2(0), Vec2(10)), Color(0, 1, 0, 1));
    engine.frame();
    ASSERT_EQ(quads().size(), 2u);
    // Canvas2 sorts lower although it draws later in the frame.
    EXPECT_EQ(quads()[0].color, Color(0, 1, 0, 1));
    EXPECT_EQ(quads()[1].color, Color(1, 0, 0, 1));
}

TEST_F(UiTest, ShapesCoverTheirRectangle) {
    auto& o = rect("o", nullptr, Vec2(0.5f), Vec2(0), Vec2(300, 100));
    auto& img = image(o);
    img.shape = Image::Shape::RoundedRect;
    img.cornerRadius = 500;  // limited to half the short side
    engine.frame();
    ASSERT_FALSE(quads().empty());
    Vec2 mn(1e9f), mx(-1e9f);
    float area = 0;
    for (auto& q : quads()) {
        mn = glm::min(mn, q.min);
        mx = glm::max(mx, q.max);
        area += (q.max.x - q.min.x) * (q.max.y - q.min.y);
    }
    expectRect({mn, mx}, Vec2(390, 910), Vec2(690, 1010));
    EXPECT_NEAR(area, 300 * 100, 1);  // pieces tile it without overlap
    img.shape = Image::Shape::Circle;
    engine.frame();
    ASSERT_EQ(quads().size(), 1u);
    ASSERT_TRUE(quads()[0].image);
}

}  // namespace
}  // namespace zk::test
