// Button, ScrollRect, LayoutGroup and InputField.
#include <algorithm>
#include <cmath>

#include "platform/loop/time.h"
#include "platform/ui/ui.h"
#include "platform/ui/text_input.h"
#include "platform/ui/ui_internal.h"

namespace zk {

// ---- Button --------------------------------------------------------------------------------------

Button::ActionId Button::addClickAction(std::function<void()> action) {
    // Ids come from a counter that removal never winds back, so removing by an id whose action is
    // already gone matches nothing.
    const ActionId id = nextId_++;
    actions_.push_back({id, std::move(action)});
    return id;
}

void Button::removeClickAction(ActionId id) {
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [id](const Action& a) { return a.id == id; }),
                   actions_.end());
}

void Button::removeAllClickActions() { actions_.clear(); }

void Button::click() {
    if (!interactable) return;
    // A snapshot: actions may add or remove actions (or destroy this button) while running.
    const std::vector<Action> run = actions_;
    // After each action this reference tells whether the button still exists; if not, the rest of
    // the snapshot is dropped. An action removed by an earlier one during the same click still
    // runs, because the loop reads the copy.
    Ref<Button> self(this);
    for (const Action& a : run) {
        if (a.fn) a.fn();
        if (!self) return;
    }
}

void Button::setPressed(bool pressed) {
    // The equality test protects the saved scale: with pressedScale 0.9, a second press would
    // store 0.9 as the rest scale and shrink to 0.81, and release could no longer get back to 1.
    if (pressed == *pressed_ || !object()) return;
    *pressed_ = pressed;
    if (pressed) {
        *restScale_ = gameObject().localScale();
        gameObject().setLocalScale(*restScale_ * pressedScale);
    } else {
        // Puts back the scale saved at press time, so a scale set by other code while the button
        // was held is overwritten.
        gameObject().setLocalScale(*restScale_);
    }
}

// Without this, a button disabled while held would keep its pressed scale.
void Button::onDisable() { setPressed(false); }

// ---- ScrollRect ------------------------------------------------------------------------------------

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.get()) return v;
    return object() ? gameObject().getComponent<RectTransform>() : nullptr;
}

namespace {
// Scale from the content's anchored units to canvas units (its parent's transforms).
Vec2 contentScale(const RectTransform& content) {
    ui::Node n;
    if (content.object()->parent() && ui::nodeOf(*content.object()->parent(), n)) {
        Vec2 s = glm::abs(n.xf.s);
        // Callers divide by this result, so a parent scaled to zero is floored at 1e-6.
        return glm::max(s, Vec2(1e-6f));
    }
    return Vec2(1);
}
}  // namespace

void ScrollRect::limits(Vec2& lo, Vec2& hi) const {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    // With no content or view, and on an axis that is switched off, both limits stay at the
    // current position, so clamping leaves that coordinate alone.
    lo = hi = c ? c->anchoredPosition() : Vec2(0);
    if (!c || !v) return;
    const RectTransform::Rect C = c->canvasRect();
    const RectTransform::Rect V = v->canvasRect();
    const Vec2 s = contentScale(*c);
    const Vec2 cur = c->anchoredPosition();
    if (horizontal) {
        // Left end shown at hi.x, right end at lo.x; a narrow content rests at its left end.
        const float a = V.max.x - C.max.x, b = V.min.x - C.min.x;
        // The gaps are measured in canvas units and added to the current position, so the limits
        // don't shift as the content scrolls. With scale 1, a view of 0..100 and content at
        // -50..250 with cur.x = -50: b = 50 gives hi.x = 0, a = -150 gives lo.x = -200.
        hi.x = cur.x + b / s.x;
        lo.x = C.size().x > V.size().x ? cur.x + a / s.x : hi.x;
    }
    if (vertical) {
        // Top end shown at lo.y, bottom end at hi.y; a short content rests at its top end.
        const float a = V.max.y - C.max.y, b = V.min.y - C.min.y;
        lo.y = cur.y + a / s.y;
        hi.y = C.size().y > V.size().y ? cur.y + b / s.y : lo.y;
    }
}

Vec2 ScrollRect::clamped(Vec2 pos) const {
    Vec2 lo, hi;
    limits(lo, hi);
    return glm::clamp(pos, glm::min(lo, hi), glm::max(lo, hi));
}

