// The silent backend: keeps every voice's position in real time, so a headless run sees clips
// end exactly when a player would hear them end.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/driver.h"

namespace zk::audio_detail {
namespace {

class NullDriver final : public Driver {
public:
    int createVoice() override {
        voices_.push_back({});
        return static_cast<int>(voices_.size()) - 1;
    }
    void start(int v, const AudioClip& clip, const VoiceParams& p) override {
        Voice& x = voices_[v];
        x.length = clip.length();
        x.pos = 0;
        x.params = p;
        // An empty clip ends at once, as it would on a device.
        x.state = x.length > 0 ? VoiceState::Playing : VoiceState::Stopped;
    }
    void set(int v, const VoiceParams& p) override { voices_[v].params = p; }
    void pause(int v) override {
        if (voices_[v].state == VoiceState::Playing) voices_[v].state = VoiceState::Paused;
    }
    void resume(int v) override {
        if (voices_[v].state == VoiceState::Paused) voices_[v].state = VoiceState::Playing;
    }
    void stop(int v) override {
        voices_[v].state = VoiceState::Stopped;
        voices_[v].pos = 0;
    }
    VoiceState state(int v) const override { return voices_[v].state; }
    double position(int v) const override { return voices_[v].pos; }
    void advance(int v, double dt) override {
        Voice& x = voices_[v];
        if (x.state != VoiceState::Playing || dt <= 0) return;
        x.pos += dt * x.params.pitch;
        // A hair of slack so that n frames of 1/n s add up to the whole clip.
        constexpr double kSlack = 1e-6;
        if (x.pos + kSlack >= x.length) {
            if (x.params.loop) {
                x.pos = std::fmod(x.pos + kSlack, x.length);
            } else {
                x.pos = 0;
                x.state = VoiceState::Stopped;
            }
        }
    }

private:
    struct Voice {
        double length = 0;
        double pos = 0;
        VoiceParams params;
        VoiceState state = VoiceState::Stopped;
    };
    std::vector<Voice> voices_;
};

}  // namespace

void Driver::render(float* out, int frames, int channels) {
    if (!out || frames <= 0) return;
    std::fill(out, out + static_cast<size_t>(frames) * channels, 0.f);
}

std::unique_ptr<Driver> makeNullDriver() { return std::make_unique<NullDriver>(); }

}  // namespace zk::audio_detail
