#pragma once
// Materials: a colour (with alpha), a shader kind, an optional texture. Shared by renderers through
// shared_ptr; MeshRenderer::material() copies on first write.
#include <memory>

#include "platform/render/overlay.h"

namespace zk {

enum class ShaderKind {
    Lit,               // key light + ambient + rim, opaque
    Unlit,             // flat colour, opaque
    Sky,               // vertical gradient over the whole view, colorTop at the top, color at the bottom
    Transparent,       // lit, alpha blended, drawn back to front
    UnlitTransparent,  // flat colour, alpha blended (flash planes, glows)
};

inline bool isTransparent(ShaderKind k) {
    return k == ShaderKind::Transparent || k == ShaderKind::UnlitTransparent;
}

class Material {
public:
    Color color{1};
    Color colorTop{1};  // sky only
    ShaderKind shader = ShaderKind::Lit;
    std::shared_ptr<const Image2D> texture;  // multiplied by color; optional
    float emission = 0;  // 0..1: how much of the colour shows regardless of light
    float shine = 0;     // 0..1: highlight and rim strength of the lit shaders (0 matte, 1 metal)

    static std::shared_ptr<Material> create(Color c, ShaderKind k = ShaderKind::Lit) {
        auto m = std::make_shared<Material>();
        m->color = c;
        m->shader = k;
        return m;
    }
    static std::shared_ptr<Material> sky(Color bottom, Color top) {
        auto m = create(bottom, ShaderKind::Sky);
        m->colorTop = top;
        return m;
    }
    // A new material copied from this one.
    std::shared_ptr<Material> copy() const { return std::make_shared<Material>(*this); }
};

}  // namespace zk
