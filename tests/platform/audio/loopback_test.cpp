// Sound rendered into memory through OpenAL Soft's loopback device: what a player would hear.
#include <gtest/gtest.h>

#include <future>

#include "measure.h"
#include "platform/audio/audio.h"
#include "platform/loop/engine.h"
#include "platform/scene/scene.h"

namespace zk {
namespace {

using test::rms;
using test::zeroCrossings;

constexpr int kRate = AudioSystem::kLoopbackRate;
constexpr int kCh = AudioSystem::kLoopbackChannels;
// The level tests compare windows taken from different moments of a tone, so the tone has to hold
// one level from start to end.
const Synth::Envelope kFlat{0, 0, 1, 0};

// The main mixer is shared by the whole process, so it is reset before and after each test to keep
// one test's levels out of the next. Its groups are added again with parameter names, parents
// first, because after a reset the standard groups expose none.
class Loopback : public ::testing::Test {
protected:
    Loopback() : audio(engine.addSubsystem<AudioSystem>(AudioSystem::Backend::Loopback)) {
        AudioMixer::main().reset();
        AudioMixer::main().addGroup({"Master", "", "MasterVolume"});
        AudioMixer::main().addGroup({"Effects", "Master", "EffectsVolume"});
        AudioMixer::main().addGroup({"Music", "Master", "MusicVolume"});
    }
    ~Loopback() override { AudioMixer::main().reset(); }

    // A fatal assertion here keeps the test body from running on another backend, where rendering
    // would give only silence.
    void SetUp() override { ASSERT_EQ(audio.backend(), AudioSystem::Backend::Loopback); }

    AudioSource& makeSource(std::shared_ptr<AudioClip> c) {
        auto& s = engine.scene().create("speaker").addComponent<AudioSource>();
        s.clip = std::move(c);
        return s;
    }
    // Left channel of the next `seconds` of output.
    std::vector<float> listen(double seconds) {
        const int frames = static_cast<int>(seconds * kRate);
        // Filling the buffer with ones means a render that wrote nothing would measure as loud,
        // not pass for silence.
        std::vector<float> out(static_cast<size_t>(frames) * kCh, 1.f);
        audio.render(out.data(), frames);
        std::vector<float> left(frames);
        // Output is interleaved, so the left sample of frame i sits at i * kCh.
        for (int i = 0; i < frames; ++i) left[i] = out[static_cast<size_t>(i) * kCh];
        return left;
    }
    Engine engine;
    AudioSystem& audio;
};

TEST_F(Loopback, ToneIsHeardAtItsPitch) {
    EXPECT_EQ(rms(listen(0.1)), 0.0);  // nothing playing: silence
    AudioSource& s = makeSource(Synth::tone(440, 2, Synth::Wave::Sine, kFlat, 0.5f));
    s.play();
    auto heard = listen(0.5);
    EXPECT_GT(rms(heard), 0.05);
    // A sine crosses zero twice a cycle. Skipping the first 0.1 s of 0.5 s leaves 0.4 s, so about
    // 352 crossings at 440 Hz.
    EXPECT_NEAR(zeroCrossings(heard, kRate / 10), 2 * 440 * 0.4, 4);

    s.pitch = 2;
    engine.frame();
    listen(0.05);  // let the change settle
    // At pitch 2 the last 0.45 s of output uses 0.9 s of clip. With the 0.5 s before it that makes
    // 1.4 s, so the 2 s tone cannot run out during the count.
    EXPECT_NEAR(zeroCrossings(listen(0.4)), 2 * 880 * 0.4, 6);
}

TEST_F(Loopback, MutedGroupIsSilentAndOthersAreNot) {
    AudioSource& fx = makeSource(Synth::tone(440, 2, Synth::Wave::Square, kFlat, 0.5f));
    AudioSource& music = makeSource(Synth::tone(300, 2, Synth::Wave::Square, kFlat, 0.5f));
    music.mixerGroup = "Music";
    // The mute comes before play(), so the voice has to start at zero gain; no later frame is run
    // to correct it. fx keeps its default group, which EffectsVolume governs.
    ASSERT_TRUE(AudioMixer::main().setFloat("EffectsVolume", -80));
    fx.play();
    EXPECT_EQ(rms(listen(0.2)), 0.0);  // muted from its first sample
    music.play();
    engine.frame();
    auto both = listen(0.3);
    EXPECT_NEAR(zeroCrossings(both, kRate / 10), 2 * 300 * 0.2, 4);  // only the music is heard

    // Unmuting reaches the voice that is already playing.
    AudioMixer::main().setFloat("EffectsVolume", 0);
    music.stop();
    engine.frame();
    listen(0.05);
    auto fxOnly = listen(0.2);
    EXPECT_GT(rms(fxOnly), 0.05);
    EXPECT_NEAR(zeroCrossings(fxOnly), 2 * 440 * 0.2, 4);

    // Muting the master silences every group.
    music.play();
    AudioMixer::main().setFloat("MasterVolume", -80);
    engine.frame();
    listen(0.05);
    // By now fx has used 1 s of its 2 s clip and music has just restarted, so the quiet comes from
    // the mute and not from a clip ending. fx was already sounding when the mute came, hence a
    // tiny bound in place of exact zero.
    EXPECT_LT(rms(listen(0.2)), 1e-6);
}

// One 3 s tone serves the whole table: 0.5 s for the reference, then five cases of 0.45 s, 2.75 s
// in all. A sixth case would run past the clip's end and measure silence.
TEST_F(Loopback, VolumeScalesTheLevel) {
    AudioSource& s = makeSource(Synth::tone(440, 3, Synth::Wave::Sine, kFlat, 0.5f));
    s.play();
    const double full = rms(listen(0.5));
    // Later levels are divided by this one, so the test stops here if it is close to zero.
    ASSERT_GT(full, 0.01);
    const struct {
        float volume, dB;
        double ratio;
    } cases[] = {{0.5f, 0, 0.5}, {0.25f, 0, 0.25}, {1, -6.0206f, 0.5}, {0.5f, -6.0206f, 0.25}, {0, 0, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " at " << c.dB << " dB");
        s.volume = c.volume;
        AudioMixer::main().setFloat("EffectsVolume", c.dB);
        engine.frame();
        listen(0.05);
        EXPECT_NEAR(rms(listen(0.4)) / full, c.ratio, 0.02);
    }
    // A one-shot's volume scale multiplies the source's volume.
    s.stop();
    s.volume = 0.5f;
    AudioMixer::main().setFloat("EffectsVolume", 0);
    s.playOneShot(s.clip, 0.5f);
    EXPECT_NEAR(rms(listen(0.4)) / full, 0.25, 0.02);
}

TEST_F(Loopback, OneShotSoundsOverTheMainClip) {
    AudioSource& s = makeSource(Synth::tone(440, 2, Synth::Wave::Sine, kFlat, 0.3f));
    s.play();
    const double alone = rms(listen(0.2));
    // The one-shot lasts exactly as long as the next window. It fills the whole measurement, where
    // both sines complete whole cycles (88 and 132), and is over by the time the one-shots are
    // counted.
    s.playOneShot(Synth::tone(660, 0.2f, Synth::Wave::Sine, kFlat, 0.3f));
    const double together = rms(listen(0.2));
    // Two unrelated sines of equal level: the power doubles.
    EXPECT_NEAR(together / alone, std::sqrt(2.0), 0.05);
    engine.frame();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.playingOneShots(), 0);
    EXPECT_NEAR(rms(listen(0.2)) / alone, 1.0, 0.02);
}

// Pitch 2 uses the clip twice as fast: 0.45 s of output reaches 0.9 s of the clip, and 0.1 s more
// passes its 1 s end. isPlaying() turns false without a frame, while the voice count is checked
// after one.
TEST_F(Loopback, ClipAtPitchTwoEndsInHalfItsLength) {
    AudioSource& s = makeSource(Synth::tone(440, 1, Synth::Wave::Sine, kFlat, 0.5f));
    s.pitch = 2;
    s.play();
    listen(0.45);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.9f, 0.02f);
    listen(0.1);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(rms(listen(0.1)), 0.0);
    engine.frame();
    EXPECT_EQ(audio.activeVoices(), 0);
}

