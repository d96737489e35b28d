/*
 * Runs carving through a real NavMeshManager and compares the loaded tiles with their baked form.
 * The shared fixture registers a fake obstacle before it loads a surface, so the load itself has
 * to carve. Later rounds are stepped by hand, and the scheduled tiles are read after Prepare, when
 * they show what will be rebuilt while the mesh is still unchanged. The last test builds its own
 * managers to show that registration order does not alter the carved bytes.
 */
#include "Runtime/Navigation/NavMeshCarving.h"

#include "Runtime/Navigation/NavMeshTileFormat.h"
#include "Runtime/Navigation/Testing/NavMeshDataFixture.h"
#include "Runtime/Navigation/Testing/NavMeshFixture.h"

#include <gtest/gtest.h>

using namespace navtest;

namespace navcarving_tests
{
struct FakeObstacle final : NavMeshCarvingObstacle
{
    explicit FakeObstacle(const Vector3f& centre) { MoveTo(centre); }
    // Shape and version change together, because carving learns of a new shape through the
    // version. The constructor comes through here too, so a fresh obstacle is at version 1 and its
    // first move makes it 2.
    void MoveTo(const Vector3f& centre)
    {
        shape = UprightBoxShape(centre, Vector3f(0.5f, 0.5f, 0.5f));
        ++version;
    }
    int32_t GetCarvingVersion() const override { return version; }
    void GetCarveShape(NavMeshCarveShape& out) const override { out = shape; }

    NavMeshCarveShape shape;
    int32_t version = 0;
};

// A manager with its mesh, one obstacle registered with carving, then a surface loaded.
struct CarvedSurface
{
    // Declared before the manager so that it is destroyed after it: the loaded mesh points into
    // the baked arrays.
    DataFixture data;
    NavMeshManager manager;
    FakeObstacle obstacle;
    int32_t handle = -1;
    int32_t surface = 0;
    explicit CarvedSurface(const Vector3f& at) : obstacle(at)
    {
        EXPECT_TRUE(manager.CreateMesh());
        // Must precede LoadData, since the tests expect the surface to be carved by the time the
        // load returns.
        manager.GetCarving()->AddObstacle(obstacle, handle);
        surface = manager.LoadData(data.data);
        EXPECT_NE(0, surface);
    }
};

// One whole round, made synchronous by the second ApplyResults, which finishes the job just
// scheduled. The first one finishes any job still running before Prepare touches the tiles.
void RunCarving(NavMeshCarving& carving)
{
    carving.ApplyResults();
    carving.Prepare();
    carving.Schedule();
    carving.ApplyResults();
}

// A tile other than its baked self that still validates (what the mesh loaded).
bool HoldsCarvedTile(const NavMeshManager& manager, int32_t surfaceID, int32_t tileIndex)
{
    // Looks at the first loaded surface only, so it suits tests that load a single one; tileIndex
    // must be within that surface's tileRefs.
    const NavMeshManager::LoadedSurface& s = manager.GetSurfaces()[0];
    const NavMeshTile* tile = manager.GetNavMesh()->GetTileByRef(s.tileRefs[tileIndex]);
    return s.surfaceID == surfaceID && tile != nullptr && !HoldsBakedTile(manager, surfaceID, tileIndex) &&
        NavStatusSucceeded(ValidateNavMeshTile(tile->data, tile->dataSize));
}
}

using namespace navcarving_tests;

TEST(NavMeshCarving, SurfacesLoadedUnderObstaclesAreCarvedAtOnce)
{
    CarvedSurface c(Vector3f(3, 0.5f, 3));
    NavMeshManager& manager = c.manager;
    const int32_t surface = c.surface;
    // A reference, so that the -1 written by RemoveObstacle also reaches the fixture.
    int32_t& handle = c.handle;
    EXPECT_EQ(0, handle);
    EXPECT_TRUE(HoldsCarvedTile(manager, surface, 0));
    EXPECT_TRUE(HoldsBakedTile(manager, surface, 1));
    // Both lists are already empty because the load ran a complete round and left nothing pending.
    EXPECT_TRUE(manager.GetCarving()->GetNewSurfaces().empty());
    EXPECT_TRUE(manager.GetCarving()->GetScheduledTiles().empty());

    // The last obstacle goes: its tile is rebuilt with no shapes and returns to its baked self.
    manager.GetCarving()->RemoveObstacle(handle);
    EXPECT_EQ(-1, handle);
    NavMeshCarving& carving = *manager.GetCarving();
    carving.Prepare();
    ASSERT_EQ(1u, carving.GetScheduledTiles().size());
    EXPECT_EQ(0, carving.GetScheduledTiles()[0].tileIndex);
    EXPECT_TRUE(carving.GetScheduledTiles()[0].shapes.empty());
    carving.Schedule();
    carving.ApplyResults();
    EXPECT_TRUE(HoldsBakedTile(manager, surface, 0));
    EXPECT_TRUE(HoldsBakedTile(manager, surface, 1));
}

