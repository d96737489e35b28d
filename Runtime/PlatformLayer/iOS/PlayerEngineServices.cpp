#include "Runtime/PlatformLayer/iOS/PlayerEngineServices.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Animation/AnimationClasses.h"
#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/Assets/AssetCache.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraScreenshots.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/AsyncReadManager.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/LocalFileSystem.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/NativeSendMessage.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/GUIElements/GUITexture.h"
#include "Runtime/GUIElements/SplashScreen.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/LegacyNetworking/MasterServerInterface.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkModule.h"
#include "Runtime/LegacyNetworking/NetworkScriptClasses.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Renderers/GrabPassServices.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/CanvasModule.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/TagManagerTransfer.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterials.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Physics2D/Physics2D.h"
#include "Runtime/Physics3D/Physics3D.h"
#include "Runtime/Core/SystemLanguage.h"
#include "Runtime/Objects/ApplicationInfo.h"
#include "Runtime/PlatformLayer/iOS/DeviceQueries.h"
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"
#include "Runtime/PlatformLayer/iOS/GameCenter.h"
#include "Runtime/PlatformLayer/iOS/KeyboardBridge.h"
#include "Runtime/PlatformLayer/iOS/PlayerPrefsStore.h"
#include "Runtime/PlatformLayer/iOS/RemoteNotifications.h"
#include "Runtime/PlatformLayer/iOS/RenderingSurfaces.h"
#include "Runtime/PlatformLayer/iOS/ScreenManagerIPhone.h"
#include "Runtime/PlatformLayer/iOS/StreamedBundleDownload.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/DelayedCallManager.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Memory/MemoryMaintenance.h"
#include "Runtime/RenderGlue/Screenshot.h"
#include "Runtime/Renderers/CustomRenderTextureManager.h"
#include "Runtime/Renderers/BillboardAsset.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Renderers/LowerResBlitTexture.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RendererAnimationBindings.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Camera/CameraModuleSeams.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/OcclusionCullingData.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Renderers/SortingGroup.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/VR/VRDeviceManager.h"
#include "Runtime/RenderLoops/UmbraModule.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/JsonScriptTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Settings/BuiltinResources.h"
#include "Runtime/Settings/NativePluginEvents.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/TextRendering/TextMeshCache.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Settings/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Settings/Settings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Shading.h"
#include "Runtime/SceneManager/AsyncOperation.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Textures.h"
#include "Runtime/Threads/BackgroundWorker.h"
#include "Runtime/Transform/TransformTransfer.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontFaces.h"
#include "Runtime/TextRendering/ScriptLookupTables.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasFrameHooks.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticles.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

namespace playerengineservices_detail
{
bool s_Installed = false;
bool s_ScriptsStarted = false;
bool s_ScriptsStartResult = false;
core::string s_DataFolder;
void (*s_ScriptRegistrations[16])() = {};
int32_t s_ScriptRegistrationCount = 0;

// Behaviours read from a file with their script reference, waiting for the main thread to
// bind them: the script instance must not be made on the loading thread.
std::mutex s_PendingScriptsMutex;
std::vector<std::pair<int32_t, int32_t>> s_PendingScripts; // behaviour, script

GfxDevice* Device() { return IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr; }

// The player's files go by their plain names, as the files' references to each other do; the
// persistent manager maps each name to its place in the data folder.
// The resources (what script code loads by path) and their sounds' data are among them.
const char* const kPlayerDataFiles[] = { "globalgamemanagers", "globalgamemanagers.assets", "level0",           "sharedassets0.assets",
                                         "sharedassets0.resource", "resources.assets",          "resources.resource" };
core::string DataFile(const char* name) { return core::string(name); }
void MapPlayerDataFiles()
{
    for (const char* name : kPlayerDataFiles)
        GetPersistentManager().SetPathRemap(name, JoinPath(s_DataFolder, name).c_str());
    // The engine's own resources (the error shader among them) were registered by the start-up
    // before the engine's modules, under their built-in names.
}

// ---- Stored fields of script behaviours -------------------------------------------------------
template<class TransferFunction>
void MonoBehaviourFields(Object& object, TransferFunction& transfer)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    gameobjecttransfer_detail::TransferComponentFields(behaviour, transfer);
    behaviour.Behaviour::Transfer(transfer);
    transfer.Align();
    PPtr<Object> script(behaviour.GetScriptReference());
    transfer.Transfer(script, "m_Script");
    core::string name;
    transfer.Transfer(name, "m_Name");
    transfer.Align();
    if (transfer.IsReading() && script.GetInstanceID() != 0 && script.GetInstanceID() != behaviour.GetScriptReference())
    {
        std::lock_guard<std::mutex> lock(s_PendingScriptsMutex);
        s_PendingScripts.emplace_back(behaviour.GetInstanceID(), script.GetInstanceID());
    }
}

void InstallMonoBehaviourTransfers()
{
    InstalledTransferFunctions f;
    f.streamedWrite = &MonoBehaviourFields<transfer::StreamedWrite>;
    f.streamedRead = &MonoBehaviourFields<transfer::StreamedRead>;
    f.remapPPtr = &MonoBehaviourFields<transfer::RemapPPtr>;
    f.typeTree = &MonoBehaviourFields<transfer::TypeTree>;
    f.streamedReadSwapped = &MonoBehaviourFields<transfer::StreamedReadSwapped>;
    f.safeRead = &MonoBehaviourFields<transfer::SafeRead>;
    SetInstalledTransferFunctions(MonoBehaviour::GetTypeStatic(), f);
}

// Gives every behaviour read since the last call its script (main thread, before the loaded
// objects wake).
void BindPendingBehaviourScripts()
{
    std::vector<std::pair<int32_t, int32_t>> pending;
    {
        std::lock_guard<std::mutex> lock(s_PendingScriptsMutex);
        pending.swap(s_PendingScripts);
    }
    for (const auto& entry : pending)
        if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(entry.first)))
            if (behaviour->GetInstance() == nullptr)
                behaviour->SetScript(entry.second, nullptr);
}


// ---- Messages --------------------------------------------------------------------------------
const MessageIdentifier* ApplicationMessage(const char* name)
{
    if (std::strcmp(name, "OnApplicationPause") == 0)
        return &Messages::kApplicationPause;
    if (std::strcmp(name, "OnApplicationFocus") == 0)
        return &Messages::kApplicationFocus;
    if (std::strcmp(name, "OnApplicationQuit") == 0)
        return &Messages::kApplicationQuit;
    return nullptr;
}

// ---- System fonts for the text rendering ----------------------------------------------------
SystemFontAnswer FindPlatformFont(const char* family, bool bold, bool italic)
{
    const SystemFontMatch match = FindSystemFont(family, bold, italic ? uint32_t(kFontTraitItalic) : 0u);
    SystemFontAnswer answer;
    answer.path = match.path.c_str();
    answer.family = match.familyName.c_str();
    answer.bold = match.bold;
    answer.italic = match.italic;
    return answer;
}

