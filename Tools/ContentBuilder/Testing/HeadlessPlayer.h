// A player run in-process for the integration tests and the benchmark: builds the content into
// a temporary bundle, stands in for the shell (a surfaceless OpenGL ES 3 context with a system
// framebuffer as the display, 64 x 64 unless the launch asks for another size, such as 640 x 480),
// with the on-screen keyboard the launch hands it (a test's scripted one), starts the engine
// through its C interface in the shell's order (reporting the display's size as the shell's view
// does), runs frames, hands it touches as the shell's view does, and reads the whole frame back
// just before each present. One run per process: the engine's start-up happens once.
#pragma once

#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/Bindings/PlatformInputServicesIOS.h"
#include "ScriptApi/ScriptApi.h"
#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Platform/EAGL/EAGL.h"
#include "Runtime/Connect/OrvexConnectService.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"
#include "Runtime/PlatformLayer/iOS/GLESContextHooks.h"
#include "Runtime/PlatformLayer/iOS/PlayerEngineServices.h"
#include "Runtime/PlatformLayer/iOS/RenderingSurfaces.h"
#include "Runtime/PlatformLayer/iOS/ScreenInterface.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Settings/BuiltinResources.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/CanvasMaterials.h"
#include "Runtime/Video/VideoManager.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// The canvas UI library's classes (UI/UI.h; declared here, since its headers bring a namespace
// that the game server tests' TLS headers clash with inside one jumbo file).
namespace OrvexEngine::UI
{
void RegisterUILibraryClasses();
}

namespace headlessplayer
{
constexpr int kDisplaySize = 64;

struct Display
{
    int width = kDisplaySize, height = kDisplaySize;
    EAGLContext* context = nullptr;
    EAGLSystemFramebuffer framebuffer{};
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    std::vector<uint8_t> lastFrame; // RGBA rows from the bottom
    const uint8_t* Pixel(int x, int y) const { return lastFrame.data() + (static_cast<size_t>(y) * width + x) * 4; }
    int presents = 0;
};
inline Display& GetDisplay()
{
    static Display display;
    return display;
}

inline int SelectedAPI() { return 3; }

inline void Present(const GLESFrameStatistics&)
{
    ++GetDisplay().presents;
    EAGLPresentRenderbuffer(EAGLGetCurrentContext(), &GetDisplay().framebuffer);
}

// What the frame shows, read from the display's framebuffer just before it is presented
// (the device may clear the back buffer while presenting).
inline void ReadBackBeforePresent(int32_t beforePresent)
{
    if (beforePresent != 1 || !IsGfxDeviceCreated())
        return;
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(*GetMainGfxDevice());
    GLInterfaceGLES& gl = device.GetGL();
    gl.gl.glBindFramebuffer(GL_FRAMEBUFFER, GetDisplay().framebuffer.framebuffer);
    Display& d = GetDisplay();
    d.lastFrame.resize(static_cast<size_t>(d.width) * d.height * 4);
    gl.gl.glReadPixels(0, 0, d.width, d.height, GL_RGBA, GL_UNSIGNED_BYTE, d.lastFrame.data());
    device.InvalidateState();
}

// The shell's device creation: a current context, the device, and the display's framebuffer
// made the back buffer.
inline bool CreateDevice()
{
    Display& d = GetDisplay();
    d.context = EAGLCreateContext(kEAGLRenderingAPIOpenGLES3);
    if (d.context == nullptr || !EAGLSetCurrentContext(d.context))
        return false;
    GetGfxDeviceSetupServices().selectedRenderingAPI = &SelectedAPI;
    InstallGLESContextHooks();
    GetGLESShellDisplay().present = &Present;
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateMainGfxDevice(0));
    if (device == nullptr || !EAGLCreateSystemFramebuffer(d.width, d.height, true, &d.framebuffer))
        return false;
    RenderSurfaceDesc desc;
    desc.width = d.width;
    desc.height = d.height;
    d.color = EngineCreateRenderSurfaceGLES(nullptr, true, 0, d.framebuffer.colorRenderbuffer, 3, desc);
    d.depth = EngineCreateRenderSurfaceGLES(nullptr, false, 0, d.framebuffer.depthRenderbuffer, 36, desc);
    device->GetFramebufferCache().SetupDefault(GLNameInContext{ d.framebuffer.framebuffer, EAGLGetCurrentContext() }, d.color, d.depth);
    device->SetBackBufferSurfaces(d.color, d.depth);
    EngineSetBackBuffer(d.color, d.depth);
    return true;
}

