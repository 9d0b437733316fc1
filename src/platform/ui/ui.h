#pragma once
// Screen-space UI: canvases scaled from a reference resolution, rectangles laid out by anchors,
// graphics drawn into the overlay list, and the widgets the screens are made of.
//
// Contents:
//   Canvas         root of a UI tree; reference resolution and scale factor
//   RectTransform  anchors, offsets and pivot of every UI object
//   CanvasGroup    alpha and input switch for a whole subtree
//   Graphic        base of everything drawn: Text, Image, RawImage
//   Button         ordered click actions, press feedback
//   ScrollRect     drag with inertia, centring, hand-off of cross-axis drags to outer lists
//   LayoutGroup    stacks children one after another and sizes itself to fit
//   InputField     one-line text entry
//   EventSystem    per-engine subsystem: routes the pointer and keys, owns the headless overlay
//
// Units. Layout works in canvas units ("reference units"): the canvas is referenceResolution
// scaled to the window, y up from the bottom-left corner. Screen values are window pixels with y
// counted from the bottom, like zk::Input. The GameObject transform of a UI object adds to its
// layout: localPosition.xy moves it (canvas units) and localScale.xy scales it about its pivot;
// both apply to its children too. Rotation is not drawn (overlay quads are axis-aligned).
//
// Drawing. Each root canvas walks its hierarchy in child order in lateUpdate (active objects only)
// and adds quads to the overlay list: parents before children, so later siblings draw on top.
// Canvases draw in order of sortOrder, then creation. Hit-testing follows the same order: the
// topmost raycast target under the pointer wins.
//
// Time. Widgets animate in real (unscaled) time, so they keep working while the game is paused.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/loop/engine.h"
#include "platform/render/overlay.h"
#include "platform/scene/component.h"
#include "platform/scene/tint.h"
#include "platform/services/event.h"

namespace zk {

class Canvas;
class Graphic;
class ScrollRect;
class InputField;
class Button;
struct UiDraw;  // drawing context of one canvas walk (ui internals)

// ---- Canvas --------------------------------------------------------------------------------
// A root of UI. Its rectangle is the whole window, measured in canvas units.
// Scale (screen pixels per unit): with wr = width / reference width and hr = height / reference
// height, scale = 2^lerp(log2 wr, log2 hr, matchWidthOrHeight): 0 follows the width, 1 the
// height, 0.5 the geometric mean. In Expand mode scale = min(wr, hr): the whole reference
// rectangle stays in view and the canvas grows along the window's longer side, so a layout made
// for one aspect never crowds in another. A canvas inside another canvas is drawn as part of the
// outer one.
// Area. A canvas covers the game's view (the window above the platform's bottom strip, see
// Input::viewInsetBottom), the whole window, or only that strip; the width and height above are
// the view's, or the window's for the other two. With no strip all three but the strip are the window.
class Canvas : public ComponentT<Canvas> {
public:
    enum class ScaleMode { MatchWidthOrHeight, Expand };
    enum class Area { View, Window, BottomStrip };
    Vec2 referenceResolution{1080, 1920};
    ScaleMode scaleMode = ScaleMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.5f;
    int sortOrder = 0;  // higher draws later (on top) and is hit first
    Area area = Area::View;

    float scaleFactor() const;  // screen px per canvas unit
    Vec2 size() const;          // the canvas in canvas units (its area's size / scaleFactor)
    // The canvas's area in window pixels, y from the bottom.
    Vec2 areaMin() const;
    Vec2 areaMax() const;
    // True when no ancestor carries a Canvas: only root canvases draw and take input.
    bool isRootCanvas() const;

    void awake() override;
    void onEnable() override;   // joins the event system's list of canvases
    void onDisable() override;  // and leaves it
    void update() override;
    void lateUpdate() override;

