#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StackTemporary.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Renderers/BlendShapeAnimationBinding.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRendererManager.h"
#include "Runtime/Meshes/Renderers/Skinning.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Threads/JobBatchDispatcher.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTreeEditing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

ORVEX_DEFINE_OBJECT_CLASS(SkinnedMeshRenderer)

namespace skinnedmeshrenderer_detail
{
// Weights at or below this leave their blend shape out.
constexpr float kMinBlendShapeWeight = 0.0001f;
// Matrix temporaries up to this many live on the stack.
constexpr uint32_t kStackMatrices = 31;
// The animator's class: the animation library sits above this one, so the renderer finds the
// component by its registered class.
constexpr int32_t kAnimatorClassID = 95;

// Temporary matrices: on the stack for small counts, else from the temporary allocator.
struct MatrixScratch
{
    // Aligned as an animator's matrices must be.
    alignas(16) Matrix4x4f local[kStackMatrices];
    dynamic_array<Matrix4x4f> heap{ kMemTempAlloc };
    Matrix4x4f* data = local;
    explicit MatrixScratch(uint32_t count)
    {
        if (count > kStackMatrices)
        {
            heap.resize_uninitialized(count);
            data = heap.data();
        }
    }
};
} // namespace skinnedmeshrenderer_detail

using namespace skinnedmeshrenderer_detail;

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererSkinnedMesh), m_Bones(label), m_BlendShapeWeights(label), m_MeshUser(this), m_AnimatorBoneIndices(label)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // An animator job may still be writing matrices for this renderer.
    CompleteJobFence(m_AnimatorFence);
}

namespace skinnedmeshrenderer_detail
{
// A cloth frame under way may still write into this renderer's vertices: it ends first.
void EndClothFrameOf(const SkinnedMeshRenderer& renderer)
{
    if (renderer.GetCloth() != nullptr)
        if (ClothModule* cloth = GetClothModule())
            cloth->EndClothFrame();
}
} // namespace skinnedmeshrenderer_detail

void SkinnedMeshRenderer::CleanupBeforeDestroy()
{
    skinnedmeshrenderer_detail::EndClothFrameOf(*this);
    ReleasePreparedJob();
    // The animator's event list must not keep calling a renderer that is gone.
    UnbindAnimator();
    m_MeshUser.Unlink();
    EndPendingSkinWrite();
    if (m_PoseBuffer != nullptr && m_PoseDevice != nullptr && m_PoseDevice == GetMainGfxDevice())
        m_PoseDevice->DeleteSkinPoseBuffer(m_PoseBuffer);
    m_PoseBuffer = nullptr;
    m_PoseDevice = nullptr;
    ReleaseOutputs();
    Renderer::CleanupBeforeDestroy();
}

void SkinnedMeshRenderer::ResetToDefaults()
{
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_SkinnedMotionVectors = true;
    m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    MarkHierarchyCacheDirty();
}

void SkinnedMeshRenderer::MarkHierarchyCacheDirty()
{
    if (m_ManagerIndex >= 0)
        if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
            manager->MarkDirty(m_ManagerIndex);
}

void SkinnedMeshRenderer::SetStoredAABB(const AABB& bounds)
{
    m_AABB = bounds;
    m_DirtyAABB = false;
    if (m_ManagerIndex >= 0)
        GetSkinnedMeshRendererManager()->UpdateCachedBounds(m_ManagerIndex, m_AABB);
    MarkTransformDirtyIfInScene();
}

void SkinnedMeshRenderer::SetQuality(int32_t quality)
{
    const int32_t sanitized = SanitizeQuality(quality);
    if (sanitized != m_Quality)
        MarkHierarchyCacheDirty();
    m_Quality = sanitized;
}

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality");
    // Another count from the file would reach the kernels as a count none of them has.
    m_Quality = SanitizeQuality(m_Quality);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen");
    transfer.Transfer(m_SkinnedMotionVectors, "m_SkinnedMotionVectors");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", kHideInEditorMask);
    transfer.Align();
}

template void SkinnedMeshRenderer::Transfer(transfer::SafeRead&);
template void SkinnedMeshRenderer::Transfer(transfer::RemapPPtr&);
template void SkinnedMeshRenderer::Transfer(transfer::StreamedWrite&);
template void SkinnedMeshRenderer::Transfer(transfer::StreamedRead&);
template void SkinnedMeshRenderer::Transfer(transfer::TypeTree&);
template void SkinnedMeshRenderer::Transfer(transfer::StreamedReadSwapped&);

void SkinnedMeshRenderer::AwakeAfterLoad(int32_t awakeMode)
{
    GfxDevice* device = GetMainGfxDevice();
    if (m_PoseBuffer == nullptr && device != nullptr)
    {
        m_PoseBuffer = device->CreateSkinPoseBuffer();
        m_PoseDevice = m_PoseBuffer != nullptr ? device : nullptr;
    }
    Renderer::AwakeAfterLoad(awakeMode);
    UpdateCachedMesh();
    if (m_ManagerIndex >= 0)
    {
        GetSkinnedMeshRendererManager()->MarkDirty(m_ManagerIndex);
        GetSkinnedMeshRendererManager()->SetUpdateWhenOffscreen(m_ManagerIndex, m_UpdateWhenOffscreen);
        GetSkinnedMeshRendererManager()->RefreshTransformUpdate(m_ManagerIndex);
    }
    // A pending write may still target it (the buffers swap for motion vectors).
    EndPendingSkinWrite();
    DropOutput(m_PreviousOutput, m_OutputDevice != nullptr);
}

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh;
    const bool switched = mesh != m_CachedMesh;
    if (switched)
    {
        m_CachedMesh = mesh;
        m_MeshUser.Unlink();
        if (mesh != nullptr)
            mesh->GetObjectUsers().AddUser(m_MeshUser);
        MarkTransformDirtyIfInScene();
        MarkHierarchyCacheDirty();
    }
    m_BlendShapeCount = m_CachedMesh != nullptr ? static_cast<uint32_t>(m_CachedMesh->GetBlendShapeData().channels.size()) : 0u;
    // The skeleton indices were the old mesh's bones'; the next skinning binds again.
    UnbindAnimator();
    UpdateDirtyAABB();
    // Another mesh is a mesh change too: the cloth follows it now, not at the next frame.
    if (switched && m_ClothHandle != nullptr)
        RefreshClothAfterMeshChange();
}

void SkinnedMeshRenderer::SetBones(const dynamic_array<PPtr<Transform>>& bones)
{
    m_Bones = bones;
    MarkHierarchyCacheDirty();
    // The stored bounds were the old bones'.
    m_DirtyAABB = true;
    UpdateDirtyAABB();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    if (update != m_UpdateWhenOffscreen)
        MarkHierarchyCacheDirty();
    m_UpdateWhenOffscreen = update;
    if (m_ManagerIndex >= 0)
        GetSkinnedMeshRendererManager()->SetUpdateWhenOffscreen(m_ManagerIndex, update);
}

