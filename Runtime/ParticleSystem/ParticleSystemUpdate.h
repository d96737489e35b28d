// The emission and simulation step of one particle system: the frame time split into
// sub-steps, emission over time, distance and bursts with each batch spread across its step,
// the modules' updates in their fixed order, ageing, integration, killing and compaction, the
// bounds, the batch rebuild of a procedural prewarm, and the particles handed to sub-emitters
// at a parent particle's birth, collision or death. Runs in the system's update job (a worker
// thread) or on the calling thread for Simulate; it touches its own system's records and, for
// sub-emitters, their children's, whose jobs run after it.
#pragma once

#include <cstddef>
#include <cstdint>

class ParticleSystem;
class ParticleStorage;
struct ParticleSystemRuntimeState;
struct ParticleUpdateJob;
struct ParticleRendererSettings;
struct SubEmitterEntry;
struct SubEmitterEmitParams;
struct EmissionState;

enum ParticleUpdateFlags : uint32_t
{
    kParticleUpdateFixedStep = 1,        // sub-steps of the fixed timestep
    kParticleUpdateDeferredEmission = 2, // record emissions and rebuild the particles from them
};

// One update of the job's system over the frame time dt; returns the sub-steps it ran.
int UpdateParticleSystemStep(ParticleUpdateJob& job, uint32_t flags, int32_t rays, float dt);
// The sub-step of a frame's scaled time: the whole of it up to the maximum, else equal parts.
float ParticleSubStepLength(float scaledTime, float maximumStep);
// The sub-steps while the accumulated time lasts, with the emission over time; returns their
// count.
int StepLoop(ParticleUpdateJob& job, ParticleStorage& storage, float step, uint32_t flags);
// Emits one batch of total particles (rateCount of them from the rate, spread over the step of
// length stepLength ending at emissionTime); stepsLeft are the sub-steps still to run. Returns
// the particles added (at most maxNumParticles in all).
size_t EmitParticleBatch(ParticleUpdateJob& job, ParticleStorage& storage, uint64_t rateCount, uint64_t total, float emissionTime, float stepLength,
                         float stepsLeft);
// The modules' updates, then ageing, integration, killing and rotation, then the modules after
// integration, for the particles from first (a multiple of 4) on.
void SimulateParticles(ParticleUpdateJob& job, ParticleStorage& storage, size_t first, float step);
// The particles' (or, for a procedural system, the possible particles') box into the state.
void ComputeBounds(ParticleSystem& system, ParticleStorage& storage, ParticleSystemRuntimeState& state, const ParticleRendererSettings& renderer);
// Kills the particles from first on whose age is above 100, keeping the rest contiguous (the
// last particle takes a dead one's place); newCount, when given, drops with each kill.
void KillDeadParticles(ParticleUpdateJob& job, ParticleStorage& storage, size_t first, size_t* newCount = nullptr);
// Rebuilds the particles from the recorded emissions (a procedural prewarm).
void DeferredEmission(ParticleUpdateJob& job, ParticleStorage& storage);
// The rebuilt particles moved through their time since emission (gravity, start speed along the
// shape's direction): batch b of the state's recorded emissions holds the particles up to
// batchEnds[b], each aged by its place in its batch.
void MoveDeferredParticles(ParticleUpdateJob& job, ParticleStorage& storage, const size_t* batchEnds);
// Fires the sub-emitter entry entryIndex of the job (of the kind SubEmitterKind) from one parent
// particle, with its own emission state: the collision module's collision sub-emitters.
void FireSubEmitter(ParticleUpdateJob& job, ParticleStorage& storage, int32_t kind, int32_t entryIndex, size_t particle, float time, float length,
                    float cycle, EmissionState& emission);
// A sub-emitter's particles from one parent particle.
void EmitWithParams(const ParticleUpdateJob& parent, ParticleSystem& child, SubEmitterEmitParams& params);
// Switches the storage's optional attributes on and off for the enabled modules.
void EnsureOptionalArrays(ParticleSystem& system, const ParticleRendererSettings& renderer);
// ConsumeStartDelay: the delay runs down by dt; dt becomes what is left of it afterwards.
void ConsumeStartDelay(float& delay, float& dt);
