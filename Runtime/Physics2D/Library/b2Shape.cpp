/*
 * Answers point, ray, box and mass queries for the five shape kinds, and copies and destroys the
 * shapes themselves. For edges, polygons and chains m_radius picks the path: up to
 * b2PolygonRadius() a ray meets the bare segments or planes, and beyond it the excess turns each
 * segment into a capsule for b2RayCastCapsule, which capsule shapes use directly. Queries change
 * nothing in the shape and write only through their output pointer. Clone takes a block of the
 * concrete type's size and b2DestroyShape returns the size that GetKindSize gives for m_type, so
 * the two must agree for each kind.
 */
#include "Runtime/Physics2D/Library/b2Shape.h"

#include "Runtime/Physics2D/Library/b2Allocators.h"

#include <cassert>
#include <cstring>
#include <new>

namespace
{
// Squared length below which a segment counts as a point.
constexpr float kPointSegmentLengthSquared = b2::kEpsilon * b2::kEpsilon;
// Points closer than half the linear slop weld into one hull point.
constexpr float kWeldDistanceSquared = (0.5f * b2::kLinearSlop) * (0.5f * b2::kLinearSlop);

// T has to be the concrete shape type, since sizeof(T) sets the block size and T's copy
// constructor does the copying. For a chain that constructor also allocates a second vertex array,
// so the clone shares no storage with its source.
template<typename T>
b2Shape* CloneInto(const T& shape, b2BlockAllocator* allocator)
{
    void* memory = allocator->Allocate(sizeof(T));
    return new (memory) T(shape);
}

// Compares squared distances, so no root is taken. A point exactly on the rim counts as inside,
// and a segment of no length acts as a disc around a.
bool CapsuleContains(const b2Vec2& q, const b2Vec2& a, const b2Vec2& b, float radius)
{
    return b2DistanceSquared(q, b2ClosestPointOnSegment(q, a, b)) <= radius * radius;
}

// The ray against segment (s, t) from its normal side only.
bool RayCastOneSidedSegment(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& s, const b2Vec2& t)
{
    // The normal is (f.y, -f.x), so h is the ray direction dotted with the unnormalised normal and
    // must be negative for the ray to come in from the front. Example: s (0,0), t (0,1), ray
    // (2,0.5) to (-2,0.5) gives h = -4 and l = 2, hence fraction 0.5 and normal (1,0).
    const b2Vec2 d = input.p2 - input.p1;
    const b2Vec2 f = t - s;
    const float h = b2Cross(d, f);
    // Written as a negated comparison so that a NaN is rejected together with parallel rays and
    // rays from behind.
    if (!(h < -1.1920929e-5f))
        return false;
    const b2Vec2 toStart = input.p1 - s;
    // l / -h is the ray fraction. Both limits are tested multiplied by -h, which is positive here,
    // so the division waits until the hit is certain. A negative l means the start already lies
    // behind the segment.
    const float l = b2Cross(toStart, f);
    if (l < 0.0f || l > input.maxFraction * -h)
        return false;
    // along / -h is the position on the segment, 0 at s and 1 at t. The limits reach slightly past
    // both ends, so a ray passing right at an end is still accepted.
    const float along = b2Cross(toStart, d);
    if (along < 1.1920929e-5f * h || along > -1.0000119f * h)
        return false;
    output->fraction = l / -h;
    output->normal = b2Normalized(b2Vec2(f.y, -f.x));
    return true;
}

// The ray against the circle of radius r around centre.
bool RayCastEndCircle(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& centre, float radius)
{
    // Solves dd t² + 2 b t + (|m|² - r²) = 0 for its smaller root, the entry point. sigma is a
    // quarter of the discriminant, and a negative value means the ray's line misses the circle. dd
    // must not be zero; b2RayCastCapsule rejects very short rays before calling.
    const b2Vec2 d = input.p2 - input.p1;
    const float dd = d.LengthSquared();
    const b2Vec2 m = input.p1 - centre;
    const float b = b2Dot(d, m);
    const float sigma = b * b - dd * (m.LengthSquared() - radius * radius);
    if (sigma < 0.0f)
        return false;
    const float a = -(b + std::sqrt(sigma));
    // a is the fraction times dd. It is negative when the entry lies behind the start, which
    // includes a start inside the circle.
    if (a < 0.0f || a > dd * input.maxFraction)
        return false;
    output->fraction = a / dd;
    output->normal = b2Normalized(m + output->fraction * d);
    return true;
}

// The thin-segment ray cast of edges and chain segments, in shape space.
bool RayCastThinSegment(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, const b2Vec2& P, const b2Vec2& Q)
{
    const b2Vec2 p1 = b2MulT(xf, input.p1);
    const b2Vec2 p2 = b2MulT(xf, input.p2);
    // The segment's ends must not lie strictly on one side of the ray's line.
    if (b2Cross(p1 - Q, p2 - Q) * b2Cross(p1 - P, p2 - P) > 0.0f)
        return false;
    // The ray's ends must lie strictly on opposite sides of the segment's line.
    const float s1 = b2Cross(P - p1, Q - p1);
    // s1 and s2 are proportional to the signed distances of the ray's ends from the segment's
    // line. Their product must be negative, so a ray that is parallel to the line or starts or
    // ends on it misses.
    const float s2 = b2Cross(P - p2, Q - p2);
    if (!(s1 * s2 < 0.0f))
        return false;
    // Opposite signs keep the divisor away from zero and the fraction between 0 and 1. Example:
    // segment (0,0) to (1,0), ray (0.5,2) to (0.5,-6) gives s1 = 2, s2 = -6 and fraction 2 / 8 =
    // 0.25, where y is 0.
    const float fraction = s1 / (s1 - s2);
    if (fraction > input.maxFraction)
        return false;
    const b2Vec2 e = Q - P;
    b2Vec2 normal = b2Normalized(b2Vec2(e.y, -e.x));
    // The segment is hit from both sides, so the normal is turned to face the ray's start.
    if (b2Dot(normal, P - p1) > 0.0f)
        normal = -normal;
    output->fraction = fraction;
    output->normal = b2Mul(xf.q, normal);
    return true;
}

// Chooses between the two segment casts. The thin one takes the transform and works in shape
// space, whereas b2RayCastCapsule expects world points, so the ends are transformed here and the
// ray is passed on unchanged.
bool RayCastSegmentShape(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, const b2Vec2& v1, const b2Vec2& v2, float radius)
{
    const float polygonRadius = b2PolygonRadius();
    if (radius <= polygonRadius)
        return RayCastThinSegment(output, input, xf, v1, v2);
    return b2RayCastCapsule(output, input, b2Mul(xf, v1), b2Mul(xf, v2), radius - polygonRadius);
}

void SegmentAABB(b2AABB* aabb, const b2Transform& xf, const b2Vec2& v1, const b2Vec2& v2, float grow)
{
    const b2Vec2 a = b2Mul(xf, v1);
    const b2Vec2 b = b2Mul(xf, v2);
    const b2Vec2 r(grow, grow);
    aabb->lowerBound = b2Min(a, b) - r;
    aabb->upperBound = b2Max(a, b) + r;
}

// Within the skin the whole radius pads the bounds; past it only the excess does. With a polygon
// radius of 0.01, a radius of 0.01 yields 0.01 and a radius of 0.5 yields 0.49.
float SkinBoundsRadius(float radius)
{
    const float polygonRadius = b2PolygonRadius();
    return radius <= polygonRadius ? radius : radius - polygonRadius;
}
}

