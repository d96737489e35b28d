/*
 * Pushes particles with a force read from three curves, one per axis, working on groups of four
 * particles. Update goes step by step: it evaluates the curves at each particle's age, converts
 * the result where the curves' space and the simulation space differ, and adds it times the step
 * to the velocity. UpdateClosedForm instead adds the velocity and offset gathered since birth,
 * from integrals of the same curves, and GetDisplacementBounds bounds that offset. Update may
 * advance the module's random generator, whose start Reseed sets. The bindings at the end expose
 * five settings by index.
 */
#include "Runtime/ParticleModules/ForceModule.h"

#include "Runtime/ParticleModules/CurveIntegrals.h"
#include "Runtime/ParticleModules/ModuleKernels.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"

namespace forcemodule_detail
{
// Mixed with each particle's own seed. Update and UpdateClosedForm must share it, or a rebuilt
// particle would get other random factors than a stepped one.
constexpr uint32_t kForceSalt = 0x12460F3Bu;
} // namespace forcemodule_detail

ForceModule::ForceModule()
{
    enabled = false;
    random.SeedEqualLanes(0);
    Reset();
}

// Reset restores the settings alone: whether the module runs and where its per-step random
// sequence stands stay as they were.
void ForceModule::Reset()
{
    x.Reset(kMinMaxCurveScalar, 0.0f);
    y.Reset(kMinMaxCurveScalar, 0.0f);
    z.Reset(kMinMaxCurveScalar, 0.0f);
    inWorldSpace = false;
    randomizePerFrame = false;
}

void ForceModule::Validate() {}

// The order of the calls is the order of the stored data. Align pads after the two flags, so that
// what follows starts on a boundary.
template<class TransferFunction>
void ForceModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.Transfer(randomizePerFrame, "randomizePerFrame");
    transfer.Align();
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(ForceModule)

void ForceModule::Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float* dt)
{
    using namespace forcemodule_detail;
    // The conversion depends on the system and not on the particle, so it is worked out once per
    // call.
    ModuleSpaceConversion m;
    const bool convert = GetModuleSpaceConversion(job.settings->SimulatesInWorldSpace(), inWorldSpace, job.state->emitterMatrix,
                                                  job.state->inverseEmitterMatrix, m);
    const MinMaxCurve* const curves[3] = { &x, &y, &z };
    // Whole groups are read and written: with from = 0 and to = 6 the second group also touches
    // lanes 6 and 7, which the arrays must have as padding.
    for (size_t i = from; i < to; i += 4)
    {
        float t[4], r[3][4], f[3][4];
        // Age runs from 0 at birth to 100 at the end of life, while the curves take 0 to 1: an age
        // of 25 gives t = 0.25.
        for (int k = 0; k < 4; ++k)
            t[k] = storage.age[i + k] * 0.01f;
        // Fresh draws change the factors at each step; the seeded form returns the same three for
        // a particle each time.
        if (randomizePerFrame)
            for (int a = 0; a < 3; ++a)
                particlekernels::DrawFloats(random, r[a]);
        else
            for (int k = 0; k < 4; ++k)
                particlekernels::SeededRandom3(storage.randomSeed[i + k], kForceSalt, r[0][k], r[1][k], r[2][k]);
        particlekernels::EvaluateCurveSet4(curves, t, r, f);
        if (convert)
            particlecurves::Convert4(m, f);
        // The force acts as an acceleration, with no mass: a value of 3 over a step of 0.02 adds
        // 0.06.
        for (int a = 0; a < 3; ++a)
            for (int k = 0; k < 4; ++k)
                storage.velocity[a][i + k] += f[a][k] * dt[k];
    }
}

