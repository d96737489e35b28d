// Mathf, the script API's scalar functions on 32-bit floats with their exact tie-breaks and
// thresholds (clamps test the lower bound first, rounding goes half to even, Approximately has a
// relative tolerance of 1e-6 with a floor of 8 * Epsilon), and Random, the engine's process-wide
// generator's two ranges. Trigonometry, logarithms and powers go through double precision.
// Any thread (Random's natives serialise their draws).
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cstdint>
#include <limits>

namespace OrvexEngine
{
struct Mathf
{
    // The smallest positive normal float: the engine runs with flush-to-zero, so this is the
    // value in every floating-point mode (a subnormal would be flushed to zero).
    static constexpr float Epsilon = 1.17549435e-38f;
    static constexpr float PI = 3.14159274f;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
    static constexpr float Deg2Rad = 0.0174532924f;
    static constexpr float Rad2Deg = 57.29578f;

    static float Sin(float f);
    static float Cos(float f);
    static float Asin(float f);
    static float Acos(float f);
    static float Atan2(float y, float x);
    static float Pow(float f, float p);
    static float Log(float f, float p);
    static float Sqrt(float f);
    static float Abs(float f);
    static int32_t Abs(int32_t value);
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    // A null array raises NullReferenceException; an empty one gives 0.
    static float Min(const ScriptArray* values);
    static float Ceil(float f);
    static float Floor(float f);
    static int32_t CeilToInt(float f);
    static int32_t FloorToInt(float f);
    static float Round(float f);
    static int32_t RoundToInt(float f);
    static float Sign(float f) { return f < 0.0f ? -1.0f : 1.0f; }
    static float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
    static int32_t Clamp(int32_t value, int32_t min, int32_t max) { return value < min ? min : (value > max ? max : value); }
    static float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float InverseLerp(float a, float b, float value);
    static float Repeat(float t, float length);
    static float DeltaAngle(float current, float target);
    static float LerpAngle(float a, float b, float t);
    static bool Approximately(float a, float b);
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime);
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed, float deltaTime);
    static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime);
    static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                                 float deltaTime);
    static float GammaToLinearSpace(float value);
    static float LinearToGammaSpace(float value);
    static float PerlinNoise(float x, float y);
};

struct Random
{
    // [min, max] with both ends reachable, whichever is larger.
    static float Range(float min, float max);
    // [min, max) when min < max; (max, min] when min > max; min when equal (no draw).
    static int32_t Range(int32_t min, int32_t max) { return RandomRangeInt(min, max); }
    static int32_t RandomRangeInt(int32_t min, int32_t max);
};
} // namespace OrvexEngine