inline void DestroyDevice()
{
    Display& d = GetDisplay();
    if (!IsGfxDeviceCreated())
        return;
    EngineDestroyRenderSurface(d.color);
    EngineDestroyRenderSurface(d.depth);
    EAGLDestroySystemFramebuffer(&d.framebuffer);
    DestroyMainGfxDevice();
}

// What the process held before the launch, given back when the run ends: the scene's game objects
// and the scene manager's scenes (none in a test program), the game manager table (the launch
// fills it with the player's managers: its quality level, anti-aliasing among it, its graphics
// settings, shader map and input manager), and whether the built-in resource table was built and
// the built-in textures existed.
struct ProcessBeforeLaunch
{
    std::vector<int32_t> gameObjects;
    bool scenes = false;
    Object* managers[kGameManagerCount] = {};
    bool builtinResources = false;
    bool builtinTextures = false;
};
inline ProcessBeforeLaunch& GetProcessBeforeLaunch()
{
    static ProcessBeforeLaunch before;
    return before;
}
inline void RememberProcessBeforeLaunch()
{
    ProcessBeforeLaunch& before = GetProcessBeforeLaunch();
    before.gameObjects.clear();
    CollectSceneGameObjectIDs(before.gameObjects);
    before.scenes = !GetRuntimeSceneManager().GetScenes().empty();
    for (int32_t slot = 0; slot < kGameManagerCount; ++slot)
        before.managers[slot] = GetGameManager(slot);
    before.builtinResources = GetBuiltinResources().AcceptsAll();
    before.builtinTextures = GetWhiteTexture() != nullptr;
}

// What the run made for the process goes while its device is still there, so that its GPU
// objects are given back through it: the scene's objects (its behaviours would otherwise go on
// updating in a later test's player loop, against managers that are no longer there), its scenes,
// the default canvas materials over its shaders, and the built-in resources and textures when the
// launch made them (a later test's deferred lights would otherwise ask the ended run's resource
// file for their cube). Then the manager table is as before the launch.
inline void ForgetTheRunsObjects()
{
    const ProcessBeforeLaunch& before = GetProcessBeforeLaunch();
    std::vector<int32_t> made;
    CollectSceneGameObjectIDs(made);
    for (int32_t id : made)
    {
        if (std::find(before.gameObjects.begin(), before.gameObjects.end(), id) != before.gameObjects.end())
            continue;
        // Destroying a root destroys its children, which are then gone by their ID.
        GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id));
        const Transform* transform = go != nullptr ? go->FindTransform() : nullptr;
        if (go != nullptr && (transform == nullptr || transform->GetParent() == nullptr))
            DestroyObjectHighLevel(go, true);
    }
    if (!before.scenes)
        GetRuntimeSceneManager().UnloadAllLoadedScenes();
    UI::ReleaseDefaultCanvasMaterials();
    if (!before.builtinResources)
        GetBuiltinResources().UnloadAll();
    if (!before.builtinTextures)
        CleanupBuiltinTextures();
    for (int32_t slot = 0; slot < kGameManagerCount; ++slot)
        SetGameManager(slot, before.managers[slot]);
}

// The run's cloud services end as the Player's quit ends them: the session stops (the connect
// client gives its service handler back) and the cloud services manager the launch made is
// destroyed, which stops the handler: its worker runs the jobs still queued (a dispatch listing
// the event archive) and is joined. Left running, the worker went on past the run into the
// process's exit and met the file system and the allocators being torn down under it.
inline void EndTheRunsCloudServices()
{
    if (OrvexConnectService* session = GetOrvexConnectService())
        session->SetSessionState(OrvexConnectService::kSessionStopped);
    Object* before = GetProcessBeforeLaunch().managers[kCloudWebServicesManagerSlot];
    Object* manager = GetGameManager(kCloudWebServicesManagerSlot);
    if (manager == nullptr || manager == before)
        return;
    SetGameManager(kCloudWebServicesManagerSlot, before);
    Object::DestroyAndFree(manager);
}

