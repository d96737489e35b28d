// NavMeshBuildManager: the background navigation builds in flight. Once per frame it completes
// the finished ones: their tiles replace tiles of the target NavMeshData and of every surface
// loaded from it. Nothing here starts a build: a builder puts operations into the list. Main
// thread; a build's job touches its own build data only, through its fence.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Navigation/NavMeshBuildSettings.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/Threads/JobTypes.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <atomic>

class JobQueue;
class NavMeshManager;

// What the build gathered for one tile: the builder's shared object (allocated under the
// navigation label), one reference of which the build data holds until it is freed.
struct NavMeshBuildSourceResult
{
    ThreadSharedObject* shared = nullptr;
};

// What a build produced: the settings it used, the tiles it removes and the ones it brings.
struct NavMeshBuildData
{
    NavMeshBuildData() : removedTiles(kMemAI), newTiles(kMemAI), sourceResults(kMemAI) {}
    NavMeshBuildSettings settings;
    JobFence fence;
    dynamic_array<int32_t> removedTiles;
    dynamic_array<NavMeshTileData> newTiles;
    dynamic_array<NavMeshBuildSourceResult> sourceResults;
    std::atomic<bool> cancel{ false };
};

class NavMeshBuildOperation : public AsyncOperation
{
public:
    NavMeshBuildOperation(NavMeshData* target, NavMeshBuildData* build, const AABB& bounds) : m_Target(target), m_Build(build), m_Bounds(bounds) {}
    ~NavMeshBuildOperation() override;

    bool IsDone() const override { return m_Done.load(std::memory_order_acquire); }
    // The builder's signal that the build finished (any thread).
    void MarkDone() { m_Done.store(true, std::memory_order_release); }

    NavMeshData* GetTarget() const { return m_Target; }
    NavMeshBuildData* GetBuild() const { return m_Build; }

private:
    friend class NavMeshBuildManager;
    void FreeBuildData();

    NavMeshData* m_Target;
    NavMeshBuildData* m_Build;
    AABB m_Bounds;
    std::atomic<bool> m_Done{ false };
};

class NavMeshBuildManager
{
public:
    explicit NavMeshBuildManager(NavMeshManager& manager) : m_Manager(manager), m_Operations(kMemAI) {}
    virtual ~NavMeshBuildManager();
    NavMeshBuildManager(const NavMeshBuildManager&) = delete;
    NavMeshBuildManager& operator=(const NavMeshBuildManager&) = delete;

    // Takes one reference of the operation.
    void AddOperation(NavMeshBuildOperation* operation);
    // Completes the finished operations in the order they started.
    void Update();
    // Cancels the operations that build into data; they complete later without integration.
    void Purge(const NavMeshData* data);
    size_t GetOperationCount() const { return m_Operations.size(); }

private:
    void Integrate(NavMeshBuildOperation& operation);

    NavMeshManager& m_Manager;
    JobQueue* m_WorkerQueue = nullptr;
    dynamic_array<NavMeshBuildOperation*> m_Operations;
};
