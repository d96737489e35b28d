// Marks that carry data only for editing tools (section headings, help sentences, numeric ranges,
// hidden fields, documentation defaults, component menu paths) and change nothing at run time. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cstdint>

namespace OrvexEngine
{
// The base of the marks on serialized fields.
struct PropertyAttribute : ScriptObject
{
};

struct HeaderAttribute : PropertyAttribute
{
    ScriptRef<ScriptString> header;
    static ScriptRef<HeaderAttribute> New(ScriptString* header);
};

struct TooltipAttribute : PropertyAttribute
{
    ScriptRef<ScriptString> tooltip;
    static ScriptRef<TooltipAttribute> New(ScriptString* tooltip);
};

struct RangeAttribute : PropertyAttribute
{
    float min;
    float max;
    static ScriptRef<RangeAttribute> New(float min, float max);
};

struct HideInInspector : ScriptObject
{
};

struct StructAlignmentAttribute : ScriptObject
{
    int32_t Align;
    // Align 1.
    static ScriptRef<StructAlignmentAttribute> New();
};

// A component class's menu path (such as "UI/Button") and order in the editing tools' menu.
struct ComponentMenuAttribute : ScriptObject
{
    ScriptRef<ScriptString> m_AddComponentMenu;
    int32_t m_Ordering;

    // Order 0.
    static ScriptRef<ComponentMenuAttribute> New(ScriptString* menuName) { return New(menuName, 0); }
    static ScriptRef<ComponentMenuAttribute> New(ScriptString* menuName, int32_t order);
    ScriptString* get_componentMenu() const { return m_AddComponentMenu.Get(); }
    int32_t get_componentOrder() const { return m_Ordering; }
};

struct ExcludeFromDocsAttribute : ScriptObject
{
};

struct DefaultValueAttribute : ScriptObject
{
    ScriptRef<ScriptObject> DefaultValue;

    static ScriptRef<DefaultValueAttribute> New(ScriptObject* value);
    ScriptObject* get_Value() const { return DefaultValue.Get(); }
    // False for another class; two null values are equal; else the values' own equality (texts
    // by their characters, boxed values by their bytes, other objects by identity).
    bool Equals(const ScriptObject* other) const;
    // The attribute's own hash while the value is null, else the value's (consistent with Equals).
    int32_t GetHashCode() const;
};

void RegisterEditorMarkClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
