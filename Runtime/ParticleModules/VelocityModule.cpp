/*
 * Adds a velocity given by three curves over age to the particles' animated velocity, converting
 * it between local and world space where the two differ. Update does this for a range of particles
 * through one of three kernels and leaves positions alone. UpdateClosedForm serves rebuilds: it
 * also moves positions by the integral of the curves over the age so far. Both draw their random
 * numbers from the same seed and salt, so a particle follows the same curve blend either way.
 * GetDisplacementBounds turns the same integrals into a box.
 */
#include "Runtime/ParticleModules/VelocityModule.h"

#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/ParticleModules/CurveIntegrals.h"
#include "Runtime/ParticleModules/ModuleKernels.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"

namespace velocitymodule_detail
{
// Shared by Update and UpdateClosedForm; with different salts a rebuilt particle would change its
// random velocity.
constexpr uint32_t kVelocitySalt = 0xE0FBD834u;
} // namespace velocitymodule_detail

VelocityModule::VelocityModule()
{
    Reset();
}

void VelocityModule::Reset()
{
    enabled = false;
    x.Reset(kMinMaxCurveScalar, 0.0f);
    y.Reset(kMinMaxCurveScalar, 0.0f);
    z.Reset(kMinMaxCurveScalar, 0.0f);
    inWorldSpace = false;
}

// Nothing is clamped here. Update asks IsFastFormBuilt itself before it reads a polynomial.
void VelocityModule::Validate() {}

template<class TransferFunction>
void VelocityModule::Transfer(TransferFunction& transfer)
{
    // The base class's fields come first, and the call order is the stored order. Align pads after
    // the trailing bool.
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.Align();
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(VelocityModule)

void VelocityModule::Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float*)
{
    using namespace velocitymodule_detail;
    // The matrix m is applied only where convert is true.
    ModuleSpaceConversion m;
    const bool convert = GetModuleSpaceConversion(job.settings->SimulatesInWorldSpace(), inWorldSpace, job.state->emitterMatrix,
                                                  job.state->inverseEmitterMatrix, m);
    const MinMaxCurve* const curves[3] = { &x, &y, &z };
    const MinMaxCurveMode mode = x.GetMode();
    const bool sameMode = y.GetMode() == mode && z.GetMode() == mode;
    // The kernel, chosen once: a constant vector, or one fast-form curve per axis in a plain
    // loop over each array; otherwise the general four-lane evaluation.
    if (mode == kMinMaxCurveScalar)
    {
        float v[3][4];
        // Convert4 works on four lanes, so the constant fills all of them and lane 0 is read back.
        for (int a = 0; a < 3; ++a)
            for (int k = 0; k < 4; ++k)
                v[a][k] = curves[a]->GetScalar();
        if (convert)
            particlecurves::Convert4(m, v);
        for (int a = 0; a < 3; ++a)
        {
            const float add = v[a][0];
            float* __restrict out = storage.animatedVelocity[a].data();
            // This loop touches exactly from..to, with no spill into a block of four.
            for (size_t i = from; i < to; ++i)
                out[i] += add;
        }
        return;
    }
    // Each axis is summed on its own here, which rules out a space conversion, since that mixes
    // the axes. The polynomials must also exist on all three curves.
    if (mode == kMinMaxCurveCurve && sameMode && !convert && x.IsFastFormBuilt() && y.IsFastFormBuilt() && z.IsFastFormBuilt())
    {
        const float* __restrict age = storage.age.data();
        for (int a = 0; a < 3; ++a)
        {
            const FastCurvePolynomial& p = *curves[a]->GetMaxPolynomial();
            // The curve is two cubics joined at splitTime. Local copies spare the inner loop from
            // reloading them.
            const CubicCoefficients c0 = p.segments[0], c1 = p.segments[1];
            const float split = p.splitTime;
            float* __restrict out = storage.animatedVelocity[a].data();
            for (size_t i = from; i < to; ++i)
            {
                const float t = age[i] * 0.01f;
                // Each segment counts time from its own start: with a split at 0.5, age 75 gives t
                // = 0.75 and u = 0.25 in the second one. A t equal to the split still belongs to
                // the first.
                const float u = t > split ? t - split : t;
                const CubicCoefficients& c = t > split ? c1 : c0;
                // Horner's scheme, with c0 on the cube and c3 as the constant term.
                out[i] += c.c3 + u * (c.c2 + u * (c.c1 + u * c.c0));
            }
        }
        return;
    }
    const bool needsRandom = mode == kMinMaxCurveTwoCurves || mode == kMinMaxCurveTwoScalars;
    // Blocks of four run past the end: from 0 to 6 also reads and writes lanes 6 and 7, so the
    // arrays must be long enough for that.
    for (size_t i = from; i < to; i += 4)
    {
        // The random lanes start at zero because they are filled only when needsRandom is set, yet
        // are always passed on.
        float t[4], r[3][4] = {}, v[3][4];
        for (int k = 0; k < 4; ++k)
        {
            t[k] = storage.age[i + k] * 0.01f;
            if (needsRandom)
                particlekernels::SeededRandom3(storage.randomSeed[i + k], kVelocitySalt, r[0][k], r[1][k], r[2][k]);
        }
        particlekernels::EvaluateCurveSet4(curves, t, r, v);
        if (convert)
            particlecurves::Convert4(m, v);
        for (int a = 0; a < 3; ++a)
            for (int k = 0; k < 4; ++k)
                storage.animatedVelocity[a][i + k] += v[a][k];
    }
}

