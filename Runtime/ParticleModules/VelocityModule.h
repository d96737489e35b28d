// VelocityModule: a velocity over the particles' lifetime, in local or world space.
// Stored form so far: "enabled"; the settings below keep their defaults, and the operations
// are the call sites of the particle step (they change nothing yet).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Math/Vector.h"

class VelocityModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "VelocityModule"; }

    VelocityModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float dt[4]);
    // Batch rebuilds: the effect over each particle's whole age.
    void UpdateClosedForm(ParticleUpdateJob& job, ParticleStorage& storage);
    // The box of the displacements the curves can cause over a life of lifetime seconds.
    void GetDisplacementBounds(const Matrix4x4f& matrix, float lifetime, Vector3f& displacementMin, Vector3f& displacementMax) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
};

// Its animatable properties.
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(VelocityModulePropertyBindings)
