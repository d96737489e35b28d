// The 2D physics library's small value types: vectors, rotations, transforms, sweeps, boxes,
// mass data and the 2x2 / 3x3 matrices with the solves the joints use. Plain trivially
// copyable structs and pure inline functions, 32-bit floats throughout; safe on any thread.
// A vector shorter than b2::kEpsilon is never normalised: it is left as it is.
#pragma once

#include <cmath>
#include <cstdint>

namespace b2
{
// Smallest length the library normalises, and the base of several tolerances.
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kPi = 3.14159265359f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kInverseTwoPi = 0.15915494f;
constexpr float kMaxFloat = 3.4028235e38f;
}

struct b2Vec2
{
    float x, y;

    b2Vec2() = default;
    constexpr b2Vec2(float inX, float inY) : x(inX), y(inY) {}

    void SetZero() { x = 0.0f; y = 0.0f; }
    void Set(float inX, float inY) { x = inX; y = inY; }

    b2Vec2 operator-() const { return b2Vec2(-x, -y); }
    void operator+=(const b2Vec2& v) { x += v.x; y += v.y; }
    void operator-=(const b2Vec2& v) { x -= v.x; y -= v.y; }
    void operator*=(float s) { x *= s; y *= s; }

    float Length() const { return std::sqrt(x * x + y * y); }
    float LengthSquared() const { return x * x + y * y; }

    // Makes the vector a unit vector and returns its old length; a vector shorter than
    // kEpsilon is left unchanged and 0 is returned.
    float Normalize()
    {
        const float length = Length();
        if (length < b2::kEpsilon)
            return 0.0f;
        const float inverse = 1.0f / length;
        x *= inverse;
        y *= inverse;
        return length;
    }

    bool IsValid() const { return std::isfinite(x) && std::isfinite(y); }
    // The vector turned a quarter turn counter-clockwise.
    b2Vec2 Skew() const { return b2Vec2(-y, x); }
};

struct b2Vec3
{
    float x, y, z;

    b2Vec3() = default;
    constexpr b2Vec3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    void SetZero() { x = 0.0f; y = 0.0f; z = 0.0f; }
    b2Vec3 operator-() const { return b2Vec3(-x, -y, -z); }
    void operator+=(const b2Vec3& v) { x += v.x; y += v.y; z += v.z; }
    void operator-=(const b2Vec3& v) { x -= v.x; y -= v.y; z -= v.z; }
    void operator*=(float s) { x *= s; y *= s; z *= s; }
};

