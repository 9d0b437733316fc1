// AudioSource behaviour on the silent backend, which keeps the same state a device would.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/loop/engine.h"
#include "platform/scene/scene.h"

namespace zk {
namespace {

std::shared_ptr<AudioClip> clipOf(float seconds) {
    auto c = std::make_shared<AudioClip>();
    c->samples.assign(static_cast<size_t>(seconds * c->sampleRate), 0.25f);
    c->name = "test";
    return c;
}

class Source : public ::testing::Test {
protected:
    Source() : audio(engine.addSubsystem<AudioSystem>(AudioSystem::Backend::Null)) {
        AudioMixer::main().reset();
    }
    AudioSource& makeSource(float clipSeconds, const char* name = "speaker") {
        auto& s = engine.scene().create(name).addComponent<AudioSource>();
        s.clip = clipOf(clipSeconds);
        return s;
    }
    // Frames (of 1/60 s) until the main voice ends, or -1 after `limit`.
    int framesUntilSilent(AudioSource& s, int limit = 1000) {
        for (int i = 1; i <= limit; ++i) {
            engine.frame();
            if (!s.isPlaying()) return i;
        }
        return -1;
    }
    Engine engine;
    AudioSystem& audio;
};

TEST_F(Source, ClipLastsItsLengthOverPitchInRealTime) {
    EXPECT_EQ(audio.backend(), AudioSystem::Backend::Null);
    const struct {
        float seconds, pitch, timeScale;
        int frames;
    } cases[] = {
        {1, 1, 1, 60}, {1, 2, 1, 30}, {1, 0.5f, 1, 120}, {0.5f, 1.5f, 1, 20},
        // The time scale (slow motion, pause) never changes how long a sound lasts.
        {1, 2, 0, 30}, {1, 1, 0.25f, 60},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at pitch " << c.pitch << ", time scale " << c.timeScale);
        Time::setTimeScale(c.timeScale);
        AudioSource& s = makeSource(c.seconds);
        s.pitch = c.pitch;
        s.play();
        EXPECT_TRUE(s.isPlaying());
        EXPECT_EQ(framesUntilSilent(s), c.frames);
        EXPECT_EQ(s.time(), 0.f);
        EXPECT_EQ(audio.activeVoices(), 0);  // its voice went back to the pool
    }
}

TEST_F(Source, PitchAndPositionFollowTheFieldsWhilePlaying) {
    AudioSource& s = makeSource(1);
    s.play();
    engine.runFrames(15);
    EXPECT_NEAR(s.time(), 0.25f, 1e-4f);
    // The rest (0.75 s of clip) at pitch 3 takes 0.25 s.
    s.pitch = 3;
    EXPECT_EQ(framesUntilSilent(s), 15);
}

TEST_F(Source, PlayInsideAFrameStartsCountingNextFrame) {
    // A source started from update has sounded for none of that frame's delta.
    struct Starter : ComponentT<Starter> {
        AudioSource* s = nullptr;
        void update() override {
            if (s && !s->isPlaying() && Time::frameCount() == 1) s->play();
        }
    };
    AudioSource& s = makeSource(0.5f);
    s.gameObject().addComponent<Starter>().s = &s;
    engine.frame();
    ASSERT_TRUE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.f);
    EXPECT_EQ(framesUntilSilent(s), 30);
}

TEST_F(Source, OneShotDoesNotCutTheMainClip) {
    AudioSource& s = makeSource(2);
    s.loop = false;
    s.play();
    engine.runFrames(6);
    s.playOneShot(clipOf(0.25f));
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.playingOneShots(), 1);
    EXPECT_NEAR(s.time(), 0.1f, 1e-4f);  // the main voice kept its place

    // A second one-shot overlaps the first instead of restarting it.
    engine.runFrames(6);
    s.playOneShot(clipOf(0.25f));
    EXPECT_EQ(s.playingOneShots(), 2);
    engine.runFrames(9);
    EXPECT_EQ(s.playingOneShots(), 1);
    engine.runFrames(6);
    EXPECT_EQ(s.playingOneShots(), 0);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.45f, 1e-4f);
    EXPECT_EQ(audio.activeVoices(), 1);

    // Playing the main clip again restarts it and leaves one-shots alone.
    s.playOneShot(clipOf(1));
    s.play();
    EXPECT_EQ(s.time(), 0.f);
    EXPECT_EQ(s.playingOneShots(), 1);
    EXPECT_EQ(audio.activeVoices(), 2);
}

TEST_F(Source, OneShotsFollowPitchButNeverLoop) {
    AudioSource& s = makeSource(1);
    s.loop = true;
    s.pitch = 2;
    s.playOneShot(clipOf(1));
    EXPECT_FALSE(s.isPlaying());  // one-shots are not the main voice
    engine.runFrames(29);
    EXPECT_EQ(s.playingOneShots(), 1);
    engine.frame();
    EXPECT_EQ(s.playingOneShots(), 0);
}

TEST_F(Source, LoopKeepsPlayingUntilStopped) {
    AudioSource& s = makeSource(0.1f);
    s.loop = true;
    s.play();
    engine.runFrames(100);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), std::fmod(100 / 60.0, 0.1), 1e-3);
    // Clearing the flag lets the current pass finish.
    s.loop = false;
    const int left = framesUntilSilent(s, 10);
    EXPECT_GE(left, 1);
    EXPECT_LE(left, 7);
    s.loop = true;
    s.play();
    s.playOneShot(clipOf(1));
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.playingOneShots(), 0);  // stop() silences the one-shots too
    EXPECT_EQ(audio.activeVoices(), 0);
}

