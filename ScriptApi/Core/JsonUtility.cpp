/*
 * Bridges script objects and JSON text: each method forwards to one engine internal call and
 * adopts the returned reference, so the caller's ScriptRef owns the result.
 */
#include "ScriptApi/Core/JsonUtility.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/ScriptBinding.h"

namespace OrvexEngine
{
ScriptRef<ScriptString> JsonUtility::ToJson(ScriptObject* obj, bool prettyPrint)
{
    return ScriptRef<ScriptString>::Adopt(
        ORVEX_ICALL("OrvexEngine.JsonUtility::ToJson(System.Object,System.Boolean)", ScriptString*(ScriptObject*, int32_t))(obj, prettyPrint ? 1 : 0));
}

ScriptRef<ScriptObject> JsonUtility::FromJson(ScriptString* json, ScriptClass* type)
{
    // The native takes a type object, not a class; a null class is passed on as a null type
    // object.
    ScriptObject* typeObject = type != nullptr ? ScriptClassGetTypeObject(type) : nullptr;
    return ScriptRef<ScriptObject>::Adopt(
        ORVEX_ICALL("OrvexEngine.JsonUtility::FromJson(System.String,System.Type)", ScriptObject*(ScriptString*, ScriptObject*))(json, typeObject));
}

void RegisterJsonUtilityClass(ScriptImage* image)
{
    RegisterStaticScriptClassOf<JsonUtility>(image, "OrvexEngine", "JsonUtility");
}
} // namespace OrvexEngine
