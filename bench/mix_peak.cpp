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

struct Recording {
    float peak = 0;
    long clipped = 0;
    double seconds = 0;
    bool completed = false;
    bool recorded = false;
};

// Plays the menu and levels 4 to 6 with their end screens, with the effects group muted or not.
Recording record(bool effectsMuted) {
    Recording out;
    Prefs::setInstance(Prefs::inMemory());
    Random::global().initState(4242);
    auto engine = std::make_unique<Engine>(EngineOptions{true, 1.0 / 60.0});
    engine->input().setScreenSize(1080, 1920);
    installSubsystems(*engine, true, nullptr, true);
    AudioSystem* audio = engine->subsystem<AudioSystem>();
    if (audio && audio->backend() == AudioSystem::Backend::Loopback) {
        out.recorded = true;
        Recorder& rec = engine->addSubsystem<Recorder>(*audio);
        GameScene gs = buildGameScene(*engine);
        if (effectsMuted) AudioMixer::main().setFloat("effects", AudioMixer::kMinDb);
        addAutoplayer(*engine, gs);
        engine->runFor(3.0);  // the menu and its music
        // After each level, its end screen for a while: the end loop and the fireworks.
        out.completed = autoplayLevels(*engine, gs, 4, 6, [&](const LevelRun&) { engine->runFor(2.5); });
        out.peak = rec.peak;
        out.clipped = rec.clipped;
        out.seconds = rec.seconds;
    }
    engine.reset();
    Prefs::setInstance(nullptr);
    return out;
}

double dbfs(float x) { return x > 0 ? 20.0 * std::log10(double(x)) : -200.0; }

void BM_MixPeak(benchmark::State& state) {
    Recording all, music;
    for (auto _ : state) {
        all = record(false);
        music = record(true);
        if (!all.recorded) {
            state.SkipWithError("no OpenAL loopback device");
            return;
        }
    }
    state.counters["peak"] = all.peak;
    state.counters["peakDbfs"] = dbfs(all.peak);
    state.counters["clipped"] = double(all.clipped);
    // The music alone (effects muted): the bed every effect sits on.
    state.counters["musicPeakDbfs"] = dbfs(music.peak);
    state.counters["heardSeconds"] = all.seconds;
    state.counters["notCompleted"] = double(!all.completed) + double(!music.completed);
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
