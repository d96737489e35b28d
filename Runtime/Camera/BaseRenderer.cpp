/*
 * Turns a renderer's private state into the RenderNode that the render loops read. The setters
 * keep one RendererData block up to date; after a cull, FillRenderNode copies it into the queue's
 * node, takes the references the node needs, resolves the materials and adds probe lighting.
 * Materials come by one of two routes: the main-thread one may load or build them and falls back
 * to a default, while the job one only looks them up and gives the whole node up if one is not
 * ready. Three queries installed by other modules supply proxy volumes, reflection anchors and the
 * current camera, and each may be absent.
 */
#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Lighting/LightProbeInterpolation.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Transform/Transform.h"

#include <cstring>

namespace baserenderer_detail
{
LightProbeProxyVolumeQuery s_ProxyVolumeQuery = nullptr;
CurrentCameraQuery s_CurrentCameraQuery = nullptr;
ReflectionProbeAnchorQuery s_ReflectionAnchorQuery = nullptr;

// The flag word a new renderer starts with: cast shadows 1, receive shadows, motion vectors 1.
constexpr uint32_t kInitialFlags = 0x540;

// The fallback's shared data (built if needed) for a slot whose material does not resolve.
RenderNodeMaterial FallbackMaterialSlot()
{
    // With no default material either, the slot's shared data is null, so whoever walks the slots
    // has to test for null as ReleaseSlots does.
    Material* fallback = Material::GetDefaultMaterial();
    return RenderNodeMaterial{ fallback != nullptr ? fallback->AcquireSharedMaterialData() : nullptr, -1, 0 };
}

// Gives back the references of the first count slots only. A fill that fails at slot i passes i,
// because the slots from i on were never written and hold whatever the queue's page held.
void ReleaseSlots(RenderNodeMaterial* slots, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (slots[i].shared != nullptr)
            slots[i].shared->Release(kMemMaterial);
}
} // namespace baserenderer_detail

void SetLightProbeProxyVolumeQuery(LightProbeProxyVolumeQuery query) { baserenderer_detail::s_ProxyVolumeQuery = query; }
void SetCurrentCameraQuery(CurrentCameraQuery query) { baserenderer_detail::s_CurrentCameraQuery = query; }
void SetReflectionProbeAnchorQuery(ReflectionProbeAnchorQuery query) { baserenderer_detail::s_ReflectionAnchorQuery = query; }

Transform* ResolveProbeAnchor(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return dynamic_pptr_cast<Transform>(Object::IDToPointer(instanceID));
}

// Acts on the node alone; the renderer's own block keeps its probe settings, so the next fill
// starts from them again.
void RenderNode::DisableProbes()
{
    data.SetReflectionProbeUsage(0);
    data.SetLightProbeUsage(kLightProbeUsageOff);
    lightProbeProxyVolumeIndex = -1;
    anchorProbeIndex = -1;
}

BaseRenderer::BaseRenderer(RendererType type)
{
    m_RendererData.node.flags = (static_cast<uint32_t>(type) & kRendererTypeMask) | baserenderer_detail::kInitialFlags;
}

BaseRenderer::~BaseRenderer()
{
    if (m_RendererData.node.customProperties != nullptr)
        m_RendererData.node.customProperties->Release(m_RendererData.node.customProperties->GetMemLabel());
}

// World bounds are derived here from the local bounds of this moment. Changing localAABB later
// does not refresh worldAABB, so the matrices have to be set again after it.
void BaseRenderer::SetWorldMatrices(const Matrix4x4f& world, const Matrix4x4f& previousWorld)
{
    m_RendererData.previousWorldMatrix = previousWorld;
    m_RendererData.worldMatrix = world;
    m_RendererData.transformType = static_cast<uint32_t>(ComputeTransformType(world, 1e-5f));
    m_RendererData.worldAABB = TransformAABB(m_RendererData.localAABB, world);
}

void BaseRenderer::SetCustomProperties(ShaderPropertySheet* sheet)
{
    // The same sheet is already held with one reference, so passing it again must leave the count
    // as it is.
    if (sheet == m_RendererData.node.customProperties)
        return;
    // The new sheet is retained before the old one is released, so the release cannot take away
    // the last reference to something the new sheet depends on. Null is allowed and just drops the
    // old sheet.
    if (sheet != nullptr)
        sheet->Retain();
    if (m_RendererData.node.customProperties != nullptr)
        m_RendererData.node.customProperties->Release(m_RendererData.node.customProperties->GetMemLabel());
    m_RendererData.node.customProperties = sheet;
}

void BaseRenderer::SetLightmapIndex(int32_t value, int which)
{
    // Values that do not fit 16 bits end up as kNoLightmap: 70000 or -2 logs an error and clears
    // the slot, while -1 clears it silently. An old index is therefore never kept after a bad
    // call. Any which other than 0 selects the dynamic lightmap.
    uint16_t stored = kNoLightmap;
    if (value >= 0 && value <= 65535)
        stored = static_cast<uint16_t>(value);
    else if (value != -1)
        ErrorString(FormatString("Lightmap index must be less than %d", 65535).c_str());
    (which == 0 ? m_RendererData.node.lightmapIndex : m_RendererData.node.dynamicLightmapIndex) = stored;
}

