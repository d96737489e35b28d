/*
 * Runs CrowdManager and its corridor functions on small flat meshes and checks the state they
 * leave behind. Most tests build a CrowdFixture, which joins a mesh, a crowd and a height query,
 * then add agents, request targets, step the crowd with updates and read the agents back through
 * their handles. The corridor tests skip the update and call the corridor functions on one agent
 * with a query of their own. The neighbour tests plant velocities or heights by hand between an
 * update and the single steps they check. The last test simulates one crowd with and without
 * workers and compares the positions.
 */
#include "Runtime/Navigation/CrowdManager.h"

#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/Testing/NavMeshFixture.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace navtest;
using jobtest::JobQueueScope;

namespace crowdmanager_tests
{
// The sampling sets 1-4 as the navigation manager gives them.
void SetManagerAvoidanceSets(CrowdManager& crowd)
{
    const uint8_t table[4][3] = { { 5, 2, 1 }, { 5, 2, 2 }, { 7, 2, 3 }, { 7, 3, 3 } };
    for (int i = 0; i < 4; ++i)
    {
        // Everything the table does not name comes from set 0 as it stands. Row 0 thus makes set 1
        // a copy of set 0 with 5 divisions, 2 rings and depth 1.
        AvoidanceParams p = *crowd.GetAvoidanceParams(0);
        p.divisions = table[i][0];
        p.rings = table[i][1];
        p.depth = table[i][2];
        crowd.SetAvoidanceParams(i + 1, p);
    }
}

// A test that needs an agent to hold a link, or to walk without braking, passes its own flags
// instead of the default four.
CrowdAgentParams Params(float maxSpeed = 2.0f, uint8_t flags = kCrowdObstacleAvoidance | kCrowdAutoTraverseOffMeshLink | kCrowdAutoBraking | kCrowdAutoRepath)
{
    CrowdAgentParams p;
    p.radius = 0.5f;
    p.height = 2.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = maxSpeed;
    p.stoppingDistance = 0.0f;
    p.updateFlags = flags;
    // Set 4 is filled from the last row of the table above (7, 3, 3), so these parameters expect a
    // crowd that went through SetManagerAvoidanceSets.
    p.avoidanceType = 4;
    return p;
}

// The mesh fixture is declared before the crowd and so is destroyed after it; the crowd is given
// the address of its mesh and must not outlive it.
struct CrowdFixture
{
    MeshFixture f;
    CrowdManager crowd;
    HeightMeshQuery heights;

    // The default tile has 10 x 10 cells over a width of 10, so each cell is one unit wide and the
    // point (1.5, 0.5) lies in the middle of the second cell along x.
    explicit CrowdFixture(const TileDesc& tile = MakeGridTile(0, 0, kTileWidth, 10, 0.0f, false))
    {
        f.Add(tile);
        Reset();
    }
    void Reset()
    {
        // The tests of pool growth rely on this capacity of 4. The avoidance sets follow Init
        // because they are derived from the crowd's own set 0.
        crowd.Init(4);
        SetManagerAvoidanceSets(crowd);
        crowd.SetNavMesh(&f.mesh, &heights, 4096);
    }
    void Run(float seconds, float dt = 0.1f)
    {
        // The slack of 1e-4 keeps a sum of steps that ends just short of the wanted time from
        // causing one more update. Run(0.3f) steps at t = 0, 0.1 and 0.2, which makes three
        // updates.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
            crowd.Update(dt);
    }
    PolygonRef Nearest(const Vector3f& p) const
    {
        // The lookup asks the mesh directly with a default filter, so an expected polygon does not
        // depend on the crowd under test. The reference starts at 0, which stands for no polygon.
        NavMeshQuery q(&f.mesh, 0);
        PolygonRef ref = 0;
        q.FindNearestPoly(p, Vector3f(1, 1, 1), QueryFilter(), &ref, nullptr);
        return ref;
    }
};
}

using namespace crowdmanager_tests;

// ---- handles and pools ----

TEST(CrowdManager, AFifthAgentDoublesTheCapacityAndOldHandlesResolve)
{
    CrowdFixture c;
    std::vector<CrowdHandle> handles;
    for (int i = 0; i < 5; ++i)
        handles.push_back(c.crowd.AddAgent(Vector3f(1.0f + i, 0, 1), 0xFFFFFFFFu, 0, Params()));
    // The pool starts at 4, so the fifth agent makes it grow to 8. The four handles given out
    // before that must still work, since they hold an index and a generation and no address.
    EXPECT_EQ(8, c.crowd.GetAgentCapacity());
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NE(0u, handles[size_t(i)]);
        // The pointer is fetched after the last AddAgent, because growing moves the agents. The x
        // positions 1 to 5 differ, so a handle that led to the wrong slot would show.
        const CrowdAgent* agent = c.crowd.GetAgent(handles[size_t(i)]);
        ASSERT_NE(nullptr, agent);
        EXPECT_FLOAT_EQ(1.0f + i, agent->position.x);
    }
    // No mesh under the position, or no mesh at all: no agent.
    EXPECT_EQ(0u, c.crowd.AddAgent(Vector3f(50, 0, 50), 0xFFFFFFFFu, 0, Params()));
    // This crowd has its pools but was never given a mesh, so there is no polygon to place an
    // agent on.
    CrowdManager empty;
    empty.Init(4);
    EXPECT_EQ(0u, empty.AddAgent(Vector3f(1, 0, 1), 0xFFFFFFFFu, 0, Params()));
}

