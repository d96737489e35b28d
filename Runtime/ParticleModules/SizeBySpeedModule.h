// SizeBySpeedModule: the particles' size by their speed, evaluated when the renderer reads them.
// Stored form so far: "enabled"; the settings below keep their defaults, and the operations
// are the call sites of the particle step (they change nothing yet).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Math/Vector.h"

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "SizeBySpeedModule"; }

    SizeBySpeedModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxCurve curve; // x, or every axis without separate axes
    MinMaxCurve y;
    MinMaxCurve z;
    Vector2f range; // speeds mapped to times 0 and 1
    bool separateAxes;
};
