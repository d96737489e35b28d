#include "Runtime/Renderers/LineBuilder.h"

#include "Runtime/Renderers/LineParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace linebuilder_tests
{
struct Params
{
    LineParameters* p = LineParameters::Create(kMemDefault);
    ~Params() { p->Release(); }
};

std::vector<LineVertex> Build(const LineParameters& parameters, const std::vector<Vector3f>& positions, bool loop, const Matrix4x4f* view = nullptr)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    const Matrix4x4f& a = view != nullptr ? *view : identity;
    Matrix4x4f b;
    Matrix4x4f::InvertAffine(a, b);
    const uint32_t n = static_cast<uint32_t>(positions.size());
    const uint32_t expected = LineStripVertexCount(n, parameters.numCornerVertices, parameters.numCapVertices, loop);
    // One spare vertex after the strip shows any write past the count.
    std::vector<LineVertex> out(expected + 1);
    out[expected].x = 12345.0f;
    LineVertex* end = BuildLineStrip(out.data(), parameters, a, b, positions.data(), n + (loop ? 1 : 0), loop);
    EXPECT_EQ(end - out.data(), static_cast<ptrdiff_t>(expected));
    EXPECT_EQ(out[expected].x, 12345.0f);
    out.resize(expected);
    return out;
}

bool AllFinite(const std::vector<LineVertex>& vertices)
{
    for (const LineVertex& v : vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.u) || !std::isfinite(v.v))
            return false;
    return true;
}
} // namespace linebuilder_tests

using namespace linebuilder_tests;

TEST(LineStrip, VertexCountsFollowPointsCornersCapsAndLoops)
{
    struct Case
    {
        uint32_t n;
        int32_t corners, caps;
        bool loop;
        uint32_t expected;
    } cases[] = {
        { 2, 0, 0, false, 4 },
        { 5, 3, 2, false, 44 }, // 10 + 2*3*3 + (4*2 + 8)
        { 5, 3, 2, true, 42 },  // 10 + 2 + 2*3*5: no caps on a loop
        { 3, 0, 1, false, 18 }, // one cap vertex adds 6 per cap
        { 4, 0, 0, true, 10 },
        // Counts that skipped their consistency check size the buffer as the builder clamps
        // them (90), so nothing is written past it.
        { 3, 1000, 0, false, 186 },
        { 3, 0, 5000, false, 4 * 90 + 8 + 6 },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LineStripVertexCount(c.n, c.corners, c.caps, c.loop), c.expected) << c.n << " " << c.corners << " " << c.caps << " " << c.loop;
        // The builder writes exactly that many (checked inside Build).
        Params params;
        params.p->numCornerVertices = c.corners;
        params.p->numCapVertices = c.caps;
        std::vector<Vector3f> positions;
        for (uint32_t i = 0; i < c.n; ++i)
            positions.push_back(Vector3f(static_cast<float>(i), static_cast<float>((i * 7) % 3), 5.0f));
        EXPECT_TRUE(AllFinite(Build(*params.p, positions, c.loop)));
    }
}

TEST(LineStrip, TwoPointsMakeAQuadAcrossTheSegmentWithStretchedU)
{
    Params params;
    params.p->alignment = kLineAlignTransformZ; // view along -Z: the ribbon lies in XY
    params.p->widthMultiplier = 2.0f;
    const std::vector<LineVertex> v = Build(*params.p, { Vector3f(0, 0, 0), Vector3f(4, 0, 0) }, false);
    ASSERT_EQ(v.size(), 4u);
    // Normal of a segment along +x with the view along -z: (0, -1) or (0, 1), width 2 -> +-1.
    EXPECT_FLOAT_EQ(std::fabs(v[0].y), 1.0f);
    EXPECT_FLOAT_EQ(v[0].y, -v[1].y);
    EXPECT_FLOAT_EQ(v[0].x, 0.0f);
    EXPECT_FLOAT_EQ(v[2].x, 4.0f);
    EXPECT_FLOAT_EQ(v[0].v, 1.0f);
    EXPECT_FLOAT_EQ(v[1].v, 0.0f);
    EXPECT_FLOAT_EQ(v[0].u, 0.0f);
    EXPECT_FLOAT_EQ(v[3].u, 1.0f);
    EXPECT_EQ(v[0].color, Color32(255, 255, 255, 255));
}

