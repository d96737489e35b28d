// The render node: what the render loops and the device's batcher read of one visible renderer
// in one camera's frame (renderers fill it, Runtime/Camera/BaseRenderer.h; the queue that owns
// the nodes is Runtime/Lighting/RenderNodeQueue.h). It sits with the device because the
// batcher and instancing below the renderers read it. Plain data: filled on the main thread,
// read by render jobs and the render thread.
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class GfxBuffer;
class RenderNodeQueue;
class ShaderPropertySheet;
class SharedGfxBuffer;
class SharedMaterialData;
class SharedMeshData;
class SharedMeshRenderingData;

enum RendererType : uint32_t
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 3,
    kRendererLegacyParticle = 4,
    kRendererTrail = 5,
    kRendererLine = 6,
    kRendererParticleSystem = 7,
    kRendererBillboard = 8,
    kRendererIntermediate = 9,
    kRendererTypeCount = 10,
};

// The 24-bit flag word of RendererData and RenderNode.
enum RendererFlags : uint32_t
{
    kRendererTypeMask = 0x3F,
    kRendererShadowCastingShift = 6,
    kRendererShadowCastingMask = 0x3u << 6,
    kRendererReceiveShadows = 1u << 8,
    kRendererHasLastPositionData = 1u << 9,
    kRendererMotionVectorShift = 10,
    kRendererMotionVectorMask = 0x3u << 10,
    kRendererVisible = 1u << 12,
    kRendererOwnProbeSample = 1u << 13,
    kRendererReflectionProbeShift = 14,
    kRendererReflectionProbeMask = 0x3u << 14,
    kRendererLightProbeShift = 16,
    kRendererLightProbeMask = 0x3u << 16,
};

enum LightProbeUsage : uint32_t
{
    kLightProbeUsageOff = 0,
    kLightProbeUsageBlendProbes = 1,
    kLightProbeUsageProxyVolume = 2,
    kLightProbeUsageNotSampled = 3,
};

enum : uint16_t
{
    kNoLightmap = 0xFFFF
};

// Fields 6-14 of RendererData: contiguous, so a node fill copies them as one block.
struct RendererNodeBlock
{
    uint16_t staticBatchFirstSubMesh = 0;
    uint16_t staticBatchSubMeshCount = 0; // 0: not statically batched
    uint32_t sortingKey = 0x80008000u;     // order + 0x8000 low, layer value + 0x8000 high
    uint32_t sortingGroupKey = 0xFFFFF000u; // group index (0xFFFFF none) above 12 bits of order
    // Beside the keys rather than last: it fills the gap before the pointer, keeping the block
    // at 64 bytes in every renderer and node.
    uint32_t flags = 0; // RendererFlags, 24 bits used; bits 18-23 are kept as they are
    ShaderPropertySheet* customProperties = nullptr;
    Vector4f lightmapScaleOffset{ 1, 1, 0, 0 };
    Vector4f dynamicLightmapScaleOffset{ 1, 1, 0, 0 };
    uint16_t lightmapIndex = kNoLightmap;
    uint16_t dynamicLightmapIndex = kNoLightmap;
    int32_t lightProbeHint = -1;

    uint32_t GetRendererType() const { return flags & kRendererTypeMask; }
    uint32_t GetLightProbeUsage() const { return (flags & kRendererLightProbeMask) >> kRendererLightProbeShift; }
    void SetLightProbeUsage(uint32_t usage) { flags = (flags & ~kRendererLightProbeMask) | ((usage & 3u) << kRendererLightProbeShift); }
    uint32_t GetReflectionProbeUsage() const { return (flags & kRendererReflectionProbeMask) >> kRendererReflectionProbeShift; }
    void SetReflectionProbeUsage(uint32_t usage)
    {
        flags = (flags & ~kRendererReflectionProbeMask) | ((usage & 3u) << kRendererReflectionProbeShift);
    }
    uint32_t GetShadowCastingMode() const { return (flags & kRendererShadowCastingMask) >> kRendererShadowCastingShift; }
};

// A material slot of a node (16 bytes, as the queue's pages count them).
struct RenderNodeMaterial
{
    SharedMaterialData* shared; // one reference held by the node
    int32_t customRenderQueue;  // -1 for the fallback material
    int32_t padding;
};
static_assert(sizeof(RenderNodeMaterial) == 16, "material slots are 16 bytes in the node pages");

// A light probe sample as the node carries it: the tetrahedron found (or the renderer's own
// sample index) and its blend weights.
struct LightProbeSample
{
    float weights[4] = { 0, 0, 0, 0 };
    int32_t tetrahedronIndex = -1;
};

class BaseRenderer;

