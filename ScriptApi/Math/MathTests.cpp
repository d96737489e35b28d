// The value types and scalar functions with the tolerances and tie-breaks script code relies on.
// The quaternion conversions run the engine's natives.
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Mathf.h"

#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <cmath>
#include <limits>

namespace mathtests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A NaN or a pair of equal infinities makes the difference NaN and the result false. The default
// tolerance of 0 demands equal values, though 0 and -0 still match.
bool Same(api::Vector3 a, api::Vector3 b, float tolerance = 0.0f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

template<class T>
ScriptRef<ScriptObject> Box(const T& value)
{
    return ScriptValueBox(api::ScriptClassOf<T>(), &value);
}
} // namespace mathtests

using namespace mathtests;

TEST(ScriptApiMath, VectorsNormaliseCompareAndHashWithTheEngineTolerances)
{
    ApiScope scope; // the value types' classes
    // The first two rows bracket the length below which a vector normalises to zero: 1e-5 is still
    // too short, 2e-5 is long enough. A NaN component also gives zero.
    struct NormalCase
    {
        api::Vector3 in;
        api::Vector3 out;
    } normals[] = {
        { { 1e-5f, 0, 0 }, { 0, 0, 0 } },
        { { 2e-5f, 0, 0 }, { 1, 0, 0 } },
        { { kNaN, 1, 0 }, { 0, 0, 0 } },
        { { 3, 4, 0 }, { 0.6f, 0.8f, 0 } },
    };
    for (const NormalCase& t : normals)
    {
        SCOPED_TRACE(t.in.x);
        EXPECT_TRUE(Same(api::Vector3::Normalize(t.in), t.out, 1e-6f));
        // The same table serves Vector2 because every input has z 0, so both types see the same
        // length.
        api::Vector2 flat(t.in.x, t.in.y);
        flat.Normalize();
        EXPECT_TRUE(Same(flat, api::Vector3(t.out.x, t.out.y), 1e-6f));
    }
    // A zero vector has no direction, and the expected answer is exactly 90 degrees, not NaN.
    EXPECT_EQ(api::Vector3::Angle({ 1, 0, 0 }, { 0, 0, 0 }), 90.0f);
    EXPECT_NEAR(api::Vector3::Angle({ 1, 0, 0 }, { -1, 0, 0 }), 180.0f, 1e-4f);
    // These two lines bracket the tolerance of operator==: a difference of 3e-6 is equal, 1e-5 is
    // not.
    EXPECT_TRUE(api::Vector3(0, 0, 0) == api::Vector3(3e-6f, 0, 0));
    EXPECT_FALSE(api::Vector3(0, 0, 0) == api::Vector3(1e-5f, 0, 0));
    const api::Vector3 withNaN(kNaN, 0, 0);
    EXPECT_FALSE(withNaN == withNaN);
    // Equals differs from operator== on purpose here: NaN matches NaN, and 0 matches -0 in the
    // next check, but a box of another type never matches.
    EXPECT_TRUE(withNaN.Equals(Box(withNaN).Get()));
    EXPECT_TRUE(api::Vector3(0, 0, 0).Equals(Box(api::Vector3(-0.0f, 0, 0)).Get()));
    EXPECT_FALSE(api::Vector3(0, 0, 0).Equals(Box(api::Vector2(0, 0)).Get()));
    // 5e-6 is over the limit of 1e-6, yet the result is zero, not a vector of length 1e-6: the
    // input is shorter than the length that normalises.
    EXPECT_TRUE(Same(api::Vector3::ClampMagnitude({ 5e-6f, 0, 0 }, 1e-6f), { 0, 0, 0 }));
    // 1.0f has the bit pattern 0x3F800000, which is 1065353216. In the next line y is shifted left
    // by 2, giving 0xFE000000, or -33554432 as a signed 32-bit value.
    EXPECT_EQ(api::Vector2(1, 0).GetHashCode(), 1065353216);
    EXPECT_EQ(api::Vector2(0, 1).GetHashCode(), -33554432);
    EXPECT_EQ(Catch([] { api::Vector2().get_Item(2); }).className, "System.IndexOutOfRangeException");
    EXPECT_EQ(Catch([] { api::Vector4().set_Item(4, 1.0f); }).className, "System.IndexOutOfRangeException");
    EXPECT_TRUE(Same(api::Vector3::Min({ kNaN, 1, 2 }, { 5, 0, 3 }), { 5, 0, 2 })) << "a NaN first operand yields the second";
    // 2.25 is exact in binary, so one decimal is a real tie, and it is expected to print as 2.2.
    EXPECT_EQ(Utf8(api::Vector3(1, 2.25f, -3).ToString()), "(1.0, 2.2, -3.0)");
}

