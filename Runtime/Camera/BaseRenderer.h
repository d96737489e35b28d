// Renderer base data: what every drawable (renderer components and one-frame intermediate
// renderers) hands to culling and the render loops. A BaseRenderer keeps its culling and drawing
// state in one plain RendererData block; after a cull each visible renderer fills one RenderNode
// of the camera's RenderNodeQueue through AddAsRenderNode, and from then on the loops read nodes
// only. Stands on the object model, materials and property sheets. Main thread; filled nodes are
// read by render jobs and the render thread through their own references.
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"

#include <cstddef>
#include <cstdint>

class Camera;
class RenderNodeQueue;
class ShaderPropertySheet;
class SharedMaterialData;
class Transform;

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
    ShaderPropertySheet* customProperties = nullptr;
    Vector4f lightmapScaleOffset{ 1, 1, 0, 0 };
    Vector4f dynamicLightmapScaleOffset{ 1, 1, 0, 0 };
    uint16_t lightmapIndex = kNoLightmap;
    uint16_t dynamicLightmapIndex = kNoLightmap;
    int32_t lightProbeHint = -1;
    uint32_t flags = 0; // RendererFlags, 24 bits used; bits 18-23 are kept as they are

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

struct RendererData
{
    Matrix4x4f worldMatrix;
    Matrix4x4f previousWorldMatrix;
    AABB worldAABB{ Vector3f(0, 0, 0), Vector3f(0, 0, 0) };
    AABB localAABB{ Vector3f(0, 0, 0), Vector3f(0, 0, 0) };
    uint32_t transformType = 0;
    RendererNodeBlock node;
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

typedef void (*RenderNodeDrawCallback)(const RenderNodeQueue& queue, uint32_t nodeIndex, int32_t subMesh, uint32_t flags, void* userData);
typedef void (*RenderNodeBatchDrawCallback)(const RenderNodeQueue& queue, const void* drawItems, int32_t count, uint32_t flags, void* userData);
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
    RendererNodeBlock data;
    uint32_t reserved;
    uint32_t layer;
    int32_t materialCount;
    uint32_t staticBatchKey; // mesh-based renderers: their mesh's key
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
    RenderNodeBatchDrawCallback batchDrawCallback;
    RenderNodePrepareCallback prepareCallback;
    RenderNodeCleanupCallback cleanupCallback;
    uint32_t drawFlags; // bit 0 may be batched, bit 1 may be instanced, bit 2 procedural instancing
    int32_t instanceID; // the component's; 0 for intermediate renderers
    BaseRenderer* renderer; // valid only while the frame is prepared

    // Sprites draw without probes.
    void DisableProbes();
};

// What the queue builder hands to AddAsRenderNode for one visible renderer.
struct VisibleRendererRecord
{
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;
    uint32_t nodeIndex = 0;
    RenderNodeQueue* queue = nullptr; // its per-node data pages serve the fill
};

class BaseRenderer
{
public:
    explicit BaseRenderer(RendererType type);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // The node index filled, or -1 when nothing was queued.
    virtual int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) { return FillRenderNode(nodes, record); }
    // Runs the prepare list of this renderer's type for it alone.
    virtual void PrepareForRendering();
    virtual void RendererBecameVisible() { m_RendererData.node.flags |= kRendererVisible; }
    virtual void RendererBecameInvisible() { m_RendererData.node.flags &= ~kRendererVisible; }
    virtual int32_t GetLayer() const = 0;
    virtual int32_t GetMaterialCount() const = 0;
    virtual int32_t GetMaterial(int32_t index) const = 0; // a material instance ID
    virtual int32_t GetSubsetIndex(int32_t materialIndex) const { return materialIndex; }
    virtual uint32_t GetStaticBatchIndex() const { return 0; }
    virtual void UpdatePreviousFrameData() { m_RendererData.previousWorldMatrix = m_RendererData.worldMatrix; }
    // The component's instance ID for types 1-8, and its game object's.
    virtual int32_t GetRendererInstanceID() const { return 0; }
    virtual int32_t GetOwnerGameObjectID() const { return 0; }

    int32_t FillRenderNode(RenderNode* nodes, const VisibleRendererRecord& record);
    // The material step in the form preparation jobs use: looks materials up without loading or
    // building anything; false (with every reference taken released) when one is not ready.
    bool FillRenderNodeMaterialsJobSafe(RenderNode& node, RenderNodeQueue& queue) const;

    // which 0 baked, 1 dynamic; -1 clears.
    void SetLightmapIndex(int32_t value, int which);
    void SetLightmapScaleOffset(int which, const Vector4f& scaleOffset);

    RendererType GetRendererType() const { return static_cast<RendererType>(m_RendererData.node.GetRendererType()); }
    RendererData& GetRendererData() { return m_RendererData; }
    const RendererData& GetRendererData() const { return m_RendererData; }
    bool IsVisible() const { return (m_RendererData.node.flags & kRendererVisible) != 0; }
    // Replaces the custom property sheet, taking a reference on the new one.
    void SetCustomProperties(ShaderPropertySheet* sheet);

    int32_t GetLightProbeVolumeOverride() const { return m_LightProbeVolumeOverride; }
    void SetLightProbeVolumeOverride(int32_t gameObjectID) { m_LightProbeVolumeOverride = gameObjectID; }
    int32_t GetProbeAnchor() const { return m_ProbeAnchor; }
    void SetProbeAnchor(int32_t transformID) { m_ProbeAnchor = transformID; }

    // Index in the culling scene, -1 when not in it.
    int32_t GetSceneIndex() const { return m_SceneIndex; }
    void SetSceneIndex(int32_t index) { m_SceneIndex = index; }

protected:
    void FillRenderNodeLighting(RenderNode& node);
    void FillRenderNodeMaterials(RenderNode& node, RenderNodeQueue& queue) const;

    RendererData m_RendererData;
    int32_t m_LightProbeVolumeOverride = 0;
    int32_t m_ProbeAnchor = 0;
    int32_t m_SceneIndex = -1;
};

// The transform a probe anchor names, or null (0, dead or not a transform).
Transform* ResolveProbeAnchor(int32_t instanceID);

// The proxy volume registry of the lighting code: the volume index of a game object, -1 when
// it has none. Installed by the lighting module; without one every renderer has none.
typedef int32_t (*LightProbeProxyVolumeQuery)(int32_t gameObjectID);
void SetLightProbeProxyVolumeQuery(LightProbeProxyVolumeQuery query);

// The camera that renders now and its world-to-camera matrix, for PrepareForRendering; false
// when none renders. Installed by the camera manager.
typedef bool (*CurrentCameraQuery)(Camera*& camera, Matrix4x4f& worldToCamera);
void SetCurrentCameraQuery(CurrentCameraQuery query);
