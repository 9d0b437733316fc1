#include <gtest/gtest.h>

#include <functional>

#include "platform/audio/audio.h"
#include "measure.h"
#include "platform/services/random.h"

namespace zk {
namespace {

using Synth::Wave;
using test::peak;
using test::rms;
using test::zeroCrossings;

constexpr int kRate = Synth::kSampleRate;
const Synth::Envelope kFlat{0, 0, 1, 0};  // full level from the first sample to the last

TEST(Synth, SameCallGivesSameSamples) {
    const std::vector<std::pair<const char*, std::function<std::shared_ptr<AudioClip>()>>> makers = {
        {"sine", [] { return Synth::tone(440, 0.2f); }},
        {"noise wave", [] { return Synth::tone(300, 0.2f, Wave::Noise); }},
        {"sweep", [] { return Synth::sweep(200, 900, 0.3f, Wave::Saw); }},
        {"burst", [] { return Synth::noiseBurst(0.3f, 1200); }},
        {"sequence", [] { return Synth::sequence({{440, 0, 0.1f}, {660, 0.1f, 0.1f}}, Wave::Noise); }},
        {"mix", [] {
             return Synth::mix({Synth::noiseBurst(0.1f, 800), Synth::tone(220, 0.1f)}, {0, 0.05f});
         }},
    };
    for (auto& [name, make] : makers) {
        SCOPED_TRACE(name);
        auto a = make();
        auto b = make();
        ASSERT_FALSE(a->samples.empty());
        EXPECT_EQ(a->samples, b->samples);
    }
}

TEST(Synth, NoiseDependsOnSeedOnly) {
    EXPECT_NE(Synth::noiseBurst(0.1f, 2000, {}, 0.5f, 1)->samples,
              Synth::noiseBurst(0.1f, 2000, {}, 0.5f, 2)->samples);
    // The game's generator is neither read nor moved by synthesis.
    Random::global().initState(77);
    const auto before = Random::global().state();
    Synth::noiseBurst(0.1f, 2000);
    Synth::tone(200, 0.1f, Wave::Noise);
    EXPECT_EQ(Random::global().state(), before);
}

TEST(Synth, EveryWaveHasTheFrequencyAsked) {
    // A periodic wave crosses zero twice per cycle.
    for (Wave w : {Wave::Sine, Wave::Square, Wave::Triangle, Wave::Saw}) {
        SCOPED_TRACE(static_cast<int>(w));
        for (float f : {110.f, 440.f, 1000.f}) {
            auto c = Synth::tone(f, 1.0f, w, kFlat);
            EXPECT_EQ(c->sampleRate, kRate);
            EXPECT_EQ(c->samples.size(), static_cast<size_t>(kRate));
            EXPECT_FLOAT_EQ(c->length(), 1.0f);
            EXPECT_NEAR(zeroCrossings(c->samples), 2 * f, 2) << f;
        }
    }
}

TEST(Synth, EnvelopeShapesTheLevel) {
    const Synth::Envelope e{0.1f, 0.1f, 0.5f, 0.2f};
    const float gain = 0.8f;
    auto c = Synth::tone(440, 1.0f, Wave::Square, e, gain);
    const auto& s = c->samples;
    auto at = [&](double t) { return static_cast<size_t>(t * kRate); };
    // Attack: rises from silence to full gain at its end.
    EXPECT_LT(peak(s, 0, at(0.01)), 0.1f * gain);
    EXPECT_NEAR(peak(s, at(0.09), at(0.1)), gain, 0.02f);
    // Sustain: held at half the gain.
    EXPECT_NEAR(peak(s, at(0.3), at(0.7)), 0.5f * gain, 1e-3f);
    EXPECT_NEAR(rms(s, at(0.3), at(0.7)), 0.5f * gain, 1e-3f);
    // Release: fades to nothing at the end of the clip.
    EXPECT_NEAR(peak(s, at(0.8), at(0.81)), 0.5f * gain, 0.01f);
    EXPECT_LT(peak(s, s.size() - 50, s.size()), 0.01f);
    EXPECT_LE(peak(s), gain + 1e-6f);
}

TEST(Synth, EnvelopeLongerThanTheClipIsShrunk) {
    // 0.3 s of envelope phases in a 0.1 s clip: still starts and ends silent and reaches full level.
    auto c = Synth::tone(440, 0.1f, Wave::Square, {0.1f, 0.1f, 0.5f, 0.1f}, 1.0f);
    EXPECT_LT(std::abs(c->samples.front()), 0.01f);
    EXPECT_LT(std::abs(c->samples.back()), 0.01f);
    EXPECT_NEAR(peak(c->samples), 1.0f, 0.02f);
}

TEST(Synth, SweepGlidesBetweenItsFrequencies) {
    const size_t tenth = kRate / 10;
    auto up = Synth::sweep(200, 800, 1.0f, Wave::Sine, kFlat);
    auto down = Synth::sweep(800, 200, 1.0f, Wave::Sine, kFlat);
    ASSERT_EQ(up->samples.size(), static_cast<size_t>(kRate));
    const int upStart = zeroCrossings(up->samples, 0, tenth);
    const int upEnd = zeroCrossings(up->samples, up->samples.size() - tenth);
    // Even in pitch: the mean frequency of the first tenth is about 215 Hz, of the last about 747 Hz.
    EXPECT_NEAR(upStart, 2 * 215 / 10, 3);
    EXPECT_NEAR(upEnd, 2 * 747 / 10, 3);
    EXPECT_NEAR(zeroCrossings(down->samples, 0, tenth), upEnd, 3);
    EXPECT_NEAR(zeroCrossings(down->samples, down->samples.size() - tenth), upStart, 3);
    // Halfway through an even glide from 200 to 800 the pitch is 400 Hz, not the linear 500.
    EXPECT_NEAR(zeroCrossings(up->samples, kRate / 2 - kRate / 40, kRate / 2 + kRate / 40), 2 * 400 / 20, 2);
}

TEST(Synth, LowpassDarkensNoise) {
    auto dark = Synth::noiseBurst(0.5f, 300, kFlat, 0.5f);
    auto bright = Synth::noiseBurst(0.5f, 8000, kFlat, 0.5f);
    EXPECT_LT(zeroCrossings(dark->samples) * 4, zeroCrossings(bright->samples));
    // The gain sets the peak whatever the cutoff.
    EXPECT_NEAR(peak(dark->samples), 0.5f, 1e-4f);
    EXPECT_NEAR(peak(bright->samples), 0.5f, 1e-4f);
}

TEST(Synth, MixPlacesPartsAtTheirOffsets) {
    auto a = Synth::tone(440, 0.1f, Wave::Square, kFlat, 0.3f);
    auto m = Synth::mix({a, a}, {0, 0.2f});
    ASSERT_EQ(m->samples.size(), static_cast<size_t>(0.3 * kRate));
    EXPECT_NEAR(peak(m->samples, 0, kRate / 10), 0.3f, 1e-6f);
    EXPECT_EQ(peak(m->samples, kRate / 10 + 1, 2 * kRate / 10 - 1), 0.f);
    EXPECT_NEAR(peak(m->samples, 2 * kRate / 10), 0.3f, 1e-6f);

    // Overlapping parts add up and are clamped; a missing offset is 0.
    auto loud = Synth::tone(440, 0.1f, Wave::Square, kFlat, 0.8f);
    auto sum = Synth::mix({loud, loud}, {});
    EXPECT_EQ(sum->samples.size(), loud->samples.size());
    EXPECT_FLOAT_EQ(peak(sum->samples), 1.0f);

    // A part at half the rate lasts as long after resampling, at the same pitch.
    auto slow = std::make_shared<AudioClip>();
    slow->sampleRate = kRate / 2;
    slow->samples = Synth::tone(220, 0.4f, Wave::Sine, kFlat)->samples;  // read at half rate: 110 Hz, 0.8 s
    auto resampled = Synth::mix({Synth::tone(440, 0.1f), slow}, {});
    EXPECT_EQ(resampled->sampleRate, kRate);
    EXPECT_NEAR(resampled->length(), 0.8f, 1e-3f);
    EXPECT_NEAR(zeroCrossings(resampled->samples, kRate / 5, kRate / 5 + kRate / 2), 110, 2);
}

TEST(Synth, SequencePlaysNotesAndRests) {
    auto c = Synth::sequence({{440, 0, 0.2f}, {0, 0.2f, 0.3f}, {880, 0.5f, 0.2f, 0.5f}}, Wave::Sine, kFlat, 0.6f, 1.0f);
    ASSERT_EQ(c->samples.size(), static_cast<size_t>(kRate));
    auto at = [](double t) { return static_cast<size_t>(t * kRate); };
    EXPECT_NEAR(zeroCrossings(c->samples, at(0), at(0.2)), 2 * 440 / 5, 2);
    EXPECT_NEAR(peak(c->samples, at(0), at(0.2)), 0.6f, 1e-3f);
    EXPECT_EQ(peak(c->samples, at(0.2) + 1, at(0.5) - 1), 0.f);  // the rest
    EXPECT_NEAR(zeroCrossings(c->samples, at(0.5), at(0.7)), 2 * 880 / 5, 2);
    EXPECT_NEAR(peak(c->samples, at(0.5), at(0.7)), 0.3f, 1e-3f);  // note gain 0.5
    EXPECT_EQ(peak(c->samples, at(0.7) + 1, at(1.0)), 0.f);       // trailing rest up to totalSeconds
    // Without totalSeconds the clip ends with its last note.
    auto shortClip = Synth::sequence({{440, 0.1f, 0.2f}});
    EXPECT_NEAR(shortClip->length(), 0.3f, 1e-4f);
}

TEST(Synth, BadLengthsGiveEmptyClips) {
    for (float s : {0.f, -1.f, std::nanf("")}) {
        EXPECT_TRUE(Synth::tone(440, s)->samples.empty()) << s;
        EXPECT_TRUE(Synth::sweep(440, 880, s)->samples.empty()) << s;
        EXPECT_TRUE(Synth::noiseBurst(s, 500)->samples.empty()) << s;
    }
    EXPECT_TRUE(Synth::mix({nullptr}, {1})->samples.empty());
    // A frequency that is not a number gives silence, not garbage.
    auto c = Synth::tone(std::nanf(""), 0.1f);
    ASSERT_FALSE(c->samples.empty());
    EXPECT_EQ(peak(c->samples), 0.f);
}

}  // namespace
}  // namespace zk
