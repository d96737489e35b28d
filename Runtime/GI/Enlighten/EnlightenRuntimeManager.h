// The realtime GI runtime: EnlightenRuntimeManager owns everything the solver kit needs while
// the game runs: the precomputed data of the loaded scenes (per system and probe-set hash), the
// systems and probe sets registered with the kit's update manager, the lights and environment
// sent to it, and the atlas textures that receive its output. Once per frame (player-loop slot
// 82) it sends what changed (albedo and emission, environment, lights, parameters), asks for one
// more solve, uploads the atlas textures the solver rewrote and tells the light probes when
// their coefficients moved.
//
// The solver runs on the kit's own thread and the "EnlightenWorker" threads of HLRTThreadGroup.
// Hand-over: the main thread queues commands (or flushes before it frees data the solver may
// read); the solver writes texels straight into the atlas textures' image data under the
// manager's output lock, which the main thread's upload takes too, and marks the atlas slots
// dirty (atomics); systems give their atlas references back (atomics) when the solver destroys
// them. Everything else here is main thread only.
//
// Done here: the module, the manager, data loading, solver membership, output atlases, lights,
// environment, albedo and emission, the worker threads, the GI debug textures and inspection.
// Terrains are drawn and inspected through the terrain manager (ITerrainManager).
#pragma once

#include "Platform/GIKit/GIKit.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/Hash128.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/Hash128Containers.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <atomic>
#include <map>
#include <mutex>

class Light;
class LightmapSettings;
class Renderer;
class Texture2D;
struct EnlightenRendererInformation;
struct EnlightenSystemInformation;
struct EnlightenSystemAtlasInformation;
struct MetaPassObject;
class SharedLightData;

// ---- Output formats ------------------------------------------------------------------------

// The texture format of each GI output slot (0 irradiance, 1 directionality, 2 RGBX copy, 3):
// initially 22, 4, 4, 0; slot 0 follows the device (22 when it samples RGB9e5, else 4).
int32_t* GetGIOutputFormats();
void UpdateGIOutputFormat();
bool IsOutputFormatRGB9e5();

// ---- Atlases --------------------------------------------------------------------------------

// One shared output texture set: slot 0 irradiance, 1 directionality, 2 the copy of the
// systems' RGBX images. Each system placed in it holds one reference per output kind.
struct GIAtlas
{
    GIAtlas();
    int32_t m_Textures[3];
    std::atomic<uint8_t> m_Dirty[3];
    std::atomic<uint8_t> m_Ready[3];
    std::atomic<int32_t> m_RefCount;
    // The per-frame step releases the atlas only when this and m_RefCount are both 0.
    std::atomic<int32_t> m_ReleaseGuard;
};
GIAtlas* CreateGIAtlas();
void FreeGIAtlas(GIAtlas* atlas);
// Destroys the three textures; refused with an error while systems still hold references.
// True when the textures are gone.
bool ReleaseAtlasTextures(GIAtlas& atlas);

// The engine's system class: the kit's CPU system with its atlas, whose slots it marks after
// each output step.
class AtlasedSystem : public Enlighten::CpuSystem
{
public:
    AtlasedSystem(const Enlighten::InputWorkspace* workspace, const void* visibility) : Enlighten::CpuSystem(workspace, visibility) {}
    // Gives both of the placement's references back.
    ~AtlasedSystem() override;
    bool UpdateOutput(Enlighten::CpuSystemSolutionSpace& solutionSpace, const Enlighten::SolveArgs& args) override;

    GIAtlas* m_Atlas = nullptr;
};

// ---- Worker threads --------------------------------------------------------------------------

// The realtime GI CPU usage of the current graphics tier times the processors, at least 1.
int32_t ComputeWorkerThreadCount(int32_t processorCount);

class HLRTThreadGroup : public Enlighten::IThreadGroup
{
public:
    explicit HLRTThreadGroup(int32_t threadCount);
    ~HLRTThreadGroup() override;
    void Release() override;
    void Start() override;
    void Stop() override;
    int32_t GetNumThreads() override { return m_ThreadCount; }
    // A fork and join: each thread runs its task; returns when all are done.
    void Execute(const Enlighten::TaskRecord* tasks, const char* phaseName) override;