void PlatformFallbackFamilies(dynamic_array<core::string>& out)
{
    const int32_t language = GetSystemLanguage();
    const core::string code = language == 40 || language == 41 ? core::string("zh") : GetSystemLanguageCode(language);
    // The shell's own order comes first; a family the machine lacks matches no font and the
    // text falls through to the next one, so the desktop's families follow.
    const size_t first = out.size();
    if (const auto shellNames = GetShellDeviceServices().cjkFallbackFontNames)
        if (const char* const* names = shellNames())
            for (int i = 0; i < 4; ++i)
                if (names[i] != nullptr && *names[i] != '\0')
                    out.push_back(core::string(names[i]));
    for (const std::string& family : GetFallbackFontTable(code.c_str()))
    {
        bool listed = false;
        for (size_t i = first; i < out.size() && !listed; ++i)
            listed = out[i] == family.c_str();
        if (!listed)
            out.push_back(core::string(family.c_str()));
    }
}

// ---- Start-up --------------------------------------------------------------------------------
// The engine modules above the core, in their fixed order; each registers its initialise and
// cleanup functions into the engine callbacks. The renderers' module comes first: its clean-up
// takes the renderer's bindings out of the animation module before that module goes.
const EngineModuleFunction kEngineModules[] = { &RegisterRenderersModule, &RegisterNavigationModule, &RegisterAudioModule, &RegisterCanvasModule, &RegisterPhysicsModule, &RegisterPhysics2DModule,
                                                &TextRendering::RegisterTextRenderingModule, &RegisterUmbraModule, &RegisterTerrainModuleCallbacks,
                                                &RegisterTerrainPhysicsModule, &RegisterVRModule, &RegisterParticlesModule, &RegisterLegacyParticlesModule, &RegisterIMGUIModule,
                                                &RegisterAnimationModule, &RegisterJsonScriptTransfer, &RegisterNetworkModule };
// Each module's classes, beside its registration: the registration of all classes adds them
// after the classes they stand on (null: the module has no classes of its own).
const EngineModuleFunction kEngineModuleClasses[] = { nullptr, &RegisterNavigationClasses, &RegisterAudioClasses, &RegisterUIClasses, &RegisterPhysics3DClasses,
                                                      &RegisterPhysics2DClasses, &RegisterTextRenderingClasses, &RegisterOcclusionCullingClasses,
                                                      &RegisterTerrainClasses, &RegisterTerrainPhysicsClasses, nullptr, &RegisterParticleSystemClasses,
                                                      nullptr, nullptr, &RegisterAnimationClasses, nullptr, &RegisterLegacyNetworkingClasses };
static_assert(sizeof(kEngineModuleClasses) == sizeof(kEngineModules), "one class registration per engine module");

void EnsureFileSystem()
{
    if (GetMemoryFileSystem() == nullptr)
        CreateFileSystem();
}

bool InitializeEngineModules()
{
    // The module table first: the registration of all classes adds the modules' classes from it.
    SetEngineModules(kEngineModules, kEngineModuleClasses, sizeof(kEngineModules) / sizeof(kEngineModules[0]));
    // The runtime's set-up made it; an engine started again after the runtime's clean-up (one
    // process, several runs) makes it anew here.
    EnsureFileSystem();
    // Destroyed hierarchies are unhooked on the main thread and freed on their own thread.
    InitBatchDeleteThread();
    // Before the classes register their former field names.
    CreateFieldRenameRegistry();
    // Every class registered and numbered, then the managers objects and files are kept by,
    // then the message handler bound to the classes and the manager table's types.
    InitializeObjectModelTypes();
    CreateBaseObjectManager();
    CreateManagedAttributeManager();
    if (GetPersistentManagerPtr() == nullptr)
        InitPersistentManager();
    InitAsyncReadManager();
    InitializeObjectModelMessages();
    // Before the graphics device: its start-up may already render through temporaries.
    TempRenderTextureManager::Create();
    EnsureEngineStartup(GetEngineCallbacks());
    GetEngineCallbacks().initializeModules.Invoke();
    CreateScreenManager();
    // Last, once every module runs: the classes' own initialise callbacks.
    InitializeObjectModelClasses();
    return true;
}

// ---- Screen ----------------------------------------------------------------------------------
int32_t ScreenWidth() { return GetScreenManagerPtr() != nullptr ? GetScreenManagerPtr()->GetWidth() : 0; }
int32_t ScreenHeight() { return GetScreenManagerPtr() != nullptr ? GetScreenManagerPtr()->GetHeight() : 0; }
void CursorInside(bool inside)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->UpdateCursorInsideWindow(inside);
}
bool ApplyScreenChanges()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->ApplyPendingResolution();
}
void ReleaseCursor()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetLockCursor(false);
}

int32_t MountDataArchive(const core::string& path)
{
    // The file system prints why when there is no archive or it cannot be mounted.
    InstallPlayerDataArchive(DeleteLastPathComponent(path).c_str(), path.c_str());
    return 0;
}

// The build a crash report names: the player settings' bundle version and the project's connect
// identifier, copied by the Player's own load steps each time a set of global game managers has
// been loaded (the later load's values win).
void RecordBuildForCrashReports()
{
    if (const PlayerSettings* settings = dynamic_pptr_cast<PlayerSettings>(GetGameManager(kPlayerSettingsSlot)))
        SetCrashReportBuild(settings->bundleVersion.c_str(), settings->cloudProjectId.c_str());
}

core::string LoadEssentialManagers(const core::string& path)
{
    s_DataFolder = DeleteLastPathComponent(path);
    MapPlayerDataFiles();
    core::string error = LoadEssentialGameManagers(DataFile("globalgamemanagers").c_str());
    if (error.empty())
        RecordBuildForCrashReports();
    return error;
}

core::string LoadRemainingManagers()
{
    const core::string managers = DataFile("globalgamemanagers");
    const core::string preload = DataFile("globalgamemanagers.assets");
    core::string error = LoadGlobalGameManagers(managers.c_str(), preload.c_str(), 0xFFFFFFFFu);
    if (!error.empty())
        return error;
    // The time and delayed-call managers are made when the data holds none.
    if (GetGameManager(kTimeManagerSlot) == nullptr)
    {
        TimeManager* time = Object::Produce<TimeManager>();
        time->ResetToDefaults();
        SetGameManager(kTimeManagerSlot, time);
    }
    if (GetGameManager(kDelayedCallManagerSlot) == nullptr)
        SetGameManager(kDelayedCallManagerSlot, Object::Produce<DelayedCallManager>());
    // Data without physics settings simulates with the default ones.
    if (GetGameManager(kPhysicsManagerSlot) == nullptr)
    {
        PhysicsManager* physics = Object::Produce<PhysicsManager>();
        physics->ResetToDefaults();
        SetGameManager(kPhysicsManagerSlot, physics);
        physics->AwakeAfterLoad(kDefaultAwakeFromLoad);
    }
    BindPendingBehaviourScripts();
    RecordBuildForCrashReports();
    return core::string();
}