TEST(CrowdManager, RemovedHandlesStopResolvingAndGenerationsWrapToOne)
{
    CrowdFixture c;
    const CrowdHandle first = c.crowd.AddAgent(Vector3f(1, 0, 1), 0xFFFFFFFFu, 0, Params());
    EXPECT_EQ(1u, CrowdHandleGeneration(first));
    EXPECT_EQ(kCrowdKindAgent, CrowdHandleKind(first));
    c.crowd.RemoveAgent(first);
    EXPECT_EQ(nullptr, c.crowd.GetAgent(first));
    CrowdHandle last = 0;
    // The first agent used generation 1 of the slot. These 65534 rounds use generations 2 to 65535
    // of the same slot, because a freed slot is the next one handed out.
    for (int i = 0; i < 65534; ++i)
    {
        last = c.crowd.AddAgent(Vector3f(1, 0, 1), 0xFFFFFFFFu, 0, Params());
        c.crowd.RemoveAgent(last);
    }
    EXPECT_EQ(65535u, CrowdHandleGeneration(last));
    EXPECT_EQ(nullptr, c.crowd.GetAgent(last));
    // The step after 65535 gives 1 and not 0, so generation 0 is skipped. The index must match
    // too, which shows that it is the same slot that wrapped.
    const CrowdHandle wrapped = c.crowd.AddAgent(Vector3f(1, 0, 1), 0xFFFFFFFFu, 0, Params());
    EXPECT_EQ(1u, CrowdHandleGeneration(wrapped));
    EXPECT_EQ(CrowdHandleIndex(first), CrowdHandleIndex(wrapped));

    // Obstacles: kind 2, zeroed with shape 1, their own generations.
    const CrowdHandle obstacle = c.crowd.AddObstacle();
    EXPECT_EQ(kCrowdKindObstacle, CrowdHandleKind(obstacle));
    ASSERT_NE(nullptr, c.crowd.GetObstacle(obstacle));
    EXPECT_EQ(kCrowdObstacleCapsule, c.crowd.GetObstacle(obstacle)->shape);
    // The agent added last is alive with generation 1, and so is this obstacle. Where their
    // indices coincide as well, the kind is all that tells the two handles apart.
    EXPECT_EQ(nullptr, c.crowd.GetAgent(obstacle));
    c.crowd.RemoveObstacle(obstacle);
    EXPECT_EQ(nullptr, c.crowd.GetObstacle(obstacle));
    EXPECT_EQ(2u, CrowdHandleGeneration(c.crowd.AddObstacle()));
}

// ---- corridors ----

TEST(CrowdCorridor, MovingTheStartMergesTheVisitedPolygons)
{
    CrowdFixture c;
    const CrowdHandle h = c.crowd.AddAgent(Vector3f(0.5f, 0, 0.5f), 0xFFFFFFFFu, 0, Params());
    // The reference stays valid because the test adds no further agent; an AddAgent that grows the
    // pool would move the agent away from under it.
    CrowdAgent& agent = *c.crowd.GetAgent(h);
    NavMeshQuery query(&c.f.mesh, 64);
    QueryFilter filter;
    const PolygonRef p0 = c.Nearest(Vector3f(0.5f, 0, 0.5f)), p1 = c.Nearest(Vector3f(1.5f, 0, 0.5f)), p2 = c.Nearest(Vector3f(2.5f, 0, 0.5f));
    // Three neighbouring cells in a row along x. The corridor is written by hand, so the test
    // needs neither a path search nor an update.
    const PolygonRef path[] = { p0, p1, p2 };
    SetCorridor(agent, query, path, 3, Vector3f(2.5f, 0, 0.5f), false);
    EXPECT_EQ(kCorridorValid, agent.corridorFlags);

    // Height alone moves nothing.
    MovePosition(agent, query, filter, Vector3f(0.5f, 3.0f, 0.5f));
    EXPECT_EQ(3, agent.pathCount);
    EXPECT_EQ(0.0f, agent.corridorPosition.y);

    // Forward into the second polygon: it becomes the first.
    MovePosition(agent, query, filter, Vector3f(1.5f, 0, 0.5f));
    ASSERT_EQ(2, agent.pathCount);
    EXPECT_EQ(p1, agent.path[0]);
    EXPECT_EQ(p2, agent.path[1]);
    // Back out of the corridor: the polygon left behind goes in front again.
    MovePosition(agent, query, filter, Vector3f(1.5f, 0, 1.5f));
    // The move visits the second polygon and then the cell next to it in z, which the corridor
    // does not contain. The corridor is kept from the second polygon on and the new cell is put
    // before it: 2 + 1 = 3.
    ASSERT_EQ(3, agent.pathCount);
    EXPECT_EQ(c.Nearest(Vector3f(1.5f, 0, 1.5f)), agent.path[0]);
    EXPECT_EQ(p1, agent.path[1]);
    EXPECT_FLOAT_EQ(1.5f, agent.corridorPosition.z);
}

TEST(CrowdCorridor, VisibilityShortcutsNeedAClearRay)
{
    // 3 x 3 cells of 10/3 with the centre cell a hole; the corridor goes round it.
    CrowdFixture c(MakeGridTile(0, 0, kTileWidth, 3, 0.0f, false, [](int cx, int cz) { return !(cx == 1 && cz == 1); }));
    const float w = kTileWidth / 3.0f;
    auto cell = [&](int x, int z) { return c.Nearest(Vector3f((x + 0.5f) * w, 0, (z + 0.5f) * w)); };
    const CrowdHandle h = c.crowd.AddAgent(Vector3f(0.5f * w, 0, 0.5f * w), 0xFFFFFFFFu, 0, Params());
    CrowdAgent& agent = *c.crowd.GetAgent(h);
    NavMeshQuery query(&c.f.mesh, 64);
    QueryFilter filter;
    // The path goes up the first column, along the far row and down the last column. It leaves out
    // cell (1, 0), the open cell that joins its two ends directly.
    const PolygonRef around[] = { cell(0, 0), cell(0, 1), cell(0, 2), cell(1, 2), cell(2, 2), cell(2, 1), cell(2, 0) };
    struct Case
    {
        const char* what;
        Vector3f point;
        int expectedCount;
    };
    const Case cases[] = {
        { "through the hole: blocked", Vector3f(2.5f * w, 0, 2.5f * w), 7 },
        { "along the open row", Vector3f(2.5f * w, 0, 0.5f * w), 3 },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        // The corridor is rebuilt for each case because a shortcut that succeeds shortens it, and
        // the next case needs all seven polygons again.
        SetCorridor(agent, query, around, 7, Vector3f(2.5f * w, 0, 0.5f * w), false);
        agent.corridorPosition = Vector3f(0.5f * w, 0, 0.5f * w);
        OptimizeVisibility(agent, query, filter, k.point);
        // The diagonal ray runs into the hole, so all 7 polygons stay. The ray along the open row
        // crosses (0, 0), (1, 0) and (2, 0), and those 3 replace the detour. Both ends of the
        // corridor must be the same either way.
        EXPECT_EQ(k.expectedCount, agent.pathCount);
        EXPECT_EQ(cell(0, 0), agent.path[0]);
        EXPECT_EQ(cell(2, 0), agent.path[size_t(agent.pathCount - 1)]);
    }
}

