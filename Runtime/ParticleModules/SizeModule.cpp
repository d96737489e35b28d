/*
 * Multiplies particle sizes by curves looked up by age. Update works on the whole storage and
 * UpdateSingle on one snapshot; both pass the same curves and salt to shared kernels, and a change
 * to one has to be made in the other as well. The bindings below let animation reach the switch
 * and the three curve scalars by index.
 */
#include "Runtime/ParticleModules/SizeModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleModules/RenderModuleKernels.h"

namespace sizemodule_detail
{
// Shared by Update and UpdateSingle; with two different salts a particle would get different
// random numbers on the two paths.
constexpr uint32_t kSizeSalt = 0x8D2C8431u;
} // namespace sizemodule_detail

SizeModule::SizeModule()
{
    Reset();
}

void SizeModule::Reset()
{
    // Reset also switches the module off, unlike SizeBySpeedModule::Reset, so the constructor
    // needs no line of its own for it.
    enabled = false;
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    y.Reset(kMinMaxCurveCurve, 1.0f);
    z.Reset(kMinMaxCurveCurve, 1.0f);
    separateAxes = false;
}

// There is no range here that could collapse, since age needs no mapping set by the user.
void SizeModule::Validate() {}

template<class TransferFunction>
void SizeModule::Transfer(TransferFunction& transfer)
{
    // The base class's data comes first in the stored form, ahead of the curves.
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(separateAxes, "separateAxes");
    // Pads after the single bool, so that whatever follows starts aligned.
    transfer.Align();
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(SizeModule)

void SizeModule::Update(const ParticleStorage& storage, ParticleRenderData& render) const
{
    // Axis order x, y, z; the kernel gets separateAxes to decide whether the last two count.
    const MinMaxCurve* const curves[3] = { &curve, &y, &z };
    // The kernel asks for the ages of four particles at a time through the lambda, starting at
    // index i.
    particlerender::MultiplySizes(curves, separateAxes, storage, render, sizemodule_detail::kSizeSalt,
                                  [&](size_t i, float t[4]) { particlerender::AgeTimes(storage, i, t); });
}

void SizeModule::UpdateSingle(const ParticleSnapshot& particle, bool threeAxes, float sizes[3]) const
{
    const MinMaxCurve* const curves[3] = { &curve, &y, &z };
    // One age and one random number serve all the axes of the particle.
    particlerender::MultiplySizesSingle(curves, separateAxes, particlerender::SnapshotAge(particle),
                                        ParticleRandom01(particle.randomSeed, sizemodule_detail::kSizeSalt), threeAxes, sizes);
}

// ---- Animatable properties -------------------------------------------------------------------

namespace sizemodule_bindings
{
// GetField's cases follow this order; a new name needs a new case with the same index.
const char* const kNames[] = {
    "SizeModule.enabled",
    "SizeModule.curve.scalar",
    "SizeModule.y.scalar",
    "SizeModule.z.scalar",
};
} // namespace sizemodule_bindings

// Taken from the array's size, so the count follows the name list by itself.
int32_t SizeModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof sizemodule_bindings::kNames / sizeof sizemodule_bindings::kNames[0]); }

core::string SizeModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(sizemodule_bindings::kNames[index]); }

ParticlePropertyField SizeModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->size.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->size.curve, kParticlePropertyCurveScalar);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->size.y, kParticlePropertyCurveScalar);
        case 3:
            return ORVEX_PARTICLE_FIELD(m, m->size.z, kParticlePropertyCurveScalar);
        default:
            // Indices outside the list give a null field pointer instead of another property's
            // field.
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
