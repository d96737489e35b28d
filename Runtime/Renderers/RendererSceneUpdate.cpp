/*
 * Keeps the renderers' world data and scene bounds in step with their transforms. RegisterKind
 * fills a table entry, BindSystems gives it a change system in the current dispatch, and
 * EnableTracking makes a renderer's transform watch that system. ProcessTransformChanges then
 * sends the collected changes to the kind's update function; UpdateSingle calls the same function
 * directly for one renderer. All of this shares one table, whose frame counter is stamped on the
 * data records and decides which previous matrices catch up. Within a frame the counter advances
 * first, then come the pre-cull hooks, the batch and the probe volumes.
 */
#include "Runtime/Renderers/RendererSceneUpdate.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace rendererupdate_detail
{
// The change kind renderer systems watch beside position, rotation and scale: bounds and
// material changes of the renderer itself.
constexpr uint32_t kRendererChangeKinds = kTransformChangeAllKinds | (1u << kTransformChangeKindExtra);

// Null when the renderer has no game object or the object has no Transform; the callers here check
// for it.
Transform* TrackedTransform(Renderer& renderer)
{
    return renderer.GetGameObjectPtr() != nullptr ? renderer.GetGameObject().QueryComponent<Transform>() : nullptr;
}
} // namespace rendererupdate_detail

RendererKindUpdateTable& GetRendererKindUpdateTable()
{
    static RendererKindUpdateTable s_Table;
    return s_Table;
}

// Can be called repeatedly: entries that already have a system are passed over, and registered
// kinds left at -1, for want of a dispatch or after a failed registration, are tried again on the
// next call.
void RendererKindUpdateTable::BindSystems()
{
    using namespace rendererupdate_detail;
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch != m_Dispatch)
    {
        // A new dispatch knows none of the old systems.
        for (Entry& entry : m_Entries)
        {
            entry.system = -1;
            entry.owning = false;
        }
        m_Dispatch = dispatch;
        // The mask's bits are system numbers of the old dispatch and mean nothing in the new one.
        m_InterestMask = 0;
    }
    if (dispatch == nullptr)
        return;
    bool changed = false;
    for (uint32_t kind = 0; kind < kKindCount; ++kind)
    {
        Entry& entry = m_Entries[kind];
        if (entry.update == nullptr || entry.system != -1)
            continue;
        // makeSingle is left out of the comparison, since UpdateSingle takes it from the kind's
        // own entry. If kinds 0 and 3 have the same three other functions and 0 got system 5, then
        // 3 takes 5 too and does not own it.
        for (uint32_t other = 0; other < kKindCount && entry.system == -1; ++other)
        {
            const Entry& o = m_Entries[other];
            if (other != kind && o.system != -1 && o.update == entry.update && o.makeBatch == entry.makeBatch && o.release == entry.release)
                entry.system = o.system;
        }
        if (entry.system == -1)
        {
            entry.system = dispatch->RegisterChangeSystem(kRendererChangeKinds);
            entry.owning = entry.system != -1;
            changed = true;
        }
    }
    if (changed)
        m_InterestMask = dispatch->GetSystemsForKinds(1u << kTransformChangeKindExtra);
}

void RendererKindUpdateTable::RegisterKind(uint32_t kind, RendererTransformUpdateFunction update, RendererMakeBatchDataFunction makeBatch,
                                           RendererMakeSingleDataFunction makeSingle, RendererReleaseDataFunction release)
{
    if (kind >= kKindCount)
        return;
    Entry& entry = m_Entries[kind];
    if (entry.update == update && entry.makeBatch == makeBatch && entry.makeSingle == makeSingle && entry.release == release)
    {
        BindSystems();
        return;
    }
    // Without this handover ProcessTransformChanges, which serves owning entries, would skip the
    // shared system and the other kinds would no longer be updated.
    if (entry.owning)
    {
        // Kinds that shared this entry's system keep it: one of them owns it from now on.
        for (uint32_t other = 0; other < kKindCount; ++other)
            if (other != kind && m_Entries[other].system == entry.system)
            {
                m_Entries[other].owning = true;
                break;
            }
    }
    entry.update = update;
    entry.makeBatch = makeBatch;
    entry.makeSingle = makeSingle;
    entry.release = release;
    entry.system = -1;
    entry.owning = false;
    BindSystems();
}

