/*
 * Runs the application from launch to termination. OrvexShellMain creates the controller, passes
 * it the launch, activity and termination events in that order, and runs the main loop in between.
 * The controller picks a graphics API, builds the window, view and UI, and leaves the engine's
 * start to the run loop. Flags, the chosen API and the engine, display and overlay hook tables are
 * file-level state shared through accessors, so one controller is current at a time. Hooks are
 * called through null-checking helpers, where an empty entry is skipped or answered by a default.
 */
#include "Classes/OrvexAppController.h"

#include "Classes/Orvex/AppControllerName.h"
#include "Classes/Orvex/FullScreenVideoPlayer.h"
#include "Classes/Orvex/LifeCycleListener.h"
#include "Classes/Orvex/PlatformHelpers.h"
#include "Classes/UI/ActivityIndicator.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/MainOrvexView.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/iPhone_Sensors.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/OrvexView.h"
#include "Classes/UI/OrvexViewControllerBaseiOS.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/NotificationCenter.h"
#include "Platform/UIKit/Window.h"
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"
#include "Runtime/PlatformLayer/iOS/RenderingSurfaces.h"
#include "Runtime/Player/PlayerStartup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <map>
#include <string>
#include <thread>
#include <typeinfo>
#include <sys/stat.h>

namespace orvexappcontroller_detail
{
// The frame driver reads these too: appInactive stops the repaint of a tick and the present, and
// skipPresent drops the present alone.
ShellStateFlags s_Flags;
ShellEngine s_Engine;
ShellDisplayHooks s_Display;
ShellOverlayHooks s_Overlays;
RenderingAPIProbes s_Probes;
OrvexAppController* s_Controller = nullptr;

// apiNone means that no choice has been made. SelectRenderingAPI sets it once per run, and
// RenderingAPI aborts while it is still apiNone.
int32_t s_SelectedAPI = apiNone;
bool s_MetalBundleLoaded = false;
mtl::Device* s_MetalDevice = nullptr;
EAGLContext* s_ProbeContext = nullptr;
// Made by the default probes (and so released here), not by a test's.
bool s_OwnsProbeObjects = false;

// What the engine was last told of the surface, for the entries the engine does not answer.
uint32_t s_SurfaceWidth = 0, s_SurfaceHeight = 0;
// Zero asks the system for the count; a positive value replaces it.
int s_ShellProcessorCount = 0;
// The engine ended the run (stop or quit): its clean-up has run.
bool s_RunEnded = false;

void (*s_AssertionHandler)(const char*, const char*, int, const char*) = nullptr;

// A function-local static is built on first use, so a controller class can be registered from
// another file's static initialiser, whatever order those run in.
std::map<std::string, AppControllerFactory>& Factories()
{
    static std::map<std::string, AppControllerFactory> factories;
    return factories;
}

// Args is deduced from the hook and from the arguments, and both must agree exactly. That is why a
// call that passes a Window where the hook takes a View casts the pointer first: an implicit
// conversion would not compile.
template<class... Args>
void Call(void (*function)(Args...), Args... arguments)
{
    if (function != nullptr)
        function(arguments...);
}

EAGLContext* DefaultCreateContext(int api)
{
    return EAGLCreateContext(api == apiOpenGLES3 ? kEAGLRenderingAPIOpenGLES3 : kEAGLRenderingAPIOpenGLES2);
}

mtl::Device* DefaultCreateMetalDevice() { return mtl::CreateSystemDefaultDevice(); }

// Compares dot-separated version numbers part by part; missing parts count as 0.
int CompareVersions(const char* a, const char* b)
{
    // Runs until both strings are used up. "10.0" against "9.1" compares 10 with 9 and gives 1,
    // where a plain text comparison would put "10.0" first; "8" against "8.0" compares 8 with 8,
    // then 0 with 0, and gives 0.
    while (*a != '\0' || *b != '\0')
    {
        char* endA = nullptr;
        char* endB = nullptr;
        const long partA = *a != '\0' ? std::strtol(a, &endA, 10) : 0;
        const long partB = *b != '\0' ? std::strtol(b, &endB, 10) : 0;
        if (partA != partB)
            return partA < partB ? -1 : 1;
        // The end pointer is null when that string was already used up, and the position then
        // stays on its terminator.
        a = endA != nullptr ? endA : a;
        b = endB != nullptr ? endB : b;
        if (*a == '.')
            ++a;
        if (*b == '.')
            ++b;
        // A position that rests on neither a dot nor the end would make strtol read nothing on the
        // next round, and the loop would never finish. "8.1b" against "8.1" stops at the b and
        // counts as equal.
        if ((endA == a && *a != '\0' && *a != '.') || (endB == b && *b != '\0' && *b != '.'))
            break; // not a number: stop comparing
    }
    return 0;
}

std::terminate_handler s_PreviousTerminateHandler = nullptr;

// An exception's type as its source names it ("std::runtime_error"), the mangled name when it
// cannot be demangled.
std::string ExceptionTypeName(const std::type_info& type)
{
    int status = 0;
    // The demangled text is allocated with malloc, so it is copied into the string before it is
    // freed; free accepts the null of a failed call.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    return name;
}

// Runs as the terminate handler. It prints a report only if an exception is in flight; a bare call
// of std::terminate goes straight to the previous handler and the abort.
void UncaughtExceptionHandler()
{
    const std::exception_ptr current = std::current_exception();
    if (current != nullptr)
    {
        try
        {
            // An exception_ptr gives no access to the object it holds, so the exception is thrown
            // again to let the catch clauses sort it by type.
            std::rethrow_exception(current);
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "Uncaught exception: %s: %s\n", ExceptionTypeName(typeid(e)).c_str(), e.what());
        }
        catch (...)
        {
            // Something thrown that is no std::exception has no what(), so only its type is
            // printed: a thrown int gives "int" and an empty message.
            const std::type_info* type = abi::__cxa_current_exception_type();
            std::fprintf(stderr, "Uncaught exception: %s: %s\n", type != nullptr ? ExceptionTypeName(*type).c_str() : "unknown", "");
        }
        // The call stack, one frame a line, as the system's backtrace gives it.
        void* frames[64];
        // This variant writes straight to the descriptor and does not allocate the lines with
        // malloc, which matters when the failure came from a damaged or exhausted heap. Stacks
        // deeper than 64 frames are cut off.
        backtrace_symbols_fd(frames, backtrace(frames, 64), fileno(stderr));
    }
    // A handler installed before the shell's (a crash reporter) still sees the failure.
    if (s_PreviousTerminateHandler != nullptr && s_PreviousTerminateHandler != &UncaughtExceptionHandler)
        s_PreviousTerminateHandler();
    // A terminate handler must not return, and the previous one might.
    std::abort();
}

