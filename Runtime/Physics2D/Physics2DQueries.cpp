/*
 * Answers point, ray and particle queries about the colliders of the 2D world. The world queries
 * build a callback object on the stack and hand it to the world, which reports nearby fixtures;
 * the callback filters them and appends to an array it only borrows. A ray query first asks the
 * point query for the colliders around its start, then casts and sorts, and the 3D ray builds on
 * that same class with its path flattened to XY. The particle intersection gathers candidates once
 * for all blocks and then refines them per lane, while the last function tests given colliders
 * directly, without the world. Without a world the world queries find nothing.
 */
#include "Runtime/Physics2D/Physics2DQueries.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2Contact.h"
#include "Runtime/Physics2D/Library/b2Distance.h"
#include "Runtime/Physics2D/Library/b2Shape.h"
#include "Runtime/Physics2D/Library/b2Tuning.h"
#include "Runtime/Physics2D/Library/b2World.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace physics2dqueries_detail
{
// The largest finite float. It replaces infinite depth limits and seeds the empty box of the
// particle query.
constexpr float kFloatMax = 3.4028235e38f;
// The square of about 1.2e-7. A shorter segment has no usable direction, so it is treated as a
// point and not cast.
constexpr float kTinyLengthSquared = 1.4210855e-14f;

// A fixture carries its collider as user data. The result can be null, so callers test it before
// they use it.
Collider2D* ColliderOf(const b2Fixture* fixture) { return static_cast<Collider2D*>(fixture->GetUserData()); }

// The tests every query applies to a reported fixture: trigger, ignored collider, layer, depth.
bool PassesFilter(const b2Fixture* fixture, const ContactFilter2D& filter, const Collider2D* ignored)
{
    Collider2D* collider = ColliderOf(fixture);
    if (collider == nullptr)
        return false;
    // Both switches must allow triggers: the filter's own flag and the global setting. Either one
    // being off drops the sensor.
    if (fixture->IsSensor() && !(filter.useTriggers && GetPhysics2DSettingsValues().queriesHitTriggers))
        return false;
    if (collider == ignored)
        return false;
    if (filter.useLayerMask)
    {
        const GameObject* go = collider->GetGameObjectPtr();
        // A collider without a game object counts as layer 0. Masking with 31 keeps the shift
        // within the 32 bits of the mask. A mask of 5, for example, lets layers 0 and 2 through.
        const uint32_t layer = go != nullptr ? go->GetLayer() : 0;
        if ((uint32_t(filter.layerMask) & (1u << (layer & 31u))) == 0)
            return false;
    }
    if (filter.useDepth)
    {
        const float z = ColliderDepth(*collider);
        // Both limits belong to the range. With limits 1 and 3, a depth of 2 passes normally; with
        // useOutsideDepth it is dropped, and 0.5 or 4 passes instead.
        const bool outside = z > std::max(filter.minDepth, filter.maxDepth) || z < std::min(filter.minDepth, filter.maxDepth);
        if (outside != filter.useOutsideDepth)
            return false;
    }
    return true;
}

bool PassesNormalAngle(const b2Vec2& normal, const ContactFilter2D& filter)
{
    if (!filter.useNormalAngle)
        return true;
    // atan2 gives -180 to 180 degrees, and the next line lifts negative angles by one
    // kMaximumNormalAngle. A normal of (0, -1) gives -90, whose quotient floors to -1, so it ends
    // near the top of the range instead of below 0, where no limit could match it.
    float angle = std::atan2(normal.y, normal.x) * 57.29578f;
    angle -= kMaximumNormalAngle * std::floor(angle / kMaximumNormalAngle);
    const float lo = std::clamp(filter.minNormalAngle, 0.0f, kMaximumNormalAngle);
    const float hi = std::clamp(filter.maxNormalAngle, 0.0f, kMaximumNormalAngle);
    const bool outside = angle > std::max(lo, hi) || angle < std::min(lo, hi);
    return outside == filter.useOutsideNormalAngle;
}

// Collects ray hits, at most one per collider from the cast. The filter is a private copy, so
// normalising it leaves the caller's untouched. The hit array is the caller's and must outlive the
// query; Run seeds it with the start colliders before the cast adds to it.
class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(const ContactFilter2D& filter, Collider2D* ignored, const Vector2f& start, const Vector2f& end, dynamic_array<RaycastHit2D>& hits)
        : m_Filter(filter), m_Ignored(ignored), m_Start(start), m_End(end), m_Hits(hits)
    {
        m_Filter.Normalize();
    }

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        Collider2D* collider = ColliderOf(fixture);
        // Box2D reads the return value as an instruction: 1 goes on with the full ray and -1
        // disregards this fixture. Neither shortens the ray. The ignored collider is dealt with
        // here, which is why PassesFilter gets null for it.
        if (collider == m_Ignored)
            return 1.0f;
        if (!PassesFilter(fixture, m_Filter, nullptr) || !PassesNormalAngle(normal, m_Filter))
            return -1.0f;
        RaycastHit2D hit;
        hit.centroid = hit.point = Vector2f(point.x, point.y);
        hit.normal = Vector2f(normal.x, normal.y);
        hit.fraction = fraction;
        const float dx = point.x - m_Start.x, dy = point.y - m_Start.y;
        hit.distance = fraction > 0.0f ? std::sqrt(dx * dx + dy * dy) : 0.0f;
        hit.collider = collider;
        // A collider may own several fixtures, and only its nearest hit is kept: fractions 0.6 and
        // then 0.4 leave 0.4. A start hit has fraction 0, so the cast can never replace it.
        for (RaycastHit2D& existing : m_Hits)
            if (existing.collider == collider)
            {
                if (fraction < existing.fraction)
                    existing = hit;
                return 1.0f;
            }
        m_Hits.push_back(hit);
        // The ray is never shortened: every fixture on the whole segment is reported.
        return 1.0f;
    }

    int32_t Run(bool forceStartInColliders);

