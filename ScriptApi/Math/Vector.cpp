/*
 * Implements the arithmetic, comparison, hashing and text of the vector and quaternion records.
 * Comparison comes in two forms: op_Equality accepts small differences, while Equals matches
 * components exactly and is the one that works on boxed objects. Quaternion products and the
 * rotation of points are computed here, but building, inverting and interpolating rotations goes
 * to the engine, which exchanges Euler angles in radians, so the degree factors are applied on
 * this side. RegisterVectorClasses makes the four types known to the script runtime.
 */
#include "ScriptApi/Math/Vector.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/ScriptText.h"
#include "ScriptApi/Math/Mathf.h"

#include <cmath>
#include <cstring>

namespace OrvexEngine
{
namespace vector_detail
{
// Being noreturn lets the default branch of each get_Item end without a return value.
[[noreturn]] void RaiseIndex(const char* message)
{
    ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().indexOutOfRangeException, message, nullptr));
}

constexpr float kRadToDeg = 57.29578f;
constexpr float kDegToRad = 0.017453292f;
// The two wrap limits lie 360 apart and are used by get_eulerAngles. The small margin below 0
// keeps rounding noise around zero from jumping to almost 360.
constexpr float kEulerLowerWrap = -0.005729578f;
constexpr float kEulerUpperWrap = 359.99426f;

} // namespace vector_detail

using namespace vector_detail;