TEST_F(Loopback, DeactivationStopsTheSound) {
    AudioSource& s = makeSource(Synth::tone(440, 2, Synth::Wave::Sine, kFlat, 0.5f));
    // Looping rules out the clip's own end as the reason for the silence. No frame runs after
    // setActive(false), so the deactivation itself has to stop the voice.
    s.loop = true;
    s.play();
    EXPECT_GT(rms(listen(0.1)), 0.05);
    s.gameObject().setActive(false);
    listen(0.02);
    EXPECT_EQ(rms(listen(0.1)), 0.0);
}

TEST(LoopbackDevices, ClipPlaysOnANewDeviceAfterTheOldOneCloses) {
    // Clips made once at start-up outlive any one device (tests open many in a row).
    auto clip = Synth::tone(440, 1, Synth::Wave::Sine, kFlat, 0.5f);
    // The engine and its audio system are destroyed at the end of each round while the clip lives
    // on, so nothing the clip gained from an earlier device may be relied on in the next round.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Engine engine;
        auto& audio = engine.addSubsystem<AudioSystem>(AudioSystem::Backend::Loopback);
        ASSERT_EQ(audio.backend(), AudioSystem::Backend::Loopback);
        auto& s = engine.scene().create("speaker").addComponent<AudioSource>();
        s.clip = clip;
        s.play();
        std::vector<float> out(kRate / 10 * kCh);
        audio.render(out.data(), kRate / 10);
        EXPECT_GT(rms(out), 0.05);
    }
}

