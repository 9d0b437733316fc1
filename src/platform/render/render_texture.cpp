/*
 * Keeps a picture's size at least 1x1 and signals real size changes through a version number.
 */
#include "platform/render/render_texture.h"

#include <algorithm>
#include <atomic>

namespace zk {

namespace {
// Relaxed order suffices for this counter: it guards no other data.
std::atomic<uint64_t> created{0};
}  // namespace

uint64_t RenderTexture::createdCount() { return created.load(std::memory_order_relaxed); }

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : width_(std::max(1, width)), height_(std::max(1, height)), depthBits_(depthBits) {
    created.fetch_add(1, std::memory_order_relaxed);
}

void RenderTexture::resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    // Compared after clamping, so resize(0, 0) on a 1x1 picture keeps its version.
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    ++version_;
}

}  // namespace zk
