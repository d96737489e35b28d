// The manager's construction, teardown and solver rebuild, the atlases' release, and the
// per-frame step with its parameter and environment hand-over.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GI/Enlighten/GIDataBlocks.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>
#include <new>

namespace giruntime_detail
{
// While this is null, GetGIProcessorCount answers 1.
GIProcessorCountQuery s_ProcessorCountQuery = nullptr;

LightProbes* SceneLightProbes()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}

// An id of 0 means no texture; the cast also gives null for an object of another type.
Texture2D* AtlasTexture(int32_t instanceID) { return instanceID != 0 ? dynamic_pptr_cast<Texture2D>(Object::IDToPointer(instanceID)) : nullptr; }
} // namespace giruntime_detail

using namespace giruntime_detail;

// The manager's constructor asks for the count once and keeps it, so the query has to be set
// before the manager is created.
void SetGIProcessorCountQuery(GIProcessorCountQuery query) { s_ProcessorCountQuery = query; }

int32_t GetGIProcessorCount()
{
    const int32_t count = s_ProcessorCountQuery != nullptr ? s_ProcessorCountQuery() : 1;
    return count >= 1 ? count : 1;
}

// The mode of 1 differs from the 2 that SyncSolverParameters requires, so its first call cannot
// return early and replaces the mode, both thresholds and the indirect and bounce scales.
Enlighten::UpdateParameters MakeDefaultUpdateParameters()
{
    Enlighten::UpdateParameters parameters{};
    parameters.m_Mode = 1;
    parameters.m_IndirectOutputScale = 1.0f;
    parameters.m_BounceScale = 0.9f;
    parameters.m_TemporalCoherenceThreshold = 1.0f;
    parameters.m_ConvergenceThreshold = 0.0625f;
    parameters.m_OutputScale = 1.0f;
    parameters.m_Reserved = 0;
    // The braces above zeroed m_Flags, so the result is exactly 78 in hex: bits 3 to 6 on and bit
    // 7 off, the bit that SyncSolverParameters keeps clear.
    parameters.m_Flags = static_cast<uint16_t>((parameters.m_Flags & ~0x1FFu) | 0x78u);
    return parameters;
}

EnlightenRuntimeManager::EnlightenRuntimeManager()
    : m_UpdateParameters(MakeDefaultUpdateParameters()), m_Lights(kMemGI), m_ProbeOutput(kMemDynamicArray), m_SystemsInSolver(kMemDefault),
      m_ProbeSetsInSolver(kMemDefault), m_RetiredAtlases(kMemGI), m_ProbeUpdatePositions(kMemGI)
{
    // No solver is created here; RebuildUpdateManager does that.
    m_ProcessorCount = GetGIProcessorCount();
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // m_ProbeOutput is a member of this object, so the probes must not keep a pointer to it. The
    // comparison leaves coefficients set by anyone else alone.
    if (LightProbes* probes = SceneLightProbes())
        if (probes->GetRealtimeCoefficients() == &m_ProbeOutput)
            probes->SetRealtimeCoefficients(nullptr);
    // The reset needs the solver alive to remove its systems and flush its commands, so it
    // precedes DestroyUpdateManager. The data stores are freed only after the worker thread has
    // been joined.
    ResetRuntime();
    DestroyUpdateManager();
    // Every system is gone with the solver, so the atlases kept for their last references go now.
    for (GIAtlas* atlas : m_RetiredAtlases)
    {
        ReleaseAtlasTextures(*atlas);
        FreeGIAtlas(atlas);
    }
    m_RetiredAtlases.clear();
    // Entries that only hold material data (a system whose image or grid failed to load) are
    // in no loaded set; they go with the manager.
    for (auto& entry : m_DataStore.m_RadiosityData)
        entry.second.Release();
    m_DataStore.m_RadiosityData.clear();
    for (auto& entry : m_DataStore.m_ProbeSetData)
    {
        FreeRadProbeSetCore(entry.second.m_Core);
        DestroyProbeSetPositions(entry.second.m_Positions);
    }
    m_DataStore.m_ProbeSetData.clear();
    if (m_EnvironmentBuffer != nullptr)
        FreeMemory(m_EnvironmentBuffer, kMemGI);
    m_EnvironmentBuffer = nullptr;
    delete m_FalloffTable;
    m_FalloffTable = nullptr;
}