// The end of a run: its cloud services (above), what the run made for the process (above), then
// the device, and with it what was made on it, then the display's context. A later test of the
// same program makes its own device, objects and managers, which must not meet the player's
// objects or settings.
inline void EndRun()
{
    Display& d = GetDisplay();
    if (d.context != nullptr)
        EAGLSetCurrentContext(d.context);
    EndTheRunsCloudServices();
    if (IsGfxDeviceCreated())
        ForgetTheRunsObjects();
    DestroyDevice();
    EAGLDestroyContext(d.context);
    d.context = nullptr;
}

// Ends the run with the test that started it (the engine itself stays started: it starts once a
// process).
class EndRunWithTheTest : public testing::EmptyTestEventListener
{
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (GetDisplay().context != nullptr)
            EndRun();
    }
};
inline void EndRunWithThisTest()
{
    static bool listening = false;
    if (!listening)
        testing::UnitTest::GetInstance()->listeners().Append(new EndRunWithTheTest);
    listening = true;
}

// A bundle folder with "Data" built from the project's content description.
class Bundle
{
public:
    Bundle()
    {
        char name[] = "/tmp/orvex-player-XXXXXX";
        m_Path = mkdtemp(name) != nullptr ? name : "";
    }
    ~Bundle()
    {
        if (!m_Path.empty())
            DeletePathRecursive(core::string(m_Path.c_str()));
    }
    const std::string& Path() const { return m_Path; }
    std::string Data() const { return m_Path + "/Data"; }

    bool Build(std::string* error)
    {
        core::string text;
        if (!ReadStringFromFile(&text, core::string(ORVEX_CONTENT_DESCRIPTION)))
        {
            *error = "cannot read the content description";
            return false;
        }
        return Build(std::string(text.c_str(), text.size()), error);
    }
    // The same from a description of the test's own.
    bool Build(const std::string& descriptionText, std::string* error)
    {
        ContentDescription description;
        return ParseContentDescription(descriptionText, description, error) && Build(description, error);
    }
    // The same from a description the test filled in (settings no description text names).
    bool Build(const ContentDescription& description, std::string* error) { return BuildPlayerData(description, Data(), error); }

private:
    std::string m_Path;
};

// The shell's quit, which the engine calls once a quit request ended its run.
inline int& QuitCalls()
{
    static int calls = 0;
    return calls;
}
inline void Quit() { ++QuitCalls(); }

// Whether Launch already ran in this process. The engine starts once a process and cannot be
// started again, so a second run in one process skips instead: HEADLESS_PLAYER_REQUIRE_RUN() at
// the top of the test. Every test run, per test or in one process, gives each test whose suite
// begins with "HeadlessPlayer" a process of its own (kRunApart, Runtime/Testing/TestMain.cpp);
// only a run with neither runner option (plain gtest, every test in this process) meets the skip.
inline bool& LaunchedInThisProcess()
{
    static bool launched = false;
    return launched;
}
// At the top of a headless-player test: skips it where it cannot run (the engine already ran in
// this process, or the machine has no working EGL).
#define HEADLESS_PLAYER_REQUIRE_RUN()                                                                                                      \
    do                                                                                                                                     \
    {                                                                                                                                      \
        if (headlessplayer::LaunchedInThisProcess())                                                                                       \
            GTEST_SKIP() << "the engine already ran in this process, and a headless run needs its start-up: run with --orvex_one_process or " \
                            "--orvex_process_per_test, which give each headless-player test a process of its own";                         \
        std::string headlessPlayerEglReason;                                                                                               \
        if (!EAGLIsAvailable(&headlessPlayerEglReason))                                                                                    \
            GTEST_SKIP() << "no working EGL on this machine: " << headlessPlayerEglReason;                                                 \
        headlessplayer::EndRunWithThisTest();                                                                                              \
    } while (false)

// The shell's device hooks a launch installs: by default the display's OpenGL ES device above; a
// benchmark that measures the engine's own frame sets the null device's before launching.
struct DeviceHooks
{
    bool (*create)() = &CreateDevice;
    void (*destroy)() = &DestroyDevice;
};
inline DeviceHooks& LaunchDeviceHooks()
{
    static DeviceHooks hooks;
    return hooks;
}

