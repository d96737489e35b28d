#include "Runtime/Math/Gradient.h"

#include <algorithm>

namespace gradient_detail
{
uint16_t TimeToFraction(float time)
{
    const float t = std::clamp(time, 0.0f, 1.0f);
    return static_cast<uint16_t>(t * 65535.0f + 0.5f);
}

// Stable insertion sort that steps back one pair after every swap.
template<class TimeOf, class Swap>
void SortKeys(int count, TimeOf timeOf, Swap swapKeys)
{
    int j = 0;
    while (j + 1 < count)
    {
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

// One channel (0-2 colour through r/g/b, 3 alpha) of the gradient at time t.
float EvaluateChannel(const Gradient& g, int channel, float t)
{
    const bool alpha = channel == 3;
    const int count = alpha ? g.m_NumAlphaKeys : g.m_NumColorKeys;
    const uint16_t* times = alpha ? g.m_AlphaTimes : g.m_ColorTimes;
    auto value = [&](int i) { return (&g.m_Keys[i].r)[channel]; };
    auto timeOf = [&](int i) { return times[i] * (1.0f / 65535.0f); };
    if (count <= 0)
        return 1.0f;
    if (g.m_Mode == kGradientModeFixed)
    {
        // Each key's colour holds over the span that ends at its time.
        for (int i = 0; i < count; ++i)
            if (t <= timeOf(i))
                return value(i);
        return value(count - 1);
    }
    if (t <= timeOf(0))
        return value(0);
    for (int i = 1; i < count; ++i)
    {
        const float t1 = timeOf(i);
        if (t <= t1)
        {
            const float t0 = timeOf(i - 1);
            const float span = t1 - t0;
            const float f = span > 0.0f ? (t - t0) / span : 1.0f;
            return value(i - 1) + (value(i) - value(i - 1)) * f;
        }
    }
    return value(count - 1);
}
} // namespace gradient_detail

Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
    m_Mode = kGradientModeBlend;
}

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
    const int n = std::clamp(count, 0, kMaxKeys);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].r = keys[i].color.r;
        m_Keys[i].g = keys[i].color.g;
        m_Keys[i].b = keys[i].color.b;
        m_ColorTimes[i] = gradient_detail::TimeToFraction(keys[i].time);
    }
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
    if (m_NumAlphaKeys >= 2)
        return;
    m_NumAlphaKeys = 2;
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = 65535;
}

void GradientEvaluate4(const Gradient& gradient, const float times[4], Color32 out[4])
{
    for (int i = 0; i < 4; ++i)
    {
        out[i] = Color32(NormalizedFloatToByte(gradient_detail::EvaluateChannel(gradient, 0, times[i])),
            NormalizedFloatToByte(gradient_detail::EvaluateChannel(gradient, 1, times[i])),
            NormalizedFloatToByte(gradient_detail::EvaluateChannel(gradient, 2, times[i])),
            NormalizedFloatToByte(gradient_detail::EvaluateChannel(gradient, 3, times[i])));
    }
}

void OptimizedGradient::Build(const Gradient& gradient, OptimizedGradient& out)
{
    float* times = out.times;
    const int nc = gradient.m_NumColorKeys;
    const int na = gradient.m_NumAlphaKeys;
    int n = 0;
    for (int i = 0; i < nc && n < 16; ++i)
        times[n++] = gradient.m_ColorTimes[i] * 1.5259022e-05f;
    for (int i = 0; i < na && n < 16; ++i)
        times[n++] = static_cast<float>(gradient.m_AlphaTimes[i] / 65535.0);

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

    if (gradient.m_Mode == kGradientModeFixed)
        for (int i = 0; i < n; ++i)
            times[i] -= 1.0f / 65535.0f;

    gradient_detail::SortKeys(n, [times](int i) { return times[i]; }, [times](int i, int j) { std::swap(times[i], times[j]); });

    if (n <= 15)
        times[n++] = 1.0f;
    else
        times[15] = 1.0f;
    const int padded = (n + 3) & ~3;
    for (int i = n; i < padded; ++i)
        times[i] = 1.0f;

    for (int i = 0; i < padded; i += 4)
        GradientEvaluate4(gradient, times + i, out.colors + i);

    out.count = n;
    for (int k = 1; k < n; ++k)
        out.inverseDeltas[k] = 1.0f / (times[k] - times[k - 1]);
}
