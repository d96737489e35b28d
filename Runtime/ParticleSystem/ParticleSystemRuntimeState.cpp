/*
 * Starts a particle system's runtime state as stopped and waiting for a restart, and moves its
 * cycle time forward. UpdateTime changes nothing but the playback time and the loop count.
 */
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"

#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

#include <algorithm>
#include <limits>

ParticleSystemRuntimeState::ParticleSystemRuntimeState()
    : accumulatedTime(0.0f), startDelayLeft(0.0f), playState(kParticleStopped), needsRestart(true), stopEmitting(false), rayBudget(0),
      isSubEmitter(false), supportsProcedural(true), needsFullSimulation(false), transformChanged(false), keep3DRotation(false),
      keep3DSize(false), culled(false), firstUpdate(true), cullTime(0.0), stopTime(0.0), loopCount(0), shapeScale(0.0f, 0.0f, 0.0f),
      emitterScale(0.0f, 0.0f, 0.0f), previousPosition(0.0f, 0.0f, 0.0f), emitterPosition(0.0f, 0.0f, 0.0f), emitterVelocity(0.0f, 0.0f, 0.0f),
      hasRigidbody(false), rigidbodyPreviousPosition(0.0f, 0.0f, 0.0f), rigidbodyPosition(0.0f, 0.0f, 0.0f), rigidbodyVelocity(0.0f, 0.0f, 0.0f),
      largestEmittedSize(0.0f), playbackTime(0.0f), deferredEmissions(kMemParticles)
{
    emitterMatrix.SetIdentity();
    simulationMatrix.SetIdentity();
    inverseEmitterMatrix.SetIdentity();
    emitterRotation.SetIdentity();
    // The box starts inside out, so the first point merged in by min and max becomes both corners.
    // A zero box would wrongly keep the origin inside.
    const float inf = std::numeric_limits<float>::infinity();
    boundsMin = Vector3f(inf, inf, inf);
    boundsMax = Vector3f(-inf, -inf, -inf);
    emission.Reset(0);
}

void ParticleSystemRuntimeState::UpdateTime(const ParticleSystemSettings& settings, float dt)
{
    playbackTime += dt;
    if (settings.looping)
    {
        // Only a time beyond the length wraps: with length 5, 4.9 + 0.2 gives 0.1 and one more
        // loop, while exactly 5.0 stays.
        if (playbackTime > settings.lengthInSec)
        {
            playbackTime -= settings.lengthInSec;
            ++loopCount;
        }
    }
    else
        playbackTime = std::min(playbackTime, settings.lengthInSec);
}
