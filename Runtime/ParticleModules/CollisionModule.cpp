// Sections: the cache of learnt planes, settings and stored form, the planes, the world
// queries, the response and the update.
#include "Runtime/ParticleModules/CollisionModule.h"

#include "Runtime/Geometry/CollisionCellCache.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StackTemporary.h"
#include "Runtime/ParticleModules/ModuleKernels.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleModules/ParticlePaths.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleModules/SubModule.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace collisionmodule_detail
{
float Dot3(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3f At(const dynamic_array<float> (&arrays)[3], size_t i) { return Vector3f(arrays[0][i], arrays[1][i], arrays[2][i]); }

// The velocity a particle really moves with. The collision tests use this sum, while Respond
// writes back just the stored part and so has to subtract the animated one again.
Vector3f Velocity(const ParticleStorage& storage, size_t i)
{
    return Vector3f(storage.velocity[0][i] + storage.animatedVelocity[0][i], storage.velocity[1][i] + storage.animatedVelocity[1][i],
                    storage.velocity[2][i] + storage.animatedVelocity[2][i]);
}

// A plane made unit: the normal robustly normalised, the distance scaled by the same factor.
void NormalizePlane(CollisionPlane& plane)
{
    float inverseLength = 0.0f;
    plane.normal = NormalizeRobust(plane.normal, inverseLength);
    // Scaling both parts alike keeps the same points on the plane: normal (0, 2, 0) with distance
    // -4 becomes (0, 1, 0) with -2, and both describe y = 2.
    plane.distance *= inverseLength;
}

// The rotation part of a matrix, orthonormalised from its first two columns (identity when
// either is degenerate).
Matrix3x3f RotationOf(const Matrix4x4f& m)
{
    const Vector3f c0(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0)), c1(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1));
    Matrix3x3f r;
    r.SetIdentity();
    const float l0 = std::sqrt(Dot3(c0, c0));
    // Written as a negated test so that a NaN length also returns the identity.
    if (!(l0 > 1e-30f))
        return r;
    const Vector3f X = c0 / l0;
    // Takes out of the second column its part along X, so that a sheared matrix still yields
    // perpendicular axes.
    const Vector3f w = c1 - X * Dot3(X, c1);
    const float lw = std::sqrt(Dot3(w, w));
    if (!(lw > 1e-30f))
        return r;
    const Vector3f Y = w / lw;
    // The third column of the matrix is not read. The cross product makes the result right-handed,
    // so a mirroring scale is not carried into it.
    const Vector3f Z = Cross(X, Y);
    for (int row = 0; row < 3; ++row)
    {
        r.Get(row, 0) = X[row];
        r.Get(row, 1) = Y[row];
        r.Get(row, 2) = Z[row];
    }
    return r;
}

Vector3f Rotate(const Matrix3x3f& r, const Vector3f& v)
{
    return Vector3f(r.Get(0, 0) * v.x + r.Get(0, 1) * v.y + r.Get(0, 2) * v.z, r.Get(1, 0) * v.x + r.Get(1, 1) * v.y + r.Get(1, 2) * v.z,
                    r.Get(2, 0) * v.x + r.Get(2, 1) * v.y + r.Get(2, 2) * v.z);
}

// Below lo (or not a number) lo, above hi hi.
float ClampFloat(float v, float lo, float hi) { return !(v >= lo) ? lo : (v > hi ? hi : v); }

// CollideWorld copies the blocks from one type to the other byte by byte. This compares sizes
// alone, so the order and types of the fields must be kept equal by hand.
static_assert(sizeof(ParticleSweepBlock) == sizeof(ParticleBlock2D), "the 3D and 2D queries share the path layout");
} // namespace collisionmodule_detail

// ---- The cache -------------------------------------------------------------------------------

// The planes live in the core's cell cache: one plane per cell and direction of travel.
ParticleCollisionCache::ParticleCollisionCache() : m_Cells(new CollisionCellCache) {}

ParticleCollisionCache::~ParticleCollisionCache() { delete m_Cells; }

uint64_t ParticleCollisionCache::Key(const Vector3f& point, const Vector3f& vector, float voxelSize)
{
    return CollisionCellCache::ComputeKey(point, vector, voxelSize);
}

