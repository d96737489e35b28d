#include "Runtime/ParticleModules/EmissionModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

EmissionModule::EmissionModule()
{
    Reset();
}

void EmissionModule::Reset()
{
    enabled = true;
    rateOverTime.Reset(kMinMaxCurveScalar, 10.0f);
    rateOverDistance.Reset(kMinMaxCurveScalar, 0.0f);
    burstCount = 0;
    for (Burst& burst : bursts)
        burst = Burst{ 0.0f, 30u, 30u, 1u, 0.01f };
}

void EmissionModule::Validate(float) {}

template<class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(EmissionModule)

uint64_t EmissionModule::CountOverTime(EmissionState&, uint64_t& rateCount, float, float, float)
{
    rateCount = 0;
    return 0;
}
uint64_t EmissionModule::CountOverDistance(EmissionState&, const Vector3f&, float, float, float) { return 0; }
