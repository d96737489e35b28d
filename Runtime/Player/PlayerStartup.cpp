#include "Runtime/Player/PlayerStartup.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Core/Version.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/PersistentManagerInterface.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/DelayedCallManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Threads/JobSystem.h"

#include <cstdlib>
#include <thread>

namespace playerstartup_detail
{
PlayerServices s_Services;
int32_t s_PlayerState = kPlayerRunning;
bool s_PauseFromFocus = false;
bool s_Focused = false;
bool s_RuntimeInitialized = false;
bool s_RuntimeCleanedUp = false;
bool s_EngineGraphicsInitialized = false;
int8_t s_AttachDebugger = -1; // -1 not read yet
std::thread::id s_MainThread;

template<class... Args>
void Call(void (*function)(Args...), Args... arguments)
{
    if (function != nullptr)
        function(arguments...);
}
bool Ask(bool (*query)(), bool fallback) { return query != nullptr ? query() : fallback; }

void SendToEveryone(const char* message, bool hasArgument, bool argument)
{
    if (s_Services.sendMessageToEveryone != nullptr)
        s_Services.sendMessageToEveryone(message, hasArgument, argument);
}

void RenderDisplayOverlays(int32_t display)
{
    // The GUI and the marks are authored in display colours: no sRGB conversion on their writes.
    const bool sRGBWrite = Ask(s_Services.getSRGBWrite, false);
    Call(s_Services.setSRGBWrite, false);
    GetPlayerLoopCallbacks().CallIndexedHook(kPlayerLoopIMGUIDisplayRenderHook, display);
    Call(s_Services.drawOnScreenMarks);
    Call(s_Services.setSRGBWrite, sRGBWrite);
}
} // namespace playerstartup_detail

using namespace playerstartup_detail;

void SetPlayerServices(const PlayerServices& services) { s_Services = services; }
const PlayerServices& GetPlayerServices() { return s_Services; }

int32_t GetPlayerState() { return s_PlayerState; }
bool EngineIsPaused() { return s_PlayerState == kPlayerPaused; }
bool GetPlayerFocus() { return s_Focused; }
void SetPauseFromFocus(bool fromFocus) { s_PauseFromFocus = fromFocus; }

void SetPlayerPause(int32_t newState, bool notify)
{
    if (newState == s_PlayerState || (newState == kPlayerPausing && s_PlayerState == kPlayerPaused))
        return;
    if (!Ask(s_Services.buildSettingsLoaded, false))
        return;
    // A headset that asked for the pause keeps the player paused until it stops asking.
    if (s_Services.vrAllowPauseChange != nullptr && !s_Services.vrAllowPauseChange(newState))
        return;

    bool audioPaused = newState != kPlayerRunning;
    if (newState == kPlayerRunning)
        audioPaused = Ask(s_Services.audioListenerStaysPaused, false);
    Call(s_Services.setAudioPaused, audioPaused);
    Call(s_Services.setVideoPaused, audioPaused);
    Call(s_Services.setTimePaused, newState == kPlayerPaused);
    if (newState == kPlayerPaused)
        Call(s_Services.releaseCursor);

    s_PlayerState = newState;
    if (newState == kPlayerPausing)
        return;
    if (notify)
        GetGlobalCallbacks().pauseStateChanged.Invoke(newState == kPlayerPaused);
    // The headset hears both directions, notified or not: paused, its window keeps the context
    // and stops taking frames; resumed, the window is made again.
    Call(s_Services.vrRecreateWindow, newState == kPlayerPaused);
}

bool CheckPauseCalledOnMainThread()
{
    if (std::this_thread::get_id() == s_MainThread)
        return true;
    PrintToConsole("Warning: Calling OrvexPause functions should be done on the main thread!\n");
    return false;
}

void OrvexPause(int32_t pause)
{
    CheckPauseCalledOnMainThread();
    if (!s_PauseFromFocus)
        SendToEveryone("OnApplicationPause", true, pause == 1);
    s_PauseFromFocus = false;
    SetPlayerPause(pause != 0 ? kPlayerPaused : kPlayerRunning, true);
    Call(s_Services.savePlayerPreferences);
}

