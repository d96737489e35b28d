// The rigid transform with scale of the animation library (xform: t, q, s, 48 bytes) and the
// affine transform (affineX: three scaled axis columns and a translation column, 64 bytes),
// with composition and inverse composition as every pose operation uses them. Pure
// functions; any thread.
#pragma once

#include "Runtime/AnimationEvaluation/Float4.h"

namespace vudarav
{
struct alignas(16) xform
{
    float4 t = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float4 q = float4(0.0f, 0.0f, 0.0f, 1.0f);
    float4 s = float4(1.0f, 1.0f, 1.0f, 1.0f);

    xform() = default;
    xform(const float4& inT, const float4& inQ, const float4& inS) : t(inT), q(inQ), s(inS) {}
};
static_assert(sizeof(xform) == 48 && alignof(xform) == 16, "xform is three lane sets");

struct alignas(16) affineX
{
    float4 m_Col[4] = {float4(1.0f, 0.0f, 0.0f, 0.0f), float4(0.0f, 1.0f, 0.0f, 0.0f), float4(0.0f, 0.0f, 1.0f, 0.0f),
                       float4(0.0f, 0.0f, 0.0f, 0.0f)};
};
static_assert(sizeof(affineX) == 64, "affine transform is four columns");

inline xform XformIdentity() { return xform(); }

// Parent P composed with child C (C in P's frame): the result is in P's parent frame.
inline xform mul(const xform& p, const xform& c)
{
    return xform(p.t + rotate(p.q, c.t * p.s), qmul(p.q, c.q), p.s * c.s);
}

// 1/s per component, components below 1e-9 in magnitude giving 1 instead of a division by 0.
inline float4 SafeReciprocal(const float4& s)
{
    float4 r;
    for (int i = 0; i < 4; ++i)
        r[i] = std::fabs(s[i]) < 1e-9f ? 1.0f : 1.0f / s[i];
    return r;
}

// The child's transform relative to P, both given in the same frame.
inline xform invmul(const xform& p, const xform& c)
{
    const float4 r = SafeReciprocal(p.s);
    const float4 pq = conj(p.q);
    return xform(rotate(pq, c.t - p.t) * r, qmul(pq, c.q), c.s * r);
}

// The inverse of x as a rigid transform (scale ignored): rotate(q⁻¹, −t), q⁻¹, scale 1.
inline xform InverseRigid(const xform& x)
{
    const float4 iq = conj(x.q);
    return xform(rotate(iq, -x.t), iq, float4(1.0f, 1.0f, 1.0f, 1.0f));
}
// a ∘ b without scale: translation a.t + rotate(a.q, b.t), rotation a.q ⊗ b.q, scale 1.
inline xform MulRigid(const xform& a, const xform& b)
{
    return xform(a.t + rotate(a.q, b.t), qmul(a.q, b.q), float4(1.0f, 1.0f, 1.0f, 1.0f));
}
// b expressed relative to a without scale: a⁻¹ ∘ b.
inline xform InvMulRigid(const xform& a, const xform& b)
{
    const float4 iq = conj(a.q);
    return xform(rotate(iq, b.t - a.t), qmul(iq, b.q), float4(1.0f, 1.0f, 1.0f, 1.0f));
}

// The rotation matrix columns of the unit quaternion q.
inline void QuaternionToColumns(const float4& q, float4& c0, float4& c1, float4& c2)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    c0 = float4(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), 0.0f);
    c1 = float4(2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x), 0.0f);
    c2 = float4(2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f);
}

inline affineX ToAffine(const xform& x)
{
    affineX a;
    QuaternionToColumns(x.q, a.m_Col[0], a.m_Col[1], a.m_Col[2]);
    a.m_Col[0] *= x.s.x;
    a.m_Col[1] *= x.s.y;
    a.m_Col[2] *= x.s.z;
    a.m_Col[3] = xyz0(x.t);
    return a;
}
// The 3 x 3 part of a applied to v (its fourth lane ignored).
inline float4 Mul3x3(const affineX& a, const float4& v)
{
    return xyz0(a.m_Col[0] * v.x + a.m_Col[1] * v.y + a.m_Col[2] * v.z);
}
} // namespace vudarav