void EnlightenRuntimeManager::DestroyUpdateManager()
{
    if (m_UpdateManager == nullptr)
        return;
    // Stop asks, Join waits, and only then is the object released; the thread must not outlive the
    // solver it runs in.
    m_UpdateManager->StopWorkerThread();
    m_UpdateManager->JoinWorkerThread();
    m_UpdateManager->Release();
    m_UpdateManager = nullptr;
}

void EnlightenRuntimeManager::FlushSolver()
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
}

// Removal is a sync against empty wanted sets, which leaves no system and no probe set wanted. The
// flag is passed unchanged to both syncs.
void EnlightenRuntimeManager::RemoveAllFromSolver(bool keep)
{
    Hash128Set none;
    SyncSystemsInSolver(none, keep);
    dynamic_array<ProbeSetLookupEntry> noRanges(kMemTempAlloc);
    SyncProbeSetsInSolver(none, keep, noRanges);
}

void EnlightenRuntimeManager::ReleaseUnusedSystemData()
{
    // The hashes are collected first, so that UnloadSystemData does not run while the map it may
    // change is being walked.
    dynamic_array<Hash128> unused(kMemTempAlloc);
    for (const auto& entry : m_DataStore.m_RadiosityData)
        if (!IsSystemInSolver(entry.first))
            unused.push_back(entry.first);
    for (const Hash128& hash : unused)
        UnloadSystemData(hash);
}

void EnlightenRuntimeManager::ReleaseAllAtlases()
{
    for (auto& entry : m_Atlases)
    {
        GIAtlas* atlas = entry.second;
        if (atlas == nullptr)
            continue;
        // An atlas some system still holds keeps its record and textures until the system's
        // destruction gives its references back; the per-frame step frees it then.
        if (ReleaseAtlasTextures(*atlas))
            FreeGIAtlas(atlas);
        else
            m_RetiredAtlases.push_back(atlas);
    }
    // Drops pointers only: each atlas was either freed above or handed to m_RetiredAtlases.
    m_Atlases.clear();
}

// Frees the retired atlases that nobody holds any more, and leaves the others for a later step.
void EnlightenRuntimeManager::ReleaseRetiredAtlases()
{
    for (size_t i = 0; i < m_RetiredAtlases.size();)
    {
        GIAtlas* atlas = m_RetiredAtlases[i];
        if (atlas->m_RefCount.load(std::memory_order_seq_cst) == 0 && atlas->m_ReleaseGuard.load(std::memory_order_seq_cst) == 0)
        {
            ReleaseAtlasTextures(*atlas);
            FreeGIAtlas(atlas);
            // The last element fills the gap, so i stays put and that element is examined next.
            // The order of the list is not kept.
            m_RetiredAtlases[i] = m_RetiredAtlases.back();
            m_RetiredAtlases.pop_back();
        }
        else
            ++i;
    }
}

void EnlightenRuntimeManager::ResetRuntime()
{
    // Runs before the removal, while IsSystemInSolver still tells used data from unused;
    // afterwards the data of the systems just removed could count as unused too.
    ReleaseUnusedSystemData();
    RemoveAllFromSolver(true);
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->Reset();
        // The removed systems are destroyed on the solver's thread; once it is through, their
        // atlas references are back.
        m_UpdateManager->FlushCommands();
    }
    m_PendingAlbedoRenders.Clear();
    // The queued updates name systems that have just been taken out of the solver.
    m_PendingAlbedoUpdates.Clear();
    ReleaseAllAtlases();
    m_Lights.Clear();
    m_LightsChanged[0] = m_LightsChanged[1] = true;
    // A zero hash stands for no environment, so the next UpdateEnvironment sends the cubemap again
    // if there is one.
    m_EnvironmentHash = Hash128();
}

