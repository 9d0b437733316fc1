#pragma once
// Scene: owns the live objects, the templates (kept out of the live scene) and the lists the
// engine ticks. Destruction is deferred to the end of the frame.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace zk {

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // A new live object, active, under `parent` (nullptr: a root).
    GameObject& create(std::string name, GameObject* parent = nullptr);
    // A new template root: never active in the scene, never ticks, cloned with instantiate.
    GameObject& createTemplate(std::string name);
    // A new object under a template (part of that template).
    static GameObject& createChild(GameObject& parent, std::string name);

    // Copies `original` (a template or a live object) with its hierarchy and components under
    // `parent` (nullptr: a root). References inside the copied subtree are remapped to the
    // copies; references outside it keep their target. The copy keeps the original's local pose.
    GameObject& instantiate(const GameObject& original, GameObject* parent = nullptr);

    // Deferred: the object (with its children) is removed at the end of the frame.
    void destroy(GameObject* obj);
    // Runs the pending destructions now (the engine calls it last in each frame).
    void flushDestroyed();
    // Frees every object and template at once, without callbacks (engine shutdown). Objects
    // created by destructors meanwhile are freed too.
    void clear();

    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    // A live root, or descendant by "root/child" path; nullptr when absent.
    GameObject* find(std::string_view path) const;
    // The first component of type T on an active live object, searching depth first.
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (auto& r : roots_)
            if (auto* t = r->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }

    // ---- used by the engine ---------------------------------------------------------------
    // Every component of a live object, in creation order; entries may be null after a flush.
    const std::vector<Component*>& liveComponents() const { return live_; }
    void tickFixed();
    void tickUpdate();
    void tickLate();

private:
    friend class GameObject;
    friend class Component;
    void registerComponent(Component* c);
    void unregisterComponent(Component* c);
    void componentAttached(Component* c);
    void objectsChanged(const std::vector<GameObject*>& changed);
    // A list for the objects whose activity one change affects, reused from one change to the
    // next (blocks are switched on and off all through a level). Callbacks of a change may make
    // another one: each nesting level has its own list.
    class ChangeList {
    public:
        explicit ChangeList(Scene& s);
        ~ChangeList() { --scene_.changeDepth_; }
        ChangeList(const ChangeList&) = delete;
        ChangeList& operator=(const ChangeList&) = delete;
        std::vector<GameObject*>& list;

    private:
        Scene& scene_;
    };
    void adopt(std::unique_ptr<GameObject> obj, GameObject* parent);
    std::unique_ptr<GameObject> detach(GameObject* obj);
    void destroyNow(GameObject* obj);
    struct CloneState;
    static std::unique_ptr<GameObject> copyTree(const GameObject& src, CloneState& state);
    static bool startIfDue(Component* c);

    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<std::unique_ptr<GameObject>> templates_;
    std::vector<Component*> live_;
    size_t liveNulls_ = 0;
    // The components whose fixedUpdate / update / lateUpdate may do something, in creation
    // order; entries go null when a component leaves or its hook turns out to be the base one.
    std::vector<Component*> hooks_[3];
    // Beside each hook entry: whether its object is active in the scene. A level keeps some
    // two thousand components of hidden blocks and pooled pieces in these lists and ticks a few
    // dozen; the ticks skip the rest on this packed flag instead of visiting each component.
    std::vector<uint8_t> hookLive_[3];
    size_t hookNulls_[3] = {0, 0, 0};
    void dropHook(Component* c, int hook);
    // The object's activity in the scene changed: its components' flags follow.
    void markLive(const GameObject* o);
    std::deque<std::vector<GameObject*>> changeLists_;  // deque: growing never moves a list in use
    size_t changeDepth_ = 0;
    std::vector<Ref<GameObject>> pendingObjects_;
    std::vector<Ref<Component>> pendingComponents_;
};

// Scene helpers on the current engine's scene.
GameObject& instantiate(const GameObject& original, GameObject* parent = nullptr);
void destroy(GameObject* obj);

}  // namespace zk
