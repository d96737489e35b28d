/*
 * Drives ImmBegin, ImmVertex and ImmEnd on a recording device and checks which chunks and draws
 * reached its vertex buffer. A test feeds vertices between the pair, then reads device.VBO(),
 * where each recorded draw leads back to its chunk and so to the raw vertex bytes. The cases cover
 * the split at 768 vertices, the interned layout, the current attributes, and calls that must draw
 * nothing or change nothing. LogCapture tells the silent refusals from the one that logs.
 */
#include "Runtime/GfxDevice/GfxDeviceImmediate.h"

#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

using gfxtest::ChunkRecordingVBO;
using gfxtest::DrawRecordingDevice;

namespace
{
// Reads vertex i straight from the chunk's bytes, 88 to a vertex, so i = 3 starts at byte 264.
// There is no bounds check: the caller must know the chunk holds more than i vertices.
const ImmediateVertex& VertexAt(const ChunkRecordingVBO::Chunk& chunk, int i)
{
    return *reinterpret_cast<const ImmediateVertex*>(chunk.vertices.data() + static_cast<size_t>(i) * 88);
}
} // namespace

TEST(ImmediateMode, FullChunksAreDrawnAndStripsCarryTheirLastTwoVertices)
{
    struct Case
    {
        PrimitiveTopology topology;
        int vertices;
        std::vector<int> drawnVertexCounts; // committed per drawn chunk
    };
    // A chunk takes 768 vertices. Of 770 strip vertices 2 are left over, and they follow the 2
    // carried ones, so the second draw has 4. Of 800 list vertices 32 are left over and nothing is
    // carried, since 768 is a whole number of triangles.
    const Case cases[] = {
        { kPrimitiveTriangleStrip, 770, { 768, 4 } },
        { kPrimitiveTriangles, 800, { 768, 32 } },
        { kPrimitiveLineStrip, 770, { 768, 2 } },  // breaks: the new chunk starts empty
        { kPrimitiveTriangles, 768, { 768 } },     // the empty chunk after a full one draws nothing
        { kPrimitiveTriangles, 2, {} },            // no primitive
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "topology " << c.topology << ", " << c.vertices << " vertices");
        DrawRecordingDevice device;
        LogCapture log;
        // All 32 mask bits are set here, yet the draws must report 127: the mask is cut down to
        // the seven channels the layout has.
        device.ImmBegin(c.topology, 0xFFFFFFFFu);
        for (int i = 0; i < c.vertices; ++i)
            device.ImmVertex(static_cast<float>(i + 1), 0.0f, 0.0f);
        device.ImmEnd();
        ChunkRecordingVBO& vbo = device.VBO();
        // Stops the case on a mismatch, because the loop below indexes drawnVertexCounts by draw
        // number and would run past its end.
        ASSERT_EQ(vbo.draws.size(), c.drawnVertexCounts.size());
        for (size_t d = 0; d < vbo.draws.size(); ++d)
        {
            EXPECT_EQ(vbo.draws[d].committedVertices, c.drawnVertexCounts[d]);
            EXPECT_EQ(vbo.draws[d].channelsUsed, 127u);
            EXPECT_EQ(vbo.draws[d].channelsSupplied, 127u);
            EXPECT_TRUE(vbo.draws[d].ranges.empty());
            const ChunkRecordingVBO::Chunk& chunk = vbo.ChunkOf(vbo.draws[d]);
            EXPECT_EQ(chunk.stride, 88u);
            EXPECT_EQ(chunk.maxVertices, 768u);
            EXPECT_EQ(chunk.maxIndices, 0u);
        }
        EXPECT_TRUE(log.Entries().empty());
    }
}

