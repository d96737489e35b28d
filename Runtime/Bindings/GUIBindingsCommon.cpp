/*
 * Turns script-side GUI arguments into what native drawing code reads. Contents become views that
 * borrow their strings, and styles become references to their native records; a null content only
 * warns, while a null style raises.
 */
#include "Runtime/Bindings/GUIBindingsCommon.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Textures/Texture.h"

GUIContentView GUIContentFromScript(const ScriptObject* managed)
{
    GUIContentView view;
    if (managed == nullptr)
    {
        LogMessage("GUIContent is null. Use GUIContent.none.", 0, __FILE__, __LINE__, kLogModeScriptingWarning);
        return view;
    }
    const auto* content = static_cast<const ScriptGUIContent*>(managed);
    if (content->text != nullptr)
    {
        // No characters are copied: the view points into the script string, and the length beside
        // it marks the end.
        view.text = reinterpret_cast<const uint16_t*>(const_cast<ScriptString*>(content->text)->Chars());
        view.length = content->text->m_Length;
    }
    if (content->tooltip != nullptr)
    {
        view.tooltip = reinterpret_cast<const uint16_t*>(const_cast<ScriptString*>(content->tooltip)->Chars());
        view.tooltipLength = content->tooltip->m_Length;
    }
    view.image = OptionalNative<Texture>(content->image);
    return view;
}

GUIStyleValue& GUIStyleAt(void* pointer)
{
    if (pointer == nullptr)
        RaiseNullReferenceException("%s", "GetRef");
    // Only null is caught, so the caller must pass the address of a live GUIStyleValue.
    return *static_cast<GUIStyleValue*>(pointer);
}

GUIStyleValue& GUIStyleOf(const ScriptObject* style) { return *RequireNativePointer<GUIStyleValue>(style, "GetRef"); }
