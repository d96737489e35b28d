/*
 * Checks the command-line store and the copy buffer through their public functions. The arguments
 * and flags belong to the process, not to the fixture, so a test installs its own list through
 * StartWith or SetupCommandLine and TearDown clears it again. The stack-trace option can't be read
 * back directly, so those tests log a probe error and look at what a temporary listener receives.
 */
#include "Runtime/Core/CommandLine.h"

#include "Runtime/Core/Logging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace commandline_test
{
// Sets the arguments up for one test and forgets them after it.
class CommandLineTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Zero arguments with a null array stands for an empty command line, so the next test
        // finds no option left over.
        SetupCommandLine(0, nullptr);
        SetBatchmode(false);
        // The log's defaults: ScriptOnly for every type but Log.
        SetStackTraceLogTypeForAll(static_cast<StackTraceLogType>(1));
        // Has to follow the call for all types, which would otherwise overwrite the separate
        // setting for Log.
        SetStackTraceLogType(kLogTypeLog, static_cast<StackTraceLogType>(0));
    }
    // Puts a program path at index 0, as a real argv has, so the listed arguments start at index
    // 1.
    void StartWith(std::vector<const char*> arguments)
    {
        m_Arguments = std::move(arguments);
        m_Arguments.insert(m_Arguments.begin(), "/opt/orvex/player");
        SetupCommandLine(static_cast<int32_t>(m_Arguments.size()), m_Arguments.data());
    }
    static std::vector<std::string> Values(const char* name)
    {
        std::vector<std::string> result;
        for (const core::string& value : GetValuesForArgument(name))
            result.push_back(value.c_str());
        return result;
    }

    std::vector<const char*> m_Arguments;
};
}
using namespace commandline_test;

TEST_F(CommandLineTest, OptionsMatchWithoutCaseAndCollectTheirValues)
{
    // For "a" the values are 1, - and 2: collection stops at "-b", and the later "-A other" is not
    // merged in although it matches without case.
    StartWith({ "-a", "1", "-", "2", "-b", "3", "-A", "other", "-empty", "-last", "x", "-" });
    struct Case
    {
        const char* name;
        bool present;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        { "a", true, { "1", "-", "2" } }, // the first match counts; a lone "-" is a value
        { "A", true, { "1", "-", "2" } },
        { "b", true, { "3" } },
        { "empty", true, {} },
        { "last", true, { "x", "-" } },
        { "c", false, {} },
        { "1", false, {} }, // values are not options
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HasArgument(c.name), c.present);
        EXPECT_EQ(Values(c.name), c.values);
        // A missing option and one without values both give the empty string; HasArgument is what
        // tells them apart.
        EXPECT_EQ(GetFirstValueForArgument(c.name), c.values.empty() ? "" : c.values[0].c_str());
    }
}

TEST_F(CommandLineTest, RunModeFlags)
{
    struct Case
    {
        std::vector<const char*> arguments;
        bool batchmode;
        bool interactive;
    };
    // The rows run in one process, so a row that expects false after one that set a flag also
    // checks that a new set-up clears the old flags.
    const Case cases[] = {
        { {}, false, true },
        { { "-BATCHMODE" }, true, false },
        { { "-runTests" }, false, false },
        { { "-runEditorTests" }, false, false },
        { { "-runTests", "-runEditorTests" }, false, false },
        { { "-automated" }, false, false },
        { { "batchmode" }, false, true }, // not an option without its '-'
        { { "-batchmodes" }, false, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.arguments.size() << " arguments, first " << (c.arguments.empty() ? "" : c.arguments[0]));
        StartWith(c.arguments);
        EXPECT_EQ(IsBatchmode(), c.batchmode);
        EXPECT_EQ(IsInteractiveRun(), c.interactive);
    }
    // Batch mode can also be switched on by code, without any argument, and then ends the
    // interactive state in the same way.
    StartWith({});
    SetBatchmode(true);
    EXPECT_TRUE(IsBatchmode());
    EXPECT_FALSE(IsInteractiveRun());
}