void SkinnedMeshRenderer::SetRootBone(Transform* root)
{
    m_RootBone = root;
    MarkHierarchyCacheDirty();
    if (m_ManagerIndex >= 0)
        GetSkinnedMeshRendererManager()->RefreshTransformUpdate(m_ManagerIndex);
    // The stored bounds lie in the old root's space.
    m_DirtyAABB = true;
    UpdateDirtyAABB();
}

Transform* SkinnedMeshRenderer::GetActualRootBone() const
{
    if (Transform* root = m_RootBone)
        return root;
    return GetTransformPtr();
}

int32_t SkinnedMeshRenderer::GetBonesPerVertex() const
{
    if (m_Quality != 0)
        return m_Quality;
    if (const QualitySettings* quality = GetQualitySettingsIfExists())
        return quality->GetCurrent().blendWeights;
    return QualitySetting().blendWeights;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(uint32_t index) const
{
    return index < std::min<uint32_t>(static_cast<uint32_t>(m_BlendShapeWeights.size()), m_BlendShapeCount) ? m_BlendShapeWeights[index] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(uint32_t index, float value)
{
    if (index >= m_BlendShapeCount)
    {
        ErrorString(FormatString("Array index (%d) is out of bounds (size=%d)", static_cast<int>(index), static_cast<int>(m_BlendShapeCount)).c_str());
        return;
    }
    if (index >= m_BlendShapeWeights.size())
        m_BlendShapeWeights.resize_initialized(m_BlendShapeCount, 0.0f);
    m_BlendShapeWeights[index] = value;
}

// ---- Animator binding --------------------------------------------------------------------------

namespace skinnedmeshrenderer_detail
{
// The animator on the transform's game object or the nearest above it.
Component* FindAnimatorInParents(const Transform* transform)
{
    const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByClassID(kAnimatorClassID);
    if (type == nullptr)
        return nullptr;
    for (const Transform* t = transform; t != nullptr; t = t->GetParent())
        if (const GameObject* go = t->GetGameObjectPtr())
            if (Component* animator = go->FindComponentOfType(type))
                return animator;
    return nullptr;
}

void WaitForAnimatorWork(Component& animator)
{
    if (VudaravAnimation* module = GetVudaravAnimation())
        if (JobFence* fence = module->GetAnimatorJobFence(animator))
            SyncFence(*fence);
}
} // namespace skinnedmeshrenderer_detail

bool SkinnedMeshRenderer::IsAnimatorDriven() const { return m_Bones.empty() && m_CachedMesh != nullptr && !m_CachedMesh->GetBindPoses().empty(); }

void SkinnedMeshRenderer::BindAnimator()
{
    UnbindAnimator();
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return;
    const dynamic_array<uint32_t>& hashes = mesh->GetBoneNameHashes();
    if (hashes.size() != mesh->GetBindPoses().size())
    {
        ErrorStringObject("Bones do not match bindpose.", mesh->GetInstanceID());
        return;
    }
    Transform* own = GetTransformPtr();
    Component* animator = FindAnimatorInParents(own);
    VudaravAnimation* module = GetVudaravAnimation();
    if (animator == nullptr || module == nullptr)
        return;
    WaitForAnimatorWork(*animator);
    uint32_t rootIndex = 0;
    if (animator->GetGameObjectPtr() != GetGameObjectPtr())
    {
        uint32_t rootHash = mesh->GetRootBoneNameHash();
        if (rootHash == 0)
        {
            // The path from the animator down to this renderer, as the skeleton names its nodes.
            const Transform* top = animator->GetGameObjectPtr() != nullptr ? animator->GetGameObjectPtr()->FindTransform() : nullptr;
            const core::string path = own != nullptr ? GetPathName(*own, top) : core::string();
            rootHash = CRC32End(CRC32Update(CRC32Begin(), path.c_str(), path.size()));
        }
        if (rootHash == 0 || !module->MapRootToSkeleton(*animator, rootHash, rootIndex))
            return;
    }
    m_AnimatorBoneIndices.resize_uninitialized(hashes.size());
    if (!module->MapBonesToSkeleton(*animator, hashes.data(), static_cast<uint32_t>(hashes.size()), m_AnimatorBoneIndices.data()))
        m_AnimatorBoneIndices.clear();
    m_AnimatorRootIndex = rootIndex;
    m_Animator = animator;
    Object::AddEvent(animator, &OnAnimatorEvent, this);
}

void SkinnedMeshRenderer::UnbindAnimator()
{
    if (m_Animator == nullptr && m_AnimatorBoneIndices.empty() && !m_AnimatorFence.HasFence())
        return;
    if (m_Animator != nullptr)
    {
        Object::RemoveEvent(m_Animator, &OnAnimatorEvent, this);
        WaitForAnimatorWork(*m_Animator);
    }
    CompleteJobFence(m_AnimatorFence);
    m_AnimatorBoneIndices.clear();
    m_AnimatorRootIndex = 0;
    m_Animator = nullptr;
    MarkHierarchyCacheDirty();
}

void SkinnedMeshRenderer::OnAnimatorEvent(void* userData, Object* animator, int32_t kind)
{
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(userData);
    // An animator destroyed without clearing its bindings first must not stay bound either.
    if ((kind == kAnimatorNotificationClearBindings || kind == kObjectEventDestroy) && renderer->m_Animator == animator)
        renderer->UnbindAnimator();
}

AnimatorSkinRequest* SkinnedMeshRenderer::RequestAnimatorSkinning(Matrix4x4f* out, uint32_t count, bool withMeshData, bool plainBoneMatrices,
                                                                  bool onDemand)
{
    if (m_Animator == nullptr)
        BindAnimator();
    VudaravAnimation* module = GetVudaravAnimation();
    if (m_Animator == nullptr || m_AnimatorBoneIndices.empty() || count > m_AnimatorBoneIndices.size() || module == nullptr ||
        GetSkinnedPoseProvider() == nullptr)
        return nullptr;
    AnimatorSkinRequest* request = AllocateAnimatorSkinRequest(m_AnimatorBoneIndices.data(), count, onDemand ? kMemTempJobAlloc : kMemDefault);
    request->animator = m_Animator;
    request->rootIndex = m_AnimatorRootIndex;
    request->plainBoneMatrices = plainBoneMatrices;
    request->onDemand = onDemand;
    if (withMeshData && m_CachedMesh != nullptr)
        request->sharedMeshData = m_CachedMesh->AcquireSharedMeshData();
    SetSkinMatricesOutput(*request, out);
    return request;
}

bool SkinnedMeshRenderer::ScheduleAnimatorSkinning(SkinJob& job, JobBatchDispatcher* jobGroup)
{
    AnimatorSkinRequest* request = RequestAnimatorSkinning(job.skinMatrices, job.boneCount, true, false, true);
    if (request == nullptr)
        return false;
    VudaravAnimation* module = GetVudaravAnimation();
    JobFence* animatorFence = module->GetAnimatorJobFence(*m_Animator);
    const JobFence after = animatorFence != nullptr ? *animatorFence : JobFence();
    m_AnimatorFence = ScheduleAnimatorSkinRequest(request, GetSkinnedPoseProvider(), after, jobGroup);
    job.dependency = m_AnimatorFence;
    // Later waits on the animator (its next evaluation, its unbinding) cover these matrices.
    if (animatorFence != nullptr)
        *animatorFence = m_AnimatorFence;
    return true;
}

void SkinnedMeshRenderer::Deactivate(int32_t operation)
{
    // Leaving the scene (OnRemovedFromScene) ends a cloth frame under way before anything else.
    Renderer::Deactivate(operation);
    UnbindAnimator();
}

// ---- Visibility and scene ----------------------------------------------------------------------

void SkinnedMeshRenderer::NotifyVisible()
{
    Renderer::NotifyVisible();
    m_NeedsSkinning = true;
    // Placed by a root bone or bounded by the bones, it may have moved while it was hidden.
    if (m_UpdateWhenOffscreen || HasRootBone())
        MarkTransformDirtyIfInScene();
    if (m_ManagerIndex >= 0)
        GetSkinnedMeshRendererManager()->SetVisible(m_ManagerIndex, true);
}

void SkinnedMeshRenderer::NotifyInvisible()
{
    Renderer::NotifyInvisible();
    if (m_ManagerIndex >= 0)
        GetSkinnedMeshRendererManager()->SetVisible(m_ManagerIndex, false);
}

void SkinnedMeshRenderer::OnAddedToScene()
{
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
    if (manager == nullptr || m_ManagerIndex >= 0)
        return;
    m_ManagerIndex = manager->AddRenderer(*this);
    manager->SetUpdateWhenOffscreen(m_ManagerIndex, m_UpdateWhenOffscreen);
    manager->RefreshTransformUpdate(m_ManagerIndex);
}

void SkinnedMeshRenderer::OnRemovedFromScene()
{
    skinnedmeshrenderer_detail::EndClothFrameOf(*this);
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->RemoveRenderer(m_ManagerIndex);
    m_ManagerIndex = -1;
}

void SkinnedMeshRenderer::SnapshotPreviousMatrix()
{
    Renderer::SnapshotPreviousMatrix();
    // Last frame's skinned vertices stay for the motion vectors.
    if (m_SkinnedMotionVectors)
        std::swap(m_CurrentOutput, m_PreviousOutput);
}

// ---- Matrices and bounds -----------------------------------------------------------------------

bool SkinnedMeshRenderer::CalculateBoneMatrices(const Matrix4x4f& relative, Matrix4x4f* out, uint32_t count) const
{
    if (IsAnimatorDriven())
    {
        if (count == 0)
            return false;
        // Main thread (the bounds and an on-demand update): binding changes only the animator
        // link, never what the matrices are computed from.
        SkinnedMeshRenderer& self = const_cast<SkinnedMeshRenderer&>(*this);
        AnimatorSkinRequest* request = self.RequestAnimatorSkinning(out, count, false, true, true);
        if (request == nullptr)
            return false;
        // The animator's own job writes the pose the module reads.
        if (VudaravAnimation* module = GetVudaravAnimation())
            if (JobFence* fence = module->GetAnimatorJobFence(*m_Animator))
                SyncFence(*fence);
        RunAnimatorSkinRequest(request, GetSkinnedPoseProvider());
        for (uint32_t b = 0; b < count; ++b)
            out[b] = relative * out[b];
        return true;
    }
    if (const SkinnedMeshRendererManager* manager = m_ManagerIndex >= 0 ? GetSkinnedMeshRendererManager() : nullptr)
        if (const SkinnedHierarchyCache* cache = manager->GetUsableCache(m_ManagerIndex))
        {
            if (count == 0 || cache->GetBoneCount() < count)
                return false;
            MatrixScratch entries(cache->GetTransformCount());
            cache->ComputeEntryMatrices(relative, entries.data);
            for (uint32_t b = 0; b < count; ++b)
                out[b] = entries.data[cache->boneToEntry[b]];
            return cache->hasBones;
        }
    if (count == 0 || m_Bones.size() < count)
        return false;
    bool any = false;
    for (uint32_t b = 0; b < count; ++b)
    {
        if (const Transform* bone = m_Bones[b])
        {
            out[b] = relative * bone->GetLocalToWorldMatrix();
            any = true;
        }
        else
            out[b] = relative; // a bone gone: identity before the relative matrix
    }
    return any;
}

bool SkinnedMeshRenderer::CalculateSkinMatrices(const Matrix4x4f& rootInverse, const Matrix4x4f* bindPoses, Matrix4x4f* out, uint32_t count) const
{
    if (!CalculateBoneMatrices(rootInverse, out, count))
        return false;
    if (bindPoses != nullptr)
        for (uint32_t b = 0; b < count; ++b)
            out[b] = out[b] * bindPoses[b];
    return true;
}

bool SkinnedMeshRenderer::CalculateBoundsFromBones(const Matrix4x4f* matrices, uint32_t count, AABB& out)
{
    if (m_CachedMesh == nullptr || !m_CachedMesh->VerifyBoneIndices(static_cast<int32_t>(count)))
        return false;
    const dynamic_array<MinMaxAABB>& boxes = m_CachedMesh->GetCachedBoneBounds();
    if (boxes.size() < count)
        return false;
    MinMaxAABB total;
    bool any = false;
    for (uint32_t b = 0; b < count; ++b)
    {
        const MinMaxAABB& box = boxes[b];
        if (IsEmptyBoneBox(box))
            continue;
        const AABB moved = TransformAABB(box.ToAABB(), matrices[b]);
        total.Encapsulate(moved.GetMin());
        total.Encapsulate(moved.GetMax());
        any = true;
    }
    if (!any)
        return false;
    out = total.ToAABB();
    return true;
}

void SkinnedMeshRenderer::UpdateDirtyAABB()
{
    if (RecomputeDirtyAABB())
        MarkTransformDirtyIfInScene();
}

bool SkinnedMeshRenderer::RecomputeDirtyAABB()
{
    if (!m_DirtyAABB)
        return false;
    // The mesh's bone caches fill lazily: on the main thread, never in the transform jobs, which
    // would race on a mesh that renderers share.
    const bool skinned = m_CachedMesh == nullptr || !m_CachedMesh->GetMeshData().m_Skin.empty();
    if (skinned)
    {
        const uint32_t count = m_CachedMesh != nullptr ? static_cast<uint32_t>(m_CachedMesh->GetBindPoses().size()) : 0u;
        AABB bounds;
        if (BoundsInRootSpaceFromBones(count, bounds))
        {
            m_AABB = bounds;
            m_DirtyAABB = false;
        }
        else
            m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    }
    else
    {
        m_AABB = m_CachedMesh->GetBounds();
        m_DirtyAABB = false;
    }
    if (m_ManagerIndex >= 0)
        GetSkinnedMeshRendererManager()->UpdateCachedBounds(m_ManagerIndex, m_AABB);
    return true;
}

bool SkinnedMeshRenderer::BoundsInRootSpaceFromBones(uint32_t count, AABB& out)
{
    Matrix4x4f toRoot;
    if (Transform* root = GetActualRootBone())
        toRoot = root->GetWorldToLocalMatrix();
    else
        toRoot.SetIdentity();
    MatrixScratch scratch(std::max(count, 1u));
    return CalculateBoneMatrices(toRoot, scratch.data, count) && CalculateBoundsFromBones(scratch.data, count, out);
}

void SkinnedMeshRenderer::ApplyTransformUpdate(const RendererUpdateData& data)
{
    // Bounds still dirty are worked out in here, on the main thread, unless the bones give them.
    ApplyTransformInfo(data, nullptr);
}

void SkinnedMeshRenderer::ApplyTransformUpdateFromCache(const SkinnedHierarchyCache& cache, const RendererUpdateData& data)
{
    ApplyTransformInfo(data, &cache);
}

void SkinnedMeshRenderer::ApplyTransformInfo(const RendererUpdateData& data, const SkinnedHierarchyCache* cache)
{
    // With a cache the root is found by its place in the hierarchy, and what the renderer's mesh
    // and settings say is read from the cache: no object lookup and no mesh read on a job thread.
    const Transform* root = cache != nullptr ? cache->hierarchy->transforms[cache->rootIndex] : GetActualRootBone();
    Matrix4x4f world, full;
    world.SetIdentity();
    full.SetIdentity();
    Vector3f position(0, 0, 0);
    Quaternionf rotation(0, 0, 0, 1);
    if (root != nullptr)
    {
        root->GetPositionAndRotation(position, rotation);
        world.SetTranslationRotation(position, rotation);
        full = root->GetLocalToWorldMatrix();
    }
    // A cloth's vertices carry the root's scale whether or not the mesh has bones.
    const bool skinned =
        cache != nullptr ? cache->skinned : m_Cloth != nullptr || m_CachedMesh == nullptr || !m_CachedMesh->GetMeshData().m_Skin.empty();
    const bool multiBone = cache != nullptr ? cache->multiBone : GetBonesPerVertex() != 1;
    const AABB& stored = cache != nullptr ? cache->aabb : m_AABB;
    if (!skinned)
        world = full; // a blend-shape-only mesh keeps its root's scale in the world matrix
    // m_AABB lies in the root's full local space; the world matrix may lack the scale.
    Matrix4x4f scalePart;
    Matrix4x4f worldInverse;
    if (skinned && Matrix4x4f::InvertFull(world, worldInverse))
        scalePart = worldInverse * full;
    else
        scalePart.SetIdentity();
    // Updated off screen: the bounds follow the bones every frame, from the cached hierarchy
    // (its copies of the mesh's bone boxes: the mesh fills its own lazily, on the main thread),
    // or without a cache (main thread only) from the bones' transforms and the mesh's boxes.
    AABB boneWorldBounds;
    bool followBones = false;
    if (m_UpdateWhenOffscreen && skinned && m_Cloth == nullptr)
    {
        if (cache != nullptr)
        {
            if (cache->useBoneBounds)
            {
                MatrixScratch entries(cache->GetTransformCount());
                cache->ComputeEntryMatrices(Matrix4x4f::identity, entries.data);
                followBones = cache->ComputeBoneBounds(entries.data, boneWorldBounds);
            }
        }
        else if (m_CachedMesh != nullptr)
        {
            const uint32_t count = static_cast<uint32_t>(m_CachedMesh->GetBindPoses().size());
            MatrixScratch bones(std::max(count, 1u));
            followBones = CalculateBoneMatrices(Matrix4x4f::identity, bones.data, count) && CalculateBoundsFromBones(bones.data, count, boneWorldBounds);
        }
    }
    // The stored bounds are worked out again only when the bones did not give this frame's
    // (and only on the main thread: the mesh fills its bone boxes lazily).
    if (!followBones && cache == nullptr)
        RecomputeDirtyAABB();
    if (followBones)
        m_RendererData.localAABB = InverseTransformAABBByPose(boneWorldBounds, position, rotation);
    else
        m_RendererData.localAABB = TransformAABB(stored, scalePart);
    // Moving on to a new frame keeps the last frame's skinned vertices for the motion vectors;
    // this frame's skinning writes into the other buffer. A first refresh swaps as well: what
    // was skinned before it is the pose the renderer was first drawn in, as its previous matrix
    // is its current one.
    if (ApplyWorldMatrix(world, data.frame) && m_SkinnedMotionVectors)
        std::swap(m_CurrentOutput, m_PreviousOutput);
    if (followBones)
        m_RendererData.worldAABB = boneWorldBounds;
    else
        m_RendererData.worldAABB = TransformAABB(stored, full); // straight from the root's space, not via the box without scale
    // The type follows the root's scale class, not the matrix drawn with: skinned vertices carry
    // the root's mirror while the world matrix has none, and the device must still turn the
    // winding around for them. A scaled root drawn through its full matrix keeps its whole class.
    const uint32_t scaleClass = root != nullptr ? root->GetWorldScaleKind() : 0u;
    m_RendererData.transformType = skinned || scaleClass == 0 ? (scaleClass & kScaleKindOddNegative) : scaleClass;
    // The skinned vertices carry the root's scale, and blended bones need not stay orthogonal.
    if (multiBone)
        m_RendererData.transformType |= 2u;
    StoreNodeBounds(data);
}

// ---- Skinning ----------------------------------------------------------------------------------

void SkinnedMeshRenderer::SetCloth(Component* cloth, Orvex::Cloth* handle)
{
    m_ClothHandle = cloth != nullptr ? handle : nullptr;
    if (m_Cloth == cloth)
        return;
    m_Cloth = cloth;
    MarkHierarchyCacheDirty();
    // The stored bounds may be the last cloth's: they are worked out anew (the next upload of a
    // cloth's results stores its own).
    m_DirtyAABB = true;
    if (cloth == nullptr)
        m_HasClothTransformCache = false;
    // Where the mesh is skinned changes with the cloth: the next frame prepares it again.
    m_NeedsSkinning = true;
}

void SkinnedMeshRenderer::FillClothTransformCache()
{
    Transform* root = GetActualRootBone();
    if (root == nullptr)
    {
        m_HasClothTransformCache = false;
        return;
    }
    SkinnedClothTransformCache& cache = m_ClothTransformCache;
    cache.worldToLocalNoScale = root->GetWorldToLocalMatrixNoScale();
    cache.worldScale = root->GetWorldScaleMatrix();
    root->GetPositionAndRotation(cache.position, cache.rotation);
    cache.lossyScale = root->GetLossyScale();
    m_HasClothTransformCache = true;
}

void SkinnedMeshRenderer::ReleasePreparedJob()
{
    if (m_PreparedJob != nullptr)
        ReleaseSkinJob(m_PreparedJob);
    m_PreparedJob = nullptr;
    m_Prepared = false;
}

uint32_t SkinnedMeshRenderer::ActiveBlendShapeCount() const
{
    // Trailing weights too small to matter do not count.
    uint32_t shapes = std::min<uint32_t>(m_BlendShapeCount, static_cast<uint32_t>(m_BlendShapeWeights.size()));
    while (shapes > 0 && m_BlendShapeWeights[shapes - 1] <= kMinBlendShapeWeight)
        --shapes;
    return shapes;
}

bool SkinnedMeshRenderer::PrepareClothSkinning()
{
    ReleasePreparedJob();
    // A new frame: its stream is not skinned until its job has run.
    m_ClothSkinnedThisFrame = false;
    FillClothTransformCache();
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return false;
    // A job for every bind pose and the active blend shapes; the skin matrices go into it now,
    // from the bones of the renderer's own (an animator's come with the frame's preparation).
    const uint32_t bindPoses = static_cast<uint32_t>(mesh->GetBindPoses().size());
    SkinJob* job = AllocateSkinJob(bindPoses, ActiveBlendShapeCount());
    const bool ownBones = bindPoses > 0 && !mesh->GetMeshData().m_Skin.empty() && !m_Bones.empty() &&
                          mesh->VerifyBoneIndices(static_cast<int32_t>(bindPoses));
    if (ownBones)
    {
        Matrix4x4f rootInverse;
        rootInverse.SetIdentity();
        if (m_HasClothTransformCache)
            rootInverse = m_ClothTransformCache.worldToLocalNoScale;
        if (!CalculateSkinMatrices(rootInverse, mesh->GetBindPoses().data(), job->skinMatrices, bindPoses))
        {
            ReleaseSkinJob(job);
            return false;
        }
    }
    m_PreparedJob = job;
    m_Prepared = true;
    m_PreparedWithMatrices = ownBones;
    return true;
}

SkinJob* SkinnedMeshRenderer::PrepareClothFrameJob(JobBatchDispatcher* jobGroup)
{
    // The cloth path's preparation: into the CPU output, no output buffer (the upload makes it),
    // the prepared job taken over. Without a device the stream is still skinned and simulated.
    if (!m_Prepared)
        return nullptr;
    SkinJob* job = PrepareSkin(kPrepareNoOutputBuffer | kPrepareIntoCpuOutput, jobGroup);
    if (job != nullptr)
        job->sharedMeshData = m_CachedMesh->AcquireSharedMeshData();
    return job;
}

SkinnedMeshRenderer::ClothVertexStream SkinnedMeshRenderer::ClothStreamOf(const SkinJob& job)
{
    ClothVertexStream stream;
    stream.positions = m_ClothVertices.data();
    stream.normals = job.hasNormals ? m_ClothVertices.data() + job.normalOffset : nullptr;
    stream.tangents = job.hasTangents ? m_ClothVertices.data() + job.tangentOffset : nullptr;
    stream.stride = int32_t(job.destinationStride);
    return stream;
}

SkinnedMeshRenderer::ClothVertexStream SkinnedMeshRenderer::SkinClothNow()
{
    ClothVertexStream stream;
    SkinJob* job = PrepareClothFrameJob();
    ReleasePreparedJob(); // the root record stays until the results are uploaded
    if (job == nullptr)
        return stream;
    if (ExecuteSkinJob(*job))
    {
        stream = ClothStreamOf(*job);
        m_ClothSkinnedThisFrame = true;
    }
    ReleaseSkinJob(job);
    return stream;
}

void SkinnedMeshRenderer::SkinAllWithCloth(std::vector<SkinnedMeshRenderer*>* handled)
{
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
    if (manager == nullptr)
        return;
    std::vector<SkinnedMeshRenderer*> renderers;
    manager->CollectRenderersToSkin(renderers);
    // The renderers the cloth path prepared this frame, each skin job taken from its renderer.
    struct ClothSkin
    {
        SkinnedMeshRenderer* renderer;
        SkinJob* job;
        bool skinned;
    };
    std::vector<ClothSkin> skins;
    {
        // The animators' matrices jobs of the batch in one group, closed once all are prepared.
        std::optional<JobBatchDispatcher> group;
        if (HasJobQueue())
            group.emplace();
        for (SkinnedMeshRenderer* r : renderers)
        {
            if (r->m_Cloth == nullptr || !r->m_Prepared)
                continue;
            SkinJob* job = r->PrepareClothFrameJob(group ? &*group : nullptr);
            r->ReleasePreparedJob();
            if (job != nullptr)
                skins.push_back(ClothSkin{ r, job, false });
        }
        if (group)
            group->KickJobs();
    }
    if (skins.empty())
        return;
    // One job each, run as one group the main thread waits for before the hand-over.
    std::vector<JobDescriptor> jobs(skins.size());
    for (size_t i = 0; i < skins.size(); ++i)
    {
        jobs[i].function = [](void* data) {
            ClothSkin& skin = *static_cast<ClothSkin*>(data);
            skin.skinned = ExecuteSkinJob(*skin.job);
        };
        jobs[i].userData = &skins[i];
    }
    JobFence fence;
    ScheduleDifferentJobsConcurrent(fence, jobs.data(), int(jobs.size()));
    CompleteJobFence(fence);
    ClothModule* module = GetClothModule();
    for (ClothSkin& skin : skins)
    {
        SkinnedMeshRenderer& r = *skin.renderer;
        r.m_ClothSkinnedThisFrame = skin.skinned;
        if (skin.skinned && module != nullptr && r.m_ClothHandle != nullptr)
        {
            const ClothVertexStream stream = r.ClothStreamOf(*skin.job);
            module->SetSkinnedVertices(*r.m_ClothHandle, stream.positions, stream.normals, stream.tangents, stream.stride, false);
        }
        ReleaseSkinJob(skin.job);
        if (handled != nullptr)
            handled->push_back(&r);
    }
}

namespace skinnedmeshrenderer_detail
{
SkinnedMeshRenderer::ClothBoundsQuery g_ClothBoundsQuery = nullptr;
} // namespace skinnedmeshrenderer_detail

void SkinnedMeshRenderer::SetClothBoundsQuery(ClothBoundsQuery query) { g_ClothBoundsQuery = query; }
SkinnedMeshRenderer::ClothBoundsQuery SkinnedMeshRenderer::GetClothBoundsQuery() { return g_ClothBoundsQuery; }

void SkinnedMeshRenderer::UploadClothResults(SkinnedMeshRenderer* const* renderers, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        renderers[i]->UploadClothResult();
}

void SkinnedMeshRenderer::UploadClothResult()
{
    // Prepared but never skinned this frame (or its preparation or skin job failed): nothing
    // to upload and no bounds from the cloth; the stream may be an earlier frame's.
    ReleasePreparedJob();
    const bool skinned = m_ClothSkinnedThisFrame;
    m_ClothSkinnedThisFrame = false;
    if (!skinned)
    {
        m_HasClothTransformCache = false;
        return;
    }
    if (m_CachedMesh != nullptr && !m_ClothVertices.empty() && MakeOutputBuffer(false) &&
        m_CurrentOutput->GetBuffer()->m_Desc.size == m_ClothVertices.size())
    {
        // The output is a fresh one when a node still draws from the current (MakeOutputBuffer):
        // the copy never changes what an earlier node draws.
        EndPendingSkinWrite();
        GfxBuffer* buffer = m_CurrentOutput->GetBuffer();
        if (void* mapped = m_OutputDevice->BeginBufferWrite(buffer, 0, m_ClothVertices.size()))
        {
            std::memcpy(mapped, m_ClothVertices.data(), m_ClothVertices.size());
            m_OutputDevice->EndBufferWrite(buffer, m_ClothVertices.size());
        }
    }
    AABB clothWorldBounds;
    if (m_HasClothTransformCache && m_ClothHandle != nullptr && g_ClothBoundsQuery != nullptr && g_ClothBoundsQuery(*m_ClothHandle, clothWorldBounds))
    {
        // Into the root's local space, as the stored bounds are kept: first the root's position
        // and rotation out, then its scale (the lossy scale of the frame's root values; a zero
        // axis keeps its extent as it is).
        AABB local = InverseTransformAABBByPose(clothWorldBounds, m_ClothTransformCache.position, m_ClothTransformCache.rotation);
        for (int k = 0; k < 3; ++k)
        {
            const float scale = std::fabs(m_ClothTransformCache.lossyScale[k]);
            if (scale > 0.0f)
            {
                local.m_Center[k] /= m_ClothTransformCache.lossyScale[k];
                local.m_Extent[k] /= scale;
            }
        }
        // Stored, no longer dirty, the manager's copy refreshed and the bounds updated (out of
        // the scene too: a bounds query must not answer from before the frame).
        SetStoredAABB(local);
        MarkTransformDirty();
    }
    m_HasClothTransformCache = false;
}

bool SkinnedMeshRenderer::CanSkinOnGpu() const
{
    const PlayerSettings* settings = FindPlayerSettings();
    return m_PoseBuffer != nullptr && m_PoseDevice == GetMainGfxDevice() && settings != nullptr && settings->gpuSkinning &&
           GetGraphicsCapabilities().gl.hasGPUSkinning;
}

bool SkinnedMeshRenderer::MakeOutputBuffer(bool forGpu)
{
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr || m_CachedMesh == nullptr)
        return false;
    const VertexStreamInfo& stream = m_CachedMesh->GetMeshData().m_VertexData.GetStream(0);
    BufferDesc desc;
    desc.size = static_cast<uint32_t>(stream.stride) * m_CachedMesh->GetVertexCount();
    desc.target = kGfxBufferTargetVertex;
    if (forGpu)
        desc.updateMode = kGfxBufferModeGPUWritten;
    else
    {
        const RendererKind kind = device->GetRenderer();
        const bool streamed = (kind == kRendererOpenGLES20 || kind == kRendererOpenGLES3x || kind == kRendererOpenGLCore) &&
                              GetGraphicsCapabilities().gl.hasMapBufferRange;
        desc.updateMode = streamed ? kGfxBufferModeStreamed : kGfxBufferModeDynamic;
    }
    const GfxBuffer* current = GetCurrentOutput();
    // Kept only while no node holds it besides the renderer: skinning into a buffer a node still
    // draws from would change what that node shows.
    if (current != nullptr && m_OutputDevice == device && m_CurrentOutput->GetRefCount() == 1 && current->m_Desc.size == desc.size &&
        current->m_Desc.target == desc.target && current->m_Desc.updateMode == desc.updateMode && current->m_Desc.flags == 0)
        return true;
    EndPendingSkinWrite();
    DropOutput(m_CurrentOutput, m_OutputDevice != nullptr);
    if (GfxBuffer* made = device->CreateBuffer(desc, nullptr, 0))
        m_CurrentOutput = ORVEX_NEW(SharedGfxBuffer, kMemGeometry)(*device, made);
    m_OutputDevice = device;
    return m_CurrentOutput != nullptr;
}

void SkinnedMeshRenderer::DropOutput(SharedGfxBuffer*& output, bool deviceAlive)
{
    if (output == nullptr)
        return;
    // A device that is gone took its buffers with it: only the holder is freed.
    if (!deviceAlive)
        output->ForgetBuffer();
    output->Release();
    output = nullptr;
}

void SkinnedMeshRenderer::ReleaseOutputs()
{
    EndPendingSkinWrite();
    const bool deviceAlive = m_OutputDevice != nullptr && m_OutputDevice == GetMainGfxDevice();
    DropOutput(m_CurrentOutput, deviceAlive);
    DropOutput(m_PreviousOutput, deviceAlive);
    m_OutputDevice = nullptr;
}

void SkinnedMeshRenderer::EndPendingSkinWrite()
{
    if (m_AsyncWriteHandle == 0)
        return;
    if (m_OutputDevice != nullptr)
        m_OutputDevice->EndAsyncBufferWrite(m_AsyncWriteHandle);
    m_AsyncWriteHandle = 0;
}

SkinJob* SkinnedMeshRenderer::PrepareSkin(uint32_t flags, JobBatchDispatcher* jobGroup)
{
    SkinJob* job = PrepareSkinJob(flags, jobGroup);
    // A renderer that could not be skinned is not drawn from an older output: its node fill
    // tries again and, failing, leaves it out of the frame.
    m_NeedsSkinning = job == nullptr;
    return job;
}

namespace skinnedmeshrenderer_detail
{
// The job's source: the active blend shapes' weights and the mesh's first vertex stream, which
// the skinning reads and writes at the same stride.
void SetSkinJobSource(SkinJob& job, Mesh& mesh, const float* weights, uint32_t shapes)
{
    if (shapes > 0)
    {
        std::copy(weights, weights + shapes, GetSkinJobWeightStorage(job));
        job.blendShapeData = &mesh.GetBlendShapeData();
    }
    const VertexData& vertices = mesh.GetMeshData().m_VertexData;
    const VertexStreamInfo& stream = vertices.GetStream(0);
    job.source = vertices.GetDataPtr() + stream.offset;
    job.sourceStride = job.destinationStride = stream.stride;
}

// The normals and tangents the CPU skinning carries along, when they are in the first stream.
void SetSkinJobChannels(SkinJob& job, const VertexData& vertices)
{
    const ChannelInfo& normal = vertices.GetChannel(kShaderChannelNormal);
    const ChannelInfo& tangent = vertices.GetChannel(kShaderChannelTangent);
    job.hasNormals = normal.IsValid() && normal.stream == 0;
    job.hasTangents = tangent.IsValid() && tangent.stream == 0;
    job.normalOffset = normal.offset;
    job.tangentOffset = tangent.offset;
}
} // namespace skinnedmeshrenderer_detail

SkinJob* SkinnedMeshRenderer::PrepareSkinJob(uint32_t flags, JobBatchDispatcher* jobGroup)
{
    UpdateDirtyAABB();
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetVertexCount() == 0)
        return nullptr;
    const SharedMeshData& data = mesh->GetMeshData();
    const uint32_t shapes = ActiveBlendShapeCount();
    uint32_t bones = static_cast<uint32_t>(mesh->GetBindPoses().size());
    if (bones > 0 && !mesh->VerifyBoneIndices(static_cast<int32_t>(bones)))
    {
        ErrorStringObject("Bone influences do not match bones.", GetInstanceID());
        return nullptr;
    }
    // Without bones of its own the matrices come from the animator's skeleton, bound first.
    bool fromAnimator = false;
    if (bones > 0 && !data.m_Skin.empty() && m_Bones.empty())
    {
        if (m_Animator == nullptr)
            BindAnimator();
        fromAnimator = !m_AnimatorBoneIndices.empty();
    }
    if (bones == 0 || data.m_Skin.empty() || (m_Bones.empty() && !fromAnimator))
        bones = 0;
    const int32_t bonesPerVertex = GetBonesPerVertex();
    if (bones > 0 && !IsSupportedBonesPerVertex(bonesPerVertex))
    {
        ErrorStringObject(FormatString("Skinning with %d bones per vertex is not supported: use 1, 2 or 4.", static_cast<int>(bonesPerVertex)).c_str(),
                          GetInstanceID());
        return nullptr;
    }
    // A cloth takes the skinned vertices from the processor's output.
    const bool onGpu = (flags & kPrepareAllowGpu) != 0 && bones > 0 && shapes == 0 && m_Cloth == nullptr && CanSkinOnGpu();

    // The job the cloth path prepared earlier in the frame, when there is one: made for every
    // bind pose and these blend shapes, its matrices already in when the bones are the renderer's.
    SkinJob* job = nullptr;
    bool matricesIn = false;
    if (m_Prepared && m_PreparedJob != nullptr)
    {
        job = m_PreparedJob;
        matricesIn = m_PreparedWithMatrices;
        m_PreparedJob = nullptr;
        m_Prepared = false;
    }
    else
        job = AllocateSkinJob(bones, shapes);
    job->boneCount = bones;
    job->blendShapeCount = shapes;
    job->vertexCount = mesh->GetVertexCount();
    job->onGpu = onGpu;
    if (bones > 0)
    {
        job->bonesPerVertex = bonesPerVertex;
        job->boneInfluences = mesh->GetBoneWeights(bonesPerVertex);
        bool ready = job->boneInfluences != nullptr;
        if (ready && fromAnimator)
            ready = ScheduleAnimatorSkinning(*job, jobGroup);
        else if (ready && !matricesIn)
        {
            Matrix4x4f rootInverse;
            rootInverse.SetIdentity();
            if (const Transform* root = GetActualRootBone())
            {
                Vector3f position;
                Quaternionf rotation;
                root->GetPositionAndRotation(position, rotation);
                rootInverse.SetTranslationRotationInverse(position, rotation);
            }
            ready = CalculateSkinMatrices(rootInverse, mesh->GetBindPoses().data(), job->skinMatrices, bones);
        }
        if (!ready)
        {
            ReleaseSkinJob(job);
            return nullptr;
        }
    }
    else if (m_Cloth != nullptr)
    {
        // A cloth reads its vertices with the root's world scale applied; bones already apply it.
        if (const SkinnedClothTransformCache* cache = GetClothTransformCache())
            job->skinMatrices[0] = Matrix4x4f(cache->worldScale);
        else if (const Transform* root = GetActualRootBone())
            job->skinMatrices[0] = Matrix4x4f(root->GetWorldScaleMatrix());
        else
            job->skinMatrices[0].SetIdentity();
    }
    else
        job->skinMatrices = nullptr;
    skinnedmeshrenderer_detail::SetSkinJobSource(*job, *mesh, m_BlendShapeWeights.data(), shapes);
    const VertexData& vertices = data.m_VertexData;
    if ((flags & kPrepareNoOutputBuffer) == 0 && !MakeOutputBuffer(onGpu))
    {
        ReleaseSkinJob(job);
        return nullptr;
    }
    if (onGpu)
    {
        job->gpuBoneInfluences = mesh->GetBoneInfluenceBuffer(bonesPerVertex);
        return job;
    }
    skinnedmeshrenderer_detail::SetSkinJobChannels(*job, vertices);
    // The CPU output (the cloth's stream) is the destination: the device's write is not.
    if ((flags & kPrepareIntoCpuOutput) != 0)
    {
        m_ClothVertices.resize_uninitialized(size_t(job->vertexCount) * job->destinationStride);
        job->destination = m_ClothVertices.data();
    }
    return job;
}

