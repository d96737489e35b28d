// RotationBySpeedModule: the particles' angular velocity by their speed.
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleModules/RotationModule.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Math/Vector.h"

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "RotationBySpeedModule"; }

    RotationBySpeedModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Adds the angular velocity (turned by each particle's direction sign) to particles from..to.
    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float dt[4]);

    MinMaxCurve x; // with separate axes
    MinMaxCurve y;
    MinMaxCurve curve; // about z
    bool separateAxes;
    Vector2f range; // speeds mapped to times 0 and 1
};

// Its animatable properties.
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(RotationBySpeedModulePropertyBindings)
