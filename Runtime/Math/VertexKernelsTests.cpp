#include "Runtime/Math/VertexKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vertexkernelstests_detail
{
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// A source vertex: position, normal, 20 extra bytes, tangent, then 4 bytes of padding.
struct SourceVertex
{
    float position[3];
    float normal[3];
    uint8_t extra[20];
    float tangent[4];
    uint32_t pad;
};
} // namespace vertexkernelstests_detail

using vertexkernelstests_detail::SourceVertex;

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
    rotate.Get(0, 0) = 0; rotate.Get(1, 0) = 1; rotate.Get(0, 1) = -1; rotate.Get(1, 1) = 0;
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
        for (int i = 0; i < 20; ++i)
            s.extra[i] = static_cast<uint8_t>(v * 31 + i);
    }
    const int stride = sizeof(SourceVertex);
    for (const Case& c : cases)
    {
        for (int kind = 0; kind < 3; ++kind)
        {
            for (int extra = 0; extra <= 20; extra += 4)
            {
                SCOPED_TRACE(testing::Message() << c.name << " kind " << kind << " extra " << extra);
                const size_t outSize = 12 + (kind >= 1 ? 12 : 0) + extra + (kind == 2 ? 16 : 0);
                std::vector<uint8_t> out(outSize * source.size() + 16, 0xCD);
                GetTransformVerticesStrided(kind >= 1, kind == 2, extra)(source.data(), source.data() + source.size(),
                    source[0].extra, c.matrix, out.data(), stride, source[0].tangent);
                for (size_t v = 0; v < source.size(); ++v)
                {
                    const uint8_t* o = out.data() + v * outSize;
                    Vector3f p, n;
                    std::memcpy(&p, o, 12);
                    EXPECT_EQ(p, c.expectedPosition);
                    size_t at = 12;
                    if (kind >= 1)
                    {
                        std::memcpy(&n, o + 12, 12);
                        EXPECT_EQ(n, c.expectedNormal);
                        at = 24;
                    }
                    EXPECT_EQ(std::memcmp(o + at, source[v].extra, extra), 0);
                    at += extra;
                    if (kind == 2)
                    {
                        float t[4];
                        std::memcpy(t, o + at, 16);
                        const Vector3f expectedT = c.matrix.MultiplyVector3(Vector3f(1, 0, 0));
                        EXPECT_EQ(Vector3f(t[0], t[1], t[2]), expectedT);
                        EXPECT_EQ(t[3], -1.0f);
                    }
                }
                for (size_t i = outSize * source.size(); i < out.size(); ++i)
                    ASSERT_EQ(out[i], 0xCD) << "wrote past the packed output";
                // An empty range writes nothing.
                std::vector<uint8_t> none(16, 0xCD);
                GetTransformVerticesStrided(kind >= 1, kind == 2, extra)(source.data(), source.data(), source[0].extra,
                    c.matrix, none.data(), stride, source[0].tangent);
                EXPECT_EQ(none, std::vector<uint8_t>(16, 0xCD));
            }
        }
    }
}

TEST(VertexKernels, SpriteVerticesCarryConstantNormalTangentAndColour)
{
    Matrix4x4f flipped;
    flipped.SetIdentity();
    flipped.Get(0, 0) = -1; // horizontally flipped sprite
    flipped.Get(0, 3) = 5;
    const float source[2][5] = { { 1, 2, 0, 0.25f, 0.75f }, { 3, 4, 0, 1, 0 } };
    const uint32_t color = 0x11223344;
    struct Case
    {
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
                EXPECT_EQ(t[0], -1.0f);
                EXPECT_EQ(t[3], -1.0f);
            }
        }
        EXPECT_EQ(out[c.size * 2], 0xCD);
    }
}

TEST(VertexKernels, SkinningBlendsBonesWithoutNormalising)
{
    const Matrix4x4f bones[3] = { vertexkernelstests_detail::Translation(2, 0, 0), vertexkernelstests_detail::Translation(0, 2, 0),
        vertexkernelstests_detail::Translation(0, 0, 4) };
    struct Case
    {
        const char* name;
        BoneInfluence2 influence;
        Vector3f expected;
    };
    const Vector3f p(1, 1, 1);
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
        float dst[11];
        dst[10] = 123.0f;
        SkinVertices2BonesPosNormalTangent(bones, src, src + 10, influences, dst);
        EXPECT_EQ(Vector3f(dst[0], dst[1], dst[2]), c.expected);
        const float w = c.influence.weight[0] + c.influence.weight[1];
        EXPECT_EQ(Vector3f(dst[3], dst[4], dst[5]), Vector3f(0, w, 0));
        EXPECT_EQ(dst[9], -1.0f);
        EXPECT_EQ(dst[10], 123.0f);
    }
}

TEST(VertexKernels, EverySkinKernelHandlesOneAndZeroVertices)
{
    const Matrix4x4f bones[2] = { vertexkernelstests_detail::Translation(1, 2, 3), vertexkernelstests_detail::Translation(1, 2, 3) };
    const int32_t one[2] = { 0, 99999 };
    const BoneInfluence2 two[2] = { { { 0.25f, 0.75f }, { 0, 1 } }, { { 1, 1 }, { 99999, 99999 } } };
    const BoneInfluence4 four[2] = { { { 0.25f, 0.25f, 0.25f, 0.25f }, { 0, 1, 0, 1 } }, { { 1, 1, 1, 1 }, { 99999, 99999, 99999, 99999 } } };
    const float src[10] = { 1, 1, 1, 0, 0, 1, 0, 1, 0, 1 };
    struct Case
    {
        const char* name;
        size_t floats;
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
        c.run(bones, src, src + c.floats, dst.data(), one, two, four);
        EXPECT_EQ(Vector3f(dst[0], dst[1], dst[2]), Vector3f(2, 3, 4));
        if (c.floats >= 6)
        {
            EXPECT_EQ(Vector3f(dst[3], dst[4], dst[5]), Vector3f(0, 0, 1));
        }
        EXPECT_EQ(dst[c.floats], -7.0f) << "wrote a second vertex";
        std::vector<float> none(4, -7.0f);
        c.run(bones, src, src, none.data(), one, two, four);
        EXPECT_EQ(none, std::vector<float>(4, -7.0f));
    }
}
