// TriggerModule: tests of the particles against trigger colliders and the actions taken on those inside, outside, entering and exiting.
// Stored form so far: "enabled"; the settings below keep their defaults, and the operations
// are the call sites of the particle step (they change nothing yet).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"

class TriggerModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "TriggerModule"; }

    TriggerModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // After integration: fills the storage's four trigger lists and toggles the trigger bits.
    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, float dt);

    int32_t inside;  // actions: 0 ignore, 1 kill, 2 callback
    int32_t outside;
    int32_t enter;
    int32_t exit;
    float radiusScale;
};
