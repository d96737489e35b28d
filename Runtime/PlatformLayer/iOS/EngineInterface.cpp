/*
 * Drives the player on behalf of the application shell: start-up, frames, input, pausing, displays
 * and shutdown. Calls back into the shell go through one table of optional hooks, merged from the
 * shell's own entries and the defaults, which has to be set before the start-up calls that use it.
 * Start-up runs from EngineInitRuntime through EngineInitApplication and EngineInitGraphics to
 * EngineLoadApplication; after that EngineRunFrame runs the frames and handles quitting. Display
 * and pause changes are only noted in flags when they arrive, and DispatchDeferredShellMessages
 * delivers them later.
 */
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"

#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/InputEvents.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlatformLayer/iOS/ScreenManagerIPhone.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/VirtualFileSystem/AssetCatalogFileSystemHandler.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include <cstdlib>

namespace engineinterface_detail
{
// The given and the default entries are kept apart so that either set can be replaced alone, in
// any order, and merged again without losing the other.
EngineShellServices s_Given;
EngineShellServices s_Defaults;
EngineShellServices s_Shell; // the given entries, the defaults where the shell gave none
// Starts as the same number that EngineSelectRenderingAPIs falls back on when nothing in the list
// is known.
int32_t s_SelectedAPI = 2;
bool s_InputStarted = false;
bool s_CommandLineBatchmode = false; // "-batchmode" was given
// Zero and negative values mean that no rate was set; EngineGetTargetFrameRate then picks one.
int32_t s_TargetFrameRate = -1;
void (*s_FrameRateListener)(int32_t) = nullptr;
AsyncOperation* s_PendingFirstScene = nullptr; // one reference held

// The position in this table is the display's index for callers. An entry whose display went away
// becomes a hole with a null display, so the others keep their index.
EngineDisplayEntry s_Displays[kEngineMaxDisplays];
// Parallel to s_Displays: true once the surface hook had its turn for that entry, until a list
// update or a recreated surface clears it.
bool s_Activated[kEngineMaxDisplays];
// Entries in use from the start of the table, holes included. It grows but does not shrink when
// displays go away, so it can exceed the number of connected displays.
int32_t s_DisplayCount = 0;

bool s_DisplayNoticePending = false;
bool s_PauseNoticePending = false;
bool s_ResumeNoticePending = false;

// A hook that is absent after the merge answers with the fallback, so each caller chooses what a
// missing hook means.
bool Ask(bool (*query)(), bool fallback) { return query != nullptr ? query() : fallback; }

// Ends the process with status 1, so the start-up functions need no error path after calling it.
[[noreturn]] void FailStartUp(const char* reason)
{
    PrintToConsole("   %s\n", reason);
    std::exit(1);
}
} // namespace engineinterface_detail

using namespace engineinterface_detail;

