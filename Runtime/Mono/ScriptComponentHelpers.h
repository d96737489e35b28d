// Object-model operations that need the script host: tag names from script strings, component
// lookup by script asset, delayed destruction through the delayed-call manager, adding
// components from script types, and the script-behaviour rules of the component admission.
// Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cstdint>

class Component;
class GameObject;
class MonoScript;
class Object;
struct RuntimeTypeInfo;

// The tag number of a name; raises NullReferenceException "Tag: tag name is null." for null and
// OrvexException "Tag: %s is not defined." for a name that is no tag.
int32_t ScriptStringToTag(ScriptString* name);
// For MonoBehaviour: the first script behaviour whose class is the script's class or derives
// from it (null without a script or class); for any other type the first component of it.
Component* FindComponentOfTypeOrScript(GameObject& gameObject, const RuntimeTypeInfo* type, MonoScript* script);
// Destroys the object with the engine's rules after the delay (mode 0x43).
void DestroyObjectDelayed(Object* object, float delay);
// Adds a component named by a System.Type and returns it, or null after logging the refusal.
Component* AddComponentFromScript(GameObject& gameObject, ScriptObject* systemType);
// Installs the script host's answers into the component admission.
void InstallScriptBehaviourRules();
