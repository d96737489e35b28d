/*
 * Carries a log message from the Debug facade through the default ScriptLogger, which filters it,
 * to a writer whose internal calls hand it to the engine. In the other direction CallLogCallback
 * passes engine messages to two delegate chains, each behind its own mutex. Unhandled exceptions
 * are logged through Debug as well and then reported to the engine once more by type, message and
 * stack. RegisterLoggingClasses has to run before the rest, since it fills the interface classes,
 * method pointers and script methods that the logger and RegisterUECatcher look up.
 */
#include "ScriptApi/Core/Logging.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/ScriptText.h"

#include <mutex>

namespace OrvexEngine
{
namespace logging_detail
{
const char* const kNullMessage = "Null";
ScriptClass* s_LogWriter = nullptr;
ScriptClass* s_ScriptLoggerInterface = nullptr;
// The interface's two methods, set by RegisterLoggingClasses. ScriptLogger calls a writer of a
// foreign class through them, so they must be filled before such a writer is used.
ScriptMethod* s_WriterLogFormat = nullptr;
ScriptMethod* s_WriterLogException = nullptr;

ScriptString* MessageFormat()
{
    // Detach gives up the reference without releasing it, so the string is never freed and the raw
    // pointer stays valid for every later message.
    static ScriptString* const format = ScriptStringNew("{0}").Detach(); // kept for the whole run
    return format;
}

ScriptRef<ScriptArray> OneArgument(ScriptObject* value)
{
    ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, 1);
    // The array slot is a plain pointer and storing into it counts nothing, so the array's
    // reference is taken by hand first. A null value leaves a null slot.
    if (value != nullptr)
        value->Retain();
    args->At<ScriptObject*>(0) = value;
    return args;
}

// A callback list read on any thread: each new chain is published whole under the lock, and a
// reader takes its own reference before it runs the chain.
struct LogCallbackList
{
    std::mutex mutex;
    ScriptRef<ScriptDelegate> chain;

    ScriptRef<ScriptDelegate> Read()
    {
        // The lock covers only the copy of the reference. The caller invokes the chain after it is
        // released, so a callback may add or remove callbacks without blocking on this
        // non-recursive mutex, and a chain replaced meanwhile stays alive until the call ends.
        std::lock_guard<std::mutex> lock(mutex);
        return chain;
    }
    void Add(ScriptDelegate* callback)
    {
        // Combine builds on the current chain, so reading it and storing the result must happen
        // under one lock; otherwise two threads adding at once could lose one callback.
        std::lock_guard<std::mutex> lock(mutex);
        chain = ScriptDelegateCombine(chain.Get(), callback);
    }
    void Remove(ScriptDelegate* callback)
    {
        std::lock_guard<std::mutex> lock(mutex);
        chain = ScriptDelegateRemove(chain.Get(), callback);
    }
};

LogCallbackList& MainThreadCallbacks()
{
    // Allocated once and never deleted, so a thread that logs while the process shuts down still
    // finds a live mutex and chain.
    static LogCallbackList* list = new LogCallbackList();
    return *list;
}

LogCallbackList& AnyThreadCallbacks()
{
    static LogCallbackList* list = new LogCallbackList();
    return *list;
}

std::mutex s_RegisteredMutex;
// The single callback set through RegisterLogCallback, remembered so that the next registration
// can take it out again. Callbacks added through the add_ methods are not recorded here.
// s_RegisteredMutex guards this field only; the chains have their own locks.
ScriptStatic<ScriptDelegate> s_RegisteredLogCallback;

// Holds the delegate for the whole run, so RegisterUECatcher can unsubscribe and resubscribe the
// same object on each call.
ScriptStatic<ScriptDelegate> s_UnhandledCatcher;
} // namespace logging_detail

using namespace logging_detail;

ScriptClass* ILogWriter::GetScriptClass() { return s_LogWriter; }

// ---- DebugLogHandler -------------------------------------------------------------------------------

