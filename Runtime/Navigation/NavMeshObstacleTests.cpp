/*
 * Checks the obstacle component from its stored form up to its effect on the navigation mesh and
 * the crowd. Conversion and value repair run on bare objects, while the world shape, the moving
 * state and carving need a game object registered with the manager. The state test drives
 * UpdateState by hand under a controlled clock, and the carving test goes through the manager's
 * UpdateObstacles and then ApplyResults, since the tiles are checked only after results are
 * applied. The helpers install process-wide state, so their lifetimes and order of construction
 * matter.
 */
#include "Runtime/Navigation/NavMeshObstacle.h"

#include "Runtime/Navigation/CrowdManager.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/Testing/NavMeshDataFixture.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <limits>

using namespace navtest;

namespace navobstacle_tests
{
// Supplies stored data in the two older layouts. It reports the component's own type name and
// writes just the fields of the chosen version, so reading it back exercises the conversion.
struct StoredObstacle
{
    int16_t version = 1;
    float radius = 0.5f, height = 2.0f;
    int32_t shape = 1;
    Vector3f size{ 2, 4, 6 };
    static const char* GetTypeString() { return "NavMeshObstacle"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        if (version == 1)
        {
            t.Transfer(radius, "m_Radius");
            t.Transfer(height, "m_Height");
        }
        else
        {
            t.Transfer(shape, "m_Shape");
            t.Transfer(size, "m_Size");
        }
    }
};

// A game object with an obstacle, registered with the process-wide manager while alive.
struct ObstacleObject
{
    GameObject* go;
    NavMeshObstacle* obstacle;
    explicit ObstacleObject(const Vector3f& position = Vector3f(0, 0, 0))
    {
        // The manager has to exist before the component is added, because the obstacle registers
        // itself with it.
        ProcessNavMeshManager();
        go = CreateGameObject("Obstacle", "Transform", nullptr);
        go->GetTransform().SetPosition(position);
        obstacle = static_cast<NavMeshObstacle*>(AddComponent(*go, NavMeshObstacle::GetTypeStatic()));
    }
    ~ObstacleObject() { DestroyObjectHighLevel(go, true); }
};

// A time manager whose frames last the nominal frame time.
struct ObstacleClock
{
    TimeManager time{ kMemDefault };
    ObstacleClock()
    {
        // A constant source keeps the real clock out of the frame times.
        SetElapsedSecondsFunction([] { return 1.0; });
        time.ResetToDefaults();
        SetGameManager(kTimeManagerSlot, &time);
        time.Update();
        time.Update();
    }
    ~ObstacleClock()
    {
        // The slot points at the time member, which dies with this object, so it is cleared first.
        SetGameManager(kTimeManagerSlot, nullptr);
        SetElapsedSecondsFunction(nullptr);
    }
};
}

using namespace navobstacle_tests;

