/*
 * Checks what packed vectors, compressed meshes and compressed animation curves store and what
 * they decode to. Most tests pack known values, look at the bit size, byte count or stored codes,
 * and then unpack or decompress them for comparison. Others fill a compressed record by hand, so
 * that the decoder runs on input whose exact contents are known. The tests share no state: each
 * builds its own records, and the helpers below return theirs by value.
 */
#include "Runtime/Meshes/MeshCompression.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using meshtest::MeshScope;

namespace
{
std::vector<float> Unpack(const PackedFloatVector& v)
{
    // The filler lies outside every range packed by the callers, so an item that is left unwritten
    // fails the comparison.
    std::vector<float> out(v.m_NumItems, -99.0f);
    v.UnpackFloats(out.data(), 1, 4, 0, -1);
    return out;
}

// A compressed mesh of n vertices with only the given skin, positions and indices empty.
CompressedMesh WithWeights(const std::vector<BoneInfluence>& skin)
{
    // Only the bone weights and indices come from a real compression. The positions are packed
    // here, all zero, because their item count is what tells the decoder how many vertices there
    // are.
    CompressedMesh c;
    std::vector<float> positions(skin.size() * 3, 0.0f);
    c.m_Vertices.PackFloats(positions.data(), 3, 12, static_cast<int>(skin.size()), 16, false);
    std::vector<uint32_t> weights, bones;
    MeshScope mesh;
    std::vector<Vector3f> p(skin.size(), Vector3f(0, 0, 0));
    mesh->SetVertices(p.data(), static_cast<uint32_t>(p.size()));
    mesh->SetBoneWeights(skin.data(), static_cast<uint32_t>(skin.size()));
    CompressedMesh full;
    // The rest of this full record is dropped; it exists only to run the weights through the
    // encoder.
    full.Compress(*mesh, *GetMeshCompressionSettings(2));
    c.m_Weights = full.m_Weights;
    c.m_BoneIndices = full.m_BoneIndices;
    return c;
}

// Bones are numbered from 10, so a decoded index of 10 to 13 shows a stored slot and 0 shows a
// slot that was given no weight.
BoneInfluence Influence(float a, float b, float c, float d)
{
    BoneInfluence i = {};
    i.weight[0] = a;
    i.weight[1] = b;
    i.weight[2] = c;
    i.weight[3] = d;
    for (int k = 0; k < 4; ++k)
        i.boneIndex[k] = 10 + k;
    return i;
}
} // namespace

TEST(PackedBitVector, IntegersTakeTheBitsOfTheirLargestValue)
{
    struct Case
    {
        std::vector<uint32_t> values;
        int bits;
        size_t bytes;
    };
    // The byte count is the bit total rounded up: three values of 2 bits take 6 bits, so 1 byte,
    // and 65536 is 2 to the 16th, so it needs 17 bits and 3 bytes. Values that are all zero take
    // neither bits nor bytes.
    const Case cases[] = { { { 0, 0, 0 }, 0, 0 }, { { 1, 2, 3 }, 2, 1 }, { { 65536 }, 17, 3 }, { { 1 }, 1, 1 }, { { 0xFFFFFFFFu, 7 }, 32, 8 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bits);
        PackedIntVector v;
        v.PackInts(c.values.data(), static_cast<uint32_t>(c.values.size()));
        EXPECT_EQ(v.m_BitSize, c.bits);
        EXPECT_EQ(v.m_Data.size(), c.bytes);
        // Filled with 99 so that the zero-bit case proves the zeros are written and not just left
        // in place.
        std::vector<uint32_t> back(c.values.size(), 99);
        v.UnpackInts(back.data());
        EXPECT_EQ(back, c.values);
    }
}

