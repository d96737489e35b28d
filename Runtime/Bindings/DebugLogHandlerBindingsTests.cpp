// Script log lines and fatal script exceptions through their internal calls.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Bindings/UnhandledScriptException.h"

#include <csignal>
#include <sys/wait.h>
#include <thread>

using namespace bindingstest;

namespace debugloghandlerbindingstests
{
typedef void LogCall(int32_t, ScriptString*, ScriptObject*);
}
using namespace debugloghandlerbindingstests;

TEST(DebugLogHandlerBindings, LogTypesPickTheirModesAndTheContextGivesTheInstanceID)
{
    BindingsScope host;
    GameObject* go = host.Make("Context");
    auto log = Resolve<LogCall>("OrvexEngine.DebugLogHandler::Internal_Log(OrvexEngine.LogType,System.String,OrvexEngine.Object)");
    struct Case { int32_t type; uint32_t mode; };
    // Each mode is the type's own bit joined with 0x4000: type 0 gives 0x100 | 0x4000 = 0x4100,
    // type 4 gives 0x20000 | 0x4000 = 0x24000. Types 7 and -1 reach the default branch, whose
    // 0x204000 equals type 1's 0x200000 | 0x4000.
    const Case cases[] = {
        { 0, 0x4100 }, { 1, 0x204000 }, { 2, 0x4200 }, { 3, 0x4400 }, { 4, 0x24000 },
        { 7, 0x204000 }, { -1, 0x204000 }, // any other type is an assert
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // A fresh capture for each case, so that the single entry expected below belongs to this
        // type.
        LogCapture capture;
        log(c.type, ScriptStringNew("line").Get(), Managed(go));
        ASSERT_EQ(1u, capture.Entries().size());
        EXPECT_EQ(c.mode, capture.Entries()[0].mode);
        EXPECT_EQ("line", capture.Entries()[0].message);
        EXPECT_EQ(go->GetInstanceID(), capture.Entries()[0].instanceID);
    }
    LogCapture capture;
    // The null context gives instance ID 0 even here on the main thread.
    log(3, nullptr, nullptr); // a null message is an empty line
    ASSERT_EQ(1u, capture.Entries().size());
    EXPECT_EQ("", capture.Entries()[0].message);
    EXPECT_EQ(0, capture.Entries()[0].instanceID);
}

TEST(DebugLogHandlerBindings, AWorkerThreadLogsWithoutTheContext)
{
    BindingsScope host;
    GameObject* go = host.Make("Context");
    auto log = Resolve<LogCall>("OrvexEngine.DebugLogHandler::Internal_Log(OrvexEngine.LogType,System.String,OrvexEngine.Object)");
    // The string and the context wrapper are made on the main thread before the worker starts, so
    // the worker does nothing but the log call.
    ScriptRef<ScriptString> text = ScriptStringNew("from a worker");
    ScriptObject* context = Managed(go);
    LogCapture capture;
    std::thread worker([&] { log(3, text.Get(), context); });
    worker.join();
    ASSERT_EQ(1u, capture.Entries().size());
    // The context passed was a live object, so the 0 comes from the thread check in
    // ContextInstanceID and not from a missing context.
    EXPECT_EQ(0, capture.Entries()[0].instanceID);
}

TEST(DebugLogHandlerBindings, LoggedExceptionsGoAgainstTheContext)
{
    BindingsScope host;
    GameObject* go = host.Make("Context");
    auto logException = Resolve<void(ScriptObject*, ScriptObject*)>("OrvexEngine.DebugLogHandler::Internal_LogException(System.Exception,OrvexEngine.Object)");
    ScriptRef<ScriptException> e = ScriptExceptionFromName(ScriptGetCorlib(), "System", "InvalidOperationException", "went wrong");
    LogCapture capture;
    logException(e.Get(), Managed(go));
    // How many entries one exception makes is left open: the text may stand in any of them, and
    // the instance ID is read from the last.
    ASSERT_FALSE(capture.Entries().empty());
    EXPECT_TRUE(capture.Contains("went wrong"));
    EXPECT_EQ(go->GetInstanceID(), capture.Entries().back().instanceID);
}

TEST(DebugLogHandlerBindingsDeathTest, AnUnhandledExceptionOnTheMainThreadIsRecordedAndStops)
{
    // In this style the child process runs the test binary anew up to the death statement instead
    // of continuing from a plain fork, which matters because the handler starts a thread of its
    // own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto handler = [] {
        BindingsScope host;
        auto call = Resolve<void(ScriptString*, ScriptString*, ScriptString*)>(
            "OrvexEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler(System.String,System.String,System.String)");
        // Off the main thread the handler does nothing.
        std::thread worker([&] { call(ScriptStringNew("T").Get(), ScriptStringNew("M").Get(), ScriptStringNew("S").Get()); });
        worker.join();
        // A recording made by the worker ends the child with SIGABRT, which the exit check below
        // rejects, so the test fails instead of mistaking it for the trap.
        if (HasUnhandledScriptException())
            std::abort();
        call(ScriptStringNew("System.Exception").Get(), ScriptStringNew("boom").Get(), ScriptStringNew("at Game.Main ()").Get());
    };
    // The trap, not the abort of a recording made off the main thread.
    EXPECT_EXIT(handler(), [](int status) { return WIFSIGNALED(status) && (WTERMSIG(status) == SIGILL || WTERMSIG(status) == SIGTRAP); }, "");
    // The child's recording died with its process, so the parent records the same texts itself to
    // check what the getters return.
    RecordUnhandledScriptException("System.Exception", "boom", "at Game.Main ()");
    EXPECT_STREQ("boom", GetUnhandledScriptExceptionMessage());
    EXPECT_STREQ("at Game.Main ()", GetUnhandledScriptExceptionStackTrace());
}