// Adds to what the storage already holds, so a second call on the same particles would count the
// force twice.
void ForceModule::UpdateClosedForm(ParticleUpdateJob& job, ParticleStorage& storage)
{
    using namespace forcemodule_detail;
    ModuleSpaceConversion m;
    const bool convert = GetModuleSpaceConversion(job.settings->SimulatesInWorldSpace(), inWorldSpace, job.state->emitterMatrix,
                                                  job.state->inverseEmitterMatrix, m);
    const MinMaxCurve* const curves[3] = { &x, &y, &z };
    const particlecurves::CurveSetIntegrals single(curves, false);
    const particlecurves::CurveSetIntegrals twice(curves, true);
    const size_t count = storage.GetCount();
    for (size_t i = 0; i < count; i += 4)
    {
        float t[4], r[3][4], w[3][4], d[3][4], lifetime[4];
        for (int k = 0; k < 4; ++k)
        {
            t[k] = storage.age[i + k] * 0.01f;
            lifetime[k] = 1.0f / storage.invStartLifetime[i + k];
            // Per particle also with randomizePerFrame: a rebuilt particle keeps its choice.
            particlekernels::SeededRandom3(storage.randomSeed[i + k], kForceSalt, r[0][k], r[1][k], r[2][k]);
        }
        single.Integral4(t, r, w);
        twice.Integral4(t, r, d);
        for (int a = 0; a < 3; ++a)
            for (int k = 0; k < 4; ++k)
            {
                // The integrals run over normalized age, so one factor of lifetime gives a
                // velocity and two give a distance. With a constant force of 3, a lifetime of 2
                // and t = 0.5 they are 1.5 and 0.375, which become 3 and 1.5.
                w[a][k] *= lifetime[k];
                d[a][k] *= lifetime[k] * lifetime[k];
            }
        // Converting after integrating gives the same result as before it, because the conversion
        // is linear.
        if (convert)
        {
            particlecurves::Convert4(m, w);
            particlecurves::Convert4(m, d);
        }
        for (int a = 0; a < 3; ++a)
            for (int k = 0; k < 4; ++k)
            {
                storage.velocity[a][i + k] += w[a][k];
                storage.position[a][i + k] += d[a][k];
            }
    }
}

void ForceModule::GetDisplacementBounds(const Matrix4x4f& matrix, float lifetime, Vector3f& displacementMin, Vector3f& displacementMax) const
{
    const MinMaxCurve* const curves[3] = { &x, &y, &z };
    // Displacement grows with the square of the lifetime: for a lifetime of 3, a range of -0.5 to
    // 2 becomes -4.5 to 18.
    const float span = lifetime * lifetime;
    for (int a = 0; a < 3; ++a)
    {
        const FloatRange range = curves[a]->FindDoubleIntegralRange();
        displacementMin[a] = span * range.first;
        displacementMax[a] = span * range.second;
    }
    if (inWorldSpace)
        particlecurves::TransformBox(matrix, displacementMin, displacementMax);
}

void ForceModule::Reseed(const ParticleSystemSettings& settings) { random.Seed(settings.randomSeed); }

// ---- Animatable properties -------------------------------------------------------------------

namespace forcemodule_bindings
{
// The position in this table is the property index, so a new name needs a case with the same
// number in GetField.
const char* const kNames[] = {
    "ForceModule.enabled",
    "ForceModule.x.scalar",
    "ForceModule.y.scalar",
    "ForceModule.z.scalar",
    "ForceModule.randomizePerFrame",
};
} // namespace forcemodule_bindings

int32_t ForceModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof forcemodule_bindings::kNames / sizeof forcemodule_bindings::kNames[0]); }

core::string ForceModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(forcemodule_bindings::kNames[index]); }

ParticlePropertyField ForceModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->force.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->force.x, kParticlePropertyCurveScalar);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->force.y, kParticlePropertyCurveScalar);
        case 3:
            return ORVEX_PARTICLE_FIELD(m, m->force.z, kParticlePropertyCurveScalar);
        case 4:
            return ORVEX_PARTICLE_FIELD(m, m->force.randomizePerFrame, kParticlePropertyBool);
        default:
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
