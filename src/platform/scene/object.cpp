#include "platform/scene/object.h"

namespace zk {
namespace {
// Slot 0 is never handed out, so a zero handle is always empty. Generations start at 1 and grow
// by one each time a slot's object dies; slots are recycled through the free list.
struct Registry {
    std::vector<uint32_t> generations{0};
    std::vector<uint32_t> freeSlots;
    size_t live = 0;
};
Registry& registry() {
    // Never destroyed: handles held by statics may still be read while the program exits.
    static Registry& r = *new Registry;
    return r;
}
}  // namespace

Object::Object() {
    Registry& r = registry();
    if (r.freeSlots.empty()) {
        index_ = static_cast<uint32_t>(r.generations.size());
        r.generations.push_back(1);
        object_detail::g_generations = r.generations.data();
        object_detail::g_slots = r.generations.size();
    } else {
        index_ = r.freeSlots.back();
        r.freeSlots.pop_back();
    }
    generation_ = r.generations[index_];
    ++r.live;
}

Object::Object(const Object&) : Object() {}

Object::~Object() {
    Registry& r = registry();
    ++r.generations[index_];
    r.freeSlots.push_back(index_);
    --r.live;
}

size_t Object::liveCount() { return registry().live; }

}  // namespace zk