TEST(PackedBitVector, FloatsAreQuantisedBetweenTheirMinimumAndMaximum)
{
    PackedFloatVector same;
    const float threes[3] = { 3, 3, 3 };
    // One float per chunk, chunks 4 bytes apart, 3 chunks. With no range between the items the
    // minimum alone restores them, whatever bit size was asked for.
    same.PackFloats(threes, 1, 4, 3, 16, false);
    EXPECT_EQ(same.m_BitSize, 0);
    EXPECT_TRUE(same.m_Data.empty());
    EXPECT_EQ(Unpack(same), (std::vector<float>{ 3, 3, 3 }));

    PackedFloatVector ends;
    const float zeroOne[2] = { 0, 1 };
    ends.PackFloats(zeroOne, 1, 4, 2, 8, false);
    // At 8 bits the codes run from 0 to 255, and the ends of the range take the end codes, so both
    // come back exactly.
    EXPECT_EQ(std::vector<uint8_t>(ends.m_Data.begin(), ends.m_Data.end()), (std::vector<uint8_t>{ 0, 255 }));
    EXPECT_EQ(Unpack(ends), (std::vector<float>{ 0, 1 }));

    // The adjustment adds ceil(log2(range)): a range of 4 gets two bits more, capped at 24.
    PackedFloatVector adjusted;
    const float wide[2] = { 0, 4 };
    adjusted.PackFloats(wide, 2, 8, 1, 10, true);
    EXPECT_EQ(adjusted.m_BitSize, 12);
    adjusted.PackFloats(wide, 2, 8, 1, 23, true);
    EXPECT_EQ(adjusted.m_BitSize, 24);

    // Items that are no numbers, or a range that overflows, pack without undefined conversions:
    // NaN stores the minimum, and an infinite range adds no bits.
    PackedFloatVector odd;
    const float withNaN[3] = { 0, NAN, 2 };
    // The NaN takes no part in the range, which stays 0 to 2. Its log2 is 1, so the 8 bits asked
    // for become 9.
    odd.PackFloats(withNaN, 1, 4, 3, 8, true);
    EXPECT_EQ(odd.m_BitSize, 9);
    EXPECT_EQ(Unpack(odd), (std::vector<float>{ 0, 0, 2 }));
    // The difference, 6.0e38, is above the largest float (about 3.4e38) and becomes infinite. Only
    // the bit size and the count are checked, not the decoded values.
    const float huge[2] = { -3.0e38f, 3.0e38f };
    odd.PackFloats(huge, 1, 4, 2, 8, true);
    EXPECT_EQ(odd.m_BitSize, 8);
    EXPECT_EQ(odd.m_NumItems, 2u);
}

TEST(PackedBitVector, QuaternionsKeepThreeComponentsAndRebuildTheLargest)
{
    // The first has w as its largest component. The second has a negative one, y, so the sign must
    // survive although the component itself is not stored.
    const Quaternionf in[2] = { Quaternionf(0, 0, 0, 1), Quaternionf(0.0f, -0.8f, 0.6f, 0.0f) };
    PackedQuatVector v;
    v.PackQuats(in, 2);
    // A quaternion takes 3 header bits and 9 + 10 + 10 bits of components: 32 bits, so 4 bytes
    // each.
    EXPECT_EQ(v.m_Data.size(), 8u);
    Quaternionf out[2];
    v.UnpackQuats(out);
    // A zero that is not the largest comes back as -1/511 (9 bits) or -1/1023 (10 bits).
    EXPECT_NEAR(out[0].x, -1.0 / 511.0, 1e-6);
    EXPECT_NEAR(out[0].y, -1.0 / 1023.0, 1e-6);
    EXPECT_NEAR(out[0].w, 1.0f, 1e-5);
    EXPECT_LT(out[1].y, -0.79f);
    // The tolerance covers one step of the coarser component: 2 / 511 is about 0.004.
    EXPECT_NEAR(out[1].z, 0.6f, 0.005f);
}

