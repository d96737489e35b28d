// The logging facade and its filter, the log callbacks (main-thread and any-thread lists, the
// deprecated registration, a chain read while another thread replaces it), unhandled exceptions
// with their inner-exception chain, and the stack-trace texts.
#include "ScriptApi/Core/Logging.h"

#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "ScriptApi/Core/StackTraceUtility.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <atomic>
#include <cstdio>
#include <thread>

namespace loggingtests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// Both recording callbacks append here without a lock, so they suit calls made on the test's own
// thread. The threaded test uses Counting instead. The list outlives a test, which is why it is
// cleared before each CallLogCallback whose result is compared.
std::vector<std::string>& Received()
{
    static std::vector<std::string> received;
    return received;
}
// Atomic because Counting runs on the logging thread while the test thread resets and polls the
// value.
std::atomic<int32_t> s_AnyThreadCalls{ 0 };
// -1 stands for "not called yet", so a test can tell a missing call from one that passed 0 or 1.
int32_t s_CallbackDefined = -1;
std::vector<std::string> s_Unhandled;

void SetLogCallbackDefined(int32_t defined) { s_CallbackDefined = defined; }
// Keeps one "type|message" entry per call, so comparing the whole list checks both what was
// reported and how often. The third argument is ignored.
void NativeUnhandled(ScriptString* type, ScriptString* message, ScriptString*)
{
    s_Unhandled.push_back(Utf8(type) + "|" + Utf8(message));
}
// The death test needs this variant: its handler runs in a child process, whose memory is lost
// when it ends, and the parent can match nothing but the child's stderr. The text printed here has
// to agree with the patterns in that test's table.
void NativeUnhandledToStderr(ScriptString* type, ScriptString* message, ScriptString*)
{
    std::fprintf(stderr, "native handler: %s|%s\n", Utf8(type).c_str(), Utf8(message).c_str());
}
// Does not catch what it raises, so the exception leaves whatever function calls it. The death
// test calls it where nothing further out can catch.
[[noreturn]] void RaiseOutOfAThread(const char* message)
{
    ScriptRaise(api::OrvexException::New(message));
}

struct Callbacks
{
    ScriptMethod* first;
    ScriptMethod* second;
    ScriptMethod* counting;
};

// Gives each listener the shape of a log callback: two strings and a LogType, static, returning
// void. The order fixes what the invokers find in args: the message at 0 and the type at 2.
// Changing the parameter list means changing the indexes in the invokers too.
ScriptMethod* AddCallbackMethod(ScriptClass* klass, const char* name, ScriptInvoker invoker)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    return ScriptAddMethod(klass, name, { ScriptTypeOf(c.string), ScriptTypeOf(c.string), ScriptTypeOf(api::ScriptClassOf<api::LogType>()) },
                           ScriptTypeOf(c.voidClass), kScriptMethodStatic, std::move(invoker));
}

// The function-local static registers the LogListeners class and its methods once, on the first
// call, however many tests ask for them. Later calls return the same method pointers.
Callbacks& LogCallbacks()
{
    static Callbacks c = [] {
        Callbacks x{};
        ScriptClass* k = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "", "LogListeners", nullptr, 16);
        x.first = AddCallbackMethod(k, "First", [](void*, void** args) {
            // A string argument arrives as the object pointer itself, so the slot is cast and not
            // dereferenced.
            Received().push_back("first:" + Utf8(static_cast<ScriptString*>(args[0])));
            return ScriptRef<ScriptObject>();
        });
        x.second = AddCallbackMethod(k, "Second", [](void*, void** args) {
            // An enum argument arrives as the address of its value, so this slot is dereferenced
            // as an int32. A warning "hello" is recorded as "second:hello:2".
            Received().push_back("second:" + Utf8(static_cast<ScriptString*>(args[0])) + ":" + std::to_string(*static_cast<int32_t*>(args[2])));
            return ScriptRef<ScriptObject>();
        });
        x.counting = AddCallbackMethod(k, "Counting", [](void*, void**) {
            // Touches the atomic counter and nothing else. An append to Received() here would
            // race, since this body runs on the logging thread.
            s_AnyThreadCalls.fetch_add(1);
            return ScriptRef<ScriptObject>();
        });
        return x;
    }();
    return c;
}

