#include "Runtime/Math/Half.h"

#include "Runtime/Core/StaticInitialize.h"

namespace half_detail
{
constexpr void FillFloatToHalfTables(FloatToHalfTables& tables)
{
    for (int exponentField = 0; exponentField < 256; ++exponentField)
    {
        const int e = exponentField - 127;
        uint16_t base = 0;
        uint8_t shift = 0;
        if (e < -24)
        {
            base = 0x0000; // signed zero
            shift = 24;
        }
        else if (e <= -15)
        {
            base = static_cast<uint16_t>(0x0400 >> (-e - 14)); // half denormal
            shift = static_cast<uint8_t>(-e - 1);
        }
        else if (e <= 15)
        {
            base = static_cast<uint16_t>((e + 15) << 10); // normal half
            shift = 13;
        }
        else if (e < 128)
        {
            base = 0x7C00; // overflow to infinity
            shift = 24;
        }
        else
        {
            base = 0x7C00; // infinity, or NaN keeping its top mantissa bits
            shift = 13;
        }
        tables.base[exponentField] = base;
        tables.shift[exponentField] = shift;
    }
}

constexpr uint32_t HalfBitsToFloatBits(uint32_t h)
{
    const uint32_t sign = (h >> 15) & 1;
    const uint32_t exponent = (h >> 10) & 0x1F;
    uint32_t mantissa = h & 0x3FF;
    if (exponent == 0)
    {
        if (mantissa == 0)
            return sign << 31;
        // Denormal: renormalise into a float's normal range (exact).
        uint32_t shifts = 0;
        while ((mantissa & 0x400) == 0)
        {
            mantissa <<= 1;
            ++shifts;
        }
        mantissa &= ~0x400u;
        return (sign << 31) | ((113 - shifts) << 23) | (mantissa << 13);
    }
    if (exponent == 31)
        return (sign << 31) | 0x7F800000 | (mantissa << 13);
    return (sign << 31) | ((exponent + 112) << 23) | (mantissa << 13);
}

constexpr void FillHalfTables(HalfTables& tables)
{
    for (uint32_t h = 0; h < 65536; ++h)
        tables.halfToFloat[h] = HalfBitsToFloatBits(h);
    for (int i = 0; i < 256; ++i)
    {
        const int x = i - 112;
        const bool normal = x >= 1 && x <= 29;
        tables.exponent[i] = normal ? static_cast<uint16_t>(x << 10) : 0;
        tables.exponent[i | 0x100] = normal ? static_cast<uint16_t>((x << 10) | 0x8000) : 0;
    }
}

constexpr FloatToHalfTables MakeFloatToHalfTables()
{
    FloatToHalfTables tables{};
    FillFloatToHalfTables(tables);
    return tables;
}

constexpr HalfTables MakeHalfTables()
{
    HalfTables tables{};
    FillHalfTables(tables);
    return tables;
}
} // namespace half_detail

// Built by the compiler, so no conversion can ever see an unfilled table, whatever the order
// of static initialisation.
constinit FloatToHalfTables g_FloatToHalfTables = half_detail::MakeFloatToHalfTables();
constinit HalfTables g_HalfTables = half_detail::MakeHalfTables();

void BuildFloatToHalfTables()
{
    half_detail::FillFloatToHalfTables(g_FloatToHalfTables);
}

namespace half_detail
{
void BuildFloatToHalfTablesStep(void*)
{
    BuildFloatToHalfTables();
}

// The math unit's start-up step: the truncating tables are rebuilt (to the same values) by
// the registered initialisers at engine start, order 0, no cleanup.
StaticInitCleanupRegistration s_MathStaticInit(BuildFloatToHalfTablesStep, nullptr, 0);
} // namespace half_detail

void BuildHalfTables()
{
    half_detail::FillHalfTables(g_HalfTables);
}

uint16_t FloatToHalfSlow(uint32_t bits)
{
    const uint32_t sign = (bits >> 16) & 0x8000;
    const int exponentField = static_cast<int>((bits >> 23) & 0xFF);
    uint32_t mantissa = bits & 0x7FFFFF;
    int x = exponentField - 112;

    if (x <= 0)
    {
        // Half denormal or zero. Below the smallest denormal the sign is not kept.
        if (x < -10)
            return 0x0000;
        uint32_t m = (mantissa | 0x800000) >> (1 - x);
        if (m & 0x1000)
            m += 0x2000;
        return static_cast<uint16_t>(sign | (m >> 13));
    }
    if (exponentField == 255)
    {
        if (mantissa == 0)
            return static_cast<uint16_t>(sign | 0x7C00);
        // A payload only in the low 13 bits is lost and the NaN becomes infinity.
        return static_cast<uint16_t>(sign | 0x7C00 | (mantissa >> 13));
    }
    if (bits & 0x1000)
    {
        mantissa += 0x2000;
        if (mantissa & 0x800000)
        {
            mantissa = 0;
            x += 1;
        }
    }
    if (x > 30)
    {
        // Raise the floating-point overflow flag, as a hardware conversion would.
        volatile float overflow = 1e10f;
        for (int i = 0; i < 10; ++i)
            overflow = overflow * overflow;
        return static_cast<uint16_t>(sign | 0x7C00);
    }
    return static_cast<uint16_t>(sign | (x << 10) | (mantissa >> 13));
}
