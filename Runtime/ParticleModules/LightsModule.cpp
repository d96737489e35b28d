#include "Runtime/ParticleModules/LightsModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

LightsModule::LightsModule()
{
    random.Seed(0);
    nodeCount = 0;
    Reset();
}

void LightsModule::Reset()
{
    enabled = false;
    ratio = 0.0f;
    randomDistribution = true;
    light = PPtr<Object>();
    useParticleColor = true;
    sizeAffectsRange = true;
    alphaAffectsIntensity = true;
    rangeCurve.Reset(kMinMaxCurveScalar, 1.0f);
    intensityCurve.Reset(kMinMaxCurveScalar, 1.0f);
    maxLights = 20;
    ratioAccumulator = 0.0f;
}

void LightsModule::Validate() {}

template<class TransferFunction>
void LightsModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(LightsModule)

void LightsModule::SelectNewParticles(ParticleStorage&, size_t, size_t) {}
void LightsModule::PrepareUpdate() {}
void LightsModule::Update(ParticleUpdateJob&, ParticleStorage&, size_t, float) {}
void LightsModule::AddLightsForCulling() {}
void LightsModule::ReturnNodes() { nodeCount = 0; }
void LightsModule::ReleaseNodes() { nodeCount = 0; }
void LightsModule::Reseed(const ParticleSystemSettings&) {}
float LightsModule::GetLightRange() const { return 1.0f; }
