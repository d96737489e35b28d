// The render-data modules' shared loops: the lookup times of a batch (normalised age, or the
// speed mapped through a range), the gradient lookup kernels over the precomputed forms, and the
// multiply of render colours and sizes by a colour or curve source, the variant chosen once
// per call.
#pragma once

#include "Runtime/Math/Vector.h"
#include "Runtime/ParticleModules/ModuleKernels.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleRenderData.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace particlerender
{
// Normalised ages of the group at i.
inline void AgeTimes(const ParticleStorage& storage, size_t i, float t[4])
{
    for (int k = 0; k < 4; ++k)
        t[k] = storage.age[i + k] * 0.01f;
}

// 1/sqrt(q) of four squared lengths: the processor's estimate refined by two Newton steps
// (s := s (3 - q s^2) / 2). Where the processor has no estimate, the integer-shift one serves.
inline void ReciprocalSqrt4(const float q[4], float s[4])
{
#if defined(__SSE__) || defined(_M_X64)
    _mm_storeu_ps(s, _mm_rsqrt_ps(_mm_loadu_ps(q)));
#elif defined(__ARM_NEON)
    vst1q_f32(s, vrsqrteq_f32(vld1q_f32(q)));
#else
    for (int k = 0; k < 4; ++k)
        s[k] = std::bit_cast<float>(0x5F375A86u - (std::bit_cast<uint32_t>(q[k]) >> 1));
#endif
    for (int step = 0; step < 2; ++step)
        for (int k = 0; k < 4; ++k)
            s[k] = s[k] * (3.0f - q[k] * s[k] * s[k]) * 0.5f;
}

// The speeds of the group at i mapped onto [0, 1]; each speed is q times the refined reciprocal
// square root of its squared length q, a zero length staying zero.
inline void SpeedTimes(const ParticleStorage& storage, size_t i, const particlekernels::SpeedMapping& map, float t[4])
{
    float q[4], s[4];
    for (int k = 0; k < 4; ++k)
    {
        q[k] = 0.0f;
        for (int a = 0; a < 3; ++a)
        {
            const float v = storage.velocity[a][i + k] + storage.animatedVelocity[a][i + k];
            q[k] += v * v;
        }
    }
    // A squared length below the smallest normal float counts as zero: its estimate would be
    // infinite, and the Newton steps would turn that into an infinite speed.
    float r[4];
    for (int k = 0; k < 4; ++k)
        r[k] = std::max(q[k], std::numeric_limits<float>::min());
    ReciprocalSqrt4(r, s);
    for (int k = 0; k < 4; ++k)
    {
        const float speed = q[k] >= std::numeric_limits<float>::min() ? q[k] * s[k] : 0.0f;
        t[k] = std::min(1.0f, std::max(0.0f, map.offset + map.scale * speed));
    }
}

inline float SnapshotAge(const ParticleSnapshot& p)
{
    return p.startLifetime != 0.0f ? (p.startLifetime - p.remainingLifetime) / p.startLifetime : 0.0f;
}

inline float SnapshotSpeedTime(const ParticleSnapshot& p, const particlekernels::SpeedMapping& map)
{
    const float speed = Magnitude(p.velocity + p.animatedVelocity);
    return std::min(1.0f, std::max(0.0f, map.offset + map.scale * speed));
}

// colors *= gradient(times) with random factors from the seeds and salt; Times fills t.
template<bool kMaxSteps, bool kMinSteps, class Times>
void MultiplyColors(const MinMaxGradient& gradient, const ParticleStorage& storage, ParticleRenderData& render, uint32_t salt, Times times)
{
    for (size_t i = 0; i < render.count; i += 4)
    {
        float t[4], r[4];
        times(i, t);
        for (int k = 0; k < 4; ++k)
            r[k] = ParticleRandom01(storage.randomSeed[i + k], salt);
        Color32 g[4];
        gradient.Evaluate4<kMaxSteps, kMinSteps>(t, r, g);
        for (int k = 0; k < 4; ++k)
            render.colors[i + k] = particlekernels::MultiplyColors(render.colors[i + k], g[k]);
    }
}

// The colour of a lookup form at t: blended between the keys around t (weights in 1/255), or
// stepped (the first key whose time lies above t).
template<bool kSteps>
Color32 LookUp(const OptimizedGradient& form, float t)
{
    const int last = form.count - 1;
    int j = kSteps ? 0 : 1;
    while (j < last && !(form.times[j] > t))
        ++j;
    if constexpr (kSteps)
        return form.colors[j];
    const float span = form.inverseDeltas[j];
    const float weight = std::min(std::max(t - form.times[j - 1], 0.0f), 1.0f) * span * 255.0f;
    // A segment of zero length (an infinite inverse span) gives weight 0.
    const int w = std::isfinite(span) && weight > 0.0f ? int(std::min(weight, 255.0f)) : 0;
    const Color32 a = form.colors[j - 1], b = form.colors[j];
    const auto mix = [w](int x, int y) { return uint8_t(x + ((w * (y - x) + 128) >> 8)); };
    return Color32(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a));
}