    struct Worker;

private:
    int32_t m_ThreadCount;
    dynamic_array<Thread*> m_Threads;
    dynamic_array<Worker*> m_Workers;
};
HLRTThreadGroup* CreateThreadGroup(int32_t threadCount);

// The engine's update manager: every system it makes is an AtlasedSystem, and a solve holds
// the output lock while it writes the atlas textures.
class HLRTManager : public Enlighten::MultithreadCpuUpdateManager
{
public:
    explicit HLRTManager(const Enlighten::UpdateManagerProperties& properties) : Enlighten::MultithreadCpuUpdateManager(properties) {}
    void Release() override;
    void Update() override;
    Enlighten::CpuSystem* CreateCpuSystem(const Enlighten::InputWorkspace* workspace, const void* visibility) override;
    std::mutex& GetOutputMutex() { return m_OutputMutex; }

private:
    std::mutex m_OutputMutex;
};

// ---- Output textures -------------------------------------------------------------------------

// Where one system's output goes: its first texel in an atlas texture's image data.
class OrvexGPUTextureUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    OrvexGPUTextureUpdater(int32_t kitFormat, int32_t rowPitch, int32_t width, int32_t height, void* address, int32_t colorSpace, int32_t slot)
        : m_KitFormat(kitFormat), m_RowPitch(rowPitch), m_Width(width), m_Height(height), m_Address(address), m_ColorSpace(colorSpace), m_Slot(slot)
    {
    }
    void Release() override;
    void* GetDataAddress() override { return m_Address; }
    int32_t GetRowPitch() override { return m_RowPitch; }
    void* GetNativeTexture() override { return nullptr; }
    bool IsReady() override { return true; }
    void OnOutputWillChange() override {}
    void OnOutputChanged() override {}
    void OnOutputReleased() override {}
    void OnOutputRestored() override {}
    bool IsFormat(int32_t format) override { return m_KitFormat == format; }

    int32_t GetSlot() const { return m_Slot; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetColorSpace() const { return m_ColorSpace; }

protected:
    ~OrvexGPUTextureUpdater() override = default;

private:
    int32_t m_KitFormat, m_RowPitch, m_Width, m_Height;
    void* m_Address;
    int32_t m_ColorSpace, m_Slot;
};

class OrvexGPUTexture : public Enlighten::IGpuTexture
{
public:
    explicit OrvexGPUTexture(OrvexGPUTextureUpdater* updater) : m_Updater(updater) {}
    void Release() override;
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

protected:
    ~OrvexGPUTexture() override = default;

private:
    OrvexGPUTextureUpdater* m_Updater;
};
OrvexGPUTextureUpdater* CreateGPUTextureUpdater(int32_t kitFormat, int32_t rowPitch, int32_t width, int32_t height, void* address, int32_t colorSpace,
                                                int32_t slot);
// Null for a null updater; otherwise a texture that owns it.
OrvexGPUTexture* CreateGPUTexture(OrvexGPUTextureUpdater* updater);

// ---- Scene data --------------------------------------------------------------------------------

// Everything loaded for one system hash, and the albedo and emission made for it on demand.
struct RadiosityData
{
    Enlighten::InputWorkspace* m_InputWorkspace = nullptr;
    void* m_Visibility = nullptr;
    Enlighten::RadSystemCore* m_RadSystemCore = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* m_MaterialData = nullptr;
    Geo::GeoRGBXTexture* m_RGBX = nullptr;
    TexelIdGrid* m_TexelIds = nullptr;
    uint8_t* m_AlbedoTexture = nullptr;   // albedo size x 4 bytes, RGBA
    uint8_t* m_EmissiveTexture = nullptr;
    Enlighten::DynamicMaterialWorkspace* m_MaterialWorkspace = nullptr;
    Enlighten::AlbedoBuffer* m_AlbedoBuffer = nullptr;
    Enlighten::EmissiveBuffer* m_EmissiveBuffer = nullptr;

