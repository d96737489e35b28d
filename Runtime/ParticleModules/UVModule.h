// UVModule: the texture-sheet animation: which frame of a tiled texture each particle shows.
// Stored form so far: "enabled"; the settings below keep their defaults, and the operations
// are the call sites of the particle step (they change nothing yet).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"

class UVModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "UVModule"; }

    UVModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    int32_t tilesX;
    int32_t tilesY;
    int32_t animationType;
    int32_t rowIndex;
    float cycles;
    bool randomRow;
    int32_t uvChannelMask;
    float flipU;
    float flipV;
};
