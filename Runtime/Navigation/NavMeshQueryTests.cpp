/*
 * Builds small flat meshes, mostly grids of quads, and checks query results against values that
 * follow from the cell sizes by hand. Path searches run through a helper that takes the sliced
 * search from begin through repeated slices to finish and copy, keeping each status for the tests.
 * A second, plain A* built on the public point queries serves as the yardstick, and one test
 * compares its node list with the query's pool entry by entry. Expected polygons are written as a
 * tile reference combined with a polygon index, so they depend on the order of polygons within a
 * tile.
 */
#include "Runtime/Navigation/NavMeshQuery.h"

#include "Runtime/Navigation/Testing/NavMeshFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace navtest;

namespace navquery_tests
{
// Records one entry per callback call, not per polygon. The two vectors grow together, so
// batches[i] is the polygon count delivered for tiles[i], and a tile that needs several batches
// appears several times.
struct BatchRecorder : NavMeshProcessCallback
{
    std::vector<int> batches;
    std::vector<const NavMeshTile*> tiles;
    void Process(const NavMeshTile* tile, const PolygonRef*, const NavMeshPolygon* const*, int count) override
    {
        batches.push_back(count);
        tiles.push_back(tile);
    }
};

// The outcome of one complete search. When Begin does not report "in progress", no slice runs and
// cont is simply a copy of begin.
struct Search
{
    QueryStatus begin, cont, finish, copy;
    std::vector<PolygonRef> path;
    int nodes = 0;
};
// Finish and copy are called even after a failed Begin, so a test can look at any of the four
// statuses. The filter is handed over by address and has to outlive the whole run, which a
// caller's local does.
Search RunSearch(NavMeshQuery& q, PolygonRef s, PolygonRef e, const Vector3f& sp, const Vector3f& ep, const QueryFilter& filter, int capacity = 256)
{
    Search r;
    r.begin = q.BeginPathSearch(s, e, sp, ep, &filter);
    r.cont = r.begin;
    // Slices of three iterations make all but the shortest searches stop and resume several times,
    // so state kept between slices is exercised too.
    while (NavStatusInProgress(r.cont))
        r.cont = q.ContinuePathSearch(3, nullptr);
    r.finish = q.FinishPathSearch(&r.nodes);
    // The buffer gets its full capacity before the copy and is cut to the copied count afterwards.
    // As count starts at 0, a copy that writes no count leaves an empty path.
    r.path.resize(size_t(capacity));
    int count = 0;
    r.copy = q.CopyPathResult(r.path.data(), &count, capacity);
    r.path.resize(size_t(count));
    return r;
}

// Looks within one unit of p on each axis. The result stays 0 when nothing is found, which is why
// callers assert that it is not 0 before searching.
PolygonRef Nearest(const NavMeshQuery& q, const Vector3f& p, const QueryFilter& filter)
{
    PolygonRef ref = 0;
    q.FindNearestPoly(p, Vector3f(1, 1, 1), filter, &ref, nullptr);
    return ref;
}

// The search taken step by step in its plainest form, through the query's public point queries
// (portals found by searching the link list, heuristics measured on every link, the open node
// found in the heap by a scan), so that the shortcuts of the real search can be held against it
// node by node.
struct ReferenceSearch
{
    // In order of discovery, like the pool, which hands out its slots one after another. Indices
    // here and in the pool can therefore be compared directly, including the parent indices stored
    // in state.
    std::vector<NavMeshNode> nodes;
    std::vector<int> heap; // node indices
    int pops = 0;
    PolygonRef path_end = 0;

