// The per-object shader values the render loops keep between draws: lightmap scale-offsets, the
// level-of-detail fade, the spherical harmonics and the probe occlusion. Each tracker remembers
// the value it last set and, when a draw wants another, first sends out the draws pending in the
// loop's batch, so that draws drawn together never see a later object's value. Also the lightmap
// matrix of the vertex-lit lightmap passes and the fade of loops that draw without trackers.
// Private to the rendering library; each render job keeps its own trackers over its own device.
#pragma once

#include "Runtime/Math/Vector.h"

#include <cstdint>

class GfxDevice;
class LightProbes;
struct GlobalShaderContext;
struct RenderNode;
namespace renderjob_detail
{
class PendingBatch;
}

// Both scale-offsets are (1, 1, 0, 0) for a node without lightmaps and for a statically batched
// node (its vertices carry their lightmap coordinates already scaled).
class LightmapScaleOffsetTracker
{
public:
    LightmapScaleOffsetTracker(renderjob_detail::PendingBatch& batch, GfxDevice& device) : m_Batch(batch), m_Device(device) {}
    // (1, 1, 0, 0) on the device, without a flush: a job's first step.
    void Reset();
    void Update(const RenderNode& node);

private:
    void Set(const Vector4f& st, const Vector4f& dynamicST);
    renderjob_detail::PendingBatch& m_Batch;
    GfxDevice& m_Device;
    bool m_Identity = false; // both values are (1, 1, 0, 0)
    Vector4f m_ST{ 1, 1, 0, 0 }, m_DynamicST{ 1, 1, 0, 0 };
};

// "orvex_LODFade" = (|x|, min(floor(16 |x|), 15) / 16, 0, 0). A fade of the same sign is set again
// only when it leaves its 1/16 bucket (positive) or moves by more than 1e-6 (negative).
class LodFadeTracker
{
public:
    LodFadeTracker(renderjob_detail::PendingBatch& batch, GfxDevice& device) : m_Batch(batch), m_Device(device) {}
    void Reset();
    void Update(float x);

private:
    renderjob_detail::PendingBatch& m_Batch;
    GfxDevice& m_Device;
    float m_Last = 0.0f;
};

// The seven spherical-harmonics vectors, set when any of the 27 coefficients changes.
class SphericalHarmonicsTracker
{
public:
    SphericalHarmonicsTracker(renderjob_detail::PendingBatch& batch, GfxDevice& device) : m_Batch(batch), m_Device(device) {}
    // Zero coefficients on the device, without a flush.
    void Reset();
    // Returns whether the value changed (after the pending draws went out).
    bool Update(const float coefficients[27]);

private:
    renderjob_detail::PendingBatch& m_Batch;
    GfxDevice& m_Device;
    float m_Last[27] = {};
};

// "orvex_ProbesOcclusion": (1, 1, 1, 1) unless wanted; wanted, the node's anchor probe's occlusion
// (renderer flag 0x2000) or the blend over its probe cell. Set when it moves by more than 1e-10
// (squared distance).
class ProbeOcclusionTracker
{
public:
    ProbeOcclusionTracker(renderjob_detail::PendingBatch& batch, GfxDevice& device) : m_Batch(batch), m_Device(device) {}
    void Reset();
    void Update(const LightProbes* probes, const RenderNode& node, bool wanted);

private:
    renderjob_detail::PendingBatch& m_Batch;
    GfxDevice& m_Device;
    float m_Last[4] = { 1, 1, 1, 1 };
};

// The node's probe occlusion as the tracker sets it.
void NodeProbeOcclusion(const LightProbes* probes, const RenderNode& node, bool wanted, float out[4]);

// "orvex_LightmapMatrix": the baked lightmap's x and y scale and offset of the node, or the
// identity scale-offset without lightmaps or for a statically batched node.
void SetLightmapMatrix(const RenderNode& node, GfxDevice& device);
Vector4f LightmapMatrixScaleOffset(const RenderNode& node);

// For loops that draw without trackers: "orvex_LODFade" straight to the device, and the pass
// state's fade keywords ("LOD_FADE_PERCENTAGE" for a negative fade, "LOD_FADE_CROSSFADE" for a
// positive one, neither for 0).
void SetLodFadeDirect(GfxDevice& device, GlobalShaderContext& passState, float x);