namespace engineinterface_detail
{
// A hook added to the struct changes its size and stops the build here until the count, and with
// it the list of Merge lines, is brought up to date.
static_assert(sizeof(EngineShellServices) == 26 * sizeof(void*), "every entry is merged below");

// The target is still null when neither side has the hook, which is why hooks are tested before
// they are called.
template<class F>
void Merge(F& target, F given, F fallback)
{
    target = given != nullptr ? given : fallback;
}

// Merged entry by entry, so a shell may give a single hook and keep the defaults for the rest.
void MergeShellServices()
{
    const EngineShellServices& g = s_Given;
    const EngineShellServices& d = s_Defaults;
    EngineShellServices& s = s_Shell;
    Merge(s.startScriptRuntime, g.startScriptRuntime, d.startScriptRuntime);
    Merge(s.useDirectGraphicsThreading, g.useDirectGraphicsThreading, d.useDirectGraphicsThreading);
    Merge(s.createMainGfxDevice, g.createMainGfxDevice, d.createMainGfxDevice);
    Merge(s.destroyMainGfxDevice, g.destroyMainGfxDevice, d.destroyMainGfxDevice);
    Merge(s.graphicsAPIList, g.graphicsAPIList, d.graphicsAPIList);
    Merge(s.splashScreenEnabled, g.splashScreenEnabled, d.splashScreenEnabled);
    Merge(s.beginSplashScreen, g.beginSplashScreen, d.beginSplashScreen);
    Merge(s.splashScreenState, g.splashScreenState, d.splashScreenState);
    Merge(s.isSplashShowing, g.isSplashShowing, d.isSplashShowing);
    Merge(s.startSplashFadeOut, g.startSplashFadeOut, d.startSplashFadeOut);
    Merge(s.pauseSplashTiming, g.pauseSplashTiming, d.pauseSplashTiming);
    Merge(s.resumeSplashTiming, g.resumeSplashTiming, d.resumeSplashTiming);
    Merge(s.startSensors, g.startSensors, d.startSensors);
    Merge(s.startFrameTiming, g.startFrameTiming, d.startFrameTiming);
    Merge(s.sendDisplayListToScripts, g.sendDisplayListToScripts, d.sendDisplayListToScripts);
    Merge(s.displaysUpdated, g.displaysUpdated, d.displaysUpdated);
    Merge(s.createDisplaySurface, g.createDisplaySurface, d.createDisplaySurface);
    Merge(s.releaseAllDisplays, g.releaseAllDisplays, d.releaseAllDisplays);
    Merge(s.displayCount, g.displayCount, d.displayCount);
    Merge(s.sendApplicationPause, g.sendApplicationPause, d.sendApplicationPause);
    Merge(s.terminateRequested, g.terminateRequested, d.terminateRequested);
    Merge(s.quitRequested, g.quitRequested, d.quitRequested);
    Merge(s.quitApplication, g.quitApplication, d.quitApplication);
    Merge(s.destroyDisplayLink, g.destroyDisplayLink, d.destroyDisplayLink);
    // The engine's own touch table serves when the shell names no other.
    Merge(s.resetTouches, g.resetTouches, d.resetTouches != nullptr ? d.resetTouches : &ResetTouchInput);
    Merge(s.processInput, g.processInput, d.processInput);
}
// The "res:" paths of the application's asset catalog, from launch to the engine's cleanup. A run
// that ended without that cleanup (an in-process run) leaves it mounted for the next launch.
AssetCatalogFileSystemHandler* s_AssetCatalog = nullptr;

void MountAssetCatalog()
{
    // A second launch without a cleanup in between keeps the mounted handler; going on would
    // register both callbacks twice.
    if (s_AssetCatalog != nullptr)
        return;
    s_AssetCatalog = ORVEX_NEW(AssetCatalogFileSystemHandler, kMemPermanent)("res:");
    GetFileSystem().Mount(s_AssetCatalog);
    GetGlobalCallbacks().graphicsCapsReady.Register(&OnAssetCatalogGraphicsCapsReady);
    GetGlobalCallbacks().sessionStateChanged.Register(&OnAssetCatalogSessionStateChanged);
}

void UnmountAssetCatalog()
{
    if (s_AssetCatalog == nullptr)
        return;
    // Undone from the outside in: no callback and no file system may still refer to the handler
    // when it is deleted. Clearing the pointer lets the next launch mount again.
    GetGlobalCallbacks().graphicsCapsReady.Unregister(&OnAssetCatalogGraphicsCapsReady);
    GetGlobalCallbacks().sessionStateChanged.Unregister(&OnAssetCatalogSessionStateChanged);
    GetFileSystem().Unmount(s_AssetCatalog);
    ORVEX_DELETE(s_AssetCatalog, kMemPermanent);
    s_AssetCatalog = nullptr;
}

void ReleasePendingFirstScene()
{
    if (s_PendingFirstScene != nullptr)
        s_PendingFirstScene->Release();
    s_PendingFirstScene = nullptr;
}

// Once the splash has left its first stage the pending first scene may activate; the splash
// fades out meanwhile with its timing held, and its timing resumes when the scene is in.
void AdvanceSplashAndFirstScene()
{
    if (s_PendingFirstScene == nullptr || !Ask(s_Shell.splashScreenEnabled, false))
        return;
    // Without a state hook the splash counts as past its first stage; otherwise the scene would
    // wait for a change that cannot come.
    const int32_t state = s_Shell.splashScreenState != nullptr ? s_Shell.splashScreenState() : 2;
    if (state == 0)
        return;
    // The steps fall in different frames. The first call after stage 0 allows activation and
    // starts the fade. While the scene activates, neither branch applies. Once it is done, the
    // reference is dropped and the timing resumes, and the null pointer makes later calls return
    // at the top.
    if (!s_PendingFirstScene->IsDone() && !s_PendingFirstScene->GetAllowSceneActivation())
    {
        s_PendingFirstScene->SetAllowSceneActivation(true);
        if (s_Shell.startSplashFadeOut != nullptr)
            s_Shell.startSplashFadeOut();
        if (s_Shell.pauseSplashTiming != nullptr)
            s_Shell.pauseSplashTiming();
    }
    else if (s_PendingFirstScene->IsDone())
    {
        ReleasePendingFirstScene();
        if (s_Shell.resumeSplashTiming != nullptr)
            s_Shell.resumeSplashTiming();
    }
}
} // namespace engineinterface_detail

