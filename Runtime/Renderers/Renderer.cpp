#include "Runtime/Renderers/Renderer.h"

#include "Runtime/Objects/AnimationModuleInterface.h"
#include "Runtime/Renderers/RendererAnimationBindings.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/RendererBounds.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

ORVEX_DEFINE_OBJECT_CLASS(Renderer)

namespace renderer_detail
{
// Per game object, how many of its renderers are in the culling scene: its transform's
// re-parenting interest is switched once, however many renderers it has.
std::unordered_map<int32_t, int32_t>& CountByGameObject()
{
    static std::unordered_map<int32_t, int32_t> s_Counts;
    return s_Counts;
}
int32_t s_HierarchySystem = -1;
const TransformHierarchyChangeDispatch* s_HierarchyDispatch = nullptr;
RendererSortingGroupHook s_SortingGroupHook = nullptr;

// The hidden object whose transform stays at the origin: a statically batched renderer whose
// batch root is gone draws in its space, world space. Held by instance ID, so the engine's
// destruction of all objects at shutdown leaves nothing dangling here.
int32_t s_IdentityTransformID = 0;
// Hidden, never saved, not editable, never unloaded, and not destroyable while the engine runs.
constexpr uint32_t kIdentityHideFlags = kHideInHierarchy | kDontSaveInEditor | kNotEditable | kDontSaveInBuild | kDontUnloadUnusedAsset | kDontAllowDestruction;
constexpr uint32_t kIdentityShutdownHideFlags = kIdentityHideFlags & ~kDontAllowDestruction;
static_assert(kIdentityHideFlags == 125 && kIdentityShutdownHideFlags == 61);

Transform* IdentityTransform()
{
    return s_IdentityTransformID != 0 ? dynamic_pptr_cast<Transform>(Object::IDToPointer(s_IdentityTransformID)) : nullptr;
}
GameObject* IdentityGameObject()
{
    Transform* transform = IdentityTransform();
    return transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
}
// Before the shutdown destroys every object: the identity object may go with them.
void AllowIdentityTransformDestruction()
{
    if (GameObject* go = IdentityGameObject())
        go->SetHideFlags(kIdentityShutdownHideFlags);
}

void OnReparented(const TransformAccess* nodes, unsigned count)
{
    const RuntimeTypeInfo* rendererType = Renderer::GetTypeStatic();
    for (unsigned i = 0; i < count; ++i)
    {
        const Transform* transform = nodes[i].hierarchy->transforms[nodes[i].index];
        const GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        for (size_t c = 0; go != nullptr && c < go->GetComponentCount(); ++c)
            if (go->GetComponentAtIndex(c).IsDerivedFrom(rendererType) && s_SortingGroupHook != nullptr)
                s_SortingGroupHook(static_cast<Renderer&>(go->GetComponentAtIndex(c)));
    }
}

// The re-parenting system of the current hierarchy dispatch (it comes and goes with the
// transform class), -1 without one.
int32_t HierarchySystem()
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch();
    if (dispatch != s_HierarchyDispatch)
    {
        s_HierarchyDispatch = dispatch;
        s_HierarchySystem = dispatch != nullptr ? dispatch->RegisterHierarchySystem(kHierarchyChangeReparented, &OnReparented) : -1;
    }
    return s_HierarchySystem;
}

void SetReparentInterest(GameObject* go, bool interested)
{
    const int32_t system = HierarchySystem();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (system < 0 || transform == nullptr || transform->GetTransformAccess().hierarchy == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    GetTransformHierarchyChangeDispatch()->SetHierarchySystemInterested(*access.hierarchy, access.index, system, interested);
}

void OnLayersChanged(void* receiver, int32_t, MessageData&)
{
    Renderer& renderer = *static_cast<Renderer*>(receiver);
    if (renderer.IsInScene())
        GetRendererScene().GetNode(renderer.GetSceneIndex()).layer = renderer.GetLayer();
}
} // namespace renderer_detail

