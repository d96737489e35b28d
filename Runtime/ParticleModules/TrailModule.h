// TrailModule: trails behind the particles: their points, lifetime and the settings the renderer reads.
// The update records the points the trail geometry draws: a particle lays a point at birth
// and then whenever it has moved farther than minVertexDistance from its newest one; each point
// carries the module's clock and lives for lifetime (a fraction of its particle's start
// lifetime). "ratio" picks the particles that have trails. A particle's ring of points doubles
// (for every particle) when one is full. Runs on the system's update job.
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"

class TrailModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "TrailModule"; }

    TrailModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // After integration: ages, expires and adds trail points for [from, count).
    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, float dt);
    // The end of an update: the trail vertex count the renderer reserves.
    void CountVertices(const ParticleStorage& storage);

    float ratio;
    MinMaxCurve lifetime;
    float minVertexDistance;
    int32_t textureMode;
    bool worldSpace;
    bool dieWithParticles; // false: a dead particle stays, still, until its trail is empty
    bool sizeAffectsWidth;
    bool sizeAffectsLifetime;
    bool inheritParticleColor;
    MinMaxGradient colorOverLifetime;
    MinMaxCurve widthOverTrail;
    MinMaxGradient colorOverTrail;
    // Run time only.
    bool clearRequested; // a transfer changed worldSpace: the next update clears every trail
    float trailClock;    // the sum of the update steps, the points' time stamps
    uint64_t trailVertexCount;
};

// Its animatable properties.
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(TrailModulePropertyBindings)