private:
    ContactFilter2D m_Filter;
    Collider2D* m_Ignored;
    Vector2f m_Start;
    Vector2f m_End;
    dynamic_array<RaycastHit2D>& m_Hits;
};

// Finds the colliders whose shape contains a point. The callback answers true in every branch,
// since false would end the world query before all fixtures were seen.
class OverlapPointQuery2D : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const ContactFilter2D& filter, Collider2D* ignored, const b2Body* ignoredBody, const Vector2f& point,
                        dynamic_array<Collider2D*>& colliders)
        : m_Filter(filter), m_Ignored(ignored), m_IgnoredBody(ignoredBody), m_Point(point.x, point.y), m_Colliders(colliders)
    {
        m_Filter.Normalize();
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        if (!PassesFilter(fixture, m_Filter, m_Ignored))
            return true;
        if (m_IgnoredBody != nullptr && fixture->GetBody() == m_IgnoredBody)
            return true;
        Collider2D* collider = ColliderOf(fixture);
        // Lists a collider once even if several of its fixtures hold the point. Anything already
        // in the caller's array counts as found.
        if (std::find(m_Colliders.begin(), m_Colliders.end(), collider) != m_Colliders.end())
            return true;
        // The world query compares bounding boxes only, so the shape itself has to confirm the
        // point.
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), m_Point))
            m_Colliders.push_back(collider);
        return true;
    }

    int32_t Run()
    {
        b2World* world = GetPhysics2DWorld();
        if (world == nullptr)
            return 0;
        world->QueryAABB(this, b2AABB{ m_Point, m_Point });
        // Lowest z first. The sort is not stable, so colliders at equal depth come in no
        // particular order. The count returned below is the size of the array, including what it
        // held on entry.
        std::sort(m_Colliders.begin(), m_Colliders.end(), [](const Collider2D* a, const Collider2D* b) { return ColliderDepth(*a) < ColliderDepth(*b); });
        return int32_t(m_Colliders.size());
    }

