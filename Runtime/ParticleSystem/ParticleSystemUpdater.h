// ParticleSystemUpdater: the process-wide list of active particle systems and their frame
// update on the job system. Player-loop slot 67 (BeginUpdate) runs every listed system's
// main-thread pre-update, orders sub-emitters after the systems that feed them, shares the
// collision ray budget and schedules one update job per system (batches of at most 100);
// slot 78 (EndUpdate) completes the jobs and retires finished systems. It also keeps the
// fences of the renderer's last geometry and trail jobs, the global seed generator and the
// particle interface the camera manager completes all jobs through. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Threads/JobTypes.h"

#include <cstdint>

class ParticleSystem;
struct ParticleUpdateJob;

class ParticleSystemUpdater
{
public:
    // The list reserved for 32, no fences, the seed generator from the calendar time, delta
    // time 1; registers the renderer's batch preparation.
    ParticleSystemUpdater();
    ~ParticleSystemUpdater();
    ParticleSystemUpdater(const ParticleSystemUpdater&) = delete;
    ParticleSystemUpdater& operator=(const ParticleSystemUpdater&) = delete;

    // The active list (a system stores its index; removal moves the last one into its place).
    void Add(ParticleSystem& system);
    void Remove(ParticleSystem& system);
    const dynamic_array<ParticleSystem*>& GetActiveSystems() const { return m_Systems; }

    // Where automatic seeds come from (raw 32-bit draws).
    Xorshift128& GetGlobalRandom() { return m_GlobalRandom; }
    // The frame's delta time captured by the last BeginUpdate.
    float GetDeltaTime() const { return m_DeltaTime; }

    void BeginUpdate();
    void EndUpdate();
    // Every listed system's job completed, without waiting for the renderer's jobs.
    void SyncAllParticleSystems();
    // The renderer's last geometry and trail jobs. The device fences (0 none) are set on the
    // main thread after the jobs were handed to the device; the job fences by the device's
    // scheduler on the thread that drives it (the render thread, when there is one), each
    // completing the one before. WaitRenderJobs passes the device fences first, so that no job
    // fence is written any more when it completes them.
    void SetGeometryDeviceFence(uint32_t fence) { m_GeometryDeviceFence = fence; }
    void SetTrailDeviceFence(uint32_t fence) { m_TrailDeviceFence = fence; }
    void SetGeometryJobFence(const JobFence& fence);
    void SetTrailJobFence(const JobFence& fence);
    void WaitRenderJobs();
    // The module preparations before a step, each for an enabled module: sub-emitters,
    // external forces, collision planes, the shape's mesh source, the template light.
    void PrepareModulesMainThread(ParticleSystem& system, ParticleUpdateJob& job);
    // The light culling callback, registered once a system with lights has updated.
    void RegisterLightsCallback();
    bool IsLightsCallbackRegistered() const { return m_LightsCallbackRegistered; }

private:
    void MarkSubEmitters(ParticleSystem& system, dynamic_array<ParticleSystem*>& visited);
    void DistributeRayBudget();
    // dispatcher null: no job system, each job runs as it is scheduled.
    void ScheduleTree(ParticleSystem& root, class JobBatchDispatcher* dispatcher, double now, dynamic_array<ParticleSystem*>& fenced);

    dynamic_array<ParticleSystem*> m_Systems;
    uint32_t m_GeometryDeviceFence = 0;
    uint32_t m_TrailDeviceFence = 0;
    JobFence m_GeometryJobFence;
    JobFence m_TrailJobFence;
    Xorshift128 m_GlobalRandom;
    float m_DeltaTime = 1.0f;
    bool m_LightsCallbackRegistered = false;
};

// The time manager's game time (0 without one): what stop, cull and alive times are measured in.
double GetParticleWorldTime();

// Null before the particle system's class registration and after its clean-up.
ParticleSystemUpdater* GetParticleSystemUpdater();
void CreateParticleSystemUpdater();
void DestroyParticleSystemUpdater();

// Player-loop slots 67 and 78.
void ParticleSystemBeginUpdate();
void ParticleSystemEndUpdate();
