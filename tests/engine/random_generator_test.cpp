/*
 * Pins the generator to known numbers, to its recurrence, to its range and to repeatability. The
 * generator keeps its state between calls, so each test seeds it before drawing.
 */
#include "engine/random_generator.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace lumenpyx {
namespace {

std::vector<std::int32_t> Draw(std::uint32_t seed, std::size_t count) {
    SeedRandom(seed);
    std::vector<std::int32_t> numbers;
    for (std::size_t i = 0; i < count; ++i) {
        numbers.push_back(Random());
    }
    return numbers;
}

struct KnownSequence {
    std::uint32_t seed;
    std::vector<std::int32_t> numbers;
};

// The Windows runtime's first numbers after srand(seed).
class RandomGeneratorKnownSequence : public ::testing::TestWithParam<KnownSequence> {};

TEST_P(RandomGeneratorKnownSequence, MatchesTheWindowsRuntime) {
    const KnownSequence& known = GetParam();
    EXPECT_EQ(Draw(known.seed, known.numbers.size()), known.numbers);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomGeneratorKnownSequence,
                         ::testing::Values(KnownSequence{1, {41, 18467, 6334, 26500, 19169}},
                                           KnownSequence{0, {38, 7719, 21238, 2437, 8855}}));

TEST(RandomGenerator, FollowsTheLinearCongruentialStepModulo2To32) {
    for (const std::uint32_t seed : {0u, 1u, 2u, 12345u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        std::uint32_t state = seed;
        SeedRandom(seed);
        for (int i = 0; i < 1000; ++i) {
            // Unsigned arithmetic wraps modulo 2 to the 32nd. Seed 0 gives state 2531011, whose
            // upper half is 38, the first known number for that seed.
            state = state * 214013u + 2531011u;
            // Keeps bits 16 to 30, so the top bit of the state never shows in a number.
            ASSERT_EQ(Random(), static_cast<std::int32_t>((state >> 16) & 0x7FFF))
                << "seed " << seed << ", number " << i;
        }
    }
}

TEST(RandomGenerator, StaysWithinZeroToRandomMaximum) {
    SeedRandom(987654321u);
    bool sawZero = false;
    bool sawMaximum = false;
    // A million draws over 32768 possible values average about 30 each, enough to meet both ends,
    // and the fixed seed makes the outcome repeatable.
    for (int i = 0; i < 1000000; ++i) {
        const std::int32_t number = Random();
        ASSERT_GE(number, 0);
        ASSERT_LE(number, randomMaximum);
        sawZero = sawZero || number == 0;
        sawMaximum = sawMaximum || number == randomMaximum;
    }
    EXPECT_TRUE(sawZero);
    EXPECT_TRUE(sawMaximum);
}

TEST(RandomGenerator, ReseedingRestartsTheSequence) {
    const std::vector<std::int32_t> first = Draw(42, 10);
    // Moves the state further on, so the second run matches only if seeding discards all earlier
    // draws.
    Random();
    EXPECT_EQ(Draw(42, 10), first);
}

}  // namespace
}  // namespace lumenpyx
