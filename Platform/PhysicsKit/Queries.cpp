// Geometries as Bullet shapes, shape queries (ray, sweep, overlap) and the scene's queries over
// its query shapes; mass properties from shapes.
#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace physx
{
namespace kit
{
// The shape goes first because it can point into data it does not own: a scaled mesh shape refers
// to the mesh's own Bullet shape, and a height field shape reads the field's samples in place.
// Dropping the reference earlier could free that data while the shape still refers to it.
BtGeometry::~BtGeometry()
{
    shape.reset();
    inner.reset();
    if (keep != nullptr)
        keep->DropRef();
}

// Decides by the type tag which concrete geometry to cast to, so the tag has to match the real
// class. Zero, negative, infinite and NaN sizes fail. MakeBtGeometry runs this first, and the ray
// code relies on the ranges it sets.
bool IsValidGeometry(const PxGeometry& geometry)
{
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    auto scaleOk = [&](const PxMeshScale& s) { return positive(s.scale.x) && positive(s.scale.y) && positive(s.scale.z) && s.rotation.isFinite(); };
    switch (geometry.getType())
    {
    case PxGeometryType::eSPHERE: return positive(static_cast<const PxSphereGeometry&>(geometry).radius);
    case PxGeometryType::eCAPSULE:
    {
        const auto& c = static_cast<const PxCapsuleGeometry&>(geometry);
        // A half height of 0 is accepted: the capsule is then a sphere. A negative one would give
        // RayCapsule a clamp range whose low end lies above its high end.
        return positive(c.radius) && std::isfinite(c.halfHeight) && c.halfHeight >= 0.0f;
    }
    case PxGeometryType::eBOX:
    {
        const PxVec3& h = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
        return positive(h.x) && positive(h.y) && positive(h.z);
    }
    case PxGeometryType::eCONVEXMESH:
    {
        const auto& c = static_cast<const PxConvexMeshGeometry&>(geometry);
        return c.convexMesh != nullptr && scaleOk(c.scale);
    }
    case PxGeometryType::eTRIANGLEMESH:
    {
        const auto& t = static_cast<const PxTriangleMeshGeometry&>(geometry);
        return t.triangleMesh != nullptr && scaleOk(t.scale);
    }
    case PxGeometryType::eHEIGHTFIELD:
    {
        const auto& h = static_cast<const PxHeightFieldGeometry&>(geometry);
        return h.heightField != nullptr && positive(h.heightScale) && positive(h.rowScale) && positive(h.columnScale);
    }
    // Planes and other types without a case are refused here, so MakeBtGeometry fails for them as
    // well.
    default: return false;
    }
}

// Fills out with a Bullet shape, the offset that shape needs after the geometry's pose, and for
// meshes, hulls and fields a reference in keep, which ~BtGeometry drops. On false no reference has
// been taken. Callers place the shape at pose * offset.
bool MakeBtGeometry(const PxGeometry& geometry, BtGeometry& out)
{
    if (!IsValidGeometry(geometry))
        return false;
    out.offset.setIdentity();
    switch (geometry.getType())
    {
    case PxGeometryType::eSPHERE: out.shape = std::make_unique<btSphereShape>(static_cast<const PxSphereGeometry&>(geometry).radius); break;
    case PxGeometryType::eCAPSULE:
    {
        const auto& c = static_cast<const PxCapsuleGeometry&>(geometry);
        // Bullet's height is the distance between the two cap centres, so it is twice the half
        // height. Radius 0.5 and half height 1 give height 2 and an overall length of 3 along X.
        out.shape = std::make_unique<btCapsuleShapeX>(c.radius, 2.0f * c.halfHeight);
        break;
    }
    case PxGeometryType::eBOX: out.shape = std::make_unique<btBoxShape>(ToBt(static_cast<const PxBoxGeometry&>(geometry).halfExtents)); break;
    case PxGeometryType::eCONVEXMESH:
    {
        const auto& c = static_cast<const PxConvexMeshGeometry&>(geometry);
        KitConvexMesh* mesh = static_cast<KitConvexMesh*>(c.convexMesh);
        // The stride lets Bullet read the vertices straight from the PxVec3 array.
        auto hull = std::make_unique<btConvexHullShape>(&mesh->vertices[0].x, int(mesh->vertices.size()), int(sizeof(PxVec3)));
        hull->setLocalScaling(ToBt(c.scale.scale));
        // The vertices already are the surface, and Bullet would add a margin outside them, so it
        // is set to 0.
        hull->setMargin(0.0f);
        out.shape = std::move(hull);
        mesh->AddRef();
        out.keep = mesh;
        break;
    }
    case PxGeometryType::eTRIANGLEMESH:
    {
        const auto& t = static_cast<const PxTriangleMeshGeometry&>(geometry);
        KitTriangleMesh* mesh = static_cast<KitTriangleMesh*>(t.triangleMesh);
        // Checked before AddRef, so this early exit leaves no reference to give back.
        if (!mesh->shape)
            return false;
        // The wrapper applies the scale on top of the mesh's one shared Bullet shape, so
        // geometries with different scales need no tree of their own. It does not own that shape,
        // hence the reference below.
        out.shape = std::make_unique<btScaledBvhTriangleMeshShape>(mesh->shape.get(), ToBt(t.scale.scale));
        mesh->AddRef();
        out.keep = mesh;
        break;
    }
    case PxGeometryType::eHEIGHTFIELD:
    {
        const auto& h = static_cast<const PxHeightFieldGeometry&>(geometry);
        KitHeightField* field = static_cast<KitHeightField*>(h.heightField);
        // The upper bound is kept at least one sample step above the lower one, so a flat field
        // still has a box with height. With minimum and maximum both 10 and heightScale 0.5, lo is
        // 5, hi is 5.5 and the vertical offset is 5.25. The same lo and hi must go to the shape
        // and to the offset, or the field shifts up or down.
        const float lo = float(field->minimum) * h.heightScale, hi = float(std::max<int>(field->maximum, field->minimum + 1)) * h.heightScale;
        // Flipped quad edges split each cell along its (x0, z0)-(x1, z1) diagonal.
        auto shape = std::make_unique<btHeightfieldTerrainShape>(int(field->rows), int(field->columns), field->samples.data(), h.heightScale, lo, hi, 1,
                                                                 PHY_SHORT, true);
        // The height axis keeps scale 1 because heightScale already went into the constructor;
        // scaling here too would apply it twice. For the offset below, 5 rows at rowScale 2 span 8
        // units, so the origin moves by 4 along X.
        shape->setLocalScaling(btVector3(h.rowScale, 1.0f, h.columnScale));
        // Bullet centres the field on its box; the kit's field starts at the shape's origin.
        out.offset.setOrigin(btVector3(0.5f * float(field->rows - 1) * h.rowScale, 0.5f * (lo + hi), 0.5f * float(field->columns - 1) * h.columnScale));
        out.shape = std::move(shape);
        field->AddRef();
        out.keep = field;
        break;
    }
    default: return false;
    }
    return true;
}

namespace
{
// ---- Ray against one shape ------------------------------------------------------------------
// Rays that start inside a solid primitive hit it at distance 0 with the normal against the ray.
bool InsideHit(const PxVec3& origin, const PxVec3& dir, PxRaycastHit& hit)
{
    // The ray functions work in the shape's frame, so position and normal are local here; RayShape
    // turns them into world space afterwards.
    hit.distance = 0.0f;
    hit.position = origin;
    hit.normal = -dir;
    return true;
}

// Solves |m + t*d| = r for the nearer root. The direction must have unit length, because the
// squared term's factor is taken as 1. From (-5,0,0) along +X at a unit sphere in the origin: c =
// 24, b = -5, disc = 1, t = 5 - 1 = 4, and the normal is (-1,0,0).
bool RaySphere(const PxVec3& o, const PxVec3& d, const PxVec3& centre, float r, float maxDist, PxRaycastHit& hit)
{
    const PxVec3 m = o - centre;
    const float c = m.dot(m) - r * r;
    if (c <= 0.0f)
        return InsideHit(o, d, hit);
    const float b = m.dot(d);
    // The origin is outside by now, so a ray heading away from the centre cannot meet the sphere.
    if (b > 0.0f)
        return false;
    const float disc = b * b - c;
    if (disc < 0.0f)
        return false;
    const float t = -b - std::sqrt(disc);
    if (t > maxDist)
        return false;
    hit.distance = std::max(t, 0.0f);
    hit.position = o + d * hit.distance;
    const PxVec3 n = hit.position - centre;
    const float len = n.magnitude();
    // The fallback to -d avoids a division by zero when the hit point falls on the centre.
    hit.normal = len > 0.0f ? n * (1.0f / len) : -d;
    return true;
}

// Slab test: the ray's interval [tmin, tmax] is cut by the pair of faces on each axis, and the
// last face entered supplies the normal. From (-5,0,0) along +X at half extents (1,1,1), the X
// slab gives 4 to 6, Y and Z are parallel and contain the origin, so the hit is at 4 with normal
// (-1,0,0).
bool RayBox(const PxVec3& o, const PxVec3& d, const PxVec3& h, float maxDist, PxRaycastHit& hit)
{
    if (std::fabs(o.x) <= h.x && std::fabs(o.y) <= h.y && std::fabs(o.z) <= h.z)
        return InsideHit(o, d, hit);
    float tmin = 0.0f, tmax = maxDist;
    int axis = -1;
    float sign = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // A ray parallel to a slab cannot cross its faces: it misses if it starts outside them,
        // and otherwise this axis sets no limit. Skipping it also avoids dividing by nearly 0.
        if (std::fabs(d[i]) < 1e-12f)
        {
            if (std::fabs(o[i]) > h[i])
                return false;
            continue;
        }
        const float inv = 1.0f / d[i];
        float t1 = (-h[i] - o[i]) * inv, t2 = (h[i] - o[i]) * inv;
        // The sign tells which face is entered: the negative one when travelling along +axis, the
        // positive one once the two distances had to be swapped.
        float s = -1.0f;
        if (t1 > t2)
        {
            std::swap(t1, t2);
            s = 1.0f;
        }
        if (t1 > tmin)
        {
            tmin = t1;
            axis = i;
            sign = s;
        }
        // tmax starts at maxDist, so a box that begins beyond the ray's end fails the same
        // comparison as one that is missed sideways.
        tmax = std::min(tmax, t2);
        if (tmin > tmax)
            return false;
    }
    // No face was entered at a positive distance, so there is no axis to take a normal from.
    if (axis < 0)
        return false;
    hit.distance = tmin;
    hit.position = o + d * tmin;
    hit.normal = PxVec3();
    hit.normal[axis] = sign;
    return true;
}

// The capsule lies along X, with cap centres at -hh and hh. The nearest hit of the side wall and
// of the two cap spheres is the entry into the whole, because a ray enters a union where it first
// enters one of its parts. hit is written when something was found or the origin is inside.
bool RayCapsule(const PxVec3& o, const PxVec3& d, float r, float hh, float maxDist, PxRaycastHit& hit)
{
    // Distance of the origin from the segment on X.
    const float cx = std::clamp(o.x, -hh, hh);
    const PxVec3 fromAxis(o.x - cx, o.y, o.z);
    if (fromAxis.dot(fromAxis) <= r * r)
        return InsideHit(o, d, hit);
    bool found = false;
    PxRaycastHit best;
    best.distance = maxDist;
    // The cylinder part: the ray projected onto the YZ plane.
    const float a = d.y * d.y + d.z * d.z;
    // A ray along X never crosses the side wall from outside, so the caps decide alone; this also
    // keeps the division by a away from 0.
    if (a > 1e-12f)
    {
        const float b = o.y * d.y + o.z * d.z;
        const float c = o.y * o.y + o.z * o.z - r * r;
        const float disc = b * b - a * c;
        if (disc >= 0.0f)
        {
            // With radius 1, half height 2, origin (0,5,0) and direction -Y: a = 1, b = -5, c =
            // 24, disc = 1, so t = 4 at x = 0, inside the wall's range. An origin within the
            // endless cylinder but past a cap gives a negative t here and is left to the caps.
            const float t = (-b - std::sqrt(disc)) / a;
            const float x = o.x + d.x * t;
            if (t >= 0.0f && t <= best.distance && x >= -hh && x <= hh)
            {
                best.distance = t;
                best.position = o + d * t;
                const PxVec3 n(0.0f, best.position.y, best.position.z);
                best.normal = n * (1.0f / std::max(n.magnitude(), 1e-20f));
                found = true;
            }
        }
    }
    // Full spheres are tested rather than halves: their inner halves lie inside the cylinder, so
    // they cannot yield a nearer hit than the wall. Passing best.distance as the limit drops caps
    // behind the wall's hit.
    for (float end : { -hh, hh })
    {
        PxRaycastHit capHit;
        if (RaySphere(o, d, PxVec3(end, 0.0f, 0.0f), r, best.distance, capHit) && capHit.distance <= best.distance)
        {
            best = capHit;
            found = true;
        }
    }
    if (found)
        hit = best;
    return found;
}

// Keeps the nearest hit that Bullet reports, with its normal in world space and the triangle
// index.
struct ClosestRay final : btCollisionWorld::RayResultCallback
{
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
    {
        // Returning and storing the fraction narrows the search, so later triangles have to be
        // nearer to be reported. Setting m_collisionObject is what makes hasHit() true.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = normalInWorldSpace ? r.m_hitNormalLocal : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Hulls come without shape information and leave -1, which RayShape does not copy into
        // faceIndex.
        triangle = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }
    btVector3 normal;
    int triangle = -1;
};

// Spheres, boxes and capsules are solved in the shape's own frame from pose; the other types go to
// Bullet in world space through btPose, which includes the shape's offset. Both ways yield world
// positions and normals, and a distance no greater than maxDist. dir must have unit length.
bool RayShape(const PxVec3& origin, const PxVec3& dir, const PxGeometry& geometry, const PxTransform& pose, const btCollisionShape* btShape,
              const btTransform& btPose, float maxDist, PxU32 hitFlags, PxRaycastHit& hit)
{
    hit = PxRaycastHit();
    const PxTransform inv = pose.getInverse();
    const PxVec3 lo = inv.transform(origin);
    // Directions are just rotated; the translation must not touch them.
    const PxVec3 ld = pose.q.rotateInv(dir);
    bool found = false;
    switch (geometry.getType())
    {
    case PxGeometryType::eSPHERE: found = RaySphere(lo, ld, PxVec3(), static_cast<const PxSphereGeometry&>(geometry).radius, maxDist, hit); break;
    case PxGeometryType::eBOX: found = RayBox(lo, ld, static_cast<const PxBoxGeometry&>(geometry).halfExtents, maxDist, hit); break;
    case PxGeometryType::eCAPSULE:
    {
        const auto& c = static_cast<const PxCapsuleGeometry&>(geometry);
        found = RayCapsule(lo, ld, c.radius, c.halfHeight, maxDist, hit);
        break;
    }
    default:
    {
        // Bullet's ray for hulls, meshes and height fields, in the world.
        const float length = std::min(maxDist, 1e18f);
        // The cap on length keeps the ray's end finite for callers that pass a huge distance to
        // mean no limit. Even its square, 1e36, still fits a float, whose maximum is about 3.4e38.
        const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
        btCollisionObject object;
        object.setCollisionShape(const_cast<btCollisionShape*>(btShape));
        object.setWorldTransform(btPose);
        ClosestRay result;
        // Triangle meshes are one-sided unless the caller asks for both sides. Height fields do
        // not get the filter, so they can be hit from below too.
        if (geometry.getType() == PxGeometryType::eTRIANGLEMESH && !(hitFlags & PxHitFlag::eMESH_BOTH_SIDES))
            result.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
        btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
        btCollisionWorld::rayTestSingle(fromT, toT, &object, btShape, btPose, result);
        if (!result.hasHit())
            return false;
        // Bullet answers with a fraction of the segment: 0.2 of a length of 50 is a distance of
        // 10.
        hit.distance = result.m_closestHitFraction * length;
        hit.position = origin + dir * hit.distance;
        hit.normal = ToPx(result.normal.normalized());
        if (geometry.getType() == PxGeometryType::eTRIANGLEMESH || geometry.getType() == PxGeometryType::eHEIGHTFIELD)
            hit.faceIndex = PxU32(result.triangle);
        hit.flags = hitFlags & PxHitFlag::eDEFAULT;
        return true;
    }
    }
    if (!found)
        return false;
    // Pose has no scale, so the distance found in the local frame holds in the world, and just
    // position and normal need converting.
    hit.position = pose.transform(hit.position);
    hit.normal = pose.q.rotate(hit.normal);
    hit.flags = hitFlags & PxHitFlag::eDEFAULT;
    return true;
}

// ---- Overlap and sweep of one shape ------------------------------------------------------------
struct DeepestPoint final : btManifoldResult
{
    DeepestPoint(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) : btManifoldResult(a, b) {}
    // Takes the place of the base class's contact storage: one algorithm run can report many
    // points, for example one per triangle, and the lowest depth wins. Negative depth is
    // penetration.
    void addContactPoint(const btVector3& normalOnB, const btVector3& point, btScalar depth) override
    {
        if (depth < deepest)
        {
            deepest = depth;
            normal = normalOnB;
            position = point;
        }
    }
    // The starting value doubles as the answer for no contact, which callers read as being apart.
    btScalar deepest = std::numeric_limits<btScalar>::max();
    btVector3 normal{ 0, 1, 0 }, position{ 0, 0, 0 };
};

// The two shapes' deepest point (negative: they overlap); max float when none was found.
btScalar ShapeDistance(btCollisionDispatcher& dispatcher, const btCollisionShape* a, const btTransform& ta, const btCollisionShape* b, const btTransform& tb)
{
    // The temporary objects exist because Bullet's wrappers take shape and transform through a
    // collision object; they are not added to a world. The const_casts are needed since
    // setCollisionShape takes a mutable pointer.
    btCollisionObject oa, ob;
    oa.setCollisionShape(const_cast<btCollisionShape*>(a));
    oa.setWorldTransform(ta);
    ob.setCollisionShape(const_cast<btCollisionShape*>(b));
    ob.setWorldTransform(tb);
    btCollisionObjectWrapper wa(nullptr, a, &oa, ta, -1, -1);
    btCollisionObjectWrapper wb(nullptr, b, &ob, tb, -1, -1);
    btCollisionAlgorithm* algorithm = dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    // When Bullet has no algorithm for the pair, the shapes count as apart.
    if (algorithm == nullptr)
        return std::numeric_limits<btScalar>::max();
    DeepestPoint result(&wa, &wb);
    // Callers look at just the sign, so distances between separated shapes are of no interest.
    result.m_closestPointDistanceThreshold = 0.0f;
    btDispatcherInfo info;
    algorithm->processCollision(&wa, &wb, info, &result);
    // The dispatcher owns the memory, so the destructor runs by hand first and the block is handed
    // back after. Without the destructor, whatever the algorithm itself holds would not be
    // released.
    algorithm->~btCollisionAlgorithm();
    dispatcher.freeCollisionAlgorithm(algorithm);
    return result.deepest;
}

// Sweep counterpart of ClosestRay. It keeps the contact point as well, because a swept shape's
// contact cannot be worked out from the distance alone.
struct ClosestCast final : btCollisionWorld::ConvexResultCallback
{
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
    {
        m_closestHitFraction = r.m_hitFraction;
        // Bullet says per call which frame the normal is in; a local one is rotated by the hit
        // object's basis.
        normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        position = r.m_hitPointLocal;
        triangle = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        hit = true;
        return r.m_hitFraction;
    }
    btVector3 normal, position;
    int triangle = -1;
    bool hit = false;
};

// These are the types MakeBtGeometry turns into convex shapes. KitScene::sweep depends on that for
// its cast to btConvexShape.
bool IsCastable(PxGeometryType::Enum type)
{
    return type == PxGeometryType::eSPHERE || type == PxGeometryType::eCAPSULE || type == PxGeometryType::eBOX || type == PxGeometryType::eCONVEXMESH;
}

// One candidate with its poses worked out once. pose is the geometry's world pose; btPose adds the
// Bullet shape's offset, so the two differ for height fields and must not be swapped. The pointers
// are borrowed from the scene.
struct QueryShape
{
    KitShape* shape;
    PxRigidActor* actor;
    PxTransform pose;
    btTransform btPose;
};

// The box a broad phase culls with: a shape whose bounds miss it is no candidate, and its
// pre-filter does not run. Inactive: every shape is a candidate.
struct BroadPhaseBox
{
    bool active = false;
    btVector3 lo, hi;
};

// The scene's query shapes the query's flags and filter data let through (and, with a broad-phase
// box, whose bounds meet it), with the pre-filter's verdict (the hit type a hit of the shape takes
// when no post-filter changes it).
template<class Visit>
void ForEachCandidate(const std::vector<KitActorBase*>& actors, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall, Visit&& visit,
                      const BroadPhaseBox& box = BroadPhaseBox{})
{
    const PxFilterData& q = filterData.data;
    // Four zero words mean no word filtering. Otherwise the query and the shape must share a bit
    // in the same word: query word0 = 6 passes a shape with word0 = 4, but not one with word0 = 1.
    const bool filterWords = (q.word0 | q.word1 | q.word2 | q.word3) != 0;
    for (KitActorBase* a : actors)
    {
        const bool dynamic = a->dynamic != nullptr;
        if (!(filterData.flags & (dynamic ? PxQueryFlag::eDYNAMIC : PxQueryFlag::eSTATIC)))
            continue;
        PxRigidActor* actor = a->AsRigidActor();
        // Read once per actor, so its shapes are placed from one and the same pose.
        const PxTransform actorPose = dynamic ? actor->getGlobalPose() : a->pose;
        for (KitShape* s : a->shapes)
        {
            if (!(s->flags & PxShapeFlag::eSCENE_QUERY_SHAPE))
                continue;
            const PxFilterData& d = s->queryData;
            if (filterWords && ((q.word0 & d.word0) | (q.word1 & d.word1) | (q.word2 & d.word2) | (q.word3 & d.word3)) == 0)
                continue;
            if (box.active)
            {
                // The cull comes before the pre-filter, so the user's callback is not run for
                // shapes the box rules out. Boxes that just touch still pass.
                const btTransform at = ToBt(actorPose * s->localPose) * s->bt.offset;
                btVector3 lo, hi;
                s->bt.shape->getAabb(at, lo, hi);
                if (lo.x() > box.hi.x() || lo.y() > box.hi.y() || lo.z() > box.hi.z() || hi.x() < box.lo.x() || hi.y() < box.lo.y() ||
                    hi.z() < box.lo.z())
                    continue;
            }
            // Without a pre-filter each hit blocks, unless eNO_BLOCK turns blocks into touches.
            PxQueryHitType::Enum type = (filterData.flags & PxQueryFlag::eNO_BLOCK) ? PxQueryHitType::eTOUCH : PxQueryHitType::eBLOCK;
            if ((filterData.flags & PxQueryFlag::ePREFILTER) && filterCall != nullptr)
            {
                PxU32 flags = filterData.flags;
                type = filterCall->preFilter(q, s, actor, flags);
                if (type == PxQueryHitType::eNONE)
                    continue;
                // The callback may still answer eBLOCK under eNO_BLOCK, so its verdict is lowered
                // as well.
                if ((filterData.flags & PxQueryFlag::eNO_BLOCK) && type == PxQueryHitType::eBLOCK)
                    type = PxQueryHitType::eTOUCH;
            }
            const PxTransform pose = actorPose * s->localPose;
            QueryShape candidate{ s, actor, pose, ToBt(pose) * s->bt.offset };
            // A false from the visitor ends the whole walk, not just this actor's shapes.
            if (!visit(candidate, type))
                return;
        }
    }
}

// Hands a query's hits to its callback: the closest block, and the touches closer than it in the
// order they were found, in batches of the callback's buffer. Overlap hits carry no distance:
// their touches all count.
template<class Hit>
bool Deliver(PxHitCallback<Hit>& call, std::vector<Hit>& touches, const Hit* block)
{
    call.hasBlock = block != nullptr;
    if (block != nullptr)
        call.block = *block;
    call.nbTouches = 0;
    PxU32 n = 0;
    bool more = true;
    for (const Hit& t : touches)
    {
        // Needed because touches gathered before the block was found can lie behind it. With a
        // block at 5, touches at 3 and 5 stay and one at 8 is dropped. Hit types without a
        // distance compile without this check.
        if constexpr (requires { t.distance; })
            if (block != nullptr && t.distance > block->distance)
                continue;
        // A caller without a touch buffer gets the block alone.
        if (call.maxNbTouches == 0)
            break;
        // A full buffer is handed over when one more touch arrives, not when it fills. With room
        // for 4 and 10 touches, processTouches gets 4 and 4, and the last 2 stay in the buffer.
        // With exactly 4 it is not called at all.
        if (n == call.maxNbTouches)
        {
            more = call.processTouches(call.touches, n);
            n = 0;
            if (!more)
                break;
        }
        call.touches[n++] = t;
    }
    // After the callback asked to stop, no touches are left in the buffer for the caller to read.
    call.nbTouches = more ? n : 0;
    call.finalizeQuery();
    return call.hasAnyHits();
}

// Runs after a hit is known and replaces the pre-filter's verdict, again lowering a block to a
// touch under eNO_BLOCK. An answer of eNONE makes the queries drop the hit, since they store
// touches and blocks alone.
template<class Hit>
PxQueryHitType::Enum PostFilter(const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall, const Hit& hit, PxQueryHitType::Enum type)
{
    if ((filterData.flags & PxQueryFlag::ePOSTFILTER) && filterCall != nullptr)
    {
        type = filterCall->postFilter(filterData.data, hit);
        if ((filterData.flags & PxQueryFlag::eNO_BLOCK) && type == PxQueryHitType::eBLOCK)
            type = PxQueryHitType::eTOUCH;
    }
    return type;
}
} // namespace

// ---- The scene's queries ------------------------------------------------------------------------
bool KitScene::raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, PxRaycastCallback& hitCall, PxU32 hitFlags,
                       const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    // Cleared before the arguments are checked, so a rejected query does not leave an earlier
    // result in the callback.
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    // Written as !(distance >= 0) so that NaN fails too. The direction may be off unit length by
    // 0.001, since the ray code measures distances along it.
    if (!origin.isFinite() || !unitDir.isFinite() || std::fabs(unitDir.magnitude() - 1.0f) > 1e-3f || !(distance >= 0.0f))
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxScene::raycast: the ray is not valid");
        return false;
    }
    std::vector<PxRaycastHit> touches;
    PxRaycastHit block;
    bool hasBlock = false;
    const bool anyHit = (filterData.flags & PxQueryFlag::eANY_HIT) != 0;
    ForEachCandidate(actors, filterData, filterCall, [&](const QueryShape& c, PxQueryHitType::Enum type) {
        // A block closer than this shape's box cannot be beaten: still test, the box test is cheap.
        const float limit = hasBlock ? block.distance : distance;
        PxRaycastHit hit;
        if (!RayShape(origin, unitDir, c.shape->geometry.any(), c.pose, c.shape->bt.shape.get(), c.btPose, limit, hitFlags, hit))
            return true;
        hit.shape = c.shape;
        hit.actor = c.actor;
        // The post-filter needs shape and actor, so both are set on the hit before this call.
        type = PostFilter(filterData, filterCall, static_cast<const PxQueryHit&>(hit), type);
        if (type == PxQueryHitType::eTOUCH)
            touches.push_back(hit);
        else if (type == PxQueryHitType::eBLOCK && (!hasBlock || hit.distance < block.distance))
        {
            // The comparison is strict, so of two blocks at the same distance the one found first
            // stays. From here on its distance is the limit for the remaining shapes.
            block = hit;
            hasBlock = true;
            // Under eANY_HIT one block is enough, so it need not be the nearest.
            if (anyHit)
                return false;
        }
        return true;
    });
    // Touches are sorted out here, because the final block is known just after the walk.
    return Deliver(hitCall, touches, hasBlock ? &block : nullptr);
}


