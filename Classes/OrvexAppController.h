// The application controller: the launch sequence from main to the first presented frame, the
// choice of rendering API, the frame driver on the display link, the application's life cycle
// and the two ways the engine ends a run. Stands on the engine's shell interface (reached
// through ShellEngine so tests can stand in for the engine), the user-interface stand-in's run
// loop and window, and the display connections (reached through ShellDisplayHooks, installed by
// their owner). Main thread only, except the present callback, which comes from the thread that
// executes the graphics device.
#pragma once

#include "Platform/UIKit/RunLoop.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct EAGLContext;
namespace mtl
{
class Device;
}
namespace uikit
{
class Window;
class View;
struct Notification;
}
class OrvexView;
class OrvexViewControllerBase;
class DisplayConnection;
class RenderPluginDelegate;

// Rendering API codes.
enum : int32_t
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

// Process-wide shell flags, all clear at start.
struct ShellStateFlags
{
    bool osVersion[8] = {}; // at least 7.0, 8.0, 8.1, 8.2, 8.3, 9.0, 9.1, 10.0
    bool graphicsInitialized = false;
    bool appReady = false;
    bool pausedOnResign = false;
    bool skipPresent = false;
    bool appInactive = false;
    bool msaaSupported = false;
};
enum ShellOSVersion
{
    kOS7_0, kOS8_0, kOS8_1, kOS8_2, kOS8_3, kOS9_0, kOS9_1, kOS10_0,
};
ShellStateFlags& GetShellStateFlags();
// Installs the shell's uncaught-exception report as the terminate handler, chained to the one
// installed before it: "Uncaught exception: <type>: <reason>" and the call stack on standard
// error (the system log), then the earlier handler, then abort.
void InstallUncaughtExceptionHandler();
// Sets each OS-version flag whose version the given system version is not lower than
// (numeric comparison of dot-separated parts).
void SetOSVersionFlags(const char* systemVersion);

// The engine calls the shell makes. Every entry is filled with the engine's own function by
// InstallEngineShellCalls; tests put their own in. An empty entry does nothing, and a query
// gives the answer noted.
struct ShellEngine
{
    void (*recordLaunchTime)() = nullptr;
    void (*initRuntime)(int argc, const char* const* argv) = nullptr;
    void (*initApplication)(const char* bundlePath) = nullptr;
    int (*selectRenderingAPIs)(int maxCount, int* out) = nullptr; // none: the single code 2
    void (*initGraphics)() = nullptr;
    void (*loadApplication)() = nullptr;
    void (*cleanup)() = nullptr;
    void (*processInput)() = nullptr;
    void (*playerLoop)() = nullptr;
    void (*setApplicationFocus)(bool focused) = nullptr;
    bool (*isPaused)() = nullptr; // none: false
    void (*pause)(int pause) = nullptr;
    void (*willResignActive)() = nullptr;
    void (*didBecomeActive)() = nullptr;
    void (*handleLowMemory)() = nullptr;
    int32_t (*backgroundBehavior)() = nullptr; // none: 0
    int (*targetFrameRate)() = nullptr;        // none: 30
    void (*showRequestedKeyboard)() = nullptr;
    void (*finishRendering)() = nullptr;

    // Screen and orientation.
    bool (*isAutorotating)() = nullptr;                        // none: false
    bool (*isOrientationEnabled)(int orientation) = nullptr;   // none: true
    bool (*orientationChangeRequested)() = nullptr;            // none: false
    int (*requestedOrientation)() = nullptr;                   // none: 1
    void (*clearOrientationRequest)() = nullptr;
    bool (*useAnimatedAutorotation)() = nullptr;               // none: false
    // Records the pixel size and orientation; the orientation kept (none: the aspect rule).
    int (*updateSurfaceSizeAndOrientation)(uint32_t width, uint32_t height, int orientation) = nullptr;
    // none: the size last given to updateSurfaceSizeAndOrientation.
    void (*requestedResolution)(int* width, int* height) = nullptr;
    int (*desiredMSAASamples)(int fallback) = nullptr; // none: the fallback
    bool (*usesLinearColorSpace)() = nullptr;          // none: false
    bool (*disableDepthAndStencil)() = nullptr;        // none: false
    bool (*deferSystemGestures)(int edgeBit) = nullptr; // 1 top, 2 left, 4 bottom, 8 right; none: false
    bool (*hideHomeIndicator)() = nullptr;              // none: false

