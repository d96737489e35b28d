// GUITargetAttribute: the mark on a behaviour's OnGUI that names the displays it serves (a bit
// mask), and the query the native GUI dispatch calls by name. Methods carry attribute objects
// in a table of their own (the runtime keeps argument-carrying attributes for classes only).
// Main thread.
#pragma once

#include "ScriptApi/Core/Object.h"

#include <cstdint>

namespace OrvexEngine
{
struct GUITargetAttribute : ScriptObject
{
    int32_t displayMask;

    // Displays 0 (the default), or the given ones.
    static ScriptRef<GUITargetAttribute> New(int32_t displayMask = 1);
    // Puts the attribute on the method (in the method's attribute order).
    static void ApplyTo(ScriptMethod* method, GUITargetAttribute* attribute);
    // The display mask of the first attribute of exactly this type on the instance method of
    // that name (public or not), its own attributes first, then those it inherits from the base
    // classes' methods of that name; -1 when the class has no such method or none of them such
    // an attribute.
    static int32_t GetGUITargetAttrValue(ScriptTypeObject* klass, ScriptString* methodName);
};

void RegisterGUITargetAttributeClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