    bool CreateDynamicBuffers();
    void ReleaseDynamicBuffers();
    void Release();
};

struct ProbeSetData
{
    Enlighten::RadProbeSetCore* m_Core = nullptr;
    ProbeSetPositions* m_Positions = nullptr;
};

struct GIProbeSetRecord
{
    Enlighten::BaseProbeSet* probeSet = nullptr;
    uint32_t lastCounter = 0;
};

// The loaded data: what is loaded, what was loaded since the last commit, and the data.
struct GISceneDataStore
{
    Hash128Set m_LoadedSystems;
    Hash128Set m_NewlyLoadedSystems;
    std::map<Hash128, RadiosityData> m_RadiosityData;
    Hash128Set m_LoadedProbeSets;
    Hash128Set m_NewlyLoadedProbeSets;
    std::map<Hash128, ProbeSetData> m_ProbeSetData;
};

// The GI data folder of a scene: "<directory>/GI/<scene name without extension>".
core::string MakeSceneGIFolder(const core::string& scenePath);

// The solver's update parameters as the kit takes them, with the runtime's defaults.
Enlighten::UpdateParameters MakeDefaultUpdateParameters();

// ---- The manager ---------------------------------------------------------------------------------

class EnlightenRuntimeManager final : public IEnlighten
{
public:
    EnlightenRuntimeManager();
    ~EnlightenRuntimeManager();
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    // IEnlighten.
    bool UpdateEmissiveColor(Renderer* renderer, const ColorRGBA& color) override;
    bool RequestAlbedoUpdate(int32_t rendererInstanceID) override;
    void SceneLoaded(int32_t sceneHandle) override;
    void UpdateSceneGIData(const core::string& folder) override;
    void RequestAlbedoUpdateForAllSystems() override;

    // The per-frame step.
    void Update();
    bool AreAllSystemsReady();

    // Construction and teardown of the solver.
    void ResetRuntime();
    void RebuildUpdateManager();
    void RemoveAllFromSolver(bool keep);
    void ReleaseAllAtlases();
    void ReleaseUnusedSystemData();
    bool NeedsSolverRebuild();
    void SyncSolverParameters(bool force);
    void UpdateEnvironment();
    void FlushSolver();
    // Stops the solver's thread and destroys the update manager with its systems.
    void DestroyUpdateManager();
    // Frees the atlases kept past their release once their last system is gone.
    void ReleaseRetiredAtlases();

    // Scene data.
    bool LoadSystemData(const core::string& folder, Hash128Set& wanted);
    bool LoadProbeSetData(const core::string& folder, Hash128Set& wanted);
    void UnloadSystemData(const Hash128& hash);
    void UnloadProbeSetData(const Hash128& hash);
    void UpdateRealtimeLightmaps();
    RadiosityData* FindRadiosityData(const Hash128& hash);

    // Solver membership.
    void SyncSystemsInSolver(Hash128Set& wanted, bool unload);
    void SyncProbeSetsInSolver(Hash128Set& wanted, bool unload, const dynamic_array<ProbeSetLookupEntry>& ranges);
    bool IsSystemInSolver(const Hash128& hash);

    // Output placement.
    int32_t GetOutputRowPitch(const Geo::GeoGuid& system, int32_t slot) const;
    void* PlaceSystemOutput(const Geo::GeoGuid& system, AtlasedSystem& kitSystem, int32_t kind);
    Texture2D* GetAtlasTexture(const Hash128& systemHash, int32_t slot);

    // Lights.
    void UpdateLights();
    bool IssueLightUpdate(const Hash128Pair<uint64_t>& entry, const SharedLightData& light);
    const Enlighten::LightFalloffTable* GetFalloffTable();

    // Albedo and emission.
    void ProcessPendingAlbedoRenders();
    bool RenderSystemAlbedo(const Geo::GeoGuid& system, bool renderEmission);
    bool IssueAlbedoUpdate(const Geo::GeoGuid& system);

