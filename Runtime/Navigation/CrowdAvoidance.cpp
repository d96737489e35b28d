/*
 * Finds what lies near an agent and picks a velocity that avoids it. The grid hashes cells into
 * buckets of linked entries held in one fixed pool, and a query walks those lists outwards from
 * the middle of the asked area. The solver serves one agent at a time: Reset sets the frame and
 * empties the lists, the Add calls turn obstacles into flat shapes in that frame, and
 * SampleVelocity scores candidates through Penalty, narrowing its pattern around the best.
 * Obstacles other than walls are grown by the agent's radius, so the agent is a point at the
 * origin.
 */
#include "Runtime/Navigation/CrowdAvoidance.h"

#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshObstacleShapes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace crowdavoidance_detail
{
constexpr float kPi = 3.14159265358979323846f;
// One centre point plus the largest pattern, 3 rings of 7. SampleVelocity clamps rings and
// divisions to these same numbers, so the two must change together or the pattern array overflows.
constexpr int kMaxPatternPoints = 1 + 3 * 7;
// Within this distance of a wall or box edge the agent counts as touching it.
constexpr float kTouchDistanceSqr = 0.0025f;

inline float Dot2(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline float LengthSqr2(const Vector2f& a) { return Dot2(a, a); }

// Squared distance from the origin to segment a-b.
float OriginSegmentDistanceSqr(const Vector2f& a, const Vector2f& b)
{
    const Vector2f d = b - a;
    const float len2 = LengthSqr2(d);
    // Projects the origin on the line and clamps to the segment; a zero-length segment gives t =
    // 0, so the distance to a. For a = (1,-1), b = (1,3): t = 4/16 = 0.25, nearest point (1,0),
    // result 1.
    float t = len2 > 0.0f ? -Dot2(a, d) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const Vector2f p = a + d * t;
    return LengthSqr2(p);
}

// Time of entry of a point moving with w into a circle (centre s, radius r); false for none.
bool SweepCircle(const Vector2f& s, float r, const Vector2f& w, float& entry)
{
    const float ww = LengthSqr2(w);
    // A relative speed under 0.01 counts as no motion, which also keeps the divisions by ww away
    // from zero.
    if (ww < 0.0001f)
        return false;
    const float b = Dot2(w, s);
    // Solves |w t - s| = r for t; a negative discriminant means that the path misses the circle.
    const float disc = b * b - ww * (LengthSqr2(s) - r * r);
    if (disc < 0.0f)
        return false;
    const float root = std::sqrt(disc);
    entry = (b - root) / ww;
    const float exit = (b + root) / ww;
    // With s = (0,1), r = 2: moving at (0,1) gives entry -1 and exit 3, so 0.67; moving at (0,-1)
    // gives -3 and 1, so 6. The way out through the nearer side thus scores as the later impact.
    if (entry < 0.0f && exit > 0.0f)
        entry = -2.0f * entry / exit; // already overlapping: sooner the deeper
    // A circle left behind also returns true, with a negative entry, so callers must test the
    // sign.
    return true;
}

// Narrows [entry, exit] to the times where -extent <= axis . (w t - c) <= extent; false
// when the axis is unusable.
bool NarrowSlab(const Vector2f& axis, float extent, const Vector2f& w, const Vector2f& c, float& entry, float& exit)
{
    const float aw = Dot2(axis, w);
    // Motion along the slab never crosses its faces; entry and exit then stay as the caller had
    // them.
    if (std::fabs(aw) <= 0.000001f)
        return false;
    const float ac = Dot2(axis, c);
    float t0 = (-extent + ac) / aw, t1 = (extent + ac) / aw;
    // A negative aw meets the far face first, so the two times are put in order.
    if (t0 > t1)
        std::swap(t0, t1);
    entry = std::max(entry, t0);
    exit = std::min(exit, t1);
    return true;
}
}

using namespace crowdavoidance_detail;

void NeighbourGrid::Init(int capacity)
{
    capacity = std::max(capacity, 0);
    m_Items.assign(size_t(capacity), Item{ 0, -1, 0, 0 });
    // Bucket masks with the size minus one, so the count must be a power of two. Capacity 17
    // rounds up to 32 and gives 16 buckets; the floor of 4 covers small and zero capacities.
    const int buckets = std::max(4, int(NavNextPow2(uint32_t(std::max(capacity, 1))) / 2));
    m_Buckets.assign(size_t(buckets), -1);
    Clear();
}

// Old items stay in the pool but become unreachable once the buckets hold -1. The inverse cell
// sizes go back to 1 as well, so they have to be set again after each Clear and before the first
// AddItem. The cell bounds start inverted so that the first item sets them.
void NeighbourGrid::Clear()
{
    std::fill(m_Buckets.begin(), m_Buckets.end(), -1);
    m_Count = 0;
    m_InvCellSizeX = 1.0f;
    m_InvCellSizeZ = 1.0f;
    m_MinCellX = m_MinCellZ = 65535;
    m_MaxCellX = m_MaxCellZ = -65535;
}

// Different cells can land in one bucket, which is why Query compares the stored coordinates too.
// The casts to unsigned make negative cells and the overflowing products well defined.
int NeighbourGrid::Bucket(int x, int z) const
{
    const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(z) * 19349663u);
    return int(h & uint32_t(m_Buckets.size() - 1));
}