private:
    ContactFilter2D m_Filter;
    Collider2D* m_Ignored;
    const b2Body* m_IgnoredBody;
    b2Vec2 m_Point;
    dynamic_array<Collider2D*>& m_Colliders;
};

int32_t Raycast2DQuery::Run(bool forceStartInColliders)
{
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return 0;
    const float dx = m_End.x - m_Start.x, dy = m_End.y - m_Start.y;
    const float lengthSquared = dx * dx + dy * dy;
    if (forceStartInColliders || GetPhysics2DSettingsValues().queriesStartInColliders)
    {
        dynamic_array<Collider2D*> inside(kMemTempAlloc);
        // The ignored collider is passed on here as well, otherwise it would come back as a start
        // hit. The overlap query checks trigger, layer and depth but not the normal angle, because
        // a point inside a shape has no surface normal.
        Physics2DOverlapPoint(m_Start, m_Filter, m_Ignored, nullptr, inside);
        Vector2f direction(0, 0);
        if (lengthSquared > kTinyLengthSquared)
        {
            const float length = std::sqrt(lengthSquared);
            // A start hit has no surface, so its normal points back along the ray: a segment from
            // (0, 0) to (3, 4) gives (-0.6, -0.8). For a segment of no length it stays (0, 0).
            direction = Vector2f(-dx / length, -dy / length);
        }
        for (Collider2D* collider : inside)
        {
            RaycastHit2D hit;
            hit.centroid = hit.point = m_Start;
            hit.normal = direction;
            hit.distance = 0.0f;
            hit.fraction = 0.0f;
            hit.collider = collider;
            m_Hits.push_back(hit);
        }
    }
    // A point-like segment has nothing to cast. Its start hits all have fraction 0, so leaving out
    // the sort as well loses nothing. After a real cast the start hits sort to the front.
    if (lengthSquared > kTinyLengthSquared)
    {
        world->RayCast(this, b2Vec2(m_Start.x, m_Start.y), b2Vec2(m_End.x, m_End.y));
        std::sort(m_Hits.begin(), m_Hits.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    }
    return int32_t(m_Hits.size());
}

Vector2f NormalizeDirection(const Vector2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // A zero vector stays zero instead of dividing by zero. The ray then ends where it starts, and
    // only start colliders can be found.
    return length > 0.0f ? Vector2f(v.x / length, v.y / length) : Vector2f(0, 0);
}

// The particle test's candidates: a fixture child, its proxy box and the lanes it may meet.
struct ParticleCandidate
{
    b2AABB box;
    b2Fixture* fixture;
    int32_t child;
    // One mask per particle of the current block, all ones or all zeros. The masks are rewritten
    // for each block, so they mean nothing across blocks.
    uint32_t lanes[4];
};

// Gathers broad-phase candidates for the particle test. It works on proxies rather than fixtures
// because a shape with several children has one box per child, and the later sweep needs to know
// which child it tests.
class ParticleIntersectQuery2D : public b2QueryProxyCallback
{
public:
    ParticleIntersectQuery2D(int32_t layerMask, int32_t limit, dynamic_array<ParticleCandidate>& candidates)
        : m_LayerMask(layerMask), m_Limit(limit), m_Candidates(candidates)
    {
    }
    bool ReportProxy(b2FixtureProxy* proxy) override
    {
        const b2Fixture* fixture = proxy->fixture;
        const Collider2D* collider = ColliderOf(fixture);
        if (fixture->IsSensor() && !GetPhysics2DSettingsValues().queriesHitTriggers)
            return true;
        // The layer test below dereferences the game object, so this check has to come first.
        if (collider == nullptr || collider->GetGameObjectPtr() == nullptr)
            return true;
        if ((uint32_t(m_LayerMask) & (1u << (collider->GetGameObject().GetLayer() & 31u))) == 0)
            return true;
        ParticleCandidate candidate;
        candidate.box = proxy->aabb;
        candidate.fixture = proxy->fixture;
        candidate.child = proxy->childIndex;
        candidate.lanes[0] = candidate.lanes[1] = candidate.lanes[2] = candidate.lanes[3] = 0;
        m_Candidates.push_back(candidate);
        // False ends the world query once the limit is reached. With a limit of 3 the third
        // candidate is still stored. Which ones fill the limit depends on the tree's order, not on
        // their distance to a particle.
        return int32_t(m_Candidates.size()) < m_Limit;
    }

private:
    int32_t m_LayerMask;
    int32_t m_Limit;
    dynamic_array<ParticleCandidate>& m_Candidates;
};
} // namespace physics2dqueries_detail

