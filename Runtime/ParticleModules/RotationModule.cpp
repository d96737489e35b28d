#include "Runtime/ParticleModules/RotationModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

RotationModule::RotationModule()
{
    Reset();
}

void RotationModule::Reset()
{
    enabled = false;
    x.Reset(kMinMaxCurveScalar, 0.0f);
    y.Reset(kMinMaxCurveScalar, 0.0f);
    curve.Reset(kMinMaxCurveScalar, 0.7853982f);
    separateAxes = false;
}

void RotationModule::Validate() {}

template<class TransferFunction>
void RotationModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(RotationModule)

void RotationModule::Update(ParticleUpdateJob&, ParticleStorage&, size_t, size_t, const float*) {}
void RotationModule::UpdateClosedForm(ParticleUpdateJob&, ParticleStorage&) {}
