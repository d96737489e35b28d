// RotationModule: the particles' angular velocity over their lifetime.
// Stored form so far: "enabled"; the settings below keep their defaults, and the operations
// are the call sites of the particle step (they change nothing yet).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Math/Vector.h"

class RotationModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "RotationModule"; }

    RotationModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float dt[4]);
    // Batch rebuilds: the angle turned over each particle's whole age.
    void UpdateClosedForm(ParticleUpdateJob& job, ParticleStorage& storage);

    MinMaxCurve x; // with separate axes
    MinMaxCurve y;
    MinMaxCurve curve; // about z
    bool separateAxes;
};
