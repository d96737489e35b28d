/*
 * Drives the navigation settings class through its static hooks and the global scene callbacks,
 * not by calling the manager's loading code directly. One test takes the manager down and brings
 * it back, counting hook registrations around it. The other plays a scene load and unload for
 * several placements of the settings object and checks what the manager holds after each step.
 * Both work on the process-wide manager and callback lists, so each leaves them as it found them.
 */
#include "Runtime/Navigation/NavMeshSettings.h"

#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/Testing/NavMeshDataFixture.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <gtest/gtest.h>

using namespace navtest;

namespace navmeshsettings_tests
{
struct SettingsObject
{
    // Owned by this struct and destroyed with it, so nothing may still refer to the object when
    // the struct leaves scope.
    NavMeshSettings* object;
    explicit SettingsObject(NavMeshData* data)
    {
        EnsureObjectModel();
        object = Object::Produce<NavMeshSettings>();
        object->m_NavMeshData = PPtr<NavMeshData>(data);
    }
    ~SettingsObject() { Object::DestroyAndFree(object); }
};

// The type registry runs the class hooks when the object model starts: the manager normally
// exists already.
void EnsureNavigationManager()
{
    EnsureObjectModel();
    if (GetNavMeshManager() == nullptr)
        NavMeshSettings::InitializeClass();
}

uint32_t HookCount()
{
    // Only the sum is returned: the tests can tell that four registrations went away, not which
    // list lost them.
    GlobalCallbacks& c = GetGlobalCallbacks();
    return c.willUnloadScene.GetCount() + c.beforeLoadedObjectsAwake.GetCount() + c.didUnloadUnusedAssets.GetCount() + c.scenesMerged.GetCount();
}
}

using namespace navmeshsettings_tests;

TEST(NavMeshSettings, ClassHooksOwnTheManagerAndTheSceneHooks)
{
    EnsureNavigationManager();
    const uint32_t registered = HookCount();
    NavMeshSettings::CleanupClass();
    EXPECT_EQ(nullptr, GetNavMeshManager());
    EXPECT_EQ(registered - 4, HookCount());
    // Bringing the class up again also restores the manager for tests that run later in the
    // process.
    NavMeshSettings::InitializeClass();
    EXPECT_NE(nullptr, GetNavMeshManager());
    EXPECT_EQ(registered, HookCount());
}

TEST(NavMeshSettings, LoadedScenesAddTheDataTheirSettingsName)
{
    EnsureNavigationManager();
    NavMeshManager& manager = *GetNavMeshManager();
    {
        DataFixture data;
        // Declared after the fixture, so the settings are destroyed before the data they point to.
        SettingsObject withData(data.data), withoutData(nullptr);
        struct Case
        {
            const char* name;
            NavMeshSettings* loaded;  // among the scene's objects
            NavMeshSettings* manager; // in the level manager slot
            int32_t mode;
            size_t sceneEntries;
        };
        const Case cases[] = {
            { "mode 1 without settings among its objects", nullptr, withData.object, 1, 0 },
            { "mode 1 with settings among its objects", withData.object, nullptr, 1, 1 },
            { "mode 0 takes the level manager", nullptr, withData.object, 0, 1 },
            { "settings without data", withoutData.object, withoutData.object, 0, 0 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            AwakeFromLoadQueue queue(kMemTempAlloc);
            if (c.loaded != nullptr)
                queue.Add(c.loaded);
            SetGameManager(kNavMeshSettingsSlot, c.manager);
            // The scene number 7 returns in the unload call below, which must drop exactly what
            // this call added, so that the next case starts from zero entries.
            GetGlobalCallbacks().beforeLoadedObjectsAwake.Invoke(7, queue, c.mode);
            EXPECT_EQ(c.sceneEntries, manager.GetSceneData().size());
            EXPECT_EQ(c.sceneEntries, manager.GetSurfaces().size());
            EXPECT_EQ(c.sceneEntries != 0, manager.GetNavMesh() != nullptr);
            GetGlobalCallbacks().willUnloadScene.Invoke(7);
            EXPECT_TRUE(manager.GetSceneData().empty());
            EXPECT_EQ(nullptr, manager.GetNavMesh());
        }
        // The slot still holds the last case's settings object, which dies at the end of this
        // block.
        SetGameManager(kNavMeshSettingsSlot, nullptr);
        EXPECT_TRUE(withData.object->HasContent());
        EXPECT_FALSE(withoutData.object->HasContent());
        // A reference that is set but resolves to no object must count as no content.
        withoutData.object->m_NavMeshData = PPtr<NavMeshData>(987654);
        EXPECT_FALSE(withoutData.object->HasContent());
    }
}
