// ColorBySpeedModule: the particles' colour by their speed, evaluated when the renderer reads them.
// Stored form so far: "enabled"; the settings below keep their defaults, and the operations
// are the call sites of the particle step (they change nothing yet).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Math/Vector.h"

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ColorBySpeedModule"; }

    ColorBySpeedModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxGradient gradient;
    Vector2f range; // speeds mapped to times 0 and 1
};
