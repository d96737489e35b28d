// The pieces of the canvas UI's text forms (the ToString members of records, raycasters, input
// modules and the event system): objects through their own text form ("Null" for none), numbers
// and vectors in the runtime's invariant formats. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptApi/Math/Vector.h"

#include <string>

namespace OrvexEngine::EventSystems
{
std::string TextOf(ScriptObject* object);
std::string TextOf(float value);
std::string TextOf(int32_t value);
std::string TextOf(bool value);
std::string TextOf(Vector2 value);
std::string TextOf(Vector3 value);
inline ScriptRef<ScriptString> ToScriptString(const std::string& text) { return ScriptStringNewLen(text.data(), text.size()); }
} // namespace OrvexEngine::EventSystems
