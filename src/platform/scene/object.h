#pragma once
// Identity of everything that lives in a scene (objects and components), and the generational
// handle `Ref<T>` that reads as empty once its target is destroyed.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace zk {

namespace object_detail {
// The generation of every slot, read inline by each handle (the registry in object.cpp owns it;
// these follow it whenever it grows).
inline const uint32_t* g_generations = nullptr;
inline size_t g_slots = 0;
}  // namespace object_detail

class Object {
public:
    Object();
    // A copy is a new identity: handles to the original never reach the copy.
    Object(const Object&);
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    uint32_t handleIndex() const { return index_; }
    uint32_t handleGeneration() const { return generation_; }

    // True while a handle taken now would read this object (false once destroyed).
    static bool alive(uint32_t index, uint32_t generation) {
        return index != 0 && index < object_detail::g_slots && object_detail::g_generations[index] == generation;
    }
    // Number of live objects; used by tests and benchmarks to spot leaks.
    static size_t liveCount();

private:
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

// A handle that never dangles: it holds the target's slot and generation, and reads empty once
// the target has been destroyed. Copying a Ref is cheap; it owns nothing.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { reset(p); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) { reset(o.get()); }

    // The target, or nullptr once it has been destroyed. Needs T complete.
    T* get() const { return static_cast<T*>(object()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return object() != nullptr; }
    bool operator==(const Ref& o) const { return object() == o.object(); }
    bool operator==(const T* p) const { return get() == p; }

    void reset(T* p = nullptr) { resetObject(p); }

    // The target as an Object; works with T incomplete (reference declarations in headers).
    Object* object() const { return obj_ && Object::alive(index_, generation_) ? obj_ : nullptr; }
    // Points the handle at `o`, which must be a T (used when remapping clones).
    void resetObject(Object* o) {
        obj_ = o;
        if (o) {
            index_ = o->handleIndex();
            generation_ = o->handleGeneration();
        } else {
            index_ = generation_ = 0;
        }
    }

private:
    Object* obj_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace zk
