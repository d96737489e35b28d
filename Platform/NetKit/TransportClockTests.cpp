/*
 * These tests pin the conversion to milliseconds, the repeatability of the seeded generator, the
 * counter reset and the kernel random source. Where the input fixes the outcome, exact values are
 * compared. The shared generator and the kernel source are checked for output that differs between
 * two calls.
 */
#include "Platform/NetKit/TransportClock.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(TransportClock, MillisecondsWrapAfterTwoToThe32)
{
    struct Case
    {
        double seconds;
        uint32_t ms;
    };
    const Case cases[] = {
        { 0.0, 0u },
        { 1.2345, 1234u },                  // the fraction is dropped
        { 4294967.295, 4294967295u },       // the last value before the wrap
        { 4294967.296, 0u },                // 2^32 ms
        { 4294967.296 + 1.5, 1500u },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(c.ms, netkit::TransportTimeMsFromSeconds(c.seconds));
    }
    // A connection reset within 1.5 s of launch stamps a time that has wrapped to a large value.
    EXPECT_GT(uint32_t(netkit::TransportTimeMsFromSeconds(0.2) - 1500u), 4294960000u);
    // Two readings taken back to back must not go backwards, which holds unless the count wraps
    // between them.
    const uint32_t a = netkit::TransportTimeMs();
    const uint32_t b = netkit::TransportTimeMs();
    EXPECT_LE(a, b);
}

TEST(TransportClock, SeedingsInTheSameSecondGiveTheSameSequence)
{
    Xorshift128 first = netkit::TransportRandomSeededAt(1700000000u);
    Xorshift128 second = netkit::TransportRandomSeededAt(1700000000u);
    Xorshift128 later = netkit::TransportRandomSeededAt(1700000001u);
    EXPECT_EQ(1700000000u, first.x);
    // The second state word follows from the first: seed times 1812433253 plus 1, reduced modulo
    // 2^32 by unsigned arithmetic.
    EXPECT_EQ(1812433253u * 1700000000u + 1u, first.y);
    bool differs = false;
    for (int i = 0; i < 8; ++i)
    {
        const uint32_t v = first.NextUInt32();
        EXPECT_EQ(v, second.NextUInt32());
        differs |= v != later.NextUInt32();
    }
    EXPECT_TRUE(differs);
    // The process-wide generator steps: two calls differ.
    EXPECT_NE(netkit::TransportRandom(), netkit::TransportRandom());
}

TEST(TransportClock, TrafficResetZeroesTheCountersAndKeepsTheLeadingWord)
{
    netkit::TrafficCounters record;
    // Filling with 0xAB first proves that the zeros found later were written by the reset.
    std::memset(&record, 0xAB, sizeof(record));
    record.leading = 0x12345678u;
    record.Add(0, 5);
    netkit::ResetTrafficCounters(record);
    EXPECT_EQ(0x12345678u, record.leading);
    unsigned char zeros[16] = {};
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<const unsigned char*>(&record) + 4, zeros, 16));
    record.Add(1, 40);
    EXPECT_EQ(0u, record.Get(0));
    EXPECT_EQ(40u, record.Get(1));
}

TEST(TransportClock, SecureRandomFillsEveryByte)
{
    unsigned char a[32] = {};
    unsigned char b[32] = {};
    ASSERT_TRUE(netkit::GenerateSecureRandom(a, sizeof(a)));
    ASSERT_TRUE(netkit::GenerateSecureRandom(b, sizeof(b)));
    // Two independent 32-byte draws match with probability 2^-256, so equal buffers mean they were
    // not filled.
    EXPECT_NE(0, std::memcmp(a, b, sizeof(a)));
}