void DebugLogHandler::LogFormat(LogType logType, Object* context, ScriptString* format, ScriptArray* args)
{
    // The formatted string is a temporary that lives until the end of this statement, so its raw
    // pointer stays valid throughout the call. The context moves from second to last place on the
    // way to the native.
    Internal_Log(logType, ScriptText::Format(format, args).Get(), context);
}

void DebugLogHandler::LogException(ScriptException* exception, Object* context)
{
    Internal_LogException(exception, context);
}

void DebugLogHandler::Internal_Log(LogType level, ScriptString* message, Object* context)
{
    // The text names the enumeration, while the function type passes it as a 32-bit integer. Both
    // must agree with the registered native, because the call goes through a pointer of exactly
    // this type.
    ORVEX_ICALL("OrvexEngine.DebugLogHandler::Internal_Log(OrvexEngine.LogType,System.String,OrvexEngine.Object)",
                void(int32_t, ScriptString*, ScriptObject*))(int32_t(level), message, context);
}

void DebugLogHandler::Internal_LogException(ScriptException* exception, Object* context)
{
    ORVEX_ICALL("OrvexEngine.DebugLogHandler::Internal_LogException(System.Exception,OrvexEngine.Object)", void(ScriptObject*, ScriptObject*))(
        exception, context);
}

// ---- ScriptLogger -----------------------------------------------------------------------------------

ScriptRef<ScriptLogger> ScriptLogger::New(ScriptObject* writer)
{
    // The local object keeps its own reference until the method returns, while logger and m_Writer
    // each take one of theirs. The starting filter is Log (3), so Error (0) to Log (3) pass, and
    // Exception (4) passes by its own rule in IsLogTypeAllowed.
    ScriptRef<ScriptObject> object = ScriptObjectNew(ScriptClassOf<ScriptLogger>());
    ScriptRef<ScriptLogger> logger(static_cast<ScriptLogger*>(object.Get()));
    logger->m_Writer = ScriptRef<ScriptObject>(writer);
    logger->m_Active = true;
    logger->m_FilterType = LogType::Log;
    return logger;
}

ScriptRef<ScriptString> ScriptLogger::GetString(ScriptObject* message)
{
    // A null message still yields a line, with the fixed text, instead of raising. Any other
    // object is turned into text by ScriptObjectToString, which the Log methods reach only once
    // the filter has let the message through.
    if (message == nullptr)
        return ScriptStringNew(kNullMessage);
    return ScriptObjectToString(message);
}

void ScriptLogger::WriteFormat(LogType logType, Object* context, ScriptString* format, ScriptArray* args)
{
    // A missing writer raises a null reference in the script, but only for messages that passed
    // the filter, since the callers test that first.
    ScriptObject* writer = m_Writer.Get();
    if (writer == nullptr)
        ScriptRaiseNullReference();
    // The test is for the exact class. A script class derived from DebugLogHandler fails it and
    // goes through the interface method, so its own override can run; a static cast would bypass
    // that override.
    if (writer->m_Class == ScriptClassOf<DebugLogHandler>())
        static_cast<DebugLogHandler*>(writer)->LogFormat(logType, context, format, args);
    else
        CallVirtualMethod(writer, s_WriterLogFormat, logType, context, format, args);
}

void ScriptLogger::Log(LogType logType, ScriptObject* message)
{
    // The message travels as the argument of the fixed format and not as the format itself, so
    // braces in it are plain text: a message "a {1} b" is logged as it stands. The temporary
    // string and array both live until WriteFormat returns.
    if (IsLogTypeAllowed(logType))
        WriteFormat(logType, nullptr, MessageFormat(), OneArgument(GetString(message).Get()).Get());
}

void ScriptLogger::Log(LogType logType, ScriptObject* message, Object* context)
{
    if (IsLogTypeAllowed(logType))
        WriteFormat(logType, context, MessageFormat(), OneArgument(GetString(message).Get()).Get());
}

void ScriptLogger::LogFormat(LogType logType, ScriptString* format, ScriptArray* args)
{
    if (IsLogTypeAllowed(logType))
        WriteFormat(logType, nullptr, format, args);
}