// Whether standard error is the very file standard output writes to (one pipe for both, as a
// shell's "2>&1 | tee" gives): the system log's stand-in then adds nothing to what standard
// output shows.
bool StandardErrorIsStandardOutput()
{
    // Device and inode together identify a file. If either fstat fails the answer is false, so the
    // log copy is written rather than lost.
    struct stat out = {}, error = {};
    return fstat(fileno(stdout), &out) == 0 && fstat(fileno(stderr), &error) == 0 && out.st_dev == error.st_dev && out.st_ino == error.st_ino;
}

// Engine log lines when standard output is no file: formatted and written to the system log
// (standard error here), one line each. The line goes on to standard output as well (the hook
// reports success), so where both streams are one pipe the system log's copy is left out: every
// line would be read twice in a row there.
bool RedirectedLogHandler(int32_t, const char* format, va_list arguments)
{
    // Worked out at the first log line and then kept; redirecting a stream later does not change
    // the choice.
    static const bool sameStream = StandardErrorIsStandardOutput();
    if (!sameStream)
        std::vfprintf(stderr, format, arguments);
    return true;
}
} // namespace orvexappcontroller_detail

using namespace orvexappcontroller_detail;

ShellStateFlags& GetShellStateFlags() { return s_Flags; }

void InstallUncaughtExceptionHandler()
{
    const std::terminate_handler previous = std::set_terminate(&UncaughtExceptionHandler);
    // On a second installation set_terminate returns the shell's own handler. Storing that would
    // overwrite the handler that was there before the shell and lose it from the chain.
    if (previous != &UncaughtExceptionHandler)
        s_PreviousTerminateHandler = previous;
}
ShellEngine& GetShellEngine() { return s_Engine; }
ShellDisplayHooks& GetShellDisplayHooks() { return s_Display; }
ShellOverlayHooks& GetShellOverlayHooks() { return s_Overlays; }
RenderingAPIProbes& GetRenderingAPIProbes() { return s_Probes; }

// Sets one flag per known version, on when the system is at least that version: "8.1" turns on the
// first three and clears the other five. The kOS constants index the same array, so their order
// and this table's must stay in step.
void SetOSVersionFlags(const char* systemVersion)
{
    static const char* const versions[8] = { "7.0", "8.0", "8.1", "8.2", "8.3", "9.0", "9.1", "10.0" };
    for (int i = 0; i < 8; ++i)
        s_Flags.osVersion[i] = CompareVersions(systemVersion, versions[i]) >= 0;
}

