/*
 * Drives a manager and its build manager with small fixture data and checks what is left behind:
 * surfaces, scene entries, tile references and the mesh itself. Most tests make a manager of their
 * own, while the one on destroyed data needs the process-wide one. The build tests hand over
 * operations already marked done, so a single Update call integrates or drops them with no builder
 * at work. The allocation test swaps the object allocator and puts it back within each case.
 */
#include "Runtime/Navigation/NavMeshManager.h"

#include "Runtime/Navigation/NavMeshBuildManager.h"

#include "Runtime/Navigation/Testing/NavMeshDataFixture.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace navtest;

TEST(NavMeshManager, ScenesSharingOneDataShareOneSurface)
{
    DataFixture data;
    NavMeshManager manager;
    manager.AddSceneData(1, data.data);
    manager.AddSceneData(2, data.data);
    manager.AddSceneData(3, nullptr); // a scene without navigation data adds nothing
    ASSERT_EQ(1u, manager.GetSurfaces().size());
    // Two entries for three calls: the null data of scene 3 leaves no entry, while the shared data
    // gets one per scene and a single surface.
    ASSERT_EQ(2u, manager.GetSceneData().size());
    const int32_t surface = manager.GetSurfaces()[0].surfaceID;
    EXPECT_NE(0, surface);
    EXPECT_EQ(surface, manager.GetSceneData()[1].surfaceID);

    // Merging moves the entries; the surface stays while any scene uses it.
    manager.OnScenesMerged(1, 5);
    EXPECT_EQ(5, manager.GetSceneData()[0].scene);
    // Scene 5 now holds the entry that came from scene 1. Scene 2 still names the same data, so
    // only the entry goes.
    manager.OnSceneUnloaded(5);
    EXPECT_EQ(1u, manager.GetSurfaces().size());
    EXPECT_NE(nullptr, manager.GetNavMesh());
    // The last user leaves. With no surface, link, agent or obstacle registered here, the mesh
    // goes as well.
    manager.OnSceneUnloaded(2);
    EXPECT_TRUE(manager.GetSurfaces().empty());
    EXPECT_TRUE(manager.GetSceneData().empty());
    EXPECT_EQ(nullptr, manager.GetNavMesh()); // nothing else uses it
}

TEST(NavMeshManager, AWrongFormatTileFailsTheWholeSurface)
{
    DataFixture data(2, 15);
    NavMeshManager manager;
    LogCapture log;
    manager.AddSceneData(1, data.data);
    EXPECT_EQ(1u, log.Count("Loading NavMesh failed - wrong format. Please rebake the NavMesh."));
    ASSERT_EQ(1u, manager.GetSceneData().size());
    // The entry of a failed load is kept with surface ID 0, so the scene still lists its data
    // although no surface exists.
    EXPECT_EQ(0, manager.GetSceneData()[0].surfaceID);
    EXPECT_TRUE(manager.GetSurfaces().empty());
    EXPECT_EQ(nullptr, manager.GetNavMesh());

    // A later tile failing (zeros of a size no header matches) takes the earlier ones out again.
    DataFixture mixed(2);
    // Tile 0 stays valid, so the load gets past it and fails at index 1, the number the message
    // reports.
    mixed.data->m_NavMeshTiles[1].m_MeshData.resize_initialized(80, uint8_t(0));
    LogCapture second;
    EXPECT_EQ(0, manager.LoadData(mixed.data));
    ASSERT_EQ(1u, second.Entries().size());
    EXPECT_EQ("Loading NavMesh tile #1 failed. Error code: 80000000", second.Entries()[0].message);
    // The mesh made for this load must not outlive its failure either.
    EXPECT_EQ(nullptr, manager.GetNavMesh());
}

TEST(NavMeshManager, DestroyingLoadedDataRemovesItsSurfacesAndScenesFirst)
{
    EnsureObjectModel();
    // The data's destruction has to reach the manager without a call from the test, so the manager
    // must be the one GetNavMeshManager returns. One that was already running is left in place at
    // the end.
    const bool running = GetNavMeshManager() != nullptr;
    CreateNavMeshManager();
    NavMeshManager& manager = *GetNavMeshManager();
    {
        DataFixture data;
        DataFixture other;
        manager.AddSceneData(1, data.data);
        manager.AddSceneData(2, other.data);
        ASSERT_EQ(2u, manager.GetSurfaces().size());
        Object::DestroyAndFree(data.data);
        // The object is freed by now; clearing the pointer keeps the fixture from touching it
        // again at the end of the scope.
        data.data = nullptr;
        ASSERT_EQ(1u, manager.GetSurfaces().size());
        EXPECT_EQ(other.data, manager.GetSurfaces()[0].data);
        ASSERT_EQ(1u, manager.GetSceneData().size());
        EXPECT_EQ(2, manager.GetSceneData()[0].scene);
    }
    // The second fixture has ended with its scope, and its surface went with its data.
    EXPECT_TRUE(manager.GetSurfaces().empty());
    if (!running)
        DestroyNavMeshManager();
}

