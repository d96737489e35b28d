// The polynomial forms of a curve that particle modules evaluate, integrate and bound quickly:
// FastCurvePolynomial (two cubic segments, for curves of at most three keys spanning [0, 1])
// and PiecewiseCurvePolynomial (up to eight segments), both already scaled by the curve's
// multiplier, with their single and double integrals, and the real roots of a cubic. Plain
// values; any thread may read them.
#pragma once

#include "Runtime/Math/AnimationCurve.h"

#include <utility>

// c0*x^3 + c1*x^2 + c2*x + c3 with x the time since the segment's start. After integration the
// same four slots hold the integrated form (see the Integrate operations).
struct CubicCoefficients
{
    float c0, c1, c2, c3;

    // c3 + x*(c2 + x*(c1 + x*c0)).
    float Evaluate(float x) const { return c3 + x * (c2 + x * (c1 + x * c0)); }
};

// (minimum, maximum).
typedef std::pair<float, float> FloatRange;

// Real roots of a*x^3 + b*x^2 + c*x + d = 0 into roots[0..2]; returns their count (0 to 3).
int SolveCubic(float a, float b, float c, float d, float roots[3]);

// Two segments: [0, splitTime] and (splitTime, 1], the second in local time t - splitTime.
struct FastCurvePolynomial
{
    CubicCoefficients segments[2];
    float splitTime;
    float splitIntegral; // integral of segment 0 over [0, splitTime], set by DoubleIntegrate

    // At most three keys, and two or three keys must start at 0 and end at 1 (within 1e-4).
    static bool IsValid(const AnimationCurve& curve);
    // False (and nothing changed) when the curve does not qualify.
    bool Build(const AnimationCurve& curve, float scale);
    void Integrate();
    void DoubleIntegrate();

    float Evaluate(float t) const;
    // After Integrate / DoubleIntegrate.
    float EvaluateIntegral(float t) const;
    float EvaluateDoubleIntegral(float t) const;
    FloatRange FindIntegralRange() const;
    FloatRange FindDoubleIntegralRange() const;
};

// Up to eight segments; segment i covers (end(i-1), end(i)] in local time from end(i-1) (0 for
// segment 0). The last used end time is 1.01.
struct PiecewiseCurvePolynomial
{
    static constexpr int kMaxSegments = 8;

    CubicCoefficients segments[kMaxSegments];
    float integralCache[kMaxSegments];       // integral of the segments before i
    float doubleIntegralCache[kMaxSegments]; // double integral of the segments before i
    float segmentEndTimes[kMaxSegments];
    int segmentCount;

    // The segments a curve needs: key pairs, plus a constant before a first key after 0 and
    // after a last key before 1 (a curve without keys needs one).
    static int CountSegments(const AnimationCurve& curve);
    static bool IsValid(const AnimationCurve& curve) { return CountSegments(curve) <= kMaxSegments; }
    // The curve must be valid.
    void Build(const AnimationCurve& curve, float scale);
    void Integrate();
    void DoubleIntegrate();

    // Four times at once; a time past the last segment end lies in the last segment.
    void EvaluateIntegral4(const float t[4], float out[4]) const;
    void EvaluateDoubleIntegral4(const float t[4], float out[4]) const;
    FloatRange FindIntegralRange() const;
    FloatRange FindDoubleIntegralRange() const;
};

// The range of the integral (or double integral) over t in [0, 1] of a curve scaled by scale,
// for curves of any number of segments (the piecewise record holds at most eight).
FloatRange FindCurveIntegralRange(const AnimationCurve& curve, float scale);
FloatRange FindCurveDoubleIntegralRange(const AnimationCurve& curve, float scale);

// Widens range by the values the curve takes over its keys (first key, every extremum inside a
// key pair and every pair's end); a curve without keys leaves it as it is.
void WidenByCurveValueRange(const AnimationCurve& curve, FloatRange& range);