void EnlightenRuntimeManager::RebuildUpdateManager()
{
    // Systems and probe sets leave the old solver before it is destroyed; Update refills the new
    // one from the loaded sets in m_DataStore.
    RemoveAllFromSolver(false);
    DestroyUpdateManager();
    m_Lights.Clear();
    m_LightsChanged[0] = m_LightsChanged[1] = true;
    m_EnvironmentHash = Hash128();

    // The output format, lightmaps mode and thread count are recorded as built, and
    // NeedsSolverRebuild compares them with the current values. Another setting fixed at
    // construction would have to be added in both places.
    m_OutputFormat = GetGIOutputFormats()[0];
    LightmapSettings* settings = GetLightmapSettings();
    m_LightmapsMode = settings != nullptr ? settings->GetLightmapsMode() : 0;
    m_ThreadCount = ComputeWorkerThreadCount(m_ProcessorCount);

    Enlighten::UpdateManagerProperties properties;
    // Properties that are not assigned below stay zero.
    std::memset(&properties, 0, sizeof(properties));
    properties.m_IrradianceOutputFormat = m_OutputFormat == kTexFormatRGB9e5Float ? Enlighten::kIrradianceOutputRGB9E5 : Enlighten::kIrradianceOutputRGBM;
    properties.m_CubemapOutputFormat = 0;
    properties.m_OutputFormatByteOrder = 1;
    properties.m_SolveType = m_LightmapsMode == 1 ? 1 : 0;
    properties.m_Reserved32 = 4;
    properties.m_ThreadGroup = CreateThreadGroup(m_ThreadCount);
    properties.m_WorkerThreadAffinity = -1;
    // The object is constructed inside a separately aligned block of at least 16 bytes, so it is
    // torn down through Release and not with delete. If the allocation fails, the pointer is null
    // and SyncSolverParameters only stores the values.
    void* block = Geo::AlignedMalloc(sizeof(HLRTManager), alignof(HLRTManager) < 16 ? 16 : alignof(HLRTManager), "HLRTManager (properties)");
    m_UpdateManager = block != nullptr ? new (block) HLRTManager(properties) : nullptr;

    // Forced, because m_UpdateParameters outlives the solver: with unchanged settings an unforced
    // call would return early and the new solver would get no parameters.
    SyncSolverParameters(true);

    m_ProbeUpdatePositions.clear();
    if (LightProbes* probes = SceneLightProbes())
        m_ProbeUpdatePositions.assign(probes->GetData().m_Positions.begin(), probes->GetData().m_Positions.end());
}

bool EnlightenRuntimeManager::NeedsSolverRebuild()
{
    if (m_ThreadCount != ComputeWorkerThreadCount(m_ProcessorCount))
        return true;
    if (m_OutputFormat != GetGIOutputFormats()[0])
        return true;
    LightmapSettings* settings = GetLightmapSettings();
    // The fallback of 0 has to match the one in RebuildUpdateManager; otherwise a scene without
    // settings would ask for a rebuild at each step.
    return m_LightmapsMode != (settings != nullptr ? settings->GetLightmapsMode() : 0);
}

void EnlightenRuntimeManager::SyncSolverParameters(bool force)
{
    // These apply when there is no settings object.
    float bounce = 1.0f, indirect = 1.0f, coherence = 1.0f;
    if (LightmapSettings* settings = GetLightmapSettings())
    {
        const GISettings& gi = settings->GetGISettings();
        bounce = gi.m_BounceScale;
        indirect = gi.m_IndirectOutputScale;
        coherence = gi.m_TemporalCoherenceThreshold;
    }
    Enlighten::UpdateParameters& stored = m_UpdateParameters;
    // Exact float comparison is enough, since the stored values are plain copies of the settings.
    if (!force && stored.m_IndirectOutputScale == indirect && stored.m_BounceScale == bounce && stored.m_TemporalCoherenceThreshold == coherence &&
        stored.m_Mode == 2 && (stored.m_Flags & 0x80u) == 0)
        return;
    stored.m_IndirectOutputScale = indirect;
    stored.m_BounceScale = bounce;
    stored.m_TemporalCoherenceThreshold = coherence;
    stored.m_Mode = 2;
    stored.m_ConvergenceThreshold = 0.2f;
    stored.m_Flags = static_cast<uint16_t>(stored.m_Flags & 0xFF7Fu);
    if (m_UpdateManager == nullptr)
        return;
    m_UpdateManager->SetUpdateParameters(stored);
    m_UpdateManager->SetAllUpdateCounts(-1);
}

