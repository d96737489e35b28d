/*
 * Checks the stripifier by decoding its strips back into triangles and comparing them with the
 * input list. Canonical, FromList and FromStrip bring both sides to the same sorted form, so
 * neither triangle order nor starting vertex matters, while winding and repeats do. Small meshes
 * also pin the exact index sequence, and the sort, the block list and the adjacency links have
 * tests of their own.
 */
#include "Runtime/Geometry/TriangleStripifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace stripifiertests_detail
{
using Tri = std::array<uint32_t, 3>;

// The same triangle with the same winding compares equal whatever vertex it starts at.
Tri Canonical(Tri t)
{
    // Rotation keeps the winding: (2, 0, 1) becomes (0, 1, 2), while the flipped (0, 2, 1) stays
    // as it is and compares different.
    while (t[0] != std::min({ t[0], t[1], t[2] }))
        std::rotate(t.begin(), t.begin() + 1, t.end());
    return t;
}

std::vector<Tri> FromList(const std::vector<uint32_t>& list)
{
    std::vector<Tri> out;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        out.push_back(Canonical({ list[i], list[i + 1], list[i + 2] }));
    // Sorting without removing duplicates keeps the count of each triangle, so one emitted twice
    // makes the comparison fail.
    std::sort(out.begin(), out.end());
    return out;
}

// Strip decoding: odd triangles swap their first two vertices; degenerate ones are skipped.
std::vector<Tri> FromStrip(const uint32_t* s, uint32_t length)
{
    std::vector<Tri> out;
    for (uint32_t i = 2; i < length; ++i)
    {
        // For the strip 3, 2, 1, 0 this gives (3, 2, 1) and then (1, 2, 0), which become (1, 3, 2)
        // and (0, 1, 2).
        Tri t = (i % 2 == 0) ? Tri{ s[i - 2], s[i - 1], s[i] } : Tri{ s[i - 1], s[i - 2], s[i] };
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            continue;
        out.push_back(Canonical(t));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A grid of (n + 1) x (n + 1) vertices, two consistently wound triangles per cell.
std::vector<uint32_t> Grid(uint32_t n)
{
    std::vector<uint32_t> list;
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x)
        {
            const uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            // The shared diagonal runs from b to c in the first triangle and from c to b in the
            // second, so a strip may cross it.
            list.insert(list.end(), { a, b, c, c, b, d });
        }
    return list;
}
} // namespace stripifiertests_detail

using namespace stripifiertests_detail;

TEST(TriangleStripifier, KnownStripsAndCoverage)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> triangles;
        std::vector<uint32_t> expectedStrip; // empty: check coverage only
    };
    // The expected sequences depend on the order in which starts and edges are tried and on ties
    // keeping the first candidate; a change there can alter them while coverage still holds.
    const Case cases[] = {
        { "one triangle", { 0, 1, 2 }, { 2, 0, 1 } },
        { "two sharing an edge", { 0, 1, 2, 2, 1, 3 }, { 3, 2, 1, 0 } },
        // Two bridging indices, and one more because the running length (3) is odd.
        { "opposite winding: two strips joined", { 0, 1, 2, 1, 2, 3 }, { 2, 0, 1, 1, 3, 3, 3, 1, 2 } },
        { "disconnected", { 0, 1, 2, 3, 4, 5, 6, 7, 8 }, { 2, 0, 1, 1, 5, 5, 5, 3, 4, 4, 8, 8, 8, 6, 7 } },
        { "grid 4x4", Grid(4), {} },
        { "terrain patch 16x16", Grid(16), {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TriangleStripBuilder builder;
        ASSERT_TRUE(builder.Init(static_cast<uint32_t>(c.triangles.size() / 3), c.triangles.data(), nullptr));
        TriangleStripResult result;
        ASSERT_TRUE(builder.Compute(result));
        ASSERT_EQ(result.stripCount, 1u);
        const uint32_t length = result.stripLengths[0];
        std::vector<uint32_t> strip(result.indices, result.indices + length);
        if (!c.expectedStrip.empty())
        {
            EXPECT_EQ(strip, c.expectedStrip);
        }
        EXPECT_EQ(FromStrip(strip.data(), length), FromList(c.triangles)) << "every triangle once, winding kept";
    }
}

TEST(TriangleStripifier, OppositeWindingNeedsTwoStripsAndABridge)
{
    const uint32_t consistent[] = { 0, 1, 2, 2, 1, 3 };
    // Both triangles run from 1 to 2, so they are linked as neighbours but the strip may not cross
    // between them.
    const uint32_t flipped[] = { 0, 1, 2, 1, 2, 3 };
    TriangleStripBuilder a, b;
    TriangleStripResult ra, rb;
    ASSERT_TRUE(a.Init(2, consistent, nullptr));
    ASSERT_TRUE(a.Compute(ra));
    ASSERT_TRUE(b.Init(2, flipped, nullptr));
    ASSERT_TRUE(b.Compute(rb));
    EXPECT_EQ(ra.stripLengths[0], 4u);
    EXPECT_EQ(rb.stripLengths[0], 9u) << "two strips of three, two bridging indices and one for parity";
}

TEST(TriangleStripifier, NonManifoldEdgeFailsAndComputeThenFails)
{
    // The edge between 0 and 1 occurs in all three triangles. The middle one runs along it
    // backwards, which shows that direction is ignored when edges are grouped.
    const uint32_t fan[] = { 0, 1, 2, 1, 0, 3, 0, 1, 4 };
    TriangleStripBuilder builder;
    EXPECT_FALSE(builder.Init(3, fan, nullptr));
    EXPECT_EQ(builder.GetAdjacency(), nullptr);
    TriangleStripResult result;
    EXPECT_FALSE(builder.Compute(result));
}

TEST(TriangleStripifier, SixteenAndThirtyTwoBitInputGiveTheSameAdjacency)
{
    const std::vector<uint32_t> list32 = Grid(3);
    // The 3x3 grid has only 16 vertices, so narrowing the indices loses nothing.
    std::vector<uint16_t> list16(list32.begin(), list32.end());
    TriangleStripBuilder a, b;
    ASSERT_TRUE(a.Init(static_cast<uint32_t>(list32.size() / 3), list32.data(), nullptr));
    ASSERT_TRUE(b.Init(static_cast<uint32_t>(list16.size() / 3), nullptr, list16.data()));
    const TriangleAdjacency* x = a.GetAdjacency();
    const TriangleAdjacency* y = b.GetAdjacency();
    ASSERT_EQ(x->triangleCount, y->triangleCount);
    for (uint32_t t = 0; t < x->triangleCount; ++t)
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(x->triangles[t].vertexRefs[k], y->triangles[t].vertexRefs[k]);
            EXPECT_EQ(x->triangles[t].links[k], y->triangles[t].links[k]);
        }
    // Triangle 0 (0, 1, 4) of the 3x3 grid meets triangle 1 (4, 1, 5) across its edge B-C,
    // which is that triangle's edge A-B.
    EXPECT_EQ(x->triangles[0].links[2], 1u | (0u << 30));
    // The link back names triangle 0 and, in the top bits, its edge number 2.
    EXPECT_EQ(x->triangles[1].links[0], 0u | (2u << 30));
    // The edge 0-1 lies on the rim of the grid, so nothing is linked there.
    EXPECT_EQ(x->triangles[0].links[0], kNoAdjacentTriangle);
}

