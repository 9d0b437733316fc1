// The real game scene, headless, as the player gets it:
//   ColumnSetup    building a 22-block level (two of them blop blocks): time and heap allocations
//   Level40Climb   an autoplayed climb of level 40 from the release to the end tube: CPU time of
//                  one frame (logic and physics steps), simulated seconds per wall second, and
//                  heap allocations per frame once the level runs
//   Level60Climb, Level100Climb   the same for levels 60 and 100
// Heap allocations are counted by the allocation functions below, which every allocation of the
// process goes through (C++ and C, the game's and its libraries').
#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "app/subsystems.h"
#include "autoplay/autoplayer.h"
#include "core/ball.h"
#include "core/block.h"
#include "core/column.h"
#include "core/level.h"
#include "core/zellik.h"
#include "ui/level_gui.h"
#include "platform/loop/engine.h"
#include "platform/physics/physics.h"
#include "platform/services/prefs.h"
#include "platform/services/random.h"
#include "autoplay/autoplay_run.h"
#include "content/game_scene.h"

// ---- counting allocator -----------------------------------------------------------------------
// Every heap allocation of the benchmark's thread is counted, ours and the libraries' alike
// (Bullet, SDL_ttf, HarfBuzz allocate with malloc): the C allocation functions are defined here,
// which puts them ahead of the C library's for the whole process, and pass on to glibc's own.
// operator new goes through malloc.

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
// Per thread: the figure is the frame's own; an audio or driver thread does not count.
thread_local unsigned long long t_allocs = 0;
// ZK_ALLOC_TRACE=FILE writes the call stack of every steady-state allocation of the climb to FILE
// (module+offset lines as backtrace_symbols_fd gives them); tools/alloc_stacks.py groups and names them.
int g_traceFd = -1;
thread_local bool t_tracing = false;
thread_local bool t_inTrace = false;

void traceAlloc() {
    if (t_inTrace) return;
    t_inTrace = true;
    void* frames[32];
    const int n = backtrace(frames, 32);
    backtrace_symbols_fd(frames + 2, n > 2 ? n - 2 : 0, g_traceFd);
    (void)!write(g_traceFd, "--\n", 3);
    t_inTrace = false;
}

inline void counted() {
    ++t_allocs;
    if (t_tracing) traceAlloc();
}

unsigned long long allocCount() { return t_allocs; }