// An item is placed on its range by a division in single precision: these items sit where the
// range's reciprocal, rounded, would carry them one code up.
TEST(PackedBitVector, FloatsAreQuantisedByDividingByTheRange)
{
    // In each case the item falls halfway between two codes, where the last bit of the quotient
    // decides. For 0.9 on a range of 3 at 8 bits, 0.3 * 255 is 76.5, and the expected code is 76,
    // not 77.
    struct Case
    {
        float item, top;
        int bits;
        uint8_t code;
    };
    for (const Case& c : { Case{ 0.9f, 3.0f, 8, 76 }, Case{ 2.1f, 7.0f, 8, 76 }, Case{ 1.86274505f, 10.0f, 8, 47 }, Case{ 0x1.986184p+0f, 3.0f, 6, 33 } })
    {
        SCOPED_TRACE(c.item);
        // The outer items pin the minimum to 0 and the range to `top`, leaving the middle one
        // under test.
        const float items[3] = { 0.0f, c.item, c.top };
        PackedFloatVector v;
        v.PackFloats(items, 1, 4, 3, c.bits, false);
        ASSERT_EQ(v.m_BitSize, c.bits);
        // Item 1 starts at bit `bits`, least significant bit first.
        uint32_t word = 0;
        // Three items of at most 8 bits fill at most 24 bits, so four bytes always hold them all.
        for (size_t i = 0; i < v.m_Data.size() && i < 4; ++i)
            word |= uint32_t(v.m_Data[i]) << (8 * i);
        EXPECT_EQ((word >> c.bits) & ((1u << c.bits) - 1u), c.code);
    }
}

// The omitted component is rebuilt in single precision from the three stored ones, themselves
// decoded and rounded to floats.
TEST(PackedBitVector, TheOmittedQuaternionComponentIsRebuiltInSinglePrecision)
{
    // Header 3 (w omitted, positive), then x in 9 bits (1), y and z in 10 bits (467, 504).
    const uint32_t bits = 3u | (1u << 3) | (467u << 12) | (504u << 22);
    // Filled by hand and not by PackQuats, so that the codes are known exactly. The item count has
    // to be set as well as the data, since it tells UnpackQuats how much to read.
    PackedQuatVector v;
    v.m_NumItems = 1;
    v.m_Data.resize_initialized(4, 0);
    for (int i = 0; i < 4; ++i)
        v.m_Data[i] = uint8_t(bits >> (8 * i));
    Quaternionf out;
    v.UnpackQuats(&out);
    // Each code is scaled from 0..max to -1..1 in double precision and only then rounded to a
    // float. For x, 1 / 255.5 - 1 is about -0.9961.
    const float x = float(1.0 / (511.0 / 2.0) - 1.0), y = float(467.0 / (1023.0 / 2.0) - 1.0), z = float(504.0 / (1023.0 / 2.0) - 1.0);
    EXPECT_EQ(out.x, x);
    EXPECT_EQ(out.y, y);
    EXPECT_EQ(out.z, z);
    // The three squares add up to about 0.99997, so one minus their sum loses most of its digits.
    // That makes w, about 0.00535, show the precision of the rebuild, and the comparison must be
    // exact.
    EXPECT_EQ(out.w, 0x1.5e8adep-8f) << "from the floats, not " << 0x1.5ebf66p-8f << " (the double rebuild)";
}

