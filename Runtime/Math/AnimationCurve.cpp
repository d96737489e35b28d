/*
 * Evaluates keyframe curves as piecewise cubics and edits their key lists, for float, vector and
 * quaternion values. Evaluate and EvaluateClamp first try the interval held in a cache; on a miss
 * they find the surrounding keys, turn that segment into polynomial coefficients and store it for
 * the next call. Times outside the keys are held, repeated or mirrored, and the mirrored case is
 * computed afresh through EvaluateWithoutCache. The searches need keys in ascending time order,
 * and each edit here drops the curve's own caches, since they hold values derived from the keys.
 */
#include "Runtime/Math/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace animationcurve_detail
{
// As a slope, positive infinity marks a stepped segment, which holds its left value; negative
// infinity is not treated this way. It also serves as the open end of a cached interval.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// All exponent bits set: infinite or NaN.
inline bool HasAllOnesExponent(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return (bits & 0x7F800000u) == 0x7F800000u;
}

template<class T>
bool AnyComponentInvalid(const T& v)
{
    typedef CurveValueTraits<T> Traits;
    for (int i = 0; i < Traits::kComponents; ++i)
        if (HasAllOnesExponent(Traits::Get(v, i)))
            return true;
    return false;
}

// For value types that step as a whole: one stepped component on either side of the segment is
// enough.
template<class T>
bool AnyComponentStepped(const T& outSlope, const T& inSlope)
{
    typedef CurveValueTraits<T> Traits;
    for (int i = 0; i < Traits::kComponents; ++i)
        if (Traits::Get(outSlope, i) == kInfinity || Traits::Get(inSlope, i) == kInfinity)
            return true;
    return false;
}
} // namespace animationcurve_detail

// Horner evaluation of a*u^3 + b*u^2 + c*u + d, with u measured from the start of the cached
// interval. There is no range check, so the caller must have matched or just filled the cache.
template<class T>
T AnimationCurveTpl<T>::EvaluateCache(const Cache& cache, float time) const
{
    typedef CurveValueTraits<T> Traits;
    const float u = time - cache.time;
    T result;
    for (int i = 0; i < Traits::kComponents; ++i)
        Traits::Get(result, i) = ((Traits::Get(cache.a, i) * u + Traits::Get(cache.b, i)) * u + Traits::Get(cache.c, i)) * u + Traits::Get(cache.d, i);
    return result;
}

// With a, b and c zero the cubic yields d at any time in the interval. The index is left alone, so
// it remains a search hint.
template<class T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& cache, float begin, float end, const T& value) const
{
    cache.time = begin;
    cache.timeEnd = end;
    cache.a = cache.b = cache.c = CurveValueTraits<T>::Zero();
    cache.d = value;
}

// first + ((t - first) mod L), kept inside [first, last]: rounding of the modulo must never
// produce a time before the first key, whose segment search would fall off the key array.
template<class T>
float AnimationCurveTpl<T>::RepeatTime(float time, float first, float last) const
{
    const float length = last - first;
    // Written as a negation so that a NaN length is caught together with zero and negative ones.
    if (!(length > 0.0f))
        return first;
    // floor rounds downwards, so times before the curve wrap correctly too. With keys from 1 to 3,
    // time 6 gives 1 + (5 - 2 * 2) = 2, and time 0 gives 1 + (-1 + 2) = 2.
    const float w = first + ((time - first) - length * std::floor((time - first) / length));
    return std::clamp(w, first, last);
}

