#pragma once
#include <algorithm>
// GameObject: a named node of the scene with an active flag, a render layer, a transform
// (local position, rotation, scale; parent; ordered children) and components.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/cached_cast.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"

namespace zk {

class Component;
class Scene;

class GameObject final : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;

    // ---- activity -----------------------------------------------------------------------
    bool activeSelf() const { return activeSelf_; }
    // Active in the scene: it and every parent are active, and it lives in the scene (templates never do).
    bool activeInScene() const { return activeInScene_; }
    // Grows whenever any object anywhere changes parent.
    static uint64_t hierarchyStamp() { return hierarchyStamp_; }
    // Setting the value it already has costs nothing.
    void setActive(bool active);

    // ---- layer --------------------------------------------------------------------------
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    // ---- hierarchy ----------------------------------------------------------------------
    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    GameObject* child(size_t i) const { return children_[i].get(); }
    // A direct child by name, or a descendant by a "a/b/c" path; nullptr when absent.
    GameObject* find(std::string_view path) const;
    // Moves this object under `parent` (nullptr: a root of its scene). With keepWorld the world
    // pose is kept; otherwise the local values are kept.
    void setParent(GameObject* parent, bool keepWorld = true);
    int siblingIndex() const;
    // Moves this object to place `index` among its siblings (clamped); earlier siblings draw first.
    void setSiblingIndex(int index);
    bool isTemplate() const { return scene_ == nullptr; }
    Scene* scene() const { return scene_; }
    // True once destruction was requested for it or for one of its parents.
    bool isDestroyed() const;

    // ---- transform ----------------------------------------------------------------------
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& q);
    void setLocalScale(const Vec3& s);

    Vec3 position() const { return Vec3(worldMatrix()[3]); }
    Quat rotation() const;
    void setPosition(const Vec3& world);
    void setRotation(const Quat& world);
    // Turns about its own axes by Euler angles in degrees.
    void rotateLocal(const Vec3& eulerDeg) { setLocalRotation(localRotation_ * eulerDegrees(eulerDeg)); }
    // Turns about an axis given in its own frame.
    void rotateAround(const Vec3& localAxis, float degrees) {
        setLocalRotation(localRotation_ * angleAxisDegrees(degrees, localAxis));
    }

    Vec3 up() const { return glm::normalize(rotation() * kUp); }
    Vec3 forward() const { return glm::normalize(rotation() * kForward); }
    Vec3 right() const { return glm::normalize(rotation() * kRight); }
    const Mat4& worldMatrix() const;
    Vec3 transformPoint(const Vec3& local) const { return Vec3(worldMatrix() * Vec4(local, 1)); }
    Vec3 inverseTransformPoint(const Vec3& world) const {
        return Vec3(glm::inverse(worldMatrix()) * Vec4(world, 1));
    }
    // Changes whenever the world pose of this object may have changed (its own or a parent's);
    // never returns to a value it had before.
    uint32_t poseVersion() const;
    // Changes whenever this object or any descendant changes its local pose, and never returns
    // to an earlier value: while it holds, nothing in the subtree moved against this object's
    // parent. A change of parent anywhere shows in hierarchyStamp instead.
    uint64_t subtreePoseStamp() const { return subtreeStamp_; }
    // Like poseVersion, for the part of the chain below `ancestor` only (this object and its
    // parents up to, not including, `ancestor`; the whole chain when it is not an ancestor):
    // while it holds, this object keeps its pose relative to `ancestor`.
    uint64_t poseStampBelow(const GameObject* ancestor) const {
        uint64_t stamp = 0;
        for (const GameObject* o = this; o && o != ancestor; o = o->parent_) stamp = std::max(stamp, o->poseStamp_);
        return stamp;
    }

    // ---- components ---------------------------------------------------------------------
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = cachedCast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = cachedCast<T>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects only when includeInactive.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeSelf_) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collect<T>(out, includeInactive);
        return out;
    }
    // The same, appended to a vector the caller keeps, so a per-frame search allocates nothing.
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        collect<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    friend class Component;
    template <class T>
    void collect(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeSelf_) return;
        for (auto& c : components_)
            if (auto* t = cachedCast<T>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->collect<T>(out, includeInactive);
    }
    void attach(std::unique_ptr<Component> c);
    // A local pose change: a new stamp for this object. Descendants see it through chainStamp().
    void markPoseDirty();
    // The newest stamp on the chain from this object up to its root, after bringing the cached
    // world matrices of that chain up to date.
    uint64_t refreshWorld() const;
    uint64_t chainStamp() const;  // the newest stamp from here up to the root
    void setSceneRecursive(Scene* s);
    void refreshActive(std::vector<GameObject*>& changed);

    bool activeSelf_ = true;
    bool activeInScene_ = false;
    bool destroyPending_ = false;
    int layer_ = 0;
    Vec3 localPosition_{0};
    Quat localRotation_ = identityQuat();
    Vec3 localScale_{1};
    // World matrices are cached lazily: each local change takes a stamp from one global counter,
    // and a cached matrix is good while the newest stamp on its chain is the one it was built
    // from. Moving a parent costs nothing for its children until they are looked at.
    // The stamp and the parent side by side (one cache line): walks up a chain read only these.
    uint64_t poseStamp_ = 0;
    GameObject* parent_ = nullptr;
    uint64_t subtreeStamp_ = 0;  // the newest poseStamp_ here and below
    mutable uint64_t worldStamp_ = 0;  // 0: never built
    mutable Mat4 world_{1};
    // Every change of parent goes through here, so the physics world can tell when it has to look
    // for its colliders' bodies again.
    void linkParent(GameObject* p) {
        parent_ = p;
        ++hierarchyStamp_;
    }
    static inline uint64_t hierarchyStamp_ = 0;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

namespace Extensions {
// Sets obj's render layer; with recursive, every descendant's too, depth first in child order.
void setLayer(GameObject* obj, int layer, bool recursive);
}  // namespace Extensions

}  // namespace zk
