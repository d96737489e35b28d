// LightsModule: lights that follow a share of the particles, made from a template light.
// A particle is chosen at birth; every update builds one light node (a copy of the template's
// render data) per chosen live particle, and each camera's light culling takes at most
// maxLights of the visible ones. Nodes are reused between updates unless a render still holds
// one; they are freed only with the system.
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Objects/Object.h"

class ActiveLights;
class ParticleLightNode;
class SharedLightData;
struct LightCullingData;

class LightsModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "LightsModule"; }

    LightsModule();
    ~LightsModule() override;
    LightsModule(const LightsModule&) = delete;
    LightsModule& operator=(const LightsModule&) = delete;

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Marks which of the count new particles from firstIndex get a light: every n-th by the
    // carried ratio, or each at random with the ratio's chance.
    void SelectNewParticles(ParticleStorage& storage, size_t firstIndex, size_t count);
    // Once per update, before the step, main thread: holds the template light's data.
    void PrepareUpdate();
    // After integration: rebuilds the light nodes (every chosen live particle's).
    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, float dt);
    // Hands the visible nodes of the light type asked for to a camera's light culling (each
    // record holds a reference), at most maxLights of them (0: no limit); counter counts them.
    void AddLightsForCulling(const LightCullingData& data, ActiveLights& out, int32_t& counter, int32_t type);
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
    // Run time only.
    dynamic_array<ParticleLightNode*> activeNodes; // this update's, in particle order
    dynamic_array<ParticleLightNode*> freeNodes;   // kept for reuse
    SharedLightData* templateLightData;            // one reference, from one PrepareUpdate to the next
    int32_t templateLightID;
    size_t GetActiveNodeCount() const { return activeNodes.size(); }
    const SharedLightData& GetActiveNode(size_t i) const;

private:
    void ReleaseTemplate();
};

// Its animatable properties.
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(LightsModulePropertyBindings)