template<class T>
T AnimationCurveTpl<T>::Evaluate(float time, Cache* cache) const
{
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;

    // Without a caller's cache this const method writes to the curve's own, so threads evaluating
    // one curve at the same time must each pass a cache.
    Cache& c = cache != nullptr ? *cache : m_Cache;
    if (c.time <= time && time < c.timeEnd)
        return EvaluateCache(c, time);

    if (count == 0)
        return CurveValueTraits<T>::Zero();
    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;
    // An infinite or NaN end time would turn the wrapping arithmetic below into NaN.
    if (animationcurve_detail::HasAllOnesExponent(first) || animationcurve_detail::HasAllOnesExponent(last))
        return CurveValueTraits<T>::Zero();

    int lhs, rhs;
    // The last key's time is excluded and falls to the post-infinity mode: clamp returns the last
    // value there, while repeat already starts again at the first key.
    if (first <= time && time < last)
    {
        FindIndexForSampling(c, time, lhs, rhs);
        CalculateCacheData(c, lhs, rhs, 0.0f);
        return EvaluateCache(c, time);
    }

    const bool before = time < first;
    const int32_t mode = before ? m_PreInfinity : m_PostInfinity;
    if (mode == kWrapModeClamp)
    {
        // Before the curve the cached interval reaches back only 1000 time units.
        if (before)
            SetConstantCache(c, time - 1000.0f, first, m_Curve[0].value);
        else
            SetConstantCache(c, last, animationcurve_detail::kInfinity, m_Curve[count - 1].value);
        return c.d;
    }
    if (mode == kWrapModeRepeat)
    {
        // The segment is cached moved to the current repetition.
        const float w = RepeatTime(time, first, last);
        // The search runs on the wrapped time, but the cache is shifted by time - w. With keys at
        // 1 and 3 and time 6, w is 2 and the offset 4, so the interval 5 to 7 is stored and later
        // times in it hit directly.
        FindIndexForSampling(c, w, lhs, rhs);
        CalculateCacheData(c, lhs, rhs, time - w);
        return EvaluateCache(c, time);
    }
    // Ping-pong ends here: its mirrored passes run backwards, which a shifted copy of the segment
    // cannot express.
    return EvaluateWithoutCache(time);
}

template<class T>
T AnimationCurveTpl<T>::EvaluateClamp(float time, Cache* cache) const
{
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;

    // A separate member cache is needed because outside the keys the two evaluators can differ: an
    // interval stored by Evaluate for a repetition would be a wrong hit here. For the same reason
    // a caller should not share one cache between them.
    Cache& c = cache != nullptr ? *cache : m_ClampCache;
    if (c.time <= time && time < c.timeEnd)
        return EvaluateCache(c, time);

    if (count == 0)
        return CurveValueTraits<T>::Zero();
    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;
    // Strictly later, so a time exactly on the last key goes through the search, which returns
    // that key for both sides and therefore its value.
    if (time > last)
    {
        SetConstantCache(c, last, animationcurve_detail::kInfinity, m_Curve[count - 1].value);
        return c.d;
    }
    if (time < first)
    {
        SetConstantCache(c, time - 1000.0f, first, m_Curve[0].value);
        return c.d;
    }

    int lhs, rhs;
    FindIndexForSampling(c, time, lhs, rhs);
    // Keys with NaN times can defeat the search; stay inside the key array.
    lhs = std::max(lhs, 0);
    CalculateCacheData(c, lhs, rhs, 0.0f);
    return EvaluateCache(c, time);
}

// Maps a time into the key range by the infinity modes. Unlike Evaluate, it returns a time equal
// to the last key unchanged, even in repeat mode.
template<class T>
float AnimationCurveTpl<T>::WrapTime(float time) const
{
    const int count = GetKeyCount();
    if (count == 0)
        return time;
    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;

    int32_t mode;
    if (time < first)
        mode = m_PreInfinity;
    else if (time > last)
        mode = m_PostInfinity;
    else
        return time;

    if (mode == kWrapModeClamp)
        return time < first ? first : last;
    if (mode == kWrapModePingPong)
    {
        const float length = last - first;
        if (!(length > 0.0f))
            return first;
        // v runs from -length to length over one there-and-back period, and length - |v| is the
        // triangle wave. With keys from 0 to 2, time 2.5 gives v = 0.5 and the result 1.5, half a
        // unit back from the end.
        const float v = (time - first) - 2.0f * length * std::floor((time - first) / (2.0f * length)) - length;
        return std::clamp(first + (length - std::fabs(v)), first, last);
    }
    return RepeatTime(time, first, last);
}