// Mixes two colours by w = trunc(r * 255) in 1/256 steps.
inline Color32 MixColors(const Color32& low, const Color32& high, float r)
{
    const int w = int(r * 255.0f);
    const auto mix = [w](int x, int y) { return uint8_t(x + ((w * (y - x) + 128) >> 8)); };
    return Color32(mix(low.r, high.r), mix(low.g, high.g), mix(low.b, high.b), mix(low.a, high.a));
}

// colors *= the one-gradient (or, with kTwo, the min-max mixed) lookup at the times.
template<bool kTwo, bool kMaxSteps, bool kMinSteps, class Times>
void MultiplyLookedUp(const OptimizedMinMaxGradient& forms, const ParticleStorage& storage, ParticleRenderData& render, uint32_t salt, Times times)
{
    for (size_t i = 0; i < render.count; i += 4)
    {
        float t[4];
        times(i, t);
        for (int k = 0; k < 4; ++k)
        {
            Color32 g = LookUp<kMaxSteps>(forms.max, t[k]);
            if constexpr (kTwo)
                g = MixColors(LookUp<kMinSteps>(forms.min, t[k]), g, ParticleRandom01(storage.randomSeed[i + k], salt));
            render.colors[i + k] = particlekernels::MultiplyColors(render.colors[i + k], g);
        }
    }
}

// The kernel for the gradient's mode and key modes, chosen once per call: the lookup forms for
// one or two gradients, else the source's own evaluation.
template<class Times>
void MultiplyColorsByMode(const MinMaxGradient& gradient, const ParticleStorage& storage, ParticleRenderData& render, uint32_t salt, Times times)
{
    const Gradient* maxGradient = gradient.GetMaxGradient();
    const Gradient* minGradient = gradient.GetMinGradient();
    const bool maxSteps = maxGradient != nullptr && maxGradient->Steps();
    const bool minSteps = minGradient != nullptr && minGradient->Steps();
    const MinMaxGradientMode mode = gradient.GetMode();
    if (mode == kMinMaxGradientSingleGradient || mode == kMinMaxGradientTwoGradients)
    {
        OptimizedMinMaxGradient forms;
        gradient.BuildOptimizedGradients(forms);
        if (mode == kMinMaxGradientSingleGradient)
            maxSteps ? MultiplyLookedUp<false, true, false>(forms, storage, render, salt, times)
                     : MultiplyLookedUp<false, false, false>(forms, storage, render, salt, times);
        else if (maxSteps)
            minSteps ? MultiplyLookedUp<true, true, true>(forms, storage, render, salt, times)
                     : MultiplyLookedUp<true, true, false>(forms, storage, render, salt, times);
        else
            minSteps ? MultiplyLookedUp<true, false, true>(forms, storage, render, salt, times)
                     : MultiplyLookedUp<true, false, false>(forms, storage, render, salt, times);
        return;
    }
    if (maxSteps)
        minSteps ? MultiplyColors<true, true>(gradient, storage, render, salt, times) : MultiplyColors<true, false>(gradient, storage, render, salt, times);
    else
        minSteps ? MultiplyColors<false, true>(gradient, storage, render, salt, times) : MultiplyColors<false, false>(gradient, storage, render, salt, times);
}

inline void MultiplySingle(const MinMaxGradient& gradient, float t, float r, Color32& color)
{
    const float ts[4] = { t, t, t, t }, rs[4] = { r, r, r, r };
    Color32 g[4];
    gradient.Evaluate4(ts, rs, g);
    const auto channel = [](uint8_t c, uint8_t v) { return uint8_t((uint32_t(c) * (uint32_t(v) + 1u)) >> 8); };
    color = Color32(channel(color.r, g[0].r), channel(color.g, g[0].g), channel(color.b, g[0].b), channel(color.a, g[0].a));
}

// sizes *= max(0, curve(times)) per axis; the y and z curves only with three-axis sizes and
// separate axes (else every axis takes x's value).
template<class Times>
void MultiplySizes(const MinMaxCurve* const curves[3], bool separateAxes, const ParticleStorage& storage, ParticleRenderData& render, uint32_t salt,
                   Times times)
{
    const int axes = render.sizes3D ? 3 : 1;
    for (size_t i = 0; i < render.count; i += 4)
    {
        float t[4], r[4], v[3][4];
        times(i, t);
        for (int k = 0; k < 4; ++k)
            r[k] = ParticleRandom01(storage.randomSeed[i + k], salt);
        curves[0]->Evaluate4(t, r, v[0]);
        for (int a = 1; a < axes; ++a)
        {
            if (separateAxes)
                curves[a]->Evaluate4(t, r, v[a]);
            else
                std::copy(v[0], v[0] + 4, v[a]);
        }
        for (int a = 0; a < axes; ++a)
            for (int k = 0; k < 4; ++k)
                render.sizes[a][i + k] *= std::max(0.0f, v[a][k]);
    }
}

inline void MultiplySizesSingle(const MinMaxCurve* const curves[3], bool separateAxes, float t, float r, bool threeAxes, float sizes[3])
{
    const float x = curves[0]->Evaluate(t, r);
    for (int a = 0; a < (threeAxes ? 3 : 1); ++a)
    {
        const float v = a == 0 || !separateAxes ? x : curves[a]->Evaluate(t, r);
        sizes[a] *= std::max(0.0f, v);
    }
}
} // namespace particlerender