// A new shape kind needs its case here, or b2DestroyShape would hand the allocator a size of 0
// wherever asserts are compiled out.
int32_t b2Shape::GetKindSize(Type type)
{
    switch (type)
    {
    case e_circle: return int32_t(sizeof(b2CircleShape));
    case e_edge: return int32_t(sizeof(b2EdgeShape));
    case e_polygon: return int32_t(sizeof(b2PolygonShape));
    case e_chain: return int32_t(sizeof(b2ChainShape));
    case e_capsule: return int32_t(sizeof(b2CapsuleShape));
    default: break;
    }
    assert(false && "unknown shape kind");
    return 0;
}

void b2DestroyShape(b2Shape* shape, b2BlockAllocator* allocator)
{
    // The size is read first because m_type belongs to the object that the next line destroys. The
    // virtual destructor then lets a chain release its vertex array before the block itself goes
    // back. The allocator must be the one that Clone used.
    const int32_t size = b2Shape::GetKindSize(shape->GetType());
    shape->~b2Shape();
    allocator->Free(shape, size);
}

// Projects q on the segment and clamps to its ends. For q (3,4), a (0,0), b (2,0) the raw t is 6 /
// 4 = 1.5, clamped to 1, so the answer is b. A segment short enough to count as a point returns a,
// which also avoids dividing by a vanishing length.
b2Vec2 b2ClosestPointOnSegment(const b2Vec2& q, const b2Vec2& a, const b2Vec2& b)
{
    const b2Vec2 d = b - a;
    const float dd = d.LengthSquared();
    if (dd < kPointSegmentLengthSquared)
        return a;
    const float t = b2Clamp(b2Dot(q - a, d) / dd, 0.0f, 1.0f);
    return a + t * d;
}