template<class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float time) const
{
    typedef CurveValueTraits<T> Traits;
    const int count = GetKeyCount();
    if (count == 0)
        return Traits::Zero();
    if (count == 1)
        return m_Curve[0].value;

    const float w = WrapTime(time);
    int lhs, rhs;
    // The member cache only supplies the index hint here and is not written.
    FindIndexForSampling(m_Cache, w, lhs, rhs);
    lhs = std::max(lhs, 0);
    const KeyframeType& left = m_Curve[lhs];
    const KeyframeType& right = m_Curve[rhs];

    const float dx = right.time - left.time;
    // Keys at the same time give s = 0, so the left value is returned instead of a division by
    // zero.
    const float s = dx != 0.0f ? (w - left.time) / dx : 0.0f;
    const float s2 = s * s;
    const float s3 = s2 * s;
    // Hermite weights: h00 and h01 blend the end values, h10 and h11 the tangents. At s = 0.5 they
    // are 0.5, 0.5, 0.125 and -0.125; at the ends only the value of that key remains.
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h11 = s3 - s2;
    const float h01 = 3.0f * s2 - 2.0f * s3;

    const bool allStepped = Traits::kStepAllComponents && animationcurve_detail::AnyComponentStepped(left.outSlope, right.inSlope);
    T result;
    for (int i = 0; i < Traits::kComponents; ++i)
    {
        const float outSlope = Traits::Get(left.outSlope, i);
        const float inSlope = Traits::Get(right.inSlope, i);
        if (allStepped || outSlope == animationcurve_detail::kInfinity || inSlope == animationcurve_detail::kInfinity)
        {
            Traits::Get(result, i) = Traits::Get(left.value, i);
            continue;
        }
        // Slopes are per unit of time while s runs from 0 to 1, hence the scaling by the segment
        // length.
        const float m1 = dx != 0.0f ? dx * outSlope : 0.0f;
        const float m2 = dx != 0.0f ? dx * inSlope : 0.0f;
        float value = h10 * m1 + h00 * Traits::Get(left.value, i);
        value += h11 * m2;
        value += h01 * Traits::Get(right.value, i);
        Traits::Get(result, i) = value;
    }
    return result;
}

// Finds the segment with lhs at or before the time and rhs after it. At or past the last key both
// are the last key; before the first, lhs can be -1, which callers must exclude or clamp.
template<class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float time, int& lhs, int& rhs) const
{
    const int count = GetKeyCount();
    const int a = cache.index;
    // Playback moves a little between frames: try the cached key and its neighbours first.
    // A hint from a cache that belonged to a longer curve is ignored.
    if (a != -1 && a >= 0 && a < count)
    {
        if (m_Curve[a].time < time)
        {
            // The keys are sorted, so the first one later than the time closes the segment. From
            // cached key 0 with keys at 0, 1, 2 and 3, time 2.5 is found at i = 2 as keys 2 and 3.
            for (int i = 0; i < 3; ++i)
            {
                if (a + i + 1 < count && m_Curve[a + i + 1].time > time)
                {
                    lhs = a + i;
                    rhs = std::min(a + i + 1, count - 1);
                    return;
                }
            }
        }
        else
        {
            for (int i = 0; i < 3; ++i)
            {
                if (a - i >= 0 && m_Curve[a - i].time <= time)
                {
                    lhs = a - i;
                    rhs = std::min(a - i + 1, count - 1);
                    return;
                }
            }
        }
    }

    // upper_bound skips keys equal to the time, so a time exactly on a key starts the segment at
    // that key.
    const auto upper = std::upper_bound(m_Curve.begin(), m_Curve.end(), time,
        [](float t, const KeyframeType& key) { return t < key.time; });
    const int p = static_cast<int>(upper - m_Curve.begin());
    lhs = p - 1;
    rhs = std::min(p, count - 1);
}

template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    typedef CurveValueTraits<T> Traits;
    const KeyframeType& left = m_Curve[lhs];
    const KeyframeType& right = m_Curve[rhs];
    // Both ends move by the offset, while the coefficients depend only on the distance from the
    // left key and need no change.
    cache.time = left.time + timeOffset;
    cache.timeEnd = right.time + timeOffset;
    cache.index = lhs;

    // Two keys at one time still give a finite cubic.
    const float dx = std::max(right.time - left.time, 0.0001f);
    const float k = 1.0f / (dx * dx);
    const bool allStepped = Traits::kStepAllComponents && animationcurve_detail::AnyComponentStepped(left.outSlope, right.inSlope);
    for (int i = 0; i < Traits::kComponents; ++i)
    {
        const float p0 = Traits::Get(left.value, i);
        const float m1 = Traits::Get(left.outSlope, i);
        const float m2 = Traits::Get(right.inSlope, i);
        const float dy = Traits::Get(right.value, i) - p0;
        if (allStepped || m1 == animationcurve_detail::kInfinity || m2 == animationcurve_detail::kInfinity)
        {
            Traits::Get(cache.a, i) = 0.0f;
            Traits::Get(cache.b, i) = 0.0f;
            Traits::Get(cache.c, i) = 0.0f;
            Traits::Get(cache.d, i) = p0;
            continue;
        }
        // The cubic in unscaled time that meets both values and slopes. With dx = 2, a rise of 4
        // and flat slopes, k is 0.25, a = -1 and b = 3; at u = 2 that gives -8 + 12 = 4.
        Traits::Get(cache.a, i) = k * (m1 * dx + dx * m2 - dy - dy) / dx;
        Traits::Get(cache.b, i) = k * (3.0f * dy - 2.0f * m1 * dx - dx * m2);
        Traits::Get(cache.c, i) = m1;
        Traits::Get(cache.d, i) = p0;
    }
}

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // An empty curve gives an inverted range, so merging it with another by minimum and maximum
    // leaves the other unchanged.
    if (m_Curve.empty())
        return std::make_pair(animationcurve_detail::kInfinity, -animationcurve_detail::kInfinity);
    return std::make_pair(m_Curve.front().time, m_Curve.back().time);
}

