/*
 * Converts an animation curve into cubic segments in local time and integrates them by rescaling
 * their coefficients in place. An integral is stored with one power of x taken out, a double
 * integral with two, so one cubic evaluation serves all three forms and the evaluators multiply
 * the x back in. Data runs from a Build through Integrate or DoubleIntegrate to the matching
 * evaluators and range finders. Each integration needs freshly built coefficients, since it
 * overwrites the curve. The free range functions take the same path with arrays sized to the
 * curve.
 */
#include "Runtime/ParticleSystem/PolynomialCurve.h"

#include "Runtime/Core/DynamicArray.h"

#include <algorithm>
#include <cmath>

namespace polynomialcurve_detail
{
CubicCoefficients Constant(float value) { return CubicCoefficients{ 0.0f, 0.0f, 0.0f, value }; }

// The Hermite cubic between keys i and i + 1 (a stepped pair is the constant of key i).
CubicCoefficients KeyPairCoefficients(const AnimationCurve& curve, int i)
{
    CurveCache cache;
    curve.CalculateCacheData(cache, i, i + 1, 0.0f);
    return CubicCoefficients{ cache.a, cache.b, cache.c, cache.d };
}

// Integration is a factor for each slot: c0*x^3 integrates to x * (c0/4)*x^3, so with x left
// outside the slots become c0/4, c1/3, c2/2 and c3. Twice over, with x^2 outside, the factors are
// 1/20, 1/12, 1/6 and 1/2.
void Multiply(CubicCoefficients& c, float k0, float k1, float k2, float k3)
{
    c.c0 *= k0;
    c.c1 *= k1;
    c.c2 *= k2;
    c.c3 *= k3;
}

// a*x^2 + b*x + c = 0 in float, a line when |a| < 1e-5 (a root only when |b| > 1e-5); returns
// the count of real roots written.
int SolveQuadratic(float a, float b, float c, float roots[2])
{
    // Dividing by a tiny a would blow the roots up, so the equation is solved as a line: a = 0, b
    // = 2, c = -1 gives the single root 0.5.
    if (std::fabs(a) < 1e-5f)
    {
        if (std::fabs(b) > 1e-5f)
        {
            roots[0] = -c / b;
            return 1;
        }
        return 0;
    }
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f)
        return 0;
    const float root = std::sqrt(disc);
    // A discriminant of exactly 0 writes the same root twice and counts 2, which does no harm when
    // the roots only widen a range.
    roots[0] = (root - b) / (2.0f * a);
    roots[1] = (-root - b) / (2.0f * a);
    return 2;
}

void Widen(FloatRange& range, float value)
{
    range.first = std::min(range.first, value);
    range.second = std::max(range.second, value);
}

float SegmentStart(const float* ends, int i) { return i == 0 ? 0.0f : ends[i - 1]; }

// The segments of the piecewise form (count from PiecewiseCurvePolynomial::CountSegments, at
// least 1), unscaled end times, the last one 1.01.
void BuildSegments(const AnimationCurve& curve, float scale, CubicCoefficients* segments, float* ends)
{
    // Keys at 0.2 and 0.7 give three segments: a constant up to 0.2, the cubic up to 0.7 and a
    // constant for the rest, with end times 0.2, 0.7 and 1.01. A curve without keys counts as 1,
    // so it yields scale itself.
    const int keys = curve.GetKeyCount();
    int n = 0;
    if (keys == 0)
        segments[n++] = Constant(1.0f);
    else if (keys == 1)
        segments[n++] = Constant(curve.GetKey(0).value);
    else
    {
        // The exact comparisons with 0 here and 1 below must stay the same as in CountSegments,
        // which sizes the arrays this function fills.
        if (curve.GetKey(0).time != 0.0f)
        {
            ends[n] = curve.GetKey(0).time;
            segments[n++] = Constant(curve.GetKey(0).value);
        }
        for (int i = 0; i + 1 < keys; ++i)
        {
            ends[n] = curve.GetKey(i + 1).time;
            segments[n++] = KeyPairCoefficients(curve, i);
        }
        if (curve.GetKey(keys - 1).time != 1.0f)
        {
            ends[n] = 1.0f;
            segments[n++] = Constant(curve.GetKey(keys - 1).value);
        }
    }
    // Replaces the last end whichever branch wrote it, and is the only write of it for curves of
    // fewer than two keys. The cache loops stop before the last segment, so the extra 0.01 never
    // enters a stored integral.
    ends[n - 1] = 1.01f;
    for (int i = 0; i < n; ++i)
        Multiply(segments[i], scale, scale, scale, scale);
}

