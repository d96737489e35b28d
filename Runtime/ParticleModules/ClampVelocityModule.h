// ClampVelocityModule: a limit on the particles' speed (or on each velocity component) over their lifetime.
// Stored form so far: "enabled"; the settings below keep their defaults, and the operations
// are the call sites of the particle step (they change nothing yet).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"

class ClampVelocityModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ClampVelocityModule"; }

    ClampVelocityModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float dt[4]);

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    bool inWorldSpace;
    bool separateAxis;
    float dampen;
};

// Its animatable properties.
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(ClampVelocityModulePropertyBindings)