TEST(CrowdCorridor, CornersStopAtALinkAndRemainingDistanceFollowsThem)
{
    CrowdFixture c(Islands());
    const PolygonRef link = AddConnection(c.f.mesh, Vector3f(3, 0, 5), Vector3f(7, 0, 5), false);
    ASSERT_NE(0u, link);
    const CrowdHandle h = c.crowd.AddAgent(Vector3f(1, 0, 5), 0xFFFFFFFFu, 0, Params());
    CrowdAgent& agent = *c.crowd.GetAgent(h);
    NavMeshQuery query(&c.f.mesh, 64);
    const PolygonRef path[] = { c.Nearest(Vector3f(1, 0, 5)), link, c.Nearest(Vector3f(9, 0, 5)) };
    SetCorridor(agent, query, path, 3, Vector3f(9, 0, 5), false);
    // The start corner (at the position) is dropped; the list ends at the link's entry.
    ASSERT_EQ(1, FindCorners(agent, query));
    EXPECT_TRUE(agent.cornerFlags[0] & kCornerOffMeshConnection);
    EXPECT_EQ(link, agent.cornerPolys[0]);
    // The corner list ends at the link and not at the target, so the length of the rest is
    // unknown. Infinity says so, and no finite stopping distance can be mistaken for reached.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), RemainingDistance(agent));

    // No corners: one polygon gives the straight distance, more give +infinity.
    agent.cornerCount = 0;
    // The counts and positions are set by hand to reach the case without corners. From (1, 5) to
    // (1, 8) within one polygon the straight line is 3 long; with two polygons a straight line
    // could be too short, so the answer is infinity.
    agent.pathCount = 1;
    agent.position = Vector3f(1, 0, 5);
    agent.corridorTarget = Vector3f(1, 0, 8);
    EXPECT_FLOAT_EQ(3.0f, RemainingDistance(agent));
    agent.pathCount = 2;
    EXPECT_EQ(std::numeric_limits<float>::infinity(), RemainingDistance(agent));

    // Over the link: the corridor continues after it from the exit.
    agent.pathCount = 3;
    // Only the count was lowered above, so raising it to 3 brings back the whole path. The refused
    // call that comes first must leave it intact, because the next call crosses the link in the
    // same corridor.
    Vector3f entry, exit;
    EXPECT_FALSE(MoveOverOffMeshConnection(agent, path[2], entry, exit)) << "the last polygon is no link to cross";
    ASSERT_TRUE(MoveOverOffMeshConnection(agent, link, entry, exit));
    // The link and the polygon before it are both dropped, which takes the corridor from 3
    // polygons to 1, and its position jumps to the exit at x = 7.
    EXPECT_EQ(1, agent.pathCount);
    EXPECT_EQ(path[2], agent.path[0]);
    EXPECT_FLOAT_EQ(7.0f, exit.x);
    EXPECT_EQ(exit, agent.corridorPosition);
}

TEST(CrowdCorridor, ALinkAtTheCorridorsStartIsNotCrossedAndStaysInTheCorridor)
{
    CrowdFixture c(Islands());
    const PolygonRef link = AddConnection(c.f.mesh, Vector3f(3, 0, 5), Vector3f(7, 0, 5), false);
    ASSERT_NE(0u, link);
    const CrowdHandle h = c.crowd.AddAgent(Vector3f(1, 0, 5), 0xFFFFFFFFu, 0, Params());
    CrowdAgent& agent = *c.crowd.GetAgent(h);
    NavMeshQuery query(&c.f.mesh, 64);
    const PolygonRef beyond = c.Nearest(Vector3f(9, 0, 5));
    // The link comes first here, so there is no polygon before it from which the agent could step
    // onto it.
    const PolygonRef path[] = { link, beyond };
    SetCorridor(agent, query, path, 2, Vector3f(9, 0, 5), false);
    // Kept to show that a refused crossing changes nothing: count, polygons and position must all
    // be as they were before the call.
    const Vector3f before = agent.corridorPosition;
    Vector3f entry, exit;
    EXPECT_FALSE(MoveOverOffMeshConnection(agent, link, entry, exit)) << "no polygon enters the link";
    ASSERT_EQ(2, agent.pathCount);
    EXPECT_EQ(link, agent.path[0]);
    EXPECT_EQ(beyond, agent.path[1]);
    EXPECT_EQ(before, agent.corridorPosition);
}

// ---- path requests ----

TEST(CrowdPathRequests, ATargetOnAnUpToDateCorridorsLastPolygonStartsNoSearch)
{
    CrowdFixture c;
    const CrowdHandle h = c.crowd.AddAgent(Vector3f(0.5f, 0, 0.5f), 0xFFFFFFFFu, 0, Params());
    // A new agent's corridor is the one polygon it stands on. The point (0.7, 0.3) lies in that
    // same cell, so the target is stored at once and the agent counts as moving without any
    // update.
    EXPECT_TRUE(c.crowd.RequestMoveTarget(h, Vector3f(0.7f, 0, 0.3f)));
    EXPECT_EQ(0, c.crowd.GetPathRequestCount());
    EXPECT_FLOAT_EQ(0.7f, c.crowd.GetAgent(h)->corridorTarget.x);
    EXPECT_EQ(kCrowdAgentMoving, c.crowd.GetAgent(h)->agentState);
    // Elsewhere: queued.
    EXPECT_TRUE(c.crowd.RequestMoveTarget(h, Vector3f(8.5f, 0, 8.5f)));
    EXPECT_EQ(1, c.crowd.GetPathRequestCount());
    // A request is only noted here; the search itself begins in Update, where the state goes on to
    // waiting for a path.
    EXPECT_EQ(kCrowdTargetRequesting, c.crowd.GetAgent(h)->targetState);
    // Off the mesh: refused.
    EXPECT_FALSE(c.crowd.RequestMoveTarget(h, Vector3f(60, 0, 60)));
}

TEST(CrowdPathRequests, OneSearchAtATimeWithinTheBudget)
{
    CrowdFixture c;
    // Three iterations per update are far too few for a search from corner to corner over 100
    // cells, so the search has to be carried from one update to the next.
    c.crowd.SetPathIterationsPerUpdate(3);
    const CrowdHandle a = c.crowd.AddAgent(Vector3f(0.5f, 0, 0.5f), 0xFFFFFFFFu, 0, Params());
    const CrowdHandle b = c.crowd.AddAgent(Vector3f(0.5f, 0, 9.5f), 0xFFFFFFFFu, 0, Params());
    c.crowd.RequestMoveTarget(a, Vector3f(9.5f, 0, 9.5f));
    c.crowd.RequestMoveTarget(b, Vector3f(9.5f, 0, 0.5f));
    c.crowd.Update(0.01f);
    // The first search belongs to the agent that asked first. The other one keeps its place in the
    // queue and stays in the requesting state.
    EXPECT_EQ(1, c.crowd.GetPathRequestQueue().GetRequestId()) << "request ids start at 1";
    EXPECT_EQ(kCrowdTargetWaitingForPath, c.crowd.GetAgent(a)->targetState);
    EXPECT_EQ(kCrowdTargetRequesting, c.crowd.GetAgent(b)->targetState);
    int updates = 1;
    while (c.crowd.GetAgent(a)->targetState != kCrowdTargetNone && updates < 100)
    {
        // While the first agent's request is open the second must not be handed to the search. The
        // limit of 100 updates ends the loop if the first search never finishes.
        EXPECT_NE(kCrowdTargetWaitingForPath, c.crowd.GetAgent(b)->targetState);
        c.crowd.Update(0.01f);
        ++updates;
    }
    EXPECT_GT(updates, 2) << "a long search continues over several updates";
    const CrowdAgent& agent = *c.crowd.GetAgent(a);
    EXPECT_EQ(c.Nearest(Vector3f(9.5f, 0, 9.5f)), agent.LastPolygon());
    EXPECT_TRUE(agent.corridorFlags & kCorridorValid);
    // The corridor records the mesh's change counter, by which a later change of the mesh can be
    // told from the state the path was searched in.
    EXPECT_EQ(c.f.mesh.GetChangeCounter(), agent.meshVersion);
    c.Run(1.0f, 0.01f);
    EXPECT_EQ(c.Nearest(Vector3f(9.5f, 0, 0.5f)), c.crowd.GetAgent(b)->LastPolygon());
    EXPECT_EQ(0, c.crowd.GetPathRequestCount());
}