void NeighbourGrid::AddItem(CrowdHandle handle, float minX, float minZ, float maxX, float maxZ)
{
    if (m_Buckets.empty())
        return;
    // floor keeps negative coordinates in their own cells: -0.5 goes to cell -1, where a plain
    // cast would fold it into cell 0.
    const int cx0 = int(std::floor(minX * m_InvCellSizeX)), cz0 = int(std::floor(minZ * m_InvCellSizeZ));
    const int cx1 = int(std::floor(maxX * m_InvCellSizeX)), cz1 = int(std::floor(maxZ * m_InvCellSizeZ));
    m_MinCellX = std::min(m_MinCellX, cx0);
    m_MinCellZ = std::min(m_MinCellZ, cz0);
    m_MaxCellX = std::max(m_MaxCellX, cx1);
    m_MaxCellZ = std::max(m_MaxCellZ, cz1);
    for (int z = cz0; z <= cz1; ++z)
        for (int x = cx0; x <= cx1; ++x)
        {
            // The pool counts covered cells, not objects. Once it is full the remaining cells of
            // this object are skipped, although the bounds above already include them.
            if (m_Count >= int(m_Items.size()))
                return;
            const int bucket = Bucket(x, z);
            Item& item = m_Items[size_t(m_Count)];
            item.handle = handle;
            item.x = int16_t(x);
            item.z = int16_t(z);
            // Pushed at the head of the list, so a bucket yields its latest entry first.
            item.next = m_Buckets[size_t(bucket)];
            m_Buckets[size_t(bucket)] = m_Count++;
        }
}

