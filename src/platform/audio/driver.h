#pragma once
// The backends behind AudioSystem. Internal to the audio module.
#include <memory>
#include <string>

#include "platform/audio/audio.h"

namespace zk::audio_detail {

struct VoiceParams {
    float gain = 1;   // final linear gain, >= 0
    float pitch = 1;  // > 0
    bool loop = false;
};

enum class VoiceState { Stopped, Playing, Paused };

// One backend. Voices are small integers handed out by createVoice and kept for reuse.
class Driver {
public:
    virtual ~Driver() = default;
    // A new voice, or -1 when the device has no more.
    virtual int createVoice() = 0;
    // Plays `clip` from its start. The caller keeps the clip alive until stop().
    virtual void start(int v, const AudioClip& clip, const VoiceParams& p) = 0;
    virtual void set(int v, const VoiceParams& p) = 0;
    virtual void pause(int v) = 0;
    virtual void resume(int v) = 0;
    // Stops and lets go of the clip.
    virtual void stop(int v) = 0;
    virtual VoiceState state(int v) const = 0;
    // Position in clip seconds.
    virtual double position(int v) const = 0;
    // Advances a voice by `dt` real seconds; only the silent backend keeps time itself.
    virtual void advance(int /*v*/, double /*dt*/) {}
    virtual void render(float* out, int frames, int channels);
    // Whether the device keeps its own copy of the clip's samples (a buffer made on its first play).
    virtual bool holds(const AudioClip& /*clip*/) const { return false; }

protected:
    static std::shared_ptr<BufferHandle>& bufferOf(const AudioClip& c) { return c.buffer_; }
};

std::unique_ptr<Driver> makeNullDriver();
// What OpenAL reads from the environment at its start (a quiet log unless the user set one).
void setOpenALEnvironment();
// nullptr (with a log line) when the device or its context cannot be opened.
std::unique_ptr<Driver> makeOpenALDriver(bool loopback);

}  // namespace zk::audio_detail
