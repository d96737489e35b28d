/*
 * Slows particles that move faster than a limit read from curves over their life, either by total
 * speed or axis by axis. Update works on lanes of four and limits the sum of the stored and the
 * animated velocity, then writes back the stored part. How much of the excess goes in a step
 * depends on dampen and on the step's length. Validate brings the settings into range, and Update
 * limits dampen again because the property bindings at the end can reach the field between
 * validations.
 */
#include "Runtime/ParticleModules/ClampVelocityModule.h"

#include "Runtime/ParticleModules/ModuleKernels.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"

#include <cmath>

namespace clampvelocitymodule_detail
{
constexpr uint32_t kLimitSalt = 0x13371337u;

// a pulled towards the limit by the fraction d when above it.
float Limit(float a, float limit, float d) { return a > limit ? a + (limit - a) * d : a; }

// A negative limit would turn a particle round: at speed 1 with limit -1 and fraction 1, Limit
// returns -1.
void ClampScalarAtZero(MinMaxCurve& curve)
{
    const float s = curve.GetScalar();
    curve.SetScalar(s > 0.0f ? s : 0.0f); // NaN becomes 0
}
} // namespace clampvelocitymodule_detail

ClampVelocityModule::ClampVelocityModule()
{
    Reset();
}

// The limit curves are kept: a system reset does not restore them.
void ClampVelocityModule::Reset()
{
    enabled = false;
    inWorldSpace = false;
    separateAxis = false;
    // With 1, a step of positive length removes the whole excess.
    dampen = 1.0f;
}

void ClampVelocityModule::Validate()
{
    using namespace clampvelocitymodule_detail;
    dampen = dampen < 0.0f ? 0.0f : std::min(dampen, 1.0f);
    ClampScalarAtZero(x);
    ClampScalarAtZero(y);
    ClampScalarAtZero(z);
    ClampScalarAtZero(magnitude);
}

template<class TransferFunction>
void ClampVelocityModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(magnitude, "magnitude");
    transfer.Transfer(separateAxis, "separateAxis");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    // Pads the stream after the two flags, so that the float starts aligned.
    transfer.Align();
    transfer.Transfer(dampen, "dampen");
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(ClampVelocityModule)

