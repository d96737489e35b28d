// The script API's vectors and quaternions: plain records of 32-bit floats passed by value, with
// the engine's normalisation threshold (1e-5), equality tolerance (squared distance below
// 9.9999994e-11) and degree factors. Only the six quaternion conversions cross into the engine.
// Any thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cstdint>

namespace OrvexEngine
{
// Vector2 declares a constructor from Vector3 before that type is complete. A reference needs no
// more than this declaration; the body follows once Vector3 is defined.
struct Vector3;

// The hash of a float: its bit pattern as a signed integer.
int32_t FloatHash(float value);
// Float equality of the object-equality tests: NaN equals NaN, +0 equals -0.
bool FloatEqualsExact(float self, float other);
// A hash shifted left as 32 bits (no overflow).
inline int32_t HashShiftLeft(int32_t value, int bits) { return int32_t(uint32_t(value) << bits); }

// A pair of floats that callers copy freely; there is no ownership and no invariant, so components
// may hold NaN or infinity. Instances change through set_Item, Normalize and direct writes to the
// fields, while the static methods return new values.
struct Vector2
{
    float x, y;

    // The shortest length that still counts as a direction: Normalize gives zero at or below it.
    static constexpr float kEpsilon = 1e-5f;
    // Compared with a squared distance, so in terms of length it means about 1e-5. Vector3 and
    // Vector4 use it for their equality as well.
    static constexpr float kEpsilonNormalSqrt = 9.99999944e-11f; // one float step below 1e-10

    constexpr Vector2() : x(0.0f), y(0.0f) {}
    constexpr Vector2(float xValue, float yValue) : x(xValue), y(yValue) {}
    // Not explicit, so a Vector3 can be passed where a Vector2 is expected and loses z silently.
    // As Vector3 converts back just as freely, mixing both types in one operator such as + or ==
    // is ambiguous and does not compile; convert one side first.
    Vector2(const Vector3& v); // op_Implicit(Vector3): z dropped

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
    static Vector2 Scale(Vector2 a, Vector2 b);
    // Changes this vector in place; get_normalized leaves it alone and returns a changed copy.
    void Normalize();
    Vector2 get_normalized() const;
    float get_magnitude() const;
    // Enough for comparing lengths without paying for a root, as long as the other side is squared
    // too: a limit of 5 is compared as 25.
    float get_sqrMagnitude() const { return x * x + y * y; }
    float SqrMagnitude() const { return x * x + y * y; }
    static float SqrMagnitude(Vector2 v) { return v.x * v.x + v.y * v.y; }
    // Positive when the vectors point broadly the same way, 0 when perpendicular and negative when
    // opposed. For unit vectors it is the cosine of the angle, which Angle relies on.
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Angle(Vector2 from, Vector2 to);
    static float Distance(Vector2 a, Vector2 b);

    static Vector2 get_zero() { return Vector2(0.0f, 0.0f); }
    static Vector2 get_one() { return Vector2(1.0f, 1.0f); }
    static Vector2 get_up() { return Vector2(0.0f, 1.0f); }
    static Vector2 get_right() { return Vector2(1.0f, 0.0f); }

    static bool op_Equality(Vector2 a, Vector2 b);
    // Defined as the negation, so a vector with a NaN component is unequal even to itself, whereas
    // Equals accepts it.
    static bool op_Inequality(Vector2 a, Vector2 b) { return !op_Equality(a, b); }
    // Exact per component (NaN equals NaN); false unless other is a boxed Vector2.
    bool Equals(const ScriptObject* other) const;
    // Built from the exact bits, so two vectors that pass op_Equality through its tolerance may
    // still hash differently. Hash lookups belong with Equals.
    int32_t GetHashCode() const;
    ScriptRef<ScriptString> ToString() const;
};

inline Vector2 operator+(Vector2 a, Vector2 b) { return Vector2(a.x + b.x, a.y + b.y); }
inline Vector2 operator-(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y); }
inline Vector2 operator-(Vector2 a) { return Vector2(-a.x, -a.y); }
inline Vector2 operator*(Vector2 a, float d) { return Vector2(a.x * d, a.y * d); }
inline Vector2 operator*(float d, Vector2 a) { return Vector2(a.x * d, a.y * d); }
// Nothing guards a zero d: (1, 0) / 0 gives infinity and NaN. Normalize tests the length first for
// this reason.
inline Vector2 operator/(Vector2 a, float d) { return Vector2(a.x / d, a.y / d); }
// Uses the tolerant comparison, so == can be true where Equals is false.
inline bool operator==(Vector2 a, Vector2 b) { return Vector2::op_Equality(a, b); }
inline bool operator!=(Vector2 a, Vector2 b) { return Vector2::op_Inequality(a, b); }

