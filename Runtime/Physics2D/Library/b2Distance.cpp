/*
 * Computes the closest points of two convex shapes with the GJK algorithm, and the time at which
 * two moving shapes first come within a small target distance. A shape is reduced to a proxy: core
 * vertices plus a radius around them. b2Distance refines a simplex in world space and leaves its
 * vertex indices in the cache. b2TimeOfImpact calls it at the current time, builds a separating
 * axis from that same cache, and advances the time along the axis until the target is reached. A
 * caller must set the cache's count to 0 before its first use.
 */
#include "Runtime/Physics2D/Library/b2Distance.h"

namespace
{
constexpr int32_t kMaxDistanceIterations = 20;
constexpr int32_t kMaxTOIIterations = 20;
// Running out of push-backs is not an error by itself: control returns to the outer loop, which
// measures the distance again.
constexpr int32_t kMaxPushBackIterations = 8;
constexpr int32_t kMaxRootIterations = 50;

// One pair of support vertices. The shapes' cores overlap exactly when the origin lies inside the
// hull of the w points, so the distance between them is the distance from that hull to the origin.
struct SimplexVertex
{
    b2Vec2 wA; // support point in A, world
    b2Vec2 wB; // support point in B, world
    b2Vec2 w;  // wB - wA
    float a;   // barycentric weight
    int32_t indexA;
    int32_t indexB;
};

// The simplex of Minkowski-difference points; the closest feature to the origin is kept by
// barycentric reduction over the Voronoi regions of the segment or triangle.
struct Simplex
{
    // Slots are filled from 0. A new vertex is written at v[count] before it is counted, which
    // fits because the loop in b2Distance stops once three vertices remain after solving.
    SimplexVertex v[3];
    int32_t count;

    // Starts from the vertices of an earlier call. The cache holds indices, so the positions are
    // rebuilt from the current transforms; the bodies may have moved in between, but the proxies
    // must be the same.
    void ReadCache(const b2SimplexCache* cache, const b2DistanceProxy* proxyA, const b2Transform& xfA, const b2DistanceProxy* proxyB,
        const b2Transform& xfB)
    {
        count = cache->count;
        for (int32_t i = 0; i < count; ++i)
        {
            SimplexVertex& vertex = v[i];
            vertex.indexA = cache->indexA[i];
            vertex.indexB = cache->indexB[i];
            vertex.wA = b2Mul(xfA, proxyA->GetVertex(vertex.indexA));
            vertex.wB = b2Mul(xfB, proxyB->GetVertex(vertex.indexB));
            vertex.w = vertex.wB - vertex.wA;
            // For two or three vertices the solve step sets the weights before they are used; a
            // single vertex needs none.
            vertex.a = 0.0f;
        }
        // A cache whose shape changed too much describes another feature: start again.
        if (count > 1)
        {
            // The metric is a length for two vertices and twice the signed area for three. A
            // cached length of 2 is accepted while the present one lies between 1 and 4. A single
            // vertex is kept without a check, since it is merely a starting point.
            const float metric1 = cache->metric;
            const float metric2 = GetMetric();
            if (metric2 < 0.5f * metric1 || 2.0f * metric1 < metric2 || metric2 < b2::kEpsilon)
                count = 0;
        }
        if (count == 0)
        {
            // Vertex 0 exists in a filled proxy and is as good a start as another, because the
            // support searches move on from it.
            SimplexVertex& vertex = v[0];
            vertex.indexA = 0;
            vertex.indexB = 0;
            vertex.wA = b2Mul(xfA, proxyA->GetVertex(0));
            vertex.wB = b2Mul(xfB, proxyB->GetVertex(0));
            vertex.w = vertex.wB - vertex.wA;
            vertex.a = 1.0f;
            count = 1;
        }
    }

    // Called after the simplex has been reduced, so the cache describes the closest feature.
    // Indices are narrowed to eight bits, which limits a proxy to 256 vertices.
    void WriteCache(b2SimplexCache* cache) const
    {
        cache->metric = GetMetric();
        cache->count = uint16_t(count);
        for (int32_t i = 0; i < count; ++i)
        {
            cache->indexA[i] = uint8_t(v[i].indexA);
            cache->indexB[i] = uint8_t(v[i].indexB);
        }
    }