TEST(CompressedMesh, BoneWeightsAreStoredInThirtyFirstsAndAddUpToOne)
{
    struct Case
    {
        const char* name;
        BoneInfluence in;
        std::vector<uint32_t> stored;
        std::vector<float> weights;
        std::vector<int32_t> bones;
    };
    // Stored weights end once they add up to 31, so one full bone stores a single value. Four
    // quarters store three sevens (0.25 * 31 is 7.75, cut to 7), and the fourth bone gets the
    // remainder, 31 - 21 = 10. A vertex without weight is given wholly to its first bone.
    const Case cases[] = {
        { "one bone", Influence(1, 0, 0, 0), { 31 }, { 1, 0, 0, 0 }, { 10, 0, 0, 0 } },
        { "two halves", Influence(0.5f, 0.5f, 0, 0), { 15, 16 }, { 15 / 31.0f, 16 / 31.0f, 0, 0 }, { 10, 11, 0, 0 } },
        { "four quarters", Influence(0.25f, 0.25f, 0.25f, 0.25f), { 7, 7, 7 }, { 7 / 31.0f, 7 / 31.0f, 7 / 31.0f, 10 / 31.0f }, { 10, 11, 12, 13 } },
        { "no weight", Influence(0, 0, 0, 0), { 31 }, { 1, 0, 0, 0 }, { 10, 0, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CompressedMesh compressed = WithWeights({ c.in });
        std::vector<uint32_t> stored(compressed.m_Weights.m_NumItems);
        compressed.m_Weights.UnpackInts(stored.data());
        EXPECT_EQ(stored, c.stored);
        ASSERT_TRUE(compressed.IsValid());
        MeshScope mesh;
        ASSERT_TRUE(compressed.Decompress(*mesh));
        ASSERT_EQ(mesh->GetMeshData().m_Skin.size(), 1u);
        const BoneInfluence& b = mesh->GetMeshData().m_Skin[0];
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(b.weight[k], c.weights[size_t(k)]) << k;
            EXPECT_EQ(b.boneIndex[k], c.bones[size_t(k)]) << k;
        }
    }
}

TEST(CompressedMesh, ALevelTwoMeshDecodesToQuantisedChannelsAndTheSameIndices)
{
    MeshScope source;
    const Vector3f p[4] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0.5f } };
    source->SetVertices(p, 4);
    // The first two normals differ only in the sign of z, so they can be told apart only if the
    // sign is stored beside x and y.
    const Vector3f n[4] = { { 0, 0, 1 }, { 0, 0, -1 }, { 0.6f, 0, 0.8f }, { 0, 1, 0 } };
    source->SetNormals(n, 4);
    // Four vertices of three components each: vertex 2 starts at element 6, the one checked at the
    // end.
    const float uv[12] = { 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 };
    source->SetUVs(2, uv, 3, 4);
    const ColorRGBA colors[4] = { { 1, 0, 0, 1 }, { 0, 1, 0, 1 }, { 0, 0, 1, 1 }, { 1, 1, 1, 0.5f } };
    source->SetColors(colors, 4);
    const uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    source->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    CompressedMesh c;
    c.Compress(*source, *GetMeshCompressionSettings(2));
    // Each texture channel has four bits here, so channel 2 starts at bit 8. The low two hold the
    // dimension less one and the next marks the channel as present: (2 | 4) << 8 is 0x600.
    EXPECT_EQ(c.m_UVInfo, ((3u - 1u) | 4u) << 8);
    ASSERT_TRUE(c.IsValid());
    MeshScope decoded;
    ASSERT_TRUE(c.Decompress(*decoded));
    const uint16_t* decodedIndices = decoded->GetMeshData().GetIndexData();
    EXPECT_EQ(std::vector<uint16_t>(decodedIndices, decodedIndices + decoded->GetMeshData().GetIndexCount()), (std::vector<uint16_t>{ 0, 1, 2, 0, 2, 3 }));
    dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
    decoded->GetVertices(positions);
    decoded->GetNormals(normals);
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_NEAR(positions[3].z, 0.5f, 1e-4f);
    EXPECT_NEAR(normals[1].z, -1.0f, 0.01f);
    EXPECT_NEAR(normals[2].x, 0.6f, 0.01f);
    // All the colours lie within 0 to 1, so bytes can hold them; the next test has one that does
    // not.
    EXPECT_EQ(decoded->GetMeshData().m_VertexData.GetChannel(kShaderChannelColor).format, kChannelFormatUNorm8);
    dynamic_array<float> uvs(kMemTempAlloc);
    decoded->GetUVs(2, 3, uvs);
    ASSERT_EQ(uvs.size(), 12u);
    EXPECT_NEAR(uvs[6], 1.0f, 1e-3f);
}