void* LoadFirstScene(bool asynchronous)
{
    if (TimeManager* time = GetTimeManagerIfExists())
    {
        time->SetFixedDeltaTime(0.02f);
        time->ResetTime(true);
    }
    core::string scenePath("level0");
    if (BuildSettings* build = FindBuildSettings(); build != nullptr && !build->scenes.empty())
    {
        scenePath = build->scenes[0];
        // The scenes after the first are loaded by name or index later (the game's scene
        // changes): the loader learns the build's list, and their files live in the data folder
        // as the first scene's do.
        SetBuildSettingsScenes(std::vector<core::string>(build->scenes.begin(), build->scenes.end()));
        for (size_t i = 1; i < build->scenes.size(); ++i)
            for (const core::string& name : { FormatString("level%d", static_cast<int>(i)), FormatString("sharedassets%d.assets", static_cast<int>(i)) })
                GetPersistentManager().SetPathRemap(name.c_str(), JoinPath(s_DataFolder, name).c_str());
    }
    const core::string level = DataFile("level0");
    const core::string shared = DataFile("sharedassets0.assets");
    // The first scene starts the run's scenes: nothing carried over from before it (the VR
    // splash's scene) survives its load.
    GetRuntimeSceneManager().GetDontDestroyOnLoadScene().ClearRoots();
    if (asynchronous)
        // Handed on as a plain pointer: it must be the base operation's address.
        return static_cast<AsyncOperation*>(LoadScene(scenePath.c_str(), level.c_str(), shared.c_str(), SceneGUID(), 0, kSceneLoadFirstScene, false));
    LoadSceneSynchronous(scenePath.c_str(), level.c_str(), shared.c_str(), SceneGUID(), 0, kSceneLoadFirstScene);
    return nullptr;
}

bool BuildSettingsLoaded() { return GameManagerExists(kBuildSettingsSlot); }
bool PlayerSettingsLoaded() { return GameManagerExists(kPlayerSettingsSlot); }
void SavePreferences()
{
    PlayerPrefsStore::RunSaveRestoreHooks(PlayerPrefsStore::kSaveRestoreSave);
    PlayerPrefsStore::Sync();
}

// Once, where the graphics start-up ran: the built-in shader property names (nothing draws or
// resolves a shader property after the objects are gone; a later lookup or a new start builds
// them again), the built-in resources, then the shader system (the global shader state, the
// error and clear shaders' references, the pending lists) while the device it was used with
// still exists: no object is left to draw with it, and the device's release later finds nothing
// of it to free.
void CleanupEngineGraphicsResources()
{
    CleanupBuiltinParamNames();
    GetBuiltinResources().UnloadAll();
    CleanupShadingGraphics();
}

void CleanupEngineObjectsAndManagers()
{
    // A screenshot still being written would be cut off at exit.
    renderglue::WaitForScreenshotWriter();
    if (GfxDevice* device = Device())
        device->Finish();
    // Every pooled texture goes with the engine objects (the object clean-up releases them); the
    // pool's bookkeeping after them.
    CleanupAllObjects();
    DestroyManagedAttributeManager();
    DestroyBaseObjectManager();
    GetRuntimeSceneManager().UnloadAllLoadedScenes();
    // No game object is left: the message tables go, and the classes let go of what their
    // initialise callbacks made (the game-object lists, the transform dispatch, the particle
    // updater ...), before the modules clean up.
    CleanupObjectModel();
    CleanupEngineModules(GetEngineCallbacks());
    TempRenderTextureManager::Destroy();
    // The engine's graphics clean-up, after the temporaries drawn with the built-in resources.
    CleanupEngineGraphics();
    // The bundle-cache thread is joined here, not left to the process exit.
    CleanupCachingManager();
    // The object clean-ups above still hand their objects to it.
    ShutdownBatchDeleteThread();
    DestroyScreenManager();
}

// The loads still running would read and awake objects while they are being deleted: the
// loading scenes go and the preload thread is drained and joined. A confirmed quit did both
// already; a clean-up without player settings (no quit step) does them here.
void DestroyAsyncLoadQueue()
{
    GetRuntimeSceneManager().UnloadAllLoadingScenes();
    StopPreloadManager();
}

void DestroyPersistentManagerOnShutdown()
{
    // Every object is gone: nothing reads or writes serialized files any more.
    CleanupPreloadManager();
    CleanupPersistentManager();
    // After the serialized files, which read through it and close their handles in it.
    CleanupAsyncReadManager();
}

// A crash report names the graphics device the player runs on.
void RecordGraphicsDeviceForCrashReports()
{
    const GraphicsCapabilities& caps = GetGraphicsCapabilities();
    SetCrashReportGraphicsDevice(caps.rendererString + " (" + caps.vendorString + ") " + caps.versionString);
}

bool InitializeEngineGraphics()
{
    InitializeBuiltinResources();
    // The engine's static vertex formats, made right after the built-in resources load and
    // before the graphics settings' shader state, which the warm-up below draws with.
    ResolveStaticVertexFormats();
    InitializeShadingGraphics();
    RegisterIntermediateRendererExitPlayModeHook();
    if (GraphicsSettings* settings = GetGraphicsSettings())
        settings->WarmupPreloadedShaders();
    // From here on a change of the graphics settings has every renderer read its render state
    // again; once however often the graphics start-up runs in one process.
    GetGraphicsSettingsChangedCallbacks().Unregister(&RefreshRendererScene);
    GetGraphicsSettingsChangedCallbacks().Register(&RefreshRendererScene);
    // The built-in textures, among them the default one the back ends bind for missing textures,
    // and the graphics device a crash report names: the Player's own steps, not an engine list's.
    InitializeBuiltinTextures();
    RecordGraphicsDeviceForCrashReports();
    return true;
}

// The time manager keeps the paused flag; time does not run on across a pause: the first frame
// after it starts afresh.
void SetTimePaused(bool paused)
{
    TimeManager* time = GetTimeManagerIfExists();
    if (time == nullptr)
        return;
    time->SetPause(paused);
    if (!paused)
        time->SetFirstFrameAfterReset();
}

// A script exception nothing caught on the main thread is what the crash reporter records; the
// other threads' reports stay theirs.
void RecordUnhandledExceptionForCrashReports(ScriptObject* exception)
{
    if (exception == nullptr || !CurrentThreadIsMainThread())
        return;
    const ScriptException* error = static_cast<const ScriptException*>(exception);
    RecordCrashReportException(ScriptExceptionTypeName(error), ScriptStringToUtf8(error->m_Message.Get()),
                               ScriptStringToUtf8(error->m_StackTrace.Get()));
}


void InvalidateDeviceState()
{
    if (GfxDevice* device = Device())
        device->InvalidateState();
}

// The level in force is applied again after every scene load (the load may have brought
// textures that must follow the level's texture settings).
void ReapplyQualityLevel()
{
    if (QualitySettings* quality = GetQualitySettingsIfExists())
        quality->ApplySettings();
}
int32_t ReadIntPreference(const char* key, int32_t defaultValue) { return PlayerPrefsStore::GetInt(core::string(key), defaultValue); }

// A display going away takes its surfaces: cameras drawing into them draw to the back buffer.
void ReleaseCamerasTargeting(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    dynamic_array<Object*> cameras(kMemTempAlloc);
    Object::FindObjectsOfType(Camera::GetTypeStatic(), cameras);
    for (Object* object : cameras)
    {
        Camera& camera = static_cast<Camera&>(*object);
        bool targets = camera.GetTargetColorBufferCount() > 0 && camera.GetTargetColorBuffer(0) == color && color != nullptr;
        targets = targets || (depth != nullptr && camera.GetTargetDepthBuffer() == depth);
        if (const RenderTexture* texture = dynamic_pptr_cast<RenderTexture>(camera.GetTargetTexture()))
            targets = targets || (color != nullptr && texture->GetColorSurface() == color) || (depth != nullptr && texture->GetDepthSurface() == depth);
        if (targets)
            camera.SetTargetTexture(nullptr);
    }
}

