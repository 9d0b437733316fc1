#pragma once
// Sound: clips synthesised in code, sources on scene objects, a mixer of groups with exposed
// volume parameters in dB, and the AudioSystem subsystem that plays them through OpenAL Soft
// (a real device or an in-memory loopback device) or through a silent backend that keeps time.
//
// All of it runs on the main thread. Sound plays in unscaled (real) time: the time scale never
// slows a clip down; only a source's pitch does.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/loop/engine.h"
#include "platform/scene/component.h"

namespace zk {

namespace audio_detail {
struct BufferHandle;  // a clip's sample buffer on one OpenAL device
class Driver;
struct PendingRender;  // a deferred clip's render on its worker thread
}  // namespace audio_detail

// Mono PCM in [-1, 1]. Clips are shared (std::shared_ptr) between sources and are not changed
// once they have been played: the backend uploads them once.
class AudioClip {
public:
    int sampleRate = 44100;
    std::vector<float> samples;  // mono, -1..1
    std::string name;

    // Duration in seconds at pitch 1 (a deferred clip's declared length until it is rendered).
    float length() const;

    // A clip whose samples are rendered on a worker thread the first time something asks for
    // them (prepare(), or playing it on a device), so making it costs nothing at start-up. Until
    // then it has no samples but already its length, so the silent backend keeps its time
    // without ever rendering it. `render` must not touch state shared with the main thread.
    static std::shared_ptr<AudioClip> deferred(std::string name, float seconds, int rate,
                                               std::function<std::vector<float>()> render);
    bool isDeferred() const { return pending_ != nullptr || deferredLength_ > 0; }
    // Starts the render if it has not started yet; nothing for an ordinary clip.
    void prepare();
    // Are the samples there? Always true for an ordinary clip. Main thread: a finished render is
    // moved into `samples` here.
    bool ready();
    // Blocks until the samples are there (tools and tests).
    void wait();

private:
    // A deferred clip whose samples a sound device holds a copy of lets go of its own; they are
    // rendered again only if another device needs them.
    void giveUpSamples();
    friend class audio_detail::Driver;
    friend class AudioSystem;
    mutable std::shared_ptr<audio_detail::BufferHandle> buffer_;  // backend cache, set on first play
    std::shared_ptr<audio_detail::PendingRender> pending_;        // deferred render, until taken
    std::function<std::vector<float>()> remake_;                  // a deferred clip's render
    float deferredLength_ = 0;
    float renderedLength_ = 0;  // its length as rendered, once its samples are given up
};

// A small synthesiser for the game's effects and music. Every call is deterministic: the same
// arguments give the same samples (noise comes from a generator seeded per call, never from the
// game's global one).
namespace Synth {
enum class Wave { Sine, Square, Triangle, Saw, Noise };

// Seconds, except sustain (a level in 0..1). The release ends the clip: it is taken from the end
// of the clip's duration. When attack + decay + release exceed the duration they are shrunk in
// proportion.
struct Envelope {
    float attack = 0.005f, decay = 0.05f, sustain = 0.6f, release = 0.1f;
};

constexpr int kSampleRate = 44100;

// A held note. Wave::Noise gives pitched noise (a new random level every half period).
std::shared_ptr<AudioClip> tone(float freqHz, float seconds, Wave w = Wave::Sine, Envelope e = {},
                                float gain = 0.5f);
// A glide from fromHz to toHz, even in pitch (exponential in frequency) when both are positive.
std::shared_ptr<AudioClip> sweep(float fromHz, float toHz, float seconds, Wave w = Wave::Sine,
                                 Envelope e = {}, float gain = 0.5f);
// White noise through a one-pole low-pass filter (whooshes, bams, hiss). `seed` picks the noise.
std::shared_ptr<AudioClip> noiseBurst(float seconds, float lowpassHz, Envelope e = {}, float gain = 0.5f,
                                      uint32_t seed = 1);
// Sums parts, each starting at its offset in seconds (missing offsets are 0), clamped to [-1, 1].
// Parts at another sample rate are resampled to the first part's rate.
std::shared_ptr<AudioClip> mix(std::vector<std::shared_ptr<AudioClip>> parts, std::vector<float> offsetsSec);

// One note of a jingle or a music loop. A frequency <= 0 is a rest.
struct Note {
    float freqHz = 440;
    float start = 0;     // seconds from the start of the clip
    float duration = 0.2f;
    float gain = 1;      // relative to the sequence's gain
};
// Renders the notes with one wave and envelope. The clip lasts until the last note ends, or
// `totalSeconds` when that is longer (so a loop can end on a rest).
std::shared_ptr<AudioClip> sequence(const std::vector<Note>& notes, Wave w = Wave::Square, Envelope e = {},
                                    float gain = 0.5f, float totalSeconds = 0);
}  // namespace Synth

// Groups form a tree (Master > Music, Effects ...). A group may expose its volume under a
// parameter name; a voice's gain is the product of its group's gain and every parent's.
// 0 dB is unity; -80 dB (the floor) is silence. Voices take their gain from AudioMixer::main().
class AudioMixer {
public:
    struct Group {
        std::string name;
        std::string parent;         // "" for a root
        std::string exposedVolume;  // parameter name, "" when not exposed
    };
    static constexpr float kMinDb = -80.f;
    static constexpr float kMaxDb = 20.f;