void ParticleCollisionCache::AddPlane(const Vector3f& point, const Vector3f& vector, float voxelSize, const Plane& plane)
{
    // A long run over new ground would otherwise grow the map without bound.
    Plane stored;
    // Storing into a cell that already has a plane is allowed at the limit, because it adds no
    // entry. A new cell at the limit empties the whole cache, and the planes are then learnt again
    // from later queries. The plane found here is not used.
    if (m_Cells->Size() >= kMaxPlanes && !FindPlane(point, vector, voxelSize, stored))
        m_Cells->Clear();
    m_Cells->Store(point, vector, plane.point, plane.normal, plane.colliderInstanceID, plane.receiverInstanceID, voxelSize);
}

bool ParticleCollisionCache::FindPlane(const Vector3f& point, const Vector3f& vector, float voxelSize, Plane& plane) const
{
    return m_Cells->Find(point, vector, plane.point, plane.normal, plane.colliderInstanceID, plane.receiverInstanceID, voxelSize);
}

size_t ParticleCollisionCache::GetPlaneCount() const { return m_Cells->Size(); }

// ---- Settings ----------------------------------------------------------------------------------

CollisionModule::CollisionModule() : cache(nullptr), queryCursor(0), queryBudget(0)
{
    // Gives the generator a defined state until Reseed sets it from the system's settings.
    random.SeedEqualLanes(0);
    Reset();
}

CollisionModule::~CollisionModule() { delete cache; }

// The copy starts without a cache of its own, and PrepareUpdate makes one when it is needed.
// Sharing the pointer would make both destructors delete the same cache.
CollisionModule::CollisionModule(const CollisionModule& other) : ParticleSystemModule(other), cache(nullptr), queryCursor(0), queryBudget(0)
{
    *this = other;
}

CollisionModule& CollisionModule::operator=(const CollisionModule& other)
{
    if (this == &other)
        return *this;
    // Settings and the random state are copied; cache, queryCursor and queryBudget stay those of
    // this module. A new setting has to be added to this list or copies will lose it.
    enabled = other.enabled;
    type = other.type;
    collisionMode = other.collisionMode;
    for (int i = 0; i < kMaxPlanes; ++i)
        plane[i] = other.plane[i];
    m_Dampen = other.m_Dampen;
    m_Bounce = other.m_Bounce;
    m_EnergyLossOnCollision = other.m_EnergyLossOnCollision;
    minKillSpeed = other.minKillSpeed;
    maxKillSpeed = other.maxKillSpeed;
    radiusScale = other.radiusScale;
    collidesWithDynamic = other.collidesWithDynamic;
    interiorCollisions = other.interiorCollisions;
    maxCollisionShapes = other.maxCollisionShapes;
    collidesWith = other.collidesWith;
    quality = other.quality;
    voxelSize = other.voxelSize;
    collisionMessages = other.collisionMessages;
    random = other.random;
    return *this;
}

// Restores the settings alone. The cache, the query cursor and budget and the random state are
// left as they are.
void CollisionModule::Reset()
{
    enabled = false;
    type = kTypePlanes;
    collisionMode = 0;
    for (PPtr<Object>& p : plane)
        p = PPtr<Object>();
    m_Dampen.Reset(kMinMaxCurveScalar, 0.0f);
    // Bounce 1 with no dampen and no energy loss makes Respond mirror the velocity at full speed.
    m_Bounce.Reset(kMinMaxCurveScalar, 1.0f);
    m_EnergyLossOnCollision.Reset(kMinMaxCurveScalar, 0.0f);
    minKillSpeed = 0.0f;
    maxKillSpeed = 10000.0f;
    radiusScale = 1.0f;
    collidesWithDynamic = true;
    interiorCollisions = true;
    maxCollisionShapes = 256;
    collidesWith.m_Bits = 0xFFFFFFFFu;
    quality = 0;
    voxelSize = 0.5f;
    collisionMessages = false;
}

void CollisionModule::Validate()
{
    using namespace collisionmodule_detail;
    // ClampFloat turns NaN into the lower bound, so these three scalars end as real numbers.
    m_Dampen.SetScalar(ClampFloat(m_Dampen.GetScalar(), 0.0f, 1.0f));
    // Bounce may go above 1: at 2 the speed away from the surface is twice the speed of the
    // impact, before damping.
    m_Bounce.SetScalar(ClampFloat(m_Bounce.GetScalar(), 0.0f, 2.0f));
    m_EnergyLossOnCollision.SetScalar(ClampFloat(m_EnergyLossOnCollision.GetScalar(), 0.0f, 1.0f));
    // The upper speed is settled first because the lower one is then cut to it. For example, a
    // minimum of 5 with a maximum of -1 ends as 0 and 0.
    if (maxKillSpeed < 0.0f)
        maxKillSpeed = 0.0f;
    if (maxKillSpeed < minKillSpeed)
        minKillSpeed = maxKillSpeed;
    if (radiusScale < 0.01f)
        radiusScale = 0.01f;
    if (maxCollisionShapes < 0)
        maxCollisionShapes = 0;
}