void EnlightenRuntimeManager::UpdateEnvironment()
{
    // Off the realtime-only path the hash is zero, so leaving that path counts as a change and
    // removes the environment from the solver.
    const Hash128 hash = GetGISettings().UsesRealtimeOnlyPath() ? ComputeEnvironmentHash() : Hash128();
    if (hash == m_EnvironmentHash)
        return;
    if (hash != Hash128())
    {
        const int32_t bytes = m_EnvironmentResolution * m_EnvironmentResolution * 96;
        // The buffer is kept between calls and replaced only when its size changes; a resolution
        // of 16 needs 16 * 16 * 96 = 24576 bytes.
        if (bytes != m_EnvironmentBufferSize)
        {
            if (m_EnvironmentBuffer != nullptr)
                FreeMemory(m_EnvironmentBuffer, kMemGI);
            m_EnvironmentBuffer = static_cast<float*>(AllocateMemory(static_cast<size_t>(bytes), 16, kMemGI, 0, __FILE__, __LINE__));
            if (m_EnvironmentBuffer != nullptr)
                m_EnvironmentBufferSize = bytes;
        }
        if (m_EnvironmentBuffer != nullptr && RenderEnvironmentCubemap(m_EnvironmentResolution, m_EnvironmentBuffer))
            m_UpdateManager->SetEnvironment(m_EnvironmentGuid, m_EnvironmentResolution, m_EnvironmentBuffer);
        else
            m_UpdateManager->SetEnvironment(m_EnvironmentGuid, 0, nullptr);
    }
    else
        m_UpdateManager->SetEnvironment(m_EnvironmentGuid, 0, nullptr);
    m_UpdateManager->EnvironmentChanged(m_EnvironmentGuid);
    // Stored even when rendering failed, so a failing environment is tried again only once its
    // hash changes, not at each step.
    m_EnvironmentHash = hash;
}