TEST(ScriptApiMath, QuaternionsThroughTheEngine)
{
    ApiScope scope;
    // Angles read back are mostly moved into 0 to 360, so -90 returns as 270, but a tiny negative
    // angle stays negative: 359.999 returns as -0.001.
    struct Case
    {
        api::Vector3 euler;
        api::Vector3 readBack;
    } cases[] = {
        { { -90, 0, 0 }, { 270, 0, 0 } },
        { { 30, 45, 60 }, { 30, 45, 60 } },
        { { 0, -0.001f, 0 }, { 0, -0.001f, 0 } },
        { { 0, 359.999f, 0 }, { 0, -0.001f, 0 } },
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.euler.x + t.euler.y);
        EXPECT_TRUE(Same(api::Quaternion::Euler(t.euler).get_eulerAngles(), t.readBack, 2e-3f));
    }
    const api::Quaternion q = api::Quaternion::AngleAxis(90.0f, { 0, 1, 0 });
    // A quarter turn about +y takes +x to -z, which fixes the sign convention of the rotation.
    EXPECT_TRUE(Same(q * api::Vector3(1, 0, 0), { 0, 0, -1 }, 1e-6f));
    EXPECT_FALSE(q == api::Quaternion(-q.x, -q.y, -q.z, -q.w)) << "q and -q are one rotation but not equal";
    EXPECT_TRUE(q * api::Quaternion::Inverse(q) == api::Quaternion::get_identity());
    EXPECT_TRUE(api::Quaternion::LookRotation({ 0, 0, 1 }) == api::Quaternion::get_identity());
}

