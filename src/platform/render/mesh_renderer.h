#pragma once
// Draws a mesh with a material at its object's world pose, on its object's render layer.
#include <memory>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/scene/component.h"
#include "platform/scene/tint.h"

namespace zk {

class MeshRenderer : public ComponentT<MeshRenderer>, public Tintable {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat)
        : mesh(std::move(m)), sharedMaterial(std::move(mat)) {}
    MeshRenderer(const MeshRenderer& o);
    ~MeshRenderer() override;

    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> sharedMaterial;
    bool visible = true;
    // Transparent renderers draw in ascending sortingOrder, then back to front.
    int sortingOrder = 0;
    // Opaque lit renderers cast a shadow where the renderer draws shadows; it falls on the
    // opaque lit renderers that cast none (the blocks of a column), the ones that receive.
    bool castShadows = true;

    // Copy-on-write: the first call gives this renderer its own copy of sharedMaterial (a default
    // Lit white one when there is none); later calls return that copy.
    Material& material();
    // Sets sharedMaterial; the next material() copies it again.
    void setMaterial(std::shared_ptr<Material> m);
    // True once material() made a private copy that is still the shared one.
    bool hasOwnMaterial() const { return *ownMaterial_ && sharedMaterial.get() == *ownMaterial_; }

    // Tintable: the material colour (setTint writes through material()).
    Vec4 tint() const override;
    void setTint(const Vec4& rgba) override;

    // Drawn this frame: enabled, active in the scene, visible, with a mesh (or a sky material).
    bool drawable() const;

    void onEnable() override;
    void onDisable() override;

private:
    RuntimeOnly<Material*> ownMaterial_;
    RuntimeOnly<size_t> slot_{};
    friend struct RenderRegistry;
};

}  // namespace zk
