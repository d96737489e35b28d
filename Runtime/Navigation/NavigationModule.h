// The navigation module's start-up entry: its engine classes for the type registry.
// Main thread, once, in the engine's class-registration step.
#pragma once

// NavMeshProjectSettings, NavMeshData, then NavMeshSettings (whose class hooks own the
// navigation manager).
void RegisterNavigationClasses();