void ContactFilter2D::Normalize()
{
    using namespace physics2dqueries_detail;
    // An infinite limit is taken as no limit, whichever its sign, and becomes the finite extreme
    // for its end.
    if (std::isinf(minDepth))
        minDepth = -kFloatMax;
    if (std::isinf(maxDepth))
        maxDepth = kFloatMax;
    if (minDepth > maxDepth)
        std::swap(minDepth, maxDepth);
    // Clamping comes before the swap below, so both angles are already in range when they are
    // compared. A pair of 90 and 20 comes out as 20 and 90, and -30 and 90 as 0 and 90.
    minNormalAngle = !std::isfinite(minNormalAngle) || minNormalAngle < 0.0f ? 0.0f : std::min(minNormalAngle, kMaximumNormalAngle);
    if (!std::isfinite(maxNormalAngle))
        maxNormalAngle = kMaximumNormalAngle;
    else
        maxNormalAngle = maxNormalAngle < 0.0f ? 0.0f : std::min(maxNormalAngle, kMaximumNormalAngle);
    if (minNormalAngle > maxNormalAngle)
        std::swap(minNormalAngle, maxNormalAngle);
}

// The filter, the sorts and the 3D ray all take a collider's depth from here, so they agree on one
// z per collider. Without a transform it is 0.
float ColliderDepth(const Collider2D& collider)
{
    const Transform* transform = collider.GetTransformPtr();
    return transform != nullptr ? transform->GetPosition().z : 0.0f;
}

// ignoredCollider leaves out one collider, ignoredBody every fixture attached to one body. Null
// leaves out nothing in either case.
int32_t Physics2DOverlapPoint(const Vector2f& point, const ContactFilter2D& filter, Collider2D* ignoredCollider, const b2Body* ignoredBody,
                              dynamic_array<Collider2D*>& colliders)
{
    physics2dqueries_detail::OverlapPointQuery2D query(filter, ignoredCollider, ignoredBody, point, colliders);
    return query.Run();
}

int32_t Physics2DRaycast(const Vector2f& origin, const Vector2f& direction, float distance, const ContactFilter2D& filter,
                         Collider2D* ignoredCollider, bool forceStartInColliders, RaycastHit2D* results, int32_t capacity)
{
    using namespace physics2dqueries_detail;
    if (capacity <= 0)
        return 0;
    const Vector2f d = NormalizeDirection(direction);
    const bool infinite = std::isinf(distance); // either sign: the ray reaches 100,000 ahead
    const float length = infinite ? kInfiniteRayDistance : distance;
    // The direction has unit length, so the distance is in world units. A finite negative distance
    // runs backwards, unlike negative infinity.
    Vector2f end(origin.x + d.x * length, origin.y + d.y * length);
    const float ex = end.x - origin.x, ey = end.y - origin.y;
    // A large finite distance can overflow when squared: along the x axis, 1e30 gives an infinite
    // length. The end is then put at the fixed long range instead.
    if (!std::isfinite(std::sqrt(ex * ex + ey * ey)))
        end = Vector2f(origin.x + d.x * kInfiniteRayDistance, origin.y + d.y * kInfiniteRayDistance);
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    Raycast2DQuery query(filter, ignoredCollider, origin, end, hits);
    query.Run(forceStartInColliders);
    // All hits are gathered and sorted before the cut, so a small capacity keeps the nearest ones
    // and not the first ones reported.
    const int32_t count = std::min(capacity, int32_t(hits.size()));
    for (int32_t i = 0; i < count; ++i)
    {
        results[i] = hits[size_t(i)];
        // There is no real length to take a fraction of, so the fraction is scaled to world units:
        // 0.0002 of 100,000 becomes 20.
        if (infinite)
            results[i].fraction *= kInfiniteRayDistance;
    }
    return count;
}