void SetRendererSortingGroupHook(RendererSortingGroupHook hook) { renderer_detail::s_SortingGroupHook = hook; }

bool IsRendererReparentWatched(const Transform& transform)
{
    const int32_t system = renderer_detail::HierarchySystem();
    const TransformAccess access = transform.GetTransformAccess();
    return system >= 0 && access.hierarchy != nullptr && (access.hierarchy->hierarchySystems[access.index] & (1u << system)) != 0;
}

Renderer::Renderer(MemLabelIdentifier label, ObjectCreationMode mode, RendererType type)
    : Component(label, mode), BaseRenderer(type), m_Materials(label)
{
    // Renderer components blend probes and use reflection probes unless told otherwise.
    m_RendererData.node.SetReflectionProbeUsage(1);
    m_RendererData.node.SetLightProbeUsage(kLightProbeUsageBlendProbes);
    // They cast and receive shadows and write per-object motion vectors unless told otherwise.
    m_RendererData.node.flags |= (1u << kRendererShadowCastingShift) | kRendererReceiveShadows | (1u << kRendererMotionVectorShift);
    m_RendererData.worldMatrix.SetIdentity();
    m_RendererData.previousWorldMatrix.SetIdentity();
}

Renderer::~Renderer()
{
    if (!HasRunCleanupBeforeDestroy())
        LeaveRendererScene();
}

void Renderer::LeaveRendererScene()
{
    // Normally gone already (deactivated before destruction); no messages from a dying object.
    if (IsInScene())
        GetRendererScene().RemoveRenderer(GetSceneIndex());
    else
        GetRendererScene().ForgetPendingAdd(*this);
}

// ---- Stored form -----------------------------------------------------------------------------
namespace renderer_detail
{
// A 2-bit field of the flag word, travelling as its own byte.
template<class TransferFunction>
void TransferFlagBits(TransferFunction& transfer, uint32_t& flags, uint32_t shift, uint32_t mask, const char* name, uint32_t meta = 0)
{
    uint8_t value = static_cast<uint8_t>((flags >> shift) & mask);
    transfer.Transfer(value, name, meta);
    flags = (flags & ~(mask << shift)) | ((static_cast<uint32_t>(value) & mask) << shift);
}

// An instance ID travelling as a PPtr of its type.
template<class T, class TransferFunction>
void TransferReference(TransferFunction& transfer, int32_t& instanceID, const char* name, uint32_t meta = 0)
{
    PPtr<T> reference;
    reference.SetInstanceID(instanceID);
    transfer.Transfer(reference, name, meta);
    instanceID = reference.GetInstanceID();
}
} // namespace renderer_detail

struct StaticBatchInfo
{
    uint16_t firstSubMesh = 0;
    uint16_t subMeshCount = 0;

