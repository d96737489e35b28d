// EmissionModule: how many particles a system emits: a rate over time, a rate over the distance the emitter travels, and up to eight bursts.
// It only counts; the system turns the counts into births. The counting state (interval,
// fraction, generator) is the system's EmissionState. "m_BurstCount" is kept within the eight
// slots wherever it is set (loads, SetBurstCount).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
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
    // Particles of the bursts firing in [from, to); with repeats, also the repeats after the
    // first firing.
    int CountBursts(EmissionState& emission, bool repeats, float from, float to) const;
    // The used slots, clamped to 0..8.
    void SetBurstCount(int32_t count);

    // One burst: count particles between minCount and maxCount at time, cycleCount times (0:
    // for ever) repeatInterval apart.
    struct Burst
    {
        float time;
        uint32_t minCount;
        uint32_t maxCount;
        uint32_t cycleCount;
        float repeatInterval;

        static const char* GetTypeString() { return "ParticleSystemEmissionBurst"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    static constexpr int kMaxBursts = 8;

    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    int32_t burstCount; // used slots, 0..8
    Burst bursts[kMaxBursts];
};

// Its animatable properties: enabled, the two rates, the five fields of all eight burst slots
// (grouped by field) and "m_BurstCount", which a write keeps within the slots.
class EmissionModulePropertyBindings : public ParticleModuleTableBindings
{
public:
    int32_t GetPropertyCount() const override;
    core::string GetPropertyName(int32_t index) const override;
    ParticlePropertyField GetField(ParticleSystem* system, int32_t index) const override;
    void AfterWrite(ParticleSystem& system, int32_t index) const override;
};
