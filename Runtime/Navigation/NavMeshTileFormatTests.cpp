/*
 * Exercises the tile blob code with blobs made by the fixture's writer and then damaged or swapped
 * in place. The byte-order tests compare whole blobs before and after, to prove both a full round
 * trip and that a refused swap changes nothing. The malformed-tile test goes through the mesh's
 * own add, so it covers the validation where it is used. The last tests pin down the tree's edge
 * cases and the bit layout of polygon references.
 */
#include "Runtime/Navigation/NavMeshTileFormat.h"

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/Testing/NavMeshFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace navtest;

namespace navtileformat_tests
{
// Nine quads, the first with an extra detail vertex, so that the detail vertex section is not
// empty and its swap and range check have something to work on.
std::vector<unsigned char> SmallTile(TileDesc::TreeKind tree = TileDesc::kTree)
{
    TileDesc d = MakeGridTile(0, 0, kTileWidth, 3, 0.0f, false);
    d.tree = tree;
    d.polygons[0].extraDetailVertices.push_back(Vector3f(1, 0, 1));
    return WriteTile(d);
}

// The reference leads into the vector's buffer, so it must not be kept across a resize.
NavMeshTileHeader& HeaderOf(std::vector<unsigned char>& blob) { return *reinterpret_cast<NavMeshTileHeader*>(blob.data()); }
NavMeshPolygon* PolysOf(std::vector<unsigned char>& blob)
{
    NavMeshTileSections s;
    GetNavMeshTileSections(blob.data(), s);
    // The lookup hands out const pointers, but the blob itself is writable, which makes the cast
    // legal.
    return const_cast<NavMeshPolygon*>(s.polygons);
}
}

using namespace navtileformat_tests;

