// Frame cost of the GL renderer on this machine (Mesa llvmpipe when there is no GPU):
//   DemoScene1080p / ClearOnly1080p  -> what drawing the scene costs over an empty frame
//   SixteenStandViews                -> 16 cameras filming into 256x256 pictures (the shop)
// Each reports draw calls per frame as a counter. Compare the ratios, not the absolute times.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/render/demo_scene.h"
#include "platform/render/render.h"
#include "platform/scene/layers.h"

namespace {

using namespace zk;

// SDL's offscreen driver needs no display; keep the user's choice when one is set.
void useOffscreenVideo() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }

void runFrames(benchmark::State& state, Engine& engine, GLRenderer& r) {
    if (!r.ok()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    engine.runFrames(3);  // uploads and first-use costs out of the measurement
    Image2D sink;
    for (auto _ : state) {
        engine.frame();
        // Reading one pixel row back waits for the GPU (or llvmpipe) to finish the frame.
        r.readPixels(nullptr, sink);
        benchmark::DoNotOptimize(sink.rgba.data());
    }
    state.counters["drawCalls"] = r.drawCallsLastFrame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void DemoScene1080p(benchmark::State& state) {
    useOffscreenVideo();
    Engine engine;
    auto& r = engine.addSubsystem<GLRenderer>(1080, 1920);
    buildDemoScene(engine.scene());
    runFrames(state, engine, r);
}
BENCHMARK(DemoScene1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void ClearOnly1080p(benchmark::State& state) {
    useOffscreenVideo();
    Engine engine;
    auto& r = engine.addSubsystem<GLRenderer>(1080, 1920);
    engine.scene().create("Camera").addComponent<Camera>();
    runFrames(state, engine, r);
}
BENCHMARK(ClearOnly1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void SixteenStandViews(benchmark::State& state) {
    useOffscreenVideo();
    Engine engine;
    auto& r = engine.addSubsystem<GLRenderer>(64, 64);  // a tiny main view: the stands dominate
    Scene& s = engine.scene();
    auto ball = Mesh::sphere(0.4f, 16, 24);
    auto stand = Mesh::cylinder(0.5f, 0.2f, 24);
    for (int i = 0; i < 16; ++i) {
        GameObject& root = s.create("Stand" + std::to_string(i));
        root.setPosition({i * 1.5f, 0, 0});
        Extensions::SetLayer(&root, Layers::UI, false);
        GameObject& b = s.create("Ball", &root);
        b.setLocalPosition({0, 0.5f, 0});
        b.setLayer(Layers::UI);
        b.addComponent<MeshRenderer>(ball, Material::create({0.2f + 0.05f * i, 0.6f, 0.9f, 1}));
        GameObject& base = s.create("Base", &root);
        base.setLayer(Layers::UI);
        base.addComponent<MeshRenderer>(stand, Material::create({0.8f, 0.8f, 0.8f, 1}));
        GameObject& cam = s.create("Cam", &root);
        cam.setLocalPosition({0, 0.8f, 2});
        cam.setRotation(lookRotation({0, -0.3f, -2}));
        Camera& c = cam.addComponent<Camera>();
        c.cullingMask = 1u << Layers::UI;
        c.fieldOfView = 35;
        c.targetTexture = std::make_shared<RenderTexture>(256, 256);
    }
    s.create("Main").addComponent<Camera>().cullingMask = ~(1u << Layers::UI);
    runFrames(state, engine, r);
}
BENCHMARK(SixteenStandViews)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
