/*
 * Filters log lines by two floors and sends the accepted ones to standard output and to the
 * facade. The logger's own level decides whether a line goes anywhere at all; the process-wide
 * console floor then holds back only the console copy. Both the console line and the event type
 * take their level name from the same function, so the two agree.
 */
#include "ServerClient/Data/ServerLogger.h"

#include "ServerClient/Data/DumpFormatter.h"

#include <atomic>
#include <cstdio>

std::string ServerLogLevelName(int32_t level)
{
    switch (level)
    {
    case 100: return "Debug";
    case 200: return "Info";
    case 300: return "Warn";
    case 400: return "Error";
    default: return "Level" + std::to_string(level);
    }
}

namespace serverlogger_detail
{
// Shared by all loggers in the process. Relaxed order is enough because no other data is published
// through this number.
std::atomic<int32_t> s_ConsoleLevel{0};
} // namespace serverlogger_detail

void ServerLogger::SetConsoleLevel(int32_t level) { serverlogger_detail::s_ConsoleLevel.store(level, std::memory_order_relaxed); }
int32_t ServerLogger::ConsoleLevel() { return serverlogger_detail::s_ConsoleLevel.load(std::memory_order_relaxed); }

ServerLogger::ServerLogger(ServerFacadeLink* facade) : m_Facade(facade)
{
}

std::string ServerLogger::Join(std::initializer_list<std::string_view> texts)
{
    std::string joined;
    bool first = true;
    for (std::string_view text : texts)
    {
        if (!first)
            joined += DumpFormatter::kSeparator;
        first = false;
        joined += text;
    }
    return joined;
}

std::string ServerLogger::ConsoleLine(int32_t level, std::string_view text)
{
    std::string line = "[ServerClient] ";
    line += ServerLogLevelName(level);
    line += ": ";
    line += text;
    return line;
}

std::string ServerLogger::EventTypeForLevel(int32_t level)
{
    return "log" + ServerLogLevelName(level);
}

// With the default level 200, a line at 100 stops at the first test. With a console floor of 400,
// a line at 300 skips the console but still reaches the facade.
void ServerLogger::Log(int32_t level, std::string_view text)
{
    if (level < m_Level)
        return;
    if (m_ConsoleOutput && level >= ConsoleLevel())
    {
        // One write per line so lines from several threads do not interleave.
        std::string line = ConsoleLine(level, text);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    if (m_EventOutput && m_Facade != nullptr)
        m_Facade->DispatchLogEvent(level, std::string(text));
}
