/*
 * Checks the kernels against results worked out by hand and against a plain double-precision
 * reference, then holds the TransformVertices dispatcher to its general path. Output buffers are
 * filled with a marker first, 0xCD bytes or -7 floats, so a write past the end or into a gap shows
 * as a changed marker. Tests with small inputs compare exactly, as their values and sums are exact
 * in float; the test with random matrices allows a tolerance. Spare influence records with an
 * index far outside the bones expose a kernel that goes one vertex too far.
 */
#include "Runtime/Math/VertexKernels.h"

#include "Runtime/Math/TransformVertices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace vertexkernelstests_detail
{
// Moves points and leaves directions alone, which tells the two paths through a kernel apart.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// A source vertex: position, normal, 20 extra bytes, tangent, then 4 bytes of padding.
struct SourceVertex
{
    // The fields start at bytes 0, 12, 24, 44 and 60. The normal has to follow the position
    // directly, because the kernels copy both in one 24-byte read.
    float position[3];
    float normal[3];
    uint8_t extra[20];
    float tangent[4];
    // Brings the stride to 64 bytes while the largest output vertex is 60, so a kernel that mixed
    // up the two would fail.
    uint32_t pad;
};
} // namespace vertexkernelstests_detail

using vertexkernelstests_detail::SourceVertex;

// Runs the 18 table entries with three matrices each. The three source vertices differ in their
// extra bytes alone, so one set of expected vectors fits them all.
TEST(VertexKernels, TransformStridedWritesPackedOutputOfEveryKind)
{
    struct Case
    {
        const char* name;
        Matrix4x4f matrix;
        Vector3f expectedPosition;
        Vector3f expectedNormal;
    };
    Matrix4x4f rotate; // 90 degrees about z: x -> y
    rotate.SetIdentity();
    // The x column becomes (0, 1, 0) and the y column (-1, 0, 0), which takes (1, 2, 3) to (-2, 1,
    // 3).
    rotate.Get(0, 0) = 0; rotate.Get(1, 0) = 1; rotate.Get(0, 1) = -1; rotate.Get(1, 1) = 0;
    // The normal (0, 0, 1) lies on the rotation axis and stays as it is; the turn shows in the
    // position and in the tangent, which goes from (1, 0, 0) to (0, 1, 0).
    const Case cases[] = {
        { "identity", Matrix4x4f::identity, Vector3f(1, 2, 3), Vector3f(0, 0, 1) },
        { "translation moves positions only", vertexkernelstests_detail::Translation(10, 0, -1), Vector3f(11, 2, 2), Vector3f(0, 0, 1) },
        { "rotation turns normals", rotate, Vector3f(-2, 1, 3), Vector3f(0, 0, 1) },
    };
    std::vector<SourceVertex> source(3);
    for (size_t v = 0; v < source.size(); ++v)
    {
        SourceVertex& s = source[v];
        const float p[3] = { 1, 2, 3 }, n[3] = { 0, 0, 1 }, t[4] = { 1, 0, 0, -1 };
        std::memcpy(s.position, p, 12);
        std::memcpy(s.normal, n, 12);
        std::memcpy(s.tangent, t, 16);
        // Steps of 31 keep the vertices apart: their bytes run from 0 to 19, 31 to 50 and 62 to
        // 81, so extra bytes taken from the wrong vertex cannot match.
        for (int i = 0; i < 20; ++i)
            s.extra[i] = static_cast<uint8_t>(v * 31 + i);
    }
    const int stride = sizeof(SourceVertex);
    for (const Case& c : cases)
    {
        for (int kind = 0; kind < 3; ++kind)
        {
            // Steps of four, the unit in which the table's columns are counted.
            for (int extra = 0; extra <= 20; extra += 4)
            {
                SCOPED_TRACE(testing::Message() << c.name << " kind " << kind << " extra " << extra);
                // At most 12 + 12 + 20 + 16 = 60 bytes.
                const size_t outSize = 12 + (kind >= 1 ? 12 : 0) + extra + (kind == 2 ? 16 : 0);
                std::vector<uint8_t> out(outSize * source.size() + 16, 0xCD);
                // The extra and tangent pointers are those of the first vertex; the kernel moves
                // them on by the stride.
                GetTransformVerticesStrided(kind >= 1, kind == 2, extra)(source.data(), source.data() + source.size(),
                    source[0].extra, c.matrix, out.data(), stride, source[0].tangent);
                for (size_t v = 0; v < source.size(); ++v)
                {
                    const uint8_t* o = out.data() + v * outSize;
                    Vector3f p, n;
                    std::memcpy(&p, o, 12);
                    EXPECT_EQ(p, c.expectedPosition);
                    // Walks through the output in the order the kernel writes it: position,
                    // normal, extra bytes, tangent.
                    size_t at = 12;
                    if (kind >= 1)
                    {
                        std::memcpy(&n, o + 12, 12);
                        EXPECT_EQ(n, c.expectedNormal);
                        at = 24;
                    }
                    // With no extra bytes memcmp compares nothing and returns 0.
                    EXPECT_EQ(std::memcmp(o + at, source[v].extra, extra), 0);
                    at += extra;
                    if (kind == 2)
                    {
                        float t[4];
                        std::memcpy(t, o + at, 16);
                        // Worked out by the matrix class instead of the kernel. The translation
                        // case expects (1, 0, 0) unchanged, so a tangent treated as a point would
                        // fail there.
                        const Vector3f expectedT = c.matrix.MultiplyVector3(Vector3f(1, 0, 0));
                        EXPECT_EQ(Vector3f(t[0], t[1], t[2]), expectedT);
                        EXPECT_EQ(t[3], -1.0f);
                    }
                }
                // ASSERT stops at the first changed byte instead of reporting up to sixteen.
                for (size_t i = outSize * source.size(); i < out.size(); ++i)
                    ASSERT_EQ(out[i], 0xCD) << "wrote past the packed output";
                // An empty range writes nothing.
                std::vector<uint8_t> none(16, 0xCD);
                // Begin equals end, so the loop must stop before its first read.
                GetTransformVerticesStrided(kind >= 1, kind == 2, extra)(source.data(), source.data(), source[0].extra,
                    c.matrix, none.data(), stride, source[0].tangent);
                EXPECT_EQ(none, std::vector<uint8_t>(16, 0xCD));
            }
        }
    }
}