    // Returns -1 for an unseen reference. The linear scan replaces the pool's hash buckets, so a
    // mistake in those cannot be repeated here.
    int Find(PolygonRef ref) const
    {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].reference == ref)
                return int(i);
        return -1;
    }
    // Moves one entry towards the root, shifting costlier parents down and writing the entry once
    // at the end. The comparison is strict, so an entry equal to its parent stays below it;
    // changing that would change the order in which ties are popped, and with it the node order
    // the test compares.
    void SiftUp(int index)
    {
        const int node = heap[size_t(index)];
        while (index > 0 && nodes[size_t(node)].total < nodes[size_t(heap[size_t((index - 1) / 2)])].total)
        {
            heap[size_t(index)] = heap[size_t((index - 1) / 2)];
            index = (index - 1) / 2;
        }
        heap[size_t(index)] = node;
    }
    // Takes the root, then moves the hole down to a leaf along the cheaper children, puts the last
    // entry there and sifts it up. With totals 1, 3, 2, 5, 4 the 1 leaves, 2 moves to the root,
    // and 4 fills the hole at index 2, giving 2, 3, 4, 5. The heap must not be empty.
    int Pop()
    {
        const int result = heap[0];
        const int last = heap.back();
        heap.pop_back();
        if (heap.empty())
            return result;
        int hole = 0;
        for (;;)
        {
            const size_t left = size_t(2 * hole + 1), right = left + 1;
            if (left >= heap.size())
                break;
            // On equal totals the left child moves up. Like the strict comparison in SiftUp, this
            // settles ties and so belongs to the expected order.
            const size_t child = right < heap.size() && nodes[size_t(heap[right])].total < nodes[size_t(heap[left])].total ? right : left;
            heap[size_t(hole)] = heap[child];
            hole = int(child);
        }
        heap[size_t(hole)] = last;
        SiftUp(hole);
        return result;
    }

    // Expects a fresh object, since neither nodes nor heap is cleared. path_end is set only when
    // the goal is popped. A failed assertion in here merely returns from Run, so the caller has to
    // check path_end before it uses the result.
    void Run(const NavMesh& mesh, const NavMeshQuery& q, PolygonRef start, PolygonRef end, const Vector3f& startPos, const Vector3f& endPos,
        const QueryFilter& filter)
    {
        Vector3f closest;
        ASSERT_EQ(kStatusSuccess, q.ClosestPointOnPoly(start, endPos, closest));
        // The start has cost 0 and parent 0, so its total is the estimate alone. The factor 0.999
        // keeps the estimate slightly below the straight distance to the goal.
        nodes.push_back(NavMeshNode{ startPos, 0.0f, Magnitude(endPos - closest) * 0.999f, kNodeOpen, start });
        heap.push_back(0);
        while (!heap.empty())
        {
            const int c = Pop();
            ++pops;
            nodes[size_t(c)].state = (nodes[size_t(c)].state & ~kNodeOpen) | kNodeClosed;
            // A copy, not a reference: the push_back further down may reallocate nodes while the
            // links of this node are still being walked.
            const NavMeshNode current = nodes[size_t(c)];
            if (current.reference == end)
            {
                path_end = end;
                return;
            }
            // Parents are stored as index + 1, so 0 means "no parent" and the slot is parentIndex
            // - 1. The start node gets parentRef 0.
            const uint32_t parentIndex = current.state & kNodeParentMask;
            const PolygonRef parentRef = parentIndex ? nodes[parentIndex - 1].reference : 0;
            for (const NavMeshPolyLink* l = mesh.GetFirstLink(current.reference); l; l = mesh.GetLink(l->next))
            {
                const PolygonRef n = l->target;
                // Skips links without a target, the step straight back to the parent, and polygons
                // the filter excludes. None of these adds a node.
                if (n == 0 || n == parentRef || !filter.Passes(mesh.GetPolyFlags(n)))
                    continue;
                // The node is added before its portal is asked for. If the portal then fails, the
                // node keeps its slot with state 0, and a later link to it tries again.
                int index = Find(n);
                if (index < 0)
                {
                    nodes.push_back(NavMeshNode{ Vector3f(0, 0, 0), 0.0f, 0.0f, 0u, n });
                    index = int(nodes.size()) - 1;
                }
                // Taken after the push_back above, which could have moved the array. Nothing below
                // adds to nodes in this pass, so the reference holds until the end of it.
                NavMeshNode& node = nodes[size_t(index)];
                // The entry point is chosen while the node is neither open nor closed. A cheaper
                // route found later changes cost and parent but keeps this position, even if it
                // enters through another edge.
                if ((node.state & (kNodeOpen | kNodeClosed)) == 0)
                {
                    Vector3f left, right;
                    if (NavStatusFailed(q.GetPortalPoints(current.reference, n, left, right)))
                        continue;
                    const Vector3f d = right - left;
                    const float len2 = SqrMagnitude(d);
                    // Projects the current position onto the portal and keeps the point between 5%
                    // and 95% of its length. For a portal from (5, 0, 0) to (5, 0, 5) and a
                    // position at z 1, the fraction is 5 / 25 = 0.2 and the point has z 1; at z
                    // 0.1 the fraction 0.02 is raised to 0.05, giving z 0.25. Portals no longer
                    // than 0.01 use their left end, which avoids dividing by almost nothing.
                    node.position = len2 > 1e-4f ? left + d * std::clamp(Dot(current.position - left, d) / len2, 0.05f, 0.95f) : left;
                }
                // The stretch between the two entry points lies in the current polygon, so that
                // polygon's area cost applies, not the neighbour's.
                float cost = current.cost + Magnitude(node.position - current.position) * q.GetCost(current.reference, filter);
                float heuristic = 0.0f;
                // In the goal polygon the last stretch to endPos is known, so it is added as real
                // cost and the estimate stays 0. The goal's total is then the full cost of the
                // path.
                if (n == end)
                    cost += Magnitude(endPos - node.position) * q.GetCost(n, filter);
                else
                {
                    if (NavStatusFailed(q.ClosestPointOnPolyXZ(n, endPos, closest)))
                        continue;
                    heuristic = Magnitude(endPos - closest) * 0.999f;
                }
                const float total = cost + heuristic;
                // A route that merely equals the known total is dropped, so the first parent found
                // wins a tie. Closed nodes are tested as well, because a cheaper route may open
                // them again.
                if ((node.state & (kNodeOpen | kNodeClosed)) != 0 && total >= node.total)
                    continue;
                const bool wasOpen = (node.state & kNodeOpen) != 0;
                // Keeps the open bit, drops the closed bit and replaces the parent. A closed node
                // therefore counts as not open below and is pushed onto the heap again.
                node.state = (node.state & kNodeOpen) | uint32_t(c + 1);
                node.cost = cost;
                node.total = total;
                if (!wasOpen)
                {
                    node.state |= kNodeOpen;
                    heap.push_back(index);
                    SiftUp(int(heap.size()) - 1);
                }
                else
                    for (size_t i = 0; i < heap.size(); ++i)
                        if (heap[i] == index)
                            SiftUp(int(i));
            }
        }
    }
};
}

using namespace navquery_tests;

