#pragma once
// OpenGL 3.3 core renderer (shaders also compile as GLES 3.0). The main view is drawn into an
// off-screen framebuffer of the window's drawable size, which is then copied to the window: the
// screenshot reads the same pixels the player saw.
#include <memory>

#include "platform/render/renderer.h"

namespace zk {

class Window;

class GLRenderer : public Renderer {
public:
    // Draws into an opened window (its GL context must be current on this thread) and presents
    // the frame (swaps) at the end of its render phase: the app must not swap as well.
    explicit GLRenderer(Window& window);
    // Off-screen: opens its own hidden window and context; the main view is width x height and
    // becomes the Input screen size.
    GLRenderer(int width, int height);
    ~GLRenderer() override;

    bool ok() const override;
    int width() const override;
    int height() const override;
    bool screenshot(const std::string& pngPath) override;
    bool readPixels(const RenderTexture* target, Image2D& out) override;

    // "OpenGL 4.5 (Core Profile) Mesa ..." or "" when not started.
    std::string glVersion() const;

    struct Impl;

protected:
    void drawFrame() override;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace zk