TEST(CompressedMesh, OutOfRangeColoursDecodeAsFloatsAndWideNormalsAreNormalised)
{
    CompressedMesh c;
    const float positions[3] = { 0, 0, 0 };
    c.m_Vertices.PackFloats(positions, 3, 12, 1, 16, false);
    // A red of 1.5 cannot be held by a normalised byte, so the whole channel has to become floats.
    const float colors[4] = { 1.5f, 0, 0, 1 };
    c.m_FloatColors.PackFloats(colors, 4, 16, 1, 8, false);
    // The squares add up to 1.28, which leaves no real z. The decoder must take z as 0 and scale x
    // and y to unit length: 0.8 / sqrt(1.28) is about 0.7071.
    const float xy[2] = { 0.8f, 0.8f };
    c.m_Normals.PackFloats(xy, 2, 8, 1, 8, false);
    const uint32_t sign = 1;
    c.m_NormalSigns.PackInts(&sign, 1);
    MeshScope mesh;
    ASSERT_TRUE(c.Decompress(*mesh));
    EXPECT_EQ(mesh->GetMeshData().m_VertexData.GetChannel(kShaderChannelColor).format, kChannelFormatFloat);
    dynamic_array<Vector3f> normals(kMemTempAlloc);
    mesh->GetNormals(normals);
    EXPECT_NEAR(normals[0].x, std::sqrt(0.5f), 1e-5f);
    EXPECT_EQ(normals[0].z, 0.0f);
}

TEST(CompressedMesh, OlderTexCoordsAreOneOrTwoChannelsByTheirCount)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE(channels);
        CompressedMesh c;
        const float positions[6] = {};
        c.m_Vertices.PackFloats(positions, 3, 12, 2, 16, false);
        // Two vertices with two floats per channel make 4 values for one channel and 8 for two.
        // m_UVInfo is left as constructed, so the count is all the decoder has to go by.
        std::vector<float> uv(size_t(channels) * 4, 0.5f);
        uv[0] = 0.0f;
        c.m_UV.PackFloats(uv.data(), static_cast<int>(uv.size()), 0, 1, 10, true);
        MeshScope mesh;
        ASSERT_TRUE(c.Decompress(*mesh));
        // Bits 3 and 4 of the channel mask are the first and second texture channels.
        EXPECT_EQ(mesh->GetAvailableChannels() & 0x18u, channels == 2 ? 0x18u : 0x08u);
    }
}

