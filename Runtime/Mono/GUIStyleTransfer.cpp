#include "Runtime/Mono/GUIStyleTransfer.h"

#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Mono/ScriptingBridge.h"

ScriptClass* GetGUIStyleScriptClass()
{
    const IMGUIModuleInterface* module = GetIMGUIServices();
    if (module == nullptr || module->getGUIStyleClass == nullptr)
        return nullptr;
    return static_cast<ScriptClass*>(module->getGUIStyleClass());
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
    ScriptRef<ScriptException> exception;
    call.Invoke(&exception);
}

void InstallGUIStyleWrapperClass(ScriptClass* styleClass)
{
    InstallNativeWrapperClass<GUIStyleValue>(styleClass);
}
