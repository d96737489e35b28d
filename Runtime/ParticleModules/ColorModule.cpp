#include "Runtime/ParticleModules/ColorModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

ColorModule::ColorModule()
{
    Reset();
}

void ColorModule::Reset()
{
    enabled = false;
    gradient.Reset(kMinMaxGradientSingleGradient);
}

void ColorModule::Validate() {}

template<class TransferFunction>
void ColorModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(ColorModule)
