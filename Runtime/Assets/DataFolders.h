// The player's well-known folders: data (the bundle's "Data"), streaming assets ("Raw" in
// it), persistent data (the documents folder) and temporary cache (the caches folder), the
// last two created on first use, and the shared cache's name. The platform's folders come
// from the shell through PlatformFolderQueries; any thread.
#pragma once

#include "Runtime/Core/CoreString.h"

// The shell's answers; null entries fall back to the core's folders of this machine (the
// program's folder as the bundle, "Documents" in the user's library folder, the user's
// caches folder). An answer of null or "" means the platform has no such folder.
struct PlatformFolderQueries
{
    const char* (*bundlePath)() = nullptr;
    const char* (*documentsFolder)() = nullptr;
    const char* (*cachesFolder)() = nullptr;
};
void SetPlatformFolderQueries(const PlatformFolderQueries& queries);

core::string GetDataFolder();
core::string GetStreamingAssetsFolder();
// The platform folder, created with its parents when missing; empty when there is none or
// it cannot be created.
core::string GetPersistentDataFolder();
core::string GetTemporaryCacheFolder();
// "Shared", whether or not such a folder exists.
core::string GetSharedCacheName();