// The shell's launch up to the first frame: runtime, application, rendering API, graphics,
// first scene, focus. The keyboard is the shell's on-screen keyboard (by default none).
inline void Launch(const std::string& bundle, int width = kDisplaySize, int height = kDisplaySize,
                   const KeyboardShellServices& keyboard = KeyboardShellServices())
{
    LaunchedInThisProcess() = true;
    RememberProcessBeforeLaunch();
    GetDisplay().width = width;
    GetDisplay().height = height;
    static const char* const argv[] = { "Player", "-force-gfx-direct" };
    InstallPlayerEngineServices();
    // Video playback, which the Player's wiring adds.
    InstallVideoPlayback();
    AddScriptClassRegistration(&RegisterScriptApiClasses);
    AddScriptClassRegistration(&OrvexEngine::UI::RegisterUILibraryClasses);
    AddScriptClassRegistration(&RegisterEngineBindings);
    AddScriptClassRegistration(&RegisterContentScriptClasses);
    // The game's classes derive from the script API's and the UI library's.
    AddScriptClassRegistration(&RegisterGameScriptClasses);
    // The content's stages built on the game's classes.
    AddScriptClassRegistration(&RegisterContentGameScriptClasses);
    EngineShellServices shell;
    shell.createMainGfxDevice = LaunchDeviceHooks().create;
    shell.destroyMainGfxDevice = LaunchDeviceHooks().destroy;
    shell.quitApplication = &Quit;
    SetEngineShellServices(shell);
    PlayerServices player = GetPlayerServices();
    // The read-back is the display's: none on another device.
    player.presentHook = LaunchDeviceHooks().create == &CreateDevice ? &ReadBackBeforePresent : nullptr;
    SetPlayerServices(player);
    // The script API's screen and touch calls answer from the engine's side, as in the Player.
    ShellInputFunctions input;
    input.keyboard = keyboard;
    InstallPlatformInputServices(input);

    EngineInitRuntime(2, argv);
    EngineInitApplication(bundle.c_str());
    int apis[3] = {};
    const int count = EngineSelectRenderingAPIs(3, apis);
    EngineSetSelectedRenderingAPI(count > 0 ? apis[0] : 3);
    EngineInitGraphics(true);
    // The shell reports its view's size, which cameras size their viewports by.
    EngineUpdateScreenSize(width, height, 1);
    EngineLoadApplication();
    EngineSetApplicationFocus(true);
}

// One repaint as the shell runs it: a keyboard a script asked for shows first, then the frame.
inline void Frame()
{
    EngineShowRequestedKeyboard();
    EngineProcessInput();
    EnginePlayerLoop();
}

// A clock for SetElapsedSecondsFunction that the test steps: Frames runs frames of 1/60 s each.
inline double& SteppedSeconds()
{
    static double seconds = 1.0;
    return seconds;
}
inline double SteppedClock() { return SteppedSeconds(); }
inline void Frames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        Frame();
        SteppedSeconds() += 1.0 / 60.0;
    }
}

// One finger as the shell's view reports it: at (x, y) in display pixels from the bottom left
// (the view's points are the display's pixels, its origin the top left), in the phase
// (kTouchBegan, kTouchMoved, kTouchEnded).
inline void Touch(float x, float y, int32_t phase)
{
    static int finger = 0;
    static float previous[2] = { 0, 0 };
    const Display& d = GetDisplay();
    PlatformTouch touch;
    touch.identity = &finger;
    touch.phase = phase;
    touch.timestamp = 0;
    touch.location[0] = x;
    touch.location[1] = float(d.height) - y;
    if (phase == kTouchBegan)
    {
        previous[0] = touch.location[0];
        previous[1] = touch.location[1];
    }
    touch.previousLocation[0] = previous[0];
    touch.previousLocation[1] = previous[1];
    previous[0] = touch.location[0];
    previous[1] = touch.location[1];
    touch.viewSize[0] = float(d.width);
    touch.viewSize[1] = float(d.height);
    touch.tapCount = 1;
    const void* all[] = { &finger };
    if (phase == kTouchBegan)
        EngineSendTouchesBegan(&touch, 1, all, 1);
    else if (phase == kTouchEnded)
        EngineSendTouchesEnded(&touch, 1, all, 1);
    else
        EngineSendTouchesMoved(&touch, 1, all, 1);
}
} // namespace headlessplayer
