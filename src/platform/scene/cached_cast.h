#pragma once
// dynamic_cast of a pointer to a polymorphic object, remembered per concrete type. The lookups
// of a frame (getComponent in the UI walk, physics and the game; the engine's subsystems) would
// otherwise each pay a full RTTI search with type-name comparisons. A slot holds one concrete
// type and where T sits in it (or that it is not a T); a miss, or another type sharing the slot,
// falls back to dynamic_cast, so the answer is always dynamic_cast's.
#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace zk {

template <class T, class C>
T* cachedCast(C* c) {
    if (!c) return nullptr;
    struct Slot {
        const void* type = nullptr;
        std::ptrdiff_t offset = 0;
    };
    constexpr std::ptrdiff_t kNotA = PTRDIFF_MIN;
    constexpr unsigned kBits = 6;  // 64 slots, looked up in pairs
    thread_local Slot cache[1u << kBits];
    const void* type = &typeid(*c);
    // Type descriptors sit side by side in memory: mix all the address bits into the index.
    const auto h = static_cast<unsigned>((std::uint64_t(reinterpret_cast<std::uintptr_t>(type)) * 0x9E3779B97F4A7C15ull) >>
                                         (64 - kBits));
    Slot* s = &cache[h];
    if (s->type != type) {
        Slot* other = &cache[h ^ 1];
        if (other->type == type) {
            s = other;
        } else {
            // Missed: the pair's second slot takes the older entry, the first the new one.
            *other = *s;
            T* t = dynamic_cast<T*>(c);
            s->type = type;
            s->offset = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : kNotA;
            return t;
        }
    }
    if (s->offset == kNotA) return nullptr;
    return reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<const char*>(c)) + s->offset);
}

}  // namespace zk