// cache[i]: the integral of the segments before i (coefficients not yet integrated).
void FillIntegralCache(const CubicCoefficients* segments, const float* ends, int n, float* cache)
{
    // Must run before the segments are rescaled: it integrates a copy of each one. A constant 2
    // ending at 0.5 gives cache[1] = 0.5 * 2 = 1.
    cache[0] = 0.0f;
    for (int i = 0; i + 1 < n; ++i)
    {
        CubicCoefficients integrated = segments[i];
        Multiply(integrated, 0.25f, 1.0f / 3.0f, 0.5f, 1.0f);
        const float span = ends[i] - SegmentStart(ends, i);
        cache[i + 1] = cache[i] + span * integrated.Evaluate(span);
    }
}

// After the coefficients were double-integrated.
void FillDoubleIntegralCache(const CubicCoefficients* segments, const float* ends, int n, const float* cache, float* doubleCache)
{
    // Needs the finished integral cache as well as the rescaled segments. Across a span s the
    // integral reached so far adds cache[i] * s, and the segment's own part adds s * s times its
    // value. For a constant 2 ending at 0.5, whose c3 is now 1, doubleCache[1] = 0.25 * 1 = 0.25.
    doubleCache[0] = 0.0f;
    for (int i = 0; i + 1 < n; ++i)
    {
        const float s = std::max(ends[i] - SegmentStart(ends, i), 0.0f);
        doubleCache[i + 1] = doubleCache[i] + cache[i] * s + s * s * segments[i].Evaluate(s);
    }
}

// The first segment whose end time is at or after t; past the last end, the last segment
// carries on (its polynomial, not a made-up value).
int FindSegment(const float* ends, int n, float t)
{
    // A time equal to an end belongs to the segment that ends there, and a negative time falls
    // into segment 0 when its end is not negative.
    for (int i = 0; i + 1 < n; ++i)
        if (ends[i] >= t)
            return i;
    return n - 1;
}

float IntegralAt(const CubicCoefficients* segments, const float* ends, const float* cache, int n, float t)
{
    const int i = FindSegment(ends, n, t);
    const float x = t - SegmentStart(ends, i);
    return cache[i] + x * segments[i].Evaluate(x);
}

float DoubleIntegralAt(const CubicCoefficients* segments, const float* ends, const float* cache, const float* doubleCache, int n, float t)
{
    // Three parts: the double integral up to the segment, the earlier integral growing linearly
    // over x, and the segment's own double integral. With a constant 2 split at 0.5, t = 1 gives
    // 0.25 + 0.5 * 1 + 0.25 * 1 = 1, which is t squared.
    const int i = FindSegment(ends, n, t);
    const float x = t - SegmentStart(ends, i);
    return doubleCache[i] + x * cache[i] + x * x * segments[i].Evaluate(x);
}

