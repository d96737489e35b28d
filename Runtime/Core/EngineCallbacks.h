// Engine callbacks: the lists through which every engine module is initialised and cleaned
// up, and the once-only engine start-up. Main thread only.
#pragma once

#include "Runtime/Core/CallbackList.h"

#include <cstddef>
#include <vector>

struct EngineCallbacks
{
    CallbackList<> initializeModules;      // by engine initialisation, once the classes are set up
    CallbackList<> moduleTypeRegistration; // never invoked
    CallbackList<> cleanupModules;         // by engine cleanup
    CallbackList<EngineCallbacks&> onceOnlyStartup;
    bool startupDone;

    EngineCallbacks() : startupDone(false) {}
};

// Created on first call (memory label Manager), freed by the static cleanups.
EngineCallbacks& GetEngineCallbacks();

// Once only (the object's flag): RegisterAllModules, ExecuteStaticInitializers, then
// onceOnlyStartup with the object. Later calls do nothing.
void EnsureEngineStartup(EngineCallbacks& callbacks);
// The engine cleanup's module step: EnsureEngineStartup (an engine cleaned up without having
// been initialised still registers its modules and runs the once-only start-up), then
// cleanupModules.
void CleanupEngineModules(EngineCallbacks& callbacks);

// The engine's modules live above the core: the program hands in their registration
// functions, in their fixed order, before engine start-up. Each module registration
// registers three functions without user data: into moduleTypeRegistration,
// initializeModules and cleanupModules, in that order.
typedef void (*EngineModuleFunction)();
void SetEngineModules(const EngineModuleFunction* registrations, const EngineModuleFunction* classRegistrations, uint32_t count);
// The fixed module table as handed in; tests swap in their own and put the process's back when
// they end.
struct EngineModuleTable
{
    const EngineModuleFunction* registrations = nullptr;
    const EngineModuleFunction* classRegistrations = nullptr;
    uint32_t count = 0;
};
EngineModuleTable ExchangeEngineModules(EngineModuleTable table);

// Calls every module's registration function, in order, then those of the added modules.
void RegisterAllModules();
// A module installed by the program from above the engine's platform layer hands its
// registration to the module table: the module registration runs it after the fixed modules,
// once. Handed in after the modules were registered, it registers at once. The same function
// handed in again adds nothing.
void AddEngineModule(EngineModuleFunction registration);
// The added-module table and whether the module registration has run; tests swap in their own
// and put the process's back when they end.
struct AddedEngineModules
{
    std::vector<EngineModuleFunction> modules;
    size_t run = 0;
    bool registered = false;
};
AddedEngineModules ExchangeAddedEngineModules(AddedEngineModules state);
// The type hook of a module whose classes are registered elsewhere: it has nothing to do.
void NoModuleTypesToRegister();
// Calls every module's class registration (adds its classes to the type registry).
void RegisterAllModuleClasses();
