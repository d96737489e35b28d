// Navigation as a scene brings it: a level file holding the scene's navigation settings, the
// baked data they name and a game object with an agent is loaded through the scene loader; the
// data becomes a surface before the scene's objects wake, so the agent joins the crowd as it
// wakes; the player loop walks it to its target, and unloading the scene takes the surface away.
#include "Runtime/Navigation/CrowdManager.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshManager.h"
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

using namespace navtest;

namespace navigationscene_tests
{
double s_Clock = 0.0;

constexpr int64_t kSettingsLocal = 1;
constexpr int64_t kDataLocal = 2;
constexpr int64_t kWalkerLocal = 3;

// A level file: the navigation settings naming two baked tiles side by side (x 0-20, z 0-10) and
// "Walker", an agent standing at (2, 0, 5).
void WriteNavigationLevel(dynamic_array<uint8_t>& out)
{
    DataFixture data(2);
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
    writer.Write(out);
    DestroyObjectHighLevel(walker, true);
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

GameObject* FindWalker()
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(GameObject::GetTypeStatic(), found);
    for (Object* o : found)
        if (std::string(static_cast<GameObject*>(o)->GetName()) == "Walker")
            return static_cast<GameObject*>(o);
    return nullptr;
}
}

using namespace navigationscene_tests;

TEST(NavigationScene, ALoadedSceneWalksItsAgentOverItsBakedDataUntilItIsUnloaded)
{
    PersistentTestScope scope;
    ScopedTempFolder folder;
    CleanupRuntimeSceneManager();
    InstallSceneTestHooks();
    const UnloadSceneObjectsHooks savedUnloadHooks = GetUnloadSceneObjectsHooks();
    InstallSceneUnloadHooks();
    NavigationFrames frames;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteNavigationLevel(bytes);
    const std::string navigationLevel = folder.Write("navigation", bytes);
    bytes.clear();
    WriteSceneHierarchy(SceneHierarchyShape{ 1, 1, false }, bytes);
    const std::string emptyLevel = folder.Write("other", bytes);

    struct Case
    {
        const char* name;
        int32_t mode;
    };
    for (const Case c : { Case{ "single", kSceneLoadSingle }, Case{ "additive", kSceneLoadAdditive } })
    {
        SCOPED_TRACE(c.name);
        RuntimeSceneManager& scenes = GetRuntimeSceneManager();
        if (c.mode == kSceneLoadAdditive)
        {
            ASSERT_NE(nullptr, LoadSceneSynchronous("Assets/Other.unity", emptyLevel.c_str(), "", 1, kSceneLoadSingle));
        }
        OrvexScene* scene = nullptr;
        {
            LogCapture log;
            scene = LoadSceneSynchronous("Assets/Navigation.unity", navigationLevel.c_str(), "", 0, c.mode);
            EXPECT_FALSE(log.Contains("Failed to create agent because there is no valid NavMesh")) << "the surface is there before the agent wakes";
        }
        ASSERT_NE(nullptr, scene);
        NavMeshManager& manager = *GetNavMeshManager();
        ASSERT_EQ(1u, manager.GetSurfaces().size()) << "the scene's data is a surface";
        ASSERT_EQ(1u, manager.GetSceneData().size());
        EXPECT_EQ(scene->GetHandle(), manager.GetSceneData()[0].scene);
        ASSERT_NE(nullptr, manager.GetNavMesh());

        GameObject* walker = FindWalker();
        ASSERT_NE(nullptr, walker);
        NavMeshAgent* agent = walker->QueryComponent<NavMeshAgent>();
        ASSERT_NE(nullptr, agent);
        ASSERT_NE(0u, agent->GetCrowdHandle()) << "the agent joined the crowd as it woke";
        ASSERT_TRUE(manager.GetCrowd()->RequestMoveTarget(agent->GetCrowdHandle(), Vector3f(17, 0, 5)));

        // Three simulated seconds of frames of 50 ms: across the tile border to the target.
        frames.Frame(0.0);
        float firstX = 0.0f;
        for (int frame = 0; frame < 120; ++frame)
        {
            frames.Frame(0.05);
            if (frame == 0)
                firstX = walker->GetTransform().GetPosition().x;
        }
        const Vector3f reached = walker->GetTransform().GetPosition();
        EXPECT_GT(firstX, 2.0f) << "the first frame moves the agent's transform";
        EXPECT_NEAR(17.0f, reached.x, 0.5f);
        EXPECT_NEAR(5.0f, reached.z, 0.5f);
        EXPECT_NEAR(0.0f, reached.y, 1e-3f);

        if (c.mode == kSceneLoadAdditive)
        {
            EXPECT_TRUE(scenes.UnloadScene(scene));
        }
        else
        {
            ASSERT_NE(nullptr, LoadSceneSynchronous("Assets/Other.unity", emptyLevel.c_str(), "", 1, kSceneLoadSingle));
        }
        EXPECT_TRUE(manager.GetSurfaces().empty()) << "unloading the scene removes its surface";
        EXPECT_TRUE(manager.GetSceneData().empty());
        EXPECT_EQ(nullptr, manager.GetNavMesh());
    }
    CleanupRuntimeSceneManager();
    DestroySceneTestObjects();
    // The baked data is an asset of the level file: it outlives the scene until it is unloaded
    // as unused, which these tests do not run.
    dynamic_array<Object*> data(kMemTempAlloc);
    Object::FindObjectsOfType(NavMeshData::GetTypeStatic(), data);
    for (Object* o : data)
        DestroyObjectHighLevel(o, true);
    SetUnloadSceneObjectsHooks(savedUnloadHooks);
    SetScriptLoadingHooks(ScriptLoadingHooks());
}
