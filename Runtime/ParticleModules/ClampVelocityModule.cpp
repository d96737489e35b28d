#include "Runtime/ParticleModules/ClampVelocityModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

ClampVelocityModule::ClampVelocityModule()
{
    Reset();
}

void ClampVelocityModule::Reset()
{
    enabled = false;
    inWorldSpace = false;
    separateAxis = false;
    dampen = 1.0f;
}

void ClampVelocityModule::Validate() {}

template<class TransferFunction>
void ClampVelocityModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(ClampVelocityModule)

void ClampVelocityModule::Update(ParticleUpdateJob&, ParticleStorage&, size_t, size_t, const float*) {}
