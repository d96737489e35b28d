/*
 * Connects the immediate-mode GUI module's managed style class to the script runtime, asking the
 * module for the class each time so that its absence shows as null.
 */
#include "Runtime/Mono/GUIStyleTransfer.h"

#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

ScriptClass* GetGUIStyleScriptClass()
{
    IIMGUI* module = GetIMGUIModule();
    return module != nullptr ? module->GetGUIStyleClass() : nullptr;
}

void CallGUIStyleAfterDeserialize(ScriptObject* style)
{
    if (style == nullptr)
        return;
    // Looked up on every call: the module's class may be rebuilt with the script domain.
    ScriptMethod* method = FindScriptingMethodByName(GetGUIStyleScriptClass(), "InternalOnAfterDeserialize", kSearchInstanceOnly);
    if (method == nullptr)
        return;
    ScriptMethodCall call(method, style);
    // Invoke fills this instead of letting the managed exception travel on into the native code
    // that is loading the style.
    ScriptRef<ScriptException> exception;
    call.Invoke(&exception);
}

void InstallGUIStyleWrapperClass(ScriptClass* styleClass)
{
    InstallNativeWrapperClass<GUIStyleValue>(styleClass);
}
