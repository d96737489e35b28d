// Distance and time of impact between convex shapes of the 2D physics library: the closest
// points of two point sets with radii (an iterative simplex search with a warm-start cache),
// the overlap test that decides sensor contacts, and the earliest fraction of a step at which
// two moving shapes come within the target distance (conservative advancement along
// separating axes). Pure functions; safe on any thread.
#pragma once

#include "Runtime/Physics2D/Library/b2Shape.h"

// A convex point set with a radius, made from a shape child.
struct b2DistanceProxy
{
    b2DistanceProxy() : m_buffer{b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f)}, m_vertices(nullptr), m_count(0), m_radius(0.0f) {}
    // A copy of a proxy that holds its points in its own buffer points at its own buffer.
    b2DistanceProxy(const b2DistanceProxy& other) { *this = other; }
    b2DistanceProxy& operator=(const b2DistanceProxy& other)
    {
        m_buffer[0] = other.m_buffer[0];
        m_buffer[1] = other.m_buffer[1];
        m_vertices = other.m_vertices == other.m_buffer ? m_buffer : other.m_vertices;
        m_count = other.m_count;
        m_radius = other.m_radius;
        return *this;
    }

    // Segments (edges, capsules, chain children) are copied into the proxy's own buffer; any
    // other shape kind leaves the proxy untouched.
    void Set(const b2Shape* shape, int32_t index);

    // The index of the vertex farthest along d (the first of equal values).
    int32_t GetSupport(const b2Vec2& d) const
    {
        int32_t bestIndex = 0;
        float bestValue = b2Dot(m_vertices[0], d);
        for (int32_t i = 1; i < m_count; ++i)
        {
            const float value = b2Dot(m_vertices[i], d);
            if (value > bestValue)
            {
                bestIndex = i;
                bestValue = value;
            }
        }
        return bestIndex;
    }
    const b2Vec2& GetVertex(int32_t index) const { return m_vertices[index]; }
    // Two points copied into the proxy's own buffer.
    void SetSegment(const b2Vec2& a, const b2Vec2& b, float radius);

    b2Vec2 m_buffer[2];
    const b2Vec2* m_vertices;
    int32_t m_count;
    float m_radius;
};

// The simplex of the last distance call, to warm-start the next one.
struct b2SimplexCache
{
    float metric; // segment length for two vertices, signed area for three
    uint16_t count;
    uint8_t indexA[3];
    uint8_t indexB[3];
};

struct b2DistanceInput
{
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Transform transformA;
    b2Transform transformB;
    bool useRadii;
};

struct b2DistanceOutput
{
    b2Vec2 pointA; // world
    b2Vec2 pointB;
    float distance;
    int32_t iterations;
};

void b2Distance(b2DistanceOutput* output, b2SimplexCache* cache, const b2DistanceInput* input);

// Whether two shape children overlap (their distance with radii is below 10 epsilon).
bool b2TestOverlap(const b2Shape* shapeA, int32_t indexA, const b2Shape* shapeB, int32_t indexB, const b2Transform& xfA, const b2Transform& xfB);

struct b2TOIInput
{
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Sweep sweepA;
    b2Sweep sweepB;
    float tMax;
};

struct b2TOIOutput
{
    enum State : int32_t
    {
        e_unknown = 0,
        e_failed = 1,
        e_overlapped = 2,
        e_touching = 3,
        e_separated = 4
    };

    State state;
    float t;
};

void b2TimeOfImpact(b2TOIOutput* output, const b2TOIInput* input);
