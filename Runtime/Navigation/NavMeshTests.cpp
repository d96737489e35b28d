/*
 * Checks tile and connection bookkeeping of the navigation mesh: reference lifetime, border links
 * between neighbouring tiles, and off-mesh connections that lose and regain their ends. Most tests
 * build a fixture mesh, add small hand-made quads and read the resulting link lists back. A
 * reference returned by the fixture's add carries polygon index 0, so it names the first polygon
 * as well as the tile, and or-ing in an index gives another polygon of that tile.
 */
#include "Runtime/Navigation/NavMesh.h"

#include "Runtime/Navigation/Testing/NavMeshFixture.h"

#include <gtest/gtest.h>

using namespace navtest;

namespace navmesh_tests
{
// Links of polygon ref on edge, as (target, rangeMin, rangeMax).
struct LinkInfo
{
    PolygonRef target;
    int edge;
    int side;
    int rangeMin;
    int rangeMax;
};
// Follows the chain from the polygon's first link through each link's next index until the mesh
// returns null. The values are copied out, so the result stays usable after the mesh changes.
std::vector<LinkInfo> LinksOf(const NavMesh& mesh, PolygonRef ref)
{
    std::vector<LinkInfo> out;
    for (const NavMeshPolyLink* l = mesh.GetFirstLink(ref); l; l = mesh.GetLink(l->next))
        out.push_back({ l->target, l->edge, l->side, l->rangeMin, l->rangeMax });
    return out;
}

// Drops the links between polygons of one tile, leaving those that carry a side number.
std::vector<LinkInfo> BorderLinks(const NavMesh& mesh, PolygonRef ref)
{
    std::vector<LinkInfo> out;
    for (const LinkInfo& l : LinksOf(mesh, ref))
        if (l.side != kNavMeshLinkInternalSide)
            out.push_back(l);
    return out;
}

// One quad filling tile (0, 0).
TileDesc SingleQuad(int32_t x = 0, int32_t y = 0) { return MakeGridTile(x, y, kTileWidth, 1, 0.0f, false); }

// A tile (1, 0) holding the given quads against its -x border, each spanning z from z0 to z1
// and x from 10 + offset to 20.
TileDesc RightNeighbour(const std::vector<std::pair<float, float>>& spans, float offset = 0.0f)
{
    TileDesc d;
    d.x = 1;
    d.y = 0;
    d.boundsMin = Vector3f(kTileWidth + offset, -0.5f, 0);
    d.boundsMax = Vector3f(2 * kTileWidth, 0.5f, kTileWidth);
    for (const auto& span : spans)
    {
        // Each quad gets four vertices of its own, even where two spans touch. For the second quad
        // base is 4, so it uses indices 4 to 7.
        const int base = int(d.vertices.size());
        d.vertices.push_back(Vector3f(2 * kTileWidth, 0, span.second));
        d.vertices.push_back(Vector3f(2 * kTileWidth, 0, span.first));
        // The third and fourth vertices form the edge on the shared border, the third at z0 and
        // the fourth at z1. The height profile test moves these two by index, so their order must
        // not change.
        d.vertices.push_back(Vector3f(kTileWidth + offset, 0, span.first));
        d.vertices.push_back(Vector3f(kTileWidth + offset, 0, span.second));
        d.polygons.push_back(TilePolygonDesc{ { base, base + 1, base + 2, base + 3 }, 0, 0, {} });
    }
    return d;
}

// Adds a connection between two points with fixed flags and area. The two trailing numbers are the
// agent radius and climb used to attach the ends to polygons under them.
PolygonRef AddPointConnection(NavMesh& mesh, const Vector3f& a, const Vector3f& b, bool bidirectional, float width = 0.0f)
{
    OffMeshConnectionParams p{};
    p.start = a;
    p.end = b;
    p.up = Vector3f(0, 1, 0);
    p.width = width;
    p.costModifier = -1.0f;
    p.bidirectional = bidirectional ? 1 : 0;
    p.flags = 1;
    p.area = 2;
    p.agentTypeID = 0;
    return mesh.AddOffMeshConnection(p, 0.5f, 0.4f);
}
}

using namespace navmesh_tests;

