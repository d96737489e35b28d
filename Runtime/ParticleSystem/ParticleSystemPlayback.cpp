// Playback control of ParticleSystem: play with its restart, stop, clear, the alive test,
// Simulate with its prewarm, the capacity reserved ahead, the procedural test and culling.
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdater.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/PlayerLoop/TimeManager.h"

#include <algorithm>
#include <cmath>

namespace particleplayback_detail
{
// The fixed step, 0.02 s while the world is not playing (or there is no time manager).
float FixedStep()
{
    const TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr && IsWorldPlaying() ? time->GetFixedDeltaTime() : 0.02f;
}

// Draws from the updater's generator while there is an updater, so its draws come from that one
// sequence, and from the global generator otherwise.
uint32_t DrawSeed()
{
    ParticleSystemUpdater* updater = GetParticleSystemUpdater();
    return updater != nullptr ? updater->GetGlobalRandom().NextUInt32() : NextGlobalRandom();
}

// Does nothing when there is no updater. The system then advances through direct SimulateNow
// calls.
void JoinActiveList(ParticleSystem& system)
{
    if (ParticleSystemUpdater* updater = GetParticleSystemUpdater())
        updater->Add(system);
}

void LeaveActiveList(ParticleSystem& system)
{
    if (ParticleSystemUpdater* updater = GetParticleSystemUpdater())
        updater->Remove(system);
}

// The live sub-emitters of a system, every kind.
void CollectSubEmitters(const ParticleSystem& system, dynamic_array<ParticleSystem*>& out)
{
    const SubModule& sub = system.GetModules().sub;
    out.clear();
    const int n = sub.GetSubEmitterCount();
    if (n == 0)
        return;
    // The count is an upper bound for the buffer. The second resize trims it to the number
    // GetSubEmitters reports as written.
    out.resize_uninitialized(size_t(n));
    int births, collisions, deaths;
    out.resize_uninitialized(size_t(sub.GetSubEmitters(out.data(), nullptr, births, collisions, deaths)));
}

// The chain of sub-emitters below system, each visited once per path (a cycle ends a path).
float MaxChainLifetime(const ParticleSystem& system, float base, dynamic_array<const ParticleSystem*>& path)
{
    dynamic_array<ParticleSystem*> children(kMemTempAlloc);
    CollectSubEmitters(system, children);
    float longest = 0.0f;
    // The path holds just the ancestors of the current call, since each call pops itself at the
    // end. A child reached through two branches is therefore followed in both, while a child that
    // is its own ancestor is skipped.
    path.push_back(&system);
    for (ParticleSystem* child : children)
    {
        if (std::find(path.begin(), path.end(), child) != path.end())
            continue;
        // The latest moment this child's particles can die, counted from the start of the chain.
        // With base 2, a child living up to 3 and a grandchild up to 1, the child gives 5 and the
        // recursion 6, so 6 is returned. A system without children returns 0, which is why the
        // child's own sum takes part in the maximum.
        const float through = base + child->GetModules().initial.startLifetime.FindValueRange().second;
        longest = std::max({ longest, through, MaxChainLifetime(*child, through, path) });
    }
    path.pop_back();
    return longest;
}

// The seeds come from the settings, so a new random seed has to be stored there before this runs,
// as Play does on a restart.
void ResetOwnModuleState(ParticleSystem& system)
{
    ParticleModuleSet& m = system.GetModules();
    const ParticleSystemSettings& settings = system.GetSettings();
    m.initial.Reseed(settings);
    m.shape.Reseed(settings);
    m.collision.Reseed(settings);
    m.lights.Reseed(settings);
    m.force.Reseed(settings);
    m.noise.ResetState();
}

} // namespace particleplayback_detail

using namespace particleplayback_detail;

