// Application's folder calls, resolved by name and answered as managed strings.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Assets/DataFolders.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/Testing/LogCapture.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace bindingstest;

namespace applicationbindingstests
{
// The platform queries are plain function pointers and cannot capture a test's locals, so the test
// puts its paths here and Bundle and Documents hand them out. A returned pointer is good until the
// string is next assigned.
std::string s_Bundle;
std::string s_Documents;
const char* Bundle() { return s_Bundle.c_str(); }
const char* Documents() { return s_Documents.c_str(); }
} // namespace applicationbindingstests

using namespace applicationbindingstests;

TEST(ApplicationBindings, FolderPathsComeFromThePlatformsFolders)
{
    BindingsScope host;
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X's in place.
    // The root is copied from it only afterwards.
    char name[] = "/tmp/orvex-application-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(name));
    const std::string root = name;
    PlatformFolderQueries queries;
    queries.bundlePath = &Bundle;
    queries.documentsFolder = &Documents;
    SetPlatformFolderQueries(queries);

    auto dataPath = Resolve<ScriptString*()>("OrvexEngine.Application::get_dataPath()");
    auto streamingAssetsPath = Resolve<ScriptString*()>("OrvexEngine.Application::get_streamingAssetsPath()");
    auto persistentDataPath = Resolve<ScriptString*()>("OrvexEngine.Application::get_persistentDataPath()");
    struct Case
    {
        std::string bundle;
        std::string documents;
        std::string data;
        std::string streaming;
        std::string persistent;
    };
    // The first bundle path has a non-ASCII letter, which must survive the trip into a managed
    // string and back. The second ends in a slash, which must not be doubled: "/opt/game/" gives
    // "/opt/game/Data".
    const Case kCases[] = {
        { "/opt/Pokér.app", root + "/Documents", "/opt/Pokér.app/Data", "/opt/Pokér.app/Data/Raw", root + "/Documents" },
        { "/opt/game/", "", "/opt/game/Data", "/opt/game/Data/Raw", "" }, // no documents folder: empty
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.bundle);
        // Set before the three calls of each pass. The second pass expects different answers from
        // the same functions, so a path remembered from the first would fail here.
        s_Bundle = c.bundle;
        s_Documents = c.documents;
        EXPECT_EQ(c.data, AdoptString(dataPath()));
        EXPECT_EQ(c.streaming, AdoptString(streamingAssetsPath()));
        EXPECT_EQ(c.persistent, AdoptString(persistentDataPath()));
    }
    // The test creates only the root, so the Documents folder below it can come only from the
    // persistentDataPath call in the first case.
    EXPECT_TRUE(IsDirectoryCreated(core::string((root + "/Documents").c_str()))) << "made on first use";
    // Puts default queries back so that later tests do not read this test's strings.
    SetPlatformFolderQueries(PlatformFolderQueries());
    DeletePathRecursive(core::string(root.c_str()));
}

TEST(ApplicationBindings, ThisPlatformsFixedAnswersAndTheQuitRequest)
{
    BindingsScope host;
    auto platform = Resolve<int32_t()>("OrvexEngine.Application::get_platform()");
    auto isEditor = Resolve<int32_t()>("OrvexEngine.Application::get_isEditor()");
    auto family = Resolve<int32_t()>("OrvexEngine.SystemInfo::get_operatingSystemFamily()");
    // Asked twice to show that the answers do not change between calls.
    for (int call = 0; call < 2; ++call)
    {
        EXPECT_EQ(8, platform());
        EXPECT_EQ(0, isEditor());
        EXPECT_EQ(0, family());
    }
    auto quit = Resolve<void()>("OrvexEngine.Application::Quit()");
    quit(); // no input manager yet: nothing to tell
    InputManager input(kMemDefault);
    // The manager is a local object lent to the global slot. The slot has to be emptied before the
    // test ends, or it would point at a destroyed object.
    SetGameManager(kInputManagerSlot, &input);
    quit();
    EXPECT_TRUE(input.GetTerminateRequested());
    EXPECT_TRUE(input.GetQuitRequested());
    SetGameManager(kInputManagerSlot, nullptr);
}

namespace applicationbindingstests
{
GfxDevice* FakeClient(RendererKind, uint32_t)
{
    static char s_Device;
    return reinterpret_cast<GfxDevice*>(&s_Device); // never used: only the mode is read
}
} // namespace applicationbindingstests

