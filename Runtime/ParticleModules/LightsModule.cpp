#include "Runtime/ParticleModules/LightsModule.h"

#include "Runtime/Lighting/Light.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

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

void LightsModule::Validate()
{
    ratio = !(ratio >= 0.0f) ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
    for (MinMaxCurve* curve : { &rangeCurve, &intensityCurve })
        if (!(curve->GetScalar() > 0.0f))
            curve->SetScalar(0.0f);
    if (maxLights < 0)
        maxLights = 0;
}

template<class TransferFunction>
void LightsModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(ratio, "ratio");
    // In memory a plain object; stored under the light's reference type.
    PPtr<Light> stored(light.GetInstanceID());
    transfer.Transfer(stored, "light");
    light.SetInstanceID(stored.GetInstanceID());
    transfer.Transfer(randomDistribution, "randomDistribution");
    transfer.Transfer(useParticleColor, "color");
    transfer.Transfer(sizeAffectsRange, "range");
    transfer.Transfer(alphaAffectsIntensity, "intensity");
    transfer.Align();
    transfer.Transfer(rangeCurve, "rangeCurve");
    transfer.Transfer(intensityCurve, "intensityCurve");
    transfer.Transfer(maxLights, "maxLights");
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(LightsModule)

void LightsModule::SelectNewParticles(ParticleStorage& storage, size_t firstIndex, size_t count)
{
    if (!storage.HasLightBits())
        return;
    const size_t end = storage.GetCount();
    size_t left = count;
    for (size_t i = firstIndex; i < end; ++i)
    {
        bool lit = false;
        if (!randomDistribution)
        {
            if (left > 0)
            {
                --left;
                ratioAccumulator += ratio;
                if (ratioAccumulator >= 1.0f)
                {
                    ratioAccumulator -= 1.0f;
                    lit = true;
                }
            }
        }
        else if (ratio != 0.0f)
            lit = random.NextFloat() <= ratio;
        storage.lightBits.Set(i, lit);
    }
}

void LightsModule::PrepareUpdate() {}
void LightsModule::Update(ParticleUpdateJob&, ParticleStorage&, size_t, float) {}
void LightsModule::AddLightsForCulling() {}
void LightsModule::ReturnNodes() { nodeCount = 0; }
void LightsModule::ReleaseNodes() { nodeCount = 0; }
void LightsModule::Reseed(const ParticleSystemSettings& settings)
{
    random.Seed(settings.randomSeed);
    ratioAccumulator = 0.0f;
}
float LightsModule::GetLightRange() const { return 1.0f; }

// ---- Animatable properties -------------------------------------------------------------------

namespace lightsmodule_bindings
{
const char* const kNames[] = {
    "LightsModule.enabled",
    "LightsModule.ratio",
    "LightsModule.randomDistribution",
    "LightsModule.useParticleColor",
    "LightsModule.sizeAffectsRange",
    "LightsModule.alphaAffectsIntensity",
    "LightsModule.rangeCurve.scalar",
    "LightsModule.intensityCurve.scalar",
};
} // namespace lightsmodule_bindings

int32_t LightsModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof lightsmodule_bindings::kNames / sizeof lightsmodule_bindings::kNames[0]); }

core::string LightsModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(lightsmodule_bindings::kNames[index]); }

ParticlePropertyField LightsModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->lights.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->lights.ratio, kParticlePropertyFloat);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->lights.randomDistribution, kParticlePropertyBool);
        case 3:
            return ORVEX_PARTICLE_FIELD(m, m->lights.useParticleColor, kParticlePropertyBool);
        case 4:
            return ORVEX_PARTICLE_FIELD(m, m->lights.sizeAffectsRange, kParticlePropertyBool);
        case 5:
            return ORVEX_PARTICLE_FIELD(m, m->lights.alphaAffectsIntensity, kParticlePropertyBool);
        case 6:
            return ORVEX_PARTICLE_FIELD(m, m->lights.rangeCurve, kParticlePropertyCurveScalar);
        case 7:
            return ORVEX_PARTICLE_FIELD(m, m->lights.intensityCurve, kParticlePropertyCurveScalar);
        default:
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
