// The particle system's random sequence: Marsaglia's xorshift128 over four 32-bit words, seeded
// from one word so that a seed always gives the same sequence (emission, start delays and
// per-particle draws depend on it). Not thread-safe; each user owns its generator.
#pragma once

#include <cstdint>
#include <cstring>

class XorShift128Random
{
public:
    explicit XorShift128Random(uint32_t seed = 0) { Seed(seed); }

    void Seed(uint32_t seed)
    {
        m_X = seed;
        m_Y = m_X * 1812433253u + 1u;
        m_Z = m_Y * 1812433253u + 1u;
        m_W = m_Z * 1812433253u + 1u;
    }

    // The next raw word.
    uint32_t Next()
    {
        const uint32_t t = m_X ^ (m_X << 11);
        m_X = m_Y;
        m_Y = m_Z;
        m_Z = m_W;
        m_W = m_W ^ (m_W >> 19) ^ t ^ (t >> 8);
        return m_W;
    }

    // A draw in [0, 1]: the low 23 bits times a float just above 2^-23, so the largest is 1.0.
    float NextFloat()
    {
        const uint32_t bits = 0x34000001u;
        float scale;
        std::memcpy(&scale, &bits, sizeof(scale));
        return float(Next() & 0x7FFFFFu) * scale;
    }

private:
    uint32_t m_X = 0, m_Y = 0, m_Z = 0, m_W = 0;
};
