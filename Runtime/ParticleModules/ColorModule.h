// ColorModule: the particles' colour over their lifetime, evaluated when the renderer reads them.
// Stored form so far: "enabled"; the settings below keep their defaults, and the operations
// are the call sites of the particle step (they change nothing yet).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"

class ColorModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ColorModule"; }

    ColorModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxGradient gradient;
};
