// Routing of the primary pointer and of typing to the UI, and the per-frame overlay assembly.
#include <algorithm>

#include "platform/ui/ui.h"
#include "platform/ui/ui_internal.h"

#if __has_include("platform/render/renderer.h")
#include "platform/render/renderer.h"
#define ZK_UI_HAS_RENDERER 1
#endif

namespace zk {

EventSystem* EventSystem::find() {
    if (!Engine::hasCurrent()) return nullptr;
    return Engine::current().subsystem<EventSystem>();
}

EventSystem& EventSystem::current() {
    if (EventSystem* es = find()) return *es;
    return Engine::current().addSubsystem<EventSystem>();
}

OverlayList& EventSystem::overlayTarget() {
#ifdef ZK_UI_HAS_RENDERER
    if (Renderer* r = Renderer::current()) return r->overlay();
#endif
    return own_;
}

bool EventSystem::overlayWanted() {
#ifdef ZK_UI_HAS_RENDERER
    if (const Renderer* r = Renderer::current()) return r->drawsOverlay();
#endif
    return true;
}

void EventSystem::submit(const Canvas& c, std::vector<OverlayQuad> quads) {
    OverlayList& target = overlayTarget();
    const auto frame = Engine::current().time().frameCount;
    if (drawFrame_ != frame) {
        drawFrame_ = frame;
        recycleSubmitted();
        if (&target == &own_) own_.clear();
        base_ = target.quads().size();
    }
    Submitted s{c.sortOrder, c.order(), std::move(quads)};
    auto before = [](const Submitted& a, const Submitted& b) {
        return a.sortOrder != b.sortOrder ? a.sortOrder < b.sortOrder : a.order < b.order;
    };
    auto pos = std::upper_bound(submitted_.begin(), submitted_.end(), s, before);
    const bool atEnd = pos == submitted_.end();
    pos = submitted_.insert(pos, std::move(s));
    if (atEnd) {
        for (const OverlayQuad& q : pos->quads) target.add(q);
        return;
    }
    // A canvas that sorts below one already drawn: rebuild the UI part of the list in order.
    std::vector<OverlayQuad> keep(target.quads().begin(),
                                  target.quads().begin() + std::min(base_, target.quads().size()));
    target.clear();
    for (auto& q : keep) target.add(std::move(q));
    for (const Submitted& sub : submitted_)
        for (const OverlayQuad& q : sub.quads) target.add(q);
}

void EventSystem::recycleSubmitted() {
    for (Submitted& old : submitted_) {
        if (spare_.size() >= 16) break;  // one per canvas is enough; more would only pile up
        old.quads.clear();
        spare_.push_back(std::move(old.quads));
    }
    submitted_.clear();
}

std::vector<OverlayQuad> EventSystem::quadBuffer() {
    if (spare_.empty()) return {};
    std::vector<OverlayQuad> q = std::move(spare_.back());
    spare_.pop_back();
    return q;
}

void EventSystem::setFocused(InputField* f) {
    InputField* old = focused_.get();
    if (old == f) return;
    focused_ = f;
    if (old) old->onEndEdit(old->text);
}

void EventSystem::poll() {
    Engine& e = Engine::current();
    if (drawFrame_ != e.time().frameCount) {
        own_.clear();
        // Last frame's lists are done with: dropping them before the canvases draw leaves each
        // text picture held by its text alone, so a changed text is redrawn in place.
        recycleSubmitted();
    }
    const Input& in = e.input();
    const Vec2 p = in.pointerPosition();
    if (in.pointerWentDown()) pointerDown(p);
    else if (down_ && in.pointerHeld()) pointerMove(p);
    if (down_ && in.pointerWentUp()) pointerUp(p);

    if (in.wheel() != Vec2(0)) wheel(p, in.wheel());

    if (InputField* f = focused_.get()) {
        if (!f->isActiveAndEnabled()) focused_ = nullptr;
        else f->handleTyping(in);
    }
    // Typed text is asked for only while a field has the focus (a phone's keyboard stays down).
    e.input().setTextInputWanted(focused_.get() != nullptr);
}

void EventSystem::wheel(Vec2 p, Vec2 notches) {
    // The nearest list under the pointer that scrolls along the wheel; a vertical wheel also
    // scrolls a horizontal-only list, as desktop lists do.
    for (GameObject* o = raycast(p); o; o = o->parent()) {
        auto* s = o->getComponent<ScrollRect>();
        if (!s || !s->isActiveAndEnabled() || !ui::groupsInteractable(s->object())) continue;
        if (!s->vertical && !s->horizontal) continue;
        Vec2 d(-notches.x, -notches.y);  // wheel up shows what is above: the content moves down
        if (!s->vertical) d = Vec2(notches.y != 0 ? notches.y : -notches.x, 0);
        s->beginDrag();  // ends a centring under way
        s->scrollBy(d * s->wheelStep);
        s->endDrag();
        return;
    }
}

namespace {
bool usable(const Button* b) {
    return b && b->interactable && ui::groupsInteractable(b->object());
}
bool usable(const ScrollRect* s) { return s && ui::groupsInteractable(s->object()); }
bool usable(const InputField* f) { return f && f->interactable && ui::groupsInteractable(f->object()); }
}  // namespace

void EventSystem::pointerDown(Vec2 p) {
    if (down_) pointerUp(lastPos_);  // a release we never saw
    GameObject* hit = raycast(p);
    downObject_ = hit;
    if (InputField* f = focused_.get()) {
        if (ui::findInParents<InputField>(hit) != f) setFocused(nullptr);
    }
    // Touching a list stops its coasting, as a finger on a moving list does.
    for (GameObject* o = hit; o; o = o->parent())
        if (auto* s = o->getComponent<ScrollRect>()) s->stopMovement();
    Button* b = ui::findInParents<Button>(hit);
    if (usable(b)) {
        pressed_ = b;
        b->setPressed(true);
    }
    down_ = true;
    dragging_ = false;
    downPos_ = lastPos_ = p;
}

void EventSystem::pointerMove(Vec2 p) {
    if (!dragging_) {
        const Vec2 d = p - downPos_;
        if (glm::length(d) > dragThreshold) {
            dragging_ = true;
            // The nearest list that scrolls along the drag takes it; otherwise the nearest list.
            ScrollRect* first = nullptr;
            ScrollRect* chosen = nullptr;
            for (GameObject* o = downObject_.get(); o && !chosen; o = o->parent()) {
                auto* s = o->getComponent<ScrollRect>();
                if (!s || !s->isActiveAndEnabled() || !usable(s)) continue;
                if (!first) first = s;
                if (s->acceptsDragAlong(d)) chosen = s;
            }
            if (!chosen) chosen = first;
            if (chosen) {
                drag_ = chosen;
                if (Button* b = pressed_.get()) b->setPressed(false);
                pressed_ = nullptr;
                chosen->beginDrag();
                chosen->dragBy(d);
            }
        }
    } else if (ScrollRect* s = drag_.get()) {
        s->dragBy(p - lastPos_);
    }
    lastPos_ = p;
}

void EventSystem::pointerUp(Vec2 p) {
    if (p != lastPos_) pointerMove(p);  // a release where the pointer already was adds no drag step
    down_ = false;
    if (ScrollRect* s = drag_.get()) s->endDrag();
    drag_ = nullptr;
    GameObject* upHit = raycast(p);
    if (Button* b = pressed_.get()) {
        b->setPressed(false);
        pressed_ = nullptr;
        if (b->isActiveAndEnabled() && usable(b) && ui::findInParents<Button>(upHit) == b) b->click();
    }
    if (!dragging_) {
        InputField* f = ui::findInParents<InputField>(downObject_.get());
        if (usable(f) && ui::findInParents<InputField>(upHit) == f) setFocused(f);
    }
    dragging_ = false;
    downObject_ = nullptr;
}

}  // namespace zk