void SetEngineShellServices(const EngineShellServices& services)
{
    s_Given = services;
    MergeShellServices();
}

void SetEngineDefaultShellServices(const EngineShellServices& defaults)
{
    s_Defaults = defaults;
    MergeShellServices();
}

// Refers to the merged table itself, so a reference kept by a caller also shows the entries of
// later merges.
const EngineShellServices& GetEngineShellServices() { return s_Shell; }

extern "C" {

void EngineInitRuntime(int argc, const char* const* argv)
{
    SetupCommandLine(argc, argv);
    ReadGfxThreadingOptions();
    // Taken straight from the command line, because EngineRunFrame later overwrites the batch mode
    // setting in every frame and needs the original answer.
    s_CommandLineBatchmode = IsBatchmode();
    // This works only when the shell services were set before this call. EngineInitGraphics offers
    // the same switch through its argument.
    if (HasArgument("force-gfx-direct") && s_Shell.useDirectGraphicsThreading != nullptr)
        s_Shell.useDirectGraphicsThreading();
    InitRuntime();
}

void EngineInitApplication(const char* bundlePath)
{
    const core::string dataFolder = JoinPath(bundlePath, "Data");
    const core::string managedFolder = JoinPath(dataFolder, "Managed");
    // Without the hook the script runtime is skipped and start-up goes on; only a hook that
    // answers false ends the process.
    if (s_Shell.startScriptRuntime != nullptr && !s_Shell.startScriptRuntime(managedFolder.c_str()))
        FailStartUp("Krenal intialization failed");
    // Mounted before the engine starts, so "res:" paths can be opened during that start and the
    // graphics callback is registered well before EngineInitGraphics.
    MountAssetCatalog();
    if (!PlayerInitEngineNoGraphics(dataFolder, bundlePath))
        FailStartUp("engine intialization failed");
    // Looked up only after the engine start has succeeded. Without player settings no start-up
    // orientation is applied.
    if (const PlayerSettings* settings = dynamic_pptr_cast<PlayerSettings>(GetGameManager(kPlayerSettingsSlot)))
        ApplyStartupOrientation(settings->allowedAutorotateToPortrait, settings->allowedAutorotateToPortraitUpsideDown,
                                settings->allowedAutorotateToLandscapeRight, settings->allowedAutorotateToLandscapeLeft,
                                settings->defaultScreenOrientation);
}

// Translates the player's list into the shell's numbers, keeping the order and leaving out unknown
// entries. A list of 16, 5, 8 with maxCount 4 writes 4 and 2 and returns 2.
int EngineSelectRenderingAPIs(int maxCount, int* out)
{
    int32_t list[16];
    int32_t listCount = 0;
    if (s_Shell.graphicsAPIList != nullptr)
        listCount = s_Shell.graphicsAPIList(list, 16);
    // The hook may report more entries than the array holds; the limit keeps the loop inside the
    // 16 that exist.
    if (listCount > 16)
        listCount = 16;
    const int32_t take = listCount < maxCount ? listCount : maxCount;
    int written = 0;
    for (int32_t i = 0; i < take; ++i)
    {
        switch (list[i])
        {
            case 16: out[written++] = 4; break;
            case 11: out[written++] = 3; break;
            case 8: out[written++] = 2; break;
            default: break;
        }
    }
    // With room for at least one entry the caller gets at least one. With maxCount 0 or less
    // nothing is written and the result is 0.
    if (written == 0 && maxCount > 0)
    {
        out[0] = 2;
        written = 1;
    }
    return written;
}

int EngineSelectedRenderingAPI() { return s_SelectedAPI; }
void EngineSetSelectedRenderingAPI(int api) { s_SelectedAPI = api; }

void EngineInitGraphics(bool forceDirect)
{
    // The threading choice has to come before the device is created just below.
    if (forceDirect && s_Shell.useDirectGraphicsThreading != nullptr)
        s_Shell.useDirectGraphicsThreading();
    // A missing hook counts as success here, so only a hook that reports failure stops the start.
    if (!Ask(s_Shell.createMainGfxDevice, true))
        FailStartUp("gfx device intialization failed");
    // The screen's lower-resolution blit texture is made here, whichever hook made the device, so
    // the first present finds it.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->GetLowerResBlitTexture();
    if (!PlayerInitEngineGraphics())
        FailStartUp("gfx intialization failed");
    if (s_Shell.startSensors != nullptr)
        s_Shell.startSensors();
    if (s_Shell.resetTouches != nullptr)
        s_Shell.resetTouches();
    // Begun last, when the device and the engine's graphics are both up.
    if (Ask(s_Shell.splashScreenEnabled, false) && s_Shell.beginSplashScreen != nullptr)
        s_Shell.beginSplashScreen();
}

namespace engineinterface_detail
{
// Asked once the first scene's start made the VR device ready (initialised and active, so its
// own splash maker is installed). A device that shows its splash loads the first scene when the
// splash is done; until then an empty scene is the active one: the splash's objects join it and
// render with its default level managers, and scripts see a scene.
bool LetVRSplashLoadFirstScene()
{
    IVRDevice* vr = GetVRDevice();
    // False leaves the first scene to the normal load; true tells the loader that the device has
    // taken it over.
    if (vr == nullptr || !vr->ShouldShowSplashScreen())
        return false;
    GetRuntimeSceneManager().CreateAndActivateEmptyScene();
    vr->CreateSplashScreen();
    return true;
}
} // namespace engineinterface_detail

void EngineLoadApplication()
{
    // Sent before any scene is loaded, so the scripts of the first scene already find the display
    // list.
    EngineSendDisplayListToScripts();
    // With a VR device the first scene loads at once unless the device shows its own splash.
    if (GetVRDevice() != nullptr || !Ask(s_Shell.splashScreenEnabled, false))
        PlayerLoadFirstScene(false, &LetVRSplashLoadFirstScene);
    else
    {
        // Loaded behind the splash screen; the scene activates once the splash lets it.
        ReleasePendingFirstScene();
        // The pointer takes over the operation's reference, and an older one was released just
        // before because overwriting it would leak. A null result is accepted:
        // AdvanceSplashAndFirstScene then has nothing to do.
        s_PendingFirstScene = static_cast<AsyncOperation*>(PlayerLoadFirstScene(true));
        if (s_PendingFirstScene != nullptr)
            s_PendingFirstScene->SetAllowSceneActivation(false);
    }
    if (s_Shell.startFrameTiming != nullptr)
        s_Shell.startFrameTiming();
}

// The order matters: the asset catalog and the pending scene let go while the engine still exists,
// then the player is cleaned up, then displays are released before the graphics device they were
// used with, and the runtime goes last.
void EngineCleanup()
{
    UnmountAssetCatalog();
    ReleasePendingFirstScene();
    PlayerCleanup(true);
    if (s_Shell.releaseAllDisplays != nullptr)
        s_Shell.releaseAllDisplays();
    if (s_Shell.destroyMainGfxDevice != nullptr)
        s_Shell.destroyMainGfxDevice();
    CleanupRuntime();
}

void EngineProcessInput()
{
    if (GetPlayerState() != kPlayerRunning)
        return;
    if (Ask(s_Shell.isSplashShowing, false))
        return;
    // The first frame that accepts input starts from an empty touch table, so touches gathered
    // during start-up or the splash do not reach the game. The flag stays set from then on.
    if (!s_InputStarted)
    {
        if (s_Shell.resetTouches != nullptr)
            s_Shell.resetTouches();
        s_InputStarted = true;
    }
    // The shell's input comes first, so what it delivers is part of the touches processed for this
    // same frame.
    if (s_Shell.processInput != nullptr)
        s_Shell.processInput();
    RefreshJoystickNames();
    ProcessTouchesForFrame();
}

void EnginePlayerLoop() { EngineRunFrame(false); }

void EngineRunFrame(bool headless)
{
    // "-batchmode" on the command line keeps the player in batch mode whatever the frame
    // driver passes: storing only its argument would end batch mode at the first frame.
    SetBatchmode(headless || s_CommandLineBatchmode);
    // Follows the argument alone. With "-batchmode" and headless false the player is in batch mode
    // but the frame still counts as a rendering one.
    SetIsRenderingFrame(!headless);
    PlayerLoop();
    // Run after the player loop, so a scene that finished loading in this frame is noticed in this
    // frame.
    AdvanceSplashAndFirstScene();
    // Both requests are looked at after the loop, so the current frame is completed first.
    // Termination wins when both are set.
    if (Ask(s_Shell.terminateRequested, false))
    {
        EngineCleanup();
        if (s_Shell.quitApplication != nullptr)
            s_Shell.quitApplication();
        else
            std::exit(0);
    }
    else if (Ask(s_Shell.quitRequested, false))
    {
        // Unlike termination this leaves the process running: the engine is cleaned up and the
        // display link hook is called, but nothing here exits.
        EngineCleanup();
        if (s_Shell.destroyDisplayLink != nullptr)
            s_Shell.destroyDisplayLink();
    }
}

void EngineWillResignActive()
{
    CheckPauseCalledOnMainThread();
    // A pause is noted only while no resume waits, and EngineDidBecomeActive notes a resume only
    // while no pause waits, so the two notices are never pending together.
    if (!EngineIsPaused() && !s_ResumeNoticePending)
    {
        SetPauseFromFocus(true);
        s_PauseNoticePending = true;
    }
}

void EngineDidBecomeActive()
{
    CheckPauseCalledOnMainThread();
    if (EngineIsPaused() && !s_PauseNoticePending)
    {
        SetPauseFromFocus(true);
        s_ResumeNoticePending = true;
    }
}

void EngineSetApplicationFocus(bool focused) { SetPlayerFocus(focused); }
void EngineHandleLowMemory() { PlayerHandleLowMemory(); }

// Updates the table in two passes, first emptying entries that are gone, then placing new displays
// in the first hole or at the end. With A, B, C held and A, C, D given, B's entry 1 is emptied and
// D takes it; A and C stay at 0 and 2 and the count stays 3.
void EngineUpdateDisplayList(void* const* displays, int count)
{
    for (int32_t entry = 0; entry < s_DisplayCount; ++entry)
    {
        bool kept = false;
        for (int i = 0; i < count && !kept; ++i)
            kept = s_Displays[entry].display == displays[i];
        if (!kept)
            s_Displays[entry] = EngineDisplayEntry{ nullptr, 0, 0 };
    }
    for (int i = 0; i < count; ++i)
    {
        void* display = displays[i];
        if (display == nullptr)
            continue;
        int32_t held = -1;
        int32_t freeEntry = -1;
        // Searches the whole table and does not stop at the first hole, since the display may be
        // held further on. This also makes a display listed twice take one entry.
        for (int32_t entry = 0; entry < s_DisplayCount; ++entry)
        {
            if (s_Displays[entry].display == display)
                held = entry;
            else if (s_Displays[entry].display == nullptr && freeEntry < 0)
                freeEntry = entry;
        }
        if (held >= 0)
            continue;
        if (freeEntry >= 0)
            s_Displays[freeEntry] = EngineDisplayEntry{ display, 0, 0 };
        else if (s_DisplayCount < kEngineMaxDisplays)
            s_Displays[s_DisplayCount++] = EngineDisplayEntry{ display, 0, 0 };
        // A display beyond the eighth is dropped.
    }
    // Cleared for kept displays too, so the next activation of any display calls the surface hook
    // again.
    for (bool& activated : s_Activated)
        activated = false;
    s_DisplayNoticePending = true;
}

void EngineSendDisplayListToScripts()
{
    // Holes are passed on as null handles, so a position in this list is the same index
    // EngineActivateDisplay takes.
    void* handles[kEngineMaxDisplays];
    for (int32_t i = 0; i < s_DisplayCount; ++i)
        handles[i] = s_Displays[i].display;
    if (s_Shell.sendDisplayListToScripts != nullptr)
        s_Shell.sendDisplayListToScripts(handles, s_DisplayCount);
}

void EngineDisplaysUpdated()
{
    EngineSendDisplayListToScripts();
    if (s_Shell.displaysUpdated != nullptr)
        s_Shell.displaysUpdated();
}

// Calls the surface hook on the first activation only and lets it fill in the rendering size;
// without the hook the size stays as it was. The result points into the table, so a later
// EngineUpdateDisplayList may empty that entry or give it to another display.
EngineDisplayEntry* EngineActivateDisplay(int index)
{
    if (index < 0 || index >= s_DisplayCount || s_Displays[index].display == nullptr)
        return nullptr;
    EngineDisplayEntry& entry = s_Displays[index];
    if (!s_Activated[index])
    {
        s_Activated[index] = true;
        if (s_Shell.createDisplaySurface != nullptr)
            s_Shell.createDisplaySurface(entry.display, &entry.renderingWidth, &entry.renderingHeight);
    }
    return &entry;
}

// Only clears the mark; the surface hook runs again at the next EngineActivateDisplay.
void EngineDisplaySurfaceRecreated(void* display)
{
    for (int32_t i = 0; i < s_DisplayCount; ++i)
        if (s_Displays[i].display == display)
            s_Activated[i] = false;
}

bool EngineIsDisplayRendered(int index) { return index == 0; }

int EngineGetRelativeMousePosition(int, int* x, int* y)
{
    *x = 0;
    *y = 0;
    return 0;
}

int EngineDisplayCount() { return s_DisplayCount; }

void EngineRecreateRenderingSurface(void* colorSurface, void* depthSurface)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = *GetMainGfxDevice();
    // On the device's own thread ownership is neither taken nor given up; elsewhere the two calls
    // must stay paired around all the work below.
    const bool owner = IsExecutingGfxDeviceThread();
    if (!owner)
        device.TakeDeviceOwnership();
    RenderSurfaceBase* color = static_cast<RenderSurfaceBase*>(colorSurface);
    RenderSurfaceBase* depth = static_cast<RenderSurfaceBase*>(depthSurface);
    device.SetBackBufferSurfaces(color, depth);
    // Without a colour surface the screen size keeps its last value, and the binding below carries
    // the depth surface with no colour target.
    if (color != nullptr)
        SetScreenSizeFromSurface(color->width, color->height);
    RenderTargetBinding binding;
    binding.color[0] = color;
    binding.colorCount = color != nullptr ? 1 : 0;
    binding.depth = depth;
    device.SetRenderTargets(binding);
    if (!owner)
        device.GiveUpDeviceOwnership();
}