void ScriptLogger::LogFormat(LogType logType, Object* context, ScriptString* format, ScriptArray* args)
{
    // Nothing is formatted here. The writer receives the format and arguments apart, and a writer
    // of another class may combine them in its own way.
    if (IsLogTypeAllowed(logType))
        WriteFormat(logType, context, format, args);
}

void ScriptLogger::LogException(ScriptException* exception, Object* context)
{
    // Only the on/off switch counts here; the type filter is not consulted. With the filter at
    // Error (0) an exception is still written, and with the logger switched off even a missing
    // writer raises nothing.
    if (!m_Active)
        return;
    ScriptObject* writer = m_Writer.Get();
    if (writer == nullptr)
        ScriptRaiseNullReference();
    if (writer->m_Class == ScriptClassOf<DebugLogHandler>())
        static_cast<DebugLogHandler*>(writer)->LogException(exception, context);
    else
        CallVirtualMethod(writer, s_WriterLogException, exception, context);
}

// ---- Debug ------------------------------------------------------------------------------------------

ScriptLogger* Debug::get_defaultLogger()
{
    // The static constructor: runs once, under the initialisation guard, on whichever thread logs first.
    // Kept for the whole run.
    static ScriptLogger* const s_DefaultLogger = [] {
        // The logger takes its own reference to the handler, so the local one may go when the
        // lambda ends. Detach then leaves the logger's reference unreleased, which keeps both
        // objects alive behind the raw static pointer.
        ScriptRef<ScriptObject> handler = ScriptObjectNew(ScriptClassOf<DebugLogHandler>());
        return ScriptLogger::New(handler.Get()).Detach();
    }();
    return s_DefaultLogger;
}

void Debug::Log(ScriptObject* message) { get_defaultLogger()->Log(LogType::Log, message); }
// Error is 0, the lowest type, so it passes each filter value of the enumeration; only switching
// the logger off silences it.
void Debug::LogError(ScriptObject* message) { get_defaultLogger()->Log(LogType::Error, message); }
void Debug::LogError(ScriptObject* message, Object* context) { get_defaultLogger()->Log(LogType::Error, message, context); }
void Debug::LogErrorFormat(ScriptString* format, ScriptArray* args) { get_defaultLogger()->LogFormat(LogType::Error, format, args); }
void Debug::LogErrorFormat(Object* context, ScriptString* format, ScriptArray* args)
{
    get_defaultLogger()->LogFormat(LogType::Error, context, format, args);
}
// Warning is 2, so it is dropped once the default logger's filter is set to Error (0) or Assert
// (1), and passes with Warning (2) or above.
void Debug::LogWarning(ScriptObject* message) { get_defaultLogger()->Log(LogType::Warning, message); }
void Debug::LogWarning(ScriptObject* message, Object* context) { get_defaultLogger()->Log(LogType::Warning, message, context); }
void Debug::LogWarningFormat(ScriptString* format, ScriptArray* args) { get_defaultLogger()->LogFormat(LogType::Warning, format, args); }
void Debug::LogWarningFormat(Object* context, ScriptString* format, ScriptArray* args)
{
    get_defaultLogger()->LogFormat(LogType::Warning, context, format, args);
}
void Debug::LogException(ScriptException* exception) { get_defaultLogger()->LogException(exception, nullptr); }
void Debug::LogException(ScriptException* exception, Object* context) { get_defaultLogger()->LogException(exception, context); }

// ---- Application's log path -------------------------------------------------------------------------

void LogReceivedCallback::Invoke(ScriptString* condition, ScriptString* stackTrace, LogType type)
{
    // The invoke takes an array of untyped pointers: an object argument is passed as its own
    // pointer, a value argument as the address of its value. The local must therefore outlive the
    // call, which it does here.
    int32_t value = int32_t(type);
    void* args[] = { condition, stackTrace, &value };
    ScriptDelegateInvoke(this, args);
}

void Application::SetLogCallbackDefined(bool defined)
{
    ORVEX_ICALL("OrvexEngine.Application::SetLogCallbackDefined(System.Boolean)", void(int32_t))(defined ? 1 : 0);
}