TEST(NavMeshManager, TileOperations)
{
    DataFixture data(3);
    NavMeshManager manager;
    const int32_t surface = manager.LoadData(data.data);
    ASSERT_NE(0, surface);

    dynamic_array<TileBounds> bounds(kMemTempAlloc);
    manager.GetTileBounds(bounds);
    ASSERT_EQ(3u, bounds.size());
    // The tiles lie in a row and are 10 wide, so the one with index 2 starts at x = 20.
    EXPECT_EQ(Vector3f(20, -0.5f, 0), bounds[2].boundsMin);
    EXPECT_EQ(2, bounds[2].tileIndex);
    EXPECT_EQ(surface, bounds[2].surfaceID);
    EXPECT_EQ(nullptr, manager.GetTileData(surface + 1, 0));
    // Valid indices are 0 to 2; the first one past the end gives null, just like the unknown
    // surface ID above.
    EXPECT_EQ(nullptr, manager.GetTileData(surface, 3));

    // Restoring a tile that holds its baked blob changes nothing: the same reference.
    const PolygonRef before = manager.GetSurfaces()[0].tileRefs[1];
    manager.RestoreTile(surface, 1);
    EXPECT_EQ(before, manager.GetSurfaces()[0].tileRefs[1]);
    manager.RemoveTile(surface, 1);
    // Removal zeroes the reference but keeps the slot, so the array stays parallel to the data's
    // tile list and RestoreTile can fill the same index again.
    EXPECT_EQ(0u, manager.GetSurfaces()[0].tileRefs[1]);
    EXPECT_EQ(nullptr, manager.GetNavMesh()->GetTileByRef(before));
    manager.RestoreTile(surface, 1);
    EXPECT_TRUE(HoldsBakedTile(manager, surface, 1));

    // A rebuilt tile list: tile 1 gone, one tile added; the survivors keep their references.
    const PolygonRef first = manager.GetSurfaces()[0].tileRefs[0], last = manager.GetSurfaces()[0].tileRefs[2];
    dynamic_array<int32_t> removed(kMemTempAlloc), added(kMemTempAlloc);
    removed.push_back(1);
    dynamic_array<NavMeshTileData> fresh(kMemTempAlloc);
    const std::vector<unsigned char> blob = WriteTile(MakeGridTile(5, 0, 10.0f, 1, 0.0f, false));
    fresh.push_back().m_MeshData.assign(blob.begin(), blob.end());
    // As a finished build integrates: the mesh lets go of the removed tiles before the data frees
    // their blobs.
    manager.RemoveTiles(surface, removed);
    // Fills added with the indices the fresh tiles received. Old tiles 0, 1, 2 become 0, 1
    // (formerly 2) and the new tile at 2, so added holds 2.
    data.data->UpdateTiles(removed, fresh, added);
    NavMeshBuildSettings settings = data.data->m_NavMeshBuildSettings;
    settings.agentRadius = 0.3f;
    // Brings the references in line with the new list: the zeroed slot drops out, last moves from
    // index 2 to 1, and the added tile is installed at 2. The changed radius reaches the mesh only
    // through the settings passed here.
    manager.UpdateSurfaceTiles(surface, settings, added);
    const NavMeshManager::LoadedSurface& s = manager.GetSurfaces()[0];
    ASSERT_EQ(3u, s.tileRefs.size());
    EXPECT_EQ(first, s.tileRefs[0]);
    EXPECT_EQ(last, s.tileRefs[1]);
    EXPECT_TRUE(HoldsBakedTile(manager, surface, 2));
    EXPECT_FLOAT_EQ(0.3f, manager.GetNavMesh()->GetSurface(surface)->settings.agentRadius);
}

