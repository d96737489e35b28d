/*
 * Converts rotations between quaternions, Euler angles in radians and matrices, builds rotations
 * from direction vectors, and interpolates and measures between quaternions. Direction-based
 * rotations are first built as a 3x3 matrix and then pass through Matrix3x3ToQuaternion, which
 * normalises its result. Conversions out of a quaternion assume unit length and do not normalise
 * it themselves. The functions keep no mutable state between calls.
 */
#include "Runtime/Math/Quaternion.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

#include <algorithm>
#include <cmath>

namespace quaternion_detail
{
// asin of a value clamped to [-1, 1], evaluated in double and rounded to float.
inline float ClampedAsin(float v)
{
    // Rounding can push the argument slightly past 1, where asin gives NaN; the clamp yields a
    // quarter turn instead.
    const double d = std::clamp(static_cast<double>(v), -1.0, 1.0);
    return static_cast<float>(std::asin(d));
}

// Elements (row, column) of a quaternion's rotation, shared by the 3x3 and 4x4 forms.
template<class Matrix>
void WriteRotation(const Quaternionf& q, Matrix& m)
{
    // These formulas need a unit q. For a quarter turn about z, z = w = 0.7071 and z2 = 1.4142, so
    // (0, 0) is 1 - 1 = 0, (1, 0) is 1 and (0, 1) is -1.
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    m.Get(0, 0) = 1.0f - (q.y * y2 + q.z * z2);
    m.Get(1, 0) = q.x * y2 + q.w * z2;
    m.Get(2, 0) = q.x * z2 - y2 * q.w;
    m.Get(0, 1) = q.x * y2 - q.w * z2;
    m.Get(1, 1) = 1.0f - (q.x * x2 + q.z * z2);
    m.Get(2, 1) = q.y * z2 + x2 * q.w;
    m.Get(0, 2) = q.x * z2 + y2 * q.w;
    m.Get(1, 2) = q.y * z2 - x2 * q.w;
    m.Get(2, 2) = 1.0f - (q.x * x2 + q.y * y2);
}
} // namespace quaternion_detail

// The order's name lists the axes as applied: kOrderXYZ turns about x first and so has qx
// rightmost. A value outside the six cases gets the ZXY product.
Quaternionf EulerToQuaternion(const Vector3f& angles, RotationOrder order)
{
    const float sx = std::sin(angles.x * 0.5f), cx = std::cos(angles.x * 0.5f);
    const float sy = std::sin(angles.y * 0.5f), cy = std::cos(angles.y * 0.5f);
    const float sz = std::sin(angles.z * 0.5f), cz = std::cos(angles.z * 0.5f);
    const Quaternionf qx(sx, 0.0f, 0.0f, cx);
    const Quaternionf qy(0.0f, sy, 0.0f, cy);
    const Quaternionf qz(0.0f, 0.0f, sz, cz);

    // The rightmost factor is applied first.
    switch (order)
    {
        case kOrderXYZ: return (qz * qy) * qx;
        case kOrderXZY: return (qy * qz) * qx;
        case kOrderYZX: return (qx * qz) * qy;
        case kOrderYXZ: return (qz * qx) * qy;
        case kOrderZXY: return (qy * qx) * qz;
        case kOrderZYX: return (qx * qy) * qz;
    }
    return (qy * qx) * qz;
}