void Application::add_logMessageReceived(LogReceivedCallback* callback)
{
    // The callback joins the chain before the engine is told to forward, so the first forwarded
    // message already finds it. Adding more callbacks merely repeats the same setting.
    MainThreadCallbacks().Add(callback);
    SetLogCallbackDefined(true);
}

// Removing the last callback does not switch the forwarding off. Messages may still arrive at
// CallLogCallback, which skips a list whose chain is empty.
void Application::remove_logMessageReceived(LogReceivedCallback* callback) { MainThreadCallbacks().Remove(callback); }

void Application::add_logMessageReceivedAnyThread(LogReceivedCallback* callback)
{
    AnyThreadCallbacks().Add(callback);
    SetLogCallbackDefined(true);
}

void Application::remove_logMessageReceivedAnyThread(LogReceivedCallback* callback) { AnyThreadCallbacks().Remove(callback); }

void Application::RegisterLogCallback(LogReceivedCallback* callback)
{
    ScriptRef<ScriptDelegate> previous;
    {
        // The swap is one step under the lock, so two threads registering at once each take out a
        // different previous callback. The lock ends before the lists are touched, so this mutex
        // is never held together with a list's mutex.
        std::lock_guard<std::mutex> lock(s_RegisteredMutex);
        previous = std::move(s_RegisteredLogCallback.ref);
        s_RegisteredLogCallback.ref = ScriptRef<ScriptDelegate>(callback);
    }
    if (previous)
    {
        // The previous callback is taken out of both lists, though this method only ever adds to
        // the main-thread one. Registering the same callback again removes it before adding it
        // back, and registering null just removes the previous one.
        MainThreadCallbacks().Remove(previous.Get());
        AnyThreadCallbacks().Remove(previous.Get());
    }
    if (callback != nullptr)
        add_logMessageReceived(callback);
}

void Application::CallLogCallback(ScriptString* logString, ScriptString* stackTrace, LogType type, bool invokedOnMainThread)
{
    // A message from the main thread goes to the main-thread chain first and then to the
    // any-thread chain, so a callback present in both runs twice. From another thread only the
    // second chain runs.
    if (invokedOnMainThread)
        if (ScriptRef<ScriptDelegate> main = MainThreadCallbacks().Read())
            static_cast<LogReceivedCallback*>(main.Get())->Invoke(logString, stackTrace, type);
    if (ScriptRef<ScriptDelegate> any = AnyThreadCallbacks().Read())
        static_cast<LogReceivedCallback*>(any.Get())->Invoke(logString, stackTrace, type);
}

// ---- Unhandled exceptions ---------------------------------------------------------------------------

void UnhandledExceptionHandler::RegisterUECatcher()
{
    // The delegate is created on the first call only. Its method is found by name and parameter
    // count, so RegisterLoggingClasses must have added OnUnhandledException by then. The target is
    // null because the method is static.
    if (!s_UnhandledCatcher.ref)
    {
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        ScriptClass* handler = ScriptClassOf<UnhandledExceptionHandler>();
        ScriptMethod* method = FindOwnMethod(handler, "OnUnhandledException", 2);
        s_UnhandledCatcher.ref = ScriptDelegateCreate(c.unhandledExceptionEventHandler, nullptr, method);
    }
    // The runtime's one domain outlives every script manager set-up that calls this: the handler
    // is subscribed once, not once per set-up, so an exception is reported once.
    ScriptDomainRemoveUnhandledExceptionHandler(s_UnhandledCatcher.ref.Get());
    ScriptDomainAddUnhandledExceptionHandler(s_UnhandledCatcher.ref.Get());
}

