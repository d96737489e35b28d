// The Player's start-up wiring seen from its running frames: the Player, wired as its main()
// wires it and headless on the data folder the build made, with a finger dragged across the
// window. The touch drives the input manager's mouse (position, button 0) and the immediate-mode
// GUI's pointer events; jobs run on the job system's workers; the GLES device's creation reaches
// the device-event callbacks and a render event reaches a plug-in; the graphics options of the
// command line are read; the frame statistics time the frames from the first scene on; the
// scripts see the window's display and the system's memory warning; the deletion thread runs
// from the start-up to the quit.
#include "Classes/main/PlayerWiring.h"
#include "Classes/main/Testing/PlayerRunSupport.h"

#include "Classes/OrvexAppController.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"
#include "Runtime/PlayerLoop/InputEvents.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/SceneManager/Testing/SceneTestSupport.h"
#include "Runtime/Settings/NativePluginEvents.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/ThreadNames.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Threads/Thread.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Rendering/Camera.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

namespace playerruntests_detail
{
struct Frame
{
    long number = 0;
    bool mouseDown = false, mouseHeld = false;
    float x = 0, y = 0;
    std::vector<int32_t> guiEvents; // their kinds, in queue order
};
std::vector<Frame> s_Frames;
void (*s_ProcessInput)() = nullptr;
long s_Count = 0;
JobFence s_Fence;
std::thread::id s_JobThread;
std::vector<int32_t> s_DeviceEvents;
std::vector<int32_t> s_RenderEvents;
bool s_GraphicsJobs = false;
int s_GraphicsJobMode = -1;
bool s_FrameTimingRuns = false;
int32_t s_ScriptDisplayWidth = -1;
int s_ScriptLowMemoryCalls = 0;
int s_ScriptDisplaysUpdatedCalls = 0;
double s_FrameTimingStart = 0.0;
size_t s_DeletionThreads = 0;
// The renderers' hidden identity object as a frame saw it, and whether it was still alive once
// the shutdown had destroyed the objects.
int32_t s_IdentityID = 0;
uint32_t s_IdentityHideFlags = 0;
bool s_IdentityInAScene = true;
bool s_IdentityOutlivedTheObjects = true;
void CheckIdentityAfterObjectsDestroyed() { s_IdentityOutlivedTheObjects = s_IdentityID != 0 && Object::IDToPointer(s_IdentityID) != nullptr; }

void RecordInput()
{
    s_ProcessInput();
    ++s_Count;
    Frame frame;
    frame.number = s_Count;
    if (InputManager* input = GetInputManagerIfExists())
    {
        frame.mouseDown = input->GetKeyDown(323);
        frame.mouseHeld = input->GetKey(323);
        frame.x = input->GetPointerPositionX();
        frame.y = input->GetPointerPositionY();
    }
    const GUIEventQueue& queue = GetGUIEventQueue();
    for (int32_t i = 0; i < queue.Count(); ++i)
        frame.guiEvents.push_back(queue.Get(i).type);
    s_Frames.push_back(frame);
    if (s_Count == 2)
    {
        // Waits for the job here, right after scheduling it, and without taking it: any wait of
        // the main thread's that helps runs pending jobs itself (completing a fence, and the
        // physics step of this very frame, which runs one pending job after another until its
        // simulation is done), so only a wait with no other main-thread work between it and
        // the scheduling leaves the job to the workers. On a loaded machine a worker can take
        // seconds to get to it, so the wait is bounded only far beyond that (the test's own
        // time limit is the real bound).
        ScheduleJob(s_Fence, [](void*) { s_JobThread = std::this_thread::get_id(); }, nullptr);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(200);
        while (!IsFenceDone(s_Fence) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        CompleteJobFence(s_Fence);
    }
    if (s_Count == 3)
    {
        // The system lists thread names cut to 15 characters.
        s_DeletionThreads = CountThreadsNamed(std::string("BatchDeleteObjects").substr(0, Thread::kMaxSystemNameLength));
        if (const GameObject* identity = FindGameObjectNamed("InternalIdentityTransform"))
        {
            s_IdentityID = identity->GetInstanceID();
            s_IdentityHideFlags = identity->GetHideFlags();
            s_IdentityInAScene = identity->FindTransform() == nullptr || identity->FindTransform()->IsInSceneRootList();
        }
        if (GfxDevice* device = GetMainGfxDevice())
        {
            device->RunPluginRenderEvents(42);
            s_FrameTimingRuns = device->GetFrameStats().m_InsideTiming;
            s_FrameTimingStart = device->GetFrameStats().m_FrameStartTime;
        }
        if (const PlayerSettings* settings = FindPlayerSettings())
        {
            s_GraphicsJobs = settings->graphicsJobs;
            s_GraphicsJobMode = settings->graphicsJobMode;
        }
        // What a script sees: the main display's size, and its low-memory event on the system's
        // warning.
        if (OrvexEngine::Display* main = OrvexEngine::Display::mainDisplay.ref.Get())
            s_ScriptDisplayWidth = main->get_systemWidth();
        ScriptClass* holder = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "", "LowMemoryListener", nullptr, 16);
        ScriptMethod* onLowMemory = ScriptAddMethod(holder, "OnLowMemory", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass),
                                                    kScriptMethodStatic, [](void*, void**) {
                                                        ++s_ScriptLowMemoryCalls;
                                                        return ScriptRef<ScriptObject>();
                                                    });
        ScriptRef<ScriptDelegate> listener =
            ScriptDelegateCreate(OrvexEngine::Application::LowMemoryCallback::GetScriptClass(), nullptr, onLowMemory);
        auto* callback = static_cast<OrvexEngine::Application::LowMemoryCallback*>(listener.Get());
        OrvexEngine::Application::add_lowMemory(callback);
        GetAppController()->ApplicationDidReceiveMemoryWarning();
        OrvexEngine::Application::remove_lowMemory(callback);
        // And its displays-updated event when the set of displays changes.
        ScriptMethod* onDisplays = ScriptAddMethod(holder, "OnDisplaysUpdated", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass),
                                                   kScriptMethodStatic, [](void*, void**) {
                                                       ++s_ScriptDisplaysUpdatedCalls;
                                                       return ScriptRef<ScriptObject>();
                                                   });
        OrvexEngine::Display::displaysUpdated.ref =
            ScriptDelegateCreate(OrvexEngine::Display::GetDisplaysUpdatedDelegateClass(), nullptr, onDisplays);
        EngineDisplaysUpdated();
        OrvexEngine::Display::displaysUpdated.ref = ScriptRef<ScriptDelegate>();
    }
}