// Three floats with the same conventions as Vector2. Several operations exist twice, as a static
// form that returns a new value and as a member that changes the object or reads from it.
struct Vector3
{
    float x, y, z;

    static constexpr float kEpsilon = 1e-5f;

    constexpr Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}
    // Lets a flat position be written without z, which becomes 0.
    constexpr Vector3(float xValue, float yValue) : x(xValue), y(yValue), z(0.0f) {}
    // Implicit like its counterpart in Vector2. A trip from Vector3 to Vector2 and back compiles
    // without a cast but resets z to 0.
    Vector3(const Vector2& v) : x(v.x), y(v.y), z(0.0f) {} // op_Implicit(Vector2)

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector3 Lerp(Vector3 a, Vector3 b, float t);
    static Vector3 Scale(Vector3 a, Vector3 b) { return Vector3(a.x * b.x, a.y * b.y, a.z * b.z); }
    // Overwrites this vector, unlike the static overload with two arguments, whose result is lost
    // if the caller ignores it.
    void Scale(Vector3 scale)
    {
        x *= scale.x;
        y *= scale.y;
        z *= scale.z;
    }
    static Vector3 Cross(Vector3 lhs, Vector3 rhs);
    static Vector3 Normalize(Vector3 value);
    // Discards the original length, so read the magnitude beforehand if it is needed later.
    void Normalize() { *this = Normalize(*this); }
    Vector3 get_normalized() const { return Normalize(*this); }
    static float Magnitude(Vector3 v);
    float get_magnitude() const { return Magnitude(*this); }
    // The squares overflow to infinity once a component passes about 1.8e19, and Magnitude is then
    // infinite too.
    static float SqrMagnitude(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
    float get_sqrMagnitude() const { return x * x + y * y + z * z; }
    // Opposing components cancel: (1, 2, 3) and (4, -5, 6) give 4 - 10 + 18 = 12.
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static float Angle(Vector3 from, Vector3 to);
    static float Distance(Vector3 a, Vector3 b);
    static Vector3 ClampMagnitude(Vector3 vector, float maxLength);
    static Vector3 Min(Vector3 a, Vector3 b);
    static Vector3 Max(Vector3 a, Vector3 b);

    static Vector3 get_zero() { return Vector3(0.0f, 0.0f, 0.0f); }
    static Vector3 get_one() { return Vector3(1.0f, 1.0f, 1.0f); }
    // The named directions fix the axes: x is right, y is up and z is forward, so Cross(right, up)
    // equals forward. LookRotation with one argument takes its up direction from here.
    static Vector3 get_up() { return Vector3(0.0f, 1.0f, 0.0f); }
    static Vector3 get_down() { return Vector3(0.0f, -1.0f, 0.0f); }
    static Vector3 get_left() { return Vector3(-1.0f, 0.0f, 0.0f); }
    static Vector3 get_right() { return Vector3(1.0f, 0.0f, 0.0f); }
    static Vector3 get_forward() { return Vector3(0.0f, 0.0f, 1.0f); }
    static Vector3 get_back() { return Vector3(0.0f, 0.0f, -1.0f); }

    static bool op_Equality(Vector3 a, Vector3 b);
    static bool op_Inequality(Vector3 a, Vector3 b) { return !op_Equality(a, b); }
    bool Equals(const ScriptObject* other) const;
    int32_t GetHashCode() const;
    ScriptRef<ScriptString> ToString() const;
};

// Placed after Vector3 because reading v.x and v.y needs the complete type; inline keeps the
// definition legal in a header that several sources include.
inline Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}