// Tries the straight side that faces p1 and then the two end circles. Output is written only on a
// hit.
bool b2RayCastCapsule(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& a, const b2Vec2& b, float radius)
{
    const b2Vec2& p1 = input.p1;
    if (CapsuleContains(p1, a, b, radius))
        return false;

    const b2Vec2 e = b - a;
    const float ee = e.LengthSquared();
    // |c| is the segment's length times the distance of p1 from its line, so the test below needs
    // neither root nor division. A segment of zero length gives 0 > 0, which fails, so the
    // division by sqrt(ee) is skipped and the end circles decide.
    const float c = b2Cross(e, a - p1);
    // Outside the slab of half-width r around the segment's line: the side facing p1 decides.
    if (c * c > ee * radius * radius)
    {
        // o points to the right of a -> b, and c >= 0 means p1 is on that side or on the line. For
        // the left side the ends are swapped, because RayCastOneSidedSegment takes its normal from
        // the order of its points. Example: a (0,0), b (2,0), radius 0.5, p1 (1,-3) gives c = 6
        // and the side (0,-0.5) to (2,-0.5).
        const b2Vec2 o = (radius / std::sqrt(ee)) * b2Vec2(e.y, -e.x);
        const bool hit = c >= 0.0f ? RayCastOneSidedSegment(output, input, a + o, b + o)
                                   : RayCastOneSidedSegment(output, input, b - o, a - o);
        if (hit)
            return true;
    }

    const b2Vec2 d = input.p2 - p1;
    if (d.LengthSquared() < b2::kEpsilon)
        return false;
    // The end nearer to p1 goes first and its hit is final; the farther circle is consulted only
    // if the nearer one is missed.
    if (b2DistanceSquared(b, p1) < b2DistanceSquared(a, p1))
        return RayCastEndCircle(output, input, b, radius) || RayCastEndCircle(output, input, a, radius);
    return RayCastEndCircle(output, input, a, radius) || RayCastEndCircle(output, input, b, radius);
}

// Circle.

b2Shape* b2CircleShape::Clone(b2BlockAllocator* allocator) const
{
    return CloneInto(*this, allocator);
}

bool b2CircleShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    const b2Vec2 centre = b2Mul(xf, m_p);
    return b2DistanceSquared(p, centre) <= m_radius * m_radius;
}

// Takes the smaller root of the ray and circle quadratic, so a ray starting inside gets a negative
// root and no hit. Example: unit circle at the origin, ray (-3,0) to (1,0) gives rr = 16, sd =
// -12, sigma = 16, a = 8, so fraction 0.5 and normal (-1,0).
bool b2CircleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t) const
{
    const b2Vec2 s = input.p1 - b2Mul(xf, m_p);
    const b2Vec2 d = input.p2 - input.p1;
    const float rr = d.LengthSquared();
    if (rr < b2::kEpsilon)
        return false;
    const float sd = b2Dot(s, d);
    const float sigma = sd * sd - rr * (s.LengthSquared() - m_radius * m_radius);
    if (sigma < 0.0f)
        return false;
    const float a = -(sd + std::sqrt(sigma));
    if (a < 0.0f || a > input.maxFraction * rr)
        return false;
    output->fraction = a / rr;
    output->normal = b2Normalized(s + output->fraction * d);
    return true;
}

// includeRadius is ignored because a circle's radius is its geometry, not a skin around it.
void b2CircleShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t, bool) const
{
    const b2Vec2 centre = b2Mul(xf, m_p);
    aabb->lowerBound = b2Vec2(centre.x - m_radius, centre.y - m_radius);
    aabb->upperBound = b2Vec2(centre.x + m_radius, centre.y + m_radius);
}

void b2CircleShape::ComputeMass(b2MassData* massData, float density) const
{
    const float rr = m_radius * m_radius;
    massData->area = b2::kPi * rr;
    massData->mass = density * massData->area;
    massData->center = m_p;
    // The inertia is about the body's origin, not the circle's centre. With radius 2 and centre
    // (3,0) it is mass * (2 + 9).
    massData->I = massData->mass * (0.5f * rr + m_p.LengthSquared());
}

// Edge.

b2EdgeShape::b2EdgeShape()
    : b2Shape(e_edge), m_vertex1(0.0f, 0.0f), m_vertex2(0.0f, 0.0f), m_vertex0(0.0f, 0.0f), m_vertex3(0.0f, 0.0f),
      m_hasVertex0(false), m_hasVertex3(false)
{
}