// The integral's extrema lie where the original cubic (the derivative of the integral, here
// 4c0, 3c1, 2c2, c3 on the integrated coefficients) crosses 0, or at segment ends.
template<class IntegralOf>
void WidenByIntegralExtrema(const CubicCoefficients& integrated, float start, float end, IntegralOf integralAtLocal, FloatRange& range)
{
    // The factors 4, 3 and 2 undo those of Integrate, so this works only on singly integrated
    // coefficients. Roots are in local time and are moved by start before the test. The segment's
    // start is not sampled, as the previous segment's end or the range's initial 0 covers it.
    float roots[3];
    const int count = SolveCubic(4.0f * integrated.c0, 3.0f * integrated.c1, 2.0f * integrated.c2, integrated.c3, roots);
    for (int r = 0; r < count; ++r)
    {
        const float absolute = start + roots[r];
        if (absolute >= start && absolute < end)
            Widen(range, integralAtLocal(roots[r]));
    }
    Widen(range, integralAtLocal(end - start));
}

// Over t in [0, 1]: the last segment's end of 1.01 is for evaluation only.
FloatRange IntegralRange(const CubicCoefficients* integrated, const float* ends, const float* cache, int n)
{
    // Starts at 0 because the integral is 0 at t = 0, so the result contains 0 even for a curve
    // that stays positive.
    FloatRange range(0.0f, 0.0f);
    for (int i = 0; i < n; ++i)
        WidenByIntegralExtrema(integrated[i], SegmentStart(ends, i), std::min(ends[i], 1.0f),
                               [&](float x) { return cache[i] + x * integrated[i].Evaluate(x); }, range);
    return range;
}

// The double integral sampled at 0.05, 0.10, ..., 1.00, four lanes advancing in float steps of
// 0.2.
template<class Evaluate4>
FloatRange SampledRange(Evaluate4 evaluate4)
{
    // The derivative of a double integral is a quartic, beyond what SolveCubic handles, so the
    // range comes from 20 samples instead of exact extrema. The initial 0 stands for t = 0.
    FloatRange range(0.0f, 0.0f);
    float t[4] = { 0.05f, 0.10f, 0.15f, 0.20f };
    for (int step = 0; step < 5; ++step)
    {
        float values[4];
        evaluate4(t, values);
        for (int lane = 0; lane < 4; ++lane)
        {
            Widen(range, values[lane]);
            t[lane] += 0.2f;
        }
    }
    return range;
}
} // namespace polynomialcurve_detail

using namespace polynomialcurve_detail;

int SolveCubic(float a, float b, float c, float d, float roots[3])
{
    // Below this size a is not divided by: the cubic is treated as a quadratic, and further as a
    // line if b is tiny too.
    if (std::fabs(a) < 1e-4f)
        return SolveQuadratic(b, c, d, roots);
    // Substituting y = x + p removes the square term and leaves y^3 + 3*q*y + 2*s = 0. A positive
    // discriminant means one real root, otherwise all three are real. Doubles are used because
    // these differences cancel heavily in float.
    const double A = a, B = b, C = c, D = d;
    const double p = B / (3.0 * A);
    const double q = C / (3.0 * A) - p * p;
    const double s = D / (2.0 * A) + p * p * p - C * p / (2.0 * A);
    const double discriminant = q * q * q + s * s;
    double x0;
    if (discriminant > 0.0)
    {
        // Cardano's formula. For x^3 - 1: q = 0, s = -0.5, the discriminant is 0.25, k = 1 and x0
        // = 1; the quadratic left over, x^2 + x + 1, has no real root, so the count is 1.
        const double k = std::cbrt(std::sqrt(discriminant) - s);
        // k is 0 only when q is too: the cubic is (x + p)^3.
        x0 = k != 0.0 ? k - p - q / k : -p;
    }
    else
    {
        const double m = std::sqrt(-q * q * q);
        if (m == 0.0)
            x0 = -p; // a triple root
        else
        {
            // The trigonometric form, for three real roots. Rounding can push -s / m just past 1
            // in magnitude, where acos returns NaN, hence the clamp. For x^3 - x, phi is a quarter
            // turn and the largest candidate is 1; the remaining x^2 + x then yields 0 and -1.
            const double phi = std::acos(std::clamp(-s / m, -1.0, 1.0));
            const double r = 2.0 * std::sqrt(-q);
            const double twoPi = 6.2831854820251465, fourPi = 12.566370964050293;
            x0 = std::max({ r * std::cos(phi / 3.0), r * std::cos((phi + twoPi) / 3.0), r * std::cos((phi + fourPi) / 3.0) }) - p;
        }
    }
    roots[0] = static_cast<float>(x0);
    // The other roots: the quadratic left after dividing out (x - x0).
    return 1 + SolveQuadratic(a, static_cast<float>(x0 * A + B), static_cast<float>(x0 * B + C + x0 * x0 * A), roots + 1);
}

