/*
 * Offers a script exception to the script side of the GUI, and reads the native style pointer out
 * of a script style object.
 */
#include "Runtime/IMGUI/IMGUIScriptCalls.h"

#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/TextRendering/ScriptLookupTables.h"

#include <cstring>

bool EndGUIFromException(ScriptObject* exception)
{
    ScriptMethod* method = GetGUIScriptClasses().endGUIFromException;
    if (method == nullptr)
        return false;
    ScriptMethodCall call(method);
    call.AddObject(exception);
    ScriptRef<ScriptException> thrown;
    const bool accepted = call.InvokeBool(&thrown);
    return accepted && !thrown;
}

GUIStyleValue* GetNativeGUIStyle(const ScriptObject* style)
{
    if (style == nullptr)
        return nullptr;
    void* pointer = nullptr;
    // The pointer sits directly behind the object header; copying its bytes avoids reading it
    // through an unrelated type.
    std::memcpy(&pointer, reinterpret_cast<const char*>(style) + sizeof(ScriptObject), sizeof(pointer));
    return static_cast<GUIStyleValue*>(pointer);
}