// Clears both ghost flags, so neighbours have to be assigned after this call. The radius and the
// old ghost coordinates stay as they were.
void b2EdgeShape::Set(const b2Vec2& v1, const b2Vec2& v2)
{
    m_vertex1 = v1;
    m_vertex2 = v2;
    m_hasVertex0 = false;
    m_hasVertex3 = false;
}

b2Shape* b2EdgeShape::Clone(b2BlockAllocator* allocator) const
{
    return CloneInto(*this, allocator);
}

// The point is brought into the shape's frame; a transform of rotation and translation keeps
// distances, so m_radius applies unchanged.
bool b2EdgeShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    // The edge's full radius, skin included.
    return CapsuleContains(b2MulT(xf, p), m_vertex1, m_vertex2, m_radius);
}

bool b2EdgeShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t) const
{
    return RayCastSegmentShape(output, input, xf, m_vertex1, m_vertex2, m_radius);
}

void b2EdgeShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t, bool includeRadius) const
{
    SegmentAABB(aabb, xf, m_vertex1, m_vertex2, includeRadius ? GetBoundsRadius() : 0.0f);
}

// An edge has no area, so density plays no part and only the centre, its midpoint, carries
// information.
void b2EdgeShape::ComputeMass(b2MassData* massData, float) const
{
    massData->mass = 0.0f;
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    massData->I = 0.0f;
    massData->area = 0.0f;
}

float b2EdgeShape::GetBoundsRadius() const
{
    return SkinBoundsRadius(m_radius);
}

// Polygon.

b2PolygonShape::b2PolygonShape() : b2Shape(e_polygon), m_centroid(0.0f, 0.0f), m_count(0)
{
    // Unused slots are cleared too. ComputeAABB reads vertex 0 even when m_count is 0, and then
    // finds the local origin.
    std::memset(m_vertices, 0, sizeof(m_vertices));
    std::memset(m_normals, 0, sizeof(m_normals));
}

// Replaces the geometry with a counter-clockwise box two units wide, keeping normals paired with
// edges by index. m_radius is left alone.
void b2PolygonShape::SetUnitBox()
{
    m_count = 4;
    m_vertices[0].Set(-1.0f, -1.0f);
    m_vertices[1].Set(1.0f, -1.0f);
    m_vertices[2].Set(1.0f, 1.0f);
    m_vertices[3].Set(-1.0f, 1.0f);
    m_normals[0].Set(0.0f, -1.0f);
    m_normals[1].Set(1.0f, 0.0f);
    m_normals[2].Set(0.0f, 1.0f);
    m_normals[3].Set(-1.0f, 0.0f);
    m_centroid.SetZero();
}

