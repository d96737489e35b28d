#include "Runtime/ParticleModules/RotationBySpeedModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

RotationBySpeedModule::RotationBySpeedModule()
{
    Reset();
}

void RotationBySpeedModule::Reset()
{
    enabled = false;
    x.Reset(kMinMaxCurveScalar, 0.0f);
    y.Reset(kMinMaxCurveScalar, 0.0f);
    curve.Reset(kMinMaxCurveScalar, 0.7853982f);
    separateAxes = false;
    range = Vector2f(0.0f, 1.0f);
}

void RotationBySpeedModule::Validate() {}

template<class TransferFunction>
void RotationBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(RotationBySpeedModule)

void RotationBySpeedModule::Update(ParticleUpdateJob&, ParticleStorage&, size_t, size_t, const float*) {}
