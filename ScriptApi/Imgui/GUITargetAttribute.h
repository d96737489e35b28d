// GUITargetAttribute: the mark on a behaviour's OnGUI that names the displays it serves (a bit
// mask), and the query the native GUI dispatch calls by name; with SkeletonBone and
// SharedBetweenAnimatorsAttribute, two small records of the animation API that share the GUI's
// script stretch. Methods carry attribute objects in a table of their own (the runtime keeps
// argument-carrying attributes for classes only). Main thread.
#pragma once

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Math/Vector.h"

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
    // that name (public or not); -1 when the class has no such method or the method no such
    // attribute.
    static int32_t GetGUITargetAttrValue(ScriptTypeObject* klass, ScriptString* methodName);
};

struct SharedBetweenAnimatorsAttribute : ScriptObject
{
};

// A bone of a skeleton description (56 bytes): its name and its parent's, its position,
// rotation and scale.
struct SkeletonBone
{
    ScriptString* name;
    ScriptString* parentName;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;

    // Obsolete: always 0, writes ignored.
    int32_t get_transformModified() const { return 0; }
    void set_transformModified(int32_t) {}
};

void RegisterGUITargetAttributeClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