SkinJob* SkinnedMeshRenderer::PrepareSkinForBake(const Matrix4x4f& rootMatrix)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetVertexCount() == 0)
        return nullptr;
    const SharedMeshData& data = mesh->GetMeshData();
    const dynamic_array<Matrix4x4f>& bindPoses = mesh->GetBindPoses();
    const uint32_t bones = data.m_Skin.empty() ? 0u : static_cast<uint32_t>(bindPoses.size());
    const int32_t bonesPerVertex = GetBonesPerVertex();
    if (bones > 0 && !mesh->VerifyBoneIndices(static_cast<int32_t>(bones)))
    {
        ErrorStringObject("Bone influences do not match bones.", GetInstanceID());
        return nullptr;
    }
    // The baker reads every vertex's record: each must be there.
    if (bones > 0 && (data.m_Skin.size() < mesh->GetVertexCount() || !IsSupportedBonesPerVertex(bonesPerVertex)))
        return nullptr;
    const uint32_t shapes = ActiveBlendShapeCount();
    SkinJob* job = AllocateSkinJob(bones, shapes);
    job->boneCount = bones;
    job->blendShapeCount = shapes;
    job->vertexCount = mesh->GetVertexCount();
    job->onGpu = false;
    if (bones > 0)
    {
        job->bonesPerVertex = bonesPerVertex;
        job->boneInfluences = mesh->GetBoneWeights(bonesPerVertex);
        if (job->boneInfluences == nullptr || !CalculateSkinMatrices(rootMatrix, bindPoses.data(), job->skinMatrices, bones))
        {
            ReleaseSkinJob(job);
            return nullptr;
        }
    }
    else
        job->skinMatrices = nullptr;
    skinnedmeshrenderer_detail::SetSkinJobSource(*job, *mesh, m_BlendShapeWeights.data(), shapes);
    const VertexData& vertices = data.m_VertexData;
    skinnedmeshrenderer_detail::SetSkinJobChannels(*job, vertices);
    job->destination = nullptr;
    return job;
}

