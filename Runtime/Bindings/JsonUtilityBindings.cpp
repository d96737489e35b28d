// OrvexEngine.JsonUtility: script objects to JSON text and JSON text to new script objects,
// through the script serializer's JSON entries.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/ScriptObjectLookup.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptSerializer.h"

namespace jsonutility_bindings
{
// Converts between script objects and JSON text through the script serializer, after deciding
// which classes may take part. Writing accepts plain classes and, among those derived from the
// engine's Object, only the ones whose native type is MonoBehaviour. Reading creates a new object
// and so refuses every engine class, as well as abstract ones.
bool DerivesFromEngineObject(ScriptClass* klass)
{
    ScriptClass* object = GetEngineScriptClassTable().Object;
    return object != nullptr && ScriptClassIsSubclassOf(klass, object, false);
}

ScriptString* ToJson(ScriptObject* object, int32_t prettyPrint)
{
    if (object == nullptr)
        return ReturnString("");
    ScriptClass* klass = object->GetClass();
    // Both tests are needed: a plain class has no engine base and passes at once, while an engine
    // class must be a script.
    if (DerivesFromEngineObject(klass) && NativeTypeForManagedObjectClass(klass) != MonoBehaviour::GetTypeStatic())
        RaiseArgumentException("JsonUtility.ToJson does not support engine types.");
    return ReturnString(ScriptObjectToJsonText(object, ArgBool(prettyPrint)));
}

ScriptObject* FromJson(ScriptString* json, ScriptObject* type)
{
    // Comes before the type check, so an empty text gives null even when the type is null too.
    if (json == nullptr || json->m_Length == 0)
        return nullptr;
    if (type == nullptr)
        RaiseArgumentNullException("type");
    ScriptClass* klass = ScriptTypeObjectGetClass(type);
    if (klass == nullptr || ScriptClassIsAbstract(klass) || DerivesFromEngineObject(klass))
        RaiseArgumentException("Cannot deserialize JSON to new instances of type '%s.'", klass ? klass->name.c_str() : "");
    ScriptRef<ScriptObject> result;
    core::string error(kMemTempAlloc);
    {
        // The text is released before anything is raised.
        const core::string utf8 = ScriptingStringToCore(json);
        result = ScriptObjectFromJsonText(utf8.c_str(), utf8.size(), klass, error);
    }
    // Only a failure with a message raises; a null result without one is returned as null.
    if (!result && !error.empty())
        RaiseArgumentException("%s", error.c_str());
    return ReturnRef(result);
}
} // namespace jsonutility_bindings

void RegisterJsonUtilityBindings()
{
    using namespace jsonutility_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.JsonUtility::ToJson", ToJson),
        BINDING("OrvexEngine.JsonUtility::FromJson", FromJson),
    };
    RegisterBindingTable(entries);
}