    // Touches of the view: phase 0 began, 1 moved, 2 ended, 3 cancelled.
    void (*sendTouches)(int phase, uikit::View* view, const void* touches, int count) = nullptr;
    // Notifications for scripts.
    void (*queueLocalNotification)(const void* notification) = nullptr;
    void (*queueRemoteNotification)(const void* userInfo) = nullptr;
    void (*setDeviceToken)(const void* token) = nullptr;
    void (*setRemoteRegistrationError)(const char* description) = nullptr;
    // Told once an API was selected.
    void (*setSelectedRenderingAPI)(int api) = nullptr;
};
ShellEngine& GetShellEngine();
// Fills GetShellEngine() with the engine's functions, and installs the web request module over
// the shell's web connection (InstallWebConnectionCalls).
void InstallEngineShellCalls();
// The web request transport's table of connection functions and the connection's callbacks
// into the transport.
void InstallWebConnectionCalls();

// What the shell needs of the display connections and their surfaces. Installed by their owner;
// an empty entry does nothing (a query answers as noted).
struct MainSurfaceState
{
    bool exists = false;
    uint32_t targetWidth = 0, targetHeight = 0;
    int32_t msaaSamples = 0;
    bool srgb = false;
    bool disableDepthAndStencil = false;
};
struct ShellDisplayHooks
{
    // The display manager and the main display over the window and view.
    void (*initialize)(uikit::Window* window, OrvexView* view) = nullptr;
    // The API's rendering set-up after the device exists (sets msaaSupported).
    void (*initRenderingForAPI)(int api) = nullptr;
    // Render plugin delegate: the main display's surface is ready.
    void (*mainDisplayInited)() = nullptr;
    void (*updateDisplayList)() = nullptr;
    // Rebuilds the main display's surface for the parameters (the render delegate may change
    // them first) and hands the new buffers to the engine.
    void (*recreateMainSurface)(int msaaSampleCount, int renderW, int renderH, bool srgb, bool disableDepthAndStencil) = nullptr;
    MainSurfaceState (*mainSurfaceState)() = nullptr; // none: no surface
    void (*allowMainScreenshots)() = nullptr;
    void (*present)() = nullptr; // every display with a surface
    // The main display's context scope around a frame (OpenGL ES: make its context current).
    void (*enterFrameScope)() = nullptr;
    void (*leaveFrameScope)() = nullptr;
};
ShellDisplayHooks& GetShellDisplayHooks();

// The splash screen, the loading activity indicator and the motion sensors, reached by their
// roles; installed by their owner, an empty entry does nothing.
struct ShellOverlayHooks
{
    void (*showSplashScreen)(uikit::Window* window) = nullptr;
    void (*hideSplashScreen)() = nullptr;
    void (*showActivityIndicator)(uikit::View* parent, int style) = nullptr;
    void (*hideActivityIndicator)() = nullptr;
    void (*disableSensorOptions)() = nullptr; // gyroscope and pencil-touch options off
    void (*stopMotionSensors)() = nullptr;
    bool (*isVideoShowing)() = nullptr;       // full-screen video; none: false
    void (*tryResumeVideo)() = nullptr;
};
ShellOverlayHooks& GetShellOverlayHooks();
// Fills GetShellOverlayHooks() with the shell's splash screen, activity indicator and sensors.
void InstallShellOverlays();

// View-controller notifications for native plugins (the application's life cycle is
// LifeCycleListener's): a listener registers a block per event it wants.
struct OrvexViewControllerListener
{
    std::function<void(const uikit::Notification&)> viewWillLayoutSubviews, viewDidLayoutSubviews, viewWillDisappear, viewDidDisappear,
        viewWillAppear, viewDidAppear, interfaceWillChangeOrientation, interfaceDidChangeOrientation;
};
void RegisterViewControllerListener(const void* owner, const OrvexViewControllerListener& listener);
void UnregisterViewControllerListener(const void* owner);
void PostControllerNotification(const char* name, const void* userInfo);
void PostViewControllerNotification(const char* name);
OrvexViewControllerBase* RootViewControllerOfApp();
OrvexView* MainOrvexViewOfApp();
int32_t MainViewContentOrientation();