// Welds, wraps and then derives normals and centroid from the final vertices, in that order, as
// each stage reads the one before. Input order affects only which points are kept, and m_radius is
// not touched.
void b2PolygonShape::SetHull(const b2Vec2* points, int32_t count)
{
    if (count < 3)
    {
        SetUnitBox();
        return;
    }
    // This limit is what keeps the fixed arrays kept and hull in bounds.
    const int32_t n = b2Min(count, int32_t(b2::kMaxPolygonVertices));

    b2Vec2 kept[b2::kMaxPolygonVertices];
    int32_t keptCount = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        bool unique = true;
        for (int32_t j = 0; j < keptCount; ++j)
        {
            // Each point is compared with the kept ones only, so the first of a cluster survives.
            // With a weld distance of 0.0025, points at x = 0, 0.002 and 0.004 on one line keep
            // the first and third.
            if (b2DistanceSquared(points[i], kept[j]) < kWeldDistanceSquared)
            {
                unique = false;
                break;
            }
        }
        if (unique)
            kept[keptCount++] = points[i];
    }
    if (keptCount < 3)
    {
        SetUnitBox();
        return;
    }

    // Gift wrapping from the rightmost point (lowest on ties), always turning to the most
    // clockwise candidate, which walks the hull counter-clockwise.
    int32_t start = 0;
    // An extreme point is sure to be a hull corner. The tie rule avoids starting in the middle of
    // a vertical right-hand side, which the wrap would never return to.
    for (int32_t i = 1; i < keptCount; ++i)
    {
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    }
    int32_t hull[b2::kMaxPolygonVertices];
    int32_t hullCount = 0;
    int32_t current = start;
    for (;;)
    {
        if (hullCount == keptCount)
        {
            // A wrap that does not close within the point count can only come from
            // inconsistent rounding; the unit box is the degenerate fall-back.
            SetUnitBox();
            return;
        }
        hull[hullCount++] = current;
        int32_t next = 0;
        for (int32_t j = 1; j < keptCount; ++j)
        {
            // next must differ from current before the cross product means anything, so the first
            // other point is taken as the candidate.
            if (next == current)
            {
                next = j;
                continue;
            }
            // In double: the differences of float points are then exact, so a point a rounding
            // error off the line through two others is still seen on its true side and the hull
            // comes out convex, not bent inwards at a nearly straight corner.
            const double rx = double(kept[next].x) - kept[current].x, ry = double(kept[next].y) - kept[current].y;
            const double vx = double(kept[j].x) - kept[current].x, vy = double(kept[j].y) - kept[current].y;
            const double c = rx * vy - ry * vx;
            // A negative c puts j clockwise of the candidate: from (0,0) with next (1,1) and j
            // (1,0), c is -1 and j wins. On a straight line the farther point wins, which drops
            // the points between two corners.
            if (c < 0.0 || (c == 0.0 && vx * vx + vy * vy > rx * rx + ry * ry))
                next = j;
        }
        current = next;
        if (next == start)
            break;
    }

    // At least three points were kept, yet the hull can have just two vertices when they all lie
    // on one line. Such a polygon is stored as it is, without the unit box.
    m_count = hullCount;
    for (int32_t i = 0; i < hullCount; ++i)
        m_vertices[i] = kept[hull[i]];
    for (int32_t i = 0; i < hullCount; ++i)
    {
        const b2Vec2 edge = m_vertices[i + 1 < hullCount ? i + 1 : 0] - m_vertices[i];
        // Turning an edge of a counter-clockwise polygon clockwise by a quarter gives the outward
        // side: the bottom edge (2,0) yields (0,-1).
        m_normals[i] = b2Normalized(b2Vec2(edge.y, -edge.x));
    }

    b2Vec2 s(0.0f, 0.0f);
    for (int32_t i = 0; i < hullCount; ++i)
        s += m_vertices[i];
    s *= 1.0f / float(hullCount);
    b2Vec2 sum(0.0f, 0.0f);
    float area = 0.0f;
    for (int32_t i = 0; i < hullCount; ++i)
    {
        const b2Vec2& p2 = m_vertices[i];
        const b2Vec2& p3 = m_vertices[i + 1 < hullCount ? i + 1 : 0];
        // The polygon is split into triangles that share the vertex average s. Each one adds its
        // own centroid, (s + p2 + p3) / 3, weighted by its area.
        const float triangleArea = 0.5f * b2Cross(p2 - s, p3 - s);
        area += triangleArea;
        sum += (triangleArea * (1.0f / 3.0f)) * (s + p2 + p3);
    }
    // All points on one line: no area, the centroid is the vertices' average.
    const float absArea = b2Abs(area);
    m_centroid = absArea > b2::kEpsilon ? (1.0f / absArea) * sum : s;
}

// The two edges run a -> b and b -> a, so loops that wrap from the last vertex to the first work
// unchanged. For (0,0) and (2,0) the normals are (0,-1) and (0,1). No welding is done on the ends.
void b2PolygonShape::SetAsSegment(const b2Vec2& a, const b2Vec2& b)
{
    m_count = 2;
    m_vertices[0] = a;
    m_vertices[1] = b;
    m_centroid = 0.5f * (a + b);
    m_normals[0] = b2Normalized(b2Vec2(b.y - a.y, -(b.x - a.x)));
    m_normals[1] = -m_normals[0];
}

b2Shape* b2PolygonShape::Clone(b2BlockAllocator* allocator) const
{
    return CloneInto(*this, allocator);
}

bool b2PolygonShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    // With a radius inside the skin, the skin is ignored and a point on an edge's line still
    // passes that edge.
    const b2Vec2 q = b2MulT(xf, p);
    const float polygonRadius = b2PolygonRadius();
    if (m_radius <= polygonRadius)
    {
        for (int32_t i = 0; i < m_count; ++i)
        {
            if (b2Dot(m_normals[i], q - m_vertices[i]) > 0.0f)
                return false;
        }
        return true;
    }
    // Rounded: the first edge with the point outside its plane decides by distance.
    const float excess = m_radius - polygonRadius;
    for (int32_t i = 0; i < m_count; ++i)
    {
        if (b2Dot(m_normals[i], q - m_vertices[i]) > 0.0f)
        {
            const b2Vec2& a = m_vertices[i];
            const b2Vec2& b = m_vertices[i + 1 < m_count ? i + 1 : 0];
            return b2DistanceSquared(q, b2ClosestPointOnSegment(q, a, b)) <= excess * excess;
        }
    }
    return true;
}

