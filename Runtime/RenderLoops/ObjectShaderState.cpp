/*
 * Turns render nodes and the scene's lighting into the built-in vectors, the matrix and the
 * keywords that draws read. The trackers share one pattern: compare the wanted value with the last
 * one, flush the batch, then write, because a write before the flush would reach draws queued for
 * earlier objects. Their Reset methods write a starting value without comparing or flushing, so
 * they belong before a job's first draw. The direct setters go past the batch to the device or the
 * pass state, and the trackers' remembered values do not follow them.
 */
#include "Runtime/RenderLoops/ObjectShaderState.h"

#include "Runtime/Lighting/LightProbeInterpolation.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Lighting/RenderLoopLighting.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/ShaderKeywords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace renderjob_detail;

namespace objectshaderstate_detail
{
struct Builtins
{
    int lightmapST = BuiltinVector("orvex_LightmapST");
    int dynamicLightmapST = BuiltinVector("orvex_DynamicLightmapST");
    int lodFade = BuiltinVector("orvex_LODFade");
    int probesOcclusion = BuiltinVector("orvex_ProbesOcclusion");
    int lightmapMatrix = BuiltinMatrix("orvex_LightmapMatrix");
    int worldTransformParams = BuiltinVector("orvex_WorldTransformParams");
    int sh[7] = { BuiltinVector(kSHVectorNames[0]), BuiltinVector(kSHVectorNames[1]), BuiltinVector(kSHVectorNames[2]), BuiltinVector(kSHVectorNames[3]),
                  BuiltinVector(kSHVectorNames[4]), BuiltinVector(kSHVectorNames[5]), BuiltinVector(kSHVectorNames[6]) };
};
const Builtins& Get()
{
    // Built on the first call; C++ makes concurrent first calls wait for the one construction, so
    // render jobs can share these ids without a lock.
    static const Builtins s_Builtins;
    return s_Builtins;
}

// Zero is a sign of its own, so going from no fade to even the smallest fade counts as a change in
// LodFadeTracker.
int Sign(float x) { return x > 0.0f ? 1 : (x < 0.0f ? -1 : 0); }

void LodFadeVector(float x, float out[4])
{
    // Only the size of the fade survives here: -0.53 and 0.53 both give 0.53 and floor(8.48) / 16
    // = 0.5. The cap at 15 matters for a full fade, where 1.0 gives 15 / 16 = 0.9375 instead of 1.
    const float f = std::fabs(x);
    out[0] = f;
    out[1] = std::min(std::floor(16.0f * f), 15.0f) / 16.0f;
    out[2] = out[3] = 0.0f;
}

void SetLodFadeVector(GfxDevice& device, float x)
{
    float v[4];
    LodFadeVector(x, v);
    SetBuiltinVector(device, Get().lodFade, v[0], v[1], v[2], v[3]);
}

void SetSH(BatchRenderer& batch, const float sh[27])
{
    float vectors[7][4];
    SphericalHarmonicsToVectors(sh, vectors);
    for (int i = 0; i < 7; ++i)
        batch.SetBuiltinVector(Get().sh[i], vectors[i]);
}

} // namespace objectshaderstate_detail

using namespace objectshaderstate_detail;

// ---- Lightmap scale-offsets ---------------------------------------------------------------------
void LightmapScaleOffsetTracker::Set(const Vector4f& st, const Vector4f& dynamicST)
{
    // Remembers and writes both values without a flush and leaves m_Identity alone, so each caller
    // flushes if draws may be pending and sets the flag afterwards.
    m_ST = st;
    m_DynamicST = dynamicST;
    const float a[4] = { st.x, st.y, st.z, st.w }, b[4] = { dynamicST.x, dynamicST.y, dynamicST.z, dynamicST.w };
    m_Batch.SetBuiltinVector(Get().lightmapST, a);
    m_Batch.SetBuiltinVector(Get().dynamicLightmapST, b);
}

