// The navigation module's start-up entries: its engine classes for the type registry, its
// (empty) engine module hooks, and the script-side method the navigation update calls first.
// Main thread: engine start, script domain set-up and tear-down, the navigation update.
#pragma once

struct ScriptMethod;

// NavMeshProjectSettings, NavMeshData, NavMeshAgent, NavMeshSettings (whose class hooks own the
// navigation manager), OffMeshLink, then NavMeshObstacle.
void RegisterNavigationClasses();
// One empty hook each into the second-phase, initialise and cleanup lists of the engine
// callbacks: the manager's life hangs on NavMeshSettings' class hooks instead.
void RegisterNavigationModule();

struct NavMeshScriptingClasses
{
    ScriptMethod* preUpdate; // "OrvexEngine.AI" NavMesh.Internal_CallOnNavMeshPreUpdate, or null
};
// Built on first use, then rebuilt whenever a script domain is set up and freed when it goes.
NavMeshScriptingClasses* GetNavMeshScriptingClasses();
