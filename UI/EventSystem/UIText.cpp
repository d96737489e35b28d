/*
 * Builds UTF-8 text from objects, numbers and vectors, mostly through the runtime's own ToString.
 */
#include "UI/EventSystem/UIText.h"

#include "ScriptApi/Core/ScriptBinding.h"

namespace OrvexEngine::EventSystems
{
std::string TextOf(ScriptObject* object)
{
    if (object == nullptr)
        return "Null";
    ScriptRef<ScriptString> text = ScriptObjectToString(object);
    // An object whose text form is null reads the same as no object; the vector overloads give an
    // empty string in that case.
    return text ? ScriptStringToUtf8(text.Get()) : std::string("Null");
}

std::string TextOf(float value)
{
    // Boxed so that the float takes the object path and gets the runtime's formatting, not that of
    // std::to_string.
    ScriptRef<ScriptObject> box = ScriptValueBox(ScriptGetCorlibClasses().single, &value);
    return TextOf(box.Get());
}

std::string TextOf(int32_t value) { return std::to_string(value); }
std::string TextOf(bool value) { return value ? "True" : "False"; }

std::string TextOf(Vector2 value)
{
    ScriptRef<ScriptString> text = value.ToString();
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

std::string TextOf(Vector3 value)
{
    ScriptRef<ScriptString> text = value.ToString();
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}
} // namespace OrvexEngine::EventSystems
