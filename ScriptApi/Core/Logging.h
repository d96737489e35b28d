// The script API's logging: the Debug facade over the default ScriptLogger (filter by log type and
// an on/off switch), the log writer DebugLogHandler that hands text to the engine log, the log
// callbacks of Application (main-thread and any-thread lists; the first one switches the engine's
// forwarding on), UnhandledExceptionHandler with its inner-exception chain, and OrvexException.
// Debug, the logger and CallLogCallback run on any thread; callbacks are added on the main thread.
#pragma once

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Object.h"

namespace OrvexEngine
{
enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

// ILogWriter (LogFormat, LogException) and IScriptLogger (Log, Log with context, LogFormat), as
// registered interfaces: a writer of another class is called through its registered methods.
struct ILogWriter
{
    static ScriptClass* GetScriptClass();
};

struct DebugLogHandler : ScriptObject
{
    void LogFormat(LogType logType, Object* context, ScriptString* format, ScriptArray* args);
    void LogException(ScriptException* exception, Object* context);
    static void Internal_Log(LogType level, ScriptString* message, Object* context);
    static void Internal_LogException(ScriptException* exception, Object* context);
};

struct ScriptLogger : ScriptObject
{
    ScriptRef<ScriptObject> m_Writer; // an ILogWriter
    bool m_Active;
    LogType m_FilterType;

    static ScriptRef<ScriptLogger> New(ScriptObject* writer);

    ScriptRef<ScriptObject> get_logHandler() const { return m_Writer; }
    void set_logHandler(ScriptObject* writer) { m_Writer = ScriptRef<ScriptObject>(writer); }
    bool get_logEnabled() const { return m_Active; }
    void set_logEnabled(bool value) { m_Active = value; }
    LogType get_filterLogType() const { return m_FilterType; }
    void set_filterLogType(LogType value) { m_FilterType = value; }

    bool IsLogTypeAllowed(LogType logType) const
    {
        return m_Active && (int32_t(logType) <= int32_t(m_FilterType) || logType == LogType::Exception);
    }
    void Log(LogType logType, ScriptObject* message);
    void Log(LogType logType, ScriptObject* message, Object* context);
    void LogFormat(LogType logType, ScriptString* format, ScriptArray* args);
    void LogFormat(LogType logType, Object* context, ScriptString* format, ScriptArray* args);
    void LogException(ScriptException* exception, Object* context);

    // The text of a message object: a fixed text when missing, else its own text form.
    static ScriptRef<ScriptString> GetString(ScriptObject* message);

private:
    void WriteFormat(LogType logType, Object* context, ScriptString* format, ScriptArray* args);
};

struct Debug
{
    static ScriptLogger* get_defaultLogger();
    static void Log(ScriptObject* message);
    static void LogError(ScriptObject* message);
    static void LogError(ScriptObject* message, Object* context);
    static void LogErrorFormat(ScriptString* format, ScriptArray* args);
    static void LogErrorFormat(Object* context, ScriptString* format, ScriptArray* args);
    static void LogWarning(ScriptObject* message);
    static void LogWarning(ScriptObject* message, Object* context);
    static void LogWarningFormat(ScriptString* format, ScriptArray* args);
    static void LogWarningFormat(Object* context, ScriptString* format, ScriptArray* args);
    static void LogException(ScriptException* exception);
    static void LogException(ScriptException* exception, Object* context);
};

// Application.LogCallback: (message, stack trace, log type).
struct LogReceivedCallback : ScriptDelegate
{
    static ScriptClass* GetScriptClass();
    void Invoke(ScriptString* condition, ScriptString* stackTrace, LogType type);
};

struct UnhandledExceptionHandler
{
    // Subscribes OnUnhandledException to the runtime's unhandled-exception event (once, however
    // often the engine sets the runtime up).
    static void RegisterUECatcher();
    static void OnUnhandledException(ScriptObject* sender, ScriptObject* args);
    static void LogExceptionChain(ScriptString* title, ScriptException* exception);
    static void NativeUnhandledExceptionHandler(ScriptString* managedExceptionType, ScriptString* managedExceptionMessage,
                                                ScriptString* managedExceptionStack);
};

// The runtime's serialization context, the second argument of a deserializing constructor.
struct StreamingContext
{
    ScriptObject* m_AdditionalContext;
    int32_t m_State;
};

// The engine's own exception type; its constructors set the error code 0x80004003, except the
// deserializing one (serialization record, context), which leaves it as the base has it.
struct OrvexException : ScriptException
{
    static constexpr int32_t kErrorCode = int32_t(0x80004003u);
    static ScriptRef<ScriptException> New();
    static ScriptRef<ScriptException> New(const char* message);
    static ScriptRef<ScriptException> New(const char* message, ScriptException* inner);
    void Construct();
    void Construct(ScriptString* message);
    void Construct(ScriptString* message, ScriptException* inner);
    // A null record raises ArgumentNullException ("info").
    void ConstructDeserialized(ScriptObject* info, StreamingContext context);
};

void RegisterLoggingClasses(ScriptImage* engineImage);
// A finaliser's clean-up (an engine release through its internal call). An error it raises is
// logged as an exception, not dropped: the finaliser has no caller to raise to, and raising it
// on as an unhandled exception would end the process over a record that could not be freed, and
// leave the collector's other objects unfinalised.
template<class Cleanup>
void RunFinalizerCleanup(Cleanup&& cleanup)
{
    try
    {
        cleanup();
    }
    catch (const ScriptExceptionError& error)
    {
        Debug::LogException(error.GetException().Get());
    }
}
} // namespace OrvexEngine
