#include "Runtime/ParticleModules/ColorBySpeedModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

ColorBySpeedModule::ColorBySpeedModule()
{
    Reset();
}

void ColorBySpeedModule::Reset()
{
    enabled = false;
    gradient.Reset(kMinMaxGradientSingleGradient);
    range = Vector2f(0.0f, 1.0f);
}

void ColorBySpeedModule::Validate() {}

template<class TransferFunction>
void ColorBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(ColorBySpeedModule)
