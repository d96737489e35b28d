// UVModule: the texture-sheet animation: which frame of a tiled texture each particle shows.
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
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
    // The sheet position (0..1 over the whole sheet) of every live particle.
    void Update(const ParticleStorage& storage, float* sheetPositions) const;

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

// Its animatable properties.
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(UVModulePropertyBindings)
