#include "platform/services/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

using zk::Random;

// A seed fixes a level's column on every machine: these literals were drawn once and must never
// change. A change here means every stored challenge seed builds a different column.
TEST(Random, SeedGivesThePinnedSequence) {
    Random r(12345);
    const uint32_t expected[] = {0x294B1DECu, 0xDAF324CCu, 0x2144297Fu, 0x52F52EA2u, 0x2320FD6Du, 0x60B66881u};
    for (uint32_t e : expected) EXPECT_EQ(r.nextU32(), e);

    Random v(12345);
    for (float e : {0.586850703f, 0.899560571f, 0.53251642f, 0.91548574f}) EXPECT_EQ(v.value(), e);

    Random f(12345);
    for (float e : {1.31452954f, 3.34714365f, 0.961356759f, 3.45065737f}) EXPECT_EQ(f.range(-2.5f, 4.0f), e);

    Random i(12345);
    for (int e : {6, 6, 9, 0, 9, 1, 9, 0}) EXPECT_EQ(i.range(0, 10), e);
    Random n(12345);
    for (int e : {16, 56, 99, 70}) EXPECT_EQ(n.range(-100, 100), e);

    Random def;
    for (uint32_t e : {0xA8699A91u, 0x383AEA0Cu, 0x5B4C2995u}) EXPECT_EQ(def.nextU32(), e);
}

TEST(Random, ReseedingAndStateRestoreRepeatTheDraws) {
    Random r(77);
    r.nextU32();
    Random::State saved = r.state();
    std::vector<float> first;
    for (int k = 0; k < 20; ++k) first.push_back(r.range(0.f, 5.f));
    r.setState(saved);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(r.range(0.f, 5.f), first[k]);

    r.initState(77);
    Random fresh(77);
    EXPECT_EQ(r.state(), fresh.state());
    EXPECT_NE(Random(1).state(), Random(2).state());
}

// States whose next draw has its low 23 bits all clear / all set: the extremes of value().
// (x = 0 makes the xorshift's t term vanish, so the draw is w ^ (w >> 19); inverting that for a
// wanted low part gives w.)
constexpr Random::State kDrawsZero{0, 0, 0, 0};
constexpr Random::State kDrawsOne{0, 0, 0, 0x7FFFFFu ^ (0x7FFFFFu >> 19)};

TEST(Random, FloatDrawsReachBothEndsExactly) {
    Random r;
    r.setState(kDrawsZero);
    EXPECT_EQ(r.value(), 0.0f);
    r.setState(kDrawsOne);
    EXPECT_EQ(r.value(), 1.0f);

    // Range ends must come out exactly, with no rounding past them, for ranges that straddle
    // zero, sit on one side, are reversed or empty.
    struct Case {
        float min, max;
    };
    const Case cases[] = {{-0.5f, 0.7f}, {-0.3f, 1.1f}, {-2.5f, 0.65f}, {0.9f, 1.1f},  {0.1f, 0.7f},
                          {-7.f, -3.3f}, {3.f, -1.2f},  {2.f, 2.f},     {0.f, 360.f}, {-1e-3f, 1e6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        r.setState(kDrawsZero);
        EXPECT_EQ(r.range(c.min, c.max), c.min);
        r.setState(kDrawsOne);
        EXPECT_EQ(r.range(c.min, c.max), c.max);
        float lo = std::fmin(c.min, c.max), hi = std::fmax(c.min, c.max);
        for (int k = 0; k < 2000; ++k) {
            float x = r.range(c.min, c.max);
            ASSERT_GE(x, lo);
            ASSERT_LE(x, hi);
        }
    }
}

TEST(Random, IntegerDrawsExcludeTheUpperEnd) {
    struct Case {
        int min, max;
    };
    const Case cases[] = {{0, 1}, {0, 2}, {-3, 3}, {5, 12}, {INT_MIN, INT_MIN + 2}, {INT_MAX - 2, INT_MAX}};
    Random r(9);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        std::vector<bool> seen(static_cast<size_t>(static_cast<int64_t>(c.max) - c.min), false);
        for (int k = 0; k < 2000; ++k) {
            int x = r.range(c.min, c.max);
            ASSERT_GE(x, c.min);
            ASSERT_LT(x, c.max);
            seen[static_cast<size_t>(static_cast<int64_t>(x) - c.min)] = true;
        }
        for (size_t s = 0; s < seen.size(); ++s) EXPECT_TRUE(seen[s]) << "never drew " << c.min + int64_t(s);
    }
    // An empty or reversed range gives its lower end and consumes no draw.
    Random a(4), b(4);
    EXPECT_EQ(a.range(5, 5), 5);
    EXPECT_EQ(a.range(8, 2), 8);
    EXPECT_EQ(a.state(), b.state());
    // The widest range spans the whole int.
    for (int k = 0; k < 100; ++k) {
        int x = r.range(INT_MIN, INT_MAX);
        EXPECT_LT(x, INT_MAX);
    }
}

TEST(Random, DrawsAreEvenlySpread) {
    Random r(2024);
    constexpr int kBuckets = 10, kDraws = 100000;
    int counts[kBuckets] = {};
    double sum = 0;
    for (int k = 0; k < kDraws; ++k) {
        counts[r.range(0, kBuckets)]++;
        sum += r.value();
    }
    // Chi-square with 9 degrees of freedom: 27.9 is the 0.1% tail, so a fair generator fails
    // about once in a thousand seeds; this seed is fixed, so the check is deterministic.
    double chi = 0, expected = double(kDraws) / kBuckets;
    for (int c : counts) chi += (c - expected) * (c - expected) / expected;
    EXPECT_LT(chi, 27.9);
    EXPECT_NEAR(sum / kDraws, 0.5, 0.005);

    // Consecutive draws are not correlated (a broken shift would pair them up).
    double sxy = 0, sx = 0, sy = 0, sxx = 0, syy = 0;
    float prev = r.value();
    for (int k = 0; k < kDraws; ++k) {
        float cur = r.value();
        sx += prev; sy += cur; sxy += prev * cur; sxx += prev * prev; syy += cur * cur;
        prev = cur;
    }
    double n = kDraws;
    double corr = (sxy - sx * sy / n) / std::sqrt((sxx - sx * sx / n) * (syy - sy * sy / n));
    EXPECT_LT(std::abs(corr), 0.02);
}

TEST(Random, GlobalIsOneSharedGenerator) {
    Random& g = Random::global();
    EXPECT_EQ(&g, &Random::global());
    Random::State saved = g.state();
    g.initState(5);
    uint32_t first = Random::global().nextU32();
    EXPECT_EQ(first, Random(5).nextU32());
    g.setState(saved);
}

}  // namespace