// The engine calls with the answers an empty entry gives (see ShellEngine).
namespace shell
{
bool IsPaused();
int TargetFrameRate();
int32_t BackgroundBehavior();
bool IsAutorotating();
bool IsOrientationEnabled(int orientation);
bool OrientationChangeRequested();
int RequestedOrientation();
void ClearOrientationRequest();
bool UseAnimatedAutorotation();
int UpdateSurfaceSizeAndOrientation(uint32_t width, uint32_t height, int orientation);
void RequestedResolution(int* width, int* height);
int DesiredMSAASamples(int fallback);
bool UsesLinearColorSpace();
bool DisableDepthAndStencil();
bool DeferSystemGestures(int edgeBit);
bool HideHomeIndicator();
void FinishRendering();
// The processor count the frame driver uses to decide on input draining; tests set it.
int ProcessorCount();
void SetProcessorCountForTests(int count);
} // namespace shell

// How each rendering API is tried; tests put their own in. Defaults: an EAGL context of the
// API, and the Metal stand-in's system device.
struct RenderingAPIProbes
{
    EAGLContext* (*createContext)(int api) = nullptr;
    mtl::Device* (*createMetalDevice)() = nullptr;
};
RenderingAPIProbes& GetRenderingAPIProbes();

// Process-wide selection state for the engine.
extern "C" {
int OrvexSelectedRenderingAPI();
EAGLContext* ProbeEAGLContext();
mtl::Device* MetalSystemDevice();
// The loaded Metal framework bundle (its path here), null until Metal was selected.
const char* MetalFrameworkBundle();
}

// Reports a broken invariant (method, source file, line, message) and ends the process; tests
// can catch it instead.
[[noreturn]] void ShellAssertionFailure(const char* method, const char* file, int line, const char* message);
// For tests: a handler that runs instead of ending the process; it must not return.
void SetShellAssertionHandler(void (*handler)(const char* method, const char* file, int line, const char* message));

class OrvexAppController
{
public:
    OrvexAppController();
    virtual ~OrvexAppController();
    OrvexAppController(const OrvexAppController&) = delete;
    OrvexAppController& operator=(const OrvexAppController&) = delete;

    // Launch.
    virtual bool WillFinishLaunchingWithOptions() { return true; }
    virtual bool DidFinishLaunchingWithOptions(const char* bundlePath, const void* localNotification);
    void SelectRenderingAPI();
    int RenderingAPI() const;
    virtual void CreateUI();
    virtual void PreStartOrvex() {}
    virtual void ShouldAttachRenderDelegate() {}
    void StartOrvex();
    void ShowGameUI();
    void CallbackGfxInited();
    virtual std::unique_ptr<OrvexView> CreateOrvexView();
    virtual void ApplicationWillTerminate();
    void QuitApplication(); // the engine's quit request

    // Frame driver.
    void CreateDisplayLink();
    void DestroyDisplayLink();
    void RepaintDisplayLink();
    void Repaint();
    void ProcessTouchEvents();
    void CallbackPresent();
    void CallbackFramerateChange(int rate);
    bool Paused() const;
    void SetPaused(bool paused);

    // Life cycle.
    virtual int64_t SupportedInterfaceOrientationsForWindow() const { return 30; }
    virtual void ApplicationDidBecomeActive();
    virtual void ApplicationWillResignActive();
    virtual void ApplicationDidEnterBackground();
    virtual void ApplicationWillEnterForeground();
    virtual void ApplicationDidReceiveMemoryWarning();
    virtual void DidReceiveLocalNotification(const void* notification);
    virtual void DidReceiveRemoteNotification(const void* userInfo);
    virtual void DidReceiveRemoteNotificationWithHandler(const void* userInfo, const std::function<void(int)>& completion);
    virtual void DidRegisterForRemoteNotificationsWithDeviceToken(const void* token);
    virtual void DidFailToRegisterForRemoteNotificationsWithError(const char* description);
    virtual bool OpenURL(const char* url, const char* sourceApplication, const void* annotation);
    // The options form of the opening: without an override of its own the controller takes it as
    // the source-application form with neither source nor annotation, as the system does.
    virtual bool OpenURLWithOptions(const char* url, const void* options);
    std::unique_ptr<uikit::View> CreateSnapshotView();
    void RemoveSnapshotView();