    uint64_t order() const { return *order_; }  // creation sequence; ties of sortOrder

private:
    RuntimeOnly<uint64_t> order_;
};

// ---- RectTransform -------------------------------------------------------------------------
// Layout of one UI object inside its parent's rectangle, as in common engines: the anchors are
// fractions of the parent rectangle, the offsets are distances (canvas units) from the anchors to
// this rectangle's corners, the pivot is the fraction of this rectangle that anchoredPosition and
// scaling refer to. An object without a RectTransform fills its parent's rectangle.
class RectTransform : public ComponentT<RectTransform> {
public:
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    Vec2 pivot{0.5f};
    Vec2 offsetMin{0};  // lower-left corner relative to the lower-left anchor
    Vec2 offsetMax{0};  // upper-right corner relative to the upper-right anchor

    struct Rect {
        Vec2 min{0}, max{0};
        Vec2 size() const { return max - min; }
        Vec2 center() const { return (min + max) * 0.5f; }
        bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    };

    // sizeDelta = offsetMax - offsetMin: the size when both anchors coincide.
    Vec2 sizeDelta() const { return offsetMax - offsetMin; }
    void setSizeDelta(Vec2 s);  // keeps anchoredPosition
    // Position of the pivot relative to the anchors' reference point.
    Vec2 anchoredPosition() const;
    void setAnchoredPosition(Vec2 p);  // keeps sizeDelta
    // The real size in canvas units (what the rectangle measures inside its parent).
    Vec2 size() const;
    void setSize(Vec2 s);  // keeps the pivot where it is
    void setAnchors(Vec2 min, Vec2 max) { anchorMin = min; anchorMax = max; }
    // Point anchors: the pivot sits at `position` from `anchor`, the rectangle measures `size`.
    void setAnchoredRect(Vec2 anchor, Vec2 pivot, Vec2 position, Vec2 size);
    // Fills the parent with margins (canvas units) on each side.
    void setStretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    // The rectangle before this object's own localPosition/localScale, in its parent's layout
    // space (canvas units, parents' transforms not applied). ScrollRect and LayoutGroup use it.
    Rect layoutRect() const;
    Rect canvasRect() const;  // as drawn, in canvas units
    Rect screenRect() const;  // as drawn, window pixels, y from the bottom
    Vec2 screenCenter() const { return screenRect().center(); }
    bool contains(Vec2 screenPx) const { return screenRect().contains(screenPx); }
    Canvas* canvas() const;   // the root canvas above (or on) this object; null outside UI
};

// ---- CanvasGroup ---------------------------------------------------------------------------
// Fades and switches a whole subtree: alpha multiplies every graphic below; interactable false
// disables buttons, scroll views and input fields below; blocksRaycasts false lets the pointer
// pass through. The animator's Alpha and Color tweens drive `alpha` when the target has one.
class CanvasGroup : public ComponentT<CanvasGroup>, public Tintable {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    Vec4 tint() const override { return Vec4(1, 1, 1, alpha); }
    void setTint(const Vec4& rgba) override { alpha = rgba.w; }
};

// ---- Graphics ------------------------------------------------------------------------------
// Anything drawn. Its colour multiplies its picture; raycastTarget makes it catch the pointer
// (also when fully transparent), which is how buttons above it receive clicks.
class Graphic : public Component, public Tintable {
public:
    Color color{1};
    bool raycastTarget = true;

    Vec4 tint() const override { return color; }
    void setTint(const Vec4& rgba) override { color = rgba; }
    // Adds this graphic's quads for its rectangle (ui internals).
    virtual void draw(UiDraw& d) const = 0;
};

// A label. Text is laid out in lines: '\n' breaks a line, words wrap at the rectangle's width
// (a single word wider than the rectangle is broken between characters). Glyphs are rendered
// white once per change of text, size, boldness or wrap width, and tinted by `color`.
// Without a font file it still lays out, with an approximate advance per character.
class Text : public ComponentT<Text, Graphic> {
public:
    std::string text;
    float fontSize = 60;  // canvas units (line height is about 1.17 of it)
    enum class Align { Left, Center, Right };
    Align align = Align::Center;
    enum class VAlign { Top, Middle, Bottom };
    VAlign valign = VAlign::Middle;
    bool bold = false;
    bool wrap = true;  // false: only '\n' breaks lines
    // Texts this label will show later (praise words): measured ahead while it is empty, once for
    // each size it is drawn at, so that showing one costs no shaping in the middle of a level.
    std::vector<std::string> upcoming;

