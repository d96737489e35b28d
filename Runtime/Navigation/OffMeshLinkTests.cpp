/*
 * Tests the link component against a real manager and loaded tiles: reading old data, remaking
 * connections after moves, area and activation flags, mesh lifetime, and agents standing on a
 * link. Most tests build a LinkScene, whose destructor takes the link, its ends and the surface
 * away again. That cleanup matters because the manager is shared by the whole process, and one
 * test requires that no mesh exists when it starts.
 */
#include "Runtime/Navigation/OffMeshLink.h"

#include "Runtime/Navigation/CrowdManager.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/Testing/NavMeshDataFixture.h"
#include "Runtime/Navigation/Testing/NavMeshFuzzSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

using namespace navtest;

namespace offmeshlink_tests
{
// A link between two end objects over the first tile of a loaded surface.
struct LinkScene
{
    DataFixture data;
    int32_t surface;
    GameObject* start;
    GameObject* end;
    GameObject* go;
    OffMeshLink* link;
    explicit LinkScene(uint32_t area = 0)
    {
        NavMeshManager& manager = ProcessNavMeshManager();
        surface = manager.LoadData(data.data);
        start = CreateGameObject("Start", "Transform", nullptr);
        end = CreateGameObject("End", "Transform", nullptr);
        start->GetTransform().SetPosition(Vector3f(2, 0, 2));
        end->GetTransform().SetPosition(Vector3f(8, 0, 8));
        go = CreateGameObject("Link", "Transform", nullptr);
        link = static_cast<OffMeshLink*>(AddComponent(*go, OffMeshLink::GetTypeStatic()));
        link->m_Start = PPtr<Transform>(&start->GetTransform());
        link->m_End = PPtr<Transform>(&end->GetTransform());
        link->m_AreaIndex = area;
        // AddComponent ran before the ends and area were assigned, so the connection has to be
        // made explicitly here.
        link->UpdateLink();
    }
    ~LinkScene()
    {
        // The link goes before its end objects and the surface. The data member is destroyed after
        // this body, so the asset outlives the surface that uses it.
        DestroyObjectHighLevel(go, true);
        DestroyObjectHighLevel(start, true);
        DestroyObjectHighLevel(end, true);
        GetNavMeshManager()->RemoveSurface(surface);
    }
};
}

using namespace offmeshlink_tests;

TEST(OffMeshLink, VersionTwoNamesTheAreaNavMeshLayer)
{
    EnsureObjectModel();
    OffMeshLink* link = Object::Produce<OffMeshLink>();
    StoredLinkV2 stored;
    ReadStoredSafe(*link, stored);
    // A new link has area 0, so 3 can only have come from the stored record's old field name.
    EXPECT_EQ(3u, link->m_AreaIndex);
    Object::DestroyAndFree(link);
}

TEST(OffMeshLink, ConnectionsFollowTheEndsPastTheThreshold)
{
    LinkScene s;
    const PolygonRef first = s.link->GetConnection();
    ASSERT_NE(0u, first);
    // Without automatic updates a move changes nothing.
    s.end->GetTransform().SetPosition(Vector3f(8, 0, 6));
    // The scene's own UpdateLink cleared the pending flag, so only the automatic setting could
    // trigger a remake here.
    s.link->UpdateIfMoved();
    EXPECT_EQ(first, s.link->GetConnection());
    // With them, a move under the threshold (min(radius, climb) = 0.4) keeps the connection...
    s.link->m_AutoUpdatePositions = true;
    // Remakes the connection with the end at z = 6, which becomes the base for the two moves
    // below.
    s.link->UpdateLink();
    const PolygonRef second = s.link->GetConnection();
    ASSERT_NE(0u, second);
    s.end->GetTransform().SetPosition(Vector3f(8, 0, 6.3f));
    // The move is 0.3, and 0.09 is below the squared threshold of 0.16.
    s.link->UpdateIfMoved();
    EXPECT_EQ(second, s.link->GetConnection());
    // ...and a longer one makes it again under a new reference.
    s.end->GetTransform().SetPosition(Vector3f(8, 0, 7.5f));
    // The distance is taken from z = 6, not from the ignored stop at 6.3: 1.5 squared is 2.25,
    // well above 0.16.
    s.link->UpdateIfMoved();
    EXPECT_NE(0u, s.link->GetConnection());
    EXPECT_NE(second, s.link->GetConnection());
}