// ---- neighbours ----

TEST(CrowdNeighbours, GridCellsComeFromTheAgentsAndTheirSpeeds)
{
    CrowdFixture c;
    // With no agents there are no sizes to derive a cell from, and the grid falls back to cells of
    // one unit.
    c.crowd.RebuildNeighbourGrid();
    EXPECT_EQ(1.0f, c.crowd.GetNeighbourGrid().GetInvCellSizeX());
    const CrowdHandle h = c.crowd.AddAgent(Vector3f(5, 0, 5), 0xFFFFFFFFu, 0, Params());
    c.crowd.Update(0.0f);
    // The velocity is planted after the update and before the rebuild, so no step of an update can
    // replace it before the grid reads it.
    c.crowd.GetAgent(h)->velocity = Vector3f(2, 0, 0);
    c.crowd.RebuildNeighbourGrid();
    // 2r + |v.x| T = 1 + 4 across x; 2r = 1 across z.
    EXPECT_FLOAT_EQ(0.2f, c.crowd.GetNeighbourGrid().GetInvCellSizeX());
    // With the radius of 0.5 a cell is at least 1 wide. At speed 2 the 4 units of travel mean a
    // prediction time of 2 seconds, so cells are 5 wide along x (inverse 0.2) and stay at 1 along
    // z, where nothing moves.
    EXPECT_FLOAT_EQ(1.0f, c.crowd.GetNeighbourGrid().GetInvCellSizeZ());
}

TEST(CrowdNeighbours, LessImportantAndFarBehindAgentsAreLeftOut)
{
    struct Case
    {
        const char* what;
        Vector3f other;
        // The larger number is the more important agent. With 60 against 50, self leaves the other
        // out of its list while the other still lists self; equal numbers list each other.
        uint8_t selfPriority, otherPriority;
        bool selfListsOther, otherListsSelf;
    };
    // Self at (5, 5) heading +x.
    const Case cases[] = {
        { "ahead, equal priority", Vector3f(6.5f, 0, 5), 50, 50, true, true },
        { "self more important", Vector3f(6.5f, 0, 5), 60, 50, false, true },
        { "other more important", Vector3f(6.5f, 0, 5), 40, 50, true, false },
        { "far behind", Vector3f(2.0f, 0, 5), 50, 50, false, true },
        { "close behind", Vector3f(4.2f, 0, 5), 50, 50, true, true },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        CrowdFixture c;
        CrowdAgentParams p = Params();
        p.priority = k.selfPriority;
        const CrowdHandle self = c.crowd.AddAgent(Vector3f(5, 0, 5), 0xFFFFFFFFu, 0, p);
        p.priority = k.otherPriority;
        const CrowdHandle other = c.crowd.AddAgent(k.other, 0xFFFFFFFFu, 0, p);
        c.crowd.Update(0.0f);
        // Self heads along +x, so an agent at x = 2 is 3 units behind it and is dropped, while one
        // at 4.2 still overlaps it (0.8 apart, radii 0.5 each) and is kept. The other has no
        // direction, so nothing counts as behind it.
        c.crowd.GetAgent(self)->desiredVelocity = Vector3f(1, 0, 0);
        c.crowd.GetAgent(other)->desiredVelocity = Vector3f(0, 0, 0);
        // The lists are collected from the grid, so it must be rebuilt before either agent
        // collects. Each call fills the list of its own agent only.
        c.crowd.RebuildNeighbourGrid();
        c.crowd.CollectNeighbourObstacles(int(CrowdHandleIndex(self)));
        c.crowd.CollectNeighbourObstacles(int(CrowdHandleIndex(other)));
        const CrowdAgent& a = *c.crowd.GetAgent(self);
        const CrowdAgent& b = *c.crowd.GetAgent(other);
        EXPECT_EQ(k.selfListsOther ? 1 : 0, a.neighbourCount);
        EXPECT_EQ(k.otherListsSelf ? 1 : 0, b.neighbourCount);
        if (a.neighbourCount == 1)
        {
            EXPECT_EQ(other, a.neighbours[0].handle);
        }
    }
}

TEST(CrowdNeighbours, AgentsOnOneSurfaceAvoidOnlyWhenTheirHeightsOverlap)
{
    struct Case
    {
        float otherHeight;
        bool avoided;
    };
    // Both agents are 2 high. Raised by 1.5 the other spans 1.5 to 3.5 and still meets the span 0
    // to 2; raised or lowered by 2.5 it no longer does.
    const Case cases[] = { { 0.0f, true }, { 1.5f, true }, { 2.5f, false }, { -2.5f, false } };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.otherHeight);
        CrowdFixture c;
        const CrowdHandle self = c.crowd.AddAgent(Vector3f(5, 0, 5), 0xFFFFFFFFu, 0, Params());
        const CrowdHandle other = c.crowd.AddAgent(Vector3f(7, 0, 5), 0xFFFFFFFFu, 0, Params());
        c.crowd.Update(0.0f);
        CrowdAgent& a = *c.crowd.GetAgent(self);
        a.desiredVelocity = Vector3f(2, 0, 0);
        a.desiredSpeed = 2.0f;
        // Only the height is changed, after the update, so the other agent still belongs to the
        // same polygon and surface.
        c.crowd.GetAgent(other)->position.y = k.otherHeight;
        c.crowd.RebuildNeighbourGrid();
        c.crowd.CollectNeighbourObstacles(int(CrowdHandleIndex(self)));
        // The neighbour is listed in all four cases, also when it is 2.5 higher or lower. The test
        // of the heights is therefore made while planning and not while collecting.
        ASSERT_EQ(1, a.neighbourCount);
        // Without boundary segments the neighbour is the one thing left that could turn the plan
        // away from the desired velocity.
        a.segmentCount = 0;
        AvoidanceSolver solver;
        c.crowd.PlanAgentVelocity(int(CrowdHandleIndex(self)), solver);
        // Without anything to avoid the plan is the desired velocity itself.
        EXPECT_EQ(k.avoided, !(a.plannedVelocity == a.desiredVelocity));
    }
}