    void setText(std::string s) { text = std::move(s); }
    // The lines as laid out for the current rectangle width.
    std::vector<std::string> lines() const;
    // Size of the laid-out text in canvas units.
    Vec2 preferredSize() const;
    // Width of `s` on one line in this text's font and size, canvas units.
    float measureWidth(const std::string& s) const;

    void draw(UiDraw& d) const override;

    struct Cache;  // laid-out lines and the rendered picture (ui internals)

private:
    mutable RuntimeOnly<std::shared_ptr<Cache>> cache_;
};

// A filled rectangle, a picture, a rounded rectangle or a circle (ellipse in a non-square rect).
class Image : public ComponentT<Image, Graphic> {
public:
    std::shared_ptr<const Image2D> sprite;  // none: flat colour
    enum class Shape { Rect, RoundedRect, Circle };
    Shape shape = Shape::Rect;
    float cornerRadius = 32;  // canvas units, RoundedRect only
    void draw(UiDraw& d) const override;
};

// Shows an off-screen picture (a camera's target texture).
class RawImage : public ComponentT<RawImage, Graphic> {
public:
    std::shared_ptr<RenderTexture> texture;
    Vec4 uvRect{0, 0, 1, 1};  // u0, v0, u1, v1
    void draw(UiDraw& d) const override;
};

// ---- Button --------------------------------------------------------------------------------
// Clicked when the pointer goes down and up on it without starting a drag. Runs its actions in
// the order they were added; actions added or removed during a click take effect next click.
// While pressed its object is scaled to pressedScale of its own scale.
class Button : public ComponentT<Button> {
public:
    bool interactable = true;
    float pressedScale = 0.95f;

    using ActionId = uint64_t;
    ActionId addClickAction(std::function<void()> action);
    void removeClickAction(ActionId id);
    void removeAllClickActions();
    size_t clickActionCount() const { return actions_.size(); }
    void click();

    bool isPressed() const { return *pressed_; }
    // Press feedback (called by the event system).
    void setPressed(bool pressed);
    void onDisable() override;

private:
    struct Action {
        ActionId id;
        std::function<void()> fn;
    };
    std::vector<Action> actions_;
    ActionId nextId_ = 1;
    RuntimeOnly<bool> pressed_;
    RuntimeOnly<Vec3> restScale_;
};

// ---- ScrollRect ----------------------------------------------------------------------------
// Scrolls `content` inside `viewport` (default: this object's own rectangle), which also clips
// it. Movement is clamped to the content's ends; a released drag keeps its velocity, which
// decays to decelerationRate of itself per second. A content smaller than the viewport rests at
// its top (vertical) or left (horizontal) end.
// Hand-off: a drag that starts mostly along the axis this list does not scroll (a vertical-only
// list and a mostly horizontal drag, or the reverse) is passed to the nearest ScrollRect above
// that accepts it; the choice is made when the drag begins and holds until it ends.
class ScrollRect : public ComponentT<ScrollRect> {
public:
    bool horizontal = false;
    bool vertical = true;
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    float decelerationRate = 0.135f;
    bool inertia = true;
    bool handOffCrossAxisDrags = true;
    float centerDuration = 0.25f;  // seconds of an animated centerOn
    float wheelStep = 120;         // canvas units per notch of the mouse wheel

    void visitRefs(RefVisitor& v) override {
        v("content", content);
        v("viewport", viewport);
    }

    // 0..1 per axis: x 0 = left end shown, y 0 = bottom end shown (1 = top).
    Vec2 normalizedPosition() const;
    void setNormalizedPosition(Vec2 p);
    Vec2 velocity() const { return *velocity_; }  // canvas units per second
    // Scrolls so that the item's centre is at the viewport's centre, as far as the ends allow.
    void centerOn(RectTransform& item, bool animated = true);
    bool isDragging() const { return *dragging_; }
    bool isAnimating() const { return *animating_; }

