// What the player says about itself (platform constants, the two-letter code of the device
// language) and the unloading of every scene object before a single-mode scene load. Main
// thread, except the constant queries (any).
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Objects/Object.h"

int32_t GetRuntimePlatform();
core::string GetPlatformName();
int32_t GetOperatingSystemFamily();
bool IsPlatformNumberIn3To5(int32_t platform);
// The two capability answers of the device capability mask (bits 1 and 2).
bool SupportsCapabilityBit1();
bool SupportsCapabilityBit2();

// "af" ... "vi" for the language numbers 0-39; "" for any other.
core::string GetSystemLanguageCode(int32_t language);

// What the unload uses of the layers above: the graphics device's pending-job completion and
// the scene manager's dropping of unloaded scenes. Unset entries are skipped.
struct UnloadSceneObjectsHooks
{
    void (*completePendingGfxJobs)() = nullptr;
    void (*dropUnloadedScenes)() = nullptr;
};
void SetUnloadSceneObjectsHooks(const UnloadSceneObjectsHooks& hooks);
const UnloadSceneObjectsHooks& GetUnloadSceneObjectsHooks();

// Destroys every live game object that is neither persistent nor marked (hide flag 4): roots
// first, then what is left; prints "UnloadTime: %f ms".
void UnloadAllSceneObjects();
