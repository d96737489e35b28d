// The per-particle random factor: the first float draw of an Xorshift128 seeded with the
// particle's stored seed plus a fixed per-use salt, computed directly from the seed. Values
// lie in [0, 1], both ends included. Any thread.
#pragma once

#include <cstdint>

// Salts of the uses the particle system applies itself.
constexpr uint32_t kParticleRandomStartSpeed = 0x96AA4DE3u;
constexpr uint32_t kParticleRandomInheritVelocity = 0x0033E627u;

inline float ParticleRandom01(uint32_t seed, uint32_t salt)
{
    const uint32_t x = seed + salt;
    // The fourth word of the generator seeded with x (each word = previous * 1812433253 + 1).
    const uint32_t w = x * 1790253981u + 1900727103u;
    const uint32_t t = x ^ (x << 11);
    const uint32_t out = w ^ (w >> 19) ^ t ^ (t >> 8);
    return static_cast<float>(out & 0x7FFFFFu) * 1.192093e-07f;
}
