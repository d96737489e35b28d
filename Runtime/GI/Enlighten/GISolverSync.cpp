// Bringing the solver's systems and probe sets in line with a wanted set of hashes: removals
// first, then additions, each with the kit objects, output textures and solution space it
// needs, and the bookkeeping of what the solver holds.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Math/ColorUtility.h"

namespace gisolversync_detail
{
void LogSystemError(const char* format, const Hash128& hash) { ErrorString(FormatString(format, Hash128ToString(hash).c_str()).c_str()); }
} // namespace gisolversync_detail

using namespace gisolversync_detail;

// A recorded hash is not enough: the current update manager must also know the identifier, so
// without a manager the answer is false.
bool EnlightenRuntimeManager::IsSystemInSolver(const Hash128& hash)
{
    const Hash128Pair<Geo::GeoGuid>* entry = m_SystemsInSolver.Find(hash);
    return entry != m_SystemsInSolver.end() && m_UpdateManager != nullptr && m_UpdateManager->IsSystemKnown(entry->value);
}

// Brings the solver from its recorded systems to the wanted ones by working on the difference
// only. With A and B in the solver and B and C wanted, A is removed, C is added and B is left
// alone. An addition that fails is not recorded, so it turns up as a difference again at the next
// call. With unload set, the removed hashes also lose their loaded data.
void EnlightenRuntimeManager::SyncSystemsInSolver(Hash128Set& wanted, bool unload)
{
    Hash128Diff<Hash128, Hash128Pair<Geo::GeoGuid>> diff;
    if (CompareHash128Containers(m_SystemsInSolver, wanted, diff) == 0)
        return;

    // Each removal reaches the solver before any addition, so a hash that comes back under
    // the same identifier finds its old system gone.
    for (const Hash128Pair<Geo::GeoGuid>& entry : diff.remove)
    {
        const auto system = m_Systems.find(entry.value);
        if (m_UpdateManager != nullptr)
        {
            // The solution space is reached through the system, so it is fetched and handed over
            // for release before RemoveSystem.
            Geo::GeoArray<Enlighten::CpuSystemSolutionSpace*> spaces;
            if (system != m_Systems.end() && system->second != nullptr)
                if (Enlighten::CpuSystemSolutionSpace* space = system->second->GetSolutionSpace(system->second->GetCurrentSolutionSpaceIndex()))
                    spaces.Push(space);
            m_UpdateManager->ReleaseSystemSolutionSpaces(spaces, 1);
            m_UpdateManager->RemoveSystem(entry.value, 0);
        }
        // The records go even without an update manager; left behind, they would claim systems
        // that no solver holds.
        m_SystemHashByGuid.erase(entry.value);
        m_Systems.erase(entry.value);
        m_SystemsInSolver.Remove(entry.key);
    }

    for (const Hash128& hash : diff.add)
    {
        RadiosityData* data = FindRadiosityData(hash);
        if (data == nullptr || data->m_RadSystemCore == nullptr)
        {
            LogSystemError("Error adding Enlighten system data: %s. RadiosityData is missing.", hash);
            continue;
        }
        if (m_UpdateManager == nullptr)
            continue;
        const Geo::GeoGuid guid = Enlighten::GetSystemGuid(*data->m_RadSystemCore);
        Enlighten::BaseSystem* created = m_UpdateManager->CreateSystem(data->m_InputWorkspace, data->m_Visibility, 1);
        if (created == nullptr)
        {
            LogSystemError("Error adding Enlighten system %s: Failed to allocate system.", hash);
            continue;
        }
        // Holds only as long as the manager's CreateSystem makes AtlasedSystem objects; the cast
        // is not checked.
        AtlasedSystem& system = *static_cast<AtlasedSystem*>(created);
        if (!m_UpdateManager->AddSystem(created))
        {
            m_UpdateManager->RemoveSystem(guid, 0);
            LogSystemError("Error adding Enlighten system %s: Failed to add system to manager.", hash);
            continue;
        }

        int32_t width = 0, height = 0;
        Enlighten::GetTextureSize(data->m_RadSystemCore, 0, width, height);
        // RGB9E5 applies to slot 0 alone; slot 1 is RGBM in either case. The output mode given to
        // the solution space below must follow the same flag, or the solver would write texels in
        // a format the textures do not have.
        const bool rgb9e5 = GetGIOutputFormats()[0] == kTexFormatRGB9e5Float;
        Enlighten::IGpuTexture* textures[4] = { nullptr, nullptr, nullptr, nullptr };
        OrvexGPUTexture* outputs[2] = { nullptr, nullptr };
        for (int32_t slot = 0; slot < 2; ++slot)
        {
            const int32_t kitFormat = slot == 0 && rgb9e5 ? Enlighten::kTextureFormatRGB9E5 : Enlighten::kTextureFormatRGBM;
            // The texture writes into memory at this address, and takes the row pitch apart from
            // the width because the system fills a rectangle of a wider atlas.
            void* address = PlaceSystemOutput(guid, system, slot);
            outputs[slot] = CreateGPUTexture(CreateGPUTextureUpdater(kitFormat, GetOutputRowPitch(guid, slot), width, height, address, GetColorSpace(), slot));
            textures[slot] = outputs[slot];
        }
        Enlighten::CpuSystemSolutionSpace* space = m_UpdateManager->AllocateSystemSolutionSpace(
            data->m_RadSystemCore, textures, rgb9e5 ? Enlighten::kIrradianceOutputRGB9E5 : Enlighten::kIrradianceOutputRGBM);
        if (space == nullptr)
        {
            LogSystemError("Error adding Enlighten system %s: Failed to allocate system solution space.", hash);
            // The system would stay in the solver without output and its textures nowhere: take
            // it out (its destruction gives the atlas references back) and free the textures,
            // so the next synchronisation tries the hash again from the start.
            m_UpdateManager->RemoveSystem(guid, 0);
            for (OrvexGPUTexture* output : outputs)
                if (output != nullptr)
                    output->Release();
            continue;
        }
        m_UpdateManager->SetSystemSolutionSpace(created, space);
        m_UpdateManager->EnqueueCommand(
            Enlighten::SetParameterCommand<Enlighten::BaseSystem, Geo::GeoGuid>(guid, &Enlighten::BaseSystem::SetEnvironmentGuid, m_EnvironmentGuid));

        // Reached only when the system, its textures and its solution space have all been set up.
        // These records must change together: one leads from hash to identifier, one to the
        // system, one back to the hash, and the removal loop clears all three.
        Hash128Pair<Geo::GeoGuid>& record = m_SystemsInSolver.Add();
        record.key = hash;
        record.value = guid;
        m_Systems[guid] = created;
        m_SystemHashByGuid[guid] = hash;
        m_PendingAlbedoRenders.Insert(guid);
    }

    if (m_UpdateManager != nullptr)
        m_UpdateManager->SetAllUpdateCounts(-1);

    // Freeing waits until the end and behind a flush, since the solver may still be working with
    // the buffers of a system whose removal was only just requested.
    if (unload)
        for (const Hash128Pair<Geo::GeoGuid>& entry : diff.remove)
        {
            FlushSolver();
            UnloadSystemData(entry.key);
        }
}

