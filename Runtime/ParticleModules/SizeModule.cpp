#include "Runtime/ParticleModules/SizeModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

SizeModule::SizeModule()
{
    Reset();
}

void SizeModule::Reset()
{
    enabled = false;
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    y.Reset(kMinMaxCurveCurve, 1.0f);
    z.Reset(kMinMaxCurveCurve, 1.0f);
    separateAxes = false;
}

void SizeModule::Validate() {}

template<class TransferFunction>
void SizeModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(SizeModule)