TEST(NavMeshPolygonQueries, BatchesSurfacesAndAgentTypes)
{
    // 70 polygons in one tile reach the callback as 32, 32 and 6.
    MeshFixture f;
    // The 9 x 9 grid keeps the cells numbered below 70, counted row by row, and 32 + 32 + 6 = 70.
    ASSERT_NE(0u, f.Add(MakeGridTile(0, 0, kTileWidth, 9, 0.0f, false, [](int cx, int cz) { return cz * 9 + cx < 70; })));
    BatchRecorder all;
    f.mesh.QueryPolygons(0, Vector3f(5, 0, 5), Vector3f(6, 1, 6), &all);
    EXPECT_EQ((std::vector<int>{ 32, 32, 6 }), all.batches);

    // A box only touching the surface's bounds still visits it.
    BatchRecorder touching;
    // The box spans x from -2 to 0 and meets the tile's edge at x 0 exactly. The next one is
    // shifted by 0.01 and ends at x -0.01, so the comparison with the bounds has to include
    // equality.
    f.mesh.QueryPolygons(0, Vector3f(-1, 0, 0.5f), Vector3f(1, 1, 0.1f), &touching);
    EXPECT_FALSE(touching.batches.empty());
    BatchRecorder beyond;
    f.mesh.QueryPolygons(0, Vector3f(-1.01f, 0, 0.5f), Vector3f(1, 1, 0.1f), &beyond);
    EXPECT_TRUE(beyond.batches.empty());

    // Agent type -1 visits every surface, a type only its own.
    const int32_t other = f.mesh.CreateSurface(1, TestSettings(7), Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1));
    TileDesc d = MakeGridTile(0, 0, kTileWidth, 1, 0.0f, false);
    d.agentTypeID = 7;
    ASSERT_NE(0u, f.Add(d, other));
    struct Case
    {
        int32_t agentType;
        size_t tiles;
    } cases[] = { { -1, 2 }, { 0, 1 }, { 7, 1 }, { 3, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.agentType);
        BatchRecorder r;
        // The small box yields a single batch per tile, so the number of recorded calls equals the
        // number of tiles visited.
        f.mesh.QueryPolygons(c.agentType, Vector3f(0.5f, 0, 0.5f), Vector3f(0.2f, 1, 0.2f), &r);
        EXPECT_EQ(c.tiles, r.tiles.size());
        if (c.agentType == 7 && !r.tiles.empty())
        {
            EXPECT_EQ(other, r.tiles[0]->surfaceID);
        }
    }
}

TEST(NavMeshPolygonQueries, NearestPolygonAndSegmentOverlapOnAMovedSurface)
{
    // The surface is moved by (100, 2, 0), so world x 101 is x 1 in the tile. The results must
    // come back in world space, and the unmoved point (1, 2, 1) must find nothing.
    MeshFixture f(0, Vector3f(100, 2, 0));
    const PolygonRef tile = f.Add(MakeGridTile(0, 0, kTileWidth, 2, 0.0f, false));
    Vector3f nearest;
    const PolygonRef ref = f.mesh.FindNearestPoly(0, Vector3f(101, 2.3f, 1), Vector3f(1, 1, 1), &nearest);
    EXPECT_EQ(tile | 0, ref);
    EXPECT_NEAR(101.0f, nearest.x, 1e-4f);
    EXPECT_NEAR(2.0f, nearest.y, 1e-4f);
    EXPECT_NEAR(1.0f, nearest.z, 1e-4f);
    EXPECT_EQ(0u, f.mesh.FindNearestPoly(0, Vector3f(1, 2, 1), Vector3f(1, 1, 1), nullptr));

    PolygonRef refs[8];
    float intervals[16];
    int count = 0;
    // The segment runs from x 2.5 to 7.5 in the tile and crosses the cell edge at x 5 halfway. The
    // two polygons thus cover 0 to 0.5 and 0.5 to 1.
    f.mesh.FindPolygonsOverlappingSegment(0, Vector3f(102.5f, 2, 2.5f), Vector3f(107.5f, 2, 2.5f), 0.5f, refs, intervals, &count, 8);
    ASSERT_EQ(2, count);
    // The order of the two polygons is left open. The sum of both starts minus the larger one is
    // the smaller one, which must be 0.
    EXPECT_NEAR(0.0f, intervals[0] + intervals[2] - std::max(intervals[0], intervals[2]), 1e-5f);
    EXPECT_NEAR(0.5f, std::max(intervals[0], intervals[2]), 1e-5f);
    EXPECT_NEAR(1.0f, std::max(intervals[1], intervals[3]), 1e-5f);
}

