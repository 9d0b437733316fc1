// Pointer routing: hit-testing of buttons, click actions, press feedback, input fields.
#include <string>
#include <vector>

#include "platform/render/renderer.h"
#include "ui_fixture.h"

namespace zk::test {
namespace {

// Where a tap lands relative to a 200x200 button at the canvas centre, and what is put over it.
struct HitCase {
    const char* name;
    Vec2 at;  // screen px (scale 1)
    enum Cover { None, OpaqueCover, NonRaycastCover, GroupNoRaycast, CoverInactive, ButtonInactive,
                 NotInteractable, GroupNotInteractable, HigherCanvasCover, ComponentDisabled } cover;
    int clicks;
};

void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class ButtonHits : public UiTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(ButtonHits, TopmostRaycastTargetDecides) {
    const HitCase hc = GetParam();
    int clicks = 0;
    auto& bo = rect("button", nullptr, Vec2(0.5f), Vec2(0), Vec2(200));
    Button& b = button(bo, &clicks);
    // A label inside the button is hit first and passes the click to the button above it.
    auto& label = rect("label", &bo, Vec2(0.5f), Vec2(0), Vec2(100));
    label.addComponent<Text>().text = "OK";

    auto& cover = rect("cover", nullptr, Vec2(0.5f), Vec2(0), Vec2(400));
    cover.setActive(false);
    switch (hc.cover) {
        case HitCase::OpaqueCover: image(cover); cover.setActive(true); break;
        case HitCase::NonRaycastCover: image(cover).raycastTarget = false; cover.setActive(true); break;
        case HitCase::CoverInactive: image(cover); break;
        case HitCase::GroupNoRaycast:
            image(cover).raycastTarget = false;
            cover.setActive(true);
            bo.addComponent<CanvasGroup>().blocksRaycasts = false;
            break;
        case HitCase::ButtonInactive: bo.setActive(false); break;
        case HitCase::NotInteractable: b.interactable = false; break;
        case HitCase::GroupNotInteractable: bo.addComponent<CanvasGroup>().interactable = false; break;
        case HitCase::ComponentDisabled: b.setEnabled(false); break;
        case HitCase::HigherCanvasCover: {
            auto& c2 = engine.scene().create("Canvas2");
            c2.addComponent<Canvas>().sortOrder = 1;
            image(rect("cover2", &c2, Vec2(0.5f), Vec2(0), Vec2(400)));
            break;
        }
        case HitCase::None: break;
    }
    engine.frame();
    tap(hc.at);
    EXPECT_EQ(clicks, hc.clicks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonHits,
    ::testing::Values(HitCase{"centre", {540, 960}, HitCase::None, 1},
                      HitCase{"edge", {445, 1055}, HitCase::None, 1},
                      HitCase{"outside", {420, 960}, HitCase::None, 0},
                      HitCase{"underOpaque", {540, 960}, HitCase::OpaqueCover, 0},
                      HitCase{"underNonRaycast", {540, 960}, HitCase::NonRaycastCover, 1},
                      HitCase{"groupPassesThrough", {540, 960}, HitCase::GroupNoRaycast, 0},
                      HitCase{"coverInactive", {540, 960}, HitCase::CoverInactive, 1},
                      HitCase{"buttonInactive", {540, 960}, HitCase::ButtonInactive, 0},
                      HitCase{"notInteractable", {540, 960}, HitCase::NotInteractable, 0},
                      HitCase{"groupNotInteractable", {540, 960}, HitCase::GroupNotInteractable, 0},
                      HitCase{"componentDisabled", {540, 960}, HitCase::ComponentDisabled, 0},
                      HitCase{"higherCanvas", {540, 960}, HitCase::HigherCanvasCover, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, ClickActionsRunInOrderAndCanBeRemoved) {
    auto& bo = rect("b", nullptr, Vec2(0.5f), Vec2(0), Vec2(200));
    Button& b = button(bo, nullptr);
    std::vector<std::string> log;
    b.addClickAction([&] { log.push_back("a"); });
    const auto idB = b.addClickAction([&] { log.push_back("b"); });
    // An action that adds another: the new one runs from the next click on.
    b.addClickAction([&] {
        log.push_back("c");
        if (b.clickActionCount() == 3) b.addClickAction([&] { log.push_back("d"); });
    });
    b.click();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    log.clear();
    b.removeClickAction(idB);
    b.removeClickAction(9999);  // unknown ids are ignored
    tap(Vec2(540, 960));
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "d"}));
    b.removeAllClickActions();
    EXPECT_EQ(b.clickActionCount(), 0u);
    log.clear();
    b.click();
    EXPECT_TRUE(log.empty());
}

TEST_F(UiTest, ActionThatDestroysItsButtonEndsTheClick) {
    auto& bo = rect("b", nullptr, Vec2(0.5f), Vec2(0), Vec2(200));
    Button& b = button(bo, nullptr);
    int after = 0;
    b.addClickAction([&] { b.destroy(); });
    b.addClickAction([&] { ++after; });
    tap(Vec2(540, 960));
    engine.frame();
    EXPECT_EQ(after, 1);  // destruction is deferred: the click completes
    EXPECT_EQ(bo.getComponent<Button>(), nullptr);
}

TEST_F(UiTest, PressShrinksTheButtonUntilRelease) {
    int clicks = 0;
    auto& bo = rect("b", nullptr, Vec2(0.5f), Vec2(0), Vec2(200));
    button(bo, &clicks);
    bo.setLocalScale(Vec3(2));
    engine.input().feedPointerDown(540, 960);
    engine.frame();
    EXPECT_NEAR(bo.localScale().x, 1.9f, 1e-5f);
    EXPECT_EQ(clicks, 0);
    // Released off the button: restored, not clicked.
    engine.input().feedPointerUp(100, 100);
    engine.frame();
    EXPECT_EQ(bo.localScale(), Vec3(2));
    EXPECT_EQ(clicks, 0);
}

// A headless game's renderer never reads the overlay: the canvases then build no quads, and taps
// still reach the buttons (hit-testing walks the canvases on its own).
class OverlayReader : public UiTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OverlayReader, QuadsOnlyForARendererThatReadsThemTapsEitherWay) {
    const bool counting = GetParam();
    NullRenderer& r = engine.addSubsystem<NullRenderer>(counting);
    int clicks = 0;
    auto& bo = rect("button", nullptr, Vec2(0.5f), Vec2(0), Vec2(200));
    button(bo, &clicks);
    rect("label", &bo, Vec2(0.5f), Vec2(0), Vec2(100)).addComponent<Text>().text = "OK";
    engine.frame();
    canvas->lateUpdate();  // what the canvas hands the renderer, looked at before it is drawn
    EXPECT_EQ(r.overlay().quads().empty(), !counting);
    tap(Vec2(540, 960));
    EXPECT_EQ(clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(Renderers, OverlayReader, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Counting" : "Headless"; });

TEST_F(UiTest, RaycastReportsTheTopmostObject) {
    auto& a = rect("a", nullptr, Vec2(0.5f), Vec2(0), Vec2(200));
    image(a);
    auto& b = rect("b", &a, Vec2(0.5f), Vec2(50, 0), Vec2(100));
    image(b);
    engine.frame();
    EventSystem& es = EventSystem::current();
    EXPECT_EQ(es.raycast(Vec2(590, 960)), &b);
    EXPECT_EQ(es.raycast(Vec2(460, 960)), &a);
    EXPECT_EQ(es.raycast(Vec2(10, 10)), nullptr);
}

TEST_F(UiTest, CanvasesAreHitTopFirstAsTheyComeAndGo) {
    // Each canvas is covered by one raycast target; the centre of the screen hits the top one.
    auto cover = [&](GameObject& canvasObject) -> GameObject& {
        GameObject& o = engine.scene().create(canvasObject.name + "/cover", &canvasObject);
        o.addComponent<RectTransform>().setStretch();
        image(o);
        return o;
    };
    auto makeCanvas = [&](const std::string& name, int sortOrder) -> Canvas& {
        GameObject& o = engine.scene().create(name);
        o.addComponent<RectTransform>();
        auto& c = o.addComponent<Canvas>();
        c.sortOrder = sortOrder;
        cover(o);
        return c;
    };
    using List = std::vector<Canvas*>;
    GameObject& baseCover = cover(*canvasObj);
    // The fixture's canvas was enabled before there was an event system; it is still found.
    EventSystem& es = EventSystem::current();
    EXPECT_EQ(es.canvasesTopFirst(), List{canvas});
    engine.frame();
    const Vec2 centre(540, 960);
    auto hit = [&] { return es.raycast(centre); };
    EXPECT_EQ(hit(), &baseCover);

    Canvas& c1 = makeCanvas("c1", 0);   // same sort order, made later: above
    Canvas& c2 = makeCanvas("c2", -1);  // below both
    engine.frame();
    EXPECT_EQ(es.canvasesTopFirst(), (List{&c1, canvas, &c2}));
    EXPECT_EQ(hit(), c1.gameObject().children()[0].get());

    c2.sortOrder = 5;
    EXPECT_EQ(es.canvasesTopFirst(), (List{&c2, &c1, canvas}));
    c2.setEnabled(false);
    EXPECT_EQ(es.canvasesTopFirst(), (List{&c1, canvas}));
    c2.setEnabled(true);
    c1.gameObject().setActive(false);
    EXPECT_EQ(es.canvasesTopFirst(), (List{&c2, canvas}));
    c1.gameObject().setActive(true);
    canvas->sortOrder = 9;
    EXPECT_EQ(es.canvasesTopFirst(), (List{canvas, &c2, &c1}));
    EXPECT_EQ(hit(), &baseCover);
    canvas->sortOrder = 0;

    // A canvas inside another one is drawn and hit as part of it, never on its own.
    Canvas& inner = makeCanvas("inner", 50);
    inner.gameObject().setParent(&c1.gameObject());
    EXPECT_EQ(es.canvasesTopFirst(), (List{&c2, &c1, canvas}));
    inner.gameObject().setParent(nullptr);
    EXPECT_EQ(es.canvasesTopFirst(), (List{&inner, &c2, &c1, canvas}));

    // A template's canvas is not in the scene; its copy is.
    GameObject& tpl = engine.scene().createTemplate("popup");
    tpl.addComponent<RectTransform>();
    tpl.addComponent<Canvas>().sortOrder = 7;
    EXPECT_EQ(es.canvasesTopFirst(), (List{&inner, &c2, &c1, canvas}));
    GameObject& popup = engine.scene().instantiate(tpl);
    auto* pc = popup.getComponent<Canvas>();
    EXPECT_EQ(es.canvasesTopFirst(), (List{&inner, pc, &c2, &c1, canvas}));

    engine.scene().destroy(&inner.gameObject());
    engine.scene().destroy(&popup);
    engine.scene().destroy(&c2.gameObject());
    engine.frame();
    EXPECT_EQ(es.canvasesTopFirst(), (List{&c1, canvas}));
    c1.destroy();  // the component alone
    engine.frame();
    EXPECT_EQ(es.canvasesTopFirst(), List{canvas});
    EXPECT_EQ(hit(), &baseCover);
}

class InputFieldTest : public UiTest {
protected:
    InputField* field = nullptr;
    Text* shown = nullptr;
    Text* hint = nullptr;
    std::vector<std::string> ended, submitted;

    void SetUp() override {
        UiTest::SetUp();
        auto& fo = rect("field", nullptr, Vec2(0.5f), Vec2(0), Vec2(600, 100));
        image(fo);
        field = &fo.addComponent<InputField>();
        shown = &rect("text", &fo, Vec2(0.5f), Vec2(0), Vec2(600, 100)).addComponent<Text>();
        hint = &rect("hint", &fo, Vec2(0.5f), Vec2(0), Vec2(600, 100)).addComponent<Text>();
        hint->text = "name";
        field->textComponent = shown;
        field->placeholder = hint;
        field->onEndEdit.add([this](const std::string& s) { ended.push_back(s); });
        field->onSubmit.add([this](const std::string& s) { submitted.push_back(s); });
        engine.frame();
    }
    void type(const std::string& s) {
        engine.input().feedText(s);
        engine.frame();
    }
    void key(Key k) {
        engine.input().feedKeyDown(k);
        engine.input().feedKeyUp(k);
        engine.frame();
    }
};

TEST_F(InputFieldTest, TypingEditsTheFocusedFieldOnly) {
    type("ignored");
    EXPECT_EQ(field->text, "");
    EXPECT_TRUE(hint->gameObject().activeSelf());
    tap(Vec2(540, 960));
    ASSERT_TRUE(field->isFocused());
    type("Ann");
    type(" B\xC3\xA9");  // two-byte character
    EXPECT_EQ(field->text, "Ann B\xC3\xA9");
    key(Key::Backspace);
    EXPECT_EQ(field->text, "Ann B");  // the whole character went
    type("\t\r\n");                   // control characters never enter a one-line field
    EXPECT_EQ(field->text, "Ann B");
    EXPECT_FALSE(hint->gameObject().activeSelf());
    EXPECT_EQ(shown->text.rfind("Ann B", 0), 0u);
    EXPECT_TRUE(ended.empty());
    key(Key::Return);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(submitted, std::vector<std::string>{"Ann B"});
    EXPECT_EQ(ended, std::vector<std::string>{"Ann B"});
    engine.frame();
    EXPECT_EQ(shown->text, "Ann B");  // no caret once editing ended
}

TEST_F(InputFieldTest, LimitPressElsewhereAndDeactivation) {
    field->characterLimit = 4;
    field->focus();
    type("abcdef");
    EXPECT_EQ(field->text, "abcd");
    // A press outside ends editing (without a submit).
    tap(Vec2(10, 10));
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, std::vector<std::string>{"abcd"});
    EXPECT_TRUE(submitted.empty());
    // Deactivating a focused field drops the focus without raising anything.
    field->focus();
    field->gameObject().setActive(false);
    EXPECT_FALSE(field->isFocused());
    type("x");
    EXPECT_EQ(field->text, "abcd");
    EXPECT_EQ(ended.size(), 1u);
}

}  // namespace
}  // namespace zk::test
