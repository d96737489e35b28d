/*
 * Holds the process-wide callbacks object and the module tables, and runs the once-only start-up.
 * Fixed modules come from the caller's arrays and added ones from a growing list with an index of
 * how many have run. Start-up goes through RegisterAllModules, which runs the fixed modules and
 * then the waiting added ones.
 */
#include "Runtime/Core/EngineCallbacks.h"

#include "Runtime/Core/StaticInitialize.h"

#include <algorithm>
#include <utility>

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFull
static_assert(sizeof(EngineCallbacks) == 6184, "the engine callbacks object keeps its documented size");
#endif

namespace enginecallbacks_detail
{
StaticLazyGlobal<EngineCallbacks> s_EngineCallbacks(kMemManager, 16, "", "", kStaticLazyGlobalOnFirstAccess);

// Only the pointers are kept, so the caller's tables must outlive every registration run that uses
// them.
const EngineModuleFunction* s_Registrations = nullptr;
const EngineModuleFunction* s_ClassRegistrations = nullptr;
uint32_t s_ModuleCount = 0;

// Modules installed from above the engine's platform layer, in the order handed in; the first
// s_AddedModulesRun of them have registered.
std::vector<EngineModuleFunction> s_AddedModules;
size_t s_AddedModulesRun = 0;
bool s_ModulesRegistered = false;
}

EngineCallbacks& GetEngineCallbacks()
{
    return enginecallbacks_detail::s_EngineCallbacks.Get();
}

void EnsureEngineStartup(EngineCallbacks& callbacks)
{
    if (callbacks.startupDone)
        return;
    RegisterAllModules();
    ExecuteStaticInitializers();
    callbacks.onceOnlyStartup.Invoke(callbacks);
    // Set last, so the onceOnlyStartup callbacks still see startupDone as false.
    callbacks.startupDone = true;
}

void CleanupEngineModules(EngineCallbacks& callbacks)
{
    EnsureEngineStartup(callbacks);
    callbacks.cleanupModules.Invoke();
}

void SetEngineModules(const EngineModuleFunction* registrations, const EngineModuleFunction* classRegistrations, uint32_t count)
{
    enginecallbacks_detail::s_Registrations = registrations;
    enginecallbacks_detail::s_ClassRegistrations = classRegistrations;
    enginecallbacks_detail::s_ModuleCount = count;
}

EngineModuleTable ExchangeEngineModules(EngineModuleTable table)
{
    using namespace enginecallbacks_detail;
    const EngineModuleTable previous{ s_Registrations, s_ClassRegistrations, s_ModuleCount };
    SetEngineModules(table.registrations, table.classRegistrations, table.count);
    return previous;
}

void RegisterAllModules()
{
    using namespace enginecallbacks_detail;
    // A null table or entry is skipped. The fixed functions run again on every call, unlike the
    // added ones.
    for (uint32_t i = 0; i < s_ModuleCount; ++i)
        if (s_Registrations != nullptr && s_Registrations[i] != nullptr)
            s_Registrations[i]();
    // Each added module registers once, whichever start-up runs first.
    while (s_AddedModulesRun < s_AddedModules.size())
        s_AddedModules[s_AddedModulesRun++]();
    // Marked only after both loops, so a module added by a fixed module's registration waits its
    // turn in the list.
    s_ModulesRegistered = true;
}

void AddEngineModule(EngineModuleFunction registration)
{
    using namespace enginecallbacks_detail;
    if (registration == nullptr)
        return;
    // Searches the modules that have already run too, so handing one in again later does not run
    // it twice.
    if (std::find(s_AddedModules.begin(), s_AddedModules.end(), registration) != s_AddedModules.end())
        return;
    // The table grows: a module handed in early always waits for the fixed modules.
    s_AddedModules.push_back(registration);
    // The index moves on before each call and the size is read afresh, so a registration may
    // itself add a module.
    if (s_ModulesRegistered)
        while (s_AddedModulesRun < s_AddedModules.size())
            s_AddedModules[s_AddedModulesRun++]();
}

AddedEngineModules ExchangeAddedEngineModules(AddedEngineModules state)
{
    using namespace enginecallbacks_detail;
    // The run count is an index into this very list, so list, count and mark are swapped together.
    AddedEngineModules previous{ std::move(s_AddedModules), s_AddedModulesRun, s_ModulesRegistered };
    s_AddedModules = std::move(state.modules);
    s_AddedModulesRun = state.run;
    s_ModulesRegistered = state.registered;
    return previous;
}

void NoModuleTypesToRegister() {}

void RegisterAllModuleClasses()
{
    using namespace enginecallbacks_detail;
    for (uint32_t i = 0; i < s_ModuleCount; ++i)
        if (s_ClassRegistrations != nullptr && s_ClassRegistrations[i] != nullptr)
            s_ClassRegistrations[i]();
}
