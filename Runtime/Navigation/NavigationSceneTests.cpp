// Navigation as a scene brings it: a level file holding the scene's navigation settings, the
// baked data they name and a game object with an agent is loaded through the scene loader; the
// data becomes a surface before the scene's objects wake, so the agent joins the crowd as it
// wakes; the player loop walks it to its target, and unloading the scene takes the surface away.
#include "Runtime/Assets/UnusedAssets.h"
#include "Runtime/Navigation/CrowdManager.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/Testing/NavMeshDataFixture.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/ApplicationInfo.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/Testing/SceneTestSupport.h"
#include "Runtime/Serialize/Testing/PersistentTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace navtest;

namespace navigationscene_tests
{
double s_Clock = 0.0;

constexpr int64_t kSettingsLocal = 1;
constexpr int64_t kDataLocal = 2;
constexpr int64_t kWalkerLocal = 3;
constexpr int64_t kWallLocal = 6;

// A level file: the navigation settings naming baked data of two tiles side by side (x 0-20,
// z 0-10), a tile index without a tile, and a tile beyond a gap (x 30-40) that a one-way baked
// link of area 2 reaches from the second tile; and "Walker", an agent standing at (2, 0, 5).
// With a wall, "Wall" stands still across the border of the first two tiles (x 9.5-10.5, z 2-8),
// a box obstacle that carves.
void WriteNavigationLevel(dynamic_array<uint8_t>& out, bool wall = false)
{
    DataFixture data(2);
    data.data->m_NavMeshTiles.push_back();
    const std::vector<unsigned char> beyond = WriteTile(MakeGridTile(3, 0, 10.0f, 2, 0.0f, false));
    data.data->m_NavMeshTiles.push_back().m_MeshData.assign(beyond.begin(), beyond.end());
    // Start, end, radius, link type, area, direction.
    data.data->m_OffMeshLinks.push_back(AutoOffMeshLinkData{ Vector3f(19, 0, 5), Vector3f(31, 0, 5), 0.5f, 3, 2, 0 });
    NavMeshSettings* settings = Object::Produce<NavMeshSettings>();
    settings->m_NavMeshData = PPtr<NavMeshData>(data.data);
    GameObject* walker = CreateGameObject("Walker", "Transform", nullptr);
    walker->GetTransform().SetPosition(Vector3f(2, 0, 5));
    Component* agent = AddComponent(*walker, NavMeshAgent::GetTypeStatic());
    ObjectFileWriter writer;
    writer.AddObject(*settings, kSettingsLocal);
    writer.AddObject(*data.data, kDataLocal);
    writer.AddObject(*walker, kWalkerLocal);
    writer.AddObject(walker->GetTransform(), kWalkerLocal + 1);
    writer.AddObject(*agent, kWalkerLocal + 2);
    GameObject* obstacleObject = nullptr;
    if (wall)
    {
        obstacleObject = CreateGameObject("Wall", "Transform", nullptr);
        obstacleObject->GetTransform().SetPosition(Vector3f(10, 0.5f, 5));
        NavMeshObstacle* obstacle = static_cast<NavMeshObstacle*>(AddComponent(*obstacleObject, NavMeshObstacle::GetTypeStatic()));
        obstacle->m_Shape = NavMeshObstacle::kShapeBox;
        obstacle->m_Extents = Vector3f(0.5f, 1.0f, 3.0f);
        obstacle->m_Carve = true;
        writer.AddObject(*obstacleObject, kWallLocal);
        writer.AddObject(obstacleObject->GetTransform(), kWallLocal + 1);
        writer.AddObject(*obstacle, kWallLocal + 2);
    }
    writer.Write(out);
    DestroyObjectHighLevel(walker, true);
    if (obstacleObject != nullptr)
        DestroyObjectHighLevel(obstacleObject, true);
    Object::DestroyAndFree(settings);
}

// The engine's own frame: the core slots on a clock the test moves, and the navigation steps
// that the navigation manager's creation puts into the table.
struct NavigationFrames
{
    NavigationFrames()
        : saved(GetPlayerLoopCallbacks()), time((SetElapsedSecondsFunction([] { return s_Clock; }), s_Clock = 1.0, kMemDefault))
    {
        time.ResetToDefaults();
        SetGameManager(kTimeManagerSlot, &time);
        GetPlayerLoopCallbacks().Clear();
        RegisterCorePlayerLoopCallbacks();
        GetPlayerLoopCallbacks()[kPlayerLoopMemoryFrameMaintenance] = nullptr; // the process's allocators are not ours here
        // The class hooks make the manager anew, which installs its two steps.
        NavMeshSettings::CleanupClass();
        NavMeshSettings::InitializeClass();
    }
    ~NavigationFrames()
    {
        GetPlayerLoopCallbacks() = saved;
        SetGameManager(kTimeManagerSlot, nullptr);
        SetElapsedSecondsFunction(nullptr);
    }
    void Frame(double seconds)
    {
        s_Clock += seconds;
        PlayerLoop();
    }
    PlayerLoopCallbacks saved;
    TimeManager time;
};

GameObject* FindWalker() { return FindGameObjectNamed("Walker"); }

// The scene tests' engine state, put back at the end: scene hooks, an empty scene manager, and
// none of the levels' objects left (the baked data is an asset of the level file: it outlives the
// scene until it is unloaded as unused, which these tests do not run).
struct SceneScope
{
    SceneScope() : savedUnloadHooks(GetUnloadSceneObjectsHooks())
    {
        CleanupRuntimeSceneManager();
        InstallSceneTestHooks();
        InstallSceneUnloadHooks();
    }
    ~SceneScope()
    {
        CleanupRuntimeSceneManager();
        for (const char* name : { "Walker", "Wall" })
            while (GameObject* go = FindGameObjectNamed(name))
                DestroyObjectHighLevel(go, true);
        DestroySceneTestObjects();
        dynamic_array<Object*> data(kMemTempAlloc);
        Object::FindObjectsOfType(NavMeshData::GetTypeStatic(), data);
        for (Object* o : data)
            DestroyObjectHighLevel(o, true);
        SetUnloadSceneObjectsHooks(savedUnloadHooks);
        SetScriptLoadingHooks(ScriptLoadingHooks());
    }
    PersistentTestScope persistent;
    ScopedTempFolder folder;
    UnloadSceneObjectsHooks savedUnloadHooks;
};
}

