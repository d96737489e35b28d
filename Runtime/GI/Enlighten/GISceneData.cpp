// The loaded GI data following the open scenes: which system and probe-set hashes are read
// from which folder, what stays loaded and what is released, the probe output buffer following
// the light probes, and the realtime lightmaps handed to the lightmap settings.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/GI/Enlighten/GIDataBlocks.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>

namespace giscenedata_detail
{
LightProbes* CurrentProbes()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}
} // namespace giscenedata_detail

core::string MakeSceneGIFolder(const core::string& scenePath)
{
    return JoinPath(JoinPath(GetPathDirectory(scenePath), "GI"), StripPathExtension(GetLastPathComponent(scenePath)));
}

// The struct holds raw pointers that it frees itself, so each one is cleared right after its
// object is freed and no stale pointer is left in the entry.
void RadiosityData::Release()
{
    FreeInputWorkspace(m_InputWorkspace);
    m_InputWorkspace = nullptr;
    FreeVisibilityData(m_Visibility);
    m_Visibility = nullptr;
    FreeRadSystemCore(m_RadSystemCore);
    m_RadSystemCore = nullptr;
    FreeClusterAlbedoWorkspaceMaterialData(m_MaterialData);
    m_MaterialData = nullptr;
    if (m_RGBX != nullptr)
        m_RGBX->Release();
    m_RGBX = nullptr;
    DestroyTexelIdGrid(m_TexelIds);
    m_TexelIds = nullptr;
    ReleaseDynamicBuffers();
}

// Looks the hash up without creating an entry, which the map's index operator would do. The
// pointer leads into the data store, so it must not be kept beyond UnloadSystemData for the same
// hash.
RadiosityData* EnlightenRuntimeManager::FindRadiosityData(const Hash128& hash)
{
    const auto found = m_DataStore.m_RadiosityData.find(hash);
    return found != m_DataStore.m_RadiosityData.end() ? &found->second : nullptr;
}

// Turns the scene's handle into a path and the path into a folder. The folder only tells where
// files are read from; which hashes are wanted comes from the current lightmap settings, so those
// must already be in place when this runs.
void EnlightenRuntimeManager::SceneLoaded(int32_t sceneHandle)
{
    const OrvexScene* scene = GetRuntimeSceneManager().GetSceneByHandle(sceneHandle);
    if (scene == nullptr)
        return;
    // A built scene is known by its path in the build settings (not its level file's name).
    core::string path = scene->GetPath();
    if (const int32_t index = scene->GetBuildIndex(); index != -1)
    {
        // Without loaded build settings (a scene loaded before the global managers) the scene
        // has no built path, as for an index past the list.
        const BuildSettings* settings = FindBuildSettings();
        // The range test comes before the cast, since a negative index would turn into a huge
        // unsigned one. With three listed scenes, index 2 takes the last path and index 3 gives
        // the empty string.
        path = settings != nullptr && index >= 0 && static_cast<size_t>(index) < settings->scenes.size() ? settings->scenes[static_cast<size_t>(index)]
                                                                                                     : core::string();
    }
    UpdateSceneGIData(MakeSceneGIFolder(path));
}

