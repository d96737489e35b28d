/*
 * Multiplies particle sizes by curves looked up by speed rather than by age. Update handles the
 * whole storage and UpdateSingle one snapshot, and both turn speed into a curve time through the
 * same mapping and use the same random salt, so the two must be changed together. The mapping
 * divides by the width of the range, which Validate keeps usable. The bindings at the end expose
 * the switch, the curve scalars and the range ends to animation by index.
 */
#include "Runtime/ParticleModules/SizeBySpeedModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleModules/RenderModuleKernels.h"

namespace sizebyspeedmodule_detail
{
// Differs from SizeModule's salt, so the two modules do not share one random draw per particle
// seed.
constexpr uint32_t kSizeBySpeedSalt = 0xF3857F6Fu;
} // namespace sizebyspeedmodule_detail

SizeBySpeedModule::SizeBySpeedModule()
{
    // Has to be set here, because Reset leaves it untouched.
    enabled = false;
    Reset();
}

// Reset restores the curves and the range; whether the module runs stays as it was.
void SizeBySpeedModule::Reset()
{
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    y.Reset(kMinMaxCurveCurve, 1.0f);
    z.Reset(kMinMaxCurveCurve, 1.0f);
    range = Vector2f(0.0f, 1.0f);
    separateAxes = false;
}

// The speed mapping divides by y - x.
void SizeBySpeedModule::Validate() { particlekernels::WidenRangeDown(range.x, range.y); }

template<class TransferFunction>
void SizeBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    // The fields are stored in this order, and streamed data has no names to recover from a change
    // of order.
    transfer.Transfer(range, "range", kTransferAsArrayEntryNameInMetaFiles);
    transfer.Transfer(separateAxes, "separateAxes");
    transfer.Align();
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(SizeBySpeedModule)

void SizeBySpeedModule::Update(const ParticleStorage& storage, ParticleRenderData& render) const
{
    // Indexed by axis; with separate axes off, the first curve serves them all.
    const MinMaxCurve* const curves[3] = { &curve, &y, &z };
    // Computed once for all particles. With a range of 2 to 6, speed 2 maps to time 0, speed 4 to
    // 0.5 and speed 6 to 1.
    const particlekernels::SpeedMapping map = particlekernels::RangeToScaleOffset(range.x, range.y);
    // The lambda fills four curve times per call, and this is the only step that differs from
    // SizeModule::Update.
    particlerender::MultiplySizes(curves, separateAxes, storage, render, sizebyspeedmodule_detail::kSizeBySpeedSalt,
                                  [&](size_t i, float t[4]) { particlerender::SpeedTimes(storage, i, map, t); });
}

void SizeBySpeedModule::UpdateSingle(const ParticleSnapshot& particle, bool threeAxes, float sizes[3]) const
{
    const MinMaxCurve* const curves[3] = { &curve, &y, &z };
    const particlekernels::SpeedMapping map = particlekernels::RangeToScaleOffset(range.x, range.y);
    // The random number is derived again from the particle's seed, so nothing has to be stored per
    // particle.
    particlerender::MultiplySizesSingle(curves, separateAxes, particlerender::SnapshotSpeedTime(particle, map),
                                        ParticleRandom01(particle.randomSeed, sizebyspeedmodule_detail::kSizeBySpeedSalt), threeAxes, sizes);
}

// ---- Animatable properties -------------------------------------------------------------------

namespace sizebyspeedmodule_bindings
{
// The position in this list is the property index, so the order must match the cases in GetField.
const char* const kNames[] = {
    "SizeBySpeedModule.enabled",
    "SizeBySpeedModule.curve.scalar",
    "SizeBySpeedModule.y.scalar",
    "SizeBySpeedModule.z.scalar",
    "SizeBySpeedModule.range.x",
    "SizeBySpeedModule.range.y",
};
} // namespace sizebyspeedmodule_bindings

int32_t SizeBySpeedModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof sizebyspeedmodule_bindings::kNames / sizeof sizebyspeedmodule_bindings::kNames[0]); }

// The index must lie in [0, GetPropertyCount()).
core::string SizeBySpeedModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(sizebyspeedmodule_bindings::kNames[index]); }

ParticlePropertyField SizeBySpeedModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    // Without a system m is null, and the macro receives it next to the field expression.
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->sizeBySpeed.enabled, kParticlePropertyBool);
        case 1:
            // Only the curve's scalar is animated, not its shape.
            return ORVEX_PARTICLE_FIELD(m, m->sizeBySpeed.curve, kParticlePropertyCurveScalar);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->sizeBySpeed.y, kParticlePropertyCurveScalar);
        case 3:
            return ORVEX_PARTICLE_FIELD(m, m->sizeBySpeed.z, kParticlePropertyCurveScalar);
        case 4:
            return ORVEX_PARTICLE_FIELD(m, m->sizeBySpeed.range.x, kParticlePropertyFloat);
        case 5:
            return ORVEX_PARTICLE_FIELD(m, m->sizeBySpeed.range.y, kParticlePropertyFloat);
        default:
            // An unknown index yields a null field pointer.
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