    // Gives a direction towards the origin, not normalised, for one or two vertices. With w1 =
    // (-1, 1) and w2 = (1, 1) the cross product is -2, the second perpendicular is taken and the
    // result is (0, -2), straight down to the origin.
    b2Vec2 GetSearchDirection() const
    {
        if (count == 1)
            return -v[0].w;
        const b2Vec2 e12 = v[1].w - v[0].w;
        const float sign = b2Cross(e12, -v[0].w);
        // The perpendicular of the segment on the origin's side.
        return sign > 0.0f ? b2Cross(1.0f, e12) : b2Cross(e12, 1.0f);
    }

    // The weights that give the closest point of the w points also give the point on each shape,
    // because w is the difference of wB and wA. With three vertices the cores overlap; copying pA
    // to pB makes the distance exactly zero, which b2TimeOfImpact tests for.
    void GetWitnessPoints(b2Vec2* pA, b2Vec2* pB) const
    {
        switch (count)
        {
        case 1:
            *pA = v[0].wA;
            *pB = v[0].wB;
            break;
        case 2:
            *pA = v[0].a * v[0].wA + v[1].a * v[1].wA;
            *pB = v[0].a * v[0].wB + v[1].a * v[1].wB;
            break;
        case 3:
            *pA = v[0].a * v[0].wA + v[1].a * v[1].wA + v[2].a * v[2].wA;
            *pB = *pA;
            break;
        default:
            pA->SetZero();
            pB->SetZero();
            break;
        }
    }

    float GetMetric() const
    {
        switch (count)
        {
        case 2: return b2Distance(v[0].w, v[1].w);
        // Twice the signed area: a clockwise triangle gives a negative value, and ReadCache then
        // discards it.
        case 3: return b2Cross(v[1].w - v[0].w, v[2].w - v[0].w);
        default: return 0.0f;
        }
    }

    // Closest point of segment w1-w2 to the origin.
    void Solve2()
    {
        const b2Vec2 w1 = v[0].w;
        const b2Vec2 w2 = v[1].w;
        const b2Vec2 e12 = w2 - w1;
        const float d12_2 = -b2Dot(w1, e12);
        // The origin lies before w1, so w1 alone is closest. For w1 = (1, 1) and w2 = (3, 1),
        // d12_2 is -2.
        if (d12_2 <= 0.0f)
        {
            v[0].a = 1.0f;
            count = 1;
            return;
        }
        const float d12_1 = b2Dot(w2, e12);
        if (d12_1 <= 0.0f)
        {
            v[1].a = 1.0f;
            count = 1;
            // The survivor moves to slot 0, because the other methods read the vertices from the
            // front.
            v[0] = v[1];
            return;
        }
        // Both parts are positive here and add up to the squared length of e12, so the division is
        // defined. For w1 = (-1, 1) and w2 = (3, 1) they are 12 and 4, giving weights 0.75 and
        // 0.25 and the closest point (0, 1).
        const float inverse = 1.0f / (d12_1 + d12_2);
        v[0].a = d12_1 * inverse;
        v[1].a = d12_2 * inverse;
        count = 2;
    }

