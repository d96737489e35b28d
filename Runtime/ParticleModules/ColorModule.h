// ColorModule: the particles' colour over their lifetime, evaluated when the renderer reads them.
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/Math/Color.h"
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

    // Multiplies the render colours of the live particles (8-bit products).
    void Update(const ParticleStorage& storage, ParticleRenderData& render) const;
    // One particle's colour, for trails and lights: c * (g + 1) >> 8 per channel.
    void UpdateSingle(const ParticleSnapshot& particle, Color32& color) const;

    MinMaxGradient gradient;
};

// Its animatable properties.
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(ColorModulePropertyBindings)