TEST(NavMeshOffMeshConnections, OneWayWideAndCostedConnections)
{
    MeshFixture f;
    const PolygonRef tile = f.Add(Islands());
    const PolygonRef left = tile | 0, right = tile | 1;
    const Vector3f a(1.5f, 0, 5), b(8.5f, 0, 5);

    // One way: entered from its start only.
    const PolygonRef oneWay = AddConnection(f.mesh, a, b, false);
    const OffMeshConnection* con = f.mesh.GetOffMeshConnection(oneWay);
    ASSERT_NE(nullptr, con);
    EXPECT_EQ(left, con->ends[0].polygon);
    EXPECT_EQ(right, con->ends[1].polygon);
    auto linksTo = [&](PolygonRef from, PolygonRef to) {
        for (const NavMeshPolyLink* l = f.mesh.GetFirstLink(from); l; l = f.mesh.GetLink(l->next))
            if (l->target == to)
                return true;
        return false;
    };
    // Being one way shows in the links: the polygon at the start links to the connection, while
    // the one at the far end does not. The backward search below can then do no better than its
    // own start polygon.
    EXPECT_TRUE(linksTo(left, oneWay));
    EXPECT_FALSE(linksTo(right, oneWay));
    NavMeshQuery q(&f.mesh, 64);
    QueryFilter filter;
    const Search forward = RunSearch(q, left, right, a, b, filter);
    EXPECT_EQ((std::vector<PolygonRef>{ left, oneWay, right }), forward.path);
    const Search backward = RunSearch(q, right, left, b, a, filter);
    EXPECT_TRUE(NavStatusDetail(backward.finish, kStatusPartialResult));
    EXPECT_EQ((std::vector<PolygonRef>{ right }), backward.path);

    // The area cost applies after a negative cost modifier.
    EXPECT_EQ(kStatusSuccess, f.mesh.SetOffMeshConnectionCostModifier(oneWay, 3.0f));
    EXPECT_FLOAT_EQ(3.0f, q.GetCost(oneWay, filter));
    filter.SetAreaCost(2, 7.5f);
    // A modifier of 0 or more would replace the area cost, as the 3 did above. The -5 is stored as
    // -1, and the cost then comes from the filter's value for area 2.
    EXPECT_EQ(kStatusSuccess, f.mesh.SetOffMeshConnectionCostModifier(oneWay, -5.0f));
    EXPECT_FLOAT_EQ(-1.0f, f.mesh.GetOffMeshConnection(oneWay)->costModifier);
    EXPECT_FLOAT_EQ(7.5f, q.GetCost(oneWay, filter));

    // A start too far from every polygon stays detached.
    const PolygonRef detached = AddConnection(f.mesh, Vector3f(5, 0, 5), b, true);
    // The connection still exists and can be removed although one end has no polygon. After
    // removal its reference is dead, so a second removal is refused, just as a ground polygon's
    // reference is.
    EXPECT_EQ(0u, f.mesh.GetOffMeshConnection(detached)->ends[0].polygon);
    EXPECT_EQ(kStatusFailure | kStatusInvalidParam, f.mesh.RemoveOffMeshConnection(left));
    EXPECT_EQ(kStatusSuccess, f.mesh.RemoveOffMeshConnection(detached));
    EXPECT_EQ(nullptr, f.mesh.GetOffMeshConnection(detached));
    EXPECT_EQ(kStatusFailure | kStatusInvalidParam, f.mesh.RemoveOffMeshConnection(detached));
}

TEST(NavMeshOffMeshConnections, AWideEndOverTwoPolygonsSplitsTheRange)
{
    MeshFixture f;
    // Two quads stacked along z on the left (x 0..5, z 0..5 and 5..10); the right half is one quad.
    TileDesc d;
    d.boundsMin = Vector3f(0, -0.5f, 0);
    d.boundsMax = Vector3f(kTileWidth, 0.5f, kTileWidth);
    d.vertices = { { 4, 0, 5 }, { 4, 0, 0 }, { 0, 0, 0 }, { 0, 0, 5 }, { 4, 0, 10 }, { 0, 0, 10 }, { 10, 0, 10 }, { 10, 0, 0 }, { 6, 0, 0 }, { 6, 0, 10 } };
    d.polygons.push_back(TilePolygonDesc{ { 0, 1, 2, 3 }, 0, 0, {} });
    d.polygons.push_back(TilePolygonDesc{ { 4, 0, 3, 5 }, 0, 0, {} });
    d.polygons.push_back(TilePolygonDesc{ { 6, 7, 8, 9 }, 0, 0, {} });
    const PolygonRef tile = f.Add(d);
    // Runs along +x, so its ends are segments along z.
    const PolygonRef con = AddConnection(f.mesh, Vector3f(2, 0, 5), Vector3f(8, 0, 5), true, 4.0f);
    const OffMeshConnection* record = f.mesh.GetOffMeshConnection(con);
    std::vector<const NavMeshPolyLink*> startLinks;
    for (const NavMeshPolyLink* l = f.mesh.GetFirstLink(con); l; l = f.mesh.GetLink(l->next))
        if (l->edge == 0)
            startLinks.push_back(l);
    ASSERT_EQ(2u, startLinks.size());
    // The order of links in the list is not promised, so the two are sorted by range. The start
    // spans z 3 to 7 and the polygons meet at z 5, half of the width: 0.5 * 255 = 127.5, cut to
    // 127, which is the end of one range and the start of the other.
    const NavMeshPolyLink* lo = startLinks[0]->rangeMin < startLinks[1]->rangeMin ? startLinks[0] : startLinks[1];
    const NavMeshPolyLink* hi = lo == startLinks[0] ? startLinks[1] : startLinks[0];
    EXPECT_EQ(0, lo->rangeMin);
    EXPECT_EQ(127, lo->rangeMax);
    EXPECT_EQ(127, hi->rangeMin);
    EXPECT_EQ(255, hi->rangeMax);
    // The end records the last polygon found.
    EXPECT_TRUE(record->ends[0].polygon == (tile | 0) || record->ends[0].polygon == (tile | 1));
    EXPECT_EQ(startLinks.back()->target == record->ends[0].polygon || startLinks.front()->target == record->ends[0].polygon, true);
    EXPECT_EQ(tile | 2, record->ends[1].polygon);

    // A crossing for an agent beyond the covered part is clamped to it.
    Vector3f s, e;
    // With centre z 5 and width 4 the connection covers z 3 to 7, so an agent at z 40 must still
    // be given a start point inside that span.
    ASSERT_EQ(kStatusSuccess, f.mesh.GetOffMeshConnectionEndPointsAt(lo->target, con, tile | 2, Vector3f(2, 0, 40), s, e));
    EXPECT_LE(s.z, 7.0f + 1e-4f);
    EXPECT_GE(s.z, 3.0f - 1e-4f);
}

