// Scroll views: dragging, hand-off of cross-axis drags to the list around, inertia, centring,
// clipping, and the layout group that stacks rows.
#include "ui_fixture.h"

namespace zk::test {
namespace {

class ScrollTest : public UiTest {
protected:
    // A vertical list of `rows` rows, each `rowH` high, in a 600 x viewH viewport at the centre.
    ScrollRect* list = nullptr;
    RectTransform* content = nullptr;
    std::vector<GameObject*> rowObjs;

    void makeList(int rows, float rowH, float viewH) {
        auto& view = rect("list", nullptr, Vec2(0.5f), Vec2(0), Vec2(600, viewH));
        image(view);
        list = &view.addComponent<ScrollRect>();
        auto& c = engine.scene().create("content", &view);
        content = &c.addComponent<RectTransform>();
        content->anchorMin = Vec2(0, 1);
        content->anchorMax = Vec2(1, 1);
        content->pivot = Vec2(0.5f, 1);
        c.addComponent<LayoutGroup>();
        list->content = content;
        for (int i = 0; i < rows; ++i) {
            auto& r = rect("row" + std::to_string(i), &c, Vec2(0.5f), Vec2(0), Vec2(600, rowH));
            image(r);
            rowObjs.push_back(&r);
        }
    }
    float contentY() const { return content->anchoredPosition().y; }
};

// A vertical list whose first row is a horizontal shelf.
class ShelfInList : public ScrollTest {
protected:
    ScrollRect* shelf = nullptr;
    RectTransform* shelfContent = nullptr;
    int itemClicks = 0;

