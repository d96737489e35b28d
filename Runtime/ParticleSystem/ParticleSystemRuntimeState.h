// ParticleSystemRuntimeState: what a particle system keeps between updates and does not store:
// play state and restart flags, the cycle time, the start delay left, the emission state, the
// emitter's transform state and velocity, the particles' bounds, and the emissions a batch
// prewarm recorded. Main thread, and the system's update job while it runs.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Random.h"

#include <cstdint>

struct ParticleSystemSettings;

enum ParticlePlayState : int32_t
{
    kParticleStopped = 0,
    kParticlePlaying = 1,
    kParticlePaused = 2,
};

// The emission's bookkeeping between steps.
struct EmissionState
{
    float interval;    // 1 / the particles the last rate count asked for (1 below 0.0001)
    float accumulator; // fractional particles carried to the next step
    Xorshift128 random; // rate curves and burst counts

    // Interval 0, accumulator 0, the generator seeded.
    void Reset(uint32_t seed)
    {
        interval = 0.0f;
        accumulator = 0.0f;
        random.Seed(seed);
    }
};

// One emission recorded by a batch prewarm, rebuilt into particles at the end of the update.
struct DeferredEmissionBatch
{
    float time;        // the playback time at the end of the step
    float age;         // seconds since the emission
    float accumulator; // the emission accumulator when recorded
    float spacing;     // emission interval * step length
    int32_t count;
    int64_t rateCount; // the rate-driven ones among them; the rest came from bursts
};

struct ParticleSystemRuntimeState
{
    float accumulatedTime;  // simulation time waiting to be stepped
    float startDelayLeft;
    ParticlePlayState playState;
    bool needsRestart;      // set at creation and by Stop: the next Play restarts the cycle
    bool stopEmitting;      // no new particles; live ones finish
    int32_t rayBudget;      // this frame's collision rays, a multiple of 4
    bool isSubEmitter;      // another active system lists it this frame
    bool supportsProcedural;
    bool needsFullSimulation; // forbids procedural culling and batch prewarm until the next restart
    bool transformChanged;  // a read changed the scaling mode: mark the transform after the update
    bool keep3DRotation;
    bool keep3DSize;
    bool culled;            // invisible and simulated lazily
    bool firstUpdate;       // set by Play: the previous emitter position is the current one
    double cullTime;
    double stopTime;
    int32_t loopCount;

    Matrix4x4f emitterMatrix;
    Matrix4x4f simulationMatrix; // where new particles are placed
    Matrix4x4f inverseEmitterMatrix;
    Matrix3x3f emitterRotation;
    Vector3f shapeScale;
    Vector3f emitterScale;
    Vector3f previousPosition;
    Vector3f emitterPosition;
    Vector3f emitterVelocity;

    // The velocity of a body that carries a world-space system.
    bool hasRigidbody;
    Vector3f rigidbodyPreviousPosition;
    Vector3f rigidbodyPosition;
    Vector3f rigidbodyVelocity;

    Vector3f boundsMin; // the particles' box; empty is (+inf) - (-inf)
    Vector3f boundsMax;
    float largestEmittedSize;
    float playbackTime; // within the cycle, 0 to lengthInSec

    dynamic_array<DeferredEmissionBatch> deferredEmissions;
    EmissionState emission;

    ParticleSystemRuntimeState();

    // The state is never stored: every back end's transfer (type tree, name-checked read, the
    // two streamed reads, streamed write, reference remap) leaves the stream and the state as
    // they are.
    template<class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }

    // The cycle time advanced by dt: a looping cycle wraps once (and counts the loop), a
    // single one stops at its end.
    void UpdateTime(const ParticleSystemSettings& settings, float dt);
};
