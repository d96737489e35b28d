// ScriptText.Format, the composite formatting the script API's messages and display texts go
// through (the runtime's String.Format), and the helper the value types' ToString members use.
// Any thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <initializer_list>

namespace OrvexEngine
{
struct ScriptText
{
    // The runtime's composite formatting of the argument array (null: no arguments).
    static ScriptRef<ScriptString> Format(const ScriptString* format, const ScriptArray* args);
    static ScriptRef<ScriptString> Format(const char* format, std::initializer_list<ScriptObject*> args);
    // The numbers boxed as Single (or Int32) into the format.
    static ScriptRef<ScriptString> FormatFloats(const char* format, std::initializer_list<float> values);
    static ScriptRef<ScriptString> FormatInts(const char* format, std::initializer_list<int32_t> values);
};

// String.GetHashCode: FNV-1a over the text's UTF-16 bytes, so equal texts hash alike within a
// run. A null text raises NullReferenceException, as calling a method on null does.
int32_t ScriptStringHashCode(const ScriptString* text);

// A managed string of the UTF-8 text (null for null).
inline ScriptRef<ScriptString> MakeString(const char* utf8)
{
    return ScriptStringNew(utf8);
}
} // namespace OrvexEngine