int32_t Physics2DGetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance, int32_t layerMask,
                                    dynamic_array<RaycastHit2D>& hits)
{
    using namespace physics2dqueries_detail;
    hits.clear();
    const float length3 = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Written as a negation so that a NaN length is refused along with zero.
    if (!(length3 > 0.0f))
        return 0;
    const Vector3f v(direction.x / length3, direction.y / length3, direction.z / length3);
    const bool infinite = std::isinf(distance); // either sign: the ray reaches 100,000 ahead
    const float d = infinite ? kInfiniteRayDistance : distance;
    const Vector3f end(origin.x + v.x * d, origin.y + v.y * d, origin.z + v.z * d);
    // Colliders are flat planes of constant z, and a ray that hardly changes z crosses none of
    // them.
    if (std::fabs(origin.z - end.z) <= 0.000001f)
        return 0;
    ContactFilter2D filter;
    filter.useTriggers = true;
    filter.useLayerMask = true;
    filter.useDepth = true;
    filter.layerMask = layerMask;
    // The filter requires ordered limits, while the ray may run either way along z. Colliders at
    // depths the ray never reaches are dropped during the query.
    filter.minDepth = std::min(origin.z, end.z);
    filter.maxDepth = std::max(origin.z, end.z);
    filter.minNormalAngle = 0.0f;
    filter.maxNormalAngle = kMaximumNormalAngle;
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    Raycast2DQuery query(filter, nullptr, Vector2f(origin.x, origin.y), Vector2f(end.x, end.y), found);
    // Start colliders are forced in, whatever the setting says. A ray straight along z flattens to
    // a single point, so nothing is cast and the overlap at the start is the only source of hits.
    if (query.Run(true) == 0)
        return 0;
    const bool ascending = origin.z < end.z;
    // Run sorted by distance in XY; this puts the hits in the order in which the ray passes their
    // planes. No collider is null here, since PassesFilter drops such fixtures.
    std::sort(found.begin(), found.end(), [&](const RaycastHit2D& a, const RaycastHit2D& b) {
        const float za = ColliderDepth(*a.collider), zb = ColliderDepth(*b.collider);
        return ascending ? za < zb : za > zb;
    });
    for (RaycastHit2D& hit : found)
    {
        // The ray meets the collider's plane z = depth at ray distance e.
        const float z = ColliderDepth(*hit.collider);
        if (v.z == 0.0f)
            continue;
        // From z = -10 with v.z = 0.8, a collider at depth -2 is met at e = 8 / 0.8 = 10. A
        // negative value lies behind the origin and is skipped below.
        const float e = (z - origin.z) / v.z;
        if (!(e >= 0.0f) || !std::isfinite(e))
            continue;
        const Vector2f point(origin.x + v.x * e, origin.y + v.y * e);
        // The flattened ray may cross the shape at a point where the real ray is at another depth,
        // so the collider must contain the point where its own plane is met.
        if (!hit.collider->OverlapPoint(point))
            continue;
        hit.point = point;
        hit.distance = hit.fraction = infinite ? e : e / distance;
        hits.push_back(hit);
    }
    return int32_t(hits.size());
}