bool b2PolygonShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t) const
{
    const float polygonRadius = b2PolygonRadius();
    if (m_radius > polygonRadius)
    {
        const float excess = m_radius - polygonRadius;
        bool hit = false;
        for (int32_t i = 0; i < m_count; ++i)
        {
            // Each side is cast as a capsule of the excess radius and the smallest fraction wins.
            // The separate edgeOutput keeps a farther hit from overwriting a nearer one.
            const b2Vec2 a = b2Mul(xf, m_vertices[i]);
            const b2Vec2 b = b2Mul(xf, m_vertices[i + 1 < m_count ? i + 1 : 0]);
            b2RayCastOutput edgeOutput;
            if (b2RayCastCapsule(&edgeOutput, input, a, b, excess) && (!hit || edgeOutput.fraction < output->fraction))
            {
                *output = edgeOutput;
                hit = true;
            }
        }
        return hit;
    }

    // Clips the ray's interval [lower, upper] against each edge plane in the shape's frame. For
    // the unit box and a ray (-3,0) to (1,0), only the left plane raises lower, to -2 / -4 = 0.5,
    // giving normal (-1,0).
    const b2Vec2 p1 = b2MulT(xf.q, input.p1 - xf.p);
    const b2Vec2 p2 = b2MulT(xf.q, input.p2 - xf.p);
    const b2Vec2 d = p2 - p1;
    float lower = 0.0f;
    float upper = input.maxFraction;
    int32_t index = -1;
    for (int32_t i = 0; i < m_count; ++i)
    {
        // The numerator is negative when p1 is outside this plane; the denominator is negative
        // when the ray heads inwards. A ray parallel to a plane misses if it starts outside, and
        // otherwise the plane places no limit on it.
        const float numerator = b2Dot(m_normals[i], m_vertices[i] - p1);
        const float denominator = b2Dot(m_normals[i], d);
        if (denominator == 0.0f)
        {
            if (numerator < 0.0f)
                return false;
        }
        else if (denominator < 0.0f && numerator < lower * denominator)
        {
            // Multiplying by the negative denominator reverses the comparison, so the condition
            // above means that this plane is entered later than those before it. The last plane
            // entered supplies the normal.
            lower = numerator / denominator;
            index = i;
        }
        else if (denominator > 0.0f && numerator < upper * denominator)
        {
            upper = numerator / denominator;
        }
        if (upper < lower)
            return false;
    }
    // No plane raised lower above 0, so the ray starts inside or on the boundary, which is
    // reported as no hit.
    if (index < 0)
        return false;
    output->fraction = lower;
    output->normal = b2Mul(xf.q, m_normals[index]);
    return true;
}

void b2PolygonShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t, bool includeRadius) const
{
    b2Vec2 lower = b2Mul(xf, m_vertices[0]);
    b2Vec2 upper = lower;
    for (int32_t i = 1; i < m_count; ++i)
    {
        const b2Vec2 v = b2Mul(xf, m_vertices[i]);
        lower = b2Min(lower, v);
        upper = b2Max(upper, v);
    }
    const float grow = includeRadius ? GetBoundsRadius() : 0.0f;
    const b2Vec2 r(grow, grow);
    aabb->lowerBound = lower - r;
    aabb->upperBound = upper + r;
}

// Sums triangles around the vertex average s, so the figures stay relative to the shape even when
// it lies far from the body's origin. The radius adds no mass. The unit box gives four triangles
// with D = 2, hence area 4 and an inertia sum of 4 * 2/3 = 8/3.
void b2PolygonShape::ComputeMass(b2MassData* massData, float density) const
{
    b2Vec2 s(0.0f, 0.0f);
    for (int32_t i = 0; i < m_count; ++i)
        s += m_vertices[i];
    if (m_count > 0)
        s *= 1.0f / float(m_count);

    const float kInverse3 = 1.0f / 3.0f;
    b2Vec2 centreSum(0.0f, 0.0f);
    float area = 0.0f;
    float inertia = 0.0f;
    for (int32_t i = 0; i < m_count; ++i)
    {
        const b2Vec2 e1 = m_vertices[i] - s;
        const b2Vec2 e2 = m_vertices[i + 1 < m_count ? i + 1 : 0] - s;
        const float D = b2Cross(e1, e2);
        const float triangleArea = 0.5f * D;
        area += triangleArea;
        centreSum += (triangleArea * kInverse3) * (e1 + e2);
        const float intx2 = e1.x * e1.x + e2.x * e1.x + e2.x * e2.x;
        const float inty2 = e1.y * e1.y + e2.y * e1.y + e2.y * e2.y;
        inertia += (0.25f * kInverse3 * D) * (intx2 + inty2);
    }
    area = b2Abs(area);
    massData->area = area;
    massData->mass = density * area;
    if (area <= b2::kEpsilon)
    {
        // A polygon without area (a segment) has no mass to distribute.
        massData->center = s;
        massData->I = 0.0f;
        return;
    }
    const b2Vec2 c = (1.0f / area) * centreSum;
    massData->center = s + c;
    // The sum is about s. Subtracting mass * |c|² moves it to the centre of mass, and adding mass
    // * |center|² moves it on to the body's origin.
    massData->I = density * inertia + massData->mass * (massData->center.LengthSquared() - c.LengthSquared());
}

