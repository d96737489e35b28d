// Quaternion, Mathf, Random, AnimationCurve, Gradient and RectOffset calls.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Random.h"

#include <cmath>

using namespace bindingstest;

namespace mathbindingstests
{
// The shape of a call that maps one quaternion to another: the result comes back through the last
// pointer, not as a return value.
typedef void QuaternionOut(const Quaternionf*, Quaternionf*);

// Makes the script object without calling its Init, so a test can see how calls behave while there
// is no native object behind it.
ScriptRef<ScriptObject> NewHandleObject(const char* className)
{
    return ScriptObjectNew(EngineClass(className));
}
} // namespace mathbindingstests

using namespace mathbindingstests;

// Covers inputs that have no proper rotation, such as a zero axis or a zero view direction,
// together with the scaling and clamping rules of the neighbouring calls.
TEST(QuaternionBindings, DegenerateInputsGiveTheIdentity)
{
    BindingsScope host;
    auto angleAxis = Resolve<void(float, const Vector3f*, Quaternionf*)>(
        "OrvexEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,OrvexEngine.Vector3&,OrvexEngine.Quaternion&)");
    auto lookRotation = Resolve<void(const Vector3f*, const Vector3f*, Quaternionf*)>(
        "OrvexEngine.Quaternion::INTERNAL_CALL_LookRotation(OrvexEngine.Vector3&,OrvexEngine.Vector3&,OrvexEngine.Quaternion&)");
    auto inverse = Resolve<QuaternionOut>("OrvexEngine.Quaternion::INTERNAL_CALL_Inverse(OrvexEngine.Quaternion&,OrvexEngine.Quaternion&)");
    auto slerp = Resolve<void(const Quaternionf*, const Quaternionf*, float, Quaternionf*)>(
        "OrvexEngine.Quaternion::INTERNAL_CALL_Slerp(OrvexEngine.Quaternion&,OrvexEngine.Quaternion&,System.Single,OrvexEngine.Quaternion&)");
    auto toEuler = Resolve<void(const Quaternionf*, Vector3f*)>(
        "OrvexEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(OrvexEngine.Quaternion&,OrvexEngine.Vector3&)");

    const Vector3f zero(0.0f, 0.0f, 0.0f);
    const Vector3f up(0.0f, 1.0f, 0.0f);
    Quaternionf q;
    // With a zero axis the angle must not matter, so zero, a quarter turn and two full negative
    // turns all have to give the identity.
    for (float angle : { 0.0f, 90.0f, -720.0f })
    {
        angleAxis(angle, &zero, &q);
        EXPECT_EQ(Quaternionf::Identity(), q);
    }
    const Vector3f longAxis(0.0f, 0.0f, 2.0f);
    angleAxis(180.0f, &longAxis, &q); // the axis is normalised
    // Half of 180 degrees is 90, so z = sin 90 = 1 and w = cos 90 = 0. The axis length of 2 must
    // not show in z.
    EXPECT_NEAR(1.0f, q.z, 1e-6f);
    EXPECT_NEAR(0.0f, q.w, 1e-6f);

    // Capture starts just before the call under test, so the count of one belongs to this single
    // zero view direction.
    LogCapture log;
    lookRotation(&zero, &up, &q);
    EXPECT_EQ(Quaternionf::Identity(), q);
    EXPECT_EQ(1u, log.Count("Look rotation viewing vector is zero"));

    // Inverse only negates x, y and z. For length 2 the result keeps w = 2, where a true inverse
    // would have w = 0.5.
    const Quaternionf scaled(0.0f, 0.0f, 0.0f, 2.0f);
    inverse(&scaled, &q);
    EXPECT_EQ(Quaternionf(-0.0f, -0.0f, -0.0f, 2.0f), q); // not normalised
    const Quaternionf v(1.0f, 2.0f, 3.0f, 4.0f);
    inverse(&v, &q);
    EXPECT_EQ(Quaternionf(-1.0f, -2.0f, -3.0f, 4.0f), q);

    const Quaternionf a = Quaternionf::Identity();
    // A quarter turn about y: sin 45 = cos 45 = 0.7071. A factor of 5 must land on the same point
    // as a factor of 1, which shows that the factor is clamped.
    const Quaternionf b(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    Quaternionf clamped, end;
    slerp(&a, &b, 5.0f, &clamped);
    slerp(&a, &b, 1.0f, &end);
    EXPECT_NEAR(end.y, clamped.y, 1e-6f);

    // Starts at 9 so that the zeros below prove the call wrote its output. A quaternion of length
    // 1e-7 is too short to normalise and gives zero angles.
    Vector3f euler(9.0f, 9.0f, 9.0f);
    const Quaternionf tiny(0.0f, 0.0f, 0.0f, 1e-7f);
    toEuler(&tiny, &euler);
    EXPECT_EQ(0.0f, euler.x);
    EXPECT_EQ(0.0f, euler.y);
    EXPECT_EQ(0.0f, euler.z);
}

TEST(MathfBindings, ColourSpaceAndNoise)
{
    BindingsScope host;
    auto toLinear = Resolve<float(float)>("OrvexEngine.Mathf::GammaToLinearSpace(System.Single)");
    auto toGamma = Resolve<float(float)>("OrvexEngine.Mathf::LinearToGammaSpace(System.Single)");
    auto noise = Resolve<float(float, float)>("OrvexEngine.Mathf::PerlinNoise(System.Single,System.Single)");
    struct Case { float in; float linear; float gamma; };
    // The inputs reach the different branches. -1 stays on the linear piece one way (-1 / 12.92)
    // but is cut to 0 the other way; 2 lies above the curve's range and uses plain powers, 2^2.2 =
    // 4.5948 and 2^0.4545 = 1.3704.
    const Case cases[] = {
        { -1.0f, -1.0f / 12.92f, 0.0f },
        { 0.0f, 0.0f, 0.0f },
        { 0.5f, 0.21404114f, 0.73535698f },
        { 1.0f, 1.0f, 1.0f },
        { 2.0f, 4.5947938f, 1.3703509f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_NEAR(c.linear, toLinear(c.in), 1e-5f);
        EXPECT_NEAR(c.gamma, toGamma(c.in), 1e-5f);
    }
    // Negating either coordinate must give exactly the same value, hence EXPECT_EQ without a
    // tolerance. The samples mix small and large coordinates and must stay within 0..1.
    for (float x : { 0.3f, 1.7f, 12.25f, 300.5f })
        for (float y : { 0.1f, 2.9f, 77.5f })
        {
            SCOPED_TRACE(x + y);
            EXPECT_EQ(noise(x, y), noise(-x, y));
            EXPECT_EQ(noise(x, y), noise(x, -y));
            EXPECT_GE(noise(x, y), 0.0f);
            EXPECT_LE(noise(x, y), 1.0f);
        }
    // With zero noise only the mapping is left: (0 + 0.69) / 1.483 is about 0.4653.
    EXPECT_NEAR(0.69f / 1.483f, noise(3.0f, 5.0f), 1e-6f); // lattice points are zero noise
    // A function that returned that constant everywhere would pass all the checks above; this one
    // rules it out.
    EXPECT_NE(noise(0.3f, 0.1f), noise(0.4f, 0.1f));
}

// Works on the global generator: first the integer range's bounds, then the float range with
// states chosen so that the result can be worked out by hand.
TEST(RandomBindings, RangesAndTheGeneratorSteps)
{
    BindingsScope host;
    auto range = Resolve<float(float, float)>("OrvexEngine.Random::Range(System.Single,System.Single)");
    auto rangeInt = Resolve<int32_t(int32_t, int32_t)>("OrvexEngine.Random::RandomRangeInt(System.Int32,System.Int32)");
    // A reference to the shared generator, so the assignments below change it for the whole
    // process. The copy in saved is put back at the end to leave later tests unaffected.
    Xorshift128& state = GetGlobalRandom();
    const Xorshift128 saved = state;

    const Xorshift128 before = state;
    // Equal bounds give that bound and draw no number. The byte comparison proves that the state
    // did not move.
    EXPECT_EQ(5, rangeInt(5, 5));
    EXPECT_EQ(0, std::memcmp(&before, &state, sizeof(state))); // no step
    for (int i = 0; i < 50; ++i)
    {
        // The second bound is excluded, so 0 is the only possible answer for (0, 1).
        EXPECT_EQ(0, rangeInt(0, 1));
        const int32_t up = rangeInt(-3, 4);
        EXPECT_TRUE(up >= -3 && up <= 3) << up;
        // With reversed bounds the first is still included and the second still excluded, so (4,
        // -3) gives 4 down to -2.
        const int32_t down = rangeInt(4, -3);
        EXPECT_TRUE(down >= -2 && down <= 4) << down;
    }
    // A range one wide at the lowest integer has a single answer, which also checks the arithmetic
    // at the edge of int32_t.
    EXPECT_EQ(INT32_MIN, rangeInt(INT32_MIN, INT32_MIN + 1));

    // The result is f * min + (1 - f) * max for f from the next step's low 23 bits.
    state = Xorshift128{ 0, 0, 0, 0 }; // every step gives 0: f = 0, the maximum
    // f = 0 gives 0 * 1 + 1 * 2 = 2, so the float range can return its maximum, unlike the integer
    // one.
    EXPECT_EQ(2.0f, range(1.0f, 2.0f));
    // With x, y and z zero the step gives w ^ (w >> 19): 0x7FFFF0 gives all 23 low bits set, f = 1.
    state = Xorshift128{ 0, 0, 0, 0x7FFFF0 };
    // 0x7FFFF0 >> 19 is 0xF, which fills the four clear low bits to make 0x7FFFFF. Then f = 1 and
    // the result is 1 * 1 + 0 * 2 = 1.
    EXPECT_EQ(1.0f, range(1.0f, 2.0f));
    state = saved;
}

TEST(AnimationCurveBindings, KeysAreSortedAndChecked)
{
    BindingsScope host;
    auto init = Resolve<void(ScriptObject*, ScriptArray*)>("OrvexEngine.AnimationCurve::Init(OrvexEngine.Keyframe[])");
    auto cleanup = Resolve<void(ScriptObject*)>("OrvexEngine.AnimationCurve::Cleanup()");
    auto length = Resolve<int32_t(ScriptObject*)>("OrvexEngine.AnimationCurve::get_length()");
    auto evaluate = Resolve<float(ScriptObject*, float)>("OrvexEngine.AnimationCurve::Evaluate(System.Single)");
    auto getKey = Resolve<void(ScriptObject*, int32_t, Keyframe*)>(
        "OrvexEngine.AnimationCurve::INTERNAL_CALL_GetKey_Internal(OrvexEngine.AnimationCurve,System.Int32,OrvexEngine.Keyframe&)");
    // The element class has to match the native Keyframe in layout, because the loop below writes
    // native keys straight into the array.
    ScriptClass* keyClass = ScriptRegisterValueType(GetEngineScriptImage(), "OrvexEngine", "Keyframe", 16);
    ScriptRef<ScriptArray> keys = ScriptArrayNew(keyClass, 3);
    // Times 2, 0, 1 are out of order on purpose: once sorted, each key's time equals its index,
    // which the loop after Init relies on.
    const Keyframe input[3] = { Keyframe(2.0f, 20.0f), Keyframe(0.0f, 0.0f), Keyframe(1.0f, 10.0f) };
    for (int i = 0; i < 3; ++i)
        keys->At<Keyframe>(size_t(i)) = input[i];

    ScriptRef<ScriptObject> curve = NewHandleObject("AnimationCurve");
    init(curve.Get(), keys.Get());
    EXPECT_EQ(3, length(curve.Get()));
    Keyframe k;
    for (int i = 0; i < 3; ++i)
    {
        getKey(curve.Get(), i, &k);
        EXPECT_EQ(float(i), k.time);
    }
    EXPECT_EQ(20.0f, evaluate(curve.Get(), 5.0f)); // clamped after the last key
    const AnimationCurve* native = static_cast<const AnimationCurve*>(GetNativePointerField(curve.Get()));
    EXPECT_EQ(2, native->GetPreInfinity());
    EXPECT_EQ(2, native->GetPostInfinity());

    // The message tells which check raised. A negative index is refused before the curve is looked
    // at, while the upper bound needs the curve's length, so an object without a curve raises
    // GetRef for index 0 but GetKey for -1.
    struct Case { ScriptObject* self; int32_t index; const char* className; const char* message; };
    ScriptRef<ScriptObject> empty = NewHandleObject("AnimationCurve");
    const Case cases[] = {
        { curve.Get(), 3, "System.IndexOutOfRangeException", "GetKey" },
        { curve.Get(), -1, "System.IndexOutOfRangeException", "GetKey" },
        { empty.Get(), 0, "System.NullReferenceException", "GetRef" },
        { empty.Get(), -1, "System.IndexOutOfRangeException", "GetKey" }, // the negative test comes first
        { nullptr, 0, "System.NullReferenceException", "GetRef" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        const Raised r = Catch([&] { getKey(c.self, c.index, &k); });
        EXPECT_EQ(c.className, r.className);
        EXPECT_EQ(c.message, r.message);
    }
    EXPECT_EQ("GetRef", Catch([&] { length(empty.Get()); }).message);

    // A null key array is accepted and makes a curve with no keys. Its length is then 0, where the
    // same object raised just above before it was initialised.
    init(empty.Get(), nullptr);
    EXPECT_EQ(0, length(empty.Get()));
    cleanup(curve.Get());
    cleanup(curve.Get()); // a second clean-up frees nothing twice
    cleanup(nullptr);
    // After clean-up the object behaves like one that was never initialised: calls raise instead
    // of reaching the freed curve.
    EXPECT_EQ("GetRef", Catch([&] { evaluate(curve.Get(), 0.0f); }).message);
    cleanup(empty.Get());
}

// Follows one object through its life: calls raise before Init, work after it and raise again
// after Cleanup.
TEST(RectOffsetBindings, MarginsAndRemove)
{
    BindingsScope host;
    auto init = Resolve<void(ScriptObject*)>("OrvexEngine.RectOffset::Init()");
    auto cleanup = Resolve<void(ScriptObject*)>("OrvexEngine.RectOffset::Cleanup()");
    auto setLeft = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.RectOffset::set_left(System.Int32)");
    auto setRight = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.RectOffset::set_right(System.Int32)");
    auto setTop = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.RectOffset::set_top(System.Int32)");
    auto setBottom = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.RectOffset::set_bottom(System.Int32)");
    auto horizontal = Resolve<int32_t(ScriptObject*)>("OrvexEngine.RectOffset::get_horizontal()");
    auto vertical = Resolve<int32_t(ScriptObject*)>("OrvexEngine.RectOffset::get_vertical()");
    auto getLeft = Resolve<int32_t(ScriptObject*)>("OrvexEngine.RectOffset::get_left()");
    auto remove = Resolve<void(ScriptObject*, const ScriptRect*, ScriptRect*)>(
        "OrvexEngine.RectOffset::INTERNAL_CALL_Remove(OrvexEngine.RectOffset,OrvexEngine.Rect&,OrvexEngine.Rect&)");
    ScriptRef<ScriptObject> offsets = NewHandleObject("RectOffset");
    EXPECT_EQ("GetRef", Catch([&] { getLeft(offsets.Get()); }).message);
    init(offsets.Get());
    EXPECT_EQ(0, getLeft(offsets.Get()));
    // Four different margins, so a mix-up of two sides changes at least one of the sums or
    // rectangle values below.
    setLeft(offsets.Get(), 1);
    setRight(offsets.Get(), 2);
    setTop(offsets.Get(), 3);
    setBottom(offsets.Get(), 4);
    EXPECT_EQ(3, horizontal(offsets.Get()));
    EXPECT_EQ(7, vertical(offsets.Get()));
    const ScriptRect in{ 10.0f, 20.0f, 100.0f, 50.0f };
    ScriptRect out{};
    // Remove shrinks the rectangle by the margins: x = 10 + 1, y = 20 + 3, width = 100 - (1 + 2) =
    // 97, height = 50 - (3 + 4) = 43.
    remove(offsets.Get(), &in, &out);
    EXPECT_EQ(11.0f, out.x);
    EXPECT_EQ(23.0f, out.y);
    EXPECT_EQ(97.0f, out.width);
    EXPECT_EQ(43.0f, out.height);
    cleanup(offsets.Get());
    EXPECT_EQ("GetRef", Catch([&] { getLeft(offsets.Get()); }).message);
}

// The pointer field is the object's only record of its gradient: Init must fill it and Cleanup
// must reset it to null, so that no stale pointer stays behind.
TEST(GradientBindings, InitAndCleanup)
{
    BindingsScope host;
    auto init = Resolve<void(ScriptObject*)>("OrvexEngine.Gradient::Init()");
    auto cleanup = Resolve<void(ScriptObject*)>("OrvexEngine.Gradient::Cleanup()");
    ScriptRef<ScriptObject> gradient = NewHandleObject("Gradient");
    cleanup(gradient.Get()); // nothing to free yet
    init(gradient.Get());
    EXPECT_NE(nullptr, GetNativePointerField(gradient.Get()));
    cleanup(gradient.Get());
    EXPECT_EQ(nullptr, GetNativePointerField(gradient.Get()));
}