// Starts or resumes the system. With needsRestart set it begins again from time zero; otherwise,
// as after Simulate, it goes on from the state it has. Without a game object, or while inactive,
// it does nothing.
void ParticleSystem::Play(bool allowPrewarm)
{
    SyncJob(false);
    if (GetGameObjectPtr() == nullptr || !IsActive())
        return;
    ParticleSystemSettings& settings = *m_Settings;
    ParticleSystemRuntimeState& state = *m_State;
    ReserveCapacity();
    if (state.isSubEmitter)
    {
        // A sub-emitter only receives particles: its parent's update drives it.
        if (state.playState == kParticlePlaying)
            return;
        state.playState = kParticlePlaying;
        state.needsRestart = true;
        JoinActiveList(*this);
        // Drawn after the early return above, so calling Play on a sub-emitter that is already
        // playing keeps its seed.
        if (settings.autoRandomSeed)
            settings.randomSeed = DrawSeed();
        return;
    }
    if (state.needsRestart)
    {
        // The seed is replaced before the start delay, the emission state and the modules are set
        // up, because all of them derive from it. With autoRandomSeed off, a restart repeats the
        // same values.
        if (settings.autoRandomSeed)
            settings.randomSeed = DrawSeed();
        state.playState = kParticlePlaying;
        if (!settings.prewarm)
            state.startDelayLeft = settings.startDelay.Evaluate(0.0f, ParticleRandom01(settings.randomSeed, 0));
        state.playbackTime = 0.0f;
        state.loopCount = 0;
        state.needsFullSimulation = false;
        state.keep3DRotation = false;
        state.keep3DSize = false;
        state.supportsProcedural = ComputeSupportsProcedural();
        state.accumulatedTime = 0.0f;
        state.emission.Reset(settings.randomSeed);
        ResetModuleState();
        // After the restart's resets, so that they do not undo what the prewarm simulated.
        if (settings.prewarm && allowPrewarm)
            PrewarmIfNeeded();
    }
    // Set again because a prewarm goes through Simulate, which leaves the system paused, off the
    // active list and possibly with stopEmitting set.
    state.playState = kParticlePlaying;
    state.stopEmitting = false;
    state.firstUpdate = true;
    if (!state.culled || !state.supportsProcedural || state.needsFullSimulation)
    {
        JoinActiveList(*this);
        return;
    }
    // A culled procedural system keeps sleeping; its renderer's bounds follow the emitter.
    if (ParticleSystemRenderer* renderer = GetRenderer())
    {
        // A sleeping system gets no update that would refresh its transform, so this is done here
        // before the bounds are computed from it.
        UpdateTransformState(state);
        RefreshInverseEmitterMatrix(state);
        renderer->SetParticleBounds(GetWorldBounds());
    }
    // Stamps a new cull time, so the catch-up in OnBecameVisible counts from this call.
    Cull();
}

// Ends emission but lets living particles run out: playState stays as it is unless the system is
// cleared here. A system with no particles has nothing to run out and is cleared at once.
void ParticleSystem::Stop(ParticleSystemStopBehavior behavior)
{
    SyncJob(false);
    // These flags must be set before Clear, which moves the system to the stopped state just when
    // stopEmitting is set. The next Play then restarts.
    m_State->needsRestart = true;
    m_State->stopEmitting = true;
    m_State->stopTime = GetParticleWorldTime();
    if (behavior == kParticleStopAndClear || m_Storage->GetCount() == 0)
        Clear();
}

// Removes the particles and pending emissions. A system that is still emitting keeps its play
// state and fills up again; one told to stop becomes stopped and gives back its light nodes.
void ParticleSystem::Clear()
{
    SyncJob(false);
    ParticleSystemRuntimeState& state = *m_State;
    m_Storage->Clear();
    state.deferredEmissions.clear();
    state.cullTime = 0.0;
    state.stopTime = 0.0;
    if (state.stopEmitting)
    {
        state.playState = kParticleStopped;
        m_Modules->lights.ReturnNodes();
    }
    // Computed after the storage is emptied, so the bounds no longer cover the removed particles.
    ComputeBounds(*this, *m_Storage, state, GetRendererSettings(*this));
}