    void SetUp() override {
        ScrollTest::SetUp();
        makeList(10, 200, 800);  // list spans y 560..1360; row 0 is y 1160..1360
        list->inertia = false;
        GameObject& row0 = *rowObjs[0];
        shelf = &row0.addComponent<ScrollRect>();
        shelf->horizontal = true;
        shelf->vertical = false;
        shelf->inertia = false;
        auto& sc = engine.scene().create("shelfContent", &row0);
        shelfContent = &sc.addComponent<RectTransform>();
        shelfContent->anchorMin = Vec2(0, 0);
        shelfContent->anchorMax = Vec2(0, 1);
        shelfContent->pivot = Vec2(0, 0.5f);
        sc.addComponent<LayoutGroup>().axis = LayoutGroup::Axis::Horizontal;
        shelf->content = shelfContent;
        for (int i = 0; i < 10; ++i) button(rect("item" + std::to_string(i), &sc, Vec2(0.5f), Vec2(0), Vec2(300, 200)), &itemClicks);
        engine.frame();
    }
};

struct HandOffCase {
    const char* name;
    Vec2 from, mid, to;  // the pointer goes from -> mid -> to
    Vec2 listMove;       // content moves expected (list y, shelf x)
};

void PrintTo(const HandOffCase& c, std::ostream* os) { *os << c.name; }

class HandOff : public ShelfInList, public ::testing::WithParamInterface<HandOffCase> {};

TEST_P(HandOff, DirectionAtTheStartChoosesTheList) {
    const HandOffCase hc = GetParam();
    const float y0 = contentY();
    const float x0 = shelfContent->anchoredPosition().x;
    engine.input().feedPointerDown(hc.from.x, hc.from.y);
    engine.frame();
    for (Vec2 p : {hc.mid, hc.to}) {
        engine.input().feedPointerMove(p.x, p.y);
        engine.frame();
    }
    engine.input().feedPointerUp(hc.to.x, hc.to.y);
    engine.frame();
    EXPECT_NEAR(contentY() - y0, hc.listMove.x, 0.01f);
    EXPECT_NEAR(shelfContent->anchoredPosition().x - x0, hc.listMove.y, 0.01f);
    EXPECT_EQ(itemClicks, 0);  // a drag is never a click
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandOff,
    ::testing::Values(
        // Mostly vertical on the shelf: the outer list scrolls, the shelf stands still.
        HandOffCase{"verticalOnShelf", {540, 1200}, {560, 1300}, {590, 1500}, {300, 0}},
        // Mostly horizontal on the shelf: the shelf scrolls.
        HandOffCase{"horizontalOnShelf", {700, 1260}, {600, 1280}, {400, 1300}, {0, -300}},
        // The choice holds: a drag that starts vertical and turns horizontal stays with the list.
        HandOffCase{"choiceHolds", {540, 1200}, {540, 1240}, {240, 1240}, {40, 0}},
        // A horizontal drag on a plain row: nobody above takes it, the list keeps its y part.
        HandOffCase{"horizontalOnRow", {700, 900}, {600, 905}, {400, 920}, {20, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShelfInList, TapOnAShelfItemStillClicks) {
    tap(Vec2(300, 1260));
    EXPECT_EQ(itemClicks, 1);
}

TEST_F(ScrollTest, InertiaCarriesOnAndStopsAtTheEnd) {
    makeList(20, 100, 500);  // 2000 of content in 500: 1500 of travel
    engine.frame();
    ASSERT_NEAR(list->normalizedPosition().y, 1, 1e-4f);
    drag(Vec2(540, 800), Vec2(540, 1000), 10);  // 200 px in 10 frames
    const float released = contentY();
    EXPECT_NEAR(released, 200, 0.01f);
    engine.runFrames(5);
    EXPECT_GT(contentY(), released);
    EXPECT_GT(list->velocity().y, 0);
    engine.runFrames(600);
    EXPECT_EQ(list->velocity(), Vec2(0));
    const float rest = contentY();
    engine.runFrames(10);
    EXPECT_EQ(contentY(), rest);

    // A long fling ends exactly at the bottom end, never past it.
    for (int i = 0; i < 3; ++i) drag(Vec2(540, 750), Vec2(540, 1200), 2);
    engine.runFrames(600);
    EXPECT_NEAR(list->normalizedPosition().y, 0, 1e-4f);
    EXPECT_NEAR(contentY(), 1500, 0.01f);
    EXPECT_EQ(list->velocity(), Vec2(0));
}

TEST_F(ScrollTest, CentreOnAnItemAsFarAsTheEndsAllow) {
    makeList(20, 100, 500);
    RectTransform* view = list->gameObject().getComponent<RectTransform>();
    auto centreOf = [](GameObject* o) { return o->getComponent<RectTransform>()->canvasRect().center().y; };
    // Centring right after adding rows, before any frame has laid them out.
    list->centerOn(*rowObjs[10]->getComponent<RectTransform>(), false);
    EXPECT_NEAR(centreOf(rowObjs[10]), view->canvasRect().center().y, 0.01f);
    list->centerOn(*rowObjs[0]->getComponent<RectTransform>(), false);
    EXPECT_NEAR(list->normalizedPosition().y, 1, 1e-4f);
    list->centerOn(*rowObjs[19]->getComponent<RectTransform>(), false);
    EXPECT_NEAR(list->normalizedPosition().y, 0, 1e-4f);

    // Animated: moves there over a few frames in real time, also with the game paused.
    Time::setTimeScale(0);
    list->centerOn(*rowObjs[5]->getComponent<RectTransform>(), true);
    EXPECT_NEAR(list->normalizedPosition().y, 0, 1e-4f);
    engine.frame();
    EXPECT_TRUE(list->isAnimating());
    engine.runFrames(30);
    EXPECT_FALSE(list->isAnimating());
    EXPECT_NEAR(centreOf(rowObjs[5]), view->canvasRect().center().y, 0.01f);
}

TEST_F(ScrollTest, NormalizedPositionAndClipping) {
    makeList(10, 100, 500);  // 1000 in 500
    engine.frame();
    list->setNormalizedPosition(Vec2(0, 0.5f));
    EXPECT_NEAR(contentY(), 250, 0.01f);
    list->setNormalizedPosition(Vec2(0, 2));  // clamped
    EXPECT_NEAR(contentY(), 0, 0.01f);
    engine.frame();
    // The viewport image, then the rows that are at least partly in view, clipped to it.
    const auto& qs = quads();
    ASSERT_EQ(qs.size(), 1u + 5u);
    const RectTransform::Rect v = list->gameObject().getComponent<RectTransform>()->screenRect();
    for (size_t i = 1; i < qs.size(); ++i) {
        EXPECT_EQ(qs[i].clipMin, v.min);
        EXPECT_EQ(qs[i].clipMax, v.max);
    }
    // Rows out of view cannot be hit through the viewport's edge.
    EXPECT_EQ(EventSystem::current().raycast(Vec2(540, v.min.y - 50)), nullptr);

    // Content shorter than the view rests at its top.
    list->setNormalizedPosition(Vec2(0, 0.5f));
    for (int i = 3; i < 10; ++i) rowObjs[i]->setActive(false);
    engine.frame();
    list->setNormalizedPosition(Vec2(0, 0));
    EXPECT_NEAR(contentY(), 0, 0.01f);
}

TEST_F(UiTest, LayoutGroupStacksActiveChildrenAndFitsThem) {
    auto& box = rect("box", nullptr, Vec2(0, 1), Vec2(0), Vec2(300, 10), Vec2(0, 1));
    auto& lg = box.addComponent<LayoutGroup>();
    lg.spacing = 10;
    lg.paddingStart = 5;
    lg.paddingEnd = 7;
    auto& a = rect("a", &box, Vec2(0.5f), Vec2(0), Vec2(300, 100));
    auto& b = rect("b", &box, Vec2(0.5f), Vec2(0), Vec2(300, 50));
    auto& hidden = rect("hidden", &box, Vec2(0.5f), Vec2(0), Vec2(300, 999));
    hidden.setActive(false);
    auto& c = rect("c", &box, Vec2(0.5f), Vec2(0), Vec2(300, 20));
    engine.frame();
    const float top = 1920;
    auto r = [](GameObject& o) { return o.getComponent<RectTransform>()->canvasRect(); };
    EXPECT_NEAR(r(a).max.y, top - 5, 0.01f);
    EXPECT_NEAR(r(b).max.y, top - 5 - 100 - 10, 0.01f);
    EXPECT_NEAR(r(c).max.y, top - 5 - 100 - 10 - 50 - 10, 0.01f);
    EXPECT_NEAR(r(c).size().y, 20, 0.01f);
    EXPECT_NEAR(r(box).max.y, top, 0.01f);  // grows downwards from its top edge
    EXPECT_NEAR(r(box).size().y, 5 + 100 + 10 + 50 + 10 + 20 + 7, 0.01f);
}

}  // namespace
}  // namespace zk::test

namespace zk::test {
namespace {

class WheelTest : public ScrollTest {};

TEST_F(WheelTest, TheWheelScrollsTheListUnderThePointerWithinItsEnds) {
    makeList(20, 100, 500);  // 1500 of travel
    auto& other = rect("elsewhere", nullptr, Vec2(0.5f), Vec2(0, -700), Vec2(300, 100));
    image(other);
    engine.frame();
    list->wheelStep = 100;
    auto wheel = [&](Vec2 at, float notches) {
        engine.input().feedPointerMove(at.x, at.y);
        engine.input().feedWheel(0, notches);
        engine.frame();
    };
    wheel(Vec2(540, 960), -2);  // towards the user: further down the list
    EXPECT_NEAR(contentY(), 200, 0.01f);
    wheel(Vec2(540, 960), 1);
    EXPECT_NEAR(contentY(), 100, 0.01f);
    wheel(Vec2(540, 260), -3);  // over something else: the list stays
    EXPECT_NEAR(contentY(), 100, 0.01f);
    wheel(Vec2(540, 960), -40);
    EXPECT_NEAR(contentY(), 1500, 0.01f);
    wheel(Vec2(540, 960), 40);
    EXPECT_NEAR(contentY(), 0, 0.01f);
    // A centring under way gives way to the wheel.
    list->centerOn(*rowObjs[10]->getComponent<RectTransform>(), true);
    wheel(Vec2(540, 960), -1);
    const float stopped = contentY();
    engine.runFrames(30);
    EXPECT_NEAR(contentY(), stopped, 0.01f);
    EXPECT_FALSE(list->isAnimating());
}

}  // namespace
}  // namespace zk::test