void SetPlayerFocus(bool focused)
{
    if (!Ask(s_Services.buildSettingsLoaded, false))
        return;
    s_Focused = focused;
    SendToEveryone("OnApplicationFocus", true, focused);
}

void PlayerAfterSceneLoad()
{
    // The old scenes' render textures go first, so that the collections after them find their
    // memory free; the device then starts from no cached state.
    Call(s_Services.collectTempRenderTextures);
    Call(s_Services.invalidateDeviceState);
    Call(s_Services.releasePooledMemory);
    Call(s_Services.collectScriptGarbage);
    Call(s_Services.updateRenderers);
    if (Object* physics = GetGameManager(kPhysicsManagerSlot))
        physics->AwakeAfterLoad(kDefaultAwakeFromLoad);
    if (DelayedCallManager* delayed = GetDelayedCallManagerIfExists())
        delayed->Update(16);
    Call(s_Services.reapplyQualityLevel);
}

void PlayerHandleLowMemory()
{
    GetGlobalCallbacks().lowMemory.Invoke();
    Call(s_Services.callManagedLowMemory);
}

bool CheckAttachDebuggerVariable()
{
    if (s_AttachDebugger < 0)
        s_AttachDebugger = std::getenv("ORVEX_GIVE_CHANCE_TO_ATTACH_DEBUGGER") != nullptr ? 1 : 0;
    return s_AttachDebugger == 1;
}

void InitRuntime()
{
    if (s_RuntimeInitialized)
        return;
    s_RuntimeInitialized = true;
    s_RuntimeCleanedUp = false;
    s_MainThread = std::this_thread::get_id();
    InitializeMemoryManager();
    // An engine started again in the same process logs to the standard output again.
    InitializeLogOutput();
    Call(s_Services.createFileSystem);
    // The deferred globals registered before main are made here, before any engine code asks
    // for them; the engine's once-only start-up runs the pass again for entries added since.
    ExecuteStaticInitializers();
}

bool IsRuntimeInitialized() { return s_RuntimeInitialized && !s_RuntimeCleanedUp; }

bool InitializeEngine()
{
    s_MainThread = std::this_thread::get_id();
    if (!Ask(s_Services.initializeEngineModules, true))
        return false;
    RegisterCorePlayerLoopCallbacks();
    return true;
}

void RegisterBuiltinResourceFiles(const core::string& appFolder)
{
    if (s_Services.registerResourceFile == nullptr)
        return;
    s_Services.registerResourceFile("library/orvex default resources", JoinPath(appFolder, "Data/orvex default resources"));
    // The extra resources are registered under their lower-cased name.
    const core::string extra = "Resources/orvex_builtin_extra";
    core::string lowered = extra;
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    s_Services.registerResourceFile(lowered, extra);
}

bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& appFolder)
{
    CheckAttachDebuggerVariable();
    SetCurrentDirectory(dataFolder);
    Call(s_Services.createPersistentManager);
    RegisterBuiltinResourceFiles(appFolder);
    if (!InitializeEngine())
    {
        PrintToConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }

    // A missing archive is tolerated: the player then reads loose files.
    const core::string archive = JoinPath(dataFolder, "data.orvex3d");
    if (s_Services.mountDataArchive != nullptr)
    {
        const int32_t mounted = s_Services.mountDataArchive(archive);
        if (mounted == 1)
            PrintToConsole("Player data archive not found at `%s`, using local filesystem\n", archive.c_str());
        else if (mounted == 2)
            PrintToConsole("Failed to install Player data archive: %s!\n", archive.c_str());
    }

    const core::string managers = JoinPath(dataFolder, "globalgamemanagers");
    if (!IsFileCreated(managers))
    {
        PrintToConsole("No GlobalGameManagers file was found at %s, quitting player!\n", dataFolder.c_str());
        return false;
    }
    if (s_Services.loadGlobalGameManagers != nullptr)
    {
        const core::string error = s_Services.loadGlobalGameManagers(managers);
        if (!error.empty())
        {
            PrintToConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
            return false;
        }
    }
    GetGlobalCallbacks().didInitializeEngineNoGraphics.Invoke();
    return true;
}