void TimeLevelLoaded()
{
    if (TimeManager* time = GetTimeManagerIfExists())
        time->DidChangeLevel();
}

// ---- Shutdown -----------------------------------------------------------------------------------
void TearDownBehavioursOnShutdown() { TearDownScriptBehavioursForShutdown(); }

// ---- Quit -------------------------------------------------------------------------------------
// The quit request lives in the input manager's two flags, as the script call to quit sets them.
void RequestQuitFlags()
{
    if (InputManager* input = GetInputManagerIfExists())
        input->RequestQuit();
}
bool QuitFlagsStillSet()
{
    // Without an input manager nobody can have cancelled the quit.
    const InputManager* input = GetInputManagerIfExists();
    return input == nullptr || input->GetTerminateRequested() || input->GetQuitRequested();
}
bool TerminateRequested()
{
    const InputManager* input = GetInputManagerIfExists();
    return input != nullptr && input->GetTerminateRequested();
}
bool QuitRequested()
{
    const InputManager* input = GetInputManagerIfExists();
    return input != nullptr && input->GetQuitRequested();
}

void StopScripts()
{
    if (s_ScriptsStarted && s_ScriptsStartResult)
        StopScriptRuntime();
    s_ScriptsStarted = false;
}

// ---- The frame over the main device ----------------------------------------------------------
bool DeviceValid()
{
    GfxDevice* device = Device();
    return device == nullptr || device->IsValidState();
}
// A lost device gets its chance to come back before the frame gives up on it.
bool DeviceTryRecover()
{
    GfxDevice* device = Device();
    return device != nullptr && device->TryRecoverDevice();
}
bool DeviceInsideFrame()
{
    GfxDevice* device = Device();
    return device != nullptr && device->IsInsideFrame();
}
void DeviceBeginFrame()
{
    if (GfxDevice* device = Device())
        device->BeginFrame();
}
void DeviceEndFrame()
{
    if (GfxDevice* device = Device())
        device->EndFrame();
}
void DevicePresent()
{
    if (GfxDevice* device = Device())
    {
        device->SetInvertProjectionMatrix(false);
        device->PresentFrameWithArgument(-1);
    }
}
void SetBackBufferActive() { RenderTexture::SetActive(nullptr); }
bool DeviceSRGBWrite()
{
    GfxDevice* device = Device();
    return device != nullptr && device->GetSRGBWrite();
}
void SetDeviceSRGBWrite(bool enabled)
{
    if (GfxDevice* device = Device())
        device->SetSRGBWrite(enabled);
}
void SetDeviceStereoEye(int32_t eye)
{
    if (GfxDevice* device = Device())
        device->SetStereoEye(eye);
}
// ---- Cameras -----------------------------------------------------------------------------------
void RenderOffscreenCameras() { GetCameraManager().RenderOffscreenCameras(); }
void RenderOnscreenCameras(int32_t display) { GetCameraManager().RenderCameras(display); }
bool AnyCameraWantsMotionVectors() { return GetCameraManager().AnyCameraWantsMotionVectors(); }
void ResetPreviousViewProjections() { GetCameraManager().ResetPreviousViewProjections(); }
void CountMotionVectorFrame()
{
    if (GfxDevice* device = Device())
        device->GetFrameStats().m_Counters.motionVectorFrames++;
}
// Before the cameras render: the particles' update work is complete, and renderers added or
// removed since the last frame are in the culling scene.
void RenderManagerFrameUpdate()
{
    PrepareParticleSystemsForCamera();
    GetRendererScene().ProcessPending();
}
void BatchModeCameraUpdate() { GetCameraManager().UpdateCamerasWithoutRendering(); }
void DestroyCameraIntermediateRenderers() { GetCameraManager().DestroyIntermediateRenderers(); }
void CameraScreenSize(int32_t& width, int32_t& height)
{
    width = ScreenWidth();
    height = ScreenHeight();
}
bool CameraScreenStereo()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->IsStereoscopic();
}
bool FrameEndDeferred()
{
    GfxDevice* device = Device();
    return device == nullptr || device->IsFrameEndDeferred();
}
void DeviceResetFrameStats()
{
    if (GfxDevice* device = Device())
        device->ResetFrameStats();
}
// The end-of-frame present: close the frame when it is still open, then present with hooks.
void LoopPresent()
{
    if (GfxDevice* device = Device(); device != nullptr && device->IsInsideFrame())
        device->EndFrame();
    PresentFrameWithHooks();
}
// The frame's end: close the frame when it is still open, then present when due.
void LoopEndFrameAndPresent(int32_t mode)
{
    if (GfxDevice* device = Device(); device != nullptr && device->IsInsideFrame())
        device->EndFrame();
    PresentIfRequested(mode);
}
void LoopRender() { PlayerRenderFrame(false); }
void AsyncUploadSettings(int32_t* timeSlice, int32_t* bufferSize)
{
    const QualitySettings* quality = dynamic_pptr_cast<QualitySettings>(GetGameManager(kQualitySettingsSlot));
    const QualitySetting current = quality != nullptr ? quality->GetCurrent() : QualitySetting();
    *timeSlice = current.asyncUploadTimeSlice;
    *bufferSize = current.asyncUploadBufferSize;
}
// The graphics device's upload settings: one time-sliced step of the texture uploads on the
// device that executes (recorded for the render thread when threaded), with the budget.
void RunAsyncUploadsWith(int32_t timeSlice, int32_t bufferSize, int32_t flags)
{
    if (GfxDevice* device = Device())
        device->RunAsyncUploads(timeSlice, bufferSize, static_cast<uint32_t>(flags));
}
void RunAsyncUploadsAtQuality()
{
    int32_t timeSlice = 0, bufferSize = 0;
    AsyncUploadSettings(&timeSlice, &bufferSize);
    RunAsyncUploadsWith(timeSlice, bufferSize, 0);
}
void PreloadUpdate() { GetPreloadManager().UpdatePreloading(); }

// ---- Script host ------------------------------------------------------------------------------
bool CallStaticScriptMethod(const char* assembly, const char* nameSpace, const char* className, const char* method)
{
    ScriptClass* klass = FindScriptingClassInAssemblies(assembly, nameSpace, className);
    if (klass == nullptr)
        return false;
    ScriptMethod* found = FindScriptingMethodByName(klass, method, 0);
    if (found == nullptr)
        return false;
    ScriptMethodCall call(found);
    call.SetLogException(true);
    ScriptRef<ScriptException> exception;
    call.Invoke(&exception);
    return true;
}

