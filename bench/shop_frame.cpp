// Frame cost of the ball shop on the GL renderer at the game's default window, 540 x 960, on
// Mesa's llvmpipe with two rasteriser threads (LP_NUM_THREADS=2 unless set): the shop open over
// the menu with every stand on its shelf, their balls turning.
//   ShopFrame540/refresh:2   the game's setting: two stand pictures redrawn per frame, in turn
//   ShopFrame540/refresh:0   every stand picture redrawn every frame
//   MenuFrame540             the menu alone, for scale
// Each reports the stand cameras drawn per frame and draw calls as counters.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/subsystems.h"
#include "core/game_layers.h"
#include "core/zellik.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/layers.h"
#include "platform/services/prefs.h"
#include "platform/services/random.h"
#include "content/game_scene.h"
#include "ui/shelfs_3d.h"
#include "ui/shelfs_gui.h"

namespace {

using namespace zk;

void run(benchmark::State& state, bool openShop, int refreshPerFrame) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "2", 0);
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
        auto& r = engine.addSubsystem<GLRenderer>(540, 960);
        if (!r.ok()) {
            state.SkipWithError("no OpenGL context");
            return;
        }
        GameScene gs = buildGameScene(engine);
        GUI3DShelfs& shelves = *gs.shelfsGUI->gui3DShelfs;
        shelves.refreshPerFrame = refreshPerFrame;
        int stands = 0;
        for (auto& l : shelves.lines) stands += static_cast<int>(l->stans.size());
        engine.frame();
        if (openShop) gs.shelfsGUI->show([] {});
        engine.runFrames(10);  // uploads and first-use costs out of the measurement
        Image2D sink;
        r.readPixels(nullptr, sink);
        for (auto _ : state) {
            engine.frame();
            r.readPixels(nullptr, sink);  // waits for the frame to be drawn
            benchmark::DoNotOptimize(sink.rgba.data());
        }
        int live = 0;
        for (auto& l : shelves.lines)
            for (auto& s : l->stans) live += s->cam->isActiveAndEnabled();
        state.counters["stands"] = stands;
        state.counters["standsDrawnPerFrame"] = live;
        state.counters["drawCalls"] = r.drawCallsLastFrame();
    }
    Prefs::setInstance(nullptr);
}

void ShopFrame540(benchmark::State& state) { run(state, true, static_cast<int>(state.range(0))); }
BENCHMARK(ShopFrame540)->ArgName("refresh")->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void MenuFrame540(benchmark::State& state) { run(state, false, 6); }
BENCHMARK(MenuFrame540)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
