/*
 * Checks DynamicMesh on small hand-made meshes: cutting polygons with hulls, joining two convex
 * pieces, and the clean-up and edge linking in FindNeighbors. The helpers build hulls, unit quads
 * and pieces in the x/z plane and measure areas there. Polygons carry a data value, by which hulls
 * name what they cut and by which the tests recognise the polygons that remain.
 */
#include "Runtime/Navigation/DynamicMesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dynamicmesh_tests
{
// The planes of an upright square prism [x0, x1] x [z0, z1], facing outwards.
dynamic_array<Plane> SquareHull(float x0, float z0, float x1, float z1)
{
    // A point is inside where normal · p + d is at most 0 for all four planes. With x0 = 0.5 the
    // first plane gives -x + 0.5: -0.5 at x = 1 (inside), 0.5 at x = 0 (outside). No plane limits
    // y.
    dynamic_array<Plane> planes(kMemAI);
    planes.push_back(Plane(Vector3f(-1, 0, 0), x0));
    planes.push_back(Plane(Vector3f(1, 0, 0), -x1));
    planes.push_back(Plane(Vector3f(0, 0, -1), z0));
    planes.push_back(Plane(Vector3f(0, 0, 1), -z1));
    return planes;
}

// The unit quad at (x, z), wound clockwise (x right, z up) like baked polygons.
void AddQuad(DynamicMesh& mesh, float x, float z, int32_t data)
{
    // The indices assume that AddVertex appends: a second quad gets 4 to 7 even where its corners
    // coincide with those of the first.
    const uint16_t base = uint16_t(mesh.GetVertices().size());
    mesh.AddVertex(Vector3f(x + 1, 0, z + 1));
    mesh.AddVertex(Vector3f(x + 1, 0, z));
    mesh.AddVertex(Vector3f(x, 0, z));
    mesh.AddVertex(Vector3f(x, 0, z + 1));
    const uint16_t v[4] = { base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 3) };
    mesh.AddPolygon(v, 4, data);
}

// Sums a triangle fan around vertex 0. Clockwise polygons come out positive: the unit quad gives 1
// + 1, halved to 1. Reversed winding would give a negative area.
float PolygonArea(const DynamicMesh& mesh, int p)
{
    const DynamicPolygon& poly = mesh.GetPolygon(p);
    const Vector3f& v0 = mesh.GetVertices()[poly.vertices[0]];
    float area = 0.0f;
    for (int k = 1; k + 1 < poly.vertexCount; ++k)
    {
        const Vector3f& a = mesh.GetVertices()[poly.vertices[k]];
        const Vector3f& b = mesh.GetVertices()[poly.vertices[k + 1]];
        area += (a.z - v0.z) * (b.x - v0.x) - (a.x - v0.x) * (b.z - v0.z);
    }
    return area * 0.5f;
}

// The second coordinate becomes z. The piece starts with count 0, which doubles as the write
// index; the list must fit into points.
DynamicMeshPiece Piece(std::initializer_list<Vector2f> points)
{
    DynamicMeshPiece piece{};
    for (const Vector2f& p : points)
        piece.points[piece.count++] = Vector3f(p.x, 0, p.y);
    return piece;
}
}

using namespace dynamicmesh_tests;