    static const char* GetTypeString() { return "StaticBatchInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSubMesh, "firstSubMesh");
        transfer.Transfer(subMeshCount, "subMeshCount");
    }
};

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    using namespace renderer_detail;
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    RendererNodeBlock& node = m_RendererData.node;
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    TransferFlagBits(transfer, node.flags, kRendererShadowCastingShift, 3u, "m_CastShadows");
    TransferFlagBits(transfer, node.flags, 8u, 1u, "m_ReceiveShadows", 0x100);
    TransferFlagBits(transfer, node.flags, kRendererMotionVectorShift, 3u, "m_MotionVectors");
    TransferFlagBits(transfer, node.flags, kRendererLightProbeShift, 3u, "m_LightProbeUsage");
    TransferFlagBits(transfer, node.flags, kRendererReflectionProbeShift, 3u, "m_ReflectionProbeUsage");
    transfer.Align();
    transfer.Transfer(node.lightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(node.dynamicLightmapIndex, "m_LightmapIndexDynamic", 0x800001);
    transfer.Transfer(node.lightmapScaleOffset, "m_LightmapTilingOffset", 0x800001);
    transfer.Transfer(node.dynamicLightmapScaleOffset, "m_LightmapTilingOffsetDynamic", 0x800001);

    // Reading resizes the list to the count read; new slots are empty.
    dynamic_array<PPtr<Material>> materials(kMemTempAlloc);
    materials.resize_initialized(m_Materials.size(), PPtr<Material>());
    for (size_t i = 0; i < m_Materials.size(); ++i)
        materials[i].SetInstanceID(m_Materials[i]);
    transfer.Transfer(materials, "m_Materials");
    m_Materials.resize_initialized(materials.size(), 0);
    for (size_t i = 0; i < materials.size(); ++i)
        m_Materials[i] = materials[i].GetInstanceID();

    StaticBatchInfo batch{ node.staticBatchFirstSubMesh, node.staticBatchSubMeshCount };
    transfer.Transfer(batch, "m_StaticBatchInfo", kHideInEditorMask);
    node.staticBatchFirstSubMesh = batch.firstSubMesh;
    node.staticBatchSubMeshCount = batch.subMeshCount;
    TransferReference<Transform>(transfer, m_StaticBatchRoot, "m_StaticBatchRoot", kHideInEditorMask);
    TransferReference<Transform>(transfer, m_ProbeAnchor, "m_ProbeAnchor");
    TransferReference<GameObject>(transfer, m_LightProbeVolumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 0x800001);
    int16_t layer = GetSortingLayer(), order = GetSortingOrder();
    transfer.Transfer(layer, "m_SortingLayer", kHideInEditorMask);
    transfer.Transfer(order, "m_SortingOrder", kHideInEditorMask);
    transfer.Align();
    SetSorting(layer, order);
}

ORVEX_DEFINE_BINARY_TRANSFERS(Renderer)
template void Renderer::Transfer(transfer::SafeRead&);
template void Renderer::Transfer(transfer::RemapPPtr&);
template void Renderer::Transfer(transfer::StreamedWrite&);
template void Renderer::Transfer(transfer::StreamedRead&);
template void Renderer::Transfer(transfer::TypeTree&);
template void Renderer::Transfer(transfer::StreamedReadSwapped&);

// The key orders by layer, then order, compared as one unsigned number: both are stored with
// their top bit inverted.
int32_t Renderer::GetSortingLayerUniqueID() const
{
    const TagManager* tags = GetTagManagerPtr();
    return tags != nullptr ? static_cast<int32_t>(tags->GetSortingLayerUniqueIDFromValue(GetSortingLayer())) : 0;
}

int16_t Renderer::GetSortingLayer() const { return static_cast<int16_t>(static_cast<uint16_t>(m_RendererData.node.sortingKey >> 16) ^ 0x8000u); }
int16_t Renderer::GetSortingOrder() const { return static_cast<int16_t>(static_cast<uint16_t>(m_RendererData.node.sortingKey & 0xFFFFu) ^ 0x8000u); }
void Renderer::SetSorting(int16_t layer, int16_t order)
{
    m_RendererData.node.sortingKey =
        (static_cast<uint32_t>(static_cast<uint16_t>(layer) ^ 0x8000u) << 16) | (static_cast<uint32_t>(static_cast<uint16_t>(order) ^ 0x8000u));
}

void Renderer::AwakeAfterLoad(int32_t awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    RefreshRenderState();
}

void Renderer::CheckConsistency()
{
    Component::CheckConsistency();
    RendererNodeBlock& node = m_RendererData.node;
    node.staticBatchSubMeshCount = static_cast<uint16_t>(std::min<size_t>(node.staticBatchSubMeshCount, m_Materials.size()));
}

void Renderer::ResetFromContext() { ResizeMaterials(1); }

void Renderer::CleanupBeforeDestroy()
{
    // The group would otherwise keep a link to an instance ID that no longer names a renderer.
    if (LODGroup* group = GetRendererLODGroup(*this))
        group->RemoveRenderer(*this);
    LeaveRendererScene();
}

