#include "Runtime/ParticleModules/ColorModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleModules/RenderModuleKernels.h"

namespace colormodule_detail
{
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

void ColorModule::Validate() {}

template<class TransferFunction>
void ColorModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(gradient, "gradient");
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(ColorModule)

void ColorModule::Update(const ParticleStorage& storage, ParticleRenderData& render) const
{
    particlerender::MultiplyColorsByMode(gradient, storage, render, colormodule_detail::kColorSalt,
                                         [&](size_t i, float t[4]) { particlerender::AgeTimes(storage, i, t); });
}

void ColorModule::UpdateSingle(const ParticleSnapshot& particle, Color32& color) const
{
    particlerender::MultiplySingle(gradient, particlerender::SnapshotAge(particle), ParticleRandom01(particle.randomSeed, colormodule_detail::kColorSalt),
                                   color);
}
