// The engine's pseudo-random generator: xorshift with 128 bits of state and a fixed seeding
// rule, so the same seed gives the same sequence on every run and platform; a four-lane form
// for vector code; and one process-wide state seeded from the clock. A state has no lock: draw
// from one state on one thread at a time (threads keep states of their own).
#pragma once

#include <cstdint>

struct Xorshift128
{
    uint32_t x, y, z, w;

    // x = seed, then each further word = previous * 1812433253 + 1 (mod 2^32).
    void Seed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    uint32_t NextUInt32()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // [0, 1], both ends reachable: the factor is the float just above 2^-23, so the largest
    // 23-bit value rounds to exactly 1.0.
    float NextFloat() { return static_cast<float>(NextUInt32() & 0x7FFFFF) * 1.192093e-07f; }
};

// Four independent Xorshift128 lanes stored by word (x of lanes 0-3, then y, z, w), so one
// four-float register step advances all lanes.
struct Xorshift128x4
{
    uint32_t x[4], y[4], z[4], w[4];

    // Lane k is seeded by the scalar rule with seed + 367 * k.
    void Seed(uint32_t seed)
    {
        for (uint32_t k = 0; k < 4; ++k)
        {
            Xorshift128 lane;
            lane.Seed(seed + 367u * k);
            x[k] = lane.x;
            y[k] = lane.y;
            z[k] = lane.z;
            w[k] = lane.w;
        }
    }

    // Every lane seeded by the scalar rule with seed itself: the lanes run alike.
    void SeedEqualLanes(uint32_t seed)
    {
        Xorshift128 lane;
        lane.Seed(seed);
        for (int k = 0; k < 4; ++k)
        {
            x[k] = lane.x;
            y[k] = lane.y;
            z[k] = lane.z;
            w[k] = lane.w;
        }
    }

    // Advances every lane and writes each lane's new w.
    void NextUInt32(uint32_t out[4])
    {
        for (int k = 0; k < 4; ++k)
        {
            const uint32_t t = x[k] ^ (x[k] << 11);
            x[k] = y[k];
            y[k] = z[k];
            z[k] = w[k];
            w[k] = w[k] ^ (w[k] >> 19) ^ t ^ (t >> 8);
            out[k] = w[k];
        }
    }

    Xorshift128 Lane(int k) const { return Xorshift128{ x[k], y[k], z[k], w[k] }; }
};

static_assert(sizeof(Xorshift128) == 16 && sizeof(Xorshift128x4) == 64);

// The process-wide state, seeded with the calendar time in seconds by the static initialisation
// pass (the seed-0 state before it). Direct use is for the main thread only.
Xorshift128& GetGlobalRandom();
// One step of the process-wide state from any thread: draws are serialised, so every caller
// gets a step of its own and one thread's draws follow the generator's sequence.
uint32_t NextGlobalRandom();
// Seeds the process-wide state from the current calendar time (seconds, truncated to 32 bits),
// or from the seed SetFixedGlobalRandomSeed fixed.
void GlobalRandomStaticInit();
// Seeds the shared generator with a fixed seed now and at every later static initialisation pass
// instead of the clock: a run that must repeat itself (a road test's pictures) draws the same
// numbers each time.
void SetFixedGlobalRandomSeed(uint32_t seed);
// Back to the clock at the next static initialisation pass.
void ClearFixedGlobalRandomSeed();