void LightmapScaleOffsetTracker::Reset()
{
    const Vector4f identity(1, 1, 0, 0);
    Set(identity, identity);
    // Arms the shortcut in Update: from here on, nodes without scale-offsets return before any
    // comparison. The flag starts out false, so a tracker that was never reset cannot skip its
    // first write.
    m_Identity = true;
}

void LightmapScaleOffsetTracker::UpdateFromNode(const RenderNode& node)
{
    if (!UsesScaleOffsets(node))
    {
        if (m_Identity)
            return;
        // The pending draws were queued under a lightmapped node's offsets and must leave before
        // the identity replaces them.
        m_Batch.Flush();
        const Vector4f identity(1, 1, 0, 0);
        Set(identity, identity);
        m_Identity = true;
        return;
    }
    const Vector4f& st = node.data.lightmapScaleOffset;
    const Vector4f& dynamicST = node.data.dynamicLightmapScaleOffset;
    // Offsets are compared only against those of another lightmapped node. After the identity
    // state they are always written, which also turns m_Identity false.
    if (!m_Identity && st == m_ST && dynamicST == m_DynamicST)
        return;
    m_Batch.Flush();
    Set(st, dynamicST);
    m_Identity = false;
}

// ---- LOD fade -----------------------------------------------------------------------------------
void LodFadeTracker::Reset()
{
    // Four zeros are what LodFadeVector gives for 0, so they agree with m_Last and a first draw
    // without a fade needs no write.
    const float zero[4] = { 0, 0, 0, 0 };
    m_Batch.SetBuiltinVector(Get().lodFade, zero);
    m_Last = 0.0f;
}

void LodFadeTracker::UpdateChanged(float x)
{
    float v[4];
    LodFadeVector(x, v);
    if (m_Batch.InstancesTakeLodFade())
    {
        // The instances carry their own fades: the per-draw value only follows along.
        SetBuiltinVector(m_Batch.GetDevice(), Get().lodFade, v[0], v[1], v[2], v[3]);
        m_Last = x;
        return;
    }
    // Positive fades compare by sixteenths: 0.50 and 0.55 both floor to 8 and keep the batch
    // together, while 0.57 gives 9 and breaks it. Two zeros pass neither branch and stay the same.
    bool same = Sign(x) == Sign(m_Last);
    if (same && x < 0.0f)
        same = std::fabs(x - m_Last) <= 1e-6f;
    else if (same && x > 0.0f)
        same = std::floor(16.0f * x) == std::floor(16.0f * m_Last);
    // Follows every fade, including those not sent, because the shortcut in Update compares with
    // the previous draw's fade.
    m_Last = x;
    if (same)
        return;
    m_Batch.Flush();
    m_Batch.SetBuiltinVector(Get().lodFade, v);
}

// ---- Spherical harmonics ------------------------------------------------------------------------
void SphericalHarmonicsTracker::Reset()
{
    std::memset(m_Last, 0, sizeof(m_Last));
    SetSH(m_Batch, m_Last);
}

bool SphericalHarmonicsTracker::Update(const float coefficients[27])
{
    // The size comes from m_Last because the parameter is really a pointer, whose sizeof would
    // cover only a few bytes. The comparison is bytewise, so 0.0 and -0.0 count as different and
    // cost one extra flush.
    if (std::memcmp(coefficients, m_Last, sizeof(m_Last)) == 0)
        return false;
    m_Batch.Flush();
    std::memcpy(m_Last, coefficients, sizeof(m_Last));
    SetSH(m_Batch, m_Last);
    return true;
}

