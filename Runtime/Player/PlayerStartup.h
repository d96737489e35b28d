// The engine side of the player's life: ordered start-up before and after the graphics
// device exists, the first scene, the pause state with its focus and application messages,
// the low-memory hook, the render-and-present step of the frame and the orderly shutdown.
// Stands on the core and the player loop; the subsystems above (settings, scenes, script
// host, audio, screen, graphics device) are reached through PlayerServices, installed once
// at start-up. Main thread only (the pause and focus entries warn and proceed otherwise).
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>
#include <vector>

// Process-wide player state: 0 running, 1 the VR-only intermediate state, 2 paused.
enum PlayerStateValue : int32_t
{
    kPlayerRunning = 0,
    kPlayerPausing = 1,
    kPlayerPaused = 2,
};

// What the player needs of the subsystems above this library. An empty entry is skipped,
// and a query without an entry gives the answer named beside it.
struct PlayerServices
{
    // Start-up.
    // The path-name persistent manager, made before the built-in resource files are registered
    // with it; then each of those files, by the name objects refer to it with and where it lies.
    void (*createPersistentManager)() = nullptr;
    void (*registerResourceFile)(const core::string& name, const core::string& path) = nullptr;
    bool (*initializeEngineModules)() = nullptr; // the managers above the core (none: true)
    // Mounts the player data archive; 0 mounted, 1 missing, 2 present but not mountable.
    int32_t (*mountDataArchive)(const core::string& path) = nullptr;
    // Load the first game managers; a non-empty result is the error text.
    core::string (*loadGlobalGameManagers)(const core::string& path) = nullptr;
    // The shader system (the global shader state), started with the job system and before the
    // classes' graphics-time set-up; the engine graphics' start then loads the built-in resources
    // and the shaders they hold.
    void (*initializeShaderSystem)() = nullptr;
    bool (*initializeEngineGraphics)() = nullptr;          // none: true
    core::string (*gpuSupportError)() = nullptr;           // none: supported
    core::string (*loadRemainingGameManagers)() = nullptr; // none: no error
    void (*setShaderTimeValues)() = nullptr;               // the shaders' time from the time manager
    void* (*loadFirstScene)(bool asynchronous) = nullptr;  // the operation, or null

    // Settings and messages.
    bool (*buildSettingsLoaded)() = nullptr;   // none: false
    bool (*playerSettingsExists)() = nullptr;  // none: false
    bool (*vrPlayerSettingsFlag)() = nullptr;  // none: false
    // Sends a message to every game object; hasArgument false for "OnApplicationQuit".
    void (*sendMessageToEveryone)(const char* message, bool hasArgument, bool argument) = nullptr;
    void (*savePlayerPreferences)() = nullptr;

    // Pause.
    void (*setAudioPaused)(bool paused) = nullptr;
    bool (*audioListenerStaysPaused)() = nullptr; // none: no listener, false
    void (*setVideoPaused)(bool paused) = nullptr;
    void (*setTimePaused)(bool paused) = nullptr;
    void (*releaseCursor)() = nullptr;
    void (*callManagedLowMemory)() = nullptr;

    // After a scene replaced the loaded ones.
    void (*invalidateDeviceState)() = nullptr; // the main device forgets its cached state
    void (*releasePooledMemory)() = nullptr;   // the core heaps' unused pooled pages go back
    void (*collectScriptGarbage)() = nullptr;  // a full collection of the script runtime
    void (*collectTempRenderTextures)() = nullptr; // the free temporary render textures go
    void (*updateRenderers)() = nullptr;       // the renderers' transforms and bounds brought up to date
    void (*reapplyQualityLevel)() = nullptr;

