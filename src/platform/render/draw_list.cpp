/*
 * Decides what gets drawn and in which order, without touching the GPU. Cameras are ordered first;
 * for each one, the registered renderers are filtered by scene, layer and view frustum and split
 * into sky, opaque and transparent lists, with live particle systems beside them. Overlay quads
 * are handled separately, by finding a quad that hides everything below it and merging neighbours
 * into batches. The overloads that return a value wrap those that refill the caller's lists.
 */
#include "platform/render/draw_list.h"

#include <algorithm>

#include "platform/render/registry.h"

namespace zk {

std::vector<Camera*> camerasInDrawOrder(const Scene& scene) {
    std::vector<Camera*> cams;
    camerasInDrawOrder(scene, cams);
    return cams;
}

void camerasInDrawOrder(const Scene& scene, std::vector<Camera*>& cams) {
    cams.clear();
    for (Camera* c : RenderRegistry::cameras())
        if (c->isActiveAndEnabled() && c->gameObject().scene() == &scene) cams.push_back(c);
    // Registration order changes as cameras come and go; the handle slot keeps ties stable.
    std::sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) {
        bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
        // Texture cameras go first whatever their depth, so a screen camera can show their
        // finished pictures. A texture camera at depth 5 still precedes screen cameras at -1 and
        // 0.
        if (ta != tb) return ta;
        if (a->depth != b->depth) return a->depth < b->depth;
        return a->handleIndex() < b->handleIndex();
    });
}

namespace {
// The six planes of a view (left, right, bottom, top, near, far), normals pointing inside.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& viewProj) {
        // glm stores columns, so transposing makes m[i] a row of the matrix. A point is in view
        // when -w <= x, y, z <= w; x + w >= 0 becomes row 3 plus row 0, and the other planes
        // follow likewise.
        Mat4 m = glm::transpose(viewProj);
        planes[0] = m[3] + m[0];
        planes[1] = m[3] - m[0];
        planes[2] = m[3] + m[1];
        planes[3] = m[3] - m[1];
        planes[4] = m[3] + m[2];
        planes[5] = m[3] - m[2];
        // With unit normals the plane equation gives a distance in world units, which seesSphere()
        // can compare with a radius.
        for (Vec4& p : planes) p /= glm::length(Vec3(p));
    }
    // Rejects a sphere only if it lies wholly outside one plane: at distance -2, radius 1.5 is
    // dropped and radius 2 is kept. Some spheres just outside a corner pass too, which costs a
    // draw but loses nothing visible.
    bool seesSphere(Vec3 c, float r) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

// The longest axis column gives the largest stretch, so a radius of 0.5 under scale (1, 3, 2)
// grows to 1.5 and still encloses the mesh.
float maxScale(const Mat4& m) {
    return std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
}
}  // namespace

CameraDrawList collectDrawList(const Scene& scene, Camera& camera) {
    CameraDrawList list;
    collectDrawList(scene, camera, list);
    return list;
}