// Casts many rays against one list of candidates, so poses and bounds are computed once per shape
// instead of once per ray. Each ray reports its nearest block and no touches. results must have
// room for count entries.
void KitScene::RaycastBatch(const BatchRay* rays, size_t count, PxBatchQueryPreFilterShader shader, const void* shaderData, PxU32 shaderDataSize,
                            PxRaycastQueryResult* results) const
{
    struct Candidate
    {
        QueryShape shape;
        PxBounds3 bounds;
    };
    std::vector<Candidate> candidates;
    // The filter words are left empty here because filtering depends on the ray; the shader does
    // it below with each ray's own data.
    const PxQueryFilterData all(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC);
    ForEachCandidate(actors, all, nullptr, [&](const QueryShape& c, PxQueryHitType::Enum) {
        candidates.push_back(Candidate{ c, PxGeometryQuery::getWorldBounds(c.shape->geometry.any(), c.pose, 1.0f) });
        return true;
    });
    for (size_t r = 0; r < count; ++r)
    {
        const BatchRay& ray = rays[r];
        PxRaycastQueryResult& out = results[r];
        out.hasBlock = false;
        out.nbTouches = 0;
        // An invalid ray gets an empty result and does not stop the rest of the batch.
        if (!ray.origin.isFinite() || !ray.dir.isFinite() || !(ray.distance >= 0.0f))
            continue;
        const PxVec3 end = ray.origin + ray.dir * ray.distance;
        const PxVec3 lo(std::min(ray.origin.x, end.x), std::min(ray.origin.y, end.y), std::min(ray.origin.z, end.z));
        const PxVec3 hi(std::max(ray.origin.x, end.x), std::max(ray.origin.y, end.y), std::max(ray.origin.z, end.z));
        for (const Candidate& c : candidates)
        {
            // The ray's box misses the shape's: no test.
            if (hi.x < c.bounds.minimum.x || lo.x > c.bounds.maximum.x || hi.y < c.bounds.minimum.y || lo.y > c.bounds.maximum.y ||
                hi.z < c.bounds.minimum.z || lo.z > c.bounds.maximum.z)
                continue;
            PxU32 flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
            // Just eBLOCK lets a shape through, so a touch verdict is discarded like eNONE.
            // Without a shader each shape blocks.
            if (shader != nullptr && shader(ray.filterData, c.shape.shape->queryData, shaderData, shaderDataSize, flags) != PxQueryHitType::eBLOCK)
                continue;
            const float limit = out.hasBlock ? out.block.distance : ray.distance;
            PxRaycastHit hit;
            if (!RayShape(ray.origin, ray.dir, c.shape.shape->geometry.any(), c.shape.pose, c.shape.shape->bt.shape.get(), c.shape.btPose, limit,
                          PxHitFlag::eDEFAULT, hit))
                continue;
            // RayShape accepts a hit exactly at its limit, so a tie with the current block can get
            // here; the first one found is kept.
            if (out.hasBlock && hit.distance >= out.block.distance)
                continue;
            hit.shape = c.shape.shape;
            hit.actor = c.shape.actor;
            out.block = hit;
            out.hasBlock = true;
        }
    }
}