bool ParticleSystem::IsAlive()
{
    SyncJob(false);
    // A culled system is not updated, so its particle count and play state are out of date and
    // elapsed time decides instead.
    if (m_State->culled && !StillAliveAt(GetParticleWorldTime()))
        return false;
    return m_State->playState != kParticleStopped || m_Storage->GetCount() != 0;
}

// Tells from the clock alone whether a sleeping system would still have something to show at time
// t. A looping system that was not stopped is alive at any time.
bool ParticleSystem::StillAliveAt(double t) const
{
    const ParticleSystemRuntimeState& state = *m_State;
    const double lifetime = m_Modules->initial.startLifetime.GetScalar();
    // Playback time at the cull plus the time asleep, against the duration plus one lifetime. With
    // duration 5, lifetime 2 and a cull at playback time 3, the system is over once more than 4
    // seconds have passed.
    if (!m_Settings->looping && t - state.cullTime + double(state.playbackTime) > double(m_Settings->lengthInSec) + lifetime)
        return false;
    if (state.stopEmitting && t - state.stopTime > lifetime)
        return false;
    return true;
}

bool ParticleSystem::IsPlayingNow() const
{
    if (m_State->culled)
        return StillAliveAt(GetParticleWorldTime()) && m_State->playState == kParticlePlaying;
    return m_State->playState == kParticlePlaying;
}

// Puts the system to sleep: it leaves the active list, and cullTime marks where a later catch-up
// begins. Outside a playing world it stays awake.
void ParticleSystem::Cull()
{
    if (!IsWorldPlaying())
        return;
    m_State->culled = true;
    m_State->cullTime = GetParticleWorldTime();
    LeaveActiveList(*this);
}

// Without the restart flag this advances the current state by time. With it, the system is reset
// and brought to the state it would have at that time. Both end paused, or stopped and empty if no
// prewarm window can be found.
void ParticleSystem::Simulate(uint32_t flags, float time)
{
    SyncJob(false);
    ParticleSystemRuntimeState& state = *m_State;
    if ((flags & kParticleSimulateRestart) == 0)
    {
        state.playState = kParticlePlaying;
        SimulateNow(flags & kParticleSimulateFixedStep, time);
        state.playState = kParticlePaused;
        // Cleared so that a following Play resumes from the simulated state instead of discarding
        // it.
        state.needsRestart = false;
        LeaveActiveList(*this);
        return;
    }
    ResetModuleState();
    state.needsRestart = true;
    state.stopEmitting = true;
    state.stopTime = GetParticleWorldTime();
    Clear();
    // Prewarm is disallowed here because PrewarmIfNeeded itself calls Simulate; allowing it would
    // recurse without end.
    Play(false);
    // A looping system with a nonzero time is first filled as if prewarmed to time zero and then
    // simulated for the full time below. In the other cases the window computed for the time
    // itself covers everything.
    const bool whole = time == 0.0f || !m_Settings->looping;
    float prewarmInput = 0.0f;
    if (whole)
    {
        prewarmInput = time;
        if (state.playbackTime == 0.0f)
            ConsumeStartDelay(state.startDelayLeft, prewarmInput);
    }
    const std::pair<bool, float> prewarm = ComputePrewarmTime(prewarmInput);
    // Reached when a system that does not loop is already over at that time, or when the time step
    // is too small to count. The system ends stopped and empty, and the next Play restarts it.
    if (!prewarm.first)
    {
        state.needsRestart = true;
        state.stopEmitting = true;
        state.stopTime = GetParticleWorldTime();
        Clear();
        return;
    }
    // Deferred emission is limited to systems that pass the procedural test and have not been
    // marked as needing full simulation.
    const bool deferred = state.supportsProcedural && !state.needsFullSimulation;
    SimulateNow(kParticleUpdateFixedStep | (deferred ? kParticleUpdateDeferredEmission : 0u), prewarm.second);
    if (!whole)
        SimulateNow(kParticleUpdateFixedStep, time);
    state.playState = kParticlePaused;
    state.needsRestart = false;
    LeaveActiveList(*this);
}

