// OrvexEngine.DebugLogHandler and OrvexEngine.UnhandledExceptionHandler: script log lines and
// logged exceptions into the engine's logging entry; fatal script exceptions end the process.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/UnhandledScriptException.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Threads/CurrentThread.h"

#include <cstdlib>

namespace debugloghandler_bindings
{
// Off the main thread the context is not read: its native object may be going away there.
int32_t ContextInstanceID(ScriptObject* context)
{
    if (context == nullptr || !CurrentThreadIsMainThread())
        return 0;
    return GetInstanceIDOfWrapper(context);
}

uint32_t ModeForLogType(int32_t type)
{
    switch (type)
    {
    case 0: return 0x100 | 0x4000;     // error
    case 1: return 0x200000 | 0x4000;  // assert
    case 2: return 0x200 | 0x4000;     // warning
    case 3: return 0x400 | 0x4000;     // log
    case 4: return 0x20000 | 0x4000;   // exception
    default: return 0x204000;
    }
}

void Internal_Log(int32_t type, ScriptString* message, ScriptObject* context)
{
    const core::string text = ScriptingStringToCore(message);
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, ModeForLogType(type), ContextInstanceID(context));
}

void Internal_LogException(ScriptObject* exception, ScriptObject* context)
{
    LogScriptException(static_cast<ScriptException*>(exception), ContextInstanceID(context));
}

void NativeUnhandledExceptionHandler(ScriptString* type, ScriptString* message, ScriptString* stackTrace)
{
    if (!CurrentThreadIsMainThread())
        return;
    RecordUnhandledScriptException(ScriptingStringToCore(type), ScriptingStringToCore(message), ScriptingStringToCore(stackTrace));
    // Stop here, so that the native crash report carries the recorded texts.
    __builtin_trap();
}
} // namespace debugloghandler_bindings

void RegisterDebugLogHandlerBindings()
{
    using namespace debugloghandler_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.DebugLogHandler::Internal_Log", Internal_Log),
        BINDING("OrvexEngine.DebugLogHandler::Internal_LogException", Internal_LogException),
    };
    RegisterBindingTable(entries);
}

void RegisterUnhandledExceptionHandlerBindings()
{
    using namespace debugloghandler_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler", NativeUnhandledExceptionHandler),
    };
    RegisterBindingTable(entries);
}