// x runs from 0 at the left end to 1 at the right, y from 0 at the bottom to 1 at the top. With
// lo.y = 0, hi.y = 200 and a position of 50, y is (200 - 50) / 200 = 0.75. An axis with no room to
// scroll reports left or top.
Vec2 ScrollRect::normalizedPosition() const {
    Vec2 lo, hi;
    limits(lo, hi);
    const Vec2 cur = content ? content->anchoredPosition() : Vec2(0);
    Vec2 n(0, 1);
    if (std::abs(hi.x - lo.x) > 1e-4f) n.x = std::clamp((hi.x - cur.x) / (hi.x - lo.x), 0.0f, 1.0f);
    if (std::abs(hi.y - lo.y) > 1e-4f) n.y = std::clamp((hi.y - cur.y) / (hi.y - lo.y), 0.0f, 1.0f);
    return n;
}

void ScrollRect::setNormalizedPosition(Vec2 p) {
    RectTransform* c = content.get();
    if (!c) return;
    Vec2 lo, hi;
    limits(lo, hi);
    Vec2 cur = c->anchoredPosition();
    p = glm::clamp(p, Vec2(0), Vec2(1));
    // Inverse of normalizedPosition(): p.y = 0.75 with limits 0 and 200 gives 200 - 150 = 50.
    // Where the limits coincide, any p lands on the resting position.
    if (horizontal) cur.x = hi.x - p.x * (hi.x - lo.x);
    if (vertical) cur.y = hi.y - p.y * (hi.y - lo.y);
    c->setAnchoredPosition(cur);
    *velocity_ = Vec2(0);
    *animating_ = false;
}

// Takes canvas units and converts them to the content's anchored units. A running centring
// animation isn't cancelled here, so the next update() would overwrite this move.
void ScrollRect::scrollBy(Vec2 units) {
    RectTransform* c = content.get();
    if (!c) return;
    const Vec2 s = contentScale(*c);
    Vec2 d = units / s;
    if (!horizontal) d.x = 0;
    if (!vertical) d.y = 0;
    c->setAnchoredPosition(clamped(c->anchoredPosition() + d));
}

void ScrollRect::centerOn(RectTransform& item, bool animated) {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v) return;
    // Layout has to be applied before the rectangles are read, since the target is worked out from
    // where the item sits now.
    ui::applyLayout(c->gameObject());
    const Vec2 shift = v->canvasRect().center() - item.canvasRect().center();
    Vec2 d = shift / contentScale(*c);
    if (!horizontal) d.x = 0;
    if (!vertical) d.y = 0;
    // Clamping means an item near an end may stop off centre: with limits -200..0, a wanted
    // position of -240 becomes -200.
    const Vec2 target = clamped(c->anchoredPosition() + d);
    *velocity_ = Vec2(0);
    if (animated && centerDuration > 0) {
        *animFrom_ = c->anchoredPosition();
        *animTo_ = target;
        *animT_ = 0;
        *animating_ = true;
    } else {
        *animating_ = false;
        c->setAnchoredPosition(target);
    }
}

bool ScrollRect::acceptsDragAlong(Vec2 d) const {
    if (!horizontal && !vertical) return false;
    if (!handOffCrossAxisDrags || (horizontal && vertical)) return true;
    const bool mostlyHorizontal = std::abs(d.x) > std::abs(d.y);
    // A tie counts as vertical: a drag of (5, 5) is refused by a horizontal-only view and accepted
    // by a vertical-only one.
    return horizontal ? mostlyHorizontal : !mostlyHorizontal;
}

// Stops any glide or centring, so that update() doesn't move the content against the drag. Until
// endDrag() clears the flag, update() won't glide.
void ScrollRect::beginDrag() {
    *dragging_ = true;
    *animating_ = false;
    *velocity_ = Vec2(0);
}

void ScrollRect::dragBy(Vec2 deltaPx) {
    Canvas* cv = object() ? ui::rootCanvasOf(gameObject()) : nullptr;
    const float scale = cv ? cv->scaleFactor() : 1.0f;
    Vec2 units = deltaPx / scale;
    if (!horizontal) units.x = 0;
    if (!vertical) units.y = 0;
    scrollBy(units);
    const float dt = Time::unscaledDeltaTime();
    // Averages the old velocity with this step's, in canvas units per second, to smooth uneven
    // input: from rest, two steps of 10 units in 0.02 s each give 250, then 375. A zero dt would
    // divide by zero, so it is skipped.
    if (dt > 0) *velocity_ = 0.5f * *velocity_ + 0.5f * (units / dt);
}