TEST(NavMeshManager, QueryExtentsFallBackToTheDataLoadedLast)
{
    DataFixture data;
    data.data->m_NavMeshBuildSettings.agentRadius = 0.25f;
    NavMeshManager manager;
    // Nothing is loaded yet, so the built-in fallback answers.
    EXPECT_EQ(Vector3f(0.5f, 0.4f, 0.5f), manager.GetQueryExtents(-1));
    manager.LoadData(data.data);
    LogCapture log;
    // The fallback now follows the loaded data: its radius 0.25 gives x and z. An ID of -1 asks
    // for the fallback on purpose and logs nothing.
    EXPECT_EQ(Vector3f(0.25f, 0.4f, 0.25f), manager.GetQueryExtents(-1));
    EXPECT_TRUE(log.Entries().empty());
    // An unknown type gets the same extents but is reported once.
    EXPECT_EQ(Vector3f(0.25f, 0.4f, 0.25f), manager.GetQueryExtents(7));
    EXPECT_EQ(1u, log.Count("NavMeshBuildSettings for agent type ID: 7 wasn't found"));
}

namespace navbuild_tests
{
// An operation as a builder would leave it: finished, with a removed tile and a new one.
NavMeshBuildOperation* FinishedBuild(NavMeshData* target, int* completions)
{
    // The build data passes to the operation below, which frees it on completion or when the
    // operation itself goes.
    NavMeshBuildData* build = ORVEX_NEW(NavMeshBuildData, kMemAI)();
    build->settings = target->m_NavMeshBuildSettings;
    build->settings.agentRadius = 0.3f;
    build->removedTiles.push_back(1);
    const std::vector<unsigned char> blob = WriteTile(MakeGridTile(7, 0, 10.0f, 1, 0.0f, false));
    build->newTiles.push_back().m_MeshData.assign(blob.begin(), blob.end());
    // Tile 7 is 10 wide and covers x from 70 to 80, hence the centre 75 and the half size 5.
    NavMeshBuildOperation* operation = new NavMeshBuildOperation(target, build, AABB(Vector3f(75, 0, 5), Vector3f(5, 1, 5)));
    // No object to resume: the clean-up alone runs on completion, which is what is counted.
    operation->SetCompletionCallback([](Object*, void*) { return int32_t(0); }, nullptr, completions, [](void* count) { ++*static_cast<int*>(count); });
    // Marked done before it is added, so the next Update finds it ready to complete.
    operation->MarkDone();
    return operation;
}
}

TEST(NavMeshBuildManager, FinishedBuildsReplaceTilesOfTheDataAndItsSurfaces)
{
    DataFixture data(3);
    NavMeshManager manager;
    const int32_t surface = manager.LoadData(data.data);
    ASSERT_NE(0, surface);
    // Index 2 now, index 1 after the build has taken tile 1 out; the reference itself must survive
    // the shift.
    const PolygonRef kept = manager.GetSurfaces()[0].tileRefs[2];
    int completions = 0;
    NavMeshBuildManager& builds = *manager.GetBuildManager();
    // The list takes over the reference the operation was created with, so there is no Release
    // here.
    builds.AddOperation(navbuild_tests::FinishedBuild(data.data, &completions));
    builds.Update();
    EXPECT_EQ(0u, builds.GetOperationCount());
    EXPECT_EQ(1, completions);
    ASSERT_EQ(3u, data.data->m_NavMeshTiles.size());
    EXPECT_FLOAT_EQ(0.3f, data.data->m_NavMeshBuildSettings.agentRadius);
    // The bounds given to the operation become the data's source bounds on integration.
    EXPECT_EQ(Vector3f(75, 0, 5), data.data->m_SourceBounds.m_Center);
    const NavMeshManager::LoadedSurface& s = manager.GetSurfaces()[0];
    ASSERT_EQ(3u, s.tileRefs.size());
    EXPECT_EQ(kept, s.tileRefs[1]);
    EXPECT_TRUE(HoldsBakedTile(manager, surface, 2));
    EXPECT_EQ(7, manager.GetNavMesh()->GetTileByRef(s.tileRefs[2])->header->x);
    EXPECT_FLOAT_EQ(0.3f, manager.GetNavMesh()->GetSurface(surface)->settings.agentRadius);
}