// The engine's notices to the script-side engine classes, looked up by name when sent (the class
// table may still hold a placeholder then); nothing is sent before the scripts run.
ScriptMethod* EngineScriptMethod(const char* className, const char* method, int32_t argumentCount)
{
    if (!s_ScriptsStarted || !s_ScriptsStartResult)
        return nullptr;
    ScriptClass* klass = FindScriptingClassInAssemblies(kEngineAssemblyName, "OrvexEngine", className);
    return klass != nullptr ? FindScriptingMethodInClass(klass, method, argumentCount, kSearchStaticOnly) : nullptr;
}
void InvokeLoggingExceptions(ScriptMethodCall& call)
{
    call.SetLogException(true);
    call.InvokeChecked();
}
void CallManagedLowMemory()
{
    if (ScriptMethod* method = EngineScriptMethod("Application", "CallLowMemory", 0))
    {
        ScriptMethodCall call(method);
        InvokeLoggingExceptions(call);
    }
}
// The display table's handles, freed entries as null, become the scripts' display list.
void SendDisplayListToScripts(void* const* displays, int32_t count)
{
    ScriptMethod* method = EngineScriptMethod("Display", "RecreateDisplayList", 1);
    if (method == nullptr)
        return;
    ScriptRef<ScriptArray> handles = ScriptArrayNew(ScriptGetCorlibClasses().intPtr, static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i)
        handles->At<void*>(static_cast<size_t>(i)) = displays[i];
    ScriptMethodCall call(method);
    call.AddObject(handles.Get());
    InvokeLoggingExceptions(call);
}

// After the scripts' display list was rebuilt: their displays-updated event.
void SendDisplaysUpdatedToScripts()
{
    if (ScriptMethod* method = EngineScriptMethod("Display", "FireDisplaysUpdated", 0))
    {
        ScriptMethodCall call(method);
        InvokeLoggingExceptions(call);
    }
}

bool StartScripts(const char* managedFolder)
{
    if (s_ScriptsStarted)
        return s_ScriptsStartResult;
    s_ScriptsStarted = true;
    InstallScriptingObjectInterface();
    // The script-side engine API registers its classes first; the host's own registration then
    // finds them.
    for (int32_t i = 0; i < s_ScriptRegistrationCount; ++i)
        s_ScriptRegistrations[i]();
    RegisterEngineScriptClasses();
    s_ScriptsStartResult = StartScriptRuntime(managedFolder, managedFolder, 0, nullptr);
    return s_ScriptsStartResult;
}

int32_t GraphicsAPIs(int32_t* out, int32_t maxCount)
{
    const BuildSettings* build = FindBuildSettings();
    if (build == nullptr)
        return 0;
    int32_t count = 0;
    for (int32_t api : build->m_GraphicsAPIs)
        if (count < maxCount)
            out[count++] = api;
    return count;
}

void SendApplicationPause(bool paused) { SendMessageToEveryGameObject("OnApplicationPause", true, paused); }
bool CreateDevice() { return CreateMainGfxDevice(0) != nullptr; }
void DestroyDevice()
{
    if (IsGfxDeviceCreated())
        DestroyMainGfxDevice();
}
} // namespace playerengineservices_detail

using namespace playerengineservices_detail;

std::vector<int32_t> TearDownScriptBehavioursForShutdown()
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(MonoBehaviour::GetTypeStatic(), found);
    std::vector<int32_t> ids;
    for (Object* object : found)
        ids.push_back(object->GetInstanceID());
    // Equal orders keep the instance-ID order the search gave.
    std::stable_sort(ids.begin(), ids.end(), &CompareExecutionOrder);
    std::vector<int32_t> tornDown;
    std::unordered_set<int32_t> done;
    for (int32_t id : ids)
    {
        // A script's disable call may destroy other behaviours: each is looked up again.
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(id));
        if (behaviour == nullptr || !done.insert(id).second)
            continue;
        tornDown.push_back(id);
        if (behaviour->WillUnloadScriptObject())
            if (MonoBehaviour* still = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(id)))
                still->ReleaseScriptInstance();
    }
    return tornDown;
}

void AddScriptClassRegistration(void (*registerClasses)())
{
    for (int32_t i = 0; i < s_ScriptRegistrationCount; ++i)
        if (s_ScriptRegistrations[i] == registerClasses)
            return;
    if (s_ScriptRegistrationCount < 16)
        s_ScriptRegistrations[s_ScriptRegistrationCount++] = registerClasses;
}

bool InitializePlayerEngineModules()
{
    // The services' kept values come back from the store once, at the first start.
    static const bool restored = [] {
        PlayerPrefsStore::RunSaveRestoreHooks(0);
        return true;
    }();
    (void)restored;
    return InitializeEngineModules();
}
bool StartPlayerScriptRuntime(const char* managedFolder) { return StartScripts(managedFolder); }

const core::string& GetPlayerDataFolder() { return s_DataFolder; }

void SendMessageToEveryGameObject(const char* message, bool hasArgument, bool argument)
{
    const MessageIdentifier* identifier = ApplicationMessage(message);
    if (identifier == nullptr)
        return;
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(GameObject::GetTypeStatic(), found);
    // By instance ID: a receiver may destroy other game objects.
    std::vector<int32_t> ids;
    for (Object* object : found)
        ids.push_back(object->GetInstanceID());
    const RuntimeTypeInfo* boolType = GetTypeRegistry().FindTypeByName("bool", false);
    for (int32_t id : ids)
    {
        GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id));
        if (go == nullptr)
            continue;
        MessageData data = hasArgument ? MessageData(boolType, argument ? 1 : 0) : MessageData();
        go->SendMessage(*identifier, data);
    }
}

void InstallCameraScreenServices()
{
    // Cameras size themselves by the screen, or by the display they target; a new screen size
    // gives them a new aspect.
    CameraScreenServices cameraScreen;
    cameraScreen.screenSize = &CameraScreenSize;
    cameraScreen.screenStereo = &CameraScreenStereo;
    cameraScreen.displaySize = [](int32_t display, int32_t& width, int32_t& height) {
        const EngineDisplayEntry* entry = EngineActivateDisplay(display);
        if (entry == nullptr)
            return false;
        width = entry->renderingWidth;
        height = entry->renderingHeight;
        return true;
    };
    cameraScreen.displayActive = [](int32_t display) { return EngineIsDisplayRendered(display); };
    SetCameraScreenServices(cameraScreen);
}

void InstallRenderingSettingsServices()
{
    using namespace playerengineservices_detail;
    // The stored quality preference overrides the stored level; a level's texture entries reach
    // the process-wide texture state (the LOD entries stay with their owner).
    QualitySettingsServices quality = GetQualitySettingsServices();
    quality.readIntPreference = &ReadIntPreference;
    quality.setAnisotropicFiltering = [](int32_t mode) { Texture::SetAnisotropicFiltering(mode, false); };
    quality.setMasterTextureLimit = &Texture::SetMasterTextureLimit;
    SetQualitySettingsServices(quality);
    // A texture that must finish its upload at once takes the budget of the level in force.
    SetAsyncUploadBufferSizeQuery([] {
        int32_t timeSlice = 0, bufferSize = 0;
        AsyncUploadSettings(&timeSlice, &bufferSize);
        return bufferSize;
    });

    // What the shell's display surfaces are made with: the player settings, the level in force
    // and the script's screenshot request.
    RenderingSurfaceServices& surfaces = GetRenderingSurfaceServices();
    surfaces.disableDepthAndStencilBuffers = [] {
        const PlayerSettings* settings = FindPlayerSettings();
        return settings != nullptr && settings->disableDepthAndStencilBuffers;
    };
    surfaces.hasQualitySettings = [] { return GetQualitySettingsIfExists() != nullptr; };
    surfaces.qualityAntiAliasing = [] {
        const QualitySettings* settings = GetQualitySettingsIfExists();
        return settings != nullptr ? static_cast<int>(settings->GetCurrent().antiAliasing) : 0;
    };
    surfaces.linearColorSpace = [] { return GetColorSpace() == 1; };
    surfaces.screenshotRequested = &renderglue::IsScreenshotRequested;
    // The GLES present serves the request with the resolved frame bound for reading.
    surfaces.captureScreenshot = &TakePendingCameraScreenshot;
    surfaces.releaseCamerasTargeting = &ReleaseCamerasTargeting;
    // The final blit to the display samples the lower-resolution surface through the screen's
    // blit texture, which takes the size the shell made that surface with.
    surfaces.lowerResBlitTexture = &GetLowerResBlitTextureID;
    surfaces.setBlitTextureSize = &SetLowerResBlitTextureSize;
}

