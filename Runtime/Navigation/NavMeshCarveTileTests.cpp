/*
 * Runs the tile carver on small generated grid tiles and checks the status, the blob and the
 * geometry it gives back. Most tests build a tile description, write it to a blob and pass it with
 * a few shapes through Carve, which sorts, carves and copies the result into a vector. They then
 * read the carved blob through its sections and compare areas, edge codes and detail flags with
 * numbers worked out by hand. The last test calls the height lookup directly on a hand-made detail
 * mesh.
 */
#include "Runtime/Navigation/NavMeshCarveTile.h"

#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshTileFormat.h"
#include "Runtime/Navigation/Testing/NavMeshFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace navtest;

namespace carvetile_tests
{
const float kAgentHeight = 2.0f, kAgentRadius = 0.5f, kWeld = 0.2f / 64.0f;

NavMeshCarveShape Box(const Vector3f& centre, const Vector3f& extents) { return UprightBoxShape(centre, extents); }

// The carved blob (empty when none) and the status.
struct Carved
{
    int32_t status;
    std::vector<unsigned char> blob;
};

// The shapes are taken by value because sorting reorders them in place, while the caller's list
// stays as it was. The carver expects sorted input, so sorting belongs here and not in each test.
Carved Carve(const std::vector<unsigned char>& tile, std::vector<NavMeshCarveShape> shapes)
{
    SortCarveShapes(shapes.data(), int(shapes.size()));
    // Both outputs start with values that no valid result has. A call that returned without
    // setting them would therefore show up, since a null result must come with size 0 and not the
    // initial -1.
    unsigned char* result = reinterpret_cast<unsigned char*>(1);
    int32_t size = -1;
    Carved out;
    out.status = CarveTile(&result, &size, tile.data(), int32_t(tile.size()), shapes.data(), int32_t(shapes.size()), Vector3f(0, 0, 0),
        Quaternionf(0, 0, 0, 1), kAgentHeight, kAgentRadius, kWeld);
    if (result)
    {
        out.blob.assign(result, result + size);
        // The blob belongs to the caller, so it goes back under the AI label once its bytes are
        // copied. Later checks work on the vector alone.
        FreeMemory(result, kMemAI);
    }
    else
        EXPECT_EQ(0, size);
    return out;
}

// The hull of a box at (6, 6) half a unit wide, widened by the agent radius: [5, 7] x [5, 7].
NavMeshCarveShape CornerBox() { return Box(Vector3f(6, 0.5f, 6), Vector3f(0.5f, 0.5f, 0.5f)); }
}

using namespace carvetile_tests;

TEST(NavMeshCarveTile, StatusesBeforeAnyCarving)
{
    const std::vector<unsigned char> tile = WriteTile(MakeGridTile(0, 0, kTileWidth, 2, 0.0f, false));
    std::vector<unsigned char> old = tile;
    // Only the version field is altered, so the rest of the blob is still a well-formed tile and
    // the version alone must cause the rejection.
    reinterpret_cast<NavMeshTileHeader*>(old.data())->version = 15;
    const std::vector<unsigned char> garbage(10, 0xAB);
    struct Case
    {
        const char* name;
        const std::vector<unsigned char>* tile;
        std::vector<NavMeshCarveShape> shapes;
        int32_t status;
        bool blob;
    };
    // The garbage blob appears twice: without shapes it counts as unchanged, with one shape as bad
    // data, which pins the order of the two checks. The covering box spans -1 to 11, or -1.5 to
    // 11.5 with the agent radius, so the 10 by 10 tile vanishes. That is reported as carved with
    // no blob, which a caller must tell apart from unchanged.
    const Case cases[] = {
        { "no shapes: the blob is not even looked at", &garbage, {}, kCarveTileUnchanged, false },
        { "version 15", &old, { CornerBox() }, kCarveTileBadData, false },
        { "too short for a header", &garbage, { CornerBox() }, kCarveTileBadData, false },
        { "selection box touches no polygon", &tile, { Box(Vector3f(50, 0, 50), Vector3f(1, 1, 1)) }, kCarveTileUnchanged, false },
        { "not a box or capsule", &tile, { [] { NavMeshCarveShape s = CornerBox(); s.shape = 7; return s; }() }, kCarveTileUnchanged, false },
        { "covering the whole tile: nothing left", &tile, { Box(Vector3f(5, 0, 5), Vector3f(6, 1, 6)) }, kCarveTileCarved, false },
        { "a hole in the corner", &tile, { CornerBox() }, kCarveTileCarved, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Carved r = Carve(*c.tile, c.shapes);
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.blob, !r.blob.empty());
    }
}

