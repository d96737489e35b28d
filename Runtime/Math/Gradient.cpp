/*
 * Stores, sorts and evaluates gradients, and samples them into the compact table of
 * OptimizedGradient. Colour key i and alpha key i share the slot m_Keys[i] but have separate times
 * and counts, so each setter, swap and validation touches only its own channels. Setters convert
 * times to 16-bit fractions, sort, then validate; evaluation relies on that ascending order. Each
 * evaluation handles four times at once, colour first and then alpha, and Build uses the same path
 * to colour its samples.
 */
#include "Runtime/Math/Gradient.h"

#include <algorithm>

namespace gradient_detail
{
// Rounds to the nearest unit: 0.5 gives 32767.5 + 0.5 = 32768. The clamp keeps the result within
// 16 bits.
uint16_t TimeToFraction(float time)
{
    const float t = std::clamp(time, 0.0f, 1.0f);
    return static_cast<uint16_t>(t * 65535.0f + 0.5f);
}

// Stable insertion sort that steps back one pair after every swap.
template<class TimeOf, class Swap>
void SortKeys(int count, TimeOf timeOf, Swap swapKeys)
{
    // The keys up to j are in order. After a swap the smaller key may still belong further left,
    // so j steps back to compare it with its new neighbour.
    int j = 0;
    while (j + 1 < count)
    {
        // Strictly greater: swapping equal times would lose their order and keep the loop from
        // ending.
        if (timeOf(j) > timeOf(j + 1))
        {
            swapKeys(j, j + 1);
            if (j > 0)
                --j;
        }
        else
        {
            ++j;
        }
    }
}

// One part of the gradient (colour: channels 0-2 through r, g, b; alpha: channel 3) at four
// times, in 1/65535 units: blended, or stepped to the first key at or after each time.
template<bool kStep>
void EvaluatePart(const Gradient& g, bool alpha, const float times[4], float* channels[3])
{
    const int count = std::min<int>(alpha ? g.m_NumAlphaKeys : g.m_NumColorKeys, Gradient::kMaxKeys);
    const uint16_t* keyTimes = alpha ? g.m_AlphaTimes : g.m_ColorTimes;
    const int first = alpha ? 3 : 0, last = alpha ? 3 : 2;
    for (int c = first; c <= last; ++c)
        for (int lane = 0; lane < 4; ++lane)
            channels[c - first][lane] = 1.0f;
    // The lanes already hold 1. Returning here also keeps the index count - 1 below from becoming
    // negative.
    if (count <= 1)
        return;
    // Indexes r, g, b, a as channels 0 to 3, so it depends on the member order of ColorRGBA.
    auto value = [&g](int key, int channel) { return (&g.m_Keys[key].r)[channel]; };
    float t[4];
    // Times outside the keys take the first or last key. The bounds are valid for std::clamp only
    // if the key times ascend.
    for (int lane = 0; lane < 4; ++lane)
        t[lane] = std::clamp(times[lane] * 65535.0f, float(keyTimes[0]), float(keyTimes[count - 1]));
    if constexpr (kStep)
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            int key = 0;
            // With keys at 0 and 65535, time 0.25 becomes 16383.75 and selects key 1; only a time
            // of exactly 0 selects key 0.
            while (key + 1 < count && float(keyTimes[key]) < t[lane])
                ++key;
            for (int c = first; c <= last; ++c)
                channels[c - first][lane] = value(key, c);
        }
        return;
    }
    // The walk starts at the first key any lane needs and ends once every lane is done.
    int j = 1;
    // Passes over pairs that end before all four times; the last pair is always kept.
    while (j + 1 < count && !(t[0] <= keyTimes[j] || t[1] <= keyTimes[j] || t[2] <= keyTimes[j] || t[3] <= keyTimes[j]))
        ++j;
    bool done[4] = { false, false, false, false };
    for (; j < count; ++j)
    {
        const float t0 = keyTimes[j - 1], t1 = keyTimes[j];
        // Two keys may share a time; the lower bound keeps this division finite.
        const float inverseSpan = 1.0f / std::max(t1 - t0, 1e-5f);
        for (int lane = 0; lane < 4; ++lane)
        {
            if (done[lane])
                continue;
            // A lane that is still open lies at or after t0, so f is not negative. A lane beyond
            // t1 gets f = 1 for now, and a later pair overwrites its value.
            const float f = std::min((t[lane] - t0) * inverseSpan, 1.0f);
            for (int c = first; c <= last; ++c)
                channels[c - first][lane] = value(j - 1, c) + f * (value(j, c) - value(j - 1, c));
            // Once the pair's end reaches the lane's time its value is final, and later pairs must
            // not overwrite it.
            done[lane] = t1 >= t[lane];
        }
        if (done[0] && done[1] && done[2] && done[3])
            break;
    }
}