// The target is null because the listeners are static methods. The downcast holds because the
// delegate was created with LogReceivedCallback's own class.
ScriptRef<api::LogReceivedCallback> CallbackOf(ScriptMethod* method)
{
    ScriptRef<ScriptDelegate> d = ScriptDelegateCreate(api::LogReceivedCallback::GetScriptClass(), nullptr, method);
    return ScriptRef<api::LogReceivedCallback>(static_cast<api::LogReceivedCallback*>(d.Get()));
}

// Sets the default logger's filter and switch for one block. The destructor restores fixed values,
// Log and on, not the ones it found, so scopes must not be nested: leaving the inner one would
// also undo the outer one's settings.
struct FilterScope
{
    api::ScriptLogger* logger = api::Debug::get_defaultLogger();
    FilterScope(api::LogType filter, bool active)
    {
        logger->set_filterLogType(filter);
        logger->set_logEnabled(active);
    }
    ~FilterScope()
    {
        logger->set_filterLogType(api::LogType::Log);
        logger->set_logEnabled(true);
    }
};

// Counts occurrences, not lines: two matches on one line count twice. The search resumes one
// character after each hit, so overlapping matches count as well, for example "aa" in "aaa" gives
// 2.
size_t CountLines(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
} // namespace loggingtests

using namespace loggingtests;

// The table crosses the filter with the on/off switch. Under an Error filter a warning is dropped
// while errors and exceptions pass, and this includes LogType::Exception handed to the plain Log
// method. The switch outranks the filter: while it is off, even an exception writes nothing.
TEST(ScriptApiLogging, TheDefaultLoggerFiltersByTypeAndSwitch)
{
    ApiScope scope;
    ScriptRef<ScriptException> exception = api::OrvexException::New("boom");
    struct Case
    {
        const char* what;
        api::LogType filter;
        bool active;
        std::function<void()> log;
        // Whether at least one entry is expected; the table does not check the entry's text.
        bool written;
    } cases[] = {
        { "a warning under errors only", api::LogType::Error, true, [] { api::Debug::LogWarning(Text("w").Get()); }, false },
        { "an error under errors only", api::LogType::Error, true, [] { api::Debug::LogError(Text("e").Get()); }, true },
        { "an exception under errors only", api::LogType::Error, true, [&] { api::Debug::LogException(exception.Get()); }, true },
        { "an exception while off", api::LogType::Log, false, [&] { api::Debug::LogException(exception.Get()); }, false },
        { "type 4 through Log", api::LogType::Error, true,
          [] { api::Debug::get_defaultLogger()->Log(api::LogType::Exception, Text("as exception").Get()); }, true },
        { "a plain message", api::LogType::Log, true, [] { api::Debug::Log(Text("plain").Get()); }, true },
        { "a plain message while off", api::LogType::Log, false, [] { api::Debug::Log(Text("plain").Get()); }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built anew in each pass, so a case does not inherit the settings of the one before. The
        // settings are in place before the capture starts and before the case logs.
        FilterScope filter(c.filter, c.active);
        LogCapture log;
        c.log();
        EXPECT_EQ(!log.Entries().empty(), c.written);
    }
    // The last FilterScope has ended by now, so the logger is on and lets plain messages through
    // again. The checks below depend on that.
    LogCapture log;
    api::Debug::Log(nullptr);
    EXPECT_TRUE(log.Contains("Null")) << "a missing message writes the fixed text";
    ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, 1);
    // The slot is a raw pointer, so the temporary gives up its reference with Detach; otherwise it
    // would release the string at the end of this statement.
    args->At<ScriptObject*>(0) = Text("x").Detach();
    api::Debug::LogWarningFormat(Text("value {0}").Get(), args.Get());
    EXPECT_TRUE(log.Contains("value x"));
    // The array has one element, so {0} is the highest valid placeholder and {1} is out of range.
    EXPECT_EQ(Catch([&] { api::Debug::LogWarningFormat(Text("value {1}").Get(), args.Get()); }).className, "System.FormatException");
    // Having been passed to LogException above, the exception still carries the error code its
    // constructor set.
    EXPECT_EQ(exception->m_HResult, api::OrvexException::kErrorCode);
}