TEST(ApplicationBindings, GraphicsAreMultiThreadedOnlyWithTheRenderThread)
{
    BindingsScope host;
    auto multiThreaded = Resolve<int32_t()>("OrvexEngine.SystemInfo::get_graphicsMultiThreaded()");
    GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
    // A copy, since services is a reference to the live table; assigning it back at the end undoes
    // the fake device function.
    const GfxDeviceSetupServices saved = services;
    services.createClientDevice = &FakeClient;
    const int savedMode = GetGfxThreadingMode();
    SetGfxThreadingMode(0);
    EXPECT_EQ(0, multiThreaded()) << "the direct device";
    struct Case
    {
        const char* device;
        uint32_t flags;
        int32_t expected;
    };
    const Case cases[] = { { "client with its render thread", kGfxCreateThreaded, 1 }, { "client on the main thread", 0, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.device);
        ConsoleCapture quiet;
        // The fake returns a non-null address, so creation counts as successful. What is under
        // test is the threading mode this call leaves behind, which the next line reads through
        // the binding.
        ASSERT_NE(nullptr, CreateGfxDevice(kRendererNone, c.flags));
        EXPECT_EQ(c.expected, multiThreaded());
    }
    services = saved;
    SetGfxThreadingMode(savedMode);
}

namespace applicationbindingstests
{
// The thread id is recorded so that a test can tell on which thread the callback ran.
struct Forwarded
{
    std::string message;
    int32_t type;
    std::thread::id thread;
};
// Guards the records, since the callback also runs on worker threads.
std::mutex s_ForwardedLock;
std::vector<Forwarded> s_Forwarded;
// When set, the stand-in callback logs a message of its own each time it is called, as a
// script's on-screen console that reports what it received would; bounded so that a
// forwarder without its guard fails the test instead of overflowing the stack.
bool s_CallbackLogs = false;
int s_CallbackDepth = 0;
// When set, the stand-in callback raises an exception each time it is called, as a faulty
// on-screen console would.
bool s_CallbackThrows = false;

// Stands in for the script side's Application.CallLogCallback(string, string, LogType, bool).
struct LogCallbackScope
{
    // The method belongs to the shared class table, so its invoker and parameter list are saved
    // here and put back by the destructor.
    ScriptMethod* method;
    ScriptInvoker saved;
    std::vector<ScriptType> savedParams;
    LogCallbackScope() : method(GetEngineScriptClassTable().Application_CallLogCallback)
    {
        saved = method->invoker;
        savedParams = method->params;
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        // Matches what the forwarder passes, in order: two strings, the log type as an int32 and a
        // bool.
        method->params = { ScriptTypeOf(c.string), ScriptTypeOf(c.string), ScriptTypeOf(c.int32), ScriptTypeOf(c.boolean) };
        // A string argument arrives as the object pointer itself, while the int32 arrives as a
        // pointer to its value, hence the different treatment of args[0] and args[2].
        method->invoker = [](void*, void** args) {
            {
                // The lock covers only the record. It must be released before the LogString below,
                // because a nested call of this callback would lock the same non-recursive mutex
                // again on the same thread.
                std::lock_guard<std::mutex> lock(s_ForwardedLock);
                s_Forwarded.push_back({ ScriptStringToUtf8(static_cast<ScriptString*>(args[0])), *static_cast<int32_t*>(args[2]), std::this_thread::get_id() });
            }
            // If nothing stopped re-entry, depths 0 to 3 would each log again and the fifth call
            // would stop, leaving five records where the test expects one.
            if (s_CallbackLogs && s_CallbackDepth < 4)
            {
                ++s_CallbackDepth;
                LogString("logged by the callback");
                --s_CallbackDepth;
            }
            // Raised after the message is recorded, so a test can still see what the failing
            // callback received.
            if (s_CallbackThrows)
                ScriptRaise(ScriptExceptionFromName(ScriptGetCorlib(), "System", "InvalidOperationException", "the console failed"));
            return ScriptRef<ScriptObject>();
        };
        s_Forwarded.clear();
        s_CallbackLogs = false;
        s_CallbackDepth = 0;
        s_CallbackThrows = false;
    }
    ~LogCallbackScope()
    {
        s_CallbackLogs = false;
        s_CallbackThrows = false;
        method->invoker = saved;
        method->params = savedParams;
    }
};

} // namespace applicationbindingstests