TEST(NavMeshPathSearch, SearchOutcomes)
{
    MeshFixture f;
    // Four tiles of 5 x 5 quads, 100 polygons.
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 2; ++tx)
            ASSERT_NE(0u, f.Add(MakeGridTile(tx, ty, kTileWidth, 5, 0.0f, false)));
    QueryFilter filter;
    NavMeshQuery q(&f.mesh, 256);
    ASSERT_EQ(kStatusSuccess, q.GetInitStatus());
    const Vector3f start(1, 0, 1), goal(19, 0, 19);
    const PolygonRef s = Nearest(q, start, filter), e = Nearest(q, goal, filter);
    ASSERT_NE(0u, s);
    ASSERT_NE(0u, e);

    // Across the four tiles.
    const Search full = RunSearch(q, s, e, start, goal, filter);
    EXPECT_EQ(kStatusSuccess, full.finish);
    ASSERT_GE(full.path.size(), 9u);
    EXPECT_EQ(s, full.path.front());
    EXPECT_EQ(e, full.path.back());
    EXPECT_EQ(int(full.path.size()), full.nodes);

    // One polygon: Begin succeeds at once, Finish gives 1, the copy is the start alone.
    {
        const Search one = RunSearch(q, s, s, start, start + Vector3f(0.5f, 0, 0.5f), filter);
        EXPECT_EQ(kStatusSuccess, one.begin);
        EXPECT_EQ(1, one.nodes);
        EXPECT_EQ((std::vector<PolygonRef>{ s }), one.path);
    }
    // A start the filter excludes.
    {
        QueryFilter none;
        none.includeFlags = 0;
        // A valid start that the filter rejects gives a plain failure, whereas a bad reference
        // also carries the invalid-parameter detail. Or-ing in 0xFFF fills the low bits, where the
        // polygon index sits, and names a polygon that the 25-polygon tile does not have.
        EXPECT_EQ(kStatusFailure, q.BeginPathSearch(s, e, start, goal, &none));
        EXPECT_EQ(kStatusFailure | kStatusInvalidParam, q.BeginPathSearch(s, e | 0xFFF, start, goal, &filter));
        EXPECT_EQ(kStatusFailure | kStatusInvalidParam, q.BeginPathSearch(0, e, start, goal, &filter));
    }
    // A short output keeps the first references.
    {
        const Search cut = RunSearch(q, s, e, start, goal, filter, 3);
        EXPECT_EQ(kStatusSuccess | kStatusBufferTooSmall, cut.copy);
        EXPECT_EQ(std::vector<PolygonRef>(full.path.begin(), full.path.begin() + 3), cut.path);
    }
    // A 4-node pool runs out.
    {
        NavMeshQuery tiny(&f.mesh, 4);
        const Search small = RunSearch(tiny, s, e, start, goal, filter);
        // Running out of nodes does not lose the search: the detail stays in the status through
        // Finish, which still gives a partial path.
        EXPECT_TRUE(NavStatusDetail(small.cont, kStatusOutOfNodes));
        EXPECT_TRUE(NavStatusDetail(small.finish, kStatusOutOfNodes));
        EXPECT_TRUE(NavStatusDetail(small.finish, kStatusPartialResult));
        EXPECT_FALSE(small.path.empty());
    }
    // Area costs steer the path around an expensive band.
    {
        QueryFilter costly;
        costly.SetAreaCost(0, 1.0f);
        const Search plain = RunSearch(q, s, e, start, goal, costly);
        EXPECT_EQ(full.path, plain.path);
    }
    // Idle status after the copy.
    EXPECT_EQ(0u, q.ContinuePathSearch(10, nullptr));
}