TEST(RankRadixSort, StableSignedAndChained)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> keys;
        bool signedKeys;
        std::vector<uint32_t> expected;
    };
    // Expected values are key positions, not keys: 5, 1, 5, 1 gives 1, 3, 0, 2 because both ones
    // come first in their original order. The last case has equal low bytes throughout, so the
    // first pass is skipped.
    const Case cases[] = {
        { "already sorted", { 1, 2, 2, 3 }, true, { 0, 1, 2, 3 } },
        { "stable on equal keys", { 5, 1, 5, 1 }, false, { 1, 3, 0, 2 } },
        { "signed: negatives first", { 3, 0xFFFFFFFFu, 0x80000000u, 0 }, true, { 2, 1, 3, 0 } },
        { "unsigned: large last", { 3, 0xFFFFFFFFu, 0x80000000u, 0 }, false, { 3, 0, 2, 1 } },
        { "bytes above the first", { 0x300, 0x100, 0x20000, 0x10000000 }, false, { 1, 0, 2, 3 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RankRadixSort sort;
        sort.Sort(c.keys.data(), static_cast<uint32_t>(c.keys.size()), c.signedKeys);
        EXPECT_EQ(std::vector<uint32_t>(sort.GetRanks(), sort.GetRanks() + c.keys.size()), c.expected);
    }

    // Sorting by a, then by b orders by b, then a.
    const uint32_t a[] = { 2, 1, 2, 1 };
    const uint32_t b[] = { 0, 0, 1, 1 };
    RankRadixSort chained;
    // The first sort leaves 1, 3, 0, 2. Read in that order, the keys of b are 0, 1, 0, 1, so the
    // second sort gives 1, 0, 3, 2.
    chained.Sort(a, 4, true).Sort(b, 4, true);
    EXPECT_EQ(std::vector<uint32_t>(chained.GetRanks(), chained.GetRanks() + 4), (std::vector<uint32_t>{ 1, 0, 3, 2 }));
    // A shorter key set after a longer one starts from the identity, never from stale ranks.
    const uint32_t small[] = { 9, 8 };
    chained.Sort(small, 2, true);
    EXPECT_EQ(std::vector<uint32_t>(chained.GetRanks(), chained.GetRanks() + 2), (std::vector<uint32_t>{ 1, 0 }));
}

TEST(BlockIntList, GrowsAcrossBlocksAndExportsInOrder)
{
    BlockIntList list;
    // The first two blocks hold 1024 + 2048 = 3072 values, so the remaining 1928 land in a third
    // block.
    for (uint32_t i = 0; i < 5000; ++i) // crosses the 1024-value first block and the second
        list.Add(i * 7);
    ASSERT_EQ(list.Size(), 5000u);
    const uint32_t* values = list.Export();
    for (uint32_t i = 0; i < 5000; ++i)
        ASSERT_EQ(values[i], i * 7) << i;
}

TEST(TriangleStripifier, GridsWithGapsAndFlippedTrianglesStayExact)
{
    // Grids with missing triangles and some flipped ones: the strip must still hold every
    // triangle exactly once with its own winding.
    for (uint32_t seed = 1; seed <= 60; ++seed)
    {
        SCOPED_TRACE(seed);
        // The state depends on the seed alone, so a failing seed shown by the trace can be run
        // again with the same mesh.
        uint32_t state = seed * 2654435761u;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return state >> 16;
        };
        // Gives grids from 2 to 13 cells per side.
        const uint32_t n = 2 + seed % 12;
        std::vector<uint32_t> list;
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x)
            {
                const uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
                // About one triangle in five is left out, which creates holes and boundary edges
                // inside the grid.
                if (next() % 5)
                {
                    if (next() % 4)
                        list.insert(list.end(), { a, b, c });
                    else
                        list.insert(list.end(), { a, c, b });
                }
                if (next() % 5)
                    list.insert(list.end(), { c, b, d });
            }
        // An empty vector may return a null data pointer, and Init refuses input without indices.
        if (list.empty())
            continue;
        TriangleStripBuilder builder;
        ASSERT_TRUE(builder.Init(static_cast<uint32_t>(list.size() / 3), list.data(), nullptr));
        TriangleStripResult result;
        ASSERT_TRUE(builder.Compute(result));
        // An edge in these grids belongs to at most two triangles, so Init has to succeed and the
        // comparison covers the complete mesh.
        ASSERT_EQ(FromStrip(result.indices, result.stripLengths[0]), FromList(list));
    }
}