void Renderer::Deactivate(int32_t operation)
{
    Component::Deactivate(operation);
    if (IsInScene())
        RemoveFromScene();
    else
        GetRendererScene().ForgetPendingAdd(*this);
}

void Renderer::ApplyMessageMask(uint32_t mask)
{
    Component::ApplyMessageMask(mask);
    if (!IsInScene())
        return;
    SceneNode& node = GetRendererScene().GetNode(GetSceneIndex());
    node.flags = (mask & Messages::kWillRenderObject.GetMaskBit()) != 0 ? node.flags | kSceneNodeWillRenderObject : node.flags & ~kSceneNodeWillRenderObject;
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    RefreshSceneMembership();
}

void Renderer::RefreshSceneMembership()
{
    const bool belongs = m_Enabled && GetGameObjectPtr() != nullptr && IsActive();
    if (belongs && !IsInScene())
        AddToScene();
    else if (!belongs && IsInScene())
        RemoveFromScene();
}

void Renderer::RefreshRenderState()
{
    RefreshSceneMembership();
    UpdateSortingKey();
    if (IsInScene())
        GetRendererScene().GetNode(GetSceneIndex()).SetCastShadows(m_RendererData.node.GetShadowCastingMode());
}

void Renderer::AddToScene()
{
    // One node per renderer.
    if (IsInScene())
        return;
    CullingScene& scene = GetRendererScene();
    const SceneHandle handle = scene.AddRenderer(*this);
    SetSceneIndex(handle);
    // Locked: the scene refreshes this renderer when it processes its pending work.
    if (handle == -1)
        return;
    SceneNode& node = scene.GetNode(handle);
    const GameObject* go = GetGameObjectPtr();
    if (go != nullptr && (go->GetSupportedMessages() & Messages::kWillRenderObject.GetMaskBit()) != 0)
        node.flags |= kSceneNodeWillRenderObject;
    node.SetCastShadows(m_RendererData.node.GetShadowCastingMode());
    UpdateSceneNodeLOD();
    SetTransformUpdateFrame(-1);
    GetRendererKindUpdateTable().EnableTracking(*this);
    m_CountedGameObjectID = GetGameObjectInstanceID();
    int32_t& count = renderer_detail::CountByGameObject()[m_CountedGameObjectID];
    if (++count == 1)
        renderer_detail::SetReparentInterest(GetGameObjectPtr(), true);
    OnAddedToScene();
}

void Renderer::RemoveFromScene()
{
    GetRendererKindUpdateTable().DisableTracking(*this);
    const bool wasVisible = IsVisible();
    const SceneHandle handle = GetSceneIndex();
    const bool valid = handle >= 0 && static_cast<size_t>(handle) < GetRendererScene().GetNodeCount();
    GetRendererScene().RemoveRenderer(handle);
    SetSceneIndex(-1);
    // Told at once, after its node is gone: the end-of-frame pass no longer sees it.
    if (wasVisible && valid)
        NotifyInvisible();
    auto& counts = renderer_detail::CountByGameObject();
    auto it = counts.find(m_CountedGameObjectID);
    if (it != counts.end() && --it->second <= 0)
    {
        GameObject* counted = m_CountedGameObjectID == GetGameObjectInstanceID() ? GetGameObjectPtr() : dynamic_pptr_cast<GameObject>(Object::IDToPointer(m_CountedGameObjectID));
        renderer_detail::SetReparentInterest(counted, false);
        counts.erase(it);
    }
    m_CountedGameObjectID = 0;
    OnRemovedFromScene();
}

void Renderer::UpdateSortingKey()
{
    SetSorting(GetSortingLayer(), GetSortingOrder());
    // In a sorting group: the group re-sorts (or lets the renderer go).
    if (m_RendererData.node.sortingGroupKey < 0xFFFFF000u && renderer_detail::s_SortingGroupHook != nullptr)
        renderer_detail::s_SortingGroupHook(*this);
}