TEST(NavMesh, ReusedSlotsGetANewSaltAndOldReferencesStopValidating)
{
    MeshFixture f;
    const PolygonRef first = f.Add(SingleQuad());
    ASSERT_NE(0u, first);
    EXPECT_TRUE(f.mesh.IsValidPolyRef(first));
    EXPECT_EQ(kStatusSuccess, f.mesh.RemoveTile(first, f.surface, nullptr, nullptr));
    EXPECT_FALSE(f.mesh.IsValidPolyRef(first));
    const PolygonRef second = f.Add(SingleQuad());
    // The slot is the same and only the salt differs, which is what lets the mesh tell the old
    // reference from the new one.
    EXPECT_EQ(DecodePolyIdTile(first), DecodePolyIdTile(second));
    EXPECT_NE(DecodePolyIdSalt(first), DecodePolyIdSalt(second));
    EXPECT_FALSE(f.mesh.IsValidPolyRef(first));
    EXPECT_EQ(nullptr, f.mesh.GetTileByRef(first));
    // Removing through the stale reference must fail and not take away the tile that now lives in
    // the slot.
    EXPECT_EQ(kStatusFailure | kStatusInvalidParam, f.mesh.RemoveTile(first, f.surface, nullptr, nullptr));
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    // The tile has a single polygon, so index 1 is out of range and reports an invalid parameter.
    // The zero reference gives the bare failure status instead.
    EXPECT_EQ(kStatusFailure | kStatusInvalidParam, f.mesh.GetTileAndPolyByRef(second | 1, &tile, &poly));
    EXPECT_EQ(kStatusFailure, f.mesh.GetTileAndPolyByRef(0, &tile, &poly));
}

TEST(NavMesh, RemovingTheOlderTileOfACellKeepsTheNewerOneReachable)
{
    MeshFixture f;
    const PolygonRef older = f.Add(SingleQuad());
    // Both tiles occupy cell (0, 0) of the same surface, and the lookup by cell returns the one
    // added last.
    const PolygonRef newer = f.Add(SingleQuad());
    ASSERT_NE(0u, older);
    ASSERT_NE(0u, newer);
    EXPECT_EQ(f.mesh.GetTileByRef(newer), f.mesh.GetTileAt(f.surface, 0, 0));
    EXPECT_EQ(kStatusSuccess, f.mesh.RemoveTile(older, f.surface, nullptr, nullptr));
    // Unlinking the older tile from the cell must not cut the newer one off, whatever their order
    // in the cell's list.
    EXPECT_EQ(f.mesh.GetTileByRef(newer), f.mesh.GetTileAt(f.surface, 0, 0));
    EXPECT_EQ(kStatusSuccess, f.mesh.RemoveTile(newer, f.surface, nullptr, nullptr));
    EXPECT_EQ(nullptr, f.mesh.GetTileAt(f.surface, 0, 0));
}

TEST(NavMesh, TheChangeCounterAdvancesOnTileAndConnectionChanges)
{
    MeshFixture f;
    int32_t last = f.mesh.GetChangeCounter();
    EXPECT_EQ(1, last);
    // Compares with the value seen last and then stores the new one, so each call covers just the
    // change made since the previous call. Zero is refused as a counter value.
    auto advanced = [&]() {
        const int32_t now = f.mesh.GetChangeCounter();
        const bool moved = now != last && now != 0;
        last = now;
        return moved;
    };
    const PolygonRef tile = f.Add(SingleQuad());
    EXPECT_TRUE(advanced());
    const PolygonRef con = AddPointConnection(f.mesh, Vector3f(2, 0, 2), Vector3f(8, 0, 8), true);
    EXPECT_TRUE(advanced());
    EXPECT_EQ(kStatusSuccess, f.mesh.SetOffMeshConnectionFlags(con, 3));
    EXPECT_TRUE(advanced());
    EXPECT_EQ(kStatusSuccess, f.mesh.RemoveTile(tile, f.surface, nullptr, nullptr));
    EXPECT_TRUE(advanced());
    // The connection outlives the tile it stood on, so its reference is still good for removal
    // here.
    EXPECT_EQ(kStatusSuccess, f.mesh.RemoveOffMeshConnection(con));
    EXPECT_TRUE(advanced());
}