// A null hook removes the earlier one; RegisterKind leaves the hook as it is.
void RendererKindUpdateTable::SetPreCullHook(uint32_t kind, RendererPreCullHook hook)
{
    if (kind < kKindCount)
        m_Entries[kind].preCull = hook;
}

void RendererKindUpdateTable::RunPreCullHooks(CullingScene& scene)
{
    for (const Entry& entry : m_Entries)
        if (entry.preCull != nullptr)
            entry.preCull(scene, m_CurrentFrame);
}

void RendererKindUpdateTable::ProcessTransformChanges(CullingScene& scene)
{
    BindSystems();
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
    {
        RendererUpdateData* data[kKindCount] = {};
        for (uint32_t kind = 0; kind < kKindCount; ++kind)
        {
            const Entry& entry = m_Entries[kind];
            // A shared system is dispatched once, through its owner, so its changes are not handed
            // out twice.
            if (!entry.owning || entry.makeBatch == nullptr)
                continue;
            data[kind] = entry.makeBatch(scene, kMemTempAlloc);
            data[kind]->frame = m_CurrentFrame;
            data[kind]->system = entry.system;
        }
        for (uint32_t kind = 0; kind < kKindCount; ++kind)
            if (data[kind] != nullptr)
                dispatch->DispatchChanges(m_Entries[kind].system, m_Entries[kind].update, data[kind], nullptr);
        for (uint32_t kind = 0; kind < kKindCount; ++kind)
            if (data[kind] != nullptr)
                m_Entries[kind].release(data[kind], kMemTempAlloc);
    }
    // Renderers updated last frame and not in this one have stopped: their previous matrix
    // catches up once, instead of every matrix being copied every frame.
    if (m_LastProcessedFrame < m_CurrentFrame)
    {
        // Comes after the dispatch, so renderers that moved again already carry the current frame.
        // With 7 last processed and 8 current, the renderers left at 7 catch up; a second batch in
        // frame 8 finds both counters at 8 and skips this.
        scene.SnapshotPreviousMatrices(m_LastProcessedFrame);
        m_LastProcessedFrame = m_CurrentFrame;
    }
}

void RendererKindUpdateTable::EnableTracking(Renderer& renderer)
{
    BindSystems();
    const int32_t system = GetSystem(renderer.GetRendererType());
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    Transform* transform = rendererupdate_detail::TrackedTransform(renderer);
    if (system < 0 || dispatch == nullptr || transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    dispatch->SetChangeSystemInterested(*access.hierarchy, access.index, system, true);
    // Marked as changed at once, so the next batch computes the renderer even if its transform
    // does not move. The system number is a bit position in a 32-bit mask and must stay below 32.
    const uint32_t bit = 1u << system;
    access.hierarchy->changedSystems[access.index] |= bit;
    access.hierarchy->changedSystemsAny |= bit;
    dispatch->QueueChangedHierarchy(*access.hierarchy);
}

void RendererKindUpdateTable::DisableTracking(Renderer& renderer)
{
    const int32_t system = GetSystem(renderer.GetRendererType());
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    Transform* transform = rendererupdate_detail::TrackedTransform(renderer);
    // A system number from an earlier dispatch could belong to another system in the current one;
    // this method does not call BindSystems, so it has to compare the dispatch itself.
    if (system < 0 || dispatch == nullptr || transform == nullptr || dispatch != m_Dispatch)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy != nullptr)
        dispatch->SetChangeSystemInterested(*access.hierarchy, access.index, system, false);
}

void RendererKindUpdateTable::MarkTransformDirty(Renderer& renderer)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    Transform* transform = rendererupdate_detail::TrackedTransform(renderer);
    if (dispatch == nullptr || transform == nullptr || dispatch != m_Dispatch)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    // Keeps the systems that watch the extra change kind and that this transform is registered
    // with: 0b0110 and 0b0011 leave 0b0010. With no bit left the hierarchy is not queued.
    const uint32_t bits = m_InterestMask & access.hierarchy->interestedSystems[access.index];
    if (bits == 0)
        return;
    access.hierarchy->changedSystems[access.index] |= bits;
    access.hierarchy->changedSystemsAny |= bits;
    dispatch->QueueChangedHierarchy(*access.hierarchy);
}

