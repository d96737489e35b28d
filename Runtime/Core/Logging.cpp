#include "Runtime/Core/Logging.h"

#include "Runtime/Core/CallbackInvocationGuard.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace logging_detail
{
// Error, Assert, Warning, Log, Exception, and the sixth entry.
std::atomic<int32_t> s_StackTraceLogTypes[kStackTraceLogTypeCount] = {
    { kStackTraceLogScriptOnly }, { kStackTraceLogScriptOnly }, { kStackTraceLogScriptOnly },
    { kStackTraceLogNone },       { kStackTraceLogScriptOnly }, { kStackTraceLogScriptOnly },
};
std::atomic<ConsoleHook> s_ConsoleHook{ nullptr };
std::atomic<ScriptStackTraceProvider> s_StackTraceProvider{ nullptr };

// Set while this thread is logging: anything it logs meanwhile (from a listener, the console
// hook or the stack-trace provider) is dropped instead of recursing.
thread_local bool t_LoggingInProgress = false;

// An entry kept by DispatchLogEntryAfterCurrent, with its own copies of the texts.
struct DeferredLogEntry
{
    core::string message, stackTrace, consoleStackTrace, file;
    bool hasStackTrace, hasConsoleStackTrace;
    LogEntry entry;
};
// Entries waiting for this thread's current dispatch to end, and whether they are being
// dispatched now.
thread_local std::vector<DeferredLogEntry>* t_DeferredEntries = nullptr;
thread_local bool t_DispatchingDeferred = false;

const char kNoStackTrace[] = "Stacktrace is not supported on this platform.";

// Whether the runtime's last clean-up released the log output (ShutdownLogOutput). Constant
// initialised: the log is used before main.
std::atomic<bool> s_LogOutputReleased{ false };

// The console's stream: the standard output while the log holds it, none once the runtime's
// clean-up released it.
FILE* ConsoleStream() { return s_LogOutputReleased.load() ? nullptr : stdout; }

struct ListenerSlot
{
    LogListener listener;
    void* userData;
};
enum { kMaxListeners = 16 };
ListenerSlot s_Listeners[kMaxListeners];
int s_ListenerCount = 0;
Mutex& ListenerMutex()
{
    static Mutex mutex;
    return mutex;
}

// Nodes of the "LogMessages" set live under "Utility".
template<class T>
struct UtilityAllocator
{
    typedef T value_type;
    UtilityAllocator() = default;
    template<class U>
    UtilityAllocator(const UtilityAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateMemory(n * sizeof(T), alignof(T), kMemUtility, kAllocateOptionNone, __FILE__, __LINE__)); }
    void deallocate(T* p, size_t) { FreeMemory(p, kMemUtility); }
    template<class U>
    bool operator==(const UtilityAllocator<U>&) const { return true; }
};

struct LoggedOnce
{
    core::string text;
    uint32_t mode;
    int32_t instanceID;
};
struct LoggedOnceLess
{
    bool operator()(const LoggedOnce& a, const LoggedOnce& b) const
    {
        if (a.instanceID != b.instanceID)
            return a.instanceID < b.instanceID;
        if (a.mode != b.mode)
            return a.mode < b.mode;
        return a.text < b.text;
    }
};
typedef std::set<LoggedOnce, LoggedOnceLess, UtilityAllocator<LoggedOnce>> LoggedOnceSet;

StaticLazyGlobal<LoggedOnceSet> s_LogMessages(kMemUtility, 16, "LogMessages", "Utility", kStaticLazyGlobalDeferred);

void PrintAtLevel(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintAtLevel(int32_t level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintToConsoleV(level, format, arguments);
    va_end(arguments);
}

bool CallListeners(const LogEntry& entry)
{
    bool print = true;
    Mutex::AutoLock lock(ListenerMutex());
    for (int i = 0; i < s_ListenerCount; ++i)
        if (!s_Listeners[i].listener(entry, s_Listeners[i].userData))
            print = false;
    return print;
}
} // namespace logging_detail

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

int32_t ConsoleLevelForMode(uint32_t mode)
{
    if (mode & 0x404)
        return 3;
    if (mode & 0x280)
        return 2;
    if (mode & 0x200002)
        return 1;
    return 0;
}

void SetStackTraceLogTypeForAll(StackTraceLogType type)
{
    for (std::atomic<int32_t>& entry : logging_detail::s_StackTraceLogTypes)
        entry.store(type, std::memory_order_relaxed);
}

void SetStackTraceLogType(int32_t logType, StackTraceLogType type)
{
    if (logType < 0 || logType >= kStackTraceLogTypeCount)
        return;
    logging_detail::s_StackTraceLogTypes[logType].store(type, std::memory_order_relaxed);
}