template<class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    // The upgrades of older data at the end are compiled for this reader alone.
    constexpr bool kSafeRead = std::is_same_v<TransferFunction, transfer::SafeRead>;
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(collisionMode, "collisionMode");
    static const char* const kPlaneNames[kMaxPlanes] = { "plane0", "plane1", "plane2", "plane3", "plane4", "plane5" };
    for (int i = 0; i < kMaxPlanes; ++i)
    {
        // In memory a plain object; stored under the transform's reference type.
        PPtr<Transform> stored(plane[i].GetInstanceID());
        transfer.Transfer(stored, kPlaneNames[i]);
        // Copying the identifier back serves both directions: a read brings in the stored one, and
        // a write puts back the one that was there.
        plane[i].SetInstanceID(stored.GetInstanceID());
    }
    transfer.Transfer(m_Dampen, "m_Dampen");
    transfer.Transfer(m_Bounce, "m_Bounce");
    transfer.Transfer(m_EnergyLossOnCollision, "m_EnergyLossOnCollision");
    transfer.Transfer(minKillSpeed, "minKillSpeed");
    transfer.Transfer(maxKillSpeed, "maxKillSpeed");
    transfer.Transfer(radiusScale, "radiusScale");
    transfer.Transfer(collidesWith, "collidesWith");
    transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
    transfer.Transfer(quality, "quality");
    transfer.Transfer(voxelSize, "voxelSize");
    transfer.Transfer(collisionMessages, "collisionMessages");
    transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
    transfer.Transfer(interiorCollisions, "interiorCollisions");
    transfer.Align();
    if constexpr (kSafeRead)
    {
        // Data up to version 1 kept these three settings as plain floats under other names. Each
        // is read into the scalar of its curve, starting from the value the curve has now.
        if (transfer.StoredVersionAtMost(1))
        {
            static const char* const kLegacy[3] = { "dampen", "bounce", "energyLossOnCollision" };
            MinMaxCurve* const curves[3] = { &m_Dampen, &m_Bounce, &m_EnergyLossOnCollision };
            for (int i = 0; i < 3; ++i)
            {
                float value = curves[i]->GetScalar();
                transfer.Transfer(value, kLegacy[i]);
                curves[i]->SetScalar(value);
            }
        }
        // Older 3D world collisions measured with a much smaller sphere.
        if (transfer.StoredVersionAtMost(2) && type == kTypeWorld && collisionMode == 0)
            radiusScale = 0.01f;
    }
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(CollisionModule)

void CollisionModule::Reseed(const ParticleSystemSettings& settings) { random.Seed(settings.randomSeed); }

// ---- Planes ------------------------------------------------------------------------------------

