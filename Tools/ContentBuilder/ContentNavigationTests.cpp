// The content's navigation: the Player's scene names no baked data; a test scene's settings name
// fixture navigation data in the shared assets, which loads from the written files and becomes
// a surface of the navigation mesh, in the Player too, where an agent walks it frame by frame.
#include "Tools/ContentBuilder/ContentBuilder.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Navigation/CrowdManager.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace contentnavigationtests_detail
{
class NavigationDataFolder
{
public:
    NavigationDataFolder()
    {
        char pattern[] = "/tmp/orvex-content-navigation-XXXXXX";
        m_Path = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    }
    ~NavigationDataFolder() { DeletePathRecursive(core::string(m_Path.c_str())); }
    std::string File(const char* name) const { return m_Path + "/" + name; }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// The scene's settings as the written "level0" gives them (the shared assets it names found
// through the same remapping the Player sets up); null when they do not load.
NavMeshSettings* LoadSceneSettings(const NavigationDataFolder& folder)
{
    InitPersistentManager();
    PersistentManager& files = GetPersistentManager();
    for (const char* name : { "globalgamemanagers.assets", "sharedassets0.assets", "orvex default resources" })
    {
        // The names are the Player's, the same for every build a test loads: objects an earlier
        // load of another build left alive would answer for this build's local IDs, and an open
        // stream would keep reading that build's file. Both go before the remap.
        std::set<int32_t> leftovers;
        files.GetLoadedInstanceIDsOfFile(name, leftovers);
        for (const int32_t id : leftovers)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object, true);
        files.UnloadStream(name, true);
        files.SetPathRemap(name, folder.File(name).c_str());
    }
    const std::string level = folder.File("level0");
    if (files.LoadFileCompletely(level.c_str()) != 0)
        return nullptr;
    // A scene of no objects holds its navigation settings first.
    return dynamic_pptr_cast<NavMeshSettings>(Object::IDToPointer(files.GetInstanceIDFromPathAndLocalID(level.c_str(), 1)));
}
} // namespace contentnavigationtests_detail

using namespace contentnavigationtests_detail;

TEST(ContentNavigation, ATestSceneNamesFixtureNavigationDataThatLoadsAsOneSurface)
{
    StartContentBuilderEngine();
    struct Case
    {
        int tiles;
    };
    for (const Case c : { Case{ 0 }, Case{ 3 } })
    {
        SCOPED_TRACE(c.tiles);
        NavigationDataFolder folder;
        ContentDescription description;
        description.navMeshFixtureTiles = c.tiles;
        std::string error;
        {
            LogCapture quiet;
            ASSERT_TRUE(BuildPlayerData(description, folder.Path(), &error)) << error;
        }
        NavMeshSettings* settings = LoadSceneSettings(folder);
        ASSERT_NE(settings, nullptr);
        if (c.tiles == 0)
        {
            // The Player's kind of scene: nothing baked.
            EXPECT_FALSE(settings->HasContent());
            DestroyObjectHighLevel(settings, true);
            continue;
        }
        ASSERT_TRUE(settings->HasContent());
        NavMeshData* data = settings->m_NavMeshData;
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->m_NavMeshTiles.size(), size_t(c.tiles));
        EXPECT_EQ(data->m_NavMeshBuildSettings.agentRadius, 0.5f);

        // Its tiles are valid blobs: the scene's data becomes one surface with every tile.
        NavMeshManager manager;
        manager.AddSceneData(7, data);
        ASSERT_EQ(manager.GetSurfaces().size(), 1u);
        ASSERT_NE(manager.GetNavMesh(), nullptr);
        const NavMesh& mesh = *manager.GetNavMesh();
        int loaded = 0;
        for (int32_t t = 0; t < mesh.GetMaxTiles(); ++t)
            loaded += mesh.GetTile(t)->header != nullptr ? 1 : 0;
        EXPECT_EQ(loaded, c.tiles);
        EXPECT_NE(mesh.FindNearestPoly(0, Vector3f(25.0f, 0.0f, 5.0f), Vector3f(1.0f, 1.0f, 1.0f), nullptr), PolygonRef(0));
        manager.OnSceneUnloaded(7);
        EXPECT_TRUE(manager.GetSurfaces().empty());
        DestroyObjectHighLevel(settings, true);
        Object::DestroyAndFree(data);
    }
}

// The Player itself: its start-up makes the navigation manager with its two player-loop steps, and
// its first scene's settings name the fixture data (three tiles, x 0-30), a surface once the scene
// has loaded; an agent made at run time walks across the tiles as the Player's frames run.
TEST(HeadlessPlayerNavigation, TheFirstScenesDataIsASurfaceThatAnAgentWalksInThePlayersFrames)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    ContentDescription description;
    std::string error;
    ASSERT_TRUE(ParseContentDescription("camera Cam clear=solid background=0,0,0,1 position=0,0,-3 tag=MainCamera\n", description, &error)) << error;
    description.navMeshFixtureTiles = 3;
    headlessplayer::Bundle bundle;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build(description, &error)) << error;
    }
    SetElapsedSecondsFunction(&headlessplayer::SteppedClock);
    headlessplayer::Launch(bundle.Path());
    headlessplayer::Frames(1);
    EXPECT_NE(nullptr, GetPlayerLoopCallbacks()[kPlayerLoopNavMeshUpdate]);
    EXPECT_NE(nullptr, GetPlayerLoopCallbacks()[kPlayerLoopNavMeshUpdateObstacles]);
    NavMeshManager* manager = GetNavMeshManager();
    ASSERT_NE(nullptr, manager);
    ASSERT_EQ(1u, manager->GetSurfaces().size()) << "the first scene's data is a surface";
    EXPECT_EQ(3u, manager->GetSurfaces()[0].tileRefs.size());

    GameObject* walker = CreateGameObject("Walker", "Transform", nullptr);
    walker->GetTransform().SetPosition(Vector3f(2, 0, 5));
    NavMeshAgent* agent = static_cast<NavMeshAgent*>(AddComponent(*walker, NavMeshAgent::GetTypeStatic()));
    ASSERT_NE(0u, agent->GetCrowdHandle());
    ASSERT_TRUE(manager->GetCrowd()->RequestMoveTarget(agent->GetCrowdHandle(), Vector3f(27, 0, 5)));
    headlessplayer::Frames(600); // ten seconds
    const Vector3f reached = walker->GetTransform().GetPosition();
    EXPECT_NEAR(27.0f, reached.x, 0.5f);
    EXPECT_NEAR(5.0f, reached.z, 0.5f);
    SetElapsedSecondsFunction(nullptr);
}