void Renderer::UpdateSceneNodeLOD()
{
    if (!IsInScene())
        return;
    SceneNode& node = GetRendererScene().GetNode(GetSceneIndex());
    // Group components are the global LOD manager's, LOD data source 0.
    const LODGroup* group = GetRendererLODGroup(*this);
    const LODGroup::RendererLODData data = group != nullptr ? group->GetRendererLODData(*this) : LODGroup::RendererLODData();
    node.lodDataIndex = 0;
    node.lodMask = data.mask;
    node.flags = (node.flags & ~kSceneNodeLODGroupMask) | (data.recordIndex & kSceneNodeLODGroupMask);
}

void Renderer::NotifyVisible()
{
    BaseRenderer::NotifyVisible();
    Object::InvokeEvent(this, 0);
    if (GetGameObjectPtr() != nullptr)
        SendMessage(Messages::kBecameVisible);
}

void Renderer::NotifyInvisible()
{
    BaseRenderer::NotifyInvisible();
    if (GetGameObjectPtr() != nullptr)
        SendMessage(Messages::kBecameInvisible);
    Object::InvokeEvent(this, 1);
}

int32_t Renderer::GetLayer() const
{
    const GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<int32_t>(go->GetLayer()) : 0;
}

int32_t Renderer::GetSubsetIndex(int32_t materialIndex) const
{
    const RendererNodeBlock& block = m_RendererData.node;
    const int32_t count = block.staticBatchSubMeshCount;
    if (count == 0 || count > materialIndex)
        return block.staticBatchFirstSubMesh + materialIndex;
    return block.staticBatchFirstSubMesh + count - 1;
}

void Renderer::ResizeMaterials(int32_t count)
{
    const size_t size = static_cast<size_t>(std::max(count, 0));
    if (size == m_Materials.size())
        return;
    m_Materials.resize_initialized(size, 0);
    RendererNodeBlock& node = m_RendererData.node;
    node.staticBatchSubMeshCount = static_cast<uint16_t>(std::min<size_t>(node.staticBatchSubMeshCount, size));
    MarkTransformDirtyIfInScene();
}

void Renderer::SetMaterial(Material* material, int32_t index) { SetMaterialID(material != nullptr ? material->GetInstanceID() : 0, index); }

void Renderer::SetMaterialID(int32_t materialID, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Materials.size())
        return;
    m_Materials[index] = materialID;
}

Material* Renderer::GetMaterialInstance(int32_t index, int32_t flags)
{
    const bool allowOutsidePlay = (flags & 1) != 0;
    const int32_t count = GetMaterialCount();
    Material* instance = nullptr;
    if (index >= 0 && index < count)
    {
        Material* material = PPtr<Material>::Dereference(m_Materials[index]);
        instance = Material::GetInstantiatedMaterial(material, *this, allowOutsidePlay);
        if (instance == material)
            return instance;
    }
    else if (index >= 0)
        instance = Material::GetInstantiatedMaterial(nullptr, *this, allowOutsidePlay);
    if (instance == nullptr)
        return nullptr;
    ResizeMaterials(std::max(count, index + 1));
    m_Materials[index] = instance->GetInstanceID();
    return instance;
}

ShaderPropertySheet* Renderer::GetPropertySheetForWrite()
{
    ShaderPropertySheet* sheet = m_RendererData.node.customProperties;
    if (sheet != nullptr && sheet->GetRefCount() == 1)
        return sheet;
    ShaderPropertySheet* own = ShaderPropertySheet::Create(kMemShader);
    if (sheet != nullptr)
        own->CopyFrom(*sheet);
    SetCustomProperties(own);
    own->Release(own->GetMemLabel()); // the renderer's reference is the one SetCustomProperties took
    return own;
}