// Moves a convex shape along unitDir and reports what it meets. Each candidate is first tested for
// overlap at the start pose, then cast against; blocks and touches are gathered as in raycast.
// Unlike there, each cast covers the whole length, and a farther block is discarded by comparison.
bool KitScene::sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance, PxSweepCallback& hitCall,
                     PxU32 hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall, float inflation) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    BtGeometry cast;
    if (!IsCastable(geometry.getType()) || !MakeBtGeometry(geometry, cast) || !pose.isValid() || !unitDir.isFinite() ||
        std::fabs(unitDir.magnitude() - 1.0f) > 1e-3f || !(distance >= 0.0f))
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxScene::sweep: the geometry, pose or direction is not valid");
        return false;
    }
    // Valid because IsCastable was checked before: each type it lets through is built as a
    // btConvexShape.
    btConvexShape* convex = static_cast<btConvexShape*>(cast.shape.get());
    if (inflation > 0.0f)
        convex->setMargin(convex->getMargin() + inflation);
    // Capped as in RayShape, so the end transform stays finite.
    const float length = std::min(distance, 1e18f);
    // The geometry's offset is left out, as castable types keep the identity offset. The end pose
    // has the same basis, so the shape does not turn on its way.
    const btTransform from = ToBt(pose);
    const btTransform to(from.getBasis(), from.getOrigin() + ToBt(unitDir) * length);
    btCollisionDispatcher& disp = *dispatcher;
    std::vector<PxSweepHit> touches;
    PxSweepHit block;
    bool hasBlock = false;
    const bool anyHit = (filterData.flags & PxQueryFlag::eANY_HIT) != 0;
    ForEachCandidate(actors, filterData, filterCall, [&](const QueryShape& c, PxQueryHitType::Enum type) {
        PxSweepHit hit;
        hit.shape = c.shape;
        hit.actor = c.actor;
        hit.flags = hitFlags & PxHitFlag::eDEFAULT;
        // Settled before the cast, so that a start inside a shape gives a defined result. Exact
        // contact, distance 0, is not inside and goes on to the cast.
        if (ShapeDistance(disp, convex, from, c.shape->bt.shape.get(), c.btPose) < 0.0f)
        {
            // Starting inside: distance 0, the normal against the sweep.
            hit.distance = 0.0f;
            hit.position = pose.p;
            hit.normal = -unitDir;
        }
        else
        {
            btCollisionObject object;
            object.setCollisionShape(c.shape->bt.shape.get());
            object.setWorldTransform(c.btPose);
            ClosestCast result;
            btCollisionWorld::objectQuerySingle(convex, from, to, &object, c.shape->bt.shape.get(), c.btPose, result, 0.0f);
            if (!result.hit)
                return true;
            hit.distance = result.m_closestHitFraction * length;
            hit.position = ToPx(result.position);
            hit.normal = ToPx(result.normal.normalized());
            // Triangle indices have a meaning for meshes and height fields alone; the other types
            // keep the default faceIndex.
            if (c.shape->getGeometryType() == PxGeometryType::eTRIANGLEMESH || c.shape->getGeometryType() == PxGeometryType::eHEIGHTFIELD)
                hit.faceIndex = PxU32(result.triangle);
        }
        type = PostFilter(filterData, filterCall, static_cast<const PxQueryHit&>(hit), type);
        if (type == PxQueryHitType::eTOUCH)
            touches.push_back(hit);
        else if (type == PxQueryHitType::eBLOCK && (!hasBlock || hit.distance < block.distance))
        {
            block = hit;
            hasBlock = true;
            if (anyHit)
                return false;
        }
        return true;
    });
    return Deliver(hitCall, touches, hasBlock ? &block : nullptr);
}