const char* GetEngineVersionText() { return ORVEX_VERSION_TEXT " (orvex-local)"; }

bool PlayerInitEngineGraphics()
{
    if (!s_EngineGraphicsInitialized)
    {
        PrintToConsole("Initialize engine version: %s\n", GetEngineVersionText());
        // Culling, light lists, the animators, the crowd and pings run as jobs from the first
        // frame on: the workers must exist before anything below schedules one.
        CreateJobSystem();
        Call(s_Services.initializeShaderSystem);
        // The classes' graphics-time set-up (the player settings' default cursor) comes
        // before the built-in resources the graphics service loads; then the message table's
        // parameter types are checked.
        GetTypeRegistry().PostInitializeAllClasses();
        GetMessageHandler().CheckParameterTypes();
        if (!Ask(s_Services.initializeEngineGraphics, true))
        {
            PrintToConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
            return false;
        }
        s_EngineGraphicsInitialized = true;
        GetGlobalCallbacks().didInitializeEngineGraphics.Invoke();
    }
    if (s_Services.gpuSupportError != nullptr)
    {
        const core::string error = s_Services.gpuSupportError();
        if (!error.empty())
        {
            PrintToConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", error.c_str());
            return false;
        }
    }
    if (s_Services.loadRemainingGameManagers != nullptr)
    {
        const core::string error = s_Services.loadRemainingGameManagers();
        if (!error.empty())
        {
            PrintToConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
            return false;
        }
    }
    // Shaders drawn before the first camera sets them see the current time, not zeros.
    Call(s_Services.setShaderTimeValues);
    GetGlobalCallbacks().didInitializePlayerGraphics.Invoke();
    return true;
}

void* PlayerLoadFirstScene(bool asynchronous, bool (*takeOver)())
{
    GetGlobalCallbacks().willLoadFirstScene.Invoke();
    if (takeOver != nullptr && takeOver())
        return nullptr;
    return s_Services.loadFirstScene != nullptr ? s_Services.loadFirstScene(asynchronous) : nullptr;
}

bool PlayerPrepareQuit(bool force)
{
    if (!Ask(s_Services.playerSettingsExists, false))
        return true;
    Call(s_Services.setQuitFlags);
    SendToEveryone("OnApplicationQuit", false, false);
    if (!force && !Ask(s_Services.quitFlagsStillSet, true))
        return false;
    Call(s_Services.stopForQuit);
    return true;
}

bool PlayerCleanup(bool forceQuit)
{
    s_PlayerState = kPlayerPaused;
    if (!PlayerPrepareQuit(forceQuit))
    {
        s_PlayerState = kPlayerRunning;
        return false;
    }
    // The quit is certain now: the session ends (and its last events are filed) while every
    // service is still there.
    GetGlobalCallbacks().willQuit.Invoke();
    // No load reads or awakes objects while the engine deletes them.
    Call(s_Services.destroyAsyncLoadQueue);
    Call(s_Services.savePlayerPreferences);
    CleanupEngine();
    Call(s_Services.shutdownScriptRuntime);
    // After the engine's objects and the script runtime: their clean-ups complete the jobs they
    // still wait on.
    DestroyJobSystem();
    Call(s_Services.resetInputOnShutdown);
    // Last: every object the files held is gone, and nothing reads a file any more.
    Call(s_Services.destroyPersistentManager);
    return true;
}

void CleanupEngineGraphics()
{
    if (!s_EngineGraphicsInitialized)
        return;
    s_EngineGraphicsInitialized = false;
    Call(s_Services.cleanupEngineGraphics);
}

void CleanupEngine()
{
    Call(s_Services.cleanupEngine);
    s_EngineGraphicsInitialized = false;
}