void BaseRenderer::SetLightmapScaleOffset(int which, const Vector4f& scaleOffset)
{
    (which == 0 ? m_RendererData.node.lightmapScaleOffset : m_RendererData.node.dynamicLightmapScaleOffset) = scaleOffset;
}

void BaseRenderer::PrepareForRendering()
{
    // These are the values the callbacks get when no camera query is installed: a null camera and
    // an identity matrix. The query's return value is not looked at, so callbacks of this type
    // have to cope with a null camera.
    Camera* camera = nullptr;
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();
    if (baserenderer_detail::s_CurrentCameraQuery != nullptr)
        baserenderer_detail::s_CurrentCameraQuery(camera, worldToCamera);
    BaseRenderer* const self[1] = { this };
    GetGlobalCallbacks().rendererTypeCallbacks[GetRendererType()].Invoke(self, 1, camera, worldToCamera);
}

int32_t BaseRenderer::FillRenderNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    // The node is not assumed to be cleared: fields with no source in the renderer are reset by
    // hand. A field added to RenderNode needs a line here too, or it can carry a value from
    // earlier use.
    RenderNode& node = nodes[record.nodeIndex];
    node.reserved = 0;
    node.staticBatchKey = 0;
    node.staticBatchRoot = GetStaticBatchRootID();
    node.sortingFudge = 0.0f;
    node.batchOrder = 0;
    node.lightProbeProxyVolumeIndex = -1;
    node.anchorProbeIndex = -1;
    node.anchorProbeValue = -1;
    node.drawFlags = 0;
    node.batchKeyWord = 0;
    node.hasMeshRecord = false;
    node.nodeKind = static_cast<int32_t>(GetRendererType());

    node.worldMatrix = m_RendererData.worldMatrix;
    node.previousWorldMatrix = m_RendererData.previousWorldMatrix;
    node.worldAABB = m_RendererData.worldAABB;
    node.localAABB = m_RendererData.localAABB;
    node.transformType = m_RendererData.transformType;
    // The whole block is copied, so lighting can later change the probe usage in node.data without
    // touching the renderer's setting.
    node.data = m_RendererData.node;

    if (ShaderPropertySheet* sheet = node.data.customProperties)
    {
        // The copied block holds only a raw pointer to the sheet. This reference is the node's own
        // and keeps the sheet alive if the renderer changes its sheet or is destroyed before the
        // node is drawn.
        sheet->Retain();
        node.propertySheetHash = sheet->GetHash();
        node.propertySheetSecondWord = sheet->GetPartialHash();
    }
    else
    {
        node.propertySheetHash = 0;
        node.propertySheetSecondWord = 0;
    }

    node.lodFade = record.lodFade;
    node.layer = static_cast<uint32_t>(GetLayer());
    node.instanceID = GetRendererType() <= kRendererBillboard ? GetRendererInstanceID() : 0;
    node.renderer = this;

    if (record.jobSafe)
    {
        if (!FillRenderNodeMaterialsJobSafe(node, *record.queue))
        {
            // The material step has already released what it took, so the sheet is the one
            // reference left to undo. Returning before the lighting step also leaves the
            // renderer's light probe hint unchanged.
            if (ShaderPropertySheet* sheet = node.data.customProperties)
                sheet->Release(sheet->GetMemLabel());
            return -1;
        }
    }
    else
        FillRenderNodeMaterials(node, *record.queue);
    FillRenderNodeLighting(node, record.queue != nullptr ? record.queue->GetLightProbes() : nullptr);

    // Cleared last, so an AddAsRenderNode override that wants callbacks or custom data has to set
    // them after this function returns.
    node.customData = nullptr;
    node.drawCallback = nullptr;
    node.specialDrawCallback = nullptr;
    node.batchDrawCallback = nullptr;
    node.prepareCallback = nullptr;
    node.cleanupCallback = nullptr;
    return static_cast<int32_t>(record.nodeIndex);
}