TEST(NavMeshPathSearch, EveryNodeMatchesTheStepByStepSearch)
{
    // Tiles of different cell counts (partial border links), triangles, holes, a costly area and
    // a connection across a hole, searched in slices of several sizes: the pool must hold the
    // same nodes, in the same order, with the same entry points, costs, totals, parents and
    // states as the plain search, after the same number of pops.
    MeshFixture f;
    ASSERT_NE(0u, f.Add(MakeGridTile(0, 0, kTileWidth, 6, 0.0f, false)));
    ASSERT_NE(0u, f.Add(MakeGridTile(1, 0, kTileWidth, 5, 0.0f, true)));
    // Of the row cz 2, z 13.33 to 15, only the cell at cx 0 remains. The connection added below
    // runs from z 13 to 16.5 at x 3.5 and so jumps the gap.
    ASSERT_NE(0u, f.Add(MakeGridTile(0, 1, kTileWidth, 6, 0.0f, false, [](int cx, int cz) { return !(cz == 2 && cx > 0); })));
    TileDesc costly = MakeGridTile(1, 1, kTileWidth, 4, 0.0f, false, [](int cx, int cz) { return !(cx == 1 && cz == 2); });
    for (size_t i = 0; i < costly.polygons.size(); i += 3)
        costly.polygons[i].area = 3;
    ASSERT_NE(0u, f.Add(costly));
    ASSERT_NE(0u, AddConnection(f.mesh, Vector3f(3.5f, 0, 13.0f), Vector3f(3.5f, 0, 16.5f), true, 0.0f, 1.5f));
    QueryFilter filter;
    filter.SetAreaCost(3, 4.0f);
    filter.SetAreaCost(2, 2.0f);

    struct Case
    {
        Vector3f start, goal;
    };
    const Case cases[] = {
        { Vector3f(0.5f, 0, 0.5f), Vector3f(19.5f, 0, 19.5f) },
        { Vector3f(19.2f, 0, 0.7f), Vector3f(0.8f, 0, 19.1f) },
        { Vector3f(3.5f, 0, 11.0f), Vector3f(14.0f, 0, 13.5f) },
    };
    bool sawConnection = false, sawCostlyArea = false;
    for (const Case& c : cases)
        for (const int slice : { 1, 7, 256 })
        {
            SCOPED_TRACE(::testing::Message() << c.start.x << "," << c.start.z << " slice " << slice);
            // Each slice size gets a new query and a new reference run, so no nodes carry over
            // between cases.
            NavMeshQuery q(&f.mesh, 1024);
            const PolygonRef s = Nearest(q, c.start, filter), e = Nearest(q, c.goal, filter);
            ASSERT_NE(0u, s);
            ASSERT_NE(0u, e);
            ReferenceSearch reference;
            reference.Run(f.mesh, q, s, e, c.start, c.goal, filter);
            ASSERT_EQ(e, reference.path_end);

            ASSERT_EQ(kStatusInProgress, q.BeginPathSearch(s, e, c.start, c.goal, &filter));
            QueryStatus status = kStatusInProgress;
            int pops = 0;
            while (NavStatusInProgress(status))
            {
                int done = 0;
                status = q.ContinuePathSearch(slice, &done);
                pops += done;
            }
            EXPECT_EQ(kStatusSuccess, status);
            // done counts the iterations of one slice, and their sum must not depend on how the
            // search was cut up.
            EXPECT_EQ(reference.pops, pops);
            const NavMeshNodePool& pool = q.GetSearchPool();
            ASSERT_EQ(int(reference.nodes.size()), pool.GetNodeCount());
            for (size_t i = 0; i < reference.nodes.size(); ++i)
            {
                SCOPED_TRACE(i);
                const NavMeshNode& ours = pool.GetNodes()[i];
                const NavMeshNode& plain = reference.nodes[i];
                EXPECT_EQ(plain.reference, ours.reference);
                EXPECT_EQ(plain.position, ours.position);
                // Compared exactly, not within a tolerance. Both searches must do the same float
                // operations in the same order, so regrouping a cost formula in one of them can
                // fail here although the paths still agree.
                EXPECT_EQ(plain.cost, ours.cost);
                EXPECT_EQ(plain.total, ours.total);
                EXPECT_EQ(plain.state, ours.state);
                sawConnection |= IsOffMeshConnectionRef(plain.reference);
                sawCostlyArea |= !IsOffMeshConnectionRef(plain.reference) && f.mesh.GetPolyArea(plain.reference) == 3;
            }
            int count = 0;
            ASSERT_EQ(kStatusSuccess, q.FinishPathSearch(&count));
            // One slot more than Finish announced, so a copy longer than the announced count would
            // show up instead of being cut off.
            std::vector<PolygonRef> path(size_t(count) + 1);
            int copied = 0;
            EXPECT_EQ(kStatusSuccess, q.CopyPathResult(path.data(), &copied, int(path.size())));
            path.resize(size_t(copied));
            std::vector<PolygonRef> expected;
            // Walks from the goal to the start through the parents, inserting at the front. The
            // start's parent is 0, which becomes -1 and ends the loop.
            for (int i = reference.Find(e); i >= 0; i = int(reference.nodes[size_t(i)].state & kNodeParentMask) - 1)
                expected.insert(expected.begin(), reference.nodes[size_t(i)].reference);
            EXPECT_EQ(expected, path);
        }
    // The fixture does reach what it is there for.
    EXPECT_TRUE(sawConnection);
    EXPECT_TRUE(sawCostlyArea);
}

TEST(NavMeshPathSearch, AnUnreachableGoalGivesAPartialPathToTheNearestPolygon)
{
    MeshFixture f;
    const PolygonRef tile = f.Add(Islands());
    QueryFilter filter;
    NavMeshQuery q(&f.mesh, 64);
    const Vector3f start(1.5f, 0, 5), goal(8.5f, 0, 5);
    ASSERT_EQ(kStatusInProgress, q.BeginPathSearch(tile | 0, tile | 1, start, goal, &filter));
    // Running out of open nodes counts as success for the slices; that the goal was missed appears
    // only in the status of Finish.
    EXPECT_EQ(kStatusSuccess, q.ContinuePathSearch(100, nullptr));
    int nodes = 0;
    EXPECT_EQ(kStatusSuccess | kStatusPartialResult, q.FinishPathSearch(&nodes));
    PolygonRef path[4];
    int count = 0;
    EXPECT_TRUE(NavStatusSucceeded(q.CopyPathResult(path, &count, 4)));
    ASSERT_EQ(1, count);
    EXPECT_EQ(tile | 0, path[0]);
}

