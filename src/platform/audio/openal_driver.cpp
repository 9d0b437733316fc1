// OpenAL Soft backends: the default output device, or a loopback device that renders into memory
// (time on it advances only as it renders, which lets tests listen to exact spans of sound).
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/audio/driver.h"
#include "platform/services/log.h"

namespace zk::audio_detail {

// The device a buffer lives on; buffers outlive neither their device nor their clip.
struct DeviceToken {
    ALCcontext* context = nullptr;
};

// A clip's buffers form a short chain, one per device that has played it (tests may hold two
// devices open at once).
struct BufferHandle {
    ALuint id = 0;
    std::weak_ptr<DeviceToken> device;
    std::shared_ptr<BufferHandle> next;
    BufferHandle() = default;
    BufferHandle(const BufferHandle&) = delete;
    BufferHandle& operator=(const BufferHandle&) = delete;
    ~BufferHandle() { release(); }
    void release() {
        auto d = device.lock();
        if (id && d) {
            ALCcontext* was = alcGetCurrentContext();
            if (was != d->context) alcMakeContextCurrent(d->context);
            alDeleteBuffers(1, &id);
            alGetError();
            if (was != d->context) alcMakeContextCurrent(was);
        }
        id = 0;
    }
};

namespace {

class OpenALDriver final : public Driver {
public:
    OpenALDriver(ALCdevice* dev, ALCcontext* ctx, bool loopback, LPALCRENDERSAMPLESSOFT render)
        : device_(dev), context_(ctx), loopback_(loopback), renderSamples_(render),
          token_(std::make_shared<DeviceToken>()) {
        token_->context = ctx;
        current();
        // Every sound is a flat 2D voice: no distance attenuation, centred on the listener.
        alDistanceModel(AL_NONE);
        float32_ = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
        alGetError();
    }

    ~OpenALDriver() override {
        current();
        for (auto& v : voices_) {
            alSourceStop(v.source);
            alSourcei(v.source, AL_BUFFER, 0);
            alDeleteSources(1, &v.source);
        }
        for (auto& w : buffers_)
            if (auto b = w.lock()) b->release();
        token_.reset();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    int createVoice() override {
        current();
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR || s == 0) return -1;
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0, 0, 0);
        // Allow gains above 1 (a loud one-shot); the default would clamp them.
        alSourcef(s, AL_MAX_GAIN, 8.f);
        voices_.push_back({s, {}});
        return static_cast<int>(voices_.size()) - 1;
    }

    void start(int v, const AudioClip& clip, const VoiceParams& p) override {
        current();
        Voice& x = voices_[v];
        const ALuint buf = bufferFor(clip);
        alSourceStop(x.source);
        alSourcei(x.source, AL_BUFFER, static_cast<ALint>(buf));
        apply(x, p, true);
        if (buf) alSourcePlay(x.source);
        alGetError();
    }

    void set(int v, const VoiceParams& p) override {
        current();
        apply(voices_[v], p, false);
    }
    void pause(int v) override {
        current();
        if (state(v) == VoiceState::Playing) alSourcePause(voices_[v].source);
    }
    void resume(int v) override {
        current();
        if (state(v) == VoiceState::Paused) alSourcePlay(voices_[v].source);
    }
    void stop(int v) override {
        current();
        alSourceStop(voices_[v].source);
        alSourcei(voices_[v].source, AL_BUFFER, 0);
        alGetError();
    }
    VoiceState state(int v) const override {
        current();
        ALint st = AL_STOPPED;
        alGetSourcei(voices_[v].source, AL_SOURCE_STATE, &st);
        if (st == AL_PLAYING) return VoiceState::Playing;
        if (st == AL_PAUSED) return VoiceState::Paused;
        return VoiceState::Stopped;
    }
    double position(int v) const override {
        current();
        ALfloat s = 0;
        alGetSourcef(voices_[v].source, AL_SEC_OFFSET, &s);
        return s;
    }

    void render(float* out, int frames, int channels) override {
        if (!out || frames <= 0) return;
        if (!loopback_ || !renderSamples_ || channels != AudioSystem::kLoopbackChannels) {
            Driver::render(out, frames, channels);
            return;
        }
        current();
        renderSamples_(device_, out, frames);
    }

    bool holds(const AudioClip& clip) const override {
        for (const BufferHandle* h = bufferOf(clip).get(); h; h = h->next.get())
            if (h->id && h->device.lock() == token_) return true;
        return false;
    }

private:
    struct Voice {
        ALuint source = 0;
        VoiceParams last;
        bool fresh = true;
    };

    void current() const {
        if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
    }