// Moves the manager from the data it holds to what the lightmap settings now ask for. New files
// are loaded first, then the solver is synchronised, and only then is unwanted data freed, so a
// hash shared by the old and the new state is not read again. Without lightmap settings both
// wanted sets stay empty, and the systems and probe sets known so far are taken out.
void EnlightenRuntimeManager::UpdateSceneGIData(const core::string& folder)
{
    FlushSolver();

    Hash128Set systems, probeSets;
    if (LightmapSettings* settings = GetLightmapSettings())
    {
        const EnlightenSceneMapping& mapping = settings->GetSceneMapping();
        for (const Hash128& hash : mapping.GetRadiositySystemHashes())
            systems.Add(hash);
        for (const Hash128& hash : mapping.GetProbesetHashes())
            probeSets.Add(hash);
    }
    LoadSystemData(folder, systems);
    LoadProbeSetData(folder, probeSets);

    LightProbes* probes = giscenedata_detail::CurrentProbes();
    const size_t probeCount = probes != nullptr ? probes->GetData().GetProbeCount() : 0;
    // m_LoadedProbeSets still describes the previous state, because the new hashes are merged
    // further down. Thus a scene with the same 64 probes but other probe sets also starts from
    // zeroed coefficients.
    if (probeCount != m_ProbeOutput.size() || probeSets != m_DataStore.m_LoadedProbeSets)
    {
        // The solver writes the coefficients; it must be through before the buffer moves.
        FlushSolver();
        if (m_ProbeOutput.capacity() < probeCount)
            m_ProbeOutput.reserve(probeCount);
        // Resizing leaves new elements unset, so the whole buffer is zeroed, old elements
        // included; light from the previous scene could otherwise show until the solver writes its
        // first result.
        m_ProbeOutput.resize_uninitialized(probeCount);
        if (probeCount != 0)
            std::memset(static_cast<void*>(m_ProbeOutput.data()), 0, probeCount * sizeof(SphericalHarmonicsL2));
    }
    dynamic_array<ProbeSetLookupEntry> ranges(kMemTempAlloc);
    if (probes != nullptr)
        BuildProbeSetLookup(probes->GetData(), ranges);

    if (m_UpdateManager == nullptr)
        RebuildUpdateManager();
    SyncSystemsInSolver(systems, true);
    SyncProbeSetsInSolver(probeSets, true, ranges);

    for (const Hash128& hash : m_DataStore.m_NewlyLoadedSystems)
        m_DataStore.m_LoadedSystems.Add(hash);
    m_DataStore.m_NewlyLoadedSystems.Clear();
    for (const Hash128& hash : m_DataStore.m_NewlyLoadedProbeSets)
        m_DataStore.m_LoadedProbeSets.Add(hash);
    m_DataStore.m_NewlyLoadedProbeSets.Clear();

    // The hashes are copied out first because unloading removes them from the very set being
    // walked, and UnloadSystemData still reads its hash argument after removing it from
    // m_LoadedSystems.
    dynamic_array<Hash128> unwanted(kMemTempAlloc);
    for (const Hash128& hash : m_DataStore.m_LoadedSystems)
        if (!systems.Contains(hash))
            unwanted.push_back(hash);
    for (const Hash128& hash : unwanted)
        UnloadSystemData(hash);
    unwanted.clear();
    for (const Hash128& hash : m_DataStore.m_LoadedProbeSets)
        if (!probeSets.Contains(hash))
            unwanted.push_back(hash);
    for (const Hash128& hash : unwanted)
        UnloadProbeSetData(hash);

    if (m_UpdateManager == nullptr)
        RebuildUpdateManager();
    SyncSystemsInSolver(m_DataStore.m_LoadedSystems, true);
    SyncProbeSetsInSolver(m_DataStore.m_LoadedProbeSets, true, ranges);

    if (probes != nullptr)
        probes->SetRealtimeCoefficients(&m_ProbeOutput);

    if (GetGISettings().m_EnableRealtimeLightmaps)
    {
        RequestAlbedoUpdateForAllSystems();
        m_EnvironmentHash = Hash128(~0ull, ~0ull);
    }
    // Has to follow the synchronisation, which places each new system's output in the atlases
    // whose textures are looked up here.
    UpdateRealtimeLightmaps();
}

// Reads the files of each wanted hash not yet in the store. A failure makes the result false but
// the loop goes on. Only the core, the image and the grid decide whether a hash counts as newly
// loaded; a missing workspace, visibility or material file is logged and changes the result, but
// does not keep the hash off that list.
bool EnlightenRuntimeManager::LoadSystemData(const core::string& folder, Hash128Set& wanted)
{
    bool allLoaded = true;
    for (const Hash128& hash : wanted)
    {
        if (m_DataStore.m_RadiosityData.count(hash) != 0)
            continue;
        bool ok = true;
        ok &= ReadInputWorkspaceFile(m_DataStore.m_RadiosityData[hash].m_InputWorkspace, folder, hash, -1, false);
        ok &= ReadVisibilityDataFile(m_DataStore.m_RadiosityData[hash].m_Visibility, folder, hash, -1, false);

        bool core = ReadRadSystemCoreFile(m_DataStore.m_RadiosityData[hash].m_RadSystemCore, folder, hash, -1, false);
        if (core)
        {
            RadiosityData& data = m_DataStore.m_RadiosityData[hash];
            const bool image = ReadRGBXTextureFile(data.m_RGBX, folder, hash, -1, false);
            const bool grid = image && ReadTexelIdGridFile(data.m_TexelIds, folder, hash, -1, false);
            if (!image || !grid)
            {
                UnloadSystemData(hash);
                core = false;
            }
            else
                m_DataStore.m_NewlyLoadedSystems.Add(hash);
        }
        ok &= core;
        // After a failed image or grid the entry is gone: this makes a new one holding only
        // the material data.
        ok &= ReadClusterAlbedoWorkspaceFile(m_DataStore.m_RadiosityData[hash].m_MaterialData, folder, hash, -1, false);
        if (!ok)
        {
            ErrorString(FormatString("Failed loading Enlighten system data for hash: 0x%s", Hash128ToString(hash).c_str()).c_str());
            allLoaded = false;
        }
    }
    return allLoaded;
}

