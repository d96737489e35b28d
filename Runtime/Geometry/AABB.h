// Bounding volumes: AABB (centre and half extent) and MinMaxAABB (minimum and maximum corner),
// planes (n . p + d >= 0 is inside) and spheres. Plain values, safe on any thread.
#pragma once

#include "Runtime/Math/Vector.h"

#include <algorithm>
#include <limits>

struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Serialized as "m_Center", "m_Extent".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
};

struct MinMaxAABB
{
    Vector3f m_Min;
    Vector3f m_Max;

    // The empty box: (+inf)-(-inf), so that the first Encapsulate sets both corners.
    MinMaxAABB() { Init(); }
    MinMaxAABB(const Vector3f& minimum, const Vector3f& maximum) : m_Min(minimum), m_Max(maximum) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    void Init()
    {
        const float inf = std::numeric_limits<float>::infinity();
        m_Min = Vector3f(inf, inf, inf);
        m_Max = Vector3f(-inf, -inf, -inf);
    }
    void Encapsulate(const Vector3f& p)
    {
        m_Min = Vector3f(std::min(m_Min.x, p.x), std::min(m_Min.y, p.y), std::min(m_Min.z, p.z));
        m_Max = Vector3f(std::max(m_Max.x, p.x), std::max(m_Max.y, p.y), std::max(m_Max.z, p.z));
    }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
    AABB ToAABB() const { return AABB(GetCenter(), GetExtent()); }
};

struct Plane
{
    Vector3f normal;
    float distance;

    Plane() = default;
    constexpr Plane(const Vector3f& n, float d) : normal(n), distance(d) {}
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};

struct Sphere
{
    Vector3f center;
    float radius;

    Sphere() = default;
    constexpr Sphere(const Vector3f& c, float r) : center(c), radius(r) {}
};

struct Ray
{
    Vector3f origin;
    Vector3f direction; // not required to be unit length

    Ray() = default;
    constexpr Ray(const Vector3f& o, const Vector3f& d) : origin(o), direction(d) {}
};

static_assert(sizeof(Plane) == 16 && sizeof(Sphere) == 16 && sizeof(AABB) == 24);

// Centre and extent (0, 0, 0).
extern const AABB AABBZero;