TEST(NavMeshPathSearch, ARemovedTileEndsTheSearch)
{
    MeshFixture f;
    f.Add(MakeGridTile(0, 0, kTileWidth, 5, 0.0f, false));
    const PolygonRef far = f.Add(MakeGridTile(1, 0, kTileWidth, 5, 0.0f, false));
    QueryFilter filter;
    NavMeshQuery q(&f.mesh, 256);
    const PolygonRef s = Nearest(q, Vector3f(1, 0, 1), filter), e = Nearest(q, Vector3f(19, 0, 1), filter);
    ASSERT_EQ(kStatusInProgress, q.BeginPathSearch(s, e, Vector3f(1, 0, 1), Vector3f(19, 0, 1), &filter));
    // The goal's tile goes away between Begin and the first slice. The references accepted by
    // Begin are no longer valid, so both Continue and Finish must fail.
    EXPECT_EQ(kStatusSuccess, f.mesh.RemoveTile(far, f.surface, nullptr, nullptr));
    EXPECT_EQ(kStatusFailure, q.ContinuePathSearch(10, nullptr));
    int nodes = 0;
    EXPECT_EQ(kStatusFailure, q.FinishPathSearch(&nodes));
}

TEST(NavMeshPathFollowing, CornersAlongPaths)
{
    MeshFixture f;
    const PolygonRef tile = f.Add(MakeGridTile(0, 0, kTileWidth, 1, 0.0f, false));
    NavMeshQuery q(&f.mesh, 64);
    Vector3f corners[8];
    uint8_t flags[8];
    PolygonRef refs[8];
    int count = 0;
    const PolygonRef path[] = { tile | 0 };
    EXPECT_EQ(kStatusSuccess, q.StringPullPath(Vector3f(1, 0, 1), Vector3f(9, 0, 9), path, 1, corners, flags, refs, &count, 8));
    ASSERT_EQ(2, count);
    EXPECT_EQ(kCornerStart, flags[0]);
    EXPECT_EQ(kCornerEnd, flags[1]);
    EXPECT_EQ(Vector3f(9, 0, 9), corners[1]);
    // With room for one corner the start is kept and the end dropped, so a caller must not take
    // the last corner for the goal without looking at its flag.
    EXPECT_EQ(kStatusSuccess | kStatusBufferTooSmall, q.StringPullPath(Vector3f(1, 0, 1), Vector3f(9, 0, 9), path, 1, corners, flags, refs, &count, 1));
    EXPECT_EQ(1, count);
    EXPECT_EQ(kCornerStart, flags[0]);
    EXPECT_EQ(kStatusFailure | kStatusInvalidParam, q.StringPullPath(Vector3f(1, 0, 1), Vector3f(9, 0, 9), nullptr, 0, corners, flags, refs, &count, 8));
    // Start equal to end: the start corner stays and the end corner follows it at the same point.
    EXPECT_EQ(kStatusSuccess, q.StringPullPath(Vector3f(3, 0, 3), Vector3f(3, 0, 3), path, 1, corners, flags, refs, &count, 8));
    ASSERT_EQ(2, count);
    EXPECT_EQ(kCornerStart, flags[0]);
    EXPECT_EQ(kCornerEnd, flags[1]);
    EXPECT_EQ(Vector3f(3, 0, 3), corners[0]);
    EXPECT_EQ(Vector3f(3, 0, 3), corners[1]);

    // An L-shaped corridor turns at its inner corner.
    MeshFixture g;
    // Without cell (1, 1) the polygons are 0 at the origin, 1 next to it along x and 2 along z.
    // The straight line from (9, 4) to (4, 9) would cross the missing cell, so the path has to
    // bend at (5, 5).
    const PolygonRef lt = g.Add(MakeGridTile(0, 0, kTileWidth, 2, 0.0f, false, [](int cx, int cz) { return !(cx == 1 && cz == 1); }));
    NavMeshQuery lq(&g.mesh, 64);
    QueryFilter filter;
    const Vector3f start(9, 0, 4), goal(4, 0, 9);
    const Search s = RunSearch(lq, lt | 1, lt | 2, start, goal, filter);
    ASSERT_EQ(3u, s.path.size());
    ASSERT_EQ(kStatusSuccess, lq.StringPullPath(start, goal, s.path.data(), 3, corners, flags, refs, &count, 8));
    ASSERT_EQ(3, count);
    EXPECT_NEAR(5.0f, corners[1].x, 1e-4f);
    EXPECT_NEAR(5.0f, corners[1].z, 1e-4f);
    EXPECT_EQ(kCornerEnd, flags[2]);

    // Through an off-mesh connection: a flagged corner where it begins.
    MeshFixture h;
    const PolygonRef it = h.Add(Islands());
    const Vector3f a(1.5f, 0, 5), b(8.5f, 0, 5);
    const PolygonRef con = AddConnection(h.mesh, a, b, true);
    NavMeshQuery hq(&h.mesh, 64);
    const Search cs = RunSearch(hq, it | 0, it | 1, Vector3f(0.5f, 0, 4), Vector3f(9.5f, 0, 6), filter);
    ASSERT_EQ(3u, cs.path.size());
    ASSERT_EQ(kStatusSuccess, hq.StringPullPath(Vector3f(0.5f, 0, 4), Vector3f(9.5f, 0, 6), cs.path.data(), 3, corners, flags, refs, &count, 8));
    bool flagged = false;
    for (int i = 0; i < count; ++i)
        if (flags[i] & kCornerOffMeshConnection)
        {
            flagged = true;
            EXPECT_EQ(con, refs[i]);
            EXPECT_NEAR(a.x, corners[i].x, 1e-4f);
        }
    EXPECT_TRUE(flagged);
}

