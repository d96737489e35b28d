// The rooms' older-client reply entry: a JSON extension reply's data as its command and its JSON
// text (another format is ignored; data that is no JSON object is the invalid-cast failure), and
// a payload read into its class (missing or of another class: the null-reference failure). A
// failure of the handler is logged once and ends that reply. Main thread.
#pragma once

#include "Game/Network/GameErrors.h"
#include "Game/Network/PayloadReader.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <any>
#include <functional>
#include <string>

namespace Game
{
void DispatchJsonReply(const std::any& data, const std::string& format, const std::function<void(const std::string& command, const std::string& json)>& handle);

template<class T>
ScriptRef<T> ReadPayloadOf(const std::string& json)
{
    ScriptRef<ScriptObject> object = PayloadReader::FromJson(json, OrvexEngine::ScriptClassOf<T>());
    if (!object || !ScriptClassIsSubclassOf(object->m_Class, OrvexEngine::ScriptClassOf<T>(), false))
        RaiseNullReferenceError();
    return ScriptRef<T>(static_cast<T*>(object.Get()));
}
} // namespace Game
