/*
 * Keeps the list of child particle systems, resolves it into live systems grouped by kind, and
 * emits from the birth children for each live particle. Transfer fills the list, converting the
 * older fixed references when needed; GetSubEmitterCount gives the array size for GetSubEmitters,
 * which filters, sorts and counts. Update does not read the list itself: it works on the entries
 * in the job, where the birth entries must come first.
 */
#include "Runtime/ParticleModules/SubModule.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

SubModule::SubModule() : subEmitters(kMemDynamicArray) { Reset(); }

void SubModule::Reset()
{
    enabled = false;
    subEmitters.clear();
}

template<class TransferFunction>
void SubEmitterData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(emitter, "emitter");
    transfer.Transfer(type, "type");
    transfer.Transfer(properties, "properties");
}
ORVEX_INSTANTIATE_VALUE_TRANSFERS(SubEmitterData)

template<class TransferFunction>
void SubModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(subEmitters, "subEmitters");
    // Only the by-name reader is asked for the stored version, and if constexpr keeps that call
    // out of the other transfer types.
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
    {
        if (transfer.StoredVersionAtMost(1))
        {
            // Two names per kind in the order of SubEmitterKind, so i / 2 is the kind:
            // "subEmitterCollision1" is entry 3 and gives 1, a collision.
            static const char* const kLegacy[6] = { "subEmitterBirth",     "subEmitterBirth1", "subEmitterCollision",
                                                    "subEmitterCollision1", "subEmitterDeath",  "subEmitterDeath1" };
            subEmitters.clear();
            for (int i = 0; i < 6; ++i)
            {
                PPtr<ParticleSystem> emitter;
                transfer.Transfer(emitter, kLegacy[i]);
                if (!emitter.IsNull())
                    subEmitters.push_back(SubEmitterData{ emitter, int32_t(i / 2), 0 });
            }
            // Converted data without any reference still gets one empty birth entry, which
            // GetSubEmitterCount counts as 0.
            if (subEmitters.empty())
                subEmitters.push_back(SubEmitterData{ PPtr<ParticleSystem>(), kSubEmitterBirth, 0 });
        }
    }
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(SubModule)

int SubModule::GetSubEmitterCount() const
{
    // Only a list of exactly one entry is resolved. Longer lists count unresolved entries too, so
    // the result is an upper bound for what GetSubEmitters writes.
    if (subEmitters.size() == 1 && PPtr<ParticleSystem>::Dereference(subEmitters[0].emitter.GetInstanceID()) == nullptr)
        return 0;
    return static_cast<int>(subEmitters.size());
}

int SubModule::GetSubEmitters(ParticleSystem** systems, int32_t* properties, int& birthCount, int& collisionCount, int& deathCount) const
{
    // Cleared before the early return, so a disabled module reports zero counts as well.
    birthCount = collisionCount = deathCount = 0;
    if (!enabled)
        return 0;
    struct Kept
    {
        ParticleSystem* system;
        int32_t type;
        int32_t properties;
    };
    dynamic_array<Kept> kept(kMemTempAlloc);
    kept.reserve(subEmitters.size());
    for (const SubEmitterData& entry : subEmitters)
    {
        ParticleSystem* system = PPtr<ParticleSystem>::Dereference(entry.emitter.GetInstanceID());
        if (system != nullptr && system->IsActive())
            kept.push_back(Kept{ system, entry.type, entry.properties });
    }
    // Sorting brings repeats next to each other and groups the kinds, so the three counts delimit
    // their ranges in the output. The sort is stable, so among repeats the entry listed first
    // stays in front and its properties are the ones kept.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.type != b.type)
            return a.type < b.type;
        return a.system->GetInstanceID() < b.system->GetInstanceID();
    });
    int written = 0;
    for (size_t i = 0; i < kept.size(); ++i)
    {
        // Comparing with the neighbour, even a dropped one, also removes runs of three or more.
        if (i > 0 && kept[i].system == kept[i - 1].system && kept[i].type == kept[i - 1].type)
            continue;
        systems[written] = kept[i].system;
        if (properties != nullptr)
            properties[written] = kept[i].properties;
        ++written;
        if (kept[i].type == kSubEmitterBirth)
            ++birthCount;
        else if (kept[i].type == kSubEmitterCollision)
            ++collisionCount;
        else
            ++deathCount;
    }
    return written;
}

void SubModule::Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t count, const float dt[4])
{
    if (from >= count || job.birthCount <= 0)
        return;
    const uint32_t seed = job.state->emission.random.x;
    for (int i = 0; i < job.birthCount; ++i)
    {
        // The first birthCount entries of the job are the birth children.
        const SubEmitterEntry& entry = job.subEmitters[i];
        const EmissionModule& childEmission = entry.child->GetModules().emission;
        const float rate = childEmission.rateOverTime.GetScalar() + childEmission.rateOverDistance.GetScalar();
        // Beyond the first two children, or without accumulator arrays, the fraction is recomputed
        // from the age each time.
        const bool carried = i < 2 && i < storage.GetEmitAccumulatorCount();
        for (size_t block = from; block < count; block += 4)
            for (int lane = 0; lane < 4; ++lane)
            {
                const size_t p = block + size_t(lane);
                // The last block may be partial: from 4 to 6 it handles two lanes.
                if (p >= count)
                    break;
                // Age is stored as a percentage of the lifetime: 50 with an inverse lifetime of
                // 0.5 is 0.5 / 0.5 = 1 second.
                const float age = storage.age[p] * 0.01f / storage.invStartLifetime[p];
                const float h = age - entry.startDelay;
                // Written as a negated range test so that a NaN is skipped too. The end of the
                // duration is excluded.
                if (!(h >= 0.0f && h < entry.duration))
                    continue;
                EmissionState emission;
                emission.Reset(seed);
                const float scaled = h * rate;
                // Without a carried value, the fraction of what the rate has produced so far is
                // used: h = 0.25 at rate 10 gives 2.5, hence 0.5.
                emission.accumulator = carried ? storage.emitAccumulator[i][p] : scaled - std::floor(scaled);
                FireSubEmitter(job, storage, kSubEmitterBirth, i, p, h, dt[lane], entry.duration, emission);
                // Must follow the call, so that the fraction left in emission carries into the
                // particle's next step.
                if (carried)
                    storage.emitAccumulator[i][p] = emission.accumulator;
            }
    }
}
