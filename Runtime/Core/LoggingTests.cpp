/*
 * Checks the logging entry from the outside: how a mode word is classified, what text reaches the
 * console, what listeners receive, and when a message is dropped. A test reads results through
 * LogCapture, which receives the entries and keeps them off the console, or through
 * ConsoleCapture, which holds the console text and its levels. The helper callbacks are plain
 * functions, because listeners and providers are function pointers; the one that records therefore
 * writes to a global that its test resets first. Tests that change stack-trace settings, the
 * provider or the log output derive from LoggingTest, whose TearDown puts those back.
 */
#include "Runtime/Core/Logging.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/CurrentThread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace loggingtests_detail
{
// Restores the process-wide settings a test changes.
class LoggingTest : public testing::Test
{
protected:
    // Runs even when an ASSERT ends the test early, so a half-finished test does not hand its
    // settings to the next one.
    void TearDown() override
    {
        // Indexed by LogType: entry 3, plain logs, is the one without a stack trace. The last
        // entry matches no LogType and only fills the table.
        const StackTraceLogType defaults[kStackTraceLogTypeCount] = { kStackTraceLogScriptOnly, kStackTraceLogScriptOnly, kStackTraceLogScriptOnly,
                                                                      kStackTraceLogNone, kStackTraceLogScriptOnly, kStackTraceLogScriptOnly };
        for (int i = 0; i < kStackTraceLogTypeCount; ++i)
            SetStackTraceLogType(i, defaults[i]);
        SetScriptStackTraceProvider(nullptr);
        // The test that releases the output may stop before it takes it back; without this, later
        // console text would be dropped.
        InitializeLogOutput();
    }
};

// Logs from inside a dispatch, so its message is a nested one on the same thread. Returning true
// lets the outer entry go on to the console, where a test can see that only the outer text was
// printed.
bool LogFromListener(const LogEntry&, void*)
{
    LogMessage("inner message", 0, "", 1, kLogModeError);
    return true;
}

// What the logMessageReceived callback last saw, and how often it ran. The type and the thread
// flag have no initialiser here; the object is static and its test assigns an empty value, so both
// start as zero.
struct Received
{
    std::string message;
    std::string stackTrace;
    LogType type;
    bool mainThread;
    int count = 0;
};
Received s_Received;
void OnLogMessageReceived(const core::string& message, const core::string& stackTrace, LogType type, bool mainThread)
{
    // The texts are copied into strings of our own, since the test compares them after the log
    // call has returned.
    s_Received.message = message.c_str();
    s_Received.stackTrace = stackTrace.c_str();
    s_Received.type = type;
    s_Received.mainThread = mainThread;
    ++s_Received.count;
}

void ScriptProvider(const core::string& message, core::string& stackTrace, core::string& consoleStackTrace, int32_t, core::string& file,
                    int32_t* line, uint32_t, int32_t)
{
    LogMessage("logged by the provider", 0, "", 0, kLogModeError); // must not recurse or print
    stackTrace = "at Script.Method()";
    // The console trace differs from the listener trace and includes the message, so a test can
    // tell which of the two reached which destination and that the message was passed in.
    consoleStackTrace = ("Script.Method() for " + message).c_str();
    file = "Assets/Script.cs";
    *line = 12;
}
} // namespace loggingtests_detail

using loggingtests_detail::LoggingTest;