// ---- FastCurvePolynomial -----------------------------------------------------------------------

bool FastCurvePolynomial::IsValid(const AnimationCurve& curve)
{
    const int keys = curve.GetKeyCount();
    if (keys > 3)
        return false;
    // With no key or one key the curve is constant, so the key's time does not matter.
    if (keys < 2)
        return true;
    return std::fabs(curve.GetKey(0).time) <= 1e-4f && std::fabs(curve.GetKey(keys - 1).time - 1.0f) <= 1e-4f;
}

bool FastCurvePolynomial::Build(const AnimationCurve& curve, float scale)
{
    if (!IsValid(curve))
        return false;
    // A curve without keys keeps these zeros, unlike in BuildSegments, where it becomes the
    // constant scale.
    segments[0] = segments[1] = Constant(0.0f);
    splitTime = 1.0f;
    splitIntegral = 0.0f;
    const int keys = curve.GetKeyCount();
    // With fewer than three keys the split stays at 1, so segment 0 serves all of [0, 1] and
    // segment 1 is reached only by times past 1.
    float segment1Start = 1.0f;
    if (keys == 1)
        segments[0] = segments[1] = Constant(curve.GetKey(0).value);
    else if (keys >= 2)
    {
        segments[0] = KeyPairCoefficients(curve, 0);
        if (keys == 3)
        {
            segments[1] = KeyPairCoefficients(curve, 1);
            segment1Start = curve.GetKey(1).time;
        }
        else
            segments[1] = segments[0];
    }
    for (CubicCoefficients& c : segments)
        Multiply(c, scale, scale, scale, scale);
    splitTime = segment1Start;
    return true;
}

// Call once after Build: a second call would apply the factors again. From then on Evaluate no
// longer returns the curve's value.
void FastCurvePolynomial::Integrate()
{
    for (CubicCoefficients& c : segments)
        Multiply(c, 0.25f, 1.0f / 3.0f, 0.5f, 1.0f);
}

void FastCurvePolynomial::DoubleIntegrate()
{
    // The integral at the split is taken from the original coefficients, so it has to come before
    // the rescaling below. It replaces a call to Integrate and must not follow one.
    const CubicCoefficients& c = segments[0];
    const float s = splitTime;
    splitIntegral = s * (c.c3 + s * (c.c2 * 0.5f + s * (c.c1 * (1.0f / 3.0f) + s * c.c0 * 0.25f)));
    for (CubicCoefficients& segment : segments)
        Multiply(segment, 1.0f / 20.0f, 1.0f / 12.0f, 1.0f / 6.0f, 0.5f);
}

float FastCurvePolynomial::Evaluate(float t) const
{
    return t > splitTime ? segments[1].Evaluate(t - splitTime) : segments[0].Evaluate(t);
}

float FastCurvePolynomial::EvaluateIntegral(float t) const
{
    // Past the split u stays at splitTime, so the first term becomes the whole integral of segment
    // 0 and no cache is needed. A constant 2 split at 0.5 gives 0.5 * 2 + 0.25 * 2 = 1.5 at t =
    // 0.75.
    const float u = std::min(t, splitTime);
    const float w = std::max(t - splitTime, 0.0f);
    return u * segments[0].Evaluate(u) + w * segments[1].Evaluate(w);
}