// ---- update ----

TEST(CrowdUpdate, AnAgentWalksToItsTargetAndStops)
{
    CrowdFixture c;
    const CrowdHandle h = c.crowd.AddAgent(Vector3f(0.5f, 0, 0.5f), 0xFFFFFFFFu, 0, Params(2.0f));
    ASSERT_TRUE(c.crowd.RequestMoveTarget(h, Vector3f(8.5f, 0, 6.5f)));
    // The way is 8 along x and 6 along z, so 10 units, or 5 seconds at speed 2. The rest of the 8
    // seconds is for speeding up, braking and coming to rest.
    c.Run(8.0f);
    const CrowdAgent& agent = *c.crowd.GetAgent(h);
    EXPECT_NEAR(8.5f, agent.position.x, 0.05f);
    EXPECT_NEAR(6.5f, agent.position.z, 0.05f);
    EXPECT_LT(Magnitude(agent.velocity), 0.01f);
    EXPECT_LT(Magnitude(agent.actualVelocity), 0.01f);
}

TEST(CrowdUpdate, NoActiveAgentChangesNothing)
{
    CrowdFixture c;
    const CrowdHandle obstacle = c.crowd.AddObstacle();
    c.crowd.SetObstaclePositionVelocity(obstacle, Vector3f(5, 0, 5), Vector3f(1, 0, 0));
    c.crowd.Update(0.1f);
    EXPECT_EQ(0, c.crowd.GetNeighbourGrid().GetCount());
    // The velocity of an obstacle does not move it in an update; its centre changes when the
    // caller sets it. Without active agents the obstacle is not put into the grid either.
    EXPECT_FLOAT_EQ(5.0f, c.crowd.GetObstacle(obstacle)->centre.x);
}

// On a surface turned a quarter about y, an overlapping obstacle's push is measured in the
// surface's frame and turned back into the world: the agent moves straight away from the
// obstacle, not across it.
TEST(CrowdUpdate, AnObstaclesPushOnATurnedSurfaceMovesTheAgentAwayFromItInTheWorld)
{
    CrowdFixture c;
    const Quaternionf turn(0.0f, 0.70710678f, 0.0f, 0.70710678f);
    // The offset keeps the turned tile clear of the fixture's own tile at 0 to 10. The quarter
    // turn takes the local point (5, 0, 5) to (5, 0, -5), so the agent starts at (55, 0, -5).
    const Vector3f origin(50, 0, 0);
    const int32_t turned = c.f.mesh.CreateSurface(5, TestSettings(0), origin, turn);
    ASSERT_NE(0u, c.f.Add(MakeGridTile(0, 0, kTileWidth, 10, 0.0f, false), turned));
    Matrix4x4f rotation;
    QuaternionToMatrix(turn, rotation);
    const Vector3f start = origin + rotation.MultiplyVector3(Vector3f(5, 0, 5));
    const CrowdHandle h = c.crowd.AddAgent(start, 0xFFFFFFFFu, 0, Params());
    ASSERT_NE(nullptr, c.crowd.GetAgent(h));
    ASSERT_NEAR(start.x, c.crowd.GetAgent(h)->position.x, 1e-3f) << "the agent stands on the turned surface";
    const CrowdHandle obstacle = c.crowd.AddObstacle();
    c.crowd.SetObstacleBox(obstacle, Vector3f(0.5f, 1.5f, 0.5f), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    // The box reaches 0.5 from its centre, so with the centre 0.7 away its face is 0.2 from the
    // agent. That is less than the radius of 0.5, and the two overlap by 0.3.
    c.crowd.SetObstaclePositionVelocity(obstacle, start + Vector3f(0.7f, 1.0f, 0.0f), Vector3f(0, 0, 0));
    c.crowd.Update(0.1f);
    const CrowdAgent& agent = *c.crowd.GetAgent(h);
    EXPECT_LT(agent.position.x, start.x - 0.01f) << "pushed away along -x";
    // On this surface local x and world z lie along the same line. A push left in the surface's
    // frame would therefore show up as movement in z.
    EXPECT_NEAR(start.z, agent.position.z, 1e-3f) << "not across";
}

// An update in which no time passes (a paused frame) reports no motion: the actual velocity is
// zero, not the division of the step's displacement by zero, also for agents that the
// separation moves apart in that update.
TEST(CrowdUpdate, AnUpdateWithNoTimeReportsNoActualVelocity)
{
    CrowdFixture c;
    const CrowdHandle walker = c.crowd.AddAgent(Vector3f(0.5f, 0, 5), 0xFFFFFFFFu, 0, Params());
    const CrowdHandle a = c.crowd.AddAgent(Vector3f(5, 0, 2), 0xFFFFFFFFu, 0, Params());
    // Two agents on exactly the same spot force the separation to move them even when no time
    // passes, which gives a displacement that is not zero.
    const CrowdHandle b = c.crowd.AddAgent(Vector3f(5, 0, 2), 0xFFFFFFFFu, 0, Params());
    c.crowd.RequestMoveTarget(walker, Vector3f(9.5f, 0, 5));
    c.Run(1.0f);
    ASSERT_GT(c.crowd.GetAgent(walker)->actualVelocity.x, 0.5f) << "the walker moves";
    c.crowd.Update(0.0f);
    for (const CrowdHandle h : { walker, a, b })
    {
        const Vector3f v = c.crowd.GetAgent(h)->actualVelocity;
        EXPECT_EQ(0.0f, v.x);
        EXPECT_EQ(0.0f, v.y);
        EXPECT_EQ(0.0f, v.z);
    }
    c.crowd.Update(0.1f);
    const Vector3f after = c.crowd.GetAgent(walker)->actualVelocity;
    EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z));
    EXPECT_GT(after.x, 0.5f) << "the next timed update measures the walk again";
}