// Works by cells: an object is returned if it shares a cell with the rectangle, even when the two
// do not overlap. Returns the number written to out, at most max.
int NeighbourGrid::Query(float minX, float minZ, float maxX, float maxZ, CrowdHandle* out, int max) const
{
    if (m_Count == 0 || max <= 0)
        return 0;
    // Clipping to the occupied cells keeps a huge rectangle from walking empty space.
    const int cx0 = std::max(int(std::floor(minX * m_InvCellSizeX)), m_MinCellX);
    const int cz0 = std::max(int(std::floor(minZ * m_InvCellSizeZ)), m_MinCellZ);
    const int cx1 = std::min(int(std::floor(maxX * m_InvCellSizeX)), m_MaxCellX);
    const int cz1 = std::min(int(std::floor(maxZ * m_InvCellSizeZ)), m_MaxCellZ);
    if (cx0 > cx1 || cz0 > cz1)
        return 0;
    int n = 0;
    // An object covering several cells is returned once: the handles returned so far are kept
    // in a small open-addressed set (handles are never 0, so 0 marks a free slot); a caller
    // asking for more than it holds falls back to scanning what was returned.
    constexpr int kReturnedSetBits = 8;
    // Left uninitialised here; only the slots in use are cleared below, and only when the set is
    // used.
    CrowdHandle returned[1 << kReturnedSetBits];
    int setBits = 0;
    // In set mode a miss also records the handle, so a caller that gets false must append it to
    // out. In scan mode that append is itself the record.
    auto alreadyReturned = [&](CrowdHandle handle) {
        if (setBits == 0)
            return std::find(out, out + n, handle) != out + n;
        const uint32_t mask = (1u << setBits) - 1;
        // The top setBits bits of the product pick the first slot. The search ends because the set
        // is sized to keep free slots.
        for (uint32_t slot = uint32_t((handle * 0x9E3779B97F4A7C15ull) >> (64 - setBits));; slot = (slot + 1) & mask)
        {
            if (returned[slot] == handle)
                return true;
            if (returned[slot] == 0)
            {
                returned[slot] = handle;
                return false;
            }
        }
    };
    auto visit = [&](int x, int z, bool checkReturned) {
        for (int i = m_Buckets[size_t(Bucket(x, z))]; i != -1 && n < max; i = m_Items[size_t(i)].next)
        {
            const Item& item = m_Items[size_t(i)];
            // Skips entries of other cells that share this bucket. Both sides are cut to 16 bits,
            // as AddItem stored them.
            if (item.x != int16_t(x) || item.z != int16_t(z))
                continue;
            if (checkReturned && alreadyReturned(item.handle))
                continue;
            out[n++] = item.handle;
        }
    };
    // One AddItem call enters an object once per cell, so a single cell needs no check for
    // repeats.
    if (cx0 == cx1 && cz0 == cz1)
    {
        visit(cx0, cz0, false);
        return n;
    }
    if (max <= (1 << (kReturnedSetBits - 1)))
    {
        // At most half full, so that probes stay short.
        setBits = 1;
        // For max = 16 this stops at setBits = 5, that is 32 slots.
        while ((1 << setBits) < 2 * max)
            ++setBits;
        std::fill(returned, returned + (1 << setBits), CrowdHandle(0));
    }
    // A square spiral from the centre cell, so nearer cells come first.
    const int w = cx1 - cx0 + 1, h = cz1 - cz0 + 1;
    // The spiral covers an odd square, so the larger side is rounded up to odd. A 4 x 2 area walks
    // 5 x 5 = 25 steps, of which 8 lie inside and are visited.
    const int side = std::max(w | 1, h | 1);
    const int steps = side * side;
    const int centreX = (cx0 + cx1) / 2, centreZ = (cz0 + cz1) / 2;
    int ox = 0, oz = 0, dx = 0, dz = -1;
    for (int step = 0; step < steps && n < max; ++step)
    {
        const int x = centreX + ox, z = centreZ + oz;
        if (x >= cx0 && x <= cx1 && z >= cz0 && z <= cz1)
            visit(x, z, true);
        // Corners of the spiral, where the direction turns a quarter. The start at (0,0) counts as
        // one and turns (0,-1) into (1,0), so the walk goes (0,0), (1,0), (1,1), (0,1) and on.
        if (ox == oz || (ox < 0 && ox == -oz) || (ox > 0 && ox == 1 - oz))
        {
            const int t = dx;
            dx = -dz;
            dz = t;
        }
        ox += dx;
        oz += dz;
    }
    return n;
}

// Must come before the Add calls: shapes are stored in this frame and grown by this radius, so
// they mean nothing after either changes.
void AvoidanceSolver::Reset(const Vector3f& position, const Quaternionf& surfaceRotation, float radius, float height)
{
    m_Origin = position;
    m_Rotation = surfaceRotation;
    m_Radius = radius;
    m_Height = height;
    m_CircleCount = m_SegmentCount = m_CapsuleCount = 0;
}

Vector2f AvoidanceSolver::ToLocalPoint(const Vector3f& p) const
{
    const Vector3f l = NavInverseRotate(m_Rotation, p - m_Origin);
    // The height above the surface is dropped; y of the 2D vector holds local z throughout the
    // solver.
    return Vector2f(l.x, l.z);
}

Vector2f AvoidanceSolver::ToLocalDirection(const Vector3f& d) const
{
    const Vector3f l = NavInverseRotate(m_Rotation, d);
    return Vector2f(l.x, l.z);
}

void AvoidanceSolver::PushCircle(const Vector2f& centre, const Vector2f& velocity, float radius, float weight)
{
    // A full list ignores further obstacles, so those added first are the ones kept.
    if (m_CircleCount >= kMaxCircles)
        return;
    m_Circles[m_CircleCount++] = Circle{ centre, velocity, radius, weight };
}

void AvoidanceSolver::AddCircle(const Vector3f& centre, const Vector3f& velocity, float radius, float weight)
{
    // Adding the agent's radius reduces the agent to a point. Radii 0.5 and 0.5 with centres 1.5
    // apart leave 0.5 to travel before contact.
    PushCircle(ToLocalPoint(centre), ToLocalDirection(velocity), radius + m_Radius, weight);
}

