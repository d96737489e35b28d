/*
 * Checks HeightMeshQuery against flat and sloped meshes and a fake terrain whose heights are easy
 * to work out by hand. The tests cover the limits above the position, the choice between mesh and
 * terrain, the size of the sample square, the node walk, and the refusal of malformed meshes. The
 * query keeps pointers to the lists it is given, so each list is declared before the query that
 * uses it.
 */
#include "Runtime/Navigation/HeightMeshQuery.h"

#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <gtest/gtest.h>

namespace heightmeshquery_tests
{
// A terrain of 10 x 10 units at its position, flat at the given height above it.
struct FakeTerrain : ITerrainManager
{
    float height = 0.0f;
    bool SampleHeight(Object*, const Vector3f& position, const Vector3f& point, float& out) const override
    {
        // All four borders count as inside. Neither the terrain object nor point.y plays a part,
        // so the tests need no real terrain data.
        if (point.x < position.x || point.x > position.x + 10.0f || point.z < position.z || point.z > position.z + 10.0f)
            return false;
        out = position.y + height;
        return true;
    }
};

// Installs the fake as terrain manager for one test. previous is initialised before the
// constructor body replaces the manager, and the destructor puts it back, also when an ASSERT
// leaves the test early.
struct TerrainScope
{
    ITerrainManager* previous = GetTerrainManager();
    FakeTerrain terrain;
    TerrainScope() { SetTerrainManager(&terrain); }
    ~TerrainScope() { SetTerrainManager(previous); }
};

// Two triangles over [0, 10] x [0, 10]; heights at the four corners (x0z0, x1z0, x1z1, x0z1).
HeightMeshData Quad(float h00, float h10, float h11, float h01)
{
    HeightMeshData mesh;
    mesh.m_Vertices = { Vector3f(0, h00, 0), Vector3f(10, h10, 0), Vector3f(10, h11, 10), Vector3f(0, h01, 10) };
    mesh.m_Indices = { 0, 1, 2, 0, 2, 3 };
    // The box must enclose the heights, since the query rejects a mesh by its bounds before it
    // looks at triangles. A flat quad gets a y extent of 0.
    const float lo = std::min(std::min(h00, h10), std::min(h11, h01)), hi = std::max(std::max(h00, h10), std::max(h11, h01));
    mesh.m_Bounds = AABB(Vector3f(5, (lo + hi) * 0.5f, 5), Vector3f(5, (hi - lo) * 0.5f, 5));
    return mesh;
}

HeightMeshList List(HeightMeshData mesh)
{
    HeightMeshList list;
    list.push_back(std::move(mesh));
    return list;
}

HeightmapList OneTerrain(const Vector3f& position)
{
    HeightmapList list;
    HeightmapData data;
    data.position = position;
    list.push_back(data);
    return list;
}
}

using namespace heightmeshquery_tests;

// Lists that exist but are empty count as no data: the call is refused, no entry is made, and the
// failed lookup leaves y at 1.
TEST(HeightMeshQuery, WithoutHeightDataNothingIsFound)
{
    HeightMeshQuery query;
    HeightMeshList noMeshes;
    HeightmapList noHeightmaps;
    EXPECT_FALSE(query.AddHeightData(1, &noMeshes, &noHeightmaps, 0.2f, 0.4f));
    EXPECT_FALSE(query.HasHeightData());
    Vector3f p(5, 1, 5);
    EXPECT_FALSE(query.SetPositionHeight(p));
    EXPECT_EQ(1.0f, p.y);
}