namespace playerengineservices_detail
{
// What background jobs hand back to the main thread (web request redirects and completions).
void RunMainThreadJobs()
{
    if (HasBackgroundWorker())
        GetBackgroundWorker().RunMainThreadCallbacks();
}
} // namespace playerengineservices_detail

void InstallMainThreadJobsLoopService()
{
    PlayerLoopServices loop = GetPlayerLoopServices();
    loop.executeMainThreadJobs = &RunMainThreadJobs;
    SetPlayerLoopServices(loop);
}

void InstallQuitServices()
{
    using namespace playerengineservices_detail;
    PlayerServices player = GetPlayerServices();
    player.setQuitFlags = &RequestQuitFlags;
    player.quitFlagsStillSet = &QuitFlagsStillSet;
    // Audio first, then the legacy session (its peers say goodbye, its ping job is waited for)
    // and the master server client, then the cursor; last the loads stop (the loading scenes go
    // and the preload thread is drained and joined) and every loaded scene is unloaded.
    player.stopForQuit = [] {
        AudioStopForQuit();
        if (NetworkManager* network = GetNetworkManagerIfExists())
            network->ShutdownOnQuit();
        if (MasterServerInterface* masterServer = GetMasterServerInterfaceIfExists())
            masterServer->ShutdownOnQuit();
        ReleaseCursor();
        GetRuntimeSceneManager().UnloadAllLoadingScenes();
        StopPreloadManager();
        GetRuntimeSceneManager().UnloadAllLoadedScenes();
    };
    SetPlayerServices(player);
}