namespace shell
{
bool IsPaused() { return s_Engine.isPaused != nullptr && s_Engine.isPaused(); }
// The fallback of 30 gives the frame driver an interval of 60 / 30 = 2 display refreshes per tick.
int TargetFrameRate() { return s_Engine.targetFrameRate != nullptr ? s_Engine.targetFrameRate() : 30; }
int32_t BackgroundBehavior() { return s_Engine.backgroundBehavior != nullptr ? s_Engine.backgroundBehavior() : 0; }
bool IsAutorotating() { return s_Engine.isAutorotating != nullptr && s_Engine.isAutorotating(); }
// A missing entry allows every orientation, whereas the other yes-or-no questions here answer
// false without an engine.
bool IsOrientationEnabled(int o) { return s_Engine.isOrientationEnabled == nullptr || s_Engine.isOrientationEnabled(o); }
bool OrientationChangeRequested() { return s_Engine.orientationChangeRequested != nullptr && s_Engine.orientationChangeRequested(); }
int RequestedOrientation() { return s_Engine.requestedOrientation != nullptr ? s_Engine.requestedOrientation() : kOrientationPortrait; }
void ClearOrientationRequest() { Call(s_Engine.clearOrientationRequest); }
bool UseAnimatedAutorotation() { return s_Engine.useAnimatedAutorotation != nullptr && s_Engine.useAnimatedAutorotation(); }

// The size is stored even when the engine answers, because RequestedResolution falls back on it if
// the engine has no entry for that.
int UpdateSurfaceSizeAndOrientation(uint32_t width, uint32_t height, int orientation)
{
    s_SurfaceWidth = width;
    s_SurfaceHeight = height;
    if (s_Engine.updateSurfaceSizeAndOrientation != nullptr)
        return s_Engine.updateSurfaceSizeAndOrientation(width, height, orientation);
    return OrientationForAspect(width, height, orientation);
}

void RequestedResolution(int* width, int* height)
{
    if (s_Engine.requestedResolution != nullptr)
    {
        s_Engine.requestedResolution(width, height);
        return;
    }
    *width = static_cast<int>(s_SurfaceWidth);
    *height = static_cast<int>(s_SurfaceHeight);
}

int DesiredMSAASamples(int fallback) { return s_Engine.desiredMSAASamples != nullptr ? s_Engine.desiredMSAASamples(fallback) : fallback; }
bool UsesLinearColorSpace() { return s_Engine.usesLinearColorSpace != nullptr && s_Engine.usesLinearColorSpace(); }
bool DisableDepthAndStencil() { return s_Engine.disableDepthAndStencil != nullptr && s_Engine.disableDepthAndStencil(); }
bool DeferSystemGestures(int edgeBit) { return s_Engine.deferSystemGestures != nullptr && s_Engine.deferSystemGestures(edgeBit); }
bool HideHomeIndicator() { return s_Engine.hideHomeIndicator != nullptr && s_Engine.hideHomeIndicator(); }
void FinishRendering() { Call(s_Engine.finishRendering); }

int ProcessorCount()
{
    if (s_ShellProcessorCount > 0)
        return s_ShellProcessorCount;
    // The standard lets this return 0 when the count is unknown; it is then taken as 1, which also
    // keeps the frame driver from draining input after each frame.
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}
void SetProcessorCountForTests(int count) { s_ShellProcessorCount = count; }
} // namespace shell

extern "C" {
int OrvexSelectedRenderingAPI() { return s_SelectedAPI; }
EAGLContext* ProbeEAGLContext() { return s_ProbeContext; }
mtl::Device* MetalSystemDevice() { return s_MetalDevice; }
// The path is given only while the flag stands, and SelectRenderingAPI takes the flag back when no
// Metal device could be made.
const char* MetalFrameworkBundle() { return s_MetalBundleLoaded ? "/System/Library/Frameworks/Metal.framework" : nullptr; }
}

void SetShellAssertionHandler(void (*handler)(const char*, const char*, int, const char*)) { s_AssertionHandler = handler; }

// A handler that returns does not save the run: the message is printed and the process aborts all
// the same. The explicit flush comes before the abort, which need not flush streams.
void ShellAssertionFailure(const char* method, const char* file, int line, const char* message)
{
    if (s_AssertionHandler != nullptr)
        s_AssertionHandler(method, file, line, message);
    std::fprintf(stderr, "*** Assertion failure in %s, %s:%d\n%s\n", method, file != nullptr ? file : "<Unknown File>", line, message);
    std::fflush(stderr);
    std::abort();
}

// The do-while form makes the macro a single statement, so it can stand in an unbraced if with an
// else. __LINE__ gives the line of the use, and the check does not depend on the build type.
#define SHELL_ASSERT(cond, method, file, message)                      \
    do                                                                 \
    {                                                                  \
        if (!(cond))                                                   \
            ShellAssertionFailure(method, file, __LINE__, message);    \
    } while (0)

OrvexAppController* GetAppController() { return s_Controller; }
void SetAppController(OrvexAppController* controller) { s_Controller = controller; }

// Registering a name again replaces its factory.
void RegisterAppControllerClass(const char* name, AppControllerFactory factory) { Factories()[name] = factory; }

// A null or unregistered name gives the plain controller instead of failing, so a misspelt class
// name shows only in missing behaviour.
std::unique_ptr<OrvexAppController> CreateAppControllerNamed(const char* name)
{
    const auto it = Factories().find(name != nullptr ? name : "");
    if (it != Factories().end())
        return it->second();
    return std::make_unique<OrvexAppController>();
}

OrvexAppController::OrvexAppController() = default;

