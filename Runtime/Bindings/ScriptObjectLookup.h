// Creating script objects and finding engine objects for script code: component searches over a
// game object, its children or its parents by System.Type or by name, every live object of a
// managed class, named messages to the scripts of game objects, destruction by script rules, and
// scriptable objects. The internal calls of Object, GameObject, Component, ScriptableObject and
// Resources forward here. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/CoreString.h"

#include <cstdint>

class GameObject;
class Object;
struct RuntimeTypeInfo;

// The arguments of one component search.
struct ComponentQuery
{
    GameObject* gameObject = nullptr;
    ScriptObject* systemType = nullptr;
    ScriptList* list = nullptr;  // receives the results when given
    bool recursive = false;
    bool singleResult = false;
    bool includeInactive = false;
    int32_t searchParents = 0;   // 1: walk to the parents, 0: to the children
    bool typedArray = false;     // the new array's element class is the wanted class, else Component
};

// 0: a native engine type; 1: a managed class that is not an interface; 2: an interface.
int32_t ClassifyComponentType(ScriptClass* klass);

// A null type raises System.ArgumentException "Type cannot be null.". Returns (with one
// reference for the caller) the first match (single), a new array of the matches (no list), or
// null after filling the list.
ScriptObject* FindComponents(const ComponentQuery& query);
// Native types straight through the game object; managed classes through FindComponents.
ScriptObject* GetComponentFastPath(GameObject& gameObject, ScriptObject* systemType);
ScriptObject* GetComponentByName(GameObject& gameObject, const core::string& name);

// The native type whose objects are searched for a managed class (null when none qualifies).
const RuntimeTypeInfo* NativeTypeForManagedObjectClass(ScriptClass* klass);
// mode 1: scene objects only; mode 0: assets too. A new array of the wanted class, or null.
ScriptObject* FindAllObjectsOfType(ScriptObject* systemType, int32_t mode);

bool SendMessageToGameObject(GameObject& gameObject, const char* method, ScriptObject* argument);
bool SendMessageUpwards(GameObject& gameObject, const char* method, ScriptObject* argument);
bool BroadcastMessageToChildren(GameObject& gameObject, const char* method, ScriptObject* argument);

// Destroy and DestroyObject: by instance ID (0 does nothing) after the delay.
void DestroyObjectDelayedByID(int32_t instanceID, float delay);
void DestroyObjectImmediate(Object* object);

// ScriptableObject creation (the managed object, with one reference for the caller).
ScriptObject* CreateScriptableObjectFromClass(ScriptObject* systemType, bool awake);
ScriptObject* CreateScriptableObjectByName(const core::string& name);
void CreateNativeForScriptableObject(ScriptObject* managed);
