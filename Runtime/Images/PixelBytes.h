// Unaligned 16-bit loads and stores of packed pixels, shared by the single-pixel converters and
// the blit's row functions. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <cstring>

namespace pixelbytes
{
inline uint32_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void Store16(uint8_t* p, uint32_t v)
{
    const uint16_t s = static_cast<uint16_t>(v);
    std::memcpy(p, &s, 2);
}
} // namespace pixelbytes