StackTraceLogType GetStackTraceLogType(int32_t logType)
{
    if (logType < 0 || logType >= kStackTraceLogTypeCount)
        return kStackTraceLogNone;
    return static_cast<StackTraceLogType>(logging_detail::s_StackTraceLogTypes[logType].load(std::memory_order_relaxed));
}

void SetScriptStackTraceProvider(ScriptStackTraceProvider provider)
{
    logging_detail::s_StackTraceProvider.store(provider);
}

void SetConsoleHook(ConsoleHook hook)
{
    logging_detail::s_ConsoleHook.store(hook);
}

void LogMessage(const char* message, int32_t errorNumber, const char* file, int32_t line, uint32_t mode,
                int32_t instanceID, int32_t identifier, void* extra)
{
    using namespace logging_detail;
    // Dropped here already, so that a stack-trace provider that logs cannot recurse.
    if (t_LoggingInProgress)
        return;
    if (message == nullptr)
        message = "";
    core::string stackTrace(kMemLog);
    core::string consoleStackTrace(kMemLog);
    core::string fileText(file != nullptr ? file : "", kMemLog);
    if ((mode & kLogModeNoStackTrace) == 0)
    {
        switch (GetStackTraceLogType(LogTypeForMode(mode)))
        {
            case kStackTraceLogFull:
                stackTrace = kNoStackTrace;
                consoleStackTrace = kNoStackTrace;
                break;
            case kStackTraceLogScriptOnly:
                if (ScriptStackTraceProvider provider = s_StackTraceProvider.load())
                {
                    const core::string messageText(message, kMemLog);
                    t_LoggingInProgress = true;
                    provider(messageText, stackTrace, consoleStackTrace, errorNumber, fileText, &line, mode, instanceID);
                    t_LoggingInProgress = false;
                }
                break;
            default:
                break;
        }
    }
    const LogEntry entry{ message, stackTrace.c_str(), consoleStackTrace.c_str(), errorNumber, fileText.c_str(), line, mode, instanceID, identifier, extra };
    DispatchLogEntry(entry);
}

namespace logging_detail
{
// Runs after a dispatch on this thread has ended: each waiting entry is dispatched in the order
// it came, with its texts pointing at the kept copies.
void DispatchDeferredLogEntries()
{
    if (t_DeferredEntries == nullptr || t_DeferredEntries->empty() || t_DispatchingDeferred)
        return;
    std::unique_ptr<std::vector<DeferredLogEntry>> waiting(t_DeferredEntries);
    t_DeferredEntries = nullptr;
    t_DispatchingDeferred = true;
    // Down again however the loop ends: a dispatch that throws must not leave this thread
    // dropping every later deferred entry.
    struct Lowered
    {
        ~Lowered() { t_DispatchingDeferred = false; }
    } lowered;
    for (DeferredLogEntry& kept : *waiting)
    {
        LogEntry entry = kept.entry;
        entry.message = kept.message.c_str();
        entry.stackTrace = kept.hasStackTrace ? kept.stackTrace.c_str() : nullptr;
        entry.consoleStackTrace = kept.hasConsoleStackTrace ? kept.consoleStackTrace.c_str() : nullptr;
        entry.file = kept.file.c_str();
        DispatchLogEntry(entry);
    }
}
} // namespace logging_detail

void DispatchLogEntry(const LogEntry& entry)
{
    using namespace logging_detail;
    const LogType type = LogTypeForMode(entry.mode);
    if (t_LoggingInProgress)
        return;
    t_LoggingInProgress = true;

    const core::string message(entry.message != nullptr ? entry.message : "", kMemLog);
    const core::string stackTrace(entry.stackTrace != nullptr ? entry.stackTrace : "", kMemLog);
    // Any thread logs while the main thread may put entries in or take them out: the pass runs
    // under the list's guard.
    CallbackInvocationGuard::BeginInvoke();
    GetGlobalCallbacks().logMessageReceived.Invoke(message, stackTrace, type, CurrentThreadIsMainThread());
    CallbackInvocationGuard::EndInvoke();

    if (CallListeners(entry))
    {
        core::string consoleText(message, kMemLog);
        if (entry.consoleStackTrace != nullptr)
        {
            consoleText.push_back('\n');
            consoleText.append(entry.consoleStackTrace);
        }
        const int32_t level = ConsoleLevelForMode(entry.mode);
        if (GetStackTraceLogType(type) != kStackTraceLogNone || (entry.mode & 0x300) != 0)
        {
            const core::string errorText = entry.errorNumber != 0 ? FormatString("Error: %i ", entry.errorNumber) : core::string(kMemLog);
            const bool multiLine = consoleText.find('\n') != core::string::npos;
            PrintAtLevel(level, "%s %s(%sFilename: %s Line: %i)%s", consoleText.c_str(), multiLine ? "\n" : "", errorText.c_str(),
                         entry.file != nullptr ? entry.file : "", entry.line, multiLine ? "\n\n" : "\n");
        }
        else
            PrintAtLevel(level, "%s\n", message.c_str());
    }
    t_LoggingInProgress = false;
    DispatchDeferredLogEntries();
}