TEST(NavMeshCarveTile, CarvedTilesAreValidTilesWithTheHoleCut)
{
    TileDesc desc = MakeGridTile(0, 0, kTileWidth, 2, 0.0f, false);
    for (TilePolygonDesc& p : desc.polygons)
    {
        // With area 3 the carved polygons must carry 1 << 3 = 8, so a copy of the baked 0x55 would
        // be noticed.
        p.area = 3;
        p.flags = 0x55; // baked flags of any kind: carved polygons get 1 << area
    }
    const Carved r = Carve(WriteTile(desc), { CornerBox() });
    ASSERT_EQ(kCarveTileCarved, r.status);
    // Validation has to pass before the sections are read, because the loops below index vertices
    // and polygons straight from the blob.
    ASSERT_TRUE(NavStatusSucceeded(ValidateNavMeshTile(r.blob.data(), int64_t(r.blob.size()))));
    NavMeshTileSections s;
    GetNavMeshTileSections(r.blob.data(), s);
    EXPECT_EQ(0, s.header->treeNodeCount);
    EXPECT_EQ(s.header->polygonCount, s.header->detailMeshCount);
    float area = 0.0f;
    for (int32_t i = 0; i < s.header->polygonCount; ++i)
    {
        const NavMeshPolygon& poly = s.polygons[i];
        EXPECT_EQ(3, poly.area);
        EXPECT_EQ(1u << 3, poly.flags);
        const Vector3f& v0 = s.vertices[poly.vertices[0]];
        // Sums the polygon as a fan around its first vertex, each turn value being twice a
        // triangle's area. The signed sum also depends on winding, so a flipped polygon would
        // lower the total. The 10 by 10 tile less the 2 by 2 hole must leave 96.
        for (int k = 1; k + 1 < poly.vertexCount; ++k)
            area += NavTurn2D(v0, s.vertices[poly.vertices[k]], s.vertices[poly.vertices[k + 1]]) * 0.5f;
        // No polygon reaches into the hole.
        Vector3f centre(0, 0, 0);
        for (int k = 0; k < poly.vertexCount; ++k)
            centre += s.vertices[poly.vertices[k]];
        centre /= float(poly.vertexCount);
        EXPECT_FALSE(centre.x > 5.0f && centre.x < 7.0f && centre.z > 5.0f && centre.z < 7.0f);
    }
    EXPECT_NEAR(100.0f - 4.0f, area, 1e-3f);

    // The navigation mesh takes it like any baked tile.
    MeshFixture fixture;
    // The mesh gets its own copy because the flag passed to AddTile hands over the memory, and a
    // vector's storage can't be given away.
    unsigned char* owned = CopyToOwnedBlob(r.blob);
    PolygonRef ref = 0;
    ASSERT_TRUE(NavStatusSucceeded(fixture.mesh.AddTile(owned, int32_t(r.blob.size()), kTileFreeData, fixture.surface, &ref)));
}

TEST(NavMeshCarveTile, NewBorderEdgesGetSideCodes)
{
    // A box across the -z border: the pieces left of and right of it keep edges on z = 0.
    // Tile bounds a little beyond the vertices decide whether those edges count as border.
    struct Case
    {
        float boundsOffset;
        uint16_t code;
    };
    // The offsets 0.0099 and 0.011 bracket the distance at which an edge stops counting as lying
    // on the tile's side: the first still gets the side code, the second gets 0.
    for (const Case& c : { Case{ 0.0f, uint16_t(0x8006) }, Case{ 0.0099f, uint16_t(0x8006) }, Case{ 0.011f, uint16_t(0) } })
    {
        SCOPED_TRACE(c.boundsOffset);
        TileDesc desc = MakeGridTile(0, 0, kTileWidth, 1, 0.0f, false);
        // Only the stored bounds move; the vertices remain on z = 0, so the offset is exactly the
        // gap between edge and bounds.
        desc.boundsMin.z -= c.boundsOffset;
        // Widened by the radius, the box covers x from 3.5 to 6.5, which leaves border edges from
        // 0 to 3.5 and from 6.5 to 10. Those are the two counted below.
        const Carved r = Carve(WriteTile(desc), { Box(Vector3f(5, 0.5f, 0), Vector3f(1, 0.5f, 1)) });
        ASSERT_EQ(kCarveTileCarved, r.status);
        NavMeshTileSections s;
        GetNavMeshTileSections(r.blob.data(), s);
        int onBorder = 0;
        for (int32_t i = 0; i < s.header->polygonCount; ++i)
        {
            const NavMeshPolygon& poly = s.polygons[i];
            for (int k = 0; k < poly.vertexCount; ++k)
            {
                const Vector3f& a = s.vertices[poly.vertices[k]];
                const Vector3f& b = s.vertices[poly.vertices[(k + 1) % poly.vertexCount]];
                // Both ends must lie on the line, otherwise edges that merely start at the border
                // would be counted too.
                if (std::fabs(a.z) < 1e-4f && std::fabs(b.z) < 1e-4f)
                {
                    ++onBorder;
                    EXPECT_EQ(c.code, poly.neighbours[k]);
                }
                // The far sides stay border edges as baked, whatever the offset.
                if (std::fabs(a.x - 10.0f) < 1e-4f && std::fabs(b.x - 10.0f) < 1e-4f)
                {
                    EXPECT_EQ(0x8000, poly.neighbours[k]);
                }
            }
        }
        EXPECT_EQ(2, onBorder); // left and right of the cut
    }
}

