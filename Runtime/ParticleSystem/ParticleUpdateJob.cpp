/*
 * Fills the record that one particle system's update step runs from, and gives back the memory
 * attached to it. Init takes the system's own records, the frame's times and a copy of the
 * renderer's settings, while InitForChild builds the same record for a sub-emitter out of its
 * parent's job. PrepareSubEmitters needs one of them to have run first, because it reads the
 * module set and frees the list the record holds. Free hands back that list and lets the collision
 * and external force modules release what they gathered.
 */
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/PlayerLoop/TimeManager.h"

#include <limits>

// Copies the values, so the step needs no access to the renderer itself. Without a renderer the
// defaults stay and present is false, which tells that case from a renderer whose settings happen
// to be zero.
ParticleRendererSettings GetRendererSettings(const ParticleSystem& system)
{
    ParticleRendererSettings out;
    if (const ParticleSystemRenderer* renderer = system.GetRenderer())
    {
        out.present = true;
        out.renderMode = renderer->m_RenderMode;
        out.velocityScale = renderer->m_VelocityScale;
        out.lengthScale = renderer->m_LengthScale;
        out.pivot = renderer->m_Pivot;
        out.meshExtent = renderer->m_MeshExtent;
    }
    return out;
}

namespace particleupdatejob_detail
{
// Drops the list without freeing it. The counts are zeroed together with the pointer, because
// Collisions() and Deaths() add them to it.
void ClearLists(ParticleUpdateJob& job)
{
    job.subEmitters = nullptr;
    job.birthCount = job.collisionCount = job.deathCount = job.subEmitterTotal = 0;
}

// The label must match the one PrepareSubEmitters allocates with. The pointer ends up null, so a
// second call frees nothing.
void FreeSubEmitters(ParticleUpdateJob& job)
{
    if (job.subEmitters != nullptr)
        FreeMemory(job.subEmitters, kMemTempJobAlloc);
    ClearLists(job);
}

// A record starts with nothing gathered.
void ClearPrepared(ParticleUpdateJob& job)
{
    // Clears instead of freeing, because subEmitters has no initial value in a new record and
    // could hold anything. A record that still owns lists therefore has to go through Free before
    // it is initialised again, or they are lost.
    ClearLists(job);
    job.forceSources = nullptr;
    job.forceSourceCount = 0;
    job.forceTime = 0.0f;
    job.planes = nullptr;
    job.planeCount = 0;
}
} // namespace particleupdatejob_detail

using namespace particleupdatejob_detail;

void ParticleUpdateJob::Init(ParticleSystem& owner, ParticleSystemSettings& mainSettings, ParticleSystemRuntimeState& runtimeState)
{
    system = &owner;
    settings = &mainSettings;
    state = &runtimeState;
    storage = &owner.GetStorage();
    modules = &owner.GetModules();
    ClearPrepared(*this);
    rays = 0;
    const TimeManager* time = GetTimeManagerIfExists();
    // Without a time manager the frame lasts 0 seconds and the fixed step is 0.02.
    deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    fixedDeltaTime = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    maximumParticleDeltaTime = time != nullptr ? time->GetMaximumParticleDeltaTime() : 0.0f;
    worldPlaying = IsWorldPlaying();
    now = time != nullptr ? time->GetCurTime() : 0.0;
    renderer = GetRendererSettings(owner);
}

// Frame values come from the parent's job and not from the time manager, so parent and child
// simulate with the same times and the call can be made off the main thread.
void ParticleUpdateJob::InitForChild(const ParticleUpdateJob& parent, ParticleSystem& child)
{
    system = &child;
    settings = &child.GetSettings();
    state = &child.GetState();
    storage = &child.GetStorage();
    modules = &child.GetModules();
    ClearPrepared(*this);
    deltaTime = parent.deltaTime;
    rays = 0;
    fixedDeltaTime = parent.fixedDeltaTime;
    maximumParticleDeltaTime = parent.maximumParticleDeltaTime;
    worldPlaying = parent.worldPlaying;
    now = parent.now;
    // Default settings, with present false, even if the child has a renderer of its own.
    renderer = ParticleRendererSettings();
}

void ParticleUpdateJob::Free()
{
    FreeSubEmitters(*this);
    CollisionModule::ReleasePlanes(*this);
    ExternalForcesModule::ReleaseForceSources(*this);
}

void ParticleUpdateJob::PrepareSubEmitters()
{
    // Makes a repeated call replace the earlier list, and leaves empty lists behind when one of
    // the early returns is taken.
    FreeSubEmitters(*this);
    const SubModule& sub = modules->sub;
    const int n = sub.GetSubEmitterCount();
    if (n == 0)
        return;
    // Scratch arrays for this call, sized by the module's count. The gathered total can be lower,
    // and the loop reads only the first total entries.
    dynamic_array<ParticleSystem*> systems(size_t(n), kMemTempAlloc);
    dynamic_array<int32_t> properties(size_t(n), kMemTempAlloc);
    int births = 0, collisions = 0, deaths = 0;
    const int total = sub.GetSubEmitters(systems.data(), properties.data(), births, collisions, deaths);
    if (total == 0)
        return;
    // The list outlives this call and goes along with the job, hence the job-temporary label,
    // unlike the scratch arrays above.
    subEmitters = static_cast<SubEmitterEntry*>(AllocateMemory(sizeof(SubEmitterEntry) * size_t(total), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    birthCount = births;
    collisionCount = collisions;
    deathCount = deaths;
    subEmitterTotal = total;
    for (int i = 0; i < total; ++i)
    {
        ParticleSystem& child = *systems[i];
        SubEmitterEntry& entry = subEmitters[i];
        entry.startLifetime = entry.startDelay = entry.duration = 0.0f;
        // Births come first, so the index alone tells the kind. With 2 births, 1 collision and 1
        // death, entries 0 and 1 are births, 2 is the collision and 3 the death; the last two keep
        // zero times.
        if (i < births)
        {
            const ParticleSystemSettings& childSettings = child.GetSettings();
            entry.startLifetime = child.GetModules().initial.startLifetime.GetScalar();
            // Drawn from the child's seed with a fixed second argument, so the same seed gives the
            // same delay at each preparation.
            entry.startDelay = childSettings.startDelay.Evaluate(0.0f, ParticleRandom01(childSettings.randomSeed, 0));
            // A looping child gets the largest float, so its emission time does not run past the
            // end.
            entry.duration = childSettings.looping ? std::numeric_limits<float>::max() : childSettings.lengthInSec;
        }
        // The child emits only what its parent hands it.
        EnsureOptionalArrays(child, GetRendererSettings(child));
        ParticleSystemRuntimeState& childState = child.GetState();
        childState.stopEmitting = true;
        childState.needsFullSimulation = true;
        childState.isSubEmitter = true;
        // Done here, on the main thread, because the particles are handed over later, while the
        // step may be on a worker.
        if (child.GetModules().shape.enabled)
            child.GetModules().shape.PrepareMeshSource(childState.inverseEmitterMatrix);
        entry.inheritFlags = properties[i];
        entry.child = &child;
    }
}