void ClampVelocityModule::Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float* dt)
{
    using namespace clampvelocitymodule_detail;
    // A property write between transfers may leave "dampen" outside [0, 1] (or NaN): outside
    // it the excess would grow or the power have no real value.
    const float fraction = dampen > 0.0f ? std::min(dampen, 1.0f) : 0.0f;
    // The fraction applies to a step of 1/30 second and is rescaled for others, one value per
    // lane. With 0.5, a step of 1/60 second gives 1 - 0.5^0.5, about 0.29; two of them leave 0.71
    // * 0.71 = 0.5 of the excess, as one step of 1/30 does.
    float d[4];
    for (int k = 0; k < 4; ++k)
        d[k] = 1.0f - std::pow(1.0f - fraction, 30.0f * dt[k]);

    if (!separateAxis)
    {
        // Whole groups of four are read and written, so the arrays must reach past the end of the
        // range when it does not fill its last group.
        for (size_t i = from; i < to; i += 4)
        {
            float t[4], r[4], limit[4];
            for (int k = 0; k < 4; ++k)
            {
                // Age is a percentage of the lifetime, while the curves take 0 to 1.
                t[k] = storage.age[i + k] * 0.01f;
                r[k] = ParticleRandom01(storage.randomSeed[i + k], kLimitSalt);
            }
            magnitude.Evaluate4(t, r, limit);
            for (int k = 0; k < 4; ++k)
            {
                float total[3];
                for (int a = 0; a < 3; ++a)
                    total[a] = storage.velocity[a][i + k] + storage.animatedVelocity[a][i + k];
                const float q = total[0] * total[0] + total[1] * total[1] + total[2] * total[2];
                const float s = q > 0.0f ? std::sqrt(q) : 0.0f;
                const float limited = s == 0.0f ? 0.0f : Limit(s, limit[k], d[k]);
                // A speed kept as it is leaves the velocity exactly as it was.
                if (q > 1e-5f && limited == s)
                    continue;
                // Speed 10 with limit 4 and fraction 0.5 gives 7, a scale of 0.7. A squared speed
                // of 1e-5 or less, a speed of about 0.003, gets scale 0, which also avoids
                // dividing by zero.
                const float scale = q > 1e-5f ? limited / s : 0.0f;
                for (int a = 0; a < 3; ++a)
                    storage.velocity[a][i + k] = total[a] * scale - storage.animatedVelocity[a][i + k];
            }
        }
        return;
    }

    // The axes limited are those of the space chosen by inWorldSpace. When a conversion is needed,
    // into is applied to the velocity before the limits and back to the result.
    ModuleSpaceConversion into, back;
    const bool convert = GetModuleSpaceConversionPair(job.settings->SimulatesInWorldSpace(), inWorldSpace, job.state->emitterMatrix,
                                                      job.state->inverseEmitterMatrix, into, back);
    const MinMaxCurve* const curves[3] = { &x, &y, &z };
    for (size_t i = from; i < to; i += 4)
    {
        float t[4], r[3][4], limit[3][4];
        for (int k = 0; k < 4; ++k)
        {
            t[k] = storage.age[i + k] * 0.01f;
            particlekernels::SeededRandom3(storage.randomSeed[i + k], kLimitSalt, r[0][k], r[1][k], r[2][k]);
        }
        // Each limit curve by its own mode.
        for (int a = 0; a < 3; ++a)
            curves[a]->Evaluate4(t, r[a], limit[a]);
        for (int k = 0; k < 4; ++k)
        {
            float total[3], result[3];
            for (int a = 0; a < 3; ++a)
                total[a] = storage.velocity[a][i + k] + storage.animatedVelocity[a][i + k];
            if (convert)
            {
                // A copy, because the loop overwrites total while all three old components are
                // still needed.
                const float v[3] = { total[0], total[1], total[2] };
                for (int a = 0; a < 3; ++a)
                    total[a] = v[0] * into.columns[0][a] + v[1] * into.columns[1][a] + v[2] * into.columns[2][a];
            }
            for (int a = 0; a < 3; ++a)
            {
                // Limit expects a magnitude, so the sign is set aside and put back: -8 with limit
                // 3 and fraction 1 gives -3.
                const float sign = total[a] > 0.0f ? 1.0f : (total[a] < 0.0f ? -1.0f : 0.0f);
                result[a] = sign * Limit(std::fabs(total[a]), limit[a][k], d[k]) - storage.animatedVelocity[a][i + k];
            }
            if (convert)
            {
                const float v[3] = { result[0], result[1], result[2] };
                for (int a = 0; a < 3; ++a)
                    result[a] = v[0] * back.columns[0][a] + v[1] * back.columns[1][a] + v[2] * back.columns[2][a];
            }
            for (int a = 0; a < 3; ++a)
                storage.velocity[a][i + k] = result[a];
        }
    }
}

// ---- Animatable properties -------------------------------------------------------------------

namespace clampvelocitymodule_bindings
{
// The position of a name is its property index, so the order must match the cases of GetField.
const char* const kNames[] = {
    "ClampVelocityModule.enabled",
    "ClampVelocityModule.x.scalar",
    "ClampVelocityModule.y.scalar",
    "ClampVelocityModule.z.scalar",
    "ClampVelocityModule.magnitude",
    "ClampVelocityModule.dampen",
};
} // namespace clampvelocitymodule_bindings

int32_t ClampVelocityModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof clampvelocitymodule_bindings::kNames / sizeof clampvelocitymodule_bindings::kNames[0]); }

// The index is not checked here and must lie from 0 to GetPropertyCount() - 1.
core::string ClampVelocityModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(clampvelocitymodule_bindings::kNames[index]); }

ParticlePropertyField ClampVelocityModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->clampVelocity.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->clampVelocity.x, kParticlePropertyCurveScalar);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->clampVelocity.y, kParticlePropertyCurveScalar);
        case 3:
            return ORVEX_PARTICLE_FIELD(m, m->clampVelocity.z, kParticlePropertyCurveScalar);
        // Bound to the curve's scalar like the three axes, though its name lacks the .scalar
        // ending.
        case 4:
            return ORVEX_PARTICLE_FIELD(m, m->clampVelocity.magnitude, kParticlePropertyCurveScalar);
        case 5:
            return ORVEX_PARTICLE_FIELD(m, m->clampVelocity.dampen, kParticlePropertyFloat);
        default:
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