using namespace navigationscene_tests;

TEST(NavigationScene, ALoadedSceneWalksItsAgentOverItsBakedDataUntilItIsUnloaded)
{
    SceneScope scope;
    NavigationFrames frames;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteNavigationLevel(bytes);
    const std::string navigationLevel = scope.folder.Write("navigation", bytes);
    bytes.clear();
    WriteSceneHierarchy(SceneHierarchyShape{ 1, 1, false }, bytes);
    const std::string emptyLevel = scope.folder.Write("other", bytes);

    // How the scene goes: replaced by a single-mode load, unloaded alone, or merged into the scene
    // below it (its navigation data then goes with that scene).
    enum End
    {
        kReplaced,
        kUnloaded,
        kMerged,
    };
    struct Case
    {
        const char* name;
        int32_t mode;
        End end;
    };
    for (const Case c : { Case{ "single", kSceneLoadSingle, kReplaced }, Case{ "additive", kSceneLoadAdditive, kUnloaded },
                          Case{ "additive, merged", kSceneLoadAdditive, kMerged } })
    {
        SCOPED_TRACE(c.name);
        RuntimeSceneManager& scenes = GetRuntimeSceneManager();
        OrvexScene* below = nullptr;
        if (c.mode == kSceneLoadAdditive)
        {
            below = LoadSceneSynchronous("Assets/Other.scene", emptyLevel.c_str(), "", SceneGUID(), 1, kSceneLoadSingle);
            ASSERT_NE(nullptr, below);
        }
        OrvexScene* scene = nullptr;
        {
            LogCapture log;
            scene = LoadSceneSynchronous("Assets/Navigation.scene", navigationLevel.c_str(), "", SceneGUID(), 0, c.mode);
            EXPECT_FALSE(log.Contains("Failed to create agent because there is no valid NavMesh")) << "the surface is there before the agent wakes";
        }
        ASSERT_NE(nullptr, scene);
        NavMeshManager& manager = *GetNavMeshManager();
        ASSERT_EQ(1u, manager.GetSurfaces().size()) << "the scene's data is a surface";
        ASSERT_EQ(1u, manager.GetSceneData().size());
        EXPECT_EQ(scene->GetHandle(), manager.GetSceneData()[0].scene);
        ASSERT_NE(nullptr, manager.GetNavMesh());
        const NavMeshManager::LoadedSurface& surface = manager.GetSurfaces()[0];
        ASSERT_EQ(4u, surface.tileRefs.size());
        EXPECT_EQ(PolygonRef(0), surface.tileRefs[2]) << "the empty tile index loads nothing";
        EXPECT_NE(PolygonRef(0), surface.tileRefs[3]);
        // The baked link is a connection as stored, attached at both ends.
        ASSERT_EQ(1u, surface.offMeshRefs.size());
        const OffMeshConnection* connection = manager.GetNavMesh()->GetOffMeshConnection(surface.offMeshRefs[0]);
        ASSERT_NE(nullptr, connection);
        EXPECT_EQ(connection, manager.GetNavMesh()->GetFirstOffMeshConnection());
        EXPECT_EQ(2u, connection->area);
        EXPECT_EQ(1u << 2, connection->flags);
        EXPECT_EQ(3u, connection->linkType);
        EXPECT_EQ(0u, connection->bidirectional);
        EXPECT_EQ(-1.0f, connection->costModifier);
        EXPECT_NE(PolygonRef(0), connection->ends[0].polygon);
        EXPECT_NE(PolygonRef(0), connection->ends[1].polygon);

        GameObject* walker = FindWalker();
        ASSERT_NE(nullptr, walker);
        NavMeshAgent* agent = walker->QueryComponent<NavMeshAgent>();
        ASSERT_NE(nullptr, agent);
        ASSERT_NE(0u, agent->GetCrowdHandle()) << "the agent joined the crowd as it woke";
        ASSERT_TRUE(manager.GetCrowd()->RequestMoveTarget(agent->GetCrowdHandle(), Vector3f(37, 0, 5)));

        // Frames of 50 ms: across the tile border, over the link and on to the target beyond
        // the gap. The agent's transform is read back each frame.
        frames.Frame(0.0);
        float firstX = 0.0f;
        bool onTheLink = false;
        for (int frame = 0; frame < 400; ++frame)
        {
            frames.Frame(0.05);
            if (frame == 0)
                firstX = walker->GetTransform().GetPosition().x;
            const float x = walker->GetTransform().GetPosition().x;
            onTheLink = onTheLink || (x > 21.0f && x < 29.0f);
        }
        const Vector3f reached = walker->GetTransform().GetPosition();
        EXPECT_GT(firstX, 2.0f) << "the first frame moves the agent's transform";
        EXPECT_TRUE(onTheLink) << "the gap is crossed along the link";
        EXPECT_NEAR(37.0f, reached.x, 0.5f);
        EXPECT_NEAR(5.0f, reached.z, 0.5f);
        EXPECT_NEAR(0.0f, reached.y, 1e-3f);

        if (c.end == kMerged)
        {
            const SceneHandle belowHandle = below->GetHandle();
            scenes.MergeScenes(scene, below);
            ASSERT_EQ(1u, manager.GetSceneData().size());
            EXPECT_EQ(belowHandle, manager.GetSceneData()[0].scene) << "the data now belongs to the scene merged into";
            EXPECT_EQ(1u, manager.GetSurfaces().size()) << "the merged scene's unload keeps the surface";
        }
        if (c.end == kUnloaded)
        {
            EXPECT_TRUE(scenes.UnloadScene(scene));
        }
        else
        {
            ASSERT_NE(nullptr, LoadSceneSynchronous("Assets/Other.scene", emptyLevel.c_str(), "", SceneGUID(), 1, kSceneLoadSingle));
        }
        EXPECT_TRUE(manager.GetSurfaces().empty()) << "unloading the scene removes its surface";
        EXPECT_TRUE(manager.GetSceneData().empty());
        EXPECT_EQ(nullptr, manager.GetNavMesh());
    }
}