inline Vector3 operator+(Vector3 a, Vector3 b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3 operator-(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3 operator-(Vector3 a) { return Vector3(-a.x, -a.y, -a.z); }
inline Vector3 operator*(Vector3 a, float d) { return Vector3(a.x * d, a.y * d, a.z * d); }
inline Vector3 operator*(float d, Vector3 a) { return Vector3(a.x * d, a.y * d, a.z * d); }
inline Vector3 operator/(Vector3 a, float d) { return Vector3(a.x / d, a.y / d, a.z / d); }
inline bool operator==(Vector3 a, Vector3 b) { return Vector3::op_Equality(a, b); }
inline bool operator!=(Vector3 a, Vector3 b) { return Vector3::op_Inequality(a, b); }

// Four independent floats. Unlike in Quaternion, w has no special role: it takes part in length,
// equality and arithmetic just like x, y and z.
struct Vector4
{
    float x, y, z, w;

    constexpr Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4(float xValue, float yValue, float zValue, float wValue) : x(xValue), y(yValue), z(zValue), w(wValue) {}

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    // Length, squared length and, through SqrMagnitude, equality all rest on this sum, so a change
    // here reaches each of them.
    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    float get_magnitude() const;
    float get_sqrMagnitude() const { return Dot(*this, *this); }
    static float SqrMagnitude(Vector4 v) { return Dot(v, v); }
    static Vector4 get_zero() { return Vector4(0.0f, 0.0f, 0.0f, 0.0f); }

    static bool op_Equality(Vector4 a, Vector4 b);
    bool Equals(const ScriptObject* other) const;
    int32_t GetHashCode() const;
    ScriptRef<ScriptString> ToString() const;
};

inline Vector4 operator+(Vector4 a, Vector4 b) { return Vector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Vector4 operator-(Vector4 a, Vector4 b) { return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Vector4 operator*(Vector4 a, float d) { return Vector4(a.x * d, a.y * d, a.z * d, a.w * d); }
inline Vector4 operator/(Vector4 a, float d) { return Vector4(a.x / d, a.y / d, a.z / d, a.w / d); }
inline bool operator==(Vector4 a, Vector4 b) { return Vector4::op_Equality(a, b); }

// A rotation stored as a vector part x, y, z and a scalar part w. Rotating points and comparing
// with == assume unit length, which no constructor enforces, so building from raw numbers leaves
// that duty to the caller.
struct Quaternion
{
    float x, y, z, w;

    // Gives all zeros, which is not the identity; use get_identity for no rotation. The native
    // wrappers start from this value and have it filled in through a pointer.
    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Quaternion(float xValue, float yValue, float zValue, float wValue) : x(xValue), y(yValue), z(zValue), w(wValue) {}

    static Quaternion get_identity() { return Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }
    static Quaternion AngleAxis(float angle, Vector3 axis);
    static Quaternion FromToRotation(Vector3 fromDirection, Vector3 toDirection);
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards);
    static Quaternion LookRotation(Vector3 forward);
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion Inverse(Quaternion rotation);
    // Returns degrees. Different angle triples can describe one rotation, so the angles given to
    // Euler need not come back unchanged.
    Vector3 get_eulerAngles() const;
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 euler);
    static Vector3 Internal_ToEulerRad(Quaternion rotation);
    static Quaternion Internal_FromEulerRad(Vector3 euler);
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    // For unit quaternions the dot product is the cosine of half the angle between them, so equal
    // means less than about 0.16 degrees apart. A quaternion and its negation have dot product -1
    // and count as different, although they rotate points alike.
    static bool op_Equality(Quaternion a, Quaternion b) { return Dot(a, b) > 0.999999f; }
    static bool op_Inequality(Quaternion a, Quaternion b) { return !op_Equality(a, b); }
    bool Equals(const ScriptObject* other) const;
    int32_t GetHashCode() const;
    ScriptRef<ScriptString> ToString() const;
};

// Read chains from right to left: (a * b) * point turns the point by b and then by a.
Quaternion operator*(Quaternion lhs, Quaternion rhs);
Vector3 operator*(Quaternion rotation, Vector3 point);
inline bool operator==(Quaternion a, Quaternion b) { return Quaternion::op_Equality(a, b); }
inline bool operator!=(Quaternion a, Quaternion b) { return Quaternion::op_Inequality(a, b); }

// Native calls receive these structs by address, so an extra field, a virtual method or padding
// would shift what the other side reads. The size check turns such a change into a compile error.
static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16 && sizeof(Quaternion) == 16,
              "the records are their floats in field order");

// Registers the members the engine finds by name (ToString of each type) on the registered types.
void RegisterVectorClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
