// Frame cost of the GL renderer on this machine (Mesa llvmpipe when there is no GPU):
//   DemoScene1080p / ClearOnly/1080x1920  -> what drawing the scene costs over an empty frame
//   SixteenStandViews                     -> 16 cameras filming into 256x256 pictures (the shop)
//   GameLevel/... / ClearOnly/...         -> the game's own scene three seconds into level 40
//                                            (column, ball, sky, HUD), held still at time scale 0
//                                            but for the ball, nudged each frame as it moves in play,
//                                            with the plain or the full light, the 3D scene at
//                                            full or half size
//   LightCost/...                         -> the same level, plain and full light in alternate
//                                            frames: their ratio, frame by frame
// Each reports draw calls per frame as a counter. Compare the ratios, not the absolute times; run
// with --benchmark_enable_random_interleaving=true so that a level frame and a clear-only frame
// meet the same load, and fix llvmpipe's threads with LP_NUM_THREADS (scripts/bench does both).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/subsystems.h"
#include "core/ball.h"
#include "core/game_layers.h"
#include "core/level.h"
#include "core/zellik.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/demo_scene.h"
#include "platform/render/render.h"
#include "platform/scene/layers.h"
#include "platform/services/prefs.h"
#include "platform/services/random.h"
#include "autoplay/autoplay_run.h"
#include "content/game_scene.h"

namespace {

using namespace zk;

// SDL's offscreen driver needs no display; keep the user's choice when one is set.
void useOffscreenVideo() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }

