// SizeModule: the particles' size over their lifetime, evaluated when the renderer reads them.
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Math/Vector.h"

class SizeModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "SizeModule"; }

    SizeModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Multiplies the render sizes of the live particles (never below 0).
    void Update(const ParticleStorage& storage, ParticleRenderData& render) const;
    // One particle's sizes (the first one, or three with three-axis sizes).
    void UpdateSingle(const ParticleSnapshot& particle, bool threeAxes, float sizes[3]) const;

    MinMaxCurve curve; // x, or every axis without separate axes
    MinMaxCurve y;
    MinMaxCurve z;
    bool separateAxes;
};

// Its animatable properties.
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(SizeModulePropertyBindings)