TEST(CrowdUpdate, AStoppingDistanceEndsSteeringEarly)
{
    CrowdFixture c;
    // Automatic braking is left out, so the early stop can come from the stopping distance alone.
    CrowdAgentParams p = Params(2.0f, kCrowdObstacleAvoidance);
    p.stoppingDistance = 3.0f;
    const CrowdHandle h = c.crowd.AddAgent(Vector3f(0.5f, 0, 5), 0xFFFFFFFFu, 0, p);
    c.crowd.RequestMoveTarget(h, Vector3f(9.5f, 0, 5));
    c.Run(8.0f);
    const CrowdAgent& agent = *c.crowd.GetAgent(h);
    // Steering ends 3 units before the target, near x = 6.5, and the agent then runs out its
    // speed. The bounds of 5.0 and 7.5 leave room for that and for steps of 0.2 per update.
    EXPECT_EQ(0.0f, agent.desiredSpeed);
    EXPECT_LT(agent.position.x, 9.5f - 2.0f);
    EXPECT_GT(agent.position.x, 9.5f - 4.5f);
}

TEST(CrowdUpdate, TwoAgentsOnOneSpotPartAcrossTheirDesiredVelocityBySlotOrder)
{
    CrowdFixture c;
    const CrowdHandle a = c.crowd.AddAgent(Vector3f(5, 0, 2), 0xFFFFFFFFu, 0, Params());
    const CrowdHandle b = c.crowd.AddAgent(Vector3f(5, 0, 2), 0xFFFFFFFFu, 0, Params());
    c.crowd.RequestMoveTarget(a, Vector3f(5, 0, 9));
    c.crowd.RequestMoveTarget(b, Vector3f(5, 0, 9));
    c.crowd.Update(0.1f);
    const CrowdAgent& first = *c.crowd.GetAgent(a);
    const CrowdAgent& second = *c.crowd.GetAgent(b);
    // Agents at the same point give no direction to part in, so the side comes from the desired
    // velocity. It must be along +z for the expected signs below to hold.
    ASSERT_GT(first.desiredVelocity.z, 0.0f);
    // Desired velocity +z: the lower slot goes to +x, the other to -x.
    EXPECT_GT(first.position.x, 5.0f);
    EXPECT_LT(second.position.x, 5.0f);
    EXPECT_NEAR(first.position.x - 5.0f, 5.0f - second.position.x, 1e-4f);
}

TEST(CrowdUpdate, ALinkIsCrossedAtTwiceTheSpeedReportingTheCruiseSpeed)
{
    CrowdFixture c(Islands());
    const PolygonRef link = AddConnection(c.f.mesh, Vector3f(3, 0, 5), Vector3f(7, 0, 5), false);
    ASSERT_NE(0u, link);
    // The step of 0.125 is exact in binary, so eight of them add up to 1 second without rounding
    // and the updates on the link can be counted exactly.
    const float maxSpeed = 2.0f, dt = 0.125f, length = 4.0f;
    const CrowdHandle h = c.crowd.AddAgent(Vector3f(1, 0, 5), 0xFFFFFFFFu, 0, Params(maxSpeed));
    ASSERT_TRUE(c.crowd.RequestMoveTarget(h, Vector3f(9, 0, 5)));
    int onLink = 0, updates = 0;
    bool completed = false;
    while (updates < 200 && !completed)
    {
        c.crowd.Update(dt);
        ++updates;
        const AgentLinkState& state = *c.crowd.GetAgentLinkState(h);
        const CrowdAgent& agent = *c.crowd.GetAgent(h);
        if (state.reference != 0)
        {
            ++onLink;
            EXPECT_EQ(kCrowdAgentOnLink, agent.agentState);
            EXPECT_FLOAT_EQ(length, state.length);
            // The reported speed is the cruise speed of 2, although the agent covers the 4 units
            // of the link in 1 second.
            EXPECT_NEAR(maxSpeed, Magnitude(agent.velocity), 1e-4f);
        }
        else if (onLink > 0)
            completed = true;
    }
    // The loop counts the updates after which the agent is still on the link. The eighth clears
    // the reference before it is looked at, so the count is 7 and the check below adds one.
    ASSERT_TRUE(completed);
    // L / (2 maxSpeed) = 1 s = 8 updates, the last of which completes the link.
    EXPECT_EQ(int(length / (2.0f * maxSpeed) / dt), onLink + 1);
    c.Run(4.0f, dt);
    EXPECT_NEAR(9.0f, c.crowd.GetAgent(h)->position.x, 0.1f);
}

TEST(CrowdUpdate, AWaitingAgentEntersOnceTheLinkIsFree)
{
    CrowdFixture c(Islands());
    ASSERT_NE(0u, AddConnection(c.f.mesh, Vector3f(3, 0, 5), Vector3f(7, 0, 5), false));
    // Without automatic traversal this agent keeps the link until CompleteOffMeshLink is called,
    // for as long as the test wants it occupied. It starts 0.2 from the entry and so gets there
    // before the other, which starts 2 away.
    CrowdAgentParams manual = Params(2.0f, kCrowdObstacleAvoidance | kCrowdAutoBraking);
    const CrowdHandle a = c.crowd.AddAgent(Vector3f(3.2f, 0, 5), 0xFFFFFFFFu, 0, manual);
    const CrowdHandle b = c.crowd.AddAgent(Vector3f(1.0f, 0, 5), 0xFFFFFFFFu, 0, Params());
    c.crowd.RequestMoveTarget(a, Vector3f(9, 0, 5));
    c.crowd.RequestMoveTarget(b, Vector3f(9, 0, 5));
    c.Run(2.0f);
    // a holds the link without crossing it (no automatic traversal); b waits.
    ASSERT_EQ(kCrowdAgentOnLink, c.crowd.GetAgent(a)->agentState);
    EXPECT_EQ(kCrowdAgentWaitingForLink, c.crowd.GetAgent(b)->agentState);
    const Vector3f waitingAt = c.crowd.GetAgent(b)->position;
    c.Run(1.0f);
    EXPECT_LT(Magnitude(c.crowd.GetAgent(b)->position - waitingAt), 0.05f);
    c.crowd.CompleteOffMeshLink(a, true);
    EXPECT_FLOAT_EQ(7.0f, c.crowd.GetAgent(a)->position.x);
    // Half a second is enough to enter the freed link but not to cross it: at twice the speed of 2
    // its 4 units take 1 second, so the agent is still found on it.
    c.Run(0.5f);
    EXPECT_EQ(kCrowdAgentOnLink, c.crowd.GetAgent(b)->agentState);
}