TEST(DynamicMesh, ClipsPolygonsByHulls)
{
    struct Case
    {
        const char* name;
        float x0, z0, x1, z1;
        bool clipped;
        int polygons;
        uint8_t modified;
        float area;
    };
    const Case cases[] = {
        { "inside the hull: removed, no piece", -1, -1, 2, 2, true, 0, 0, 0.0f },
        { "outside: untouched, not modified", 2, 2, 3, 3, false, 1, 0, 1.0f },
        { "touching one corner: the whole area, merged back", 1, 1, 2, 2, true, 1, 1, 1.0f },
        { "half covered: the other half stays", 0.5f, -1, 2, 2, true, 1, 1, 0.5f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DynamicMesh mesh(0.001f);
        AddQuad(mesh, 0, 0, 7);
        dynamic_array<DynamicMesh::DetailHull> hulls(kMemAI);
        DynamicMesh::DetailHull& hull = hulls.push_back();
        hull.planes = SquareHull(c.x0, c.z0, c.x1, c.z1);
        // Hulls name polygons by data value, not by index: this quad has index 0 but data 7.
        hull.polygons.push_back(7);
        EXPECT_EQ(c.clipped, mesh.ClipPolys(hulls));
        ASSERT_EQ(c.polygons, mesh.GetPolygonCount());
        for (int p = 0; p < mesh.GetPolygonCount(); ++p)
        {
            EXPECT_EQ(c.modified, mesh.GetPolygon(p).modified);
            EXPECT_EQ(7, mesh.GetData(p));
        }
        if (c.polygons == 1)
        {
            EXPECT_NEAR(c.area, PolygonArea(mesh, 0), 1e-5f);
            EXPECT_EQ(4, mesh.GetPolygon(0).vertexCount);
        }
    }
}

// Both quads lie within the hull, so its list alone decides: the quad with data 1 goes, the one
// with data 0 stays unmodified.
TEST(DynamicMesh, HullsCutOnlyThePolygonsTheyList)
{
    DynamicMesh mesh(0.001f);
    AddQuad(mesh, 0, 0, 0);
    AddQuad(mesh, 1, 0, 1);
    dynamic_array<DynamicMesh::DetailHull> hulls(kMemAI);
    DynamicMesh::DetailHull& hull = hulls.push_back();
    hull.planes = SquareHull(-1, -1, 3, 3); // covers both
    hull.polygons.push_back(1);
    EXPECT_TRUE(mesh.ClipPolys(hulls));
    ASSERT_EQ(1, mesh.GetPolygonCount());
    EXPECT_EQ(0, mesh.GetData(0));
    EXPECT_EQ(0, mesh.GetPolygon(0).modified);
}

// The pieces share an edge that they run through in opposite directions, so a merged piece has
// a.count + b.count - 2 vertices: 3 + 3 - 2 = 4 for the triangles, 5 + 4 - 2 = 7 for the refused
// pair. The turn is the cross product of the edges at a joint: (1, 0) and (1, -0.02) give 0.02 in
// size. The last case shows that shared points must match exactly.
TEST(DynamicMesh, MergesConvexPiecesWithinLimits)
{
    struct Case
    {
        const char* name;
        DynamicMeshPiece a, b;
        bool merged;
        int count;
    };
    const Case cases[] = {
        { "two triangles into a square", Piece({ { 0, 0 }, { 0, 1 }, { 1, 1 } }), Piece({ { 0, 0 }, { 1, 1 }, { 1, 0 } }), true, 4 },
        { "a turn of 0.02 is kept", Piece({ { 0, 0 }, { 0, 1 }, { 1, 1 } }), Piece({ { 0, 0 }, { 1, 1 }, { 2, 0.98f } }), true, 4 },
        { "a turn of 0.005 is refused", Piece({ { 0, 0 }, { 0, 1 }, { 1, 1 } }), Piece({ { 0, 0 }, { 1, 1 }, { 2, 0.995f } }), false, 0 },
        { "a straight joint (turn 0) is refused", Piece({ { 0, 0 }, { 0, 1 }, { 2, 1 }, { 2, 0 } }),
            Piece({ { 0, 0 }, { 2, 0 }, { 2, -1 }, { 0, -1 } }), false, 0 },
        { "7 vertices are refused though convex", Piece({ { 0, 0 }, { 0, 1 }, { 1, 1.5f }, { 2, 1 }, { 2, 0 } }),
            Piece({ { 0, 0 }, { 2, 0 }, { 1.5f, -1 }, { 0.5f, -1 } }), false, 0 },
        { "shared end points that differ slightly", Piece({ { 0, 0 }, { 0, 1 }, { 1, 1 } }), Piece({ { 0, 0 }, { 1, 1.000001f }, { 1, 0 } }), false,
            0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DynamicMeshPiece merged{};
        ASSERT_EQ(c.merged, dynamicmesh_detail::MergeConvex(c.a, c.b, merged));
        if (c.merged)
        {
            EXPECT_EQ(c.count, merged.count);
        }
    }
}

TEST(DynamicMesh, FindNeighborsCleansUpAndLinksEdges)
{
    const float t = 0.01f;
    DynamicMesh mesh(t);
    AddQuad(mesh, 0, 0, 0);
    AddQuad(mesh, 1, 0, 1);
    // A sliver along the top of the first quad, its edges all longer than t: removed whole.
    const uint16_t a = uint16_t(mesh.AddVertex(Vector3f(0, 0, 1)));
    const uint16_t b = uint16_t(mesh.AddVertex(Vector3f(0.5f, 0, 1.00001f)));
    const uint16_t c = uint16_t(mesh.AddVertex(Vector3f(1, 0, 1)));
    const uint16_t unusedBefore = uint16_t(mesh.AddVertex(Vector3f(9, 9, 9)));
    (void)unusedBefore;
    const uint16_t sliver[3] = { a, b, c };
    mesh.AddPolygon(sliver, 3, 2);
    // A polygon with a repeated vertex keeps its other three: a triangle below the second
    // quad, on its edge 5 -> 6 the other way round.
    const uint16_t below = uint16_t(mesh.AddVertex(Vector3f(1.5f, 0, -1)));
    // Dropping the doubled 6 leaves 6, 5, below, so the shared edge becomes edge 0 of the
    // triangle.
    const uint16_t repeated[4] = { 6, 6, 5, below };
    mesh.AddPolygon(repeated, 4, 3);

    // Thirteen vertices go in: eight of the quads, three of the sliver, an unused one and the tip
    // below. Nine remain, the tip as number 8. The triangle moves from polygon index 3 to 2.
    mesh.FindNeighbors();
    ASSERT_EQ(3, mesh.GetPolygonCount());
    EXPECT_EQ(3, mesh.GetPolygon(2).vertexCount);
    // Vertices are renumbered by first use; the unused ones are gone, the others keep their place.
    ASSERT_EQ(9u, mesh.GetVertices().size());
    EXPECT_EQ(Vector3f(1, 0, 1), mesh.GetVertices()[0]);
    EXPECT_EQ(Vector3f(0, 0, 1), mesh.GetVertices()[3]);
    EXPECT_EQ(Vector3f(1.5f, 0, -1), mesh.GetVertices()[8]);
    // The two quads share no vertex index, so they are not neighbours; the triangle shares the
    // second quad's edge 1 (vertex 5 to 6) the other way round.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(0, mesh.GetPolygon(0).neighbours[k]);
    // Neighbours are stored as polygon index + 1, with 0 for none: 3 is the triangle at index 2,
    // and the 2 expected further down is the second quad at index 1.
    const uint16_t expected[4] = { 0, 3, 0, 0 };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(expected[k], mesh.GetPolygon(1).neighbours[k]);
    EXPECT_EQ(2, mesh.GetPolygon(2).neighbours[0]);
}
