/*
 * These tests check the engine's random generator against std::mt19937 with the same seed: the
 * first draw without a seed, several seeds over 2000 draws each, and the draws built on it. Each
 * derived draw (unit interval, integer range, double or float range) uses exactly one raw value,
 * which the tests trace step by step against the reference generator, and an empty range uses
 * none.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/RandomGenerator.h"

namespace {

TEST(RandomGenerator, UnseededFirstDrawSeedsWith5489) {
    unseedRandomForTests(); // as at program start, whatever ran before in this process
    std::mt19937 reference(5489u);
    EXPECT_EQ(nextRandomUInt32(), reference());
    EXPECT_EQ(nextRandomUInt32(), reference());
}

TEST(RandomGenerator, EqualsReferenceMt19937ForSeveralSeeds) {
    for (uint32_t seed : {0u, 1u, 5489u, 19650218u, 0xFFFFFFFFu}) {
        seedRandom(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(nextRandomUInt32(), reference()) << "seed " << seed << " draw " << i;
    }
    // The published check value: the 10000th output for seed 5489.
    seedRandom(5489u);
    uint32_t value = 0;
    for (int i = 0; i < 10000; ++i)
        value = nextRandomUInt32();
    EXPECT_EQ(value, 4123659995u);
}

TEST(RandomGenerator, DerivedDrawsFollowTheirRules) {
    seedRandom(0);
    std::mt19937 reference(0);
    // The unit draw divides the raw value by 2^32, so the result lies in [0, 1).
    EXPECT_EQ(nextRandomUnit(), reference() / 4294967296.0);
    // An integer draw is low + raw % (high - low), so high is never drawn: randomInt(10, 20) gives
    // 10 to 19.
    EXPECT_EQ(randomInt(10, 20), 10u + reference() % 10u);
    EXPECT_EQ(randomDouble(-1.0, 3.0), -1.0 + (reference() / 4294967296.0) * 4.0);
    EXPECT_EQ(randomFloat(2.0f, 4.0f), 2.0f + static_cast<float>(reference() / 4294967296.0) * 2.0f);

    // Empty ranges draw nothing.
    const uint32_t next = reference();
    EXPECT_EQ(randomInt(5, 5), 5u);
    EXPECT_EQ(randomDouble(1.5, 1.5), 1.5);
    EXPECT_EQ(randomFloat(-2.0f, -2.0f), -2.0f);
    EXPECT_EQ(nextRandomUInt32(), next);

    std::set<uint32_t> seen;
    // The range [0, 3) gives only 0, 1 and 2; 200 draws are enough to see each of them and never
    // 3.
    for (int i = 0; i < 200; ++i)
        seen.insert(randomInt(0, 3));
    EXPECT_EQ(seen, (std::set<uint32_t>{0, 1, 2}));

    seedRandom(0);
    const uint32_t first = nextRandomUInt32();
    seedRandom(0);
    EXPECT_EQ(nextRandomUInt32(), first);
}

} // namespace