// Immediate drawing uses the layout the vertex-format manager interned: the declaration a draw
// asked the device for is held by the manager's format, which hands it out again without asking
// the device, and the format is the one the manager gives for the layout every time.
TEST(ImmediateMode, DrawsUseTheInternedLayoutAndItsDeclarations)
{
    DrawRecordingDevice device;
    device.ImmBegin(kPrimitiveTriangles, 0xFFFFFFFFu);
    for (int i = 0; i < 3; ++i)
        device.ImmVertex(static_cast<float>(i), 0.0f, 0.0f);
    device.ImmEnd();
    ChunkRecordingVBO& vbo = device.VBO();
    ASSERT_EQ(vbo.draws.size(), 1u);
    // Counted before the format is asked for the declaration below. An unchanged count afterwards
    // proves that the format answered from what it holds and did not go back to the device.
    const size_t asked = device.declarationKeys.size();
    ASSERT_GT(asked, 0u);
    VertexFormat* interned = GetImmediateVertexFormat();
    ASSERT_NE(interned, nullptr);
    EXPECT_EQ(interned->GetVertexDeclaration(device, kImmediateAllChannels), vbo.draws[0].declaration);
    EXPECT_EQ(device.declarationKeys.size(), asked);
    EXPECT_EQ(GetImmediateVertexFormat(), interned);
    EXPECT_GE(interned->GetIdentifier(), 1u);
    EXPECT_EQ(interned->GetChannelMask(), static_cast<uint32_t>(kImmediateAllChannels));
}