// The mesh must lie strictly below y + climb: 0.7 + 0.4 = 1.1 reaches the mesh at 1.0, 0.5 + 0.4 =
// 0.9 does not and y stays. After the removal a position that was served before finds nothing.
TEST(HeightMeshQuery, AMeshPointUpToClimbAboveIsTaken)
{
    struct Case
    {
        float y;
        bool found;
        float height;
    };
    // Mesh at 1.0, climb 0.4: positions from 0.61 up see it; below, the point lies too high.
    const Case cases[] = { { 1.5f, true, 1.0f }, { 1.0f, true, 1.0f }, { 0.7f, true, 1.0f }, { 0.5f, false, 0.5f } };
    const HeightMeshList meshes = List(Quad(1, 1, 1, 1));
    HeightMeshQuery query;
    ASSERT_TRUE(query.AddHeightData(3, &meshes, nullptr, 0.2f, 0.4f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.y);
        Vector3f p(4, c.y, 6);
        EXPECT_EQ(c.found, query.SetPositionHeight(p));
        EXPECT_FLOAT_EQ(c.height, p.y);
    }
    query.RemoveHeightData(3);
    Vector3f p(4, 1.5f, 6);
    EXPECT_FALSE(query.SetPositionHeight(p));
}

TEST(HeightMeshQuery, TerrainHeightsMustLieBelowAndWinTies)
{
    TerrainScope scope;
    const HeightmapList terrains = OneTerrain(Vector3f(0, 0, 0));
    HeightMeshQuery query;
    ASSERT_TRUE(query.AddHeightData(1, nullptr, &terrains, 0.2f, 0.4f));
    // The manager is asked at each lookup, so a new height takes effect without adding the data
    // again.
    scope.terrain.height = 2.0f;
    Vector3f equal(5, 2.0f, 5);
    EXPECT_FALSE(query.SetPositionHeight(equal)) << "a terrain height equal to y is not taken";
    Vector3f above(5, 2.5f, 5);
    EXPECT_TRUE(query.SetPositionHeight(above));
    EXPECT_FLOAT_EQ(2.0f, above.y);
    Vector3f outside(15, 2.5f, 5);
    EXPECT_FALSE(query.SetPositionHeight(outside));

    // Mesh 0.2 above, terrain 0.2 below: the terrain wins at equal distance.
    const HeightMeshList meshes = List(Quad(2.7f, 2.7f, 2.7f, 2.7f));
    // A second surface id, so both sources answer the same lookup. The mesh at 2.7 qualifies
    // because it lies below 2.5 + 0.4 = 2.9.
    ASSERT_TRUE(query.AddHeightData(2, &meshes, nullptr, 0.2f, 0.4f));
    scope.terrain.height = 2.3f;
    Vector3f tie(5, 2.5f, 5);
    EXPECT_TRUE(query.SetPositionHeight(tie));
    EXPECT_FLOAT_EQ(2.3f, tie.y);
    // Now the terrain is 0.3 away and the mesh 0.2, so the mesh wins.
    scope.terrain.height = 2.2f;
    Vector3f nearerMesh(5, 2.5f, 5);
    EXPECT_TRUE(query.SetPositionHeight(nearerMesh));
    EXPECT_FLOAT_EQ(2.7f, nearerMesh.y);
}

TEST(HeightMeshQuery, TheSampleSquareDecidesWhichTrianglesCount)
{
    // A triangle whose nearest edge runs along x = 10.
    HeightMeshData mesh;
    mesh.m_Vertices = { Vector3f(0, 0, 0), Vector3f(10, 2, 0), Vector3f(10, 2, 10) };
    mesh.m_Indices = { 0, 1, 2 };
    mesh.m_Bounds = AABB(Vector3f(5, 1, 5), Vector3f(5, 1, 5));
    const HeightMeshList meshes = List(mesh);
    struct Case
    {
        float cellSize;
        float x;
        bool found;
    };
    // A cell size of 0 still samples a 0.001 square.
    const Case cases[] = { { 0.0f, 10.0005f, true }, { 0.0f, 10.002f, false }, { 0.5f, 10.4f, true }, { 0.5f, 10.6f, false } };
    // The triangle ends at x = 10 and is found when x - r is at most 10: 10.4 - 0.5 = 9.9 hits,
    // 10.6 - 0.5 = 10.1 misses. With r = 0.001, 10.0005 gives 9.9995 and 10.002 gives 10.001.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        HeightMeshQuery query;
        ASSERT_TRUE(query.AddHeightData(1, &meshes, nullptr, c.cellSize, 1.0f));
        Vector3f p(c.x, 2.0f, 5);
        EXPECT_EQ(c.found, query.SetPositionHeight(p));
    }
    // Across the slope the highest point of the clipped part is a crossing point, not a corner.
    HeightMeshQuery query;
    // A climb of 5 lets a position at y = 0 see the slope above it. The square reaches from x =
    // 4.5 to 5.5.
    ASSERT_TRUE(query.AddHeightData(1, &meshes, nullptr, 0.5f, 5.0f));
    Vector3f p(5, 0.0f, 2);
    ASSERT_TRUE(query.SetPositionHeight(p));
    EXPECT_NEAR(1.1f, p.y, 1e-5f); // x = 5.5 at height 0.2 per unit
}

