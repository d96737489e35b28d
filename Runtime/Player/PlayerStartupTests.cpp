#include "Runtime/Player/PlayerStartup.h"

#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkSockets.h"
#include "Runtime/LegacyNetworking/Ping.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netdb.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace playerstartupTests
{
std::vector<std::string> s_Events;
bool s_BuildSettingsLoaded = true;
bool s_QuitFlagsStillSet = true;
bool s_DeviceValid = true;
bool s_DeviceRecovers = false;
bool s_StaysInvalid = false; // the device reports itself recovered and is still invalid
bool s_Stereoscopic = false;
int32_t s_ArchiveResult = 1;
std::string s_ManagersError;

void Record(const std::string& event) { s_Events.push_back(event); }
int32_t CountOf(const std::string& event)
{
    int32_t count = 0;
    for (const std::string& e : s_Events)
        count += e == event ? 1 : 0;
    return count;
}
// A class whose graphics-time set-up leaves its mark among the start-up's events.
class GraphicsSetUpProbe : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(GraphicsSetUpProbe, Object)
public:
    explicit GraphicsSetUpProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Object(label, mode) {}
    static void PostInitializeClass() { Record("classes set up for graphics"); }
};
ORVEX_DEFINE_OBJECT_CLASS(GraphicsSetUpProbe)
// Stands in the physics manager's slot: its after-load step leaves its mark with the mode.
class PhysicsAfterLoadProbe : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(PhysicsAfterLoadProbe, Object)
public:
    explicit PhysicsAfterLoadProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Object(label, mode) {}
    void AwakeAfterLoad(int32_t mode) override { Record("physics after load " + std::to_string(mode)); }
};
ORVEX_DEFINE_OBJECT_CLASS(PhysicsAfterLoadProbe)
// Handles the application's pause with an integer, where the message carries a bool.
class MessageTypeProbe : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(MessageTypeProbe, Object)
public:
    explicit MessageTypeProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Object(label, mode) {}
    static void OnPause(void*, int32_t, MessageData&) { Record("probe paused"); }
    static void InitializeClass()
    {
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kApplicationPause, &OnPause, &BuiltinTypes::Int);
    }
};
ORVEX_DEFINE_OBJECT_CLASS(MessageTypeProbe)
void RegisterPlayerStartupTestClasses()
{
    RegisterObjectClass<MessageTypeProbe>("MessageTypeProbe", 93703, ObjectClassOptions{ .initializeClass = &MessageTypeProbe::InitializeClass });
    RegisterObjectClass<GraphicsSetUpProbe>("GraphicsSetUpProbe", 93701,
                                            ObjectClassOptions{ .postInitializeClass = &GraphicsSetUpProbe::PostInitializeClass });
    RegisterObjectClass<PhysicsAfterLoadProbe>("PhysicsAfterLoadProbe", 93702);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterPlayerStartupTestClasses);

void OnPauseChanged(bool paused) { Record(paused ? "callback paused" : "callback resumed"); }

// Recording services over the whole player; the process-wide state and table come back
// as they were.
struct PlayerFixture
{
    PlayerFixture() : savedServices(GetPlayerServices())
    {
        // The start-up's class callbacks run over the registered classes, this file's probes among
        // them: the registry is filled here, whichever test of the program ran first.
        {
            LogCapture quiet;
            EnsureObjectModel();
        }
        // Saved after the object model's one-time start-up, which fills the classes' own entries
        // (the canvas's frame hooks): restoring a table saved before it would take those entries
        // from every later test of the process, and the classes never fill them again.
        savedTable = GetPlayerLoopCallbacks();
        ResetPlayerStateForTests();
        s_Events.clear();
        s_BuildSettingsLoaded = true;
        s_QuitFlagsStillSet = true;
        s_DeviceValid = true;
        s_DeviceRecovers = false;
        s_StaysInvalid = false;
        s_Stereoscopic = false;
        s_ArchiveResult = 1;
        s_ManagersError.clear();
        PlayerServices services;
        services.buildSettingsLoaded = [] { return s_BuildSettingsLoaded; };
        services.playerSettingsExists = [] { return true; };
        services.sendMessageToEveryone = [](const char* message, bool hasArgument, bool argument) {
            Record(std::string(message) + (hasArgument ? (argument ? " true" : " false") : ""));
        };
        services.savePlayerPreferences = [] { Record("save prefs"); };
        services.setAudioPaused = [](bool paused) { Record(paused ? "audio paused" : "audio playing"); };
        services.setTimePaused = [](bool paused) { Record(paused ? "time paused" : "time running"); };
        services.releaseCursor = [] { Record("release cursor"); };
        services.setQuitFlags = [] { Record("quit flags"); };
        services.quitFlagsStillSet = [] { return s_QuitFlagsStillSet; };
        services.stopForQuit = [] { Record("stop for quit"); };
        services.cleanupEngine = [] { Record("cleanup engine"); };
        services.mountDataArchive = [](const core::string&) { return s_ArchiveResult; };
        services.loadGlobalGameManagers = [](const core::string&) { return core::string(s_ManagersError.c_str()); };
        services.isValidState = [] { return s_DeviceValid; };
        services.tryRecoverDevice = [] {
            Record("recover");
            s_DeviceValid = s_DeviceRecovers && !s_StaysInvalid;
            return s_DeviceRecovers;
        };
        services.beginFrame = [] { Record("begin frame"); };
        services.endFrame = [] { Record("end frame"); };
        services.renderCameras = [](int32_t display) { Record("render cameras " + std::to_string(display)); };
        services.selectDisplay = [](int32_t display) { Record("select display " + std::to_string(display)); };
        services.presentFrame = [] { Record("present"); };
        services.presentHook = [](int32_t before) { Record(before == 1 ? "hook before" : "hook after"); };
        services.setBackBufferActive = [] { Record("back buffer"); };
        services.finishFrameGeometry = [] { Record("finish geometry"); };
        services.getSRGBWrite = [] { return true; };
        services.setSRGBWrite = [](bool enabled) { Record(enabled ? "sRGB on" : "sRGB off"); };
        services.isStereoscopic = [] { return s_Stereoscopic; };
        services.setStereoEye = [](int32_t eye) { Record("eye " + std::to_string(eye)); };
        services.drawOnScreenMarks = [] { Record("marks"); };
        SetPlayerServices(services);
        GetGlobalCallbacks().pauseStateChanged.Register(&OnPauseChanged);
    }
    ~PlayerFixture()
    {
        GetGlobalCallbacks().pauseStateChanged.Unregister(&OnPauseChanged);
        SetPlayerServices(savedServices);
        // A graphics start-up starts the job system; the tests after this one start without it.
        DestroyJobSystem();
        GetPlayerLoopCallbacks() = savedTable;
        ResetPlayerStateForTests();
        SetPresentRequested(false);
        SetFramePendingPresent(false);
    }
    PlayerLoopCallbacks savedTable;
    PlayerServices savedServices;
};

