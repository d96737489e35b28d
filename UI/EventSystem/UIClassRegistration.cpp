/*
 * Registers the fields, marks, interfaces and dispatch tables of script classes, and finds the
 * tables again by walking up a class's parents. Two process-wide maps hold them, one keyed by
 * class, the other by interface key and class. Registration writes the maps and calls on objects
 * read them, so a class's tables belong in place before its first look-up, which otherwise settles
 * on a base's table. Registering again is expected: marks and interfaces are checked before they
 * are added, and table entries are overwritten.
 */
#include "UI/EventSystem/UIClassRegistration.h"

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "ScriptApi/Core/Attributes.h"
#include "ScriptApi/Core/EditorMarks.h"
#include "UI/EventSystem/UIText.h"

#include <unordered_map>
#include <utility>

namespace OrvexEngine::EventSystems
{
namespace uiclassregistration_detail
{
struct PairHash
{
    size_t operator()(const std::pair<const void*, const ScriptClass*>& p) const
    {
        // The multiplication keeps the two roles apart, as a plain xor would give swapped pointers
        // the same hash. With hashes 2 and 3 the result is 62 ^ 3 = 61, and swapped it is 93 ^ 2 =
        // 95.
        return std::hash<const void*>()(p.first) * 31u ^ std::hash<const void*>()(p.second);
    }
};

// Made at first use and never freed: look-ups may come from anything that outlives static
// destruction.
std::unordered_map<const ScriptClass*, const void*>& ClassTables()
{
    static auto* tables = new std::unordered_map<const ScriptClass*, const void*>();
    return *tables;
}

std::unordered_map<std::pair<const void*, const ScriptClass*>, const void*, PairHash>& InterfaceTables()
{
    static auto* tables = new std::unordered_map<std::pair<const void*, const ScriptClass*>, const void*, PairHash>();
    return *tables;
}

bool IsBehaviourClass(const ScriptClass* klass)
{
    // Until MonoBehaviour itself is registered this answers false for every class, so renames of
    // behaviour fields must come after it.
    ScriptClass* monoBehaviour = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "MonoBehaviour");
    return monoBehaviour != nullptr && ScriptClassIsSubclassOf(klass, monoBehaviour, false);
}
} // namespace uiclassregistration_detail

using namespace uiclassregistration_detail;

ScriptImage* GetUIScriptImage() { return ScriptRegisterImage(kUIAssemblyName); }

ScriptField* AddUIField(ScriptClass* klass, const char* name, ScriptType type, FieldStorage storage, int32_t offset)
{
    uint32_t flags = kScriptFieldPrivate;
    if (storage == FieldStorage::kPublic)
        flags = kScriptFieldPublic;
    else if (storage == FieldStorage::kNotSerialized)
        flags |= kScriptFieldNotSerialized;
    ScriptField* field = EnsureScriptField(klass, name, type, flags, offset);
    // The marker goes only onto an empty attribute list, so registering the field again does not
    // add a second one.
    if (storage == FieldStorage::kSerialized && field->attributes.empty())
        field->attributes.push_back(SerializeFieldAttributeClass(GetEngineScriptImage()));
    return field;
}

void RegisterFormerFieldName(const ScriptClass* klass, const char* formerName, const char* name)
{
    // The behaviour's script fields are children of its stored root, whose type is the
    // behaviour's native type.
    const char* storedType = IsBehaviourClass(klass) ? "MonoBehaviour" : klass->name.c_str();
    // The class is not part of a behaviour's key, so former names from different behaviours are
    // all registered under the one type "MonoBehaviour".
    RegisterFieldRename(storedType, formerName, name);
}

ScriptType ListTypeOf(ScriptClass* elementClass)
{
    return ScriptTypeOf(ScriptClassInflate(ScriptGetCorlibClasses().list, { elementClass }));
}

namespace uiclassregistration_detail
{
bool HasMarkOf(const std::vector<ScriptRef<ScriptObject>>& marks, const ScriptClass* markClass)
{
    for (const ScriptRef<ScriptObject>& mark : marks)
    {
        // Compares the exact class, so a mark of a derived attribute class does not count; null
        // entries are passed over.
        if (mark.Get() != nullptr && mark->m_Class == markClass)
            return true;
    }
    return false;
}
} // namespace uiclassregistration_detail

void AddComponentMenu(ScriptClass* klass, const char* path, int32_t order)
{
    // The first mark wins: a later call with another path or order leaves it as it is.
    if (!HasMarkOf(klass->attributeObjects, ScriptClassOf<ComponentMenuAttribute>()))
        ScriptClassAddCustomAttribute(klass, ComponentMenuAttribute::New(ToScriptString(path).Get(), order).Get());
}

void AddFieldTooltip(ScriptField* field, const char* tooltip)
{
    if (!HasMarkOf(field->attributeObjects, ScriptClassOf<TooltipAttribute>()))
        ScriptFieldAddCustomAttribute(field, TooltipAttribute::New(ToScriptString(tooltip).Get()).Get());
}

void AddFieldRange(ScriptField* field, float min, float max)
{
    if (!HasMarkOf(field->attributeObjects, ScriptClassOf<RangeAttribute>()))
        ScriptFieldAddCustomAttribute(field, RangeAttribute::New(min, max).Get());
}

void RegisterClassOps(const ScriptClass* klass, const void* ops) { ClassTables()[klass] = ops; }

const void* FindClassOps(const ScriptClass* klass)
{
    auto& tables = ClassTables();
    for (const ScriptClass* k = klass; k != nullptr; k = k->parent)
    {
        const auto found = tables.find(k);
        if (found == tables.end())
            continue;
        // A class registered without a table of its own (by metadata only) behaves as its
        // nearest registered base; remember that for the next object of the class.
        if (k != klass)
            tables.emplace(klass, found->second);
        return found->second;
    }
    // A miss is not remembered, so each failed look-up walks the whole chain again, and a table
    // registered later is still found.
    return nullptr;
}

void RegisterInterfaceOps(const void* interfaceKey, const ScriptClass* klass, const void* ops)
{
    // A subclass that registers the same interface gets its own entry, which look-ups reach before
    // the base's; the base's entry stays unchanged.
    InterfaceTables()[{ interfaceKey, klass }] = ops;
}

const void* FindInterfaceOps(const void* interfaceKey, const ScriptClass* klass)
{
    auto& tables = InterfaceTables();
    for (const ScriptClass* k = klass; k != nullptr; k = k->parent)
    {
        const auto found = tables.find({ interfaceKey, k });
        if (found == tables.end())
            continue;
        if (k != klass)
            tables.emplace(std::make_pair(interfaceKey, klass), found->second);
        return found->second;
    }
    // Null is an ordinary answer here, meaning that neither the class nor a parent registered this
    // interface.
    return nullptr;
}

void AddInterface(ScriptClass* klass, ScriptClass* interfaceClass)
{
    if (klass == nullptr || interfaceClass == nullptr)
        return;
    // An interface already listed ends the call before its bases are visited, so an interface
    // needs its own bases set before a class adds it.
    for (ScriptClass* existing : klass->interfaces)
        if (existing == interfaceClass)
            return;
    klass->interfaces.push_back(interfaceClass);
    // Bases are added depth first. If B derives from A, adding B lists B and then A, and adding A
    // afterwards changes nothing. Only the class's list is filled here; operations tables are
    // registered separately for each interface key.
    for (ScriptClass* base : interfaceClass->interfaces)
        AddInterface(klass, base);
}
} // namespace OrvexEngine::EventSystems
