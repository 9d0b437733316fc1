#pragma once
// Lists of the enabled cameras, renderers and particle systems, so the renderer does not walk the
// whole scene. Components join in onEnable and leave in onDisable and in their destructor (a
// scene being torn down does not call onDisable). The lists hold every scene's components; users
// filter by scene.
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particles.h"

namespace zk {

struct RenderRegistry {
    static std::vector<Camera*>& cameras();
    static std::vector<MeshRenderer*>& renderers();
    static std::vector<ParticleSystem*>& particleSystems();

    // slot is index + 1 in the list, 0 when not listed.
    template <class T>
    static void add(std::vector<T*>& list, T* c) {
        if (*c->slot_) return;
        list.push_back(c);
        *c->slot_ = list.size();
    }
    template <class T>
    static void remove(std::vector<T*>& list, T* c) {
        size_t s = *c->slot_;
        if (!s) return;
        T* last = list.back();
        list[s - 1] = last;
        *last->slot_ = s;
        list.pop_back();
        *c->slot_ = 0;
    }
};

}  // namespace zk
