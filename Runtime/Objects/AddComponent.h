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

Component* FindConflictingComponent(const GameObject& gameObject, const RuntimeTypeInfo* type);
bool IsAnotherComponentAllowed(const GameObject& gameObject, const RuntimeTypeInfo* type);
int32_t CountComponentsOfType(const GameObject& gameObject, const RuntimeTypeInfo* type);