TEST(NavMeshTileFormat, HeaderSwapAcceptsEitherOrderAndRefusesOthers)
{
    struct Case
    {
        const char* name;
        uint32_t magic;
        uint32_t version;
        bool accepted;
    } cases[] = {
        { "foreign order", 0x56414E44u, 0x10000000u, true },
        { "native order", 0x444E4156u, 16u, true },
        { "foreign magic, native version", 0x56414E44u, 16u, false },
        { "native magic, foreign version", 0x444E4156u, 0x10000000u, false },
        { "unknown magic", 0x12345678u, 16u, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> blob = SmallTile();
        // Only magic and version are replaced, so the verdict depends on this pair alone. The rest
        // of the header stays in native order in every case.
        std::memcpy(blob.data(), &c.magic, 4);
        std::memcpy(blob.data() + 4, &c.version, 4);
        const std::vector<unsigned char> before = blob;
        EXPECT_EQ(c.accepted, NavMeshHeaderSwapEndian(blob.data()));
        if (!c.accepted)
        {
            // A refusal must come before the first write, or the caller would be left with a
            // half-swapped header.
            EXPECT_EQ(before, blob);
            continue;
        }
        uint32_t magic, version;
        std::memcpy(&magic, blob.data(), 4);
        std::memcpy(&version, blob.data() + 4, 4);
        // The swap works in both directions, so a native header comes out foreign: 16 is 0x10 and
        // turns into 0x10000000.
        if (c.magic == 0x56414E44u)
        {
            EXPECT_EQ(0x444E4156u, magic);
            EXPECT_EQ(16u, version);
        }
        else
        {
            EXPECT_EQ(0x56414E44u, magic);
            EXPECT_EQ(0x10000000u, version);
        }
    }
}

TEST(NavMeshTileFormat, ForeignBlobsSwapBackToTheNativeBytes)
{
    // The three kinds cover a tree section with several nodes, with none and with one.
    for (TileDesc::TreeKind tree : { TileDesc::kTree, TileDesc::kNoTree, TileDesc::kSingleNode })
    {
        const std::vector<unsigned char> native = SmallTile(tree);
        std::vector<unsigned char> foreign = native;
        SwapTileToForeignOrder(foreign);
        EXPECT_NE(native, foreign);
        // The header has to go first, because the data swap takes its counts from a native header
        // and refuses a foreign one.
        ASSERT_TRUE(NavMeshHeaderSwapEndian(foreign.data()));
        ASSERT_TRUE(NavMeshDataSwapEndian(foreign.data(), foreign.size()));
        EXPECT_EQ(native, foreign);
    }
}

TEST(NavMeshTileFormat, DataSwapComparesTheSizeBeforeTouchingTheBlob)
{
    // Inflated counts must not make the swap write past the blob: nothing changes.
    std::vector<unsigned char> blob = SmallTile();
    // Raises the computed size by 12000 bytes while the buffer stays as it was.
    HeaderOf(blob).vertexCount += 1000;
    const std::vector<unsigned char> before = blob;
    EXPECT_FALSE(NavMeshDataSwapEndian(blob.data(), blob.size()));
    EXPECT_EQ(before, blob);

    std::vector<unsigned char> exact = SmallTile();
    // Refused for a size one byte off. The call after it succeeds on the same blob, as the refusal
    // left it alone.
    EXPECT_FALSE(NavMeshDataSwapEndian(exact.data(), exact.size() - 1));
    EXPECT_TRUE(NavMeshDataSwapEndian(exact.data(), exact.size()));
}

TEST(NavMeshTileFormat, AddTileRefusesMalformedBlobsAndTheMeshStaysUsable)
{
    struct Case
    {
        const char* name;
        // Damages a sound blob in place. The size change is applied afterwards, so a case can
        // alter the contents, the length or both.
        std::function<void(std::vector<unsigned char>&)> corrupt;
        int sizeDelta;
        QueryStatus expected;
    } cases[] = {
        { "wrong magic", [](std::vector<unsigned char>& b) { HeaderOf(b).magic = 0x11111111u; }, 0, kStatusFailure | kStatusWrongMagic },
        { "wrong version", [](std::vector<unsigned char>& b) { HeaderOf(b).version = 15; }, 0, kStatusFailure | kStatusWrongVersion },
        { "one byte short", [](std::vector<unsigned char>&) {}, -1, kStatusFailure },
        { "one byte long", [](std::vector<unsigned char>&) {}, 1, kStatusFailure },
        { "overflowing size formula",
            [](std::vector<unsigned char>& b) {
                // The formula reaches about 94 billion bytes for these two sections, which 64 bits
                // hold without wrapping, so the tile fails as a plain size mismatch.
                HeaderOf(b).vertexCount = 0x7FFFFFFF;
                HeaderOf(b).polygonCount = 0x7FFFFFFF;
            },
            0, kStatusFailure },
        { "negative count", [](std::vector<unsigned char>& b) { HeaderOf(b).detailVertexCount = -1; }, 0, kStatusFailure },
        { "two vertices", [](std::vector<unsigned char>& b) { PolysOf(b)[1].vertexCount = 2; }, 0, kStatusFailure },
        { "seven vertices", [](std::vector<unsigned char>& b) { PolysOf(b)[1].vertexCount = 7; }, 0, kStatusFailure },
        { "vertex index past the array", [](std::vector<unsigned char>& b) { PolysOf(b)[2].vertices[1] = uint16_t(HeaderOf(b).vertexCount); }, 0,
            kStatusFailure },
        { "internal neighbour past the polygons",
            [](std::vector<unsigned char>& b) { PolysOf(b)[0].neighbours[0] = uint16_t(HeaderOf(b).polygonCount + 1); }, 0, kStatusFailure },
        { "detail mesh count differs",
            [](std::vector<unsigned char>& b) {
                // Keep the size: one detail mesh less, one detail vertex more.
                HeaderOf(b).detailMeshCount -= 1;
                // Both records take 12 bytes, so the total still matches and the blob gets as far
                // as the count comparison.
                HeaderOf(b).detailVertexCount += 1;
            },
            0, kStatusFailure },
        { "detail vertices past the array",
            [](std::vector<unsigned char>& b) {
                NavMeshTileSections s;
                GetNavMeshTileSections(b.data(), s);
                // A start of 5 lies past the end of the detail vertices, whether or not mesh 3 has
                // any of its own.
                const_cast<NavMeshDetailMesh*>(s.detailMeshes)[3].firstVertex = 5;
            },
            0, kStatusFailure },
        { "detail triangles past the array",
            [](std::vector<unsigned char>& b) {
                NavMeshTileSections s;
                GetNavMeshTileSections(b.data(), s);
                // Mesh 8 is the last of nine, so a third triangle on this plain quad runs past the
                // end of the section.
                const_cast<NavMeshDetailMesh*>(s.detailMeshes)[8].triangleCount = 3;
            },
            0, kStatusFailure },
        { "detail triangle index past the polygon's vertices",
            [](std::vector<unsigned char>& b) {
                NavMeshTileSections s;
                GetNavMeshTileSections(b.data(), s);
                // A quad allows indices up to 3, or up to 4 with the extra vertex, so 9 is too
                // large whichever polygon owns the triangle.
                const_cast<NavMeshDetailTriangle*>(s.detailTriangles)[4].v[2] = 9;
            },
            0, kStatusFailure },
        { "BV skip leaves the tree",
            [](std::vector<unsigned char>& b) {
                NavMeshTileSections s;
                GetNavMeshTileSections(b.data(), s);
                // From node 0 a skip of n + 5 overshoots the n - 1 nodes that are walked.
                const_cast<TileBVNode*>(s.bvNodes)[0].index = -HeaderOf(b).treeNodeCount - 5;
            },
            0, kStatusFailure },
        { "BV leaf past the polygons",
            [](std::vector<unsigned char>& b) {
                NavMeshTileSections s;
                GetNavMeshTileSections(b.data(), s);
                TileBVNode* nodes = const_cast<TileBVNode*>(s.bvNodes);
                // The last node is left out because validation does not walk it, so damage there
                // would go unnoticed. One bad leaf is enough, hence the break.
                for (int i = 0; i < HeaderOf(b).treeNodeCount - 1; ++i)
                    if (nodes[i].index >= 0)
                    {
                        nodes[i].index = HeaderOf(b).polygonCount;
                        break;
                    }
            },
            0, kStatusFailure },
    };
    // Shared by all the cases, so that a refused tile which left traces in the mesh could upset a
    // later case or the final query.
    MeshFixture f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> blob = SmallTile();
        c.corrupt(blob);
        // Done after the damage, since resizing can move the buffer that the helpers point into. A
        // grown blob gets a zero byte.
        blob.resize(size_t(int(blob.size()) + c.sizeDelta));
        PolygonRef ref = 0;
        EXPECT_EQ(c.expected, f.mesh.AddTile(blob.data(), int32_t(blob.size()), 0, f.surface, &ref));
        // A refused tile must not hand out a reference.
        EXPECT_EQ(0u, ref);
    }
    // A sound tile still goes in and answers queries.
    ASSERT_NE(0u, f.Add(MakeGridTile(0, 0, kTileWidth, 3, 0.0f, false)));
    Vector3f nearest;
    // The query box around (5, 0, 5) lies inside the tile just added, so a zero result would mean
    // that the refused tiles had harmed the mesh.
    EXPECT_NE(0u, f.mesh.FindNearestPoly(0, Vector3f(5, 0, 5), Vector3f(1, 1, 1), &nearest));
}