void IntersectParticles2D(const ParticleBlock2D* blocks, size_t blockCount, int32_t particleCount, int32_t layerMask, int32_t candidateLimit,
                          dynamic_array<ParticleIntersection2D>& records)
{
    using namespace physics2dqueries_detail;
    b2World* world = GetPhysics2DWorld();
    if (candidateLimit <= 0 || blockCount == 0 || world == nullptr)
        return;
    float radius = 0.0f;
    // The box starts inside out, so the first particle sets all four bounds.
    b2AABB box{ b2Vec2(kFloatMax, kFloatMax), b2Vec2(-kFloatMax, -kFloatMax) };
    for (size_t b = 0; b < blockCount; ++b)
        for (int lane = 0; lane < 4; ++lane)
        {
            const ParticleBlock2D& block = blocks[b];
            box.lowerBound.x = std::min({ box.lowerBound.x, block.startX[lane], block.endX[lane] });
            box.lowerBound.y = std::min({ box.lowerBound.y, block.startY[lane], block.endY[lane] });
            box.upperBound.x = std::max({ box.upperBound.x, block.startX[lane], block.endX[lane] });
            box.upperBound.y = std::max({ box.upperBound.y, block.startY[lane], block.endY[lane] });
            radius = std::max(radius, block.radius[lane]);
        }
    // One box serves all blocks, so it grows by the largest radius found, plus a small margin. It
    // may take in too much, which the lane boxes and the sweep sort out later.
    const float grow = radius + 0.00001f;
    box.lowerBound -= b2Vec2(grow, grow);
    box.upperBound += b2Vec2(grow, grow);
    if (!std::isfinite(box.lowerBound.x) || !std::isfinite(box.lowerBound.y) || !std::isfinite(box.upperBound.x) || !std::isfinite(box.upperBound.y))
        return;
    dynamic_array<ParticleCandidate> candidates(kMemTempAlloc);
    ParticleIntersectQuery2D query(layerMask, candidateLimit, candidates);
    // The world is searched once for the whole batch. The candidate array does not change in size
    // afterwards, so the pointers into it taken below stay valid.
    world->QueryAABBProxies(&query, box);
    if (candidates.empty())
        return;

    const b2TuningParameters& tuning = b2GetTuningParameters();
    // Supplies the memory of the temporary contacts, so it has to outlive the last Destroy call
    // below.
    b2BlockAllocator allocator;
    for (size_t b = 0; b < blockCount; ++b)
    {
        const ParticleBlock2D& block = blocks[b];
        // All four lanes use the block's largest radius. That can only enlarge a box, so no
        // candidate is lost.
        const float r = std::max({ block.radius[0], block.radius[1], block.radius[2], block.radius[3] });
        bool any = false;
        b2AABB lanes[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            lanes[lane].lowerBound.Set(std::min(block.startX[lane], block.endX[lane]) - r, std::min(block.startY[lane], block.endY[lane]) - r);
            lanes[lane].upperBound.Set(std::max(block.startX[lane], block.endX[lane]) + r, std::max(block.startY[lane], block.endY[lane]) + r);
        }
        for (ParticleCandidate& candidate : candidates)
            for (int lane = 0; lane < 4; ++lane)
            {
                // Boxes that just touch count as overlapping, so the exact sweep gets to decide
                // those cases.
                const bool overlaps = candidate.box.lowerBound.x <= lanes[lane].upperBound.x && lanes[lane].lowerBound.x <= candidate.box.upperBound.x &&
                                      candidate.box.lowerBound.y <= lanes[lane].upperBound.y && lanes[lane].lowerBound.y <= candidate.box.upperBound.y;
                candidate.lanes[lane] = overlaps ? 0xFFFFFFFFu : 0u;
                any = any || overlaps;
            }
        if (!any)
            continue;
        for (int lane = 0; lane < 4; ++lane)
        {
            // Lanes numbered at or past the particle count are padding. The negated comparison
            // also skips a NaN radius.
            if (block.index[lane] >= particleCount || !(block.radius[lane] > 0.0001f))
                continue;
            bool laneHit = false;
            for (const ParticleCandidate& candidate : candidates)
                laneHit = laneHit || candidate.lanes[lane] != 0;
            if (!laneHit)
                continue;
            b2CircleShape circle;
            circle.m_radius = block.radius[lane];
            const b2Vec2 start(block.startX[lane], block.startY[lane]);
            const b2Vec2 finish(block.endX[lane], block.endY[lane]);
            // Starts at 1 and is compared with <=, so a touch exactly at the end of the motion
            // still counts. On equal times the later candidate wins.
            float best = 1.0f;
            const ParticleCandidate* hit = nullptr;
            for (const ParticleCandidate& candidate : candidates)
            {
                if (candidate.lanes[lane] == 0)
                    continue;
                // Sweeps the circle from start to finish against a collider held still: its sweep
                // has the same position and angle at both ends. The local centres are zero, so c0
                // and c are plain body origins. For a circle of radius 0.5 going from x = 0 to 10
                // towards a wall at 4, t comes out near 0.35.
                b2TOIInput input;
                input.proxyA.Set(&circle, 0);
                input.proxyB.Set(candidate.fixture->GetShape(), candidate.child);
                input.sweepA.localCenter.SetZero();
                input.sweepA.c0 = start;
                input.sweepA.c = finish;
                input.sweepA.a0 = input.sweepA.a = 0.0f;
                input.sweepA.alpha0 = 0.0f;
                const b2Transform& xf = candidate.fixture->GetBody()->GetTransform();
                input.sweepB.localCenter.SetZero();
                input.sweepB.c0 = input.sweepB.c = xf.p;
                input.sweepB.a0 = input.sweepB.a = xf.q.GetAngle();
                input.sweepB.alpha0 = 0.0f;
                input.tMax = 1.0f;
                b2TOIOutput output;
                b2TimeOfImpact(&output, &input);
                if ((output.state == b2TOIOutput::e_overlapped || output.state == b2TOIOutput::e_touching) && output.t <= best)
                {
                    best = output.t;
                    hit = &candidate;
                }
            }
            if (hit == nullptr)
                continue;
            b2Vec2 centre = start + best * (finish - start);
            // The sweep gives a time but no normal. Wrapping the circle in a fixture that belongs
            // to no world lets Box2D's contact code compute one.
            b2Fixture circleFixture;
            circleFixture.SetQueryShape(&circle);
            b2Contact* contact = b2Contact::Create(&circleFixture, 0, hit->fixture, hit->child, &allocator);
            b2Vec2 normal(0.0f, 0.0f);
            if (contact != nullptr)
            {
                const b2Transform circleXf(centre, b2Rot(0.0f));
                const b2Transform& bodyXf = hit->fixture->GetBody()->GetTransform();
                // Create may swap the fixtures to suit the shape types; a circle against a polygon
                // makes the polygon A. The transforms, radii and sign of the normal below must all
                // follow the actual order.
                const bool circleIsA = contact->GetFixtureA() == &circleFixture;
                // Evaluating into a local manifold leaves the contact's own one empty. Box2D's
                // Destroy wakes the bodies of a contact that holds points, and here the temporary
                // fixture has no body to wake.
                b2Manifold manifold;
                manifold.pointCount = 0;
                contact->Evaluate(&manifold, circleIsA ? circleXf : bodyXf, circleIsA ? bodyXf : circleXf);
                if (manifold.pointCount > 0)
                {
                    b2WorldManifold worldManifold;
                    worldManifold.normal.SetZero();
                    worldManifold.separations[0] = 0.0f;
                    worldManifold.Initialize(&manifold, circleIsA ? circleXf : bodyXf, circleIsA ? circle.m_radius : hit->fixture->GetShape()->m_radius,
                                             circleIsA ? bodyXf : circleXf, circleIsA ? hit->fixture->GetShape()->m_radius : circle.m_radius);
                    // From the collider towards the particle.
                    normal = circleIsA ? -worldManifold.normal : worldManifold.normal;
                    const float s = worldManifold.separations[0];
                    if (s < 1.1920929e-6f)
                    {
                        // Pushes the circle out of the collider by part of its depth, with 0.005
                        // left alone. With a factor of 0.2, a separation of -0.105 gives c =
                        // -0.02, and the centre moves 0.02 along the normal, provided the maximum
                        // correction allows it. At -0.003 the sum is positive and the clamp makes
                        // it 0.
                        const float c = std::clamp((s + 0.005f) * tuning.baumgarte, -tuning.maxLinearCorrection, 0.0f);
                        centre -= c * normal;
                    }
                }
                b2Contact::Destroy(contact, &allocator);
            }
            // At most one record per lane, for its earliest hit. It is written even when no
            // manifold point was found; the normal is then (0, 0). Records are appended, so those
            // of earlier calls stay.
            ParticleIntersection2D& record = records.push_back();
            record.particleIndex = block.index[lane];
            record.startX = block.startX[lane];
            record.startY = block.startY[lane];
            record.startZ = block.startZ[lane];
            const b2Vec2 motion = finish - start;
            const float motionLength = motion.Length();
            // A particle that hardly moved gets a zero direction instead of a division by a tiny
            // length.
            record.directionX = motionLength > 0.00001f ? motion.x / motionLength : 0.0f;
            record.directionY = motionLength > 0.00001f ? motion.y / motionLength : 0.0f;
            record.directionZ = 0.0f;
            record.normalX = normal.x;
            record.normalY = normal.y;
            record.normalZ = 0.0f;
            record.positionX = centre.x;
            record.positionY = centre.y;
            // The test is flat, so the hit keeps the depth the particle started at.
            record.positionZ = block.startZ[lane];
            const Collider2D* collider = ColliderOf(hit->fixture);
            record.colliderID = collider != nullptr ? collider->GetInstanceID() : 0;
            const Rigidbody2D* body = collider != nullptr ? collider->GetAttachedRigidbody(false) : nullptr;
            // A collider without a rigidbody reports its own ID here, so the two IDs are then
            // equal.
            record.bodyID = body != nullptr ? body->GetInstanceID() : record.colliderID;
        }
    }
}