    // Quit: set the input manager's two quit flags, read them back after the message,
    // and the shutdown work once the quit is confirmed.
    void (*setQuitFlags)() = nullptr;
    bool (*quitFlagsStillSet)() = nullptr; // none: true (nobody cancelled)
    void (*stopForQuit)() = nullptr;       // audio, network, cursor, loads, scenes
    // The loads still running and the background loading thread that feeds them, ended before
    // the preferences are saved and the engine is cleaned up.
    void (*destroyAsyncLoadQueue)() = nullptr;
    void (*cleanupEngine)() = nullptr;     // objects, managers, graphics resources
    // The engine graphics' part of that clean-up (the built-in shader names, the built-in
    // resources, the shader system), run through CleanupEngineGraphics.
    void (*cleanupEngineGraphics)() = nullptr;
    void (*shutdownScriptRuntime)() = nullptr;
    // After the script runtime and the job system: the touch table and the orientation notices,
    // then the persistent manager (with the serialized files' reads behind it).
    void (*resetInputOnShutdown)() = nullptr;
    void (*destroyPersistentManager)() = nullptr;
    // The script behaviours still alive after the game objects went, torn down in the script
    // host's order before the remaining objects are deleted.
    void (*tearDownScriptBehaviours)() = nullptr;
    // The object clean-up's caches, dropped (under the object lock) before the remaining objects
    // go: the text rendering's laid-out meshes, the temporary render textures, the shaders
    // waiting to be reset or resolved again.
    void (*releaseTextCaches)() = nullptr;
    void (*clearTempRenderTextures)() = nullptr;
    void (*clearPendingShaders)() = nullptr;
    // The global file system: made by the runtime's first set-up (before the static
    // initialisers, and before the start-up sets its current directory), destroyed by the
    // runtime's last clean-up.
    void (*createFileSystem)() = nullptr;
    void (*destroyFileSystem)() = nullptr;

    // Graphics device.
    bool (*isValidState)() = nullptr;     // none: true
    bool (*tryRecoverDevice)() = nullptr; // none: false
    bool (*isInsideFrame)() = nullptr;    // none: false
    void (*beginFrame)() = nullptr;
    void (*endFrame)() = nullptr;
    void (*renderOffscreenCameras)() = nullptr;
    void (*renderCameras)(int32_t display) = nullptr;
    void (*setBackBufferActive)() = nullptr; // the back buffer becomes the active render target
    // The end of the frame's geometry: the geometry jobs' fences submitted and, on a device whose
    // frame ends in the render step, the dynamic buffers moved to the next frame.
    void (*finishFrameGeometry)() = nullptr;
    // The overlays' device state: sRGB write (read, then off while they draw, then restored) and,
    // for stereoscopic output, the eye they draw for.
    bool (*getSRGBWrite)() = nullptr; // none: false
    void (*setSRGBWrite)(bool enabled) = nullptr;
    bool (*isStereoscopic)() = nullptr; // none: false
    void (*setStereoEye)(int32_t eye) = nullptr;
    void (*presentFrame)() = nullptr; // projection no longer inverted, then the device presents
    bool (*vrPresentsFrame)() = nullptr; // none: false
    // The VR device's say in pause changes: whether the player may change to the state (none:
    // true), and its pause notice, a window recreation: keeping the context on a pause (true),
    // anew on a resume (false).
    bool (*vrAllowPauseChange)(int32_t newState) = nullptr;
    void (*vrRecreateWindow)(bool keepContext) = nullptr;
    int32_t (*displayCount)() = nullptr; // none: 1
    bool (*isDisplayRendered)(int32_t display) = nullptr; // none: display 0 only
    // The screen manager's display selection: each display before it renders, 0 after the frame.
    void (*selectDisplay)(int32_t display) = nullptr;
    void (*presentHook)(int32_t beforePresent) = nullptr; // 1 before presenting, 0 after
    // The build's on-screen marks over each rendered display: the splash and the watermark.
    void (*drawOnScreenMarks)() = nullptr;
};

void SetPlayerServices(const PlayerServices& services);
const PlayerServices& GetPlayerServices();

