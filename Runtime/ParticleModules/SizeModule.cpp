#include "Runtime/ParticleModules/SizeModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleModules/RenderModuleKernels.h"

namespace sizemodule_detail
{
constexpr uint32_t kSizeSalt = 0x8D2C8431u;
} // namespace sizemodule_detail

SizeModule::SizeModule()
{
    Reset();
}

void SizeModule::Reset()
{
    enabled = false;
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    y.Reset(kMinMaxCurveCurve, 1.0f);
    z.Reset(kMinMaxCurveCurve, 1.0f);
    separateAxes = false;
}

void SizeModule::Validate() {}

template<class TransferFunction>
void SizeModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(separateAxes, "separateAxes");
    transfer.Align();
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(SizeModule)

void SizeModule::Update(const ParticleStorage& storage, ParticleRenderData& render) const
{
    const MinMaxCurve* const curves[3] = { &curve, &y, &z };
    particlerender::MultiplySizes(curves, separateAxes, storage, render, sizemodule_detail::kSizeSalt,
                                  [&](size_t i, float t[4]) { particlerender::AgeTimes(storage, i, t); });
}

void SizeModule::UpdateSingle(const ParticleSnapshot& particle, bool threeAxes, float sizes[3]) const
{
    const MinMaxCurve* const curves[3] = { &curve, &y, &z };
    particlerender::MultiplySizesSingle(curves, separateAxes, particlerender::SnapshotAge(particle),
                                        ParticleRandom01(particle.randomSeed, sizemodule_detail::kSizeSalt), threeAxes, sizes);
}
