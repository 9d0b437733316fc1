#pragma once
// OpenGL 3.3 core renderer (shaders also compile as GLES 3.0). The main view is drawn into an
// off-screen framebuffer of the window's drawable size, which is then copied to the window: the
// screenshot reads the same pixels the player saw.
//
// Light: a key light with soft shadows (a blob for each caster near the screen camera, laid on
// what casts none behind it), hemisphere ambient from the sky's colours, a darkening along the top and bottom edges of lit
// meshes (where stacked blocks meet), a little specular, distance fog toward the sky, and slow
// clouds or stars in the sky. The plain look (key light, flat ambient, rim) is kept for measuring
// what the light costs.
//
// Render scale: the screen cameras' 3D scene can be drawn at a share of the view's size and
// scaled up to it; the UI overlay is always drawn at full size.
#include <memory>

#include "platform/render/renderer.h"

namespace zk {

class Window;

// How large the screen cameras' 3D scene is drawn.
struct RenderScale {
    // Automatic: in a window, starts with the scene at most kAutoRows rows high and follows the
    // measured frame time (down when frames take over 20 ms, up again under 12 ms, never below
    // kAutoMinShare); an off-screen renderer (screenshots) draws at full size.
    bool automatic = true;
    float share = 1;  // fixed share of the view's width and height, kMinShare..1, when not automatic
    static constexpr float kMinShare = 0.25f;
    static constexpr int kAutoRows = 1280;
    static constexpr float kAutoMinShare = 0.5f;
};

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

    // Waits until the GPU (or llvmpipe) has finished every frame drawn so far.
    void finish();

    // What renderers created afterwards start with (the app sets it from its settings).
    static void setDefaultRenderScale(RenderScale s);
    static RenderScale defaultRenderScale();
    void setRenderScale(RenderScale s);
    // The share of the view's size the 3D scene is drawn at now.
    float renderShare() const;
    // Size in pixels of the 3D scene of the main view as last drawn.
    int sceneWidth() const;
    int sceneHeight() const;

    // Full light (the default) or the plain look; shadows can be left out of the full light.
    void setLighting(bool full, bool shadows = true);

    struct Impl;

protected:
    void drawFrame() override;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace zk
