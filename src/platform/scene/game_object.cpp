#include "platform/scene/game_object.h"

#include <algorithm>

#include "platform/scene/component.h"
#include "platform/scene/scene.h"
#include "platform/services/log.h"

namespace zk {

namespace {
// One clock for every object's pose stamp: a change anywhere takes a stamp newer than all others.
uint64_t g_poseClock = 0;
}  // namespace

GameObject::GameObject(std::string n)
    : name(std::move(n)), poseStamp_(++g_poseClock), subtreeStamp_(poseStamp_) {}

GameObject::~GameObject() {
    // Components first: their destructors may look at the object (never at its children).
    components_.clear();
    children_.clear();
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (!scene_) return;
    Scene::ChangeList changed(*scene_);
    refreshActive(changed.list);
    if (!changed.list.empty()) scene_->objectsChanged(changed.list);
}

void GameObject::refreshActive(std::vector<GameObject*>& changed) {
    bool want = scene_ && activeSelf_ && (parent_ ? parent_->activeInScene_ : true);
    if (want == activeInScene_) return;
    activeInScene_ = want;
    if (scene_) scene_->markLive(this);
    changed.push_back(this);
    for (auto& c : children_) c->refreshActive(changed);
}

GameObject* GameObject::find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto& c : cur->children_)
            if (c->name == part) { next = c.get(); break; }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

bool GameObject::isDestroyed() const {
    for (const GameObject* p = this; p; p = p->parent_)
        if (p->destroyPending_) return true;
    return false;
}

int GameObject::siblingIndex() const {
    if (!parent_) return 0;
    auto& v = parent_->children_;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].get() == this) return static_cast<int>(i);
    return -1;
}

void GameObject::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& v = parent_->children_;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& c) { return c.get() == this; });
    if (it == v.end()) return;
    std::unique_ptr<GameObject> self = std::move(*it);
    v.erase(it);
    const size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(v.size())));
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), std::move(self));
}

void GameObject::setParent(GameObject* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) return;  // never under itself
    Scene* owner = scene_;
    if (!owner && !newParent && parent_) {
        // A template part has no scene to hold it as a root; detaching it would free it.
        logLine("setParent ignored: a template part cannot become a root");
        return;
    }
    Vec3 wp = position();
    Quat wr = rotation();
    std::unique_ptr<GameObject> self;
    if (owner) {
        self = owner->detach(this);
    } else if (parent_) {
        auto& v = parent_->children_;
        auto it = std::find_if(v.begin(), v.end(), [&](auto& c) { return c.get() == this; });
        self = std::move(*it);
        v.erase(it);
        linkParent(nullptr);
    } else {
        return;  // a template root stays where its scene keeps it
    }
    if (owner) {
        owner->adopt(std::move(self), newParent);
    } else if (newParent && newParent->scene_) {
        // A template part moved under a live object becomes live with it.
        newParent->scene_->adopt(std::move(self), newParent);
    } else if (newParent) {
        linkParent(newParent);
        newParent->children_.push_back(std::move(self));
    }
    markPoseDirty();
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
    }
}

// Writing the value a pose already has is not a change: children keep their cached matrices
// and physics has nothing to resync (the column hub writes its heading every step, turning or not).
void GameObject::setLocalPosition(const Vec3& p) {
    if (p == localPosition_) return;
    localPosition_ = p;
    markPoseDirty();
}

void GameObject::setLocalRotation(const Quat& q) {
    if (q == localRotation_) return;
    const Quat n = glm::normalize(q);  // may move the last bit of a unit quaternion: compare both
    if (n == localRotation_) return;
    localRotation_ = n;
    markPoseDirty();
}

void GameObject::setLocalScale(const Vec3& s) {
    if (s == localScale_) return;
    localScale_ = s;
    markPoseDirty();
}

Quat GameObject::rotation() const {
    Quat q = localRotation_;
    for (GameObject* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
    return q;
}

void GameObject::setPosition(const Vec3& world) {
    if (parent_) {
        setLocalPosition(Vec3(glm::inverse(parent_->worldMatrix()) * Vec4(world, 1)));
    } else {
        setLocalPosition(world);
    }
}

void GameObject::setRotation(const Quat& world) {
    if (parent_) {
        setLocalRotation(glm::inverse(parent_->rotation()) * world);
    } else {
        setLocalRotation(world);
    }
}

uint64_t GameObject::refreshWorld() const {
    const uint64_t parentStamp = parent_ ? parent_->refreshWorld() : 0;
    const uint64_t stamp = std::max(parentStamp, poseStamp_);
    if (stamp != worldStamp_) {
        // translate * rotate * scale, written out; both matrices are affine, so the product
        // needs only the upper 3x4 part.
        const glm::mat3 r = glm::mat3_cast(localRotation_);
        const glm::vec3 c0 = r[0] * localScale_.x, c1 = r[1] * localScale_.y, c2 = r[2] * localScale_.z;
        if (parent_) {
            const Mat4& p = parent_->world_;
            const glm::mat3 pr(p);
            world_[0] = Vec4(pr * c0, 0);
            world_[1] = Vec4(pr * c1, 0);
            world_[2] = Vec4(pr * c2, 0);
            world_[3] = Vec4(pr * localPosition_ + Vec3(p[3]), 1);
        } else {
            world_[0] = Vec4(c0, 0);
            world_[1] = Vec4(c1, 0);
            world_[2] = Vec4(c2, 0);
            world_[3] = Vec4(localPosition_, 1);
        }
        worldStamp_ = stamp;
    }
    return stamp;
}

const Mat4& GameObject::worldMatrix() const {
    // Most reads find the matrix up to date: one loop up the chain says so.
    if (chainStamp() != worldStamp_) refreshWorld();
    return world_;
}

uint64_t GameObject::chainStamp() const {
    uint64_t stamp = poseStamp_;
    for (const GameObject* p = parent_; p; p = p->parent_) stamp = std::max(stamp, p->poseStamp_);
    return stamp;
}

uint32_t GameObject::poseVersion() const {
    // The newest stamp of the chain: any change above or here issues a newer one. Physics keeps
    // the value it last synced from; only equality matters, so the low bits do.
    return static_cast<uint32_t>(chainStamp());
}

void GameObject::markPoseDirty() {
    poseStamp_ = ++g_poseClock;
    for (GameObject* o = this; o; o = o->parent_) o->subtreeStamp_ = poseStamp_;
}

void GameObject::attach(std::unique_ptr<Component> c) {
    c->gameObject_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    if (scene_) scene_->componentAttached(raw);
}

void GameObject::setSceneRecursive(Scene* s) {
    scene_ = s;
    if (s)
        for (auto& c : components_) s->registerComponent(c.get());
    for (auto& ch : children_) ch->setSceneRecursive(s);
}

namespace Extensions {
void setLayer(GameObject* obj, int layer, bool recursive) {
    if (!obj) return;
    obj->setLayer(layer);
    if (!recursive) return;
    for (auto& c : obj->children()) setLayer(c.get(), layer, true);
}
}  // namespace Extensions

}  // namespace zk