TEST(NavMeshObstacle, OlderStoredFormsConvert)
{
    struct Case
    {
        const char* name;
        int16_t version;
        int32_t shape;
        int32_t expectedShape;
        Vector3f extents;
        float centreY;
    };
    // Version 1 stores radius 0.5 and height 2, giving extents (0.5, 1, 0.5) and a centre raised
    // by 1; its shape value is not written at all. Version 2 stores size (2, 4, 6): a box halves
    // all three, a capsule halves only the height and keeps 2 and 6.
    const Case cases[] = {
        { "version 1: a capsule raised by half its height", 1, 1, NavMeshObstacle::kShapeCapsule, { 0.5f, 1.0f, 0.5f }, 1.0f },
        { "version 2 box: half the size", 2, 1, NavMeshObstacle::kShapeBox, { 1, 2, 3 }, 0.0f },
        { "version 2 capsule: raised by half its height", 2, 0, NavMeshObstacle::kShapeCapsule, { 2, 2, 6 }, 2.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EnsureObjectModel();
        NavMeshObstacle* obstacle = Object::Produce<NavMeshObstacle>();
        StoredObstacle stored;
        stored.version = c.version;
        stored.shape = c.shape;
        ReadStoredSafe(*obstacle, stored);
        EXPECT_EQ(c.expectedShape, obstacle->m_Shape);
        EXPECT_EQ(c.extents, obstacle->m_Extents);
        EXPECT_EQ(c.centreY, obstacle->m_Center.y);
        EXPECT_FALSE(obstacle->m_CarveOnlyStationary);
        Object::DestroyAndFree(obstacle);
    }
}

TEST(NavMeshObstacle, ConsistencyAndWorldShape)
{
    EnsureObjectModel();
    NavMeshObstacle* obstacle = Object::Produce<NavMeshObstacle>();
    // One bad value of each kind: an unknown shape falls back to the capsule, zero and NaN extents
    // rise to the small minimum while the valid 2 stays, and a negative threshold becomes 0.
    obstacle->m_Shape = 7;
    obstacle->m_Extents = Vector3f(0, std::numeric_limits<float>::quiet_NaN(), 2);
    obstacle->m_MoveThreshold = -3.0f;
    obstacle->CheckConsistency();
    EXPECT_EQ(NavMeshObstacle::kShapeCapsule, obstacle->m_Shape);
    EXPECT_EQ(Vector3f(0.00001f, 0.00001f, 2), obstacle->m_Extents);
    EXPECT_EQ(0.0f, obstacle->m_MoveThreshold);
    Object::DestroyAndFree(obstacle);

    ObstacleObject o(Vector3f(1, 2, 3));
    // The negative z scale shows that extents use its absolute value: 0.5 * 4 = 2.
    o.go->GetTransform().SetLocalScale(Vector3f(2, 3, -4));
    o.obstacle->m_Extents = Vector3f(0.5f, 1.0f, 0.5f);
    o.obstacle->m_Center = Vector3f(0, 1, 0);
    EXPECT_EQ(Vector3f(1, 3, 2), o.obstacle->GetWorldExtents());
    NavMeshCarveShape shape;
    o.obstacle->GetCarveShape(shape);
    // The local centre is scaled before it is added: y = 2 + 1 * 3 = 5.
    EXPECT_EQ(Vector3f(1, 5, 3), shape.center);
    // The lower bound is (1, 5, 3) - (1, 3, 2) = (0, 2, 1); adding back only the y and z extents
    // gives (0, 5, 3).
    EXPECT_EQ(Vector3f(0, 5, 3), shape.bounds.m_Min + Vector3f(0, 3, 2));
    o.obstacle->m_Shape = NavMeshObstacle::kShapeCapsule;
    EXPECT_EQ(Vector3f(2, 3, 2), o.obstacle->GetWorldExtents()); // r = max(2, 4) * 0.5
}

// Follows the version through one quiet start, a small move, a large move and the stop. The clock
// is declared before the obstacle, so it is still installed when the obstacle is destroyed.
TEST(NavMeshObstacle, VersionsAndTheStationaryState)
{
    ObstacleClock clock;
    ASSERT_GT(clock.time.GetDeltaTime(), 0.0f);
    ObstacleObject o;
    NavMeshObstacle& obstacle = *o.obstacle;
    // With no waiting time a single still frame is enough to end the moving state.
    obstacle.m_TimeToStationary = 0.0f;
    ASSERT_NE(-1, obstacle.GetManagerHandle());
    // A new obstacle reports a change on its first update.
    const int32_t first = obstacle.GetCarvingVersion();
    obstacle.UpdateState();
    EXPECT_EQ(first + 1, obstacle.GetCarvingVersion());
    EXPECT_FALSE(obstacle.IsMoving());
    // Nothing changed since the last update, so the version must hold; a needless bump would ask
    // for the carve shape again.
    obstacle.UpdateState();
    EXPECT_EQ(first + 1, obstacle.GetCarvingVersion());

    // Moving by less than the threshold is standing still; more starts moving.
    o.go->GetTransform().SetPosition(Vector3f(0.05f, 0, 0));
    obstacle.OnTransformChanged(1);
    obstacle.UpdateState();
    EXPECT_FALSE(obstacle.IsMoving());
    o.go->GetTransform().SetPosition(Vector3f(0.5f, 0, 0));
    obstacle.OnTransformChanged(1);
    obstacle.UpdateState();
    EXPECT_TRUE(obstacle.IsMoving());
    // One bump for the small and the large move together. Starting to move counts as a change.
    EXPECT_EQ(first + 2, obstacle.GetCarvingVersion());
    // The first still frame ends it (no time to stationary).
    obstacle.UpdateState();
    EXPECT_FALSE(obstacle.IsMoving());
    // Coming to rest bumps the version as well, without any new transform change.
    EXPECT_EQ(first + 3, obstacle.GetCarvingVersion());
}

TEST(NavMeshObstacle, StillCarvingObstaclesCarveAndOthersJoinTheCrowd)
{
    // Placed so that its box touches tile 0 and leaves tile 1 alone, which lets the test tell a
    // local carve from a rebuild of everything.
    ObstacleObject o(Vector3f(3, 0.5f, 3));
    NavMeshManager& manager = *GetNavMeshManager();
    DataFixture data;
    const int32_t surface = manager.LoadData(data.data);
    ASSERT_NE(0, surface);
    o.obstacle->m_Extents = Vector3f(0.5f, 0.5f, 0.5f);
    o.obstacle->m_Carve = true;
    // The world plays: the carve jobs run until the next navigation update applies them.
    manager.UpdateObstacles();
    manager.GetCarving()->ApplyResults();
    const NavMeshManager::RegisteredObstacle& r = manager.GetObstacles()[size_t(o.obstacle->GetManagerHandle())];
    // An obstacle is either carved or in the crowd. An absent carving handle is -1, an absent
    // crowd handle 0.
    EXPECT_NE(-1, r.carvingHandle);
    EXPECT_EQ(0u, r.crowdHandle);
    EXPECT_FALSE(HoldsBakedTile(manager, surface, 0));
    EXPECT_TRUE(HoldsBakedTile(manager, surface, 1));

    // Carving off: the tile comes back and the crowd steers around a box instead.
    o.obstacle->m_Carve = false;
    manager.UpdateObstacles();
    manager.GetCarving()->ApplyResults();
    // Looked up again through the handle, since the manager may move entries within its registry.
    const NavMeshManager::RegisteredObstacle& crowd = manager.GetObstacles()[size_t(o.obstacle->GetManagerHandle())];
    EXPECT_EQ(-1, crowd.carvingHandle);
    ASSERT_NE(0u, crowd.crowdHandle);
    EXPECT_NE(nullptr, manager.GetCrowd()->GetObstacle(crowd.crowdHandle));
    EXPECT_TRUE(HoldsBakedTile(manager, surface, 0));
    // Removed while the fixture that owns the loaded data is still in scope.
    manager.RemoveSurface(surface);
}
