// Private to the runtime's .cpp files: the process-wide state behind the interface.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

struct ScriptRuntimeState
{
    std::mutex metadataMutex; // registration and on-demand classes (arrays, instantiations)
    std::vector<std::unique_ptr<ScriptImage>> images;
    std::vector<std::unique_ptr<ScriptAssembly>> assemblies;
    std::vector<std::unique_ptr<ScriptClass>> classes;
    std::vector<std::unique_ptr<ScriptField>> fields;
    std::vector<std::unique_ptr<ScriptMethod>> methods;
    std::map<std::pair<ScriptClass*, std::vector<ScriptClass*>>, ScriptClass*> instantiations;
    ScriptImage* corlib = nullptr;
    ScriptCorlibClasses corlibClasses = {};

    std::mutex callsMutex;
    std::unordered_map<std::string, ScriptInternalCall> internalCalls;
    int unhandledExceptionPolicy = 0;
    std::vector<std::string> commandLine;
    std::string configDirectory;
    std::string dataDirectory;
    ScriptDomain rootDomain;
    bool started = false;
};

// Built on first use, with the core library registered.
ScriptRuntimeState& GetScriptRuntimeState();

// Clears the weak handles that point at object; called once its last strong reference is gone.
void ScriptHandlesForgetObject(ScriptObject* object);
// Every strong handle's target, for the reachability pass (each with one reference held).
std::vector<ScriptRef<ScriptObject>> ScriptHandlesStrongTargets();
// Every slot of object that holds a reference (reference fields, array elements, and those inside
// embedded structs); base is an object start, or a value's address minus 16.
void ScriptForEachReferenceSlot(ScriptObject* object, const std::function<void(ScriptObject**)>& visit);
void ScriptForEachReferenceSlotOfClass(ScriptClass* klass, char* base, const std::function<void(ScriptObject**)>& visit);
bool ScriptTypeIsReference(const ScriptType& type);
