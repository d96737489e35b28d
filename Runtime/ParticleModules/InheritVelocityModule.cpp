#include "Runtime/ParticleModules/InheritVelocityModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

InheritVelocityModule::InheritVelocityModule()
{
    Reset();
}

void InheritVelocityModule::Reset()
{
    enabled = false;
    m_Mode = 0;
    m_Curve.Reset(kMinMaxCurveScalar, 0.0f);
}

void InheritVelocityModule::Validate() {}

template<class TransferFunction>
void InheritVelocityModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(InheritVelocityModule)

void InheritVelocityModule::Update(ParticleUpdateJob&, ParticleStorage&, size_t, size_t, const float*) {}
