#include "Runtime/ParticleModules/SizeBySpeedModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

SizeBySpeedModule::SizeBySpeedModule()
{
    Reset();
}

void SizeBySpeedModule::Reset()
{
    enabled = false;
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    y.Reset(kMinMaxCurveCurve, 1.0f);
    z.Reset(kMinMaxCurveCurve, 1.0f);
    range = Vector2f(0.0f, 1.0f);
    separateAxes = false;
}

void SizeBySpeedModule::Validate() {}

template<class TransferFunction>
void SizeBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(SizeBySpeedModule)
