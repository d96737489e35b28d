// Private to the runtime's .cpp files: the process-wide state behind the interface.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

struct ScriptRuntimeState
{
    std::mutex metadataMutex; // registration and on-demand classes (arrays, instantiations)
    std::vector<std::unique_ptr<ScriptImage>> images;
    std::vector<std::unique_ptr<ScriptAssembly>> assemblies;
    std::vector<std::unique_ptr<ScriptClass>> classes;
    std::vector<std::unique_ptr<ScriptField>> fields;
    std::vector<std::unique_ptr<ScriptMethod>> methods;
    std::map<std::pair<ScriptClass*, std::vector<ScriptClass*>>, ScriptClass*> instantiations;
    std::map<std::pair<ScriptMethod*, std::vector<ScriptClass*>>, ScriptMethod*> methodInstantiations;
    ScriptImage* corlib = nullptr;
    ScriptCorlibClasses corlibClasses = {};

    std::mutex callsMutex;
    std::unordered_map<std::string, ScriptInternalCall> internalCalls;
    // The kinds text (ScriptInternalCallKinds.h) of each native registered with one, by its address.
    std::unordered_map<ScriptInternalCall, const char*> internalCallKinds;
    int unhandledExceptionPolicy = 0;
    std::vector<std::string> commandLine;
    std::string configDirectory;
    std::string dataDirectory;
    ScriptDomain rootDomain;
    bool started = false;
};

// A delegate type (ScriptRegisterDelegateType) with the metadata lock held.
ScriptClass* ScriptNewDelegateTypeLocked(ScriptRuntimeState& s, ScriptImage* image, const char* nameSpace, const char* name,
                                         std::vector<ScriptType> params, ScriptType returnType, ScriptClass* declaringClass);

// Built on first use, with the core library registered.
ScriptRuntimeState& GetScriptRuntimeState();

// Called after a class's method list or base class changed (every change of either goes through
// this runtime's registration functions and ScriptClassSetParent, which call it): the override
// look-ups remembered before it (ScriptObjectGetVirtualMethod) are made again.
void ScriptNoteMethodsChanged();

// Clears the weak handles that point at object; called once its last strong reference is gone.
void ScriptHandlesForgetObject(ScriptObject* object);
// Every strong handle's target, for the reachability pass (each with one reference held).
std::vector<ScriptRef<ScriptObject>> ScriptHandlesStrongTargets();
// Returns the free slots at the end of the handle table.
void ScriptHandlesCompact();
// Every slot of object that holds a reference (reference fields, array elements, and those inside
// embedded structs); base is an object start, or a value's address minus 16.
void ScriptForEachReferenceSlot(ScriptObject* object, const std::function<void(ScriptObject**)>& visit);
void ScriptForEachReferenceSlotOfClass(ScriptClass* klass, char* base, const std::function<void(ScriptObject**)>& visit);
bool ScriptTypeIsReference(const ScriptType& type);

// ---- Tracked objects (for the collector) -------------------------------------------------------
// Object memory carries a 16-byte link before the object; tracked objects are on one list.
struct ScriptObjectLink
{
    ScriptObjectLink* prev;
    ScriptObjectLink* next;
};
void ScriptTrackObject(ScriptObject* object);
// Calls visit for every tracked object while holding the list's lock: an object another thread
// is destroying waits before it leaves the list, so visit sees whole objects (count 0 ones too).
void ScriptForEachTrackedObject(const std::function<void(ScriptObject*)>& visit);
// The reference slots of an object, each once (two classes may register fields over one slot);
// slots outside the object are skipped. scratch is the caller's, kept for its room.
void ScriptForEachDistinctReferenceSlot(ScriptObject* object, std::vector<ScriptObject**>& scratch,
                                        const std::function<void(ScriptObject**)>& visit);
// The finalizer of the class or of its nearest base that has one.
ScriptFinalizer ScriptClassFindFinalizer(const ScriptClass* klass);
// Under the handle table's lock: when every object still has the count the collector saw, clears
// the weak handles to them and takes one reference on each (true); otherwise changes nothing.
bool ScriptHandlesDetachGarbage(const std::vector<ScriptObject*>& objects, const std::vector<uint32_t>& counts);