int32_t FloatHash(float value)
{
    int32_t bits;
    // Copying the bytes reads the bits without breaking the aliasing rules, as a pointer cast
    // would. 1.0 gives 0x3F800000.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

bool FloatEqualsExact(float self, float other)
{
    // Checking other alone is enough: if only self is NaN, the plain comparison below is already
    // false.
    if (std::isnan(other))
        return std::isnan(self);
    return self == other;
}

// ---- Vector2 ------------------------------------------------------------------------------------------

float Vector2::get_Item(int32_t index) const
{
    switch (index)
    {
    case 0: return x;
    case 1: return y;
    default: RaiseIndex("Invalid Vector2 index!");
    }
}

void Vector2::set_Item(int32_t index, float value)
{
    switch (index)
    {
    case 0: x = value; break;
    case 1: y = value; break;
    // An index outside 0 and 1 raises before anything is written, so the vector keeps its values.
    default: RaiseIndex("Invalid Vector2 index!");
    }
}

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t)
{
    // Clamping once here keeps t from carrying the result past an end: from (0, 0) to (10, 20), t
    // = 1.5 gives (10, 20).
    t = Mathf::Clamp01(t);
    return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

Vector2 Vector2::Scale(Vector2 a, Vector2 b) { return Vector2(a.x * b.x, a.y * b.y); }

void Vector2::Normalize()
{
    const float m = get_magnitude();
    // A vector of length 1e-5 or less has no dependable direction and becomes zero instead of
    // being divided by a tiny number. A NaN length fails the test too and also gives zero. (3, 4)
    // has length 5 and becomes (0.6, 0.8).
    if (m > kEpsilon)
        *this = *this / m;
    else
        *this = get_zero();
}

Vector2 Vector2::get_normalized() const
{
    Vector2 copy = *this;
    copy.Normalize();
    return copy;
}

float Vector2::get_magnitude() const { return std::sqrt(x * x + y * y); }

float Vector2::Angle(Vector2 from, Vector2 to)
{
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp. The result is unsigned, from 0 to 180 degrees. A vector too short to
    // normalise becomes zero, so the dot product is 0 and the angle 90.
    return std::acos(Mathf::Clamp(Dot(from.get_normalized(), to.get_normalized()), -1.0f, 1.0f)) * kRadToDeg;
}

float Vector2::Distance(Vector2 a, Vector2 b) { return (a - b).get_magnitude(); }

// Compares squared distance, which saves the root and amounts to a distance below about 1e-5. The
// relation isn't transitive, as small steps can add up, and a NaN component makes the vectors
// unequal.
bool Vector2::op_Equality(Vector2 a, Vector2 b) { return SqrMagnitude(a - b) < kEpsilonNormalSqrt; }

bool Vector2::Equals(const ScriptObject* other) const
{
    // The null test has to come first in the chain below, since the pointer is null when other
    // doesn't hold this type.
    const Vector2* v = UnboxedExactly<Vector2>(other);
    return v != nullptr && FloatEqualsExact(x, v->x) && FloatEqualsExact(y, v->y);
}

// The shift makes order count: (1, 2) hashes to 0x3F800000 and (2, 1) to 0xBE000000, where a plain
// xor would give both the same value.
int32_t Vector2::GetHashCode() const { return FloatHash(x) ^ HashShiftLeft(FloatHash(y), 2); }

// One decimal is shown, so vectors that differ slightly can print alike; the text is no basis for
// comparison.
ScriptRef<ScriptString> Vector2::ToString() const { return ScriptText::FormatFloats("({0:F1}, {1:F1})", { x, y }); }

// ---- Vector3 ------------------------------------------------------------------------------------------

float Vector3::get_Item(int32_t index) const
{
    switch (index)
    {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    default: RaiseIndex("Invalid Vector3 index!");
    }
}

void Vector3::set_Item(int32_t index, float value)
{
    switch (index)
    {
    case 0: x = value; break;
    case 1: y = value; break;
    case 2: z = value; break;
    default: RaiseIndex("Invalid Vector3 index!");
    }
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t)
{
    t = Mathf::Clamp01(t);
    return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// Perpendicular to both inputs, and swapping them flips the sign. Right (1, 0, 0) crossed with up
// (0, 1, 0) gives forward (0, 0, 1); parallel inputs give zero.
Vector3 Vector3::Cross(Vector3 lhs, Vector3 rhs)
{
    return Vector3(lhs.y * rhs.z - lhs.z * rhs.y, lhs.z * rhs.x - lhs.x * rhs.z, lhs.x * rhs.y - lhs.y * rhs.x);
}

// Works on a copy and returns it; the member Normalize and get_normalized both come through here,
// so the length threshold for Vector3 sits in one place.
Vector3 Vector3::Normalize(Vector3 value)
{
    const float m = Magnitude(value);
    if (m > kEpsilon)
        return value / m;
    return get_zero();
}

float Vector3::Magnitude(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float Vector3::Angle(Vector3 from, Vector3 to)
{
    // Normalising first makes the dot product the cosine of the angle whatever the input lengths;
    // the clamp keeps rounding inside the domain of acos.
    return std::acos(Mathf::Clamp(Dot(from.get_normalized(), to.get_normalized()), -1.0f, 1.0f)) * kRadToDeg;
}

float Vector3::Distance(Vector3 a, Vector3 b) { return Magnitude(a - b); }

Vector3 Vector3::ClampMagnitude(Vector3 vector, float maxLength)
{
    // Comparing squares avoids a root when the vector is short enough and returned untouched. (3,
    // 4, 0) with maxLength 2 has 25 > 4, so it becomes (0.6, 0.8, 0) times 2, or (1.2, 1.6, 0).
    if (vector.get_sqrMagnitude() > maxLength * maxLength)
        return Normalize(vector) * maxLength;
    return vector;
}

// Each component is chosen on its own, so the result may equal neither input: (1, 5, 3) and (4, 2,
// 6) give (1, 2, 3), and Max gives (4, 5, 6). Together they form the corners of the box around two
// points.
Vector3 Vector3::Min(Vector3 a, Vector3 b) { return Vector3(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)); }
Vector3 Vector3::Max(Vector3 a, Vector3 b) { return Vector3(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)); }

// Shares the threshold of Vector2, so changing that constant changes equality for all three vector
// types.
bool Vector3::op_Equality(Vector3 a, Vector3 b) { return SqrMagnitude(a - b) < Vector2::kEpsilonNormalSqrt; }

bool Vector3::Equals(const ScriptObject* other) const
{
    const Vector3* v = UnboxedExactly<Vector3>(other);
    return v != nullptr && FloatEqualsExact(x, v->x) && FloatEqualsExact(y, v->y) && FloatEqualsExact(z, v->z);
}

// The right shift works on a signed value and copies the sign bit: -1.0 in z contributes
// 0xEFE00000. Making FloatHash unsigned would change the hashes of negative components.
int32_t Vector3::GetHashCode() const { return FloatHash(x) ^ HashShiftLeft(FloatHash(y), 2) ^ (FloatHash(z) >> 2); }

ScriptRef<ScriptString> Vector3::ToString() const { return ScriptText::FormatFloats("({0:F1}, {1:F1}, {2:F1})", { x, y, z }); }

// ---- Vector4 ------------------------------------------------------------------------------------------

float Vector4::get_Item(int32_t index) const
{
    switch (index)
    {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    case 3: return w;
    default: RaiseIndex("Invalid Vector4 index!");
    }
}

void Vector4::set_Item(int32_t index, float value)
{
    switch (index)
    {
    case 0: x = value; break;
    case 1: y = value; break;
    case 2: z = value; break;
    case 3: w = value; break;
    default: RaiseIndex("Invalid Vector4 index!");
    }
}

// The dot product of a vector with itself is its squared length, so w counts like the other three
// components.
float Vector4::get_magnitude() const { return std::sqrt(Dot(*this, *this)); }

bool Vector4::op_Equality(Vector4 a, Vector4 b) { return SqrMagnitude(a - b) < Vector2::kEpsilonNormalSqrt; }

bool Vector4::Equals(const ScriptObject* other) const
{
    const Vector4* v = UnboxedExactly<Vector4>(other);
    return v != nullptr && FloatEqualsExact(x, v->x) && FloatEqualsExact(y, v->y) && FloatEqualsExact(z, v->z) &&
           FloatEqualsExact(w, v->w);
}

int32_t Vector4::GetHashCode() const
{
    // w is shifted by 1 and z by 2, so swapping the two generally changes the hash. Quaternion
    // uses the same mix.
    return FloatHash(x) ^ HashShiftLeft(FloatHash(y), 2) ^ (FloatHash(z) >> 2) ^ (FloatHash(w) >> 1);
}

ScriptRef<ScriptString> Vector4::ToString() const
{
    return ScriptText::FormatFloats("({0:F1}, {1:F1}, {2:F1}, {3:F1})", { x, y, z, w });
}

// ---- Quaternion ---------------------------------------------------------------------------------------

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
{
    Quaternion result;
    // Structs cross by address and the answer comes back through the last pointer. Each & in the
    // name stands for a pointer in the function type beside it, so the two have to be changed
    // together. The locals outlive the call, which makes their addresses valid.
    ORVEX_ICALL("OrvexEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,OrvexEngine.Vector3&,OrvexEngine.Quaternion&)",
                void(float, const Vector3*, Quaternion*))(angle, &axis, &result);
    return result;
}

Quaternion Quaternion::FromToRotation(Vector3 fromDirection, Vector3 toDirection)
{
    Quaternion result;
    ORVEX_ICALL("OrvexEngine.Quaternion::INTERNAL_CALL_FromToRotation(OrvexEngine.Vector3&,OrvexEngine.Vector3&,OrvexEngine.Quaternion&)",
                void(const Vector3*, const Vector3*, Quaternion*))(&fromDirection, &toDirection, &result);
    return result;
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards)
{
    Quaternion result;
    ORVEX_ICALL("OrvexEngine.Quaternion::INTERNAL_CALL_LookRotation(OrvexEngine.Vector3&,OrvexEngine.Vector3&,OrvexEngine.Quaternion&)",
                void(const Vector3*, const Vector3*, Quaternion*))(&forward, &upwards, &result);
    return result;
}

// Uses (0, 1, 0) as the up direction for callers that give none.
Quaternion Quaternion::LookRotation(Vector3 forward) { return LookRotation(forward, Vector3::get_up()); }

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t)
{
    Quaternion result;
    // t is passed on as it came; no clamping happens on this side, unlike in the vector Lerp
    // methods.
    ORVEX_ICALL("OrvexEngine.Quaternion::INTERNAL_CALL_Slerp(OrvexEngine.Quaternion&,OrvexEngine.Quaternion&,System.Single,OrvexEngine.Quaternion&)",
                void(const Quaternion*, const Quaternion*, float, Quaternion*))(&a, &b, t, &result);
    return result;
}

