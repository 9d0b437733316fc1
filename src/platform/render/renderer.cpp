#include "platform/render/renderer.h"

#include <algorithm>

#include "platform/render/draw_list.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/render_texture.h"
#include "platform/services/log.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace zk {

namespace {
Renderer* g_renderer = nullptr;
}

Renderer::Renderer() : previous_(g_renderer) { g_renderer = this; }

Renderer::~Renderer() {
    if (g_renderer == this) g_renderer = previous_;
}

Renderer* Renderer::current() { return g_renderer; }

int Renderer::width() const {
    return Engine::hasCurrent() ? Engine::current().input().screenWidth() : 0;
}
int Renderer::height() const {
    return Engine::hasCurrent() ? Engine::current().input().screenHeight() : 0;
}

void Renderer::render() {
    drawCalls_ = 0;
    if (Engine::hasCurrent()) drawFrame();
    overlay_.clear();
}

void NullRenderer::drawFrame() {
    // No pixels, but the same cameras run and their pictures count as rendered, so game code and
    // tests see one behaviour on either backend.
    // Lists kept across frames and refilled before each use (the engine runs on one thread), so
    // a headless frame allocates nothing here.
    static std::vector<Camera*> cams;
    static CameraDrawList list;
    static std::vector<OverlayBatch> batches;
    Scene& scene = Engine::current().scene();
    camerasInDrawOrder(scene, cams);
    const size_t cover = coveringQuad(overlay_.quads(), width(), height());
    const bool covered = cover < overlay_.quads().size();
    for (Camera* cam : cams) {
        if (covered && !cam->targetTexture) continue;
        if (countDrawCalls_) {
            collectDrawList(scene, *cam, list, false);
            drawCalls_ += list.drawCalls();
        }
        if (cam->targetTexture) cam->targetTexture->lastRenderedFrame = Time::frameCount();
    }
    if (!countDrawCalls_) return;
    batchOverlay(overlay_.quads(), batches, covered ? cover : 0);
    drawCalls_ += static_cast<int>(batches.size());
}

bool Renderer::screenshot(const std::string& pngPath) {
    logLine("screenshot: this renderer keeps no picture, nothing written to " + pngPath);
    return false;
}

bool Renderer::readPixels(const RenderTexture*, Image2D&) { return false; }

bool writePng(const std::string& path, const Image2D& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < size_t(image.width) * size_t(image.height) * 4) {
        logLine("screenshot: empty picture, nothing written to " + path);
        return false;
    }
    // PNG rows run top to bottom; ours bottom to top. Alpha is dropped: a screenshot is opaque.
    std::vector<uint8_t> rgb(size_t(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* src = &image.rgba[size_t(image.height - 1 - y) * image.width * 4];
        uint8_t* dst = &rgb[size_t(y) * image.width * 3];
        for (int x = 0; x < image.width; ++x) {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 3, rgb.data(), image.width * 3)) {
        logLine("screenshot: cannot write " + path);
        return false;
    }
    return true;
}

bool renderScreenshot(Engine& engine, const std::string& pngPath, int frames) {
    frames = std::max(1, frames);
    Renderer* r = engine.subsystem<GLRenderer>();
    // A GL renderer of our own when the engine has none that works; removed again on return by
    // restoring the previous current renderer.
    std::unique_ptr<GLRenderer> own;
    if (!r || !r->ok()) {
        own = std::make_unique<GLRenderer>(std::max(1, engine.input().screenWidth()),
                                           std::max(1, engine.input().screenHeight()));
        if (!own->ok()) {
            logLine("screenshot: no OpenGL context, nothing written to " + pngPath);
            return false;
        }
        r = own.get();
    }
    for (int i = 0; i < frames; ++i) {
        engine.frame();
        // The engine only renders through its own subsystems; ours draws after its frame.
        if (own) own->render();
    }
    return r->screenshot(pngPath);
}

}  // namespace zk