void CollisionModule::PrepareUpdate(ParticleUpdateJob& job)
{
    using namespace collisionmodule_detail;
    // Made on first need and then kept across updates, so that planes learnt earlier can still be
    // found. LookUpCache reads this pointer without a test.
    if (cache == nullptr && type == kTypeWorld && quality >= 1)
        cache = new ParticleCollisionCache();
    // Done before the type is tested, so a module switched from planes to world collisions leaves
    // no old planes in the job. It also sets planeCount to 0, on which the filling loop below
    // relies.
    ReleasePlanes(job);
    if (type != kTypePlanes)
        return;
    const Transform* transforms[kMaxPlanes];
    // References that are empty or do not lead to a transform are skipped and the rest close up:
    // with just plane0 and plane3 set, the job gets two planes at 0 and 1.
    int count = 0;
    for (const PPtr<Object>& reference : plane)
        if (const Transform* transform = dynamic_pptr_cast<Transform>(Object::IDToPointer(reference.GetInstanceID())))
            transforms[count++] = transform;
    if (count == 0)
        return;
    // The job owns this block until ReleasePlanes, which must free it under the same memory label.
    job.planes = static_cast<CollisionPlane*>(AllocateMemory(sizeof(CollisionPlane) * size_t(count), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    // Without memory planeCount stays 0, so the later loops over the planes do nothing.
    if (job.planes == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        const Transform* transform = transforms[i];
        CollisionPlane& p = job.planes[job.planeCount++];
        // The plane passes through the transform's position and faces along its local y axis,
        // taken to world space without scale.
        p.normal = transform->GetLocalToWorldMatrixNoScale().MultiplyVector3(Vector3f(0.0f, 1.0f, 0.0f));
        // Makes normal . x + distance the signed height above the plane. A transform at height 3
        // facing up gives -3, so a point at height 5 is at 5 - 3 = 2.
        p.distance = -Dot3(p.normal, transform->GetPosition());
        NormalizePlane(p);
        p.instanceID = transform->GetInstanceID();
    }
}

// Sets the query budget of the update and moves the planes into simulation space. It must run once
// after each PrepareUpdate: a second run would apply the inverse emitter matrix to planes that are
// already local.
void CollisionModule::TransformPlanes(ParticleUpdateJob& job)
{
    using namespace collisionmodule_detail;
    // Comes before the early return because world collisions need the budget too. A negative ray
    // budget counts as 0.
    queryBudget = uint64_t(std::max(job.state->rayBudget, int32_t(0)));
    if (type != kTypePlanes || job.settings->SimulatesInWorldSpace())
        return;
    const Matrix4x4f& toLocal = job.state->inverseEmitterMatrix;
    for (int i = 0; i < job.planeCount; ++i)
    {
        CollisionPlane& p = job.planes[i];
        // Normal times minus distance is the point of the plane nearest the origin, which holds
        // because PrepareUpdate made the normal unit. Point and normal are moved separately, and
        // the distance is rebuilt from them.
        const Vector3f point = toLocal.MultiplyPoint3(p.normal * -p.distance);
        Vector3f n = toLocal.MultiplyVector3(p.normal);
        const float length = std::sqrt(Dot3(n, n));
        // A matrix that flattens the normal to almost nothing would lead to a division by about
        // zero, so a fixed axis takes its place.
        n = length > 1e-5f ? n / length : Vector3f(0.0f, 0.0f, 1.0f);
        p.normal = n;
        p.distance = -Dot3(n, point);
        NormalizePlane(p);
    }
}

void CollisionModule::ReleasePlanes(ParticleUpdateJob& job)
{
    if (job.planes != nullptr)
        FreeMemory(job.planes, kMemTempJobAlloc);
    // Clearing both fields lets a second call pass without freeing twice, and lets PrepareUpdate
    // start from an empty list.
    job.planes = nullptr;
    job.planeCount = 0;
}

// Tests the particles from first onwards against the job's planes, which must already be in
// simulation space. A particle adds at most one record.
void CollisionModule::CollidePlanes(dynamic_array<ParticleCollisionRecord>& records, const ParticleUpdateJob& job, const ParticleStorage& storage, size_t first) const
{
    using namespace collisionmodule_detail;
    const size_t count = storage.GetCount();
    for (size_t i = first; i < count; ++i)
    {
        const Vector3f p = At(storage.position, i);
        const Vector3f v = Velocity(storage, i);
        // The collision size is a diameter, hence the half.
        const float r = ParticleCollisionSize(storage, i) * radiusScale * 0.5f;
        for (int k = 0; k < job.planeCount; ++k)
        {
            const CollisionPlane& plane = job.planes[k];
            const float d = Dot3(plane.normal, p) + plane.distance;
            if (d > r)
                continue;
            // A particle moving exactly along the plane has no moment of contact, and the division
            // below would be by zero.
            const float vn = Dot3(v, plane.normal);
            if (vn == 0.0f)
                continue;
            ParticleCollisionRecord record;
            record.particleIndex = uint32_t(i);
            record.rayStart = p;
            record.rayVector = v;
            // Slides the centre along its velocity to where the sphere just touches. With d 0.2, r
            // 0.5 and vn -3 the time is 0.3 / -3 = -0.1, so the contact lies 0.1 seconds back,
            // where the centre was 0.2 + 0.3 = 0.5 from the plane.
            record.hitPoint = p + v * (-(d - r) / vn);
            record.normal = plane.normal;
            record.colliderInstanceID = record.receiverInstanceID = plane.instanceID;
            records.push_back(record);
            // The first plane touched, in slot order, wins; later planes are not tested for this
            // particle in this step.
            break;
        }
    }
}

// ---- World queries -----------------------------------------------------------------------------

void CollisionModule::CollideWorld(dynamic_array<ParticleCollisionRecord>& records, ParticleUpdateJob& job, ParticleStorage& storage, size_t first, float dt)
{
    using namespace collisionmodule_detail;
    // Just the interface of the chosen mode is fetched. When it is null no particle collides, and
    // the budget and cursor stay untouched.
    PhysicsRaycast* query3D = collisionMode == 0 ? GetPhysXRaycast() : nullptr;
    IPhysics2D* query2D = collisionMode == 1 ? GetPhysics2DManager() : nullptr;
    if (query3D == nullptr && query2D == nullptr)
        return;
    ParticleSystemRuntimeState& state = *job.state;
    const size_t count = storage.GetCount();
    const bool local = !job.settings->SimulatesInWorldSpace();
    const uint64_t budget = queryBudget;
    // Queries go on where the last call stopped and start again at first once the cursor has
    // passed the end. With 100 particles, one step per update and a budget of 40, the windows are
    // 0 to 40, 40 to 80, 80 to 100, and then 0 to 40 again.
    const uint64_t window = queryCursor < count ? std::max<uint64_t>(queryCursor, first) : first;
    ParticleCollisionCache* const activeCache = ActiveCache();

    // Without a cache the whole range is queried whatever the budget, because nothing else could
    // supply the hits.
    size_t begin = first, end = count;
    if (activeCache != nullptr)
    {
        begin = size_t(std::min<uint64_t>(window, count));
        end = size_t(std::min<uint64_t>(count, window + budget));
    }
    queryCursor = window + budget;
    // The remainder is rounded up to whole blocks of four: a budget of 50 with 40 queried leaves
    // 10, kept as 12.
    const uint64_t queried = end > begin ? end - begin : 0;
    // What is left goes to the update's later steps.
    queryBudget = budget > queried ? (budget - queried + 3) & ~uint64_t(3) : 0;

    if (queried > 0)
    {
        // Ten particles need three blocks, and the last two lanes of the third lie past the range.
        const size_t groups = (queried + 3) / 4;
        dynamic_array<ParticleSweepBlock> blocks(kMemTempAlloc);
        blocks.resize_uninitialized(groups);
        // With the cache a fixed look-ahead of four cells, so that its hits serve later steps; a
        // cell size of 0 makes it 0, a path that stays at its start.
        const float lookAhead = std::max(voxelSize, 4.0f * voxelSize);
        // The queries work in world space, so the emitter matrix is passed along when the
        // particles are simulated locally. Without a look-ahead the pointer is null.
        FillParticlePaths(storage, begin, end, dt, radiusScale * 0.5f, activeCache != nullptr ? &lookAhead : nullptr, local ? &state.emitterMatrix : nullptr, blocks.data());

        // Marks where this call's records begin; the filter and the conversion below leave earlier
        // ones alone.
        const size_t firstNew = records.size();
        if (query3D != nullptr)
        {
            ParticleSweepQuery query;
            query.indexBound = int32_t(end);
            query.layerMask = collidesWith.m_Bits;
            query.triggerInteraction = 1; // particles pass through triggers
            query.maxCandidates = maxCollisionShapes;
            // Dynamic colliders are taken at quality 0 alone. PrepareUpdate makes a cache for
            // quality 1 and above, and a plane stored there would not follow a body that moves.
            query.includeDynamic = quality == 0 && collidesWithDynamic;
            query.hitsStartingInside = interiorCollisions;
            dynamic_array<ParticleCollisionHit> hits(kMemTempAlloc);
            query3D->SweepParticleSpheres(blocks.data(), int32_t(groups), query, hits);
            for (const ParticleCollisionHit& hit : hits)
                records.push_back(ParticleCollisionRecord{ uint32_t(hit.particleIndex), hit.start, hit.direction, hit.normal, hit.contact,
                                                           hit.colliderInstanceID, hit.bodyOrColliderInstanceID });
        }
        else
        {
            // The same lane layout in the 2D query's own record.
            dynamic_array<ParticleBlock2D> blocks2D(kMemTempAlloc);
            blocks2D.resize_uninitialized(groups);
            std::memcpy(blocks2D.data(), blocks.data(), groups * sizeof(ParticleBlock2D));
            ParticleIntersectionList2D hits;
            query2D->QueryParticleIntersections(blocks2D.data(), groups, int32_t(end), int32_t(collidesWith.m_Bits), maxCollisionShapes, hits);
            for (const ParticleIntersection2D& hit : hits.records)
                records.push_back(ParticleCollisionRecord{ uint32_t(hit.particleIndex), Vector3f(hit.startX, hit.startY, hit.startZ),
                                                           Vector3f(hit.directionX, hit.directionY, hit.directionZ),
                                                           Vector3f(hit.normalX, hit.normalY, hit.normalZ),
                                                           Vector3f(hit.positionX, hit.positionY, hit.positionZ), hit.colliderID, hit.bodyID });
        }
        // Records of lanes past the range, should a query return them, are dropped.
        size_t kept = firstNew;
        // Compacts in place and keeps the order: kept never runs ahead of r, so no unread record
        // is overwritten.
        for (size_t r = firstNew; r < records.size(); ++r)
            if (records[r].particleIndex >= begin && records[r].particleIndex < end)
                records[kept++] = records[r];
        records.resize_uninitialized(kept);

        if (local)
        {
            // Hit point and normal go to simulation space, where Respond works. The path stays in
            // world space, because LookUpCache also forms its keys from world paths. The normal is
            // just rotated, so the emitter's scale does not change its length.
            const Matrix3x3f rotation = RotationOf(state.inverseEmitterMatrix);
            for (size_t r = firstNew; r < records.size(); ++r)
            {
                records[r].hitPoint = state.inverseEmitterMatrix.MultiplyPoint3(records[r].hitPoint);
                records[r].normal = Rotate(rotation, records[r].normal);
            }
        }
        if (activeCache != nullptr)
            for (size_t r = firstNew; r < records.size(); ++r)
            {
                // Stored after the conversion above, so that a plane found later is already in the
                // space Respond expects.
                const ParticleCollisionRecord& record = records[r];
                activeCache->AddPlane(record.rayStart, record.rayVector, voxelSize,
                                      ParticleCollisionCache::Plane{ record.normal, record.hitPoint, record.colliderInstanceID, record.receiverInstanceID });
            }
    }
    if (activeCache != nullptr)
    {
        // Particles before and after the window rely on learnt planes. With a budget of 0 the
        // window is empty, and these two calls together cover the whole range.
        if (first < begin)
            LookUpCache(records, job, storage, first, begin, dt);
        if (end < count)
            LookUpCache(records, job, storage, end, count, dt);
    }
}

// Adds a record for each particle whose cell and direction have a learnt plane. This is not yet a
// hit: with the cache active, Respond drops records whose path does not cross the plane. The cache
// must exist when this is called.
void CollisionModule::LookUpCache(dynamic_array<ParticleCollisionRecord>& records, ParticleUpdateJob& job, const ParticleStorage& storage, size_t from,
                                  size_t to, float dt) const
{
    using namespace collisionmodule_detail;
    const bool local = !job.settings->SimulatesInWorldSpace();
    const Matrix4x4f& toWorld = job.state->emitterMatrix;
    for (size_t i = from; i < to; ++i)
    {
        Vector3f current = At(storage.position, i);
        // The path of this step ends at the current position, so its start is found by going back
        // one step. It is worked out in simulation space and then moved to world space, as the
        // keys need.
        Vector3f previous = current - Velocity(storage, i) * dt;
        if (local)
        {
            previous = toWorld.MultiplyPoint3(previous);
            current = toWorld.MultiplyPoint3(current);
        }
        ParticleCollisionCache::Plane plane;
        if (!cache->FindPlane(previous, current - previous, voxelSize, plane))
            continue;
        records.push_back(ParticleCollisionRecord{ uint32_t(i), previous, current - previous, plane.normal, plane.point, plane.colliderInstanceID,
                                                   plane.receiverInstanceID });
    }
}

// ---- Response and update -----------------------------------------------------------------------

void CollisionModule::Respond(const dynamic_array<ParticleCollisionRecord>& records, ParticleUpdateJob& job, ParticleStorage& storage, float dt)
{
    using namespace collisionmodule_detail;
    // Coefficients are drawn four at a time, so five records take arrays of eight.
    const size_t n = (records.size() + 3) & ~size_t(3);
    // Each array stays on the stack while it needs at most 1999 bytes with 15 of alignment slack;
    // only a crowd of collisions allocates.
    constexpr size_t kStackCoefficients = (1999 - 15) / sizeof(float);
    // 1984 bytes hold 496 floats, which is the stack capacity of each of the three arrays.
    StackTemporary<float, kStackCoefficients> keepArray(n, n, 0.0f), lossArray(n, n, 0.0f), dampArray(n, n, 0.0f);
    float* keep = keepArray.data();
    float* loss = lossArray.data();
    float* damp = dampArray.data();
    const float zero[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    // One group of four draws per curve, in the order bounce, energy loss, dampen. Changing the
    // order, or skipping a draw, would change the results for a given seed. The curves are read at
    // time 0, not at the particle's age.
    for (size_t i = 0; i < n; i += 4)
    {
        float r[4], value[4];
        particlekernels::DrawFloats(random, r);
        m_Bounce.Evaluate4(zero, r, value);
        // The share of the speed along the normal that the impact takes away: bounce 0.75 gives
        // 0.25, and a bounce above 1 gives a negative share, which adds speed.
        for (int k = 0; k < 4; ++k)
            keep[i + k] = 1.0f - value[k];
        particlekernels::DrawFloats(random, r);
        m_EnergyLossOnCollision.Evaluate4(zero, r, loss + i);
        particlekernels::DrawFloats(random, r);
        m_Dampen.Evaluate4(zero, r, value);
        for (int k = 0; k < 4; ++k)
            damp[i + k] = 1.0f - value[k];
    }

    const ParticleSystemRuntimeState& state = *job.state;
    const bool local = !job.settings->SimulatesInWorldSpace();
    const bool cached = ActiveCache() != nullptr;
    // Squared so that they can be compared with the squared speed without a root.
    const float minSq = minKillSpeed * minKillSpeed, maxSq = maxKillSpeed * maxKillSpeed;
    // Remembered because sub-emitters are fired in the loop; the count is set back at the end if
    // it has changed.
    const size_t countBefore = storage.GetCount();
    for (size_t ri = records.size(); ri-- > 0;)
    {
        const ParticleCollisionRecord& record = records[ri];
        const size_t m = record.particleIndex;
        const Vector3f p = At(storage.position, m);
        const Vector3f a = At(storage.animatedVelocity, m);
        const Vector3f v = At(storage.velocity, m) + a;
        const Vector3f nrm = record.normal;
        Vector3f h = record.hitPoint;
        if (cached)
        {
            // Where this step's path crosses the learnt plane, if it does.
            const Vector3f s = v * dt;
            // The path must run against the normal. One that leaves the plane or runs along it is
            // no collision, and a tiny value would make the division below useless.
            const float den = Dot3(nrm, s);
            if (den >= 0.0f || std::fabs(den) < 1.1920929e-7f)
                continue;
            // The fraction of the step at which the plane is reached. Starting 2 above it with a
            // movement of -4 along the normal gives 2 / 4 = 0.5.
            const float f = -(Dot3(p - s, nrm) - Dot3(h, nrm)) / den;
            // Outside 0 to 1 the crossing is not in this step, and the negated test rejects NaN
            // too. The record is then dropped whole, with no ageing, event or sub-emitter.
            if (!(f >= 0.0f && f <= 1.0f))
                continue;
            // Replaces the stored point, which merely lies on the plane, with the one where this
            // particle crosses it.
            h = (p - s) + s * f;
        }

        const float speedSq = Dot3(v, v);
        // Age is a percentage, so a loss of 0.25 takes 25 points of life.
        storage.age[m] += loss[ri] * 100.0f;
        // A speed before the impact that is outside the kill range, or not a number, ends the
        // particle's life. The sum is still a float just above 100, which marks it as expired. The
        // rest of the response still runs for it.
        if (storage.age[m] > 100.0f || !(speedSq >= minSq && speedSq <= maxSq))
            storage.age[m] = 100.0f + 1e-5f;

        // The overshoot past the contact is reflected, damped and bounced like the velocity. On a
        // floor with normal (0, 1, 0), an overshoot of (0.3, -0.2, 0) mirrors to (0.3, 0.2, 0),
        // damp 0.5 makes it (0.15, 0.1, 0), and keep 0.5 leaves (0.15, 0.05, 0).
        Vector3f d = p - h;
        d = (d - nrm * (2.0f * Dot3(d, nrm))) * damp[ri];
        const Vector3f position = h + d - nrm * (keep[ri] * Dot3(nrm, d));
        // Mirroring turns (3, -4, 0) on a floor into (3, 4, 0); with damp 1 and keep 0.5 the next
        // line makes it (3, 2, 0).
        Vector3f reflected = (v - nrm * (2.0f * Dot3(v, nrm))) * damp[ri];
        reflected = reflected - nrm * (keep[ri] * Dot3(nrm, reflected));
        for (int axis = 0; axis < 3; ++axis)
        {
            storage.position[axis][m] = position[axis];
            // The animated part is added again wherever the full velocity is formed, so it must
            // not be stored here.
            storage.velocity[axis][m] = reflected[axis] - a[axis];
        }

        // Collision sub-emitters are indexed after the birth ones. Each firing starts from a fresh
        // emission state seeded with the same value, so nothing carries over between collisions.
        for (int j = 0; j < job.collisionCount; ++j)
        {
            EmissionState emission;
            emission.Reset(state.emission.random.x);
            FireSubEmitter(job, storage, kSubEmitterCollision, job.birthCount + j, m, 1e-4f, 1e-4f, 1.0f, emission);
        }

        // Events are given in world space. The velocity is the one before the impact, with the
        // animated part included.
        if (collisionMessages && record.colliderInstanceID != 0)
        {
            ParticleCollisionEvent event;
            event.intersection = local ? state.emitterMatrix.MultiplyPoint3(h) : h;
            event.normal = local ? state.emitterMatrix.MultiplyVector3(nrm) : nrm;
            event.velocity = local ? state.emitterMatrix.MultiplyVector3(v) : v;
            event.colliderInstanceID = record.colliderInstanceID;
            event.receiverInstanceID = record.receiverInstanceID;
            storage.collisionEvents.push_back(event);
        }
    }
    if (storage.GetCount() != countBefore)
        storage.Resize(countBefore);
}

// Collides the particles from the given index to the end for one step: it collects records, lets
// Respond apply them, and sorts the events. PrepareUpdate and TransformPlanes must have run for
// this job. Several steps may share one update, drawing on the same query budget.
void CollisionModule::Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, float dt)
{
    if (from >= storage.GetCount())
        return;
    // With messages off, events left from earlier are dropped. With them on, new events are added
    // to those already in the list.
    if (!collisionMessages)
        storage.collisionEvents.clear();
    dynamic_array<ParticleCollisionRecord> records(kMemTempAlloc);
    records.reserve(std::min<size_t>(storage.GetCount(), 32));
    if (type == kTypePlanes)
        CollidePlanes(records, job, storage, from);
    else
        CollideWorld(records, job, storage, from, dt);
    if (records.empty())
        return;
    Respond(records, job, storage, dt);
    // Respond walks the records from last to first, so events are not in order until this sort.
    if (collisionMessages)
        SortCollisionEvents(storage.collisionEvents);
}

// ---- Animatable properties -------------------------------------------------------------------

namespace collisionmodule_bindings
{
// The place of a name is its property index and must match the cases of GetField. The count
// follows from the table, so a new property needs a line here and a case there.
const char* const kNames[] = {
    "CollisionModule.enabled",
    "CollisionModule.m_Dampen.scalar",
    "CollisionModule.m_Bounce.scalar",
    "CollisionModule.m_EnergyLossOnCollision.scalar",
    "CollisionModule.minKillSpeed",
    "CollisionModule.maxKillSpeed",
    "CollisionModule.collidesWithDynamic",
    "CollisionModule.interiorCollisions",
    "CollisionModule.radiusScale",
};
} // namespace collisionmodule_bindings

int32_t CollisionModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof collisionmodule_bindings::kNames / sizeof collisionmodule_bindings::kNames[0]); }

