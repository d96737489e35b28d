#include "Runtime/ParticleModules/TrailModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

TrailModule::TrailModule()
{
    Reset();
}

void TrailModule::Reset()
{
    enabled = false;
    ratio = 1.0f;
    lifetime.Reset(kMinMaxCurveScalar, 1.0f);
    minVertexDistance = 0.2f;
    textureMode = 0;
    worldSpace = false;
    dieWithParticles = true;
    sizeAffectsWidth = true;
    sizeAffectsLifetime = false;
    inheritParticleColor = true;
    colorOverLifetime.Reset(kMinMaxGradientSingleColor);
    widthOverTrail.Reset(kMinMaxCurveScalar, 1.0f);
    colorOverTrail.Reset(kMinMaxGradientSingleColor);
    trailVertexCount = 0;
}

void TrailModule::Validate() {}

template<class TransferFunction>
void TrailModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(TrailModule)

void TrailModule::Update(ParticleUpdateJob&, ParticleStorage&, size_t, float) {}
void TrailModule::CountVertices(const ParticleStorage&) { trailVertexCount = 0; }
