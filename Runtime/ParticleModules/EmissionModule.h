// EmissionModule: how many particles a system emits: a rate over time, a rate over the distance the emitter travels, and up to eight bursts.
// Stored form so far: "enabled"; the settings below keep their defaults, and the operations
// are the call sites of the particle step (they change nothing yet).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Math/Vector.h"

class EmissionModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "EmissionModule"; }
    static constexpr int kSerializeVersion = 4;

    EmissionModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate(float lengthInSec);
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Particles for the part of the cycle from t0 to t1 (t1 < t0: the cycle wrapped), bursts
    // included; rateCount receives the part the rate over time gives.
    uint64_t CountOverTime(EmissionState& emission, uint64_t& rateCount, float t0, float t1, float lengthInSec);
    // Particles for the distance |velocity| * dt.
    uint64_t CountOverDistance(EmissionState& emission, const Vector3f& velocity, float t, float dt, float lengthInSec);

    // One burst: count particles between minCount and maxCount at time, cycleCount times (0:
    // for ever) repeatInterval apart.
    struct Burst
    {
        float time;
        uint32_t minCount;
        uint32_t maxCount;
        uint32_t cycleCount;
        float repeatInterval;
    };
    static constexpr int kMaxBursts = 8;

    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    int32_t burstCount; // used slots, 0..8
    Burst bursts[kMaxBursts];
};
