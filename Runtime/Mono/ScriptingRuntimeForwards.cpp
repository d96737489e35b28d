#include "Runtime/Mono/ScriptingRuntimeForwards.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Mono/ScriptTransferCommands.h"

#include <algorithm>

bool ScriptingMethodHasAttribute(const ScriptMethod* method, const ScriptClass* attribute)
{
    if (method == nullptr || attribute == nullptr)
        return false;
    return std::any_of(method->attributes.begin(), method->attributes.end(),
                       [&](const ScriptClass* a) { return ScriptClassIsSubclassOf(a, attribute, false); });
}

ScriptClass* FirstNonGenericClass(ScriptClass* klass, ScriptClass* stopClass)
{
    for (ScriptClass* k = klass; k != nullptr; k = k->parent)
    {
        if (k == stopClass || !k->isGenericDefinition)
            return k;
    }
    return stopClass;
}

ScriptField* GetListItemsField(const ScriptClass* klass)
{
    if (!IsCorlibGenericList(klass))
        return nullptr;
    // The items array is the list's reference field at the items offset (the layout every
    // list shares), whatever order its fields were declared in.
    for (const ScriptClass* k = klass; k != nullptr; k = k->genericDefinition)
    {
        for (ScriptField* field : k->fields)
            if ((field->flags & kScriptFieldStatic) == 0 && field->offset == ScriptList::kItemsOffset)
                return field;
    }
    return nullptr;
}

core::string FormatUnsupportedEnumMessage(const ScriptField* field)
{
    if (field == nullptr)
        return core::string();
    const ScriptType* base = GetScriptingEnumBaseType(field->type.klass);
    char* baseName = base ? ScriptTypeGetName(*base) : nullptr;
    core::string message = FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'", baseName ? baseName : "",
                                        field->name.c_str(), field->parent ? field->parent->name.c_str() : "");
    if (baseName)
        ScriptFree(baseName);
    return message;
}
