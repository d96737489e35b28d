#include "Runtime/ParticleModules/RotationBySpeedModule.h"

#include "Runtime/ParticleModules/ModuleKernels.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleModules/RenderModuleKernels.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"

namespace rotationbyspeedmodule_detail
{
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
    transfer.Transfer(range, "range");
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(RotationBySpeedModule)

void RotationBySpeedModule::Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float*)
{
    const MinMaxCurve* const curves[3] = { &x, &y, &curve };
    const particlekernels::SpeedMapping map = particlekernels::RangeToScaleOffset(range.x, range.y);
    particlerotation::AddAngularVelocity(
        curves, separateAxes, storage, from, to, job.modules->initial.randomizeRotationDirection, rotationbyspeedmodule_detail::kRotationBySpeedSalt,
        [](const ParticleStorage& s, size_t i, const void* context, float t[4]) {
            particlerender::SpeedTimes(s, i, *static_cast<const particlekernels::SpeedMapping*>(context), t);
        },
        &map);
}
