// The game's sound as a player hears it, recorded through OpenAL Soft's loopback device:
//   MixPeak      the menu, then levels 4 to 6 autoplayed through their end screens (the zones'
//                music, every effect of the climb, the end loop and the fireworks), mixed frame
//                by frame into memory at 44.1 kHz stereo; counters give the peak sample (linear
//                and dBFS) and the number of samples at or past full scale. No effect may clip:
//                clipped must stay 0.
//   MusicRender  the time one zone loop takes to render on its worker thread (off the main
//                thread and off start-up; what a level's first seconds must hide).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/subsystems.h"
#include "autoplay/autoplay_run.h"
#include "autoplay/autoplayer.h"
#include "content/game_scene.h"
#include "content/sounds.h"
#include "core/level.h"
#include "core/zellik.h"
#include "platform/audio/audio.h"
#include "platform/loop/engine.h"
#include "platform/services/prefs.h"
#include "platform/services/random.h"

namespace {

using namespace zk;

// Renders each frame's share of sound from the loopback device after the audio system has
// applied the frame's voices, and keeps the loudest sample.
class Recorder : public Subsystem {
public:
    explicit Recorder(AudioSystem& audio) : audio_(audio), buffer_(kFrames * AudioSystem::kLoopbackChannels) {}
    void audio() override {
        audio_.render(buffer_.data(), kFrames);
        for (float x : buffer_) {
            const float a = std::abs(x);
            peak = std::max(peak, a);
            clipped += a >= 1.0f;
        }
        seconds += double(kFrames) / AudioSystem::kLoopbackRate;
    }
    float peak = 0;
    long clipped = 0;
    double seconds = 0;

private:
    static constexpr int kFrames = AudioSystem::kLoopbackRate / 60;  // one 1/60 s frame
    AudioSystem& audio_;
    std::vector<float> buffer_;
};

void BM_MixPeak(benchmark::State& state) {
    float peak = 0;
    long clipped = 0, failed = 0;
    double heard = 0;
    for (auto _ : state) {
        Prefs::setInstance(Prefs::inMemory());
        Random::global().initState(4242);
        auto engine = std::make_unique<Engine>(EngineOptions{true, 1.0 / 60.0});
        engine->input().setScreenSize(1080, 1920);
        installSubsystems(*engine, true, nullptr, true);
        AudioSystem* audio = engine->subsystem<AudioSystem>();
        if (!audio || audio->backend() != AudioSystem::Backend::Loopback) {
            state.SkipWithError("no OpenAL loopback device");
            return;
        }
        Recorder& rec = engine->addSubsystem<Recorder>(*audio);
        GameScene gs = buildGameScene(*engine);
        engine->runFor(3.0);  // the menu and its music
        addAutoplayer(*engine, gs);
        // After each level, its end screen for a while: the end loop and the fireworks.
        const bool ok = autoplayLevels(*engine, gs, 4, 6, [&](const LevelRun&) { engine->runFor(2.5); });
        failed += !ok;
        peak = std::max(peak, rec.peak);
        clipped += rec.clipped;
        heard += rec.seconds;
        engine.reset();
        Prefs::setInstance(nullptr);
    }
    state.counters["peak"] = peak;
    state.counters["peakDbfs"] = peak > 0 ? 20.0 * std::log10(double(peak)) : -200.0;
    state.counters["clipped"] = double(clipped);
    state.counters["heardSeconds"] = heard / double(state.iterations());
    state.counters["notCompleted"] = double(failed);
}
BENCHMARK(BM_MixPeak)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MusicRender(benchmark::State& state) {
    size_t i = 0;
    double seconds = 0;
    for (auto _ : state) {
        const std::vector<float> s = renderZoneLoop(i++);
        seconds += double(s.size()) / Synth::kSampleRate;
        benchmark::DoNotOptimize(s.data());
    }
    state.counters["loopSeconds"] = seconds / double(state.iterations());
}
BENCHMARK(BM_MusicRender)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