TEST(LineStrip, TextureModesRunUAlongLengthOrSegments)
{
    struct Case
    {
        int32_t mode;
        float lastU;
    } cases[] = { { kLineTextureStretch, 1.0f }, { kLineTextureTile, 10.0f }, { kLineTextureDistributePerSegment, 1.0f }, { kLineTextureRepeatPerSegment, 3.0f } };
    for (const Case& c : cases)
    {
        Params params;
        params.p->alignment = kLineAlignTransformZ;
        params.p->textureMode = c.mode;
        const std::vector<LineVertex> v = Build(*params.p, { Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(6, 0, 0), Vector3f(10, 0, 0) }, false);
        EXPECT_FLOAT_EQ(v.front().u, 0.0f) << c.mode;
        EXPECT_NEAR(v.back().u, c.lastU, 1e-5f) << c.mode;
    }
}

TEST(LineStrip, GradientColoursTheEnds)
{
    Params params;
    params.p->SetEndColor(ColorRGBA(1, 0, 0, 1));
    const std::vector<LineVertex> v = Build(*params.p, { Vector3f(0, 0, 5), Vector3f(1, 0, 5) }, false);
    EXPECT_EQ(v.front().color, Color32(255, 255, 255, 255));
    EXPECT_EQ(v.back().color, Color32(255, 0, 0, 255));
}

// A segment aimed straight at the camera has no normal of its own; the strip must stay finite.
TEST(LineStrip, ASegmentAimedAtTheCameraWritesNoNaN)
{
    struct Case
    {
        std::vector<Vector3f> positions;
        int32_t corners, caps;
    } cases[] = {
        { { Vector3f(1, 1, 5), Vector3f(2, 2, 10) }, 0, 0 },                     // the first and only segment
        { { Vector3f(1, 1, 5), Vector3f(2, 2, 10) }, 0, 2 },                     // with caps
        { { Vector3f(0, 1, 5), Vector3f(1, 1, 5), Vector3f(2, 2, 10) }, 0, 0 }, // after a good segment
        { { Vector3f(0, 1, 5), Vector3f(1, 1, 5), Vector3f(2, 2, 10), Vector3f(3, 2, 10) }, 3, 1 },
    };
    for (const Case& c : cases)
    {
        Params params;
        params.p->numCornerVertices = c.corners;
        params.p->numCapVertices = c.caps;
        const std::vector<LineVertex> v = Build(*params.p, c.positions, false);
        EXPECT_TRUE(AllFinite(v)) << c.positions.size() << " points";
    }
    // The aimed segment takes the previous point's normal: its two vertices straddle the point
    // as the previous point's did.
    Params params;
    const std::vector<LineVertex> v = Build(*params.p, { Vector3f(0, 1, 5), Vector3f(1, 1, 5), Vector3f(2, 2, 10) }, false);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_GT(std::fabs(v[4].x - v[5].x) + std::fabs(v[4].y - v[5].y), 0.5f);
}

TEST(LineStrip, RepeatedStartPointsTakeTheNextDirectionOrX)
{
    Params params;
    params.p->alignment = kLineAlignTransformZ;
    const std::vector<LineVertex> along = Build(*params.p, { Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 3, 0) }, false);
    EXPECT_TRUE(AllFinite(along));
    // The first point takes the following segment's direction (along y): offsets in x.
    EXPECT_NEAR(std::fabs(along[0].x), 0.5f, 1e-4f);
    const std::vector<LineVertex> none = Build(*params.p, { Vector3f(1, 1, 0), Vector3f(1, 1, 0) }, false);
    EXPECT_TRUE(AllFinite(none));
    // No direction at all: (1, 0, 0), so the offsets run along y.
    EXPECT_NEAR(std::fabs(none[0].y - 1.0f), 0.5f, 1e-4f);
}

