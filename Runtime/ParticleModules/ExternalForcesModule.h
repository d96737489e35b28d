// ExternalForcesModule: the scene's wind zones push the particles. Before an update the module
// snapshots every enabled zone on the main thread (position, forward axis with the transform's
// scale, mode, radius, pulsed strength); the update adds each zone's directional push or
// spherical pull to the particles' velocity, scaled by the multiplier.
#pragma once

#include "Runtime/Math/Vector.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"

// One wind zone of the snapshot, in world space.
struct ParticleForceSource
{
    Vector3f position;
    Vector3f direction; // the zone's forward axis scaled by its transform, not normalised
    int32_t mode;       // 0 directional, 1 spherical; other modes push nothing
    float radius;
    float strength; // the pulsed main strength
};

class ExternalForcesModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ExternalForcesModule"; }

    ExternalForcesModule();

    // The defaults.
    void Reset();
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Pushes with the job's snapshot: a job without one (a catch-up pass) pushes nothing.
    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float dt[4]);
    // Main thread, before a step: the snapshot of the enabled wind zones into the job, and
    // its release (safe when nothing was gathered).
    void GatherForceSources(ParticleUpdateJob& job);
    static void ReleaseForceSources(ParticleUpdateJob& job);
    // The snapshot of a zone at the time (the pulse's time base).
    static ParticleForceSource MakeForceSource(const class WindZone& zone, float time);

    float multiplier;
};

// Its animatable properties.
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(ExternalForcesModulePropertyBindings)