// One mirrored matrix goes through the three sprite kernels, which differ in vertex size and in
// the vectors they add.
TEST(VertexKernels, SpriteVerticesCarryConstantNormalTangentAndColour)
{
    Matrix4x4f flipped;
    flipped.SetIdentity();
    flipped.Get(0, 0) = -1; // horizontally flipped sprite
    // Row 0, column 3 is the x translation. Together with the -1 above, x becomes 5 - x: 1 goes to
    // 4 and 3 to 2.
    flipped.Get(0, 3) = 5;
    // The numbers are exact in binary, so the comparisons below need no tolerance.
    const float source[2][5] = { { 1, 2, 0, 0.25f, 0.75f }, { 3, 4, 0, 1, 0 } };
    const uint32_t color = 0x11223344;
    struct Case
    {
        // The three kernels share this signature, so one loop can call them through a pointer.
        void (*kernel)(const void*, const void*, const Matrix4x4f&, void*, uint32_t);
        size_t size;
        bool normal, tangent;
    };
    const Case cases[] = { { TransformSpriteVertices, 24, false, false }, { TransformSpriteVerticesNormal, 36, true, false },
        { TransformSpriteVerticesNormalTangent, 52, true, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> out(c.size * 2 + 8, 0xCD);
        // source + 2 is two rows of five floats on, 40 bytes, which is one past the last vertex.
        c.kernel(source, source + 2, flipped, out.data(), color);
        for (int v = 0; v < 2; ++v)
        {
            const uint8_t* o = out.data() + v * c.size;
            float p[3];
            std::memcpy(p, o, 12);
            EXPECT_EQ(p[0], 5 - source[v][0]);
            EXPECT_EQ(p[1], source[v][1]);
            size_t at = 12;
            if (c.normal)
            {
                float n[3];
                std::memcpy(n, o + at, 12);
                EXPECT_EQ(Vector3f(n[0], n[1], n[2]), Vector3f(0, 0, -1)) << "negated z column even when flipped";
                at += 12;
            }
            uint32_t col;
            // The colour stands at byte 12 without a normal and at byte 24 with one; the texture
            // coordinates follow 4 bytes later.
            std::memcpy(&col, o + at, 4);
            EXPECT_EQ(col, color);
            float uv[2];
            std::memcpy(uv, o + at + 4, 8);
            EXPECT_EQ(uv[0], source[v][3]);
            EXPECT_EQ(uv[1], source[v][4]);
            at += 12;
            if (c.tangent)
            {
                float t[4];
                std::memcpy(t, o + at, 16);
                // The tangent is the x column, (-1, 0, 0) for this matrix, so it turns round with
                // the mirroring while w keeps its fixed -1.
                EXPECT_EQ(t[0], -1.0f);
                EXPECT_EQ(t[3], -1.0f);
            }
        }
        // The first byte behind the two vertices.
        EXPECT_EQ(out[c.size * 2], 0xCD);
    }
}

// Calls the two-bone kernel with the full 40-byte layout, so position, normal, tangent and weights
// are checked in one go.
TEST(VertexKernels, SkinningBlendsBonesWithoutNormalising)
{
    // Each bone moves along an axis of its own, so the result shows which bones took part and with
    // what weight.
    const Matrix4x4f bones[3] = { vertexkernelstests_detail::Translation(2, 0, 0), vertexkernelstests_detail::Translation(0, 2, 0),
        vertexkernelstests_detail::Translation(0, 0, 4) };
    struct Case
    {
        const char* name;
        BoneInfluence2 influence;
        Vector3f expected;
    };
    const Vector3f p(1, 1, 1);
    // The blend sums whole matrices. With weights 1 and 1 the point (1, 1, 1) gives (3, 1, 1) +
    // (1, 3, 1) = (4, 4, 2); with 0.5 and 0.5 it gives half of that, (2, 2, 1).
    const Case cases[] = {
        { "half and half", { { 0.5f, 0.5f }, { 0, 1 } }, p + Vector3f(1, 1, 0) },
        { "weights summing to two", { { 1.0f, 1.0f }, { 0, 1 } }, p * 2 + Vector3f(2, 2, 0) },
        { "all on one bone", { { 1.0f, 0.0f }, { 2, 0 } }, p + Vector3f(0, 0, 4) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Position + normal + tangent; the second influence record is poison: never read.
        const float src[10] = { p.x, p.y, p.z, 0, 1, 0, 1, 0, 0, -1 };
        BoneInfluence2 influences[2] = { c.influence, { { 1, 1 }, { 99999, 99999 } } };
        // Ten floats for the vertex and an eleventh as a guard.
        float dst[11];
        dst[10] = 123.0f;
        SkinVertices2BonesPosNormalTangent(bones, src, src + 10, influences, dst);
        EXPECT_EQ(Vector3f(dst[0], dst[1], dst[2]), c.expected);
        // A translation leaves directions alone, so the normal (0, 1, 0) is scaled by the sum of
        // the weights and nothing else: it comes out as (0, 2, 0) when they add up to two.
        const float w = c.influence.weight[0] + c.influence.weight[1];
        EXPECT_EQ(Vector3f(dst[3], dst[4], dst[5]), Vector3f(0, w, 0));
        // The tangent's w is copied, so it stays -1 even where the weights double the other three
        // floats.
        EXPECT_EQ(dst[9], -1.0f);
        EXPECT_EQ(dst[10], 123.0f);
    }
}

// Both bones hold the same translation and the weights add up to one, so any bone count must take
// (1, 1, 1) to (2, 3, 4).
TEST(VertexKernels, EverySkinKernelHandlesOneAndZeroVertices)
{
    const Matrix4x4f bones[2] = { vertexkernelstests_detail::Translation(1, 2, 3), vertexkernelstests_detail::Translation(1, 2, 3) };
    // The first entry belongs to the vertex; 99999 lies far outside the two bones and must not be
    // reached.
    const int32_t one[2] = { 0, 99999 };
    const BoneInfluence2 two[2] = { { { 0.25f, 0.75f }, { 0, 1 } }, { { 1, 1 }, { 99999, 99999 } } };
    const BoneInfluence4 four[2] = { { { 0.25f, 0.25f, 0.25f, 0.25f }, { 0, 1, 0, 1 } }, { { 1, 1, 1, 1 }, { 99999, 99999, 99999, 99999 } } };
    // The same ten floats serve each layout: a kernel without tangents or normals gets an earlier
    // end pointer.
    const float src[10] = { 1, 1, 1, 0, 0, 1, 0, 1, 0, 1 };
    struct Case
    {
        const char* name;
        size_t floats;
        // Takes the three influence arrays at once, so kernels with different record types fit one
        // pointer type. Each lambda passes on the array its kernel needs; without captures it
        // converts to a plain function pointer.
        void (*run)(const Matrix4x4f*, const float*, const float*, void*, const int32_t*, const BoneInfluence2*, const BoneInfluence4*);
    };
    const Case cases[] = {
        { "1 pos", 3, [](auto b, auto s, auto e, auto d, auto i1, auto, auto) { SkinVertices1BonePos(b, s, e, i1, d); } },
        { "1 pos normal", 6, [](auto b, auto s, auto e, auto d, auto i1, auto, auto) { SkinVertices1BonePosNormal(b, s, e, i1, d); } },
        { "1 pos normal tangent", 10, [](auto b, auto s, auto e, auto d, auto i1, auto, auto) { SkinVertices1BonePosNormalTangent(b, s, e, i1, d); } },
        { "2 pos", 3, [](auto b, auto s, auto e, auto d, auto, auto i2, auto) { SkinVertices2BonesPos(b, s, e, i2, d); } },
        { "2 pos normal", 6, [](auto b, auto s, auto e, auto d, auto, auto i2, auto) { SkinVertices2BonesPosNormal(b, s, e, i2, d); } },
        { "4 pos", 3, [](auto b, auto s, auto e, auto d, auto, auto, auto i4) { SkinVertices4BonesPos(b, s, e, i4, d); } },
        { "4 pos normal", 6, [](auto b, auto s, auto e, auto d, auto, auto, auto i4) { SkinVertices4BonesPosNormal(b, s, e, i4, d); } },
        { "4 pos normal tangent", 10, [](auto b, auto s, auto e, auto d, auto, auto, auto i4) { SkinVertices4BonesPosNormalTangent(b, s, e, i4, d); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> dst(12, -7.0f);
        // src is a float pointer, so adding c.floats gives the end of exactly one vertex: 12, 24
        // or 40 bytes.
        c.run(bones, src, src + c.floats, dst.data(), one, two, four);
        EXPECT_EQ(Vector3f(dst[0], dst[1], dst[2]), Vector3f(2, 3, 4));
        if (c.floats >= 6)
        {
            EXPECT_EQ(Vector3f(dst[3], dst[4], dst[5]), Vector3f(0, 0, 1));
        }
        // The float right behind the vertex: index 3, 6 or 10.
        EXPECT_EQ(dst[c.floats], -7.0f) << "wrote a second vertex";
        std::vector<float> none(4, -7.0f);
        // The zero-vertex call, with begin equal to end: even the first influence must leave no
        // trace.
        c.run(bones, src, src, none.data(), one, two, four);
        EXPECT_EQ(none, std::vector<float>(4, -7.0f));
    }
}

namespace skinreference_detail
{
// The skinning maths written out plainly in double precision: the reference every kernel and
// layout is held to.
struct Influence
{
    // bone[k] goes with weight[k]. Kernels with fewer bones use the first entries, so one record
    // serves 1, 2 and 4 bones.
    float weight[4];
    int32_t bone[4];
};

// Blends the matrices first and transforms afterwards, as the kernels do, but adds up in double
// and rounds to float once at the end. in holds position, normal and tangent at floats 0, 3 and 6;
// channels that are switched off leave their part of out unset.
void SkinReference(const std::vector<Matrix4x4f>& bones, const Influence& inf, int count, const float* in, bool normal, bool tangent, float* out)
{
    double m[16] = {};
    // For one bone the stored weight is replaced by 1, because the one-bone kernels take an index
    // and no weight.
    for (int k = 0; k < count; ++k)
        for (int e = 0; e < 16; ++e)
            m[e] += double(count == 1 ? 1.0f : inf.weight[k]) * bones[static_cast<size_t>(inf.bone[k])].m_Data[e];
    for (int r = 0; r < 3; ++r)
        out[r] = float(m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r]);
    if (normal)
        for (int r = 0; r < 3; ++r)
            out[3 + r] = float(m[r] * in[3] + m[4 + r] * in[4] + m[8 + r] * in[5]);
    // Follows the rule of SkinGeneral: no tangent without a normal.
    if (normal && tangent)
    {
        for (int r = 0; r < 3; ++r)
            out[6 + r] = float(m[r] * in[6] + m[4 + r] * in[7] + m[8 + r] * in[8]);
        out[9] = in[9];
    }
}

// A linear congruential generator. Unsigned arithmetic wraps in a defined way, so the same seed
// gives the same series on each platform.
float Next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    // Dropping the low 8 bits leaves 24, which a float holds exactly. The quotient lies in [0, 1),
    // the result in [-1, 1).
    return float(state >> 8) / float(1u << 24) * 2.0f - 1.0f;
}
} // namespace skinreference_detail

// Every bones-per-vertex count and channel combination, through the packed kernels and through
// the general kernel both packed and with the channels spread over a wider vertex.
TEST(VertexKernels, SkinKernelsMatchTheScalarReferenceInEveryLayout)
{
    using namespace skinreference_detail;
    const int kVertices = 37, kBones = 9;
    // A fixed seed, so a failure comes back with the same numbers.
    uint32_t seed = 12345;
    std::vector<Matrix4x4f> bones(kBones);
    // Fills all sixteen elements with values in [-3, 3). The bottom row is random too, so it shows
    // if a kernel lets the fourth, scratch float into the output.
    for (Matrix4x4f& m : bones)
        for (float& e : m.m_Data)
            e = Next(seed) * 3.0f;
    std::vector<Influence> influences(kVertices);
    std::vector<float> packed(kVertices * 10);
    for (int v = 0; v < kVertices; ++v)
    {
        for (int k = 0; k < 4; ++k)
        {
            // Weights lie in [0, 1) and are not made to add up to one, so a kernel that normalised
            // them would miss the reference.
            influences[size_t(v)].weight[k] = Next(seed) * 0.5f + 0.5f;
            // Takes the index from the state the weight has just left behind and does not advance
            // it; the remainder keeps it between 0 and 8.
            influences[size_t(v)].bone[k] = static_cast<int32_t>((seed >> 4) % kBones);
        }
        // Position, normal and tangent as ten floats in [-10, 10). The normals are not unit
        // vectors, which the kernels do not ask for.
        for (int f = 0; f < 10; ++f)
            packed[size_t(v) * 10 + size_t(f)] = Next(seed) * 10.0f;
    }
    // The same influences in the three record formats of the kernels. The shorter ones keep the
    // leading entries, matching what SkinReference reads for a smaller count.
    std::vector<int32_t> one(kVertices);
    std::vector<BoneInfluence2> two(kVertices);
    std::vector<BoneInfluence4> four(kVertices);
    for (int v = 0; v < kVertices; ++v)
    {
        const Influence& i = influences[size_t(v)];
        one[size_t(v)] = i.bone[0];
        two[size_t(v)] = { { i.weight[0], i.weight[1] }, { i.bone[0], i.bone[1] } };
        four[size_t(v)] = { { i.weight[0], i.weight[1], i.weight[2], i.weight[3] }, { i.bone[0], i.bone[1], i.bone[2], i.bone[3] } };
    }
    using Packed = void (*)(const Matrix4x4f*, const void*, const void*, const void*, void*);
    struct Case
    {
        int bonesPerVertex;
        bool normal, tangent;
        // The influences pass as an untyped pointer so that one type fits the nine kernels; each
        // lambda casts it back to its own record type.
        Packed packed;
    };
    const Case cases[] = {
        { 1, false, false, [](auto m, auto b, auto e, auto i, auto d) { SkinVertices1BonePos(m, b, e, static_cast<const int32_t*>(i), d); } },
        { 1, true, false, [](auto m, auto b, auto e, auto i, auto d) { SkinVertices1BonePosNormal(m, b, e, static_cast<const int32_t*>(i), d); } },
        { 1, true, true, [](auto m, auto b, auto e, auto i, auto d) { SkinVertices1BonePosNormalTangent(m, b, e, static_cast<const int32_t*>(i), d); } },
        { 2, false, false, [](auto m, auto b, auto e, auto i, auto d) { SkinVertices2BonesPos(m, b, e, static_cast<const BoneInfluence2*>(i), d); } },
        { 2, true, false, [](auto m, auto b, auto e, auto i, auto d) { SkinVertices2BonesPosNormal(m, b, e, static_cast<const BoneInfluence2*>(i), d); } },
        { 2, true, true, [](auto m, auto b, auto e, auto i, auto d) { SkinVertices2BonesPosNormalTangent(m, b, e, static_cast<const BoneInfluence2*>(i), d); } },
        { 4, false, false, [](auto m, auto b, auto e, auto i, auto d) { SkinVertices4BonesPos(m, b, e, static_cast<const BoneInfluence4*>(i), d); } },
        { 4, true, false, [](auto m, auto b, auto e, auto i, auto d) { SkinVertices4BonesPosNormal(m, b, e, static_cast<const BoneInfluence4*>(i), d); } },
        { 4, true, true, [](auto m, auto b, auto e, auto i, auto d) { SkinVertices4BonesPosNormalTangent(m, b, e, static_cast<const BoneInfluence4*>(i), d); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bonesPerVertex << " bones, normal " << c.normal << ", tangent " << c.tangent);
        const int floats = 3 + (c.normal ? 3 : 0) + (c.tangent ? 4 : 0);
        // Must agree with bonesPerVertex, since both the lambda and SkinVerticesGeneral cast the
        // pointer by that count.
        const void* inf = c.bonesPerVertex == 1 ? static_cast<const void*>(one.data())
                          : c.bonesPerVertex == 2 ? static_cast<const void*>(two.data())
                                                  : static_cast<const void*>(four.data());
        // The inputs in this layout: packed, and spread (position, 8 bytes, normal, 4 bytes,
        // tangent, 12 bytes: 60 bytes a vertex).
        const int kWide = 15;
        // -99 stays in the gaps of the wide input, so a channel read at a wrong offset pulls it
        // into the result.
        std::vector<float> source(size_t(kVertices) * size_t(floats)), wide(size_t(kVertices) * kWide, -99.0f);
        std::vector<float> expected(source.size());
        for (int v = 0; v < kVertices; ++v)
        {
            const float* in = &packed[size_t(v) * 10];
            float* s = &source[size_t(v) * size_t(floats)];
            std::memcpy(s, in, 12);
            std::memcpy(&wide[size_t(v) * kWide], in, 12);
            if (c.normal)
            {
                std::memcpy(s + 3, in + 3, 12);
                // Float 5 is byte 20: 12 bytes of position and a gap of 8.
                std::memcpy(&wide[size_t(v) * kWide + 5], in + 3, 12);
            }
            if (c.tangent)
            {
                std::memcpy(s + 6, in + 6, 16);
                // Float 9 is byte 36: the normal ends at byte 32 and a gap of 4 follows. The
                // tangent then takes floats 9 to 12.
                std::memcpy(&wide[size_t(v) * kWide + 9], in + 6, 16);
            }
            float out[10];
            SkinReference(bones, influences[size_t(v)], c.bonesPerVertex, in, c.normal, c.tangent, out);
            // Copies just the floats of this layout; the rest of out may be unset.
            std::memcpy(&expected[size_t(v) * size_t(floats)], out, size_t(floats) * 4);
        }
        // The packed outputs get one float more than they need as a guard. The wide output needs
        // none, as its gaps are checked instead.
        std::vector<float> fast(source.size() + 1, -7.0f), general(source.size() + 1, -7.0f), wideOut(wide.size(), -7.0f);
        c.packed(bones.data(), source.data(), source.data() + source.size(), inf, fast.data());
        SkinStridedLayout layout;
        layout.source = source.data();
        layout.destination = general.data();
        layout.vertexCount = kVertices;
        // 12, 24 or 40 bytes, the same packed vertex the specialised kernel assumes, so both
        // outputs can be compared float by float.
        layout.sourceStride = layout.destinationStride = uint32_t(floats) * 4;
        layout.normalOffset = c.normal ? 12 : -1;
        layout.tangentOffset = c.tangent ? 24 : -1;
        // ASSERT, because after a refusal the output would still hold the marker and each
        // comparison below would fail as well.
        ASSERT_TRUE(SkinVerticesGeneral(c.bonesPerVertex, bones.data(), inf, layout));
        // Starts as a copy to keep the vertex count; the buffers, strides and offsets are then
        // replaced.
        SkinStridedLayout spread = layout;
        spread.source = wide.data();
        spread.destination = wideOut.data();
        spread.sourceStride = spread.destinationStride = kWide * 4;
        // Bytes 20 and 36 are floats 5 and 9, where the wide input was filled.
        spread.normalOffset = c.normal ? 20 : -1;
        spread.tangentOffset = c.tangent ? 36 : -1;
        ASSERT_TRUE(SkinVerticesGeneral(c.bonesPerVertex, bones.data(), inf, spread));
        EXPECT_EQ(fast.back(), -7.0f);
        EXPECT_EQ(general.back(), -7.0f);
        for (size_t f = 0; f < expected.size(); ++f)
        {
            // Relative for large values and absolute below 1: an expected 200 may be off by 0.02,
            // an expected 0.1 by 0.0001. The kernels add in float and the reference in double, so
            // the last bits can differ.
            const float tolerance = 1e-4f * std::max(1.0f, std::fabs(expected[f]));
            ASSERT_NEAR(fast[f], expected[f], tolerance) << "packed kernel, float " << f;
            ASSERT_NEAR(general[f], expected[f], tolerance) << "general kernel, float " << f;
        }
        for (int v = 0; v < kVertices; ++v)
        {
            // A wide vertex starts every 15 floats, its expected values every 3, 6 or 10.
            const float* w = &wideOut[size_t(v) * kWide];
            const float* e = &expected[size_t(v) * size_t(floats)];
            for (int f = 0; f < 3; ++f)
                ASSERT_NEAR(w[f], e[f], 1e-4f * std::max(1.0f, std::fabs(e[f])));
            // Bytes between the channels are never written.
            EXPECT_EQ(w[3], -7.0f);
            if (c.normal)
            {
                EXPECT_NEAR(w[5], e[3], 1e-4f * std::max(1.0f, std::fabs(e[3])));
            }
            if (c.tangent)
            {
                // w is copied, not computed, so it must match exactly. It is the fourth float of
                // the tangent: 9 + 3 = 12 in the wide vertex, 9 in the packed one.
                EXPECT_EQ(w[12], e[9]);
            }
        }
    }
}

// Covers the two ways SkinVerticesGeneral does less than asked: a refused bone count leaves the
// output alone and returns false, a tangent without a normal is passed over and the call still
// succeeds.
TEST(VertexKernels, GeneralSkinningRefusesOtherBoneCountsAndTangentsWithoutNormals)
{
    const Matrix4x4f bones[1] = { vertexkernelstests_detail::Translation(1, 2, 3) };
    const BoneInfluence4 four[1] = { { { 1, 0, 0, 0 }, { 0, 0, 0, 0 } } };
    // A position and a four-float tangent at byte 12, seven floats or 28 bytes.
    const float source[7] = { 1, 1, 1, 0.5f, 0.5f, 0.5f, 1 };
    // Each of these counts falls into the default case, which returns before the layout or the
    // influences are read.
    for (int count : { 0, 3, 5, -1 })
    {
        SCOPED_TRACE(count);
        float out[7] = { -7, -7, -7, -7, -7, -7, -7 };
        SkinStridedLayout layout;
        layout.source = source;
        layout.destination = out;
        layout.vertexCount = 1;
        layout.sourceStride = layout.destinationStride = 28;
        EXPECT_FALSE(SkinVerticesGeneral(count, bones, four, layout));
        EXPECT_EQ(out[0], -7.0f);
    }
    // Position and tangent only: the position is skinned, the output tangent left alone.
    float out[7] = { -7, -7, -7, -7, -7, -7, -7 };
    SkinStridedLayout layout;
    layout.source = source;
    layout.destination = out;
    layout.vertexCount = 1;
    layout.sourceStride = layout.destinationStride = 28;
    // normalOffset keeps its default of -1, and that switches the tangent off although its offset
    // is given.
    layout.tangentOffset = 12;
    // The first weight is 1 and the others 0, so the blend equals bones[0] and (1, 1, 1) moves to
    // (2, 3, 4).
    EXPECT_TRUE(SkinVerticesGeneral(4, bones, four, layout));
    EXPECT_EQ(Vector3f(out[0], out[1], out[2]), Vector3f(2, 3, 4));
    EXPECT_EQ(out[3], -7.0f);
}

// ---- TransformVertices: the dispatcher over the kernels above

namespace transformverticestests_detail
{
// A mesh vertex: position, normal, 20 extra bytes, tangent (60 bytes).
struct MeshVertex
{
    // The normal starts at byte 12, the extra bytes at 24 and the tangent at 44.
    float position[3];
    float normal[3];
    uint8_t extra[20];
    float tangent[4];
};
// The cases below pass the offsets 12 and 44 as plain numbers, so padding inside the struct would
// make them point at the wrong bytes.
static_assert(sizeof(MeshVertex) == 60);
// A sprite vertex: position and texture coordinates (20 bytes).
struct SpriteVertex
{
    float position[3];
    float uv[2];
};
// The sprite kernels step through their source by exactly 20 bytes.
static_assert(sizeof(SpriteVertex) == 20);

// Four different bytes, so a colour written in the wrong order or place does not compare equal.
const uint32_t kColor = 0x11223344u;

// Five vertices with different contents. The second has position (1, 1, 1.5) and normal (1, 1, 1),
// the numbers LayoutAndGeneratedVectors expects.
std::vector<MeshVertex> MeshVertices()
{
    std::vector<MeshVertex> v(5);
    for (size_t i = 0; i < v.size(); ++i)
    {
        const float f = static_cast<float>(i);
        // The tangent's w alternates between 1 and -1, so it has to be copied from each vertex in
        // turn.
        v[i] = MeshVertex{ { f, 2 * f - 1, 0.5f + f }, { f, f, 1 }, {}, { 1, 0, f, i % 2 ? -1.0f : 1.0f } };
        // Gives the values 0 to 99, each one once, so a byte from another vertex or offset is
        // noticed.
        for (int b = 0; b < 20; ++b)
            v[i].extra[b] = static_cast<uint8_t>(i * 20 + b);
    }
    return v;
}

// A quad from -1 to 1 whose texture coordinates run from 0 to 1. The second vertex is (1, -1, 0)
// with coordinates (1, 0).
std::vector<SpriteVertex> SpriteVertices()
{
    return { { { -1, -1, 0 }, { 0, 0 } }, { { 1, -1, 0 }, { 1, 0 } }, { { 1, 1, 0 }, { 1, 1 } }, { { -1, 1, 0 }, { 0, 1 } } };
}

// The columns are (0, 2, 0), (-3, 0, 0) and (0, 0, 0.5) with translation (4, 5, 6), so (1, 1, 1.5)
// goes to (1, 7, 6.75). Swapped rows and columns or a lost axis would change the result.
Matrix4x4f Skewed()
{
    Matrix4x4f m;
    m.SetIdentity();
    const float columns[16] = { 0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 0.5f, 0, 4, 5, 6, 1 }; // rotate, scale unevenly, move
    std::memcpy(m.m_Data, columns, sizeof(columns));
    return m;
}

// Copies the floats out, so offset needs no alignment; offset + count * 4 must stay within bytes.
std::vector<float> Floats(const std::vector<uint8_t>& bytes, size_t offset, size_t count)
{
    std::vector<float> f(count);
    std::memcpy(f.data(), bytes.data() + offset, count * 4);
    return f;
}
} // namespace transformverticestests_detail

using namespace transformverticestests_detail;

// Sends the same arguments through TransformVertices and TransformVerticesGeneral and asks for
// equal sizes and equal bytes, so the expected output need not be written down for each case.
TEST(TransformVertices, EveryFastPathWritesWhatTheGeneralPathWrites)
{
    struct Case
    {
        const char* name;
        bool sprite;
        // Byte offsets in the source vertex; -1 stands for a channel that is not there.
        int normalOffset, tangentOffset;
        uint32_t extraSize; // taken from the vertex's extra bytes (the sprite's texture coordinates)
        uint32_t flags;
    };
    // Extra bytes count in whole words of four: 23 bytes make 5 words, and the sprite's 11 make 2,
    // just its texture coordinates.
    const Case cases[] = {
        { "position", false, -1, -1, 0, 0 },
        { "position, 8 extra bytes", false, -1, -1, 8, 0 },
        { "position, normal, 23 extra bytes (5 words)", false, 12, -1, 23, 0 },
        { "position, normal, tangent", false, 12, 44, 0, 0 },
        { "position, normal, tangent, 16 extra bytes", false, 12, 44, 16, 0 },
        { "sprite", true, -1, -1, 8, kTransformSprite | kTransformWriteColor },
        { "sprite with normal", true, -1, -1, 8, kTransformSprite | kTransformWriteColor | kTransformGenerateNormal },
        { "sprite with normal and tangent, 11 extra bytes", true, -1, -1, 11,
          kTransformSprite | kTransformWriteColor | kTransformGenerateNormal | kTransformGenerateTangent },
        { "sprite mirrored along y", true, -1, -1, 8, kTransformSprite | kTransformWriteColor | kTransformGenerateNormal | kTransformMirrorY },
    };
    const std::vector<MeshVertex> mesh = MeshVertices();
    const std::vector<SpriteVertex> sprite = SpriteVertices();
    const Matrix4x4f matrix = Skewed();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint8_t* source = c.sprite ? reinterpret_cast<const uint8_t*>(sprite.data()) : reinterpret_cast<const uint8_t*>(mesh.data());
        const uint32_t stride = c.sprite ? sizeof(SpriteVertex) : sizeof(MeshVertex);
        const uint32_t count = c.sprite ? static_cast<uint32_t>(sprite.size()) : static_cast<uint32_t>(mesh.size());
        // Null when no extra bytes are asked for. A sprite's extra bytes are its texture
        // coordinates, at byte 12.
        const void* extra = c.extraSize == 0 ? nullptr : source + (c.sprite ? 12 : offsetof(MeshVertex, extra));
        const uint64_t extraStrideAndSize = MakeExtraStrideAndSize(stride, c.extraSize);
        const uint64_t flags = MakeTransformFlags(c.flags, kColor);
        // 96 bytes a vertex leave room to spare: the largest vertex here takes 12 + 12 + 16 + 16 =
        // 56.
        std::vector<uint8_t> fast(count * 96, 0xCD), general(count * 96, 0xCD);
        const uint32_t fastSize =
            TransformVertices(fast.data(), matrix, count, source, c.normalOffset, c.tangentOffset, stride, extra, extraStrideAndSize, flags);
        const uint32_t generalSize =
            TransformVerticesGeneral(general.data(), matrix, count, source, c.normalOffset, c.tangentOffset, stride, extra, extraStrideAndSize, flags);
        EXPECT_EQ(fastSize, generalSize);
        // The size worked out from the flags alone must agree too, so that a buffer sized with it
        // beforehand fits.
        EXPECT_EQ(fastSize, GetTransformedVertexSize(c.normalOffset >= 0, c.tangentOffset >= 0, c.extraSize, c.flags));
        EXPECT_EQ(fast, general) << "bytes past the vertices stay untouched too";
    }
}

// Checks the dispatcher's layout against written-down numbers. It looks at the second vertex,
// whose place also depends on the output vertex size being right.
TEST(TransformVertices, LayoutAndGeneratedVectors)
{
    struct Case
    {
        const char* name;
        bool sprite;
        int normalOffset;
        uint32_t extraSize;
        uint32_t flags;
        uint32_t expectedSize;
        // Floats at the start of the second vertex's output (position first), then the colour's
        // offset in the vertex (or -1) and the first extra byte's offset (or -1).
        std::vector<float> expected;
        int colorOffset, extraOffset;
    };
    // Position 12, normal 12, colour 4, texture coordinates 8 and tangent 16 add up to 52 bytes.
    const uint32_t sprite = kTransformSprite | kTransformWriteColor | kTransformGenerateNormal | kTransformGenerateTangent;
    // The expected sizes follow from the parts: colour after the normal with one extra word is 12
    // + 12 + 4 + 4 = 32, one word with padding is 12 + 4 + 8 = 24.
    const Case cases[] = {
        { "position and 8 extra bytes, no flags: 20-byte vertices", false, -1, 8, 0, 20, { 1, 1, 1.5f }, -1, 12 },
        { "colour right after the position", false, -1, 0, kTransformWriteColor, 16, { 1, 1, 1.5f }, 12, -1 },
        { "colour after the normal", false, 12, 4, kTransformWriteColor, 32, { 1, 1, 1.5f, 1, 1, 1 }, 24, 28 },
        { "6 extra bytes copy one word; 8 zero bytes follow", false, -1, 6, kTransformPadExtra, 24, { 1, 1, 1.5f }, -1, 12 },
        { "generated normal and tangent of a sprite", true, -1, 8, sprite, 52, { 1, -1, 0, 0, 0, -1 }, 24, 28 },
        { "general path mirrored along x: x negated, generated vectors kept", false, -1, 0,
          kTransformSprite | kTransformGenerateNormal | kTransformGenerateTangent | kTransformMirrorX, 40, { -1, 1, 1.5f, 0, 0, -1, 1, 0, 0, -1 }, -1, -1 },
        { "sprite path mirrored along x: the tangent turns round", true, -1, 8, sprite | kTransformMirrorX, 52, { -1, -1, 0, 0, 0, -1 }, 24, 28 },
        { "inverse transpose for a non-uniform scale", false, 12, 0, kTransformNonUniformScale, 24, { 2, 1, 1.5f, 0.5f, 1, 1 }, -1, -1 },
    };
    const std::vector<MeshVertex> mesh = MeshVertices();
    const std::vector<SpriteVertex> quad = SpriteVertices();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4x4f matrix;
        matrix.SetIdentity();
        // The second vertex then has position x 2 and normal x 0.5; the normal's y and z stay 1,
        // as it is not brought back to unit length.
        if (c.flags & kTransformNonUniformScale)
            matrix.m_Data[0] = 2; // x doubled: normals halve their x instead
        const uint8_t* source = c.sprite ? reinterpret_cast<const uint8_t*>(quad.data()) : reinterpret_cast<const uint8_t*>(mesh.data());
        const uint32_t stride = c.sprite ? sizeof(SpriteVertex) : sizeof(MeshVertex);
        const uint8_t* extra = c.extraSize == 0 ? nullptr : source + (c.sprite ? 12 : offsetof(MeshVertex, extra));
        std::vector<uint8_t> out(4 * 96, 0xCD);
        // Four vertices: the whole quad, or the first four of the five mesh vertices.
        const uint32_t size = TransformVertices(out.data(), matrix, 4, source, c.normalOffset, -1, stride, extra, MakeExtraStrideAndSize(stride, c.extraSize),
                                                MakeTransformFlags(c.flags, kColor));
        // ASSERT, since the offsets below are built on this size.
        ASSERT_EQ(size, c.expectedSize);
        EXPECT_EQ(out[4 * size], 0xCD) << "nothing written past the last vertex";
        const size_t second = size;
        EXPECT_EQ(Floats(out, second, c.expected.size()), c.expected);
        if (c.flags & kTransformGenerateTangent)
        {
            // The generated tangent takes the last 16 bytes of the vertex, for example bytes 36 to
            // 51 of 52.
            const std::vector<float> tangent = Floats(out, second + size - 16, 4);
            // Mirroring along x turns the tangent on the sprite path alone; the general path is
            // expected to keep (1, 0, 0).
            const float x = (c.sprite && (c.flags & kTransformMirrorX)) ? -1.0f : 1.0f;
            EXPECT_EQ(tangent, (std::vector<float>{ x, 0, 0, -1 }));
        }
        if (c.colorOffset >= 0)
        {
            uint32_t color = 0;
            std::memcpy(&color, out.data() + second + c.colorOffset, 4);
            EXPECT_EQ(color, kColor);
        }
        if (c.extraOffset >= 0)
        {
            // Whole words again: 6 extra bytes make one word, so 4 bytes are compared.
            const uint32_t words = c.extraSize / 4;
            // extra + stride is where the second source vertex keeps its extra bytes.
            EXPECT_EQ(std::memcmp(out.data() + second + c.extraOffset, extra + stride, words * 4), 0);
            if (c.flags & kTransformPadExtra)
            {
                // The zeros follow the words copied, not the size asked for: with 6 extra bytes
                // they fill bytes 16 to 23 of the 24-byte vertex.
                EXPECT_EQ(std::vector<uint8_t>(out.begin() + second + c.extraOffset + words * 4, out.begin() + second + c.extraOffset + words * 4 + 8),
                          std::vector<uint8_t>(8, 0));
            }
        }
    }
}