// Runs one update to its end on the calling thread. The order matters: the job is initialised and
// its modules prepared before the step, and the job is freed before the main thread part
// completes.
void ParticleSystem::SimulateNow(uint32_t flags, float time)
{
    ParticleUpdateJob job;
    job.Init(*this, *m_Settings, *m_State);
    PrepareUpdateMainThread();
    if (ParticleSystemUpdater* updater = GetParticleSystemUpdater())
        updater->PrepareModulesMainThread(*this, job);
    else
        job.PrepareSubEmitters();
    UpdateParticleSystemStep(job, flags, 0, time);
    job.Free();
    CompleteUpdateMainThread();
}

// Simulating a restart to time zero fills a looping system with the particles it would hold after
// running for a while. A system that does not loop is left as it is.
void ParticleSystem::PrewarmIfNeeded()
{
    if (m_Settings->prewarm && m_Settings->looping)
        Simulate(kParticleSimulateFixedStep | kParticleSimulateRestart, 0.0f);
}

// Finds how many seconds to simulate so that the particles alive at time t exist, since older ones
// would be dead by then. It also sets the playback time and emission accumulator at which that
// simulation begins. The first value returned is false when there is nothing to simulate.
std::pair<bool, float> ParticleSystem::ComputePrewarmTime(float t)
{
    const ParticleSystemSettings& settings = *m_Settings;
    ParticleModuleSet& m = *m_Modules;
    const float step = FixedStep();
    const float lifetime = m.initial.startLifetime.FindValueRange().second;
    const float duration = settings.lengthInSec;
    if (!settings.looping && lifetime + duration < t)
        return { false, 0.0f };
    const float chain = m.sub.enabled ? MaxSubEmitterChainLifetime(lifetime) : 0.0f;
    // The chain result is 0 without sub-emitters, so the system's own lifetime is the lower limit.
    const float longest = std::max(lifetime, chain);
    const float remainder = std::fmod(t, step);
    // With t 10, a longest life of 2 and no remainder, the window starts at 8 and lasts 2 seconds.
    // With t 0 it starts at -2, before the system's first moment.
    float start = t - longest - remainder;
    float simulated = remainder + longest;
    if (!settings.prewarm)
    {
        // Without prewarm nothing exists before time zero. For t 1 and a longest life of 2, the
        // start moves from -1 to 0 and the simulated time shrinks from 2 to 1.
        start = std::max(start, 0.0f);
        simulated = std::min(simulated, t);
    }
    // Converts system time to unscaled time: at speed 2, a window of 4 seconds needs 2. The lower
    // limit avoids dividing by zero.
    simulated = simulated / std::max(settings.simulationSpeed, 0.001f);
    const float sign = start < 0.0f ? -1.0f : 1.0f;
    float end = std::fabs(start);
    // Moves a negative start forward by whole loops, which keeps its phase. With duration 5, a
    // start of -2 becomes 3 and the replay below runs from 3 to 5.
    if (start < 0.0f)
        start += duration * std::ceil(-start / duration);
    end += start;
    m_State->playbackTime = std::fmod(start, duration);
    // A step that no longer moves the time on would replay the window for ever.
    if (!(step + end > end && step + start > start))
    {
        // The condition is written as a negation so that NaN times, for which both comparisons are
        // false, end up here too.
        ErrorStringObject("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.", GetInstanceID());
        return { false, 0.0f };
    }
    // The replay uses its own emission state, so the system's real one is not advanced. Its
    // accumulator is the one value taken over.
    EmissionState replay;
    replay.Reset(settings.randomSeed);
    const Vector3f still(0.0f, 0.0f, 0.0f);
    // The small margin keeps rounding in the summed steps from adding one step too many.
    while (start + 0.0001f < end)
    {
        // Both times wrap at the duration, so t1 can be smaller than t0. With duration 5 and step
        // 0.02, a start of 4.99 gives 4.99 and 0.01.
        const float t0 = std::fmod(start, duration), t1 = std::fmod(start + step, duration);
        if (m.emission.enabled)
        {
            m.emission.CountOverDistance(replay, still, t1, step, duration);
            uint64_t rateCount = 0;
            m.emission.CountOverTime(replay, rateCount, t0, t1, duration);
        }
        start += step;
    }
    const float carried = replay.accumulator;
    // For a start before zero the carried fraction is turned round, so that emission arrives at
    // time zero in phase: 0.3 carried gives 0.7001, against 0.3001 for a start at or after zero.
    m_State->emission.accumulator = (sign > 0.0f ? carried : 1.0f - carried) + 0.0001f;
    return { true, simulated };
}