TEST(LoopbackDevices, TwoDevicesAtOnceKeepTheirOwnVoices) {
    auto clip = Synth::tone(440, 1, Synth::Wave::Sine, kFlat, 0.5f);
    Engine first;
    auto& a = first.addSubsystem<AudioSystem>(AudioSystem::Backend::Loopback);
    auto& sa = first.scene().create("a").addComponent<AudioSource>();
    sa.clip = clip;
    sa.play();
    {
        Engine second;
        auto& b = second.addSubsystem<AudioSystem>(AudioSystem::Backend::Loopback);
        auto& sb = second.scene().create("b").addComponent<AudioSource>();
        sb.clip = clip;
        std::vector<float> out(kRate / 10 * kCh);
        b.render(out.data(), kRate / 10);
        // The first engine's source is already playing the same clip, so silence here shows that
        // its voice does not reach the second device.
        EXPECT_EQ(rms(out), 0.0);
        sb.play();
        b.render(out.data(), kRate / 10);
        EXPECT_GT(rms(out), 0.05);
    }
    std::vector<float> out(kRate / 10 * kCh);
    // The second engine is gone by now. Nothing has been rendered from the first device yet, so
    // its voice is still at the start of the clip and must have survived the other's closing.
    a.render(out.data(), kRate / 10);
    EXPECT_GT(rms(out), 0.05);
}

TEST(OutputDevice, OpensOrFallsBackToSilence) {
    Engine engine;
    auto& audio = engine.addSubsystem<AudioSystem>(AudioSystem::Backend::OpenAL);
    // Whether a real device opens depends on the machine, so the test accepts either outcome and
    // checks only what holds for both.
    EXPECT_NE(audio.backend(), AudioSystem::Backend::Loopback);
    EXPECT_EQ(AudioSystem::current(), &audio);
    auto& s = engine.scene().create("speaker").addComponent<AudioSource>();
    s.clip = Synth::tone(440, 5);
    s.play();
    EXPECT_TRUE(s.isPlaying());
    engine.frame();
    EXPECT_TRUE(s.isPlaying());
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    // Null output works in the silent backend too.
    std::vector<float> out(100 * kCh, 1.f);
    audio.render(out.data(), 100);
    EXPECT_EQ(rms(out), 0.0);
}

TEST_F(Loopback, DeferredClipRendersOnAWorkerAndSoundsOnceReady) {
    // The worker waits for the test's word, so the clip is surely still rendering when played.
    std::promise<void> go;
    // A shared_future can be copied along with the lambda that captures it, which a plain future
    // cannot.
    std::shared_future<void> word = go.get_future().share();
    auto tone = Synth::tone(440, 1, Synth::Wave::Sine, kFlat, 0.5f);
    auto clip = AudioClip::deferred("late", 1, kRate, [word, tone] {
        word.wait();
        return tone->samples;
    });
    AudioSource& s = makeSource(clip);
    s.play();
    EXPECT_TRUE(s.isPlaying()) << "playing, as far as the game can tell";
    engine.frame();
    EXPECT_EQ(rms(listen(0.1)), 0.0);
    s.pause();
    EXPECT_FALSE(s.isPlaying());
    go.set_value();
    // This blocks until the samples are rendered, so it must follow set_value(); the other way
    // round, the worker and the test would wait for each other forever.
    clip->wait();
    engine.frame();
    EXPECT_EQ(rms(listen(0.1)), 0.0) << "paused while it rendered, it starts paused";
    s.unPause();
    engine.frame();
    EXPECT_TRUE(s.isPlaying());
    auto heard = listen(0.4);
    EXPECT_GT(rms(heard), 0.05);
    // The first 0.1 s is skipped, leaving 0.3 s: about 264 crossings.
    EXPECT_NEAR(zeroCrossings(heard, kRate / 10), 2 * 440 * 0.3, 4);
}

TEST_F(Loopback, DeferredClipLeavesItsSamplesToTheDeviceAndReplaysWithoutRendering) {
    auto renders = std::make_shared<int>(0);
    auto tone = Synth::tone(440, 1, Synth::Wave::Sine, kFlat, 0.5f);
    // The declared length is 0.5 s but the function returns 1 s of samples, so the length check
    // can tell the two apart. The shared counter records how often it runs.
    auto clip = AudioClip::deferred("held", 0.5f, kRate, [renders, tone] {
        ++*renders;
        return tone->samples;
    });
    clip->wait();
    AudioSource& s = makeSource(clip);
    s.play();
    EXPECT_TRUE(clip->samples.empty()) << "the device's buffer is the only copy";
    EXPECT_FLOAT_EQ(clip->length(), 1.0f) << "the rendered length, not the declared one";
    EXPECT_GT(rms(listen(0.2)), 0.05);
    s.stop();
    engine.frame();
    // Played again, and preloaded: it sounds at once from the device's copy.
    s.preload();
    s.play();
    EXPECT_GT(rms(listen(0.2)), 0.05);
    // The clip's own samples were already empty at the second play(), so a count of one shows that
    // the sound came from the device's buffer.
    EXPECT_EQ(*renders, 1);
    EXPECT_TRUE(clip->samples.empty());
}

}  // namespace
}  // namespace zk