template<bool kStep>
void Evaluate(const Gradient& g, const float times[4], GradientColors4& out)
{
    float* colour[3] = { out.r, out.g, out.b };
    // Alpha writes a single channel, so the two null entries are never used.
    float* alpha[3] = { out.a, nullptr, nullptr };
    EvaluatePart<kStep>(g, false, times, colour);
    EvaluatePart<kStep>(g, true, times, alpha);
}

void ToBytes(const GradientColors4& c, Color32 out[4])
{
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = Color32(NormalizedFloatToByte(c.r[lane]), NormalizedFloatToByte(c.g[lane]), NormalizedFloatToByte(c.b[lane]),
                            NormalizedFloatToByte(c.a[lane]));
}
} // namespace gradient_detail

Gradient::Gradient()
{
    // Two opaque white keys; the unused ones are zero (as a stored default gradient shows them).
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = i < 2 ? ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f) : ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
    m_Mode = kGradientModeBlend;
}

// Leaves a alone: it belongs to the alpha key with the same index, which has its own time.
void Gradient::SwapColorKeys(int i, int j)
{
    std::swap(m_Keys[i].r, m_Keys[j].r);
    std::swap(m_Keys[i].g, m_Keys[j].g);
    std::swap(m_Keys[i].b, m_Keys[j].b);
    std::swap(m_ColorTimes[i], m_ColorTimes[j]);
}

void Gradient::SwapAlphaKeys(int i, int j)
{
    std::swap(m_Keys[i].a, m_Keys[j].a);
    std::swap(m_AlphaTimes[i], m_AlphaTimes[j]);
}

void Gradient::SetColorKeys(const GradientColorKey* keys, int count)
{
    // A negative count becomes 0, and validation then builds both keys from the colour that slot 0
    // already held.
    const int n = std::clamp(count, 0, kMaxKeys);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].r = keys[i].color.r;
        m_Keys[i].g = keys[i].color.g;
        m_Keys[i].b = keys[i].color.b;
        m_ColorTimes[i] = gradient_detail::TimeToFraction(keys[i].time);
    }
    // Stored before validation, which reads it and may raise it to 2.
    m_NumColorKeys = static_cast<uint8_t>(n);
    gradient_detail::SortKeys(n, [this](int i) { return m_ColorTimes[i]; }, [this](int i, int j) { SwapColorKeys(i, j); });
    ValidateColorKeys();
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* keys, int count)
{
    const int n = std::clamp(count, 0, kMaxKeys);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = keys[i].alpha;
        m_AlphaTimes[i] = gradient_detail::TimeToFraction(keys[i].time);
    }
    m_NumAlphaKeys = static_cast<uint8_t>(n);
    gradient_detail::SortKeys(n, [this](int i) { return m_AlphaTimes[i]; }, [this](int i, int j) { SwapAlphaKeys(i, j); });
    ValidateAlphaKeys();
}

