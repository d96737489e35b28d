// Small helpers the script host and the object model use when they search, add and create
// script objects: a behaviour's script type number, the components a script class requires,
// giving a new script object its defaults, and which objects a scene-objects search lists.
// Main thread.
#pragma once

#include <cstdint>

class Object;

// The script type number of the behaviour's script cache: 0 behaviour, 1 scriptable object,
// 2 a further valid kind, negative for unusable classes; -1 when it has no cache.
int32_t GetBehaviourScriptType(Object& behaviour);
// The managed array of component types the script class requires, or null; the caller owns
// one reference to it (null without a script host).
void* GetRequiredComponentsOfScriptClass(void* scriptClass);
// Defaults, then the context reset, then (with awake set) the after-load call, mode 4.
void ResetAndAwakeNewScriptObject(Object& object, bool awake);
// Whether a search of scene objects lists the object: active game objects, components of
// active game objects, and scriptable-object instances (which have no game object).
bool IsListedInSceneObjectSearch(Object& object);
