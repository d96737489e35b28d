/*
 * Holds the probe state taken at Init and answers coefficient and occlusion queries from it. Init
 * settles the probe pointer and its two flags, and the other methods are const and rely on them. A
 * caller normally gets a sample from FindTetrahedron and hands it to the interpolating methods,
 * which look up the cell's corners and weigh what is stored per probe. Where data is missing, the
 * occlusion queries fall back on 1, the coefficient queries on zero and the node query on the
 * ambient probe.
 */
#include "Runtime/Lighting/LightProbeContext.h"

#include "Runtime/Lighting/LightProbeInterpolation.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Renderers/LightmapSettings.h"

#include <cstring>

namespace lightprobecontext_detail
{
// Gives the probe index at one corner, or -1 when the sample's cell is negative or past the
// tetrahedra. The callers ask for corner 0 to learn whether the cell exists at all. The corner
// itself is not checked and must be 0 to 3.
int32_t CornerOf(const LightProbes& probes, const LightProbeSample& sample, int corner)
{
    const LightProbeData& data = probes.GetData();
    if (sample.tetrahedronIndex < 0 || static_cast<uint32_t>(sample.tetrahedronIndex) >= data.GetTetrahedronCount())
        return -1;
    return data.m_Tetrahedralization.m_Tetrahedra[sample.tetrahedronIndex].indices[corner];
}
} // namespace lightprobecontext_detail

using namespace lightprobecontext_detail;

void LightProbeContext::Init()
{
    // Stays zero when there are no render settings, so the ambient light is then black.
    float sh[27] = {};
    if (const RenderSettings* settings = GetRenderSettings())
        std::memcpy(sh, settings->GetAmbientProbeForRendering(), sizeof(sh));
    const LightmapSettings* lightmaps = GetLightmapSettings();
    Init(sh, GetCurrentLightProbes(), lightmaps != nullptr ? lightmaps->GetGISettings().m_IndirectOutputScale : 1.0f);
}

void LightProbeContext::Init(const float ambientProbe[27], const LightProbes* lightProbes, float scale)
{
    std::memcpy(ambient, ambientProbe, sizeof(ambient));
    realtimeScale = scale;
    // A probe object with a count of zero is stored as null, so the later null tests cover both
    // cases.
    probes = lightProbes != nullptr && lightProbes->GetData().GetProbeCount() != 0 ? lightProbes : nullptr;
    hasProbes = probes != nullptr;
    // Probes can exist without tetrahedra: single probes can then still be read, but no cell is
    // found.
    hasTetrahedra = hasProbes && probes->GetData().GetTetrahedronCount() != 0;
}

bool LightProbeContext::FindTetrahedron(const Vector3f& position, int32_t startCell, LightProbeSample& result) const
{
    if (!hasTetrahedra)
    {
        // Marks the sample as having no cell, so it can be passed on to the other queries. The
        // weights are left as they were.
        result.tetrahedronIndex = -1;
        return false;
    }
    return InterpolateLightProbes(probes, position, startCell, result);
}

void LightProbeContext::GetProbeCoefficients(int32_t probe, float out[27]) const
{
    std::memset(out, 0, 27 * sizeof(float));
    if (probes == nullptr || probe < 0)
        return;
    const dynamic_array<SphericalHarmonicsL2>& baked = probes->GetBakedCoefficients();
    SphericalHarmonicsL2 sum;
    sum.SetZero();
    // The baked and realtime arrays are checked separately, as either may be too short for this
    // probe. With 2 baked, 10 realtime and a scale of 0.5 the coefficient is 7.
    if (static_cast<size_t>(probe) < baked.size())
        sum.AddWeighted(baked[probe], 1.0f);
    const dynamic_array<SphericalHarmonicsL2>* realtime = probes->GetRealtimeCoefficients();
    if (realtime != nullptr && static_cast<size_t>(probe) < realtime->size())
        sum.AddWeighted((*realtime)[probe], realtimeScale);
    std::memcpy(out, sum.sh, 27 * sizeof(float));
}

