// RotationModule: the particles' angular velocity over their lifetime.
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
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

    // Adds the angular velocity (turned by each particle's direction sign) to particles from..to.
    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float dt[4]);
    // Batch rebuilds: the angle turned over each particle's whole age.
    void UpdateClosedForm(ParticleUpdateJob& job, ParticleStorage& storage);

    MinMaxCurve x; // with separate axes
    MinMaxCurve y;
    MinMaxCurve curve; // about z
    bool separateAxes;
};

// What both rotation modules share: each particle's turning sign (its start rotation's
// direction draw against the initial module's probability), and the addition of a curve set's
// angular velocity, z only or every axis with separate axes. times fills the group's times.
namespace particlerotation
{
void RotationSigns(const ParticleStorage& storage, size_t i, float probability, float sign[4]);
void AddAngularVelocity(const MinMaxCurve* const curves[3], bool separateAxes, ParticleStorage& storage, size_t from, size_t to, float probability,
                        uint32_t salt, void (*times)(const ParticleStorage&, size_t, const void*, float[4]), const void* context);
} // namespace particlerotation

// Its animatable properties.
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(RotationModulePropertyBindings)