float b2PolygonShape::GetBoundsRadius() const
{
    return SkinBoundsRadius(m_radius);
}

// Chain.

b2ChainShape::b2ChainShape()
    : b2Shape(e_chain), m_vertices(nullptr), m_count(0), m_prevVertex(0.0f, 0.0f), m_nextVertex(0.0f, 0.0f),
      m_hasPrevVertex(false), m_hasNextVertex(false)
{
}

b2ChainShape::~b2ChainShape()
{
    Clear();
}

// The pointer starts as null because CopyFrom assigns it only when there are vertices to copy.
// Copying the pointer itself would make two destructors free one array.
b2ChainShape::b2ChainShape(const b2ChainShape& other) : b2Shape(other), m_vertices(nullptr), m_count(0)
{
    CopyFrom(other);
}

b2ChainShape& b2ChainShape::operator=(const b2ChainShape& other)
{
    // Without this check, assigning a chain to itself would free the vertices it is about to copy.
    if (this != &other)
    {
        b2Shape::operator=(other);
        Clear();
        CopyFrom(other);
    }
    return *this;
}

void b2ChainShape::Clear()
{
    b2Free(m_vertices);
    m_vertices = nullptr;
    m_count = 0;
}

// Frees nothing, so callers must have emptied this chain first. Type and radius are the base
// class's part and are copied by the callers.
void b2ChainShape::CopyFrom(const b2ChainShape& other)
{
    if (other.m_count > 0)
    {
        m_vertices = static_cast<b2Vec2*>(b2Alloc(size_t(other.m_count) * sizeof(b2Vec2)));
        std::memcpy(m_vertices, other.m_vertices, size_t(other.m_count) * sizeof(b2Vec2));
    }
    m_count = other.m_count;
    m_prevVertex = other.m_prevVertex;
    m_nextVertex = other.m_nextVertex;
    m_hasPrevVertex = other.m_hasPrevVertex;
    m_hasNextVertex = other.m_hasNextVertex;
}

void b2ChainShape::CreateLoop(const b2Vec2* points, int32_t count)
{
    if (count < 3)
        return;
    // points must not refer to this chain's own vertices, since they are released before the copy.
    // The check above comes first, so a rejected call keeps the old geometry.
    Clear();
    m_count = count + 1;
    m_vertices = static_cast<b2Vec2*>(b2Alloc(size_t(m_count) * sizeof(b2Vec2)));
    std::memcpy(m_vertices, points, size_t(count) * sizeof(b2Vec2));
    m_vertices[count] = m_vertices[0];
    // Points A B C D are stored as A B C D A, making four segments. The ghost before A is D and
    // the ghost after the closing A is B, so the seam has neighbours like any other corner.
    m_prevVertex = m_vertices[count - 1];
    m_nextVertex = m_vertices[1];
    m_hasPrevVertex = true;
    m_hasNextVertex = true;
}

// The old vertices go even when count is zero or less, leaving an empty chain. As in CreateLoop,
// points must not lie in this chain's own array.
void b2ChainShape::CreateChain(const b2Vec2* points, int32_t count)
{
    Clear();
    if (count > 0)
    {
        m_count = count;
        m_vertices = static_cast<b2Vec2*>(b2Alloc(size_t(count) * sizeof(b2Vec2)));
        std::memcpy(m_vertices, points, size_t(count) * sizeof(b2Vec2));
    }
    m_prevVertex.SetZero();
    m_nextVertex.SetZero();
    m_hasPrevVertex = false;
    m_hasNextVertex = false;
}