TEST(ApplicationBindings, LogMessagesReachTheScriptCallbackOnlyFromThreadsTheRuntimeKnows)
{
    BindingsScope host;
    // Declared after the host, so it is destroyed first and restores the method while the host is
    // still there.
    LogCallbackScope callback;
    auto defined = Resolve<void(int32_t)>("OrvexEngine.Application::SetLogCallbackDefined(System.Boolean)");
    // Other listeners may be registered already, so the test compares with this count and not with
    // zero.
    const uint32_t before = GetGlobalCallbacks().logMessageReceived.GetCount();
    defined(1);
    defined(1);
    EXPECT_EQ(before + 1, GetGlobalCallbacks().logMessageReceived.GetCount()) << "defining twice registers one forwarder";

    std::thread attached([] {
        AttachCurrentThreadToScriptRuntime(ScriptDomainGet());
        LogCapture quiet;
        LogString("from the attached worker");
    });
    // Joined before the next thread starts, so the first record is complete and the order is
    // fixed.
    attached.join();
    std::thread stranger([] {
        LogCapture quiet;
        LogString("from a thread the runtime does not know");
    });
    stranger.join();
    {
        std::lock_guard<std::mutex> lock(s_ForwardedLock);
        // Two threads logged but one record is expected: the thread that did not attach must be
        // left out.
        ASSERT_EQ(1u, s_Forwarded.size());
        EXPECT_EQ("from the attached worker", s_Forwarded[0].message);
        EXPECT_EQ(kLogTypeLog, s_Forwarded[0].type);
        EXPECT_NE(std::this_thread::get_id(), s_Forwarded[0].thread) << "the callback runs on the thread that logged";
    }

    defined(0);
    EXPECT_EQ(before, GetGlobalCallbacks().logMessageReceived.GetCount());
    {
        LogCapture quiet;
        LogString("after the callback went");
    }
    std::lock_guard<std::mutex> lock(s_ForwardedLock);
    EXPECT_EQ(1u, s_Forwarded.size());
}

TEST(ApplicationBindings, AMessageTheScriptCallbackLogsIsNotForwardedBackToIt)
{
    BindingsScope host;
    LogCallbackScope callback;
    auto defined = Resolve<void(int32_t)>("OrvexEngine.Application::SetLogCallbackDefined(System.Boolean)");
    defined(1);
    s_CallbackLogs = true;
    {
        LogCapture log;
        LogString("the outer message");
        EXPECT_TRUE(log.Contains("the outer message"));
        EXPECT_FALSE(log.Contains("logged by the callback")) << "a message logged while logging is dropped";
    }
    // Unregistered before the assertions, because a failing ASSERT leaves the test at once and
    // would leave the forwarder in the global list.
    defined(0);
    std::lock_guard<std::mutex> lock(s_ForwardedLock);
    ASSERT_EQ(1u, s_Forwarded.size()) << "the callback was called again for its own message";
    EXPECT_EQ("the outer message", s_Forwarded[0].message);
    EXPECT_EQ(std::this_thread::get_id(), s_Forwarded[0].thread);
}

TEST(ApplicationBindings, AnExceptionTheScriptCallbackThrowsIsLoggedOnceAndGoesNoFurther)
{
    BindingsScope host;
    LogCallbackScope callback;
    auto defined = Resolve<void(int32_t)>("OrvexEngine.Application::SetLogCallbackDefined(System.Boolean)");
    defined(1);
    s_CallbackThrows = true;
    {
        LogCapture log;
        // The exception stays with the forwarder: LogString returns here as for any message.
        LogString("the outer message");
        EXPECT_EQ(1u, log.Count("the outer message"));
        ASSERT_EQ(1u, log.Count("the console failed")) << "the callback's exception is logged once";
        for (const CapturedLog& entry : log.Entries())
        {
            if (entry.message.find("the console failed") != std::string::npos)
            {
                EXPECT_EQ(kLogTypeException, entry.type) << entry.message;
            }
        }
        EXPECT_EQ("the outer message", log.Entries().front().message) << "the exception follows the message it failed on";
    }
    defined(0);
    std::lock_guard<std::mutex> lock(s_ForwardedLock);
    // Only the first record is pinned down; the test allows more after it. The number of times the
    // exception is logged is checked through the capture above.
    ASSERT_LE(1u, s_Forwarded.size());
    EXPECT_EQ("the outer message", s_Forwarded[0].message);
}