// The deprecated form is exercised on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TEST(ScriptApiLogging, LogCallbacksRunByTheThreadThatLoggedAndTheLastRegistrationOnly)
{
    ApiScope scope;
    // Puts a recorder in place of the native call, so the test can see what value the registration
    // sends to the engine.
    FakeNative("OrvexEngine.Application::SetLogCallbackDefined", &SetLogCallbackDefined);
    Callbacks& c = LogCallbacks();
    ScriptRef<api::LogReceivedCallback> first = CallbackOf(c.first), second = CallbackOf(c.second);
    // Other tests install the same recorder, so a value left by one of them could satisfy the
    // check below if it were not reset.
    s_CallbackDefined = -1;
    api::Application::RegisterLogCallback(first.Get());
    EXPECT_EQ(s_CallbackDefined, 1) << "the first callback switches the forwarding on";
    // The deprecated registration holds one callback. Registering the second drops the first, with
    // no explicit removal.
    api::Application::RegisterLogCallback(second.Get());
    Received().clear();
    // The last argument tells whether the message was logged on the main thread. True reaches the
    // callback registered in the deprecated way.
    api::Application::CallLogCallback(Text("hello").Get(), Text("").Get(), api::LogType::Warning, true);
    // Comparing the whole list also proves that the replaced callback stayed silent. The 2 is the
    // number of LogType::Warning.
    EXPECT_EQ(Received(), std::vector<std::string>{ "second:hello:2" });
    // A message from another thread reaches the any-thread list only.
    api::Application::add_logMessageReceivedAnyThread(first.Get());
    Received().clear();
    // The second callback is still registered here, yet with false it must not run. The single
    // "first:worker" entry shows that the two lists are kept apart.
    api::Application::CallLogCallback(Text("worker").Get(), Text("").Get(), api::LogType::Log, false);
    EXPECT_EQ(Received(), std::vector<std::string>{ "first:worker" });
    api::Application::remove_logMessageReceivedAnyThread(first.Get());
    // Registering null takes out the previous callback and adds none. With the any-thread removal
    // above, both lists are empty again, so the message below finds no listener and later tests
    // inherit none.
    api::Application::RegisterLogCallback(nullptr);
    Received().clear();
    api::Application::CallLogCallback(Text("none").Get(), Text("").Get(), api::LogType::Log, true);
    EXPECT_TRUE(Received().empty());
}
#pragma GCC diagnostic pop

// The any-thread list is read on logging threads while the main thread replaces it.
TEST(ScriptApiLogCallbackThreads, AChainReadOnAnotherThreadIsAlwaysWhole)
{
    ApiScope scope;
    FakeNative("OrvexEngine.Application::SetLogCallbackDefined", &SetLogCallbackDefined);
    // This reference is held until the function returns, which is after the logging thread has
    // been joined.
    ScriptRef<api::LogReceivedCallback> counting = CallbackOf(LogCallbacks().counting);
    // Both strings are made before the thread starts and outlive it, so the thread's loop passes
    // existing objects and creates none of its own.
    ScriptRef<ScriptString> message = Text("threaded"), stack = Text("");
    std::atomic<bool> stop{ false };
    s_AnyThreadCalls = 0;
    // Passing false makes each call read the any-thread list, the one the loop below keeps
    // replacing. No lock is taken in the test itself, so the two threads really do overlap.
    std::thread logger([&] {
        while (!stop.load())
            api::Application::CallLogCallback(message.Get(), stack.Get(), api::LogType::Log, false);
    });
    // Each round takes the list from empty to one callback and back. The reader may see either
    // state but nothing in between. Nothing is asserted here: a half-replaced chain would have to
    // show itself by breaking the call on the other thread.
    for (int i = 0; i < 2000; ++i)
    {
        api::Application::add_logMessageReceivedAnyThread(counting.Get());
        api::Application::remove_logMessageReceivedAnyThread(counting.Get());
    }
    // The reader may have met an empty list on every pass so far, as the schedule is not fixed.
    // Leaving the callback registered makes sure the wait below can end.
    api::Application::add_logMessageReceivedAnyThread(counting.Get());
    while (s_AnyThreadCalls.load() == 0)
        std::this_thread::yield();
    // The order matters: stop first, or join would wait for ever on the loop. The join must also
    // come before the locals go away, because destroying a joinable std::thread terminates the
    // process.
    stop = true;
    logger.join();
    api::Application::remove_logMessageReceivedAnyThread(counting.Get());
    EXPECT_GT(s_AnyThreadCalls.load(), 0);
}

