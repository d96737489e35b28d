// OrvexEngine.ScriptableObject: instances made by class, by script name, or by a script's new.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/ScriptObjectLookup.h"

namespace scriptableobject_bindings
{
// Forwards the three ways a script gets a scriptable object to the lookup code, adding no checks
// of its own. The constructor path fills in an object the script already has, while the other two
// return a new one with a reference for the caller.
void Internal_CreateScriptableObject(ScriptObject* self)
{
    CreateNativeForScriptableObject(self);
}

ScriptObject* CreateInstance(ScriptString* className)
{
    return CreateScriptableObjectByName(ScriptingStringToCore(className));
}

ScriptObject* CreateInstanceFromType(ScriptObject* type)
{
    // The true asks for the awake as part of the creation.
    return CreateScriptableObjectFromClass(type, true);
}
} // namespace scriptableobject_bindings

void RegisterScriptableObjectBindings()
{
    using namespace scriptableobject_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.ScriptableObject::Internal_CreateScriptableObject", Internal_CreateScriptableObject),
        BINDING("OrvexEngine.ScriptableObject::CreateInstance", CreateInstance),
        BINDING("OrvexEngine.ScriptableObject::CreateInstanceFromType", CreateInstanceFromType),
    };
    RegisterBindingTable(entries);
}
