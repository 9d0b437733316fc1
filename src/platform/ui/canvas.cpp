// Canvas scaling, rectangle layout, the canvas walk that draws and hit-tests, CanvasGroup rules.
#include <algorithm>
#include <cmath>

#include "platform/ui/ui.h"
#include "platform/ui/ui_internal.h"

namespace zk {

// ---- Canvas ------------------------------------------------------------------------------------

Vec2 Canvas::areaMin() const {
    // The area is in screen pixels with y growing upwards. View starts where the bottom inset ends
    // and BottomStrip stops there, so the two meet without overlapping: with a 1000 pixel screen
    // and an inset of 200, View covers 200 to 1000 and BottomStrip 0 to 200.
    const Input& in = Engine::current().input();
    return Vec2(0, area == Area::View ? static_cast<float>(in.viewInsetBottom()) : 0.0f);
}

Vec2 Canvas::areaMax() const {
    const Input& in = Engine::current().input();
    const float top = area == Area::BottomStrip ? static_cast<float>(in.viewInsetBottom())
                                                : static_cast<float>(in.screenHeight());
    return Vec2(static_cast<float>(in.screenWidth()), top);
}

float Canvas::scaleFactor() const {
    const Input& in = Engine::current().input();
    const float w = static_cast<float>(in.screenWidth());
    // The strip is scaled like the window around it, so its texts match the other screens'.
    const float h = static_cast<float>(area == Area::View ? in.viewHeight() : in.screenHeight());
    // A window or reference without a size gives 1, which keeps zero out of the logarithms below
    // and out of the divisions by this factor in size() and rootState().
    if (w <= 0 || h <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    const float lw = std::log2(w / referenceResolution.x);
    const float lh = std::log2(h / referenceResolution.y);
    // The smaller ratio wins, so the canvas is at least as large as the reference on both axes.
    if (scaleMode == ScaleMode::Expand) return std::exp2(std::min(lw, lh));
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms treats growing and shrinking alike. With a match of 0.5, a window twice
    // the reference width and half its height has lw = 1 and lh = -1, which gives exp2(0) = 1;
    // averaging the plain ratios would give 1.25.
    return std::exp2(lw + (lh - lw) * m);
}

Vec2 Canvas::size() const { return (areaMax() - areaMin()) / scaleFactor(); }

bool Canvas::isRootCanvas() const {
    for (GameObject* o = gameObject().parent(); o; o = o->parent())
        if (o->getComponent<Canvas>()) return false;
    return true;
}

void Canvas::awake() {
    // Without an event system the order stays as it is, and update() hands one out later, because
    // zero counts as "none yet".
    if (EventSystem* es = EventSystem::find()) *order_ = es->nextCanvasOrder();
}

void Canvas::onEnable() {
    // Only an event system that exists already: adding one is unsafe inside a subsystem hook
    // (an enable can come from a physics callback). A later one finds this canvas by its scan.
    if (EventSystem* es = EventSystem::find()) es->addCanvas(*this);
}

void Canvas::onDisable() {
    if (EventSystem* es = EventSystem::find()) es->removeCanvas(*this);
}

void Canvas::update() {
    // Adding the event system here is safe: no subsystem hook is running during update.
    EventSystem& es = EventSystem::current();
    if (*order_ == 0) *order_ = es.nextCanvasOrder();
}

namespace {

// State handed down the walk by value, so what one child changes never reaches its siblings. The
// node is in canvas units but the clip is in screen pixels. A clipMin.x above clipMax.x, as in the
// defaults, means that nothing clips.
struct WalkState {
    ui::Node node;
    float alpha = 1;
    bool raycasts = true;
    Vec2 clipMin{1}, clipMax{0};
};

void intersectClip(WalkState& s, const RectTransform::Rect& px) {
    if (s.clipMin.x > s.clipMax.x) {
        s.clipMin = px.min;
        s.clipMax = px.max;
    } else {
        s.clipMin = glm::max(s.clipMin, px.min);
        s.clipMax = glm::min(s.clipMax, px.max);
        // An empty intersection must stay a clip that nothing passes, not "no clip".
        if (s.clipMin.x > s.clipMax.x) s.clipMax.x = s.clipMin.x;
        if (s.clipMin.y > s.clipMax.y) s.clipMax.y = s.clipMin.y;
    }
}

bool insideClip(const WalkState& s, Vec2 p) {
    if (s.clipMin.x > s.clipMax.x) return true;
    return p.x >= s.clipMin.x && p.x <= s.clipMax.x && p.y >= s.clipMin.y && p.y <= s.clipMax.y;
}

// Objects that clip their descendants: the view rectangles of scroll views met on the way down.
using ClipList = std::vector<const GameObject*>;

// Visits obj (already known active) and its active descendants in drawing order.
// `clips` holds the scroll views of obj's parents; the walk gives it back as it found it.
template <class F>
void walkFrom(const GameObject& obj, WalkState st, float scale, ClipList& clips, F& visit) {
    // Groups add up on the way down: alpha 0.5 inside alpha 0.5 draws at 0.25, and once a group
    // stops raycasts no group below it can turn them on again.
    if (const auto* g = obj.getComponent<CanvasGroup>(); g && g->enabled()) {
        st.alpha *= g->alpha;
        if (!g->blocksRaycasts) st.raycasts = false;
    }
    bool pushed = false;
    if (const auto* sr = obj.getComponent<ScrollRect>(); sr && sr->enabled()) {
        const RectTransform* v = sr->viewport.get();
        // The clip is only announced here and takes effect when the walk reaches that object. A
        // scroll view without a viewport clips by its own rectangle.
        clips.push_back(v ? v->object() : &obj);
        pushed = true;
    }
    if (std::find(clips.begin(), clips.end(), &obj) != clips.end()) {
        const RectTransform::Rect c = ui::mapRect(st.node.xf, st.node.layout);
        // This runs before the visit, so the viewport's own graphics are clipped along with its
        // descendants. The scale turns canvas units into the pixels that the clip is kept in.
        intersectClip(st, {c.min * scale, c.max * scale});
    }
    visit(obj, st);
    for (const auto& ch : obj.children()) {
        if (!ch->activeSelf()) continue;
        WalkState cs = st;
        cs.node = ui::childNode(st.node, *ch);
        walkFrom(*ch, cs, scale, clips, visit);
    }
    if (pushed) clips.pop_back();
}

template <class F>
void walk(const GameObject& obj, WalkState st, float scale, F& visit) {
    // Each visitor type gets its own list. A visitor must not start another walk of the same type,
    // since that would clear the list while this one still uses it.
    static ClipList clips;  // the UI runs on the main thread; kept so that a walk allocates nothing
    clips.clear();
    walkFrom(obj, st, scale, clips, visit);
}

WalkState rootState(const Canvas& c) {
    WalkState s;
    const float k = c.scaleFactor();
    s.node.layout = {c.areaMin() / k, c.areaMax() / k};
    return s;
}

}  // namespace

void Canvas::lateUpdate() {
    // A nested canvas is drawn by the walk of its root, so drawing it here too would submit its
    // graphics twice.
    if (!isRootCanvas()) return;
    // Layout comes first because the walk reads the rectangles it sets. It also runs when no
    // overlay is wanted, since hit testing uses the same rectangles.
    ui::applyLayout(gameObject());
    if (!EventSystem::overlayWanted()) return;
    // The buffer is one that an earlier frame's submit() gave back, already emptied, or a new one.
    // Moving it into submit() below lets it be used again.
    std::vector<OverlayQuad> quads = EventSystem::current().quadBuffer();
    const float scale = scaleFactor();
    auto visit = [&](const GameObject& o, const WalkState& st) {
        for (const auto& comp : o.components()) {
            auto* g = cachedCast<const Graphic>(comp.get());
            if (!g || !g->enabled()) continue;
            UiDraw d;
            d.scale = scale;
            d.layout = st.node.layout;
            d.xf = st.node.xf;
            d.alpha = st.alpha;
            d.clipMin = st.clipMin;
            d.clipMax = st.clipMax;
            d.out = &quads;
            g->draw(d);
        }
    };
    walk(gameObject(), rootState(*this), scale, visit);
    EventSystem::current().submit(*this, std::move(quads));
}

// ---- geometry -----------------------------------------------------------------------------------

namespace ui {

Node childNode(const Node& parent, const GameObject& child) {
    Node n;
    const RectTransform::Rect& P = parent.layout;
    Vec2 pivot(0.5f);
    if (const auto* rt = child.getComponent<RectTransform>()) {
        const Vec2 ps = P.size();
        // Anchors are fractions of the parent's size and offsets are added to them. In a parent
        // spanning 0 to 800, anchors 0 and 1 with offsets 10 and -10 give 10 to 790; both anchors
        // at 0.5 with offsets -50 and 50 give 350 to 450.
        n.layout.min = P.min + rt->anchorMin * ps + rt->offsetMin;
        n.layout.max = P.min + rt->anchorMax * ps + rt->offsetMax;
        pivot = rt->pivot;
    } else {
        n.layout = P;
    }
    const Vec2 p = n.layout.min + pivot * n.layout.size();
    const Vec2 s(child.localScale().x, child.localScale().y);
    const Vec2 lp(child.localPosition().x, child.localPosition().y);
    // Scales about the pivot, then moves by the local position. For p = 400, s = 2 and lp = 10 the
    // offset is 400 + 10 - 800 = -390, so the pivot lands on 2 * 400 - 390 = 410. The layout
    // itself stays unscaled, so children anchor to the unscaled size.
    n.xf = parent.xf.then(Affine{s, p + lp - s * p});
    return n;
}

Canvas* rootCanvasOf(const GameObject& obj) {
    Canvas* root = nullptr;
    // The search starts at the object itself and goes on to the top, so the last canvas found, the
    // outermost one, wins.
    for (const GameObject* o = &obj; o; o = o->parent())
        if (auto* c = o->getComponent<Canvas>()) root = c;
    return root;
}

namespace {
// The node of `o`, laid out from the canvas object `root` down (recursion instead of a list of
// the chain: called every frame by HUD elements).
Node nodeBelow(const GameObject* o, const GameObject* root, const Node& rootNode) {
    // The canvas object always takes the whole canvas area; a RectTransform on it is not
    // consulted.
    if (!o || o == root) return rootNode;
    return childNode(nodeBelow(o->parent(), root, rootNode), *o);
}
}  // namespace

bool nodeOf(const GameObject& obj, Node& out, Canvas** canvasOut) {
    Canvas* c = rootCanvasOf(obj);
    // With no canvas at or above the object, `out` and `canvasOut` are left untouched.
    if (!c) return false;
    Node n;
    const float k = c->scaleFactor();
    n.layout = {c->areaMin() / k, c->areaMax() / k};
    out = nodeBelow(&obj, c->object(), n);
    if (canvasOut) *canvasOut = c;
    return true;
}

RectTransform::Rect mapRect(const Affine& a, const RectTransform::Rect& r, bool* flipX, bool* flipY) {
    // Two opposite corners are enough because the transform only scales and moves. A negative
    // scale swaps them, so they are sorted again and the flags tell the caller which axis was
    // mirrored.
    const Vec2 p0 = a.apply(r.min), p1 = a.apply(r.max);
    if (flipX) *flipX = p0.x > p1.x;
    if (flipY) *flipY = p0.y > p1.y;
    return {glm::min(p0, p1), glm::max(p0, p1)};
}

bool groupsInteractable(const GameObject* obj) {
    // One enabled group that is not interactable, on the object or anywhere above it, decides the
    // answer; a group further down cannot undo it. A null object gives true.
    for (const GameObject* o = obj; o; o = o->parent())
        if (const auto* g = o->getComponent<CanvasGroup>(); g && g->enabled() && !g->interactable)
            return false;
    return true;
}

void applyLayout(GameObject& obj) {
    // Children go first, so a group arranges its children after the groups inside them have been
    // applied.
    for (const auto& ch : obj.children())
        if (ch->activeSelf()) applyLayout(*ch);
    if (auto* lg = obj.getComponent<LayoutGroup>(); lg && lg->enabled()) lg->apply();
}

OverlayList& overlayTarget() { return EventSystem::current().overlayTarget(); }

}  // namespace ui

void UiDraw::quad(const RectTransform::Rect& r, Color c, std::shared_ptr<const Image2D> img, Vec4 uv,
                  std::shared_ptr<RenderTexture> rt) {
    bool fx = false, fy = false;
    const RectTransform::Rect cr = ui::mapRect(xf, r, &fx, &fy);
    OverlayQuad q;
    q.min = cr.min * scale;
    q.max = cr.max * scale;
    if (hasClip()) {
        // The clip is already in pixels, so the quad is compared after scaling. Quads that only
        // touch an edge are dropped; those partly inside keep their full rectangle and carry the
        // clip along.
        if (q.max.x <= clipMin.x || q.min.x >= clipMax.x || q.max.y <= clipMin.y || q.min.y >= clipMax.y)
            return;  // wholly clipped away
        q.clipMin = clipMin;
        q.clipMax = clipMax;
    }
    c.w *= alpha;
    if (c.w <= 0) return;
    // mapRect sorted the corners, so a mirrored picture must be mirrored through its texture
    // coordinates: flipped in x, (0, 0, 1, 1) becomes (1, 0, 0, 1).
    if (fx) std::swap(uv.x, uv.z);
    if (fy) std::swap(uv.y, uv.w);
    q.color = c;
    q.image = std::move(img);
    q.renderTexture = std::move(rt);
    q.uv = uv;
    out->push_back(std::move(q));
}

// ---- RectTransform -----------------------------------------------------------------------------

void RectTransform::setSizeDelta(Vec2 s) {
    // Read before the offsets change, since it is computed from them. The pivot stays in place:
    // offsets -50 and 50 with pivot 0.5 become -100 and 100 for a size of 200.
    const Vec2 ap = anchoredPosition();
    offsetMin = ap - s * pivot;
    offsetMax = offsetMin + s;
}

Vec2 RectTransform::anchoredPosition() const { return offsetMin + sizeDelta() * pivot; }

void RectTransform::setAnchoredPosition(Vec2 p) {
    const Vec2 sd = sizeDelta();
    offsetMin = p - sd * pivot;
    offsetMax = offsetMin + sd;
}

Vec2 RectTransform::size() const { return layoutRect().size(); }

void RectTransform::setSize(Vec2 s) {
    // The part of the size that the anchors give comes from the parent rectangle.
    const Vec2 anchored = size() - sizeDelta();
    // In a parent 800 wide, anchors 0 and 1 with offsets 10 and -10 give size 780 and sizeDelta
    // -20, so the anchors supply 800. Asking for 500 then sets a sizeDelta of -300.
    setSizeDelta(s - anchored);
}

void RectTransform::setAnchoredRect(Vec2 anchor, Vec2 pv, Vec2 position, Vec2 sz) {
    // With both anchors on one point the parent's size adds nothing, so `sz` is the final size.
    anchorMin = anchorMax = anchor;
    pivot = pv;
    offsetMin = position - sz * pv;
    offsetMax = offsetMin + sz;
}

void RectTransform::setStretch(float left, float bottom, float right, float top) {
    anchorMin = Vec2(0);
    anchorMax = Vec2(1);
    offsetMin = Vec2(left, bottom);
    // The arguments are insets from the parent's edges, so right and top are negated: in a width
    // of 800, left 10 and right 20 give 10 to 780.
    offsetMax = Vec2(-right, -top);
}

RectTransform::Rect RectTransform::layoutRect() const {
    ui::Node n;
    // Outside a canvas there is no parent rectangle to anchor to, so the bare offsets are
    // returned. canvasRect() and screenRect() do the same, the latter without scaling to pixels.
    if (!object() || !ui::nodeOf(gameObject(), n)) return {offsetMin, offsetMax};
    return n.layout;
}

RectTransform::Rect RectTransform::canvasRect() const {
    ui::Node n;
    if (!object() || !ui::nodeOf(gameObject(), n)) return {offsetMin, offsetMax};
    return ui::mapRect(n.xf, n.layout);
}

RectTransform::Rect RectTransform::screenRect() const {
    ui::Node n;
    Canvas* c = nullptr;
    if (!object() || !ui::nodeOf(gameObject(), n, &c)) return {offsetMin, offsetMax};
    const Rect r = ui::mapRect(n.xf, n.layout);
    const float s = c->scaleFactor();
    return {r.min * s, r.max * s};
}

Canvas* RectTransform::canvas() const { return object() ? ui::rootCanvasOf(gameObject()) : nullptr; }

// ---- hit testing ---------------------------------------------------------------------------------

GameObject* EventSystem::raycast(Vec2 p) const {
    for (Canvas* c : canvasesTopFirst()) {
        const GameObject* hit = nullptr;
        const float scale = c->scaleFactor();
        auto visit = [&](const GameObject& o, const WalkState& st) {
            // This skips one object only; the walk still goes on to its children, which may reach
            // outside their parent's rectangle.
            if (!st.raycasts || !insideClip(st, p)) return;
            for (const auto& comp : o.components()) {
                auto* g = cachedCast<const Graphic>(comp.get());
                if (!g || !g->enabled() || !g->raycastTarget) continue;
                const RectTransform::Rect r = ui::mapRect(st.node.xf, st.node.layout);
                if (RectTransform::Rect{r.min * scale, r.max * scale}.contains(p)) {
                    hit = &o;  // later in the walk means drawn on top
                    break;
                }
            }
        };
        walk(c->gameObject(), rootState(*c), scale, visit);
        // Canvases are tried from the top down, so the first one with a hit hides those below it.
        if (hit) return const_cast<GameObject*>(hit);
    }
    return nullptr;
}

bool EventSystem::isPointerOverUI() const {
    return raycast(Engine::current().input().pointerPosition()) != nullptr;
}

void EventSystem::addCanvas(Canvas& c) {
    // A canvas can arrive both through onEnable() and through the scan in canvasesTopFirst(), but
    // must be listed once.
    for (const Ref<Canvas>& r : canvases_)
        if (r == &c) return;
    canvases_.emplace_back(&c);
}

void EventSystem::removeCanvas(const Canvas& c) {
    std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r.get() == &c; });
}