// Inserts the key at its sorted place and returns its index, or -1 with the keys unchanged if one
// already has exactly this time.
template<class T>
int AnimationCurveTpl<T>::AddKey(const KeyframeType& key)
{
    InvalidateCache();
    const auto lower = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
        [](const KeyframeType& k, float t) { return k.time < t; });
    if (lower != m_Curve.end() && !(key.time < lower->time))
        return -1;
    const auto inserted = m_Curve.insert(lower, key);
    return static_cast<int>(inserted - m_Curve.begin());
}

template<class T>
void AnimationCurveTpl<T>::RemoveKeys(iterator first, iterator end)
{
    InvalidateCache();
    m_Curve.erase(first, end);
}

template<class T>
void AnimationCurveTpl<T>::StripInvalidKeys()
{
    InvalidateCache();
    for (size_t i = 0; i < m_Curve.size();)
    {
        // Slopes are not tested, since an infinite slope is the valid mark of a step. After an
        // erase the index stays, because the next key has moved into its place.
        if (animationcurve_detail::HasAllOnesExponent(m_Curve[i].time) || animationcurve_detail::AnyComponentInvalid(m_Curve[i].value))
            m_Curve.erase(m_Curve.begin() + i);
        else
            ++i;
    }
}

// Slopes are divided by the factor to keep the shape: with factor 2, a key at time 2 with slope 3
// moves to time 4 with slope 1.5. The factor must be positive, since zero divides by zero and a
// negative one reverses the key order.
template<class T>
void AnimationCurveTpl<T>::ScaleTime(float factor)
{
    typedef CurveValueTraits<T> Traits;
    InvalidateCache();
    for (KeyframeType& key : m_Curve)
    {
        key.time *= factor;
        for (int i = 0; i < Traits::kComponents; ++i)
        {
            Traits::Get(key.inSlope, i) /= factor;
            Traits::Get(key.outSlope, i) /= factor;
        }
    }
}

template<class T>
void AnimationCurveTpl<T>::SetLinearTangents()
{
    typedef CurveValueTraits<T> Traits;
    InvalidateCache();
    for (size_t k = 0; k + 1 < m_Curve.size(); ++k)
    {
        KeyframeType& left = m_Curve[k];
        KeyframeType& right = m_Curve[k + 1];
        // Both differences are left minus right, so the signs cancel. The first key's in-slope and
        // the last key's out-slope belong to no segment and stay as they are.
        const float dt = left.time - right.time;
        for (int i = 0; i < Traits::kComponents; ++i)
        {
            const float slope = (Traits::Get(left.value, i) - Traits::Get(right.value, i)) / dt;
            Traits::Get(left.outSlope, i) = slope;
            Traits::Get(right.inSlope, i) = slope;
        }
    }
}

// Copies the keys in the order given, without sorting or removing duplicates; the caller supplies
// ascending times.
template<class T>
void AnimationCurveTpl<T>::Assign(const KeyframeType* first, const KeyframeType* end)
{
    InvalidateCache();
    m_Curve.assign(first, end);
}

template<class T>
void AnimationCurveTpl<T>::InvalidateCache() const
{
    // Only the curve's own caches are reached. A caller that passes its own cache must invalidate
    // it after an edit, or old coefficients keep being used.
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

// The member bodies are visible only in this source file, so a further value type needs its own
// instantiation here to link.
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