struct BatchRun;
struct BatchRunContext;
// Draws one node's submesh (the batcher has set its world matrix).
typedef void (*RenderNodeDrawCallback)(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh);
// Draws a run of draw items of nodes that share the callback (RenderNodeRun for mesh nodes).
typedef void (*RenderNodeBatchDrawCallback)(const BatchRunContext& context, const BatchRun& run, uint32_t channelFlags);
typedef void (*RenderNodePrepareCallback)(RenderNodeQueue& queue, uint32_t nodeIndex);
typedef void (*RenderNodeCleanupCallback)(RenderNodeQueue& queue, uint32_t nodeIndex);

// One visible renderer of one camera. The node owns references on its property sheet and its
// materials' shared data; the queue releases them.
struct RenderNode
{
    Matrix4x4f worldMatrix;
    Matrix4x4f previousWorldMatrix;
    AABB worldAABB;
    AABB localAABB;
    uint32_t transformType;
    // Here rather than with the renderer pointer: it fills the gap before the block, keeping
    // the node at 416 bytes.
    int32_t instanceID; // the component's; 0 for intermediate renderers
    RendererNodeBlock data;
    uint32_t reserved;
    uint32_t layer;
    int32_t materialCount;
    uint32_t staticBatchKey; // mesh-based renderers: their mesh's key
    int32_t staticBatchRoot; // the static batch's root transform (instance ID), 0 none: its matrix draws the batch
    float lodFade;           // sign gives the fade direction, 0 no fade
    float sortingFudge;
    uint32_t propertySheetHash;
    uint32_t propertySheetSecondWord;
    int16_t lightProbeProxyVolumeIndex;
    int16_t batchOrder;
    int16_t anchorProbeIndex;
    int16_t anchorProbeValue;
    AABB probeSamplingBounds;
    LightProbeSample lightProbeSample;
    RenderNodeMaterial* materials; // null when materialCount < 1
    void* customData;
    RenderNodeDrawCallback drawCallback;
    // Drawn instead of drawCallback only when a loop asks for it (BatchRenderer::RenderSingle):
    // renderers that keep last frame's positions draw their own motion with it. Null for most.
    RenderNodeDrawCallback specialDrawCallback;
    RenderNodeBatchDrawCallback batchDrawCallback;
    RenderNodePrepareCallback prepareCallback;
    RenderNodeCleanupCallback cleanupCallback;
    uint32_t drawFlags; // RenderNodeDrawFlags: the batch key's first word
    // The batch key's second word (0 when filled): nodes whose words differ never share a run.
    uint32_t batchKeyWord;
    // The custom data starts with a RenderNodeMeshRecord (mesh-based renderer kinds). Kept apart
    // from the draw flags, which the batcher compares and hands to the passes as they are.
    bool hasMeshRecord;
    int32_t nodeKind;   // the renderer kind; 0 for nodes that stand for no renderer (projectors)
    BaseRenderer* renderer; // valid only while the frame is prepared

    // Sprites draw without probes.
    void DisableProbes();
};

enum RenderNodeDrawFlags : uint32_t
{
    kRenderNodeMayBatch = 1u << 0,
    kRenderNodeMayInstance = 1u << 1,
    kRenderNodeProceduralInstancing = 1u << 2,
};

// The head of a mesh-based node's custom data (MeshRenderingData completes it): the references
// the node holds on its meshes' CPU and GPU records, and the buffers a skinned node draws from.
struct RenderNodeMeshRecord
{
    SharedMeshData* mesh = nullptr;
    SharedMeshData* additionalStreamsMesh = nullptr;
    SharedMeshRenderingData* renderingData = nullptr;
    SharedMeshRenderingData* additionalRenderingData = nullptr;
    int32_t rendererInstanceID = 0;
    // A skinned node's outputs, this frame's (drawn as stream 0; null for plain meshes) and last
    // frame's: one reference on each, dropped with the node, so a buffer its renderer replaces
    // or lets go of stays on the device while a node still draws from it.
    SharedGfxBuffer* stream0Replacement = nullptr;
    SharedGfxBuffer* previousFrameBuffer = nullptr;
};

inline const RenderNodeMeshRecord* GetRenderNodeMeshRecord(const RenderNode& node)
{
    return node.hasMeshRecord ? static_cast<const RenderNodeMeshRecord*>(node.customData) : nullptr;
}

// The head of a sprite node's custom data, as instancing reads it: the sprite mesh's identity,
// the four placement floats before the colour, the colour and the flips.
struct RenderNodeSpriteRecord
{
    const void* meshKey = nullptr;
    float rect[4] = { 0, 0, 0, 0 };
    float color[4] = { 1, 1, 1, 1 };
    uint8_t flipX = 0, flipY = 0;
};