TEST(CompressedMesh, CorruptCountsAndBitSizesLeaveTheMeshAsItWas)
{
    struct Case
    {
        const char* name;
        void (*corrupt)(CompressedMesh&);
    };
    // Each entry damages one thing in an otherwise valid record, so a refusal can be put down to
    // that one check. The value 0x5 declares a two-component channel 0 although the source has no
    // texture coordinates.
    const Case cases[] = {
        { "positions not in threes", [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 4; } },
        { "normals without signs", [](CompressedMesh& c) { c.m_NormalSigns.m_NumItems = 0; } },
        { "a float bit size above 24", [](CompressedMesh& c) { c.m_Vertices.m_BitSize = 25; } },
        { "an integer bit size above 32", [](CompressedMesh& c) { c.m_Triangles.m_BitSize = 33; } },
        { "less data than the items need", [](CompressedMesh& c) { c.m_Triangles.m_Data.clear(); } },
        { "texture coordinates of another count", [](CompressedMesh& c) { c.m_UVInfo = 0x5; } },
        { "more vertices than a mesh holds",
          [](CompressedMesh& c) {
              // Zero-bit items need no data, so the data-size check cannot catch this one. The
              // 70000 vertices are more than 16-bit indices can address.
              c.m_Vertices.m_NumItems = 3 * 70000;
              c.m_Vertices.m_BitSize = 0;
          } },
        { "weights for more vertices than there are",
          [](CompressedMesh& c) {
              // A weight of 31 completes a vertex, so these four describe four vertices while the
              // source has three.
              const uint32_t w[4] = { 31, 31, 31, 31 };
              c.m_Weights.PackInts(w, 4);
          } },
        // Zero-bit items take no bytes, so only the vertex count can bound these counts.
        { "a billion zero-bit weights",
          [](CompressedMesh& c) {
              c.m_Weights.m_NumItems = 1u << 30;
              c.m_Weights.m_BitSize = 0;
          } },
        { "a billion zero-bit bone indices",
          [](CompressedMesh& c) {
              c.m_BoneIndices.m_NumItems = 1u << 30;
              c.m_BoneIndices.m_BitSize = 0;
          } },
    };
    MeshScope source;
    const Vector3f p[3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    source->SetVertices(p, 3);
    const Vector3f n[3] = { { 0, 0, 1 }, { 0, 0, 1 }, { 0, 0, 1 } };
    // The normals and the triangle give the corruptions of signs and indices something to damage.
    source->SetNormals(n, 3);
    const uint16_t tri[3] = { 0, 1, 2 };
    source->SetIndices(tri, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CompressedMesh compressed;
        // Compressed afresh for each case, so that no damage carries over to the next.
        compressed.Compress(*source, *GetMeshCompressionSettings(1));
        c.corrupt(compressed);
        MeshScope target;
        // Two vertices against the source's three: the count alone shows whether the target was
        // touched.
        const Vector3f kept[2] = { { 5, 5, 5 }, { 6, 6, 6 } };
        target->SetVertices(kept, 2);
        // Has to exist before Decompress runs, or the message would be missed.
        LogCapture log;
        EXPECT_FALSE(compressed.Decompress(*target));
        EXPECT_TRUE(log.Contains("Corrupt compressed mesh"));
        EXPECT_EQ(target->GetVertexCount(), 2u);
    }
}

TEST(CompressedAnimationCurve, KeyTimesAreStoredInHundredthsFromTheEarliestKey)
{
    QuaternionAnimationCurve curve;
    for (float t : { 0.0f, 0.5f, 1.25f })
        curve.AddKey(QuaternionKeyframe(t, Quaternionf(0, 0, 0, 1)));
    CompressedAnimationCurve c;
    c.CompressQuatCurve(curve, core::string("Root/Arm"));
    std::vector<uint32_t> deltas(3);
    c.m_Times.UnpackInts(deltas.data());
    // Each key stores its distance from the one before: 1.25 - 0.5 is 0.75, so 75.
    EXPECT_EQ(deltas, (std::vector<uint32_t>{ 0, 50, 75 }));
    // Three keys of four components; storing both slopes would make 24.
    EXPECT_EQ(c.m_Slopes.m_NumItems, 12u); // equal in and out slopes: stored once
    QuaternionAnimationCurve back;
    c.DecompressQuatCurve(back);
    ASSERT_EQ(back.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(back.GetKey(2).time, 1.25f);
    EXPECT_NEAR(back.GetKey(1).value.w, 1.0f, 1e-5f);

    QuaternionAnimationCurve early;
    early.AddKey(QuaternionKeyframe(-1.0f, Quaternionf(0, 0, 0, 1)));
    early.AddKey(QuaternionKeyframe(0.0f, Quaternionf(0, 0, 0, 1)));
    // The record and the decoded curve are used a second time, so both calls must replace what the
    // first round left. The start time of -1 is not kept, which moves the first key to 0.
    c.CompressQuatCurve(early, core::string());
    c.DecompressQuatCurve(back);
    EXPECT_FLOAT_EQ(back.GetKey(0).time, 0.0f); // every time one later
    EXPECT_FLOAT_EQ(back.GetKey(1).time, 1.0f);
}
