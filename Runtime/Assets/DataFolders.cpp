/*
 * Resolves each folder by asking a function the shell may have installed, or a default when there
 * is none. The functions sit in atomics, stored with release and loaded with acquire, so they can
 * be replaced while other threads ask. Nothing is cached: each call asks again, and the persistent
 * and temporary folders are also created if missing.
 */
#include "Runtime/Assets/DataFolders.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/LocalFileSystem.h"
#include "Runtime/Core/PathUtilities.h"

#include <atomic>

namespace datafolders_detail
{
std::atomic<const char* (*)()> s_BundlePath{ nullptr };
std::atomic<const char* (*)()> s_DocumentsFolder{ nullptr };
std::atomic<const char* (*)()> s_CachesFolder{ nullptr };

// Only a missing function leads to the fallback. An installed function that answers null or ""
// yields an empty string, which means there is no such folder.
core::string Ask(const std::atomic<const char* (*)()>& query, core::string (*fallback)())
{
    if (const auto function = query.load(std::memory_order_acquire))
    {
        const char* answer = function();
        return core::string(answer != nullptr ? answer : "");
    }
    return fallback();
}

core::string DefaultBundlePath() { return GetMainBundlePath(); }

core::string DefaultDocumentsFolder()
{
    const core::string& library = GetUserLibraryDirectory();
    // Joining onto an empty library path would give a relative "Documents", so the empty result is
    // passed on.
    return library.empty() ? core::string() : JoinPath(library.view(), "Documents");
}

core::string DefaultCachesFolder() { return GetUserCachesDirectory(); }

// An empty result covers both no folder and a failed creation, so callers test just for empty.
core::string ExistingOrCreated(const core::string& folder)
{
    if (folder.empty())
        return folder;
    if (IsDirectoryCreated(folder) || CreateDirectoryRecursive(folder))
        return folder;
    return core::string();
}
} // namespace datafolders_detail

void SetPlatformFolderQueries(const PlatformFolderQueries& queries)
{
    using namespace datafolders_detail;
    s_BundlePath.store(queries.bundlePath, std::memory_order_release);
    s_DocumentsFolder.store(queries.documentsFolder, std::memory_order_release);
    s_CachesFolder.store(queries.cachesFolder, std::memory_order_release);
}

core::string GetDataFolder()
{
    using namespace datafolders_detail;
    return JoinPath(Ask(s_BundlePath, &DefaultBundlePath).view(), "Data");
}

core::string GetStreamingAssetsFolder()
{
    return JoinPath(GetDataFolder().view(), "Raw");
}

core::string GetPersistentDataFolder()
{
    using namespace datafolders_detail;
    return ExistingOrCreated(Ask(s_DocumentsFolder, &DefaultDocumentsFolder));
}

core::string GetTemporaryCacheFolder()
{
    using namespace datafolders_detail;
    return ExistingOrCreated(Ask(s_CachesFolder, &DefaultCachesFolder));
}

core::string GetSharedCacheName()
{
    return core::string("Shared");
}
