// What the immediate-mode GUI's internal calls share: the script GUIContent as the native side
// reads it (a null content is logged and drawn empty), the native style behind a script style's
// handle or a passed native pointer, and the by-reference records of the style draws. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/IMGUI/GUIStyleDraw.h"

#include <cstdint>

struct GUIStyleValue;

// OrvexEngine.GUIContent as the script side lays it out.
struct ScriptGUIContent : ScriptObject
{
    ScriptString* text;
    ScriptObject* image;
    ScriptString* tooltip;
};
static_assert(sizeof(ScriptGUIContent) == 40, "text, image and tooltip follow the header");

// The content for one call: borrows the script strings, so it lives no longer than the call.
GUIContentView GUIContentFromScript(const ScriptObject* content);
// The style behind a native pointer argument; null raises NullReferenceException.
GUIStyleValue& GUIStyleAt(void* pointer);
// The style of a script GUIStyle receiver; a missing handle raises NullReferenceException "GetRef".
GUIStyleValue& GUIStyleOf(const ScriptObject* style);
