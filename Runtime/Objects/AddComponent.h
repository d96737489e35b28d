// Adding components: one admission check (derives from Component and is concrete, no
// conflicting component, at most one of most types, required components added first) and
// one creation routine, for engine code asking by type or by class name. Refusals write a
// fixed message to the optional error text and change nothing. The rule tables also serve
// the removal check. Main thread only.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"

class Component;
class GameObject;

// A script class of the script host; null for native components.
typedef void* ScriptingClassPtr;

struct ComponentRequest
{
    const RuntimeTypeInfo* type;
    ScriptingClassPtr scriptClass;
};
typedef dynamic_array<ComponentRequest> ComponentRequestList;

// The rule tables (built on first use from the registered classes).
void InitComponentRequirements();
// The sorted set of types the exact type requires (null when none).
const dynamic_array<const RuntimeTypeInfo*>* FindRequiredComponents(const RuntimeTypeInfo* type);
const dynamic_array<const RuntimeTypeInfo*>* FindConflictingComponents(const RuntimeTypeInfo* type);
bool IsMultipleComponentsAllowed(const RuntimeTypeInfo* type);

Component* AddComponent(GameObject& gameObject, const RuntimeTypeInfo* type, ScriptingClassPtr scriptClass = nullptr,
                        core::string* error = nullptr);
bool CanAddComponent(GameObject& gameObject, const RuntimeTypeInfo* type, ScriptingClassPtr scriptClass, ComponentRequestList& creationList,
                     ComponentRequestList& admittedList, core::string* error);
Component* AttachNewComponent(GameObject& gameObject, const RuntimeTypeInfo* type, ScriptingClassPtr scriptClass, core::string* error);
Component* ProduceComponent(const RuntimeTypeInfo* type, core::string* error);
Component* AddComponentUnchecked(GameObject& gameObject, const RuntimeTypeInfo* type);
Component* AddComponentByName(GameObject& gameObject, const char* className, core::string* error);
// Adds each named class in order (the list ends with null), logging each refusal.
void AddComponentsByName(GameObject& gameObject, const char* const* classNames);

// What the admission asks of the script host about script behaviours (MonoBehaviour with a
// script class); the host installs it. An empty entry lets its rule pass.
struct ScriptBehaviourRules
{
    // The class's script asset: validity code (0 usable), editor flag, name; false without one.
    bool (*scriptAssetInfo)(ScriptingClassPtr scriptClass, int32_t& validity, bool& isEditorScript, core::string& assetName) = nullptr;
    // The class in the base chain that forbids several instances per game object, or null.
    ScriptingClassPtr (*disallowMultipleClass)(ScriptingClassPtr scriptClass) = nullptr;
    // A behaviour's script class; for a native component the class that wraps its type.
    ScriptingClassPtr (*classOfComponent)(const Component& component) = nullptr;
    ScriptingClassPtr (*classOfNativeType)(const RuntimeTypeInfo* type) = nullptr;
    bool (*isSubclassOf)(ScriptingClassPtr scriptClass, ScriptingClassPtr parent) = nullptr;
    const char* (*className)(ScriptingClassPtr scriptClass) = nullptr;
    const char* (*classNamespace)(ScriptingClassPtr scriptClass) = nullptr;
    // The classes the class's require-component attributes name, in order.
    void (*requiredClasses)(ScriptingClassPtr scriptClass, dynamic_array<ScriptingClassPtr>& output) = nullptr;
    bool (*hasScriptAsset)(ScriptingClassPtr scriptClass) = nullptr;
    // Sets a new behaviour's script (by its script asset when there is one, else by the class).
    void (*setBehaviourScript)(Component& behaviour, ScriptingClassPtr scriptClass) = nullptr;
    // The class of the script asset of that class name, or null.
    ScriptingClassPtr (*findClassByScriptName)(const char* className) = nullptr;
};
void SetScriptBehaviourRules(const ScriptBehaviourRules& rules);
const ScriptBehaviourRules& GetScriptBehaviourRules();
// True when the component's script class (or a native component's wrapping class) is the class
// or derives from it.
bool ComponentHasScriptClass(const Component& component, ScriptingClassPtr scriptClass);

Component* FindConflictingComponent(const GameObject& gameObject, const RuntimeTypeInfo* type);
bool IsAnotherComponentAllowed(const GameObject& gameObject, const RuntimeTypeInfo* type);
int32_t CountComponentsOfType(const GameObject& gameObject, const RuntimeTypeInfo* type);