    // Starts with Master, and Music and Effects under it, none exposed.
    AudioMixer();

    // Adds a group, or changes the parent and exposed name of an existing one (its volume is
    // kept). Rejected with a log line when it would make a cycle or reuse another group's
    // exposed name.
    void addGroup(Group g);
    bool hasGroup(const std::string& name) const { return groups_.count(name) != 0; }
    // Sets an exposed parameter, clamped to [kMinDb, kMaxDb]. False (and a log line) for an
    // unknown name or a value that is not a number.
    bool setFloat(const std::string& exposedName, float dB);
    bool getFloat(const std::string& exposedName, float& dB) const;
    // Linear gain of a group: product up the tree. An unknown group plays through Master.
    float groupGain(const std::string& group) const;
    // Back to the starting groups at 0 dB.
    void reset();

    static float dbToLinear(float dB);
    // The game's mixer.
    static AudioMixer& main();

private:
    struct Entry {
        Group group;
        float volumeDb = 0;
    };
    bool wouldCycle(const std::string& name, const std::string& parent) const;
    std::unordered_map<std::string, Entry> groups_;
    std::unordered_map<std::string, std::string> exposed_;  // parameter -> group
    mutable std::unordered_set<std::string> warnedUnknown_;
};

// Plays clips on a scene object. The main voice plays `clip` (play/stop/pause); one-shots are
// separate voices, so a one-shot never cuts the main clip or another one-shot. `volume`, `pitch`
// and `loop` are read every frame: changing them affects voices already playing. A source that is
// disabled, deactivated or destroyed stops all its voices; play() on such a source does nothing.
// Voices come from the AudioSystem of the current engine; without one the source is silent but
// still answers isPlaying from the clip's length, its pitch and the unscaled clock.
class AudioSource : public ComponentT<AudioSource> {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;       // linear; values below 0 are silent
    float pitch = 1;        // playback speed; also shortens the clip in real time
    bool loop = false;      // main voice only
    bool playOnAwake = false;  // play `clip` whenever the source becomes active
    std::string mixerGroup = "Effects";