TEST(NavMeshCarveTile, FannedPiecesGetOutlineEdgeFlags)
{
    // The hole [5, 7]^2 touches cell (0, 0) in its corner (5, 5) only: its polygons are cut
    // into pieces identical to themselves, which get fans: a triangle one triangle with flags
    // 1 + 4 + 16, a quad two with 1 + 4 and 4 + 16.
    struct Case
    {
        bool triangles;
        int corners;
        std::vector<uint16_t> flags;
    };
    // The flags hold two bits per triangle edge, so outline edges add 1, 4 and 16. In a quad's fan
    // the diagonal is the last edge of the first triangle and the first edge of the second. It
    // adds nothing, which gives 1 + 4 = 5 and 4 + 16 = 20.
    for (const Case& c : { Case{ true, 3, { 21 } }, Case{ false, 4, { 5, 20 } } })
    {
        SCOPED_TRACE(c.corners);
        const Carved r = Carve(WriteTile(MakeGridTile(0, 0, kTileWidth, 2, 0.0f, c.triangles)), { CornerBox() });
        ASSERT_EQ(kCarveTileCarved, r.status);
        NavMeshTileSections s;
        GetNavMeshTileSections(r.blob.data(), s);
        int fans = 0;
        for (int32_t i = 0; i < s.header->polygonCount; ++i)
        {
            const NavMeshDetailMesh& dm = s.detailMeshes[i];
            // Picks polygons with the expected corner count, no detail vertices of their own and a
            // first triangle that has outline flags. Others are passed over, not failed.
            if (s.polygons[i].vertexCount != c.corners || dm.vertexCount != 0 || s.detailTriangles[dm.firstTriangle].edgeFlags == 0)
                continue;
            ++fans;
            std::vector<uint16_t> flags;
            for (int t = 0; t < dm.triangleCount; ++t)
                flags.push_back(s.detailTriangles[dm.firstTriangle + t].edgeFlags);
            EXPECT_EQ(c.flags, flags);
        }
        // Without this the test would pass when the filter above matched nothing.
        EXPECT_GT(fans, 0);
    }
}

TEST(NavMeshCarveTile, OneSetOfObstaclesGivesOneBlobInAnyOrder)
{
    const std::vector<unsigned char> tile = WriteTile(MakeGridTile(0, 0, kTileWidth, 4, 0.0f, true));
    const NavMeshCarveShape a = Box(Vector3f(3, 0.5f, 3), Vector3f(0.7f, 0.5f, 0.4f));
    NavMeshCarveShape b = Box(Vector3f(3.5f, 0.5f, 3.2f), Vector3f(0.6f, 0.5f, 0.9f));
    // The footprints of the two shapes overlap, so the order of cutting could change the pieces.
    // Their centres differ in x, 3 against 3.5, so sorting puts the box first in both calls.
    b.shape = kCarveShapeCapsule;
    b.extents = Vector3f(0.6f, 1.0f, 0.6f);
    const Carved ab = Carve(tile, { a, b });
    const Carved ba = Carve(tile, { b, a });
    ASSERT_EQ(kCarveTileCarved, ab.status);
    ASSERT_FALSE(ab.blob.empty());
    // Compares whole blobs byte for byte, so even a different order of vertices or polygons would
    // fail.
    EXPECT_EQ(ab.blob, ba.blob);
    EXPECT_TRUE(NavStatusSucceeded(ValidateNavMeshTile(ab.blob.data(), int64_t(ab.blob.size()))));
}

TEST(NavMeshCarveTile, DetailHeightsComeFromTheNearestTriangle)
{
    // One sloped triangle: y = x.
    DetailMesh mesh;
    for (const Vector3f& v : { Vector3f(0, 0, 0), Vector3f(0, 0, 2), Vector3f(2, 2, 0) })
        mesh.vertices.push_back(v);
    mesh.triangles.push_back(NavMeshDetailTriangle{ { 0, 1, 2 }, 0 });
    mesh.polygons.push_back(DetailMeshPolygon{ 0, 3, 0, 1, 0, 0 });
    // The query's own y of 9 must not matter: it would come back only if no triangle were found.
    // For the second point, x + z is 2.6 while the long edge lies on x + z = 2, so the nearest
    // point is (1.25, 0.75) with height 1.25. Extending the slope would give 1.55 instead.
    EXPECT_NEAR(0.5f, PickDetailPolyHeight(mesh, 0, Vector3f(0.5f, 9, 0.5f)), 1e-5f);
    // Beyond the long edge: the height of its nearest point.
    EXPECT_NEAR(1.25f, PickDetailPolyHeight(mesh, 0, Vector3f(1.55f, 9, 1.05f)), 1e-4f);
}