Quaternion Quaternion::Inverse(Quaternion rotation)
{
    Quaternion result;
    ORVEX_ICALL("OrvexEngine.Quaternion::INTERNAL_CALL_Inverse(OrvexEngine.Quaternion&,OrvexEngine.Quaternion&)",
                void(const Quaternion*, Quaternion*))(&rotation, &result);
    return result;
}

// Returns radians; get_eulerAngles is the version in degrees.
Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
{
    Vector3 result;
    ORVEX_ICALL("OrvexEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(OrvexEngine.Quaternion&,OrvexEngine.Vector3&)",
                void(const Quaternion*, Vector3*))(&rotation, &result);
    return result;
}

Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    Quaternion result;
    ORVEX_ICALL("OrvexEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(OrvexEngine.Vector3&,OrvexEngine.Quaternion&)",
                void(const Vector3*, Quaternion*))(&euler, &result);
    return result;
}

Vector3 Quaternion::get_eulerAngles() const
{
    Vector3 degrees = Internal_ToEulerRad(*this) * kRadToDeg;
    // Each component wraps once on its own; values just below 0 stay negative.
    for (float* component : { &degrees.x, &degrees.y, &degrees.z })
    {
        // -90 becomes 270, while -0.003 is above the lower limit and is kept. At the other end
        // 359.998 is past the upper limit and becomes about -0.002, so both sides of a full turn
        // read as nearly zero.
        if (*component < kEulerLowerWrap)
            *component += 360.0f;
        else if (*component > kEulerUpperWrap)
            *component -= 360.0f;
    }
    return degrees;
}