// Overwrites radius, vertices, ghosts and flags, so one edge object can be reused for child after
// child. In the loop A B C D A, child 0 is A -> B with ghosts D and C, and child 3 is D -> A with
// ghosts C and B.
void b2ChainShape::GetChildEdge(b2EdgeShape* edge, int32_t index) const
{
    assert(index >= 0 && index < m_count - 1);
    edge->m_radius = m_radius;
    edge->m_vertex1 = m_vertices[index];
    edge->m_vertex2 = m_vertices[index + 1];
    if (index > 0)
    {
        edge->m_vertex0 = m_vertices[index - 1];
        edge->m_hasVertex0 = true;
    }
    else
    {
        edge->m_vertex0 = m_prevVertex;
        edge->m_hasVertex0 = m_hasPrevVertex;
    }
    // The last child is m_count - 2, and only it takes the stored next ghost; in an open chain the
    // flag copied with it is false.
    if (index < m_count - 2)
    {
        edge->m_vertex3 = m_vertices[index + 2];
        edge->m_hasVertex3 = true;
    }
    else
    {
        edge->m_vertex3 = m_nextVertex;
        edge->m_hasVertex3 = m_hasNextVertex;
    }
}

b2Shape* b2ChainShape::Clone(b2BlockAllocator* allocator) const
{
    return CloneInto(*this, allocator);
}

bool b2ChainShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    // Only the rounding beyond the skin counts: a chain of default radius contains just the
    // points on its segments.
    const float radius = m_radius - b2PolygonRadius();
    const b2Vec2 q = b2MulT(xf, p);
    // Tests the segments in turn and stops at the first that contains the point. A chain of fewer
    // than two vertices contains nothing.
    for (int32_t i = 0; i + 1 < m_count; ++i)
    {
        if (CapsuleContains(q, m_vertices[i], m_vertices[i + 1], radius))
            return true;
    }
    return false;
}

bool b2ChainShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t childIndex) const
{
    assert(childIndex >= 0 && childIndex < m_count);
    // Index m_count - 1 is accepted as well and joins the last vertex to the first, although
    // GetChildCount stops one short of it.
    const int32_t i2 = childIndex + 1 == m_count ? 0 : childIndex + 1;
    return RayCastSegmentShape(output, input, xf, m_vertices[childIndex], m_vertices[i2], m_radius);
}

void b2ChainShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool includeRadius) const
{
    assert(childIndex >= 0 && childIndex < m_count);
    const int32_t i2 = childIndex + 1 == m_count ? 0 : childIndex + 1;
    SegmentAABB(aabb, xf, m_vertices[childIndex], m_vertices[i2], includeRadius ? GetBoundsRadius() : 0.0f);
}

// Like an edge, a chain has no mass at any density, but its centre is reported as the local origin
// instead of a midpoint.
void b2ChainShape::ComputeMass(b2MassData* massData, float) const
{
    massData->mass = 0.0f;
    massData->center.SetZero();
    massData->I = 0.0f;
    massData->area = 0.0f;
}

float b2ChainShape::GetBoundsRadius() const
{
    return SkinBoundsRadius(m_radius);
}

// Capsule.

b2CapsuleShape::b2CapsuleShape() : b2Shape(e_capsule), m_vertex1(0.0f, 0.0f), m_vertex2(0.0f, 0.0f)
{
}

// Replaces the polygon radius that the base constructor put in m_radius. From here on the whole
// radius is solid shape, so the capsule's queries never subtract a skin.
void b2CapsuleShape::Set(const b2Vec2& v1, const b2Vec2& v2, float radius)
{
    m_vertex1 = v1;
    m_vertex2 = v2;
    m_radius = radius;
}

b2Shape* b2CapsuleShape::Clone(b2BlockAllocator* allocator) const
{
    return CloneInto(*this, allocator);
}

bool b2CapsuleShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    return CapsuleContains(b2MulT(xf, p), m_vertex1, m_vertex2, m_radius);
}

bool b2CapsuleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t) const
{
    return b2RayCastCapsule(output, input, b2Mul(xf, m_vertex1), b2Mul(xf, m_vertex2), m_radius);
}

// includeRadius has no effect: the box covers the rounded ends in either case.
void b2CapsuleShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t, bool) const
{
    SegmentAABB(aabb, xf, m_vertex1, m_vertex2, m_radius);
}

void b2CapsuleShape::ComputeMass(b2MassData* massData, float density) const
{
    const float r = m_radius;
    const float length = b2Distance(m_vertex1, m_vertex2);
    // The area is a rectangle between the two ends plus two half discs that make one full disc.
    // Length 2 and radius 1 give 4 + pi, and ends that coincide leave just the disc.
    const float boxArea = 2.0f * length * r;
    const float discArea = b2::kPi * r * r;
    const b2Vec2 m = 0.5f * (m_vertex1 + m_vertex2);
    massData->mass = density * (boxArea + discArea);
    massData->center = m;
    massData->area = boxArea + discArea;
    massData->I = (density * boxArea) * (length * length + r * r) / 12.0f
        + (density * discArea) * (0.25f * length * length + 0.5f * r * r) + massData->mass * m.LengthSquared();
}
