/*
 * Ties display masks to script methods and finds the mask that applies to a method name on a
 * class. ApplyTo files an attribute object under its method in a process-wide map, and
 * GetGUITargetAttrValue later reads that same map for the named method and its base-class
 * namesakes. Registration exposes the class, its mask field and the query to the script runtime.
 */
#include "ScriptApi/Imgui/GUITargetAttribute.h"

#include <unordered_map>
#include <vector>

namespace OrvexEngine
{
namespace guitargetattribute_detail
{
// The attribute objects of methods; never freed (nothing is released while the process exits).
std::unordered_map<const ScriptMethod*, std::vector<ScriptRef<ScriptObject>>>& MethodAttributes()
{
    static auto* attributes = new std::unordered_map<const ScriptMethod*, std::vector<ScriptRef<ScriptObject>>>();
    return *attributes;
}
} // namespace guitargetattribute_detail

using namespace guitargetattribute_detail;

ScriptRef<GUITargetAttribute> GUITargetAttribute::New(int32_t displayMask)
{
    ScriptRef<GUITargetAttribute> attribute = NewScriptObject<GUITargetAttribute>();
    attribute->displayMask = displayMask;
    return attribute;
}

void GUITargetAttribute::ApplyTo(ScriptMethod* method, GUITargetAttribute* attribute)
{
    // Checked before either write, so the method's class list and the object map gain their
    // entries together.
    if (method == nullptr || attribute == nullptr)
        ScriptRaiseNullReference();
    method->attributes.push_back(attribute->m_Class);
    MethodAttributes()[method].emplace_back(attribute);
}

int32_t GUITargetAttribute::GetGUITargetAttrValue(ScriptTypeObject* klass, ScriptString* methodName)
{
    ScriptClass* type = klass != nullptr ? ScriptTypeObjectGetClass(klass) : nullptr;
    if (type == nullptr || methodName == nullptr)
        return -1;
    const std::string name = ScriptStringToUtf8(methodName);
    // The method, most derived first, then the base classes' methods it overrides: their
    // attributes are inherited, after the method's own.
    std::vector<const ScriptMethod*> chain;
    // The break leaves only the inner loop: each class gives at most its first instance method of
    // that name, matched without regard to parameters, and the walk goes on to the parent.
    for (ScriptClass* c = type; c != nullptr; c = c->parent)
        for (const ScriptMethod* m : c->methods)
            if (m->name == name && (m->flags & kScriptMethodStatic) == 0)
            {
                chain.push_back(m);
                break;
            }
    for (const ScriptMethod* method : chain)
    {
        const auto found = MethodAttributes().find(method);
        if (found == MethodAttributes().end())
            continue;
        // The class must match exactly, so an attribute of a derived class is passed over.
        for (const ScriptRef<ScriptObject>& attribute : found->second)
            if (attribute && attribute->m_Class == ScriptClassOf<GUITargetAttribute>())
                return static_cast<GUITargetAttribute*>(attribute.Get())->displayMask;
    }
    return -1;
}

void RegisterGUITargetAttributeClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* target = RegisterScriptClassOf<GUITargetAttribute>(image, "OrvexEngine", "GUITargetAttribute", c.attribute);
    EnsureScriptField(target, "displayMask", ScriptTypeOf(c.int32), kScriptFieldPublic, 16);
    EnsureScriptMethod<&GUITargetAttribute::GetGUITargetAttrValue>(target, "GetGUITargetAttrValue", 2);
}
} // namespace OrvexEngine