void Gradient::ValidateColorKeys()
{
    // Stored counts come from the data: more than the eight keys would index past them.
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    // A single key loses its own time: one at 0.3 becomes two equal keys at 0 and 65535, a
    // constant colour.
    if (m_NumColorKeys >= 2)
        return;
    m_NumColorKeys = 2;
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = 65535;
}

void Gradient::ValidateAlphaKeys()
{
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
    if (m_NumAlphaKeys >= 2)
        return;
    m_NumAlphaKeys = 2;
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = 65535;
}

void Gradient::Evaluate4(const float times[4], GradientColors4& out) const { gradient_detail::Evaluate<false>(*this, times, out); }

void Gradient::Evaluate4Step(const float times[4], GradientColors4& out) const { gradient_detail::Evaluate<true>(*this, times, out); }

void Gradient::Evaluate4RGBA32(const float times[4], Color32 out[4]) const
{
    GradientColors4 colors;
    Evaluate4(times, colors);
    gradient_detail::ToBytes(colors, out);
}

void Gradient::Evaluate4StepRGBA32(const float times[4], Color32 out[4]) const
{
    GradientColors4 colors;
    Evaluate4Step(times, colors);
    gradient_detail::ToBytes(colors, out);
}

void Gradient::Evaluate4ByMode(const float times[4], Color32 out[4]) const
{
    if (Steps())
        Evaluate4StepRGBA32(times, out);
    else
        Evaluate4RGBA32(times, out);
}

// Gathers the colour and alpha key times, drops repeats, sorts them, ends the list at 1 and
// samples the gradient at each. At most 8 + 8 times arise, which fits the 16 entries.
void OptimizedGradient::Build(const Gradient& gradient, OptimizedGradient& out)
{
    float* times = out.times;
    const int nc = std::min<int>(gradient.m_NumColorKeys, Gradient::kMaxKeys);
    const int na = std::min<int>(gradient.m_NumAlphaKeys, Gradient::kMaxKeys);
    int n = 0;
    for (int i = 0; i < nc && n < 16; ++i)
        times[n++] = gradient.m_ColorTimes[i] * 1.5259022e-05f;
    for (int i = 0; i < na && n < 16; ++i)
        times[n++] = static_cast<float>(gradient.m_AlphaTimes[i] / 65535.0);

    // A repeat is overwritten by the last entry and n shrinks: 0, 1, 0, 1 becomes 0, 1. This can
    // disturb the order, which the sort below restores.
    for (int i = 0; i < n; ++i)
    {
        int j = i + 1;
        while (j < n)
        {
            if (times[j] == times[i])
                times[j] = times[--n]; // compared again on the next pass of this j
            else
                ++j;
        }
    }

    // A stepping gradient is sampled one 16-bit unit early. Time 0 becomes slightly negative, and
    // evaluation clamps it to the first key.
    if (gradient.Steps())
        for (int i = 0; i < n; ++i)
            times[i] -= 1.0f / 65535.0f;

    gradient_detail::SortKeys(n, [times](int i) { return times[i]; }, [times](int i, int j) { std::swap(times[i], times[j]); });

    // The list must end at 1. With all 16 entries taken, the latest time is replaced instead of a
    // new one being added.
    if (n <= 15)
        times[n++] = 1.0f;
    else
        times[15] = 1.0f;
    // Evaluation takes times in fours, so the list is filled up: 3 becomes 4, 5 becomes 8. It
    // never passes 16.
    const int padded = (n + 3) & ~3;
    for (int i = n; i < padded; ++i)
        times[i] = 1.0f;

    for (int i = 0; i < padded; i += 4)
        gradient.Evaluate4ByMode(times + i, out.colors + i);

    // Excludes the padding. The loop below starts at 1, so inverseDeltas[0] is not written.
    out.count = n;
    for (int k = 1; k < n; ++k)
        out.inverseDeltas[k] = 1.0f / (times[k] - times[k - 1]);
}