using playerrun::BuildFolder;
} // namespace playerruntests_detail

using namespace playerruntests_detail;

TEST(PlayerRun, ATouchDrivesTheMouseAndTheGUIsPointerAWorkerRunsATaskAndTheDeviceReachesThePlugins)
{
    if (!PlayerCanStartInThisProcess())
        GTEST_SKIP() << "the object model already started in this process (the engine ran, or another test made objects), and the Player's "
                        "start-up needs its own: run this test alone (as ctest does)";
    const std::string data = BuildFolder() + "/Content/Data";
    ASSERT_EQ(access((data + "/globalgamemanagers").c_str(), R_OK), 0) << "no data folder at " << data << " (the PlayerContent target makes it)";

    PlayerWiringOptions wiring;
    wiring.dataFolder = data;
    wiring.windowed = false;
    wiring.frames = 10;
    // Down at (100, 80) at frame 4, moved 20 pixels right twice, one step a frame, then lifted.
    PlayerTap drag;
    drag.x = 100;
    drag.y = 80;
    drag.frame = 4;
    drag.steps = 2;
    drag.toX = 140;
    drag.toY = 80;
    wiring.taps.push_back(drag);
    PlayerBundle bundle;
    ASSERT_TRUE(MakePlayerBundle(data, bundle));
    WirePlayer(wiring);
    s_ProcessInput = GetShellEngine().processInput;
    ASSERT_NE(s_ProcessInput, nullptr);
    GetShellEngine().processInput = &RecordInput;

    // A native plug-in and a callback registered as the plug-in interface registers them.
    NativePluginRecord plugin;
    plugin.onRenderEvent = [](int32_t id) { s_RenderEvents.push_back(id); };
    RegisterNativePlugin(plugin);
    auto onDeviceEvent = [](int32_t event) { s_DeviceEvents.push_back(event); };
    GetGlobalCallbacks().gfxDeviceEvent.Register(onDeviceEvent);
    GetGlobalCallbacks().cleanupAfterObjectsDestroyed.Register(&CheckIdentityAfterObjectsDestroyed);

    ShellMainOptions shellOptions;
    shellOptions.bundlePath = bundle.path.c_str();
    FillPlayerShellOptions(shellOptions);
    const char* const argv[] = { "Player", "-force-gfx-st", "-force-gfx-jobs", "legacy" };
    EXPECT_EQ(FinishPlayer(OrvexShellMain(4, argv, shellOptions)), 0);
    GetGlobalCallbacks().gfxDeviceEvent.Unregister(onDeviceEvent);
    GetGlobalCallbacks().cleanupAfterObjectsDestroyed.Unregister(&CheckIdentityAfterObjectsDestroyed);
    ClearNativePlugins();

    ASSERT_GE(s_Frames.size(), 9u) << "the Player ran fewer frames than the drag needs";
    const float height = 480.0f; // the headless surface's default size, 640x480 pixels
    struct Case
    {
        long frame;
        bool down, held;
        float x;
        std::vector<int32_t> events; // 0 down, 1 up, 2 move, 3 drag
    };
    // The Player hands the touch over in the frame of its moment, after that frame's input was
    // read: the input manager sees it from the next frame's input on.
    const Case cases[] = {
        { 4, false, false, 0.0f, {} },
        { 5, true, true, 100.0f, { 2, 0 } },
        { 6, false, true, 120.0f, { 3 } },
        { 7, false, true, 140.0f, { 3 } },
        { 8, false, true, 140.0f, {} },
        { 9, false, false, 140.0f, { 1, 1 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame);
        const Frame& f = s_Frames[static_cast<size_t>(c.frame - 1)];
        EXPECT_EQ(f.mouseDown, c.down);
        EXPECT_EQ(f.mouseHeld, c.held);
        EXPECT_FLOAT_EQ(f.x, c.x);
        if (c.frame >= 5)
        {
            EXPECT_FLOAT_EQ(f.y, height - 80.0f) << "the mouse's y counts from the bottom";
        }
        EXPECT_EQ(f.guiEvents, c.events);
    }

    EXPECT_NE(s_JobThread, std::thread::id()) << "the job never ran";
    EXPECT_NE(s_JobThread, std::this_thread::get_id()) << "the job ran on the main thread";
    EXPECT_EQ(s_DeletionThreads, 1u) << "destroyed objects are freed on the engine's deletion thread while it runs";
    EXPECT_EQ(CountThreadsNamed(std::string("BatchDeleteObjects").substr(0, Thread::kMaxSystemNameLength)), 0u)
        << "the quit joins the deletion thread";

    ASSERT_FALSE(s_DeviceEvents.empty());
    EXPECT_EQ(s_DeviceEvents.front(), kGfxDeviceEventInitialize);
    EXPECT_EQ(s_DeviceEvents.back(), kGfxDeviceEventShutdown);
    EXPECT_EQ(GetCurrentNativePluginRenderer(), static_cast<int32_t>(kRendererOpenGLES3x));
    EXPECT_EQ(s_RenderEvents, std::vector<int32_t>{ 42 });

    EXPECT_EQ(GetGfxThreadingOption(), kGfxThreadingOptionSingleThreaded);
    EXPECT_EQ(GetRecognisedGfxOptions(), std::vector<core::string>{ "-force-gfx-st" });
    EXPECT_TRUE(s_GraphicsJobs) << "\"-force-gfx-jobs legacy\" turns the player settings' graphics jobs on";
    EXPECT_EQ(s_GraphicsJobMode, 1) << "\"-force-gfx-jobs legacy\" sets the legacy graphics-jobs mode";
    EXPECT_TRUE(s_FrameTimingRuns) << "the frame statistics' timing starts once the application is loaded";
    EXPECT_GT(s_FrameTimingStart, 0.0) << "the timing starts at the launch clock's time, not at 0";
    EXPECT_EQ(s_ScriptDisplayWidth, 640) << "the scripts' main display is the window's display";
    EXPECT_EQ(s_ScriptLowMemoryCalls, 1) << "the system's memory warning reaches the scripts' low-memory event";
    EXPECT_EQ(s_ScriptDisplaysUpdatedCalls, 1) << "a change of the displays reaches the scripts' displays-updated event";
    EXPECT_NE(s_IdentityID, 0) << "the graphics start-up makes the renderers' identity transform, and the first scene's load keeps it";
    EXPECT_EQ(s_IdentityHideFlags, 125u);
    EXPECT_FALSE(s_IdentityInAScene) << "no scene lists it among its roots";
    EXPECT_FALSE(s_IdentityOutlivedTheObjects) << "the shutdown's destruction of all objects takes it";
}

namespace playerruntests_loss
{
// The frames as the lost device's test sees them: the cameras rendered in each, the frame the
// device was lost in, and how often the device's content holders heard of a loss.
void (*s_ShellProcessInput)() = nullptr;
long s_Frame = 0;
std::vector<int> s_CameraRenders;
int s_LossNotices = 0;
int s_RecoveryAttempts = 0;
bool s_Lost = false;
constexpr long kLostInFrame = 3;

void CountCameraRender(Camera&) { ++s_CameraRenders[static_cast<size_t>(s_Frame)]; }
void CountLossNotice() { ++s_LossNotices; }

// The context goes in frame 3; the first attempt to recover finds it still gone (that frame is
// skipped), the next one finds a new context, whose resources the device then makes anew.
bool LostIsValidState() { return !s_Lost; }
bool LostCheckContext(bool* lost)
{
    if (s_RecoveryAttempts++ == 0)
        return false;
    *lost = true;
    s_Lost = false;
    return true;
}

void LoseDeviceInFrame()
{
    s_ShellProcessInput();
    ++s_Frame;
    s_CameraRenders.resize(static_cast<size_t>(s_Frame) + 1, 0);
    if (s_Frame == kLostInFrame)
    {
        GLESShellHooks& hooks = GetGLESShellHooks();
        hooks.isValidState = &LostIsValidState;
        hooks.checkContextLost = &LostCheckContext;
        s_Lost = true;
    }
}
} // namespace playerruntests_loss

// A lost graphics device: the frame it is lost in is skipped once its recovery fails (with the
// message saying why), the next frame recovers it (the device's content holders hear of the loss
// and its resources are made anew) and the cameras render again from then on.
TEST(PlayerRun, ALostDeviceSkipsItsFrameAndTheNextFrameRecoversItAndRendersAgain)
{
    using namespace playerruntests_loss;
    if (!PlayerCanStartInThisProcess())
        GTEST_SKIP() << "the object model already started in this process (the engine ran, or another test made objects), and the Player's "
                        "start-up needs its own: run this test alone (as ctest does)";
    const std::string data = BuildFolder() + "/Content/Data";
    ASSERT_EQ(access((data + "/globalgamemanagers").c_str(), R_OK), 0) << "no data folder at " << data << " (the PlayerContent target makes it)";

    PlayerWiringOptions wiring;
    wiring.dataFolder = data;
    wiring.windowed = false;
    wiring.frames = 6;
    PlayerBundle bundle;
    ASSERT_TRUE(MakePlayerBundle(data, bundle));
    WirePlayer(wiring);
    s_ShellProcessInput = GetShellEngine().processInput;
    ASSERT_NE(s_ShellProcessInput, nullptr);
    GetShellEngine().processInput = &LoseDeviceInFrame;
    GetGlobalCallbacks().cameraWillRender.Register(&CountCameraRender);
    g_GfxDeviceLostCallbacks.Register(&CountLossNotice);
    const GLESShellHooks savedHooks = GetGLESShellHooks();

    ShellMainOptions shellOptions;
    shellOptions.bundlePath = bundle.path.c_str();
    FillPlayerShellOptions(shellOptions);
    const char* const argv[] = { "Player" };
    int status = -1;
    size_t skipped = 0;
    {
        LogCapture log;
        status = FinishPlayer(OrvexShellMain(1, argv, shellOptions));
        skipped = log.Count("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
    }
    GetGlobalCallbacks().cameraWillRender.Unregister(&CountCameraRender);
    g_GfxDeviceLostCallbacks.Unregister(&CountLossNotice);
    GetGLESShellHooks().isValidState = savedHooks.isValidState;
    GetGLESShellHooks().checkContextLost = savedHooks.checkContextLost;
    EXPECT_EQ(status, 0);

    ASSERT_GE(s_Frame, 6);
    EXPECT_GT(s_CameraRenders[kLostInFrame - 1], 0) << "the cameras render before the loss";
    EXPECT_EQ(s_CameraRenders[kLostInFrame], 0) << "the frame whose device could not be recovered renders nothing";
    EXPECT_EQ(skipped, 1u) << "the skipped frame says why, once";
    EXPECT_EQ(s_RecoveryAttempts, 2) << "one failed attempt in the lost frame, one that succeeds in the next";
    EXPECT_EQ(s_LossNotices, 1) << "the recovered device tells its content holders of the loss";
    for (long frame = kLostInFrame + 1; frame <= 6; ++frame)
        EXPECT_EQ(s_CameraRenders[static_cast<size_t>(frame)], s_CameraRenders[kLostInFrame - 1]) << "frame " << frame << " renders again";
}

namespace playerruntests_metal
{
void (*s_ShellProcessInput)() = nullptr;
long s_Frame = 0;
int s_Renderer = -1;
bool s_MainIsMetal = false;
bool s_ExecutingIsMetal = false;
int s_ThreadingMode = -1;
void RecordDevice()
{
    s_ShellProcessInput();
    if (++s_Frame != 2)
        return;
    if (GfxDevice* device = GetMainGfxDevice())
    {
        s_Renderer = static_cast<int>(device->GetRenderer());
        s_MainIsMetal = dynamic_cast<GfxDeviceMetal*>(device) != nullptr;
    }
    s_ExecutingIsMetal = dynamic_cast<GfxDeviceMetal*>(GetExecutingGfxDevice()) != nullptr;
    s_ThreadingMode = GetGfxThreadingMode();
}
// A build that lists Metal first: the shell selects it when the platform has a Metal device.
int32_t MetalFirst(int32_t* out, int32_t maxCount)
{
    const int32_t apis[] = { 16, 11 };
    int32_t count = 0;
    for (int32_t api : apis)
        if (count < maxCount)
            out[count++] = api;
    return count;
}

// Runs the Player for three frames with Metal listed first and available; the exit status.
int RunMetalPlayer(const char* threadingOption)
{
    const std::string data = playerrun::BuildFolder() + "/Content/Data";
    PlayerWiringOptions wiring;
    wiring.dataFolder = data;
    wiring.windowed = false;
    wiring.frames = 3;
    PlayerBundle bundle;
    if (!MakePlayerBundle(data, bundle))
        return -1;
    WirePlayer(wiring);
    s_ShellProcessInput = GetShellEngine().processInput;
    if (s_ShellProcessInput == nullptr)
        return -1;
    GetShellEngine().processInput = &RecordDevice;
    EngineShellServices shell = GetEngineShellServices();
    const EngineShellServices saved = shell;
    shell.graphicsAPIList = &MetalFirst;
    SetEngineShellServices(shell);
    const bool metalWasEnabled = mtl::IsMetalEnabled();
    mtl::SetMetalEnabled(true);

    ShellMainOptions shellOptions;
    shellOptions.bundlePath = bundle.path.c_str();
    FillPlayerShellOptions(shellOptions);
    const char* const argv[] = { "Player", threadingOption };
    int status = -1;
    {
        LogCapture quiet; // the content's programs are GLSL only: the Metal back end reports them
        status = FinishPlayer(OrvexShellMain(2, argv, shellOptions));
    }
    mtl::SetMetalEnabled(metalWasEnabled);
    SetEngineShellServices(saved);
    return status;
}
} // namespace playerruntests_metal

// A Player whose build lists Metal first, on a system with a Metal device, runs on the Metal back
// end: the device creation finds its creation hook and makes a Metal device. The shell asks for a
// direct device on Metal (its display surfaces are the Metal device's own records), whatever
// threading the command line asks for.
TEST(PlayerRun, SelectingMetalMakesTheMainDeviceAMetalDevice)
{
    using namespace playerruntests_metal;
    if (!PlayerCanStartInThisProcess())
        GTEST_SKIP() << "the object model already started in this process (the engine ran, or another test made objects), and the Player's "
                        "start-up needs its own: run this test alone (as ctest does)";
    ASSERT_EQ(access((playerrun::BuildFolder() + "/Content/Data/globalgamemanagers").c_str(), R_OK), 0) << "no data folder (the PlayerContent target makes it)";
    EXPECT_EQ(RunMetalPlayer("-force-gfx-mt"), 0);
    EXPECT_EQ(s_Renderer, static_cast<int>(kRendererMetal));
    EXPECT_TRUE(s_MainIsMetal) << "the main device is the Metal back end's";
    EXPECT_TRUE(s_ExecutingIsMetal) << "and it executes its own commands";
    EXPECT_EQ(s_ThreadingMode, 0) << "no client";
}
