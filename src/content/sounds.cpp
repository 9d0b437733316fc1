#include "content/sounds.h"

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace zk {
namespace {

float midi(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

constexpr float kMenuLoopSeconds = 8.0f;
constexpr float kEndLoopSeconds = 4.0f;
std::shared_ptr<AudioClip> menuLoop() {
    // A calm arpeggio over four chords, 8 s, looped in the menu.
    const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {52, 55, 59}};
    std::vector<Synth::Note> notes;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 8; ++i) {
            const int n = chords[c][i % 3] + (i >= 3 && i < 6 ? 12 : 0);
            notes.push_back({midi(n), c * 2.0f + i * 0.25f, 0.22f, i == 0 ? 1.0f : 0.7f});
        }
    auto lead = Synth::sequence(notes, Synth::Wave::Triangle, {0.01f, 0.08f, 0.5f, 0.15f}, 0.22f, kMenuLoopSeconds);
    std::vector<Synth::Note> bass;
    for (int c = 0; c < 4; ++c) bass.push_back({midi(chords[c][0] - 12), c * 2.0f, 1.8f, 1});
    auto low = Synth::sequence(bass, Synth::Wave::Sine, {0.02f, 0.3f, 0.6f, 0.3f}, 0.25f, kMenuLoopSeconds);
    auto m = Synth::mix({lead, low}, {0, 0});
    m->name = "menu-loop";
    return m;
}

std::shared_ptr<AudioClip> levelLoop() {
    // A bright fanfare-like loop for the end-of-level screen, 4 s.
    const int line[] = {72, 76, 79, 84, 79, 76, 77, 81, 84, 81, 79, 76, 74, 77, 79, 83};
    std::vector<Synth::Note> notes;
    for (int i = 0; i < 16; ++i) notes.push_back({midi(line[i]), i * 0.25f, 0.2f, 1});
    auto lead = Synth::sequence(notes, Synth::Wave::Square, {0.005f, 0.05f, 0.4f, 0.08f}, 0.12f, kEndLoopSeconds);
    std::vector<Synth::Note> bass = {{midi(48), 0, 0.9f, 1}, {midi(53), 1, 0.9f, 1},
                                     {midi(55), 2, 0.9f, 1}, {midi(55), 3, 0.9f, 1}};
    auto low = Synth::sequence(bass, Synth::Wave::Triangle, {0.01f, 0.1f, 0.7f, 0.1f}, 0.3f, kEndLoopSeconds);
    auto m = Synth::mix({lead, low}, {0, 0});
    m->name = "level-loop";
    return m;
}

// A level's loop: four bars of four beats over four chords, a bass on the beats, an arpeggio in
// eighths and a soft hat on the off-beats. The zones differ in tempo, key, mode and lead sound.
struct LoopStyle {
    float bpm;
    int chords[4][3];  // midi notes, root first
    Synth::Wave lead;
    int arp[8];        // chord tone (0..2, +3 an octave up) of each eighth
    float leadGain;
};

float loopSeconds(const LoopStyle& st) { return 16.0f * 60.0f / st.bpm; }

std::shared_ptr<AudioClip> zoneLoop(const LoopStyle& st, uint32_t seed) {
    const float beat = 60.0f / st.bpm;
    const float total = loopSeconds(st);
    std::vector<Synth::Note> lead, bass;
    for (int bar = 0; bar < 4; ++bar) {
        const int* ch = st.chords[bar];
        for (int e = 0; e < 8; ++e) {
            const int k = st.arp[e];
            const int n = ch[k % 3] + (k >= 3 ? 12 : 0) + 12;
            lead.push_back({midi(n), (bar * 8 + e) * beat * 0.5f, beat * 0.42f, e % 2 == 0 ? 1.0f : 0.75f});
        }
        for (int b = 0; b < 4; ++b)
            bass.push_back({midi(ch[0] - 12 + (b == 3 ? 7 : 0)), (bar * 4 + b) * beat, beat * 0.8f, b == 0 ? 1.0f : 0.8f});
    }
    auto hi = Synth::sequence(lead, st.lead, {0.004f, 0.06f, 0.45f, 0.06f}, st.leadGain, total);
    auto low = Synth::sequence(bass, Synth::Wave::Triangle, {0.006f, 0.1f, 0.6f, 0.08f}, 0.26f, total);
    std::vector<std::shared_ptr<AudioClip>> parts{hi, low};
    std::vector<float> at{0, 0};
    for (int i = 0; i < 16; ++i) {
        parts.push_back(Synth::noiseBurst(0.05f, 7000, {0.001f, 0.02f, 0.2f, 0.02f}, i % 4 == 2 ? 0.1f : 0.06f,
                                          seed + static_cast<uint32_t>(i)));
        at.push_back((static_cast<float>(i) + 0.5f) * beat);
    }
    auto m = Synth::mix(parts, at);
    // The hats of the last beat may ring past the bar: the loop is exactly four bars.
    m->samples.resize(static_cast<size_t>(std::lround(total * static_cast<float>(m->sampleRate))), 0.f);
    return m;
}

const LoopStyle kZoneStyles[] = {
    // Bright and steady: C major, square lead.
    {112, {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}, Synth::Wave::Square, {0, 1, 2, 3, 2, 1, 0, 1}, 0.07f},
    // Minor and driving: A minor, triangle lead, a little faster.
    {124, {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}}, Synth::Wave::Triangle, {0, 2, 3, 2, 1, 2, 3, 4}, 0.16f},
    // Airy and quick: D mixolydian, sine lead.
    {132, {{62, 66, 69}, {60, 64, 67}, {55, 59, 62}, {62, 66, 69}}, Synth::Wave::Sine, {0, 3, 1, 4, 2, 3, 1, 2}, 0.2f},
};

