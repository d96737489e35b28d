// IEEE 754 binary16 conversions. Two float-to-half families with different rounding, both
// needed by their callers: FloatToHalfTruncate (rounds toward zero; texture pixel writes, mesh
// vertex formats, the graphics device) and FloatToHalfRounded (rounds half up in magnitude;
// image format conversion), plus the exact HalfToFloat. The tables are complete at load time
// (constant-initialised) and read-only afterwards, so every thread may convert at any time.
#pragma once

#include <cstdint>
#include <cstring>

// Truncating tables, indexed by the float's 8-bit exponent field.
struct FloatToHalfTables
{
    uint16_t base[256];
    uint8_t shift[256];
};
// exponent: the rounding table, indexed by the float's bits 23-31 (exponent and sign); 0 sends
// a value to the general case. halfToFloat: float bit patterns indexed by the half's 16 bits.
struct HalfTables
{
    uint16_t exponent[512];
    uint32_t halfToFloat[65536];
};
extern FloatToHalfTables g_FloatToHalfTables;
extern HalfTables g_HalfTables;

// Fill the truncating tables / the rounding and half-to-float tables. The global tables are
// already filled when the program loads; calling these again rewrites the same values.
void BuildFloatToHalfTables();
void BuildHalfTables();

inline uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

inline float FloatFromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

inline uint16_t FloatToHalfTruncate(float f)
{
    const uint32_t bits = FloatBits(f);
    const uint32_t exponent = (bits >> 23) & 0xFF;
    const uint32_t sign = (bits >> 16) & 0x8000;
    const uint32_t mantissa = bits & 0x7FFFFF;
    return static_cast<uint16_t>(g_FloatToHalfTables.base[exponent] | sign | (mantissa >> g_FloatToHalfTables.shift[exponent]));
}

// The general case of FloatToHalfRounded: half denormals, infinities, NaN and overflow.
uint16_t FloatToHalfSlow(uint32_t bits);

inline uint16_t FloatToHalfRounded(float f)
{
    const uint32_t bits = FloatBits(f);
    if ((bits & 0x7FFFFFFF) == 0)
        return 0; // both zeros give +0
    const uint32_t t = g_HalfTables.exponent[bits >> 23];
    if (t != 0)
        return static_cast<uint16_t>(t + (((bits & 0x7FFFFF) + 0x1000) >> 13));
    return FloatToHalfSlow(bits);
}

inline float HalfToFloat(uint16_t h)
{
    return FloatFromBits(g_HalfTables.halfToFloat[h]);
}