float ParticleSystem::MaxSubEmitterChainLifetime(float base) const
{
    dynamic_array<const ParticleSystem*> path(kMemTempAlloc);
    return MaxChainLifetime(*this, base, path);
}

// Estimates the peak particle count to avoid growing the storage during play. A lifetime of 2, a
// rate of 10 and a burst window of 15 give 35. The distance rate is added as if the emitter moved
// one unit per second.
void ParticleSystem::ReserveCapacity()
{
    const ParticleModuleSet& m = *m_Modules;
    const float lifetime = m.initial.startLifetime.FindValueRange().second;
    const float rate = m.emission.rateOverTime.FindValueRange().second;
    const float distanceRate = m.emission.rateOverDistance.FindValueRange().second;
    // The largest window of bursts that live at once.
    const int bursts = std::clamp(m.emission.burstCount, 0, int(EmissionModule::kMaxBursts));
    // Sorting a copy leaves the module's own burst order alone. The clamp above keeps the copy
    // within this array.
    EmissionModule::Burst sorted[EmissionModule::kMaxBursts];
    std::copy(m.emission.bursts, m.emission.bursts + bursts, sorted);
    std::stable_sort(sorted, sorted + bursts, [](const EmissionModule::Burst& a, const EmissionModule::Burst& b) { return a.time < b.time; });
    int64_t window = 0;
    for (int i = 0; i < bursts; ++i)
    {
        // Summed in 64 bits so that large counts cannot overflow. Because the bursts are sorted,
        // the inner loop can end at the first one beyond the lifetime. Counts 10, 5 and 20 at
        // times 0, 1 and 5 with lifetime 2 give sums of 15, 5 and 20, so the window is 20.
        int64_t sum = int32_t(sorted[i].maxCount);
        for (int j = i + 1; j < bursts && sorted[j].time <= sorted[i].time + lifetime; ++j)
            sum += int32_t(sorted[j].maxCount);
        window = std::max(window, sum);
    }
    const double estimate = std::ceil(double(lifetime) * (double(rate) + double(distanceRate))) + double(window);
    // A NaN estimate (an infinite lifetime times a zero rate, from loaded data) reserves nothing.
    const double capped = estimate > 0.0 ? std::min({ estimate, 50000.0, double(std::max(m.initial.maxNumParticles, 0)) }) : 0.0;
    m_Storage->Reserve(size_t(capped));
}