TEST(Logging, ModeWordClassifiesInTableOrder)
{
    struct Case { uint32_t mode; LogType type; int32_t level; };
    // Type and level are worked out separately from the same word. 0x20001 carries the exception
    // and the error bit, and exception wins. 0x804 is an error by type, yet its bit 0x4 lies in
    // the mask 0x404, so its level is 3. 0x80 gives level 2 through the mask 0x280, and a word of
    // 0 is a plain log at level 0.
    const Case cases[] = {
        { 0x20001, kLogTypeException, 0 }, { 0x804, kLogTypeError, 3 }, { 0x1, kLogTypeError, 0 },
        { 0x2, kLogTypeAssert, 1 }, { 0x200, kLogTypeWarning, 2 }, { 0x4, kLogTypeLog, 3 },
        { 0x40200, kLogTypeWarning, 2 }, { 0x8011, kLogTypeError, 0 }, { 0x100000, kLogTypeError, 0 },
        { 0x200000, kLogTypeAssert, 1 }, { 0x1000, kLogTypeWarning, 0 }, { 0x80, kLogTypeWarning, 2 },
        { 0x0, kLogTypeLog, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(c.type, LogTypeForMode(c.mode));
        EXPECT_EQ(c.level, ConsoleLevelForMode(c.mode));
    }
}

TEST_F(LoggingTest, ConsoleLineFormat)
{
    // The setting in each row applies to kLogTypeError alone; the log and warning rows run with
    // their default settings, whatever the column says.
    struct Case { const char* what; uint32_t mode; int32_t errorNumber; StackTraceLogType errorSetting; const char* expected; };
    const Case cases[] = {
        { "error, no provider", 0x1, 0, kStackTraceLogScriptOnly, "X\n \n(Filename:  Line: 42)\n\n" },
        { "log: bare message", 0x4, 0, kStackTraceLogScriptOnly, "X\n" },
        { "warning without stack trace: long form", 0x40200, 0, kStackTraceLogScriptOnly, "X\n \n(Filename:  Line: 42)\n\n" },
        { "error number", 0x1, 7, kStackTraceLogScriptOnly, "X\n \n(Error: 7 Filename:  Line: 42)\n\n" },
        { "full stack trace", 0x1, 0, kStackTraceLogFull, "X\nStacktrace is not supported on this platform. \n(Filename:  Line: 42)\n\n" },
        { "error with setting none", 0x11, 0, kStackTraceLogNone, "X\n" },
        { "setting none, bit 0x100 forces long form", 0x100, 0, kStackTraceLogNone, "X\n \n(Filename:  Line: 42)\n\n" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetStackTraceLogType(kLogTypeError, c.errorSetting);
        ConsoleCapture console;
        LogMessage("X", c.errorNumber, "", 42, c.mode);
        // One captured line holds the whole text of a message, even when that text contains
        // several newlines. The ASSERT also protects the Lines()[0] access below.
        ASSERT_EQ(1u, console.Lines().size());
        EXPECT_EQ(c.expected, console.Text());
        EXPECT_EQ(ConsoleLevelForMode(c.mode), console.Lines()[0].level);
    }
}

TEST_F(LoggingTest, DispatchedEntryWithoutConsoleStackTraceStaysOnOneLine)
{
    ConsoleCapture console;
    // Goes straight to DispatchLogEntry, so no setting or provider fills the two null traces. The
    // file and line then follow the message on the same line instead of standing in a block below
    // it.
    const LogEntry entry{ "from script", nullptr, nullptr, 0, "Script.cs", 3, kLogModeError, 0, 0, nullptr };
    DispatchLogEntry(entry);
    EXPECT_EQ("from script (Filename: Script.cs Line: 3)\n", console.Text());
}

TEST_F(LoggingTest, StackTraceProviderFillsTracesFileAndLine)
{
    SetScriptStackTraceProvider(&loggingtests_detail::ScriptProvider);
    {
        // Entries and console text are checked in separate scopes, because a live LogCapture would
        // keep the message off the console.
        LogCapture capture;
        LogMessage("boom", 0, "", 99, kLogModeError, 5);
        ASSERT_EQ(1u, capture.Entries().size()); // the provider's own message was dropped
        EXPECT_EQ("at Script.Method()", capture.Entries()[0].stackTrace);
        EXPECT_EQ("Assets/Script.cs", capture.Entries()[0].file);
        EXPECT_EQ(12, capture.Entries()[0].line);
        EXPECT_EQ(5, capture.Entries()[0].instanceID);
    }
    {
        ConsoleCapture console;
        LogMessage("boom", 0, "", 99, kLogModeError);
        EXPECT_EQ("boom\nScript.Method() for boom \n(Filename: Assets/Script.cs Line: 12)\n\n", console.Text());
    }
    {
        // Without a stack trace (bit 0x40000) the provider is not asked.
        LogCapture capture;
        LogMessage("quiet", 0, "f", 1, kLogModeError | kLogModeNoStackTrace);
        ASSERT_EQ(1u, capture.Entries().size());
        EXPECT_EQ("", capture.Entries()[0].stackTrace);
        // The caller's file survives; had the provider run, it would read Assets/Script.cs.
        EXPECT_EQ("f", capture.Entries()[0].file);
    }
}

TEST_F(LoggingTest, MessageLoggedWhileLoggingIsDropped)
{
    ConsoleCapture console;
    AddLogListener(&loggingtests_detail::LogFromListener, nullptr);
    LogMessage("outer", 0, "", 1, kLogModeLog);
    RemoveLogListener(&loggingtests_detail::LogFromListener, nullptr);
    EXPECT_EQ("outer\n", console.Text());
    // The flag was cleared: the next message is printed.
    LogMessage("after", 0, "", 1, kLogModeLog);
    EXPECT_EQ("outer\nafter\n", console.Text());
}

TEST_F(LoggingTest, LogMessageReceivedListSeesEveryEntry)
{
    using loggingtests_detail::s_Received;
    // The global outlives the test, so a repeated run in the same process would otherwise start
    // with the old count.
    s_Received = {};
    // With the full setting the trace is a fixed text on this platform, so it can be compared
    // without installing a provider.
    SetStackTraceLogType(kLogTypeWarning, kStackTraceLogFull);
    GetGlobalCallbacks().logMessageReceived.Register(&loggingtests_detail::OnLogMessageReceived);
    {
        LogCapture capture; // the list runs even when a listener keeps the entry off the console
        LogMessage("a warning", 0, "", 1, kLogModeScriptingWarning);
    }
    // The list is shared by the process: a callback left in it would go on recording the messages
    // of later tests.
    GetGlobalCallbacks().logMessageReceived.Unregister(&loggingtests_detail::OnLogMessageReceived);
    EXPECT_EQ(1, s_Received.count);
    EXPECT_EQ("a warning", s_Received.message);
    EXPECT_EQ("Stacktrace is not supported on this platform.", s_Received.stackTrace);
    EXPECT_EQ(kLogTypeWarning, s_Received.type);
    // Compared with the current thread's own answer, not with true, so the test does not depend on
    // which thread runs it.
    EXPECT_EQ(CurrentThreadIsMainThread(), s_Received.mainThread);
}

TEST_F(LoggingTest, ListenersReceiveEntriesAndKeepThemOffTheConsole)
{
    // Opened around the LogCapture so that it would see the error text if the listener let it
    // through.
    ConsoleCapture console;
    {
        LogCapture capture;
        ErrorString("something failed");
        ASSERT_EQ(1u, capture.Entries().size());
        EXPECT_EQ("something failed", capture.Entries()[0].message);
        EXPECT_EQ(kLogTypeError, capture.Entries()[0].type);
    }
    EXPECT_TRUE(console.Lines().empty());
}

TEST(Logging, PrintLongTextSplitsLinesAndLongLines)
{
    struct Case { const char* text; int32_t maximum; const char* expected; };
    // One full piece of the default 1023 characters and a rest of 7. Both strings are named locals
    // because the table below keeps only pointers into them.
    const std::string longLine(1030, 'z');
    const std::string longExpected = std::string(1023, 'z') + "\n" + std::string(7, 'z') + "\n";
    // A limit of 4 cuts the eight letters into two pieces, and the newline starts a new one for
    // xy. Carriage returns and empty lines leave no output, a limit of 0 does not cut the text,
    // and an empty text prints nothing.
    const Case cases[] = {
        { "abcdefgh\nxy", 4, "abcd\nefgh\nxy\n" },
        { "\r\n\nfirst\r\n\r\nsecond\n", 100, "first\nsecond\n" },
        { "abc", 0, "abc\n" },
        { "", 4, "" },
        { longLine.c_str(), -1, longExpected.c_str() },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ConsoleCapture console;
        PrintLongText(c.text, c.maximum);
        EXPECT_EQ(c.expected, console.Text());
        for (const ConsoleCapture::Line& line : console.Lines())
            EXPECT_EQ(5, line.level);
    }
}

TEST(Logging, LogMessageOnceKeysOnTextModeAndObject)
{
    // Provides the set that remembers messages; without it, each repeated call would log again.
    LogOnceScope once;
    LogCapture capture;
    struct Case { const char* text; uint32_t mode; int32_t instanceID; bool logs; };
    // A row logs when its combination of text, mode and instance ID is new. The last row repeats
    // the third, which shows that the rows between them did not displace the remembered key.
    const Case cases[] = {
        { "once", kLogModeError, 0, true }, { "once", kLogModeError, 0, false }, { "once", kLogModeError, 4, true },
        { "once", kLogModeScriptingWarning, 0, true }, { "once!", kLogModeError, 0, true }, { "once", kLogModeError, 4, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.mode << " " << c.instanceID);
        const size_t before = capture.Entries().size();
        LogMessageOnce(core::string(c.text), c.mode, c.instanceID);
        EXPECT_EQ(c.logs ? before + 1 : before, capture.Entries().size());
    }
    ClearLogMessageOnceSet();
    LogMessageOnce(core::string("once"), kLogModeError, 0);
    // Four rows of the table logged, and the repeated first message after the clear makes five.
    EXPECT_EQ(5u, capture.Entries().size());
}

// Before the static initialisation pass there is no set to remember a message in: each one
// is logged, and the set is not made by it. From the pass on, a message goes once. In a child:
// the test program runs no pass of its own, and a test before this one may have run it.
TEST(LoggingDeathTest, BeforeTheStaticPassEveryOnceOnlyMessageIsLogged)
{
    // This style starts the test program afresh for the child instead of continuing from a fork,
    // so nothing set up by earlier tests is inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int before = 0;
            int after = 0;
            {
                LogCapture capture;
                for (int i = 0; i < 3; ++i)
                    LogMessageOnce(core::string("said early"), kLogModeError, 0);
                before = int(capture.Count("said early"));
            }
            {
                LogOnceScope once;
                LogCapture capture;
                for (int i = 0; i < 3; ++i)
                    LogMessageOnce(core::string("said early"), kLogModeError, 0);
                after = int(capture.Count("said early"));
            }
            std::fprintf(stderr, "[before the pass %d, after it %d]", before, after);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "\\[before the pass 3, after it 1\\]");
}

// The expected total is 4 threads times 200 messages, 800. It would fall short if the mark for a
// thread that is already logging were shared, since one thread's message would then suppress
// another's.
TEST(Logging, MessagesFromManyThreadsAreEachDeliveredOnce)
{
    enum { kThreads = 4, kMessages = 200 };
    LogCapture capture;
    AddLogListener(&loggingtests_detail::LogFromListener, nullptr); // each thread's inner message is dropped
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kMessages; ++i)
                LogMessage(("thread " + std::to_string(t)).c_str(), 0, "", i, kLogModeLog);
        });
    for (std::thread& thread : threads)
        thread.join();
    // Removed only after the joins, so the listener is present for every message the threads log.
    RemoveLogListener(&loggingtests_detail::LogFromListener, nullptr);
    EXPECT_EQ(size_t(kThreads * kMessages), capture.Entries().size());
    EXPECT_EQ(0u, capture.Count("inner message"));
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(size_t(kMessages), capture.Count("thread " + std::to_string(t)));
}

// Console text goes to the log output, the standard output, until the output is released; then it
// is dropped (written to no stream), until a new start takes the standard output again.
TEST_F(LoggingTest, ConsoleTextIsDroppedFromTheOutputsReleaseToTheNextStart)
{
    struct Step { void (*change)(); const char* line; bool toStandardOutput; };
    // The steps build on each other and must stay in this order: the first changes nothing, the
    // second releases the output, and the third takes it again.
    const Step steps[] = {
        { nullptr, "held\n", true },
        { &ShutdownLogOutput, "released\n", false },
        { &InitializeLogOutput, "taken again\n", true },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.line);
        // Capturing begins before the change, so anything written by the change itself would be
        // noticed too. Standard error is captured to show that dropped text is not diverted there.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        if (step.change != nullptr)
            step.change();
        PrintToConsole("%s", step.line);
        LogString("a logged line");
        // Both captures end before the checks, so that a failure report goes to the real output.
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        // The logged line appears bare because plain logs have no stack trace by default.
        const std::string expected = std::string(step.line) + "a logged line\n";
        EXPECT_EQ(step.toStandardOutput ? expected : "", out);
        EXPECT_EQ("", err);
    }
}
