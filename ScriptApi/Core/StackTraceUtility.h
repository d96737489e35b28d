// StackTraceUtility: the stack traces of script log entries and logged script exceptions, as the
// engine asks for them by name: the current script call stack as text, an exception with its
// inner exceptions turned into a message and a combined trace, and the cleaning of raw runtime
// traces. Lines end with a line feed. Any thread that runs script code.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <vector>

namespace OrvexEngine
{
struct StackTraceUtility
{
    static void SetProjectFolder(ScriptString* folder);
    // The calling thread's script stack without this function's frame.
    static ScriptRef<ScriptString> ExtractStackTrace();
    static ScriptRef<ScriptString> FormatStackTrace(const std::vector<ScriptStackFrame>& frames);
    // Raises ArgumentException for a missing object or one that is not an exception. Out: the
    // innermost exception's type and message, and the combined trace.
    static void ExtractStringFromExceptionInternal(ScriptObject* exceptionObject, ScriptString** message, ScriptString** stackTrace);
    static ScriptRef<ScriptString> PostprocessStacktrace(ScriptString* oldString, bool stripEngineInternalInformation);
    static bool IsRuntimeFrameLine(const char* line);
};

void RegisterStackTraceClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
