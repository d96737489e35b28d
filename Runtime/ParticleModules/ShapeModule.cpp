#include "Runtime/ParticleModules/ShapeModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

ShapeModule::ShapeModule()
{
    random.SeedEqualLanes(0);
    Reset();
}

void ShapeModule::Reset()
{
    enabled = true;
    type = 4;
    radius.value = 1.0f;
    radius.mode = 0;
    radius.spread = 0.0f;
    radius.speed.Reset(kMinMaxCurveScalar, 1.0f);
    arc.value = 360.0f;
    arc.mode = 0;
    arc.spread = 0.0f;
    arc.speed.Reset(kMinMaxCurveScalar, 1.0f);
    alignToDirection = false;
}

void ShapeModule::Validate() {}

template<class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(ShapeModule)

void ShapeModule::PlaceNewParticles(const ParticleSystemSettings&, const ParticleSystemRuntimeState&, ParticleStorage&, EmissionState&, const Matrix4x4f&, size_t,
                                    bool, size_t)
{
}
void ShapeModule::AdvancePhases(ParticleUpdateJob&, float) {}
void ShapeModule::PrepareMeshSource(const Matrix4x4f&) {}
void ShapeModule::ReleaseMeshSource() {}
void ShapeModule::ComputeBounds(Vector3f&, Vector3f&) const {}
void ShapeModule::ForgetMesh() {}
void ShapeModule::RebuildTriangleTable() {}
void ShapeModule::UnlinkFromMesh() {}
void ShapeModule::Reseed(const ParticleSystemSettings&) {}