void LightProbeContext::GetInterpolatedCoefficients(const LightProbeSample& sample, float out[27]) const
{
    std::memset(out, 0, 27 * sizeof(float));
    if (probes == nullptr)
        return;
    SphericalHarmonicsL2 sum;
    BlendLightProbeCoefficients(*probes, sample, realtimeScale, sum);
    std::memcpy(out, sum.sh, 27 * sizeof(float));
}

void LightProbeContext::GetInterpolatedOcclusion(const LightProbeSample& sample, float inOut[4]) const
{
    if (probes == nullptr || probes->GetBakedLightOcclusion().empty() || CornerOf(*probes, sample, 0) < 0)
    {
        for (int c = 0; c < 4; ++c)
            inOut[c] = 1.0f;
        return;
    }
    float blended[4];
    BlendLightProbeOcclusion(*probes, sample, blended);
    // Channels no corner writes come back as 1 from the blend: the caller's value stays there.
    const dynamic_array<LightProbeOcclusion>& occlusion = probes->GetBakedLightOcclusion();
    // A blended 1 may be a real result or an untouched channel, so the corners' entries are
    // scanned to tell the two apart.
    bool written[4] = { false, false, false, false };
    for (int corner = 0; corner < 4; ++corner)
    {
        const int32_t probe = CornerOf(*probes, sample, corner);
        if (probe < 0 || static_cast<size_t>(probe) >= occlusion.size())
            continue;
        for (int slot = 0; slot < LightProbeOcclusion::kSlotCount; ++slot)
        {
            // A channel outside 0 to 3 marks nothing, which also keeps the index within the array.
            const int channel = occlusion[probe].m_OcclusionMaskChannel[slot];
            if (channel >= 0 && channel < 4)
                written[channel] = true;
        }
    }
    for (int c = 0; c < 4; ++c)
        if (written[c])
            inOut[c] = blended[c];
}

float LightProbeContext::GetProbeLightOcclusion(int32_t probe, int32_t lightIndex) const
{
    if (probes == nullptr || probe < 0 || lightIndex < 0)
        return 1.0f;
    const dynamic_array<LightProbeOcclusion>& occlusion = probes->GetBakedLightOcclusion();
    if (static_cast<size_t>(probe) >= occlusion.size())
        return 1.0f;
    for (int slot = 0; slot < LightProbeOcclusion::kSlotCount; ++slot)
        if (occlusion[probe].m_ProbeOcclusionLightIndex[slot] == lightIndex)
            return occlusion[probe].m_Occlusion[slot];
    return 1.0f;
}

float LightProbeContext::GetLightOcclusion(const LightProbeSample& sample, int32_t lightIndex) const
{
    if (probes == nullptr || lightIndex < 0 || probes->GetBakedLightOcclusion().empty() || CornerOf(*probes, sample, 0) < 0)
        return 1.0f;
    float sum = 0.0f;
    for (int corner = 0; corner < 4; ++corner)
    {
        const int32_t probe = CornerOf(*probes, sample, corner);
        if (probe < 0)
            continue; // an outer cell has three corners
        // A corner that does not list the light counts as 1, not 0. With weight 0.25 on a corner
        // storing 0.2 and 0.75 on corners without the light, the sum is 0.05 + 0.75 = 0.8.
        sum += sample.weights[corner] * GetProbeLightOcclusion(probe, lightIndex);
    }
    return sum;
}

void LightProbeContext::GetNodeCoefficients(const RenderNode& node, float out[27]) const
{
    const uint32_t usage = node.data.GetLightProbeUsage();
    // Lightmap indices below 0xFFFE count as lightmapped, so a node with index 2 takes the ambient
    // probe even if its usage is blend probes.
    const bool probeLit = usage == kLightProbeUsageBlendProbes && node.data.lightmapIndex >= 0xFFFE;
    // The cell is checked here because the blend gives zero for a sample without one, and the node
    // would turn black instead of taking the ambient probe.
    if (probeLit && hasTetrahedra && node.lightProbeSample.tetrahedronIndex >= 0 &&
        static_cast<uint32_t>(node.lightProbeSample.tetrahedronIndex) < probes->GetData().GetTetrahedronCount())
    {
        GetInterpolatedCoefficients(node.lightProbeSample, out);
        return;
    }
    std::memcpy(out, ambient, sizeof(ambient));
}