TEST(NavMeshTileFormat, TreeNodeCountZeroTestsEveryPolygonAndOneYieldsNone)
{
    struct Counter : NavMeshProcessCallback
    {
        int seen = 0;
        // Adds up the counts, so the total is right however the polygons are split into batches.
        void Process(const NavMeshTile*, const PolygonRef*, const NavMeshPolygon* const*, int count) override { seen += count; }
    };
    struct Case
    {
        TileDesc::TreeKind tree;
        int expected;
    } cases[] = { { TileDesc::kNoTree, 4 }, { TileDesc::kSingleNode, 0 }, { TileDesc::kTree, 4 } };
    // A count of zero means no tree, so polygons are tested one by one. With one node the walk
    // covers 1 - 1 = 0 nodes and finds nothing, although the polygons are there.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.tree));
        MeshFixture f;
        TileDesc d = MakeGridTile(0, 0, kTileWidth, 3, 0.0f, false);
        d.tree = c.tree;
        ASSERT_NE(0u, f.Add(d));
        Counter counter;
        // A box around a grid corner shared by four cells.
        f.mesh.QueryPolygons(0, Vector3f(kTileWidth / 3, 0, kTileWidth / 3), Vector3f(0.5f, 1, 0.5f), &counter);
        EXPECT_EQ(c.expected, counter.seen);
    }
}

TEST(NavMeshTileFormat, PolygonReferencesPackIndexTypeTileAndSalt)
{
    // The arguments are salt, tile, type and index. From the lowest bit up, the index takes 16
    // bits, the type 4, the tile 28 and the salt 16.
    const PolygonRef ground = EncodePolyRef(3, 5, kPolyTypeGround, 7);
    EXPECT_EQ(7u, ground & 0xFFFF);
    EXPECT_EQ(0u, (ground >> 16) & 0xF);
    EXPECT_EQ(5u, (ground >> 20) & 0xFFFFFFF);
    EXPECT_EQ(3u, ground >> 48);
    const PolygonRef con = EncodePolyRef(1, kNavMeshConnectionTileBits, kPolyTypeOffMeshConnection, 2);
    EXPECT_EQ(2u, con & 0xFFFF);
    EXPECT_EQ(1u, (con >> 16) & 0xF);
    // Connections have no tile, so all 28 tile bits are set to mark them.
    EXPECT_EQ(0xFFFFFFFu, (con >> 20) & 0xFFFFFFF);
    EXPECT_EQ(1u, con >> 48);
    // The salt wraps to 1 and skips 0, so an encoded reference is nonzero even for tile 0, ground
    // type and index 0. That leaves 0 free to mean no polygon.
    EXPECT_EQ(1u, NextSalt(0xFFFF));
    EXPECT_EQ(2u, NextSalt(1));
}