void collectDrawList(const Scene& scene, Camera& camera, CameraDrawList& list, bool sorted) {
    list.camera = &camera;
    list.sky = nullptr;
    list.opaque.clear();
    list.transparent.clear();
    list.particles.clear();
    // Room for everything that could be drawn: the lists grow when the scene does (a level is
    // built), not when more of it comes into view.
    list.opaque.reserve(RenderRegistry::renderers().size());
    // Each renderer may land in either list, so both get room for the full number.
    list.transparent.reserve(RenderRegistry::renderers().size());
    list.particles.reserve(RenderRegistry::particleSystems().size());
    const Vec3 eye = camera.gameObject().position();
    // Built from the same matrices as the picture, so culling follows viewOffset, while `eye` and
    // the sorting distances do not.
    const Frustum frustum(camera.projectionMatrix() * camera.viewMatrix());
    for (MeshRenderer* r : RenderRegistry::renderers()) {
        if (!r->drawable() || r->gameObject().scene() != &scene) continue;
        if (!camera.seesLayer(r->gameObject().layer())) continue;
        const Material* m = r->sharedMaterial.get();
        // Static because draw items keep a raw pointer to it after this call. Its single address
        // also lets the opaque sort group all renderers without a material.
        static const Material kDefault;
        if (!m) m = &kDefault;
        if (m->shader == ShaderKind::Sky) {
            // The first sky in registry order wins and later ones are ignored. This comes before
            // the frustum test, so a sky is not culled.
            if (!list.sky) list.sky = m;
            continue;
        }
        DrawItem item;
        item.renderer = r;
        item.material = m;
        item.model = r->gameObject().worldMatrix();
        // Off-view objects cost nothing (shop stands sit side by side on one layer).
        if (!frustum.seesSphere(Vec3(item.model[3]), r->mesh->boundingRadius() * maxScale(item.model))) continue;
        item.distance = glm::length(Vec3(item.model[3]) - eye);
        (isTransparent(m->shader) ? list.transparent : list.opaque).push_back(item);
    }
    if (sorted) sortDrawList(list);
    for (ParticleSystem* p : RenderRegistry::particleSystems()) {
        if (p->aliveCount() == 0 || !p->isActiveAndEnabled() || p->gameObject().scene() != &scene) continue;
        if (!camera.seesLayer(p->gameObject().layer())) continue;
        // Particle systems are neither culled by the frustum nor sorted; they stay in registry
        // order.
        list.particles.push_back(p);
    }
}

void sortDrawList(CameraDrawList& list) {
    std::sort(list.transparent.begin(), list.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.renderer->sortingOrder != b.renderer->sortingOrder)
            return a.renderer->sortingOrder < b.renderer->sortingOrder;
        // Farther first, so that nearer surfaces blend over them: at equal sortingOrder, distance
        // 8 is drawn before 3. The handle index settles exact ties, because std::sort may
        // otherwise swap equal items between frames.
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.renderer->handleIndex() < b.renderer->handleIndex();
    });
    // Same mesh and material next to each other: fewer state changes.
    std::sort(list.opaque.begin(), list.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.material != b.material) return a.material < b.material;
        return a.renderer->mesh.get() < b.renderer->mesh.get();
    });
}

std::vector<OverlayBatch> batchOverlay(const std::vector<OverlayQuad>& quads) {
    std::vector<OverlayBatch> out;
    batchOverlay(quads, out);
    return out;
}

size_t coveringQuad(const std::vector<OverlayQuad>& quads, int width, int height) {
    // Walks from the last quad down to find the topmost cover; testing before the decrement keeps
    // the unsigned index valid, even for an empty list.
    for (size_t i = quads.size(); i-- > 0;) {
        const OverlayQuad& q = quads[i];
        // A clip rectangle with min above max on either axis means no clipping. Any other
        // rectangle disqualifies the quad, even one as large as the view.
        const bool clipped = q.clipMin.x <= q.clipMax.x && q.clipMin.y <= q.clipMax.y;
        if (!q.image && !q.renderTexture && !clipped && q.color.w >= 1.0f && q.min.x <= 0 && q.min.y <= 0 &&
            q.max.x >= static_cast<float>(width) && q.max.y >= static_cast<float>(height))
            return i;
    }
    return quads.size();
}

// Passing `from` = quads.size() produces no batches, and that is also what coveringQuad() returns
// when nothing covers the view, so callers must tell the two cases apart.
void batchOverlay(const std::vector<OverlayQuad>& quads, std::vector<OverlayBatch>& out, size_t from) {
    out.clear();
    auto batchable = [](const OverlayQuad& a, const OverlayQuad& b) {
        // As soon as one quad has a render texture, only the render textures are compared and the
        // images are ignored.
        bool sameSource = (a.renderTexture || b.renderTexture) ? a.renderTexture == b.renderTexture
                                                               : a.image == b.image;
        return sameSource && a.clipMin == b.clipMin && a.clipMax == b.clipMax;
    };
    for (size_t i = from; i < quads.size(); ++i) {
        // Comparing with the run's first quad is enough, as all its members match. Only neighbours
        // merge, which preserves the painting order: sources A A B A become runs of 2, 1 and 1.
        if (!out.empty() && batchable(quads[out.back().first], quads[i])) {
            ++out.back().count;
        } else {
            out.push_back({i, 1});
        }
    }
}

}  // namespace zk
