// ParticleSystemSettings: a particle system's stored main settings (cycle length, speed, seed,
// looping, prewarm, play on awake, start delay, simulation space and scaling mode), their
// defaults, their validation after a load, and their stored form with the conversions of older
// data. Main thread; the update job reads them while it runs.
#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Objects/Object.h"

#include <cstdint>

class Transform;

enum ParticleSimulationSpace : int32_t
{
    kParticleSimulationLocal = 0,
    kParticleSimulationWorld = 1,
    kParticleSimulationCustom = 2, // the space of moveWithCustomTransform
};

enum ParticleScalingMode : int32_t
{
    kParticleScalingHierarchy = 0,
    kParticleScalingLocal = 1,
    kParticleScalingShape = 2,
};

struct ParticleSystemSettings
{
    MinMaxCurve startDelay; // evaluated once per play with the system's seed
    float lengthInSec;
    float simulationSpeed;  // negative values act as 0
    uint32_t randomSeed;    // stored as "int"
    bool autoRandomSeed;    // a new seed at each restart and reset
    bool looping;
    bool prewarm;           // a looping system starts as if one cycle had played
    bool playOnAwake;
    int32_t moveWithTransform; // ParticleSimulationSpace
    int32_t scalingMode;       // ParticleScalingMode
    PPtr<Transform> moveWithCustomTransform;

    ParticleSystemSettings() { Reset(); }

    // The defaults (the system's reset draws the seed afterwards); the custom transform stays.
    void Reset();
    // After a load: cycle length in [0.1, 100000], start delay at least 0, speed in [0, 100],
    // prewarm only when looping, and no start delay with prewarm.
    void Validate();

    bool SimulatesInWorldSpace() const { return moveWithTransform == kParticleSimulationWorld; }
    // The start delay's scalar; the setter also refreshes the curve's fast form.
    float GetStartDelayScalar() const { return startDelay.GetScalar(); }
    void SetStartDelayScalar(float value) { startDelay.SetScalar(value); }

    // Inline in the system's own field list: "lengthInSec", "simulationSpeed", "looping",
    // "prewarm", "playOnAwake", "autoRandomSeed", align, "startDelay", align,
    // "moveWithTransform", align, "moveWithCustomTransform", "scalingMode", "randomSeed". The
    // safe read converts data of older system versions. Defined for the six binary back ends.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