// Takes degrees and scales them before the native call, which expects radians: 180 is passed as
// about 3.14159.
Quaternion Quaternion::Euler(float xAngle, float yAngle, float zAngle) { return Internal_FromEulerRad(Vector3(xAngle, yAngle, zAngle) * kDegToRad); }
Quaternion Quaternion::Euler(Vector3 euler) { return Internal_FromEulerRad(euler * kDegToRad); }

bool Quaternion::Equals(const ScriptObject* other) const
{
    const Quaternion* q = UnboxedExactly<Quaternion>(other);
    // Compares the four numbers, not the rotations: a quaternion and its negation turn points the
    // same way but are not equal here.
    return q != nullptr && FloatEqualsExact(x, q->x) && FloatEqualsExact(y, q->y) && FloatEqualsExact(z, q->z) &&
           FloatEqualsExact(w, q->w);
}

int32_t Quaternion::GetHashCode() const
{
    return FloatHash(x) ^ HashShiftLeft(FloatHash(y), 2) ^ (FloatHash(z) >> 2) ^ (FloatHash(w) >> 1);
}

ScriptRef<ScriptString> Quaternion::ToString() const
{
    return ScriptText::FormatFloats("({0:F1}, {1:F1}, {2:F1}, {3:F1})", { x, y, z, w });
}

// Combines two rotations so that the product applies rhs first and lhs second. The cross terms
// change sign when the operands are swapped, so order matters. With the identity (0, 0, 0, 1) on
// either side the other operand comes back.
Quaternion operator*(Quaternion lhs, Quaternion rhs)
{
    return Quaternion(lhs.w * rhs.x + lhs.x * rhs.w + lhs.y * rhs.z - lhs.z * rhs.y,
                      lhs.w * rhs.y + lhs.y * rhs.w + lhs.z * rhs.x - lhs.x * rhs.z,
                      lhs.w * rhs.z + lhs.z * rhs.w + lhs.x * rhs.y - lhs.y * rhs.x,
                      lhs.w * rhs.w - lhs.x * rhs.x - lhs.y * rhs.y - lhs.z * rhs.z);
}

// Rotates the point by the matrix that the quaternion stands for, without building the matrix in
// memory. It assumes unit length, since nothing is normalised here. An all-zero quaternion leaves
// the point unchanged, because the diagonal terms are then 1.
Vector3 operator*(Quaternion rotation, Vector3 point)
{
    // Doubling the components first puts the factor 2 of the matrix formula into each product
    // below. For a quarter turn about z, (0, 0, 0.7071, 0.7071), zz and wz are both about 1, so
    // (1, 0, 0) becomes (0, 1, 0).
    const float x = rotation.x * 2.0f, y = rotation.y * 2.0f, z = rotation.z * 2.0f;
    const float xx = rotation.x * x, yy = rotation.y * y, zz = rotation.z * z;
    const float xy = rotation.x * y, xz = rotation.x * z, yz = rotation.y * z;
    const float wx = rotation.w * x, wy = rotation.w * y, wz = rotation.w * z;
    return Vector3((1.0f - (yy + zz)) * point.x + (xy - wz) * point.y + (xz + wy) * point.z,
                   (xy + wz) * point.x + (1.0f - (xx + zz)) * point.y + (yz - wx) * point.z,
                   (xz - wy) * point.x + (yz + wx) * point.y + (1.0f - (xx + yy)) * point.z);
}

void RegisterVectorClasses(ScriptImage* engineImage)
{
    // Registration comes first because it yields the class pointers that the ToString methods are
    // attached to below.
    ScriptClass* vector2 = RegisterScriptValueTypeOf<Vector2>(engineImage, "OrvexEngine", "Vector2");
    ScriptClass* vector3 = RegisterScriptValueTypeOf<Vector3>(engineImage, "OrvexEngine", "Vector3");
    ScriptClass* vector4 = RegisterScriptValueTypeOf<Vector4>(engineImage, "OrvexEngine", "Vector4");
    ScriptClass* quaternion = RegisterScriptValueTypeOf<Quaternion>(engineImage, "OrvexEngine", "Quaternion");
    EnsureScriptMethod<&Vector2::ToString>(vector2, "ToString", 0);
    EnsureScriptMethod<&Vector3::ToString>(vector3, "ToString", 0);
    EnsureScriptMethod<&Vector4::ToString>(vector4, "ToString", 0);
    EnsureScriptMethod<&Quaternion::ToString>(quaternion, "ToString", 0);
}
} // namespace OrvexEngine