void ScrollRect::endDrag() {
    *dragging_ = false;
    // With inertia on, the velocity left by dragBy() is what update() glides on.
    if (!inertia) *velocity_ = Vec2(0);
}

void ScrollRect::update() {
    RectTransform* c = content.get();
    if (!c) return;
    const float dt = Time::unscaledDeltaTime();
    if (*animating_) {
        *animT_ += centerDuration > 0 ? dt / centerDuration : 1.0f;
        // Capped at 1 so that a long frame ends exactly on the target instead of overshooting.
        const float t = std::min(*animT_, 1.0f);
        // Ease-out: fast at first, slowing towards the target. Halfway through the time, e is 1 -
        // 0.25 = 0.75.
        const float e = 1 - (1 - t) * (1 - t);
        c->setAnchoredPosition(*animFrom_ + (*animTo_ - *animFrom_) * e);
        if (t >= 1) *animating_ = false;
        return;
    }
    if (*dragging_ || !inertia) return;
    Vec2& v = *velocity_;
    if (v == Vec2(0)) return;
    // decelerationRate is the share of speed left after one second; raising it to dt makes the
    // slowdown independent of frame rate. At 0.1, a speed of 500 falls to 50 in a second.
    v *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
    const Vec2 before = c->anchoredPosition();
    scrollBy(v * dt);
    const Vec2 moved = c->anchoredPosition() - before;
    // Stops at an end, and once it has slowed to a crawl.
    if (std::abs(moved.x) < 1e-5f) v.x = 0;
    // Each axis stops by itself, so reaching the side doesn't end a vertical glide.
    if (std::abs(moved.y) < 1e-5f) v.y = 0;
    if (glm::length(v) < 1.0f) v = Vec2(0);
}

void ScrollRect::onDisable() {
    *dragging_ = false;
    *velocity_ = Vec2(0);
    // A centring cut short jumps to its target, so the content isn't left part of the way there.
    if (*animating_ && content) content->setAnchoredPosition(*animTo_);
    *animating_ = false;
}

// ---- LayoutGroup -----------------------------------------------------------------------------------

void LayoutGroup::apply() {
    auto* self = gameObject().getComponent<RectTransform>();
    if (!self) return;
    const bool vert = axis == Axis::Vertical;
    const int ax = vert ? 1 : 0;
    float cursor = paddingStart;
    bool any = false;
    for (const auto& ch : gameObject().children()) {
        if (!ch->activeSelf()) continue;
        auto* rt = ch->getComponent<RectTransform>();
        if (!rt) continue;
        // Read before the anchors change below, because the length may depend on them; the new
        // offsets then carry the same length.
        const float len = rt->size()[ax];
        // Spacing goes only between placed children. With paddingStart 10, spacing 5 and lengths
        // 20 and 30, they start at 10 and 35 and the cursor ends at 65.
        if (any) cursor += spacing;
        any = true;
        if (vert) {
            // Both anchors are pinned to the parent's top edge and y grows upwards, hence the
            // negative offsets: a first child of length 20 after padding 10 spans -10 to -30. The
            // other axis is left untouched.
            rt->anchorMin.y = rt->anchorMax.y = 1;
            rt->offsetMax.y = -cursor;
            rt->offsetMin.y = -cursor - len;
        } else {
            rt->anchorMin.x = rt->anchorMax.x = 0;
            rt->offsetMin.x = cursor;
            rt->offsetMax.x = cursor + len;
        }
        cursor += len;
    }
    if (!fitContent) return;
    const float total = cursor + paddingEnd;
    // Keep the top (or left) edge; the part of the size the anchors give stays as it is.
    const float anchored = self->size()[ax] - (self->offsetMax[ax] - self->offsetMin[ax]);
    // Solves size = anchored + offsetMax - offsetMin for the free edge. With anchored 100,
    // offsetMax 0 and total 75, offsetMin becomes 25 and the size 75.
    if (vert) self->offsetMin.y = self->offsetMax.y + anchored - total;
    else self->offsetMax.x = self->offsetMin.x + total - anchored;
}

// ---- InputField ------------------------------------------------------------------------------------