struct TempFolder
{
    TempFolder(bool withManagers)
    {
        path = std::filesystem::temp_directory_path() /
               ("orvex-player-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
        if (withManagers)
            std::ofstream(path / "globalgamemanagers") << "managers";
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
    static inline int counter = 0;
};
} // namespace playerstartupTests

using namespace playerstartupTests;

namespace playerstartupTests
{
// The engine clean-up's list holds the one entry given while the scope lasts: the object
// clean-up raises it, and the modules' entries (the GI's stop, the director's commands ...) must
// not run outside a real shutdown.
class OnlyEntryInBeforeCleanupEngine
{
public:
    explicit OnlyEntryInBeforeCleanupEngine(void (*entry)()) : m_Saved(GetGlobalCallbacks().beforeCleanupEngine)
    {
        GetGlobalCallbacks().beforeCleanupEngine = CallbackList<>();
        GetGlobalCallbacks().beforeCleanupEngine.Register(entry);
    }
    ~OnlyEntryInBeforeCleanupEngine() { GetGlobalCallbacks().beforeCleanupEngine = m_Saved; }
    OnlyEntryInBeforeCleanupEngine(const OnlyEntryInBeforeCleanupEngine&) = delete;
    OnlyEntryInBeforeCleanupEngine& operator=(const OnlyEntryInBeforeCleanupEngine&) = delete;

private:
    CallbackList<> m_Saved;
};
} // namespace playerstartupTests

TEST(PlayerStartup, EngineWithoutGraphicsReportsEachStartUpFailure)
{
    struct Case
    {
        const char* name;
        bool withManagers;
        int32_t archiveResult;
        const char* managersError;
        bool expected;
        const char* expectedText; // %s: the data folder
    };
    const Case cases[] = {
        { "no globalgamemanagers", false, 0, "", false, "No GlobalGameManagers file was found at %s, quitting player!\n" },
        { "no archive: loose files", true, 1, "", true, "Player data archive not found at `%s/data.orvex3d`, using local filesystem\n" },
        { "archive not mountable", true, 2, "", true, "Failed to install Player data archive: %s/data.orvex3d!\n" },
        { "managers fail to load", true, 0, "bad header", false, "PlayerInitEngineNoGraphics settings: bad header\n" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerFixture fixture;
        TempFolder folder(c.withManagers);
        s_ArchiveResult = c.archiveResult;
        s_ManagersError = c.managersError;
        std::string expectedText = c.expectedText;
        const size_t at = expectedText.find("%s");
        if (at != std::string::npos)
            expectedText.replace(at, 2, folder.path.string());

        ConsoleCapture console;
        EXPECT_EQ(PlayerInitEngineNoGraphics(folder.path.string().c_str(), "/app"), c.expected);
        EXPECT_NE(console.Text().find(expectedText), std::string::npos) << console.Text();
    }
}

// A GPU or driver the project cannot run on ends graphics start-up with its reason, before the
// remaining managers load.
// A handler registered with another type than its message's is reported once, as an error, and
// no message reaches it: by the handlers' resolution when it stood in the table then, otherwise
// by the graphics start-up's check, which runs once the classes' graphics-time set-up ran and
// before the built-in resources load.
TEST(PlayerStartup, AHandlerOfAnotherParameterTypeIsReportedOnceByTheResolutionOrTheGraphicsStartUp)
{
    PlayerFixture fixture;
    // What other libraries hang on graphics start-up stays out of this test.
    CallbackList<>& started = GetGlobalCallbacks().didInitializeEngineGraphics;
    const CallbackList<> savedStarted = started;
    started = CallbackList<>();
    static const std::string s_Report = "The message: OnApplicationPause in the class with type index: " +
                                        std::to_string(MessageTypeProbe::GetTypeStatic()->runtimeTypeIndex) +
                                        " uses a parameter type that is different from the message's parameter type: int != bool.";
    static LogCapture* s_Log = nullptr;
    static size_t s_ReportsBeforeResources = 0;
    PlayerServices services = GetPlayerServices();
    services.initializeShaderSystem = [] { Record("shader system"); };
    services.initializeEngineGraphics = [] {
        s_ReportsBeforeResources = s_Log->Count(s_Report);
        return true;
    };
    services.gpuSupportError = [] { return core::string(); };
    services.loadRemainingGameManagers = [] { return core::string(); };
    services.setShaderTimeValues = [] {};
    SetPlayerServices(services);
    struct Case
    {
        const char* what;
        bool resolvedBefore; // a resolution ran after the handler's registration
        size_t byResolution;
        size_t byGraphicsStartUp;
    };
    const Case cases[] = { { "registered before a resolution", true, 1, 0 }, { "registered after it", false, 0, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MessageHandler& handler = GetMessageHandler();
        handler.RegisterMessageCallback(MessageTypeProbe::GetTypeStatic(), Messages::kApplicationPause, &MessageTypeProbe::OnPause,
                                        &BuiltinTypes::Int);
        size_t byResolution = 0, byStartUp = 0;
        {
            ConsoleCapture console;
            LogCapture log;
            s_Log = &log;
            if (c.resolvedBefore)
                handler.ResolveCallbacks();
            byResolution = log.Count(s_Report);
            EXPECT_TRUE(PlayerInitEngineGraphics());
            s_Log = nullptr;
            byStartUp = log.Count(s_Report) - byResolution;
            EXPECT_EQ(s_ReportsBeforeResources, byResolution + byStartUp) << "before the built-in resources load";
        }
        CleanupEngineGraphics();
        EXPECT_EQ(byResolution, c.byResolution);
        EXPECT_EQ(byStartUp, c.byGraphicsStartUp);
        EXPECT_FALSE(handler.HasMessageCallback(MessageTypeProbe::GetTypeStatic()->runtimeTypeIndex, Messages::kApplicationPause));
    }
    started = savedStarted;
    EXPECT_EQ(CountOf("probe paused"), 0);
}

TEST(PlayerStartup, AnUnfitGPUEndsGraphicsStartUpBeforeTheRemainingManagers)
{
    struct Case
    {
        const char* reason; // empty: the GPU is fit
        bool expected;
    };
    const Case cases[] = { { "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3", false }, { "", true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reason);
        PlayerFixture fixture;
        // What other libraries hang on graphics start-up stays out of this test.
        CallbackList<>& started = GetGlobalCallbacks().didInitializeEngineGraphics;
        const CallbackList<> savedStarted = started;
        started = CallbackList<>();
        static const char* s_Reason = nullptr;
        s_Reason = c.reason;
        PlayerServices services = GetPlayerServices();
        services.initializeShaderSystem = [] { Record("shader system"); };
        services.initializeEngineGraphics = [] {
            Record("engine graphics");
            return true;
        };
        services.gpuSupportError = [] { return core::string(s_Reason); };
        services.loadRemainingGameManagers = [] {
            Record("remaining managers");
            return core::string();
        };
        services.setShaderTimeValues = [] { Record("shader time"); };
        SetPlayerServices(services);
        ConsoleCapture console;
        EXPECT_EQ(PlayerInitEngineGraphics(), c.expected);
        started = savedStarted;
        EXPECT_EQ(CountOf("remaining managers"), c.expected ? 1 : 0);
        // The shaders' time is set once the managers (the time manager among them) are loaded.
        const std::vector<std::string> tail(s_Events.end() - std::min<std::ptrdiff_t>(2, s_Events.size()), s_Events.end());
        if (c.expected)
        {
            EXPECT_EQ(tail, (std::vector<std::string>{ "remaining managers", "shader time" }));
        }
        else
        {
            EXPECT_EQ(CountOf("shader time"), 0);
        }
        ASSERT_EQ(CountOf("classes set up for graphics"), 1) << "the classes' graphics-time set-up runs once";
        EXPECT_LT(std::find(s_Events.begin(), s_Events.end(), "classes set up for graphics") - s_Events.begin(),
                  std::find(s_Events.begin(), s_Events.end(), "engine graphics") - s_Events.begin())
            << "it comes before the built-in resources";
        EXPECT_LT(std::find(s_Events.begin(), s_Events.end(), "shader system") - s_Events.begin(),
                  std::find(s_Events.begin(), s_Events.end(), "classes set up for graphics") - s_Events.begin())
            << "the shader system starts before the classes' graphics-time set-up";
        EXPECT_EQ(console.Text().find("GPU not supported") != std::string::npos, !c.expected) << console.Text();
        if (!c.expected)
        {
            EXPECT_NE(console.Text().find(std::string("PlayerInitEngineGraphics: GPU not supported; ") + c.reason + "\n"), std::string::npos);
        }
    }
}

// The persistent manager exists before the built-in files are registered with it, and both come
// before the engine's modules start.
TEST(PlayerStartup, BuiltinResourcesAreRegisteredBelowTheApplicationFolder)
{
    PlayerFixture fixture;
    PlayerServices services = GetPlayerServices();
    services.createPersistentManager = [] { Record("persistent manager"); };
    services.registerResourceFile = [](const core::string& name, const core::string& path) {
        Record(std::string(name.c_str()) + " at " + path.c_str());
    };
    services.initializeEngineModules = [] {
        Record("modules");
        return true;
    };
    SetPlayerServices(services);
    TempFolder folder(true);
    ConsoleCapture console;
    ASSERT_TRUE(PlayerInitEngineNoGraphics(folder.path.string().c_str(), "/opt/app"));
    const std::vector<std::string> head(s_Events.begin(), s_Events.begin() + std::min<std::ptrdiff_t>(4, s_Events.size()));
    EXPECT_EQ(head, (std::vector<std::string>{ "persistent manager", "library/orvex default resources at /opt/app/Data/orvex default resources",
                                               "resources/orvex_builtin_extra at Resources/orvex_builtin_extra", "modules" }));
}

// Start-up without graphics makes the global file system, then runs the static initialisers
// registered so far, once each: a deferred global exists before any engine code asks for it,
// and the file system before the start-up sets its current directory.
TEST(PlayerStartup, StartUpWithoutGraphicsRunsTheStaticInitialisers)
{
    PlayerFixture fixture;
    PlayerServices services = GetPlayerServices();
    services.createFileSystem = [] { Record("file system"); };
    SetPlayerServices(services);
    static int s_Runs = 0;
    s_Runs = 0;
    RegisterStaticInitCleanup(&s_Runs, [](void* runs) {
        ++*static_cast<int*>(runs);
        Record("static initialisers");
    }, nullptr, 0);
    InitRuntime();
    EXPECT_EQ(1, s_Runs);
    InitRuntime(); // already done: nothing runs again
    EXPECT_EQ(1, s_Runs);
    EXPECT_EQ(s_Events, (std::vector<std::string>{ "file system", "static initialisers" }));
}

TEST(PlayerStartup, InitializeEngineFillsExactlyTheCoreSlots)
{
    PlayerFixture fixture;
    GetPlayerLoopCallbacks().Clear();
    auto keep = [] {};
    GetPlayerLoopCallbacks()[kPlayerLoopSlot2] = keep; // a module's slot survives
    ASSERT_TRUE(InitializeEngine());

    const std::set<int32_t> core = { 0,  1,  7,  12, 13, 15, 16, 17, 18, 19, 20, 21, 24, 27, 29, 34, 37, 44, 49, 51, 56, 58, 63, 64,
                                     68, 69, 71, 75, 79, 80, 81, 84, 89, 90, 91, 92, 93, 94, 95, 97, 98, 99, 100, 101, 104, 105, 106, 107 };
    ASSERT_EQ(core.size(), 48u);
    int32_t filled = 0;
    for (int32_t slot = 0; slot < kPlayerLoopSlotCount; ++slot)
    {
        SCOPED_TRACE(slot);
        const bool isSet = GetPlayerLoopCallbacks()[slot] != nullptr;
        if (slot == kPlayerLoopSlot2)
            EXPECT_TRUE(isSet);
        else
            EXPECT_EQ(isSet, core.count(slot) == 1);
        filled += isSet && slot != kPlayerLoopSlot2 ? 1 : 0;
    }
    EXPECT_EQ(filled, 48);
    EXPECT_EQ(GetPlayerLoopCallbacks()[96], nullptr);
    // The two placements of the after-update delayed calls are one step; the three empty
    // placements share the empty step.
    EXPECT_EQ(GetPlayerLoopCallbacks()[58], GetPlayerLoopCallbacks()[75]);
    EXPECT_EQ(GetPlayerLoopCallbacks()[7], GetPlayerLoopCallbacks()[15]);
    EXPECT_EQ(GetPlayerLoopCallbacks()[7], GetPlayerLoopCallbacks()[34]);
}

TEST(PlayerStartup, BatchModeUpdatesCamerasInsteadOfRenderingAndPresenting)
{
    static std::vector<std::string> events;
    struct Case
    {
        bool batch;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { false, { "render", "present" } },
        { true, { "batch cameras" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.batch);
        PlayerFixture fixture;
        const PlayerLoopServices savedLoop = GetPlayerLoopServices();
        PlayerLoopServices loop;
        loop.renderFrame = [] { events.push_back("render"); };
        loop.endFrameAndPresent = [](int32_t) { events.push_back("present"); };
        loop.batchModeRender = [] { events.push_back("batch cameras"); };
        SetPlayerLoopServices(loop);
        GetPlayerLoopCallbacks().Clear();
        RegisterCorePlayerLoopCallbacks();
        const bool savedBatch = IsBatchmode();
        SetBatchmode(c.batch);
        SetIsRenderingFrame(true);
        SetPresentRequested(true);
        events.clear();
        for (int32_t slot : { 90, 91, 94 })
            GetPlayerLoopCallbacks()[slot]();
        EXPECT_EQ(events, c.expected);
        SetBatchmode(savedBatch);
        SetPlayerLoopServices(savedLoop);
    }
}

TEST(PlayerPause, StateMachineSendsCallbacksOncePerChange)
{
    struct Case
    {
        const char* name;
        bool buildSettingsLoaded;
        std::vector<std::pair<int32_t, bool>> calls; // new state, notify
        int32_t finalState;
        int32_t pausedCallbacks;
        int32_t resumedCallbacks;
    };
    const Case cases[] = {
        { "pause twice", true, { { 2, true }, { 2, true } }, 2, 1, 0 },
        { "intermediate while paused does nothing", true, { { 2, true }, { 1, true } }, 2, 1, 0 },
        { "pause and resume", true, { { 2, true }, { 0, true } }, 0, 1, 1 },
        { "intermediate sends nothing", true, { { 1, true } }, 1, 0, 0 },
        { "without notify", true, { { 2, false } }, 2, 0, 0 },
        { "no build settings yet", false, { { 2, true } }, 0, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerFixture fixture;
        s_BuildSettingsLoaded = c.buildSettingsLoaded;
        for (const auto& [state, notify] : c.calls)
            SetPlayerPause(state, notify);
        EXPECT_EQ(GetPlayerState(), c.finalState);
        EXPECT_EQ(EngineIsPaused(), c.finalState == 2);
        EXPECT_EQ(CountOf("callback paused"), c.pausedCallbacks);
        EXPECT_EQ(CountOf("callback resumed"), c.resumedCallbacks);
    }
}

// The headset hears every pause and resume, notified or not, after the pause callbacks: a pause
// keeps its window's context, a resume makes the window anew; the intermediate state it asks for
// itself tells it nothing.
TEST(PlayerPause, TheVRDeviceHearsEachPauseAndResume)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, bool>> calls; // new state, notify
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "pause and resume", { { 2, true }, { 0, true } }, { "callback paused", "vr window keeps context", "callback resumed", "vr window anew" } },
        { "without notify", { { 2, false }, { 0, false } }, { "vr window keeps context", "vr window anew" } },
        { "intermediate", { { 1, true } }, {} },
        { "pause twice", { { 2, true }, { 2, true } }, { "callback paused", "vr window keeps context" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerFixture fixture;
        PlayerServices services = GetPlayerServices();
        services.setAudioPaused = nullptr;
        services.setTimePaused = nullptr;
        services.releaseCursor = nullptr;
        services.vrRecreateWindow = [](bool keepContext) { Record(keepContext ? "vr window keeps context" : "vr window anew"); };
        SetPlayerServices(services);
        for (const auto& [state, notify] : c.calls)
            SetPlayerPause(state, notify);
        EXPECT_EQ(s_Events, c.expected);
    }
}

TEST(PlayerPause, PausingStopsTimeAudioAndCursor)
{
    PlayerFixture fixture;
    SetPlayerPause(2, true);
    EXPECT_EQ(s_Events, (std::vector<std::string>{ "audio paused", "time paused", "release cursor", "callback paused" }));
    s_Events.clear();
    SetPlayerPause(0, true);
    EXPECT_EQ(s_Events, (std::vector<std::string>{ "audio playing", "time running", "callback resumed" }));
}

TEST(PlayerPause, ApplicationPauseIsSentOnceAfterAFocusPause)
{
    struct Case
    {
        const char* name;
        bool fromFocus;
        int32_t expectedMessages;
    };
    const Case cases[] = {
        { "plain pause", false, 1 },
        { "pause already announced by the focus change", true, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerFixture fixture;
        SetPauseFromFocus(c.fromFocus);
        OrvexPause(1);
        EXPECT_EQ(CountOf("OnApplicationPause true"), c.expectedMessages);
        EXPECT_TRUE(EngineIsPaused());
        EXPECT_EQ(CountOf("save prefs"), 1);
        // The flag is spent: the resume announces itself.
        OrvexPause(0);
        EXPECT_EQ(CountOf("OnApplicationPause false"), 1);
        EXPECT_FALSE(EngineIsPaused());
    }
}

TEST(PlayerPause, OffMainThreadPauseWarnsAndProceeds)
{
    PlayerFixture fixture;
    ConsoleCapture console;
    std::thread([] { OrvexPause(1); }).join();
    EXPECT_NE(console.Text().find("Warning: Calling OrvexPause functions should be done on the main thread!"), std::string::npos);
    EXPECT_TRUE(EngineIsPaused());
}

TEST(PlayerPause, FocusIsSentOnlyWithBuildSettings)
{
    struct Case
    {
        bool buildSettingsLoaded;
        int32_t expectedMessages;
    };
    for (const Case& c : { Case{ true, 1 }, Case{ false, 0 } })
    {
        SCOPED_TRACE(c.buildSettingsLoaded);
        PlayerFixture fixture;
        s_BuildSettingsLoaded = c.buildSettingsLoaded;
        SetPlayerFocus(true);
        EXPECT_EQ(CountOf("OnApplicationFocus true"), c.expectedMessages);
        EXPECT_EQ(GetPlayerFocus(), c.buildSettingsLoaded);
    }
}

TEST(PlayerShutdown, ForcedQuitContinuesWhateverScriptsDo)
{
    struct Case
    {
        const char* name;
        bool force;
        bool scriptsKeepQuit;
        bool expected;
        int32_t expectedState;
    };
    const Case cases[] = {
        { "forced, scripts cancel", true, false, true, 2 },
        { "unforced, scripts agree", false, true, true, 2 },
        { "unforced, scripts cancel", false, false, false, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerFixture fixture;
        s_QuitFlagsStillSet = c.scriptsKeepQuit;
        EXPECT_EQ(PlayerCleanup(c.force), c.expected);
        EXPECT_EQ(CountOf("OnApplicationQuit"), 1);
        EXPECT_EQ(GetPlayerState(), c.expectedState);
        EXPECT_EQ(CountOf("cleanup engine"), c.expected ? 1 : 0);
        EXPECT_EQ(CountOf("stop for quit"), c.expected ? 1 : 0);
    }
}

TEST(PlayerRender, PresentIfRequestedFollowsTheModeAndTheRequest)
{
    struct Case
    {
        int32_t mode;
        bool requested;
        bool presents;
    };
    const Case cases[] = { { 1, false, true }, { 0, true, true }, { 0, false, false }, { 2, true, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " requested " << c.requested);
        PlayerFixture fixture;
        SetPresentRequested(c.requested);
        SetFramePendingPresent(true);
        PresentIfRequested(c.mode);
        const std::vector<std::string> expected =
            c.presents ? std::vector<std::string>{ "hook before", "present", "hook after" } : std::vector<std::string>{};
        EXPECT_EQ(s_Events, expected);
        EXPECT_FALSE(IsPresentRequested());
        EXPECT_EQ(IsFramePendingPresent(), !c.presents);
    }
}

TEST(PlayerRender, LostDeviceSkipsTheFrameUntilItRecovers)
{
    struct Case
    {
        const char* name;
        bool valid;
        bool recovers;
        bool stereoscopic;
        std::vector<std::string> expected;
        bool logged;
        bool staysInvalid = false;
    };
    // The display is selected before it renders and display 0 again after the frame; the
    // overlays draw without sRGB write (then it is restored), once for each eye of stereoscopic
    // output; the frame's geometry ends before the back buffer is made active again to present.
    const std::vector<std::string> frame = { "back buffer", "begin frame", "select display 0", "render cameras 0", "sRGB off", "marks",
        "sRGB on", "finish geometry", "back buffer", "end frame", "present", "select display 0" };
    std::vector<std::string> recovered = frame;
    recovered.insert(recovered.begin(), "recover");
    const Case cases[] = {
        { "valid", true, false, false, frame, false },
        { "lost, recovers", false, true, false, recovered, false },
        { "lost", false, false, false, { "recover" }, true },
        // Recovered by its own account, still invalid: one attempt, then the frame is skipped.
        { "recovered but still invalid", false, true, false, { "recover" }, true, true },
        { "stereoscopic", true, false, true,
          { "back buffer", "begin frame", "select display 0", "render cameras 0", "sRGB off", "marks", "sRGB on", "eye 1", "sRGB off",
            "marks", "sRGB on", "eye 0", "finish geometry", "back buffer", "end frame", "present", "select display 0" },
          false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerFixture fixture;
        s_DeviceValid = c.valid;
        s_DeviceRecovers = c.recovers;
        s_StaysInvalid = c.staysInvalid;
        s_Stereoscopic = c.stereoscopic;
        LogCapture log;
        PlayerRenderFrame(true);
        EXPECT_EQ(s_Events, c.expected);
        EXPECT_EQ(log.Contains("Skipped rendering frame because GfxDevice is in invalid state (device lost)"), c.logged);
        EXPECT_EQ(IsFramePendingPresent(), false);
    }
}

TEST(PlayerShutdown, CleanupDestroysRootsInTwoPassesAndCollectsTheSceneObjects)
{
    PlayerFixture fixture;
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    struct Case
    {
        const char* name;
        uint32_t hideFlags;
        bool childOfFirst;
        bool collected; // by CollectSceneGameObjectIDs
        bool destroyed; // by CleanupAllObjects
    };
    const Case cases[] = {
        { "root", 0, false, true, true },
        { "child of root", 0, true, true, true },
        // Hidden with flag 4: skipped by the first pass, destroyed by the second as a root.
        { "hidden root", 4, false, false, true },
    };
    std::vector<int32_t> ids;
    for (const Case& c : cases)
    {
        GameObject* go = CreateGameObject(c.name, "Transform", nullptr);
        go->SetHideFlags(c.hideFlags);
        if (c.childOfFirst)
            go->FindTransform()->SetParent(dynamic_pptr_cast<GameObject>(Object::IDToPointer(ids[0]))->FindTransform());
        ids.push_back(go->GetInstanceID());
    }
    std::vector<int32_t> collected;
    CollectSceneGameObjectIDs(collected);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(std::count(collected.begin(), collected.end(), ids[i]) == 1, cases[i].collected);
    }
    // The behaviours' tear-down comes after both passes and before anything else is deleted.
    static std::vector<int32_t>* s_Ids = nullptr;
    static int32_t s_AliveAtTearDown = -1;
    s_Ids = &ids;
    PlayerServices services = GetPlayerServices();
    services.tearDownScriptBehaviours = [] {
        s_AliveAtTearDown = 0;
        for (int32_t id : *s_Ids)
            s_AliveAtTearDown += Object::IDToPointer(id) != nullptr;
        Record("tear down behaviours");
    };
    SetPlayerServices(services);
    {
        OnlyEntryInBeforeCleanupEngine only([] {});
        CleanupAllObjects();
    }
    for (size_t i = 0; i < ids.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(Object::IDToPointer(ids[i]) == nullptr, cases[i].destroyed);
    }
    EXPECT_EQ(CountOf("tear down behaviours"), 1);
    EXPECT_EQ(s_AliveAtTearDown, 0) << "after the two passes";
}

// Before the first object goes the engine clean-up's list (beforeCleanupEngine) runs, once; the
// caches that hold objects by pointer let go while every asset still exists, after the scene
// objects went; a manager is unloaded from the persistent manager (its file still holds it), not
// destroyed there, before it is deleted.
TEST(PlayerStartup, TheObjectCleanUpDropsTheCachesFirstAndUnloadsTheManagers)
{
    PlayerFixture fixture;
    RecordingPersistentManager persistent;
    ScopedPersistentManager scope(&persistent);
    static int32_t s_Root = 0;
    static int32_t s_Asset = 0;
    s_Root = CreateGameObject("root", "Transform", nullptr)->GetInstanceID();
    s_Asset = Object::Produce<PhysicsAfterLoadProbe>()->GetInstanceID();
    Object* manager = Object::Produce<PhysicsAfterLoadProbe>();
    manager->SetPersistent(true);
    const int32_t managerID = manager->GetInstanceID();
    constexpr int32_t kSlot = 5;
    Object* const saved = GetGameManager(kSlot);
    SetGameManager(kSlot, manager);

    auto alive = [](const char* what) {
        Record(std::string(what) + (Object::IDToPointer(s_Root) != nullptr ? " root" : "") +
               (Object::IDToPointer(s_Asset) != nullptr ? " asset" : ""));
    };
    static void (*s_Alive)(const char*) = nullptr;
    s_Alive = alive;
    PlayerServices services = GetPlayerServices();
    services.releaseTextCaches = [] { s_Alive("text caches"); };
    services.clearTempRenderTextures = [] { s_Alive("temporary render textures"); };
    services.clearPendingShaders = [] { s_Alive("pending shaders"); };
    SetPlayerServices(services);
    {
        OnlyEntryInBeforeCleanupEngine only([] { s_Alive("engine clean-up list"); });
        CleanupAllObjects();
    }
    SetGameManager(kSlot, saved);

    EXPECT_EQ(s_Events, (std::vector<std::string>{ "engine clean-up list root asset", "text caches asset", "temporary render textures asset",
                                                   "pending shaders asset" }));
    EXPECT_EQ(Object::IDToPointer(managerID), nullptr);
    EXPECT_EQ(GetGameManager(kSlot), nullptr);
    std::vector<std::pair<int32_t, bool>> told;
    for (const auto& entry : persistent.goingAway)
        if (entry.first == managerID)
            told.push_back(entry);
    EXPECT_EQ(told, (std::vector<std::pair<int32_t, bool>>{ { managerID, false } })) << "unloaded, not destroyed";
}

// After a scene replaced the loaded ones, in this order: the free temporary render textures go
// first, then the device's cached state and the heaps' unused pages, the script runtime collects,
// the renderers are brought up to date, the physics manager runs its after-load step (mode 0),
// the level change's delayed calls run and the quality level in force is applied again last.
TEST(PlayerStartup, AfterASceneLoadTheStepsRunInTheirOrderEndingWithTheQualityLevel)
{
    PlayerFixture fixture;
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    PlayerServices services = GetPlayerServices();
    services.invalidateDeviceState = [] { Record("invalidate device state"); };
    services.releasePooledMemory = [] { Record("release pooled memory"); };
    services.collectScriptGarbage = [] { Record("collect garbage"); };
    services.collectTempRenderTextures = [] { Record("collect temporary render textures"); };
    services.updateRenderers = [] { Record("update renderers"); };
    services.reapplyQualityLevel = [] { Record("apply quality level"); };
    SetPlayerServices(services);
    Object* physics = Object::Produce(PhysicsAfterLoadProbe::GetTypeStatic());
    ASSERT_NE(physics, nullptr);
    Object* savedPhysics = GetGameManager(kPhysicsManagerSlot);
    SetGameManager(kPhysicsManagerSlot, physics);
    PlayerAfterSceneLoad();
    SetGameManager(kPhysicsManagerSlot, savedPhysics);
    Object::DestroyAndFree(physics);
    EXPECT_EQ(s_Events, (std::vector<std::string>{ "collect temporary render textures", "invalidate device state", "release pooled memory",
                                                   "collect garbage", "update renderers", "physics after load 0", "apply quality level" }));
}

// The debugger variable is read once, by the start-up without graphics, whatever the environment
// says later.
TEST(PlayerStartup, TheAttachDebuggerVariableIsReadOnceAtStartUp)
{
    struct Case
    {
        const char* name;
        bool setAtStartUp;
        bool expected;
    };
    const Case cases[] = { { "set", true, true }, { "not set", false, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerFixture fixture;
        if (c.setAtStartUp)
            setenv("ORVEX_GIVE_CHANCE_TO_ATTACH_DEBUGGER", "1", 1);
        else
            unsetenv("ORVEX_GIVE_CHANCE_TO_ATTACH_DEBUGGER");
        TempFolder folder(false);
        ConsoleCapture console;
        EXPECT_FALSE(PlayerInitEngineNoGraphics(folder.path.string().c_str(), "/app"));
        if (c.setAtStartUp)
            unsetenv("ORVEX_GIVE_CHANCE_TO_ATTACH_DEBUGGER");
        else
            setenv("ORVEX_GIVE_CHANCE_TO_ATTACH_DEBUGGER", "1", 1);
        EXPECT_EQ(CheckAttachDebuggerVariable(), c.expected);
        unsetenv("ORVEX_GIVE_CHANCE_TO_ATTACH_DEBUGGER");
    }
}

namespace playerstartupTests
{
// A host that never answers: the receive waits until the test lets it go (a bounded wait, as the
// socket's own time-out would end it), then fails as a time-out does.
struct SilentHost
{
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    bool receiving = false;
};
SilentHost* s_Silent = nullptr;

const NetworkSocketTable kSilentSockets = {
    [](const char* host, const addrinfo* hints, addrinfo** result) {
        addrinfo numeric = *hints;
        numeric.ai_flags |= AI_NUMERICHOST;
        return getaddrinfo(host, nullptr, &numeric, result);
    },
    [](addrinfo* result) { freeaddrinfo(result); },
    [](int, int, int) { return 7; },
    [](int, int, int, const void*, socklen_t) { return 0; },
    [](int, const sockaddr*, socklen_t) { return 0; },
    [](int, const void*, size_t length, int) { return ssize_t(length); },
    [](int, void*, size_t, int) -> ssize_t {
        std::unique_lock<std::mutex> guard(s_Silent->lock);
        s_Silent->receiving = true;
        s_Silent->changed.notify_all();
        s_Silent->changed.wait_for(guard, std::chrono::seconds(2), [] { return s_Silent->released; });
        errno = EAGAIN;
        return -1;
    },
    [](int) { return 0; },
    nullptr,
    nullptr,
};

std::string ThreadName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}
} // namespace playerstartupTests

TEST(PlayerStartup, GraphicsStartUpStartsTheJobSystemThatPingsAndShutdownStopsIt)
{
    PlayerFixture fixture;
    CallbackList<>& started = GetGlobalCallbacks().didInitializeEngineGraphics;
    const CallbackList<> savedStarted = started;
    started = CallbackList<>();
    PlayerServices services = GetPlayerServices();
    services.initializeEngineGraphics = [] { return true; };
    SetPlayerServices(services);
    ConsoleCapture console;
    ASSERT_TRUE(PlayerInitEngineGraphics());
    started = savedStarted;

    // A job scheduled after the graphics start-up runs on one of the job system's workers.
    struct Ran
    {
        std::thread::id thread;
        std::string name;
    } ran;
    JobFence fence;
    ScheduleJob(
        fence,
        [](void* data) {
            static_cast<Ran*>(data)->thread = std::this_thread::get_id();
            static_cast<Ran*>(data)->name = ThreadName();
        },
        &ran);
    // Waits without taking the job: a thread that completes a fence runs jobs itself.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!IsFenceDone(fence) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(IsFenceDone(fence));
    CompleteJobFence(fence);
    EXPECT_GT(GetJobWorkerCount(), 0);
    EXPECT_NE(ran.thread, std::this_thread::get_id());
    EXPECT_EQ(ran.name, "Worker Thread");

    // A ping to a host that never answers leaves StartPing at once: the wait is the worker's.
    {
        SilentHost silent;
        s_Silent = &silent;
        SetNetworkSocketTable(&kSilentSockets);
        NetworkManager manager(kMemDefault);
        PingRecord* record = new PingRecord("192.0.2.1");
        manager.StartPing(record);
        EXPECT_FALSE(record->IsDone()) << "the ping ran to its end inside StartPing";
        {
            std::unique_lock<std::mutex> guard(silent.lock);
            EXPECT_TRUE(silent.changed.wait_for(guard, std::chrono::seconds(10), [&] { return silent.receiving; }));
            silent.released = true;
            silent.changed.notify_all();
        }
        manager.CompletePing();
        EXPECT_TRUE(record->IsDone());
        EXPECT_EQ(record->GetTime(), -1);
        manager.CleanupBeforeDestroy();
        record->Release();
        SetNetworkSocketTable(nullptr);
        s_Silent = nullptr;
    }

    ASSERT_TRUE(PlayerCleanup(true));
    EXPECT_FALSE(HasJobQueue()) << "the shutdown stops the job system";
}

// The script runtime stops while the job system still runs; the job system stops after it.
TEST(PlayerStartup, TheScriptRuntimeStopsBeforeTheJobSystem)
{
    PlayerFixture fixture;
    static bool s_JobsRunningAtScriptStop = false;
    s_JobsRunningAtScriptStop = false;
    PlayerServices services = GetPlayerServices();
    services.shutdownScriptRuntime = [] { s_JobsRunningAtScriptStop = HasJobQueue(); };
    SetPlayerServices(services);
    CreateJobSystem();
    ASSERT_TRUE(PlayerCleanup(true));
    EXPECT_TRUE(s_JobsRunningAtScriptStop);
    EXPECT_FALSE(HasJobQueue());
}

namespace playerstartupTests
{
void OnBeforeShutdown() { Record("before shutdown list"); }
} // namespace playerstartupTests

// A confirmed quit runs the shutdown's steps in their order, each seen where it lands: the
// before-shutdown list, the loads' end, the preferences, the engine's clean-up (its own list runs
// inside it, at the head of the objects' clean-up), the script runtime, then, with the job system stopped, the input's reset and the
// persistent manager.
TEST(PlayerShutdown, TheStepsRunInTheirOrderFromTheBeforeShutdownListToThePersistentManager)
{
    PlayerFixture fixture;
    PlayerServices services = GetPlayerServices();
    services.destroyAsyncLoadQueue = [] { Record("end the loads"); };
    services.shutdownScriptRuntime = [] { Record(HasJobQueue() ? "script runtime, jobs running" : "script runtime, no jobs"); };
    services.resetInputOnShutdown = [] { Record(HasJobQueue() ? "reset input, jobs running" : "reset input, no jobs"); };
    services.destroyPersistentManager = [] { Record("persistent manager"); };
    SetPlayerServices(services);
    GetGlobalCallbacks().willQuit.Register(&OnBeforeShutdown);
    CreateJobSystem();
    const bool cleaned = PlayerCleanup(true);
    GetGlobalCallbacks().willQuit.Unregister(&OnBeforeShutdown);
    ASSERT_TRUE(cleaned);
    const std::vector<std::string> expected = { "quit flags",
                                                "OnApplicationQuit",
                                                "stop for quit",
                                                "before shutdown list",
                                                "end the loads",
                                                "save prefs",
                                                "cleanup engine",
                                                "script runtime, jobs running",
                                                "reset input, no jobs",
                                                "persistent manager" };
    EXPECT_EQ(s_Events, expected);
}

namespace playerstartupTests
{
std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace playerstartupTests

// The runtime's last clean-up lets the log output go after its other steps: the line the file
// system's end prints still reaches the standard output, and so does the text another writer left
// waiting in the stream's buffer; console text after the clean-up is dropped, while the program's
// own line after it (the Player's summary) still reaches the standard output. Each stream goes to
// a file of its own, read back before anything else flushes them.
TEST(PlayerShutdownDeathTest, TheRuntimeCleanUpReleasesTheLogOutputAfterItsOtherSteps)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PlayerFixture fixture;
            PlayerServices services = GetPlayerServices();
            services.destroyFileSystem = [] {
                PrintToConsole("the file system goes\n");
                std::printf("(waiting in the buffer)");
            };
            SetPlayerServices(services);
            const std::filesystem::path base = std::filesystem::temp_directory_path() / ("orvex-log-output-" + std::to_string(getpid()));
            const std::filesystem::path outPath = base.string() + ".out";
            const std::filesystem::path errPath = base.string() + ".err";
            const int reportTo = dup(2);
            std::fflush(stdout);
            dup2(open(outPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600), 1);
            dup2(open(errPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600), 2);
            InitRuntime();
            CleanupRuntime();
            PrintToConsole("after the clean-up\n");
            std::printf("the program's own line\n");
            std::fflush(stdout);
            const std::string out = ReadWholeFile(outPath);
            const std::string err = ReadWholeFile(errPath);
            std::filesystem::remove(outPath);
            std::filesystem::remove(errPath);
            const bool ok = out == "the file system goes\n(waiting in the buffer)the program's own line\n" && err.empty();
            dprintf(reportTo, "standard output [%s], standard error [%s]\n", out.c_str(), err.c_str());
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
