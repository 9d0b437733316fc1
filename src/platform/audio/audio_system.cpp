/*
 * Hands out a bounded pool of voices to the sources and drives them through one backend driver,
 * the silent one when no device opens. A source's play() reaches AudioSystem::play(), which takes
 * a voice and either starts it or marks it as waiting for its clip's samples. Once per frame
 * audio() starts waiting voices whose samples have arrived, refreshes the parameters of the
 * others, advances them and releases the ended ones. Sources keep no pointer to their voices: each
 * query searches the pool by owner. Without a system a source only notes when it started and
 * answers isPlaying() from the clock.
 */
#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/audio/driver.h"
#include "platform/services/log.h"

namespace zk {

namespace {
const char* backendName(AudioSystem::Backend b) {
    switch (b) {
        case AudioSystem::Backend::OpenAL: return "OpenAL";
        case AudioSystem::Backend::Loopback: return "loopback";
        case AudioSystem::Backend::Null: return "silent";
    }
    return "?";
}

unsigned long long frameNow() { return Engine::hasCurrent() ? Engine::current().time().frameCount : 0; }
}  // namespace

// These are defaulted here rather than in the header because destroying the unique_ptr needs the
// complete Driver type, which the header only forward declares.
AudioSystem::Opened::Opened() = default;
AudioSystem::Opened::Opened(Opened&&) noexcept = default;
AudioSystem::Opened& AudioSystem::Opened::operator=(Opened&&) noexcept = default;
AudioSystem::Opened::~Opened() = default;

AudioSystem::Opened AudioSystem::open(Backend preferred) {
    Opened o;
    if (preferred != Backend::Null) {
        o.driver_ = audio_detail::makeOpenALDriver(preferred == Backend::Loopback);
        // The backend is recorded only once its driver exists; a null driver falls through to the
        // silent one below.
        if (o.driver_) o.backend_ = preferred;
    }
    if (!o.driver_) {
        if (preferred != Backend::Null) logLine(std::string("audio: using the silent backend instead of ") + backendName(preferred));
        o.driver_ = audio_detail::makeNullDriver();
        o.backend_ = Backend::Null;
    }
    return o;
}

void AudioSystem::prepareEnvironment() { audio_detail::setOpenALEnvironment(); }

AudioSystem::AudioSystem(Backend preferred) : AudioSystem(open(preferred)) {}

AudioSystem::AudioSystem(Opened opened) : backend_(opened.backend_), driver_(std::move(opened.driver_)) {
    // An Opened is only ever made by open(), which always leaves a driver in it; one moved from
    // before gets the silent backend.
    if (!driver_) {
        driver_ = audio_detail::makeNullDriver();
        backend_ = Backend::Null;
    }
    // allocate() never grows the pool past this size, so push_back never moves the voices and a
    // Voice pointer stays valid.
    voices_.reserve(kMaxVoices);
}

AudioSystem::~AudioSystem() {
    // The voices must be released while the driver still exists, as release() calls into it.
    for (auto& v : voices_)
        if (v.inUse) release(v);
    driver_.reset();
}

AudioSystem* AudioSystem::current() {
    return Engine::hasCurrent() ? Engine::current().subsystem<AudioSystem>() : nullptr;
}

int AudioSystem::activeVoices() const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.inUse; }));
}

float AudioSystem::gainFor(const AudioSource& s, const Voice& v) const {
    const float g = s.volume * v.volumeScale * AudioMixer::main().groupGain(s.mixerGroup);
    // A NaN, infinite or negative product becomes silence. Volume 0.5, scale 0.5 and a group at
    // -20 dB give 0.5 * 0.5 * 0.1 = 0.025.
    return std::isfinite(g) && g > 0 ? g : 0.f;
}

static audio_detail::VoiceParams paramsFor(float gain, const AudioSource& s, bool oneShot) {
    audio_detail::VoiceParams p;
    p.gain = gain;
    // A pitch of 0 or below would be refused by OpenAL; hold the voice nearly still instead.
    p.pitch = std::isfinite(s.pitch) ? std::clamp(s.pitch, 0.01f, 100.f) : 1.f;
    // One-shots ignore the source's loop flag; a looping one would never end and never give its
    // voice back.
    p.loop = !oneShot && s.loop;
    return p;
}