namespace commandline_test
{
bool RecordStackTrace(const LogEntry& entry, void* out)
{
    *static_cast<std::string*>(out) = entry.stackTrace != nullptr ? entry.stackTrace : "";
    return false; // keep it off the console
}

// Whether an error logged now gets the full stack trace text.
bool ErrorsGetFullStackTrace()
{
    // The listener writes through a pointer to this local, so it must be removed, with the same
    // function and pointer pair, before the function returns.
    std::string stackTrace;
    AddLogListener(&RecordStackTrace, &stackTrace);
    LogMessage("probe", 0, "", __LINE__, kLogModeError);
    RemoveLogListener(&RecordStackTrace, &stackTrace);
    return !stackTrace.empty();
}
}

TEST_F(CommandLineTest, StackTraceOptionTakesExactValues)
{
    const StackTraceLogType kNone = static_cast<StackTraceLogType>(0);
    const StackTraceLogType kFull = static_cast<StackTraceLogType>(2);
    struct Case
    {
        std::vector<const char*> arguments;
        StackTraceLogType before;
        bool fullAfter;
    };
    // The starting type is picked so that the result shows what the option did: "Full" starts from
    // none, while rows in which nothing may change start from full and must still have a trace.
    const Case cases[] = {
        { { "-stackTraceLogType", "Full", "-x" }, kNone, true },
        { { "-stacktracelogtype", "None" }, kFull, false },
        { { "-stackTraceLogType", "ScriptOnly" }, kFull, false },
        { { "-stackTraceLogType", "none" }, kFull, true }, // values are case-sensitive
        { { "-stackTraceLogType", "-x" }, kFull, true },   // no value: nothing changes
        { { "-stackTraceLogType" }, kFull, true },
        { { "-other", "None" }, kFull, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.arguments[0] << " " << (c.arguments.size() > 1 ? c.arguments[1] : ""));
        // The starting type is set before the arguments are evaluated; the other way round it
        // would overwrite what the option chose.
        SetStackTraceLogTypeForAll(c.before);
        StartWith(c.arguments);
        EXPECT_EQ(ErrorsGetFullStackTrace(), c.fullAfter);
    }
}

// A shell started with an argument array of its caller's (a test's, a launcher's) keeps
// answering after that array and its strings are gone.
TEST_F(CommandLineTest, TheArgumentsOutliveTheCallersArray)
{
    {
        std::vector<std::string> texts = { "/opt/orvex/player", "-batchmode", "-logFile", "out.txt" };
        std::vector<const char*> pointers;
        for (const std::string& text : texts)
            pointers.push_back(text.c_str());
        SetupCommandLine(static_cast<int32_t>(pointers.size()), pointers.data());
        // Same length, so the characters are overwritten in place: a kept pointer to them would
        // now read x's, and a kept pointer to the array would find "-scribbled".
        for (std::string& text : texts)
            text.assign(text.size(), 'x');
        pointers.assign(pointers.size(), "-scribbled");
    }
    EXPECT_TRUE(HasArgument("batchmode"));
    EXPECT_FALSE(HasArgument("scribbled"));
    EXPECT_EQ(Values("logFile"), std::vector<std::string>{ "out.txt" });
}

TEST(SystemCopyBufferTest, KeepsACopyOfTheText)
{
    EXPECT_EQ(GetSystemCopyBuffer(), "");
    core::string text("copied text that is longer than the inline buffer");
    SetSystemCopyBuffer(text);
    // Changing the source after the call shows that the buffer does not share its characters.
    text = "changed";
    EXPECT_EQ(GetSystemCopyBuffer(), "copied text that is longer than the inline buffer");
    SetSystemCopyBuffer("");
    EXPECT_EQ(GetSystemCopyBuffer(), "");
}
