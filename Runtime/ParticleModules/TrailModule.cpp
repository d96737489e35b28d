#include "Runtime/ParticleModules/TrailModule.h"

#include <algorithm>

#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"

namespace trailmodule_detail
{
constexpr uint32_t kTrailRatioSalt = 0x2E1F6A93u;
constexpr uint32_t kTrailLifetimeSalt = 0x7C3D15B1u;
constexpr float kTrailDeadAge = 100.0f;
} // namespace trailmodule_detail

TrailModule::TrailModule()
{
    Reset();
}

void TrailModule::Reset()
{
    enabled = false;
    ratio = 1.0f;
    lifetime.Reset(kMinMaxCurveScalar, 1.0f);
    minVertexDistance = 0.2f;
    textureMode = 0;
    worldSpace = false;
    dieWithParticles = true;
    sizeAffectsWidth = true;
    sizeAffectsLifetime = false;
    inheritParticleColor = true;
    colorOverLifetime.Reset(kMinMaxGradientSingleColor);
    widthOverTrail.Reset(kMinMaxCurveScalar, 1.0f);
    colorOverTrail.Reset(kMinMaxGradientSingleColor);
    trailVertexCount = 0;
}

void TrailModule::Validate() {}

template<class TransferFunction>
void TrailModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(TrailModule)

void TrailModule::Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, float dt)
{
    using namespace trailmodule_detail;
    if (!storage.HasTrails())
        storage.SetTrails(true);
    ParticleTrailData& trails = storage.trails;
    const int32_t stride = trails.stride;
    const bool toWorld = worldSpace && job.settings != nullptr && !job.settings->SimulatesInWorldSpace() && job.state != nullptr;
    const float minDistance2 = minVertexDistance * minVertexDistance;
    const size_t count = storage.GetCount();
    for (size_t i = from; i < count; ++i)
    {
        int32_t& newest = trails.index[0][i];
        int32_t& oldest = trails.index[1][i];
        int32_t& held = trails.index[2][i];
        const float startLifetime = storage.invStartLifetime[i] > 0.0f ? 1.0f / storage.invStartLifetime[i] : 0.0f;
        const float normalizedAge = std::clamp(storage.age[i] * 0.01f, 0.0f, 1.0f);
        const float pointLife = lifetime.Evaluate(normalizedAge, ParticleRandom01(storage.randomSeed[i], kTrailLifetimeSalt)) * startLifetime;
        for (int32_t k = 0, s = oldest; k < held; ++k, s = (s + 1) % stride)
            trails.pointAges[trails.Slot(i, s)] += dt;
        while (held > 0 && trails.pointAges[trails.Slot(i, oldest)] > pointLife)
        {
            oldest = (oldest + 1) % stride;
            --held;
        }
        const bool alive = !(storage.age[i] > kTrailDeadAge);
        if (!alive || (ratio < 1.0f && !(ParticleRandom01(storage.randomSeed[i], kTrailRatioSalt) < ratio)))
            continue;
        Vector3f p(storage.position[0][i], storage.position[1][i], storage.position[2][i]);
        if (toWorld)
            p = job.state->emitterMatrix.MultiplyPoint3(p);
        if (held > 0)
        {
            const Vector3f d = p - trails.points[trails.Slot(i, newest)];
            if (Dot(d, d) < minDistance2)
                continue;
        }
        newest = (newest + 1) % stride;
        if (held == stride)
            oldest = (oldest + 1) % stride;
        else
            ++held;
        if (held == 1)
            oldest = newest;
        trails.points[trails.Slot(i, newest)] = p;
        trails.pointAges[trails.Slot(i, newest)] = 0.0f;
    }
}

void TrailModule::CountVertices(const ParticleStorage& storage)
{
    trailVertexCount = 0;
    if (!storage.HasTrails())
        return;
    for (size_t i = 0; i < storage.GetCount(); ++i)
    {
        const int32_t held = storage.trails.index[2][i];
        // Head pair, a pair per point and the two repeated ends that join the strips.
        if (held > 0)
            trailVertexCount += 2u * static_cast<uint64_t>(held) + 4u;
    }
}
