#pragma once
// An off-screen picture that a camera renders into (a shop stand filming its ball) and that UI
// images show. This is only the description; the GL renderer creates the colour texture and depth
// buffer on first use and keeps them until the picture is gone.
#include <cstdint>

namespace zk {

class RenderTexture {
public:
    // depthBits: 0 (no depth buffer), 16 or 24.
    RenderTexture(int width, int height, int depthBits = 24);
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int depthBits() const { return depthBits_; }
    // Changes the size; the GPU side is recreated on next use.
    void resize(int width, int height);
    // Bumped by resize, so the renderer knows when to recreate.
    uint64_t version() const { return version_; }
    // Pictures made so far in this process: each one costs the GPU a colour texture and a depth
    // buffer, so code that should reuse its pictures can be checked against this.
    static uint64_t createdCount();
    // Frame number (Time::frameCount) of the last frame a camera drew into it; 0 = never.
    unsigned long long lastRenderedFrame = 0;

private:
    int width_;
    int height_;
    int depthBits_;
    uint64_t version_ = 1;
};

}  // namespace zk
