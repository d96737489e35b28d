#include "Runtime/ParticleModules/VelocityModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

VelocityModule::VelocityModule()
{
    Reset();
}

void VelocityModule::Reset()
{
    enabled = false;
    x.Reset(kMinMaxCurveScalar, 0.0f);
    y.Reset(kMinMaxCurveScalar, 0.0f);
    z.Reset(kMinMaxCurveScalar, 0.0f);
    inWorldSpace = false;
}

void VelocityModule::Validate() {}

template<class TransferFunction>
void VelocityModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(VelocityModule)

void VelocityModule::Update(ParticleUpdateJob&, ParticleStorage&, size_t, size_t, const float*) {}
void VelocityModule::UpdateClosedForm(ParticleUpdateJob&, ParticleStorage&) {}
void VelocityModule::GetDisplacementBounds(const Matrix4x4f&, float, Vector3f& displacementMin, Vector3f& displacementMax) const
{
    displacementMin = displacementMax = Vector3f(0.0f, 0.0f, 0.0f);
}
