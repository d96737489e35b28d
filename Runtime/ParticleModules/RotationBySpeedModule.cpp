/*
 * Turns each particle's speed into angular velocity through curves. Update reduces the speed range
 * to a scale and offset, then hands the curves and a time callback to
 * particlerotation::AddAngularVelocity, the loop that RotationModule also uses, so both modules
 * add into the same storage arrays. Validate has to widen the range before Update runs, because
 * the mapping divides by its width. The bindings at the end expose some of the settings to
 * animation by index.
 */
#include "Runtime/ParticleModules/RotationBySpeedModule.h"

#include "Runtime/ParticleModules/ModuleKernels.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/RenderModuleKernels.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"

namespace rotationbyspeedmodule_detail
{
// Differs from RotationModule's salt, so one particle seed gives each module its own random factor
// between the curve limits.
constexpr uint32_t kRotationBySpeedSalt = 0xDEC4AEA1u;
} // namespace rotationbyspeedmodule_detail

RotationBySpeedModule::RotationBySpeedModule()
{
    Reset();
}

void RotationBySpeedModule::Reset()
{
    enabled = false;
    x.Reset(kMinMaxCurveScalar, 0.0f);
    y.Reset(kMinMaxCurveScalar, 0.0f);
    curve.Reset(kMinMaxCurveScalar, 0.7853982f);
    separateAxes = false;
    // With this range a speed of 0.25 looks the curve up at 0.25, and speeds of 1 or more at 1.
    range = Vector2f(0.0f, 1.0f);
}

// The speed mapping divides by y - x; this module raises y.
void RotationBySpeedModule::Validate() { particlekernels::WidenRangeUp(range.x, range.y); }

template<class TransferFunction>
void RotationBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(curve, "curve");
    transfer.Transfer(separateAxes, "separateAxes");
    transfer.Align();
    transfer.Transfer(range, "range", kTransferAsArrayEntryNameInMetaFiles);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(RotationBySpeedModule)

void RotationBySpeedModule::Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float*)
{
    const MinMaxCurve* const curves[3] = { &x, &y, &curve };
    // A range of 2 to 6 puts speed 4 at time 0.5; speed 10 would give 2 and SpeedTimes clamps it
    // to 1.
    const particlekernels::SpeedMapping map = particlekernels::RangeToScaleOffset(range.x, range.y);
    // The callback is a plain function pointer, so the lambda can't capture; the mapping travels
    // as the context pointer and need only live until this call returns.
    particlerotation::AddAngularVelocity(
        curves, separateAxes, storage, from, to, job.modules->initial.randomizeRotationDirection, rotationbyspeedmodule_detail::kRotationBySpeedSalt,
        [](const ParticleStorage& s, size_t i, const void* context, float t[4]) {
            particlerender::SpeedTimes(s, i, *static_cast<const particlekernels::SpeedMapping*>(context), t);
        },
        &map);
}

// ---- Animatable properties -------------------------------------------------------------------

namespace rotationbyspeedmodule_bindings
{
// GetField's case numbers are positions in this array, so a new name needs its case at the same
// index.
const char* const kNames[] = {
    "RotationBySpeedModule.enabled",
    "RotationBySpeedModule.x.scalar",
    "RotationBySpeedModule.y.scalar",
    "RotationBySpeedModule.curve.scalar",
    "RotationBySpeedModule.range.x",
    "RotationBySpeedModule.range.y",
};
} // namespace rotationbyspeedmodule_bindings

int32_t RotationBySpeedModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof rotationbyspeedmodule_bindings::kNames / sizeof rotationbyspeedmodule_bindings::kNames[0]); }

core::string RotationBySpeedModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(rotationbyspeedmodule_bindings::kNames[index]); }

ParticlePropertyField RotationBySpeedModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->rotationBySpeed.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->rotationBySpeed.x, kParticlePropertyCurveScalar);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->rotationBySpeed.y, kParticlePropertyCurveScalar);
        case 3:
            return ORVEX_PARTICLE_FIELD(m, m->rotationBySpeed.curve, kParticlePropertyCurveScalar);
        case 4:
            return ORVEX_PARTICLE_FIELD(m, m->rotationBySpeed.range.x, kParticlePropertyFloat);
        case 5:
            return ORVEX_PARTICLE_FIELD(m, m->rotationBySpeed.range.y, kParticlePropertyFloat);
        // An index without a case yields a null field pointer.
        default:
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
