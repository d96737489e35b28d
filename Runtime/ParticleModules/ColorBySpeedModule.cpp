/*
 * Tints particles by how fast they move: range turns a speed into a gradient time, and the
 * gradient's colour at that time is multiplied into the particle's colour. One path handles the
 * whole storage and another a single snapshot, and both derive the mapping afresh from range on
 * each call. Validate belongs between a change of range and either path, since it keeps the
 * mapping's divisor usable. The second half exposes the settings as animatable fields by index,
 * where the name table and the switch in GetField are parallel lists that must stay in step.
 */
#include "Runtime/ParticleModules/ColorBySpeedModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleModules/RenderModuleKernels.h"

namespace colorbyspeedmodule_detail
{
// Both colour paths pass this one value; if they differed, the same seed could blend to one colour
// in bulk and another for a single snapshot.
constexpr uint32_t kColorBySpeedSalt = 0x40EB95E4u;
} // namespace colorbyspeedmodule_detail

ColorBySpeedModule::ColorBySpeedModule()
{
    Reset();
}

void ColorBySpeedModule::Reset()
{
    enabled = false;
    gradient.Reset(kMinMaxGradientSingleGradient);
    // With these defaults the speed is its own time: 0.25 maps to 0.25. The width is already
    // nonzero, so a newly constructed module can be evaluated without a call to Validate.
    range = Vector2f(0.0f, 1.0f);
}

// The speed mapping divides by y - x.
void ColorBySpeedModule::Validate() { particlekernels::WidenRangeDown(range.x, range.y); }

template<class TransferFunction>
void ColorBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(gradient, "gradient");
    transfer.Transfer(range, "range", kTransferAsArrayEntryNameInMetaFiles);
}
// Transfer's template body is visible in this .cpp alone, so other translation units link against
// the instantiations made here.
ORVEX_INSTANTIATE_MODULE_TRANSFERS(ColorBySpeedModule)

void ColorBySpeedModule::Update(const ParticleStorage& storage, ParticleRenderData& render) const
{
    // Worked out once per call and captured by reference, so the per-particle lambda only applies
    // it. With range (2, 6), a speed of 5 lands at time (5 - 2) / (6 - 2) = 0.75.
    const particlekernels::SpeedMapping map = particlekernels::RangeToScaleOffset(range.x, range.y);
    particlerender::MultiplyColorsByMode(gradient, storage, render, colorbyspeedmodule_detail::kColorBySpeedSalt,
                                         [&](size_t i, float t[4]) { particlerender::SpeedTimes(storage, i, map, t); });
}

void ColorBySpeedModule::UpdateSingle(const ParticleSnapshot& particle, Color32& color) const
{
    const particlekernels::SpeedMapping map = particlekernels::RangeToScaleOffset(range.x, range.y);
    particlerender::MultiplySingle(gradient, particlerender::SnapshotSpeedTime(particle, map),
                                   ParticleRandom01(particle.randomSeed, colorbyspeedmodule_detail::kColorBySpeedSalt), color);
}

// ---- Animatable properties -------------------------------------------------------------------

namespace colorbyspeedmodule_bindings
{
const char* const kNames[] = {
    "ColorBySpeedModule.enabled",
    "ColorBySpeedModule.gradient.minColor.r",
    "ColorBySpeedModule.gradient.minColor.g",
    "ColorBySpeedModule.gradient.minColor.b",
    "ColorBySpeedModule.gradient.minColor.a",
    "ColorBySpeedModule.gradient.maxColor.r",
    "ColorBySpeedModule.gradient.maxColor.g",
    "ColorBySpeedModule.gradient.maxColor.b",
    "ColorBySpeedModule.gradient.maxColor.a",
    "ColorBySpeedModule.range.x",
    "ColorBySpeedModule.range.y",
};
} // namespace colorbyspeedmodule_bindings

// Taken from the table's size, now 11, so it follows an added name by itself; the switch in
// GetField needs its new case by hand.
int32_t ColorBySpeedModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof colorbyspeedmodule_bindings::kNames / sizeof colorbyspeedmodule_bindings::kNames[0]); }

// Indexes the table directly: the caller keeps index within 0 to GetPropertyCount() - 1.
core::string ColorBySpeedModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(colorbyspeedmodule_bindings::kNames[index]); }

ParticlePropertyField ColorBySpeedModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->colorBySpeed.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->colorBySpeed.gradient.minColor.r, kParticlePropertyFloat);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->colorBySpeed.gradient.minColor.g, kParticlePropertyFloat);
        case 3:
            return ORVEX_PARTICLE_FIELD(m, m->colorBySpeed.gradient.minColor.b, kParticlePropertyFloat);
        case 4:
            return ORVEX_PARTICLE_FIELD(m, m->colorBySpeed.gradient.minColor.a, kParticlePropertyFloat);
        case 5:
            return ORVEX_PARTICLE_FIELD(m, m->colorBySpeed.gradient.maxColor.r, kParticlePropertyFloat);
        case 6:
            return ORVEX_PARTICLE_FIELD(m, m->colorBySpeed.gradient.maxColor.g, kParticlePropertyFloat);
        case 7:
            return ORVEX_PARTICLE_FIELD(m, m->colorBySpeed.gradient.maxColor.b, kParticlePropertyFloat);
        case 8:
            return ORVEX_PARTICLE_FIELD(m, m->colorBySpeed.gradient.maxColor.a, kParticlePropertyFloat);
        case 9:
            return ORVEX_PARTICLE_FIELD(m, m->colorBySpeed.range.x, kParticlePropertyFloat);
        case 10:
            return ORVEX_PARTICLE_FIELD(m, m->colorBySpeed.range.y, kParticlePropertyFloat);
        default:
            // An index outside the table gives a null pointer, so the float type beside it carries
            // no meaning.
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
