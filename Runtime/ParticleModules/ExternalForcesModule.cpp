#include "Runtime/ParticleModules/ExternalForcesModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

ExternalForcesModule::ExternalForcesModule()
{
    Reset();
}

void ExternalForcesModule::Reset()
{
    enabled = false;
    multiplier = 1.0f;
}

void ExternalForcesModule::Validate() {}

template<class TransferFunction>
void ExternalForcesModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(ExternalForcesModule)

void ExternalForcesModule::Update(ParticleUpdateJob&, ParticleStorage&, size_t, size_t, const float*) {}
void ExternalForcesModule::GatherForceSources(ParticleUpdateJob&) {}
void ExternalForcesModule::ReleaseForceSources(ParticleUpdateJob&) {}
