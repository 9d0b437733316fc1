// The synthesiser behind every sound of the game: no sample files are shipped.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/audio/audio.h"
#include "platform/services/log.h"
#include "platform/services/random.h"

namespace zk::Synth {
namespace {

// Computes clips sample by sample. tone(), sweep() and sequence() pass a frequency function to
// render(), which multiplies an Osc wave by a Shape envelope and adds the result to the buffer.
// noiseBurst() filters random values itself, and mix() sums finished clips. Levels may pass 1 on
// the way, so each builder ends with clampAll().
constexpr float kMaxSeconds = 600.f;  // refuses absurd lengths from bad data
constexpr double kTwoPi = 2.0 * std::numbers::pi;

size_t frameCount(float seconds, const char* what) {
    // Written as a negation so that NaN, which fails every comparison, also gives 0 frames.
    if (!(seconds > 0)) return 0;
    if (seconds > kMaxSeconds) {
        logLine(std::string("synth: ") + what + " longer than 600 s cut to 600 s");
        seconds = kMaxSeconds;
    }
    return static_cast<size_t>(std::lround(static_cast<double>(seconds) * kSampleRate));
}

// Keeps NaN and infinity out of the arithmetic, where one bad value would spread to every later
// sample.
float safe(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Envelope level at time t of a sound lasting `total` seconds.
struct Shape {
    // Attack, decay and release are in seconds; s is the sustain level, from 0 to 1.
    double a, d, s, r, total;
    Shape(const Envelope& e, double duration) : total(duration) {
        a = std::max(0.0, static_cast<double>(safe(e.attack, 0)));
        d = std::max(0.0, static_cast<double>(safe(e.decay, 0)));
        r = std::max(0.0, static_cast<double>(safe(e.release, 0)));
        s = std::clamp(static_cast<double>(safe(e.sustain, 1)), 0.0, 1.0);
        const double sum = a + d + r;
        // Stages too long for the sound shrink by one common factor, which keeps their
        // proportions. Attack 0.1, decay 0.1 and release 0.2 in a 0.2 s sound add up to 0.4, so k
        // is 0.5 and they become 0.05, 0.05 and 0.1.
        if (sum > total && sum > 0) {
            const double k = total / sum;
            a *= k;
            d *= k;
            r *= k;
        }
    }
    double at(double t) const {
        // A stage of zero length never passes its own comparison, so neither division sees a zero.
        if (t < a) return t / a;
        if (t < a + d) return 1.0 - (1.0 - s) * (t - a) / d;
        if (t < total - r) return s;
        return r > 0 ? s * std::max(0.0, total - t) / r : 0.0;
    }
};

// One oscillator; the phase is in cycles [0, 1). Every wave starts at 0 going up, so a clip
// starts without a click.
class Osc {
public:
    Osc(Wave w, uint32_t seed) : wave_(w), rng_(seed) {}
    // Returns the value at the phase held before the step, so the first call samples phase 0.
    // Accumulating the phase, rather than computing it from time, keeps the wave continuous while
    // the frequency changes.
    float next(double freqHz) {
        const double step = std::max(0.0, freqHz) / kSampleRate;
        const double before = phase_;
        phase_ += step;
        phase_ -= std::floor(phase_);
        // Noise draws a new value twice a cycle, on the wrap and on crossing one half, and holds
        // it in between. With a step of 0.3 the phase runs 0, 0.3, 0.6, 0.9, 0.2, drawing on
        // reaching 0.6 and 0.2. A higher frequency therefore gives finer noise.
        if (wave_ == Wave::Noise && (phase_ < before || (before < 0.5 && phase_ >= 0.5)))
            held_ = rng_.range(-1.f, 1.f);
        return sample(before);
    }

private:
    float sample(double p) const {
        switch (wave_) {
            case Wave::Sine: return static_cast<float>(std::sin(kTwoPi * p));
            case Wave::Square: return p < 0.5 ? 1.f : -1.f;
            case Wave::Triangle:
                // Rises to 1 at a quarter cycle, falls through 0 at one half to -1 at three
                // quarters, then returns to 0.
                return static_cast<float>(p < 0.25 ? 4 * p : p < 0.75 ? 2 - 4 * p : 4 * p - 4);
            // The jump from 1 to -1 sits in mid-cycle, which lets the ramp begin at 0.
            case Wave::Saw: return static_cast<float>(p < 0.5 ? 2 * p : 2 * p - 2);
            case Wave::Noise: return held_;
        }
        return 0.f;
    }
    Wave wave_;
    Random rng_;
    double phase_ = 0;
    float held_ = 0;
};

std::shared_ptr<AudioClip> makeClip(std::string name, size_t n) {
    auto c = std::make_shared<AudioClip>();
    c->sampleRate = kSampleRate;
    c->name = std::move(name);
    c->samples.assign(n, 0.f);
    return c;
}

// Adds to `out` instead of overwriting it, so overlapping notes sum; clamping is left to the
// caller. `freqAt` receives seconds since the start of this sound, not of the buffer.
template <class FreqAt>
void render(std::vector<float>& out, size_t from, size_t n, Wave w, const Envelope& e, float gain,
            uint32_t seed, FreqAt freqAt) {
    Osc osc(w, seed);
    const double total = static_cast<double>(n) / kSampleRate;
    const Shape shape(e, total);
    // The second test cuts off a sound that runs past the end of the buffer.
    for (size_t i = 0; i < n && from + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        out[from + i] += static_cast<float>(osc.next(freqAt(t)) * shape.at(t) * gain);
    }
}

void clampAll(std::vector<float>& v) {
    for (float& x : v) x = std::clamp(x, -1.f, 1.f);
}

}  // namespace

std::shared_ptr<AudioClip> tone(float freqHz, float seconds, Wave w, Envelope e, float gain) {
    const size_t n = frameCount(seconds, "tone");
    auto c = makeClip("tone " + std::to_string(static_cast<int>(safe(freqHz, 0))), n);
    const double f = safe(freqHz, 0);
    // The seed matters only for Wave::Noise; being fixed, it makes equal calls give equal samples.
    render(c->samples, 0, n, w, e, safe(gain, 0), 1, [f](double) { return f; });
    clampAll(c->samples);
    return c;
}

std::shared_ptr<AudioClip> sweep(float fromHz, float toHz, float seconds, Wave w, Envelope e, float gain) {
    const size_t n = frameCount(seconds, "sweep");
    auto c = makeClip("sweep " + std::to_string(static_cast<int>(safe(fromHz, 0))) + "-" +
                          std::to_string(static_cast<int>(safe(toHz, 0))),
                      n);
    const double f0 = safe(fromHz, 0), f1 = safe(toHz, 0);
    const double total = static_cast<double>(n) / kSampleRate;
    // With both ends above zero the pitch moves by equal ratios in equal times: 200 to 800 Hz
    // passes 400 halfway, where a straight line would pass 500. A zero or negative end has no
    // usable ratio, so the straight line is used then.
    const bool even = f0 > 0 && f1 > 0;
    render(c->samples, 0, n, w, e, safe(gain, 0), 1, [=](double t) {
        const double u = total > 0 ? t / total : 0;
        return even ? f0 * std::pow(f1 / f0, u) : f0 + (f1 - f0) * u;
    });
    clampAll(c->samples);
    return c;
}

std::shared_ptr<AudioClip> noiseBurst(float seconds, float lowpassHz, Envelope e, float gain, uint32_t seed) {
    const size_t n = frameCount(seconds, "noise");
    auto c = makeClip("noise " + std::to_string(static_cast<int>(safe(lowpassHz, 0))), n);
    Random rng(seed);
    const double fc = safe(lowpassHz, 0);
    // A cutoff of zero or less, or from half the sample rate up, means no filter: alpha is 1 and y
    // simply becomes each new random value.
    const bool filtered = fc > 0 && fc < kSampleRate / 2.0;
    const double alpha = filtered ? 1.0 - std::exp(-kTwoPi * fc / kSampleRate) : 1.0;
    double y = 0, peak = 0;
    for (size_t i = 0; i < n; ++i) {
        // One-pole low-pass: y moves the fraction alpha of the way to each random value, so a
        // lower cutoff follows more slowly.
        y += alpha * (rng.range(-1.f, 1.f) - y);
        c->samples[i] = static_cast<float>(y);
        peak = std::max(peak, std::abs(y));
    }
    // Filtering lowers the level; bring the peak back to 1 so `gain` means the same for any cutoff.
    const double norm = peak > 0 ? 1.0 / peak : 0;
    const Shape shape(e, static_cast<double>(n) / kSampleRate);
    const float g = safe(gain, 0);
    // Needs a second pass, since the peak is known only once the whole burst has been filtered.
    for (size_t i = 0; i < n; ++i)
        c->samples[i] = static_cast<float>(c->samples[i] * norm * shape.at(static_cast<double>(i) / kSampleRate) * g);
    clampAll(c->samples);
    return c;
}

// The first usable part sets the output rate, and the others are resampled to it. Null parts are
// skipped, and a part without an offset starts at 0.
std::shared_ptr<AudioClip> mix(std::vector<std::shared_ptr<AudioClip>> parts, std::vector<float> offsetsSec) {
    int rate = kSampleRate;
    for (auto& p : parts)
        if (p && p->sampleRate > 0) {
            rate = p->sampleRate;
            break;
        }
    std::vector<size_t> starts(parts.size(), 0);
    std::vector<size_t> lengths(parts.size(), 0);
    size_t total = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i] || parts[i]->sampleRate <= 0) continue;
        const float off = i < offsetsSec.size() ? safe(offsetsSec[i], 0) : 0.f;
        starts[i] = static_cast<size_t>(std::lround(std::clamp(off, 0.f, kMaxSeconds) * static_cast<double>(rate)));
        // Length of the part in output samples: 22050 samples at 22050 Hz fill 44100 in a 44100 Hz
        // mix.
        lengths[i] = static_cast<size_t>(std::lround(static_cast<double>(parts[i]->samples.size()) * rate /
                                                     parts[i]->sampleRate));
        total = std::max(total, starts[i] + lengths[i]);
    }
    auto c = std::make_shared<AudioClip>();
    c->sampleRate = rate;
    c->name = "mix";
    c->samples.assign(total, 0.f);
    for (size_t i = 0; i < parts.size(); ++i) {
        // Skipped parts still have length 0, so a null pointer is not followed here.
        if (!lengths[i]) continue;
        const auto& src = parts[i]->samples;
        const double step = static_cast<double>(parts[i]->sampleRate) / rate;
        for (size_t j = 0; j < lengths[i]; ++j) {
            float v;
            if (step == 1.0) {
                // At equal rates the length is exactly src.size(), so j stays in range.
                v = src[j];
            } else {
                // Linear interpolation for a part recorded at another rate.
                const double x = j * step;
                // With a step of 0.5, j = 3 gives x = 1.5, an even blend of src[1] and src[2].
                // Positions past the last sample count as silence.
                const size_t k = static_cast<size_t>(x);
                const double frac = x - static_cast<double>(k);
                const float a = k < src.size() ? src[k] : 0.f;
                const float b = k + 1 < src.size() ? src[k + 1] : 0.f;
                v = static_cast<float>(a + (b - a) * frac);
            }
            c->samples[starts[i] + j] += v;
        }
    }
    clampAll(c->samples);
    return c;
}

