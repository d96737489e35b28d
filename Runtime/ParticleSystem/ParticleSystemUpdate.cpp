// Sections: sub-steps and the step loop, emission, simulation and killing, bounds, batch
// rebuilds, sub-emitters, optional arrays.
#include "Runtime/ParticleSystem/ParticleSystemUpdate.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace particleupdate_detail
{
// Ages run in hundredths of the lifetime: each step adds its length times 100 times the inverse
// lifetime, so an age of exactly 100 is still alive and anything above it is dead. The cap rounds
// to the next float above 100, so a capped age still passes the greater-than test while it can't
// grow further.
constexpr float kDeadAge = 100.0f;
constexpr float kAgeCap = 100.00001f;

// A seed gives the same number on each call, so the start delay drawn from it comes out the same
// for the same settings.
float FirstDraw(uint32_t seed) { return ParticleRandom01(seed, 0); }

float NormalisedTime(float time, const ParticleSystemSettings& settings) { return time / settings.lengthInSec; }

// Where new particles are placed: the simulation matrix, except in local space.
Matrix4x4f PlacementMatrix(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state)
{
    if (settings.moveWithTransform == kParticleSimulationLocal)
        return Matrix4x4f::identity;
    return state.simulationMatrix;
}

// Rotation only (the emitter rotation's transpose): a world vector into the emitter's space.
Vector3f IntoEmitterSpace(const ParticleSystemRuntimeState& state, const Vector3f& v)
{
    // Get takes row, then column, so each sum below runs down one column of the rotation. For a
    // pure rotation the transpose is the inverse, which saves inverting the matrix.
    const Matrix3x3f& r = state.emitterRotation;
    return Vector3f(r.Get(0, 0) * v.x + r.Get(1, 0) * v.y + r.Get(2, 0) * v.z, r.Get(0, 1) * v.x + r.Get(1, 1) * v.y + r.Get(2, 1) * v.z,
                    r.Get(0, 2) * v.x + r.Get(1, 2) * v.y + r.Get(2, 2) * v.z);
}

// The system's gravity times the modifier's scalar, in the emitter's space unless in world space.
Vector3f ScaledGravity(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state, const ParticleModuleSet& m)
{
    const Vector3f g = m.initial.GetGravity(settings, state) * m.initial.gravityModifier.GetScalar();
    return settings.SimulatesInWorldSpace() ? g : IntoEmitterSpace(state, g);
}

// The modules of the velocity stage, each only when enabled (the initial module always), on
// [from, to) with one step length per lane of a block.
void UpdateModules(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float dt[4], bool withShape)
{
    // SpreadBlock passes withShape as false: it runs once per block of new particles, and the
    // shape's phases would otherwise advance again for each block. With withShape true,
    // SimulateParticles fills the four lanes with one step, so dt[0] speaks for all of them.
    ParticleModuleSet& m = *job.modules;
    if (withShape && m.shape.enabled)
        m.shape.AdvancePhases(job, dt[0]);
    m.initial.Update(job, storage, from, to, dt, m.rotation.enabled || m.rotationBySpeed.enabled);
    if (m.rotation.enabled)
        m.rotation.Update(job, storage, from, to, dt);
    if (m.velocity.enabled)
        m.velocity.Update(job, storage, from, to, dt);
    if (m.noise.enabled)
        m.noise.Update(job, storage, from, to, dt, job.state->playbackTime, withShape);
    if (m.inheritVelocity.enabled)
        m.inheritVelocity.Update(job, storage, from, to, dt);
    if (m.force.enabled)
        m.force.Update(job, storage, from, to, dt);
    if (m.externalForces.enabled)
        m.externalForces.Update(job, storage, from, to, dt);
    if (m.clampVelocity.enabled)
        m.clampVelocity.Update(job, storage, from, to, dt);
    if (m.rotationBySpeed.enabled)
        m.rotationBySpeed.Update(job, storage, from, to, dt);
    if (m.customData.enabled)
        m.customData.Update(job, storage, from, to, dt);
}

// The start speed along the shape's direction and the inherited emitter velocity of the new
// particles [first, first + count).
void ApplyStartSpeed(ParticleUpdateJob& job, ParticleStorage& storage, size_t first, size_t count, float emissionTime, const Vector3f& emitterVelocity,
                     bool subEmitterParticles)
{
    // Velocity holds a bare direction on entry and is scaled in place, so this must run once per
    // particle and after whatever writes the direction.
    ParticleModuleSet& m = *job.modules;
    const float t = NormalisedTime(emissionTime, *job.settings);
    const bool inherits = (job.settings->SimulatesInWorldSpace() || subEmitterParticles) && m.inheritVelocity.enabled && m.inheritVelocity.m_Mode == 0;
    const MinMaxCurveMode inheritMode = m.inheritVelocity.m_Curve.GetMode();
    // A constant factor, or one picked between two constants, doesn't change over the life, so the
    // inherited part is added once at birth. With the curve modes the emitter velocity is stored
    // per particle instead, provided the array for it is present.
    const bool inheritNow = inherits && (inheritMode == kMinMaxCurveScalar || inheritMode == kMinMaxCurveTwoScalars);
    const bool inheritOverLife = inherits && !inheritNow && storage.HasEmitterVelocity();
    for (size_t i = first; i < first + count; ++i)
    {
        const uint32_t seed = storage.randomSeed[i];
        // The draw depends on the particle's seed and a fixed channel. MoveDeferredParticles
        // evaluates the same curve with the same channel, so a rebuilt particle gets the speed a
        // stepped one would have had for the same seed and time.
        const float speed = m.initial.startSpeed.Evaluate(t, ParticleRandom01(seed, kParticleRandomStartSpeed));
        for (int axis = 0; axis < 3; ++axis)
            storage.velocity[axis][i] *= speed;
        if (inheritNow)
        {
            const float k = m.inheritVelocity.m_Curve.Evaluate(t, ParticleRandom01(seed, kParticleRandomInheritVelocity));
            for (int axis = 0; axis < 3; ++axis)
                storage.velocity[axis][i] += emitterVelocity[axis] * k;
        }
        else if (inheritOverLife)
            for (int axis = 0; axis < 3; ++axis)
                storage.emitterVelocity[axis][i] = emitterVelocity[axis];
    }
}

// The start values of count new particles from first: the initial module, the shape (which
// writes the axis of rotation only when computeAxis), the lights, the start speed.
void InitializeNewParticles(ParticleUpdateJob& job, ParticleStorage& storage, size_t first, size_t count, const Matrix4x4f& placement, float emissionTime,
                            const Vector3f& emitterVelocity, EmissionState& emission, bool subEmitterParticles, bool computeAxis)
{
    ParticleModuleSet& m = *job.modules;
    // The start values come first because the later stages build on them: the shape places the
    // particles, and the start speed then multiplies the velocity that is there by that point.
    m.initial.StartEmitted(*job.settings, storage, placement, first, emissionTime);
    if (m.shape.enabled)
        m.shape.PlaceNewParticles(*job.settings, *job.state, storage, emission, placement, first, computeAxis, count);
    if (m.lights.enabled)
        m.lights.SelectNewParticles(storage, first, count);
    ApplyStartSpeed(job, storage, first, count, emissionTime, emitterVelocity, subEmitterParticles);
}

// The first alive particles moved into the gap [before, first) the block alignment left, so
// the particles stay contiguous; the count becomes before + the new ones alive.
void Compact(ParticleStorage& storage, size_t before, size_t first)
{
    // The gap is filled from the end of the storage. With before 5, first 8 and a count of 14
    // there are 6 alive and a gap of 3: particles 13, 12 and 11 go to 5, 6 and 7, and the count
    // becomes 11. With fewer alive than the gap holds, all of them move. The order among the new
    // particles is not kept.
    const size_t alive = storage.GetCount() - first;
    const size_t gap = first - before;
    const size_t moved = std::min(gap, alive);
    for (size_t j = 0; j < moved; ++j)
        storage.CopyParticle(storage.GetCount() - 1 - j, before + j);
    storage.Resize(before + alive);
}

// Room for total more particles from the block after the last one; false when the budget is
// spent. first receives where the new ones start.
bool MakeRoom(ParticleStorage& storage, int32_t maxNumParticles, uint64_t& total, size_t& before, size_t& first)
{
    // On false the storage is untouched. On true the slots from before up to first belong to no
    // particle, so the caller has to finish with Compact before anyone reads the storage as a
    // contiguous run.
    before = storage.GetCount();
    // Signed arithmetic, because the maximum may lie below the present count; an unsigned
    // difference would wrap to a huge room. With a maximum of 100, a count of 98 and 5 asked for,
    // total is cut to 2.
    const int64_t room = int64_t(maxNumParticles) - int64_t(before);
    if (room <= 0 || total == 0)
        return false;
    total = std::min<uint64_t>(total, uint64_t(room));
    // Rounded up to a multiple of four, so that new particles start on a block of their own and
    // block-wise work on them can't touch older ones: 5 becomes 8, while 8 stays 8.
    first = (before + 3) & ~size_t(3);
    storage.Reserve(first + total);
    storage.Resize(first + total);
    return true;
}

// A parent particle that fires a sub-emitter: what the child's particles take from it.
void TriggerSubEmitter(ParticleUpdateJob& job, ParticleStorage& storage, int32_t kind, int32_t entryIndex, size_t particle, float time, float length,
                       float cycle, EmissionState& emission)
{
    // The entries are indexed with the birth ones first, then the collision ones, then the death
    // ones; KillParticle builds its index on that order.
    const SubEmitterEntry& entry = job.subEmitters[entryIndex];
    ParticleSystem& child = *entry.child;
    const ParticleSystemRuntimeState& state = *job.state;
    SubEmitterEmitParams params;
    params.emission = &emission;
    Vector3f position(storage.position[0][particle], storage.position[1][particle], storage.position[2][particle]);
    Vector3f velocity(storage.velocity[0][particle] + storage.animatedVelocity[0][particle], storage.velocity[1][particle] + storage.animatedVelocity[1][particle],
                      storage.velocity[2][particle] + storage.animatedVelocity[2][particle]);
    // Position and velocity are handed over in world space. EmitWithParams takes them into the
    // child's space again when the child doesn't simulate in world space.
    if (!job.settings->SimulatesInWorldSpace())
    {
        position = state.emitterMatrix.MultiplyPoint3(position);
        velocity = state.emitterMatrix.MultiplyVector3(velocity);
    }
    params.position = position;
    params.velocity = velocity;
    params.color = (entry.inheritFlags & kSubEmitterInheritColor) != 0 ? storage.color[particle] : Color32(255, 255, 255, 255);
    // Without 3D size the first axis alone carries the size, so it is repeated for all three. The
    // rotation below does the same with the z axis.
    if ((entry.inheritFlags & kSubEmitterInheritSize) != 0)
        params.size = storage.Has3DSize() ? Vector3f(storage.size[0][particle], storage.size[1][particle], storage.size[2][particle])
                                          : Vector3f(storage.size[0][particle], storage.size[0][particle], storage.size[0][particle]);
    else
        params.size = Vector3f(1.0f, 1.0f, 1.0f);
    if ((entry.inheritFlags & kSubEmitterInheritRotation) != 0)
    {
        const float z = storage.rotation[2][particle];
        params.rotation = storage.Has3DRotation() ? Vector3f(storage.rotation[0][particle], storage.rotation[1][particle], z) : Vector3f(z, z, z);
        // A zero axis tells EmitWithParams that none was handed down, and the child's shape then
        // computes one.
        params.axisOfRotation = storage.HasAxisOfRotation()
                                    ? Vector3f(storage.axisOfRotation[0][particle], storage.axisOfRotation[1][particle], storage.axisOfRotation[2][particle])
                                    : Vector3f(0.0f, 0.0f, 0.0f);
    }
    else
        params.rotation = params.axisOfRotation = Vector3f(0.0f, 0.0f, 0.0f);
    params.entryIndex = entryIndex;
    params.emissionTime = time;
    params.emissionLength = length;
    // The parent time still to be simulated after the current step. EmitWithParams runs the new
    // particles through it, so they catch up with the parent's update.
    params.parentTimeLeft = state.accumulatedTime;
    params.child = &child;
    ParticleModuleSet& childModules = child.GetModules();
    const float childLength = child.GetSettings().lengthInSec;
    // A birth sub-emitter emits in two passes that share params: first by distance travelled, then
    // by time. The count and rateCount must be set anew before the second pass, as the first
    // leaves its own values there.
    if (kind == kSubEmitterBirth)
    {
        // The distance the particle travelled first, then the child's rate and bursts.
        params.count = params.rateCount =
            childModules.emission.CountOverDistance(emission, velocity, time, length, cycle > 0.0f ? std::min(cycle, childLength) : childLength);
        EmitWithParams(job, child, params);
        uint64_t rateCount = 0;
        // The time window is the last length seconds of the particle's age, cut off at its birth:
        // time 0.5 with length 0.02 covers 0.48 to 0.5, while time 0.01 covers 0 to 0.01.
        params.count = childModules.emission.CountOverTime(emission, rateCount, std::max(time - length, 0.0f), time, childLength);
        params.rateCount = rateCount;
        EmitWithParams(job, child, params);
        return;
    }
    // Collisions and deaths fire the child's first burst; a child without bursts gets nothing.
    const EmissionModule& childEmission = childModules.emission;
    if (childEmission.burstCount <= 0)
        return;
    // Widened to 64 bits so that high - low + 1 can't overflow for extreme burst limits.
    const int64_t low = int32_t(childEmission.bursts[0].minCount), high = int32_t(childEmission.bursts[0].maxCount);
    // Drawn even when both limits are equal, so the random sequence moves on by the same amount
    // whatever the burst's limits are.
    const float r = emission.random.NextFloat();
    int64_t count = low;
    // Both limits can be reached. With 2 and 5, a draw of 0.5 gives 2 + 2 = 4; a draw of 1 would
    // give 2 + 4, and the inner minimum holds it to 5. A negative result becomes 0 below, for
    // which EmitWithParams does nothing.
    if (high > low)
        count = low + std::min<int64_t>(int64_t(float(high - low + 1) * r), high - low);
    params.count = count > 0 ? uint64_t(count) : 0;
    params.rateCount = 0;
    EmitWithParams(job, child, params);
}

// The age, position and rotation update of one block of new particles through the part of the
// step they lived, with the modules on the same block.
void SpreadBlock(ParticleUpdateJob& job, ParticleStorage& storage, size_t block, size_t end, size_t first, uint64_t rateCount, float stepLength,
                 float stepsLeft)
{
    // For each lane, u is the fraction of the step the particle has already lived and a is that
    // time in seconds. With interval 0.25, accumulator 0.5 and a step of 0.02, the first three
    // rate particles get u of 0.125, 0.375 and 0.625, so a is 0.0025, 0.0075 and 0.0125.
    ParticleSystemRuntimeState& state = *job.state;
    const size_t to = std::min(block + 4, end);
    float a[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    float u[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    for (size_t i = block; i < to; ++i)
    {
        // The place within the batch, not the storage index: the rate particles come first and the
        // burst particles follow them.
        const uint64_t k = i - first;
        // Burst particles are not spread: they share the batch's birth time.
        u[i - block] = k < rateCount ? std::clamp(state.emission.interval * (state.emission.accumulator + float(k)), 0.0f, 1.0f) : 0.0f;
        a[i - block] = stepLength * u[i - block];
    }
    // The modules run before the integration below, which reads the velocities they leave, and
    // each lane gets its own lived time instead of the whole step.
    UpdateModules(job, storage, block, to, a, false);
    const Vector3f& ev = state.emitterVelocity;
    const bool angular = storage.HasAngularVelocity();
    for (size_t i = block; i < to; ++i)
    {
        const float ai = a[i - block];
        storage.age[i] += ai * 100.0f * storage.invStartLifetime[i];
        // New particles are placed with the emitter's transform as it is at the end of the update,
        // so they are shifted back along its path to where it was at their birth. With velocity
        // 10, a step of 0.02, three steps left and u 0.5, the shift is 10 * 0.02 * 3.5 = 0.7. For
        // systems not in world space the emitter velocity is set to zero, and the shift vanishes.
        for (int axis = 0; axis < 3; ++axis)
            storage.position[axis][i] += (storage.velocity[axis][i] + storage.animatedVelocity[axis][i]) * ai - ev[axis] * stepLength * (stepsLeft + u[i - block]);
        if (angular)
        {
            storage.rotation[2][i] += storage.angularVelocity[2][i] * ai;
            if (storage.Has3DRotation())
                for (int axis = 0; axis < 2; ++axis)
                    storage.rotation[axis][i] += storage.angularVelocity[axis][i] * ai;
        }
    }
    // Last, so that sub-emitters fire from the moved positions, with the time each particle has
    // really lived.
    if (job.modules->sub.enabled)
        job.modules->sub.Update(job, storage, block, to, a);
}

void RecordDeferredEmission(ParticleUpdateJob& job, uint64_t rateCount, uint64_t total, float emissionTime, float stepLength)
{
    // Deferred emission stores a description of the births instead of particles; DeferredEmission
    // turns it into particles at the end of the update. StepLoop ages the batches before it
    // records a new one, so a batch starts at age 0 and isn't aged by the step that made it.
    ParticleSystemRuntimeState& state = *job.state;
    int64_t recorded = 0;
    for (const DeferredEmissionBatch& batch : state.deferredEmissions)
        recorded += batch.count;
    const int64_t limit = job.modules->initial.maxNumParticles;
    // The maximum applies to the sum over all recorded batches. With a limit of 100, 95 recorded
    // and 10 more wanted, min(100, 105) - 95 leaves 5; once the limit is reached the result is
    // zero or less and nothing is recorded.
    const int64_t allowed = std::min<int64_t>(limit, recorded + int64_t(total)) - recorded;
    if (allowed <= 0)
        return;
    DeferredEmissionBatch batch;
    batch.time = emissionTime;
    batch.age = 0.0f;
    batch.accumulator = state.emission.accumulator;
    // The seconds between two neighbouring rate particles. MoveDeferredParticles multiplies it by
    // accumulator plus place, the same spacing SpreadBlock uses within a step.
    batch.spacing = state.emission.interval * stepLength;
    batch.count = int32_t(allowed);
    batch.rateCount = int64_t(rateCount);
    state.deferredEmissions.push_back(batch);
}

// Stop(StopEmitting) from inside the step (no completion to wait for, the job's own time).
void StopEmittingInStep(ParticleUpdateJob& job)
{
    // While particles are left, emission ends but the play state stays, and they live on. StepLoop
    // calls this again on each step that finds a non-looping system at its end, so the full stop
    // follows once the storage is empty.
    ParticleSystemRuntimeState& state = *job.state;
    state.needsRestart = true;
    state.stopEmitting = true;
    state.stopTime = job.now;
    if (job.storage->GetCount() != 0)
        return;
    job.storage->Clear();
    state.deferredEmissions.clear();
    state.cullTime = 0.0;
    state.stopTime = 0.0;
    state.playState = kParticleStopped;
    if (job.modules->lights.enabled)
        job.modules->lights.ReturnNodes();
}

void Widen(Vector3f& lo, Vector3f& hi, const Vector3f& p)
{
    // Both corners must already hold a point of the box, since they are compared with p before
    // being replaced.
    for (int axis = 0; axis < 3; ++axis)
    {
        lo[axis] = std::min(lo[axis], p[axis]);
        hi[axis] = std::max(hi[axis], p[axis]);
    }
}

float MaxOfCurves(const MinMaxCurve& a, const MinMaxCurve& b, const MinMaxCurve& c, bool all)
{
    // When the axes aren't separate, the first curve stands for all three and the others are left
    // out, as their values have no effect then.
    const float x = a.FindValueRange().second;
    if (!all)
        return x;
    return std::max({ x, b.FindValueRange().second, c.FindValueRange().second });
}
} // namespace particleupdate_detail

void FireSubEmitter(ParticleUpdateJob& job, ParticleStorage& storage, int32_t kind, int32_t entryIndex, size_t particle, float time, float length,
                    float cycle, EmissionState& emission)
{
    particleupdate_detail::TriggerSubEmitter(job, storage, kind, entryIndex, particle, time, length, cycle, emission);
}

using namespace particleupdate_detail;

// ---- Sub-steps and the step loop -------------------------------------------------------------

float ParticleSubStepLength(float scaledTime, float maximumStep)
{
    // The time is cut into equal steps instead of full ones and a short rest: 0.05 with a maximum
    // of 0.02 gives ceil(2.5) = 3 steps of about 0.0167. A maximum of zero, below zero or NaN
    // means no cutting.
    if (!(maximumStep > 0.0f) || scaledTime <= maximumStep)
        return scaledTime;
    return scaledTime / std::ceil(scaledTime / maximumStep);
}

void ConsumeStartDelay(float& delay, float& dt)
{
    // The delay eats into the step, and dt keeps what is left for emitting. A delay of 0.05 and a
    // step of 0.02 leave 0.03 and no time; a delay of 0.01 leaves no delay and 0.01 of the step.
    if (delay > 0.0f)
    {
        delay -= dt;
        dt = delay > -0.0f ? 0.0f : -delay;
    }
    // An exact zero matters: StepLoop compares the delay with 0.0f and doesn't advance the
    // playback time for any other value.
    if (delay < 0.0f)
        delay = 0.0f;
}

int UpdateParticleSystemStep(ParticleUpdateJob& job, uint32_t flags, int32_t rays, float dt)
{
    // The order is fixed: emitter velocity and optional arrays first, because emission and
    // simulation read them, then the distance emission, the step loop, the deferred rebuild and
    // the bounds. The job is freed at the end, so the caller can't use it for another update as it
    // stands. The result is the number of steps run.
    ParticleSystem& system = *job.system;
    ParticleSystemSettings& settings = *job.settings;
    ParticleSystemRuntimeState& state = *job.state;
    ParticleStorage& storage = *job.storage;
    ParticleModuleSet& m = *job.modules;
    int steps = 0;

    if (m.sub.enabled && job.birthCount > 0)
        storage.SetEmitAccumulatorCount(std::min(job.birthCount, 2));
    // Rounded up to a multiple of four: 5 rays become 8, and 0 stays 0.
    state.rayBudget = (rays + 3) & ~3;
    if (state.firstUpdate)
    {
        // Without this the first velocity would be measured from a stale position, and the
        // particles would inherit the jump. The start delay is drawn just for a system that begins
        // at time zero, not for one that already has playback or cull time behind it.
        state.previousPosition = state.emitterPosition;
        if (state.playbackTime == 0.0f && state.cullTime == 0.0)
            state.startDelayLeft = settings.startDelay.Evaluate(0.0f, FirstDraw(settings.randomSeed));
        state.firstUpdate = false;
    }
    // Guards the divisions by dt below. When the update is too short or the system isn't playing,
    // the last emitter velocity stays in place.
    if (dt > 0.0001f && state.playState == kParticlePlaying)
    {
        if (settings.SimulatesInWorldSpace())
        {
            // Rearranged, this is the emitter's displacement minus the body's displacement, over
            // dt, plus the body's own velocity. An emitter that moves exactly with its body thus
            // gets the rigidbody velocity alone, and just its movement relative to the body is
            // measured from positions.
            if (state.hasRigidbody)
                state.emitterVelocity = ((state.rigidbodyPreviousPosition - state.previousPosition) - (state.rigidbodyPosition - state.emitterPosition)) / dt +
                                        state.rigidbodyVelocity;
            else
                state.emitterVelocity = (state.emitterPosition - state.previousPosition) / dt;
        }
        else
            state.emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    }
    storage.collisionEvents.clear();
    // Before any emission or simulation, since those ask the storage which arrays it has and skip
    // work for the missing ones.
    EnsureOptionalArrays(system, job.renderer);
    if (m.collision.enabled)
        m.collision.TransformPlanes(job);

    // A negative speed counts as zero, so simulated time can stand still but not run backwards.
    const float scaledTime = std::max(settings.simulationSpeed, 0.0f) * dt;
    float step;
    if ((flags & kParticleUpdateFixedStep) != 0)
        step = job.worldPlaying ? job.fixedDeltaTime : 0.02f;
    else
        step = ParticleSubStepLength(scaledTime, job.maximumParticleDeltaTime);
    // A step of zero would keep StepLoop running for ever, because its pending time would never
    // shrink. The bounds are skipped as well in that case.
    if (step >= 0.00001f)
    {
        if (state.playState == kParticlePlaying)
        {
            // Time that didn't fill a step carries over. With a fixed step of 0.02, an update of
            // 0.05 runs two steps and leaves 0.01 for the next one.
            state.accumulatedTime += scaledTime;
            // Emission over distance happens once for the whole update, not per step: n is passed
            // as both the rate count and the total, so every particle is spread over the full
            // scaled time, with no steps left to shift back by.
            if (!state.stopEmitting && m.emission.enabled && m.emission.rateOverDistance.GetScalar() > 0.0f)
            {
                float t1 = state.accumulatedTime + state.playbackTime;
                // The end of the window within the cycle: 5.3 s in a looping system of 5 s becomes
                // 0.3, while a non-looping one stays at 5.
                t1 = settings.looping ? std::fmod(t1, settings.lengthInSec) : std::min(t1, settings.lengthInSec);
                const uint64_t n = m.emission.CountOverDistance(state.emission, state.emitterVelocity, t1, scaledTime, settings.lengthInSec);
                EmitParticleBatch(job, storage, n, n, t1, scaledTime, 0.0f);
            }
            steps = StepLoop(job, storage, step, flags);
            if ((flags & kParticleUpdateDeferredEmission) != 0)
                DeferredEmission(job, storage);
        }
        // Outside the play state test, so a system that isn't playing still gets bounds that
        // follow its settings and transform.
        ComputeBounds(system, storage, state, job.renderer);
    }

    // The end of the update, whether anything moved or not.
    for (int i = 0; i < job.subEmitterTotal; ++i)
        job.subEmitters[i].child->GetModules().shape.ReleaseMeshSource();
    // The children's shapes are released above along with this one, because sub-emitters place
    // particles through them during the steps.
    m.shape.ReleaseMeshSource();
    if (m.trail.enabled)
        m.trail.CountVertices(storage);
    // After the last read of the job's sub-emitter list.
    job.Free();
    return steps;
}

int StepLoop(ParticleUpdateJob& job, ParticleStorage& storage, float h, uint32_t flags)
{
    // Each round advances the clock, moves the existing particles and then emits. Emitting last
    // keeps new particles out of this round's simulation: SpreadBlock has already moved them
    // through the part of the step they lived.
    const ParticleSystemSettings& settings = *job.settings;
    ParticleSystemRuntimeState& state = *job.state;
    ParticleModuleSet& m = *job.modules;
    const bool deferred = (flags & kParticleUpdateDeferredEmission) != 0;
    // The start delay runs down only while the cycle has not begun.
    const bool cycleNotStarted = state.playbackTime == 0.0f;
    float accumulated = state.accumulatedTime;
    // Carried from round to round, so a long step outlasts its threshold. With 12 s pending, a
    // small h and a cycle of at least 1 s, the steps stay at 1 s down to 5 s pending, since 1 is
    // already above 0.2; after that h applies again. With 8 s pending at the start, the steps are
    // 0.2 s.
    float s = h;
    int steps = 0;
    while (accumulated >= s)
    {
        // Catch-up: long pending times go in steps of up to 1 s (beyond 10 s) or 0.2 s (beyond 5 s).
        if (accumulated > 10.0f)
            s = s > 1.0f ? s : std::min(settings.lengthInSec, 1.0f);
        else if (accumulated > 5.0f)
            s = s > 0.2f ? s : std::min(settings.lengthInSec, 0.2f);
        else
            s = h;
        // The playback time before and after the step bounds the window in which CountOverTime
        // counts births. While the start delay runs the clock stands still, and both ends are
        // equal.
        const float t0 = state.playbackTime;
        if (state.startDelayLeft == 0.0f)
            state.UpdateTime(settings, s);
        const float t1 = state.playbackTime;
        // Before the emission test below, so the flag it sets already keeps this same step from
        // emitting.
        if (t1 >= settings.lengthInSec && !settings.looping)
            StopEmittingInStep(job);
        // What is left after this step, for particles handed to sub-emitters meanwhile.
        state.accumulatedTime = accumulated - s;
        if (deferred)
            for (DeferredEmissionBatch& batch : state.deferredEmissions)
                batch.age += s;
        else
            SimulateParticles(job, storage, 0, s);
        if (!state.stopEmitting)
        {
            // The part of the step that may emit; the start delay can shorten it, down to nothing.
            float e = s;
            if (cycleNotStarted)
                ConsumeStartDelay(state.startDelayLeft, e);
            if (e > 0.0f && m.emission.enabled)
            {
                uint64_t rateCount = 0;
                // The last argument of the emission below is the number of whole steps after this
                // one, which tells how far back along the emitter's path the births lie: 0.06
                // pending with a step of 0.02 gives 2.
                const uint64_t total = m.emission.CountOverTime(state.emission, rateCount, t0, t1, settings.lengthInSec);
                if (deferred)
                    RecordDeferredEmission(job, rateCount, total, t1, e);
                else
                    EmitParticleBatch(job, storage, rateCount, total, t1, e, std::max(accumulated / s - 1.0f, 0.0f));
            }
        }
        accumulated -= s;
        state.accumulatedTime = accumulated;
        ++steps;
        // The external forces look their influences up by the bounds.
        if (!deferred && accumulated >= s && m.externalForces.enabled)
            ComputeBounds(*job.system, storage, state, job.renderer);
    }
    state.accumulatedTime = accumulated;
    return steps;
}

// ---- Emission ----------------------------------------------------------------------------------

size_t EmitParticleBatch(ParticleUpdateJob& job, ParticleStorage& storage, uint64_t rateCount, uint64_t total, float emissionTime, float stepLength,
                         float stepsLeft)
{
    // Returns how many of the new particles survive, which may be fewer than total: the maximum
    // can cut the batch, and a very short life can end within the birth step itself.
    size_t before = 0, first = 0;
    if (!MakeRoom(storage, job.modules->initial.maxNumParticles, total, before, first))
        return 0;
    ParticleSystemRuntimeState& state = *job.state;
    InitializeNewParticles(job, storage, first, total, PlacementMatrix(*job.settings, state), emissionTime, state.emitterVelocity, state.emission, false, true);
    const size_t end = first + total;
    for (size_t block = first; block < end; block += 4)
        SpreadBlock(job, storage, block, end, first, rateCount, stepLength, stepsLeft);
    // Killing comes before compacting, while the new particles still form one run from first; the
    // dead are replaced from the end of that same run, and older particles stay out of it.
    KillDeadParticles(job, storage, first);
    Compact(storage, before, first);
    return storage.GetCount() - before;
}

// ---- Simulation and killing --------------------------------------------------------------------

void SimulateParticles(ParticleUpdateJob& job, ParticleStorage& storage, size_t first, float step)
{
    // Works on the particles from first to the end. EmitWithParams uses this to bring new
    // particles up to date without moving the child's older ones a second time.
    ParticleModuleSet& m = *job.modules;
    const float dt[4] = { step, step, step, step };
    UpdateModules(job, storage, first, storage.GetCount(), dt, true);

    // Ageing and integration over whole blocks (the padding past the count is scratch).
    const size_t end = storage.GetPaddedCount();
    float* __restrict age = storage.age.data();
    const float* __restrict inverseLifetime = storage.invStartLifetime.data();
    const float ageStep = step * 100.0f;
    // Gathered without a branch inside the loop, so the kill pass and its lookups are skipped in
    // steps where nothing died.
    uint32_t anyDead = 0;
    for (size_t i = first; i < end; ++i)
    {
        // The cap matters for dead particles that stay for their trails: they go through this line
        // on each step and would otherwise age without end.
        const float a = std::min(age[i] + ageStep * inverseLifetime[i], kAgeCap);
        age[i] = a;
        anyDead |= a > kDeadAge ? 1u : 0u;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        float* __restrict p = storage.position[axis].data();
        const float* __restrict v = storage.velocity[axis].data();
        const float* __restrict a = storage.animatedVelocity[axis].data();
        for (size_t i = first; i < end; ++i)
            p[i] += (v[i] + a[i]) * step;
    }
    // The padding past the count holds copies of the last particle: a dead one there is one
    // of the particles too.
    if (anyDead != 0)
    {
        // A dead particle that stays for its trail gives up the velocity it would carry into the
        // next step.
        const bool trailsOutliveParticles = m.trail.enabled && !m.trail.dieWithParticles;
        if (trailsOutliveParticles)
            for (size_t i = first; i < storage.GetCount(); ++i)
                if (age[i] > kDeadAge)
                    for (int axis = 0; axis < 3; ++axis)
                        storage.velocity[axis][i] = storage.animatedVelocity[axis][i] = 0.0f;
        KillDeadParticles(job, storage, first);
    }

    if (storage.HasAngularVelocity())
    {
        // Read again, because killing may have shrunk the storage. Without 3D rotation just the z
        // axis is integrated.
        const size_t count = storage.GetCount();
        for (int axis = storage.Has3DRotation() ? 0 : 2; axis < 3; ++axis)
        {
            float* __restrict r = storage.rotation[axis].data();
            const float* __restrict w = storage.angularVelocity[axis].data();
            for (size_t i = first; i < count; ++i)
                r[i] += w[i] * step;
        }
    }

    // From here on the particles have moved and the dead ones are out, apart from those kept for
    // their trails. Each stage takes the storage as the stage before left it.
    if (m.sub.enabled)
        m.sub.Update(job, storage, first, storage.GetCount(), dt);
    if (m.collision.enabled)
        m.collision.Update(job, storage, first, step);
    if (m.trigger.enabled)
        m.trigger.Update(job, storage, first, step);
    if (m.lights.enabled)
        m.lights.Update(job, storage, first, step);
    if (m.trail.enabled)
        m.trail.Update(job, storage, first, step);
    else if (storage.HasTrails())
        storage.ResetTrails();
}

namespace particleupdate_detail
{
// One dead particle: each death sub-emitter fires from it, then the last particle takes its
// place (every present attribute with it) and the count drops by one.
void KillParticle(ParticleUpdateJob& job, ParticleStorage& storage, size_t index, size_t& count)
{
    // The sub-emitters must fire before the copy below, which overwrites the dead particle's
    // position, velocity and colour.
    for (int d = 0; d < job.deathCount; ++d)
    {
        // A state of its own, seeded from the parent's generator, so the draws for the child don't
        // advance the parent's sequence.
        EmissionState emission;
        emission.Reset(job.state->emission.random.x);
        TriggerSubEmitter(job, storage, kSubEmitterDeath, job.birthCount + job.collisionCount + d, index, 0.0001f, 0.0001f, 1.0f, emission);
    }
    // Just the caller's count shrinks here; the storage is resized after the whole pass. If the
    // dead particle is the last one, there is nothing to copy.
    --count;
    if (index != count)
        storage.CopyParticle(count, index);
}
} // namespace particleupdate_detail

void KillDeadParticles(ParticleUpdateJob& job, ParticleStorage& storage, size_t first, size_t* newCount)
{
    // With particles 1 and 5 dead out of 6, killing 1 moves 5 into its place. The block is scanned
    // again, finds the dead one there and replaces it with 4, and the count ends at 4.
    const ParticleModuleSet& m = *job.modules;
    // A dead particle whose trail still has points stays until the trail is empty.
    const bool keepTrails = m.trail.enabled && !m.trail.dieWithParticles && storage.HasTrails();
    size_t count = storage.GetCount();
    const float* age = storage.age.data();
    // Steps back to the start of the block that holds first; lanes below first are passed over in
    // the loop.
    size_t block = first & ~size_t(3);
    while (block < count)
    {
        bool killed = false;
        for (int lane = 3; lane >= 0; --lane)
        {
            const size_t i = block + size_t(lane);
            // The negated test also leaves a particle with a NaN age alone.
            if (i < first || i >= count || !(age[i] > kDeadAge))
                continue;
            // The third index row holds the number of points in the particle's trail.
            if (keepTrails && storage.trails.index[2][i] > 0)
                continue;
            KillParticle(job, storage, i, count);
            if (newCount != nullptr)
                --*newCount;
            killed = true;
        }
        // A particle moved in may be dead too.
        if (!killed)
            block += 4;
    }
    // Once at the end, so the age pointer taken above stays good throughout the pass.
    if (count != storage.GetCount())
        storage.Resize(count);
}

// ---- Bounds ------------------------------------------------------------------------------------

void ComputeBounds(ParticleSystem& system, ParticleStorage& storage, ParticleSystemRuntimeState& state, const ParticleRendererSettings& renderer)
{
    const ParticleSystemSettings& settings = system.GetSettings();
    const ParticleModuleSet& m = system.GetModules();
    // The loops below read four positions at a time, so the last block must be filled with real
    // values. Zeros there would pull the box towards the origin.
    storage.PadToBlock();
    Vector3f lo, hi;
    const size_t count = storage.GetCount();
    // Two ways to get the box: from the particles as they are, or from the curves alone when the
    // system can be computed procedurally and no full simulation is asked for. The size margin at
    // the end applies to both.
    if (!state.supportsProcedural || state.needsFullSimulation)
    {
        if (count > 0)
        {
            // Four lanes over whole blocks (the padding repeats the last particle).
            const size_t padded = storage.GetPaddedCount();
            for (int axis = 0; axis < 3; ++axis)
            {
                const float* p = storage.position[axis].data();
                float low[4] = { p[0], p[1], p[2], p[3] }, high[4] = { p[0], p[1], p[2], p[3] };
                for (size_t i = 4; i < padded; i += 4)
                    for (int lane = 0; lane < 4; ++lane)
                    {
                        low[lane] = p[i + lane] < low[lane] ? p[i + lane] : low[lane];
                        high[lane] = p[i + lane] > high[lane] ? p[i + lane] : high[lane];
                    }
                lo[axis] = std::min(std::min(low[0], low[1]), std::min(low[2], low[3]));
                hi[axis] = std::max(std::max(high[0], high[1]), std::max(high[2], high[3]));
            }
            if (renderer.present && renderer.renderMode == ParticleRenderMode::Stretch)
                for (size_t i = 0; i < count; ++i)
                {
                    // A stretched particle reaches back against its velocity. Its length is speed
                    // times velocityScale plus size times lengthScale: with speed 4, scales 0.5
                    // and 2 and size 1 that is 4 * (0.5 + 2 * 0.25) = 4. Near zero speed the
                    // inverse is set to 0 to avoid dividing by it.
                    const Vector3f v(storage.velocity[0][i] + storage.animatedVelocity[0][i], storage.velocity[1][i] + storage.animatedVelocity[1][i],
                                     storage.velocity[2][i] + storage.animatedVelocity[2][i]);
                    const float lengthSq = Dot(v, v);
                    const float inverse = lengthSq > 0.00001f ? 1.0f / std::sqrt(lengthSq) : 0.0f;
                    const Vector3f p(storage.position[0][i], storage.position[1][i], storage.position[2][i]);
                    Widen(lo, hi, p - v * (renderer.velocityScale + storage.size[0][i] * renderer.lengthScale * inverse));
                }
            // Trails reach back to their oldest point (world-space points of a local system are
            // taken back into simulation space).
            if (m.trail.enabled && storage.HasTrails())
            {
                // Particle positions of a local system are in its own space, so trail points kept
                // in world space need the inverse matrix before they can widen the same box.
                const bool worldPoints = m.trail.worldSpace && !settings.SimulatesInWorldSpace();
                const ParticleTrailData& trails = storage.trails;
                for (size_t i = 0; i < count; ++i)
                    if (trails.index[2][i] > 0)
                    {
                        const Vector3f point = trails.points[trails.Slot(i, trails.index[1][i])];
                        Widen(lo, hi, worldPoints ? state.inverseEmitterMatrix.MultiplyPoint3(point) : point);
                    }
            }
        }
        else
            lo = hi = settings.SimulatesInWorldSpace() ? state.emitterPosition : Vector3f(0.0f, 0.0f, 0.0f);
    }
    else
    {
        // Where particles can be, from the curves alone.
        const float lifetime = m.initial.startLifetime.FindValueRange().second;
        const FloatRange speed = m.initial.startSpeed.FindValueRange();
        // Start speed carries particles along z for at most the longest lifetime. Zero is included
        // because they begin at the origin, and both ends are compared because speeds may be
        // negative: speeds of -1 to 3 over 2 s give -2 to 6.
        const float z0 = speed.first * lifetime, z1 = speed.second * lifetime;
        lo = Vector3f(0.0f, 0.0f, std::min({ 0.0f, z0, z1 }));
        hi = Vector3f(0.0f, 0.0f, std::max({ 0.0f, z0, z1 }));
        if (m.shape.enabled)
        {
            const float travel[2] = { z0, z1 };
            m.shape.ComputeBounds(lo, hi, state.shapeScale, travel);
        }
        // The fall after a full lifetime, half of g times t squared, pushes out just the side it
        // points to. With -10 on y and 2 s, the lower y corner drops by 20.
        const Vector3f fall = ScaledGravity(settings, state, m) * (0.5f * lifetime * lifetime);
        for (int axis = 0; axis < 3; ++axis)
            (fall[axis] > 0.0f ? hi[axis] : lo[axis]) += fall[axis];
        // Can widen the box but not shrink it: a smallest displacement above zero leaves the lower
        // corner where it is, since some particles have just been born and haven't moved yet.
        const auto displace = [&](const Vector3f& dMin, const Vector3f& dMax) {
            for (int axis = 0; axis < 3; ++axis)
            {
                lo[axis] = std::min(lo[axis], lo[axis] + dMin[axis]);
                hi[axis] = std::max(hi[axis], hi[axis] + dMax[axis]);
            }
        };
        // The box is in the system's own space: a world-space vector is taken back into it.
        Vector3f dMin, dMax;
        if (m.velocity.enabled)
        {
            m.velocity.GetDisplacementBounds(state.inverseEmitterMatrix, lifetime, dMin, dMax);
            displace(dMin, dMax);
        }
        if (m.force.enabled)
        {
            m.force.GetDisplacementBounds(state.inverseEmitterMatrix, lifetime, dMin, dMax);
            displace(dMin, dMax);
        }
        if (renderer.present && renderer.renderMode == ParticleRenderMode::Stretch)
        {
            // No single particle's direction is known here, so the longest stretch is added on all
            // sides. The absolute value keeps a negative length scale from shrinking the box.
            const float maxSpeed = speed.second;
            const float maxSize = (m.initial.size3D ? m.initial.startSizeY : m.initial.startSize).FindValueRange().second;
            float grow = maxSpeed * renderer.velocityScale;
            if (maxSpeed > 0.00001f)
                grow += std::fabs(renderer.lengthScale) * maxSize;
            lo -= Vector3f(grow, grow, grow);
            hi += Vector3f(grow, grow, grow);
        }
    }

    // Room for the particles' own size.
    const bool sizes3D = storage.Has3DSize();
    // The largest start size, multiplied by the largest factors of the size modules, since these
    // act on top of each other.
    float margin = 0.71f * MaxOfCurves(m.initial.startSize, m.initial.startSizeY, m.initial.startSizeZ, sizes3D);
    if (m.size.enabled)
        margin *= MaxOfCurves(m.size.curve, m.size.y, m.size.z, sizes3D);
    if (m.sizeBySpeed.enabled)
        margin *= MaxOfCurves(m.sizeBySpeed.curve, m.sizeBySpeed.y, m.sizeBySpeed.z, sizes3D);
    // After the size factors, so this recorded size is a floor that they don't scale; the lights,
    // the mesh and the emitter scale below still do.
    margin = std::max(margin, state.largestEmittedSize);
    // The lower limit of 1 means lights can enlarge the margin but not reduce it.
    if (m.lights.enabled)
        margin *= std::max(m.lights.GetLightRange() * m.lights.rangeCurve.GetScalar(), 1.0f);
    // An extent of zero is left out, as it would wipe out the margin.
    if (renderer.present && renderer.renderMode == ParticleRenderMode::Mesh && renderer.meshExtent != 0.0f)
        margin *= renderer.meshExtent;
    if (settings.SimulatesInWorldSpace())
        margin *= std::max({ state.emitterScale.x, state.emitterScale.y, state.emitterScale.z });
    // Added after all the factors, because the pivot is an offset of its own. The largest
    // component serves every axis.
    if (renderer.present)
        margin += std::max({ std::fabs(renderer.pivot.x), std::fabs(renderer.pivot.y), std::fabs(renderer.pivot.z) });
    state.boundsMin = lo - Vector3f(margin, margin, margin);
    state.boundsMax = hi + Vector3f(margin, margin, margin);
}

// ---- Batch rebuilds ----------------------------------------------------------------------------

void DeferredEmission(ParticleUpdateJob& job, ParticleStorage& storage)
{
    ParticleSystemSettings& settings = *job.settings;
    ParticleSystemRuntimeState& state = *job.state;
    ParticleModuleSet& m = *job.modules;
    int64_t total = 0;
    for (const DeferredEmissionBatch& batch : state.deferredEmissions)
        total += batch.count;
    // The particles are rebuilt from the batches on each update, so nothing of the earlier
    // contents is kept.
    storage.Resize(0);
    storage.Reserve(size_t(total));
    const Matrix4x4f placement = settings.SimulatesInWorldSpace() ? state.simulationMatrix : Matrix4x4f::identity;
    // Reset to the same seed on each rebuild, so the shape draws the same sequence every time and
    // particles don't jump between updates.
    EmissionState shapeEmission;
    shapeEmission.Reset(settings.randomSeed);
    // Each batch's particles, appended one batch after another and placed by the shape as one
    // batch of births (an even spread covers each batch alone); batches that give none go.
    // The storage ends at the batch's last particle while the shape places it, so the shape
    // never reads the next batch's slots; the next batch's start values grow it again.
    dynamic_array<size_t> ends(kMemTempAlloc);
    size_t created = 0;
    // No increment in the loop head: erasing a batch brings the next one to index b. As ends grows
    // just for batches that stay, ends[b] matches deferredEmissions[b], which
    // MoveDeferredParticles relies on.
    for (size_t b = 0; b < state.deferredEmissions.size();)
    {
        const size_t start = created;
        // Moves created forward by the particles it made, so start to created is this batch's
        // range.
        m.initial.StartBatch(settings, storage, placement, state.emitterVelocity, state.deferredEmissions[b], created);
        if (created == start)
        {
            state.deferredEmissions.erase(state.deferredEmissions.begin() + b);
            continue;
        }
        storage.Resize(created);
        if (m.shape.enabled)
            m.shape.PlaceNewParticles(settings, state, storage, shapeEmission, placement, start, true, created - start);
        ends.push_back(created);
        ++b;
    }
    storage.Resize(created);
    if (m.lights.enabled)
        m.lights.SelectNewParticles(storage, 0, created);
    // Has to come before the killing, which fills holes with particles from the end and so breaks
    // up the batch ranges.
    MoveDeferredParticles(job, storage, ends.data());
    KillDeadParticles(job, storage, 0);
    if (m.rotation.enabled)
        m.rotation.UpdateClosedForm(job, storage);
    if (m.velocity.enabled)
        m.velocity.UpdateClosedForm(job, storage);
    if (m.force.enabled)
        m.force.UpdateClosedForm(job, storage);
}

void MoveDeferredParticles(ParticleUpdateJob& job, ParticleStorage& storage, const size_t* batchEnds)
{
    // Takes each particle straight from birth to its present age with the equations of constant
    // acceleration, instead of step by step. On entry velocity holds the start direction; on
    // return it holds the real velocity.
    const ParticleSystemSettings& settings = *job.settings;
    const ParticleSystemRuntimeState& state = *job.state;
    const ParticleModuleSet& m = *job.modules;
    const Vector3f g = ScaledGravity(settings, state, m);
    size_t i = 0;
    for (size_t b = 0; b < state.deferredEmissions.size(); ++b)
    {
        const DeferredEmissionBatch& batch = state.deferredEmissions[b];
        const float t = NormalisedTime(batch.time, settings);
        // By its place in its batch: the storage index would slip across batches.
        for (size_t j = 0; i < batchEnds[b]; ++i, ++j)
        {
            // A rate particle is older than its batch by its share of the birth step: batch age
            // 0.5, accumulator 0.5, spacing 0.01 and place 2 give 0.5 + 2.5 * 0.01 = 0.525. Burst
            // particles have the batch's age.
            const float age = batch.age + (int64_t(j) < batch.rateCount ? (batch.accumulator + float(j)) * batch.spacing : 0.0f);
            const float speed = m.initial.startSpeed.Evaluate(t, ParticleRandom01(storage.randomSeed[i], kParticleRandomStartSpeed));
            for (int axis = 0; axis < 3; ++axis)
            {
                // Read before the velocity is overwritten two lines down. With g -10, speed 5,
                // direction 1 and age 1, the position changes by -5 + 5 = 0 and the velocity
                // becomes -5.
                const float direction = storage.velocity[axis][i];
                storage.position[axis][i] += 0.5f * g[axis] * age * age + speed * direction * age;
                storage.velocity[axis][i] = g[axis] * age + speed * direction;
            }
        }
    }
}

// ---- Sub-emitters ------------------------------------------------------------------------------

void EmitWithParams(const ParticleUpdateJob& parent, ParticleSystem& child, SubEmitterEmitParams& params)
{
    // Emits into the child's storage on behalf of a parent particle, then simulates the new
    // particles through the parent's pending time.
    ParticleSystemSettings& settings = child.GetSettings();
    ParticleSystemRuntimeState& state = child.GetState();
    ParticleModuleSet& m = child.GetModules();
    const float timeLeft = params.parentTimeLeft;
    // Particles whose life is no longer than the pending time would be dead by the end of the
    // catch-up, so none are made.
    if (params.count == 0 || timeLeft >= m.initial.startLifetime.GetScalar())
        return;

    // The particles leave along the parent particle's velocity, turned by the child's emitter.
    Matrix3x3f rotation;
    const float speedSq = Dot(params.velocity, params.velocity);
    // The threshold is squared because it is compared with a squared speed. Below it the velocity
    // has no usable direction, and normalising it would divide by almost zero.
    if (speedSq > 0.00001f * 0.00001f)
        FromToRotation(Vector3f(0.0f, 0.0f, 1.0f), params.velocity / std::sqrt(speedSq), rotation);
    else
        rotation.SetIdentity();
    rotation *= state.emitterRotation;
    Matrix4x4f placement(rotation);
    placement.Get(0, 3) = params.position.x;
    placement.Get(1, 3) = params.position.y;
    placement.Get(2, 3) = params.position.z;
    Vector3f velocity = params.velocity;
    // Up to here all is in world space; a child that simulates elsewhere needs the placement and
    // the inherited velocity in its emitter's space.
    if (!settings.SimulatesInWorldSpace())
    {
        placement = state.inverseEmitterMatrix * placement;
        velocity = state.inverseEmitterMatrix.MultiplyVector3(velocity);
    }
    placement.ScaleColumns(state.emitterScale);

    // The same step sizes as in StepLoop, but chosen once from the whole pending time instead of
    // on every round.
    float step = parent.worldPlaying ? parent.fixedDeltaTime : 0.02f;
    if (timeLeft > 10.0f)
        step = step > 1.0f ? step : std::min(settings.lengthInSec, 1.0f);
    else if (timeLeft > 5.0f)
        step = step > 0.2f ? step : std::min(settings.lengthInSec, 0.2f);

    ParticleUpdateJob job;
    job.InitForChild(parent, child);
    ParticleStorage& storage = child.GetStorage();
    uint64_t total = params.count;
    size_t before = 0, first = 0;
    if (!MakeRoom(storage, m.initial.maxNumParticles, total, before, first))
        return;
    // Set around the initialisation alone and cleared right after it, so the child's own later
    // emissions don't take on this parent's colour, size and rotation. The early return for lack
    // of room comes before it and leaves nothing set.
    m.initial.SetInheritedParameters(params.color, params.size, params.rotation, params.axisOfRotation);
    const float time = settings.looping ? std::fmod(params.emissionTime, settings.lengthInSec) : params.emissionTime;
    // An axis handed down from the parent stays; the shape gives one only in its absence.
    const bool computeAxis = SqrMagnitude(params.axisOfRotation) < 0.00001f;
    InitializeNewParticles(job, storage, first, total, placement, time, velocity, *params.emission, true, computeAxis);
    m.initial.ClearInheritedParameters();
    if (step > 0.0001f)
    {
        float left = timeLeft;
        // Whole steps are run, and the rest is dropped: 0.05 left with a step of 0.02 gives two
        // steps. The loop also ends once all the new particles have died.
        while (step <= left && storage.GetCount() > first)
        {
            SimulateParticles(job, storage, first, step);
            left -= step;
        }
    }
    Compact(storage, before, first);
}

// ---- Optional arrays ---------------------------------------------------------------------------

void EnsureOptionalArrays(ParticleSystem& system, const ParticleRendererSettings& renderer)
{
    // The arrays follow the current settings. The axis of rotation, angular velocity, light bits
    // and custom data are switched on here but not off; the others are set either way on each
    // call.
    ParticleStorage& storage = system.GetStorage();
    const ParticleModuleSet& m = system.GetModules();
    const ParticleSystemRuntimeState& state = system.GetState();
    if (renderer.present && renderer.renderMode == ParticleRenderMode::Mesh)
        storage.SetAxisOfRotation(true);
    // Any one source of per-axis rotation is enough, including a shape that aligns particles to
    // their direction. The keep flags in the state hold the 3D arrays even when no module asks for
    // them.
    const bool rotation3D = m.initial.rotation3D || (m.shape.enabled && m.shape.alignToDirection) || (m.rotation.enabled && m.rotation.separateAxes) ||
                            (m.rotationBySpeed.enabled && m.rotationBySpeed.separateAxes);
    const bool size3D = m.initial.size3D || (m.size.enabled && m.size.separateAxes) || (m.sizeBySpeed.enabled && m.sizeBySpeed.separateAxes);
    storage.Set3DRotation(rotation3D || state.keep3DRotation);
    storage.Set3DSize(size3D || state.keep3DSize);
    if (m.rotation.enabled || m.rotationBySpeed.enabled)
        storage.SetAngularVelocity(true);
    // Kept only while they are read: taken on and dropped with the setting, before every step.
    storage.SetEmitterVelocity(m.inheritVelocity.KeepsBirthVelocity());
    storage.SetTrails(m.trail.enabled);
    if (m.lights.enabled)
        storage.SetLightBits(true);
    // Just the streams with a mode other than 0 get an array.
    if (m.customData.enabled)
        for (int stream = 0; stream < CustomDataModule::kStreams; ++stream)
            if (m.customData.mode[stream] != 0)
                storage.SetCustomData(stream, true);
}
