/*
 * Keeps a mesh renderer listed in the render registry while it is enabled, and gives it a private
 * material only when something writes to it. Tint writes pass through material(), so recolouring
 * one renderer leaves others sharing the material unchanged.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/render/registry.h"

namespace zk {

// A clone shares the material it was given; its own first material() copies again.
MeshRenderer::MeshRenderer(const MeshRenderer& o)
    : ComponentT<MeshRenderer>(o), Tintable(o), mesh(o.mesh), sharedMaterial(o.sharedMaterial),
      visible(o.visible), sortingOrder(o.sortingOrder), castShadows(o.castShadows) {}

MeshRenderer::~MeshRenderer() { RenderRegistry::remove(RenderRegistry::renderers(), this); }

Material& MeshRenderer::material() {
    if (!hasOwnMaterial()) {
        sharedMaterial = sharedMaterial ? sharedMaterial->copy() : std::make_shared<Material>();
        *ownMaterial_ = sharedMaterial.get();
    }
    return *sharedMaterial;
}

// Clearing the marker makes even the renderer's former private copy count as shared if it is
// passed back in.
void MeshRenderer::setMaterial(std::shared_ptr<Material> m) {
    sharedMaterial = std::move(m);
    *ownMaterial_ = nullptr;
}

Vec4 MeshRenderer::tint() const { return sharedMaterial ? sharedMaterial->color : Vec4(1); }

void MeshRenderer::setTint(const Vec4& rgba) { material().color = rgba; }

bool MeshRenderer::drawable() const {
    if (!visible || !isActiveAndEnabled()) return false;
    // Checked before the mesh, since a sky needs none.
    if (sharedMaterial && sharedMaterial->shader == ShaderKind::Sky) return true;
    return mesh && !mesh->indices.empty();
}

void MeshRenderer::onEnable() { RenderRegistry::add(RenderRegistry::renderers(), this); }
void MeshRenderer::onDisable() { RenderRegistry::remove(RenderRegistry::renderers(), this); }

}  // namespace zk