TEST(NavMesh, TilesOfTwoSurfacesSideBySideAreNotLinked)
{
    MeshFixture f;
    const int32_t other = f.mesh.CreateSurface(1, TestSettings(), Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1));
    const PolygonRef a = f.Add(SingleQuad(0, 0));
    const PolygonRef b = f.Add(SingleQuad(1, 0), other);
    // The tiles touch in space and differ only in their surface, which is enough to keep them
    // apart.
    EXPECT_TRUE(BorderLinks(f.mesh, a).empty());
    EXPECT_TRUE(BorderLinks(f.mesh, b).empty());
    // The same pair in one surface is linked both ways.
    MeshFixture g;
    const PolygonRef c = g.Add(SingleQuad(0, 0));
    const PolygonRef d = g.Add(SingleQuad(1, 0));
    ASSERT_EQ(1u, BorderLinks(g.mesh, c).size());
    EXPECT_EQ(d, BorderLinks(g.mesh, c)[0].target);
    // The two directions carry opposite sides: 0 for the neighbour towards +x, 4 for the one
    // towards -x.
    EXPECT_EQ(0, BorderLinks(g.mesh, c)[0].side);
    ASSERT_EQ(1u, BorderLinks(g.mesh, d).size());
    EXPECT_EQ(c, BorderLinks(g.mesh, d)[0].target);
    EXPECT_EQ(4, BorderLinks(g.mesh, d)[0].side);
}

TEST(NavMesh, RemovingATileUnlinksItsNeighboursAndDetachesConnections)
{
    MeshFixture f;
    const PolygonRef a = f.Add(SingleQuad(0, 0));
    const PolygonRef b = f.Add(SingleQuad(1, 0));
    const PolygonRef con = AddPointConnection(f.mesh, Vector3f(5, 0, 5), Vector3f(15, 0, 5), true);
    const OffMeshConnection* record = f.mesh.GetOffMeshConnection(con);
    ASSERT_NE(nullptr, record);
    // The points at x = 5 and x = 15 lie in tiles (0, 0) and (1, 0), so each end attaches to a
    // different tile.
    EXPECT_EQ(a, record->ends[0].polygon);
    EXPECT_EQ(b, record->ends[1].polygon);

    EXPECT_EQ(kStatusSuccess, f.mesh.RemoveTile(b, f.surface, nullptr, nullptr));
    // Compared by tile, since a leftover link could name any polygon of the removed tile.
    for (const LinkInfo& l : LinksOf(f.mesh, a))
        EXPECT_NE(TileRefOf(b), TileRefOf(l.target));
    record = f.mesh.GetOffMeshConnection(con);
    EXPECT_EQ(a, record->ends[0].polygon);
    // Only the end on the removed tile is cleared. The record stays alive with its other end
    // attached.
    EXPECT_EQ(0u, record->ends[1].polygon);

    // A new tile under the end reattaches it with a fresh snapped position.
    TileDesc raised = SingleQuad(1, 0);
    // The lift makes a fresh snap visible: an end that kept its earlier position would still be at
    // height 0.
    for (Vector3f& v : raised.vertices)
        v.y = 0.2f;
    // Adding the tile is enough to reattach the end. The connection itself is not added again.
    const PolygonRef c = f.Add(raised);
    record = f.mesh.GetOffMeshConnection(con);
    EXPECT_EQ(c, record->ends[1].polygon);
    EXPECT_FLOAT_EQ(0.2f, record->ends[1].segmentStart.y);
}

