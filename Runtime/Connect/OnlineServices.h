// The online services' part of a program's start-up: the classes of their game managers
// (cloud web services 20, analytics 21, connect settings 22, crash reports 23, performance
// reporting 24, ads 17) join the type registry, the module hooks of the connect settings, ads
// and analytics join the engine's callback lists, and the crash reporter reads its settings
// from the connect settings. Everything else starts from engine callbacks once those managers
// load.
#pragma once

// Before the object model starts; once per process (later calls do nothing).
void InstallOnlineServices();
// The class registrations alone (tests, tools).
void RegisterOnlineServicesClasses();
// The connect settings', the ads manager's, the analytics manager's, the crash reporting's and
// the performance reporting's module hooks, three each
// (second initialise phase, module initialise, cleanup, in that order); they have no work in
// this player. InstallOnlineServices hands them to the engine's module table (registered once,
// with the engine's modules); a direct second call registers them again.
void RegisterOnlineServicesModuleHooks();