    void apply(Voice& x, const VoiceParams& p, bool force) {
        // Skip unchanged values: this runs for every voice every frame.
        if (force || x.fresh || p.gain != x.last.gain) alSourcef(x.source, AL_GAIN, p.gain);
        if (force || x.fresh || p.pitch != x.last.pitch) alSourcef(x.source, AL_PITCH, p.pitch);
        if (force || x.fresh || p.loop != x.last.loop) alSourcei(x.source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        x.last = p;
        x.fresh = false;
    }

    ALuint bufferFor(const AudioClip& clip) {
        // Drop the links of closed devices, then look for this device's buffer.
        std::shared_ptr<BufferHandle>* link = &bufferOf(clip);
        while (*link) {
            if (!(*link)->id || (*link)->device.expired()) {
                auto rest = std::move((*link)->next);
                *link = std::move(rest);
                continue;
            }
            if ((*link)->device.lock() == token_) return (*link)->id;
            link = &(*link)->next;
        }
        if (clip.samples.empty() || clip.sampleRate <= 0) return 0;
        auto h = std::make_shared<BufferHandle>();
        alGetError();
        alGenBuffers(1, &h->id);
        if (alGetError() != AL_NO_ERROR) {
            logLine("audio: cannot create a buffer for clip '" + clip.name + "'");
            h->id = 0;
            return 0;
        }
        h->device = token_;
        const ALsizei rate = clip.sampleRate;
        if (float32_) {
            alBufferData(h->id, AL_FORMAT_MONO_FLOAT32, clip.samples.data(),
                         static_cast<ALsizei>(clip.samples.size() * sizeof(float)), rate);
        } else {
            std::vector<int16_t> pcm(clip.samples.size());
            for (size_t i = 0; i < pcm.size(); ++i)
                pcm[i] = static_cast<int16_t>(std::clamp(clip.samples[i], -1.f, 1.f) * 32767.f);
            alBufferData(h->id, AL_FORMAT_MONO16, pcm.data(),
                         static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), rate);
        }
        if (alGetError() != AL_NO_ERROR) {
            logLine("audio: cannot upload clip '" + clip.name + "'");
            return 0;  // the handle deletes the buffer
        }
        // Forget buffers whose clips have gone, so the list stays as long as the live clips.
        buffers_.erase(std::remove_if(buffers_.begin(), buffers_.end(), [](auto& w) { return w.expired(); }),
                       buffers_.end());
        buffers_.push_back(h);
        *link = h;  // the end of the chain
        return h->id;
    }

    ALCdevice* device_;
    ALCcontext* context_;
    bool loopback_;
    LPALCRENDERSAMPLESSOFT renderSamples_;
    bool float32_ = false;
    std::shared_ptr<DeviceToken> token_;
    std::vector<Voice> voices_;
    std::vector<std::weak_ptr<BufferHandle>> buffers_;
};

}  // namespace

void setOpenALEnvironment() {
    // OpenAL Soft reads its log level when it first initialises; keep a level set by the user
    // (then nothing is written).
    setenv("ALSOFT_LOGLEVEL", "0", 0);
}

std::unique_ptr<Driver> makeOpenALDriver(bool loopback) {
    setOpenALEnvironment();
    ALCdevice* dev = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    std::vector<ALCint> attrs;
    if (loopback) {
        if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) {
            logLine("audio: OpenAL has no loopback device");
            return nullptr;
        }
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!open || !supported || !render) {
            logLine("audio: OpenAL loopback functions missing");
            return nullptr;
        }
        dev = open(nullptr);
        if (!dev) {
            logLine("audio: cannot open the OpenAL loopback device");
            return nullptr;
        }
        if (supported(dev, AudioSystem::kLoopbackRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) != ALC_TRUE) {
            logLine("audio: loopback device cannot render stereo float");
            alcCloseDevice(dev);
            return nullptr;
        }
        attrs = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                 ALC_FREQUENCY, AudioSystem::kLoopbackRate, 0};
    } else {
        dev = alcOpenDevice(nullptr);
        if (!dev) {
            logLine("audio: no sound device; sound is off");
            return nullptr;
        }
    }
    // Only as many sources as the mixer has voices, every one mono, and no effect sends: OpenAL
    // Soft sizes the state of each of its voices for the sends asked for (the default two add
    // some 0.8 MB that no sound of ours uses).
    if (!attrs.empty()) attrs.pop_back();
    attrs.insert(attrs.end(), {ALC_MONO_SOURCES, AudioSystem::kMaxVoices, ALC_STEREO_SOURCES, 0,
                               ALC_MAX_AUXILIARY_SENDS, 0, 0});
    ALCcontext* ctx = alcCreateContext(dev, attrs.data());
    if (!ctx) {
        logLine("audio: cannot create an OpenAL context; sound is off");
        alcCloseDevice(dev);
        return nullptr;
    }
    alcMakeContextCurrent(ctx);
    return std::make_unique<OpenALDriver>(dev, ctx, loopback, render);
}

}  // namespace zk::audio_detail