// Player state.
int32_t GetPlayerState();
bool EngineIsPaused(); // state == 2
void SetPlayerPause(int32_t newState, bool notify);
void SetPlayerFocus(bool focused);
bool GetPlayerFocus();
// The shell's pause entry: pause 1 pauses, 0 resumes.
void OrvexPause(int32_t pause);
// Marks the next OrvexPause as already announced (the focus change sent the message).
void SetPauseFromFocus(bool fromFocus);
// Prints the main-thread warning when called off the main thread; false then.
bool CheckPauseCalledOnMainThread();
void PlayerHandleLowMemory();
// Called by scene loading once a scene replaced the loaded ones (right after it invoked the
// integrated-scene list, GlobalCallbacks::didIntegrateScene): the free temporary render textures
// are destroyed, the device's cached state and the heaps' unused pooled pages go, the script
// runtime collects, the renderers are brought up to date, the physics manager's after-load step
// runs (mode 0), then the delayed calls of the level change (mode 16), and the quality level is
// applied again.
void PlayerAfterSceneLoad();

// Start-up.
// Reads once whether ORVEX_GIVE_CHANCE_TO_ATTACH_DEBUGGER is set in the environment (the start-up
// without graphics asks first); later calls answer the value read then.
bool CheckAttachDebuggerVariable();
void InitRuntime();
bool InitializeEngine();
// Registers with the persistent manager "library/orvex default resources" at
// <appFolder>/Data/orvex default resources, and the extra built-in resources under their
// lower-cased name "resources/orvex_builtin_extra" at "Resources/orvex_builtin_extra".
void RegisterBuiltinResourceFiles(const core::string& appFolder);
bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& appFolder);
bool PlayerInitEngineGraphics();
// The start-up path passes takeOver: asked once the first-scene callbacks ran (a VR device is
// initialised and active by then), it may take the load over (a VR splash that loads the scene
// itself later) and then answers true; nothing is loaded and the result is null.
void* PlayerLoadFirstScene(bool asynchronous, bool (*takeOver)() = nullptr);

// Scenes and objects.
// Appends the instance ID of every game object that is neither persistent nor hidden with
// hide flag 4 (the scene unloading's list).
void CollectSceneGameObjectIDs(std::vector<int32_t>& out);
// Invokes the before-objects-destroyed list, then destroys the game objects in the shutdown's two
// passes: first every root (or transform-less) game object that is neither persistent nor hidden
// with flag 4, then every root that is left and not persistent; then the script behaviours'
// ordered tear-down. Then, holding the object lock to the end, the caches go and what is left is
// deleted (non-managers, the after-objects-destroyed list, hidden ones, the managers from the
// last slot down, each first unloaded from the persistent manager, everything still alive), and
// the pending batch deletions are waited for.
void CleanupAllObjects();
// Does nothing on this platform.
void SetRunInBackground(bool run);
// The player-settings flag the VR layer reads; false while no player settings are loaded.
bool GetVRPlayerSettingsFlag();

// Shutdown.
bool PlayerPrepareQuit(bool force);
// Once the quit is confirmed: the before-shutdown list (GlobalCallbacks::willQuit), the loads
// still running, the preferences, CleanupEngine, the script runtime, the job system, the input's
// shutdown reset and the persistent manager, in that order.
bool PlayerCleanup(bool forceQuit);
// Undoes InitializeEngine: the objects, managers and graphics resources
// (PlayerServices::cleanupEngine), whose objects' clean-up raises the before-engine-cleanup list
// (GlobalCallbacks::beforeCleanupEngine) as its first step, after the device's Finish.
void CleanupEngine();
// Undoes the engine graphics' start-up (PlayerServices::cleanupEngineGraphics), called by the
// engine's part of CleanupEngine at its place in it: once, and only when that start-up was done;
// otherwise nothing.
void CleanupEngineGraphics();
// The last step of shutdown, once after InitRuntime: the static clean-ups in reverse order, the
// global file system, the current directory, the allocators' final maintenance, the log output
// (console text is dropped from then on). The allocators themselves stay: the
// shell's termination and the process's static destructors still free blocks they own after
// this.
void CleanupRuntime();
bool IsRuntimeInitialized();

// Render and present.
void PlayerRenderFrame(bool presentNow);
void PlayerPresentFrame();
void PresentFrameWithHooks();
void PresentIfRequested(int32_t mode);

// The engine version text printed at graphics start-up: "5.6.6f2 (<revision>)".
const char* GetEngineVersionText();

// For tests: back to the state of a fresh process (services kept).
void ResetPlayerStateForTests();