TEST(NavigationScene, AStillCarvingObstacleIsCutOutOfTheTilesAndTheAgentWalksAroundIt)
{
    SceneScope scope;
    NavigationFrames frames;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteNavigationLevel(bytes, true);
    const std::string level = scope.folder.Write("walled", bytes);
    ASSERT_NE(nullptr, LoadSceneSynchronous("Assets/Walled.scene", level.c_str(), "", SceneGUID(), 0, kSceneLoadSingle));
    NavMeshManager& manager = *GetNavMeshManager();
    ASSERT_EQ(1u, manager.GetSurfaces().size());
    const int32_t surface = manager.GetSurfaces()[0].surfaceID;
    ASSERT_EQ(1u, manager.GetObstacles().size());

    // The wall stands still: the obstacle step schedules its carving and a later navigation
    // update installs the cut tiles; the tile beyond the gap keeps its baked blob.
    frames.Frame(0.0);
    bool carved = false;
    for (int frame = 0; frame < 40 && !carved; ++frame)
    {
        frames.Frame(0.05);
        carved = !HoldsBakedTile(manager, surface, 0) && !HoldsBakedTile(manager, surface, 1);
    }
    ASSERT_TRUE(carved) << "both tiles under the wall are replaced by carved ones";
    EXPECT_TRUE(HoldsBakedTile(manager, surface, 3));
    EXPECT_EQ(0u, manager.GetObstacles()[0].crowdHandle) << "a carving obstacle is no crowd obstacle";

    // The agent's way to the far side of the wall leads round one of its ends.
    GameObject* walker = FindWalker();
    ASSERT_NE(nullptr, walker);
    NavMeshAgent* agent = walker->QueryComponent<NavMeshAgent>();
    ASSERT_TRUE(manager.GetCrowd()->RequestMoveTarget(agent->GetCrowdHandle(), Vector3f(17, 0, 5)));
    float widest = 0.0f; // the farthest from the wall's middle while level with it
    bool levelWithTheWall = false;
    for (int frame = 0; frame < 200; ++frame)
    {
        frames.Frame(0.05);
        const Vector3f p = walker->GetTransform().GetPosition();
        if (p.x > 9.5f && p.x < 10.5f)
        {
            levelWithTheWall = true;
            widest = std::max(widest, std::fabs(p.z - 5.0f));
        }
    }
    const Vector3f reached = walker->GetTransform().GetPosition();
    ASSERT_TRUE(levelWithTheWall);
    EXPECT_GE(widest, 3.0f) << "the agent passes beyond the wall's end, not through it";
    EXPECT_NEAR(17.0f, reached.x, 0.5f);
    EXPECT_NEAR(5.0f, reached.z, 0.5f);

    // Unloading the scene takes the wall out of carving and the surface away.
    bytes.clear();
    WriteSceneHierarchy(SceneHierarchyShape{ 1, 1, false }, bytes);
    const std::string emptyLevel = scope.folder.Write("other", bytes);
    ASSERT_NE(nullptr, LoadSceneSynchronous("Assets/Other.scene", emptyLevel.c_str(), "", SceneGUID(), 1, kSceneLoadSingle));
    EXPECT_TRUE(manager.GetObstacles().empty());
    EXPECT_TRUE(manager.GetSurfaces().empty());
    EXPECT_EQ(nullptr, manager.GetNavMesh());
}

// Loaded navigation data is kept by the unused-asset collection while a surface is made of it,
// even when nothing else refers to it; once its scene has gone it is collected like any asset.
TEST(NavigationScene, TheUnusedAssetCollectionKeepsDataWhileASurfaceUsesIt)
{
    NavMeshManager& manager = ProcessNavMeshManager();
    DataFixture data;
    const int32_t id = data.data->GetInstanceID();
    constexpr SceneHandle kScene = 41;
    manager.AddSceneData(kScene, data.data);
    ASSERT_EQ(1u, manager.GetSurfaces().size());
    {
        ConsoleCapture quiet;
        CollectUnusedAssets(false);
        WaitForBatchDeletesToComplete();
    }
    ASSERT_EQ(data.data, Object::IDToPointer(id));
    EXPECT_EQ(1u, manager.GetSurfaces().size());

    manager.OnSceneUnloaded(kScene);
    EXPECT_TRUE(manager.GetSurfaces().empty());
    {
        ConsoleCapture quiet;
        CollectUnusedAssets(false);
        WaitForBatchDeletesToComplete();
    }
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    if (Object::IDToPointer(id) == nullptr)
        data.data = nullptr;
}