TEST(NavMeshCarving, AMovingObstacleRebuildsTheTileItLeftAndTheOneItEnters)
{
    CarvedSurface c(Vector3f(3, 0.5f, 3));
    NavMeshManager& manager = c.manager;
    const int32_t surface = c.surface;
    ASSERT_TRUE(HoldsCarvedTile(manager, surface, 0));
    // Copied now because the rebuild replaces the entry in tileRefs; afterwards this is the only
    // way to ask for the old tile.
    const PolygonRef carvedA = manager.GetSurfaces()[0].tileRefs[0];

    // Standing still costs nothing.
    NavMeshCarving& carving = *manager.GetCarving();
    carving.Prepare();
    EXPECT_TRUE(carving.GetScheduledTiles().empty());

    // Both places count as changed: tile 0 around x 3 is rebuilt with no shapes, tile 1 around x
    // 17 with one.
    c.obstacle.MoveTo(Vector3f(17, 0.5f, 3));
    carving.Prepare();
    ASSERT_EQ(2u, carving.GetScheduledTiles().size());
    EXPECT_EQ(0, carving.GetScheduledTiles()[0].tileIndex);
    EXPECT_TRUE(carving.GetScheduledTiles()[0].shapes.empty());
    EXPECT_EQ(1, carving.GetScheduledTiles()[1].tileIndex);
    EXPECT_EQ(1u, carving.GetScheduledTiles()[1].shapes.size());
    carving.Schedule();
    carving.ApplyResults();
    EXPECT_TRUE(HoldsBakedTile(manager, surface, 0));
    EXPECT_TRUE(HoldsCarvedTile(manager, surface, 1));
    // The old carved tile's references no longer validate.
    EXPECT_EQ(nullptr, manager.GetNavMesh()->GetTileByRef(carvedA));
}

TEST(NavMeshCarving, ANewSurfaceUnderNoObstacleSchedulesNothing)
{
    CarvedSurface c(Vector3f(100, 0.5f, 100)); // far from every tile
    NavMeshManager& manager = c.manager;
    const int32_t surface = c.surface;
    EXPECT_TRUE(HoldsBakedTile(manager, surface, 0));
    EXPECT_TRUE(HoldsBakedTile(manager, surface, 1));

    NavMeshCarving& carving = *manager.GetCarving();
    carving.AddSurface(surface);
    carving.AddSurface(surface); // kept once
    EXPECT_EQ(1u, carving.GetNewSurfaces().size());
    // Prepare uses up the list of new surfaces even when none of their tiles needs carving.
    carving.Prepare();
    EXPECT_TRUE(carving.GetScheduledTiles().empty());
    EXPECT_TRUE(carving.GetNewSurfaces().empty());
    RunCarving(carving);
    EXPECT_TRUE(HoldsBakedTile(manager, surface, 0));
}

TEST(NavMeshCarving, ManyObstaclesCarveOnTheWorkersInAnySlotOrder)
{
    // Obstacles over both tiles, registered in two orders: the same carved bytes.
    std::vector<std::vector<unsigned char>> carved[2];
    for (int order = 0; order < 2; ++order)
    {
        DataFixture data(4);
        NavMeshManager manager;
        ASSERT_TRUE(manager.CreateMesh());
        // Filled completely before any registration: carving keeps a pointer to each obstacle, and
        // a growing vector would move them.
        std::vector<FakeObstacle> obstacles;
        for (int i = 0; i < 12; ++i)
            obstacles.emplace_back(Vector3f(1.5f + 3.2f * float(i), 0.5f, 2.0f + float(i % 3) * 2.5f));
        std::vector<int32_t> handles(obstacles.size(), -1);
        for (size_t k = 0; k < obstacles.size(); ++k)
        {
            // The second pass registers obstacle 11 first and obstacle 0 last, while handles stay
            // indexed by obstacle.
            const size_t i = order == 0 ? k : obstacles.size() - 1 - k;
            manager.GetCarving()->AddObstacle(obstacles[i], handles[i]);
        }
        const int32_t surface = manager.LoadData(data.data);
        ASSERT_NE(0, surface);
        for (int t = 0; t < 4; ++t)
        {
            SCOPED_TRACE(t);
            EXPECT_TRUE(HoldsCarvedTile(manager, surface, t));
            const NavMeshTile* tile = manager.GetNavMesh()->GetTileByRef(manager.GetSurfaces()[0].tileRefs[t]);
            // The bytes are copied because the manager and its tiles are gone at the end of each
            // pass.
            carved[order].emplace_back(tile->data, tile->data + tile->dataSize);
        }
    }
    EXPECT_EQ(carved[0], carved[1]);
}
