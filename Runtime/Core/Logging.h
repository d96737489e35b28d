// The engine's one logging entry: LogMessage classifies a message by its mode word, hands it
// to the registered log listeners and prints it to the console. Callable from any thread.
#pragma once

#include <cstdint>

enum LogType : int32_t
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

// Mode bits used across the engine.
enum LogMode : uint32_t
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeFatal = 0x10,
    kLogModeScriptingWarning = 0x200,
    kLogModeReportBug = 0x8000,
    kLogModeException = 0x20000,
    kLogModeNoStackTrace = 0x40000,
};

struct LogEntry
{
    const char* message;
    const char* stackTrace;
    const char* consoleStackTrace;
    int32_t errorNumber;
    const char* file;
    int32_t line;
    uint32_t mode;
    int32_t instanceID;
    int32_t identifier;
    void* extra;
};

LogType LogTypeForMode(uint32_t mode);

void LogMessage(const char* message, int32_t errorNumber, const char* file, int32_t line, uint32_t mode,
                int32_t instanceID = 0, int32_t identifier = 0, void* extra = nullptr);
void DispatchLogEntry(const LogEntry& entry);

// printf-style output to the console (standard output unless a console hook is installed).
void PrintToConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Listeners receive every entry; a listener returning false stops the console print of it
// (how tests silence the messages they expect).
typedef bool (*LogListener)(const LogEntry& entry, void* userData);
void AddLogListener(LogListener listener, void* userData);
void RemoveLogListener(LogListener listener, void* userData);

#define ErrorString(message) LogMessage((message), 0, "", __LINE__, kLogModeError)
#define WarningString(message) LogMessage((message), 0, "", __LINE__, kLogModeScriptingWarning)
#define LogString(message) LogMessage((message), 0, "", __LINE__, kLogModeLog)