TEST(ScriptApiLogging, AnUnhandledExceptionLogsItsChainOutermostFirst)
{
    ApiScope scope;
    FakeNative("OrvexEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler", &NativeUnhandled);
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // The chain is built from the inside out, since each exception takes its inner one at
    // construction.
    ScriptRef<ScriptException> inner = ScriptExceptionNew(c.invalidOperationException, "innermost", nullptr);
    ScriptRef<ScriptException> middle = ScriptExceptionNew(c.argumentException, "middle", inner.Get());
    ScriptRef<ScriptException> outer = api::OrvexException::New("outer", middle.Get());
    api::UnhandledExceptionHandler::RegisterUECatcher();
    // A second registration must not double the report. The three entries and the single native
    // call expected below would become six and two if it did.
    api::UnhandledExceptionHandler::RegisterUECatcher(); // as every script manager set-up does
    s_Unhandled.clear();
    LogCapture log;
    ASSERT_TRUE(ScriptReportUnhandledException(outer.Get()));
    // An ASSERT, because the checks below index entries 0 to 2 and would read past the end of a
    // shorter list.
    ASSERT_EQ(log.Entries().size(), 3u);
    // Each entry's trace holds one rethrow line per exception it wraps.
    EXPECT_EQ(CountLines(log.Entries()[0].stackTrace, "Rethrow as"), 2u);
    // The number of rethrow lines gives an entry's place in the chain: the outermost wraps two
    // exceptions, the middle one wraps one, the innermost none. The counts 2, 1, 0 therefore prove
    // the order.
    EXPECT_EQ(CountLines(log.Entries()[1].stackTrace, "Rethrow as"), 1u);
    EXPECT_EQ(CountLines(log.Entries()[2].stackTrace, "Rethrow as"), 0u);
    // All three messages name the innermost exception, so the message text alone could not tell
    // the entries apart.
    for (const CapturedLog& entry : log.Entries())
        EXPECT_NE(entry.message.find("InvalidOperationException: innermost"), std::string::npos) << entry.message;
    // The native handler is told once, about the outermost exception, and gets its plain message
    // rather than the innermost one used in the log entries.
    EXPECT_EQ(s_Unhandled, std::vector<std::string>{ "OrvexEngine.OrvexException|outer" });
}

// Nothing catches it: the process ends, and the catcher saw the exception first.
TEST(ScriptApiLogging, AnExceptionNothingCatchesReachesTheCatcherBeforeTheProcessEnds)
{
    // In this style the child runs the test binary afresh instead of carrying on from a fork,
    // which matters here because a case starts a thread of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because neither lambda captures anything. Both end in
        // std::terminate, one by leaving a thread's function and the other by leaving a noexcept
        // function.
        void (*escape)();
        // A regular expression matched against the child's stderr. The bar is escaped because a
        // bare one means "either side", and the type name alone would then pass.
        const char* expected;
    } cases[] = {
        { "out of a thread", [] { std::thread([] { RaiseOutOfAThread("from a worker"); }).join(); },
          "native handler: OrvexEngine.OrvexException\\|from a worker" },
        { "through a function that may not throw", [] { [] () noexcept { RaiseOutOfAThread("from main"); }(); },
          "native handler: OrvexEngine.OrvexException\\|from main" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The scope, the fake and the catcher are set up inside the statement, so they exist in
        // the child that dies and the parent is left as it was. The check needs both the abnormal
        // end and the matching output.
        EXPECT_DEATH(
            {
                ApiScope scope;
                FakeNative("OrvexEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler", &NativeUnhandledToStderr);
                api::UnhandledExceptionHandler::RegisterUECatcher();
                c.escape();
            },
            c.expected);
    }
}