TEST(CrowdUpdate, AnAgentWhosePolygonGoesIsPlacedOnTheNearestOne)
{
    CrowdFixture c;
    const CrowdHandle h = c.crowd.AddAgent(Vector3f(5, 0, 5), 0xFFFFFFFFu, 0, Params());
    ASSERT_EQ(kStatusSuccess, c.f.mesh.RemoveTile(c.f.tiles[0], c.f.surface, nullptr, nullptr));
    // The fixture's list still names the tile just removed, so it is emptied before another tile
    // is added.
    c.f.tiles.clear();
    // Nothing left: idle with an invalid corridor.
    c.crowd.Update(0.1f);
    EXPECT_EQ(0u, c.crowd.GetAgent(h)->FirstPolygon());
    EXPECT_FALSE(c.crowd.GetAgent(h)->corridorFlags & kCorridorValid);
    // A tile one unit lower comes back: the agent lands on it.
    c.f.Add(MakeGridTile(0, 0, kTileWidth, 10, -1.0f, false));
    // The agent kept its last position at height 0 while it had no polygon. From there the search
    // finds the new tile one unit below and sets the agent down on it.
    c.crowd.Update(0.1f);
    const CrowdAgent& agent = *c.crowd.GetAgent(h);
    EXPECT_EQ(c.Nearest(Vector3f(5, -1, 5)), agent.FirstPolygon());
    EXPECT_FLOAT_EQ(-1.0f, agent.position.y);
}

TEST(CrowdUpdate, APartialPathRepathsOnceItsTilesAreReplaced)
{
    CrowdFixture c(Islands());
    const CrowdHandle h = c.crowd.AddAgent(Vector3f(1, 0, 5), 0xFFFFFFFFu, 0, Params());
    ASSERT_TRUE(c.crowd.RequestMoveTarget(h, Vector3f(9, 0, 5)));
    c.Run(4.0f);
    const CrowdAgent& stuck = *c.crowd.GetAgent(h);
    EXPECT_TRUE(stuck.corridorFlags & kCorridorPartial);
    // The first island ends at x = 10/3, about 3.33, and that is as far as a partial path can
    // lead.
    EXPECT_LT(stuck.position.x, 10.0f / 3.0f + 0.01f);
    // Nothing changed: the agent stays at the end of its partial path.
    c.Run(1.0f);
    EXPECT_LT(c.crowd.GetAgent(h)->position.x, 10.0f / 3.0f + 0.01f);
    // The gap is filled: the recorded mesh version is stale, the agent repaths and arrives.
    ASSERT_EQ(kStatusSuccess, c.f.mesh.RemoveTile(c.f.tiles[0], c.f.surface, nullptr, nullptr));
    // The new tile has no hole, so its nine cells form one connected floor. Removing and adding
    // tiles also changes the mesh version the partial path was recorded with.
    ASSERT_NE(0u, c.f.Add(MakeGridTile(0, 0, kTileWidth, 3, 0.0f, false)));
    c.Run(8.0f);
    const CrowdAgent& agent = *c.crowd.GetAgent(h);
    EXPECT_FALSE(agent.corridorFlags & kCorridorPartial);
    EXPECT_NEAR(9.0f, agent.position.x, 0.1f);
}

TEST(CrowdUpdate, AnAgentResetWhileQueuedStillGetsItsSearch)
{
    // Three quads along z = 5; the replacement tile's middle quad has flags the agent excludes.
    auto strip = [](bool blockMiddle) {
        // Only the middle row of cells is kept, so the strip has three polygons in order of x and
        // polygons[1] is the one that joins the other two.
        TileDesc desc = MakeGridTile(0, 0, kTileWidth, 3, 0.0f, false, [](int, int cz) { return cz == 1; });
        if (blockMiddle)
            desc.polygons[1].flags = 2;
        return desc;
    };
    CrowdFixture c(strip(false));
    // The mask has all bits except the one of value 2, so the agent can use the first strip in
    // full but not the middle quad of its replacement.
    const CrowdHandle h = c.crowd.AddAgent(Vector3f(1, 0, 5), ~2u, 0, Params());
    ASSERT_TRUE(c.crowd.RequestMoveTarget(h, Vector3f(6, 0, 5)));
    c.Run(0.3f);
    // In 0.3 seconds the agent moves at most 0.6 units and is still in the first quad. The target
    // at x = 6 lies in the middle one, which makes two polygons.
    ASSERT_EQ(2, c.crowd.GetAgent(h)->pathCount);
    // A new target is queued, then the corridor breaks so that its repair fails and resets it.
    ASSERT_TRUE(c.crowd.RequestMoveTarget(h, Vector3f(9, 0, 5)));
    ASSERT_EQ(1, c.crowd.GetPathRequestCount());
    // The replacement looks the same but its polygons are new ones, so the corridor's references
    // are out of date while the request still waits in the queue.
    ASSERT_EQ(kStatusSuccess, c.f.mesh.RemoveTile(c.f.tiles[0], c.f.surface, nullptr, nullptr));
    ASSERT_NE(0u, c.f.Add(strip(true)));
    c.Run(0.5f);
    const CrowdAgent& agent = *c.crowd.GetAgent(h);
    EXPECT_EQ(0, c.crowd.GetPathRequestCount());
    EXPECT_EQ(kCrowdTargetNone, agent.targetState);
    // Only a finished search marks the corridor partial: the request was not lost.
    EXPECT_TRUE(agent.corridorFlags & kCorridorPartial);
}

TEST(CrowdUpdate, AreasTakenFromAnAgentAreNotWalkedAlsoWhenItsTypeChangesWithThem)
{
    // Three quads along z = 5, the middle one of flags 2; the agent's filter then leaves flags 2
    // out, with its own agent type or with a new one (-1: any surface).
    struct Case
    {
        const char* name;
        int32_t agentType;
    };
    for (const Case k : { Case{ "areas alone", 0 }, Case{ "areas with a new type", -1 } })
    {
        SCOPED_TRACE(k.name);
        TileDesc strip = MakeGridTile(0, 0, kTileWidth, 3, 0.0f, false, [](int, int cz) { return cz == 1; });
        strip.polygons[1].flags = 2;
        CrowdFixture c(strip);
        const CrowdHandle h = c.crowd.AddAgent(Vector3f(1, 0, 5), 0xFFFFFFFFu, 0, Params());
        // The filter is narrowed after the agent was placed with all areas allowed, so the new
        // mask has to reach an agent that already exists.
        c.crowd.SetAgentFilter(h, ~2u, k.agentType);
        EXPECT_EQ(~2u, c.crowd.GetAgentFilter(h)->includeFlags);
        ASSERT_TRUE(c.crowd.RequestMoveTarget(h, Vector3f(9, 0, 5)));
        // The whole way is 8 units, about 4 seconds at speed 2. Six seconds would be enough to
        // arrive if the middle quad were open, so the agent stops because of its filter.
        c.Run(6.0f);
        EXPECT_LT(c.crowd.GetAgent(h)->position.x, 10.0f / 3.0f + 0.01f) << "the middle quad stops it";
    }
}