// Decides whether the system may sleep while unseen and catch up later. It fails for world-space
// or distance-based emission, for the modules listed below, and for curves without a piecewise
// form.
bool ParticleSystem::ComputeSupportsProcedural() const
{
    const ParticleModuleSet& m = *m_Modules;
    if (m_Settings->moveWithTransform != kParticleSimulationLocal || m.emission.rateOverDistance.GetScalar() != 0.0f)
        return false;
    if (m.externalForces.enabled || m.clampVelocity.enabled || m.rotationBySpeed.enabled || m.collision.enabled || m.trigger.enabled ||
        m.sub.enabled || m.noise.enabled || m.trail.enabled)
        return false;
    if (m.initial.enabled && m.initial.gravityModifier.GetMode() != kMinMaxCurveScalar)
        return false;
    if (m.shape.enabled && (m.shape.radius.mode != 0 || m.shape.arc.mode != 0))
        return false;
    // The x and y curves count just when the axes are separate; otherwise they cannot rule the
    // system out.
    if (m.rotation.enabled &&
        !(m.rotation.curve.SupportsPiecewiseForm() && (!m.rotation.separateAxes || (m.rotation.x.SupportsPiecewiseForm() && m.rotation.y.SupportsPiecewiseForm()))))
        return false;
    if (m.velocity.enabled && !(m.velocity.x.SupportsPiecewiseForm() && m.velocity.y.SupportsPiecewiseForm() && m.velocity.z.SupportsPiecewiseForm()))
        return false;
    if (m.force.enabled &&
        !(m.force.x.SupportsPiecewiseForm() && m.force.y.SupportsPiecewiseForm() && m.force.z.SupportsPiecewiseForm() && !m.force.randomizePerFrame))
        return false;
    return true;
}

// Resets this system and its direct sub-emitters, not those further down. The check against this
// avoids a second reset when a system lists itself.
void ParticleSystem::ResetModuleState()
{
    ResetOwnModuleState(*this);
    dynamic_array<ParticleSystem*> children(kMemTempAlloc);
    CollectSubEmitters(*this, children);
    for (ParticleSystem* child : children)
        if (child != this)
            ResetOwnModuleState(*child);
}

// ---- Visibility --------------------------------------------------------------------------------

void ParticleSystem::OnBecameInvisible()
{
    const ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer == nullptr || !renderer->IsInScene())
        return;
    if (!m_State->culled && m_State->supportsProcedural && !m_State->needsFullSimulation)
    {
        SyncJob(false);
        Cull();
    }
}

// Wakes a culled system and simulates the time it slept, so that it looks as if it had never
// paused.
void ParticleSystem::OnBecameVisible()
{
    ParticleSystemRuntimeState& state = *m_State;
    if (!state.culled)
        return;
    // Cleared first so that the Play call at the end joins the active list instead of culling the
    // system again.
    state.culled = false;
    if (state.playState != kParticlePlaying || !IsWorldPlaying())
        return;
    const double now = GetParticleWorldTime();
    if (!StillAliveAt(now))
    {
        state.needsRestart = true;
        state.stopEmitting = true;
        state.stopTime = now;
        Clear();
        return;
    }
    // Kept because the catch-up and Play overwrite stopEmitting; both stop values are put back at
    // the end.
    const bool stopEmitting = state.stopEmitting;
    const double cullTime = state.cullTime, stopTime = state.stopTime;
    double elapsed = now - cullTime;
    if (cullTime < stopTime)
    {
        // Stopped while culled: emit up to the stop, then only let the particles live on.
        state.stopEmitting = false;
        // Culled at 10, stopped at 12 and seen at 13, the system emits for 2 seconds and then ages
        // for 1. When looping, whole loops dropped from the emitting time stay in elapsed, and the
        // later fmod removes them.
        double emitting = stopTime - cullTime;
        if (m_Settings->looping)
            emitting = std::fmod(emitting, double(m_Settings->lengthInSec));
        state.playState = kParticlePlaying;
        SimulateNow(kParticleUpdateFixedStep, float(emitting));
        state.playState = kParticlePaused;
        LeaveActiveList(*this);
        state.needsRestart = false;
        state.stopEmitting = true;
        elapsed -= emitting;
    }
    if (m_Settings->looping)
        elapsed = std::fmod(elapsed, double(m_Settings->lengthInSec));
    state.playState = kParticlePlaying;
    SimulateNow(kParticleUpdateFixedStep, float(elapsed));
    state.playState = kParticlePaused;
    // Must be false before Play, which would otherwise restart and throw away the particles just
    // simulated.
    state.needsRestart = false;
    LeaveActiveList(*this);
    Play(true);
    state.stopEmitting = stopEmitting;
    state.stopTime = stopTime;
}