TEST(ScriptApiStackTrace, AnExceptionBecomesTheInnermostMessageAndACombinedTrace)
{
    ApiScope scope;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptRef<ScriptException> inner = ScriptExceptionNew(c.formatException, "bad format", nullptr);
    // Set by hand because this exception is never thrown; the fixed text lets the test find where
    // the innermost trace lands.
    inner->m_StackTrace = Text("  at Inner:Throw ()\n");
    // The message is blank but not empty: three spaces. It has to be treated as no message when
    // the rethrow line is written.
    ScriptRef<ScriptException> middle = ScriptExceptionNew(c.argumentException, "   ", inner.Get());
    ScriptRef<ScriptException> outer = ScriptExceptionNew(c.invalidOperationException, "outer", middle.Get());
    ScriptString* message = nullptr;
    ScriptString* trace = nullptr;
    api::StackTraceUtility::ExtractStringFromExceptionInternal(outer.Get(), &message, &trace);
    // The call hands its results out as raw pointers that the caller owns. Adopt takes over those
    // references without adding to them, and the raw names stay usable while these owners live.
    ScriptRef<ScriptString> ownedMessage = ScriptRef<ScriptString>::Adopt(message), ownedTrace = ScriptRef<ScriptString>::Adopt(trace);
    // The message comes from the innermost exception, with the class's short name and no
    // namespace.
    EXPECT_EQ(Utf8(message), "FormatException: bad format");
    const std::string text = Utf8(trace);
    EXPECT_EQ(CountLines(text, "Rethrow as "), 2u);
    // The line break right after the type name proves that neither a colon nor the blank message
    // was added.
    EXPECT_NE(text.find("Rethrow as ArgumentException\n"), std::string::npos) << "a blank message leaves the type alone: " << text;
    EXPECT_NE(text.find("Rethrow as InvalidOperationException: outer"), std::string::npos) << text;
    // Position 0 means that the combined text starts with this trace, before both rethrow lines.
    EXPECT_EQ(text.find("  at Inner:Throw ()"), 0u) << "the innermost trace comes first";

    // The output pointers are null too, so the refusal has to come before any write through them.
    // The next check passes a string, an object that is not an exception, and expects the same
    // error.
    EXPECT_EQ(Catch([] { api::StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, nullptr, nullptr); }).className,
              "System.ArgumentException");
    EXPECT_EQ(Catch([] { api::StackTraceUtility::ExtractStringFromExceptionInternal(Text("x").Get(), nullptr, nullptr); }).className,
              "System.ArgumentException");
}

TEST(ScriptApiStackTrace, FramesAreFormattedWithTheirLocation)
{
    ApiScope scope;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
    ScriptClass* global = ScriptRegisterClass(image, "", "GlobalThing", nullptr, 16);
    ScriptClass* named = ScriptRegisterClass(image, "Game.Table", "Dealer", nullptr, 16);
    // No invoker is given because the method is never run; the formatter needs its name, class and
    // parameter types. They come out as "Deal(Int32, String)", with short type names.
    ScriptMethod* deal = ScriptAddMethod(named, "Deal", { ScriptTypeOf(c.int32), ScriptTypeOf(c.string) }, ScriptTypeOf(c.voidClass), 0, nullptr);
    ScriptMethod* tick = ScriptAddMethod(global, "Tick", {}, ScriptTypeOf(c.voidClass), 0, nullptr);
    // The folder is given with backslashes and the frame's path with forward slashes, yet the
    // prefix must still match: C:/Work/Project/Assets/Dealer.cs is printed as Assets/Dealer.cs.
    api::StackTraceUtility::SetProjectFolder(Text("C:\\Work\\Project\\").Get());
    std::vector<ScriptStackFrame> frames(3);
    frames[0].method = deal;
    frames[0].file = "C:/Work/Project/Assets/Dealer.cs";
    frames[0].line = 12;
    // No file is set for this frame, so its line ends after the parentheses without an "(at ...)"
    // part. Its class has no namespace, so no dot is printed before the name.
    frames[1].method = tick;
    frames[2].method = nullptr; // a native frame: left out
    EXPECT_EQ(Utf8(api::StackTraceUtility::FormatStackTrace(frames)), "Game.Table.Dealer:Deal(Int32, String) (at Assets/Dealer.cs:12)\nGlobalThing:Tick()\n");
    // The folder is not tied to an object of this test, so it is replaced here to keep it from
    // shortening paths in later ones.
    api::StackTraceUtility::SetProjectFolder(Text("").Get());
}

