// Small helpers the modules' per-particle loops share: one draw of a four-lane generator as
// floats, the 8-bit colour product, the by-speed range mapping, and the evaluation of a
// module's second and third axis curves. Header-only and free of heavy includes.
#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Random.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"

#include <cstdint>

namespace particlekernels
{
// One step of every lane: four floats in [0, 1] (both ends reachable).
inline void DrawFloats(Xorshift128x4& random, float out[4])
{
    uint32_t bits[4];
    random.NextUInt32(bits);
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<float>(bits[k] & 0x7FFFFFu) * 1.192093e-07f;
}

// a * b / 255 rounded, for bytes.
inline uint8_t MultiplyBytes(uint32_t a, uint32_t b)
{
    const uint32_t p = a * b + 128u;
    return static_cast<uint8_t>((p + (p >> 8)) >> 8);
}

inline Color32 MultiplyColors(const Color32& a, const Color32& b)
{
    return Color32(MultiplyBytes(a.r, b.r), MultiplyBytes(a.g, b.g), MultiplyBytes(a.b, b.b), MultiplyBytes(a.a, b.a));
}

// t = offset + scale * speed maps the range (x, y) onto [0, 1].
struct SpeedMapping
{
    float scale;
    float offset;
};
inline SpeedMapping RangeToScaleOffset(float x, float y)
{
    const float scale = 1.0f / (y - x);
    return SpeedMapping{ scale, -(x * scale) };
}

// A by-speed range keeps y - x at least 0.001: the colour and size modules lower x, the
// rotation module raises y.
inline void WidenRangeDown(float& x, float y)
{
    if (y - x < 0.001f)
        x = y - 0.001f;
}
inline void WidenRangeUp(float x, float& y)
{
    if (y - x < 0.001f)
        y = x + 0.001f;
}

// A module's y or z curve is read as the x curve's mode says: under constant modes its own
// scalar, or its minScalar-to-scalar span by its random value, whatever mode it is in; under
// curve modes its own curves, except that with x a single curve and every fast form built only
// its max polynomial counts. An axis holding no curve (a constant mode under an x curve) gives
// its own constant value, so no curve data that does not exist is ever read.
inline bool IsConstantMode(MinMaxCurveMode mode) { return mode == kMinMaxCurveScalar || mode == kMinMaxCurveTwoScalars; }
inline void EvaluateAxis4(const MinMaxCurve& axis, MinMaxCurveMode xMode, bool allFast, const float t[4], const float r[4], float out[4])
{
    if (xMode == kMinMaxCurveScalar)
    {
        for (int k = 0; k < 4; ++k)
            out[k] = axis.GetScalar();
        return;
    }
    if (xMode == kMinMaxCurveTwoScalars)
    {
        for (int k = 0; k < 4; ++k)
            out[k] = axis.GetMinScalar() + r[k] * (axis.GetScalar() - axis.GetMinScalar());
        return;
    }
    if (xMode == kMinMaxCurveCurve && allFast && axis.GetMode() == kMinMaxCurveTwoCurves)
    {
        for (int k = 0; k < 4; ++k)
            out[k] = axis.GetMaxPolynomial()->Evaluate(t[k]);
        return;
    }
    axis.Evaluate4(t, r, out);
}
// Three random values of one particle that stay with it for life: the first three float steps
// of a generator seeded with seed + salt.
inline void SeededRandom3(uint32_t seed, uint32_t salt, float& rx, float& ry, float& rz)
{
    Xorshift128 g;
    g.Seed(seed + salt);
    rx = g.NextFloat();
    ry = g.NextFloat();
    rz = g.NextFloat();
}

// A three-curve set (x rules the mode) at four ages with each axis' random values.
inline void EvaluateCurveSet4(const MinMaxCurve* const curves[3], const float t[4], const float r[3][4], float out[3][4])
{
    const MinMaxCurveMode mode = curves[0]->GetMode();
    const bool allFast = curves[0]->IsFastFormBuilt() && curves[1]->IsFastFormBuilt() && curves[2]->IsFastFormBuilt();
    curves[0]->Evaluate4(t, r[0], out[0]);
    EvaluateAxis4(*curves[1], mode, allFast, t, r[1], out[1]);
    EvaluateAxis4(*curves[2], mode, allFast, t, r[2], out[2]);
}
} // namespace particlekernels