TEST(NavMeshBuildManager, PurgedDataCancelsItsBuildsWhichCompleteWithoutIntegration)
{
    DataFixture data(3);
    NavMeshManager manager;
    manager.LoadData(data.data);
    int completions = 0;
    NavMeshBuildOperation* operation = navbuild_tests::FinishedBuild(data.data, &completions);
    // Update lets go of the list's reference, and the operation is still examined after that. The
    // Release at the end pairs with this.
    operation->Retain();
    manager.GetBuildManager()->AddOperation(operation);
    manager.PurgeData(data.data);
    // The purge only flags the build and clears its target; the operation stays in the list until
    // the next Update.
    EXPECT_TRUE(operation->GetBuild()->cancel.load());
    EXPECT_EQ(nullptr, operation->GetTarget());
    manager.GetBuildManager()->Update();
    // A cancelled build still runs its clean-up, once, so whatever waits on it can be let go.
    EXPECT_EQ(1, completions);
    EXPECT_EQ(3u, data.data->m_NavMeshTiles.size());
    // The tile count alone would not tell, since integration takes one tile out and puts one in,
    // which is three again. The radius still at 0.5 instead of 0.3 shows that nothing was
    // integrated.
    EXPECT_EQ(0.5f, data.data->m_NavMeshBuildSettings.agentRadius);
    EXPECT_EQ(nullptr, operation->GetBuild());
    operation->Release();
}

TEST(NavMeshBuildManager, FreedBuildsLetGoOfTheSourcesTheirTilesShare)
{
    // A build completed, one cancelled by a purge of its data, and one still in the list when
    // the manager goes: each lets go of the reference its build data holds.
    enum End
    {
        kCompleted,
        kPurged,
        kManagerGone,
    };
    for (const End end : { kCompleted, kPurged, kManagerGone })
    {
        SCOPED_TRACE(int(end));
        DataFixture data(3);
        std::unique_ptr<NavMeshManager> manager = std::make_unique<NavMeshManager>();
        manager->LoadData(data.data);
        int completions = 0;
        ThreadSharedObject* shared = ORVEX_NEW(ThreadSharedObject, kMemAI)();
        shared->Retain(); // the test's own, to look at the count afterwards
        NavMeshBuildOperation* operation = navbuild_tests::FinishedBuild(data.data, &completions);
        // The reference from creation now belongs to the build data. With the test's own the count
        // is 2, and it must drop to 1 in all three endings.
        operation->GetBuild()->sourceResults.push_back(NavMeshBuildSourceResult{ shared });
        manager->GetBuildManager()->AddOperation(operation);
        if (end == kPurged)
            manager->PurgeData(data.data);
        // Destroys the manager while the finished operation is still waiting in its list.
        if (end == kManagerGone)
            manager.reset();
        else
            manager->GetBuildManager()->Update();
        EXPECT_EQ(1, shared->GetRefCount());
        // Freeing the manager releases the operation without completing it, so the clean-up count
        // stays 0 in that case.
        EXPECT_EQ(end == kManagerGone ? 0 : 1, completions);
        shared->Release(kMemAI);
    }
}

namespace
{
int s_AllocationsLeft = 0;
void* FailAfterCount(size_t size, size_t alignment)
{
    // The value is tested before it is lowered: with 1 left, the first call succeeds and the
    // second finds 0 and gives null, as do the calls after it.
    if (s_AllocationsLeft-- <= 0)
        return nullptr;
    return AllocateMemory(size, alignment, kMemAI, 0, __FILE__, __LINE__);
}
} // namespace

// No memory for the mesh, its query or its height query: the reason is logged, no mesh is left,
// and the next creation (with memory again) succeeds.
TEST(NavMeshManager, AMeshThatCannotBeAllocatedLogsWhichPartFailed)
{
    struct Case
    {
        int allocationsBeforeFailure;
        const char* message;
    };
    // The number selects the victim, because creation allocates the mesh first, then the query,
    // then the height query.
    const Case cases[] = {
        { 0, "Creating NavMesh failed: 'Out of memory'" },
        { 1, "Creating NavMesh failed: 'Query allocation'" },
        { 2, "Creating NavMesh failed: 'Height query allocation'" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        NavMeshManager manager;
        s_AllocationsLeft = c.allocationsBeforeFailure;
        SetNavMeshObjectAllocator(&FailAfterCount);
        {
            LogCapture log;
            EXPECT_FALSE(manager.CreateMesh());
            EXPECT_EQ(1u, log.Count(c.message));
        }
        EXPECT_EQ(nullptr, manager.GetNavMesh());
        // Must come before the retry, which would otherwise run into the used-up count again, and
        // before later tests allocate.
        SetNavMeshObjectAllocator(nullptr);
        // The same manager tries again, which shows that the failed attempt left nothing in the
        // way.
        EXPECT_TRUE(manager.CreateMesh());
        EXPECT_NE(nullptr, manager.GetNavMesh());
    }
}