void InputField::setText(std::string s) {
    // Goes through the same editor as typing, so the character limit applies here too. The caret
    // then counts as unset, which caretPosition() reports as the end of the text.
    TextInput t(std::string(), 0, characterLimit);
    t.setText(s);
    text = t.text();
    *caretSet_ = false;
    *blinkFrom_ = Time::unscaledTime();
}

// A byte offset. The stored caret may lie beyond the end if text was shortened directly, hence the
// min.
size_t InputField::caretPosition() const { return *caretSet_ ? std::min(*caret_, text.size()) : text.size(); }

void InputField::setCaretPosition(size_t bytes) {
    *caret_ = TextInput(text, bytes, 0).caret();
    *caretSet_ = true;
    *blinkFrom_ = Time::unscaledTime();
}

bool InputField::isFocused() const {
    EventSystem* es = EventSystem::find();
    return es && es->focused() == this;
}

void InputField::focus() {
    if (!isActiveAndEnabled() || !interactable) return;
    EventSystem::current().setFocused(this);
    *blinkFrom_ = Time::unscaledTime();
}

void InputField::unfocus() {
    // Clears only this field's own focus, so a field focused in the meantime keeps it. isFocused()
    // has just shown that the event system exists.
    if (isFocused()) EventSystem::find()->setFocused(nullptr);
}

void InputField::handleTyping(const Input& in) {
    // The text may have been set from outside since the last frame: the editor takes it as it is
    // (cleaned and cut to the limit) with the caret kept where it can be.
    TextInput edit(text, caretPosition(), characterLimit);
    // Restarting the blink after an edit keeps the caret visible while the user types.
    if (edit.apply(in)) *blinkFrom_ = Time::unscaledTime();
    text = edit.text();
    *caret_ = edit.caret();
    *caretSet_ = true;
    if (in.keyWentDown(Key::Return)) {
        // The handler gets a copy, so it may change or clear the field without altering the string
        // it was given. The edited text is already stored by then. Escape leaves the field with
        // its edits kept and submits nothing.
        const std::string t = text;
        onSubmit(t);
        unfocus();
    } else if (in.keyWentDown(Key::Escape)) {
        unfocus();
    }
}

void InputField::lateUpdate() {
    const bool focused = isFocused();
    const double since = Time::unscaledTime() - *blinkFrom_;
    // Visible for the first half of each period: at a rate of 0.5, shown for 0.5 s, then hidden
    // for 0.5 s. A rate of zero or less keeps it on.
    const bool blinkOn = caretBlinkRate <= 0 || std::fmod(since, 2.0 * caretBlinkRate) < caretBlinkRate;
    const size_t at = caretPosition();
    if (Text* t = textComponent.get()) {
        if (RectTransform* c = caret.get()) {
            t->text = text;
            c->gameObject().setActive(focused && blinkOn);
            if (focused && blinkOn) {
                // Where the glyph after the caret starts, for the text's alignment on one line.
                const float before = t->measureWidth(text.substr(0, at));
                const float whole = t->measureWidth(text);
                const float width = t->object() && t->gameObject().getComponent<RectTransform>()
                                        ? t->gameObject().getComponent<RectTransform>()->size().x
                                        : whole;
                // With width 200, whole 80 and before 30, x is 30 for left alignment, 90 for
                // centre and 150 for right.
                float x = before;
                if (t->align == Text::Align::Center) x += (width - whole) * 0.5f;
                else if (t->align == Text::Align::Right) x += width - whole;
                c->anchorMin.x = c->anchorMax.x = 0;
                const Vec2 p = c->anchoredPosition();
                c->setAnchoredPosition(Vec2(x, p.y));
            }
        } else {
            std::string shown = text;
            // With no caret object, a bar is inserted into the displayed copy only, so text itself
            // never holds it.
            if (focused && blinkOn) shown.insert(at, "|");
            t->text = std::move(shown);
        }
    } else if (RectTransform* c = caret.get()) {
        c->gameObject().setActive(false);
    }
    // The placeholder depends on the text alone, so it stays visible in a focused field until
    // something is typed.
    if (Text* p = placeholder.get()) p->gameObject().setActive(text.empty());
}

void InputField::onDisable() {
    if (EventSystem* es = EventSystem::find()) es->releaseFocus(this);
    // Hides the caret directly instead of relying on another lateUpdate().
    if (RectTransform* c = caret.get()) c->gameObject().setActive(false);
}

}  // namespace zk