void TestParticleCollisions2D(ParticleSegments2D* groups, size_t groupCount, Collider2D* const* colliders, int32_t count)
{
    for (size_t g = 0; g < groupCount; ++g)
    {
        ParticleSegments2D& group = groups[g];
        for (int lane = 0; lane < 4; ++lane)
        {
            const b2Vec2 p1(group.previousX[lane], group.previousY[lane]);
            const b2Vec2 p2(group.nextX[lane], group.nextY[lane]);
            b2RayCastInput input;
            input.p1 = p1;
            input.p2 = p2;
            input.maxFraction = 1.0f;
            // A lane already marked is not tested again, including one marked before the call.
            // Flags are only ever set here, so the caller has to clear them to start afresh.
            for (int32_t c = 0; c < count && !group.collided[lane]; ++c)
            {
                if (colliders[c] == nullptr)
                    continue;
                for (const b2Fixture* fixture : colliders[c]->GetFixtures())
                {
                    const b2Transform& xf = fixture->GetBody()->GetTransform();
                    b2RayCastOutput output;
                    // The point test catches a particle that starts inside the shape, where a ray
                    // cast from within may report nothing.
                    if (fixture->GetShape()->TestPoint(xf, p1) || fixture->GetShape()->RayCast(&output, input, xf, 0))
                    {
                        group.collided[lane] = true;
                        // Leaves only the fixture loop; the condition on the collider loop then
                        // ends the search for this lane.
                        break;
                    }
                }
            }
        }
    }
}