    // Closest feature of triangle w1-w2-w3 to the origin; count stays 3 when it is inside.
    void Solve3()
    {
        const b2Vec2 w1 = v[0].w;
        const b2Vec2 w2 = v[1].w;
        const b2Vec2 w3 = v[2].w;

        // For each edge, the two products are the unscaled weights of its end points. A value of
        // zero or less means the origin projects beyond the opposite end.
        const b2Vec2 e12 = w2 - w1;
        const float d12_1 = b2Dot(w2, e12);
        const float d12_2 = -b2Dot(w1, e12);
        const b2Vec2 e13 = w3 - w1;
        const float d13_1 = b2Dot(w3, e13);
        const float d13_2 = -b2Dot(w1, e13);
        const b2Vec2 e23 = w3 - w2;
        const float d23_1 = b2Dot(w3, e23);
        const float d23_2 = -b2Dot(w2, e23);

        // Multiplying by n123 makes the signs independent of the winding. A d123 value of zero or
        // less puts the origin on or outside the edge opposite to that vertex.
        const float n123 = b2Cross(e12, e13);
        const float d123_1 = n123 * b2Cross(w2, w3);
        const float d123_2 = n123 * b2Cross(w3, w1);
        const float d123_3 = n123 * b2Cross(w1, w2);

        if (d12_2 <= 0.0f && d13_2 <= 0.0f)
        {
            v[0].a = 1.0f;
            count = 1;
            return;
        }
        if (d12_1 > 0.0f && d12_2 > 0.0f && d123_3 <= 0.0f)
        {
            const float inverse = 1.0f / (d12_1 + d12_2);
            v[0].a = d12_1 * inverse;
            v[1].a = d12_2 * inverse;
            count = 2;
            return;
        }
        if (d13_1 > 0.0f && d13_2 > 0.0f && d123_2 <= 0.0f)
        {
            const float inverse = 1.0f / (d13_1 + d13_2);
            v[0].a = d13_1 * inverse;
            v[2].a = d13_2 * inverse;
            count = 2;
            // The weight was set before this copy, so it travels with the vertex. The same order
            // matters in the branches below that move a vertex.
            v[1] = v[2];
            return;
        }
        if (d12_1 <= 0.0f && d23_2 <= 0.0f)
        {
            v[1].a = 1.0f;
            count = 1;
            v[0] = v[1];
            return;
        }
        if (d13_1 <= 0.0f && d23_1 <= 0.0f)
        {
            v[2].a = 1.0f;
            count = 1;
            v[0] = v[2];
            return;
        }
        if (d23_1 > 0.0f && d23_2 > 0.0f && d123_1 <= 0.0f)
        {
            const float inverse = 1.0f / (d23_1 + d23_2);
            v[1].a = d23_1 * inverse;
            v[2].a = d23_2 * inverse;
            count = 2;
            // The third vertex replaces the dropped first one, so the edge is now stored as w3,
            // w2. The order does not matter, since each vertex carries its own weight.
            v[0] = v[2];
            return;
        }
        // No vertex or edge region took the origin, so it is inside. The three values add up to
        // n123 squared. For (-1, -1), (1, -1) and (0, 1) they are 4, 4 and 8, giving weights 0.25,
        // 0.25 and 0.5.
        const float inverse = 1.0f / (d123_1 + d123_2 + d123_3);
        v[0].a = d123_1 * inverse;
        v[1].a = d123_2 * inverse;
        v[2].a = d123_3 * inverse;
        count = 3;
    }
};

// The separation of the two proxies along one axis, as a function of time over the sweeps.
class SeparationFunction
{
public:
    // With e_points the axis is a fixed world direction between two vertices. With the face types
    // it is an edge normal in that body's frame, so it turns with the body.
    enum Type
    {
        e_points,
        e_faceA,
        e_faceB
    };

    // Picks the axis from the closest feature b2Distance has just found at t1 and returns the
    // separation there. The cache must hold one or two vertices from cores that are apart; an
    // overlap leaves no usable axis, and the caller stops before this call in that case.
    float Initialize(const b2SimplexCache* cache, const b2DistanceProxy* proxyA, const b2Sweep& sweepA, const b2DistanceProxy* proxyB,
        const b2Sweep& sweepB, float t1)
    {
        m_proxyA = proxyA;
        m_proxyB = proxyB;
        m_sweepA = sweepA;
        m_sweepB = sweepB;
        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t1);
        m_sweepB.GetTransform(&xfB, t1);

