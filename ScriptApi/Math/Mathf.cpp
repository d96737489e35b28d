/*
 * Computes scalar maths for scripts, leaning on the C library for the basic functions. Conversions
 * to integers pass through two helpers, one that breaks ties and one that keeps the result inside
 * 32 bits. The angle functions build on Repeat, and both smoothing families end in one SmoothDamp
 * overload, whose only memory between frames is the velocity reference the caller passes back in.
 * Colour space, noise and random functions forward their arguments to the engine through internal
 * calls.
 */
#include "ScriptApi/Math/Mathf.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Input/Time.h"

#include <cmath>

namespace OrvexEngine
{
namespace mathf_detail
{
// A double to a 32-bit integer by truncation, saturating, NaN as 0.
int32_t SaturatingInt(double value)
{
    // NaN has to go first: it fails both range tests below and would reach the cast, which is
    // undefined for NaN.
    if (std::isnan(value))
        return 0;
    // Casting an out-of-range double is undefined in C++, so both limits are settled before the
    // cast. Both are exact as doubles; 3e9 gives 2147483647.
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// Half to even on the widened value, as the C library's modf splits it.
double RoundHalfToEven(double d)
{
    double integral;
    // For a negative d both parts are negative, so -2.5 splits into -2 and -0.5.
    const double fraction = std::modf(d, &integral);
    if (d >= 0.0)
    {
        // The even neighbour wins a tie: 2.5 has integral 2 and stays 2, while 3.5 has integral 3
        // and becomes 4.
        if (fraction == 0.5)
            return std::fmod(integral, 2.0) == 0.0 ? integral : integral + 1.0;
        // The sum needs double precision: the float just below 0.5 plus 0.5 would round up to 1 in
        // float and floor to the wrong integer.
        return std::floor(d + 0.5);
    }
    if (fraction == -0.5)
        return std::fmod(integral, 2.0) == 0.0 ? integral : integral - 1.0;
    // NaN also ends here and stays NaN, which RoundToInt then turns into 0.
    return std::ceil(d - 0.5);
}
} // namespace mathf_detail

float Mathf::Sin(float f) { return float(std::sin(double(f))); }
float Mathf::Cos(float f) { return float(std::cos(double(f))); }
float Mathf::Asin(float f) { return float(std::asin(double(f))); }
float Mathf::Acos(float f) { return float(std::acos(double(f))); }
float Mathf::Atan2(float y, float x) { return float(std::atan2(double(y), double(x))); }
float Mathf::Pow(float f, float p) { return float(std::pow(double(f), double(p))); }

float Mathf::Log(float f, float p)
{
    const double quotient = std::log(double(f)) / std::log(double(p));
    // Replaces a negative zero with a positive one: the log of 1 in base 0.5 is 0 divided by a
    // negative number, which is -0.
    return float(quotient == 0.0 ? 0.0 : quotient);
}

float Mathf::Sqrt(float f) { return std::sqrt(f); }
float Mathf::Abs(float f) { return std::fabs(f); }

int32_t Mathf::Abs(int32_t value)
{
    // The most negative integer has no positive twin and comes back as it is.
    return value < 0 ? int32_t(0u - uint32_t(value)) : value;
}

float Mathf::Min(const ScriptArray* values)
{
    if (values == nullptr)
        ScriptRaiseNullReference();
    const size_t count = ScriptArrayLength(values);
    if (count == 0)
        return 0.0f;
    const float* elements = reinterpret_cast<const float*>(reinterpret_cast<const char*>(values) + ScriptArray::kElementsOffset);
    float result = elements[0];
    // Comparisons with NaN are false, so a NaN in a later element is skipped, but a NaN in the
    // first element stays the result.
    for (size_t i = 1; i < count; ++i)
        if (elements[i] < result)
            result = elements[i];
    return result;
}

float Mathf::Ceil(float f) { return std::ceil(f); }
float Mathf::Floor(float f) { return std::floor(f); }
int32_t Mathf::CeilToInt(float f) { return mathf_detail::SaturatingInt(std::ceil(double(f))); }
int32_t Mathf::FloorToInt(float f) { return mathf_detail::SaturatingInt(std::floor(double(f))); }
float Mathf::Round(float f) { return float(mathf_detail::RoundHalfToEven(double(f))); }
int32_t Mathf::RoundToInt(float f) { return mathf_detail::SaturatingInt(mathf_detail::RoundHalfToEven(double(f))); }

float Mathf::InverseLerp(float a, float b, float value)
{
    // Equal ends would divide by zero below. Reversed ends work: a = 20, b = 10, value = 15 gives
    // -5 / -10 = 0.5.
    if (a == b)
        return 0.0f;
    return Clamp01((value - a) / (b - a));
}

// Floor rather than truncation keeps negative t in range for a positive length: Repeat(-30, 360)
// is -30 + 360 = 330.
float Mathf::Repeat(float t, float length) { return t - std::floor(t / length) * length; }

float Mathf::DeltaAngle(float current, float target)
{
    float delta = Repeat(target - current, 360.0f);
    // Picks the shorter way round: from 10 to 350 the difference 340 becomes -20. Exactly 180
    // stays positive.
    if (delta > 180.0f)
        delta -= 360.0f;
    return delta;
}

float Mathf::LerpAngle(float a, float b, float t)
{
    float delta = Repeat(b - a, 360.0f);
    if (delta > 180.0f)
        delta -= 360.0f;
    // The result is not wrapped: from 350 to 10 at t = 1 it is 370, not 10.
    return a + delta * Clamp01(t);
}

bool Mathf::Approximately(float a, float b)
{
    const float absA = std::fabs(a);
    const float absB = std::fabs(b);
    // The comparison is strict, so the positive floor is what lets two zeros count as equal. For
    // 1000 and 1000.0005 the tolerance is about 0.001, so they match.
    return std::fabs(b - a) < Max(1e-6f * (absA > absB ? absA : absB), Epsilon * 8.0f);
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime)
{
    return SmoothDamp(current, target, currentVelocity, smoothTime, Infinity, Time::get_deltaTime());
}

// Moves current towards target like a damped spring and stores the new speed in currentVelocity,
// which must survive until the next call. With current 0, target 10, speed 0, smoothTime 0.5 and
// deltaTime 0.1, omega is 4, exp about 0.670, the result about 0.616 and the speed about 10.7.
float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed, float deltaTime)
{
    // Keeps the division for omega finite when smoothTime is zero or negative.
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    // Saved because target is overwritten below when the distance is clamped, and the overshoot
    // test needs the real one.
    const float goal = target;
    const float maxChange = maxSpeed * smoothTime;
    // Limits the distance the spring sees, and through it the speed. An infinite maxSpeed leaves
    // change as it is.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (currentVelocity + omega * change) * deltaTime;
    float output = target + (change + temp) * exp;
    // True when the output has passed the goal on the side it was heading for; it then lands on
    // the goal and, for a nonzero deltaTime, the speed becomes 0.
    if ((goal - current > 0.0f) == (output > goal))
    {
        output = goal;
        currentVelocity = (output - goal) / deltaTime;
    }
    else
        currentVelocity = (currentVelocity - omega * temp) * exp;
    return output;
}

float Mathf::SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime)
{
    return SmoothDampAngle(current, target, currentVelocity, smoothTime, Infinity, Time::get_deltaTime());
}

float Mathf::SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed, float deltaTime)
{
    // Moves target to the nearest equivalent angle, so 350 towards 10 becomes 350 towards 370. The
    // returned angle can therefore leave 0 to 360.
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

float Mathf::GammaToLinearSpace(float value)
{
    return ORVEX_ICALL("OrvexEngine.Mathf::GammaToLinearSpace(System.Single)", float(float))(value);
}

float Mathf::LinearToGammaSpace(float value)
{
    return ORVEX_ICALL("OrvexEngine.Mathf::LinearToGammaSpace(System.Single)", float(float))(value);
}

float Mathf::PerlinNoise(float x, float y)
{
    return ORVEX_ICALL("OrvexEngine.Mathf::PerlinNoise(System.Single,System.Single)", float(float, float))(x, y);
}

float Random::Range(float min, float max)
{
    return ORVEX_ICALL("OrvexEngine.Random::Range(System.Single,System.Single)", float(float, float))(min, max);
}

int32_t Random::RandomRangeInt(int32_t min, int32_t max)
{
    return ORVEX_ICALL("OrvexEngine.Random::RandomRangeInt(System.Int32,System.Int32)", int32_t(int32_t, int32_t))(min, max);
}
} // namespace OrvexEngine