void CleanupRuntime()
{
    if (!s_RuntimeInitialized || s_RuntimeCleanedUp)
        return;
    s_RuntimeCleanedUp = true;
    // Each clean-up leaves its global empty, so whatever runs later (the shell's termination,
    // the static destructors) finds nothing or a fresh one, never freed memory.
    ExecuteStaticCleanups();
    Call(s_Services.destroyFileSystem);
    SetCurrentDirectory(core::string());
    GetMemoryManager().FrameMaintenance(true);
    ShutdownLogOutput();
    // Releasing the allocators themselves (the memory manager's main-thread clean-up) is left
    // to the process exit: the shell's objects and the static destructors still allocate from
    // and free into the allocators after this returns, and a released allocator still answers
    // for its label (an engine started again in the same process writes into its old pools).
}

namespace playerstartup_detail
{
constexpr uint32_t kHideFlag4 = 4;

bool HiddenWithFlag4(const Object& object) { return (object.GetHideFlags() & kHideFlag4) != 0; }

bool IsRootOrWithoutTransform(const GameObject& go)
{
    const Transform* transform = go.FindTransform();
    return transform == nullptr || transform->GetParent() == nullptr;
}

// Game objects by instance ID: destroying one destroys its children, which must then be skipped.
std::vector<int32_t> AllGameObjectIDs()
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(GameObject::GetTypeStatic(), found);
    std::vector<int32_t> ids;
    for (Object* object : found)
        ids.push_back(object->GetInstanceID());
    return ids;
}
std::vector<int32_t> AllObjectIDs()
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(Object::GetTypeStatic(), found);
    std::vector<int32_t> ids;
    for (Object* object : found)
        ids.push_back(object->GetInstanceID());
    return ids;
}

bool IsGameManagerObject(const Object* object)
{
    for (int32_t slot = 0; slot < kGameManagerCount; ++slot)
        if (GetGameManager(slot) == object)
            return true;
    return object->Is<GameManager>();
}

// By instance ID: deleting one object may delete others it owns.
void DeleteRemainingObjects(bool includeHidden)
{
    for (int32_t id : AllObjectIDs())
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr || IsGameManagerObject(object) || (!includeHidden && HiddenWithFlag4(*object)))
            continue;
        Object::DestroyAndFree(object);
    }
}
} // namespace playerstartup_detail

void CollectSceneGameObjectIDs(std::vector<int32_t>& out)
{
    for (int32_t id : AllGameObjectIDs())
        if (const GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id)))
            if (!go->IsPersistent() && !HiddenWithFlag4(*go))
                out.push_back(id);
}

void CleanupAllObjects()
{
    // The modules' first word on the clean-up (the engine clean-up's list), after the device
    // finished its work and while every object and manager still exists.
    GetGlobalCallbacks().beforeCleanupEngine.Invoke();
    for (int32_t id : AllGameObjectIDs())
    {
        GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id));
        if (go != nullptr && !go->IsPersistent() && !HiddenWithFlag4(*go) && IsRootOrWithoutTransform(*go))
            DestroyObjectHighLevel(go, true);
    }
    for (int32_t id : AllGameObjectIDs())
    {
        GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id));
        if (go != nullptr && !go->IsPersistent() && go->FindTransform() != nullptr && go->FindTransform()->GetParent() == nullptr)
            DestroyObjectHighLevel(go, true);
    }
    // The behaviours left (on kept objects, or without game object) are torn down in the
    // script host's order, before anything deletes them in no particular order.
    Call(s_Services.tearDownScriptBehaviours);
    // From the caches' release to the last deletion no other thread makes, finds or loads an
    // object: what is deleted below is never handed out again.
    AutoLockObjectMap lock;
    // The caches hold meshes, textures and shaders by pointer: they let go before those go.
    Call(s_Services.releaseTextCaches);
    Call(s_Services.clearTempRenderTextures);
    Call(s_Services.clearPendingShaders);
    // What is left (assets, components of kept objects, settings) goes too: first everything
    // that is neither a game manager nor hidden, then the hidden rest, then the managers from
    // the last table slot down, then whatever is still alive.
    DeleteRemainingObjects(false);
    GetGlobalCallbacks().cleanupAfterObjectsDestroyed.Invoke();
    DeleteRemainingObjects(true);
    for (int32_t slot = kGameManagerCount - 1; slot >= 1; --slot)
        if (Object* manager = GetGameManager(slot))
        {
            // Unloaded, not destroyed: its file still holds it, so the manager's file identifier
            // stays with the persistent manager.
            if (manager->IsPersistent())
            {
                if (PersistentManagerInterface* persistent = GetPersistentManagerInterface())
                    persistent->ObjectGoingAway(manager->GetInstanceID(), false);
                manager->SetPersistent(false);
            }
            SetGameManager(slot, nullptr);
            Object::DestroyAndFree(manager);
        }
    for (int32_t id : AllObjectIDs())
    {
        if (Object* object = Object::IDToPointer(id))
        {
            for (int32_t slot = 0; slot < kGameManagerCount; ++slot)
                if (GetGameManager(slot) == object)
                    SetGameManager(slot, nullptr);
            Object::DestroyAndFree(object);
        }
    }
    WaitForBatchDeletesToComplete();
}

