// CollisionModule: collisions of the particles with up to six planes or with the 3D or 2D
// physics world, their response (reflection, bounce, damping, lost life, kill speeds), the
// collision sub-emitters and the collision events the system turns into messages.
// World queries with quality 1 or 2 spend a ray budget; their hits are remembered as planes per
// space cell and direction, which the other particles collide with.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Serialize/SerializedValueTypes.h"

// One collision found this update (also what the physics queries hand back).
struct ParticleCollisionRecord
{
    uint32_t particleIndex;
    Vector3f rayStart;
    Vector3f rayVector;
    Vector3f normal;
    Vector3f hitPoint; // the particle's centre where it touches the surface
    int32_t colliderInstanceID; // 0: none
    int32_t receiverInstanceID;
};

// A plane in the simulation space: a point p is at signed distance normal . p + distance.
struct CollisionPlane
{
    Vector3f normal;
    float distance;
    int32_t instanceID; // the plane's transform
};

// Planes learnt from world queries, by space cell (voxel wide, four voxels tall) and the
// direction's dominant axis and sign. Bounded: it starts over once it holds more than
// kMaxPlanes planes.
class CollisionCellCache;

class ParticleCollisionCache
{
public:
    struct Plane
    {
        Vector3f normal;
        Vector3f point;
        int32_t colliderInstanceID;
        int32_t receiverInstanceID;
    };
    static constexpr size_t kMaxPlanes = 4096;

    ParticleCollisionCache();
    ~ParticleCollisionCache();
    ParticleCollisionCache(const ParticleCollisionCache&) = delete;
    ParticleCollisionCache& operator=(const ParticleCollisionCache&) = delete;

    static uint64_t Key(const Vector3f& point, const Vector3f& vector, float voxelSize);
    void AddPlane(const Vector3f& point, const Vector3f& vector, float voxelSize, const Plane& plane);
    bool FindPlane(const Vector3f& point, const Vector3f& vector, float voxelSize, Plane& plane) const;
    size_t GetPlaneCount() const;

private:
    CollisionCellCache* m_Cells;
};

class CollisionModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "CollisionModule"; }
    static constexpr int kSerializeVersion = 3;
    static constexpr int kMaxPlanes = 6;

    CollisionModule();
    ~CollisionModule() override;
    // A copy has the settings and no cache of its own.
    CollisionModule(const CollisionModule& other);
    CollisionModule& operator=(const CollisionModule& other);

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Main thread, before the update job: the cache when the world queries need one, and the
    // planes of the live plane transforms in world space, into the job.
    void PrepareUpdate(ParticleUpdateJob& job);
    // In the update, before the first step: the job's planes into the simulation space, and
    // the update's ray budget.
    void TransformPlanes(ParticleUpdateJob& job);
    // Frees the job's planes (safe when there are none).
    static void ReleasePlanes(ParticleUpdateJob& job);
    // After integration: collides [from, count), responds, fills the collision events, spends
    // the job's rays.
    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, float dt);
    void Reseed(const ParticleSystemSettings& settings);

    // The plane test: one record for each particle from first whose sphere touches one of the
    // job's planes while it moves along the plane's normal (the first such plane wins).
    void CollidePlanes(dynamic_array<ParticleCollisionRecord>& records, const ParticleUpdateJob& job, const ParticleStorage& storage, size_t first) const;
    // The response to the records (last to first): position and velocity reflected, bounced
    // and damped, life lost, kills, collision sub-emitters and events.
    void Respond(const dynamic_array<ParticleCollisionRecord>& records, ParticleUpdateJob& job, ParticleStorage& storage, float dt);

    const ParticleCollisionCache* GetCache() const { return cache; }

    enum
    {
        kTypePlanes = 0,
        kTypeWorld = 1,
    };

    int32_t type;
    int32_t collisionMode; // world kind: 0 3D, 1 2D
    PPtr<Object> plane[kMaxPlanes]; // stored as "PPtr<Transform>"
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float minKillSpeed;
    float maxKillSpeed;
    float radiusScale;
    bool collidesWithDynamic;
    bool interiorCollisions;
    int32_t maxCollisionShapes;
    BitField collidesWith;
    int32_t quality; // 0 every particle every update; 1 and 2 share a ray budget
    float voxelSize;
    bool collisionMessages;
    Xorshift128x4 random;

private:
    void CollideWorld(dynamic_array<ParticleCollisionRecord>& records, ParticleUpdateJob& job, ParticleStorage& storage, size_t first, float dt);
    void LookUpCache(dynamic_array<ParticleCollisionRecord>& records, ParticleUpdateJob& job, const ParticleStorage& storage, size_t from, size_t to,
                     float dt) const;

    // The cache this update uses: once made it is kept, but only world queries of quality 1 or
    // 2 use it (quality 0 queries every particle's own path).
    ParticleCollisionCache* ActiveCache() const { return type == kTypeWorld && quality >= 1 ? cache : nullptr; }

    ParticleCollisionCache* cache;
    // Where the next window of world queries starts, and the rays left of this update's
    // budget (the runtime state's grant, taken when the update starts).
    uint64_t queryCursor;
    uint64_t queryBudget;
};

// Its animatable properties.
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(CollisionModulePropertyBindings)
