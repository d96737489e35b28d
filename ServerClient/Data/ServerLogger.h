// ServerLogger: the newer client's library logger. Each accepted line goes to standard output
// and, when the logger has a facade, is raised as a log event through it so the game can
// listen to the library's log. Log takes no lock and may run on any thread; the facade queues
// the event for the main thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class ServerLogger;

enum class ServerLogLevel : int32_t
{
    Debug = 100,
    Info = 200,
    Warn = 300,
    Error = 400,
};

// "Debug", "Info", "Warn", "Error"; "Level<n>" for other numbers.
std::string ServerLogLevelName(int32_t level);

// What the data layer needs of the client facade: its logger, and a way to raise a library
// log line as a log event (the facade builds a log event of that level, whose type is
// ServerLogger::EventTypeForLevel, with the text under the shared message key, and dispatches it).
class ServerFacadeLink
{
public:
    virtual ~ServerFacadeLink() = default;
    virtual ServerLogger& GetLogger() = 0;
    virtual void DispatchLogEvent(int32_t level, const std::string& message) = 0;
};

class ServerLogger
{
public:
    explicit ServerLogger(ServerFacadeLink* facade);

    ServerFacadeLink* Facade() const { return m_Facade; }
    bool ConsoleOutput() const { return m_ConsoleOutput; }
    bool EventOutput() const { return m_EventOutput; }
    int32_t Level() const { return m_Level; }

    // Each joins its texts with the separator and logs them at its level.
    void Debug(std::string_view text) { Log(static_cast<int32_t>(ServerLogLevel::Debug), text); }
    void Info(std::string_view text) { Log(static_cast<int32_t>(ServerLogLevel::Info), text); }
    void Warn(std::string_view text) { Log(static_cast<int32_t>(ServerLogLevel::Warn), text); }
    void Error(std::string_view text) { Log(static_cast<int32_t>(ServerLogLevel::Error), text); }
    void Debug(std::initializer_list<std::string_view> texts) { Log(static_cast<int32_t>(ServerLogLevel::Debug), Join(texts)); }
    void Info(std::initializer_list<std::string_view> texts) { Log(static_cast<int32_t>(ServerLogLevel::Info), Join(texts)); }
    void Warn(std::initializer_list<std::string_view> texts) { Log(static_cast<int32_t>(ServerLogLevel::Warn), Join(texts)); }
    void Error(std::initializer_list<std::string_view> texts) { Log(static_cast<int32_t>(ServerLogLevel::Error), Join(texts)); }

    // Drops lines below the logger's level; otherwise writes the console line and raises the
    // event as configured.
    void Log(int32_t level, std::string_view text);

    // The process's console floor: every logger writes console lines only from this level up
    // (events are raised as before). 0, the default, writes all; a program that keeps its
    // console quiet (the Player without --verbose) raises it, so the packet dumps and message
    // trees a debug level logs stay off the console.
    static void SetConsoleLevel(int32_t level);
    static int32_t ConsoleLevel();

    // The console line of a message: prefix, level name, separator, text.
    static std::string ConsoleLine(int32_t level, std::string_view text);
    // The type text of the log event of a level: "log" followed by the level's name.
    static std::string EventTypeForLevel(int32_t level);
    static std::string Join(std::initializer_list<std::string_view> texts);

private:
    ServerFacadeLink* m_Facade;
    bool m_ConsoleOutput = true;
    bool m_EventOutput = true;
    int32_t m_Level = static_cast<int32_t>(ServerLogLevel::Info);
};