// Works in three steps: choose the sampling position, settle the probe usage, then sample. Only
// the node's copy of the usage is changed; the one thing written back to the renderer is
// lightProbeHint, the cell where the next search starts.
void BaseRenderer::FillRenderNodeLighting(RenderNode& node, const LightProbes* probes)
{
    // Without an anchor, or with one that lacks a probe of its own, probes are sampled over the
    // renderer's bounds moved to the anchor.
    node.probeSamplingBounds = node.worldAABB;
    Vector3f samplePosition = node.worldAABB.m_Center;
    Transform* anchor = ResolveProbeAnchor(m_ProbeAnchor);
    if (anchor != nullptr)
    {
        samplePosition = anchor->GetPosition();
        node.probeSamplingBounds.m_Center = samplePosition;
    }
    // An anchor on a reflection probe binds the renderer to that probe alone.
    if (node.data.GetReflectionProbeUsage() != 0 && anchor != nullptr && baserenderer_detail::s_ReflectionAnchorQuery != nullptr)
    {
        int32_t forcedIndex = -1, forcedImportance = -1;
        baserenderer_detail::s_ReflectionAnchorQuery(anchor, node.worldAABB, node.probeSamplingBounds, forcedIndex, forcedImportance);
        node.anchorProbeIndex = static_cast<int16_t>(forcedIndex);
        node.anchorProbeValue = static_cast<int16_t>(forcedImportance);
    }

    const uint32_t usage = node.data.GetLightProbeUsage();
    if (usage == kLightProbeUsageProxyVolume)
    {
        // The volumes' registry chooses (GetProxyVolumeIndex): none while it is off.
        const int32_t index = baserenderer_detail::s_ProxyVolumeQuery != nullptr ? baserenderer_detail::s_ProxyVolumeQuery(*this) : -1;
        // When the query gives -1, the node falls back to blended probes for this fill alone. The
        // renderer still asks for a proxy volume, so it gets one as soon as the query returns an
        // index.
        node.lightProbeProxyVolumeIndex = static_cast<int16_t>(index);
        if (index == -1)
            node.data.SetLightProbeUsage(kLightProbeUsageBlendProbes);
    }
    const uint32_t nodeUsage = node.data.GetLightProbeUsage();
    // A node with a proxy volume passes this test too and also gets an interpolated sample. With
    // any other usage the sample is not written at all.
    if (nodeUsage != kLightProbeUsageBlendProbes && nodeUsage != kLightProbeUsageProxyVolume)
        return;
    if (node.data.flags & kRendererOwnProbeSample)
    {
        // Such a renderer brings its own sample, so nothing is interpolated; only the last known
        // cell is passed on.
        node.lightProbeSample = LightProbeSample();
        node.lightProbeSample.tetrahedronIndex = m_RendererData.node.lightProbeHint;
        return;
    }
    // The walk starts in the cell found last time; without probes the sample stays empty.
    node.lightProbeSample = LightProbeSample();
    InterpolateLightProbes(probes, samplePosition, m_RendererData.node.lightProbeHint, node.lightProbeSample);
    // Stored only when it changed: an unchanged renderer's line stays clean, so the job that
    // reads it next frame (on another core) need not fetch it from this one.
    if (m_RendererData.node.lightProbeHint != node.lightProbeSample.tetrahedronIndex)
        m_RendererData.node.lightProbeHint = node.lightProbeSample.tetrahedronIndex;
}

void BaseRenderer::FillRenderNodeMaterials(RenderNode& node, RenderNodeQueue& queue) const
{
    const int32_t count = GetMaterialCount();
    node.materialCount = count;
    if (count < 1)
    {
        node.materials = nullptr;
        return;
    }
    // The array lives in the queue's data pages, so it is not freed here. The shared data each
    // slot points to is reference counted and does have to be released.
    RenderNodeMaterial* slots = static_cast<RenderNodeMaterial*>(queue.AllocateRenderNodeData(sizeof(RenderNodeMaterial) * count));
    if (slots == nullptr)
    {
        // The queue's pages are exhausted (logged by the page allocator): no materials to draw.
        node.materialCount = 0;
        node.materials = nullptr;
        return;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        PPtr<Material> reference;
        reference.SetInstanceID(GetMaterial(i));
        Material* material = reference;
        if (material != nullptr)
            slots[i] = RenderNodeMaterial{ material->AcquireSharedMaterialData(), material->GetCustomRenderQueue(), 0 };
        else
            slots[i] = baserenderer_detail::FallbackMaterialSlot();
    }
    node.materials = slots;
}

// All or nothing: the node gets its slots only once each of them is ready. A dead material ID
// fails the fill here, whereas FillRenderNodeMaterials puts the fallback in that slot.
bool BaseRenderer::FillRenderNodeMaterialsJobSafe(RenderNode& node, RenderNodeQueue& queue) const
{
    const int32_t count = GetMaterialCount();
    node.materialCount = count;
    node.materials = nullptr;
    if (count < 1)
        return true;
    RenderNodeMaterial* slots = static_cast<RenderNodeMaterial*>(queue.AllocateRenderNodeData(sizeof(RenderNodeMaterial) * count));
    if (slots == nullptr)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t id = GetMaterial(i);
        // ID 0 means the default material, taken only if it already exists, since a job must not
        // create it. Its slot gets queue -1, the same as FallbackMaterialSlot gives.
        Material* material = id != 0 ? dynamic_pptr_cast<Material>(Object::IDToPointer(id)) : Material::GetDefaultMaterialIfMade();
        SharedMaterialData* shared = material != nullptr ? material->TryAcquireSharedMaterialData() : nullptr;
        if (shared == nullptr)
        {
            // With three materials and the third not ready, i is 2 and slots 0 and 1 are released.
            // node.materials is still null, so no reader can reach the released slots.
            baserenderer_detail::ReleaseSlots(slots, i);
            return false;
        }
        slots[i] = RenderNodeMaterial{ shared, id != 0 ? material->GetCustomRenderQueue() : -1, 0 };
    }
    node.materials = slots;
    return true;
}