void RendererKindUpdateTable::UpdateSingle(Renderer& renderer, bool force)
{
    const uint32_t kind = renderer.GetRendererType();
    if (kind >= kKindCount || m_Entries[kind].makeSingle == nullptr)
        return;
    const Entry& entry = m_Entries[kind];
    Transform* transform = rendererupdate_detail::TrackedTransform(renderer);
    if (transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    // A watched transform with no pending change is taken as up to date. One that is not watched
    // has no record of its changes, so it is computed regardless.
    if (!force && entry.system >= 0 && m_Dispatch == GetTransformChangeDispatch())
    {
        const uint32_t bit = 1u << entry.system;
        if ((access.hierarchy->interestedSystems[access.index] & bit) != 0 && (access.hierarchy->changedSystems[access.index] & bit) == 0)
            return;
    }
    CullingScene& scene = GetRendererScene();
    RendererUpdateData* data = entry.makeSingle(scene, renderer, kMemTempAlloc);
    data->frame = m_CurrentFrame;
    data->system = entry.system;
    // A renderer outside the scene has no node bounds to write.
    if (!scene.Contains(renderer))
        data->nodeBounds = nullptr;
    // Runs on the calling thread as job 0 with one transform. This method does not clear the
    // pending bit, so the next batch can compute the renderer again.
    entry.update(data, 0, &access, 1);
    entry.release(data, kMemTempAlloc);
}

RendererUpdateData* MakeDefaultRendererBatchData(CullingScene& scene, MemLabelIdentifier label)
{
    RendererUpdateData* data = ORVEX_NEW(RendererUpdateData, label)();
    data->nodeBounds = scene.GetBounds();
    return data;
}

RendererUpdateData* MakeDefaultRendererSingleData(CullingScene& scene, Renderer&, MemLabelIdentifier label)
{
    return MakeDefaultRendererBatchData(scene, label);
}

void ReleaseDefaultRendererData(RendererUpdateData* data, MemLabelIdentifier label) { ORVEX_DELETE(data, label); }

void UpdateRendererTransforms(void* userData, unsigned, const TransformAccess* transforms, unsigned count)
{
    const RendererUpdateData& data = *static_cast<const RendererUpdateData*>(userData);
    const RendererKindUpdateTable& table = GetRendererKindUpdateTable();
    const RuntimeTypeInfo* rendererType = Renderer::GetTypeStatic();
    for (unsigned i = 0; i < count; ++i)
    {
        const TransformAccess& access = transforms[i];
        const Transform* transform = access.hierarchy != nullptr ? access.hierarchy->transforms[access.index] : nullptr;
        const GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (go == nullptr)
            continue;
        for (size_t c = 0; c < go->GetComponentCount(); ++c)
        {
            Component& component = go->GetComponentAtIndex(c);
            if (!component.IsDerivedFrom(rendererType))
                continue;
            Renderer& renderer = static_cast<Renderer&>(component);
            // Renderers of other systems are left to those systems' own dispatches, so their
            // batches do not write the same renderer. A system of -1 lets through all renderers on
            // the object.
            if (data.system >= 0 && table.GetSystem(renderer.GetRendererType()) != data.system)
                continue;
            renderer.ApplyTransformUpdate(data);
        }
    }
}

void UpdateRendererSceneTransforms()
{
    RendererKindUpdateTable& table = GetRendererKindUpdateTable();
    // Without a camera the frame number stands still: changes are still applied, but once that
    // frame has been processed no further previous matrices catch up.
    if (GetCameraManager().GetAllCamerasCount() > 0)
        table.AdvanceFrame();
    PrepareRendererSceneForCull();
}

void PrepareRendererSceneForCull()
{
    RendererKindUpdateTable& table = GetRendererKindUpdateTable();
    CullingScene& scene = GetRendererScene();
    // The hooks run first, so transform changes they make can still be part of the batch that
    // follows.
    table.RunPreCullHooks(scene);
    table.ProcessTransformChanges(scene);
    // The volumes' boxes follow their renderers' new bounds.
    if (LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager())
        volumes->Update();
}