// Works like SyncSystemsInSolver, with one more input: ranges tells at which probe of the shared
// output buffer each set begins. It must be built from the same light probes that sized
// m_ProbeOutput.
void EnlightenRuntimeManager::SyncProbeSetsInSolver(Hash128Set& wanted, bool unload, const dynamic_array<ProbeSetLookupEntry>& ranges)
{
    Hash128Diff<Hash128, Hash128Pair<Geo::GeoGuid>> diff;
    if (CompareHash128Containers(m_ProbeSetsInSolver, wanted, diff) == 0)
        return;

    for (const Hash128Pair<Geo::GeoGuid>& entry : diff.remove)
    {
        if (m_UpdateManager != nullptr)
            m_UpdateManager->RemoveProbeSet(entry.value, 0);
        // This map is shared with the systems, so an identifier from a probe set can be resolved
        // to its hash in the same way.
        m_SystemHashByGuid.erase(entry.value);
        m_ProbeSets.erase(entry.value);
        m_ProbeSetsInSolver.Remove(entry.key);
    }

    for (const Hash128& hash : diff.add)
    {
        const auto data = m_DataStore.m_ProbeSetData.find(hash);
        if (data == m_DataStore.m_ProbeSetData.end() || data->second.m_Core == nullptr)
        {
            LogSystemError("Error adding Enlighten probeset %s: Data not available.", hash);
            continue;
        }
        if (m_UpdateManager == nullptr)
            continue;
        // Not listed by the light probes: tried again at the next synchronisation.
        const int32_t first = FindProbeSetOffset(ranges, hash);
        if (first < 0)
            continue;
        const Enlighten::RadProbeSetCore& core = *data->second.m_Core;
        const Geo::GeoGuid guid = Enlighten::GetProbeSetGuid(core);
        const int32_t count = Enlighten::GetProbeCount(core);
        // The solver writes count records from `first` on: a count from the file that runs past
        // the scene's probes would write past the buffer, so it is refused like a failed
        // allocation.
        Enlighten::BaseProbeSet* probeSet = nullptr;
        // With 100 probes in the buffer and first at 90, a count of 10 ends exactly at 100 and is
        // accepted, while 11 is refused. Adding in 64 bits keeps a large count from wrapping round
        // to a small sum.
        if (count >= 0 && static_cast<uint64_t>(first) + static_cast<uint64_t>(count) <= m_ProbeOutput.size())
        {
            const void* positions = data->second.m_Positions != nullptr ? data->second.m_Positions->m_Positions.data() : nullptr;
            // The test above lets an empty buffer through only with first and count both zero, so
            // a null output goes with zero probes.
            float* output = m_ProbeOutput.empty() ? nullptr : reinterpret_cast<float*>(m_ProbeOutput.data() + first);
            probeSet = m_UpdateManager->CreateProbeSet(data->second.m_Core, nullptr, positions, 9, output,
                                                       static_cast<uint32_t>(count) * static_cast<uint32_t>(sizeof(SphericalHarmonicsL2)));
        }
        if (probeSet == nullptr)
        {
            LogSystemError("Error adding Enlighten probe set: Failed to allocate probe set %s.", hash);
            continue;
        }
        if (!m_UpdateManager->AddProbeSet(probeSet))
        {
            // A set the manager did not take is still held here, so it is released directly and
            // not through RemoveProbeSet.
            probeSet->Release();
            LogSystemError("Error adding Enlighten probe set: Failed to add probe set %s to update manager.", hash);
            continue;
        }
        m_UpdateManager->EnqueueCommand(
            Enlighten::SetParameterCommand<Enlighten::BaseProbeSet, Geo::GeoGuid>(guid, &Enlighten::BaseProbeSet::SetEnvironmentGuid, m_EnvironmentGuid));
        // An existing record keeps its second value and only gets the new pointer; a new record
        // starts that value at zero.
        auto found = m_ProbeSets.find(guid);
        if (found != m_ProbeSets.end())
            found->second.probeSet = probeSet;
        else
            m_ProbeSets[guid] = GIProbeSetRecord{ probeSet, 0 };
        m_SystemHashByGuid[guid] = hash;
        Hash128Pair<Geo::GeoGuid>& record = m_ProbeSetsInSolver.Add();
        record.key = hash;
        record.value = guid;
    }

    if (m_UpdateManager != nullptr)
        m_UpdateManager->SetAllUpdateCounts(-1);

    if (unload)
        for (const Hash128Pair<Geo::GeoGuid>& entry : diff.remove)
        {
            FlushSolver();
            UnloadProbeSetData(entry.key);
        }
}