        if (cache->count == 1)
        {
            m_type = e_points;
            const b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(cache->indexA[0]));
            const b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(cache->indexB[0]));
            m_axis = pointB - pointA;
            return m_axis.Normalize();
        }
        if (cache->indexA[0] == cache->indexA[1])
        {
            // Two points on B, one on A: the axis is B's edge normal.
            m_type = e_faceB;
            const b2Vec2 localPointB1 = proxyB->GetVertex(cache->indexB[0]);
            const b2Vec2 localPointB2 = proxyB->GetVertex(cache->indexB[1]);
            m_axis = b2Normalized(b2Cross(localPointB2 - localPointB1, 1.0f));
            const b2Vec2 normal = b2Mul(xfB.q, m_axis);
            // The midpoint stands for the whole edge, since each point on it gives the same
            // distance along the normal.
            m_localPoint = 0.5f * (localPointB1 + localPointB2);
            const b2Vec2 pointB = b2Mul(xfB, m_localPoint);
            const b2Vec2 pointA = b2Mul(xfA, proxyA->GetVertex(cache->indexA[0]));
            float s = b2Dot(pointA - pointB, normal);
            // The normal's side depends on the vertex order. Flipping it makes the axis point from
            // the face to the other shape, so that positive values mean apart.
            if (s < 0.0f)
            {
                m_axis = -m_axis;
                s = -s;
            }
            return s;
        }
        // The two cached vertices of A differ, so A supplies the edge. B may have one or two
        // vertices in the cache; the first is enough, because the distance is measured to A's edge
        // line.
        m_type = e_faceA;
        const b2Vec2 localPointA1 = m_proxyA->GetVertex(cache->indexA[0]);
        const b2Vec2 localPointA2 = m_proxyA->GetVertex(cache->indexA[1]);
        m_axis = b2Normalized(b2Cross(localPointA2 - localPointA1, 1.0f));
        const b2Vec2 normal = b2Mul(xfA.q, m_axis);
        m_localPoint = 0.5f * (localPointA1 + localPointA2);
        const b2Vec2 pointA = b2Mul(xfA, m_localPoint);
        const b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(cache->indexB[0]));
        float s = b2Dot(pointB - pointA, normal);
        if (s < 0.0f)
        {
            m_axis = -m_axis;
            s = -s;
        }
        return s;
    }

    // The deepest points at time t along the axis, and their separation.
    float FindMinSeparation(int32_t* indexA, int32_t* indexB, float t) const
    {
        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t);
        m_sweepB.GetTransform(&xfB, t);
        *indexA = -1;
        *indexB = -1;
        // The side that owns the face keeps index -1, because Evaluate uses m_localPoint there and
        // does not read that index.
        switch (m_type)
        {
        case e_points:
            *indexA = m_proxyA->GetSupport(b2MulT(xfA.q, m_axis));
            *indexB = m_proxyB->GetSupport(b2MulT(xfB.q, -m_axis));
            break;
        case e_faceA:
            *indexB = m_proxyB->GetSupport(b2MulT(xfB.q, -b2Mul(xfA.q, m_axis)));
            break;
        case e_faceB:
            *indexA = m_proxyA->GetSupport(b2MulT(xfA.q, -b2Mul(xfB.q, m_axis)));
            break;
        }
        return Evaluate(*indexA, *indexB, t);
    }

    // The separation of the given points at time t.
    float Evaluate(int32_t indexA, int32_t indexB, float t) const
    {
        // The vertices stay fixed while t varies, so the result follows one pair of features over
        // time. The root search relies on this; FindMinSeparation may choose different vertices at
        // another time.
        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t);
        m_sweepB.GetTransform(&xfB, t);
        switch (m_type)
        {
        case e_points:
        {
            const b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(indexA));
            const b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(indexB));
            return b2Dot(pointB - pointA, m_axis);
        }
        case e_faceA:
        {
            const b2Vec2 normal = b2Mul(xfA.q, m_axis);
            const b2Vec2 pointA = b2Mul(xfA, m_localPoint);
            const b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(indexB));
            return b2Dot(pointB - pointA, normal);
        }
        case e_faceB:
        {
            const b2Vec2 normal = b2Mul(xfB.q, m_axis);
            const b2Vec2 pointB = b2Mul(xfB, m_localPoint);
            const b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(indexA));
            return b2Dot(pointA - pointB, normal);
        }
        }
        return 0.0f;
    }

