// ExternalForcesModule: the wind zones' forces on the particles.
// Stored form so far: "enabled"; the settings below keep their defaults, and the operations
// are the call sites of the particle step (they change nothing yet).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ExternalForcesModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ExternalForcesModule"; }

    ExternalForcesModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float dt[4]);
    // Main thread, before a step: the force sources for this update, and their release.
    void GatherForceSources(ParticleUpdateJob& job);
    void ReleaseForceSources(ParticleUpdateJob& job);

    float multiplier;
};