void Renderer::SetPropertyBlock(const ShaderPropertySheet& properties)
{
    const ShaderPropertySheet* sheet = m_RendererData.node.customProperties;
    if (sheet != nullptr && sheet->GetHash() == properties.CalculateHash())
        return;
    ShaderPropertySheet* own = GetPropertySheetForWrite();
    own->CopyFrom(properties);
    own->ComputeHash();
}

void Renderer::SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount)
{
    m_RendererData.node.staticBatchFirstSubMesh = firstSubMesh;
    m_RendererData.node.staticBatchSubMeshCount = subMeshCount;
}

void Renderer::ClearStaticBatchInfo()
{
    SetStaticBatchInfo(0, 0);
    MarkTransformDirtyIfInScene();
}

// ---- Transform state -------------------------------------------------------------------------
void Renderer::SetLocalAABB(const AABB& bounds)
{
    m_RendererData.localAABB = bounds;
    MarkTransformDirtyIfInScene();
}

void Renderer::UpdateTransformInfo() { GetRendererKindUpdateTable().UpdateSingle(*this, true); }
void Renderer::EnsureTransformStateCurrent() { GetRendererKindUpdateTable().UpdateSingle(*this, false); }
void Renderer::MarkTransformDirty() { GetRendererKindUpdateTable().MarkTransformDirty(*this); }

void Renderer::MarkTransformDirtyIfInScene()
{
    if (IsInScene())
        MarkTransformDirty();
}

AABB Renderer::GetWorldBounds()
{
    EnsureTransformStateCurrent();
    return m_RendererData.worldAABB;
}

AABB Renderer::GetLocalBounds()
{
    EnsureTransformStateCurrent();
    return m_RendererData.localAABB;
}

const RendererData& Renderer::GetTransformState()
{
    EnsureTransformStateCurrent();
    return m_RendererData;
}

Transform* Renderer::GetRenderTransform() const
{
    if (!IsStaticBatched())
        return GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    // Job threads call this: look the root up, never load it.
    if (Transform* root = m_StaticBatchRoot != 0 ? dynamic_pptr_cast<Transform>(Object::IDToPointer(m_StaticBatchRoot)) : nullptr)
        return root;
    return renderer_detail::IdentityTransform();
}

Matrix4x4f Renderer::GetRenderWorldMatrix() const
{
    if (const Transform* transform = GetRenderTransform())
        return transform->GetLocalToWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}

void Renderer::ApplyTransformUpdate(const RendererUpdateData& data)
{
    const Matrix4x4f world = GetRenderWorldMatrix();
    ApplyWorldMatrix(world, data.frame);
    StoreNodeBounds(data);
}

bool Renderer::ApplyWorldMatrix(const Matrix4x4f& world, int32_t frame)
{
    Matrix4x4f previous = m_RendererData.previousWorldMatrix;
    const bool newFrame = GetTransformUpdateFrame() != frame;
    if (newFrame)
    {
        previous = GetTransformUpdateFrame() != -1 ? m_RendererData.worldMatrix : world;
        SetTransformUpdateFrame(frame);
    }
    SetWorldMatrices(world, previous);
    return newFrame;
}

void Renderer::SetWorldAndLocalBounds(const AABB& box, const Matrix4x4f& world)
{
    m_RendererData.worldAABB = box;
    Matrix4x4f inverse;
    if (!Matrix4x4f::InvertFull(world, inverse))
        inverse.SetIdentity();
    Vector3f extent;
    for (int row = 0; row < 3; ++row)
        extent[row] = std::fabs(inverse.Get(row, 0)) * box.m_Extent.x + std::fabs(inverse.Get(row, 1)) * box.m_Extent.y +
                      std::fabs(inverse.Get(row, 2)) * box.m_Extent.z;
    m_RendererData.localAABB = AABB(inverse.MultiplyPoint3(box.m_Center), extent);
}

void Renderer::StoreNodeBounds(const RendererUpdateData& data) const
{
    const SceneHandle handle = GetSceneIndex();
    if (data.nodeBounds != nullptr && handle >= 0)
        data.nodeBounds[handle] = m_RendererData.worldAABB;
}

