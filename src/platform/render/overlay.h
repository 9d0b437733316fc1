#pragma once
// The screen-space layer drawn over the 3D view: the UI toolkit fills it each frame, the
// renderer draws it last, in order (painter's algorithm). Coordinates are window pixels with y
// counted from the bottom edge, like the pointer.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scene/math.h"

namespace zk {

using Color = Vec4;  // linear RGBA, 0..1

// A picture in CPU memory (a text label, a generated icon). The renderer uploads it on first use
// and again whenever `version` changes.
struct Image2D {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows bottom to top
    uint64_t version = 1;
};

class RenderTexture;  // an off-screen picture a camera renders into (render/render_texture.h)

struct OverlayQuad {
    Vec2 min{0};           // lower-left corner, pixels
    Vec2 max{0};           // upper-right corner, pixels
    Color color{1};        // multiplies the texture (or is the fill when there is none)
    std::shared_ptr<const Image2D> image;      // optional
    std::shared_ptr<RenderTexture> renderTexture;  // optional; wins over image
    Vec4 uv{0, 0, 1, 1};   // u0, v0, u1, v1
    // Optional clip rectangle (scroll views); min > max means no clip.
    Vec2 clipMin{1, 1};
    Vec2 clipMax{0, 0};
};

class OverlayList {
public:
    void clear() { quads_.clear(); }
    void add(OverlayQuad q) { quads_.push_back(std::move(q)); }
    const std::vector<OverlayQuad>& quads() const { return quads_; }

private:
    std::vector<OverlayQuad> quads_;
};

}  // namespace zk
