#include "Runtime/ParticleModules/ForceModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

ForceModule::ForceModule()
{
    random.SeedEqualLanes(0);
    Reset();
}

void ForceModule::Reset()
{
    enabled = false;
    x.Reset(kMinMaxCurveScalar, 0.0f);
    y.Reset(kMinMaxCurveScalar, 0.0f);
    z.Reset(kMinMaxCurveScalar, 0.0f);
    inWorldSpace = false;
    randomizePerFrame = false;
}

void ForceModule::Validate() {}

template<class TransferFunction>
void ForceModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(ForceModule)

void ForceModule::Update(ParticleUpdateJob&, ParticleStorage&, size_t, size_t, const float*) {}
void ForceModule::UpdateClosedForm(ParticleUpdateJob&, ParticleStorage&) {}
void ForceModule::GetDisplacementBounds(const Matrix4x4f&, float, Vector3f& displacementMin, Vector3f& displacementMax) const
{
    displacementMin = displacementMax = Vector3f(0.0f, 0.0f, 0.0f);
}
void ForceModule::Reseed(const ParticleSystemSettings&) {}