bool KitScene::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall, const PxQueryFilterData& filterData,
                       PxQueryFilterCallback* filterCall) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    BtGeometry query;
    if (!MakeBtGeometry(geometry, query) || !pose.isValid())
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxScene::overlap: the geometry or pose is not valid");
        return false;
    }
    // Overlap accepts each type MakeBtGeometry can build, height fields included, so the offset
    // has to be applied here.
    const btTransform at = ToBt(pose) * query.offset;
    btCollisionDispatcher& disp = *dispatcher;
    // Overlaps have no distance: every hit is a touch unless it blocks, and a block ends the query.
    std::vector<PxOverlapHit> touches;
    PxOverlapHit block;
    bool hasBlock = false;
    // The broad phase: only shapes whose bounds meet the query's are pre-filtered and tested.
    BroadPhaseBox box;
    box.active = true;
    query.shape->getAabb(at, box.lo, box.hi);
    ForEachCandidate(actors, filterData, filterCall, [&](const QueryShape& c, PxQueryHitType::Enum type) {
        // Contact without penetration counts as an overlap here, while a sweep asks for real
        // penetration. Pairs without a contact point return the largest float and fail.
        if (!(ShapeDistance(disp, query.shape.get(), at, c.shape->bt.shape.get(), c.btPose) <= 0.0f))
            return true;
        PxOverlapHit hit;
        hit.shape = c.shape;
        hit.actor = c.actor;
        type = PostFilter(filterData, filterCall, hit, type);
        if (type == PxQueryHitType::eTOUCH)
            touches.push_back(hit);
        else if (type == PxQueryHitType::eBLOCK)
        {
            block = hit;
            hasBlock = true;
            // The walk stops at a block under eANY_HIT. Without that flag it goes on, touches are
            // still gathered, and a later block replaces this one.
            return (filterData.flags & PxQueryFlag::eANY_HIT) == 0;
        }
        return true;
    }, box);
    return Deliver(hitCall, touches, hasBlock ? &block : nullptr);
}

} // namespace kit