// ---- Class -----------------------------------------------------------------------------------
namespace renderer_detail
{
AABB WorldBoundsOf(Component& component) { return static_cast<Renderer&>(component).GetWorldBounds(); }

// The renderer's matrix relative to its game object's transform: the identity, except for a
// static batch placed by its root.
void TransformInfoOf(Component& component, Matrix4x4f& matrix, AABB& localBounds)
{
    Renderer& renderer = static_cast<Renderer&>(component);
    const RendererData& state = renderer.GetTransformState();
    localBounds = state.localAABB;
    matrix.SetIdentity();
    const Transform* own = renderer.GetGameObject().QueryComponent<Transform>();
    if (renderer.IsStaticBatched() && own != nullptr)
        matrix = own->GetWorldToLocalMatrix() * state.worldMatrix;
}

Transform* TransformOf(Component& component) { return component.GetGameObject().QueryComponent<Transform>(); }
} // namespace renderer_detail

void Renderer::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kLayersChanged, &renderer_detail::OnLayersChanged, nullptr);
    GetGlobalCallbacks().beforeCleanupEngine.Register(&renderer_detail::AllowIdentityTransformDestruction);
    // The renderer's animation bindings (21, 22, 26) join the animation module whenever one is
    // published, now or later.
    AddAnimationBindingRegistration(&InitializeRendererAnimationBindings);
    renderer_detail::HierarchySystem();
    RendererKindUpdateTable& table = GetRendererKindUpdateTable();
    // Skinned and trail renderers register data functions of their own: the defaults would skip
    // their main-thread work before the bounds, whenever this class initialises after theirs.
    for (uint32_t kind = kRendererMesh; kind <= kRendererBillboard; ++kind)
        if (kind != kRendererSkinnedMesh && kind != kRendererTrail)
            table.RegisterKind(kind, &UpdateRendererTransforms, &MakeDefaultRendererBatchData, &MakeDefaultRendererSingleData, &ReleaseDefaultRendererData);
    RendererBoundsServices services;
    services.rendererType = Renderer::GetTypeStatic();
    services.getWorldAABB = &renderer_detail::WorldBoundsOf;
    services.getTransformInfo = &renderer_detail::TransformInfoOf;
    services.getTransform = &renderer_detail::TransformOf;
    SetRendererBoundsServices(services);
}

void Renderer::PostInitializeClass()
{
    using namespace renderer_detail;
    // An engine started again in this process whose objects were never destroyed still holds
    // the previous one: it goes, so exactly one serves the renderers.
    if (GameObject* previous = IdentityGameObject())
    {
        previous->SetHideFlags(kIdentityShutdownHideFlags);
        DestroyObjectHighLevel(previous, true);
    }
    GameObject* go = CreateGameObjectWithHideFlags("InternalIdentityTransform", false, kHideFlagsNone, "Transform", nullptr);
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return;
    // In no scene: a scene load or unload never takes it, and no scene lists it among its roots.
    transform->LeaveSceneRoots();
    go->SetHideFlags(kIdentityHideFlags);
    s_IdentityTransformID = transform->GetInstanceID();
}

void Renderer::CleanupClass()
{
    renderer_detail::s_IdentityTransformID = 0;
    GetGlobalCallbacks().beforeCleanupEngine.Unregister(&renderer_detail::AllowIdentityTransformDestruction);
    RemoveAnimationBindingRegistration(&InitializeRendererAnimationBindings);
    CleanupRendererAnimationBindings();
    SetRendererBoundsServices(RendererBoundsServices());
}

void RegisterRendererClasses()
{
    RegisterObjectClass<Renderer>("Renderer", Renderer::kClassID,
                                  ObjectClassOptions{ .isAbstract = true,
                                                      .initializeClass = &Renderer::InitializeClass,
                                                      .postInitializeClass = &Renderer::PostInitializeClass,
                                                      .cleanupClass = &Renderer::CleanupClass });
}