// A kept line loses its leading "at" and its [0x...] offset, and " in file:line" becomes "(at
// file:line)" unless the file name is unknown. With stripping on, reflection, wrapper and
// log-handler lines are dropped one by one, but an OrvexEditor line ends the trace: Game.C:D after
// it is lost too.
TEST(ScriptApiStackTrace, RawTracesAreCleaned)
{
    ApiScope scope;
    struct Case
    {
        const char* raw;
        bool strip;
        const char* clean;
    } cases[] = {
        { nullptr, true, "" },
        { "\n  \n\n", true, "" },
        { "  at Game.Dealer:Deal () [0x00012] in /src/Dealer.cs:40 \n", false, "Game.Dealer:Deal () (at /src/Dealer.cs:40)\n" },
        { "at Game.Dealer:Deal () [0x00000] in <filename unknown>:0", false, "Game.Dealer:Deal () \n" },
        { "at System.Reflection.Invoke () [0x1]\nat System.Runtime.Call () [0x2]\nat Game.A:B ()", true,
          "System.Runtime.Call ()\nGame.A:B ()\n" },
        { "(wrapper managed-to-native) X:Y ()\nat Game.A:B ()", true, "Game.A:B ()\n" },
        { "at OrvexEngine.DebugLogHandler:Internal_Log ()\nat Game.A:B ()", true, "Game.A:B ()\n" },
        { "at Game.A:B ()\nOrvexEditor.Window:Paint ()\nat Game.C:D ()", true, "Game.A:B ()\n" },
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.raw ? t.raw : "null");
        // A null row passes a null string on, not an empty one, so that input is covered as well.
        ScriptRef<ScriptString> raw = t.raw ? Text(t.raw) : nullptr;
        EXPECT_EQ(Utf8(api::StackTraceUtility::PostprocessStacktrace(raw.Get(), t.strip)), t.clean);
    }
}

TEST(ScriptApiStackTrace, TheEngineGetsTheScriptStackWithoutTheAskingFrame)
{
    ApiScope scope;
    ScriptClass* k = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "Game", "Caller", nullptr, 16);
    // Static so that the invoker below can write to it without capturing anything.
    static std::string s_Trace;
    // The request is made from inside Run because a script method has to be running for the stack
    // to hold a frame. Called straight from the test, it would find none.
    ScriptMethod* caller = ScriptAddMethod(k, "Run", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), kScriptMethodStatic, [](void*, void**) {
        ScriptRef<ScriptException> exception;
        ScriptRef<ScriptObject> text = ScriptRuntimeInvoke(GetEngineScriptClassTable().StackTraceUtility_ExtractStackTrace, nullptr, nullptr, &exception);
        s_Trace = Utf8(static_cast<ScriptString*>(text.Get()));
        return ScriptRef<ScriptObject>();
    });
    ScriptRuntimeInvoke(caller, nullptr, nullptr, nullptr);
    // Run is the sole frame: the ExtractStackTrace method that was invoked to ask for the trace
    // does not list itself.
    EXPECT_EQ(s_Trace, "Game.Caller:Run()\n");
}

// A log entry that asks for the script stack gets the raw trace (with the entry's file and line)
// for the console and the cleaned trace for its listeners.
TEST(ScriptApiStackTrace, ALogEntryGetsTheRawStackForTheConsoleAndTheCleanedOneForListeners)
{
    ApiScope scope;
    ScriptClass* k = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "Game", "LogCaller", nullptr, 16);
    static std::string s_Listeners, s_Console;
    ScriptMethod* caller = ScriptAddMethod(k, "Run", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), kScriptMethodStatic, [](void*, void**) {
        core::string stackTrace, console, file("Dealer.cs");
        int32_t line = 3;
        ScriptStackTraceForLog(core::string("hello"), stackTrace, console, 0, file, &line, 0, 0);
        // Copied out because the two core strings are gone once the invoker returns.
        s_Listeners = stackTrace.c_str();
        s_Console = console.c_str();
        return ScriptRef<ScriptObject>();
    });
    ScriptRuntimeInvoke(caller, nullptr, nullptr, nullptr);
    EXPECT_EQ(s_Console, "Game.LogCaller:Run()\n\n[Dealer.cs line 3]");
    // Ties the two texts together: cleaning the console text with stripping on must give the
    // listeners' text. Equality alone would also hold for two wrong texts, so the next line pins
    // the exact result, where the file and line note has disappeared.
    EXPECT_EQ(s_Listeners, Utf8(api::StackTraceUtility::PostprocessStacktrace(Text(s_Console.c_str()).Get(), true)));
    EXPECT_EQ(s_Listeners, "Game.LogCaller:Run()\n") << "the cleaning keeps the script frames only";
}