TEST(NavMesh, BorderLinksCarryTheSharedPartOfTheEdge)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<float, float>> spans;
        float offset;
        // A's edge runs from z = 10 (0) to z = 0 (255), and positions are scaled by 255 and cut to
        // whole numbers. The span from 5 to 10 ends halfway, 127.5, giving 0 to 127. An overlap of
        // 0.05 gives 0.05 / 10 * 255 = 1.275, so 0 to 1.
        std::vector<std::pair<int, int>> ranges; // expected links of A's +x edge, in list order
    } cases[] = {
        { "full edge", { { 0, 10 } }, 0.0f, { { 0, 255 } } },
        { "first half of the edge", { { 5, 10 } }, 0.0f, { { 0, 127 } } },
        { "second half of the edge", { { 0, 5 } }, 0.0f, { { 127, 255 } } },
        { "offset across the border by 0.02", { { 0, 10 } }, 0.02f, {} },
        { "offset within 0.01", { { 0, 10 } }, 0.005f, { { 0, 255 } } },
        { "overlap of 0.015", { { 9.985f, 10 } }, 0.0f, {} },
        { "overlap of 0.05", { { 9.95f, 10 } }, 0.0f, { { 0, 1 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshFixture f;
        const PolygonRef a = f.Add(SingleQuad(0, 0));
        ASSERT_NE(0u, f.Add(RightNeighbour(c.spans, c.offset)));
        const std::vector<LinkInfo> links = BorderLinks(f.mesh, a);
        // Must stop the test on a mismatch, because the loop below indexes the links by the
        // expected count.
        ASSERT_EQ(c.ranges.size(), links.size());
        for (size_t i = 0; i < links.size(); ++i)
        {
            EXPECT_EQ(c.ranges[i].first, links[i].rangeMin);
            EXPECT_EQ(c.ranges[i].second, links[i].rangeMax);
        }
    }
}

TEST(NavMesh, AnEdgeFacingFiveSmallPolygonsLinksTheFirstFour)
{
    MeshFixture f;
    const PolygonRef a = f.Add(SingleQuad(0, 0));
    // Five spans of 2 units cover the whole edge of A, one more than the four links it ends up
    // with.
    const PolygonRef b = f.Add(RightNeighbour({ { 0, 2 }, { 2, 4 }, { 4, 6 }, { 6, 8 }, { 8, 10 } }));
    const std::vector<LinkInfo> links = BorderLinks(f.mesh, a);
    ASSERT_EQ(4u, links.size());
    std::vector<PolygonRef> targets;
    for (const LinkInfo& l : links)
        targets.push_back(l.target);
    // Sorting removes any dependence on link order. The references share their tile and salt bits,
    // so they sort by polygon index, and the quad from 8 to 10 is the one left out.
    std::sort(targets.begin(), targets.end());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b | PolygonRef(i), targets[i]);
}

TEST(NavMesh, HeightProfilesMustMeetWithinTheCellSize)
{
    struct Case
    {
        const char* name;
        // A's edge is flat at height 0, so these two numbers are also the gaps at the ends of the
        // shared edge. In the crossing case the gap is 1 at both ends, yet the profiles meet at z
        // = 5, and that is enough for a link.
        float nearHeight; // height of B's border vertex at z = 10
        float farHeight;  // at z = 0
        bool linked;
    } cases[] = {
        { "level", 0.0f, 0.0f, true },
        { "just within the cell size", 0.19f, 0.19f, true },
        { "apart along the whole edge", 0.5f, 0.5f, false },
        { "crossing", 1.0f, -1.0f, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshFixture f;
        const PolygonRef a = f.Add(SingleQuad(0, 0));
        TileDesc b = RightNeighbour({ { 0, 10 } });
        // The neighbour's default bounds reach only 0.5 up and down, too little for the vertices
        // at heights 1 and -1.
        b.boundsMin.y = -2;
        b.boundsMax.y = 2;
        b.vertices[2].y = c.farHeight;
        b.vertices[3].y = c.nearHeight;
        ASSERT_NE(0u, f.Add(b));
        EXPECT_EQ(c.linked, !BorderLinks(f.mesh, a).empty());
    }
}

TEST(NavMesh, PolygonGeometryListsNeighboursPerEdge)
{
    MeshFixture f;
    const PolygonRef tile = f.Add(MakeGridTile(0, 0, kTileWidth, 2, 0.0f, false));
    Vector3f verts[6];
    // Room for six edges with two neighbours each, matching the 2 passed below. Zeroed first, so
    // that slots without a neighbour do not count.
    PolygonRef neighbours[6 * 2] = {};
    ASSERT_EQ(4, f.mesh.GetPolyGeometry(tile | 0, verts, neighbours, 2));
    int linked = 0;
    for (PolygonRef n : neighbours)
        linked += n != 0;
    // Polygon 0 is a corner cell of the 2 by 2 grid: two edges meet other cells and two lie on the
    // tile border, where no other tile exists.
    EXPECT_EQ(2, linked);
    // A zero reference yields zero vertices, not an error code.
    EXPECT_EQ(0, f.mesh.GetPolyGeometry(0, verts, neighbours, 2));
}
