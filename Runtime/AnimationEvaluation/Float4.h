// The four-lane value type of the animation library and its arithmetic: float4 (x, y, z, w,
// 16-byte aligned) with component-wise operators written once over the compiler's vector
// extension (SSE on x86, NEON on arm64), quaternion products and rotation, normalisation,
// and the polynomial sine, cosine and arc tangent the evaluation uses instead of library
// calls. Pure functions; any thread.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace vudarav
{
typedef float float4v __attribute__((vector_size(16)));

struct alignas(16) float4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    float4() = default;
    constexpr float4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    explicit constexpr float4(float all) : x(all), y(all), z(all), w(all) {}

    float operator[](int i) const { return (&x)[i]; }
    float& operator[](int i) { return (&x)[i]; }
};
static_assert(sizeof(float4) == 16 && alignof(float4) == 16, "float4 is one 16-byte lane set");

// Positions, scales, sign vectors and limits: a float4 whose fourth lane is not serialized.
typedef float4 float3;

inline float4v Lanes(const float4& a) { return std::bit_cast<float4v>(a); }
inline float4 FromLanes(float4v v) { return std::bit_cast<float4>(v); }

inline float4 operator+(const float4& a, const float4& b) { return FromLanes(Lanes(a) + Lanes(b)); }
inline float4 operator-(const float4& a, const float4& b) { return FromLanes(Lanes(a) - Lanes(b)); }
inline float4 operator*(const float4& a, const float4& b) { return FromLanes(Lanes(a) * Lanes(b)); }
inline float4 operator/(const float4& a, const float4& b) { return FromLanes(Lanes(a) / Lanes(b)); }
inline float4 operator*(const float4& a, float s) { return FromLanes(Lanes(a) * s); }
inline float4 operator*(float s, const float4& a) { return FromLanes(Lanes(a) * s); }
inline float4 operator-(const float4& a) { return FromLanes(-Lanes(a)); }
inline float4& operator+=(float4& a, const float4& b) { return a = a + b; }
inline float4& operator-=(float4& a, const float4& b) { return a = a - b; }
inline float4& operator*=(float4& a, const float4& b) { return a = a * b; }
inline float4& operator*=(float4& a, float s) { return a = a * s; }

inline bool operator==(const float4& a, const float4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
inline bool operator!=(const float4& a, const float4& b) { return !(a == b); }

// The xyz part with a zero fourth lane.
inline float4 xyz0(const float4& a) { return float4(a.x, a.y, a.z, 0.0f); }

inline float dot(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float dot3(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float4 cross(const float4& a, const float4& b)
{
    return float4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
inline float length3(const float4& a) { return std::sqrt(dot3(a, a)); }
inline float4 abs4(const float4& a) { return float4(std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(a.w)); }
inline float4 min4(const float4& a, const float4& b)
{
    return float4(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z), std::fmin(a.w, b.w));
}
inline float4 max4(const float4& a, const float4& b)
{
    return float4(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z), std::fmax(a.w, b.w));
}

// Whether the sign bit of v is set: -0 counts as negative, which is what the hemisphere tests
// of the blending code rely on.
inline bool SignBit(float v) { return std::signbit(v); }
// q, or -q when the sign bit of the dot product with the reference is set.
inline float4 AlignedToHemisphere(const float4& q, const float4& reference)
{
    return SignBit(dot(q, reference)) ? -q : q;
}

// --- Quaternions (x, y, z, w), Hamilton products -------------------------------------

inline float4 QuaternionIdentity() { return float4(0.0f, 0.0f, 0.0f, 1.0f); }
inline float4 conj(const float4& q) { return float4(-q.x, -q.y, -q.z, q.w); }
// a ⊗ b: b applied first.
inline float4 qmul(const float4& a, const float4& b)
{
    return float4(a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y),
                  a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
                  a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x),
                  a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z));
}
// rotate(q, v) = v + 2w(u × v) + 2u × (u × v) for the unit quaternion q = (u, w).
inline float4 rotate(const float4& q, const float4& v)
{
    const float4 u(q.x, q.y, q.z, 0.0f);
    const float4 uv = cross(u, v);
    const float4 r = xyz0(v) + uv * (2.0f * q.w) + cross(u, uv) * 2.0f;
    return r;
}

// q scaled to unit length; a quaternion of squared length 0 stays as it is.
inline float4 normalize(const float4& q)
{
    const float d = dot(q, q);
    return d > 0.0f ? q * (1.0f / std::sqrt(d)) : q;
}
// As normalize, but squared lengths not above 1e-30 give the identity.
inline float4 NormalizeSafe(const float4& q)
{
    const float d = dot(q, q);
    return d > 1e-30f ? q * (1.0f / std::sqrt(d)) : QuaternionIdentity();
}
inline float4 normalize3(const float4& v)
{
    const float d = dot3(v, v);
    return d > 0.0f ? xyz0(v) * (1.0f / std::sqrt(d)) : xyz0(v);
}
// The rotation of q by the fraction w: vector part times w, normalised.
inline float4 WeightedRotation(const float4& q, float w)
{
    return normalize(float4(q.x * w, q.y * w, q.z * w, q.w));
}
// The shortest-arc rotation that turns direction a onto direction b (neither need be unit).
inline float4 QuaternionFromTo(const float4& a, const float4& b)
{
    const float4 c = cross(a, b);
    return normalize(float4(c.x, c.y, c.z, dot3(a, b) + std::sqrt(dot3(a, a) * dot3(b, b))));
}
// tan(q): the vector part over w, a w within 1e-6 of 0 (either side) counting as 1e-6.
inline float4 QuaternionTangent(const float4& q)
{
    const float w = std::fabs(q.w) < 1e-6f ? 1e-6f : q.w;
    return float4(q.x / w, q.y / w, q.z / w, 0.0f);
}
// The unit quaternion made from a tangent vector: normalise(v.x, v.y, v.z, 1).
inline float4 QuaternionFromTangent(const float4& v) { return normalize(float4(v.x, v.y, v.z, 1.0f)); }

