#include "Runtime/ParticleModules/SubModule.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>

SubModule::SubModule() : subEmitters(kMemDynamicArray) { Reset(); }

void SubModule::Reset()
{
    enabled = false;
    subEmitters.clear();
}

template<class TransferFunction>
void SubModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(SubModule)

int SubModule::GetSubEmitterCount() const
{
    if (subEmitters.size() == 1 && PPtr<ParticleSystem>::Dereference(subEmitters[0].emitter.GetInstanceID()) == nullptr)
        return 0;
    return static_cast<int>(subEmitters.size());
}

int SubModule::GetSubEmitters(ParticleSystem** systems, int32_t* properties, int& birthCount, int& collisionCount, int& deathCount) const
{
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
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.type != b.type)
            return a.type < b.type;
        return a.system->GetInstanceID() < b.system->GetInstanceID();
    });
    int written = 0;
    for (size_t i = 0; i < kept.size(); ++i)
    {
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

void SubModule::Update(ParticleUpdateJob&, ParticleStorage&, size_t, size_t, const float*) {}