// A probe set counts as newly loaded only with both its core and its positions; when the positions
// fail, the core just read is released again.
bool EnlightenRuntimeManager::LoadProbeSetData(const core::string& folder, Hash128Set& wanted)
{
    bool allLoaded = true;
    for (const Hash128& hash : wanted)
    {
        if (m_DataStore.m_ProbeSetData.count(hash) != 0)
            continue;
        ProbeSetData& entry = m_DataStore.m_ProbeSetData[hash];
        if (!ReadRadProbeSetCoreFile(entry.m_Core, folder, hash, -1, false))
        {
            allLoaded = false;
            continue;
        }
        if (ReadProbeSetPositionsFile(entry.m_Positions, folder, hash, -1, false))
            m_DataStore.m_NewlyLoadedProbeSets.Add(hash);
        else
        {
            UnloadProbeSetData(hash);
            allLoaded = false;
        }
    }
    return allLoaded;
}

// Does not check whether the solver still uses the data: the system must have been removed and the
// solver flushed before, as SyncSystemsInSolver does, or never have been added. For an unknown
// hash only the two lists are touched.
void EnlightenRuntimeManager::UnloadSystemData(const Hash128& hash)
{
    const auto found = m_DataStore.m_RadiosityData.find(hash);
    if (found != m_DataStore.m_RadiosityData.end())
    {
        found->second.Release();
        m_DataStore.m_RadiosityData.erase(found);
    }
    m_DataStore.m_LoadedSystems.Remove(hash);
    m_DataStore.m_NewlyLoadedSystems.Remove(hash);
}

// Same precondition as UnloadSystemData: the solver was given the core and the positions as
// pointers in CreateProbeSet, so it must be done with them first.
void EnlightenRuntimeManager::UnloadProbeSetData(const Hash128& hash)
{
    const auto found = m_DataStore.m_ProbeSetData.find(hash);
    if (found != m_DataStore.m_ProbeSetData.end())
    {
        FreeRadProbeSetCore(found->second.m_Core);
        DestroyProbeSetPositions(found->second.m_Positions);
        m_DataStore.m_ProbeSetData.erase(found);
    }
    m_DataStore.m_LoadedProbeSets.Remove(hash);
    m_DataStore.m_NewlyLoadedProbeSets.Remove(hash);
}

void EnlightenRuntimeManager::RequestAlbedoUpdateForAllSystems()
{
    for (const auto& entry : m_Systems)
        m_PendingAlbedoRenders.Insert(entry.first);
}

// Collects one triple of texture IDs for each system atlas, in atlas order. An atlas without a
// usable system still adds its three zeros, so the position in the list equals the atlas index:
// with three atlases and the second one empty, nine IDs are passed and IDs 3 to 5 are zero.
void EnlightenRuntimeManager::UpdateRealtimeLightmaps()
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetSceneMapping();
    dynamic_array<int32_t> triples(kMemTempAlloc); // three IDs a lightmap
    for (const EnlightenSystemAtlasInformation& atlas : mapping.m_SystemAtlases)
    {
        int32_t ids[3] = { 0, 0, 0 };
        const int32_t systemIndex = atlas.firstSystemId;
        if (systemIndex >= 0 && static_cast<size_t>(systemIndex) < mapping.m_Systems.size())
        {
            const EnlightenSystemInformation& system = mapping.m_Systems[static_cast<size_t>(systemIndex)];
            Texture2D* irradiance = GetAtlasTexture(system.radiositySystemHash, 0);
            if (irradiance == nullptr)
                WarningString(FormatString("GI output for inputsystem: %s (%s) is missing.", Hash128ToString(system.inputSystemHash).c_str(),
                                           Hash128ToString(system.radiositySystemHash).c_str())
                                  .c_str());
            for (int32_t slot = 0; slot < 3; ++slot)
                if (Texture2D* texture = slot == 0 ? irradiance : GetAtlasTexture(system.radiositySystemHash, slot))
                    ids[slot] = texture->GetInstanceID();
        }
        triples.insert(triples.end(), ids, ids + 3);
    }
    settings->SetRealtimeLightmaps(reinterpret_cast<const int32_t(*)[3]>(triples.data()), triples.size() / 3);
}
