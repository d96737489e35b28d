// InheritVelocityModule: how much of the emitter's velocity the particles take, at birth (mode 0) or all along (mode 1).
// Stored form so far: "enabled"; the settings below keep their defaults, and the operations
// are the call sites of the particle step (they change nothing yet).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"

class InheritVelocityModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "InheritVelocityModule"; }

    InheritVelocityModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float dt[4]);
    // Whether the particles must keep the emitter velocity of their birth: enabled, mode 0 and a
    // multiplier that changes over the life (a constant one is applied once at birth).
    bool KeepsBirthVelocity() const
    {
        const MinMaxCurveMode mode = m_Curve.GetMode();
        return enabled && m_Mode == 0 && (mode == kMinMaxCurveCurve || mode == kMinMaxCurveTwoCurves);
    }

    int32_t m_Mode; // 0 the emitter velocity at birth, 1 its current velocity
    MinMaxCurve m_Curve;
};

// Its animatable properties.
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(InheritVelocityModulePropertyBindings)