void SetRunInBackground(bool) {}

bool GetVRPlayerSettingsFlag() { return Ask(s_Services.playerSettingsExists, false) && Ask(s_Services.vrPlayerSettingsFlag, false); }

void PlayerPresentFrame()
{
    if (Ask(s_Services.vrPresentsFrame, false))
        return;
    Call(s_Services.presentFrame);
    SetFramePendingPresent(false);
}

void PresentFrameWithHooks()
{
    Call(s_Services.presentHook, 1);
    PlayerPresentFrame();
    Call(s_Services.presentHook, 0);
}

void PresentIfRequested(int32_t mode)
{
    if (mode == 1 || (mode == 0 && IsPresentRequested()))
        PresentFrameWithHooks();
    SetPresentRequested(false);
}

void PlayerRenderFrame(bool presentNow)
{
    // One recovery a frame: a device that reports itself recovered and is still invalid would
    // otherwise hold the main thread here for good; the frame is skipped and the next one tries.
    if (!Ask(s_Services.isValidState, true))
    {
        if (!Ask(s_Services.tryRecoverDevice, false) || !Ask(s_Services.isValidState, true))
        {
            LogMessage("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, __FILE__, __LINE__, 4);
            return;
        }
    }
    Call(s_Services.renderOffscreenCameras);
    Call(s_Services.setBackBufferActive);
    if (!Ask(s_Services.isInsideFrame, false))
        Call(s_Services.beginFrame);
    const int32_t displays = s_Services.displayCount != nullptr ? s_Services.displayCount() : 1;
    for (int32_t display = 0; display < displays; ++display)
    {
        const bool rendered = s_Services.isDisplayRendered != nullptr ? s_Services.isDisplayRendered(display) : display == 0;
        if (!rendered)
            continue;
        Call(s_Services.selectDisplay, display);
        Call(s_Services.renderCameras, display);
        GetPlayerLoopCallbacks().CallIndexedHook(kPlayerLoopCanvasDisplayRenderHook, display);
        if (Ask(s_Services.isStereoscopic, false))
        {
            RenderDisplayOverlays(display);
            Call(s_Services.setStereoEye, 1);
            RenderDisplayOverlays(display);
            Call(s_Services.setStereoEye, 0);
        }
        else
            RenderDisplayOverlays(display);
    }
    Call(s_Services.finishFrameGeometry);
    Call(s_Services.setBackBufferActive);
    SetFramePendingPresent(true);
    if (presentNow)
    {
        Call(s_Services.endFrame);
        PlayerPresentFrame();
    }
    Call(s_Services.selectDisplay, 0);
}

void ResetPlayerStateForTests()
{
    s_PlayerState = kPlayerRunning;
    s_PauseFromFocus = false;
    s_Focused = false;
    s_RuntimeInitialized = false;
    s_RuntimeCleanedUp = false;
    s_EngineGraphicsInitialized = false;
    s_AttachDebugger = -1;
    s_MainThread = std::this_thread::get_id();
}
