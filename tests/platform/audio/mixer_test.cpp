/*
 * Checks the mixer's arithmetic and bookkeeping without playing sound. Levels go in as decibels
 * through exposed parameter names and come out as a linear gain per group, multiplied up through
 * its parents. The remaining tests cover bad names and values, groups that would break the tree,
 * and the shared main mixer, which is reset at the start because its state outlasts a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/services/log.h"

namespace zk {
namespace {

class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        mixer.addGroup({"Master", "", "MasterVolume"});
        mixer.addGroup({"Music", "Master", "MusicVolume"});
        mixer.addGroup({"Effects", "Master", "EffectsVolume"});
    }
    AudioMixer mixer;
};

TEST_F(Mixer, ParametersRoundTripClampedToTheRange) {
    const struct {
        float set, read;
    } cases[] = {{0, 0}, {-80, -80}, {-12.5f, -12.5f}, {6, 6}, {-200, -80}, {50, 20}};
    for (auto c : cases) {
        ASSERT_TRUE(mixer.setFloat("MusicVolume", c.set)) << c.set;
        float dB = 123;
        ASSERT_TRUE(mixer.getFloat("MusicVolume", dB));
        EXPECT_FLOAT_EQ(dB, c.read) << c.set;
    }
}

TEST_F(Mixer, DecibelsToGain) {
    const struct {
        float dB, gain;
    } cases[] = {{0, 1}, {-6.0206f, 0.5f}, {-20, 0.1f}, {-40, 0.01f}, {-80, 0}, {-120, 0}, {20, 10}};
    for (auto c : cases) EXPECT_NEAR(AudioMixer::dbToLinear(c.dB), c.gain, 1e-5f) << c.dB;
}

TEST_F(Mixer, GroupsAreIndependentAndParentsMultiply) {
    mixer.setFloat("MusicVolume", -80);
    EXPECT_EQ(mixer.groupGain("Music"), 0.f);
    EXPECT_FLOAT_EQ(mixer.groupGain("Effects"), 1.f);
    float fx = 1;
    ASSERT_TRUE(mixer.getFloat("EffectsVolume", fx));
    EXPECT_EQ(fx, 0.f);

    mixer.setFloat("MusicVolume", 0);
    mixer.setFloat("EffectsVolume", -20);
    mixer.setFloat("MasterVolume", -6.0206f);
    EXPECT_NEAR(mixer.groupGain("Music"), 0.5f, 1e-5f);
    // Effects at 0.1 times Master at 0.5.
    EXPECT_NEAR(mixer.groupGain("Effects"), 0.05f, 1e-5f);

    // Muting the parent silences every child; unmuting it brings back their own levels.
    mixer.setFloat("MasterVolume", -80);
    EXPECT_EQ(mixer.groupGain("Music"), 0.f);
    EXPECT_EQ(mixer.groupGain("Effects"), 0.f);
    mixer.setFloat("MasterVolume", 0);
    EXPECT_NEAR(mixer.groupGain("Effects"), 0.1f, 1e-5f);

    // A grandchild takes all three.
    mixer.addGroup({"Whips", "Effects", "WhipVolume"});
    mixer.setFloat("WhipVolume", -6.0206f);
    // 0.5 for Whips, 0.1 for Effects and 1 for Master.
    EXPECT_NEAR(mixer.groupGain("Whips"), 0.05f, 1e-5f);
}

TEST_F(Mixer, UnknownOrBadParametersAreRefused) {
    LogCapture log;
    log.echo = false;
    EXPECT_FALSE(mixer.setFloat("NoSuchVolume", -80));
    EXPECT_TRUE(log.contains("NoSuchVolume"));
    float dB = 7;
    EXPECT_FALSE(mixer.getFloat("NoSuchVolume", dB));
    // A failed read leaves the caller's variable as it was.
    EXPECT_EQ(dB, 7);

    mixer.setFloat("MusicVolume", -10);
    // NaN compares false with both limits, so clamping alone cannot be relied on to catch it; it
    // is refused and the old level stays.
    EXPECT_FALSE(mixer.setFloat("MusicVolume", std::nanf("")));
    mixer.getFloat("MusicVolume", dB);
    EXPECT_EQ(dB, -10);
}

TEST_F(Mixer, UnknownGroupPlaysThroughMaster) {
    LogCapture log;
    log.echo = false;
    mixer.setFloat("MasterVolume", -20);
    EXPECT_NEAR(mixer.groupGain("Typo"), 0.1f, 1e-5f);
    // The same unknown name is asked for twice so that the log count below can show that the
    // warning is not repeated.
    EXPECT_NEAR(mixer.groupGain("Typo"), 0.1f, 1e-5f);
    EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                            [](auto& l) { return l.find("Typo") != std::string::npos; }),
              1);  // said once, not every frame
}

TEST_F(Mixer, TreeStaysATree) {
    LogCapture log;
    log.echo = false;
    // Adding a name that exists changes that group, so this would put Master under its own child,
    // and a walk up the parents would never end.
    mixer.addGroup({"Master", "Music", "MasterVolume"});  // would loop Master > Music > Master
    mixer.addGroup({"Solo", "Solo", ""});
    EXPECT_FALSE(mixer.hasGroup("Solo"));
    mixer.setFloat("MasterVolume", -80);
    EXPECT_EQ(mixer.groupGain("Music"), 0.f);  // Master is still the root, and this returns
    EXPECT_GE(log.lines().size(), 2u);
}

TEST_F(Mixer, ExposedNamesBelongToOneGroup) {
    LogCapture log;
    log.echo = false;
    mixer.addGroup({"Voices", "Master", "MusicVolume"});  // taken by Music
    mixer.setFloat("MusicVolume", -80);
    EXPECT_EQ(mixer.groupGain("Music"), 0.f);
    // Voices is still added, but without the parameter, so muting MusicVolume leaves it at full
    // gain.
    EXPECT_FLOAT_EQ(mixer.groupGain("Voices"), 1.f);

    // Renaming a group's parameter frees the old name and keeps the level.
    mixer.addGroup({"Music", "Master", "Tunes"});
    EXPECT_FALSE(mixer.setFloat("MusicVolume", 0));
    float dB = 0;
    ASSERT_TRUE(mixer.getFloat("Tunes", dB));
    EXPECT_EQ(dB, -80);
}

TEST(MainMixer, StartsWithTheStandardGroupsAndResets) {
    AudioMixer& m = AudioMixer::main();
    m.reset();
    for (const char* g : {"Master", "Music", "Effects"}) EXPECT_TRUE(m.hasGroup(g)) << g;
    m.addGroup({"Music", "Master", "MusicVolume"});
    m.setFloat("MusicVolume", -80);
    m.reset();
    EXPECT_FLOAT_EQ(m.groupGain("Music"), 1.f);
    float dB;
    // A reset keeps the standard groups but drops their parameter names, so callers have to add
    // the groups again before setting levels.
    EXPECT_FALSE(m.getFloat("MusicVolume", dB));
}

}  // namespace
}  // namespace zk