// In each case t is half the sine of the middle angle, up to sign. Near |t| = 0.5 the outer angles
// cannot be told apart, so the first-applied one is set to 0 and the last-applied one takes the
// combined turn. The cutoff 0.499999 lies about 0.11 degrees short of a quarter turn.
Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order)
{
    using quaternion_detail::ClampedAsin;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, xy = x * y, xz = x * z, xw = x * w;
    const float yy = y * y, yz = y * z, yw = y * w;
    const float zz = z * z, zw = z * w;
    const float ww = w * w;
    // Beyond this the middle rotation is a quarter turn and the outer two share one axis.
    const float kGimbalLock = 0.499999f;

    Vector3f e(0.0f, 0.0f, 0.0f);
    switch (order)
    {
        case kOrderXYZ:
        {
            const float t = xz - yw;
            e.y = -ClampedAsin(2.0f * t);
            if (std::fabs(t) >= kGimbalLock)
            {
                e.x = 0.0f;
                e.z = std::atan2(t * (xw - yz) + (yz + xw) * (xz + yw), (yz + xw) * (xw - yz) - t * (xz + yw));
            }
            else
            {
                // Both arguments of each atan2 carry the cosine of the middle angle as a common
                // positive factor, which drops out. It nears zero at the lock, hence the separate
                // branch.
                e.x = std::atan2(2.0f * (yz + xw), ww + zz - yy - xx);
                e.z = std::atan2(2.0f * (xy + zw), ww + xx - zz - yy);
            }
            break;
        }
        case kOrderXZY:
        {
            const float t = xy + zw;
            e.z = ClampedAsin(2.0f * t);
            if (std::fabs(t) >= kGimbalLock)
            {
                e.x = 0.0f;
                e.y = std::atan2(t * (yz + xw) + (xw - yz) * (xy - zw), (xw - yz) * (yz + xw) - t * (xy - zw));
            }
            else
            {
                e.x = std::atan2(2.0f * (xw - yz), ww + yy - zz - xx);
                e.y = std::atan2(2.0f * (yw - xz), ww + xx - zz - yy);
            }
            break;
        }
        case kOrderYZX:
        {
            const float t = xy - zw;
            e.z = -ClampedAsin(2.0f * t);
            if (std::fabs(t) >= kGimbalLock)
            {
                e.y = 0.0f;
                e.x = std::atan2(t * (yw - xz) + (xz + yw) * (xy + zw), (xz + yw) * (yw - xz) - t * (xy + zw));
            }
            else
            {
                e.x = std::atan2(2.0f * (yz + xw), yy - xx - zz + ww);
                e.y = std::atan2(2.0f * (xz + yw), ww + xx - zz - yy);
            }
            break;
        }
        case kOrderYXZ:
        {
            const float t = yz + xw;
            e.x = ClampedAsin(2.0f * t);
            if (std::fabs(t) >= kGimbalLock)
            {
                e.y = 0.0f;
                e.z = std::atan2(t * (xz + yw) + (yw - xz) * (yz - xw), (yw - xz) * (xz + yw) - t * (yz - xw));
            }
            else
            {
                e.y = std::atan2(2.0f * (yw - xz), ww + zz - yy - xx);
                e.z = std::atan2(2.0f * (zw - xy), ww + yy - zz - xx);
            }
            break;
        }
        case kOrderZXY:
        {
            // For a quarter turn about x, x = w = 0.7071 gives t = -0.5, so e.x is asin(1), a
            // quarter turn, and the lock branch yields atan2(0, 0.25) = 0 for y.
            const float t = yz - xw;
            e.x = -ClampedAsin(2.0f * t);
            if (std::fabs(t) >= kGimbalLock)
            {
                e.z = 0.0f;
                e.y = std::atan2((xy + zw) * (yz + xw) + (xw - yz) * (xy - zw), (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw));
            }
            else
            {
                e.y = std::atan2(2.0f * (xz + yw), ww + zz - xx - yy);
                e.z = std::atan2(2.0f * (xy + zw), ww + yy - zz - xx);
            }
            break;
        }
        case kOrderZYX:
        {
            const float t = xz + yw;
            e.y = ClampedAsin(2.0f * t);
            if (std::fabs(t) >= kGimbalLock)
            {
                e.z = 0.0f;
                e.x = std::atan2(t * (xy + zw) + (zw - xy) * (xz - yw), (zw - xy) * (xy + zw) - t * (xz - yw));
            }
            else
            {
                e.x = std::atan2(2.0f * (xw - yz), ww + zz - yy - xx);
                e.z = std::atan2(2.0f * (zw - xy), ww + xx - zz - yy);
            }
            break;
        }
    }
    return e;
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    quaternion_detail::WriteRotation(q, m);
    // WriteRotation fills only the upper 3x3, so the other seven elements are set here.
    m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0f;
    m.Get(0, 3) = m.Get(1, 3) = m.Get(2, 3) = 0.0f;
    m.Get(3, 3) = 1.0f;
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m)
{
    quaternion_detail::WriteRotation(q, m);
}