void EngineFinishRenderingBeforeRotation()
{
    if (IsGfxDeviceCreated())
        GetMainGfxDevice()->Finish();
}

void EngineSetJoystickAxis(int joystick, int axis, float value)
{
    // Shell events can arrive while there is no input manager; they are then dropped and not kept
    // for later.
    if (InputManager* input = GetInputManagerIfExists())
        input->SetJoystickAxis(joystick, axis, value);
}

void EngineSetJoystickButton(int keyCode, bool pressed)
{
    if (InputManager* input = GetInputManagerIfExists())
        input->SetKeyState(keyCode, pressed);
}

// Joystick numbers start at 1; 0 ("any joystick") answers a name never registered.
int EngineGetJoystickIndex(const char* name) { return name != nullptr ? GetJoystickNames().Find(name, false) + 1 : 0; }
bool EngineIsGyroAvailable() { return IsShellGyroAvailable(); }
void EngineInstallConsoleHook(bool (*hook)(int32_t, const char*, va_list)) { SetConsoleHook(hook); }
const char* EngineGetLaunchStoryboardName() { return GetLaunchStoryboardName(); }
bool EngineIsPlayerDataInBundle() { return true; }
}

void SetTargetFrameRate(int32_t rate)
{
    // Stored before the listener runs, so a listener that asks for the rate gets the new one. It
    // receives the raw value: for 120 it is told 120, while EngineGetTargetFrameRate answers 60.
    s_TargetFrameRate = rate;
    if (s_FrameRateListener != nullptr)
        s_FrameRateListener(rate);
}
int32_t GetTargetFrameRate() { return s_TargetFrameRate; }
// There is one listener: a new one replaces the old, null removes it, and it is not called until
// the next change.
void SetTargetFrameRateListener(void (*listener)(int32_t)) { s_FrameRateListener = listener; }