bool SkinnedMeshRenderer::SkinNow()
{
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr)
        return false;
    SkinJob* job = PrepareSkin(kPrepareAllowGpu);
    if (job == nullptr)
        return false;
    AsyncWriteRecord record;
    if (DispatchSkinJob(SkinDispatchTarget{ m_CachedMesh, m_PoseBuffer, GetCurrentOutput(), &m_AsyncWriteHandle }, job, true, *device, record))
        device->BeginAsyncBufferWrites(&RunSkinJob, &record, 1);
    return true;
}

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(bool withoutCloth, std::vector<SkinnedMeshRenderer*>* handled)
{
    if (!withoutCloth)
    {
        SkinAllWithCloth(handled);
        return;
    }
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
    GfxDevice* device = GetMainGfxDevice();
    if (manager == nullptr || device == nullptr)
        return;
    std::vector<SkinnedMeshRenderer*> renderers;
    manager->CollectRenderersToSkin(renderers);
    std::vector<std::pair<SkinnedMeshRenderer*, SkinJob*>> jobs;
    int lastGpu = -1;
    // The animators' matrices jobs of the batch in one group, closed once all are prepared.
    std::optional<JobBatchDispatcher> group;
    if (HasJobQueue())
        group.emplace();
    for (SkinnedMeshRenderer* r : renderers)
    {
        // Renderers with a cloth are skinned by the cloth path alone (when it lists them), into
        // the stream their cloth reads: never into an output here.
        if (r->m_Cloth != nullptr)
            continue;
        SkinJob* job = r->PrepareSkin(kPrepareAllowGpu, group ? &*group : nullptr);
        if (job == nullptr)
            continue;
        if (handled != nullptr)
            handled->push_back(r);
        if (job->onGpu)
            lastGpu = static_cast<int>(jobs.size());
        jobs.emplace_back(r, job);
    }
    if (group)
        group->KickJobs();
    // One record per CPU job at most: on the stack for a small batch.
    StackTemporary<AsyncWriteRecord, kStackAsyncWriteRecords> records(jobs.size(), 0, AsyncWriteRecord());
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        SkinnedMeshRenderer& r = *jobs[i].first;
        AsyncWriteRecord record;
        if (DispatchSkinJob(SkinDispatchTarget{ r.m_CachedMesh, r.m_PoseBuffer, r.GetCurrentOutput(), &r.m_AsyncWriteHandle }, jobs[i].second,
                            static_cast<int>(i) == lastGpu, *device, record))
            records.push_back(record);
    }
    if (records.size() != 0)
        device->BeginAsyncBufferWrites(&RunSkinJob, records.data(), static_cast<int>(records.size()));
}

