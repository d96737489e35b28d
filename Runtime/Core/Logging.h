// The engine's one logging entry: LogMessage classifies a message by its mode word into a
// LogType, attaches a stack trace by the per-type setting, hands the entry to the log
// listeners (the logMessageReceived list of GlobalCallbacks, where the script layer's log
// handler registers, and the AddLogListener slots) and prints it to the console: the log
// output (the standard output; nothing once the output is released) unless a console hook swallows it.
// Callable from any thread; a message logged while the same thread is already logging is
// dropped.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdarg>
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

enum StackTraceLogType : int32_t
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
    kStackTraceLogFull = 2,
};
enum { kStackTraceLogTypeCount = 6 }; // one per LogType, and a sixth that is never consulted

struct LogEntry
{
    const char* message;
    const char* stackTrace;        // for listeners; may be null
    const char* consoleStackTrace; // for the console; null: the console text is the bare message
    int32_t errorNumber;           // 0 = none
    const char* file;
    int32_t line;
    uint32_t mode;
    int32_t instanceID; // 0 = none
    int32_t identifier; // carried unchanged
    void* extra;        // carried unchanged
};

LogType LogTypeForMode(uint32_t mode);
// Console level of a mode: 3 (0x404), 2 (0x280), 1 (0x200002), else 0. Plain console output is 5.
int32_t ConsoleLevelForMode(uint32_t mode);

void LogMessage(const char* message, int32_t errorNumber, const char* file, int32_t line, uint32_t mode,
                int32_t instanceID = 0, int32_t identifier = 0, void* extra = nullptr);
void DispatchLogEntry(const LogEntry& entry);
// Dispatches the entry now, or, when this thread is already dispatching one (a log callback's
// own failure), copies it and dispatches it right after that outer dispatch ends, so that it is
// not dropped as a nested message would be. An entry deferred while deferred entries are being
// dispatched is dropped: a callback that fails on every message would otherwise log its own
// failures without end.
void DispatchLogEntryAfterCurrent(const LogEntry& entry);

// Logs through LogMessage only when (text, mode, instance ID) was not logged once before
// since the last ClearLogMessageOnceSet (called at the end of every scene load). The set of
// messages logged is made by the static initialisation pass: before it, every call logs.
void LogMessageOnce(const core::string& text, uint32_t mode, int32_t instanceID);
void ClearLogMessageOnceSet();

// Stack-trace settings per LogType (defaults: ScriptOnly, except None for Log).
void SetStackTraceLogTypeForAll(StackTraceLogType type);
void SetStackTraceLogType(int32_t logType, StackTraceLogType type);
StackTraceLogType GetStackTraceLogType(int32_t logType);

// Installed by the script host: fills the stack traces of a ScriptOnly entry and may replace
// its file and line with the script's.
typedef void (*ScriptStackTraceProvider)(const core::string& message, core::string& stackTrace, core::string& consoleStackTrace,
                                         int32_t errorNumber, core::string& file, int32_t* line, uint32_t mode, int32_t instanceID);
void SetScriptStackTraceProvider(ScriptStackTraceProvider provider);

// Installed by the application shell: sees every console text first and returns true to let
// it also go to standard output, false to swallow it. Null clears it.
typedef bool (*ConsoleHook)(int32_t level, const char* format, va_list arguments);
void SetConsoleHook(ConsoleHook hook);

// The log output: the standard output from start-up. ShutdownLogOutput, the runtime's last
// clean-up step, flushes it and lets it go; console text after it (the static
// destructors', the shell's termination) is dropped: with no output stream nothing is written.
// InitializeLogOutput, at the runtime's first set-up, takes the standard output again.
void InitializeLogOutput();
void ShutdownLogOutput();

// printf-style output to the console at level 5.
void PrintToConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintToConsoleV(int32_t level, const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
// Prints a long text line by line, lines cut into pieces of at most maxLineLength (-1: 1023).
void PrintLongText(const char* text, int32_t maxLineLength = -1);

// Listeners receive every dispatched entry after the logMessageReceived list; a listener
// returning false keeps the entry off the console (how tests silence the messages they expect).
typedef bool (*LogListener)(const LogEntry& entry, void* userData);
void AddLogListener(LogListener listener, void* userData);
void RemoveLogListener(LogListener listener, void* userData);

#define ErrorString(message) LogMessage((message), 0, "", __LINE__, kLogModeError)
#define WarningString(message) LogMessage((message), 0, "", __LINE__, kLogModeScriptingWarning)
#define LogString(message) LogMessage((message), 0, "", __LINE__, kLogModeLog)
#define ErrorStringObject(message, instanceID) LogMessage((message), 0, "", __LINE__, kLogModeError, (instanceID))
#define WarningStringObject(message, instanceID) LogMessage((message), 0, "", __LINE__, kLogModeScriptingWarning, (instanceID))