float FastCurvePolynomial::EvaluateDoubleIntegral(float t) const
{
    // The middle term carries the integral reached at the split on over w; without it the result
    // would bend wrongly after splitTime. It is 0 before the split, as w is.
    const float u = std::min(t, splitTime);
    const float w = std::max(t - splitTime, 0.0f);
    return u * u * segments[0].Evaluate(u) + w * splitIntegral + w * w * segments[1].Evaluate(w);
}

FloatRange FastCurvePolynomial::FindIntegralRange() const
{
    // Needs Integrate first. With the split at 1 the second pass spans nothing and just adds the
    // value at 1 again.
    FloatRange range(0.0f, 0.0f);
    WidenByIntegralExtrema(segments[0], 0.0f, splitTime, [this](float x) { return EvaluateIntegral(x); }, range);
    WidenByIntegralExtrema(segments[1], splitTime, 1.0f, [this](float x) { return EvaluateIntegral(splitTime + x); }, range);
    return range;
}

FloatRange FastCurvePolynomial::FindDoubleIntegralRange() const
{
    return SampledRange([this](const float t[4], float out[4]) {
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = EvaluateDoubleIntegral(t[lane]);
    });
}

// ---- PiecewiseCurvePolynomial ------------------------------------------------------------------

int PiecewiseCurvePolynomial::CountSegments(const AnimationCurve& curve)
{
    const int keys = curve.GetKeyCount();
    if (keys < 2)
        return 1;
    return keys - 1 + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(keys - 1).time != 1.0f ? 1 : 0);
}

void PiecewiseCurvePolynomial::Build(const AnimationCurve& curve, float scale)
{
    // Clears all the slots, so the ones past segmentCount hold zeros and the fallback below
    // already has its constant 0 in segment 0.
    for (int i = 0; i < kMaxSegments; ++i)
    {
        segments[i] = Constant(0.0f);
        integralCache[i] = doubleIntegralCache[i] = segmentEndTimes[i] = 0.0f;
    }
    segmentCount = std::min(CountSegments(curve), static_cast<int>(kMaxSegments));
    if (CountSegments(curve) > kMaxSegments)
    {
        // Not representable: a constant 0 rather than a write past the record.
        segmentCount = 1;
        segmentEndTimes[0] = 1.01f;
        return;
    }
    BuildSegments(curve, scale, segments, segmentEndTimes);
}

void PiecewiseCurvePolynomial::Integrate()
{
    // The cache is filled first because it expects coefficients that are not yet integrated.
    FillIntegralCache(segments, segmentEndTimes, segmentCount, integralCache);
    for (int i = 0; i < segmentCount; ++i)
        Multiply(segments[i], 0.25f, 1.0f / 3.0f, 0.5f, 1.0f);
}

void PiecewiseCurvePolynomial::DoubleIntegrate()
{
    // The order is fixed: the integral cache reads the original coefficients, and the double cache
    // reads both that cache and the rescaled segments.
    FillIntegralCache(segments, segmentEndTimes, segmentCount, integralCache);
    for (int i = 0; i < segmentCount; ++i)
        Multiply(segments[i], 1.0f / 20.0f, 1.0f / 12.0f, 1.0f / 6.0f, 0.5f);
    FillDoubleIntegralCache(segments, segmentEndTimes, segmentCount, integralCache, doubleIntegralCache);
}

void PiecewiseCurvePolynomial::EvaluateIntegral4(const float t[4], float out[4]) const
{
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = IntegralAt(segments, segmentEndTimes, integralCache, segmentCount, t[lane]);
}

void PiecewiseCurvePolynomial::EvaluateDoubleIntegral4(const float t[4], float out[4]) const
{
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = DoubleIntegralAt(segments, segmentEndTimes, integralCache, doubleIntegralCache, segmentCount, t[lane]);
}