void* countedAlloc(std::size_t n, std::size_t align = 0) {
    if (n == 0) n = 1;
    void* p = nullptr;
    if (align > alignof(std::max_align_t)) {
        if (posix_memalign(&p, align, (n + align - 1) / align * align) != 0) p = nullptr;
    } else {
        p = std::malloc(n);
    }
    return p;
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#error "the allocation counter replaces malloc, which AddressSanitizer owns: build benchmarks without it"
#endif
extern "C" {
void* malloc(size_t n) {
    counted();
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t size) {
    counted();
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t n) {
    counted();
    return __libc_realloc(p, n);
}
void* memalign(size_t align, size_t n) {
    counted();
    return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
    counted();
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
    counted();
    void* p = __libc_memalign(align, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) { __libc_free(p); }
}

void* operator new(std::size_t n) {
    if (void* p = countedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = countedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = countedAlloc(n, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    if (void* p = countedAlloc(n, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return countedAlloc(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return countedAlloc(n, static_cast<std::size_t>(a));
}
// Every allocation above comes from malloc or posix_memalign, so free matches all of them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace zk;

constexpr unsigned kSeed = 12345;
constexpr int kLevel = 40;  // 22 blocks from level 12 on; blops every sixth block from the 12th
// Frames after the release left out of the steady-state allocation figure.
constexpr int kWarmFrames = 120;

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}
double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The game as `zellik --headless` runs it, on an in-memory progress store.
struct Game {
    std::unique_ptr<Engine> engine;
    GameScene gs;
    Autoplayer* autoplayer = nullptr;

    explicit Game(bool withAutoplayer, unsigned seed = kSeed) {
        Prefs::setInstance(Prefs::inMemory());
        Random::global().initState(seed);
        engine = std::make_unique<Engine>(EngineOptions{true, 1.0 / 60.0});
        engine->input().setScreenSize(1080, 1920);
        installSubsystems(*engine, true);
        gs = buildGameScene(*engine);
        if (withAutoplayer) autoplayer = &addAutoplayer(*engine, gs);
        engine->frame();
    }
    ~Game() {
        engine.reset();
        Prefs::setInstance(nullptr);
    }
    bool released() const { return !gs.ball->body->isKinematic(); }
    // Starts level n from the level selector and runs until the ball is released.
    bool playUntilRelease(int n) {
        gs.zellik->playClicked(n);
        for (int i = 0; i < 60 * 60; ++i) {
            if (gs.level->number == n && released()) return true;
            engine->frame();
        }
        return false;
    }
};

void BM_ColumnSetup(benchmark::State& state) {
    Game g(false);
    g.gs.level->gotItPlay(kLevel);
    for (int i = 0; i < 5 && g.gs.column->blocks.empty(); ++i) g.engine->frame();
    Column& col = *g.gs.column;
    if (col.blocks.empty() || col.totalBlocks != 22) {
        state.SkipWithError("level did not build");
        return;
    }
    Scene& scene = g.engine->scene();
    unsigned long long allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Random::global().initState(kSeed);
        col.stopAllSequences();
        scene.flushDestroyed();  // the previous build's blocks
        const unsigned long long before = allocCount();
        state.ResumeTiming();
        col.setup();
        state.PauseTiming();
        allocs += allocCount() - before;
        state.ResumeTiming();
    }
    state.counters["blocks"] = double(col.blocks.size());
    state.counters["allocs"] = benchmark::Counter(double(allocs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ColumnSetup)->Unit(benchmark::kMicrosecond);

// One iteration is one whole climb; the scene is rebuilt (untimed) for each so every climb is
// the same seeded level. The level before it is played first in the same session, as a player
// gets there: pools and caches are warm when the level starts.
void climb(benchmark::State& state, const int levelNo, const unsigned seed) {
    double wall = 0, cpu = 0, scaled = 0;
    long frames = 0, steadyFrames = 0, steadyAllocs = 0, allocFrames = 0, maxAllocs = 0;
    int failed = 0;
    for (auto _ : state) {
        Game g(true, seed);
        bool started = g.playUntilRelease(levelNo - 1);
        for (int i = 0; started && i < 60 * 600; ++i) {
            if (g.gs.level->number == levelNo && g.released()) break;
            g.engine->frame();
        }
        if (!started || g.gs.level->number != levelNo || !g.released()) {
            state.SkipWithError("the level did not start");
            return;
        }
        long n = 0;
        bool completed = false;
        const double t0 = Time::timeExact();
        const double w0 = wallSeconds(), c0 = threadCpuSeconds();
        while (!g.gs.ball->body->isKinematic() && n < 60L * 600) {
            // Traced like counted: the frames after the warm-up while the level runs (the
            // frame that completes it is traced but not counted).
            t_tracing = g_traceFd >= 0 && n >= kWarmFrames && !completed;
            const unsigned long long a0 = allocCount();
            g.engine->frame();
            const long a = long(allocCount() - a0);
            // The frame that reaches the end tube completes the level (progress saved, the end
            // screen shown): the level is no longer running, here or in the frames until the
            // ball is caught.
            completed = completed || !g.gs.level->levelGUI->playing || g.gs.ball->body->isKinematic();
            if (++n > kWarmFrames && !completed) {
                ++steadyFrames;
                steadyAllocs += a;
                allocFrames += a > 0;
                maxAllocs = std::max(maxAllocs, a);
            }
        }
        t_tracing = false;
        const double w = wallSeconds() - w0;
        cpu += threadCpuSeconds() - c0;
        scaled += Time::timeExact() - t0;
        wall += w;
        frames += n;
        failed += !g.gs.ball->body->isKinematic();
        state.SetIterationTime(w);
    }
    const double simSeconds = double(frames) / 60.0;
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["cpuPerFrame_us"] = frames ? 1e6 * cpu / double(frames) : 0;
    state.counters["simPerWall"] = wall > 0 ? simSeconds / wall : 0;
    // The level runs at a time scale above 1: game seconds go faster than frames' real time.
    state.counters["scaledPerWall"] = wall > 0 ? scaled / wall : 0;
    state.counters["allocsPerFrame"] = steadyFrames ? double(steadyAllocs) / double(steadyFrames) : 0;
    state.counters["framesWithAllocs"] = double(allocFrames) / double(state.iterations());
    state.counters["maxAllocsInFrame"] = double(maxAllocs);
    state.counters["notCompleted"] = failed;
}
// From level 40 on every block template is in play and the time scale no longer rises, so the
// same seed would build the same column at 60 and 100: each level has a seed of its own, and
// the three climbs are three different columns.
void BM_Level40Climb(benchmark::State& state) { climb(state, 40, kSeed); }
void BM_Level60Climb(benchmark::State& state) { climb(state, 60, kSeed + 60); }
void BM_Level100Climb(benchmark::State& state) { climb(state, 100, kSeed + 100); }
BENCHMARK(BM_Level40Climb)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Level60Climb)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Level100Climb)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (const char* f = std::getenv("ZK_ALLOC_TRACE")) {
        g_traceFd = open(f, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        void* warm[1];
        backtrace(warm, 1);  // loads the unwinder before the first traced allocation
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_traceFd >= 0) close(g_traceFd);
    return 0;
}