TEST(LineStrip, MitresMeetTheOffsetEdgesAndStayWithinFourHalfWidths)
{
    // A right-angle join: the intersection of the two offset edges is at (+-1, +-1) half widths.
    const LineVec2 right = ComputeCornerOffset(LineVec2{ 0, 1 }, LineVec2{ -1, 0 });
    EXPECT_NEAR(std::fabs(right.x), 1.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(right.y), 1.0f, 1e-4f);
    // Nearly reversed: the offset edges meet at (200, 1), but the blend keeps the result near
    // the incoming normal (f = 50 |a + b|^2 = 0.005).
    const LineVec2 reversed = ComputeCornerOffset(LineVec2{ 0, 1 }, LineVec2{ 0.01f, -0.99995f });
    EXPECT_NEAR(reversed.x, 1.0f, 0.01f);
    EXPECT_NEAR(reversed.y, 1.0f, 0.01f);
    // A sharp join is cut at length 4.
    const float a = 0.2f;
    const LineVec2 sharp = ComputeCornerOffset(LineVec2{ 0, 1 }, LineVec2{ std::sin(3.14159265f - a), std::cos(3.14159265f - a) });
    EXPECT_LE(sharp.x * sharp.x + sharp.y * sharp.y, 16.0f + 1e-3f);
}

TEST(LineStrip, PolynomialTrigonometryIsCloseToTheLibrary)
{
    for (float angle = -7.0f; angle <= 7.0f; angle += 0.37f)
    {
        EXPECT_NEAR(LineSin(angle), std::sin(angle), 1e-4f) << angle;
        EXPECT_NEAR(LineCos(angle), std::cos(angle), 1e-4f) << angle;
    }
    for (float y = -2.0f; y <= 2.0f; y += 0.5f)
        for (float x = -2.0f; x <= 2.0f; x += 0.5f)
        {
            if (x != 0.0f || y != 0.0f)
            {
                EXPECT_NEAR(LineAtan2(y, x), std::atan2(y, x), 1e-4f) << y << " " << x;
            }
        }
}

TEST(LineParameters, ClampAndCopyOnWrite)
{
    LineParameters* p = LineParameters::Create(kMemDefault);
    p->widthMultiplier = -1.0f;
    p->numCapVertices = 500;
    p->numCornerVertices = -3;
    p->Clamp();
    EXPECT_EQ(p->widthMultiplier, 0.0f);
    EXPECT_EQ(p->numCapVertices, 90);
    EXPECT_EQ(p->numCornerVertices, 0);
    p->widthMultiplier = std::nanf("");
    p->Clamp();
    EXPECT_EQ(p->widthMultiplier, 0.0f);

    // The only holder writes in place; with a second holder the writer gets a copy.
    EXPECT_EQ(LineParameters::Unshare(p), p);
    p->Retain();
    LineParameters* reader = p;
    LineParameters* writer = LineParameters::Unshare(p);
    ASSERT_NE(writer, reader);
    writer->numCapVertices = 4;
    EXPECT_EQ(reader->numCapVertices, 90);
    EXPECT_EQ(reader->GetRefCount(), 1);
    EXPECT_EQ(writer->widthCurve.GetKeyCount(), reader->widthCurve.GetKeyCount());
    reader->Release();
    writer->Release();
}

TEST(LineParameters, EndColourOnAOneKeyGradientAddsSecondKeysAtTimeOne)
{
    LineParameters* p = LineParameters::Create(kMemDefault);
    const GradientColorKey c{ ColorRGBA(0, 1, 0, 1), 0.0f };
    const GradientAlphaKey a{ 0.5f, 0.0f };
    p->colorGradient.SetColorKeys(&c, 1);
    p->colorGradient.SetAlphaKeys(&a, 1);
    p->colorGradient.m_NumColorKeys = 1;
    p->colorGradient.m_NumAlphaKeys = 1;
    p->SetEndColor(ColorRGBA(1, 0, 0, 0.25f));
    EXPECT_EQ(p->colorGradient.GetNumColorKeys(), 2);
    EXPECT_EQ(p->colorGradient.GetNumAlphaKeys(), 2);
    EXPECT_EQ(p->colorGradient.GetColorTime(1), 65535);
    EXPECT_EQ(p->colorGradient.GetAlphaTime(1), 65535);
    EXPECT_EQ(p->colorGradient.GetKey(1).r, 1.0f);
    EXPECT_EQ(p->colorGradient.GetKey(1).a, 0.25f);
    EXPECT_EQ(p->colorGradient.GetKey(0).g, 1.0f);
    p->Release();
}
