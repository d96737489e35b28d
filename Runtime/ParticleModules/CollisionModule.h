// CollisionModule: collisions of the particles with planes or with the physics world, their response and the collision events.
// Stored form so far: "enabled"; the settings below keep their defaults, and the operations
// are the call sites of the particle step (they change nothing yet).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Serialize/SerializedValueTypes.h"

class CollisionModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "CollisionModule"; }
    static constexpr int kSerializeVersion = 3;

    CollisionModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Main thread, before a step: the planes' transforms.
    void TransformPlanes(ParticleUpdateJob& job);
    // In the step, before it simulates: the update's queries and cache.
    void PrepareUpdate(ParticleUpdateJob& job);
    // After integration: collides [from, count), fills the collision events, spends the job's rays.
    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, float dt);
    void Reseed(const ParticleSystemSettings& settings);

    enum
    {
        kTypePlanes = 0,
        kTypeWorld = 1,
    };

    int32_t type;
    int32_t collisionMode; // world kind: 0 3D, 1 2D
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
};
