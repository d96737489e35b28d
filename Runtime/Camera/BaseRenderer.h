// Renderer base data: what every drawable (renderer components and one-frame intermediate
// renderers) hands to culling and the render loops. A BaseRenderer keeps its culling and drawing
// state in one plain RendererData block; after a cull each visible renderer fills one RenderNode
// of the camera's RenderNodeQueue through AddAsRenderNode, and from then on the loops read nodes
// only. Stands on the object model, materials and property sheets. Main thread; filled nodes are
// read by render jobs and the render thread through their own references.
#pragma once

#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"

#include <cstddef>
#include <cstdint>

class Camera;
class GameObject;
class LightProbes;
class RenderNodeQueue;
class Transform;

struct RendererData
{
    Matrix4x4f worldMatrix;
    Matrix4x4f previousWorldMatrix;
    AABB worldAABB{ Vector3f(0, 0, 0), Vector3f(0, 0, 0) };
    AABB localAABB{ Vector3f(0, 0, 0), Vector3f(0, 0, 0) };
    uint32_t transformType = 0;
    RendererNodeBlock node;
};

// What the queue builder hands to AddAsRenderNode for one visible renderer.
struct VisibleRendererRecord
{
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;
    uint32_t nodeIndex = 0;
    RenderNodeQueue* queue = nullptr; // its per-node data pages serve the fill
    // On a preparation job: materials are only looked up (FillRenderNodeMaterialsJobSafe); a
    // fill whose materials are not ready queues nothing and returns -1.
    bool jobSafe = false;
};

class BaseRenderer
{
public:
    explicit BaseRenderer(RendererType type);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // The root transform of the static batch holding this renderer (instance ID), 0 none.
    virtual int32_t GetStaticBatchRootID() const { return 0; }
    // The node index filled, or -1 when nothing was queued.
    virtual int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) { return FillRenderNode(nodes, record); }
    // Runs the prepare list of this renderer's type for it alone.
    virtual void PrepareForRendering();
    // The culling scene's visibility passes: set and clear the visible bit (renderer components
    // also tell their game object).
    virtual void NotifyVisible() { m_RendererData.node.flags |= kRendererVisible; }
    virtual void NotifyInvisible() { m_RendererData.node.flags &= ~kRendererVisible; }
    virtual int32_t GetLayer() const = 0;
    virtual int32_t GetMaterialCount() const = 0;
    virtual int32_t GetMaterial(int32_t index) const = 0; // a material instance ID
    virtual int32_t GetSubsetIndex(int32_t materialIndex) const { return materialIndex; }
    virtual uint32_t GetStaticBatchIndex() const { return 0; }
    // The renderer did not move since its last transform update: no motion from here on.
    virtual void SnapshotPreviousMatrix() { m_RendererData.previousWorldMatrix = m_RendererData.worldMatrix; }
    // The component's instance ID for types 1-8, and its game object's.
    virtual int32_t GetRendererInstanceID() const { return 0; }
    virtual int32_t GetOwnerGameObjectID() const { return 0; }
    // The game object of a renderer component (null for renderers that are not components).
    virtual const GameObject* GetOwnerGameObject() const { return nullptr; }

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
    // Taken out of the culling scene while it was locked (its node waits for removal) and not
    // added since: a cull that saw it before is not to draw it.
    bool IsSceneRemovalPending() const { return m_SceneRemovalPending; }
    void SetSceneRemovalPending(bool pending) { m_SceneRemovalPending = pending; }

    // The transform update frame in which the transform state was last recomputed; -1 from
    // entering the culling scene until the first update.
    int32_t GetTransformUpdateFrame() const { return m_TransformUpdateFrame; }
    void SetTransformUpdateFrame(int32_t frame) { m_TransformUpdateFrame = frame; }

protected:
    // Places the renderer: the world matrices, the transform type and the world bounds of the
    // local bounds already set.
    void SetWorldMatrices(const Matrix4x4f& world, const Matrix4x4f& previousWorld);
    // The probes are the queue's, resolved on the main thread: this runs on preparation jobs.
    void FillRenderNodeLighting(RenderNode& node, const LightProbes* probes);
    void FillRenderNodeMaterials(RenderNode& node, RenderNodeQueue& queue) const;

    RendererData m_RendererData;
    int32_t m_LightProbeVolumeOverride = 0;
    int32_t m_ProbeAnchor = 0;
    int32_t m_SceneIndex = -1;
    int32_t m_TransformUpdateFrame = -1;
    bool m_SceneRemovalPending = false;
};

// The transform a probe anchor names, or null (0, dead or not a transform).
Transform* ResolveProbeAnchor(int32_t instanceID);

// The proxy volume registry of the lighting code: the volume index of a game object, -1 when
// it has none. Installed by the lighting module; without one every renderer has none.
typedef int32_t (*LightProbeProxyVolumeQuery)(const BaseRenderer& renderer);
void SetLightProbeProxyVolumeQuery(LightProbeProxyVolumeQuery query);

// The reflection-probe anchor of a renderer: the bounds its probes are chosen by and the probe
// data index (and importance) it is bound to, -1 for none. Installed by the reflection probe
// module (runs on preparation jobs); without one the bounds are moved to the anchor.
typedef void (*ReflectionProbeAnchorQuery)(const Transform* anchor, const AABB& rendererBounds, AABB& bounds, int32_t& forcedIndex,
                                           int32_t& forcedImportance);
void SetReflectionProbeAnchorQuery(ReflectionProbeAnchorQuery query);

// The camera that renders now and its world-to-camera matrix, for PrepareForRendering; false
// when none renders. Installed by the camera manager.
typedef bool (*CurrentCameraQuery)(Camera*& camera, Matrix4x4f& worldToCamera);
void SetCurrentCameraQuery(CurrentCameraQuery query);
