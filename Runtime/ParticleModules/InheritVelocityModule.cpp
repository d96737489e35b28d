/*
 * Adds a share of the emitter's velocity to particles simulated in world space, with a curve over
 * particle age giving the share. Mode 0 takes the emitter velocity stored with each particle, any
 * other mode the emitter's current one. The result goes into animatedVelocity, which
 * InitialModule::Update sets to zero, so Update has to run after that one within a step.
 */
#include "Runtime/ParticleModules/InheritVelocityModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"

InheritVelocityModule::InheritVelocityModule()
{
    Reset();
}

// Unlike ForceModule::Reset, this also switches the module off.
void InheritVelocityModule::Reset()
{
    enabled = false;
    m_Mode = 0;
    m_Curve.Reset(kMinMaxCurveScalar, 0.0f);
}

void InheritVelocityModule::Validate()
{
    // The scalar is held within 100000 either way: 250000 becomes 100000.
    const float s = m_Curve.GetScalar();
    m_Curve.SetScalar(s < -100000.0f ? -100000.0f : (s > 100000.0f ? 100000.0f : s)); // NaN passes
}

template<class TransferFunction>
void InheritVelocityModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Curve, "m_Curve");
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(InheritVelocityModule)

void InheritVelocityModule::Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float*)
{
    // Particles simulated relative to the emitter already move along with it, so adding its
    // velocity would count the motion twice.
    if (!job.settings->SimulatesInWorldSpace())
        return;
    const MinMaxCurveMode mode = m_Curve.GetMode();
    const bool atBirth = m_Mode == 0;
    // The constants of mode 0 were added once at birth.
    if (atBirth && (mode == kMinMaxCurveScalar || mode == kMinMaxCurveTwoScalars))
        return;
    // Without the per-particle stream there is no birth velocity to read in the loop below.
    if (atBirth && !storage.HasEmitterVelocity())
        return;
    const Vector3f& current = job.state->emitterVelocity;
    for (size_t i = from; i < to; i += 4)
    {
        float t[4], r[4], k4[4];
        for (int k = 0; k < 4; ++k)
        {
            t[k] = storage.age[i + k] * 0.01f;
            // Drawn from the particle's seed, so its blend between two curves stays the same for
            // its whole life.
            r[k] = ParticleRandom01(storage.randomSeed[i + k], kParticleRandomInheritVelocity);
        }
        m_Curve.Evaluate4(t, r, k4);
        for (int a = 0; a < 3; ++a)
            for (int k = 0; k < 4; ++k)
            {
                // This is a velocity and not an acceleration, so the step time plays no part: an
                // emitter speed of 4 and a curve value of 0.25 add 1.
                const float source = atBirth ? storage.emitterVelocity[a][i + k] : current[a];
                storage.animatedVelocity[a][i + k] += source * k4[k];
            }
    }
}

// ---- Animatable properties -------------------------------------------------------------------

namespace inheritvelocitymodule_bindings
{
// The mode is not in the table, so it cannot be animated through these bindings.
const char* const kNames[] = {
    "InheritVelocityModule.enabled",
    "InheritVelocityModule.m_Curve.scalar",
};
} // namespace inheritvelocitymodule_bindings

int32_t InheritVelocityModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof inheritvelocitymodule_bindings::kNames / sizeof inheritvelocitymodule_bindings::kNames[0]); }

core::string InheritVelocityModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(inheritvelocitymodule_bindings::kNames[index]); }

ParticlePropertyField InheritVelocityModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->inheritVelocity.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->inheritVelocity.m_Curve, kParticlePropertyCurveScalar);
        default:
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
