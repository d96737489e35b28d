#include "Runtime/ParticleModules/UVModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

UVModule::UVModule()
{
    Reset();
}

void UVModule::Reset()
{
    enabled = false;
    frameOverTime.Reset(kMinMaxCurveCurve, 0.9999f);
    startFrame.Reset(kMinMaxCurveScalar, 0.0f);
    tilesX = tilesY = 1;
    animationType = 0;
    rowIndex = 0;
    cycles = 1.0f;
    randomRow = true;
    uvChannelMask = -1;
    flipU = flipV = 0.0f;
}

void UVModule::Validate() {}

template<class TransferFunction>
void UVModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(UVModule)