TEST(OffMeshLink, AreaOneNeverConnectsAndActivationSetsOnlyItsAreaFlag)
{
    {
        // The inner scope removes this scene's surface before the second scene loads its own.
        LinkScene notWalkable(1);
        EXPECT_EQ(0u, notWalkable.link->GetConnection());
    }
    LinkScene s(4);
    NavMeshManager& manager = *GetNavMeshManager();
    const PolygonRef ref = s.link->GetConnection();
    ASSERT_NE(0u, ref);
    // 0x30 differs from area 4's own flag, 1 << 4 = 0x10, so the checks can tell flags left alone
    // from flags written anew.
    manager.GetNavMesh()->SetOffMeshConnectionFlags(ref, 0x30);
    manager.SetOffMeshConnectionActivated(ref, true); // active: its flags stay
    EXPECT_EQ(0x30u, manager.GetNavMesh()->GetPolyFlags(ref));
    manager.SetOffMeshConnectionActivated(ref, false);
    EXPECT_EQ(0u, manager.GetNavMesh()->GetPolyFlags(ref));
    // Deactivation cleared the flags to 0 and the earlier 0x30 is not remembered, so activation
    // now gives just the area's bit.
    manager.SetOffMeshConnectionActivated(ref, true);
    EXPECT_EQ(1u << 4, manager.GetNavMesh()->GetPolyFlags(ref));
}

TEST(OffMeshLink, ARegisteredLinkKeepsAnEmptyMeshAlive)
{
    NavMeshManager& manager = ProcessNavMeshManager();
    // Holds only if earlier tests released everything that kept the shared manager's mesh alive.
    ASSERT_EQ(nullptr, manager.GetNavMesh());
    GameObject* go = CreateGameObject("Link", "Transform", nullptr);
    AddComponent(*go, OffMeshLink::GetTypeStatic());
    EXPECT_NE(nullptr, manager.GetNavMesh());
    EXPECT_TRUE(manager.GetSurfaces().empty());
    // With no surface loaded and no ends set, the link's registration is the only thing here that
    // can keep the mesh.
    manager.CleanupIfUnused();
    EXPECT_NE(nullptr, manager.GetNavMesh());
    DestroyObjectHighLevel(go, true);
    EXPECT_EQ(nullptr, manager.GetNavMesh());
}

TEST(OffMeshLink, AnAgentOnTheLinkFollowsItsNewConnection)
{
    LinkScene s;
    GameObject* walker = CreateGameObject("Walker", "Transform", nullptr);
    walker->GetTransform().SetPosition(Vector3f(2, 0, 2));
    NavMeshAgent* agent = static_cast<NavMeshAgent*>(AddComponent(*walker, NavMeshAgent::GetTypeStatic()));
    CrowdManager& crowd = *GetNavMeshManager()->GetCrowd();
    ASSERT_NE(0u, agent->GetCrowdHandle());
    // The agent is put on the link by writing its crowd state directly, which spares the test from
    // simulating a walk to the link.
    crowd.GetAgent(agent->GetCrowdHandle())->agentState = kCrowdAgentOnLink;
    crowd.GetAgentLinkState(agent->GetCrowdHandle())->reference = s.link->GetConnection();
    const PolygonRef old = s.link->GetConnection();
    EXPECT_EQ(old, agent->GetCurrentOffMeshLinkHandle());

    s.link->m_AutoUpdatePositions = true;
    s.end->GetTransform().SetPosition(Vector3f(8, 0, 5));
    // The end has moved 3 units, past the threshold, so the manager's update remakes the
    // connection and must also carry the agent's stored reference over to it.
    GetNavMeshManager()->Update();
    ASSERT_NE(old, s.link->GetConnection());
    EXPECT_EQ(s.link->GetConnection(), agent->GetCurrentOffMeshLinkHandle());
    // The walker is destroyed while the scene's surface is still loaded; the scene's destructor
    // runs afterwards.
    DestroyObjectHighLevel(walker, true);
}