void SkinnedMeshRenderer::UpdateAllForFrame()
{
    GfxDevice* device = GetMainGfxDevice();
    if (IsRenderingFrame() && device != nullptr && device->IsValidState())
        UpdateAllSkinnedMeshes();
}

int32_t SkinnedMeshRenderer::AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    if (m_CachedMesh == nullptr)
        return -1;
    if (m_CachedMesh->GetMeshFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty))
        m_CachedMesh->CreateDeviceBuffers();
    if ((m_NeedsSkinning || m_CurrentOutput == nullptr) && !SkinNow())
        return -1;
    EndPendingSkinWrite();
    SharedGfxBuffer* previous = m_SkinnedMotionVectors ? m_PreviousOutput : nullptr;
    const int32_t index = FillMeshRenderNode(*this, nodes, record, *m_CachedMesh, nullptr, GetInstanceID(), m_CurrentOutput, previous);
    if (index < 0)
        return index;
    // The motion-vector pass draws a node with last frame's positions through its special draw,
    // which binds them beside this frame's. Until a frame has been kept (the first frame drawn)
    // there are none to draw with.
    RenderNode& node = nodes[index];
    node.specialDrawCallback = &DrawMeshNodeWithPreviousPositions;
    if (previous != nullptr)
        node.data.flags |= kRendererHasLastPositionData;
    else
        node.data.flags &= ~uint32_t(kRendererHasLastPositionData);
    return index;
}

