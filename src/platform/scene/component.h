#pragma once
// Component: behaviour attached to a GameObject.
//
// Lifecycle contract (the engine calls these; never call them yourself):
//   awake()        once, the first time the object is active in the scene (at creation or cloning
//                  when it is created active, otherwise at its first activation)
//   onEnable()     every time the component becomes active and enabled (after awake)
//   onDisable()    every time it stops being active and enabled
//   start()        once, before its first fixedUpdate or update
//   fixedUpdate()  every physics step (0.02 s of scaled time)
//   update()       every frame
//   lateUpdate()   every frame, after sequences and network completions
//   physics callbacks, after each physics step, for the components of both objects
//   onDestroy()    once, when the deferred destruction of its object or of itself runs
// Only components that are enabled and whose object is active in the scene tick.
// Timed sequences end without running their remaining steps when the object is deactivated or
// destroyed, and on stopAllSequences().
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/sequences/sequence.h"

namespace zk {

class Collider;
class Rigidbody;
struct Collision;

// How a reference field is wired. Required: the scene data always sets it (every element, for a
// list), so the code may rely on it; a wiring check over the built scene proves it.
enum class RefNeed { Optional, Required };
inline constexpr RefNeed required = RefNeed::Required;

// Walks the reference fields of a component. Each component lists its references once in
// visitRefs; cloning remaps them and tools can enumerate them by name.
class RefVisitor {
public:
    virtual ~RefVisitor() = default;
    // Maps one referenced object (never null) to its replacement; returns it unchanged to keep it.
    virtual Object* map(Object* target) = 0;
    // With `listsFields` set, called once per field before mapping (lists: once, with the count
    // of empty elements) so checks and tools see names, marks and gaps.
    virtual void field(const char* /*name*/, RefNeed /*need*/, bool /*isList*/, size_t /*count*/,
                       size_t /*empty*/) {}

    template <class T>
    void operator()(const char* name, Ref<T>& r, RefNeed need = RefNeed::Optional) {
        Object* t = r.object();
        if (listsFields) field(name, need, false, 1, t ? 0 : 1);
        if (t) {
            Object* n = map(t);
            if (n != t) r.resetObject(n);
        }
    }
    template <class T>
    void operator()(const char* name, std::vector<Ref<T>>& v, RefNeed need = RefNeed::Optional) {
        if (listsFields) {
            size_t empty = 0;
            for (auto& r : v) empty += r.object() ? 0 : 1;
            field(name, need, true, v.size(), empty);
        }
        for (auto& r : v)
            if (Object* t = r.object()) {
                Object* n = map(t);
                if (n != t) r.resetObject(n);
            }
    }

protected:
    bool listsFields = false;
};

class Component : public Object {
public:
    Component() = default;
    // Copies (clones) take the fields, never the attachment or the run-time lifecycle state.
    Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    GameObject* object() const { return gameObject_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInScene() && !destroyed_; }

    // Lifecycle hooks. The per-frame ones do nothing here and say so: the scene then stops
    // calling them for this component (most components have one of the three, or none), so an
    // override must not call these base versions.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void fixedUpdate() { idleHooks_ |= kIdleFixed; }
    virtual void update() { idleHooks_ |= kIdleUpdate; }
    virtual void lateUpdate() { idleHooks_ |= kIdleLate; }
    virtual void onDestroy() {}
    // Called on the components of both objects after the physics step that produced the event.
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerStay(Collider& /*other*/) { idleHooks_ |= kIdleTriggerStay; }
    virtual void onTriggerExit(Collider& /*other*/) {}
    virtual void onCollisionEnter(const Collision& /*c*/) {}
    virtual void onCollisionStay(const Collision& /*c*/) { idleHooks_ |= kIdleCollisionStay; }
    virtual void onCollisionExit(const Collision& /*c*/) {}

    // A copy of this component with its fields, not yet attached. Use ComponentT to get it.
    virtual std::unique_ptr<Component> clone() const = 0;
    // Lists every reference field once: v("name", field).
    virtual void visitRefs(RefVisitor& /*v*/) {}

    // Timed sequences owned by this component. Starting one runs it at once up to its first wait.
    SequenceId startSequence(Sequence seq);
    void stopSequence(SequenceId id);
    void stopAllSequences();
    int runningSequences() const { return runningSequences_; }

    // Deferred: the component is removed at the end of the frame. A template's component is
    // removed at once.
    void destroy();
    bool isDestroyed() const { return destroyed_; }
    bool hasStarted() const { return started_; }
    // Whether onTriggerStay / onCollisionStay turned out to be the base one (which does nothing):
    // the physics world then stops calling it every step for every touching pair.
    bool triggerStayIdle() const { return idleHooks_ & kIdleTriggerStay; }
    bool collisionStayIdle() const { return idleHooks_ & kIdleCollisionStay; }

private:
    friend class GameObject;
    friend class Scene;
    friend class SequenceScheduler;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable delivered and not yet matched by onDisable
    bool destroyed_ = false;
    int runningSequences_ = 0;
    size_t liveIndex_ = SIZE_MAX;  // slot in the scene's list of components, SIZE_MAX when not listed
    // The scene's tick lists, one per frame hook: fixedUpdate, update, lateUpdate.
    static constexpr uint8_t kIdleFixed = 1, kIdleUpdate = 2, kIdleLate = 4, kIdleTriggerStay = 8,
                             kIdleCollisionStay = 16;
    uint8_t idleHooks_ = 0;  // base hooks found to do nothing (bit per hook, as above)
    uint32_t hookSlot_[3] = {UINT32_MAX, UINT32_MAX, UINT32_MAX};
};

// Gives a component its clone() from its copy constructor.
template <class Derived, class Base = Component>
class ComponentT : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

// Run-time state that must not travel with a clone: copying gives a default value.
template <class T>
struct RuntimeOnly {
    T value{};
    RuntimeOnly() = default;
    RuntimeOnly(const RuntimeOnly&) {}
    RuntimeOnly& operator=(const RuntimeOnly&) { return *this; }
    RuntimeOnly(RuntimeOnly&&) = default;
    RuntimeOnly& operator=(RuntimeOnly&&) = default;
    T* operator->() { return &value; }
    const T* operator->() const { return &value; }
    T& operator*() { return value; }
    const T& operator*() const { return value; }
};

}  // namespace zk
