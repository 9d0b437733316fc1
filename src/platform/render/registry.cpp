/*
 * Stores the process-wide component lists as function-local statics, each built on first use, so
 * start-up order cannot expose an unbuilt one.
 */
#include "platform/render/registry.h"

namespace zk {

std::vector<Camera*>& RenderRegistry::cameras() {
    static std::vector<Camera*> v;
    return v;
}
std::vector<MeshRenderer*>& RenderRegistry::renderers() {
    static std::vector<MeshRenderer*> v;
    return v;
}
std::vector<ParticleSystem*>& RenderRegistry::particleSystems() {
    static std::vector<ParticleSystem*> v;
    return v;
}

}  // namespace zk