// --- Polynomial functions --------------------------------------------------------------

// sin(2πy) for y in [-0.25, 0.25].
inline float SinTurnPolynomial(float y)
{
    const float y2 = y * y;
    return y * (6.283185f + y2 * (-41.34166f + y2 * (81.60182f + y2 * (-76.56862f + y2 * 39.657032f))));
}
// Sine and cosine of angles in radians without library calls, four lanes at once.
inline void SinCos(const float4& angle, float4& s, float4& c)
{
    for (int i = 0; i < 4; ++i)
    {
        const float x = angle[i] * 0.15915494f; // turns
        const float xs = x - 0.25f;
        c[i] = SinTurnPolynomial(0.25f - std::fabs(x - std::nearbyint(x)));
        s[i] = SinTurnPolynomial(0.25f - std::fabs(xs - std::nearbyint(xs)));
    }
}
inline void SinCos(float angle, float& s, float& c)
{
    float4 s4, c4;
    SinCos(float4(angle), s4, c4);
    s = s4.x;
    c = c4.x;
}
// atan(t): odd powers up to the 15th on [0, 1], within 2e-7 of the exact value there; above 1
// through atan(t) = π/2 - atan(1/t).
inline float AtanPolynomial(float t)
{
    const bool negative = t < 0.0f;
    const float a = std::fabs(t);
    const bool inverted = a > 1.0f;
    const float x = inverted ? 1.0f / a : a;
    const float x2 = x * x;
    float r = x * (0.999999344f +
                   x2 * (-0.333298594f +
                         x2 * (0.199465632f + x2 * (-0.139086127f + x2 * (0.0964214355f + x2 * (-0.0559114739f + x2 * (0.0218623038f + x2 * -0.00405437173f)))))));
    if (inverted)
        r = 1.5707964f - r;
    return negative ? -r : r;
}
inline float Atan2Polynomial(float y, float x)
{
    if (x == 0.0f)
        return y > 0.0f ? 1.5707964f : (y < 0.0f ? -1.5707964f : 0.0f);
    const float r = AtanPolynomial(y / x);
    if (x > 0.0f)
        return r;
    return y >= 0.0f ? r + 3.1415927f : r - 3.1415927f;
}
// log2(x) for a positive normal x: the float's exponent plus a polynomial of its mantissa,
// within 4e-7; exactly 0 at 1.
inline float Log2Fast(float x)
{
    uint32_t bits = std::bit_cast<uint32_t>(x);
    const float exponent = static_cast<float>(static_cast<int32_t>((bits >> 23) & 0xffu) - 127);
    bits = (bits & 0x007fffffu) | 0x3f800000u;
    const float t = std::bit_cast<float>(bits) - 1.0f;
    return exponent +
           t * (1.4426678f + t * (-0.720584924f + t * (0.473549847f + t * (-0.325891189f + t * (0.194277795f + t * (-0.079545264f + t * 0.0155262403f))))));
}
// 2^x: the whole part in the exponent, a polynomial for the fraction (relative error below
// 1e-8 before rounding); 0 below -126, where the result would no longer be a normal float.
inline float Exp2Fast(float x)
{
    if (!(x >= -126.0f))
        return 0.0f;
    if (x > 127.0f)
        x = 127.0f;
    const float whole = std::floor(x);
    const float f = x - whole;
    const float scale = std::bit_cast<float>(static_cast<uint32_t>(static_cast<int32_t>(whole) + 127) << 23);
    return scale * (1.0f + f * (0.693146925f + f * (0.240230549f + f * (0.0554802245f + f * (0.00968497148f + f * (0.00123843339f + f * 0.000218891624f))))));
}
// acos(x) for x in [-1, 1] from the arc tangent polynomial.
inline float AcosPolynomial(float x)
{
    if (x >= 1.0f)
        return 0.0f;
    if (x <= -1.0f)
        return 3.1415927f;
    return 2.0f * AtanPolynomial(std::sqrt((1.0f - x) / (1.0f + x)));
}
// The magnitude wrapped into [-π, π] keeping the sign: (|θ| + π) minus whole turns, minus π.
inline float WrapAngle(float angle)
{
    const float pi = 3.1415927f;
    const float turn = 6.2831855f;
    const float m = std::fabs(angle) + pi;
    const float wrapped = m - std::floor(m / turn) * turn - pi;
    return angle < 0.0f ? -wrapped : wrapped;
}
// tan(half angle) through the polynomial sine and cosine, the half angle clamped to ±1.5707954.
inline float HalfAngleTangent(float angle)
{
    float h = WrapAngle(angle) * 0.5f;
    if (h > 1.5707954f)
        h = 1.5707954f;
    else if (h < -1.5707954f)
        h = -1.5707954f;
    float s, c;
    SinCos(h, s, c);
    return s / c;
}
} // namespace vudarav