// The index is used unchecked and must be below GetPropertyCount().
core::string CollisionModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(collisionmodule_bindings::kNames[index]); }

ParticlePropertyField CollisionModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    // A null system gives a null module set, which is handed to the field macro as it is.
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->collision.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->collision.m_Dampen, kParticlePropertyCurveScalar);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->collision.m_Bounce, kParticlePropertyCurveScalar);
        case 3:
            return ORVEX_PARTICLE_FIELD(m, m->collision.m_EnergyLossOnCollision, kParticlePropertyCurveScalar);
        case 4:
            return ORVEX_PARTICLE_FIELD(m, m->collision.minKillSpeed, kParticlePropertyFloat);
        case 5:
            return ORVEX_PARTICLE_FIELD(m, m->collision.maxKillSpeed, kParticlePropertyFloat);
        case 6:
            return ORVEX_PARTICLE_FIELD(m, m->collision.collidesWithDynamic, kParticlePropertyBool);
        case 7:
            return ORVEX_PARTICLE_FIELD(m, m->collision.interiorCollisions, kParticlePropertyBool);
        case 8:
            return ORVEX_PARTICLE_FIELD(m, m->collision.radiusScale, kParticlePropertyFloat);
        default:
            // An index outside the table yields a field that points at nothing.
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