AudioSystem::Voice* AudioSystem::allocate() {
    // Released voices keep their driver voice, so they are reused before a new one is created.
    for (auto& v : voices_)
        if (!v.inUse && v.driverVoice >= 0) return &v;
    if (static_cast<int>(voices_.size()) < kMaxVoices) {
        // The device may refuse a voice before kMaxVoices is reached; that case also goes on to
        // take over a one-shot.
        const int dv = driver_->createVoice();
        if (dv >= 0) {
            voices_.push_back({});
            voices_.back().driverVoice = dv;
            return &voices_.back();
        }
    }
    // Full: the oldest one-shot makes room; main voices (music, loops) are never cut.
    Voice* oldest = nullptr;
    // `order` grows with each start, so the smallest one is the oldest. Paused and waiting
    // one-shots can be taken as well.
    for (auto& v : voices_)
        if (v.inUse && v.oneShot && (!oldest || v.order < oldest->order)) oldest = &v;
    if (oldest) {
        release(*oldest);
        return oldest;
    }
    if (!warnedFull_) {
        logLine("audio: every voice is busy; a sound was dropped");
        warnedFull_ = true;
    }
    return nullptr;
}

void AudioSystem::release(Voice& v) {
    // Stop the driver voice before dropping the clip, which keeps the samples alive while they are
    // in use. driverVoice itself stays set, for allocate() to reuse the slot.
    if (v.driverVoice >= 0) driver_->stop(v.driverVoice);
    v.inUse = false;
    v.waiting = false;
    v.owner.reset();
    v.clip.reset();
}

AudioSystem::Voice* AudioSystem::mainVoice(const AudioSource& s) {
    // There is at most one match, because play() reuses a source's main voice instead of taking a
    // second. A voice that has ended is still found until audio() releases it.
    for (auto& v : voices_)
        if (v.inUse && !v.oneShot && v.owner.get() == &s) return &v;
    return nullptr;
}

const AudioSystem::Voice* AudioSystem::mainVoice(const AudioSource& s) const {
    return const_cast<AudioSystem*>(this)->mainVoice(s);
}

void AudioSystem::play(AudioSource& s, std::shared_ptr<AudioClip> clip, bool oneShot, float volumeScale) {
    if (!clip || clip->sampleRate <= 0) return;
    // The silent backend needs only a clip's length, so a deferred clip is never rendered for it;
    // nor is one whose samples the device already holds.
    const bool held = driver_->holds(*clip);
    // The order of the tests matters: ready() is asked only when a real device lacks the samples,
    // so neither the silent backend nor a clip already held gets that far.
    const bool waits = !held && backend_ != Backend::Null && !clip->ready();
    // A clip with nothing to play is dropped here, before a voice is touched, so the source's
    // current main voice goes on. On the silent backend a positive length is enough.
    if (!waits && !held && clip->samples.empty() && !(backend_ == Backend::Null && clip->length() > 0)) return;
    // A main voice is restarted in place, while a one-shot takes a voice of its own.
    Voice* v = oneShot ? nullptr : mainVoice(s);
    if (!v) v = allocate();
    if (!v) return;
    v->owner.reset(&s);
    v->clip = std::move(clip);
    v->inUse = true;
    v->oneShot = oneShot;
    v->volumeScale = std::isfinite(volumeScale) ? volumeScale : 1.f;
    v->order = nextOrder_++;
    v->startFrame = frameNow();
    // Clears a pause left from the previous clip, so that play() after pause() during a render
    // does start the sound.
    v->pausedWaiting = false;
    v->waiting = waits;
    if (v->waiting) {
        driver_->stop(v->driverVoice);  // a main voice replaying a clip must not sound on meanwhile
        return;
    }
    driver_->start(v->driverVoice, *v->clip, paramsFor(gainFor(s, *v), s, oneShot));
    // The samples may go only after start(), once the device has its own copy; later plays then
    // take the `held` path.
    if (driver_->holds(*v->clip)) v->clip->giveUpSamples();
}

void AudioSystem::stopAll(const AudioSource& s) {
    for (auto& v : voices_)
        if (v.inUse && v.owner.get() == &s) release(v);
}

void AudioSystem::pauseAll(const AudioSource& s, bool pause) {
    for (auto& v : voices_)
        if (v.inUse && v.owner.get() == &s) {
            // A waiting voice has nothing on the device to pause, so the wish is kept in a flag
            // that audio() applies when the voice starts.
            if (v.waiting)
                v.pausedWaiting = pause;
            else if (pause)
                driver_->pause(v.driverVoice);
            else
                driver_->resume(v.driverVoice);
        }
}