TEST(ScriptApiMath, MathfTieBreaksAndThresholds)
{
    // With swapped limits Clamp returns the first one, 10, for both 5 and -5. Halves round to the
    // even neighbour: 2.5 to 2, 3.5 to 4. DeltaAngle keeps 180 but turns 181 into -179, and
    // InverseLerp with equal ends gives 0 instead of dividing by zero.
    struct Case
    {
        const char* what;
        float value;
        float expected;
    } cases[] = {
        { "Clamp(5, 10, 0)", api::Mathf::Clamp(5.0f, 10.0f, 0.0f), 10.0f },
        { "Clamp(-5, 10, 0)", api::Mathf::Clamp(-5.0f, 10.0f, 0.0f), 10.0f },
        { "Clamp(5, 0, 10)", api::Mathf::Clamp(5.0f, 0.0f, 10.0f), 5.0f },
        { "Round(2.5)", api::Mathf::Round(2.5f), 2.0f },
        { "Round(3.5)", api::Mathf::Round(3.5f), 4.0f },
        { "Round(-2.5)", api::Mathf::Round(-2.5f), -2.0f },
        { "RoundToInt(0.5)", float(api::Mathf::RoundToInt(0.5f)), 0.0f },
        { "Sign(0)", api::Mathf::Sign(0.0f), 1.0f },
        { "Sign(-0)", api::Mathf::Sign(-0.0f), 1.0f },
        { "DeltaAngle(0, 180)", api::Mathf::DeltaAngle(0, 180), 180.0f },
        { "DeltaAngle(0, 181)", api::Mathf::DeltaAngle(0, 181), -179.0f },
        { "DeltaAngle(10, -350)", api::Mathf::DeltaAngle(10, -350), 0.0f },
        { "InverseLerp(3, 3, 7)", api::Mathf::InverseLerp(3, 3, 7), 0.0f },
        { "InverseLerp(0, 10, 15)", api::Mathf::InverseLerp(0, 10, 15), 1.0f },
        { "Log(8, 2)", api::Mathf::Log(8, 2), 3.0f },
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(t.value, t.expected);
    }
    // EXPECT_EQ treats 0 and -0 as equal, so the sign of the rounded zero needs its own check.
    EXPECT_TRUE(std::signbit(api::Mathf::Round(-0.4f)));
    // The smallest int32_t has no positive counterpart, so Abs returns it unchanged.
    EXPECT_EQ(api::Mathf::Abs(std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(api::Mathf::RoundToInt(kNaN), 0);
    // 3e9 is above the int32_t maximum of 2147483647, and the result stops at that maximum.
    EXPECT_EQ(api::Mathf::CeilToInt(3e9f), std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(std::isnan(api::Mathf::Clamp01(kNaN)));
    // Near 1 the tolerance lies between about 5e-7 and 2e-6; against 0 it is far smaller, between
    // 5e-38 and 1e-37.
    EXPECT_TRUE(api::Mathf::Approximately(1.0f, 1.0000005f));
    EXPECT_FALSE(api::Mathf::Approximately(1.0f, 1.000002f));
    EXPECT_FALSE(api::Mathf::Approximately(0.0f, 1e-37f));
    EXPECT_TRUE(api::Mathf::Approximately(0.0f, 5e-38f));

    float velocity = 0.0f;
    EXPECT_EQ(api::Mathf::SmoothDamp(3, 3, velocity, 1, api::Mathf::Infinity, 0.02f), 3.0f);
    EXPECT_EQ(velocity, 0.0f);
    // Already at the target, but the remaining velocity still carries the value past it.
    velocity = 1.0f;
    EXPECT_GT(api::Mathf::SmoothDamp(3, 3, velocity, 1, api::Mathf::Infinity, 0.02f), 3.0f);
    velocity = 0.0f;
    // A time step of 0 leaves NaN in velocity, which is passed by reference and so carries over to
    // later calls.
    api::Mathf::SmoothDamp(3, 3, velocity, 1, api::Mathf::Infinity, 0.0f);
    EXPECT_TRUE(std::isnan(velocity));

    ApiScope scope;
    ScriptRef<ScriptArray> empty = ScriptArrayNew(ScriptGetCorlibClasses().single, 0);
    // An empty array gives 0, while a null one, checked below, raises.
    EXPECT_EQ(api::Mathf::Min(empty.Get()), 0.0f);
    ScriptRef<ScriptArray> values = ScriptArrayNew(ScriptGetCorlibClasses().single, 3);
    values->At<float>(0) = 2;
    values->At<float>(1) = -1;
    values->At<float>(2) = -1;
    EXPECT_EQ(api::Mathf::Min(values.Get()), -1.0f);
    EXPECT_EQ(Catch([] { api::Mathf::Min(nullptr); }).className, "System.NullReferenceException");
    EXPECT_EQ(api::Random::Range(5, 5), 5);
    // The draws are random, so the bounds are checked repeatedly. The second argument is excluded:
    // Range(0, 1) can only give 0, and the reversed Range(3, 0) gives 1 to 3.
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(api::Random::Range(0, 1), 0);
        const int32_t down = api::Random::Range(3, 0);
        EXPECT_TRUE(down >= 1 && down <= 3) << down;
    }
}

TEST(ScriptApiMath, ColoursRectanglesBoundsPlanesAndMatrices)
{
    ApiScope scope;
    // 0.5 scales to 127.5 and is cut to 127, not rounded to 128; 1.5 is clamped first and gives
    // 255.
    const api::Color32 a = api::Color(1, 0.5f, 0, 1.5f);
    EXPECT_EQ(a.r, 255);
    EXPECT_EQ(a.g, 127);
    EXPECT_EQ(a.b, 0);
    EXPECT_EQ(a.a, 255);
    // Covers both clamps, truncation just below full (0.999 * 255 = 254.745 gives 254) and NaN,
    // which becomes 0.
    const api::Color32 b = api::Color(-1, 1.0001f, 0.999f, kNaN);
    EXPECT_EQ(b.r, 0);
    EXPECT_EQ(b.g, 255);
    EXPECT_EQ(b.b, 254);
    EXPECT_EQ(b.a, 0);
    const api::Color back = api::Color32(255, 0, 128, 255);
    EXPECT_FLOAT_EQ(back.b, 0.5019608f);
    const api::Color32 half = api::Color32::Lerp({ 0, 0, 0, 0 }, { 255, 255, 255, 255 }, 0.5f);
    EXPECT_EQ(half.r, 127);
    EXPECT_EQ(api::Color32::Lerp({ 0, 0, 0, 0 }, { 255, 255, 255, 255 }, 2.0f).r, 255);
    EXPECT_TRUE(api::Color(1, 1, 1, 1) == api::Color(1, 1, 1, 1.000001f));

    const api::Rect r(0, 0, 10, 10);
    struct ContainsCase
    {
        api::Vector2 point;
        bool inside;
    } points[] = { { { 0, 0 }, true }, { { 9.99f, 5 }, true }, { { 10, 5 }, false }, { { 5, 10 }, false } };
    for (const ContainsCase& t : points)
    {
        SCOPED_TRACE(t.point.x);
        EXPECT_EQ(r.Contains(t.point), t.inside);
    }
    EXPECT_FALSE(r.Overlaps(api::Rect(10, 0, 5, 5)));
    // Uncorrected, this rectangle has xMin 10 and xMax 0, so nothing at 2 to 3 can overlap it;
    // allowInverse reorders it to 0 to 10.
    EXPECT_FALSE(api::Rect(10, 10, -10, -10).Overlaps(api::Rect(2, 2, 1, 1)));
    EXPECT_TRUE(api::Rect(10, 10, -10, -10).Overlaps(api::Rect(2, 2, 1, 1), true));
    api::Rect moved = r;
    moved.set_xMin(2);
    EXPECT_TRUE(moved == api::Rect(2, 0, 8, 10));
    const api::Rect nan(kNaN, 0, 1, 1);
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan.Equals(Box(nan).Get()));

    api::Bounds box({ 0, 0, 0 }, { 2, 2, 2 });
    // The box spans -1 to 1; taking in x 3 gives -1 to 3 on that axis, hence centre 1 and extent
    // 2, while y and z keep theirs.
    box.Encapsulate({ 3, 0, 0 });
    EXPECT_TRUE(Same(box.get_center(), { 1, 0, 0 }));
    EXPECT_TRUE(Same(box.get_extents(), { 2, 1, 1 }));

    const api::Ray still({ 1, 2, 3 }, { 0, 0, 0 });
    EXPECT_TRUE(Same(still.GetPoint(50), { 1, 2, 3 }));
    const api::Plane plane({ 0, 0, 2 }, { 0, 0, 5 });
    EXPECT_TRUE(Same(plane.get_normal(), { 0, 0, 1 }));
    EXPECT_EQ(plane.get_distance(), -5.0f);
    // The plane is z = 5. The rays start in front of it, start beyond it and point away, and run
    // parallel to it.
    struct RayCase
    {
        api::Ray ray;
        bool hit;
        float enter;
    } rays[] = {
        { api::Ray({ 0, 0, 0 }, { 0, 0, 1 }), true, 5 },
        { api::Ray({ 0, 0, 10 }, { 0, 0, 1 }), false, -5 },
        { api::Ray({ 0, 0, 0 }, { 1, 0, 0 }), false, 0 },
    };
    for (const RayCase& t : rays)
    {
        // Starting at 99 shows that Raycast overwrites enter on a miss too.
        float enter = 99;
        EXPECT_EQ(plane.Raycast(t.ray, enter), t.hit);
        EXPECT_EQ(enter, t.enter);
    }

    api::Matrix4x4 m{};
    float* elements = &m.m00;
    // Each element holds its own index, so a value read back names the slot that was used.
    for (int i = 0; i < 16; ++i)
        elements[i] = float(i);
    EXPECT_EQ(m.get_Item(1, 0), 1.0f);
    EXPECT_EQ(m.get_Item(4, 0), 4.0f) << "row 4 of column 0 is row 0 of column 1";
    EXPECT_EQ(Catch([&] { m.get_Item(0, 4); }).className, "System.IndexOutOfRangeException");
    EXPECT_TRUE(m.Equals(Box(m).Get()));
}
