// Placeholder logging entry, to be completed with stack-trace settings and console hooks.
#include "Runtime/Core/Logging.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace
{
struct ListenerSlot
{
    LogListener listener;
    void* userData;
};
ListenerSlot s_Listeners[16];
int s_ListenerCount = 0;
std::recursive_mutex& ListenerMutex()
{
    static std::recursive_mutex m;
    return m;
}
}

LogType LogTypeForMode(uint32_t mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x102951)
        return kLogTypeError;
    if (mode & 0x200002)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

void LogMessage(const char* message, int32_t errorNumber, const char* file, int32_t line, uint32_t mode,
                int32_t instanceID, int32_t identifier, void* extra)
{
    LogEntry entry{ message, "", "", errorNumber, file, line, mode, instanceID, identifier, extra };
    DispatchLogEntry(entry);
}

void DispatchLogEntry(const LogEntry& entry)
{
    bool print = true;
    {
        std::lock_guard<std::recursive_mutex> lock(ListenerMutex());
        for (int i = 0; i < s_ListenerCount; ++i)
            if (!s_Listeners[i].listener(entry, s_Listeners[i].userData))
                print = false;
    }
    if (print)
        PrintToConsole("%s\n", entry.message ? entry.message : "");
}

void PrintToConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

void AddLogListener(LogListener listener, void* userData)
{
    std::lock_guard<std::recursive_mutex> lock(ListenerMutex());
    if (s_ListenerCount < 16)
        s_Listeners[s_ListenerCount++] = { listener, userData };
}

void RemoveLogListener(LogListener listener, void* userData)
{
    std::lock_guard<std::recursive_mutex> lock(ListenerMutex());
    for (int i = 0; i < s_ListenerCount; ++i)
    {
        if (s_Listeners[i].listener == listener && s_Listeners[i].userData == userData)
        {
            s_Listeners[i] = s_Listeners[--s_ListenerCount];
            return;
        }
    }
}
