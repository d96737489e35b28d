/*
 * Carries finished navigation builds into the live data and releases them. Update takes done
 * operations off the list, integrates those that still have a target and build data, frees the
 * build data, then runs the completion callback. Purge detaches operations from a target, so they
 * still complete but change nothing. The build data is shared with a job, so its fence is
 * completed before the results are read or freed.
 */
#include "Runtime/Navigation/NavMeshBuildManager.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/JobSystem.h"

NavMeshBuildOperation::~NavMeshBuildOperation()
{
    FreeBuildData();
}

void NavMeshBuildOperation::FreeBuildData()
{
    // Update frees the data before the destructor does, so a second call must do nothing.
    if (m_Build == nullptr)
        return;
    CompleteJobFence(m_Build->fence);
    for (NavMeshBuildSourceResult& result : m_Build->sourceResults)
        if (result.shared != nullptr)
        {
            result.shared->Release(kMemAI);
            result.shared = nullptr;
        }
    ORVEX_DELETE(m_Build, kMemAI);
    m_Build = nullptr;
}

NavMeshBuildManager::~NavMeshBuildManager()
{
    if (m_WorkerQueue != nullptr)
    {
        // Jobs still queued are dropped, not run: the queue's stop-at-once mode.
        m_WorkerQueue->Shutdown(1);
        ORVEX_DELETE(m_WorkerQueue, kMemAI);
    }
    for (NavMeshBuildOperation* operation : m_Operations)
        operation->Release();
}

void NavMeshBuildManager::AddOperation(NavMeshBuildOperation* operation)
{
    // No reference is added: the caller's passes to the list, and Update or the destructor
    // releases it.
    m_Operations.push_back(operation);
}

void NavMeshBuildManager::Update()
{
    dynamic_array<NavMeshBuildOperation*> finished(kMemTempAlloc);
    size_t kept = 0;
    // Compacts the list in place, keeping its order, before any callback runs; a callback may
    // therefore add operations without disturbing this loop.
    for (NavMeshBuildOperation* operation : m_Operations)
    {
        if (operation->IsDone())
            finished.push_back(operation);
        else
            m_Operations[kept++] = operation;
    }
    m_Operations.resize_uninitialized(kept);
    for (NavMeshBuildOperation* operation : finished)
    {
        if (operation->m_Target != nullptr && operation->m_Build != nullptr)
            Integrate(*operation);
        // The callback already sees a null GetBuild().
        operation->FreeBuildData();
        operation->InvokeCompletionCallback();
        operation->Release();
    }
}

void NavMeshBuildManager::Integrate(NavMeshBuildOperation& operation)
{
    NavMeshBuildData& build = *operation.m_Build;
    CompleteJobFence(build.fence);
    // The data's tile list changes below, which carve jobs may be reading.
    if (NavMeshCarving* carving = m_Manager.GetCarving())
        carving->ApplyResults();
    // A build without tile changes also leaves the target's bounds and settings as they were.
    if (build.removedTiles.empty() && build.newTiles.empty())
        return;
    NavMeshData& target = *operation.m_Target;
    dynamic_array<int32_t> surfaces(kMemTempAlloc);
    m_Manager.GetSurfacesOfData(surfaces, &target);
    // Surfaces drop the old tiles before UpdateTiles changes the data's list, and take the new
    // ones only once added is filled.
    for (int32_t surfaceID : surfaces)
        m_Manager.RemoveTiles(surfaceID, build.removedTiles);
    dynamic_array<int32_t> added(kMemTempAlloc);
    target.UpdateTiles(build.removedTiles, build.newTiles, added);
    target.m_SourceBounds = operation.m_Bounds;
    target.m_NavMeshBuildSettings = build.settings;
    for (int32_t surfaceID : surfaces)
        m_Manager.UpdateSurfaceTiles(surfaceID, build.settings, added);
}

void NavMeshBuildManager::Purge(const NavMeshData* data)
{
    for (NavMeshBuildOperation* operation : m_Operations)
    {
        if (operation->m_Target != data || data == nullptr)
            continue;
        if (operation->m_Build != nullptr)
        {
            // Set before the wait, so that a job checking the flag can stop early.
            operation->m_Build->cancel.store(true, std::memory_order_release);
            CompleteJobFence(operation->m_Build->fence);
        }
        operation->m_Target = nullptr;
    }
}