// ---- Geometry queries ---------------------------------------------------------------------------
PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, float inflation)
{
    // Takes the box from a temporary Bullet shape. If the geometry is refused, the bounds come
    // back just as constructed.
    PxBounds3 bounds;
    kit::BtGeometry g;
    if (!kit::MakeBtGeometry(geometry, g))
        return bounds;
    btVector3 lo, hi;
    g.shape->getAabb(kit::ToBt(pose) * g.offset, lo, hi);
    // inflation is a factor on the half size about the centre, not a length to add. On an axis
    // from 2 to 6, a factor of 1.5 gives 1 to 7, and 1 leaves the box as it is.
    const btVector3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f * inflation;
    bounds.minimum = kit::ToPx(centre - half);
    bounds.maximum = kit::ToPx(centre + half);
    return bounds;
}

// Reports the nearest hit alone, so the result is 0 or 1 however large maxHits is, and rayHits is
// written just on a hit.
PxU32 PxGeometryQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry, const PxTransform& pose, float maxDist,
                               PxU32 hitFlags, PxU32 maxHits, PxRaycastHit* rayHits, bool)
{
    if (maxHits == 0 || rayHits == nullptr || !origin.isFinite() || !unitDir.isFinite() || !(maxDist >= 0.0f))
        return 0;
    kit::BtGeometry g;
    if (!kit::MakeBtGeometry(geometry, g))
        return 0;
    PxRaycastHit hit;
    if (!kit::RayShape(origin, unitDir, geometry, pose, g.shape.get(), kit::ToBt(pose) * g.offset, maxDist, hitFlags, hit))
        return 0;
    rayHits[0] = hit;
    return 1;
}