TEST(NavMeshPathFollowing, RaysSlidesAndWalls)
{
    MeshFixture f;
    const PolygonRef tile = f.Add(MakeGridTile(0, 0, kTileWidth, 2, 0.0f, false, [](int cx, int cz) { return !(cx == 1 && cz == 1); }));
    NavMeshQuery q(&f.mesh, 64);
    QueryFilter filter;
    NavMeshRaycastResult hit;
    PolygonRef visited[8];
    int count = 0;

    // Ending in a reachable polygon: t = 1, no normal.
    EXPECT_EQ(kStatusSuccess, q.Raycast(tile | 0, Vector3f(2.5f, 0, 2.5f), Vector3f(7.5f, 0, 2.5f), filter, hit, visited, &count, 8));
    EXPECT_FLOAT_EQ(1.0f, hit.t);
    EXPECT_EQ(Vector3f(0, 0, 0), hit.normal);
    EXPECT_EQ(tile | 1, hit.lastRef);
    EXPECT_EQ(2, count);
    EXPECT_NEAR(5.0f, hit.pathCost, 1e-4f);

    // Into the missing cell: stops at the wall x/z = 5 with its normal.
    EXPECT_EQ(kStatusSuccess, q.Raycast(tile | 1, Vector3f(7.5f, 0, 2.5f), Vector3f(7.5f, 0, 7.5f), filter, hit, visited, &count, 8));
    EXPECT_NEAR(0.5f, hit.t, 1e-5f);
    EXPECT_NEAR(0.0f, hit.normal.x, 1e-5f);
    EXPECT_NEAR(1.0f, std::fabs(hit.normal.z), 1e-5f);
    EXPECT_EQ(0u, hit.nextRef);
    EXPECT_EQ(kStatusFailure | kStatusInvalidParam, q.Raycast(0, Vector3f(0, 0, 0), Vector3f(1, 0, 1), filter, hit, visited, &count, 8));

    // Sliding towards a point beyond the wall stops on it.
    Vector3f result;
    EXPECT_EQ(kStatusSuccess, q.SlideAlongSurface(tile | 1, Vector3f(7.5f, 0, 2.5f), Vector3f(7.5f, 0, 7.5f), filter, result, visited, &count, 8));
    EXPECT_NEAR(7.5f, result.x, 1e-4f);
    EXPECT_NEAR(5.0f, result.z, 1e-4f);
    // The slide ends on the edge without leaving its polygon, so the start polygon is the one
    // entry in visited.
    EXPECT_EQ(1, count);

    // Local neighbourhood: all three polygons near the centre.
    PolygonRef parents[8];
    EXPECT_EQ(kStatusSuccess, q.FindLocalNeighbourhood(tile | 0, Vector3f(5, 0, 5), 3.0f, filter, visited, parents, &count, 8));
    EXPECT_EQ(3, count);
    // The start polygon comes first and has no parent, which is written as 0.
    EXPECT_EQ(0u, parents[0]);
}

TEST(NavMeshPathFollowing, ABorderEdgeHalfCoveredGivesAPortalPieceAndAWallPiece)
{
    MeshFixture f;
    const PolygonRef a = f.Add(MakeGridTile(0, 0, kTileWidth, 1, 0.0f, false));
    TileDesc b;
    b.x = 1;
    b.boundsMin = Vector3f(kTileWidth, -0.5f, 0);
    b.boundsMax = Vector3f(2 * kTileWidth, 0.5f, kTileWidth);
    // This quad touches the border x 10 from z 5 to 10 only, half of the neighbour's edge. That
    // edge must come back as a portal for the upper half and a wall for the lower.
    b.vertices = { { 20, 0, 10 }, { 20, 0, 5 }, { 10, 0, 5 }, { 10, 0, 10 } };
    b.polygons.push_back(TilePolygonDesc{ { 0, 1, 2, 3 }, 0, 0, {} });
    const PolygonRef bt = f.Add(b);
    NavMeshQuery q(&f.mesh, 64);
    QueryFilter filter;
    Vector3f segments[32];
    PolygonRef refs[16];
    int count = 0;
    // The tile reference serves as the reference of its polygon 0. Segment i takes two points, 2 *
    // i and 2 * i + 1, hence 32 points for 16 references, and a reference of 0 marks a wall.
    ASSERT_EQ(kStatusSuccess, q.GetPolyWallSegments(a, filter, segments, refs, &count, 16));
    int portals = 0, borderWalls = 0;
    for (int i = 0; i < count; ++i)
    {
        const bool onBorder = std::fabs(segments[2 * i].x - 10) < 1e-4f && std::fabs(segments[2 * i + 1].x - 10) < 1e-4f;
        if (!onBorder)
            continue;
        if (refs[i] == bt)
        {
            ++portals;
            EXPECT_NEAR(10.0f, std::max(segments[2 * i].z, segments[2 * i + 1].z), 1e-4f);
        }
        else
        {
            EXPECT_EQ(0u, refs[i]);
            ++borderWalls;
        }
    }
    EXPECT_EQ(1, portals);
    EXPECT_EQ(1, borderWalls);
    EXPECT_EQ(kStatusFailure | kStatusInvalidParam, q.GetPolyWallSegments(0, filter, segments, refs, &count, 16));
}
