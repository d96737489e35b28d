/*
 * Registers the navigation object types with the engine and keeps one heap record of the script
 * method that the navigation update calls. The getter fills a file-level pointer on demand and
 * hands the build and clear functions to the script domain callbacks, which replace or free the
 * record from then on. A caller should therefore fetch the record anew rather than keep its
 * pointer across a domain change.
 */
#include "Runtime/Navigation/NavigationModule.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshProjectSettings.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"

namespace navigationmodule_detail
{
NavMeshScriptingClasses* s_ScriptingClasses = nullptr;

void ClearScriptingClasses()
{
    if (s_ScriptingClasses != nullptr)
        ORVEX_DELETE(s_ScriptingClasses, kMemScriptManager);
    // The getter takes null as "not built", and a second clear in a row then frees nothing.
    s_ScriptingClasses = nullptr;
}

void BuildScriptingClasses()
{
    // Frees the previous domain's record first, so a build without a clear before it does not
    // leak.
    ClearScriptingClasses();
    s_ScriptingClasses = ORVEX_NEW(NavMeshScriptingClasses, kMemScriptManager)();
    s_ScriptingClasses->preUpdate = FindRequiredScriptingMethod("OrvexEngine.dll", "OrvexEngine.AI", "NavMesh", "Internal_CallOnNavMeshPreUpdate");
}

// Touches no state, so its place in each list's order does not matter.
void NothingToDo() {}
}

using namespace navigationmodule_detail;

void RegisterNavigationClasses()
{
    RegisterObjectClass<NavMeshProjectSettings>("NavMeshProjectSettings", NavMeshProjectSettings::kClassID);
    RegisterObjectClass<NavMeshData>("NavMeshData", NavMeshData::kClassID);
    ObjectClassOptions agent;
    agent.initializeClass = &NavMeshAgent::InitializeClass;
    RegisterObjectClass<NavMeshAgent>("NavMeshAgent", NavMeshAgent::kClassID, agent);
    ObjectClassOptions settings;
    settings.initializeClass = &NavMeshSettings::InitializeClass;
    settings.cleanupClass = &NavMeshSettings::CleanupClass;
    RegisterObjectClass<NavMeshSettings>("NavMeshSettings", NavMeshSettings::kClassID, settings);
    RegisterObjectClass<OffMeshLink>("OffMeshLink", OffMeshLink::kClassID);
    // Separate options per class: reusing the settings' object would give obstacles its cleanup
    // hook too.
    ObjectClassOptions obstacle;
    obstacle.initializeClass = &NavMeshObstacle::InitializeClass;
    RegisterObjectClass<NavMeshObstacle>("NavMeshObstacle", NavMeshObstacle::kClassID, obstacle);
}

void RegisterNavigationModule()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&NothingToDo);
    callbacks.initializeModules.Register(&NothingToDo);
    callbacks.cleanupModules.Register(&NothingToDo);
}

NavMeshScriptingClasses* GetNavMeshScriptingClasses()
{
    if (s_ScriptingClasses == nullptr)
    {
        BuildScriptingClasses();
        RegisterScriptingClassCallbacks(&BuildScriptingClasses, &ClearScriptingClasses);
    }
    return s_ScriptingClasses;
}