// A music loop as a deferred clip: declared length now, samples from `make` on first use.
template <class Make>
std::shared_ptr<AudioClip> deferredMusic(const char* name, float seconds, Make make) {
    return AudioClip::deferred(name, seconds, Synth::kSampleRate, [make] { return make()->samples; });
}

// An effect as a deferred clip: `seconds` is its length as `make` renders it (a test holds the
// two together), so the silent backend keeps its time without rendering it.
template <class Make>
std::shared_ptr<AudioClip> fx(const char* name, float seconds, Make make) {
    return AudioClip::deferred(name, seconds, Synth::kSampleRate, [make] { return make()->samples; });
}

GameSounds build() {
    using Synth::Envelope;
    using Synth::Wave;
    GameSounds s;
    s.tap = fx("tap", 0.05f, [] { return Synth::tone(1320, 0.05f, Wave::Triangle, {0.001f, 0.03f, 0.2f, 0.02f}, 0.5f); });
    s.blop = fx("blop", 0.16f, [] { return Synth::sweep(520, 180, 0.16f, Wave::Sine, {0.002f, 0.08f, 0.4f, 0.05f}, 0.6f); });
    s.menuLoop = deferredMusic("menu-loop", kMenuLoopSeconds, menuLoop);
    s.levelLoop = deferredMusic("level-loop", kEndLoopSeconds, levelLoop);
    for (size_t i = 0; i < std::size(kZoneStyles); ++i) {
        const LoopStyle& st = kZoneStyles[i];
        s.zoneLoops.push_back(AudioClip::deferred("zone-loop-" + std::to_string(i), loopSeconds(st), Synth::kSampleRate,
                                                  [i] { return renderZoneLoop(i); }));
    }
    for (int i = 0; i < 3; ++i)
        s.whip[i] = fx("whip", 0.16f + 0.03f * static_cast<float>(i), [i] {
            return Synth::noiseBurst(0.16f + 0.03f * static_cast<float>(i), 1800.0f + 900.0f * static_cast<float>(i),
                                     {0.02f, 0.08f, 0.3f, 0.06f}, 0.45f, static_cast<uint32_t>(11 + i));
        });
    // The loud ones keep their parts' sum under full scale: a mixed clip must not clip itself.
    s.bam = fx("bam", 0.35f, [] {
        return Synth::mix({Synth::sweep(160, 45, 0.35f, Wave::Sine, {0.002f, 0.2f, 0.3f, 0.1f}, 0.7f),
                           Synth::noiseBurst(0.2f, 900, {0.001f, 0.1f, 0.2f, 0.08f}, 0.35f, 5)},
                          {0, 0});
    });
    s.sign = fx("sign", 0.18f, [] { return Synth::sweep(330, 880, 0.18f, Wave::Sine, {0.002f, 0.09f, 0.5f, 0.06f}, 0.55f); });
    s.signDown = fx("signDown", 0.2f, [] { return Synth::sweep(700, 220, 0.2f, Wave::Triangle, {0.002f, 0.09f, 0.5f, 0.06f}, 0.5f); });
    s.stopper = fx("stopper", 0.18f, [] {
        return Synth::mix({Synth::tone(110, 0.18f, Wave::Square, {0.001f, 0.06f, 0.2f, 0.08f}, 0.35f),
                           Synth::noiseBurst(0.08f, 600, {0.001f, 0.04f, 0.1f, 0.03f}, 0.5f, 7)},
                          {0, 0});
    });
    s.wall = fx("wall", 0.25f, [] { return Synth::sweep(220, 70, 0.25f, Wave::Saw, {0.001f, 0.1f, 0.3f, 0.1f}, 0.35f); });
    s.jelly = fx("jelly", 0.3f, [] { return Synth::sweep(180, 620, 0.3f, Wave::Sine, {0.005f, 0.15f, 0.5f, 0.1f}, 0.6f); });
    s.tubeA = fx("tubeA", 0.51f, [] {
        return Synth::sequence({{midi(84), 0, 0.12f, 1}, {midi(88), 0.08f, 0.12f, 1}, {midi(91), 0.16f, 0.35f, 1}},
                               Wave::Triangle, {0.002f, 0.1f, 0.5f, 0.2f}, 0.35f);
    });
    s.tubeB = fx("tubeB", 0.5f, [] { return Synth::noiseBurst(0.5f, 3500, {0.05f, 0.2f, 0.3f, 0.2f}, 0.3f, 9); });
    s.firework = fx("firework", 0.75f, [] {
        return Synth::mix({Synth::sweep(300, 1400, 0.35f, Wave::Sine, {0.01f, 0.2f, 0.3f, 0.1f}, 0.25f),
                           Synth::noiseBurst(0.45f, 5000, {0.002f, 0.25f, 0.2f, 0.2f}, 0.5f, 13)},
                          {0, 0.3f});
    });
    s.arrowLand = fx("arrowLand", 0.08f, [] { return Synth::tone(1760, 0.08f, Wave::Sine, {0.001f, 0.04f, 0.3f, 0.03f}, 0.4f); });
    // A bright metallic tick, short enough for ten a second.
    s.clink = fx("clink", 0.07f, [] {
        return Synth::mix({Synth::tone(2637, 0.07f, Wave::Sine, {0.001f, 0.02f, 0.25f, 0.04f}, 0.35f),
                           Synth::tone(3951, 0.05f, Wave::Triangle, {0.001f, 0.015f, 0.2f, 0.03f}, 0.15f)},
                          {0, 0});
    });
    s.praise = fx("praise", 0.51f, [] {
        return Synth::sequence({{midi(72), 0, 0.1f, 1}, {midi(76), 0.07f, 0.1f, 1}, {midi(79), 0.14f, 0.1f, 1},
                                {midi(84), 0.21f, 0.3f, 1}},
                               Wave::Square, {0.002f, 0.05f, 0.5f, 0.1f}, 0.2f);
    });
    // A wooden bonk with a click of the head on top.
    s.hammer = fx("hammer", 0.16f, [] {
        return Synth::mix({Synth::sweep(420, 140, 0.16f, Wave::Triangle, {0.001f, 0.06f, 0.3f, 0.06f}, 0.6f),
                           Synth::noiseBurst(0.05f, 2500, {0.001f, 0.02f, 0.1f, 0.02f}, 0.4f, 17)},
                          {0, 0});
    });
    // The engine's roar, looped for as long as it flies.
    s.turbine = fx("turbine", 2.0f, [] {
        return Synth::mix({Synth::noiseBurst(2.0f, 1400, {0.02f, 0.1f, 0.9f, 0.02f}, 0.3f, 19),
                           Synth::tone(95, 2.0f, Wave::Saw, {0.02f, 0.1f, 0.8f, 0.02f}, 0.12f)},
                          {0, 0});
    });
    s.blast = fx("blast", 0.6f, [] {
        return Synth::mix({Synth::sweep(140, 35, 0.6f, Wave::Sine, {0.001f, 0.3f, 0.3f, 0.2f}, 0.7f),
                           Synth::noiseBurst(0.55f, 1800, {0.001f, 0.25f, 0.2f, 0.2f}, 0.4f, 23)},
                          {0, 0});
    });
    s.cannonClick = fx("cannonClick", 0.05f, [] {
        return Synth::mix({Synth::noiseBurst(0.05f, 6000, {0.001f, 0.02f, 0.1f, 0.02f}, 0.5f, 17),
                           Synth::tone(2400, 0.04f, Wave::Square, {0.001f, 0.02f, 0.1f, 0.01f}, 0.2f)},
                          {0, 0.01f});
    });
    s.cannonBam = fx("cannonBam", 0.5f, [] {
        return Synth::mix({Synth::sweep(120, 35, 0.5f, Wave::Sine, {0.001f, 0.25f, 0.3f, 0.15f}, 0.72f),
                           Synth::noiseBurst(0.45f, 1400, {0.001f, 0.15f, 0.25f, 0.2f}, 0.45f, 19)},
                          {0, 0});
    });
    // Boings: a sweep up with a wobble of square tone behind it, three sizes of spring.
    for (int i = 0; i < 3; ++i) {
        const float f = 150.0f + 60.0f * static_cast<float>(i);
        s.boing[i] = fx("boing", 0.28f, [f] {
            return Synth::mix({Synth::sweep(f, f * 3.2f, 0.28f, Wave::Sine, {0.002f, 0.12f, 0.5f, 0.1f}, 0.6f),
                               Synth::sweep(f * 0.5f, f * 1.4f, 0.2f, Wave::Triangle, {0.002f, 0.1f, 0.3f, 0.08f}, 0.25f)},
                              {0, 0.02f});
        });
    }
    s.fan = fx("fan", 0.6f, [] {
        return Synth::mix({Synth::noiseBurst(0.6f, 700, {0.08f, 0.2f, 0.6f, 0.25f}, 0.4f, 17),
                           Synth::sweep(90, 140, 0.6f, Wave::Sine, {0.05f, 0.2f, 0.5f, 0.2f}, 0.25f)},
                          {0, 0});
    });
    return s;
}

}  // namespace

std::vector<float> renderZoneLoop(size_t i) {
    const size_t k = i % std::size(kZoneStyles);
    return zoneLoop(kZoneStyles[k], 101 + 31 * static_cast<uint32_t>(k))->samples;
}

const GameSounds& gameSounds() {
    static const GameSounds s = build();
    return s;
}

std::vector<std::shared_ptr<AudioClip>> GameSounds::effects() const {
    std::vector<std::shared_ptr<AudioClip>> v{tap, blop, bam, sign, signDown, stopper, wall, jelly, tubeA, tubeB,
                                              firework, arrowLand, praise, hammer, turbine, blast, cannonClick,
                                              cannonBam, fan, clink};
    for (const auto& c : whip) v.push_back(c);
    for (const auto& c : boing) v.push_back(c);
    return v;
}

void prepareEffects() {
    for (const auto& c : gameSounds().effects()) c->prepare();
}

}  // namespace zk
