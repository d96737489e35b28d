// Vertex welding through a small spatial hash: a point closer than the tolerance to a vertex
// already welded becomes that vertex. Carving uses two of them with different grids: the
// dynamic mesh's (2048 buckets) and the hull and detail clippers' (64 buckets). Plain data
// over a caller-owned vertex array; one thread at a time.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector.h"

#include <cmath>
#include <cstdint>

// floor(v) as a cell coordinate; NaN gives 0 and huge values are held to +-2^30, so that no
// conversion is out of range (tile data may hold any float).
inline int32_t NavWeldCell(float v)
{
    const float f = std::floor(v);
    if (!(f > -1073741824.0f))
        return f != f ? 0 : -1073741824;
    return f < 1073741824.0f ? int32_t(f) : 1073741824;
}

// kMulX/Y/Z and kBuckets (a power of two) give the bucket of cell (x, y, z):
// (kMulX x + kMulY y + kMulZ z) & (kBuckets - 1), in wrapping 32-bit arithmetic.
template<int kBuckets, uint32_t kMulX, uint32_t kMulY, uint32_t kMulZ>
class NavVertexWelder
{
    static_assert((kBuckets & (kBuckets - 1)) == 0, "bucket count must be a power of two");

public:
    NavVertexWelder() : m_Next(kMemAI) {}
    NavVertexWelder(dynamic_array<Vector3f>* vertices, float tolerance) : m_Next(kMemAI) { Reset(vertices, tolerance); }

    // Starts over on a vertex array (its current vertices are not linked).
    void Reset(dynamic_array<Vector3f>* vertices, float tolerance)
    {
        m_Vertices = vertices;
        m_Tolerance = tolerance;
        m_Cell = tolerance * 10.0f;
        m_Next.clear();
        for (int32_t& b : m_Buckets)
            b = -1;
    }

    // Appends the point unconditionally and links it; returns its index.
    int32_t Add(const Vector3f& p)
    {
        const int32_t index = int32_t(m_Vertices->size());
        m_Vertices->push_back(p);
        Link(index);
        return index;
    }

    // The nearest vertex closer than the tolerance, else -1.
    int32_t Find(const Vector3f& p) const
    {
        const float t = m_Tolerance;
        const int32_t x0 = CellOf(p.x - t), x1 = CellOf(p.x + t);
        const int32_t y0 = CellOf(p.y - t), y1 = CellOf(p.y + t);
        const int32_t z0 = CellOf(p.z - t), z1 = CellOf(p.z + t);
        int32_t best = -1;
        float bestDist = t * t;
        for (int32_t z = z0; z <= z1; ++z)
            for (int32_t y = y0; y <= y1; ++y)
                for (int32_t x = x0; x <= x1; ++x)
                    for (int32_t i = m_Buckets[Bucket(x, y, z)]; i != -1; i = m_Next[i])
                    {
                        const float d = SqrMagnitude((*m_Vertices)[i] - p);
                        if (d < bestDist)
                        {
                            bestDist = d;
                            best = i;
                        }
                    }
        return best;
    }

    int32_t Weld(const Vector3f& p)
    {
        const int32_t found = Find(p);
        return found != -1 ? found : Add(p);
    }

private:
    void Link(int32_t index)
    {
        const Vector3f& p = (*m_Vertices)[index];
        const uint32_t b = Bucket(CellOf(p.x), CellOf(p.y), CellOf(p.z));
        m_Next.push_back(m_Buckets[b]);
        m_Buckets[b] = index;
    }
    int32_t CellOf(float v) const { return NavWeldCell(v / m_Cell); }
    static uint32_t Bucket(int32_t x, int32_t y, int32_t z)
    {
        return (kMulX * uint32_t(x) + kMulY * uint32_t(y) + kMulZ * uint32_t(z)) & uint32_t(kBuckets - 1);
    }

    dynamic_array<Vector3f>* m_Vertices = nullptr;
    float m_Tolerance = 0.0f;
    float m_Cell = 0.0f;
    dynamic_array<int32_t> m_Next;
    int32_t m_Buckets[kBuckets];
};

// The hull and detail clippers' welder.
typedef NavVertexWelder<64, 3, 1, 31> VertexWelder;
