// The per-object shader values the render loops keep between draws: lightmap scale-offsets, the
// level-of-detail fade, the spherical harmonics and the probe occlusion. Each tracker remembers
// the value it last set and, when a draw wants another, first sends out the draws pending in the
// loop's batch, so that draws drawn together never see a later object's value; the new value goes
// into the batch's sheet (the applied program gets it before the next draw) and the device's
// built-in values (a pass applied later reads it there). Also the lightmap matrix of the
// vertex-lit lightmap passes, the fade of loops that draw without trackers, the world-transform
// sign and the lighting a loop captures once for its jobs. Private to the rendering library;
// each render job keeps its own trackers over its own batcher.
#pragma once

#include "Runtime/Lighting/RenderLoopLighting.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/RenderLoops/BatchRenderer.h"

#include <cstdint>

class GfxDevice;
class LightProbes;
class LightmapSettings;
class RenderSettings;
class SphericalHarmonicsL2;
struct GlobalShaderContext;

// Both scale-offsets are (1, 1, 0, 0) for a node without lightmaps and for a statically batched
// node (its vertices carry their lightmap coordinates already scaled).
class LightmapScaleOffsetTracker
{
public:
    explicit LightmapScaleOffsetTracker(BatchRenderer& batch) : m_Batch(batch) {}
    // (1, 1, 0, 0) on the device, without a flush: a job's first step.
    void Reset();
    void Update(const RenderNode& node)
    {
        // Most draws of a frame have no lightmaps and follow another such draw: nothing changes.
        if (m_Identity && !UsesScaleOffsets(node))
            return;
        UpdateFromNode(node);
    }
    static bool UsesScaleOffsets(const RenderNode& node)
    {
        return (IsRealLightmapIndex(node.data.lightmapIndex) || IsRealLightmapIndex(node.data.dynamicLightmapIndex)) && node.data.staticBatchSubMeshCount == 0;
    }

private:
    void UpdateFromNode(const RenderNode& node);
    void Set(const Vector4f& st, const Vector4f& dynamicST);
    BatchRenderer& m_Batch;
    bool m_Identity = false; // both values are (1, 1, 0, 0)
    Vector4f m_ST{ 1, 1, 0, 0 }, m_DynamicST{ 1, 1, 0, 0 };
};

// "orvex_LODFade" = (|x|, min(floor(16 |x|), 15) / 16, 0, 0). A fade of the same sign is set again
// only when it leaves its 1/16 bucket (positive) or moves by more than 1e-6 (negative).
class LodFadeTracker
{
public:
    explicit LodFadeTracker(BatchRenderer& batch) : m_Batch(batch) {}
    void Reset();
    void Update(float x)
    {
        // The fade the last draw had (most often none) needs no comparison, unless the instances
        // carry their fades and the per-draw value follows every draw.
        if (x == m_Last && !m_Batch.InstancesTakeLodFade())
            return;
        UpdateChanged(x);
    }

private:
    void UpdateChanged(float x);
    BatchRenderer& m_Batch;
    float m_Last = 0.0f;
};

// The seven spherical-harmonics vectors, set when any of the 27 coefficients changes.
class SphericalHarmonicsTracker
{
public:
    explicit SphericalHarmonicsTracker(BatchRenderer& batch) : m_Batch(batch) {}
    // Zero coefficients on the device, without a flush.
    void Reset();
    // Returns whether the value changed (after the pending draws went out).
    bool Update(const float coefficients[27]);

private:
    BatchRenderer& m_Batch;
    float m_Last[27] = {};
};

// "orvex_ProbesOcclusion": 0 after Reset; per object (1, 1, 1, 1) unless wanted; wanted, the node's
// anchor probe's occlusion (renderer flag 0x2000) or the blend over its probe cell. Set when it
// moves by more than 1e-10 (squared distance).
class ProbeOcclusionTracker
{
public:
    explicit ProbeOcclusionTracker(BatchRenderer& batch) : m_Batch(batch) {}
    void Reset();
    void Update(const LightProbes* probes, const RenderNode& node, bool wanted);

private:
    BatchRenderer& m_Batch;
    float m_Last[4] = {};
};

// The probe harmonics of a probe-lit node: the one probe it is bound to, or the corners of the
// cell its sample found, blended by the sample's weights (realtime sets scaled in).
void NodeProbeHarmonics(const LightProbes& probes, const RenderNode& node, float realtimeScale, SphericalHarmonicsL2& out);

// The node's probe occlusion as the tracker sets it.
void NodeProbeOcclusion(const LightProbes* probes, const RenderNode& node, bool wanted, float out[4]);

// "orvex_LightmapMatrix": the baked lightmap's x and y scale and offset of the node, or the
// identity scale-offset without lightmaps or for a statically batched node.
void SetLightmapMatrix(const RenderNode& node, BatchRenderer& batch);
Vector4f LightmapMatrixScaleOffset(const RenderNode& node);

// "orvex_WorldTransformParams".w: -1 for an odd negative scale, else 1 (the device's built-ins).
void SetWorldTransformSign(GfxDevice& device, bool oddNegativeScale);

// For loops that draw without trackers: "orvex_LODFade" straight to the device, and the pass
// state's fade keywords ("LOD_FADE_PERCENTAGE" for a negative fade, "LOD_FADE_CROSSFADE" for a
// positive one, neither for 0).
void SetLodFadeDirect(GfxDevice& device, GlobalShaderContext& passState, float x);
// The fade keywords alone (loops whose tracker sets the vector).
void SetLodFadeKeywords(GlobalShaderContext& passState, float x);

// What every job of one render loop reads of the scene's lighting, captured once on the main
// thread before the jobs start: the ambient harmonics, the realtime probes' output scale and the
// light probes when they hold any probe.
struct LightingEnvironment
{
    enum : uint8_t
    {
        kHasProbes = 1u << 0,       // light probes with at least one probe
        kHasTetrahedra = 1u << 1,   // and their cells
    };
    float ambientSH[27] = {};
    float indirectOutputScale = 1.0f;
    const LightProbes* probes = nullptr; // null unless kHasProbes
    uint32_t probeCount = 0;
    uint8_t flags = 0;
};
void CaptureLightingEnvironment(LightingEnvironment& environment, const LightmapSettings* lightmaps, const RenderSettings* renderSettings,
                                const LightProbes* probes);
// Light probes that hold at least one probe: only those light the objects that sample them.
bool HasLightProbesToSample(const LightProbes* probes);
// The environment's ambient harmonics as the seven SH vectors of the device's built-ins.
void SetLightingEnvironmentOnDevice(GfxDevice& device, const LightingEnvironment& environment);
// Whether the loops light a node by light probes: a node that blends probes needs their cells
// (tetrahedra) to blend over, a node with its own probe sample needs probes only.
bool IsProbeLit(const RenderNode& node, const LightingEnvironment& environment);