void EnlightenRuntimeManager::Update()
{
    const GISettings& gi = GetGISettings();
    if (!gi.m_EnableRealtimeLightmaps || m_UpdateManager == nullptr)
        return;
    if (NeedsSolverRebuild())
    {
        // The new solver starts empty while the loaded sets survive, so both syncs put their
        // contents back. Without light probes the ranges stay empty.
        RebuildUpdateManager();
        SyncSystemsInSolver(m_DataStore.m_LoadedSystems, false);
        dynamic_array<ProbeSetLookupEntry> ranges(kMemTempAlloc);
        if (LightProbes* probes = SceneLightProbes())
            BuildProbeSetLookup(probes->GetData(), ranges);
        SyncProbeSetsInSolver(m_DataStore.m_LoadedProbeSets, false, ranges);
    }
    // A busy solver postpones the whole rest of the step, including uploads and the freeing of
    // atlases; queued albedo work waits for a later call.
    if (m_UpdateManager->IsUpdateBusy())
        return;

    // Albedo, environment, lights and parameters are all handed over before RequestUpdate, so the
    // requested update can work with them.
    ProcessPendingAlbedoRenders();
    UpdateEnvironment();
    UpdateLights();
    SyncSolverParameters(false);
    if (!m_PendingAlbedoUpdates.empty())
    {
        // A system whose update fails is logged and not retried, because the set is cleared either
        // way. The counter rises once per batch, not per system.
        for (const Geo::GeoGuid& system : m_PendingAlbedoUpdates)
            if (!IssueAlbedoUpdate(system))
                ErrorString("Failed to issue albedo update.");
        ++m_AlbedoUpdateCount;
        m_PendingAlbedoUpdates.Clear();
    }
    m_UpdateManager->RequestUpdate();
    ++m_SolverTickCount;

    bool uploaded = false;
    if (m_UploadOutput)
    {
        // The solver writes the image data under this lock; the upload reads it whole.
        std::lock_guard<std::mutex> lock(m_UpdateManager->GetOutputMutex());
        for (auto& entry : m_Atlases)
        {
            GIAtlas* atlas = entry.second;
            if (atlas == nullptr)
                continue;
            for (int slot = 0; slot < 3; ++slot)
            {
                if (atlas->m_Dirty[slot].load(std::memory_order_acquire) == 0)
                    continue;
                // Cleared even when the texture no longer exists, so such a slot is not visited
                // again until it is marked once more.
                atlas->m_Dirty[slot].store(0, std::memory_order_release);
                if (Texture2D* texture = AtlasTexture(atlas->m_Textures[slot]))
                {
                    texture->Apply(false, false);
                    uploaded = true;
                }
            }
        }
    }

    bool probesChanged = false;
    for (auto& entry : m_ProbeSets)
    {
        if (entry.second.probeSet == nullptr)
            continue;
        const uint32_t counter = entry.second.probeSet->GetUpdateCounter();
        // The last counter is stored for each probe set even after a change was found; stopping
        // early would report the same change again at the next step.
        probesChanged = probesChanged || counter != entry.second.lastCounter;
        entry.second.lastCounter = counter;
    }
    // Counts steps that uploaded something, not textures.
    if (uploaded)
        ++m_OutputUpdateCount;

    // Frees atlases with neither a reference nor a release guard. The iterator advances either
    // through erase or by increment, and null entries stay in the map.
    for (auto it = m_Atlases.begin(); it != m_Atlases.end();)
    {
        GIAtlas* atlas = it->second;
        if (atlas != nullptr && atlas->m_RefCount.load(std::memory_order_seq_cst) == 0 && atlas->m_ReleaseGuard.load(std::memory_order_seq_cst) == 0)
        {
            ReleaseAtlasTextures(*atlas);
            FreeGIAtlas(atlas);
            it = m_Atlases.erase(it);
        }
        else
            ++it;
    }
    ReleaseRetiredAtlases();

    // Invoked last and at most once per step, when the manager's own bookkeeping is finished, in
    // case a listener calls back into it.
    if (probesChanged)
        GetGlobalCallbacks().lightProbesChanged.Invoke();
}

// True when each system's current solution space has settled and its existing atlas textures are
// ready and uploaded; with no systems it is true at once.
bool EnlightenRuntimeManager::AreAllSystemsReady()
{
    for (const auto& entry : m_Systems)
    {
        Enlighten::BaseSystem* system = entry.second;
        if (system == nullptr)
            continue;
        if (const Enlighten::CpuSystemSolutionSpace* space = system->GetSolutionSpace(system->GetCurrentSolutionSpaceIndex()))
            if (!space->HasSettled())
                return false;
        // The cast is unchecked, so m_Systems must hold nothing but AtlasedSystem objects.
        const GIAtlas* atlas = static_cast<AtlasedSystem*>(system)->m_Atlas;
        if (atlas == nullptr)
            continue;
        for (int slot = 0; slot < 3; ++slot)
        {
            // In mode 0 the flags of slot 1 cannot hold the result back.
            if (slot == 1 && m_LightmapsMode == 0)
                continue;
            if (AtlasTexture(atlas->m_Textures[slot]) == nullptr)
                continue;
            // A dirty slot has output that Update has yet to upload. While m_UploadOutput is off,
            // Update clears no flag, so such a slot keeps the answer false.
            if (atlas->m_Dirty[slot].load(std::memory_order_acquire) != 0 || atlas->m_Ready[slot].load(std::memory_order_acquire) == 0)
                return false;
        }
    }
    return true;
}
