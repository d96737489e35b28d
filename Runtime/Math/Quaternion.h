// Quaternionf (x, y, z vector part, w scalar part; identity (0, 0, 0, 1)), the Euler rotation
// orders, and the conversions between quaternions, Euler angles and rotation matrices.
// Pure functions, safe on any thread; degenerate input gives documented fall-backs.
#pragma once

#include "Runtime/Math/Vector.h"

#include <cstdint>

class Matrix3x3f;
class Matrix4x4f;

// The order in which the three axis rotations of an Euler triple are applied, first letter
// first. Every Euler conversion of the engine uses kRotationOrderDefault (Z, then X, then Y).
enum RotationOrder : int32_t
{
    kOrderXYZ = 0,
    kOrderXZY = 1,
    kOrderYZX = 2,
    kOrderYXZ = 3,
    kOrderZXY = 4,
    kOrderZYX = 5,
    kRotationOrderLast = kOrderZYX,
    kRotationOrderDefault = kOrderZXY,
};

struct Quaternionf
{
    float x, y, z, w;

    Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static constexpr Quaternionf Identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    // Component-wise arithmetic (interpolation); operator* of two quaternions is the rotation product.
    friend constexpr Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
    friend constexpr Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
    friend constexpr Quaternionf operator-(const Quaternionf& a) { return Quaternionf(-a.x, -a.y, -a.z, -a.w); }
    friend constexpr Quaternionf operator*(const Quaternionf& a, float s) { return Quaternionf(a.x * s, a.y * s, a.z * s, a.w * s); }
    friend constexpr bool operator==(const Quaternionf& a, const Quaternionf& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

    // Hamilton product: applying p * q to a vector applies q first.
    friend constexpr Quaternionf operator*(const Quaternionf& p, const Quaternionf& q)
    {
        return Quaternionf(
            p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
            p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
            p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x,
            p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
    }

    // Serialized as "x", "y", "z", "w" ("float" each).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

static_assert(sizeof(Quaternionf) == 16);

inline constexpr float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(Dot(q, q)); }
inline Quaternionf Normalize(const Quaternionf& q) { return q * (1.0f / Magnitude(q)); }
inline constexpr Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }

// Euler angles in radians, composed in the given order.
Quaternionf EulerToQuaternion(const Vector3f& angles, RotationOrder order = kRotationOrderDefault);
// Euler angles (X, Y, Z) in radians of a unit quaternion, each in [-pi, pi], the middle
// rotation in [-pi/2, pi/2]; in gimbal lock one outer angle is 0.
Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order = kRotationOrderDefault);

// The rotation of q (not normalised first); the 4x4 form has zero translation, m(3,3) = 1.
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m);
// Unit quaternion of a rotation matrix (of the upper-left 3x3 for the 4x4 form).
void Matrix3x3ToQuaternion(const Matrix3x3f& m, Quaternionf& q);
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q);

// Rotation taking the unit vector from onto the unit vector to.
void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& m);
Quaternionf FromToQuaternionNormalized(const Vector3f& from, const Vector3f& to);
// Any lengths: identity when either is shorter than 1e-5.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);

// Rotation whose z axis looks along view with y towards up. False and identity for a null view
// or a view parallel to up; false with the output untouched for a non-orthogonal result.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& m);
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf& q);

// Spherical interpolation along the shorter arc; t is not clamped.
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);
// Angle in radians between two unit rotations.
float AngularDistance(const Quaternionf& a, const Quaternionf& b);