// The rate scripts set (at most 60); without one an active VR headset's own refresh rate, in
// whole frames, unless the headset paces the frames itself; else 30.
int EngineGetTargetFrameRate()
{
    if (s_TargetFrameRate > 0)
        return s_TargetFrameRate < 60 ? s_TargetFrameRate : 60;
    // The cast cuts off the fraction, so 89.9 gives 89, and a rate below 1 becomes 0 and falls
    // through to 30. The limit of 60 does not apply here: a 90 Hz headset gets 90.
    if (const IVRDevice* vr = GetVRDevice(); vr != nullptr && !vr->SkipsFrameThrottle())
        if (const int rate = static_cast<int>(vr->GetRefreshRate()); rate > 0)
            return rate;
    return 30;
}

// Each flag is cleared before its hook is called, so a change that arrives during the hook is
// noted anew and not wiped out. A notice whose hook is missing is dropped.
void DispatchDeferredShellMessages()
{
    if (s_DisplayNoticePending)
    {
        s_DisplayNoticePending = false;
        EngineDisplaysUpdated();
    }
    if (s_PauseNoticePending)
    {
        s_PauseNoticePending = false;
        if (s_Shell.sendApplicationPause != nullptr)
            s_Shell.sendApplicationPause(true);
    }
    if (s_ResumeNoticePending)
    {
        s_ResumeNoticePending = false;
        if (s_Shell.sendApplicationPause != nullptr)
            s_Shell.sendApplicationPause(false);
    }
}

bool IsApplicationPauseNoticePending() { return s_PauseNoticePending; }
bool IsApplicationResumeNoticePending() { return s_ResumeNoticePending; }

// Leaves the given, default and merged hooks and a mounted asset catalog as they are, so hooks set
// by one test stay in force until they are set again.
void ResetEngineInterfaceForTests()
{
    s_SelectedAPI = 2;
    s_InputStarted = false;
    s_CommandLineBatchmode = false;
    s_TargetFrameRate = -1;
    s_FrameRateListener = nullptr;
    ReleasePendingFirstScene();
    for (int32_t i = 0; i < kEngineMaxDisplays; ++i)
    {
        s_Displays[i] = EngineDisplayEntry{ nullptr, 0, 0 };
        s_Activated[i] = false;
    }
    s_DisplayCount = 0;
    s_DisplayNoticePending = false;
    s_PauseNoticePending = false;
    s_ResumeNoticePending = false;
}