inline b2Vec2 operator+(const b2Vec2& a, const b2Vec2& b) { return b2Vec2(a.x + b.x, a.y + b.y); }
inline b2Vec2 operator-(const b2Vec2& a, const b2Vec2& b) { return b2Vec2(a.x - b.x, a.y - b.y); }
inline b2Vec2 operator*(float s, const b2Vec2& a) { return b2Vec2(s * a.x, s * a.y); }
inline bool operator==(const b2Vec2& a, const b2Vec2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const b2Vec2& a, const b2Vec2& b) { return !(a == b); }
inline b2Vec3 operator+(const b2Vec3& a, const b2Vec3& b) { return b2Vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline b2Vec3 operator-(const b2Vec3& a, const b2Vec3& b) { return b2Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline b2Vec3 operator*(float s, const b2Vec3& a) { return b2Vec3(s * a.x, s * a.y, s * a.z); }

inline float b2Dot(const b2Vec2& a, const b2Vec2& b) { return a.x * b.x + a.y * b.y; }
inline float b2Cross(const b2Vec2& a, const b2Vec2& b) { return a.x * b.y - a.y * b.x; }
// s x v for a scalar s standing for (0, 0, s).
inline b2Vec2 b2Cross(float s, const b2Vec2& a) { return b2Vec2(-s * a.y, s * a.x); }
inline b2Vec2 b2Cross(const b2Vec2& a, float s) { return b2Vec2(s * a.y, -s * a.x); }
inline float b2Dot(const b2Vec3& a, const b2Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline b2Vec3 b2Cross(const b2Vec3& a, const b2Vec3& b)
{
    return b2Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline float b2DistanceSquared(const b2Vec2& a, const b2Vec2& b) { return (b - a).LengthSquared(); }
inline float b2Distance(const b2Vec2& a, const b2Vec2& b) { return (b - a).Length(); }

template<typename T>
inline T b2Min(T a, T b) { return a < b ? a : b; }
template<typename T>
inline T b2Max(T a, T b) { return a > b ? a : b; }
template<typename T>
inline T b2Clamp(T a, T low, T high) { return b2Max(low, b2Min(a, high)); }
template<typename T>
inline T b2Abs(T a) { return a > T(0) ? a : -a; }
template<typename T>
inline void b2Swap(T& a, T& b) { T t = a; a = b; b = t; }

inline b2Vec2 b2Min(const b2Vec2& a, const b2Vec2& b) { return b2Vec2(b2Min(a.x, b.x), b2Min(a.y, b.y)); }
inline b2Vec2 b2Max(const b2Vec2& a, const b2Vec2& b) { return b2Vec2(b2Max(a.x, b.x), b2Max(a.y, b.y)); }
inline b2Vec2 b2Abs(const b2Vec2& a) { return b2Vec2(b2Abs(a.x), b2Abs(a.y)); }

// The unit vector of v, or v itself when it is shorter than kEpsilon.
inline b2Vec2 b2Normalized(b2Vec2 v)
{
    v.Normalize();
    return v;
}

// A rotation kept as its sine and cosine.
struct b2Rot
{
    float s, c;

    b2Rot() = default;
    explicit b2Rot(float angle) : s(std::sin(angle)), c(std::cos(angle)) {}

    void Set(float angle)
    {
        s = std::sin(angle);
        c = std::cos(angle);
    }
    void SetIdentity() { s = 0.0f; c = 1.0f; }
    float GetAngle() const { return std::atan2(s, c); }
    b2Vec2 GetXAxis() const { return b2Vec2(c, s); }
    b2Vec2 GetYAxis() const { return b2Vec2(-s, c); }
};

inline b2Vec2 b2Mul(const b2Rot& q, const b2Vec2& v) { return b2Vec2(q.c * v.x - q.s * v.y, q.s * v.x + q.c * v.y); }
inline b2Vec2 b2MulT(const b2Rot& q, const b2Vec2& v) { return b2Vec2(q.c * v.x + q.s * v.y, -q.s * v.x + q.c * v.y); }
// q * r and the inverse of q times r.
inline b2Rot b2Mul(const b2Rot& q, const b2Rot& r)
{
    b2Rot out;
    out.s = q.s * r.c + q.c * r.s;
    out.c = q.c * r.c - q.s * r.s;
    return out;
}
inline b2Rot b2MulT(const b2Rot& q, const b2Rot& r)
{
    b2Rot out;
    out.s = q.c * r.s - q.s * r.c;
    out.c = q.c * r.c + q.s * r.s;
    return out;
}

// A rigid placement: p + q * v.
struct b2Transform
{
    b2Vec2 p;
    b2Rot q;

    b2Transform() = default;
    b2Transform(const b2Vec2& position, const b2Rot& rotation) : p(position), q(rotation) {}

    void SetIdentity()
    {
        p.SetZero();
        q.SetIdentity();
    }
    void Set(const b2Vec2& position, float angle)
    {
        p = position;
        q.Set(angle);
    }
};

inline b2Vec2 b2Mul(const b2Transform& t, const b2Vec2& v) { return t.p + b2Mul(t.q, v); }
inline b2Vec2 b2MulT(const b2Transform& t, const b2Vec2& v) { return b2MulT(t.q, v - t.p); }
// The transform of B's frame seen from A's frame: A^-1 * B.
inline b2Transform b2MulT(const b2Transform& a, const b2Transform& b)
{
    return b2Transform(b2MulT(a.q, b.p - a.p), b2MulT(a.q, b.q));
}

// A body's motion over one step, for continuous collision: the centre of mass and the angle
// at the start (c0, a0) and at the end (c, a), and the fraction of the step already covered.
struct b2Sweep
{
    b2Vec2 localCenter;
    b2Vec2 c0, c;
    float a0, a;
    float alpha0;

    // The body-origin transform at fraction beta of the step.
    void GetTransform(b2Transform* xf, float beta) const
    {
        xf->p = (1.0f - beta) * c0 + beta * c;
        const float angle = (1.0f - beta) * a0 + beta * a;
        xf->q.Set(angle);
        xf->p -= b2Mul(xf->q, localCenter);
    }

    // Moves the start of the sweep forward to fraction alpha (alpha0 <= alpha < 1).
    void Advance(float alpha)
    {
        const float beta = (alpha - alpha0) / (1.0f - alpha0);
        c0 += beta * (c - c0);
        a0 += beta * (a - a0);
        alpha0 = alpha;
    }

    // Brings a0 into [0, 2pi) and moves a by the same whole turns.
    void Normalize()
    {
        const float d = b2::kTwoPi * std::floor(a0 * b2::kInverseTwoPi);
        a0 -= d;
        a -= d;
    }
};

struct b2AABB
{
    b2Vec2 lowerBound;
    b2Vec2 upperBound;

    b2Vec2 GetCenter() const { return 0.5f * (lowerBound + upperBound); }
    b2Vec2 GetExtents() const { return 0.5f * (upperBound - lowerBound); }
    // The box's perimeter, the cost measure of the dynamic tree.
    float GetPerimeter() const
    {
        return 2.0f * ((upperBound.x - lowerBound.x) + (upperBound.y - lowerBound.y));
    }
    void Combine(const b2AABB& box)
    {
        lowerBound = b2Min(lowerBound, box.lowerBound);
        upperBound = b2Max(upperBound, box.upperBound);
    }
    void Combine(const b2AABB& a, const b2AABB& b)
    {
        lowerBound = b2Min(a.lowerBound, b.lowerBound);
        upperBound = b2Max(a.upperBound, b.upperBound);
    }
    bool Contains(const b2AABB& box) const
    {
        return lowerBound.x <= box.lowerBound.x && lowerBound.y <= box.lowerBound.y
            && box.upperBound.x <= upperBound.x && box.upperBound.y <= upperBound.y;
    }
};

// Boxes overlap unless one lies strictly beyond the other on some axis: touching boxes overlap.
inline bool b2TestOverlap(const b2AABB& a, const b2AABB& b)
{
    if (b.lowerBound.x - a.upperBound.x > 0.0f || b.lowerBound.y - a.upperBound.y > 0.0f)
        return false;
    if (a.lowerBound.x - b.upperBound.x > 0.0f || a.lowerBound.y - b.upperBound.y > 0.0f)
        return false;
    return true;
}

// Mass properties of a shape: I is the rotational inertia about the shape origin.
struct b2MassData
{
    float mass;
    b2Vec2 center;
    float I;
    float area;
};

// 2x2 matrix by columns.
struct b2Mat22
{
    b2Vec2 ex, ey;

    b2Mat22() = default;
    b2Mat22(const b2Vec2& c1, const b2Vec2& c2) : ex(c1), ey(c2) {}

    void SetZero()
    {
        ex.SetZero();
        ey.SetZero();
    }

    // The inverse; a singular matrix gives the zero matrix.
    b2Mat22 GetInverse() const
    {
        const float a = ex.x, b = ey.x, c = ex.y, d = ey.y;
        float det = a * d - b * c;
        if (det != 0.0f)
            det = 1.0f / det;
        return b2Mat22(b2Vec2(det * d, -det * c), b2Vec2(-det * b, det * a));
    }

    // Solves A x = b; a singular matrix gives the zero vector.
    b2Vec2 Solve(const b2Vec2& b) const
    {
        const float a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
        float det = a11 * a22 - a12 * a21;
        if (det != 0.0f)
            det = 1.0f / det;
        return b2Vec2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
    }
};

inline b2Vec2 b2Mul(const b2Mat22& m, const b2Vec2& v) { return b2Vec2(m.ex.x * v.x + m.ey.x * v.y, m.ex.y * v.x + m.ey.y * v.y); }

// 3x3 matrix by columns, with the solves of the joint solvers. Every solve treats a zero
// determinant as an inverse determinant of 0, so a singular system gives a zero result.
struct b2Mat33
{
    b2Vec3 ex, ey, ez;

    b2Mat33() = default;
    b2Mat33(const b2Vec3& c1, const b2Vec3& c2, const b2Vec3& c3) : ex(c1), ey(c2), ez(c3) {}

    void SetZero()
    {
        ex.SetZero();
        ey.SetZero();
        ez.SetZero();
    }

    b2Vec3 Solve33(const b2Vec3& b) const;
    // Solves the upper-left 2x2 block.
    b2Vec2 Solve22(const b2Vec2& b) const;
    // The inverse of the upper-left 2x2 block in a 3x3 whose third row and column are zero.
    void GetInverse22(b2Mat33* out) const;
    // The inverse of a symmetric matrix, written symmetric.
    void GetSymInverse33(b2Mat33* out) const;
};

inline b2Vec3 b2Mul(const b2Mat33& m, const b2Vec3& v) { return v.x * m.ex + v.y * m.ey + v.z * m.ez; }
// The upper-left 2x2 block times v.
inline b2Vec2 b2Mul22(const b2Mat33& m, const b2Vec2& v)
{
    return b2Vec2(m.ex.x * v.x + m.ey.x * v.y, m.ex.y * v.x + m.ey.y * v.y);
}

inline b2Vec3 b2Mat33::Solve33(const b2Vec3& b) const
{
    float det = b2Dot(ex, b2Cross(ey, ez));
    if (det != 0.0f)
        det = 1.0f / det;
    return b2Vec3(det * b2Dot(b, b2Cross(ey, ez)), det * b2Dot(ex, b2Cross(b, ez)), det * b2Dot(ex, b2Cross(ey, b)));
}

inline b2Vec2 b2Mat33::Solve22(const b2Vec2& b) const
{
    const float a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
    float det = a11 * a22 - a12 * a21;
    if (det != 0.0f)
        det = 1.0f / det;
    return b2Vec2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
}

inline void b2Mat33::GetInverse22(b2Mat33* out) const
{
    const float a = ex.x, b = ey.x, c = ex.y, d = ey.y;
    float det = a * d - b * c;
    if (det != 0.0f)
        det = 1.0f / det;
    out->ex = b2Vec3(det * d, -det * c, 0.0f);
    out->ey = b2Vec3(-det * b, det * a, 0.0f);
    out->ez = b2Vec3(0.0f, 0.0f, 0.0f);
}

inline void b2Mat33::GetSymInverse33(b2Mat33* out) const
{
    float det = b2Dot(ex, b2Cross(ey, ez));
    if (det != 0.0f)
        det = 1.0f / det;
    const float a11 = ex.x, a12 = ey.x, a13 = ez.x;
    const float a22 = ey.y, a23 = ez.y;
    const float a33 = ez.z;
    out->ex.x = det * (a22 * a33 - a23 * a23);
    out->ex.y = det * (a13 * a23 - a12 * a33);
    out->ex.z = det * (a12 * a23 - a13 * a22);
    out->ey.x = out->ex.y;
    out->ey.y = det * (a11 * a33 - a13 * a13);
    out->ey.z = det * (a13 * a12 - a11 * a23);
    out->ez.x = out->ex.z;
    out->ez.y = out->ey.z;
    out->ez.z = det * (a11 * a22 - a12 * a12);
}