// ---- Class -------------------------------------------------------------------------------------

void SkinnedMeshRenderer::OnMeshModified(void* receiver, int32_t, MessageData&)
{
    SkinnedMeshRenderer* r = static_cast<SkinnedMeshRenderer*>(receiver);
    r->m_DirtyAABB = true;
    r->MarkHierarchyCacheDirty();
    r->UpdateCachedMesh();
    r->MarkTransformDirtyIfInScene();
    if (r->m_ClothHandle != nullptr)
        r->RefreshClothAfterMeshChange();
}

void SkinnedMeshRenderer::RefreshClothAfterMeshChange()
{
    ClothModule* module = GetClothModule();
    if (module == nullptr)
        return;
    // A frame under way reads and writes this renderer's stream: it ends first.
    module->EndClothFrame();
    module->RecreateIfMeshChanged(*m_ClothHandle, *this);
    if (m_ClothHandle == nullptr)
        return;
    // As a listed renderer: the root's values for the skinning and for the bounds, which follow
    // the new cloth now rather than at the next frame's end.
    if (!PrepareClothSkinning())
    {
        ClearClothTransformCache();
        return;
    }
    const ClothVertexStream stream = SkinClothNow();
    if (stream.positions != nullptr)
        module->SetSkinnedVertices(*m_ClothHandle, stream.positions, stream.normals, stream.tangents, stream.stride, true);
    UploadClothResult();
}

