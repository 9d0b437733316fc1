#pragma once
// What a camera draws, gathered from the scene the same way by every backend (so the null
// renderer counts the same draw calls as the GL one, and culling can be tested headless).
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particles.h"
#include "platform/render/overlay.h"
#include "platform/scene/scene.h"

namespace zk {

struct DrawItem {
    MeshRenderer* renderer = nullptr;
    const Material* material = nullptr;
    Mat4 model{1};
    float distance = 0;  // from the camera to the object's origin
};

struct CameraDrawList {
    Camera* camera = nullptr;
    const Material* sky = nullptr;              // the first sky material seen, drawn behind all
    std::vector<DrawItem> opaque;               // any order
    std::vector<DrawItem> transparent;          // sortingOrder ascending, then far to near
    std::vector<ParticleSystem*> particles;     // with particles alive
    int drawCalls() const {
        return (sky ? 1 : 0) + static_cast<int>(opaque.size() + transparent.size() + particles.size());
    }
};

// Enabled cameras of the scene: those with a target texture first, then the screen cameras; each
// group by ascending depth.
std::vector<Camera*> camerasInDrawOrder(const Scene& scene);
// What `camera` sees: drawable renderers and particle systems on a layer in its culling mask.
CameraDrawList collectDrawList(const Scene& scene, Camera& camera);
// The same into lists the caller keeps from frame to frame: no allocation once they have grown.
void camerasInDrawOrder(const Scene& scene, std::vector<Camera*>& out);
// Without `sorted` the lists keep registration order: enough for counting (the null renderer).
void collectDrawList(const Scene& scene, Camera& camera, CameraDrawList& out, bool sorted = true);
// Back to front for the transparent list, grouped by material and mesh for the opaque one.
void sortDrawList(CameraDrawList& list);

// Runs of consecutive overlay quads that share a texture source and a clip rectangle: each run
// is one draw call.
struct OverlayBatch {
    size_t first = 0;
    size_t count = 0;
};
std::vector<OverlayBatch> batchOverlay(const std::vector<OverlayQuad>& quads);
// From quad `from` on (the quads before it are not drawn).
void batchOverlay(const std::vector<OverlayQuad>& quads, std::vector<OverlayBatch>& out, size_t from = 0);

// The last overlay quad that hides the whole view (flat, opaque, unclipped, covering width x
// height pixels), or quads.size() when none does. Nothing drawn before it can be seen: both
// backends then skip the screen cameras and the quads before it (a full-screen panel such as
// the shop over the game costs no fill for what it hides).
size_t coveringQuad(const std::vector<OverlayQuad>& quads, int width, int height);

}  // namespace zk