// ---- Probe harmonics ----------------------------------------------------------------------------
// The probe harmonics of a probe-lit node: the one probe it is bound to, or the corners of the
// cell its sample found, blended by the sample's weights (realtime sets scaled in).
void NodeProbeHarmonics(const LightProbes& probes, const RenderNode& node, float realtimeScale, SphericalHarmonicsL2& out)
{
    if ((node.data.flags & kRendererOwnProbeSample) == 0)
    {
        BlendLightProbeCoefficients(probes, node.lightProbeSample, realtimeScale, out);
        return;
    }
    out.SetZero();
    // For a node with its own sample this field is the index of a single probe, not of a cell. A
    // negative index or one past the array adds nothing, so the result can stay zero.
    const int32_t index = node.lightProbeSample.tetrahedronIndex;
    const dynamic_array<SphericalHarmonicsL2>& baked = probes.GetBakedCoefficients();
    if (index >= 0 && static_cast<size_t>(index) < baked.size())
        out.AddWeighted(baked[static_cast<size_t>(index)], 1.0f);
    // The realtime set may be missing or differ in length from the baked one, so it gets its own
    // null and range tests.
    const dynamic_array<SphericalHarmonicsL2>* realtime = probes.GetRealtimeCoefficients();
    if (index >= 0 && realtime != nullptr && static_cast<size_t>(index) < realtime->size())
        out.AddWeighted((*realtime)[static_cast<size_t>(index)], realtimeScale);
}

// ---- Probe occlusion ----------------------------------------------------------------------------
void NodeProbeOcclusion(const LightProbes* probes, const RenderNode& node, bool wanted, float out[4])
{
    // One means unoccluded, and it is the answer on the early returns for unwanted occlusion, null
    // probes or an index outside the array.
    out[0] = out[1] = out[2] = out[3] = 1.0f;
    if (!wanted || probes == nullptr)
        return;
    if ((node.data.flags & kRendererOwnProbeSample) == 0)
    {
        BlendLightProbeOcclusion(*probes, node.lightProbeSample, out);
        return;
    }
    // The anchor probe: the sum of its entries per channel (no entries, no occlusion data: 1).
    const dynamic_array<LightProbeOcclusion>& occlusion = probes->GetBakedLightOcclusion();
    const int32_t index = node.lightProbeSample.tetrahedronIndex;
    if (index < 0 || static_cast<size_t>(index) >= occlusion.size())
        return;
    // The sum has to start from zero. Two usable slots, channel 0 with 0.25 and channel 2 with
    // 0.5, give (0.25, 0, 0.5, 0); slots whose channel lies outside 0 to 3 are skipped, and slots
    // sharing a channel add up.
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    const LightProbeOcclusion& probe = occlusion[static_cast<size_t>(index)];
    for (int e = 0; e < LightProbeOcclusion::kSlotCount; ++e)
        if (probe.m_OcclusionMaskChannel[e] >= 0 && probe.m_OcclusionMaskChannel[e] < 4)
            out[probe.m_OcclusionMaskChannel[e]] += probe.m_Occlusion[e];
}

void ProbeOcclusionTracker::Reset()
{
    // A job starts from no occlusion at all; the first object sets its own value over it.
    m_Last[0] = m_Last[1] = m_Last[2] = m_Last[3] = 0.0f;
    m_Batch.SetBuiltinVector(Get().probesOcclusion, m_Last);
}

void ProbeOcclusionTracker::Update(const LightProbes* probes, const RenderNode& node, bool wanted)
{
    float value[4];
    NodeProbeOcclusion(probes, node, wanted, value);
    float distance = 0.0f;
    for (int i = 0; i < 4; ++i)
        distance += (value[i] - m_Last[i]) * (value[i] - m_Last[i]);
    // From the zeros of Reset to an object's four ones the squared distance is 4, so that object
    // writes. m_Last moves only together with a write, so small drifts add up until they pass the
    // threshold.
    if (distance <= 1e-10f)
        return;
    m_Batch.Flush();
    std::memcpy(m_Last, value, sizeof(m_Last));
    m_Batch.SetBuiltinVector(Get().probesOcclusion, value);
}

// ---- Direct values ------------------------------------------------------------------------------
Vector4f LightmapMatrixScaleOffset(const RenderNode& node)
{
    // Uses the tracker's own test, so the matrix and the scale-offset vector agree on which nodes
    // count as lightmapped.
    return LightmapScaleOffsetTracker::UsesScaleOffsets(node) ? node.data.lightmapScaleOffset : Vector4f(1, 1, 0, 0);
}