    // Inspection: the solver's last input lighting at each of the system's sample points.
    struct InputLightingRecord
    {
        uint32_t word;
        float colour[4];
        float position[4];
        float values[2];
    };
    bool GetSystemInputLighting(const Geo::GeoGuid& system, dynamic_array<InputLightingRecord>& out);

    // State. Public so that the inspection, the debug views and the tests read it directly.
    bool m_Synchronous = false;
    SortedHash128List m_PendingAlbedoRenders;
    SortedHash128List m_PendingAlbedoUpdates;
    uint32_t m_AlbedoUpdateCount = 0;
    uint32_t m_OutputUpdateCount = 0;
    GISceneDataStore m_DataStore;
    int32_t m_ThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    Enlighten::UpdateParameters m_UpdateParameters;
    std::map<Geo::GeoGuid, Hash128> m_SystemHashByGuid;
    std::map<Geo::GeoGuid, Enlighten::BaseSystem*> m_Systems;
    std::map<Hash128, GIAtlas*> m_Atlases;
    Hash128Map<uint64_t> m_Lights;
    bool m_LightsChanged[2] = { false, false };
    std::map<Geo::GeoGuid, GIProbeSetRecord> m_ProbeSets;
    dynamic_array<SphericalHarmonicsL2> m_ProbeOutput;
    Hash128Map<Geo::GeoGuid> m_SystemsInSolver;
    bool m_SystemsChanged[2] = { false, false };
    Hash128Map<Geo::GeoGuid> m_ProbeSetsInSolver;
    bool m_ProbeSetsChanged[2] = { false, false };
    Hash128 m_EnvironmentHash;
    int32_t m_EnvironmentResolution = 8;
    float* m_EnvironmentBuffer = nullptr;
    int32_t m_EnvironmentBufferSize = 0;
    Geo::GeoGuid m_EnvironmentGuid{ 0, 8 };
    bool m_UploadOutput = true;
    uint64_t m_SolverTickCount = 0;
    int32_t m_ProcessorCount;
    Enlighten::LightFalloffTable* m_FalloffTable = nullptr;
    int32_t m_OutputFormat = 22;
    int32_t m_LightmapsMode = 0;
    // Atlases released while systems still held them: kept, with their textures, until the
    // last reference goes.
    dynamic_array<GIAtlas*> m_RetiredAtlases;
    // The light probes' positions handed to the probe update at the last solver build.
    dynamic_array<Vector3f> m_ProbeUpdatePositions;
};

// How many processors the worker thread rule counts with: the platform layer installs its
// query at start-up; without one the solver gets a single worker thread.
typedef int (*GIProcessorCountQuery)();
void SetGIProcessorCountQuery(GIProcessorCountQuery query);
int32_t GetGIProcessorCount();

// The current manager, null before the module starts and after it stops.
EnlightenRuntimeManager* GetEnlightenRuntimeManager();

// The module's three engine hooks, in order: its (empty) type registration, InitializeGIModule
// and CleanupGIModule. The start also puts the stop into the engine cleanup's first list; both
// do nothing when the module already runs, or already stopped.
void RegisterGIModule();
// The module's static start: hands RegisterGIModule to the engine's module table
// (AddEngineModule), then InitializeGIModule.
void StartGIModuleAndJoinModuleTable();
void InitializeGIModule();
void CleanupGIModule();
// The module's answers to the lighting code (whether its systems are up to date, for the
// reflection probes that refresh on awake; whether its lightmaps are stored in format 22, for
// the realtime decode values) and its overlay after each camera render, installed while it runs
// (false removes them). They ask the current manager, so a test's own manager answers too.
void InstallGIRuntimeQueries(bool install);
// Player-loop slot 82.
void GlobalIlluminationUpdate();
// Tests: a manager of their own as the current one (null restores none), without the module's
// start-up.
void SetEnlightenRuntimeManagerForTests(EnlightenRuntimeManager* manager);