void SkinnedMeshRenderer::OnMeshDeleted(void* receiver, int32_t, MessageData&)
{
    SkinnedMeshRenderer* r = static_cast<SkinnedMeshRenderer*>(receiver);
    r->m_CachedMesh = nullptr;
    r->m_BlendShapeCount = 0;
    r->m_MeshUser.Unlink();
    r->MarkHierarchyCacheDirty();
}

void SkinnedMeshRenderer::InitializeClass()
{
    CreateSkinnedMeshRendererManager();
    RegisterSkinnedHierarchySystems();
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kDidModifyMesh, &OnMeshModified, nullptr);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kDidModifyMeshDelete, &OnMeshDeleted, Mesh::GetTypeStatic());
    // The manager's own handlers: renderers whose bones may have moved are refreshed every frame,
    // from their cached hierarchies in jobs, the rest on this thread.
    GetRendererKindUpdateTable().RegisterKind(kRendererSkinnedMesh, &SkinnedMeshRendererManager::ProcessChangedTransforms,
                                              &SkinnedMeshRendererManager::CreateJobData, &SkinnedMeshRendererManager::CreateSingleData,
                                              &SkinnedMeshRendererManager::FinishUpdate);
    GetRendererKindUpdateTable().SetPreCullHook(kRendererSkinnedMesh, &SkinnedMeshRendererManager::PrepareFrame);
    RegisterFieldRename("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterFieldRename("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    AddAnimationBindingRegistration(&InitializeBlendShapeBinding);
    GetPlayerLoopCallbacks()[kPlayerLoopSkinnedMeshUpdate] = &UpdateAllForFrame;
}

void SkinnedMeshRenderer::CleanupClass()
{
    GetPlayerLoopCallbacks()[kPlayerLoopSkinnedMeshUpdate] = nullptr;
    GetRendererKindUpdateTable().SetPreCullHook(kRendererSkinnedMesh, nullptr);
    CleanupBlendShapeBinding();
    DestroySkinnedMeshRendererManager();
}

void RegisterSkinnedMeshRendererClass()
{
    RegisterObjectClass<SkinnedMeshRenderer>(
        "SkinnedMeshRenderer", SkinnedMeshRenderer::kClassID,
        ObjectClassOptions{ .initializeClass = &SkinnedMeshRenderer::InitializeClass, .cleanupClass = &SkinnedMeshRenderer::CleanupClass });
}
