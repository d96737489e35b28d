/*
 * Tints particles by their age: the gradient is read at each particle's age and the result
 * multiplied into its render colour. The bulk path hands a kernel a lambda that supplies four ages
 * at a time, while the single path does the same work for one snapshot. Neither changes the
 * module, so the gradient and the salt are all they share. The bindings at the end expose the
 * settings by index, with names and fields matched purely by position.
 */
#include "Runtime/ParticleModules/ColorModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleModules/RenderModuleKernels.h"

namespace colormodule_detail
{
// Shared by Update and UpdateSingle so that a seed leads to the same random blend in both.
constexpr uint32_t kColorSalt = 0x591BC05Cu;
} // namespace colormodule_detail

ColorModule::ColorModule()
{
    Reset();
}

void ColorModule::Reset()
{
    enabled = false;
    gradient.Reset(kMinMaxGradientSingleGradient);
}

// Empty because the only setting of its own is a gradient: there is no range or count to bring
// within limits.
void ColorModule::Validate() {}

template<class TransferFunction>
void ColorModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(gradient, "gradient");
}
// Has to follow the template body above, which other translation units cannot see and so cannot
// instantiate themselves.
ORVEX_INSTANTIATE_MODULE_TRANSFERS(ColorModule)

void ColorModule::Update(const ParticleStorage& storage, ParticleRenderData& render) const
{
    particlerender::MultiplyColorsByMode(gradient, storage, render, colormodule_detail::kColorSalt,
                                         [&](size_t i, float t[4]) { particlerender::AgeTimes(storage, i, t); });
}

// By the formula in the header, a gradient channel of 255 leaves the colour as it was (200 * 256
// >> 8 = 200), and 127 halves it (200 * 128 >> 8 = 100).
void ColorModule::UpdateSingle(const ParticleSnapshot& particle, Color32& color) const
{
    particlerender::MultiplySingle(gradient, particlerender::SnapshotAge(particle), ParticleRandom01(particle.randomSeed, colormodule_detail::kColorSalt),
                                   color);
}

// ---- Animatable properties -------------------------------------------------------------------

namespace colormodule_bindings
{
// The position here is the property index: entry 5 is maxColor.r, and case 5 of GetField must
// return that same field. Insert a name in the middle and every later case has to move with it.
const char* const kNames[] = {
    "ColorModule.enabled",
    "ColorModule.gradient.minColor.r",
    "ColorModule.gradient.minColor.g",
    "ColorModule.gradient.minColor.b",
    "ColorModule.gradient.minColor.a",
    "ColorModule.gradient.maxColor.r",
    "ColorModule.gradient.maxColor.g",
    "ColorModule.gradient.maxColor.b",
    "ColorModule.gradient.maxColor.a",
};
} // namespace colormodule_bindings

int32_t ColorModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof colormodule_bindings::kNames / sizeof colormodule_bindings::kNames[0]); }

core::string ColorModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(colormodule_bindings::kNames[index]); }

ParticlePropertyField ColorModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    // m stays null for a null system, which is why the macro below is given m separately from the
    // member expression.
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->color.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->color.gradient.minColor.r, kParticlePropertyFloat);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->color.gradient.minColor.g, kParticlePropertyFloat);
        case 3:
            return ORVEX_PARTICLE_FIELD(m, m->color.gradient.minColor.b, kParticlePropertyFloat);
        case 4:
            return ORVEX_PARTICLE_FIELD(m, m->color.gradient.minColor.a, kParticlePropertyFloat);
        case 5:
            return ORVEX_PARTICLE_FIELD(m, m->color.gradient.maxColor.r, kParticlePropertyFloat);
        case 6:
            return ORVEX_PARTICLE_FIELD(m, m->color.gradient.maxColor.g, kParticlePropertyFloat);
        case 7:
            return ORVEX_PARTICLE_FIELD(m, m->color.gradient.maxColor.b, kParticlePropertyFloat);
        case 8:
            return ORVEX_PARTICLE_FIELD(m, m->color.gradient.maxColor.a, kParticlePropertyFloat);
        default:
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
