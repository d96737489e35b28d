// Resources.Load and Resources.GetBuiltinResource on the native side: the path look-up goes
// through the one path map, the resource manager's (slot 12), with backslashes turned into
// slashes first; the built-in look-up goes through the built-in resource table. Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

struct ScriptObject;

// Backslashes as "/" and ASCII letters lowered: the key a path is stored under.
core::string NormalizeResourcePath(const core::string& path);
// The instance IDs stored under the path, in map order; none while no resource manager is
// loaded.
void FindResourcePath(const core::string& path, dynamic_array<int32_t>& instanceIDs);

// The object under the path whose script class is the type or derives from it (for a
// component type: that component of a game object stored there), with what it depends on
// loaded first. Null when none; the caller owns one reference of the result.
ScriptObject* LoadResourceForScript(const core::string& path, ScriptObject* systemType);
// The built-in resource of the script type's engine class by name, when its script object
// is of that script type; the caller owns one reference of the result. A null type raises
// System.NullReferenceException, an empty path System.ArgumentException "Invalid path".
ScriptObject* GetBuiltinResourceForScript(ScriptObject* systemType, const core::string& path);

// Installs the unused-asset collection where the engine runs it: as the preload queue's
// unload step (Resources.UnloadUnusedAssets, single-mode scene loads), with the objects the
// asset bundle operations hold and the engine objects whose script objects script code
// still holds as roots. The resource bindings' registration calls it.
void InstallUnusedAssetCollection();

// Waits for pending procedural texture generation; installed only when procedural materials
// exist (the wait blocks until their queue is empty).
typedef void (*ProceduralGenerationWait)();
void SetProceduralGenerationWait(ProceduralGenerationWait wait);
ProceduralGenerationWait GetProceduralGenerationWait();