private:
    // The proxies are referenced, not copied, and must outlive this object. The sweeps are copies.
    const b2DistanceProxy* m_proxyA = nullptr;
    const b2DistanceProxy* m_proxyB = nullptr;
    b2Sweep m_sweepA, m_sweepB;
    Type m_type = e_points;
    b2Vec2 m_localPoint = b2Vec2(0.0f, 0.0f);
    // In world space for e_points, otherwise in the frame of the body that owns the face.
    b2Vec2 m_axis = b2Vec2(0.0f, 0.0f);
};
}

// Circles and polygons are referenced in place, so the shape must outlive the proxy and keep its
// vertices. Segments are copied into the proxy's own buffer. The index matters for chains alone,
// where it selects the segment.
void b2DistanceProxy::Set(const b2Shape* shape, int32_t index)
{
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
    {
        const b2CircleShape* circle = static_cast<const b2CircleShape*>(shape);
        m_vertices = &circle->m_p;
        m_count = 1;
        m_radius = circle->m_radius;
        break;
    }
    case b2Shape::e_polygon:
    {
        const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
        m_vertices = polygon->m_vertices;
        m_count = polygon->m_count;
        m_radius = polygon->m_radius;
        break;
    }
    case b2Shape::e_edge:
    {
        const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(shape);
        SetSegment(edge->m_vertex1, edge->m_vertex2, edge->m_radius);
        break;
    }
    case b2Shape::e_capsule:
    {
        const b2CapsuleShape* capsule = static_cast<const b2CapsuleShape*>(shape);
        SetSegment(capsule->m_vertex1, capsule->m_vertex2, capsule->m_radius);
        break;
    }
    case b2Shape::e_chain:
    {
        const b2ChainShape* chain = static_cast<const b2ChainShape*>(shape);
        // The segment after the last vertex closes a loop: with four vertices, index 3 joins
        // vertex 3 to vertex 0. For an open chain the caller must stay below the last vertex.
        SetSegment(chain->m_vertices[index], chain->m_vertices[index + 1 < chain->m_count ? index + 1 : 0], chain->m_radius);
        break;
    }
    default:
        break;
    }
}

void b2DistanceProxy::SetSegment(const b2Vec2& a, const b2Vec2& b, float radius)
{
    m_buffer[0] = a;
    m_buffer[1] = b;
    m_vertices = m_buffer;
    m_count = 2;
    m_radius = radius;
}

