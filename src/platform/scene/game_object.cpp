#include "platform/scene/game_object.h"

#include <algorithm>

#include "platform/scene/component.h"
#include "platform/scene/scene.h"
#include "platform/services/log.h"

namespace zk {

GameObject::GameObject(std::string n) : name(std::move(n)) {}

GameObject::~GameObject() {
    // Components first: their destructors may look at the object (never at its children).
    components_.clear();
    children_.clear();
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (!scene_) return;
    std::vector<GameObject*> changed;
    refreshActive(changed);
    if (!changed.empty()) scene_->objectsChanged(changed);
}

void GameObject::refreshActive(std::vector<GameObject*>& changed) {
    bool want = scene_ && activeSelf_ && (parent_ ? parent_->activeInScene_ : true);
    if (want == activeInScene_) return;
    activeInScene_ = want;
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
        parent_ = nullptr;
    } else {
        return;  // a template root stays where its scene keeps it
    }
    if (owner) {
        owner->adopt(std::move(self), newParent);
    } else if (newParent && newParent->scene_) {
        // A template part moved under a live object becomes live with it.
        newParent->scene_->adopt(std::move(self), newParent);
    } else if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(std::move(self));
    }
    markPoseDirty();
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
    }
}

void GameObject::setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    markPoseDirty();
}

void GameObject::setLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    markPoseDirty();
}

void GameObject::setLocalScale(const Vec3& s) {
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

const Mat4& GameObject::worldMatrix() const {
    if (worldDirty_) {
        Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                     glm::scale(Mat4(1), localScale_);
        world_ = parent_ ? parent_->worldMatrix() * local : local;
        worldDirty_ = false;
    }
    return world_;
}

uint32_t GameObject::poseVersion() const { return poseVersion_; }

void GameObject::markPoseDirty() {
    // Every descendant moves with this object; physics reads the version to resync colliders.
    ++poseVersion_;
    worldDirty_ = true;
    for (auto& c : children_) c->markPoseDirty();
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
void SetLayer(GameObject* obj, int layer, bool recursive) {
    if (!obj) return;
    obj->setLayer(layer);
    if (!recursive) return;
    for (auto& c : obj->children()) SetLayer(c.get(), layer, true);
}
}  // namespace Extensions

}  // namespace zk