FloatRange PiecewiseCurvePolynomial::FindIntegralRange() const { return IntegralRange(segments, segmentEndTimes, integralCache, segmentCount); }

FloatRange PiecewiseCurvePolynomial::FindDoubleIntegralRange() const
{
    return SampledRange([this](const float t[4], float out[4]) { EvaluateDoubleIntegral4(t, out); });
}

// ---- Curves of any length ----------------------------------------------------------------------

namespace polynomialcurve_detail
{
// The piecewise arrays for a curve of any segment count, on the temporary allocator.
struct AnySegments
{
    dynamic_array<CubicCoefficients> segments{ kMemTempAlloc };
    dynamic_array<float> ends{ kMemTempAlloc };
    dynamic_array<float> cache{ kMemTempAlloc };
    dynamic_array<float> doubleCache{ kMemTempAlloc };
    int count = 0;

    AnySegments(const AnimationCurve& curve, float scale)
    {
        count = PiecewiseCurvePolynomial::CountSegments(curve);
        // May stay uninitialized because BuildSegments writes exactly count entries. The count is
        // at least 1, so the arrays are never empty.
        segments.resize_uninitialized(count);
        ends.resize_initialized(count, 0.0f);
        cache.resize_initialized(count, 0.0f);
        doubleCache.resize_initialized(count, 0.0f);
        BuildSegments(curve, scale, segments.data(), ends.data());
    }
};
} // namespace polynomialcurve_detail

FloatRange FindCurveIntegralRange(const AnimationCurve& curve, float scale)
{
    // The steps of PiecewiseCurvePolynomial's Build, Integrate and FindIntegralRange, without the
    // limit of eight segments.
    AnySegments s(curve, scale);
    FillIntegralCache(s.segments.data(), s.ends.data(), s.count, s.cache.data());
    for (CubicCoefficients& c : s.segments)
        Multiply(c, 0.25f, 1.0f / 3.0f, 0.5f, 1.0f);
    return IntegralRange(s.segments.data(), s.ends.data(), s.cache.data(), s.count);
}

FloatRange FindCurveDoubleIntegralRange(const AnimationCurve& curve, float scale)
{
    AnySegments s(curve, scale);
    FillIntegralCache(s.segments.data(), s.ends.data(), s.count, s.cache.data());
    for (CubicCoefficients& c : s.segments)
        Multiply(c, 1.0f / 20.0f, 1.0f / 12.0f, 1.0f / 6.0f, 0.5f);
    FillDoubleIntegralCache(s.segments.data(), s.ends.data(), s.count, s.cache.data(), s.doubleCache.data());
    return SampledRange([&s](const float t[4], float out[4]) {
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = DoubleIntegralAt(s.segments.data(), s.ends.data(), s.cache.data(), s.doubleCache.data(), s.count, t[lane]);
    });
}

void WidenByCurveValueRange(const AnimationCurve& curve, FloatRange& range)
{
    // Works on unscaled key values, so any multiplier is left to the caller.
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return;
    Widen(range, curve.GetKey(0).value);
    for (int i = 0; i + 1 < keys; ++i)
    {
        const CubicCoefficients c = KeyPairCoefficients(curve, i);
        const float start = curve.GetKey(i).time, end = curve.GetKey(i + 1).time;
        // Extrema: roots of the derivative 3c0 x^2 + 2c1 x + c2.
        float roots[2];
        // Roots are local to the key pair and count only inside it. A constant pair has a zero
        // derivative and gives no roots; its end key's value still enters the range below, which
        // matters for a stepped pair.
        const int count = SolveQuadratic(3.0f * c.c0, 2.0f * c.c1, c.c2, roots);
        for (int r = 0; r < count; ++r)
            if (roots[r] >= 0.0f && start + roots[r] < end)
                Widen(range, c.Evaluate(roots[r]));
        Widen(range, curve.GetKey(i + 1).value);
    }
}