TEST_F(Source, PauseHoldsThePlace) {
    AudioSource& s = makeSource(1);
    s.play();
    engine.runFrames(12);
    s.pause();
    EXPECT_FALSE(s.isPlaying());
    engine.runFrames(120);
    EXPECT_NEAR(s.time(), 0.2f, 1e-4f);
    s.unPause();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(framesUntilSilent(s), 48);
    s.play();
    engine.runFrames(12);
    s.pause();
    s.play();  // play() starts over, even from a pause
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.f);
}

TEST_F(Source, DeactivatedOrDestroyedSourcesFallSilent) {
    AudioSource& s = makeSource(1);
    GameObject& go = s.gameObject();
    s.play();
    s.playOneShot(clipOf(1));
    go.setActive(false);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(audio.activeVoices(), 0);
    s.play();  // an inactive source stays quiet
    s.playOneShot(clipOf(1));
    EXPECT_EQ(audio.activeVoices(), 0);

    // playOnAwake starts the clip each time the source comes back.
    s.playOnAwake = true;
    go.setActive(true);
    EXPECT_TRUE(s.isPlaying());
    s.setEnabled(false);
    EXPECT_FALSE(s.isPlaying());
    s.setEnabled(true);
    EXPECT_TRUE(s.isPlaying());

    // A parent's deactivation counts too.
    GameObject& parent = engine.scene().create("parent");
    go.setParent(&parent);
    parent.setActive(false);
    EXPECT_EQ(audio.activeVoices(), 0);
    parent.setActive(true);

    s.playOneShot(clipOf(1));
    EXPECT_EQ(audio.activeVoices(), 2);
    destroy(&parent);
    engine.frame();
    EXPECT_EQ(audio.activeVoices(), 0);
}

TEST_F(Source, ClonesDoNotShareVoices) {
    AudioSource& s = makeSource(1);
    s.pitch = 1.25f;
    s.play();
    GameObject& copy = instantiate(s.gameObject());
    AudioSource& c = *copy.getComponent<AudioSource>();
    EXPECT_EQ(c.clip, s.clip);
    EXPECT_EQ(c.pitch, 1.25f);
    EXPECT_FALSE(c.isPlaying());
    c.play();
    c.stop();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(audio.activeVoices(), 1);
}

TEST_F(Source, FullPoolStealsOldestOneShotNeverAMainVoice) {
    AudioSource& music = makeSource(10, "music");
    music.play();
    AudioSource& fx = makeSource(1, "fx");
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (int i = 0; i < AudioSystem::kMaxVoices + 10; ++i) {
        clips.push_back(clipOf(1 + i * 0.01f));
        fx.playOneShot(clips.back());
    }
    EXPECT_EQ(audio.activeVoices(), AudioSystem::kMaxVoices);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ(fx.playingOneShots(), AudioSystem::kMaxVoices - 1);
    // The survivors are the newest: after the first 1.5 s only the longest (1.5 s and up) remain.
    engine.runFrames(90);
    EXPECT_EQ(fx.playingOneShots(), static_cast<int>(AudioSystem::kMaxVoices + 10 - 51));
}

TEST_F(Source, NothingToPlayIsIgnored) {
    AudioSource& s = makeSource(1);
    s.clip = nullptr;
    s.play();
    s.playOneShot(nullptr);
    s.clip = std::make_shared<AudioClip>();  // empty
    s.play();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(audio.activeVoices(), 0);
    engine.frame();
    // Odd field values play rather than break.
    s.clip = clipOf(0.5f);
    s.pitch = -1;
    s.volume = -0.2f;  // a fade that overshot
    s.play();
    engine.frame();
    EXPECT_TRUE(s.isPlaying());
}

TEST(SourceWithoutAudioSystem, StillKnowsWhenItsClipEnds) {
    Engine engine;
    auto& s = engine.scene().create("speaker").addComponent<AudioSource>();
    s.clip = clipOf(0.5f);
    s.play();
    EXPECT_TRUE(s.isPlaying());
    engine.runFrames(29);
    EXPECT_TRUE(s.isPlaying());
    engine.runFrames(2);
    EXPECT_FALSE(s.isPlaying());
    s.loop = true;
    s.play();
    engine.runFrames(100);
    EXPECT_TRUE(s.isPlaying());
    s.stop();
    EXPECT_FALSE(s.isPlaying());
}

}  // namespace
}  // namespace zk

namespace zk {
namespace {

TEST(DeferredClip, TheSilentBackendKeepsItsTimeWithoutEverRenderingIt) {
    Engine engine;
    auto& audio = engine.addSubsystem<AudioSystem>(AudioSystem::Backend::Null);
    ASSERT_EQ(audio.backend(), AudioSystem::Backend::Null);
    std::atomic<int> renders{0};
    auto clip = AudioClip::deferred("later", 0.5f, 44100, [&renders] {
        ++renders;
        return std::vector<float>(22050, 0.1f);
    });
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    auto& s = engine.scene().create("speaker").addComponent<AudioSource>();
    s.clip = clip;
    s.preload();
    s.play();
    EXPECT_TRUE(s.isPlaying());
    int frames = 0;
    while (s.isPlaying() && frames < 100) {
        engine.frame();
        ++frames;
    }
    EXPECT_EQ(frames, 30);
    // Long enough for a render that had been started to have run (none should have).
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(renders, 0);
    EXPECT_TRUE(clip->samples.empty());
    // Asked for its samples, it renders once.
    clip->wait();
    clip->wait();
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(clip->samples.size(), 22050u);
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
}

}  // namespace
}  // namespace zk
