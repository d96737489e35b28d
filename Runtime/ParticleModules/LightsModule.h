// LightsModule: lights that follow a share of the particles, made from a template light.
// The settings, their stored form and the choice of particles at birth are built; the light
// nodes and their hand-over to light culling are not yet (no particle lights the scene).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Objects/Object.h"

class LightsModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "LightsModule"; }

    LightsModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Marks which of the count new particles from firstIndex get a light: every n-th by the
    // carried ratio, or each at random with the ratio's chance.
    void SelectNewParticles(ParticleStorage& storage, size_t firstIndex, size_t count);
    // Once per update, before the step: the template light's data.
    void PrepareUpdate();
    // After integration: rebuilds the light nodes.
    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, float dt);
    // Hands the nodes to a camera's light culling.
    void AddLightsForCulling();
    // A stopped system with no particles gives its nodes back; the clean-up frees them.
    void ReturnNodes();
    void ReleaseNodes();
    void Reseed(const ParticleSystemSettings& settings);
    // The template light's range (1 without one), which the bounds leave room for.
    float GetLightRange() const;

    float ratio;
    bool randomDistribution;
    PPtr<Object> light; // the template light, stored as "PPtr<Light>"
    bool useParticleColor;      // stored as "color"
    bool sizeAffectsRange;      // "range"
    bool alphaAffectsIntensity; // "intensity"
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    int32_t maxLights;
    Xorshift128 random;
    float ratioAccumulator;
    int32_t nodeCount; // light nodes in use
};

// Its animatable properties.
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(LightsModulePropertyBindings)