std::shared_ptr<AudioClip> sequence(const std::vector<Note>& notes, Wave w, Envelope e, float gain,
                                    float totalSeconds) {
    // totalSeconds is a minimum, not a cut: with 1 s asked for, a note at 0.9 lasting 0.5 extends
    // the clip to 1.4 s.
    double end = std::clamp(static_cast<double>(safe(totalSeconds, 0)), 0.0, static_cast<double>(kMaxSeconds));
    for (const Note& n : notes)
        if (safe(n.duration, 0) > 0)
            end = std::max(end, std::clamp(static_cast<double>(safe(n.start, 0)) + n.duration, 0.0,
                                           static_cast<double>(kMaxSeconds)));
    auto c = makeClip("sequence", static_cast<size_t>(std::lround(end * kSampleRate)));
    uint32_t seed = 1;
    for (const Note& n : notes) {
        const double f = safe(n.freqHz, 0);
        const double start = std::max(0.0, static_cast<double>(safe(n.start, 0)));
        // A note without a positive frequency acts as a rest: it has already counted towards the
        // length but adds no sound.
        if (f <= 0 || !(n.duration > 0) || start >= end) continue;
        const size_t from = static_cast<size_t>(std::lround(start * kSampleRate));
        const size_t len = frameCount(n.duration, "note");
        // Each sounding note takes its own seed, so noise notes differ from one another yet repeat
        // identically on the next call.
        render(c->samples, from, len, w, e, safe(gain, 0) * safe(n.gain, 0), seed++, [f](double) { return f; });
    }
    clampAll(c->samples);
    return c;
}

}  // namespace zk::Synth