void AvoidanceSolver::AddCapsuleSegment(const Vector2f& a, const Vector2f& b, const Vector2f& velocity, float radius, float weight)
{
    if (m_CapsuleCount >= kMaxCapsules)
        return;
    Capsule& c = m_Capsules[m_CapsuleCount++];
    c.start = a;
    c.end = b;
    c.velocity = velocity;
    // Centre, direction and half length are placeholders until SampleVelocity derives them from
    // the end points.
    c.centre = Vector2f(0, 0);
    c.direction = Vector2f(0, 0);
    c.halfLength = 0.0f;
    c.radius = radius;
    c.weight = weight;
}

void AvoidanceSolver::AddCapsule(const Vector3f& centre, const Vector3f& size, const Vector3f& axis, const Vector3f& velocity)
{
    const Vector3f localCentre = NavInverseRotate(m_Rotation, centre - m_Origin);
    const Vector3f localAxis = NavInverseRotate(m_Rotation, axis);
    const Vector2f localVelocity = ToLocalDirection(velocity);
    Vector2f centres[2];
    float circle = 0.0f;
    // Cuts the capsule by the agent's height band, from 0 to m_Height above its origin. Two
    // centres mean a lying or slanted cut: the circles cover its round ends and the segment the
    // straight sides between them.
    const int n = GetCapsuleCrossSection(localCentre, size, localAxis, 0.0f, m_Height, centres, circle);
    for (int i = 0; i < n; ++i)
        PushCircle(centres[i], localVelocity, circle + m_Radius, 1.0f);
    if (n == 2)
        AddCapsuleSegment(centres[0], centres[1], localVelocity, circle + m_Radius, 1.0f);
}

void AvoidanceSolver::AddBox(const Vector3f& centre, const Vector3f& size, const Vector3f& axisX, const Vector3f& axisY, const Vector3f& axisZ,
    const Vector3f& velocity)
{
    const Vector3f localCentre = NavInverseRotate(m_Rotation, centre - m_Origin);
    Vector3f corners[8];
    GetBoxCorners(localCentre, size, NavInverseRotate(m_Rotation, axisX), NavInverseRotate(m_Rotation, axisY), NavInverseRotate(m_Rotation, axisZ),
        corners);
    const Vector2f localVelocity = ToLocalDirection(velocity);
    Vector2f outline[kBoxSlabMaxPoints + 1], offsetEdges[2 * (kBoxSlabMaxPoints + 1)];
    const int n = GetBoxCrossSection(corners, 0.0f, m_Height, m_Radius, outline, offsetEdges);
    for (int i = 0; i < n; ++i)
    {
        // Edge i runs from vertex i to the next; the last edge closes the outline at vertex 0.
        const Vector2f& a = outline[i];
        const Vector2f& b = outline[(i + 1) % n];
        // The sign depends on the outline's winding. Edge (1,2) to (-1,2) gives -4 and faces the
        // agent at the origin; the far edge (-1,4) to (1,4) gives 8 and does not.
        const bool facing = (-a.x) * (b.y - a.y) - (b.x - a.x) * (-a.y) <= 0.0f;
        if (!facing && OriginSegmentDistanceSqr(a, b) >= kTouchDistanceSqr)
            continue;
        AddCapsuleSegment(a, b, localVelocity, m_Radius, 1.0f);
        // Circles round off the corners. Two neighbouring edges that are both kept push their
        // shared corner twice, which uses a slot but does not alter the minimum that Penalty
        // takes.
        PushCircle(a, localVelocity, m_Radius, 1.0f);
        PushCircle(b, localVelocity, m_Radius, 1.0f);
    }
}

// Keeps a wall if the agent is on the side that (-dir.y, dir.x) leads away from, or if it touches
// the wall. The order of start and end therefore decides which side is solid. The wall itself is
// not grown by the radius.
void AvoidanceSolver::AddBoundarySegment(const Vector3f& start, const Vector3f& end)
{
    if (m_SegmentCount >= kMaxSegments)
        return;
    Vector2f p = ToLocalPoint(start), q = ToLocalPoint(end);
    const Vector2f dir = q - p;
    if (OriginSegmentDistanceSqr(p, q) < kTouchDistanceSqr)
    {
        // Touching: push the wall out so that the agent stands a little in front of it.
        Vector2f n(-dir.y, dir.x);
        const float len = std::sqrt(LengthSqr2(n));
        n = len > 0.00001f ? n * (1.0f / len) : Vector2f(0, 0);
        // Wall (0.01,-1) to (0.01,1) has n = (-1,0) and n . q = -0.01, so it shifts by 0.035 to x
        // = -0.025. A zero-length wall has n = 0 and stays put.
        const float shift = std::max(0.025f - Dot2(n, q), 0.0f);
        p = p + n * shift;
        q = q + n * shift;
    }
    else if (Dot2(Vector2f(-dir.y, dir.x), p) < 0.0f)
        return; // the agent is behind the wall
    Segment& s = m_Segments[m_SegmentCount++];
    s.start = p;
    s.end = q;
    // Penalty divides by this, so a wall reached in 1 second counts as 2 seconds away.
    s.factor = 0.5f;
}