// Repeats three steps: reduce the simplex to the part nearest the origin, search from there
// towards the origin, and add the support vertex found. It ends when the origin is enclosed, when
// the direction vanishes, when a vertex pair repeats or at the iteration limit. The cache is both
// input and output, so a later call for slightly moved shapes can start near its answer.
void b2Distance(b2DistanceOutput* output, b2SimplexCache* cache, const b2DistanceInput* input)
{
    const b2DistanceProxy* proxyA = &input->proxyA;
    const b2DistanceProxy* proxyB = &input->proxyB;
    const b2Transform& xfA = input->transformA;
    const b2Transform& xfB = input->transformB;

    Simplex simplex;
    simplex.ReadCache(cache, proxyA, xfA, proxyB, xfB);

    int32_t savedA[3], savedB[3];
    int32_t iterations = 0;
    while (iterations < kMaxDistanceIterations)
    {
        // The indices are saved before the reduction, which may drop a vertex. Comparing against
        // the reduced set would let a dropped vertex come back and the loop repeat itself.
        const int32_t savedCount = simplex.count;
        for (int32_t i = 0; i < savedCount; ++i)
        {
            savedA[i] = simplex.v[i].indexA;
            savedB[i] = simplex.v[i].indexB;
        }

        if (simplex.count == 2)
            simplex.Solve2();
        else if (simplex.count == 3)
            simplex.Solve3();
        if (simplex.count == 3)
            break; // the origin is inside

        const b2Vec2 d = simplex.GetSearchDirection();
        if (d.LengthSquared() < b2::kEpsilon * b2::kEpsilon)
            break; // the origin is on the simplex: overlap

        SimplexVertex* vertex = simplex.v + simplex.count;
        // The next w should lie as far along d as possible. As w is wB - wA, that means the vertex
        // of B furthest along d and the vertex of A furthest against it. The direction is rotated
        // into each body's frame because the proxy vertices are local.
        vertex->indexA = proxyA->GetSupport(b2MulT(xfA.q, -d));
        vertex->wA = b2Mul(xfA, proxyA->GetVertex(vertex->indexA));
        vertex->indexB = proxyB->GetSupport(b2MulT(xfB.q, d));
        vertex->wB = b2Mul(xfB, proxyB->GetVertex(vertex->indexB));
        vertex->w = vertex->wB - vertex->wA;
        ++iterations;

        bool duplicate = false;
        for (int32_t i = 0; i < savedCount; ++i)
        {
            if (vertex->indexA == savedA[i] && vertex->indexB == savedB[i])
            {
                duplicate = true;
                break;
            }
        }
        // The new vertex has been written but not counted, so leaving here keeps the simplex just
        // solved, together with its weights.
        if (duplicate)
            break; // no progress
        ++simplex.count;
    }

    simplex.GetWitnessPoints(&output->pointA, &output->pointB);
    output->distance = b2Distance(output->pointA, output->pointB);
    output->iterations = iterations;
    simplex.WriteCache(cache);

    // Applied after the cache is written, so the cached simplex describes the cores whether or not
    // radii are used.
    if (input->useRadii)
    {
        const float rA = proxyA->m_radius;
        const float rB = proxyB->m_radius;
        // With radii 0.5 and 0.25 and cores 1.0 apart, the distance becomes 0.25 and the points
        // move 0.5 and 0.25 towards each other. The epsilon test keeps the direction well defined
        // when both radii are zero.
        if (output->distance > rA + rB && output->distance > b2::kEpsilon)
        {
            output->distance -= rA + rB;
            const b2Vec2 normal = b2Normalized(output->pointB - output->pointA);
            output->pointA += rA * normal;
            output->pointB -= rB * normal;
        }
        else
        {
            // The rounded shapes touch or overlap, so both witness points become the middle of the
            // core points and the distance is reported as zero, not as a negative depth.
            const b2Vec2 p = 0.5f * (output->pointA + output->pointB);
            output->pointA = p;
            output->pointB = p;
            output->distance = 0.0f;
        }
    }
}

// Radii are included, so shapes whose skins touch count as overlapping. The small tolerance in the
// result absorbs rounding of a distance that is nearly zero.
bool b2TestOverlap(const b2Shape* shapeA, int32_t indexA, const b2Shape* shapeB, int32_t indexB, const b2Transform& xfA, const b2Transform& xfB)
{
    b2DistanceInput input;
    input.proxyA.Set(shapeA, indexA);
    input.proxyB.Set(shapeB, indexB);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = true;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return output.distance < 10.0f * b2::kEpsilon;
}

