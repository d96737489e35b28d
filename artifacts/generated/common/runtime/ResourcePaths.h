// The resource paths script code loads by: a map from a normalised path (backslashes as "/",
// ASCII letters lowered) to the instance IDs of the objects stored under it, in insertion order
// per path (several types may share one path). The resource manager fills it when it reads its
// table; Resources.Load reads it. Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

core::string NormalizeResourcePath(const core::string& path);
void AddResourcePath(const core::string& path, int32_t instanceID);
void ClearResourcePaths();
// The instance IDs under the path (normalised first), in map order.
void FindResourcePath(const core::string& path, dynamic_array<int32_t>& instanceIDs);

// Waits for pending procedural texture generation; installed only when procedural materials
// exist (the wait blocks until their queue is empty).
typedef void (*ProceduralGenerationWait)();
void SetProceduralGenerationWait(ProceduralGenerationWait wait);
ProceduralGenerationWait GetProceduralGenerationWait();