// Lower is better. Needs the capsule fields, parameters and inverses that SampleVelocity sets
// first. Starting tmin at the horizon makes later impacts count as none.
float AvoidanceSolver::Penalty(const Vector2f& vc, const Vector2f& v, const Vector2f& dv) const
{
    float tmin = m_Horizon;
    for (int i = 0; i < m_CircleCount; ++i)
    {
        const Circle& c = m_Circles[i];
        // A weight of 1 uses the obstacle's own velocity. At 0.5 it is averaged with the agent's:
        // for (0,-1) against (0,1) the mean is zero, so each of two agents meeting head-on leaves
        // half of the avoiding to the other.
        const Vector2f w = vc - (c.velocity * c.weight + v * (1.0f - c.weight));
        float entry;
        if (SweepCircle(c.centre, c.radius, w, entry) && entry >= 0.0f && entry < tmin)
            tmin = entry;
    }
    for (int i = 0; i < m_CapsuleCount; ++i)
    {
        const Capsule& c = m_Capsules[i];
        const Vector2f w = vc - (c.velocity * c.weight + v * (1.0f - c.weight));
        float entry;
        // Two end points that coincide have no direction for the slabs, so the shape is swept as a
        // circle.
        if (c.halfLength < 0.000001f)
        {
            if (SweepCircle(c.centre, c.radius, w, entry) && entry >= 0.0f && entry < tmin)
                tmin = entry;
            continue;
        }
        if (LengthSqr2(w) < 0.0001f)
            continue;
        // Starts from all of time and lets the two slabs, along and across the segment, cut it
        // down to the stay inside the rectangle.
        entry = -FLT_MAX;
        float exit = FLT_MAX;
        const Vector2f across(-c.direction.y, c.direction.x);
        const bool along = NarrowSlab(c.direction, c.halfLength, w, c.centre, entry, exit);
        // Kept as a separate statement because each call also narrows the interval; joining both
        // in one condition could skip the second.
        const bool side = NarrowSlab(across, c.radius, w, c.centre, entry, exit);
        if ((!along && !side) || exit < entry)
            continue;
        // Same remapping of an existing overlap as in SweepCircle.
        if (entry < 0.0f && exit > 0.0f)
            entry = -2.0f * entry / exit;
        // Hits near the middle of the segment count as sooner.
        const Vector2f hit = w * entry;
        const float u = std::clamp(Dot2(hit - c.start, c.direction) / (2.0f * c.halfLength), 0.0f, 1.0f);
        // In the middle u = 0.5 gives k = 0 and halves the time; at either end k is 1 or -1 and
        // the time is unchanged. At u = 0.25 the factor is 0.625. Heading for an end is thus
        // cheaper.
        const float k = 1.0f - 2.0f * u;
        entry *= 0.5f + 0.5f * k * k;
        if (entry >= 0.0f && entry < tmin)
            tmin = entry;
    }
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        const Segment& s = m_Segments[i];
        const Vector2f d = s.end - s.start;
        const Vector2f& p = s.start;
        // Solves vc t = p + d u by cross products, with the wall at rest. A value near zero means
        // that the motion is parallel to it.
        const float den = d.x * vc.y - d.y * vc.x;
        float time = FLT_MAX;
        if (std::fabs(den) >= 0.000001f)
        {
            const float t = (d.x * p.y - d.y * p.x) / den;
            const float u = (p.y * vc.x - p.x * vc.y) / den;
            if (t >= 0.0f && u >= 0.0f && u <= 1.0f)
                time = t;
        }
        // With no hit this overflows to infinity, which is never below tmin.
        const float scaled = time / s.factor;
        if (scaled < tmin)
            tmin = scaled;
    }
    const float toDesired = std::sqrt(LengthSqr2(vc - dv));
    const float toCurrent = std::sqrt(LengthSqr2(vc - v));
    // Speeds are scaled by the desired speed and time by the horizon, so the weights hold for
    // agents of any pace. The 0.1 bounds the last term: at weight 2 it runs from 20 for an
    // immediate impact to about 1.8 for none.
    return m_Params.desiredVelocityWeight * toDesired * m_InvMaxSpeed + m_Params.currentVelocityWeight * toCurrent * m_InvMaxSpeed +
           m_Params.impactTimeWeight / (tmin * m_InvHorizon + 0.1f);
}