// everyFrame runs before each frame (set-up frames included).
void runFrames(benchmark::State& state, Engine& engine, GLRenderer& r, const std::function<void()>& everyFrame = {}) {
    if (!r.ok()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (int i = 0; i < 3; ++i) {  // uploads and first-use costs out of the measurement
        if (everyFrame) everyFrame();
        engine.frame();
    }
    r.finish();
    for (auto _ : state) {
        if (everyFrame) everyFrame();
        engine.frame();
        // Waits for the GPU (or llvmpipe) to finish the frame, as presenting it would.
        r.finish();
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
        Extensions::setLayer(&root, Layers::UI, false);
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

// The game as it is played, on the GL renderer instead of the null one; the autoplayer climbs
// for three seconds, then time stops so every measured frame draws the same picture. The climb
// is drawn at a quarter of the view's size (the measured frames are not), so that setting up
// costs little next to the measurement. `measure` gets the engine, the renderer and the ball's
// mesh object once the level is held still.
void atLevelForty(int width, int height, float share,
                  const std::function<void(Engine&, GLRenderer&, GameObject& ballMesh)>& measure) {
    useOffscreenVideo();
    Prefs::setInstance(Prefs::inMemory());
    Random::global().initState(12345);
    {
        Engine engine({true, 1.0 / 60.0});
        // installSubsystems(engine, true) with the GL renderer in place of the null one.
        PhysicsWorld& physics = engine.addSubsystem<PhysicsWorld>();
        physics.setGravity(Vec3(0, -9.81f, 0));
        for (int l = 0; l < kLayerCount; ++l) {
            physics.setLayerCollision(GameLayers::Ghost, l, false);
            physics.setLayerCollision(Layers::UI, l, false);
        }
        engine.addSubsystem<AudioSystem>(AudioSystem::Backend::Null);
        auto& r = engine.addSubsystem<GLRenderer>(width, height);
        r.setRenderScale({false, RenderScale::kMinShare});
        GameScene gs = buildGameScene(engine);
        addAutoplayer(engine, gs);
        engine.frame();
        gs.zellik->playClicked(40);
        for (int i = 0; i < 60 * 60 && (gs.level->number != 40 || gs.ball->body->isKinematic()); ++i) engine.frame();
        engine.runFrames(180);
        Time::setTimeScale(0);
        r.setRenderScale({false, share});
        measure(engine, r, *gs.ball->mesh);
    }
    Prefs::setInstance(nullptr);
}

// In play the ball moves every frame; so does it here, nudged by a hundredth of a millimetre
// round three places, so the picture stays the same while the shadows are worked out for a ball
// that has moved, as in play.
struct BallNudge {
    GameObject& mesh;
    Vec3 at = mesh.localPosition();
    int step = 0;
    void operator()() {
        step = (step + 1) % 3;
        mesh.setLocalPosition(at + Vec3(1e-5f * float(step), 0, 0));
    }
};

void GameLevel(benchmark::State& state, int width, int height, bool fullLight, float share, bool shadows = true) {
    atLevelForty(width, height, share, [&](Engine& engine, GLRenderer& r, GameObject& ballMesh) {
        r.setLighting(fullLight, shadows);
        BallNudge nudge{ballMesh};
        runFrames(state, engine, r, [&] { nudge(); });
        state.counters["sceneWidth"] = r.sceneWidth();
        state.counters["sceneHeight"] = r.sceneHeight();
    });
}

// What the light and effects cost, frame by frame: the same held level drawn with the plain light
// and with the full light in turn, plain, full, full, plain, so each kind follows each kind as
// often. A change of load on a shared machine lasts far longer than a frame, so it falls on both
// lights alike; the counter `fullOverPlain` is the median over the groups of four of the full
// frames' time over the plain frames'. The manual time is the group's.
void LightCost(benchmark::State& state, int width, int height) {
    atLevelForty(width, height, 1.0f, [&](Engine& engine, GLRenderer& r, GameObject& ballMesh) {
        if (!r.ok()) {
            state.SkipWithError("no OpenGL context");
            return;
        }
        BallNudge nudge{ballMesh};
        using Clock = std::chrono::steady_clock;
        auto frame = [&](bool full) {
            r.setLighting(full, true);
            nudge();
            const auto t0 = Clock::now();
            engine.frame();
            r.finish();
            return std::chrono::duration<double>(Clock::now() - t0).count();
        };
        for (int i = 0; i < 4; ++i) frame(i % 2 == 1);  // both lights' programs built and used once
        std::vector<double> ratios;
        ratios.reserve(size_t(state.max_iterations));
        double plain = 0, full = 0;
        for (auto _ : state) {
            const double p1 = frame(false), f1 = frame(true), f2 = frame(true), p2 = frame(false);
            plain += p1 + p2;
            full += f1 + f2;
            ratios.push_back((f1 + f2) / (p1 + p2));
            state.SetIterationTime(p1 + f1 + f2 + p2);
        }
        std::sort(ratios.begin(), ratios.end());
        const size_t n = ratios.size();
        state.counters["fullOverPlain"] = n ? (n % 2 ? ratios[n / 2] : 0.5 * (ratios[n / 2 - 1] + ratios[n / 2])) : 0.0;
        const double frames = 2.0 * double(std::max<size_t>(n, 1));
        state.counters["plainMs"] = 1000 * plain / frames;
        state.counters["fullMs"] = 1000 * full / frames;
    });
}

void ClearOnly(benchmark::State& state, int width, int height) {
    useOffscreenVideo();
    Engine engine;
    auto& r = engine.addSubsystem<GLRenderer>(width, height);
    engine.scene().create("Camera").addComponent<Camera>();
    runFrames(state, engine, r);
}

// The frame before the light (plain) and with it (full), at the default window and at a phone's
// 1080 x 1920 with the 3D scene drawn at full size and at half size per side. Fixed iteration
// counts: each run builds its own game, and with interleaved repetitions every repetition is a
// run of its own.
BENCHMARK_CAPTURE(ClearOnly, 540x960, 540, 960)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);
BENCHMARK_CAPTURE(ClearOnly, 1080x1920, 1080, 1920)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);
BENCHMARK_CAPTURE(GameLevel, plain_540x960, 540, 960, false, 1.0f)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK_CAPTURE(GameLevel, full_540x960, 540, 960, true, 1.0f)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK_CAPTURE(GameLevel, full_without_shadows_540x960, 540, 960, true, 1.0f, false)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK_CAPTURE(GameLevel, plain_1080x1920, 1080, 1920, false, 1.0f)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK_CAPTURE(GameLevel, full_1080x1920, 1080, 1920, true, 1.0f)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK_CAPTURE(GameLevel, plain_1080x1920_scene540x960, 1080, 1920, false, 0.5f)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK_CAPTURE(GameLevel, full_1080x1920_scene540x960, 1080, 1920, true, 0.5f)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK_CAPTURE(LightCost, 540x960, 540, 960)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(25);
BENCHMARK_CAPTURE(LightCost, 1080x1920, 1080, 1920)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);

}  // namespace

BENCHMARK_MAIN();