// The x coordinate is the vertex's number counted from 1, so the second chunk must read 767, 768,
// 769, 770. The two draws together give 766 + 2 = 768 triangles, the same as one unbroken strip of
// 770, so no triangle is lost or drawn twice at the seam.
TEST(ImmediateMode, StripContinuationRepeatsVertices767And768ThenGoesOn)
{
    DrawRecordingDevice device;
    device.ImmBegin(kPrimitiveTriangleStrip, 0xFFFFFFFFu);
    for (int i = 1; i <= 770; ++i)
        device.ImmVertex(static_cast<float>(i), 0.0f, 0.0f);
    device.ImmEnd();
    ChunkRecordingVBO& vbo = device.VBO();
    ASSERT_EQ(vbo.draws.size(), 2u);
    const ChunkRecordingVBO::Chunk& second = vbo.ChunkOf(vbo.draws[1]);
    const float expected[] = { 767, 768, 769, 770 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(VertexAt(second, i).position[0], expected[i]) << i;
    // 766 triangles in the first draw and 2 in the second.
    EXPECT_EQ(GetPrimitiveCount(768, kPrimitiveTriangleStrip) + GetPrimitiveCount(4, kPrimitiveTriangleStrip), 768u);
}

TEST(ImmediateMode, AttributesAreCopiedIntoEachVertexAndBeginResetsThem)
{
    DrawRecordingDevice device;
    device.ImmColor(0.5f, 0.25f, 0.125f, 1.0f); // reset by ImmBegin
    // Mask 0x5 selects channels 0 and 2, position and colour. It narrows the declaration only:
    // normals and texture coordinates are still stored in the chunk, which is why they can be
    // checked below.
    device.ImmBegin(kPrimitiveTriangles, 0x5);
    device.ImmVertex(1, 2, 3);
    device.ImmNormal(0, 0, 1);
    device.ImmColor(1, 0, 0, 0.5f);
    device.ImmTexCoordAll(7, 8, 9);
    device.ImmTexCoord(2, 4, 5, 6);
    device.ImmTexCoord(4, 99, 99, 99);  // no fifth unit
    // As an unsigned number -1 is far above 3, so one upper-bound test turns away both bad units.
    // Unit 3 must keep the 9 that ImmTexCoordAll gave it.
    device.ImmTexCoord(-1, 99, 99, 99); // compared unsigned
    device.ImmVertex(4, 5, 6);
    device.ImmVertex(7, 8, 9);
    device.ImmEnd();
    ChunkRecordingVBO& vbo = device.VBO();
    ASSERT_EQ(vbo.draws.size(), 1u);
    EXPECT_EQ(vbo.draws[0].channelsUsed, 0x5u);
    const ChunkRecordingVBO::Chunk& chunk = vbo.ChunkOf(vbo.draws[0]);
    const ImmediateVertex& first = VertexAt(chunk, 0);
    EXPECT_EQ(first.color[0], 1.0f);
    EXPECT_EQ(first.color[1], 1.0f);
    EXPECT_EQ(first.normal[2], 0.0f);
    EXPECT_EQ(first.position[2], 3.0f);
    const ImmediateVertex& second = VertexAt(chunk, 1);
    EXPECT_EQ(second.normal[2], 1.0f);
    EXPECT_EQ(second.color[3], 0.5f);
    EXPECT_EQ(second.texCoords[0][0], 7.0f);
    EXPECT_EQ(second.texCoords[2][0], 4.0f);
    EXPECT_EQ(second.texCoords[3][2], 9.0f);
    // The declaration holds the used channels only, at the interleaved offsets.
    ASSERT_FALSE(device.declarationKeys.empty());
    // The key of the last declaration asked for. Colour sits at offset 24, after 12 bytes of
    // position and 12 of normal, although the normal itself is left out with dimension 0.
    const VertexLayoutKey& key = device.declarationKeys.back();
    EXPECT_EQ(key.channels[0].dimension, 3);
    EXPECT_EQ(key.channels[1].dimension, 0);
    EXPECT_EQ(key.channels[2].offset, 24);
    EXPECT_EQ(key.channels[2].dimension, 4);
}

TEST(ImmediateMode, ASecondBeginInsideAnOpenPairIsIgnored)
{
    DrawRecordingDevice device;
    device.ImmBegin(kPrimitiveLines, 0xFFFFFFFFu);
    device.ImmVertex(1, 0, 0);
    // Neither the topology nor the mask of this call may take hold, and the vertex already
    // gathered must survive: one chunk of lines with 2 vertices and mask 127.
    device.ImmBegin(kPrimitivePoints, 0x1);
    device.ImmVertex(2, 0, 0);
    device.ImmEnd();
    ChunkRecordingVBO& vbo = device.VBO();
    ASSERT_EQ(vbo.chunks.size(), 1u);
    EXPECT_EQ(vbo.chunks[0]->topology, static_cast<uint32_t>(kPrimitiveLines));
    ASSERT_EQ(vbo.draws.size(), 1u);
    EXPECT_EQ(vbo.draws[0].committedVertices, 2);
    EXPECT_EQ(vbo.draws[0].channelsUsed, 127u);
}

TEST(ImmediateMode, WithoutAVertexProgramEachEndLogsOnceAndDrawsNothing)
{
    DrawRecordingDevice device;
    device.vertexProgramBound = false;
    LogCapture log;
    // Two passes show that the message comes at each failed end and is not held back after the
    // first.
    for (int pass = 0; pass < 2; ++pass)
    {
        device.ImmBegin(kPrimitiveTriangles, 0xFFFFFFFFu);
        for (int i = 0; i < 3; ++i)
            device.ImmVertex(0, 0, 0);
        device.ImmEnd();
    }
    device.ImmEnd(); // nothing open: silent
    EXPECT_EQ(log.Count("GL.End requires material.SetPass before!"), 2u);
    ChunkRecordingVBO& vbo = device.VBO();
    EXPECT_TRUE(vbo.draws.empty());
    ASSERT_EQ(vbo.chunks.size(), 2u);
    EXPECT_EQ(vbo.chunks[0]->committedVertices, 3); // committed all the same
}

TEST(ImmediateMode, ARefusedChunkDropsVerticesSilently)
{
    struct Case
    {
        bool noBuffer;
        bool refuse;
    };
    for (const Case& c : { Case{ true, false }, Case{ false, true } })
    {
        SCOPED_TRACE(c.noBuffer ? "no dynamic buffer" : "chunk refused");
        DrawRecordingDevice device;
        device.noDynamicVBO = c.noBuffer;
        if (!c.noBuffer)
            device.VBO().refuse = c.refuse;
        LogCapture log;
        device.ImmBegin(kPrimitiveTriangles, 0xFFFFFFFFu);
        // Six vertices make two whole triangles, so an empty draw list can only come from the
        // refusal and not from a lack of primitives.
        for (int i = 0; i < 6; ++i)
            device.ImmVertex(0, 0, 0);
        device.ImmEnd();
        EXPECT_TRUE(log.Entries().empty());
        if (!c.noBuffer)
        {
            EXPECT_TRUE(device.VBO().draws.empty());
        }
    }
}
