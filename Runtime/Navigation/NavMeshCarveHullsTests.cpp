#include "Runtime/Navigation/NavMeshCarveHulls.h"

#include "Runtime/Navigation/Testing/NavMeshFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace carvehulls_tests
{
using navtest::UprightBoxShape;

bool Inside(const dynamic_array<Plane>& planes, const Vector3f& p)
{
    for (const Plane& plane : planes)
        if (plane.GetDistanceToPoint(p) > 0.0f)
            return false;
    return true;
}

int SidePlanes(const dynamic_array<Plane>& planes)
{
    int n = 0;
    for (const Plane& p : planes)
        n += p.normal.y == 0.0f;
    return n;
}

// A detail mesh of one polygon whose triangles stand side by side along x, triangle t over
// x in [t, t + 1].
DetailMesh StripMesh(int triangles, bool tree)
{
    DetailMesh mesh;
    for (int t = 0; t <= triangles; ++t)
    {
        mesh.vertices.push_back(Vector3f(float(t), 0, 0));
        mesh.vertices.push_back(Vector3f(float(t), 0, 1));
    }
    DetailMeshPolygon poly{ 0, int32_t(mesh.vertices.size()), 0, triangles, 0, 0 };
    std::vector<DetailTreeItem> items;
    for (int t = 0; t < triangles; ++t)
    {
        mesh.triangles.push_back(NavMeshDetailTriangle{ { uint16_t(2 * t), uint16_t(2 * t + 1), uint16_t(2 * t + 2) }, 0 });
        items.push_back(DetailTreeItem{ Vector3f(float(t), 0, 0), Vector3f(float(t + 1), 0, 1), t });
    }
    if (tree)
    {
        BuildDetailMeshBVTree(items.data(), 0, triangles, mesh.nodes);
        poly.nodeCount = int32_t(mesh.nodes.size());
    }
    mesh.polygons.push_back(poly);
    return mesh;
}

struct Collect : QueryDetailBVTreeCallback
{
    void Process(const DetailMesh&, int, const int32_t* triangles, int count) override
    {
        batches.push_back(count);
        for (int i = 0; i < count; ++i)
            seen.push_back(triangles[i]);
    }
    std::vector<int> batches;
    std::vector<int32_t> seen;
};

TEST(NavMeshCarveHulls, ZeroThicknessBoxCarvesARectangle)
{
    // Its footprint is a segment from x = -1 to 1: each end is bevelled into two points.
    const NavMeshCarveShape box = UprightBoxShape(Vector3f(0, 0, 0), Vector3f(1, 0.5f, 0));
    Vector3f points[kCarveShapeMaxPoints];
    const int n = GetCarveShapePoints(box, Vector3f(0, 0, 0), points);
    ASSERT_EQ(8, n);
    dynamic_array<Plane> planes(kMemAI);
    ASSERT_TRUE(CalculateCarveHull(planes, box, Vector3f(0, 0, 0), points, n, 2.0f, 0.5f));
    EXPECT_EQ(4, SidePlanes(planes));
    EXPECT_EQ(6u, planes.size()); // upright: no horizontal caps
    struct Case
    {
        Vector3f p;
        bool inside;
    };
    const Case cases[] = {
        { { 1.49f, 0, 0 }, true }, { { 1.51f, 0, 0 }, false }, { { -1.49f, 0, 0 }, true }, { { -1.51f, 0, 0 }, false },
        { { 0, 0, 0.49f }, true }, { { 0, 0, -0.51f }, false }, { { 1.49f, 0, 0.49f }, true },
        // One agent height below the obstacle, nothing above it.
        { { 0, -2.49f, 0 }, true }, { { 0, -2.51f, 0 }, false }, { { 0, 0.51f, 0 }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y << ", " << c.p.z);
        EXPECT_EQ(c.inside, Inside(planes, c.p));
    }
}

TEST(NavMeshCarveHulls, CornersAreMitredUpToAboutNinetyDegrees)
{
    // A right triangle: the right-angle corner is mitred, the two 135-degree turns bevelled.
    // Leaning the upper corner makes the first turn sharper than 90 degrees.
    struct Case
    {
        const char* name;
        float lean;
        int sides;
    };
    const Case cases[] = {
        { "exactly 90 degrees: mitred", 0.0f, 5 },
        { "90.05 degrees: still mitred", 0.0035f, 5 },
        { "90.2 degrees: bevelled", 0.014f, 6 },
        { "square: four mitres", -1.0f, 4 },
    };
    const NavMeshCarveShape box = UprightBoxShape(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Vector3f> points = { { 0, 0, 0 }, { 4, 0, 0 }, { c.lean, 0, 4 } };
        if (c.lean < 0.0f)
            points = { { 0, 0, 0 }, { 4, 0, 0 }, { 4, 0, 4 }, { 0, 0, 4 } };
        dynamic_array<Plane> planes(kMemAI);
        ASSERT_TRUE(CalculateCarveHull(planes, box, Vector3f(0, 0, 0), points.data(), int(points.size()), 1.0f, 0.5f));
        EXPECT_EQ(c.sides, SidePlanes(planes));
    }
    // A single point has no footprint.
    dynamic_array<Plane> planes(kMemAI);
    const Vector3f one(1, 0, 1);
    EXPECT_FALSE(CalculateCarveHull(planes, box, Vector3f(0, 0, 0), &one, 1, 1.0f, 0.5f));
    EXPECT_TRUE(planes.empty());
}

TEST(NavMeshCarveHulls, TiltedObstaclesGetHorizontalCaps)
{
    // Lean a plate about x until its cap axis reaches 0.9848077 (10 degrees) exactly, and
    // find the next more upright one.
    // Unequal weights (x and y short, z long), or the cap axis stays upright whatever the lean.
    NavMeshCarveShape plate = UprightBoxShape(Vector3f(0, 0, 0), Vector3f(0.1f, 0.1f, 1));
    auto lean = [&plate](float s) {
        const float c = std::sqrt(1.0f - s * s);
        plate.yAxis = Vector3f(0, c, s);
        plate.zAxis = Vector3f(0, -s, c);
        return GetCarveCapAxis(plate).y;
    };
    const float limit = 0.9848077f;
    float atLimit = -1.0f, justAbove = -1.0f;
    for (float s = 0.18f; s < 0.21f && (atLimit < 0.0f || justAbove < 0.0f); s = std::nextafter(s, 1.0f))
    {
        const float y = lean(s);
        if (y == limit)
            atLimit = s;
        else if (y == std::nextafter(limit, 2.0f))
            justAbove = s;
    }
    ASSERT_GE(atLimit, 0.0f);
    ASSERT_GE(justAbove, 0.0f);
    struct Case
    {
        float s;
        size_t capPlanes;
    };
    for (const Case& c : { Case{ atLimit, 4u }, Case{ justAbove, 2u } })
    {
        SCOPED_TRACE(c.s);
        lean(c.s);
        Vector3f points[kCarveShapeMaxPoints];
        const int n = GetCarveShapePoints(plate, Vector3f(0, 0, 0), points);
        dynamic_array<Plane> planes(kMemAI);
        ASSERT_TRUE(CalculateCarveHull(planes, plate, Vector3f(0, 0, 0), points, n, 1.0f, 0.2f));
        EXPECT_EQ(c.capPlanes, planes.size() - size_t(SidePlanes(planes)));
    }
}

TEST(NavMeshCarveHulls, DetailQueriesUseTreesAboveSixTriangles)
{
    struct Case
    {
        int triangles;
        bool tree;
        std::vector<int32_t> expected;
        std::vector<int> batches;
    };
    std::vector<int32_t> all40;
    for (int i = 0; i < 40; ++i)
        all40.push_back(i);
    const Case cases[] = {
        { 6, false, { 0, 1, 2, 3, 4, 5 }, { 6 } },
        { 7, true, { 0 }, { 1 } },
        { 40, false, all40, { 32, 8 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.triangles);
        const DetailMesh mesh = StripMesh(c.triangles, c.tree);
        EXPECT_EQ(c.tree, mesh.polygons[0].nodeCount > 0);
        Collect collect;
        QueryDetailBVTree(mesh, 0, Vector3f(0.2f, 5, 0.2f), Vector3f(0.8f, 5, 0.8f), collect);
        EXPECT_EQ(c.expected, collect.seen);
        EXPECT_EQ(c.batches, collect.batches);
    }
    // A box touching a triangle's edge counts; one between none finds nothing.
    const DetailMesh mesh = StripMesh(7, true);
    Collect touching, none;
    QueryDetailBVTree(mesh, 0, Vector3f(3, 0, 0), Vector3f(3, 0, 1), touching);
    EXPECT_EQ((std::vector<int32_t>{ 2, 3 }), touching.seen);
    QueryDetailBVTree(mesh, 0, Vector3f(8, 0, 0), Vector3f(9, 0, 1), none);
    EXPECT_TRUE(none.seen.empty());
}

TEST(NavMeshCarveHulls, DetailHullsFollowTheSurfaceTheyCover)
{
    DetailMesh mesh = StripMesh(4, false); // x in [0, 4], z in [0, 1], y = 0
    // A second polygon lifted far above the first.
    const int32_t base = int32_t(mesh.vertices.size());
    for (const Vector3f& v : { Vector3f(0, 5, 0), Vector3f(0, 5, 1), Vector3f(1, 5, 0) })
        mesh.vertices.push_back(v);
    mesh.triangles.push_back(NavMeshDetailTriangle{ { 0, 1, 2 }, 0 });
    mesh.polygons.push_back(DetailMeshPolygon{ base, 3, 4, 1, 0, 0 });

    const NavMeshCarveShape box = UprightBoxShape(Vector3f(2, 0.5f, 0.5f), Vector3f(0.5f, 0.5f, 2));
    Vector3f points[kCarveShapeMaxPoints];
    const int n = GetCarveShapePoints(box, Vector3f(0, 0, 0), points);
    dynamic_array<DynamicMesh::DetailHull> hulls(kMemAI);
    DynamicMesh::DetailHull& hull = hulls.push_back();
    ASSERT_TRUE(CalculateCarveHull(hull.planes, box, Vector3f(0, 0, 0), points, n, 1.0f, 0.25f));
    hull.polygons.push_back(0);
    hull.polygons.push_back(1);
    hulls.push_back(hulls[0]);
    hulls[1].polygons.erase(hulls[1].polygons.begin()); // only the lifted polygon

    BuildDetailHulls(hulls, MinMaxAABB(Vector3f(-1, -2, -2), Vector3f(5, 6, 3)), mesh);
    // The lifted polygon lies above the hull: dropped. The floor's triangles (each the lower
    // left half of a unit square) are cut to x in [1.25, 2.75]: a five-sided outline of
    // vertical planes.
    ASSERT_EQ(1u, hulls[0].polygons.size());
    EXPECT_EQ(0, hulls[0].polygons[0]);
    EXPECT_EQ(5u, hulls[0].planes.size());
    EXPECT_EQ(5, SidePlanes(hulls[0].planes));
    EXPECT_TRUE(Inside(hulls[0].planes, Vector3f(1.3f, 0, 0.5f)));
    EXPECT_FALSE(Inside(hulls[0].planes, Vector3f(1.2f, 0, 0.5f)));
    EXPECT_FALSE(Inside(hulls[0].planes, Vector3f(2, 0, 1.1f)));
    EXPECT_TRUE(hulls[1].polygons.empty());
}

} // namespace carvehulls_tests