void UnhandledExceptionHandler::OnUnhandledException(ScriptObject*, ScriptObject* args)
{
    // The thrown object is read as the first field after the 16-byte object header of the event
    // arguments. Null arguments count as nothing thrown.
    ScriptObject* thrown = args ? *reinterpret_cast<ScriptObject**>(reinterpret_cast<char*>(args) + 16) : nullptr;
    if (thrown != nullptr && ScriptClassIsSubclassOf(thrown->m_Class, ScriptGetCorlibClasses().exception, false))
    {
        ScriptException* exception = static_cast<ScriptException*>(thrown);
        // The chain is logged before the native report, so each exception has gone through the
        // normal log path by the time the engine is told.
        LogExceptionChain(nullptr, exception);
        ScriptRef<ScriptString> type = ScriptStringNew(ScriptExceptionTypeName(exception).c_str());
        NativeUnhandledExceptionHandler(type.Get(), exception->m_Message.Get(), exception->m_StackTrace.Get());
        return;
    }
    // A thrown object that is no exception, or none at all, is still reported, with three nulls in
    // place of type, message and stack.
    NativeUnhandledExceptionHandler(nullptr, nullptr, nullptr);
}

void UnhandledExceptionHandler::LogExceptionChain(ScriptString*, ScriptException* exception)
{
    // Outermost first: A wrapping B wrapping C gives three separate log entries, A, B, C. With a
    // null exception the loop does not run, but this first call is still made.
    Debug::LogException(exception);
    for (ScriptException* inner = exception ? exception->m_InnerException.Get() : nullptr; inner != nullptr;
         inner = inner->m_InnerException.Get())
        Debug::LogException(inner);
}

void UnhandledExceptionHandler::NativeUnhandledExceptionHandler(ScriptString* managedExceptionType, ScriptString* managedExceptionMessage,
                                                                ScriptString* managedExceptionStack)
{
    ORVEX_ICALL("OrvexEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler(System.String,System.String,System.String)",
                void(ScriptString*, ScriptString*, ScriptString*))(managedExceptionType, managedExceptionMessage, managedExceptionStack);
}

// ---- OrvexException ---------------------------------------------------------------------------------

ScriptRef<ScriptException> OrvexException::New() { return New("Orvex exception", nullptr); }
ScriptRef<ScriptException> OrvexException::New(const char* message) { return New(message, nullptr); }

ScriptRef<ScriptException> OrvexException::New(const char* message, ScriptException* inner)
{
    // ScriptExceptionNew fills in the message and inner exception; the error code is written
    // afterwards so that it replaces whatever the base set.
    ScriptRef<ScriptException> exception = ScriptExceptionNew(ScriptClassOf<OrvexException>(), message, inner);
    exception->m_HResult = kErrorCode;
    return exception;
}

void OrvexException::Construct()
{
    m_HResult = kErrorCode;
    // The default text is used only when no message is there yet. The overloads below store the
    // given message unconditionally, so a null one stays null.
    if (!m_Message)
        m_Message = ScriptStringNew("Orvex exception");
}

void OrvexException::Construct(ScriptString* message)
{
    m_HResult = kErrorCode;
    m_Message = ScriptRef<ScriptString>(message);
}

void OrvexException::Construct(ScriptString* message, ScriptException* inner)
{
    m_HResult = kErrorCode;
    m_Message = ScriptRef<ScriptString>(message);
    m_InnerException = ScriptRef<ScriptException>(inner);
}

void OrvexException::ConstructDeserialized(ScriptObject* info, StreamingContext /*context*/)
{
    // The base's deserializing step: the runtime's serialization records carry no stored
    // exception fields, so there is nothing to restore beyond refusing a missing record.
    if (info == nullptr)
        ScriptRaise(ScriptArgumentNullException("info"));
}

