#include "Runtime/ParticleModules/CollisionModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

CollisionModule::CollisionModule()
{
    random.SeedEqualLanes(0);
    Reset();
}

void CollisionModule::Reset()
{
    enabled = false;
    type = kTypePlanes;
    collisionMode = 0;
    m_Dampen.Reset(kMinMaxCurveScalar, 0.0f);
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

void CollisionModule::Validate() {}

template<class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(CollisionModule)

void CollisionModule::TransformPlanes(ParticleUpdateJob&) {}
void CollisionModule::PrepareUpdate(ParticleUpdateJob&) {}
void CollisionModule::Update(ParticleUpdateJob&, ParticleStorage&, size_t, float) {}
void CollisionModule::Reseed(const ParticleSystemSettings&) {}
