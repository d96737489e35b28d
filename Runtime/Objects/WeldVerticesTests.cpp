/*
 * Checks welding with gtest on a cube whose corners are repeated for each face, on a table of
 * three-vertex meshes with attributes, and on a mesh with nothing to merge. The tests compare the
 * compacted arrays and the rewritten indices with expected values. WeldVertices works in place, so
 * the cube test copies its input first and looks up corners through both index lists.
 */
#include "Runtime/Objects/WeldVertices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace weldverticestests_detail
{
// A unit cube with four vertices per face (24) and two triangles per face.
void Cube(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices)
{
    // The bits of a corner number are its coordinates, x lowest: corner 5 is binary 101, the point
    // (1, 0, 1). Each row walks round one face, so the triangles 0 1 2 and 0 2 3 cover it.
    const int faces[6][4] = { { 0, 1, 3, 2 }, { 4, 6, 7, 5 }, { 0, 4, 5, 1 }, { 2, 3, 7, 6 }, { 0, 2, 6, 4 }, { 1, 5, 7, 3 } };
    for (const auto& f : faces)
    {
        const uint16_t base = static_cast<uint16_t>(positions.size());
        for (int corner : f)
            positions.push_back(Vector3f(float(corner & 1), float((corner >> 1) & 1), float((corner >> 2) & 1)));
        for (uint16_t k : { 0, 1, 2, 0, 2, 3 })
            indices.push_back(static_cast<uint16_t>(base + k));
    }
}
} // namespace weldverticestests_detail

TEST(WeldVertices, CubeWeldsToEightAndKeepsEveryTriangle)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    weldverticestests_detail::Cube(positions, indices);
    const dynamic_array<Vector3f> before = positions;
    const dynamic_array<uint16_t> beforeIndices = indices;
    ASSERT_EQ(positions.size(), 24u);
    ASSERT_TRUE(WeldVertices(positions, indices, remap));
    EXPECT_EQ(positions.size(), 8u);
    ASSERT_EQ(remap.size(), 24u);
    for (size_t i = 0; i < indices.size(); ++i)
    {
        ASSERT_LT(indices[i], 8);
        EXPECT_EQ(positions[indices[i]], before[beforeIndices[i]]) << "each corner keeps its position";
    }
}

TEST(WeldVertices, AttributesDecideWhetherEqualPositionsMerge)
{
    struct Case
    {
        const char* name;
        WeldVertexAttributes a, b;
        Vector3f pa, pb;
        bool merged;
    };
    const WeldVertexAttributes base = { { 0.5f, 1, 2, 3 }, { 0, 0, 0, 0 } };
    WeldVertexAttributes otherInt = base;
    otherInt.i[3] = 1;
    WeldVertexAttributes close = base;
    close.f[0] += 5e-7f;
    WeldVertexAttributes far = base;
    // Near 2, neighbouring floats are about 2.4e-7 apart, so the rounded sum still differs by more
    // than the 1e-6 allowed.
    far.f[2] += 2e-6f;
    WeldVertexAttributes nan = base;
    nan.f[1] = std::nanf("");
    const Vector3f p(1, 2, 3);
    const Case cases[] = {
        { "identical", base, base, p, p, true },
        { "integers differ", base, otherInt, p, p, false },
        { "floats within 1e-6", base, close, p, p, true },
        { "floats 2e-6 apart", base, far, p, p, false },
        { "NaN attribute never matches", nan, nan, p, p, false },
        { "zero and negative zero are equal", base, base, Vector3f(0, 0, 0), Vector3f(-0.0f, 0, 0), true },
        { "NaN position never matches", base, base, Vector3f(std::nanf(""), 0, 0), Vector3f(std::nanf(""), 0, 0), false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The third vertex matches neither of the others. After a merge it moves from slot 2 to
        // slot 1, which is why the expected indices become 0, 0, 1.
        dynamic_array<Vector3f> positions({ c.pa, c.pb, Vector3f(9, 9, 9) }, kMemTempAlloc);
        dynamic_array<WeldVertexAttributes> attributes({ c.a, c.b, base }, kMemTempAlloc);
        dynamic_array<uint16_t> indices({ 0, 1, 2 }, kMemTempAlloc), remap(kMemTempAlloc);
        EXPECT_EQ(WeldVertices(positions, attributes, indices, remap), c.merged);
        EXPECT_EQ(positions.size(), c.merged ? 2u : 3u);
        EXPECT_EQ(attributes.size(), positions.size());
        const std::vector<uint16_t> expected = c.merged ? std::vector<uint16_t>{ 0, 0, 1 } : std::vector<uint16_t>{ 0, 1, 2 };
        EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()), expected);
        if (c.merged)
        {
            EXPECT_EQ(attributes[1].f[0], base.f[0]) << "the compacted attribute moved with its vertex";
        }
    }
}

TEST(WeldVertices, NoDuplicatesLeavesIndicesAlone)
{
    dynamic_array<Vector3f> positions({ Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) }, kMemTempAlloc);
    // Index 7 lies beyond the three vertices and so beyond the remap. It must come back as it was,
    // since indices are not looked up when nothing merges.
    dynamic_array<uint16_t> indices({ 2, 1, 0, 7 }, kMemTempAlloc), remap(kMemTempAlloc);
    EXPECT_FALSE(WeldVertices(positions, indices, remap));
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()), (std::vector<uint16_t>{ 2, 1, 0, 7 }));
    EXPECT_EQ(positions.size(), 3u);
}