    // Accepts a drag that runs mostly along `delta` (px)? Used for the hand-off rule.
    bool acceptsDragAlong(Vec2 delta) const;
    // Drag steps (called by the event system; px deltas).
    void beginDrag();
    void dragBy(Vec2 deltaPx);
    void endDrag();
    void stopMovement() { *velocity_ = Vec2(0); }
    // Moves the content by a distance in canvas units, clamped to the ends.
    void scrollBy(Vec2 units);

    void update() override;
    void onDisable() override;

private:
    RectTransform* viewRect() const;
    // Range of content.anchoredPosition that keeps the content covering the viewport.
    void limits(Vec2& lo, Vec2& hi) const;
    Vec2 clamped(Vec2 pos) const;
    RuntimeOnly<Vec2> velocity_;
    RuntimeOnly<bool> dragging_;
    RuntimeOnly<bool> animating_;
    RuntimeOnly<Vec2> animFrom_;
    RuntimeOnly<Vec2> animTo_;
    RuntimeOnly<float> animT_;
    RuntimeOnly<double> lastDragTime_;
    RuntimeOnly<Vec2> dragAccum_;
};

// ---- LayoutGroup ---------------------------------------------------------------------------
// Places its active children one after another from the top (Vertical) or the left
// (Horizontal), each keeping its own size along that axis, and resizes this rectangle along the
// axis to hold them (keeping its top or left edge). The cross axis is left as each child has it.
// Runs before each canvas draw and before ScrollRect measures.
class LayoutGroup : public ComponentT<LayoutGroup> {
public:
    enum class Axis { Vertical, Horizontal };
    Axis axis = Axis::Vertical;
    float spacing = 0;
    float paddingStart = 0;  // top or left
    float paddingEnd = 0;    // bottom or right
    bool fitContent = true;
    void apply();
};

// ---- InputField ----------------------------------------------------------------------------
// One line of text. A click focuses it; while focused, the platform is asked for typed text
// (Input::setTextInputWanted: on a phone, its keyboard), which is inserted at the caret up to
// characterLimit code points (0: no limit); Backspace and Delete remove the code point before or
// after the caret, Left, Right, Home and End move it (the editing rules of TextInput). Return or
// Escape ends editing, and so does a press outside it. onEndEdit receives the text when editing
// ends. Trimming is the caller's choice. textComponent shows the text; while focused a blinking
// caret shows where typing goes: the `caret` image, placed at its glyph position (a child of the
// text, anchored at its left edge), or without one a "|" inside the shown text. placeholder is
// active while the text is empty.
class InputField : public ComponentT<InputField> {
public:
    Ref<Text> textComponent;
    Ref<Text> placeholder;
    Ref<RectTransform> caret;
    std::string text;
    int characterLimit = 0;
    bool interactable = true;
    float caretBlinkRate = 0.53f;  // seconds shown, then as long hidden; solid right after an edit
    Event<const std::string&> onEndEdit;  // editing ended: Return, Escape, press elsewhere, unfocus()
    Event<const std::string&> onSubmit;   // Return only (raised before onEndEdit)

    void visitRefs(RefVisitor& v) override {
        v("textComponent", textComponent);
        v("placeholder", placeholder);
        v("caret", caret);
    }

    void setText(std::string s);  // the caret goes to its end
    size_t caretPosition() const;  // bytes of `text` before the caret
    void setCaretPosition(size_t bytes);
    bool isFocused() const;
    void focus();
    void unfocus();  // ends editing (raises onEndEdit) when focused

