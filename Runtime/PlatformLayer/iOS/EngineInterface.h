// The flat C functions through which the shell and the engine meet: start-up and shutdown in
// their fixed order (fatal start-up failures end the process with exit code 1), the frame,
// pause and focus, the display table and the rendering-API choice. Stands on the player
// (Runtime/Player) and the player loop; what lies above (script runtime, graphics device,
// splash screen, the shell's displays) comes in through EngineShellServices. Main thread only.
#pragma once

#include <cstdarg>
#include <cstdint>

struct EngineShellServices
{
    bool (*startScriptRuntime)(const char* managedFolder) = nullptr; // none: started
    void (*useDirectGraphicsThreading)() = nullptr;
    bool (*createMainGfxDevice)() = nullptr; // none: created
    void (*destroyMainGfxDevice)() = nullptr;
    // The build settings' graphics API list (8 GLES 2, 11 GLES 3, 16 Metal).
    int32_t (*graphicsAPIList)(int32_t* out, int32_t maxCount) = nullptr;
    bool (*splashScreenEnabled)() = nullptr; // none: false
    // The engine's splash screen, shown while the first scene loads. State: 0 its first
    // stage, 1 fading out, 2 finished. isSplashShowing also advances it.
    void (*beginSplashScreen)() = nullptr;
    int32_t (*splashScreenState)() = nullptr; // none: 2
    bool (*isSplashShowing)() = nullptr;      // none: false
    void (*startSplashFadeOut)() = nullptr;
    void (*pauseSplashTiming)() = nullptr;
    void (*resumeSplashTiming)() = nullptr;
    void (*startSensors)() = nullptr; // the shell's motion sensors, once graphics are up
    void (*startFrameTiming)() = nullptr;
    void (*sendDisplayListToScripts)(void* const* displays, int32_t count) = nullptr;
    void (*displaysUpdated)() = nullptr;
    // Creates the display's surface; writes its rendering width and height.
    void (*createDisplaySurface)(void* display, int32_t* width, int32_t* height) = nullptr;
    void (*releaseAllDisplays)() = nullptr;
    uint64_t (*displayCount)() = nullptr; // the screens the shell drives; none: the engine's list
    void (*sendApplicationPause)(bool paused) = nullptr; // "OnApplicationPause" to every game object
    bool (*terminateRequested)() = nullptr;              // the input manager's terminate flag
    bool (*quitRequested)() = nullptr;                   // its quit flag
    void (*quitApplication)() = nullptr;                 // the shell's quit (none: exit code 0)
    void (*destroyDisplayLink)() = nullptr;
    void (*resetTouches)() = nullptr; // none: the engine's own touch table is reset
    void (*processInput)() = nullptr; // the shell's sensor read (the touch table of the frame follows)
};
// The shell's services; an entry it leaves empty is answered by the engine's default for it
// (SetEngineDefaultShellServices), if any.
void SetEngineShellServices(const EngineShellServices& services);
void SetEngineDefaultShellServices(const EngineShellServices& defaults);
// The services in force: the given entries, the defaults where the shell gave none.
const EngineShellServices& GetEngineShellServices();

enum { kEngineMaxDisplays = 8 };

extern "C" {
void EngineInitRuntime(int argc, const char* const* argv);
void EngineInitApplication(const char* bundlePath);
int EngineSelectRenderingAPIs(int maxCount, int* out);
int EngineSelectedRenderingAPI();
void EngineSetSelectedRenderingAPI(int api); // the shell, once a device accepted one
void EngineInitGraphics(bool forceDirect);
void EngineLoadApplication();
void EngineCleanup();
void EngineProcessInput();
void EnginePlayerLoop();
void EngineRunFrame(bool headless);
void EngineWillResignActive();
void EngineDidBecomeActive();
void EngineSetApplicationFocus(bool focused);
void EngineHandleLowMemory();

void EngineUpdateDisplayList(void* const* displays, int count);
void EngineSendDisplayListToScripts();
void EngineDisplaysUpdated();
// The activated entry's rendering size, or null.
struct EngineDisplayEntry
{
    void* display;
    int32_t renderingWidth;
    int32_t renderingHeight;
};
EngineDisplayEntry* EngineActivateDisplay(int index);
void EngineDisplaySurfaceRecreated(void* display);
bool EngineIsDisplayRendered(int index);
int EngineGetRelativeMousePosition(int index, int* x, int* y);
int EngineDisplayCount();

// The view's surface recreation: the new colour and depth surfaces become the back buffer and
// the active targets, and the colour surface's size the screen size.
void EngineRecreateRenderingSurface(void* colorSurface, void* depthSurface);
void EngineFinishRenderingBeforeRotation();
// Controller input into the input manager; a name not registered has index 0.
void EngineSetJoystickAxis(int joystick, int axis, float value);
void EngineSetJoystickButton(int keyCode, bool pressed);
int EngineGetJoystickIndex(const char* name);
bool EngineIsGyroAvailable();
// The console output hook, installed when standard output is not a regular file.
void EngineInstallConsoleHook(bool (*hook)(int32_t level, const char* format, va_list arguments));
// The launch storyboard's name from the bundle's information; none here.
const char* EngineGetLaunchStoryboardName();
bool EngineIsPlayerDataInBundle();
}

// The application's target frame rate (scripts set it; 0 or less: the platform's default).
void SetTargetFrameRate(int32_t rate);
int32_t GetTargetFrameRate();
// Told the new rate whenever scripts set one (the delegate's frame-rate change).
void SetTargetFrameRateListener(void (*listener)(int32_t rate));
extern "C" int EngineGetTargetFrameRate();

// The notices the shell defers to the frame, delivered by the player-loop step in this
// order, each at most once: display list changed, application paused, application resumed.
void DispatchDeferredShellMessages();
bool IsApplicationPauseNoticePending();
bool IsApplicationResumeNoticePending();

// For tests: forget the display table, the notices and the selection.
void ResetEngineInterfaceForTests();
