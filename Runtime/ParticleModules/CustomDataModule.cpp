#include "Runtime/ParticleModules/CustomDataModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

CustomDataModule::CustomDataModule()
{
    Reset();
}

void CustomDataModule::Reset()
{
    enabled = false;
    for (int s = 0; s < kStreams; ++s)
    {
        mode[s] = 0;
        vectorComponentCount[s] = 4;
        for (MinMaxCurve& component : vector[s])
            component.Reset(kMinMaxCurveScalar, 0.0f);
        color[s].Reset(kMinMaxGradientSingleColor);
    }
}

void CustomDataModule::Validate() {}

template<class TransferFunction>
void CustomDataModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(CustomDataModule)

void CustomDataModule::Update(ParticleUpdateJob&, ParticleStorage&, size_t, size_t, const float*) {}