void AudioSystem::audio() {
    const double dt = Engine::hasCurrent() ? Engine::current().time().unscaledDeltaTime : 0;
    const unsigned long long frame = frameNow();
    for (auto& v : voices_) {
        if (!v.inUse) continue;
        AudioSource* s = v.owner.get();
        // This also catches an owner that no longer exists, for which the reference gives null.
        if (!s || !s->isActiveAndEnabled()) {
            release(v);
            continue;
        }
        if (v.waiting) {
            if (!v.clip->ready()) continue;
            // Rendered: it starts now, from its beginning (music, for which a late start is
            // better than a cut one).
            v.waiting = false;
            // Counts as started in this frame, so its first advance comes in the next one.
            v.startFrame = frame;
            driver_->start(v.driverVoice, *v.clip, paramsFor(gainFor(*s, v), *s, v.oneShot));
            if (driver_->holds(*v.clip)) v.clip->giveUpSamples();
            // A source paused during the render is started and then held at once, so unPause()
            // finds a device voice to resume.
            if (v.pausedWaiting) driver_->pause(v.driverVoice);
            v.pausedWaiting = false;
            continue;
        }
        // Sources and mixer send no notice of changes, so the parameters are worked out again each
        // frame.
        driver_->set(v.driverVoice, paramsFor(gainFor(*s, v), *s, v.oneShot));
        // A voice started during this frame has not sounded for any of its delta yet.
        if (v.startFrame != frame) driver_->advance(v.driverVoice, dt);
        // Asked after the advance, so a clip that ends within this delta frees its voice in the
        // same frame. A paused voice is not Stopped and keeps its place.
        if (driver_->state(v.driverVoice) == audio_detail::VoiceState::Stopped) release(v);
    }
}

void AudioSystem::render(float* out, int frames) { driver_->render(out, frames, kLoopbackChannels); }

// ---- AudioSource --------------------------------------------------------------------------

void AudioSource::play() {
    if (!isActiveAndEnabled() || !clip) return;
    if (AudioSystem* sys = AudioSystem::current()) {
        sys->play(*this, clip, false, 1);
    } else {
        unheard_->playing = true;
        unheard_->startedAt = Engine::hasCurrent() ? Engine::current().time().unscaledTime : 0;
    }
}

void AudioSource::stop() {
    unheard_->playing = false;
    if (AudioSystem* sys = AudioSystem::current()) sys->stopAll(*this);
}

void AudioSource::pause() {
    if (AudioSystem* sys = AudioSystem::current()) sys->pauseAll(*this, true);
}

void AudioSource::unPause() {
    if (!isActiveAndEnabled()) return;
    if (AudioSystem* sys = AudioSystem::current()) sys->pauseAll(*this, false);
}

bool AudioSource::isPlaying() const {
    if (AudioSystem* sys = AudioSystem::current()) {
        const auto* v = sys->mainVoice(*this);
        // A clip still rendering counts as playing, so game code sees no gap between play() and
        // the first sound.
        if (v && v->waiting) return !v->pausedWaiting;
        return v && sys->driver_->state(v->driverVoice) == audio_detail::VoiceState::Playing;
    }
    if (!unheard_->playing || !clip) return false;
    if (loop) return true;
    const double now = Engine::hasCurrent() ? Engine::current().time().unscaledTime : 0;
    // Elapsed real time times pitch is the position in the clip. A 2 s clip at pitch 2 still plays
    // after 0.9 s (1.8 < 2) and has ended after 1 s. At pitch 0 or below the position stays 0, so
    // a clip with a length does not end.
    return (now - unheard_->startedAt) * std::max(pitch, 0.f) < clip->length();
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
    if (!isActiveAndEnabled() || !c) return;
    if (AudioSystem* sys = AudioSystem::current()) sys->play(*this, std::move(c), true, volumeScale);
}

float AudioSource::time() const {
    AudioSystem* sys = AudioSystem::current();
    if (!sys) return 0;
    const auto* v = sys->mainVoice(*this);
    return v && !v->waiting ? static_cast<float>(sys->driver_->position(v->driverVoice)) : 0.f;
}

int AudioSource::playingOneShots() const {
    AudioSystem* sys = AudioSystem::current();
    if (!sys) return 0;
    int n = 0;
    for (const auto& v : sys->voices_)
        if (v.inUse && v.oneShot && v.owner.get() == this &&
            (v.waiting || sys->driver_->state(v.driverVoice) != audio_detail::VoiceState::Stopped))
            ++n;
    return n;
}

void AudioSource::preload() {
    AudioSystem* sys = AudioSystem::current();
    if (clip && sys && sys->backend() != AudioSystem::Backend::Null && !sys->driver_->holds(*clip)) clip->prepare();
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

// Stopping releases the voices, so enabling the source again does not resume them; only
// playOnAwake starts the clip, from its beginning.
void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() { stop(); }

}  // namespace zk