void Matrix3x3ToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    // For a rotation matrix the trace is 4w^2 - 1, so a positive trace means |w| > 0.5 and r =
    // 2|w| is above 1. The identity has trace 3, r = 2 and w = 1.
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        const float r = std::sqrt(trace + 1.0f);
        q.w = 0.5f * r;
        const float s = 0.5f / r;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // Build from the largest diagonal element, which keeps r away from zero.
        static const int kNext[3] = { 1, 2, 0 };
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        // r is twice the largest of |x|, |y| and |z|, at least 1 for a rotation. A half turn about
        // x has diagonal (1, -1, -1), giving r = 2, x = 1 and w = 0.
        const float r = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        // Indexing from x relies on x, y and z lying consecutively in memory in that order.
        float* v = &q.x;
        v[i] = 0.5f * r;
        const float s = 0.5f / r;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        v[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        v[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    q = Normalize(q);
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    Matrix3x3ToQuaternion(Matrix3x3f(m), q);
}

void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& m)
{
    // Both vectors must be unit length, since e is used as the cosine of the angle between them.
    const float e = Dot(from, to);
    if (static_cast<double>(e) > 0.999999)
    {
        m.SetIdentity();
        return;
    }
    if (static_cast<double>(e) < -0.999999)
    {
        // Opposite vectors: a half turn about an axis perpendicular to from.
        Vector3f left(0.0f, from.z, -from.y);
        // The first candidate vanishes when from lies along x; the second is then (0, 0, 1) or its
        // opposite.
        if (Dot(left, left) < 1e-6f)
            left = Vector3f(-from.z, 0.0f, from.x);
        left = Normalize(left);
        const Vector3f up = Cross(left, from);
        // Keeps up and negates from and left, so from lands on its opposite. For from = (1, 0, 0)
        // this gives the diagonal (-1, 1, -1).
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m.Get(r, c) = up[r] * up[c] - from[r] * from[c] - left[r] * left[c];
        return;
    }

    const Vector3f v = Cross(from, to);
    // Equals 1 / (1 + e) for unit vectors; the early returns keep the divisor away from zero.
    // Turning x onto y has e = 0, v = (0, 0, 1) and h = 1, which yields (1, 0) = 1 and (0, 1) =
    // -1.
    const float h = (1.0f - e) / Dot(v, v);
    const float hvx = h * v.x;
    const float hvz = h * v.z;
    const float hvxy = hvx * v.y;
    const float hvxz = hvx * v.z;
    const float hvyz = hvz * v.y;
    m.Get(0, 0) = e + hvx * v.x;
    m.Get(0, 1) = hvxy - v.z;
    m.Get(0, 2) = hvxz + v.y;
    m.Get(1, 0) = hvxy + v.z;
    m.Get(1, 1) = e + h * v.y * v.y;
    m.Get(1, 2) = hvyz - v.x;
    m.Get(2, 0) = hvxz - v.y;
    m.Get(2, 1) = hvyz + v.x;
    m.Get(2, 2) = e + hvz * v.z;
}

Quaternionf FromToQuaternionNormalized(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    FromToRotation(from, to, m);
    Quaternionf q;
    Matrix3x3ToQuaternion(m, q);
    return q;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    // Vectors this short have no usable direction, and returning here avoids a division by zero.
    if (fromLength < 1e-5f || toLength < 1e-5f)
        return Quaternionf::Identity();
    return FromToQuaternionNormalized(from / fromLength, to / toLength);
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& m)
{
    Vector3f z = view;
    const float zLength = Magnitude(z);
    if (zLength < 1e-5f)
    {
        m.SetIdentity();
        return false;
    }
    z = z / zLength;

    // up need not be perpendicular to view or of unit length, but a parallel or very short up
    // makes this cross product vanish and the call fail.
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    if (xLength < 1e-5f)
    {
        m.SetIdentity();
        return false;
    }
    x = x / xLength;

    // Recomputes up so that it is perpendicular to both other axes.
    const Vector3f y = Cross(z, x);
    if (std::fabs(Dot(y, y) - 1.0f) > 1e-6f)
        return false;

    for (int r = 0; r < 3; ++r)
    {
        m.Get(r, 0) = x[r];
        m.Get(r, 1) = y[r];
        m.Get(r, 2) = z[r];
    }
    return true;
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf& q)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(view, up, m))
        return false;
    Matrix3x3ToQuaternion(m, q);
    return true;
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    Quaternionf target = b;
    float d = Dot(a, b);
    // q and -q are the same rotation: take the shorter arc.
    if (d < 0.0f)
    {
        target = -target;
        d = -d;
    }
    if (d < 0.95f)
    {
        // Here d is in [0, 0.95), so the angle is at least about 18 degrees and its sine at least
        // 0.31. A dot product rounded above 1 takes the linear path and never reaches acos.
        const float angle = std::acos(d);
        const float invSin = 1.0f / std::sin(angle);
        return (a * std::sin((1.0f - t) * angle) + target * std::sin(t * angle)) * invSin;
    }
    // Nearly equal: a normalised linear blend avoids dividing by a tiny sine.
    const Quaternionf blend = a + (target - a) * t;
    return blend * (1.0f / Magnitude(blend));
}

float AngularDistance(const Quaternionf& a, const Quaternionf& b)
{
    // The absolute value treats q and -q as one rotation, and the cap keeps rounding out of acos.
    // A quarter turn against the identity has dot 0.7071, so acos gives 45 degrees and the result
    // is 90, in radians.
    const float d = std::fmin(std::fabs(Dot(a, b)), 1.0f);
    return 2.0f * std::acos(d);
}
