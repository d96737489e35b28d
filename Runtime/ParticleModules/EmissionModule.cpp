/*
 * Turns emission rates and bursts into whole particle counts for one step of a system.
 * CountOverTime works out the time rate for the step and adds what CountBursts finds in the same
 * window; CountOverDistance does the same for the distance moved. Both keep their unused fraction
 * in the one accumulator of EmissionState and draw from its generator, so the order of the calls
 * affects the results. CountBursts divides by the repeat interval, so Validate has to run on
 * loaded values first. The bindings at the end map a flat property index onto the module's fields.
 */
#include "Runtime/ParticleModules/EmissionModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace emissionmodule_detail
{
int32_t ClampBurstCount(int32_t count) { return std::clamp(count, int32_t(0), int32_t(EmissionModule::kMaxBursts)); }

// The counts are stored unsigned but compared as signed values.
int32_t Signed(uint32_t v) { return static_cast<int32_t>(v); }

// Truncation toward zero into a signed 32-bit value (out-of-range floats saturate).
int32_t Truncate(float v)
{
    // The negated test also catches NaN, which gives 0. Casting a NaN or an out-of-range float to
    // an integer is undefined in C++.
    if (!(v > -2147483648.0f))
        return v != v ? 0 : INT32_MIN;
    // 2^31 is the bound because INT32_MAX itself has no exact float.
    if (v >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

// A NaN from the curve gives 0 too, because std::max keeps its first argument when the comparison
// fails.
float RateAt(const MinMaxCurve& rate, float t, float r) { return std::max(0.0f, rate.Evaluate(t, r)); }
} // namespace emissionmodule_detail

template<class TransferFunction>
void EmissionModule::Burst::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(minCount, "minCount");
    transfer.Transfer(maxCount, "maxCount");
    transfer.Transfer(cycleCount, "cycleCount");
    transfer.Transfer(repeatInterval, "repeatInterval");
}

EmissionModule::EmissionModule()
{
    Reset();
}

void EmissionModule::Reset()
{
    enabled = true;
    rateOverTime.Reset(kMinMaxCurveScalar, 10.0f);
    rateOverDistance.Reset(kMinMaxCurveScalar, 0.0f);
    burstCount = 0;
    // Unused slots are filled as well, so raising burstCount later exposes a valid burst.
    for (Burst& burst : bursts)
        burst = Burst{ 0.0f, 30u, 30u, 1u, 0.01f };
}

void EmissionModule::SetBurstCount(int32_t count) { burstCount = emissionmodule_detail::ClampBurstCount(count); }

void EmissionModule::Validate(float lengthInSec)
{
    using namespace emissionmodule_detail;
    for (MinMaxCurve* rate : { &rateOverTime, &rateOverDistance })
    {
        const float s = rate->GetScalar();
        rate->SetScalar(s > 0.0f ? s : 0.0f); // NaN becomes 0
    }
    // Clamped first, since it bounds the loop over the array.
    burstCount = ClampBurstCount(burstCount);
    for (int i = 0; i < burstCount; ++i)
    {
        Burst& b = bursts[i];
        if (b.time < 0.0f)
            b.time = 0.0f;
        else if (b.time > lengthInSec)
            b.time = lengthInSec;
        // A count above INT32_MAX reads as negative and becomes 0. The maximum is then raised to
        // the minimum: 10 and 5 become 10 and 10.
        const int32_t low = std::max(Signed(b.minCount), int32_t(0));
        b.minCount = uint32_t(low);
        b.maxCount = uint32_t(std::max(Signed(b.maxCount), low));
        // A negative value becomes 0, which CountBursts takes as repeating without end.
        b.cycleCount = uint32_t(std::max(Signed(b.cycleCount), int32_t(0)));
        // The negated test replaces NaN as well. The floor keeps the divisions in CountBursts away
        // from zero.
        if (!(b.repeatInterval >= 0.01f))
            b.repeatInterval = 0.01f;
    }
}

template<class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    using namespace emissionmodule_detail;
    constexpr bool kSafeRead = std::is_same_v<TransferFunction, transfer::SafeRead>;
    constexpr bool kReads = !std::is_same_v<TransferFunction, transfer::StreamedWrite> && !std::is_same_v<TransferFunction, transfer::TypeTree> &&
                            !std::is_same_v<TransferFunction, transfer::RemapPPtr>;
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(rateOverTime, "rateOverTime");
    transfer.Transfer(rateOverDistance, "rateOverDistance");
    // Comes before the bursts, because the clamped count decides below whether a read array is
    // accepted.
    transfer.Transfer(burstCount, "m_BurstCount");
    transfer.Align();
    // A stored 12 becomes 8, which keeps the copies below inside the array.
    burstCount = ClampBurstCount(burstCount);

    if constexpr (!std::is_same_v<TransferFunction, transfer::RemapPPtr>)
    {
        // The used slots as an array: a read of more elements than the used slots is dropped.
        dynamic_array<Burst> slots(kMemTempAlloc);
        if constexpr (kReads)
        {
            // Read over copies of the slots: an element field missing from stored data keeps
            // the slot's value.
            slots.assign(bursts, bursts + kMaxBursts);
            transfer.Transfer(slots, "m_Bursts");
            // With a count of 2, a stored array of two elements replaces slots 0 and 1, while one
            // of three changes nothing.
            if (slots.size() <= size_t(burstCount))
                std::copy(slots.begin(), slots.end(), bursts);
        }
        else
        {
            slots.assign(bursts, bursts + burstCount);
            transfer.Transfer(slots, "m_Bursts");
        }
    }

    if constexpr (kSafeRead)
    {
        // Data of version 1 passes all three version checks, and the last one needs the minimum
        // counts that the second has read.
        if (transfer.StoredVersionAtMost(2))
        {
            int32_t type = 0;
            transfer.Transfer(type, "m_Type");
            // Here one stored rate serves either curve, chosen by the type. The other curve is set
            // to 0, or its default would add particles.
            if (type != 0)
            {
                transfer.Transfer(rateOverDistance, "rate");
                rateOverTime.SetScalar(0.0f);
                burstCount = 0;
            }
            else
            {
                transfer.Transfer(rateOverTime, "rate");
                rateOverDistance.SetScalar(0.0f);
            }
        }
        if (transfer.StoredVersionAtMost(3))
        {
            static const char* const kCounts[4] = { "cnt0", "cnt1", "cnt2", "cnt3" };
            static const char* const kMaxCounts[4] = { "cntmax0", "cntmax1", "cntmax2", "cntmax3" };
            static const char* const kTimes[4] = { "time0", "time1", "time2", "time3" };
            for (int i = 0; i < 4; ++i)
            {
                transfer.Transfer(bursts[i].minCount, kCounts[i]);
                transfer.Transfer(bursts[i].maxCount, kMaxCounts[i]);
                transfer.Transfer(bursts[i].time, kTimes[i]);
            }
        }
        // With equal ends the count is fixed: the random part in CountBursts becomes r % 1, which
        // is 0.
        if (transfer.StoredVersionAtMost(1))
            for (Burst& burst : bursts)
                burst.maxCount = burst.minCount;
    }
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(EmissionModule)

int EmissionModule::CountBursts(EmissionState& emission, bool repeats, float from, float to) const
{
    using namespace emissionmodule_detail;
    uint32_t total = 0;
    // Clamped again, because burstCount is a public field and can be set without SetBurstCount.
    const int32_t used = ClampBurstCount(burstCount);
    for (int i = 0; i < used; ++i)
    {
        const Burst& b = bursts[i];
        // The first firing counts at from but not at to, so two adjoining windows do not both fire
        // it.
        bool fires = from <= b.time && b.time < to;
        if (!fires && repeats && b.time < from && b.cycleCount != 1u)
        {
            // Intervals passed since the first firing. With time 0, interval 0.5 and 3 cycles, the
            // window 0.9 to 1.1 gives e = 1.8; the truncated ends are 1 and 2, so it fires. From
            // 1.1 on, e is 2.2, not below 3 - 1, and the burst is spent.
            const float e = (from - b.time) / b.repeatInterval;
            const bool spent = b.cycleCount != 0u && e >= float(Signed(b.cycleCount)) - 1.0f;
            fires = !spent && Truncate((to - b.time) / b.repeatInterval) > Truncate(e);
        }
        if (!fires)
            continue;
        // Reversed ranges count down from low. When low is just one above high, that modulus would
        // be 0, so low is used without a draw.
        const uint32_t low = b.minCount, high = b.maxCount;
        if (Signed(low) <= Signed(high))
        {
            // A span of all 2^32 values (an unvalidated range from INT32_MIN) wraps to 0.
            const uint32_t span = high - low + 1u;
            // For 10 to 20 the span is 11 and r % 11 adds 0 to 10, so both ends can occur.
            const uint32_t r = emission.random.NextUInt32();
            total += low + (span != 0u ? r % span : r);
        }
        else if (Signed(low) > Signed(high) + 1)
            total += low - emission.random.NextUInt32() % (low - high - 1u);
        else
            total += low;
    }
    return static_cast<int>(total);
}

uint64_t EmissionModule::CountOverTime(EmissionState& emission, uint64_t& rateCount, float t0, float t1, float lengthInSec)
{
    using namespace emissionmodule_detail;
    // Drawn even when the rate is 0, so the generator advances either way.
    const float r = emission.random.NextFloat();
    const float a = std::max(t0, 0.0f), b = std::max(t1, 0.0f);
    float g = 0.0f;
    if (rateOverTime.GetScalar() > 0.0f)
    {
        // The cycle wrapped: with length 5, going from 4.8 to 0.1 counts 0.1 s of the new cycle
        // and 0.2 s of the old one, the latter at the curve's end value.
        if (b < a)
            g = b * RateAt(rateOverTime, b / lengthInSec, r) + (lengthInSec - a) * RateAt(rateOverTime, 1.0f, r);
        else
            g = (b - a) * RateAt(rateOverTime, b / lengthInSec, r);
    }
    int burst;
    // A wrapped window is split in two. The extra 0.0001 lets a burst at exactly lengthInSec,
    // which Validate permits, fall inside the half-open range.
    if (b < a)
        burst = CountBursts(emission, true, 0.0f, b) + CountBursts(emission, false, a, lengthInSec + 0.0001f);
    else
        burst = CountBursts(emission, true, a, b);
    // A leftover of 0.7 and 0.4 new make 1.1: one particle now, 0.1 kept for the next call.
    const float sum = g + emission.accumulator;
    const float continuous = std::trunc(sum);
    emission.accumulator = sum - continuous;
    // Four particles give 0.25. Tiny amounts use 1, which avoids a division by zero.
    emission.interval = g < 0.0001f ? 1.0f : 1.0f / g;
    rateCount = continuous > 0.0f ? uint64_t(continuous) : 0;
    // The cast to uint32_t stops a negative int from being sign-extended into a huge 64-bit count.
    return rateCount + uint64_t(uint32_t(burst));
}

uint64_t EmissionModule::CountOverDistance(EmissionState& emission, const Vector3f& velocity, float t, float dt, float lengthInSec)
{
    // Returns without a random draw and leaves the accumulator and interval as they were.
    if (rateOverDistance.GetScalar() == 0.0f)
        return 0;
    const float r = emission.random.NextFloat();
    // A rate of 2 at speed 3 over 0.5 s gives 3 particles.
    const float v = std::max(0.0f, rateOverDistance.Evaluate(t / lengthInSec, r)) * dt * Magnitude(velocity);
    const float sum = emission.accumulator + v;
    const float count = std::trunc(sum);
    emission.accumulator = sum - count;
    emission.interval = v < 0.0001f ? 1.0f : 1.0f / v;
    return count > 0.0f ? uint64_t(count) : 0;
}

// ---- Animatable properties -------------------------------------------------------------------

namespace emissionmodule_bindings
{
constexpr int32_t kFirstBurstField = 3;
// 3 + 5 * 8 = 43, right after the burst fields, which makes 44 properties.
constexpr int32_t kBurstCountIndex = kFirstBurstField + 5 * EmissionModule::kMaxBursts;
// Must stay in the order of the switch in GetField.
const char* const kBurstFields[5] = { "minCount", "maxCount", "time", "cycleCount", "repeatInterval" };
} // namespace emissionmodule_bindings

int32_t EmissionModulePropertyBindings::GetPropertyCount() const { return emissionmodule_bindings::kBurstCountIndex + 1; }

core::string EmissionModulePropertyBindings::GetPropertyName(int32_t index) const
{
    using namespace emissionmodule_bindings;
    switch (index)
    {
        case 0:
            return core::string("EmissionModule.enabled");
        case 1:
            return core::string("EmissionModule.rateOverTime.scalar");
        case 2:
            return core::string("EmissionModule.rateOverDistance.scalar");
        case kBurstCountIndex:
            return core::string("EmissionModule.m_BurstCount");
        default:
        {
            // Index 20 gives k = 17, so slot 17 % 8 = 1 and field 17 / 8 = 2: data[1].time.
            // Nothing checks the range here; the index must be below GetPropertyCount().
            const int32_t k = index - kFirstBurstField;
            return FormatString("EmissionModule.m_Bursts.Array.data[%d].%s", int(k % EmissionModule::kMaxBursts), kBurstFields[k / EmissionModule::kMaxBursts]);
        }
    }
}

ParticlePropertyField EmissionModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    using namespace emissionmodule_bindings;
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    if (index == 0)
        return ORVEX_PARTICLE_FIELD(m, m->emission.enabled, kParticlePropertyBool);
    if (index == 1)
        return ORVEX_PARTICLE_FIELD(m, m->emission.rateOverTime, kParticlePropertyCurveScalar);
    if (index == 2)
        return ORVEX_PARTICLE_FIELD(m, m->emission.rateOverDistance, kParticlePropertyCurveScalar);
    if (index == kBurstCountIndex)
        return ORVEX_PARTICLE_FIELD(m, m->emission.burstCount, kParticlePropertySigned);
    // After this check k lies within 0 to 39, so the switch's default can only mean field 4.
    if (index < kFirstBurstField || index > kBurstCountIndex)
        return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    const int32_t k = index - kFirstBurstField;
    const int32_t slot = k % EmissionModule::kMaxBursts;
    switch (k / EmissionModule::kMaxBursts)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->emission.bursts[slot].minCount, kParticlePropertyUnsigned);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->emission.bursts[slot].maxCount, kParticlePropertyUnsigned);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->emission.bursts[slot].time, kParticlePropertyFloat);
        case 3:
            return ORVEX_PARTICLE_FIELD(m, m->emission.bursts[slot].cycleCount, kParticlePropertyUnsigned);
        default:
            return ORVEX_PARTICLE_FIELD(m, m->emission.bursts[slot].repeatInterval, kParticlePropertyFloat);
    }
}

void EmissionModulePropertyBindings::AfterWrite(ParticleSystem& system, int32_t index) const
{
    // The count indexes the eight slots: a count written outside them is kept within.
    if (index == emissionmodule_bindings::kBurstCountIndex)
        system.GetModules().emission.SetBurstCount(system.GetModules().emission.burstCount);
}
