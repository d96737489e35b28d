// What the loader asks of the script host (a library beside or above this one): giving a
// freshly produced script behaviour its script before its fields are read, the per-thread
// script context that after-load calls run without, the awake bucket and execution order
// the host assigns to types, and the script type number and script class name of a behaviour.
// The host installs these at start-up; without them behaviours get no script, the context is
// left alone and no type gets a bucket of its own. Main thread installs; the functions may be
// called from the loading thread (setBehaviourScript, getScriptClassName) or the main thread
// (the rest).
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>

class Object;
struct RuntimeTypeInfo;

struct ScriptLoadingHooks
{
    // script is the live or queued script object, or null when it is not loaded yet (the
    // behaviour then only records scriptInstanceID and gets no class).
    void (*setBehaviourScript)(Object* behaviour, int32_t scriptInstanceID, Object* script) = nullptr;
    // Stores value as the calling thread's script context and answers the previous one.
    void* (*exchangeThreadContext)(void* value) = nullptr;
    // The awake bucket the host's execution-order table gives the type; 16 means none.
    int32_t (*getAwakeBucket)(const RuntimeTypeInfo* type) = nullptr;
    // The execution order of an object (a behaviour: its script's order); 0 without one.
    int32_t (*getExecutionOrder)(Object* object) = nullptr;
    // The script type number of a behaviour's script cache; -1 when it has none.
    int32_t (*getBehaviourScriptType)(Object* behaviour) = nullptr;
    // The managed GetRequiredComponents call for a script class: an array of types or null,
    // handed over with one reference the caller releases.
    void* (*getRequiredComponents)(void* scriptClass) = nullptr;
    // Whether objects of the type get their script object from their own read, so that a
    // reference to one is usable only once it is read (without the hook: script behaviours,
    // the types derived from "MonoBehaviour"). Called on the loading thread.
    bool (*scriptObjectMadeByRead)(const RuntimeTypeInfo* type) = nullptr;
    // The class name of a behaviour's script when its script is loaded, else empty: the
    // loader names it when the behaviour's stored layout does not match. Called on the
    // loading thread.
    core::string (*getScriptClassName)(Object* behaviour) = nullptr;
};

void SetScriptLoadingHooks(const ScriptLoadingHooks& hooks);
const ScriptLoadingHooks& GetScriptLoadingHooks();

// Clears the calling thread's script context for one scope and restores it on every exit,
// exceptions included: after-load and consistency calls made by the loader run without it.
class ScopedScriptContextClear
{
public:
    ScopedScriptContextClear();
    ~ScopedScriptContextClear();
    ScopedScriptContextClear(const ScopedScriptContextClear&) = delete;
    ScopedScriptContextClear& operator=(const ScopedScriptContextClear&) = delete;

private:
    void* m_Saved;
    bool m_Active;
};