Vector3f AvoidanceSolver::SampleVelocity(const Vector3f& velocity, const Vector3f& desiredVelocity, const AvoidanceParams& params, float desiredSpeed,
    float horizon, int* sampleCount)
{
    if (sampleCount)
        *sampleCount = 0;
    // Capsule segments need no test, since whatever adds one also pushes circles. This comes
    // before the speed test, so an agent with nothing around gets its desired velocity back even
    // at speed 0.
    if (horizon < 0.00001f || (m_CircleCount == 0 && m_SegmentCount == 0))
        return desiredVelocity;
    // Also protects the division by desiredSpeed below.
    if (desiredSpeed < 0.00001f)
        return Vector3f(0, 0, 0);
    for (int i = 0; i < m_CapsuleCount; ++i)
    {
        Capsule& c = m_Capsules[i];
        c.centre = (c.start + c.end) * 0.5f;
        const Vector2f d = c.end - c.start;
        const float len = std::sqrt(LengthSqr2(d));
        if (len < 0.000001f)
        {
            c.direction = Vector2f(0, 0);
            c.halfLength = 0.0f;
        }
        else
        {
            c.direction = d * (1.0f / len);
            c.halfLength = len * 0.5f;
        }
    }
    m_Params = params;
    m_Horizon = horizon;
    m_InvHorizon = 1.0f / horizon;
    m_InvMaxSpeed = 1.0f / desiredSpeed;

    const Vector2f v = ToLocalDirection(velocity);
    const Vector2f dv = ToLocalDirection(desiredVelocity);
    const float angle = std::atan2(dv.y, dv.x);

    // These limits size the pattern array through kMaxPatternPoints.
    const int divisions = std::clamp(int(params.divisions), 1, 7);
    const int rings = std::clamp(int(params.rings), 1, 3);
    Vector2f pattern[kMaxPatternPoints];
    int points = 0;
    pattern[points++] = Vector2f(0, 0);
    const float step = 2.0f * kPi / float(divisions);
    for (int ring = 0; ring < rings; ++ring)
    {
        // Rings run from the outside in: with 3 rings the fractions are 1, 2/3 and 1/3. Every
        // second ring is turned by half a step so that its points fall between those of its
        // neighbours.
        const float fraction = float(rings - ring) / float(rings);
        float a = angle + ((ring & 1) ? step * 0.5f : 0.0f);
        for (int j = 0; j < divisions; ++j, a += step)
            pattern[points++] = Vector2f(fraction * std::cos(a), fraction * std::sin(a));
    }

    // The small sideways term breaks the tie between passing left and right. For dv = (0,2) and a
    // bias of 0.7 the centre is (0.08, 1.4).
    Vector2f centre = dv * params.velocityBias + Vector2f(dv.y, -dv.x) * 0.04f;
    // With the same numbers the first radius is 0.6, so the pattern reaches about the desired
    // speed of 2 straight ahead.
    float k = (1.0f - params.velocityBias) * desiredSpeed;
    const float limitSqr = (desiredSpeed + 0.001f) * (desiredSpeed + 0.001f);
    int evaluated = 0;
    // A depth of 0 skips the search and returns the biased centre as it is.
    for (int iteration = 0; iteration < int(params.depth); ++iteration)
    {
        Vector2f best(0, 0);
        float bestPenalty = FLT_MAX;
        for (int j = 0; j < points; ++j)
        {
            Vector2f candidate;
            // Point 0 is the pattern's centre, so the first round tries the desired velocity in
            // its place.
            if (iteration == 0 && j == 0)
                candidate = dv; // evaluated even above the desired speed
            else
            {
                candidate = centre + pattern[j] * k;
                if (LengthSqr2(candidate) > limitSqr)
                    continue;
            }
            const float penalty = Penalty(candidate, v, dv);
            ++evaluated;
            if (penalty < bestPenalty)
            {
                bestPenalty = penalty;
                best = candidate;
            }
        }
        centre = best;
        // The next round looks around the best sample at half the radius, for instance 0.6, 0.3,
        // 0.15.
        k *= 0.5f;
    }
    if (sampleCount)
        *sampleCount = evaluated;
    return NavRotate(m_Rotation, Vector3f(centre.x, 0.0f, centre.y));
}
