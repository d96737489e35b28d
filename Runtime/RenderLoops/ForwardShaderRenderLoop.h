// The forward render loop: draws one RenderObjectData list of one camera in forward shading. It
// picks each object's subshader and the passes forward (or vertex-lit) rendering uses, gives each
// object its light block, sorts the pass list (front to back for opaque lists, back to front for
// transparent ones) on a job, and records the draws in render jobs the device runs
// (GfxDevice::ExecuteAsync). Main thread; the render jobs run where the device runs them and read
// only the loop, the context and the shared renderer scene.
//
// Done here: pass selection and filtering, the vertex-lit path, each object's light block from
// its node's forward light list (the shared renderer scene's; the loop completes their jobs
// first): the main directional light, vertex lights and harmonics in the forward-base pass, one
// additive forward-add draw per further pixel light (scissored to its screen rectangle), both
// sort orders, render jobs with state-change tests and per-object built-ins, the reflection
// probes and proxy volumes of each object and the callback nodes of the list's queues
// (ForwardProbeSetup.h). The blocks point at the cull results' active lights: the render jobs
// run inside ExecuteAsync, before the results go. Grab passes are prepared into the loop's grab
// cache while the list is built (their textures taken from the pool and bound on the main
// thread); a list with one runs a single render job, which copies the screen through its own
// device at each grab entry.
#pragma once

#include "Runtime/RenderLoops/RenderLoopContext.h"

#include <cstdint>

class CullResults;
struct RenderNode;
struct ActiveLight; // a camera's light record (Runtime/Lighting/LightCulling.h)
namespace ShaderLab
{
class Pass;
}

// The loop's pass list entry.
struct RenderPassData
{
    const ShaderLab::Pass* pass;
    uint32_t objectIndex;
    uint32_t passWord;
};

enum RenderPassWordBits : uint32_t
{
    kPassWordIndexMask = 0xFFu,
    kPassWordTypeShift = 8,
    kPassWordTypeMask = 0xFFu << 8,
    kPassWordFirstPass = 1u << 24,
    kPassWordMultiPass = 1u << 25,
    kPassWordGrabCapture = 1u << 26,
    kPassWordLightmappedOrProbes = 1u << 27,
};

// One object's lights, as the light assignment appends it to the loop's light buffer: the fixed
// head below, then (additionalLightCount + vertexLightCount) visible-light pointers, then one
// occlusion factor per light.
struct ForwardLightsBlock
{
    float sh[27];
    const ActiveLight* mainLight;
    float mainLightOcclusion;
    int32_t additionalLightCount;
    int32_t vertexLightCount;
    float lastAdditionalLightFade;
    float lastVertexLightFade;

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const float* GetOcclusionFactors() const
    {
        return reinterpret_cast<const float*>(GetLights() + additionalLightCount + vertexLightCount);
    }
    size_t GetSize() const
    {
        const size_t lights = static_cast<size_t>(additionalLightCount + vertexLightCount);
        return sizeof(ForwardLightsBlock) + lights * (sizeof(ActiveLight*) + sizeof(float));
    }
};

// Whether a pass of the given type draws for the object.
bool IsPassAccepted(bool softVegetation, uint32_t passFlags, int32_t passType, bool lightmapped, bool rgbmLightmaps, bool vertexLit,
                    bool hasAdditionalLights, const SharedMaterialData* material);

// What the two orders read of an object's node, gathered once per object so that the sort
// does not touch the nodes.
struct ForwardSortKey
{
    uint32_t lightmapWord; // baked index above the dynamic one
    uint32_t staticBatchKey;
    uint16_t firstSubMesh;
    int16_t batchOrder;
    uint32_t staticBatched; // 1 when the node is statically batched
};
void FillForwardSortKeys(const RenderObjectData* objects, size_t count, const RenderNode* nodes, ForwardSortKey* out);

// The opaque order of one pass as five words compared in turn: everything the order reads of the
// pass, its object and the object's sort key, packed so that sorting a pass list compares words
// and never reaches the objects. Two statically batched passes of one state key, batch key and
// first submesh have equal keys (the order leaves them as the sort finds them).
struct ForwardOpaqueOrderKey
{
    uint64_t words[5];
    bool operator<(const ForwardOpaqueOrderKey& other) const
    {
        for (int i = 0; i < 4; ++i)
            if (words[i] != other.words[i])
                return words[i] < other.words[i];
        return words[4] < other.words[4];
    }
};
ForwardOpaqueOrderKey MakeForwardOpaqueOrderKey(const RenderObjectData& object, const ForwardSortKey& key, const RenderPassData& pass, bool frontToBack);

// The two orders of the pass list over the loop's objects and their sort keys.
struct ForwardPassOrder
{
    const RenderObjectData* objects;
    const ForwardSortKey* keys;
    bool frontToBack;
    bool operator()(const RenderPassData& a, const RenderPassData& b) const { return opaque ? OpaqueLess(a, b) : TransparentLess(a, b); }
    bool opaque;
    bool OpaqueLess(const RenderPassData& a, const RenderPassData& b) const;
    bool TransparentLess(const RenderPassData& a, const RenderPassData& b) const;
};

// The deferred paths' left-overs (flags bit 7): their eye's viewport went to the VR device with
// the G-buffer.
constexpr uint32_t kForwardFlagDeferredLeftOvers = 1u << 7;

// Draws one list: opaque selects the sort, the queue range and the camera's clear when
// clearFrameBuffer is set; disableDynamicBatching is set for the deferred paths' left-overs.
void DoForwardShaderRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects, CullResults& results, bool opaque,
                               bool disableDynamicBatching, bool clearFrameBuffer, uint32_t flags);

// The ambient lighting every forward-base pass receives without light probes (27 coefficients,
// red, green and blue by nine); installed by the render settings, zero without them. An object
// that samples light probes receives the probes' harmonics instead, where the scene has probes.
typedef void (*AmbientProbeQuery)(float coefficients[27]);
void SetAmbientProbeQuery(AmbientProbeQuery query);
AmbientProbeQuery GetAmbientProbeQuery();
