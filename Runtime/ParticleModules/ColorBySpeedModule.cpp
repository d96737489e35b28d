#include "Runtime/ParticleModules/ColorBySpeedModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleModules/RenderModuleKernels.h"

namespace colorbyspeedmodule_detail
{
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
    range = Vector2f(0.0f, 1.0f);
}

// The speed mapping divides by y - x.
void ColorBySpeedModule::Validate() { particlekernels::WidenRangeDown(range.x, range.y); }

template<class TransferFunction>
void ColorBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(gradient, "gradient");
    transfer.Transfer(range, "range");
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(ColorBySpeedModule)

void ColorBySpeedModule::Update(const ParticleStorage& storage, ParticleRenderData& render) const
{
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