namespace loggingtests
{
// Searches the interfaces listed on the class itself and compares the simple name, ignoring the
// namespace. Returns null when there is no match, so callers assert on the result before using it.
ScriptClass* InterfaceNamed(ScriptClass* klass, const char* name)
{
    for (ScriptClass* i : klass->interfaces)
        if (i->name == name)
            return i;
    return nullptr;
}

// Tells constructors apart by parameter count and the class of the first parameter, which is
// enough here: the two with two parameters begin with a string and a SerializationInfo. With a
// count of 0 the first argument is ignored. Returns null if none fits.
ScriptMethod* Constructor(ScriptClass* klass, ScriptClass* first, size_t count)
{
    for (ScriptMethod* m : klass->methods)
        if (m->name == ".ctor" && m->params.size() == count && (count == 0 || m->params[0].klass == first))
            return m;
    return nullptr;
}
} // namespace loggingtests

// A caller that holds the logger through its interfaces reaches the same filter and writer.
TEST(ScriptApiLogging, CallsThroughTheLoggerInterfacesReachTheFilterAndTheWriter)
{
    ApiScope scope;
    api::ScriptLogger* logger = api::Debug::get_defaultLogger();
    ScriptClass* loggerInterface = InterfaceNamed(logger->m_Class, "ILogger");
    ASSERT_NE(nullptr, loggerInterface);
    ScriptClass* writerInterface = InterfaceNamed(loggerInterface, "ILogHandler");
    ASSERT_NE(nullptr, writerInterface);
    // A variable rather than a bare nullptr, so that the argument has the type api::Object*.
    api::Object* noContext = nullptr;
    ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, 1);
    args->At<ScriptObject*>(0) = Text("x").Detach();
    ScriptRef<ScriptException> exception = api::OrvexException::New("through the writer");
    struct Case
    {
        const char* what;
        ScriptClass* declaring;
        const char* name;
        // Selects the overload: ILogger has Log with two and with three parameters, and LogFormat
        // has three on ILogger but four on ILogHandler.
        int parameters;
        // Receives the interface's method, not the logger's own, so that the virtual call has to
        // find the implementation.
        std::function<void(ScriptMethod*)> call;
        const char* logged;
    };
    const Case cases[] = {
        { "Log", loggerInterface, "Log", 2,
          [&](ScriptMethod* m) { api::CallVirtualMethod(logger, m, api::LogType::Warning, Text("plain").Get()); }, "plain" },
        { "Log with a context", loggerInterface, "Log", 3,
          [&](ScriptMethod* m) { api::CallVirtualMethod(logger, m, api::LogType::Error, Text("with context").Get(), noContext); }, "with context" },
        { "LogFormat", loggerInterface, "LogFormat", 3,
          [&](ScriptMethod* m) { api::CallVirtualMethod(logger, m, api::LogType::Log, Text("value {0}").Get(), args.Get()); }, "value x" },
        { "the writer's LogFormat", writerInterface, "LogFormat", 4,
          [&](ScriptMethod* m) { api::CallVirtualMethod(logger, m, api::LogType::Log, noContext, Text("context {0}").Get(), args.Get()); },
          "context x" },
        { "the writer's LogException", writerInterface, "LogException", 2,
          [&](ScriptMethod* m) { api::CallVirtualMethod(logger, m, exception.Get(), noContext); }, "through the writer" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptMethod* method = api::FindOwnMethod(c.declaring, c.name, c.parameters);
        ASSERT_NE(nullptr, method) << "the interface declares the operation";
        {
            // No FilterScope here: the call relies on the logger being on with the filter at Log,
            // as the destructor of FilterScope leaves it.
            LogCapture log;
            c.call(method);
            EXPECT_TRUE(log.Contains(c.logged));
        }
        {
            // With the switch off nothing reaches the writer, whichever way the call came.
            FilterScope off(api::LogType::Log, false);
            LogCapture log;
            c.call(method);
            EXPECT_TRUE(log.Entries().empty());
        }
    }

    // The switch and the filter through the logger's own accessors.
    ScriptMethod* setFilter = api::FindOwnMethod(logger->m_Class, "set_filterLogType", 1);
    ScriptMethod* getFilter = api::FindOwnMethod(logger->m_Class, "get_filterLogType", 0);
    ASSERT_NE(nullptr, setFilter);
    ASSERT_NE(nullptr, getFilter);
    // Set through the script accessor but checked through the Debug facade below: the dropped
    // warning shows that both work on one logger.
    api::CallScriptMethod(setFilter, logger, api::LogType::Error);
    EXPECT_EQ(api::LogType::Error, api::CallScriptMethod<api::LogType>(getFilter, logger));
    {
        LogCapture log;
        api::Debug::LogWarning(Text("filtered").Get());
        EXPECT_TRUE(log.Entries().empty());
    }
    // Put back by hand, since no FilterScope guards this part; an Error filter left behind would
    // silence warnings in later tests.
    api::CallScriptMethod(setFilter, logger, api::LogType::Log);
    EXPECT_EQ(logger->get_logHandler().Get(), api::CallScriptMethod<ScriptRef<ScriptObject>>(api::FindOwnMethod(logger->m_Class, "get_logHandler", 0), logger).Get());
}

