// The synthesised music: each zone's loop renders to the length it declares, with headroom, and
// a headless game never renders any of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content/sounds.h"
#include "support/game_fixture.h"

namespace zk::test {
namespace {

TEST(ZoneLoops, RenderToTheirDeclaredLengthWithHeadroomAndDiffer) {
    const auto& loops = gameSounds().zoneLoops;
    ASSERT_GE(loops.size(), 3u);
    std::vector<std::vector<float>> rendered;
    for (size_t i = 0; i < loops.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<float> s = renderZoneLoop(i);
        EXPECT_EQ(s.size(), static_cast<size_t>(std::lround(loops[i]->length() * Synth::kSampleRate)));
        float peak = 0;
        double sum = 0;
        for (float x : s) {
            peak = std::max(peak, std::abs(x));
            sum += double(x) * x;
        }
        // Music sits under the effects: never near full scale, never silent.
        EXPECT_LT(peak, 0.7f);
        EXPECT_GT(std::sqrt(sum / double(s.size())), 0.02);
        // A seamless loop: it ends as quietly as it starts.
        EXPECT_LT(std::abs(s.back()), 0.05f);
        for (const auto& other : rendered) EXPECT_NE(other, s);
        rendered.push_back(s);
    }
}

TEST_F(GameFixture, AHeadlessGameRendersNoMusic) {
    startLevel(4);
    waitForRelease();
    frames(30);
    ASSERT_TRUE(gs.level->music->isPlaying());
    EXPECT_TRUE(gameSounds().menuLoop->samples.empty());
    EXPECT_TRUE(gameSounds().levelLoop->samples.empty());
    for (const auto& z : gs.level->zones) EXPECT_TRUE(z->music->samples.empty());
}

}  // namespace
}  // namespace zk::test

namespace zk::test {
namespace {

TEST(GameSoundEffects, EachRendersToTheLengthItDeclaresWithoutClipping) {
    for (const auto& c : gameSounds().effects()) {
        SCOPED_TRACE(c->name);
        const float declared = c->length();
        c->wait();
        ASSERT_FALSE(c->samples.empty());
        EXPECT_NEAR(c->length(), declared, 1.5f / Synth::kSampleRate);
        float peak = 0;
        for (float x : c->samples) peak = std::max(peak, std::abs(x));
        EXPECT_LT(peak, 1.0f) << "clamped by the synthesiser: it would clip";
    }
}

}  // namespace
}  // namespace zk::test