    // Views and orientation (OrvexAppController+ViewHandling).
    virtual OrvexViewControllerBase* CreateAutorotatingOrvexViewController();
    virtual OrvexViewControllerBase* CreateOrvexViewControllerForOrientation(int orientation);
    OrvexViewControllerBase* CreateRootViewControllerForOrientation(int orientation);
    OrvexViewControllerBase* CreateRootViewController();
    OrvexViewControllerBase* TopMostController() const;
    virtual void WillStartWithViewController(OrvexViewControllerBase* controller);
    virtual void WillTransitionToViewController(OrvexViewControllerBase*, OrvexViewControllerBase*) {}
    void TransitionToViewController(OrvexViewControllerBase* controller);
    void InterfaceWillChangeOrientationTo(int orientation);
    void InterfaceDidChangeOrientationFrom(int orientation);
    void UpdateAppOrientation(int orientation);
    void OrientInterface(int orientation);
    void OrientOrvex(int orientation) { OrientInterface(orientation); }
    void CheckOrientationRequest();

    // Accessors.
    OrvexView* orvexView() const { return m_OrvexView.get(); }
    uikit::Window* window() const { return m_Window.get(); }
    uikit::View* rootView() const { return m_RootView; }
    OrvexViewControllerBase* rootViewController() const { return m_RootController; }
    int64_t interfaceOrientation() const { return m_CurOrientation; }
    uikit::DisplayLink* displayLink() const { return m_DisplayLink.get(); }
    uikit::View* snapshotView() const { return m_SnapshotView.get(); }
    // The main screen's display connection (null before the UI is built) and the render plugin
    // delegate (may be null); the delegate is shared with the shell's rendering hooks.
    DisplayConnection* mainDisplay() const;
    RenderPluginDelegate* renderDelegate() const;
    void setRenderDelegate(std::shared_ptr<RenderPluginDelegate> delegate);
    // The style read from the Info.plist key "Orvex_LoadingActivityIndicatorStyle" when the UI was
    // built; -1 (no indicator) when the key is absent.
    int loadingIndicatorStyle() const { return m_LoadingIndicatorStyle; }
    void setQuitHandler(std::function<void()> handler) { m_QuitHandler = std::move(handler); }
    const std::function<void()>& quitHandler() const { return m_QuitHandler; }
    // The window the controller builds its UI in; headless when none is given.
    void setWindowFactory(std::function<std::unique_ptr<uikit::Window>()> factory) { m_WindowFactory = std::move(factory); }

protected:
    std::unique_ptr<OrvexView> m_OrvexView;
    std::unique_ptr<uikit::DisplayLink> m_DisplayLink;
    std::unique_ptr<uikit::Window> m_Window;
    uikit::View* m_RootView = nullptr;
    OrvexViewControllerBase* m_RootController = nullptr;
    std::unique_ptr<uikit::View> m_SnapshotView;
    // Index = orientation 1..4; index 0 = the autorotating controller.
    std::array<std::unique_ptr<OrvexViewControllerBase>, 5> m_ViewControllerForOrientation;
    int64_t m_CurOrientation = 0;
    std::function<void()> m_QuitHandler;
    std::function<std::unique_ptr<uikit::Window>()> m_WindowFactory;
    int m_LoadingIndicatorStyle = -1;
    bool m_StartScheduled = false;
};

// The application delegate (the controller main made); null before main makes it.
OrvexAppController* GetAppController();
void SetAppController(OrvexAppController* controller);

// The delegate class main makes, by the name in g_AppControllerClassName.
typedef std::unique_ptr<OrvexAppController> (*AppControllerFactory)();
void RegisterAppControllerClass(const char* name, AppControllerFactory factory);
std::unique_ptr<OrvexAppController> CreateAppControllerNamed(const char* name);

// Entry points the engine calls.
extern "C" {
void NotifyGraphicsInitialized();
void NotifyFramePresent();
void NotifyTargetFrameRateChanged(int rate);
void ShellDestroyDisplayLink();
void ShellQuitApplication();
void ShellRunFrame();
bool ShellPumpInputEachFrame();
}

// The shell's main: the engine's runtime first, then the controller's launch, then the run
// loop until it stops. Returns 0.
struct ShellMainOptions
{
    const char* bundlePath = ".";
    std::function<std::unique_ptr<uikit::Window>()> windowFactory;
    // Given the controller before its launch (a quit handler, settings).
    std::function<void(OrvexAppController&)> configureController;
    // Called when the run loop has stopped, before the application terminates.
    std::function<void(OrvexAppController&)> runLoopEnded;
    // The URL the application is opened with: handed to the delegate's opening (the options
    // form) after its launch and before it first becomes active, as the system does. Null: none.
    const char* openedUrl = nullptr;
};
int OrvexShellMain(int argc, const char* const* argv, const ShellMainOptions& options);

// For tests: forget the controller, the flags, the selection and the frame driver's state.
void ResetAppControllerForTests();