// Neither compares nor flushes, so draws pending with another matrix have to go out before the
// call.
void SetLightmapMatrix(const RenderNode& node, BatchRenderer& batch)
{
    const Vector4f st = LightmapMatrixScaleOffset(node);
    // Scale sits on the diagonal and offset in the last column: (0.5, 0.25, 0.1, 0.2) takes the
    // coordinate (1, 1) to (0.6, 0.45).
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = st.x;
    m.Get(1, 1) = st.y;
    m.Get(0, 3) = st.z;
    m.Get(1, 3) = st.w;
    batch.SetBuiltinMatrix(Get().lightmapMatrix, m);
}

void SetWorldTransformSign(GfxDevice& device, bool oddNegativeScale)
{
    // A negative id must not be used to look up a vector. Only the fourth component is written;
    // the other three keep their values.
    if (Get().worldTransformParams >= 0)
        device.GetBuiltinParamValues().GetVector(Get().worldTransformParams)[3] = oddNegativeScale ? -1.0f : 1.0f;
}

// The vector loses the sign of the fade, so the keywords are what tell -0.5 from 0.5.
void SetLodFadeDirect(GfxDevice& device, GlobalShaderContext& passState, float x)
{
    SetLodFadeVector(device, x);
    SetLodFadeKeywords(passState, x);
}

void SetLodFadeKeywords(GlobalShaderContext& passState, float x)
{
    static const int32_t crossfade = ShaderKeywordRegistry::FindOrAdd("LOD_FADE_CROSSFADE"), percentage = ShaderKeywordRegistry::FindOrAdd("LOD_FADE_PERCENTAGE");
    // Both go off first, so a keyword left by the previous object cannot stay on beside the new
    // one.
    passState.keywords.Disable(crossfade);
    passState.keywords.Disable(percentage);
    if (x < 0.0f)
        passState.keywords.Enable(percentage);
    else if (x > 0.0f)
        passState.keywords.Enable(crossfade);
}

// ---- Lighting environment -----------------------------------------------------------------------
bool HasLightProbesToSample(const LightProbes* probes) { return probes != nullptr && probes->GetData().GetProbeCount() > 0; }

void SetLightingEnvironmentOnDevice(GfxDevice& device, const LightingEnvironment& environment)
{
    float vectors[7][4];
    SphericalHarmonicsToVectors(environment.ambientSH, vectors);
    for (int i = 0; i < 7; ++i)
        SetBuiltinVector(device, Get().sh[i], vectors[i][0], vectors[i][1], vectors[i][2], vectors[i][3]);
}

bool IsProbeLit(const RenderNode& node, const LightingEnvironment& environment)
{
    return NodeSamplesLightProbes(node, (environment.flags & LightingEnvironment::kHasTetrahedra) != 0,
                                  (environment.flags & LightingEnvironment::kHasProbes) != 0);
}

void CaptureLightingEnvironment(LightingEnvironment& environment, const LightmapSettings* lightmaps, const RenderSettings* renderSettings,
                                const LightProbes* probes)
{
    // Clears what an earlier capture left, since the blocks below only fill in what exists:
    // without a query or render settings the ambient stays zero, and without lightmap settings the
    // scale stays 1.
    environment = LightingEnvironment();
    // The render settings hand their ambient probe to the loops through the query they install.
    if (AmbientProbeQuery ambient = GetAmbientProbeQuery())
        ambient(environment.ambientSH);
    else if (renderSettings != nullptr)
        std::memcpy(environment.ambientSH, renderSettings->GetAmbientProbeForRendering(), sizeof(environment.ambientSH));
    if (lightmaps != nullptr)
        environment.indirectOutputScale = lightmaps->GetGISettings().m_IndirectOutputScale;
    if (HasLightProbesToSample(probes))
    {
        // The pointer is borrowed, so the probes must outlive the jobs that read the environment.
        // The cell flag is only ever set together with the probe flag.
        environment.probes = probes;
        environment.probeCount = probes->GetData().GetProbeCount();
        environment.flags |= LightingEnvironment::kHasProbes;
        if (probes->GetData().GetTetrahedronCount() > 0)
            environment.flags |= LightingEnvironment::kHasTetrahedra;
    }
}