// ---- Mass properties ------------------------------------------------------------------------------
namespace
{
// Inertia is kept per unit density because the density is known only after the volumes of all
// parts are summed.
struct MassPart
{
    float volume = 0.0f;
    btVector3 centre{ 0, 0, 0 }; // in the actor's frame
    btMatrix3x3 inertia;         // per unit density, about the centre, in the actor's frame
};

// Works out volume and inertia in the shape's own frame, then moves both into the actor's frame.
// Returns false for types without a case here, such as triangle meshes and height fields, and for
// parts without volume; the caller leaves those out.
bool PartOf(const kit::KitShape& shape, MassPart& part)
{
    btMatrix3x3 local = btMatrix3x3::getIdentity();
    const PxGeometry& g = shape.geometry.any();
    switch (g.getType())
    {
    case PxGeometryType::eSPHERE:
    {
        const float r = static_cast<const PxSphereGeometry&>(g).radius;
        part.volume = 4.0f / 3.0f * SIMD_PI * r * r * r;
        const float i = 0.4f * part.volume * r * r;
        local = btMatrix3x3(i, 0, 0, 0, i, 0, 0, 0, i);
        break;
    }
    case PxGeometryType::eBOX:
    {
        const PxVec3 h = static_cast<const PxBoxGeometry&>(g).halfExtents;
        part.volume = 8.0f * h.x * h.y * h.z;
        // A box of mass m has m/3 * (hy*hy + hz*hz) about X in half extents. With (1,2,3) the
        // volume is 48, k is 16 and the X entry is 16 * (4 + 9) = 208.
        const float k = part.volume / 3.0f;
        local = btMatrix3x3(k * (h.y * h.y + h.z * h.z), 0, 0, 0, k * (h.x * h.x + h.z * h.z), 0, 0, 0, k * (h.x * h.x + h.y * h.y));
        break;
    }
    case PxGeometryType::eCAPSULE:
    {
        const auto& c = static_cast<const PxCapsuleGeometry&>(g);
        const float r = c.radius, hh = c.halfHeight;
        const float cyl = SIMD_PI * r * r * 2.0f * hh, sph = 4.0f / 3.0f * SIMD_PI * r * r * r;
        part.volume = cyl + sph;
        const float ix = cyl * r * r * 0.5f + sph * 0.4f * r * r;
        // The cap term is two half spheres moved out by hh. A half sphere's centroid lies 3/8 r
        // from its flat side, which makes the mixed term 2 * 3/8 = 0.75 * hh * r. With r = hh = 1,
        // the X entry is about 4.82 and the Y and Z entries about 12.67.
        const float iy = cyl * (r * r / 4.0f + hh * hh / 3.0f) + sph * (0.4f * r * r + hh * hh + 0.75f * hh * r);
        local = btMatrix3x3(ix, 0, 0, 0, iy, 0, 0, 0, iy);
        break;
    }
    case PxGeometryType::eCONVEXMESH:
    {
        // The hull's box stands in for the hull.
        kit::BtGeometry made;
        if (!kit::MakeBtGeometry(g, made))
            return false;
        btVector3 lo, hi;
        made.shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 h = (hi - lo) * 0.5f;
        part.volume = 8.0f * h.x() * h.y() * h.z();
        const float k = part.volume / 3.0f;
        local = btMatrix3x3(k * (h.y() * h.y() + h.z() * h.z()), 0, 0, 0, k * (h.x() * h.x() + h.z() * h.z()), 0, 0, 0, k * (h.x() * h.x() + h.y() * h.y()));
        // A hull need not be centred on its origin, so the middle of its box becomes the part's
        // centre.
        part.centre = (lo + hi) * 0.5f;
        break;
    }
    default: return false;
    }
    const btTransform t = kit::ToBt(shape.localPose);
    part.centre = t * part.centre;
    // Rotating a tensor takes the basis on both sides. Translation is left to the caller, which
    // knows the common centre.
    part.inertia = t.getBasis() * local * t.getBasis().transpose();
    return part.volume > 0.0f;
}
} // namespace