const std::vector<Canvas*>& EventSystem::canvasesTopFirst() const {
    if (!canvasesScanned_) {
        // The scan runs once, to pick up canvases enabled before this event system existed; later
        // ones register through onEnable().
        canvasesScanned_ = true;
        for (Component* comp : Engine::current().scene().liveComponents())
            if (auto* c = dynamic_cast<Canvas*>(comp); c && c->isActiveAndEnabled() &&
                std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end())
                canvases_.emplace_back(c);
    }
    // The loop below uses each pointer unchecked, so references to destroyed canvases must go
    // first.
    std::erase_if(canvases_, [](const Ref<Canvas>& r) { return !r; });
    // Insertion sort into the kept list: a handful of canvases, nearly always in order already.
    // Equal keys keep registration order.
    auto above = [](const Canvas* a, const Canvas* b) {
        // The reverse of the order in which submit() draws, so the canvas drawn last is hit first.
        if (a->sortOrder != b->sortOrder) return a->sortOrder > b->sortOrder;
        return a->order() > b->order();
    };
    topFirst_.clear();
    for (const Ref<Canvas>& r : canvases_) {
        Canvas* c = r.get();
        if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        topFirst_.push_back(c);
        size_t k = topFirst_.size() - 1;
        // Sort orders 1, 5, 3 build up as [1], [5, 1], [5, 3, 1].
        for (; k > 0 && above(c, topFirst_[k - 1]); --k) topFirst_[k] = topFirst_[k - 1];
        topFirst_[k] = c;
    }
    // The list is refilled by the next call, so callers should not keep the reference.
    return topFirst_;
}

}  // namespace zk