void DispatchLogEntryAfterCurrent(const LogEntry& entry)
{
    using namespace logging_detail;
    if (!t_LoggingInProgress)
    {
        DispatchLogEntry(entry);
        return;
    }
    if (t_DispatchingDeferred)
        return;
    if (t_DeferredEntries == nullptr)
        t_DeferredEntries = new std::vector<DeferredLogEntry>();
    DeferredLogEntry kept{ core::string(entry.message != nullptr ? entry.message : "", kMemLog),
                           core::string(entry.stackTrace != nullptr ? entry.stackTrace : "", kMemLog),
                           core::string(entry.consoleStackTrace != nullptr ? entry.consoleStackTrace : "", kMemLog),
                           core::string(entry.file != nullptr ? entry.file : "", kMemLog),
                           entry.stackTrace != nullptr, entry.consoleStackTrace != nullptr, entry };
    t_DeferredEntries->push_back(std::move(kept));
}

void LogMessageOnce(const core::string& text, uint32_t mode, int32_t instanceID)
{
    using namespace logging_detail;
    // The set is the static initialisation pass's to make: before the pass (module
    // registration, the command line, the memory manager's start-up) there is nothing to
    // remember a message in, so every one is logged; a lookup here must not make the set.
    if (s_LogMessages.IsCreated())
    {
        LoggedOnce key{ core::string(text.c_str(), text.size(), kMemUtility), mode, instanceID };
        if (!s_LogMessages.Get().insert(std::move(key)).second)
            return;
    }
    LogMessage(text.c_str(), 0, "", 0, mode, instanceID);
}

void ClearLogMessageOnceSet()
{
    if (logging_detail::s_LogMessages.IsCreated())
        logging_detail::s_LogMessages.Get().clear();
}

void PrintToConsoleV(int32_t level, const char* format, va_list arguments)
{
    if (ConsoleHook hook = logging_detail::s_ConsoleHook.load())
    {
        va_list copy;
        va_copy(copy, arguments);
        const bool alsoToOutput = hook(level, format, copy);
        va_end(copy);
        if (!alsoToOutput)
            return;
    }
    // With no output stream (released by the runtime's clean-up) the text is dropped.
    FILE* stream = logging_detail::ConsoleStream();
    if (stream == nullptr)
        return;
    std::vfprintf(stream, format, arguments);
    std::fflush(stream);
}

void InitializeLogOutput()
{
    logging_detail::s_LogOutputReleased.store(false);
}

void ShutdownLogOutput()
{
    // What the log and the rest of the engine wrote to the standard output reaches it before the
    // log lets go; the stream itself stays open, the program still writes its own lines there.
    std::fflush(stdout);
    logging_detail::s_LogOutputReleased.store(true);
}

void PrintToConsole(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintToConsoleV(5, format, arguments);
    va_end(arguments);
}

void PrintLongText(const char* text, int32_t maxLineLength)
{
    // Any length below 1 would never advance: it counts as the default.
    const size_t maximum = maxLineLength < 1 ? 1023 : static_cast<size_t>(maxLineLength);
    const char* p = text;
    while (*p == '\r' || *p == '\n')
        ++p;
    while (*p != 0)
    {
        const size_t lineLength = std::strcspn(p, "\r\n");
        const size_t piece = lineLength < maximum ? lineLength : maximum;
        const core::string pieceText(p, piece, kMemLog);
        PrintToConsole("%s\n", pieceText.c_str());
        p += piece;
        if (piece == lineLength)
            while (*p == '\r' || *p == '\n')
                ++p;
    }
}

void AddLogListener(LogListener listener, void* userData)
{
    using namespace logging_detail;
    Mutex::AutoLock lock(ListenerMutex());
    if (s_ListenerCount < kMaxListeners)
        s_Listeners[s_ListenerCount++] = { listener, userData };
}

void RemoveLogListener(LogListener listener, void* userData)
{
    using namespace logging_detail;
    Mutex::AutoLock lock(ListenerMutex());
    for (int i = 0; i < s_ListenerCount; ++i)
    {
        if (s_Listeners[i].listener == listener && s_Listeners[i].userData == userData)
        {
            // Later listeners keep their order.
            for (int j = i + 1; j < s_ListenerCount; ++j)
                s_Listeners[j - 1] = s_Listeners[j];
            --s_ListenerCount;
            return;
        }
    }
}
