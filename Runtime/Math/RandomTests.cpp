#include "Runtime/Math/Random.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <thread>
#include <vector>

TEST(Random, SeedingRule)
{
    struct Case
    {
        uint32_t seed;
    };
    const Case cases[] = { { 0 }, { 1 }, { 739 }, { 12345 }, { 0x80000000u }, { 0xFFFFFFFFu } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seed);
        Xorshift128 r;
        r.Seed(c.seed);
        // The closed form of the chained rule, modulo 2^32.
        EXPECT_EQ(r.x, c.seed);
        EXPECT_EQ(r.y, c.seed * 1812433253u + 1u);
        EXPECT_EQ(r.z, c.seed * 88293849u + 1812433254u);
        EXPECT_EQ(r.w, c.seed * 1790253981u + 1900727103u);
    }

    Xorshift128 zero;
    zero.Seed(0);
    EXPECT_EQ(zero.x, 0u);
    EXPECT_EQ(zero.y, 1u);
    EXPECT_EQ(zero.z, 1812433254u);
    EXPECT_EQ(zero.w, 1900727103u);
}

TEST(Random, ExactSequence)
{
    Xorshift128 r;
    r.Seed(0);
    EXPECT_EQ(r.NextUInt32(), 1900727103u ^ 3625u);
    // The words shift down by one and the new w is the result.
    EXPECT_EQ(r.x, 1u);
    EXPECT_EQ(r.y, 1812433254u);
    EXPECT_EQ(r.z, 1900727103u);
    EXPECT_EQ(r.w, 1900727103u ^ 3625u);

    // Second draw by hand: t = x ^ (x << 11) with x = 1, so t = 0x801.
    const uint32_t w = r.w;
    const uint32_t t = 1u ^ (1u << 11);
    EXPECT_EQ(r.NextUInt32(), w ^ (w >> 19) ^ t ^ (t >> 8));

    // Same seed, same numbers.
    Xorshift128 a, b;
    a.Seed(987654321u);
    b.Seed(987654321u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(a.NextUInt32(), b.NextUInt32());
}

TEST(Random, FloatRange)
{
    // State whose next w has all 23 low bits set: x = y = z = 0 gives w' = w ^ (w >> 19).
    Xorshift128 top{ 0, 0, 0, 0x007FFFF0u };
    EXPECT_EQ(top.NextFloat(), 1.0f);
    Xorshift128 bottom{ 0, 0, 0, 0 };
    EXPECT_EQ(bottom.NextFloat(), 0.0f);

    Xorshift128 r;
    r.Seed(42);
    for (int i = 0; i < 100000; ++i)
    {
        const float f = r.NextFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
}

TEST(Random, FourLanesAreScalarGenerators)
{
    Xorshift128x4 lanes;
    lanes.Seed(5);
    Xorshift128 lane2;
    lane2.Seed(739);
    EXPECT_EQ(lanes.Lane(2).x, lane2.x);
    EXPECT_EQ(lanes.Lane(2).w, lane2.w);
    // Stored by word: x of the four lanes first.
    EXPECT_EQ(lanes.x[1], 5u + 367u);
    EXPECT_EQ(lanes.x[3], 5u + 3u * 367u);

    Xorshift128 scalar[4];
    for (uint32_t k = 0; k < 4; ++k)
        scalar[k].Seed(5u + 367u * k);
    for (int step = 0; step < 50; ++step)
    {
        uint32_t out[4];
        lanes.NextUInt32(out);
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(out[k], scalar[k].NextUInt32()) << "lane " << k << " step " << step;
    }
}

TEST(Random, GlobalStateIsSeededFromTheClock)
{
    const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    GlobalRandomStaticInit();
    const uint32_t after = static_cast<uint32_t>(std::time(nullptr));
    const Xorshift128 state = GetGlobalRandom();
    EXPECT_TRUE(state.x == before || state.x == after);
    Xorshift128 expected;
    expected.Seed(state.x);
    EXPECT_EQ(state.w, expected.w);
    GetGlobalRandom().NextUInt32();
    EXPECT_NE(GetGlobalRandom().w, state.w);
}

// A fixed seed holds across static initialisation passes until it is cleared.
TEST(Random, AFixedSeedRepeatsTheSequenceUntilItIsCleared)
{
    Xorshift128 reference;
    reference.Seed(7);
    SetFixedGlobalRandomSeed(7);
    const uint32_t first = NextGlobalRandom();
    EXPECT_EQ(first, reference.NextUInt32());
    GlobalRandomStaticInit();
    EXPECT_EQ(NextGlobalRandom(), first) << "the pass seeded from the clock";
    ClearFixedGlobalRandomSeed();
    const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    GlobalRandomStaticInit();
    const uint32_t after = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_TRUE(GetGlobalRandom().x == before || GetGlobalRandom().x == after);
}

TEST(GlobalRandomThreads, DrawsFromSeveralThreadsEachTakeAStepOfTheirOwn)
{
    Xorshift128& state = GetGlobalRandom();
    const Xorshift128 saved = state;
    state.Seed(1234u);
    Xorshift128 reference;
    reference.Seed(1234u);
    // One thread alone follows the generator's own sequence.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(NextGlobalRandom(), reference.NextUInt32());

    constexpr int kThreads = 4;
    constexpr int kDraws = 2000;
    std::vector<std::vector<uint32_t>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kDraws; ++i)
                drawn[size_t(t)].push_back(NextGlobalRandom());
        });
    for (std::thread& thread : threads)
        thread.join();
    // Every draw took one step: together they are exactly the next steps, none repeated or lost.
    std::multiset<uint32_t> all;
    for (const std::vector<uint32_t>& values : drawn)
        all.insert(values.begin(), values.end());
    std::multiset<uint32_t> expected;
    for (int i = 0; i < kThreads * kDraws; ++i)
        expected.insert(reference.NextUInt32());
    EXPECT_EQ(all, expected);
    EXPECT_EQ(NextGlobalRandom(), reference.NextUInt32());
    state = saved;
}