TEST(HeightMeshQuery, NodeTreesAreWalkedAndBadOnesRefused)
{
    // Two quads side by side under one inner node; a second subtree far away is skipped.
    HeightMeshData mesh = Quad(1, 1, 1, 1);
    mesh.m_Vertices.push_back(Vector3f(100, 5, 100));
    mesh.m_Vertices.push_back(Vector3f(110, 5, 100));
    mesh.m_Vertices.push_back(Vector3f(110, 5, 110));
    for (int32_t i : { 4, 5, 6 })
        mesh.m_Indices.push_back(i);
    mesh.m_Bounds = AABB(Vector3f(55, 3, 55), Vector3f(55, 2, 55));
    // On the inner nodes -2 spans the node and its one leaf. On the leaves the last two values are
    // first triangle and count: leafA has triangles 0 and 1, leafB triangle 2.
    HeightMeshBVNode rootA{ Vector3f(0, 1, 0), Vector3f(10, 1, 10), -2, 0 };
    HeightMeshBVNode leafA{ Vector3f(0, 1, 0), Vector3f(10, 1, 10), 0, 2 };
    HeightMeshBVNode rootB{ Vector3f(100, 5, 100), Vector3f(110, 5, 110), -2, 0 };
    HeightMeshBVNode leafB{ Vector3f(100, 5, 100), Vector3f(110, 5, 110), 2, 1 };
    mesh.m_Nodes = { rootA, leafA, rootB, leafB };
    {
        const HeightMeshList meshes = List(mesh);
        HeightMeshQuery query;
        ASSERT_TRUE(query.AddHeightData(1, &meshes, nullptr, 0.2f, 0.4f));
        // p passes rootA and leafA, then rootB misses and jumps from node 2 to 4, the end. For q,
        // rootA jumps from 0 to 2 and leafB yields the height 5.
        Vector3f p(3, 1.2f, 3);
        EXPECT_TRUE(query.SetPositionHeight(p));
        EXPECT_FLOAT_EQ(1.0f, p.y);
        Vector3f q(105, 5.2f, 101);
        EXPECT_TRUE(query.SetPositionHeight(q));
        EXPECT_FLOAT_EQ(5.0f, q.y);
    }
    struct Case
    {
        const char* fault;
        void (*corrupt)(HeightMeshData&);
    };
    // The mesh has vertices 0 to 6, 3 triangles and 4 nodes. Index 7, a leaf ending at 2 + 2 = 4
    // and a skip to 2 + 3 = 5 therefore fall just outside.
    const Case cases[] = {
        { "index past the vertices", [](HeightMeshData& m) { m.m_Indices[4] = 7; } },
        { "negative index", [](HeightMeshData& m) { m.m_Indices[0] = -1; } },
        { "indices not in threes", [](HeightMeshData& m) { m.m_Indices.push_back(0); } },
        { "leaf past the triangles", [](HeightMeshData& m) { m.m_Nodes[3].n = 2; } },
        { "skip past the nodes", [](HeightMeshData& m) { m.m_Nodes[2].i = -3; } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        HeightMeshData bad = mesh;
        c.corrupt(bad);
        const HeightMeshList meshes = List(bad);
        HeightMeshQuery query;
        EXPECT_FALSE(query.AddHeightData(1, &meshes, nullptr, 0.2f, 0.4f));
        EXPECT_FALSE(query.HasHeightData());
    }
}