namespace logging_detail
{
// The runtime's serialization record and context types, registered when the runtime does not
// bring them; the deserializing constructor names them.
void EnsureSerializationTypes(ScriptClass*& info, ScriptClass*& context)
{
    // Looks the record class up by name and creates it only if absent, with no fields beyond the
    // object header. Both classes are handed back through the reference parameters for use in the
    // constructor's signature.
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptImage* corlib = ScriptGetCorlib();
    info = ScriptClassFromName(corlib, "System.Runtime.Serialization", "SerializationInfo");
    if (info == nullptr)
        info = ScriptRegisterClass(corlib, "System.Runtime.Serialization", "SerializationInfo", c.object, int32_t(sizeof(ScriptObject)));
    context = RegisterScriptValueTypeOf<StreamingContext>(corlib, "System.Runtime.Serialization", "StreamingContext");
    // Offsets of a value type's fields count from the start of the bare value: the pointer at 0,
    // the 32-bit state at 8. They must follow the layout of the C++ StreamingContext, which the
    // constructor's lambda reads directly.
    EnsureScriptValueField(context, "m_additionalContext", ScriptTypeOf(c.object), kScriptFieldPrivate, 0);
    EnsureScriptValueField(context, "m_state", ScriptTypeOf(c.int32), kScriptFieldPrivate, 8);
}

bool HasConstructor(ScriptClass* klass, ScriptClass* firstParameter, size_t count)
{
    // Compares the parameter count and the first parameter's class only. That is enough to tell
    // the two constructors with two parameters apart, one starting with a string and the other
    // with the serialization record. A count of 0 is accepted before params[0] is touched.
    for (ScriptMethod* m : klass->methods)
        if (m->name == ".ctor" && m->params.size() == count && (count == 0 || m->params[0].klass == firstParameter))
            return true;
    return false;
}
} // namespace logging_detail

// ---- Registration -----------------------------------------------------------------------------------

void RegisterLoggingClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const ScriptType voidType = ScriptTypeOf(c.voidClass);
    ScriptClass* logType = RegisterScriptValueTypeOf<LogType>(image, "OrvexEngine", "LogType");
    logType->isEnum = true;
    // Here the offset includes the 16-byte object header, so the number of a boxed LogType sits
    // right behind it.
    EnsureScriptField(logType, "value__", ScriptTypeOf(c.int32), kScriptFieldPublic, 16);
    const ScriptType logTypeType = ScriptTypeOf(logType);
    const ScriptType objectType = ScriptTypeOf(ScriptClassOf<Object>());
    const ScriptType objectArray = ScriptTypeOf(ScriptArrayClassOf(c.object));

    // The writer interface and the logger interface extending it.
    s_LogWriter = ScriptRegisterClass(image, "OrvexEngine", "ILogHandler", nullptr, 16);
    s_LogWriter->typeFlags |= kScriptTypeAttrInterface | kScriptTypeAttrAbstract;
    // A class that already has methods is left alone, so a repeated registration adds no
    // duplicates, and the two pointers keep the values they had.
    if (s_LogWriter->methods.empty())
    {
        s_WriterLogFormat = ScriptAddMethod(s_LogWriter, "LogFormat", { logTypeType, objectType, ScriptTypeOf(c.string), objectArray }, voidType,
                                            kScriptMethodVirtual | kScriptMethodAbstract, nullptr);
        s_WriterLogException = ScriptAddMethod(s_LogWriter, "LogException", { ScriptTypeOf(c.exception), objectType }, voidType,
                                               kScriptMethodVirtual | kScriptMethodAbstract, nullptr);
    }
    s_ScriptLoggerInterface = ScriptRegisterClass(image, "OrvexEngine", "ILogger", nullptr, 16);
    s_ScriptLoggerInterface->typeFlags |= kScriptTypeAttrInterface | kScriptTypeAttrAbstract;
    // The logger interface lists the writer interface as its parent, so a class that names only
    // the logger interface, as Logger does below, is tied to both.
    if (s_ScriptLoggerInterface->interfaces.empty())
        s_ScriptLoggerInterface->interfaces.push_back(s_LogWriter);
    if (s_ScriptLoggerInterface->methods.empty())
    {
        const uint32_t abstract = kScriptMethodVirtual | kScriptMethodAbstract;
        ScriptAddMethod(s_ScriptLoggerInterface, "Log", { logTypeType, ScriptTypeOf(c.object) }, voidType, abstract, nullptr);
        ScriptAddMethod(s_ScriptLoggerInterface, "Log", { logTypeType, ScriptTypeOf(c.object), objectType }, voidType, abstract, nullptr);
        ScriptAddMethod(s_ScriptLoggerInterface, "LogFormat", { logTypeType, ScriptTypeOf(c.string), objectArray }, voidType, abstract, nullptr);
    }

    ScriptClass* handler = RegisterScriptClassOf<DebugLogHandler>(image, "OrvexEngine", "DebugLogHandler", nullptr);
    if (handler->interfaces.empty())
        handler->interfaces.push_back(s_LogWriter);
    ScriptMethod* format = EnsureScriptMethod<&DebugLogHandler::LogFormat>(handler, "LogFormat", 4);
    // The flag is set on the returned method so that a call through the abstract interface method
    // can be dispatched to it.
    format->flags |= kScriptMethodVirtual;
    EnsureScriptMethod<&DebugLogHandler::LogException>(handler, "LogException", 2)->flags |= kScriptMethodVirtual;

    ScriptClass* logger = RegisterScriptClassOf<ScriptLogger>(image, "OrvexEngine", "Logger", nullptr);
    if (logger->interfaces.empty())
        logger->interfaces.push_back(s_ScriptLoggerInterface);
    // These offsets mirror ScriptLogger's members: the 16-byte header, the 8-byte writer reference
    // at 16, the bool at 24, and the filter at 28, since a 32-bit value must start on a multiple
    // of 4. Moving a member in the struct means changing the numbers here.
    EnsureScriptField(logger, "<logHandler>k__BackingField", ScriptTypeOf(s_LogWriter), kScriptFieldPrivate, 16);
    EnsureScriptField(logger, "<logEnabled>k__BackingField", ScriptTypeOf(c.boolean), kScriptFieldPrivate, 24);
    EnsureScriptField(logger, "<filterLogType>k__BackingField", logTypeType, kScriptFieldPrivate, 28);
    // The logger's operations, so that a call through either interface reaches them.
    using LogMessage = void (ScriptLogger::*)(LogType, ScriptObject*);
    using LogMessageWithContext = void (ScriptLogger::*)(LogType, ScriptObject*, Object*);
    using LogFormatted = void (ScriptLogger::*)(LogType, ScriptString*, ScriptArray*);
    using LogFormattedWithContext = void (ScriptLogger::*)(LogType, Object*, ScriptString*, ScriptArray*);
    // Log and LogFormat are overloaded, so the cast picks which one the template binds. In the
    // script class the overloads are told apart by their parameter count: 2 or 3 for Log, 3 or 4
    // for LogFormat.
    EnsureScriptMethod<static_cast<LogMessage>(&ScriptLogger::Log)>(logger, "Log", 2, kScriptMethodVirtual);
    EnsureScriptMethod<static_cast<LogMessageWithContext>(&ScriptLogger::Log)>(logger, "Log", 3, kScriptMethodVirtual);
    EnsureScriptMethod<static_cast<LogFormatted>(&ScriptLogger::LogFormat)>(logger, "LogFormat", 3, kScriptMethodVirtual);
    EnsureScriptMethod<static_cast<LogFormattedWithContext>(&ScriptLogger::LogFormat)>(logger, "LogFormat", 4, kScriptMethodVirtual);
    EnsureScriptMethod<&ScriptLogger::LogException>(logger, "LogException", 2, kScriptMethodVirtual);
    EnsureScriptMethod<&ScriptLogger::get_logHandler>(logger, "get_logHandler", 0);
    EnsureScriptMethod<&ScriptLogger::set_logHandler>(logger, "set_logHandler", 1);
    EnsureScriptMethod<&ScriptLogger::get_logEnabled>(logger, "get_logEnabled", 0);
    EnsureScriptMethod<&ScriptLogger::set_logEnabled>(logger, "set_logEnabled", 1);
    EnsureScriptMethod<&ScriptLogger::get_filterLogType>(logger, "get_filterLogType", 0);
    EnsureScriptMethod<&ScriptLogger::set_filterLogType>(logger, "set_filterLogType", 1);
    RegisterStaticScriptClassOf<Debug>(image, "OrvexEngine", "Debug");

    ScriptClass* application = RegisterStaticScriptClassOf<Application>(image, "OrvexEngine", "Application");
    ScriptClass* callback = ScriptRegisterDelegateType(image, "OrvexEngine", "LogCallback",
                                                       { ScriptTypeOf(c.string), ScriptTypeOf(c.string), logTypeType }, voidType, application);
    // The delegate type is registered from a signature and not from the C++ type, so the link from
    // LogReceivedCallback to its class is set by hand.
    ScriptClassSlot<LogReceivedCallback>::klass = callback;
    EnsureScriptMethod<&Application::CallLogCallback>(application, "CallLogCallback", 4);

    ScriptClass* unhandled = RegisterStaticScriptClassOf<UnhandledExceptionHandler>(image, "OrvexEngine", "UnhandledExceptionHandler");
    EnsureScriptMethod<&UnhandledExceptionHandler::RegisterUECatcher>(unhandled, "RegisterUECatcher", 0);
    // Added with an explicit signature because both C++ parameters are plain ScriptObject
    // pointers, while the second script parameter is the event arguments class. The lambda unpacks
    // the arguments and returns an empty reference for void.
    if (FindOwnMethod(unhandled, "OnUnhandledException", 2) == nullptr)
        ScriptAddMethod(unhandled, "OnUnhandledException", { ScriptTypeOf(c.object), ScriptTypeOf(c.unhandledExceptionEventArgs) }, voidType,
                        kScriptMethodStatic, [](void*, void** args) {
                            UnhandledExceptionHandler::OnUnhandledException(static_cast<ScriptObject*>(args[0]), static_cast<ScriptObject*>(args[1]));
                            return ScriptRef<ScriptObject>();
                        });

    // If the image already has the class, it is kept and only bound to the C++ type, so the lookup
    // after this block finds it in either case.
    if (ScriptClassFromName(image, "OrvexEngine", "OrvexException") == nullptr)
    {
        ScriptClass* exception = RegisterScriptClassOf<OrvexException>(image, "OrvexEngine", "OrvexException", c.exception);
        exception->typeFlags |= kScriptTypeAttrSerializable;
    }
    else
        ScriptClassSlot<OrvexException>::klass = ScriptClassFromName(image, "OrvexEngine", "OrvexException");
    ScriptClass* exception = ScriptClassOf<OrvexException>();
    ScriptClass* serializationInfo = nullptr;
    ScriptClass* streamingContext = nullptr;
    EnsureSerializationTypes(serializationInfo, streamingContext);
    using Default = void (OrvexException::*)();
    using WithMessage = void (OrvexException::*)(ScriptString*);
    using WithInner = void (OrvexException::*)(ScriptString*, ScriptException*);
    // Each constructor is added only if the class has none of that shape, so an existing class
    // keeps its own and a second registration adds nothing.
    if (!HasConstructor(exception, nullptr, 0))
        AddScriptMethod<static_cast<Default>(&OrvexException::Construct)>(exception, ".ctor");
    if (!HasConstructor(exception, c.string, 1))
        AddScriptMethod<static_cast<WithMessage>(&OrvexException::Construct)>(exception, ".ctor");
    if (!HasConstructor(exception, c.string, 2))
        AddScriptMethod<static_cast<WithInner>(&OrvexException::Construct)>(exception, ".ctor");
    if (!HasConstructor(exception, serializationInfo, 2))
        ScriptAddMethod(exception, ".ctor", { ScriptTypeOf(serializationInfo), ScriptTypeOf(streamingContext) }, voidType, 0,
                        [](void* target, void** args) {
                            // The record is an object, so its slot is the pointer itself; the
                            // context is a value type, so its slot holds an address and is
                            // dereferenced to copy the value.
                            static_cast<OrvexException*>(target)->ConstructDeserialized(static_cast<ScriptObject*>(args[0]),
                                                                                        *static_cast<StreamingContext*>(args[1]));
                            return ScriptRef<ScriptObject>();
                        });
}


ScriptClass* LogReceivedCallback::GetScriptClass() { return ScriptClassOf<LogReceivedCallback>(); }
} // namespace OrvexEngine
