#include "Runtime/ParticleModules/NoiseModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

NoiseModule::NoiseModule()
{
    Reset();
}

void NoiseModule::Reset()
{
    enabled = false;
    strength.Reset(kMinMaxCurveScalar, 1.0f);
    strengthY.Reset(kMinMaxCurveScalar, 1.0f);
    strengthZ.Reset(kMinMaxCurveScalar, 1.0f);
    scrollSpeed.Reset(kMinMaxCurveScalar, 0.0f);
    remap.Reset(kMinMaxCurveCurve, 1.0f);
    remapY.Reset(kMinMaxCurveCurve, 1.0f);
    remapZ.Reset(kMinMaxCurveCurve, 1.0f);
    separateAxes = false;
    frequency = 0.5f;
    damping = true;
    octaves = 1;
    octaveMultiplier = 0.5f;
    octaveScale = 2.0f;
    quality = 2;
    remapEnabled = false;
    scrollOffset = 0.0f;
}

void NoiseModule::Validate() {}

template<class TransferFunction>
void NoiseModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(NoiseModule)

void NoiseModule::Update(ParticleUpdateJob&, ParticleStorage&, size_t, size_t, const float*, float) {}
void NoiseModule::ResetState() { scrollOffset = 0.0f; }