    // Starts `clip` from its beginning on the main voice (restarts it when already playing).
    void play();
    // Stops the main voice and every one-shot of this source.
    void stop();
    // Holds the main voice and the one-shots where they are; unPause (or play, from the start)
    // continues.
    void pause();
    void unPause();
    // True while the main voice is playing (not paused, not ended). One-shots do not count.
    bool isPlaying() const;
    // Plays `c` once on a voice of its own at volume * volumeScale and the source's pitch.
    void playOneShot(std::shared_ptr<AudioClip> c, float volumeScale = 1);
    // Playback position of the main voice in clip seconds (0 when it is neither playing nor paused).
    float time() const;
    // One-shots of this source still sounding.
    int playingOneShots() const;
    // Starts rendering a deferred `clip` now, so that it sounds at once when played later. Only
    // on a sound device: the silent backend never needs the samples.
    void preload();

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    // Without an AudioSystem the source still answers isPlaying from the unscaled clock.
    struct Unheard {
        bool playing = false;
        double startedAt = 0;
    };
    RuntimeOnly<Unheard> unheard_;
};

// The audio subsystem: owns the device and the voice pool, and in its audio() hook (once per
// frame) applies every source's volume, pitch, loop flag and mixer gain to its voices, advances
// the silent backend, and recycles voices that have ended.
class AudioSystem : public Subsystem {
public:
    enum class Backend { OpenAL, Null, Loopback };
    static constexpr int kMaxVoices = 64;
    static constexpr int kLoopbackChannels = 2;  // render() writes interleaved stereo

    // A backend opened ahead of the system that plays on it. Opening OpenAL's device starts its
    // mixer, some milliseconds that can pass on another thread while the window opens.
    class Opened {
    public:
        Opened(Opened&&) noexcept;
        Opened& operator=(Opened&&) noexcept;
        ~Opened();
        Backend backend() const { return backend_; }

    private:
        friend class AudioSystem;
        Opened();
        Backend backend_ = Backend::Null;
        std::unique_ptr<audio_detail::Driver> driver_;
    };
    // Opens the preferred backend, or Null (silent, full state) when no device opens. Any thread,
    // once prepareEnvironment() ran on the main thread before other threads started.
    static Opened open(Backend preferred);
    // Sets what the sound library reads from the environment at its start. Writes the
    // environment (only the first time): call it before starting threads that read it.
    static void prepareEnvironment();

    // Opens the preferred backend; falls back to Null (silent, full state) when no device opens.
    explicit AudioSystem(Backend preferred = Backend::OpenAL);
    // On a backend opened ahead.
    explicit AudioSystem(Opened opened);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    Backend backend() const { return backend_; }
    // The AudioSystem of the current engine, or nullptr.
    static AudioSystem* current();

    // Loopback only: mixes `frames` frames (kLoopbackChannels floats each) into `out` and
    // advances the device's time by frames / 44100 s. Other backends write silence.
    void render(float* out, int frames);
    static constexpr int kLoopbackRate = 44100;

    // Voices in use (main voices and one-shots).
    int activeVoices() const;

    void audio() override;

private:
    friend class AudioSource;
    struct Voice {
        Ref<AudioSource> owner;
        std::shared_ptr<AudioClip> clip;  // keeps the samples alive while the voice uses them
        bool inUse = false;
        bool oneShot = false;
        float volumeScale = 1;
        uint64_t order = 0;          // start order, to steal the oldest one-shot
        unsigned long long startFrame = 0;  // engine frame in which it started
        int driverVoice = -1;        // backend voice, created on first use and kept
        // A deferred clip still rendering: the voice is taken (the source plays, as far as the
        // game can tell) and starts on the device once the samples are there.
        bool waiting = false;
        bool pausedWaiting = false;
    };
    float gainFor(const AudioSource& s, const Voice& v) const;
    Voice* allocate();
    void release(Voice& v);
    Voice* mainVoice(const AudioSource& s);
    const Voice* mainVoice(const AudioSource& s) const;
    void play(AudioSource& s, std::shared_ptr<AudioClip> clip, bool oneShot, float volumeScale);
    void stopAll(const AudioSource& s);
    void pauseAll(const AudioSource& s, bool pause);

    Backend backend_ = Backend::Null;
    std::unique_ptr<audio_detail::Driver> driver_;
    std::vector<Voice> voices_;
    uint64_t nextOrder_ = 1;
    bool warnedFull_ = false;
};

}  // namespace zk