// Advances t1 from 0 by conservative steps. Each outer round measures the distance at t1, fixes a
// separating axis and finds how far time can move before the shapes come within the target along
// it. The result is e_touching with the time of contact, e_separated with tMax, e_overlapped with
// 0 when the cores meet, or e_failed with the last t1 reached.
void b2TimeOfImpact(b2TOIOutput* output, const b2TOIInput* input)
{
    output->state = b2TOIOutput::e_unknown;
    output->t = input->tMax;

    const b2DistanceProxy* proxyA = &input->proxyA;
    const b2DistanceProxy* proxyB = &input->proxyB;
    b2Sweep sweepA = input->sweepA;
    b2Sweep sweepB = input->sweepB;
    // Large angles lose precision in the interpolation: bring them into one turn first.
    sweepA.Normalize();
    sweepB.Normalize();
    const float tMax = input->tMax;

    const float totalRadius = proxyA->m_radius + proxyB->m_radius;
    // The target lies a little inside the combined radii, so the shapes are in contact at the
    // reported time while their cores remain apart and an axis exists. With a slop of 0.005, two
    // skins of 0.01 give max(0.005, 0.02 - 0.015) = 0.005, and a ball of radius 0.5 against a skin
    // of 0.01 gives 0.495.
    const float target = b2Max(b2::kLinearSlop, totalRadius - 3.0f * b2::kLinearSlop);
    const float tolerance = 0.25f * b2::kLinearSlop;

    float t1 = 0.0f;
    b2SimplexCache cache;
    // Reset once, before the loop. Later rounds start from the simplex of the round before, which
    // is usually close to the new one.
    cache.count = 0;
    b2DistanceInput distanceInput;
    distanceInput.proxyA = input->proxyA;
    distanceInput.proxyB = input->proxyB;
    // The radii are already part of the target, so the distance must be that of the bare cores.
    distanceInput.useRadii = false;

    int32_t iterations = 0;
    for (;;)
    {
        b2Transform xfA, xfB;
        sweepA.GetTransform(&xfA, t1);
        sweepB.GetTransform(&xfB, t1);
        distanceInput.transformA = xfA;
        distanceInput.transformB = xfB;
        b2DistanceOutput distanceOutput;
        b2Distance(&distanceOutput, &cache, &distanceInput);

        if (distanceOutput.distance <= 0.0f)
        {
            output->state = b2TOIOutput::e_overlapped;
            output->t = 0.0f;
            break;
        }
        if (distanceOutput.distance < target + tolerance)
        {
            output->state = b2TOIOutput::e_touching;
            output->t = t1;
            break;
        }

        SeparationFunction fcn;
        // Depends on the cache that b2Distance has just written for t1; the two calls must stay in
        // this order.
        fcn.Initialize(&cache, proxyA, sweepA, proxyB, sweepB, t1);

        bool done = false;
        float t2 = tMax;
        // Takes the deepest vertices at t2 and pulls t2 back to the time when that pair reaches
        // the target. Other vertices may be deepest at the new t2, so the search is repeated until
        // the deepest ones are within tolerance there.
        for (int32_t pushBack = 0; pushBack < kMaxPushBackIterations; ++pushBack)
        {
            int32_t indexA, indexB;
            float s2 = fcn.FindMinSeparation(&indexA, &indexB, t2);
            // In the first pass t2 is tMax, so a gap along this axis at the end of the interval is
            // reported as no contact.
            if (s2 > target + tolerance)
            {
                output->state = b2TOIOutput::e_separated;
                output->t = tMax;
                done = true;
                break;
            }
            if (s2 > target - tolerance)
            {
                // Close enough at t2: advance and look again.
                t1 = t2;
                break;
            }

            float s1 = fcn.Evaluate(indexA, indexB, t1);
            // The pair chosen at t2 is already closer than the target at t1, so the interval does
            // not bracket a root and the search cannot go on.
            if (s1 < target - tolerance)
            {
                output->state = b2TOIOutput::e_failed;
                output->t = t1;
                done = true;
                break;
            }
            if (s1 <= target + tolerance)
            {
                output->state = b2TOIOutput::e_touching;
                output->t = t1;
                done = true;
                break;
            }

            // Root of s(t) = target on [t1, t2], alternating bisection and secant steps.
            float a1 = t1, a2 = t2;
            for (int32_t root = 0; root < kMaxRootIterations; ++root)
            {
                // At the start s1 is above the target and s2 below it, and the updates keep it so,
                // which means s2 - s1 cannot be zero. With target 0.005, s1 = 0.805 at 0 and s2 =
                // -0.195 at 1, bisection tries 0.5 and gets 0.305 on a linear path; the secant
                // step then lands on 0.8, the root.
                const float t = (root & 1) ? a1 + (target - s1) * (a2 - a1) / (s2 - s1) : 0.5f * (a1 + a2);
                const float s = fcn.Evaluate(indexA, indexB, t);
                // Only t2 receives the root. t1 stays until the deepest vertices at the new t2
                // have been checked, since another pair could already be closer there.
                if (b2Abs(s - target) < tolerance)
                {
                    t2 = t;
                    break;
                }
                if (s > target)
                {
                    a1 = t;
                    s1 = s;
                }
                else
                {
                    a2 = t;
                    s2 = s;
                }
            }
        }

        ++iterations;
        if (done)
            break;
        // Tested after done, so a result found in the last permitted round is still returned.
        if (iterations == kMaxTOIIterations)
        {
            output->state = b2TOIOutput::e_failed;
            output->t = t1;
            break;
        }
    }
}