void InstallPlayerEngineServices()
{
    if (s_Installed)
        return;
    s_Installed = true;

    // Classes, in subsystem order, before the object model starts.
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    AddClassRegistrationFunction(&RegisterMonoTypes);
    AddClassRegistrationFunction(&RegisterSettingsClasses);
    AddClassRegistrationFunction(&RegisterCameraClasses);
    AddClassRegistrationFunction(&RegisterTextureClasses);
    AddClassRegistrationFunction(&RegisterShadingClasses);
    AddClassRegistrationFunction(&RegisterMeshClasses);
    AddClassRegistrationFunction(&RegisterRendererClasses);
    AddClassRegistrationFunction(&RegisterMeshRendererClasses);
    AddClassRegistrationFunction(&RegisterSkinnedMeshRendererClass);
    AddClassRegistrationFunction(&RegisterSpriteClasses);
    AddClassRegistrationFunction(&RegisterSortingGroupClasses);
    AddClassRegistrationFunction(&RegisterLineRendererClasses);
    AddClassRegistrationFunction(&RegisterTrailRendererClasses);
    AddClassRegistrationFunction(&RegisterBillboardClasses);
    AddClassRegistrationFunction(&RegisterLODGroupClasses);
    AddClassRegistrationFunction(&RegisterLightmapClasses);
    AddClassRegistrationFunction(&RegisterLightClasses);
    AddClassRegistrationFunction(&RegisterRenderSettingsClasses);
    AddClassRegistrationFunction(&RegisterGUIElementClasses);
    AddClassRegistrationFunction(&RegisterProceduralMaterialClasses);

    PlatformFontServices fonts;
    fonts.findFont = &FindPlatformFont;
    fonts.fallbackFamilies = &PlatformFallbackFamilies;
    SetPlatformFontServices(fonts);
    // The canvas's "will render" step calls the script side's static Canvas method.
    UI::SetWillRenderCanvasesScriptCall(&CallSendWillRenderCanvases);

    // Field lists that live above the classes they describe.
    InstallTransformTransfers();
    InstallGameObjectTransfers();
    InstallTagManagerTransfers();
    InstallMonoBehaviourTransfers();
    InstallPlayerDataArchiveHooks();
    // Script pings go to game manager 13's queue.
    InstallNetworkPingService();
    AddScriptClassRegistration(&RegisterNetworkScriptClasses);
    // Scenes inside loaded bundles.
    InstallAssetBundleSceneLoadingHooks();
    SceneLoadingHooks sceneHooks = GetSceneLoadingHooks();
    sceneHooks.playerAfterSceneLoad = &PlayerAfterSceneLoad;
    sceneHooks.timeManagerLevelLoaded = &TimeLevelLoaded;
    sceneHooks.hideOnScreenKeyboard = &HideOnScreenKeyboard;
    sceneHooks.levelChangedForAudio = &AudioLevelChanged;
    sceneHooks.runAfterSceneLoadMethods = [] { RuntimeInitializeAfterSceneLoad(kSceneLoadFirstScene); };
    sceneHooks.bindLoadedBehaviourScripts = &BindPendingBehaviourScripts;
    SetSceneLoadingHooks(sceneHooks);
    InstallSceneUnloadHooks();
    // Jobs still rendering from the old scenes' objects finish before those objects go.
    UnloadSceneObjectsHooks unloadHooks = GetUnloadSceneObjectsHooks();
    unloadHooks.completePendingGfxJobs = [] {
        if (GfxDevice* device = Device())
            device->WaitForAsyncJobs();
    };
    SetUnloadSceneObjectsHooks(unloadHooks);
    ScriptSetUnhandledExceptionObserver(&RecordUnhandledExceptionForCrashReports);
    // The rendering-path step weighs the device's memory. The shader system's device state goes
    // with the device too: after the engine's clean-up it has nothing left to free, but a device
    // released without one (a run that ends only its device, a device made anew) must not leave
    // the shader system referring to the built-in shaders and textures of that device's run.
    GetGfxDeviceSetupServices().systemMemoryMB = [] { return static_cast<int>(GetSystemMemoryMB()); };
    GetGfxDeviceSetupServices().releaseShaderGfxResources = &CleanupShadingGraphics;
    GetGfxDeviceSetupServices().setBackBufferActive = &SetBackBufferActive;
    // "-force-gfx-jobs" changes the player settings as loaded; the device reads them back.
    GetGfxDeviceSetupServices().setGraphicsJobs = [](bool enabled) {
        if (PlayerSettings* settings = FindPlayerSettings())
            settings->graphicsJobs = enabled;
    };
    GetGfxDeviceSetupServices().setGraphicsJobsMode = [](int mode) {
        if (PlayerSettings* settings = FindPlayerSettings())
            settings->graphicsJobMode = mode;
    };
    GetGfxDeviceServices().graphicsJobsEnabled = [] {
        const PlayerSettings* settings = FindPlayerSettings();
        return settings != nullptr && settings->graphicsJobs;
    };
    // Each frame's device hook tags the dynamic buffers' chunks with the frame they were made in.
    GetGfxDeviceSetupServices().advanceDynamicVBOFrame = &AdvanceMainThreadFrame;
    // Native plug-ins (and the callbacks registered through the plug-in interface) hear the
    // device's creation and shutdown and run their render events on the executing device.
    GetGfxDeviceServices().notifyPluginsDeviceEvent = [](int event, int renderer) { InvokeGfxDeviceEventCallbacks(nullptr, renderer, event); };
    GetGfxDeviceServices().runPluginRenderEvents = &InvokeRenderEventCallbacks;
    NativePluginDeviceHooks plugins;
    plugins.deviceExists = &IsGfxDeviceCreated;
    plugins.pluginEventPrologue = [] {
        if (GfxDevice* device = GetExecutingGfxDevice())
            device->BeginPluginEvent();
    };
    plugins.pluginEventEpilogue = [] {
        if (GfxDevice* device = GetExecutingGfxDevice())
            device->EndPluginEvent();
    };
    SetNativePluginDeviceHooks(plugins);
    // The player settings set the cursor after a load only once a device exists.
    SetPlayerSettingsGfxDeviceQuery(&IsGfxDeviceCreated);
    // Downloaded bundles are cached under the platform's library folder.
    SetCachingLibraryFolder(GetUserLibraryDirectory());

    // Received notifications and the push registration's result land in the engine's queues.
    InstallNotificationReceivers();

    InstallRenderingSettingsServices();
    InstallLODGroupQualityServices();
    InstallGrabPassServices();

    RuntimeInitializeOnLoadServices initialize;
    initialize.callStaticMethod = &CallStaticScriptMethod;
    SetRuntimeInitializeOnLoadServices(initialize);

    PlayerServices player;
    player.createPersistentManager = [] {
        if (GetPersistentManagerPtr() == nullptr)
            InitPersistentManager();
    };
    player.registerResourceFile = [](const core::string& name, const core::string& path) {
        GetPersistentManager().SetPathRemap(name.c_str(), path.c_str());
    };
    // The Player's start-up also gives the services their kept values back, as every start of the
    // engine modules through the player does.
    player.initializeEngineModules = &InitializePlayerEngineModules;
    player.initializeEngineGraphics = &InitializeEngineGraphics;
    player.gpuSupportError = [] { return GetGraphicsCapabilities().CheckGPUSupported(); };
    player.mountDataArchive = &MountDataArchive;
    player.loadGlobalGameManagers = &LoadEssentialManagers;
    player.loadRemainingGameManagers = &LoadRemainingManagers;
    player.setShaderTimeValues = [] { SetBuiltinTimeValues(-1.0f); };
    player.loadFirstScene = &LoadFirstScene;
    player.buildSettingsLoaded = &BuildSettingsLoaded;
    player.playerSettingsExists = &PlayerSettingsLoaded;
    player.sendMessageToEveryone = &SendMessageToEveryGameObject;
    player.savePlayerPreferences = &SavePreferences;
    player.destroyAsyncLoadQueue = &DestroyAsyncLoadQueue;
    player.cleanupEngine = &CleanupEngineObjectsAndManagers;
    player.cleanupEngineGraphics = &CleanupEngineGraphicsResources;
    player.initializeShaderSystem = [] {
        // The built-in property names are built on first lookup otherwise: here before any shader.
        InitBuiltinParamNames();
        CreateGlobalShaderContext();
    };
    player.resetInputOnShutdown = &ResetInputOnShutdown;
    player.destroyPersistentManager = &DestroyPersistentManagerOnShutdown;
    player.setTimePaused = &SetTimePaused;
    player.invalidateDeviceState = &InvalidateDeviceState;
    player.releasePooledMemory = &ReleaseUnusedPooledMemory;
    // The loaded scene's renderers take their transforms and bounds before anything culls them.
    player.updateRenderers = &PrepareRendererSceneForCull;
    player.reapplyQualityLevel = &ReapplyQualityLevel;
    player.collectTempRenderTextures = [] {
        if (TempRenderTextureManager* pool = GetTempRenderTextureManagerPtr())
            pool->GarbageCollect(0);
    };
    player.collectScriptGarbage = [] {
        if (ScriptRuntimeIsStarted())
            CollectScriptGarbage();
    };
    player.releaseCursor = &ReleaseCursor;
    player.setAudioPaused = &AudioSetPlayerPaused;
    // The video module lies above this library; its manager is reached through its interface.
    player.setVideoPaused = [](bool paused) {
        if (IVideo* video = GetVideoManager())
            video->SetPaused(paused);
    };
    player.audioListenerStaysPaused = &AudioListenerStaysPaused;
    player.shutdownScriptRuntime = &StopScripts;
    player.tearDownScriptBehaviours = &TearDownBehavioursOnShutdown;
    player.releaseTextCaches = [] { TextMeshCache::Clear(); };
    player.clearTempRenderTextures = [] {
        if (TempRenderTextureManager* pool = GetTempRenderTextureManagerPtr())
            pool->ReleaseAll();
    };
    player.clearPendingShaders = &ClearShaderPendingLists;
    player.createFileSystem = &EnsureFileSystem;
    player.destroyFileSystem = &DestroyFileSystem;
    player.isValidState = &DeviceValid;
    player.tryRecoverDevice = &DeviceTryRecover;
    player.isInsideFrame = &DeviceInsideFrame;
    player.beginFrame = &DeviceBeginFrame;
    player.endFrame = &DeviceEndFrame;
    player.renderOffscreenCameras = &RenderOffscreenCameras;
    player.renderCameras = &RenderOnscreenCameras;
    // The screen manager and the device both learn which display renders.
    player.selectDisplay = [](int32_t display) {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SelectDisplay(display);
        if (GfxDevice* device = Device())
            device->SetActiveDisplay(display);
    };
    player.setBackBufferActive = &SetBackBufferActive;
    player.finishFrameGeometry = &GfxDeviceFinishFrameGeometry;
    player.getSRGBWrite = &DeviceSRGBWrite;
    player.setSRGBWrite = &SetDeviceSRGBWrite;
    player.isStereoscopic = [] {
        const ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr && screen->IsStereoscopic();
    };
    player.setStereoEye = &SetDeviceStereoEye;
    player.presentFrame = &DevicePresent;
    player.callManagedLowMemory = &CallManagedLowMemory;
    // The VR device (when one is loaded) presents its own frames and has its say in pausing.
    player.vrPresentsFrame = [] {
        const IVRDevice* vr = GetVRDevice();
        return vr != nullptr && vr->PresentsFrames();
    };
    player.vrAllowPauseChange = [](int32_t state) {
        IVRDevice* vr = GetVRDevice();
        return vr == nullptr || vr->AllowPauseChange(state);
    };
    player.vrRecreateWindow = [](bool keepContext) {
        if (IVRDevice* vr = GetVRDevice())
            vr->RecreateWindow(keepContext);
    };
    // The VR layer's pause rule reads whether the player runs on in the background.
    player.vrPlayerSettingsFlag = [] {
        const PlayerSettings* settings = FindPlayerSettings();
        return settings != nullptr && settings->runInBackground;
    };
    // The frame walks the screens the shell drives; the main display renders whether or not a
    // shell has listed it (a player run without the shell draws its one screen).
    player.displayCount = [] {
        uint64_t (*shellCount)() = GetEngineShellServices().displayCount;
        const uint64_t count = shellCount != nullptr ? shellCount() : static_cast<uint64_t>(EngineDisplayCount());
        return static_cast<int32_t>(std::max<uint64_t>(1, count));
    };
    player.isDisplayRendered = [](int32_t display) { return EngineIsDisplayRendered(display); };
    player.drawOnScreenMarks = &DrawSplashAndWatermarks;
    SetPlayerServices(player);
    InstallQuitServices();

    PlayerLoopServices loop = GetPlayerLoopServices();
    loop.isFrameValid = &FrameEndDeferred;
    loop.materialsEndFrame = &ProcessShadersAfterRendering;
    loop.isDeviceStateValid = &DeviceValid;
    loop.resetFrameStats = &DeviceResetFrameStats;
    loop.presentFrame = &LoopPresent;
    loop.endFrameAndPresent = &LoopEndFrameAndPresent;
    loop.renderFrame = &LoopRender;
    loop.ageTempRenderTextures = [](int32_t frameLimit) {
        if (TempRenderTextureManager* pool = GetTempRenderTextureManagerPtr())
            pool->GarbageCollect(frameLimit);
    };
    loop.renderTargetsFrameUpdate = &UpdateCustomRenderTexturesForFrame;
    // Procedural materials: the per-frame generation step; renderers' copies, the global
    // texture reload and loading reach them through their hooks; their cache files carry the
    // platform's backup mark for cache files.
    loop.proceduralMaterialUpdate = &UpdateProceduralMaterials;
    InstallProceduralMaterialHooks();
    SetSubstanceBackupExclusion([](const char* path) { return SetExcludedFromBackup(path, 1u, 1u); });
    loop.getAsyncUploadSettings = &AsyncUploadSettings;
    loop.setAsyncUploadSettings = &RunAsyncUploadsWith;
    InstallAsyncUploadDeviceServices();
    // Loading holds a texture's integration until its upload has finished.
    PreloadGraphicsHooks preload = GetPreloadGraphicsHooks();
    preload.getPendingUpload = [](Object* object, uint64_t* handle, uint64_t* fence) {
        AsyncUploadRequest* request = nullptr;
        uint32_t sequence = 0;
        if (!GetAsyncUploadManager()->GetTextureRequest(object, request, sequence))
            return false;
        *handle = reinterpret_cast<uintptr_t>(request);
        *fence = sequence;
        return true;
    };
    preload.getUploadFence = [](uint64_t handle) -> uint64_t {
        return reinterpret_cast<const AsyncUploadRequest*>(static_cast<uintptr_t>(handle))->sequence.load();
    };
    preload.runAsyncUploads = &RunAsyncUploadsAtQuality;
    SetPreloadGraphicsHooks(preload);
    loop.platformPendingEvents = &DispatchDeferredShellMessages;
    loop.preloadManagerUpdate = &PreloadUpdate;
    loop.platformQueueUpdate = &UpdateStreamedBundleDownloads;
    loop.executeMainThreadJobs = &RunMainThreadJobs;
    loop.releaseQueuedScriptHandle = &DeliverNextGameCenterCallback;
    loop.deliverNativeSendMessages = &DeliverNativeSendMessages;
    loop.scriptFrameHook = [] {
        const BuildSettings* build = FindBuildSettings();
        RunScriptFrameHook(build != nullptr && build->usesOnMouseEvents);
    };
    loop.screenWidth = &ScreenWidth;
    loop.screenHeight = &ScreenHeight;
    loop.setCursorInsideScreen = &CursorInside;
    loop.applyPendingScreenSize = &ApplyScreenChanges;
    loop.anyCameraRequestsTextureBit4 = &AnyCameraWantsMotionVectors;
    loop.prepareCamerasForFrame = &ResetPreviousViewProjections;
    loop.countFrameStatistic = &CountMotionVectorFrame;
    loop.renderManagerUpdate = &RenderManagerFrameUpdate;
    // Renderers on moved objects are culled and drawn where the objects now are.
    loop.updateRenderNodeStates = &UpdateRendererSceneTransforms;
    loop.batchModeRender = &BatchModeCameraUpdate;
    // The end-of-frame capture slot serves the request on Metal, whose frame the GLES present
    // does not see; on GLES the present serves it (the surfaces' capture).
    loop.captureScreenshot = [] {
        GfxDevice* device = GetMainGfxDevice();
        if (device == nullptr || device->GetRenderer() != kRendererMetal || !renderglue::IsScreenshotRequested())
            return;
        // The frame may have ended on a render texture: the capture reads the main display.
        if (void (*toMainDisplay)() = GetMetalShellServices().setBackBufferForScreenshot)
            toMainDisplay();
        TakePendingCameraScreenshot();
    };
    loop.renderManagerEndFrame = [] {
        DestroyCameraIntermediateRenderers();
        // Renderers no camera saw this frame hear "OnBecameInvisible".
        GetRendererScene().EndFrameVisibility();
    };
    SetPlayerLoopServices(loop);

    InstallCameraScreenServices();
    // Behaviours with a render-object method join the camera manager's list.
    SetCameraServices(GetCameraManagerScriptServices());
    ScreenShellServices screenShell = GetScreenShellServices();
    screenShell.refreshCameraSizes = [] { GetCameraManager().ResetOnscreenAspects(); };
    SetScreenShellServices(screenShell);

    TouchInputServices touches;
    touches.screenWidth = &ScreenWidth;
    touches.screenHeight = &ScreenHeight;
    touches.touchesToMouse = &TouchesToMouse;
    SetTouchInputServices(touches);

    EngineShellServices shell;
    shell.startScriptRuntime = &StartScripts;
    shell.createMainGfxDevice = &CreateDevice;
    shell.destroyMainGfxDevice = &DestroyDevice;
    // The frame statistics' timing runs from the first scene's load on; while it runs, the device
    // tracks what each bound surface holds.
    shell.startFrameTiming = [] {
        if (GfxDevice* device = GetMainGfxDevice())
            device->StartFrameTiming();
    };
    shell.sendDisplayListToScripts = &SendDisplayListToScripts;
    shell.displaysUpdated = &SendDisplaysUpdatedToScripts;
    shell.graphicsAPIList = &GraphicsAPIs;
    shell.sendApplicationPause = &SendApplicationPause;
    shell.terminateRequested = &TerminateRequested;
    shell.quitRequested = &QuitRequested;
    // The splash: the shell's states 0 logos, 1 fading, 2 finished.
    shell.splashScreenEnabled = &SplashSequence::IsEnabled;
    shell.beginSplashScreen = [] { GetSplashSequence().Advance(); };
    shell.splashScreenState = [] {
        SplashSequence& splash = GetSplashSequence();
        return splash.IsFinished() ? 2 : splash.IsFadingOrDone() ? 1 : 0;
    };
    shell.isSplashShowing = [] { return !GetSplashSequence().IsFinished(); };
    shell.startSplashFadeOut = [] { GetSplashSequence().BeginFadeOut(); };
    shell.pauseSplashTiming = [] { GetSplashSequence().SetPaused(true); };
    shell.resumeSplashTiming = [] { GetSplashSequence().SetPaused(false); };
    SetEngineDefaultShellServices(shell);
}
