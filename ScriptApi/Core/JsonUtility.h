// JsonUtility: script objects to JSON text and back through the engine's serializer. An empty
// or null text reads as null; the generic form casts the result by the rule of every generic
// member. Main thread.
#pragma once

#include "ScriptApi/Core/Object.h"

namespace OrvexEngine
{
struct JsonUtility
{
    static ScriptRef<ScriptString> ToJson(ScriptObject* obj, bool prettyPrint = false);
    static ScriptRef<ScriptObject> FromJson(ScriptString* json, ScriptClass* type);
    template<class T>
    static ScriptRef<T> FromJson(ScriptString* json)
    {
        return CastResult<T>(FromJson(json, ScriptClassOf<T>()));
    }
};

void RegisterJsonUtilityClass(ScriptImage* engineImage);
} // namespace OrvexEngine
