/*
 * Adds wind to particle velocities in two stages. GatherForceSources copies the listed zones
 * through MakeForceSource into an array held by the job, and Update then works from that array
 * alone, without touching scene objects. ReleaseForceSources frees the array and sets the count to
 * 0, after which Update has nothing to apply. A gather has to be followed by a release, or by
 * another gather, which releases first.
 */
#include "Runtime/ParticleModules/ExternalForcesModule.h"

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

ExternalForcesModule::ExternalForcesModule()
{
    Reset();
}

void ExternalForcesModule::Reset()
{
    enabled = false;
    multiplier = 1.0f;
}

// The multiplier has no limits: a negative one reverses the push.
void ExternalForcesModule::Validate() {}

template<class TransferFunction>
void ExternalForcesModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(multiplier, "multiplier");
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(ExternalForcesModule)

ParticleForceSource ExternalForcesModule::MakeForceSource(const WindZone& zone, float time)
{
    ParticleForceSource source;
    Matrix4x4f toWorld;
    // Stays in use when the zone has no game object or transform: the zone then sits at the origin
    // and points along +z.
    toWorld.SetIdentity();
    if (const Transform* transform = zone.GetGameObjectPtr() != nullptr ? zone.GetTransformPtr() : nullptr)
        toWorld = transform->GetLocalToWorldMatrix();
    source.position = toWorld.GetPosition();
    // Column 2 is the z axis including scale, so a directional zone scaled by 2 pushes twice as
    // hard.
    source.direction = Vector3f(toWorld.Get(0, 2), toWorld.Get(1, 2), toWorld.Get(2, 2));
    source.mode = zone.GetMode();
    source.radius = zone.GetRadius();
    // At frequency 1 the fastest of the three cosines repeats every 2 seconds.
    const float theta = time * 3.1415927f * zone.GetWindPulseFrequency();
    // At time 0 the cosines are all 1: a main strength of 2 with pulse magnitude 1 gives 2 * (1 +
    // 0.333 * 3) = 3.998.
    source.strength =
        zone.GetWindMain() * (1.0f + zone.GetWindPulseMagnitude() * 0.333f * (std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta)));
    return source;
}

void ExternalForcesModule::GatherForceSources(ParticleUpdateJob& job)
{
    // Frees an earlier snapshot and resets the count, which the fill loop below uses as its write
    // index from 0.
    ReleaseForceSources(job);
    const TimeManager* time = GetTimeManagerIfExists();
    job.forceTime = time != nullptr ? float(time->GetTimeSinceLevelLoad()) : 0.0f;
    // Oldest first: prev from the head.
    const WindZoneListNode& head = GetWindZoneList();
    // Counted first to size the array. The second walk applies the same conditions, so it stays
    // within the array as long as the list does not change in between.
    int32_t count = 0;
    if (head.IsLinked())
        for (const WindZoneListNode* node = head.prev; node != nullptr && node != &head; node = node->prev)
            count += node->zone != nullptr ? 1 : 0;
    job.forceSources = static_cast<ParticleForceSource*>(
        AllocateMemory(sizeof(ParticleForceSource) * size_t(count), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    // The count is still 0 here, so Update finds no sources after a failed allocation.
    if (job.forceSources == nullptr)
        return;
    if (head.IsLinked())
        for (const WindZoneListNode* node = head.prev; node != nullptr && node != &head; node = node->prev)
            if (node->zone != nullptr)
                job.forceSources[job.forceSourceCount++] = MakeForceSource(*node->zone, job.forceTime);
}

void ExternalForcesModule::ReleaseForceSources(ParticleUpdateJob& job)
{
    if (job.forceSources != nullptr)
        FreeMemory(job.forceSources, kMemTempJobAlloc);
    // Cleared so that a second call frees nothing.
    job.forceSources = nullptr;
    job.forceSourceCount = 0;
}

void ExternalForcesModule::Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float dt[4])
{
    const bool world = job.settings->SimulatesInWorldSpace();
    const ParticleSystemRuntimeState& state = *job.state;
    for (int32_t s = 0; s < job.forceSourceCount; ++s)
    {
        const ParticleForceSource& source = job.forceSources[s];
        // Particles simulated in local space need the zone in that space too. The direction is
        // transformed as a vector, so the emitter's position does not enter into it.
        const Vector3f p = world ? source.position : state.inverseEmitterMatrix.MultiplyPoint3(source.position);
        const Vector3f d = world ? source.direction : state.inverseEmitterMatrix.MultiplyVector3(source.direction);
        const float k = source.strength * multiplier;
        if (source.mode == 0)
        {
            // Whole groups of four are written, with dt holding one step per lane. If the range
            // does not end on a full group, up to three entries past it are touched, so the arrays
            // need that padding.
            for (size_t i = from; i < to; i += 4)
                for (int lane = 0; lane < 4; ++lane)
                {
                    const float a = dt[lane] * k;
                    for (int axis = 0; axis < 3; ++axis)
                        storage.velocity[axis][i + lane] += d[axis] * a;
                }
        }
        else if (source.mode == 1)
        {
            // Zones that do not reach the particles' last bounds are skipped once.
            const AABB bounds((state.boundsMin + state.boundsMax) * 0.5f, (state.boundsMax - state.boundsMin) * 0.5f);
            // A squared distance is at least 0 and so never below a radius of 0. Such a zone is
            // skipped here, before the division by the radius.
            if (!(PointToAABBSqrDistance(p, bounds) < source.radius * source.radius))
                continue;
            for (size_t i = from; i < to; i += 4)
                for (int lane = 0; lane < 4; ++lane)
                {
                    const size_t n = i + lane;
                    const Vector3f delta(p.x - storage.position[0][n], p.y - storage.position[1][n], p.z - storage.position[2][n]);
                    const float q = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
                    const float length = std::sqrt(q);
                    // Within about 0.003 units of the centre there is no usable direction, so the
                    // particle gets no push.
                    const Vector3f unit = q > 0.00001f ? delta / length : Vector3f(0.0f, 0.0f, 0.0f);
                    // The pull falls off with the square of the distance: 0.75 of the full
                    // strength at half the radius, and 0 at the radius or beyond.
                    const float t = std::clamp(length / source.radius, 0.0f, 1.0f);
                    const float a = dt[lane] * k * (1.0f - t * t);
                    for (int axis = 0; axis < 3; ++axis)
                        storage.velocity[axis][n] += unit[axis] * a;
                }
        }
    }
}

// ---- Animatable properties -------------------------------------------------------------------

namespace externalforcesmodule_bindings
{
// The position in this list is the property index that GetField switches on.
const char* const kNames[] = {
    "ExternalForcesModule.enabled",
    "ExternalForcesModule.multiplier",
};
} // namespace externalforcesmodule_bindings

int32_t ExternalForcesModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof externalforcesmodule_bindings::kNames / sizeof externalforcesmodule_bindings::kNames[0]); }

core::string ExternalForcesModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(externalforcesmodule_bindings::kNames[index]); }

ParticlePropertyField ExternalForcesModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->externalForces.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->externalForces.multiplier, kParticlePropertyFloat);
        default:
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
