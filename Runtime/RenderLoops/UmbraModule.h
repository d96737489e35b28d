// The occlusion culling module: UmbraModule's operations over the occlusion kit
// (Platform/OcclusionKit). Engine start installs the one instance (SetUmbraModule) from the
// module-initialise list and cleanup frees it; callers reach it only through GetUmbraModule.
// Loading, portal states and portal changes run on the main thread; the queries and culls run
// in culling jobs, each on its own visibility, range or block, taking their scratch memory from
// the temporary job label.
//
// Done here: the nineteen operations, gate assignment of the loaded scenes' portals, the
// registration on the engine's callback lists.
// Not done here: the tome's format and queries (the kit's), the camera's query jobs and scene
// cull (OcclusionCulling.h), the occlusion culling data and portals (Runtime/Lighting).
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <cstdint>

class TypeRegistry;

// What the range culls of operations 13 and 14 work on. listIndex 0 is the baked static
// renderers (the kit's objects); indices are the candidates (operation 13) or the output from
// the range's start (operation 14); bounds and flags are per renderer of the list, indexed by
// renderer (operation 13) or by position in the list (operation 14). A renderer whose flag byte
// is set is also held to the visibility's cluster list; flags may be null (all clear).
struct OcclusionCullingContext
{
    const SceneCullingParameters* parameters = nullptr;
    int32_t listIndex = 0;
    int32_t* indices = nullptr;
    const AABB* bounds = nullptr;
    const uint8_t* flags = nullptr;
};

struct OcclusionCullingRange
{
    int32_t start = 0;
    int32_t count = 0;
};

// The engine start-up's registration (initialise, second phase, cleanup, and the module's class
// handed to the type registry), and the two steps it registers, which tests call directly.
void RegisterUmbraModule();
// The module's own class: OcclusionPortal, whose open states the module's portal states are made
// from and changed by. The other occlusion classes are the Lighting library's
// (RegisterOcclusionCullingClasses). With the process-wide registry or the given one.
void RegisterUmbraModuleClasses();
void RegisterUmbraModuleClassesInto(TypeRegistry& registry);
void InitializeUmbraModule();
void CleanupUmbraModule();