    // Applies this frame's typing (called by the event system while focused).
    void handleTyping(const Input& input);
    void lateUpdate() override;
    void onDisable() override;

private:
    RuntimeOnly<size_t> caret_;
    RuntimeOnly<bool> caretSet_;  // false: the caret is at the end of the text
    RuntimeOnly<double> blinkFrom_;
};

// ---- EventSystem ---------------------------------------------------------------------------
// One per engine, added on first use (a canvas's first frame, or current()). Each frame (in
// the poll phase) it routes the primary pointer: a press goes to the topmost raycast target; the
// nearest Button above it is pressed and clicked on release over it; moving more than
// dragThreshold starts a drag on the nearest ScrollRect that accepts it (cancelling the press);
// the nearest InputField above it takes the focus. Typing goes to the focused InputField.
// The game's own tap rule reads zk::Input directly and is never blocked by the UI.
class EventSystem : public Subsystem {
public:
    float dragThreshold = 10;  // px

    // The event system of the current engine (added if missing). Do not call it from inside
    // another subsystem's hook before one exists: adding a subsystem there is unsafe.
    static EventSystem& current();
    static EventSystem* find();  // null when the current engine has none yet

    // The topmost raycast target's object under a screen point, or null.
    GameObject* raycast(Vec2 screenPx) const;
    bool isPointerOverUI() const;
    InputField* focused() const { return focused_.get(); }
    // Moves the focus; the field losing it raises onEndEdit.
    void setFocused(InputField* f);
    // Drops the focus without raising anything (a field being deactivated).
    void releaseFocus(InputField* f) { if (focused_.get() == f) focused_ = nullptr; }
    ScrollRect* dragTarget() const { return drag_.get(); }
    Button* pressedButton() const { return pressed_.get(); }

    // Where the canvases draw: the renderer's overlay when one runs, else this system's own list
    // (cleared when the first canvas draws each frame), which headless tests inspect.
    OverlayList& overlayTarget();
    OverlayList& ownOverlay() { return own_; }
    // False when the current renderer never reads the overlay (a headless game): the canvases
    // then lay out but build no quads. Taps do not need them (raycast walks the canvases itself).
    static bool overlayWanted();

    void poll() override;

    // ---- used by canvases ------------------------------------------------------------------
    void submit(const Canvas& c, std::vector<OverlayQuad> quads);
    // An empty quad list for the next submit, reusing one from an earlier frame when there is one.
    std::vector<OverlayQuad> quadBuffer();
    // Active root canvases, topmost first: sortOrder descending, then order() descending.
    // The list is kept by this system and rebuilt by each call (valid until the next one).
    const std::vector<Canvas*>& canvasesTopFirst() const;
    uint64_t nextCanvasOrder() { return ++canvasCounter_; }
    // Enabled canvases register here (twice is once); hit-testing looks at these only.
    void addCanvas(Canvas& c);
    void removeCanvas(const Canvas& c);

private:
    void pointerDown(Vec2 p);
    void pointerMove(Vec2 p);
    void pointerUp(Vec2 p);
    void wheel(Vec2 p, Vec2 notches);

    OverlayList own_;
    struct Submitted {
        int sortOrder;
        uint64_t order;
        std::vector<OverlayQuad> quads;
    };
    std::vector<Submitted> submitted_;
    std::vector<std::vector<OverlayQuad>> spare_;  // last frame's lists, emptied, for quadBuffer
    void recycleSubmitted();
    size_t base_ = 0;
    unsigned long long drawFrame_ = ~0ull;
    uint64_t canvasCounter_ = 0;
    // Registered canvases; a handle reads empty once its canvas is destroyed. Canvases enabled
    // before this system existed are picked up by one scan of the scene on first use.
    mutable std::vector<Ref<Canvas>> canvases_;
    mutable bool canvasesScanned_ = false;
    mutable std::vector<Canvas*> topFirst_;  // canvasesTopFirst's result, reused

    Ref<Button> pressed_;
    Ref<ScrollRect> drag_;
    Ref<GameObject> downObject_;
    Ref<InputField> focused_;
    Vec2 downPos_{0};
    Vec2 lastPos_{0};
    bool down_ = false;
    bool dragging_ = false;
};

namespace ui {
// The overlay list the UI draws into this frame (see EventSystem::overlayTarget).
OverlayList& overlayTarget();
// Lays out every LayoutGroup under obj (children first, so nested groups size their parents).
void applyLayout(GameObject& obj);
}  // namespace ui

}  // namespace zk