void VelocityModule::UpdateClosedForm(ParticleUpdateJob& job, ParticleStorage& storage)
{
    using namespace velocitymodule_detail;
    ModuleSpaceConversion m;
    const bool convert = GetModuleSpaceConversion(job.settings->SimulatesInWorldSpace(), inWorldSpace, job.state->emitterMatrix,
                                                  job.state->inverseEmitterMatrix, m);
    const MinMaxCurve* const curves[3] = { &x, &y, &z };
    // The integrals are prepared once, before the loop, and then evaluated per block.
    const particlecurves::CurveSetIntegrals integrals(curves, false);
    const size_t count = storage.GetCount();
    for (size_t i = 0; i < count; i += 4)
    {
        float t[4], r[3][4], v[3][4], d[3][4], lifetime[4];
        for (int k = 0; k < 4; ++k)
        {
            t[k] = storage.age[i + k] * 0.01f;
            // Storage keeps the reciprocal of the lifetime: 0.5 means 2 seconds.
            lifetime[k] = 1.0f / storage.invStartLifetime[i + k];
            particlekernels::SeededRandom3(storage.randomSeed[i + k], kVelocitySalt, r[0][k], r[1][k], r[2][k]);
        }
        particlekernels::EvaluateCurveSet4(curves, t, r, v);
        integrals.Integral4(t, r, d);
        for (int a = 0; a < 3; ++a)
            for (int k = 0; k < 4; ++k)
                d[a][k] *= lifetime[k];
        if (convert)
        {
            // Velocity and displacement need the same conversion, or a particle would move in one
            // space and be displaced in the other. The emitter matrix of this call is applied to
            // the whole past path.
            particlecurves::Convert4(m, v);
            particlecurves::Convert4(m, d);
        }
        for (int a = 0; a < 3; ++a)
            for (int k = 0; k < 4; ++k)
            {
                storage.position[a][i + k] += d[a][k];
                storage.animatedVelocity[a][i + k] += v[a][k];
            }
    }
}

void VelocityModule::GetDisplacementBounds(const Matrix4x4f& matrix, float lifetime, Vector3f& displacementMin, Vector3f& displacementMax) const
{
    const MinMaxCurve* const curves[3] = { &x, &y, &z };
    for (int a = 0; a < 3; ++a)
    {
        // The range covers the integrated curve for a lifetime of 1, so it scales linearly: -0.5
        // to 1 over 4 seconds gives -2 to 4.
        const FloatRange range = curves[a]->FindIntegralRange();
        displacementMin[a] = lifetime * range.first;
        displacementMax[a] = lifetime * range.second;
    }
    // World-space curves give a world-space box, which the caller's matrix carries into the space
    // it wants. For local curves the matrix goes unused.
    if (inWorldSpace)
        particlecurves::TransformBox(matrix, displacementMin, displacementMax);
}

// ---- Animatable properties -------------------------------------------------------------------

namespace velocitymodule_bindings
{
// The index into this table is also the case number in GetField, so both must grow together.
const char* const kNames[] = {
    "VelocityModule.enabled",
    "VelocityModule.x.scalar",
    "VelocityModule.y.scalar",
    "VelocityModule.z.scalar",
};
} // namespace velocitymodule_bindings

int32_t VelocityModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof velocitymodule_bindings::kNames / sizeof velocitymodule_bindings::kNames[0]); }

// The index is not checked and must lie below GetPropertyCount.
core::string VelocityModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(velocitymodule_bindings::kNames[index]); }

ParticlePropertyField VelocityModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->velocity.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->velocity.x, kParticlePropertyCurveScalar);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->velocity.y, kParticlePropertyCurveScalar);
        case 3:
            return ORVEX_PARTICLE_FIELD(m, m->velocity.z, kParticlePropertyCurveScalar);
        default:
            // An index outside the table yields a field with a null pointer.
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
