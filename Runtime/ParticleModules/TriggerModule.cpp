#include "Runtime/ParticleModules/TriggerModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

TriggerModule::TriggerModule()
{
    Reset();
}

void TriggerModule::Reset()
{
    enabled = false;
    inside = 1;
    outside = 0;
    enter = 0;
    exit = 0;
    radiusScale = 1.0f;
}

void TriggerModule::Validate() {}

template<class TransferFunction>
void TriggerModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(TriggerModule)

void TriggerModule::Update(ParticleUpdateJob&, ParticleStorage&, size_t, float) {}