// Every constructor but the deserializing one sets the engine's error code; that one leaves the
// base's and refuses a missing record.
TEST(ScriptApiLogging, TheExceptionConstructorsSetTheErrorCodeButTheDeserializingOne)
{
    ApiScope scope;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* exceptionClass = api::ScriptClassOf<api::OrvexException>();
    ScriptClass* infoClass = ScriptClassFromName(ScriptGetCorlib(), "System.Runtime.Serialization", "SerializationInfo");
    ASSERT_NE(nullptr, infoClass);
    ScriptRef<ScriptObject> info = ScriptObjectNew(infoClass);
    ScriptRef<ScriptException> inner = api::OrvexException::New("inner");
    api::StreamingContext context{};
    struct Case
    {
        const char* what;
        ScriptClass* first;
        // Together with the first parameter's class this is the key for Constructor(). Two rows
        // have two parameters and differ only in that class.
        size_t parameters;
        std::function<void(ScriptMethod*, ScriptException*)> construct;
        int32_t errorCode;
        const char* message;
        // Compared by address, so the new exception must hold the very same inner object and not
        // an equal one.
        ScriptException* inner;
    };
    const Case cases[] = {
        { "no arguments", nullptr, 0, [](ScriptMethod* m, ScriptException* e) { api::CallScriptMethod(m, e); }, api::OrvexException::kErrorCode,
          "Orvex exception", nullptr },
        { "a message", c.string, 1, [](ScriptMethod* m, ScriptException* e) { api::CallScriptMethod(m, e, Text("own").Get()); },
          api::OrvexException::kErrorCode, "own", nullptr },
        { "a message and an inner exception", c.string, 2,
          [&](ScriptMethod* m, ScriptException* e) { api::CallScriptMethod(m, e, Text("outer").Get(), inner.Get()); }, api::OrvexException::kErrorCode,
          "outer", inner.Get() },
        { "a serialization record", infoClass, 2, [&](ScriptMethod* m, ScriptException* e) { api::CallScriptMethod(m, e, info.Get(), context); }, 0,
          "<null>", nullptr },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        ScriptMethod* constructor = Constructor(exceptionClass, k.first, k.parameters);
        ASSERT_NE(nullptr, constructor);
        // A new object for each row, on which the constructor is then run by hand, so an error
        // code or message cannot be carried over from the previous row.
        ScriptRef<ScriptObject> object = ScriptObjectNew(exceptionClass);
        auto* exception = static_cast<ScriptException*>(object.Get());
        k.construct(constructor, exception);
        EXPECT_EQ(k.errorCode, exception->m_HResult);
        EXPECT_EQ(k.message, Utf8(exception->m_Message.Get()));
        EXPECT_EQ(k.inner, exception->m_InnerException.Get());
    }
    // The same constructor as in the last row, now with a null record. The cast gives the null an
    // object pointer type for the call.
    ScriptRef<ScriptObject> object = ScriptObjectNew(exceptionClass);
    const Raised raised = Catch([&] {
        api::CallScriptMethod(Constructor(exceptionClass, infoClass, 2), object.Get(), static_cast<ScriptObject*>(nullptr), context);
    });
    EXPECT_EQ("System.ArgumentNullException", raised.className);
}