// Clears the globals that would otherwise point at destroyed objects, but only if they still refer
// to this controller or its view, since another may have taken their place. The window drops its
// root controller while both still exist.
OrvexAppController::~OrvexAppController()
{
    if (m_OrvexView != nullptr && MainOrvexView() == m_OrvexView.get())
        SetMainOrvexView(nullptr);
    if (s_Controller == this)
        s_Controller = nullptr;
    if (m_Window != nullptr)
        m_Window->SetRootViewController(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Launch

bool OrvexAppController::DidFinishLaunchingWithOptions(const char* bundlePath, const void* localNotification)
{
    std::puts("-> applicationDidFinishLaunching()");
    if (localNotification != nullptr)
        Call(s_Engine.queueLocalNotification, localNotification);
    uikit::Device& device = uikit::Device::Current();
    if (!device.IsGeneratingDeviceOrientationNotifications())
        device.BeginGeneratingDeviceOrientationNotifications();
    SetLaunchBundlePath(bundlePath);
    Call(s_Engine.initApplication, bundlePath);

    // The choice must precede the next line: RenderingAPI aborts as long as nothing is selected.
    // It also follows initApplication, so the engine has had its bundle path before it is asked
    // for its candidates.
    SelectRenderingAPI();
    OrvexRenderingView::InitializeForAPI(RenderingAPI());

    // A factory may decline by returning null; the window then takes the bounds of the main
    // screen.
    m_Window = m_WindowFactory ? m_WindowFactory() : nullptr;
    if (m_Window == nullptr)
        m_Window = std::make_unique<uikit::Window>(uikit::Screen::Main().Bounds());
    m_OrvexView = CreateOrvexView();
    SetMainOrvexView(m_OrvexView.get()); // the keyboard's editors go over the game view

    // A window that changes between wide and tall stands for a rotation of the device: the root
    // controller hears the size transition with the turn that keeps the content upright.
    // It goes to the window's root controller: the splash's while the splash is shown, which
    // takes only the orientations it supports.
    m_Window->SetResizeHandler([this](int32_t width, int32_t height) {
        uikit::ViewController* root = m_Window->RootViewController();
        if (root == nullptr)
            return;
        // For the game's controller the current orientation is the one kept here, and 0 means that
        // none is set yet, so the resize is ignored. Other roots are asked for their own.
        const bool game = root == m_RootController;
        if (game && m_CurOrientation == 0)
            return;
        const int32_t current = game ? static_cast<int32_t>(m_CurOrientation) : NormalizedOrientation(root->InterfaceOrientation());
        const int32_t target = OrientationForAspect(static_cast<uint32_t>(width), static_cast<uint32_t>(height), current);
        // The check against the supported orientations applies to other roots only; the game's
        // controller hears each change of orientation.
        if (target == current || (!game && (root->SupportedInterfaceOrientations() & OrientationMaskBit(target)) == 0))
            return;
        const int32_t turns = QuarterTurnsBetweenOrientations(current, target);
        // The turn count is a local passed by address, so it can be read only during this call.
        root->ViewWillTransitionToSize(width, height, &turns);
    });
    // The display gets the window and the view before CreateUI makes the window visible and puts
    // the splash screen over it.
    Call(s_Display.initialize, m_Window.get(), m_OrvexView.get());
    CreateUI();
    PreStartOrvex();
    KeyboardDelegate::Initialize();
    return true;
}

// Tries the engine's candidates in order of preference and keeps the first that yields a context
// or device. With Metal, GLES 3 and GLES 2 listed and no Metal device to be had, the Metal flag is
// taken back and GLES 3 is tried next.
void OrvexAppController::SelectRenderingAPI()
{
    SHELL_ASSERT(s_SelectedAPI == apiNone, "-[OrvexAppController selectRenderingAPI]", "Classes/OrvexAppController+Rendering",
                 "[OrvexAppController selectRenderingApi] called twice");
    int candidates[3] = { 0, 0, 0 };
    int count = 0;
    if (s_Engine.selectRenderingAPIs != nullptr)
        count = s_Engine.selectRenderingAPIs(3, candidates);
    else
    {
        candidates[0] = apiOpenGLES2;
        count = 1;
    }
    // A single replaced probe is enough to give up ownership of both objects, so
    // ResetAppControllerForTests leaves a test's own context or device alone.
    s_OwnsProbeObjects = s_Probes.createContext == nullptr && s_Probes.createMetalDevice == nullptr;
    EAGLContext* (*createContext)(int) = s_Probes.createContext != nullptr ? s_Probes.createContext : &DefaultCreateContext;
    mtl::Device* (*createMetal)() = s_Probes.createMetalDevice != nullptr ? s_Probes.createMetalDevice : &DefaultCreateMetalDevice;

    // The second bound keeps the loop inside the array if the engine reports more candidates than
    // the three it was offered.
    for (int i = 0; i < count && i < 3 && s_SelectedAPI == apiNone; ++i)
    {
        const int api = candidates[i];
        switch (api)
        {
            case apiOpenGLES2:
                s_ProbeContext = createContext(apiOpenGLES2);
                if (s_ProbeContext != nullptr)
                    s_SelectedAPI = apiOpenGLES2;
                break;
            case apiOpenGLES3:
                // Leaves only the switch, so on an older system the loop goes on to the next
                // candidate.
                if (!s_Flags.osVersion[kOS7_0])
                    break;
                s_ProbeContext = createContext(apiOpenGLES3);
                if (s_ProbeContext != nullptr)
                    s_SelectedAPI = apiOpenGLES3;
                break;
            case apiMetal:
                if (!s_Flags.osVersion[kOS8_0])
                    break;
                // The framework is always present here; a stand-in that yields no device is
                // unloaded and the next candidate tried.
                s_MetalBundleLoaded = true;
                s_MetalDevice = createMetal();
                if (s_MetalDevice != nullptr)
                    s_SelectedAPI = apiMetal;
                else
                    s_MetalBundleLoaded = false;
                break;
            default: break;
        }
    }
    // If no candidate worked, the engine is told nothing and the launch ends in RenderingAPI's
    // assertion.
    if (s_SelectedAPI != apiNone)
        Call(s_Engine.setSelectedRenderingAPI, static_cast<int>(s_SelectedAPI));
}

int OrvexAppController::RenderingAPI() const
{
    if (s_SelectedAPI == apiNone)
        ShellAssertionFailure("-[OrvexAppController renderingAPI]", "Classes/OrvexAppController+Rendering", __LINE__,
                              "[OrvexAppController renderingAPI] called before [OrvexAppController selectRenderingApi]");
    return s_SelectedAPI;
}

std::unique_ptr<OrvexView> OrvexAppController::CreateOrvexView() { return std::unique_ptr<OrvexView>(OrvexView::InitFromMainScreen()); }

void OrvexAppController::CreateUI()
{
    const char* file = "Classes/UI/OrvexAppController+ViewHandling";
    SHELL_ASSERT(m_OrvexView != nullptr, "-[OrvexAppController createUI]", file, "_orvexView should be inited at this point");
    SHELL_ASSERT(m_Window != nullptr, "-[OrvexAppController createUI]", file, "_window should be inited at this point");
    m_RootController = CreateRootViewController();
    // The root view is checked only after this call, which must have left m_RootView set.
    WillStartWithViewController(m_RootController);
    SHELL_ASSERT(m_RootView != nullptr, "-[OrvexAppController createUI]", file, "_rootView  should be inited at this point");
    SHELL_ASSERT(m_RootController != nullptr, "-[OrvexAppController createUI]", file, "_rootController should be inited at this point");
    m_Window->MakeKeyAndVisible();
    // Stays off through the splash screen and the first frames; ShowGameUI turns animations on
    // again at its end.
    uikit::SetAnimationsEnabled(false);
    Call(s_Overlays.showSplashScreen, m_Window.get());
    // The default of -1 stands for no indicator, so an application without the key shows none; 0
    // is already a valid style.
    m_LoadingIndicatorStyle = uikit::InfoDictionaryIntValue("Orvex_LoadingActivityIndicatorStyle", -1);
    if (m_LoadingIndicatorStyle >= 0)
        Call(s_Overlays.showActivityIndicator, static_cast<uikit::View*>(m_Window.get()), m_LoadingIndicatorStyle);
}

// Runs once, from the run loop, after the first activation. Graphics must be up before the
// application is loaded, and ShowGameUI draws the first frames before the display link exists, so
// no tick can come in between.
void OrvexAppController::StartOrvex()
{
    SHELL_ASSERT(!s_Flags.appReady, "-[OrvexAppController startOrvex:]", "Classes/OrvexAppController",
                 "[OrvexAppController startOrvex:] called after Orvex has been initialized");
    Call(s_Engine.initGraphics);
    Call(s_Display.updateDisplayList);
    Call(s_Engine.loadApplication);
    ShowGameUI();
    CreateDisplayLink();
    // The first activation came before appReady was set and so could not pass on the focus; the
    // engine gets it here instead.
    Call(s_Engine.setApplicationFocus, true);
}

// The delegate is attached before the main display is announced, or it would miss that call.
// Screenshots are allowed last because the flag sits on the surface itself, and setting it does
// nothing while there is none.
void OrvexAppController::CallbackGfxInited()
{
    Call(s_Display.initRenderingForAPI, static_cast<int>(s_SelectedAPI));
    s_Flags.graphicsInitialized = true;
    ShouldAttachRenderDelegate();
    Call(s_Display.mainDisplayInited);
    if (m_OrvexView != nullptr)
        m_OrvexView->RecreateGLESSurface();
    Call(s_Display.allowMainScreenshots);
}

void OrvexAppController::ShowGameUI()
{
    Call(s_Overlays.hideActivityIndicator);
    Call(s_Overlays.hideSplashScreen);
    CheckOrientationRequest();
    if (m_OrvexView != nullptr)
        m_OrvexView->RecreateGLESSurface();

    // The root view is added only if it is not in this window yet, so it is not inserted twice.
    if (m_RootView != nullptr && m_RootView->Superview() != m_Window.get())
        m_Window->AddSubview(m_RootView);
    m_Window->SetRootViewController(m_RootController);
    m_Window->BringSubviewToFront(m_RootView);

    // From here on, activation and resignation reach the engine, and a second StartOrvex would
    // abort.
    s_Flags.appReady = true;
    // This frame only fills the new surface; the repaint below is the first one shown.
    s_Flags.skipPresent = true;
    if (!shell::IsPaused())
        ShellRunFrame();
    s_Flags.skipPresent = false;
    // Runs a second engine frame, this time with skipPresent cleared so that its present goes
    // through. A paused engine runs neither of the two frames.
    Repaint();
    uikit::SetAnimationsEnabled(true);
}

// Marks the run as ended, so that a later ApplicationWillTerminate leaves the engine's clean-up
// out. Without a quit handler the process exits here, and the closing steps of OrvexShellMain do
// not run; with one, control returns to the caller and the handler has to bring the run to its
// end.
void OrvexAppController::QuitApplication()
{
    s_Flags.appInactive = true;
    s_RunEnded = true;
    if (!m_QuitHandler)
    {
        std::fflush(stdout);
        std::exit(0);
    }
    m_QuitHandler();
}

// The engine's clean-up depends on s_RunEnded, but the motion sensors are stopped in either case.
void OrvexAppController::ApplicationWillTerminate()
{
    std::puts("-> applicationWillTerminate()");
    // A run the engine already ended has been cleaned up; cleaning up twice would send the
    // quit message again and release released surfaces.
    if (!s_RunEnded)
    {
        s_RunEnded = true;
        Call(s_Engine.cleanup);
    }
    Call(s_Overlays.stopMotionSensors);
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void OrvexAppController::ApplicationWillResignActive()
{
    std::puts("-> applicationWillResignActive()");
    if (s_Flags.appReady)
    {
        Call(s_Engine.setApplicationFocus, false);
        // Remembers whether the engine was already paused before the shell steps in, so that
        // ApplicationDidBecomeActive lifts only a pause the shell made.
        s_Flags.pausedOnResign = shell::IsPaused();
        // As an unsigned number a negative behaviour becomes very large: -1 turns into 4294967295
        // and fails the test for 0 or 1, so the engine is not paused for it.
        const uint32_t behavior = static_cast<uint32_t>(shell::BackgroundBehavior());
        if (!s_Flags.pausedOnResign && behavior <= 1)
        {
            Call(s_Engine.willResignActive);
            // One last frame, drawn before the pause because Repaint runs no engine frame once the
            // engine is paused.
            Repaint();
            Call(s_Engine.pause, 1);
            // By the time this block runs, the application may be active again; the test of
            // appInactive then leaves the view out, and the test for null keeps a quick second
            // resignation from making another.
            uikit::RunLoop::Main().DispatchAsync([this] {
                if (s_Flags.appInactive && m_RootView != nullptr && m_SnapshotView == nullptr)
                {
                    m_SnapshotView = CreateSnapshotView();
                    if (m_SnapshotView != nullptr)
                        m_RootView->AddSubview(m_SnapshotView.get());
                }
            });
        }
    }
    // Set last: earlier, it would make CallbackPresent drop the final frame drawn above.
    s_Flags.appInactive = true;
}

void OrvexAppController::ApplicationDidBecomeActive()
{
    std::puts("-> applicationDidBecomeActive()");
    RemoveSnapshotView();
    if (s_Flags.appReady)
    {
        // An engine that the game itself had paused before the resignation stays paused.
        if (shell::IsPaused() && !s_Flags.pausedOnResign)
        {
            Call(s_Engine.didBecomeActive);
            Call(s_Engine.pause, 0);
        }
        // Covers the case in which the engine was already paused at the resignation while a
        // full-screen video was showing: the video is resumed, not the engine.
        if (s_Flags.pausedOnResign && s_Overlays.isVideoShowing != nullptr && s_Overlays.isVideoShowing())
            Call(s_Overlays.tryResumeVideo);
        Call(s_Engine.setApplicationFocus, true);
    }
    else if (!m_StartScheduled)
    {
        // Set before the start is queued, because the application can be activated again before
        // StartOrvex has run, and a second call would hit its assertion.
        m_StartScheduled = true;
        // A delay of 0 still goes through the run loop. OrvexShellMain activates the controller
        // before it enters the loop, so the engine starts inside the loop and not within this
        // call.
        uikit::RunLoop::Main().PerformAfterDelay([this] { StartOrvex(); }, 0);
    }
    s_Flags.appInactive = false;
}

void OrvexAppController::ApplicationWillEnterForeground()
{
    std::puts("-> applicationWillEnterForeground()");
    if (s_Flags.appReady && m_OrvexView != nullptr)
        m_OrvexView->RecreateGLESSurfaceIfNeeded();
}

void OrvexAppController::ApplicationDidEnterBackground() { std::puts("-> applicationDidEnterBackground()"); }

void OrvexAppController::ApplicationDidReceiveMemoryWarning()
{
    std::puts("WARNING -> applicationDidReceiveMemoryWarning()");
    Call(s_Engine.handleLowMemory);
}

// Gives a plain view of the root view's size, or null on systems before 8.0 or without a root
// view; the caller then adds nothing.
std::unique_ptr<uikit::View> OrvexAppController::CreateSnapshotView()
{
    if (!s_Flags.osVersion[kOS8_0] || m_RootView == nullptr)
        return nullptr;
    return std::make_unique<uikit::View>(m_RootView->Bounds());
}

void OrvexAppController::RemoveSnapshotView()
{
    // Queued as the creation is, and does nothing if no view was made by then. The block uses the
    // controller, which therefore has to outlive it.
    uikit::RunLoop::Main().DispatchAsync([this] {
        if (m_SnapshotView != nullptr)
        {
            m_SnapshotView->RemoveFromSuperview();
            m_SnapshotView.reset();
        }
    });
}

namespace orvexappcontroller_detail
{
// The sender is the current controller, or null when there is none. The userInfo pointer is passed
// on as it is, so the caller must keep its target alive while the notification is posted.
void PostWithStrings(const char* name, const void* userInfo, std::map<std::string, std::string> strings)
{
    uikit::Notification n;
    n.name = name;
    n.object = s_Controller;
    n.userInfo = userInfo;
    n.strings = std::move(strings);
    uikit::NotificationCenter::Default().Post(n);
}
} // namespace orvexappcontroller_detail

void PostControllerNotification(const char* name, const void* userInfo) { PostWithStrings(name, userInfo, {}); }

// Here the sender is the root view controller, not the application controller that PostWithStrings
// names.
void PostViewControllerNotification(const char* name)
{
    uikit::Notification n;
    n.name = name;
    n.object = RootViewControllerOfApp();
    uikit::NotificationCenter::Default().Post(n);
}

OrvexViewControllerBase* RootViewControllerOfApp() { return s_Controller != nullptr ? s_Controller->rootViewController() : nullptr; }
OrvexView* MainOrvexViewOfApp() { return s_Controller != nullptr ? s_Controller->orvexView() : nullptr; }
// Returns 0 when there is no controller or no view.
int32_t MainViewContentOrientation()
{
    OrvexView* view = MainOrvexViewOfApp();
    return view != nullptr ? view->ContentOrientation() : 0;
}

void RegisterViewControllerListener(const void* owner, const OrvexViewControllerListener& l)
{
    uikit::NotificationCenter& center = uikit::NotificationCenter::Default();
    // Holds pointers to the listener's members, so the table itself copies no function objects.
    const std::pair<const char*, const std::function<void(const uikit::Notification&)>*> events[] = {
        { kOrvexViewWillLayoutSubviews, &l.viewWillLayoutSubviews },
        { kOrvexViewDidLayoutSubviews, &l.viewDidLayoutSubviews },
        { kOrvexViewWillDisappear, &l.viewWillDisappear },
        { kOrvexViewDidDisappear, &l.viewDidDisappear },
        { kOrvexViewWillAppear, &l.viewWillAppear },
        { kOrvexViewDidAppear, &l.viewDidAppear },
        { kOrvexInterfaceWillChangeOrientation, &l.interfaceWillChangeOrientation },
        { kOrvexInterfaceDidChangeOrientation, &l.interfaceDidChangeOrientation },
    };
    // Empty members are left out, because calling an empty std::function throws.
    for (const auto& [name, block] : events)
        if (*block)
            center.AddObserver(owner, name, *block);
}

// Removes all eight names whether or not each was added. The list must match the one in
// RegisterViewControllerListener: a name missing here would leave its observer registered for an
// owner that may be gone.
void UnregisterViewControllerListener(const void* owner)
{
    for (const char* name : { kOrvexViewWillLayoutSubviews, kOrvexViewDidLayoutSubviews, kOrvexViewWillDisappear, kOrvexViewDidDisappear,
                              kOrvexViewWillAppear, kOrvexViewDidAppear, kOrvexInterfaceWillChangeOrientation, kOrvexInterfaceDidChangeOrientation })
        uikit::NotificationCenter::Default().RemoveObserver(owner, name);
}

// Has to run before OrvexShellMain, whose launch already uses the splash and sensor entries; empty
// ones are skipped without a message.
void InstallShellOverlays()
{
    ShellOverlayHooks& o = s_Overlays;
    o.showSplashScreen = [](uikit::Window* window) { ShowSplashScreen(window); };
    o.hideSplashScreen = &HideSplashScreen;
    o.showActivityIndicator = &ShowActivityIndicator;
    o.hideActivityIndicator = &HideActivityIndicator;
    o.disableSensorOptions = [] { g_GyroscopeEnabled = false; };
    o.stopMotionSensors = &StopMotionSensors;
    o.isVideoShowing = &IsFullscreenVideoPlaying;
    o.tryResumeVideo = &TryResumeFullscreenVideo;
}

// Observers of the notification run before the engine queues it, as in the remote variant.
void OrvexAppController::DidReceiveLocalNotification(const void* notification)
{
    PostControllerNotification("kOrvexDidReceiveLocalNotification", notification);
    Call(s_Engine.queueLocalNotification, notification);
}

void OrvexAppController::DidReceiveRemoteNotification(const void* userInfo)
{
    PostControllerNotification("kOrvexDidReceiveRemoteNotification", userInfo);
    Call(s_Engine.queueRemoteNotification, userInfo);
}

// The completion may be empty; otherwise it is called at once, before this method returns, and
// does not wait for the engine to handle the message.
void OrvexAppController::DidReceiveRemoteNotificationWithHandler(const void* userInfo, const std::function<void(int)>& completion)
{
    DidReceiveRemoteNotification(userInfo);
    if (completion)
        completion(1); // no data
}

void OrvexAppController::DidRegisterForRemoteNotificationsWithDeviceToken(const void* token)
{
    PostControllerNotification("kOrvexDidRegisterForRemoteNotificationsWithDeviceToken", token);
    Call(s_Engine.setDeviceToken, token);
}

// Only the engine gets the substitute text; observers receive the null description as it came.
void OrvexAppController::DidFailToRegisterForRemoteNotificationsWithError(const char* description)
{
    PostControllerNotification("kOrvexDidFailToRegisterForRemoteNotificationsWithError", description);
    Call(s_Engine.setRemoteRegistrationError, description != nullptr ? description : "unknown error");
}

// A part that was not given has no key at all, so observers can tell it from an empty one. The
// annotation's key only marks its presence, and the object itself travels as userInfo. The result
// is true even without a URL or an observer.
bool OrvexAppController::OpenURL(const char* url, const char* sourceApplication, const void* annotation)
{
    std::map<std::string, std::string> info;
    if (url != nullptr)
        info["url"] = url;
    if (sourceApplication != nullptr)
        info["sourceApplication"] = sourceApplication;
    if (annotation != nullptr)
        info["annotation"] = "";
    PostWithStrings("kOrvexOnOpenURL", annotation, std::move(info));
    return true;
}

bool OrvexAppController::OpenURLWithOptions(const char* url, const void*) { return OpenURL(url, nullptr, nullptr); }

// ---------------------------------------------------------------------------------------------
// Entry points

extern "C" {
void NotifyGraphicsInitialized()
{
    if (s_Controller != nullptr)
        s_Controller->CallbackGfxInited();
}

// Marks the run as ended even when no controller is set. It may be called during a tick: the frame
// driver then releases the link afterwards and does not touch it again.
void ShellDestroyDisplayLink()
{
    s_RunEnded = true;
    if (s_Controller != nullptr)
        s_Controller->DestroyDisplayLink();
}

void ShellQuitApplication()
{
    if (s_Controller != nullptr)
        s_Controller->QuitApplication();
    else
        std::exit(0);
}
}

namespace orvexappcontroller_detail
{
// The controller goes first, so listeners find its state already updated; the resignation below
// keeps the same order.
void ApplicationBecameActive(OrvexAppController& controller)
{
    controller.ApplicationDidBecomeActive();
    PostLifeCycleNotification(kLifeCycleDidBecomeActive);
}
} // namespace orvexappcontroller_detail

int OrvexShellMain(int argc, const char* const* argv, const ShellMainOptions& options)
{
    Call(s_Engine.recordLaunchTime);
    // The shell environment: chained uncaught-exception reporting, and the system's version
    // flags (this platform offers every behaviour of the newest system the shell knows).
    InstallUncaughtExceptionHandler();
    SetOSVersionFlags("10.0");
    std::fputc('\n', stdout);
    // ftell fails on a stream that cannot seek, such as a pipe or a terminal, and the log hook is
    // then installed. A regular file reports a position and gets no hook.
    if (std::ftell(stdout) < 0)
        EngineInstallConsoleHook(&RedirectedLogHandler);

    Call(s_Engine.initRuntime, argc, argv);
    static const int s_ModulesMarker = 0;
    std::fprintf(stderr, "-> registered mono modules %p\n", static_cast<const void*>(&s_ModulesMarker));
    Call(s_Overlays.disableSensorOptions);
    // Writing to a connection the other end has closed then fails with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<OrvexAppController> controller = CreateAppControllerNamed(g_AppControllerClassName);
    // The global does not own the controller, the local does. It is set before the launch because
    // the engine's callbacks and the notifications find the controller through it.
    SetAppController(controller.get());
    if (options.windowFactory)
        controller->setWindowFactory(options.windowFactory);
    // Both options are applied before the launch, which is when the window factory is used.
    if (options.configureController)
        options.configureController(*controller);
    controller->WillFinishLaunchingWithOptions();
    controller->DidFinishLaunchingWithOptions(options.bundlePath, nullptr);
    PostLifeCycleNotification(kLifeCycleDidFinishLaunching);
    if (options.openedUrl != nullptr)
        controller->OpenURLWithOptions(options.openedUrl, nullptr);
    // This first activation only queues StartOrvex, which waits for the run loop below. An opened
    // URL is therefore announced before the engine has started.
    ApplicationBecameActive(*controller);
    // The window's focus stands for the application's activity.
    if (uikit::Window* window = controller->window())
        window->SetActivityHandler([&controller](bool active) {
            if (active)
                ApplicationBecameActive(*controller);
            else
            {
                controller->ApplicationWillResignActive();
                PostLifeCycleNotification(kLifeCycleWillResignActive);
            }
        });
    uikit::RunLoop::Main().Run();
    if (options.runLoopEnded)
        options.runLoopEnded(*controller);
    // The handler refers to the local controller pointer, so it is removed before that pointer
    // goes out of scope.
    if (uikit::Window* window = controller->window())
        window->SetActivityHandler(nullptr);
    controller->ApplicationWillTerminate();
    PostLifeCycleNotification(kLifeCycleWillTerminate);
    // The controller still exists here and is destroyed on return; its destructor then finds the
    // global already cleared.
    SetAppController(nullptr);
    return 0;
}

// Puts the process-wide state back to its start so that another launch can run, and
// SelectRenderingAPI with it. The controller is forgotten, not deleted, and both the registered
// controller classes and the terminate handler stay.
void ResetAppControllerForTests()
{
    s_Flags = ShellStateFlags();
    s_Controller = nullptr;
    s_SelectedAPI = apiNone;
    s_MetalBundleLoaded = false;
    // The release has to come before the pointers are cleared. Objects from a test's own probes
    // are merely forgotten and remain the test's to free.
    if (s_OwnsProbeObjects)
    {
        if (s_MetalDevice != nullptr)
            s_MetalDevice->Release();
        if (s_ProbeContext != nullptr)
            EAGLDestroyContext(s_ProbeContext);
    }
    s_OwnsProbeObjects = false;
    s_MetalDevice = nullptr;
    s_ProbeContext = nullptr;
    s_SurfaceWidth = s_SurfaceHeight = 0;
    s_ShellProcessorCount = 0;
    s_RunEnded = false;
    s_AssertionHandler = nullptr;
    s_Engine = ShellEngine();
    s_Display = ShellDisplayHooks();
    s_Overlays = ShellOverlayHooks();
    s_Probes = RenderingAPIProbes();
    uikit::RunLoop::Main().ResetForTests();
    uikit::NotificationCenter::Default().ResetForTests();
    uikit::Device::Current().ResetForTests();
    uikit::ResetInfoDictionaryForTests();
    uikit::SetAnimationsEnabled(true);
}
