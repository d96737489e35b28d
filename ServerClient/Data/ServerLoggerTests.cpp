/*
 * Checks the logger's filtering, console text and events by capturing standard output and
 * recording what reaches a facade. The expected lines are built with ConsoleLine, so the tests
 * follow its format rather than repeat it. The console floor is shared by the whole process, so
 * the test that raises it also lowers it.
 */
#include "ServerClient/Data/ServerLogger.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Records events at once, without a queue, so a test can compare them as soon as the log call
// returns.
class RecordingFacade : public ServerFacadeLink
{
public:
    // The logger receives this pointer before events is constructed. Its constructor only stores
    // the pointer, and nothing is dispatched until a test logs.
    RecordingFacade() : logger(this) {}
    ServerLogger& GetLogger() override { return logger; }
    void DispatchLogEvent(int32_t level, const std::string& message) override { events.emplace_back(level, message); }

    ServerLogger logger;
    std::vector<std::pair<int32_t, std::string>> events;
};
}

TEST(ServerLogger, DropsDebugAndPassesTheOtherLevels)
{
    RecordingFacade facade;
    testing::internal::CaptureStdout();
    // Debug is 100 and a new logger starts at 200, so this line reaches neither the console nor
    // the facade.
    facade.logger.Debug("hidden");
    facade.logger.Info("one");
    // The two texts are joined before logging, so they make one console line and one event.
    facade.logger.Warn({ "two", "parts" });
    facade.logger.Error("three");
    std::string console = testing::internal::GetCapturedStdout();

    EXPECT_EQ(std::string::npos, console.find("hidden"));
    EXPECT_EQ(ServerLogger::ConsoleLine(200, "one") + "\n" + ServerLogger::ConsoleLine(300, "two parts") + "\n" +
                  ServerLogger::ConsoleLine(400, "three") + "\n",
              console);
    const std::vector<std::pair<int32_t, std::string>> expected = { { 200, "one" }, { 300, "two parts" }, { 400, "three" } };
    EXPECT_EQ(expected, facade.events);
}

TEST(ServerLogger, WithoutFacadeWritesTheConsoleOnly)
{
    // Event output is on by default, but with a null facade the event step is skipped.
    ServerLogger logger(nullptr);
    testing::internal::CaptureStdout();
    logger.Warn("alone");
    EXPECT_EQ(ServerLogger::ConsoleLine(300, "alone") + "\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(200, logger.Level());
}

// The console floor keeps lines below it off the console only: the events still carry every
// line the logger's own level lets through, and the floor comes back down for later loggers.
TEST(ServerLogger, TheConsoleFloorHoldsBackConsoleLinesButNotEvents)
{
    RecordingFacade facade;
    ServerLogger::SetConsoleLevel(300);
    testing::internal::CaptureStdout();
    facade.logger.Info("packet dump");
    facade.logger.Warn("a warning");
    facade.logger.Error("an error");
    const std::string quiet = testing::internal::GetCapturedStdout();
    // Without this the line below, at 200, would stay under the floor of 300 and the second
    // capture would be empty.
    ServerLogger::SetConsoleLevel(0);
    testing::internal::CaptureStdout();
    facade.logger.Info("after");
    const std::string again = testing::internal::GetCapturedStdout();

    EXPECT_EQ(ServerLogger::ConsoleLine(300, "a warning") + "\n" + ServerLogger::ConsoleLine(400, "an error") + "\n", quiet);
    EXPECT_EQ(ServerLogger::ConsoleLine(200, "after") + "\n", again);
    // Level 200 equals the logger's own level and is not below it, so the first line is an event
    // although the console floor of 300 hid it.
    const std::vector<std::pair<int32_t, std::string>> expected = { { 200, "packet dump" }, { 300, "a warning" }, { 400, "an error" }, { 200, "after" } };
    EXPECT_EQ(expected, facade.events);
}

TEST(ServerLogger, LevelNamesAndEventTypes)
{
    struct Case
    {
        int32_t level;
        const char* name;
    };
    const Case cases[] = { { 100, "Debug" }, { 200, "Info" }, { 300, "Warn" }, { 400, "Error" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(c.name, ServerLogLevelName(c.level));
        EXPECT_EQ(std::string("log") + c.name, ServerLogger::EventTypeForLevel(c.level));
        EXPECT_NE(std::string::npos, ServerLogger::ConsoleLine(c.level, "text").find(c.name));
    }
    EXPECT_EQ("a b c", ServerLogger::Join({ "a", "b", "c" }));
    EXPECT_EQ("", ServerLogger::Join({}));
}
