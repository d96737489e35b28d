/*
 * Turns particles by curves over their normalised age, in two ways. Update adds angular velocity
 * for a range of particles through AddAngularVelocity, which the by-speed module shares, while
 * UpdateClosedForm adds the whole turned angle straight to the rotation. Both draw the random
 * factor and the direction sign from the particle's seed in the same way, so a particle follows
 * the same curve and direction on either path. The bindings at the end expose settings to
 * animation by index.
 */
#include "Runtime/ParticleModules/RotationModule.h"

#include "Runtime/ParticleModules/CurveIntegrals.h"
#include "Runtime/ParticleModules/ModuleKernels.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"

namespace rotationmodule_detail
{
// Used by Update and UpdateClosedForm alike; a different salt in one would give a particle another
// random factor there.
constexpr uint32_t kRotationSalt = 0x6AED452Eu;
} // namespace rotationmodule_detail

namespace particlerotation
{
// The sign is redrawn from the seed at each call instead of being stored, so it stays the same for
// a particle's life. With probability 0.25 a draw of 0.3 gives 1 and a draw of 0.2 gives -1.
void RotationSigns(const ParticleStorage& storage, size_t i, float probability, float sign[4])
{
    for (int k = 0; k < 4; ++k)
        sign[k] = ParticleRandom01(storage.randomSeed[i + k], kParticleRandomRotationDirection) > probability ? 1.0f : -1.0f;
}

void AddAngularVelocity(const MinMaxCurve* const curves[3], bool separateAxes, ParticleStorage& storage, size_t from, size_t to, float probability,
                        uint32_t salt, void (*times)(const ParticleStorage&, size_t, const void*, float[4]), const void* context)
{
    if (!storage.HasAngularVelocity())
        return;
    // Index 2 is z. The x and y arrays are touched only when the storage has 3D rotation, even if
    // separate axes are on.
    const int first = separateAxes && storage.Has3DRotation() ? 0 : 2;
    // Works in whole groups of four: from 0 to 6 handles 0..3 and 4..7, so the arrays must have
    // room up to the end of the last group.
    for (size_t i = from; i < to; i += 4)
    {
        float t[4], r[4], sign[4], v[4];
        times(storage, i, context, t);
        RotationSigns(storage, i, probability, sign);
        // One factor per particle serves all its axes, so they sit at the same point between their
        // curve limits.
        for (int k = 0; k < 4; ++k)
            r[k] = ParticleRandom01(storage.randomSeed[i + k], salt);
        for (int a = first; a < 3; ++a)
        {
            curves[a]->Evaluate4(t, r, v);
            for (int k = 0; k < 4; ++k)
                storage.angularVelocity[a][i + k] += sign[k] * v[k];
        }
    }
}
} // namespace particlerotation

RotationModule::RotationModule()
{
    Reset();
}

void RotationModule::Reset()
{
    enabled = false;
    x.Reset(kMinMaxCurveScalar, 0.0f);
    y.Reset(kMinMaxCurveScalar, 0.0f);
    curve.Reset(kMinMaxCurveScalar, 0.7853982f);
    separateAxes = false;
}

void RotationModule::Validate() {}

template<class TransferFunction>
void RotationModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(curve, "curve");
    transfer.Transfer(separateAxes, "separateAxes");
    transfer.Align();
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(RotationModule)

void RotationModule::Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float*)
{
    const MinMaxCurve* const curves[3] = { &x, &y, &curve };
    particlerotation::AddAngularVelocity(
        curves, separateAxes, storage, from, to, job.modules->initial.randomizeRotationDirection, rotationmodule_detail::kRotationSalt,
        [](const ParticleStorage& s, size_t i, const void*, float t[4]) {
            // Age is kept in percent, so 50 becomes time 0.5.
            for (int k = 0; k < 4; ++k)
                t[k] = s.age[i + k] * 0.01f;
        },
        nullptr);
}

// Works from the absolute age and adds to the rotation, so it must run once on particles that
// still hold their start rotation; a second run would add the angle again.
void RotationModule::UpdateClosedForm(ParticleUpdateJob& job, ParticleStorage& storage)
{
    const float probability = job.modules->initial.randomizeRotationDirection;
    const int first = separateAxes && storage.Has3DRotation() ? 0 : 2;
    const MinMaxCurve* const axes[3] = { &x, &y, &curve };
    const size_t count = storage.GetCount();
    for (int a = first; a < 3; ++a)
    {
        // Each axis by its own mode: a set of one curve.
        const MinMaxCurve* const one[3] = { axes[a], axes[a], axes[a] };
        // Since the set repeats one curve, its three results are alike and only angle[0] is read
        // below.
        const particlecurves::CurveSetIntegrals integral(one, false);
        for (size_t i = 0; i < count; i += 4)
        {
            float t[4], r[3][4], sign[4], angle[3][4];
            for (int k = 0; k < 4; ++k)
            {
                t[k] = storage.age[i + k] * 0.01f;
                r[0][k] = r[1][k] = r[2][k] = ParticleRandom01(storage.randomSeed[i + k], rotationmodule_detail::kRotationSalt);
            }
            particlerotation::RotationSigns(storage, i, probability, sign);
            integral.Integral4(t, r, angle);
            // The integral is over normalised time, and dividing by the inverse lifetime scales it
            // to seconds. A constant speed of 2 at age 50 of a 5 second life gives 2 * 0.5 / 0.2 =
            // 5, the same as 2 * 2.5 seconds.
            for (int k = 0; k < 4; ++k)
                storage.rotation[a][i + k] += sign[k] * angle[0][k] / storage.invStartLifetime[i + k];
        }
    }
}

// ---- Animatable properties -------------------------------------------------------------------

namespace rotationmodule_bindings
{
// The order must match the case numbers in GetField.
const char* const kNames[] = {
    "RotationModule.enabled",
    "RotationModule.x.scalar",
    "RotationModule.y.scalar",
    "RotationModule.curve.scalar",
};
} // namespace rotationmodule_bindings

int32_t RotationModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof rotationmodule_bindings::kNames / sizeof rotationmodule_bindings::kNames[0]); }

core::string RotationModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(rotationmodule_bindings::kNames[index]); }

ParticlePropertyField RotationModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->rotation.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->rotation.x, kParticlePropertyCurveScalar);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->rotation.y, kParticlePropertyCurveScalar);
        case 3:
            return ORVEX_PARTICLE_FIELD(m, m->rotation.curve, kParticlePropertyCurveScalar);
        default:
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
