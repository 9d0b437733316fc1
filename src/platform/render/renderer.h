#pragma once
// The renderer subsystem: draws every enabled camera of the engine's scene in the render phase,
// then the overlay list, then clears that list. Cameras with a target texture draw first (by
// depth), then the screen cameras (by depth). One renderer is current at a time (the last one
// created and not yet destroyed).
//
// NullRenderer draws nothing (headless runs); cameras, particles and the overlay list behave the
// same, so game code cannot tell. GLRenderer (gl_renderer.h) draws with OpenGL.
#include <string>

#include "platform/loop/engine.h"
#include "platform/render/overlay.h"

namespace zk {

class RenderTexture;

class Renderer : public Subsystem {
public:
    Renderer();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    static Renderer* current();

    // The UI adds quads in lateUpdate; the renderer draws them last and clears the list.
    OverlayList& overlay() { return overlay_; }

    // Writes the last frame of the main view as a PNG. False (with a log line) when there is no
    // picture to write (NullRenderer) or the file cannot be written.
    virtual bool screenshot(const std::string& pngPath);
    // Copies the last frame of a render texture (null: the main view) into `out`, rows bottom to
    // top. False when the backend has no pixels.
    virtual bool readPixels(const RenderTexture* target, Image2D& out);

    int drawCallsLastFrame() const { return drawCalls_; }
    // Size of the main view in pixels.
    virtual int width() const;
    virtual int height() const;
    // False when the backend could not start (no GL context); it then draws nothing.
    virtual bool ok() const { return true; }
    // False when nothing this renderer draws is ever seen (headless): pictures such as text
    // labels need no pixels then, only their sizes.
    virtual bool drawsPixels() const { return true; }
    // False when this renderer never reads the overlay list: the UI then skips building it.
    virtual bool drawsOverlay() const { return true; }

    void render() override;

protected:
    // Draws one frame and counts drawCalls_; called by render() (with an engine current) before
    // the overlay is cleared.
    virtual void drawFrame() {}
    OverlayList overlay_;
    int drawCalls_ = 0;

private:
    Renderer* previous_ = nullptr;
};

class NullRenderer : public Renderer {
public:
    // The main view has the Input screen size. Without `countDrawCalls` the cameras still run
    // but what they would draw is not gathered (drawCallsLastFrame stays 0): a headless game
    // has nobody to read the count, and gathering it was a sixth of such a frame.
    explicit NullRenderer(bool countDrawCalls = true) : countDrawCalls_(countDrawCalls) {}
    bool drawsPixels() const override { return false; }
    // Only counting reads the overlay (its batches, and whether a quad covers the view).
    bool drawsOverlay() const override { return countDrawCalls_; }

protected:
    void drawFrame() override;

private:
    bool countDrawCalls_ = true;
};

// Writes RGBA rows (bottom to top, as GL reads them) as a top-down PNG. Alpha is dropped.
bool writePng(const std::string& path, const Image2D& image);

// For `zellik --screenshot FILE.png [--frames N]`: runs `frames` frames of the engine and writes
// the last picture of its main view. The engine needs a working GLRenderer subsystem; when it
// has none (or only a NullRenderer), one is created off-screen at the Input screen size for the
// duration of the call. False (logged) when no picture could be made.
bool renderScreenshot(Engine& engine, const std::string& pngPath, int frames = 1);

}  // namespace zk