// Spreads mass over the shapes at one density, then sets the body's centre of mass, principal axes
// and inertia. Volumes are simply added, so where shapes overlap the shared space counts twice.
// body must be a KitRigidDynamic.
bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidBody& body, float mass, const PxVec3* massLocalPose, bool includeNonSimShapes)
{
    // A mass that is zero, negative, infinite or NaN leaves the body unchanged.
    if (!(mass > 0.0f) || !std::isfinite(mass))
        return false;
    kit::KitRigidDynamic& dynamic = static_cast<kit::KitRigidDynamic&>(body);
    std::vector<MassPart> parts;
    float volume = 0.0f;
    btVector3 centre(0, 0, 0);
    for (const kit::KitShape* s : dynamic.shapes)
    {
        if (!includeNonSimShapes && !s->Simulates())
            continue;
        MassPart part;
        if (!PartOf(*s, part))
            continue;
        parts.push_back(part);
        volume += part.volume;
        centre += part.centre * part.volume;
    }
    // Also avoids dividing by zero volume below. With nothing to measure, the centre is the given
    // point or the actor's origin, and the inertia is mass on each axis.
    if (parts.empty() || !(volume > 0.0f))
    {
        dynamic.setCMassLocalPose(PxTransform(massLocalPose != nullptr ? *massLocalPose : PxVec3()));
        dynamic.setMass(mass);
        dynamic.setMassSpaceInertiaTensor(PxVec3(mass, mass, mass));
        return true;
    }
    centre /= volume;
    // The given point replaces the computed centre, and the parts below are moved to it, so the
    // inertia grows with its distance from the true centre. The computed one is weighted by
    // volume: volumes 8 and 24 at x = 0 and x = 4 give x = 3.
    if (massLocalPose != nullptr)
        centre = kit::ToBt(*massLocalPose);
    // Every part moved to the common centre (parallel axes), at the density that gives the mass.
    const float density = mass / volume;
    btMatrix3x3 total(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const MassPart& p : parts)
    {
        // shift is the parallel axis term per unit mass, |d|^2 times the identity minus d times
        // its transpose. For d = (3,0,0) that is 0 about X and 9 about Y and Z.
        const btVector3 d = p.centre - centre;
        const float d2 = d.length2();
        const btMatrix3x3 shift(d2 - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(), d2 - d.y() * d.y(), -d.y() * d.z(), -d.z() * d.x(),
                                -d.z() * d.y(), d2 - d.z() * d.z());
        for (int r = 0; r < 3; ++r)
            total[r] += (p.inertia[r] + shift[r] * p.volume) * density;
    }
    btMatrix3x3 rotation;
    // diagonalize works in place, leaving the principal moments on the diagonal and their axes in
    // rotation. The axes have to go into the centre of mass pose, because the body takes its
    // inertia as three numbers in that frame.
    btMatrix3x3 diagonal = total;
    diagonal.diagonalize(rotation, 1e-6f, 32);
    btQuaternion q;
    rotation.getRotation(q);
    dynamic.setCMassLocalPose(PxTransform(kit::ToPx(centre), kit::ToPx(q)));
    dynamic.setMass(mass);
    // Rounding can push a moment that should be near 0 slightly below it, hence the clamp.
    dynamic.setMassSpaceInertiaTensor(PxVec3(std::max(diagonal[0][0], 0.0f), std::max(diagonal[1][1], 0.0f), std::max(diagonal[2][2], 0.0f)));
    return true;
}

// Applies a force at an off-centre point as the same force through the centre of mass plus the
// torque it causes there. Both force and position are in the actor's frame.
void PxRigidBodyExt::addLocalForceAtLocalPos(PxRigidBody& body, const PxVec3& force, const PxVec3& position, PxForceMode::Enum mode, bool wakeup)
{
    const PxTransform pose = body.getGlobalPose();
    const PxVec3 worldForce = pose.q.rotate(force);
    const PxVec3 worldPos = pose.transform(position);
    // The lever arm starts at the centre of mass, which need not be the actor's origin.
    const PxVec3 centre = (pose * body.getCMassLocalPose()).p;
    body.addForce(worldForce, mode, wakeup);
    // Uses the same mode as the force, so the two parts stay a matching pair. In an unrotated body
    // with its centre at the origin, force (2,0,0) at (0,1,0) gives torque (0,0,-2).
    body.addTorque((worldPos - centre).cross(worldForce), mode, wakeup);
}

} // namespace physx