TEST(CrowdUpdate, AgentsGoAroundAnObstacleAndEachOther)
{
    CrowdFixture c;
    const CrowdHandle box = c.crowd.AddObstacle();
    c.crowd.SetObstacleBox(box, Vector3f(0.6f, 1.5f, 0.6f), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    c.crowd.SetObstaclePositionVelocity(box, Vector3f(5, 1, 5), Vector3f(0, 0, 0));
    // The two agents walk towards each other and are only 0.1 apart in z, with the box in the
    // middle of both ways. Each has to pass the box and the other agent.
    const CrowdHandle a = c.crowd.AddAgent(Vector3f(1, 0, 5.05f), 0xFFFFFFFFu, 0, Params());
    const CrowdHandle b = c.crowd.AddAgent(Vector3f(9, 0, 4.95f), 0xFFFFFFFFu, 0, Params());
    c.crowd.RequestMoveTarget(a, Vector3f(9, 0, 5.05f));
    c.crowd.RequestMoveTarget(b, Vector3f(1, 0, 4.95f));
    float closest = 100.0f;
    for (int i = 0; i < 100; ++i)
    {
        c.crowd.Update(0.1f);
        const Vector3f pa = c.crowd.GetAgent(a)->position, pb = c.crowd.GetAgent(b)->position;
        closest = std::min(closest, Magnitude(pa - pb));
        // Never inside the box (half size 0.6 plus the radius, with a little slack).
        for (const Vector3f& p : { pa, pb })
            EXPECT_FALSE(std::fabs(p.x - 5) < 0.9f && std::fabs(p.z - 5) < 0.9f) << p.x << " " << p.z;
    }
    // Two radii make 1.0, so the agents may overlap by no more than 0.2 at their closest, the same
    // slack the box is given (0.6 + 0.5 = 1.1 against the limit of 0.9).
    EXPECT_GT(closest, 0.8f);
    EXPECT_NEAR(9.0f, c.crowd.GetAgent(a)->position.x, 0.2f);
    EXPECT_NEAR(1.0f, c.crowd.GetAgent(b)->position.x, 0.2f);
}

TEST(CrowdUpdate, HeightsComeFromTheHeightMesh)
{
    CrowdFixture c;
    HeightMeshData mesh;
    // A flat square 0.3 above the navigation mesh covers the whole tile, so a height of 0.3 can
    // only come from here and one of 0 would come from the polygons.
    mesh.m_Vertices = { Vector3f(0, 0.3f, 0), Vector3f(10, 0.3f, 0), Vector3f(10, 0.3f, 10), Vector3f(0, 0.3f, 10) };
    mesh.m_Indices = { 0, 1, 2, 0, 2, 3 };
    mesh.m_Bounds = AABB(Vector3f(5, 0.3f, 5), Vector3f(5, 0, 5));
    HeightMeshList meshes;
    meshes.push_back(mesh);
    ASSERT_TRUE(c.heights.AddHeightData(c.f.surface, &meshes, nullptr, 0.2f, 0.4f));
    // The height data is in place before the agent is added, because AddAgent already sets the
    // height and the first check comes before any update.
    const CrowdHandle h = c.crowd.AddAgent(Vector3f(1, 0, 1), 0xFFFFFFFFu, 0, Params());
    EXPECT_FLOAT_EQ(0.3f, c.crowd.GetAgent(h)->position.y);
    c.crowd.RequestMoveTarget(h, Vector3f(6, 0, 6));
    c.Run(1.0f);
    EXPECT_FLOAT_EQ(0.3f, c.crowd.GetAgent(h)->position.y);
    // The list of meshes is a local declared after the fixture and is destroyed before it, so the
    // height data is taken out while the list still exists.
    c.heights.RemoveHeightData(c.f.surface);
}

TEST(CrowdUpdate, JobCountsFollowWorkersAndAgents)
{
    struct Case
    {
        int workers, agents, jobs;
    };
    // One job is given for every 10 agents or part of 10: 10 give 1, 11 give 2 and 35 give 4. The
    // count is capped at 16 and by the number of workers: 200 agents would need 20 jobs, but 4
    // workers get 16, one worker gets 8, and without workers there is one job.
    const Case cases[] = { { 0, 200, 1 }, { 4, 1, 1 }, { 4, 10, 1 }, { 4, 11, 2 }, { 4, 200, 16 }, { 1, 200, 8 }, { 3, 35, 4 } };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.agents);
        EXPECT_EQ(k.jobs, CrowdManager::CalculateJobCount(k.workers, k.agents));
    }
}

// The job split must not change the result: every range reads before any range writes.
TEST(CrowdUpdateThreads, JobWorkersGiveTheSameCrowdAsOneThread)
{
    auto simulate = [](int workers) {
        // The job scope is declared before the crowd, so the workers exist during every update and
        // are still there when the crowd is destroyed.
        JobQueueScope jobs(workers);
        CrowdFixture c(MakeGridTile(0, 0, kTileWidth, 20, 0.0f, false));
        const CrowdHandle box = c.crowd.AddObstacle();
        c.crowd.SetObstacleCapsule(box, Vector3f(0.4f, 1, 0.4f), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
        c.crowd.SetObstaclePositionVelocity(box, Vector3f(5, 1, 5), Vector3f(0, 0, 0));
        std::vector<CrowdHandle> agents;
        for (int i = 0; i < 60; ++i)
        {
            // Ten columns 0.9 apart and six rows 0.5 apart are closer than the agents' width of
            // 1.0. They overlap from the start, which keeps separation and avoidance busy across
            // the borders of the job ranges.
            const float x = 0.5f + float(i % 10) * 0.9f, z = 0.5f + float(i / 10) * 0.5f;
            agents.push_back(c.crowd.AddAgent(Vector3f(x, 0, z), 0xFFFFFFFFu, 0, Params(1.5f)));
            // Each target mirrors the start through the middle of the tile, so the 60 ways cross
            // near the obstacle. With 4 workers 60 agents make 6 jobs, and with none they make 1.
            c.crowd.RequestMoveTarget(agents.back(), Vector3f(9.5f - x, 0, 9.5f - z));
        }
        c.Run(3.0f);
        std::vector<Vector3f> positions;
        for (CrowdHandle h : agents)
            positions.push_back(c.crowd.GetAgent(h)->position);
        return positions;
    };
    const std::vector<Vector3f> serial = simulate(0);
    const std::vector<Vector3f> parallel = simulate(4);
    // The positions are compared for equality and not within a tolerance. A sum taken in another
    // order, or a value read after another job wrote it, would change the last digits and grow
    // over the 3 seconds.
    ASSERT_EQ(serial.size(), parallel.size());
    for (size_t i = 0; i < serial.size(); ++i)
        EXPECT_EQ(serial[i], parallel[i]) << i;
}
