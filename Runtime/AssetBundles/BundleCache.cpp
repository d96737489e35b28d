/*
 * Connects the bundle loader's cache interface to the caching manager and writes the "__info" text
 * kept beside cached data. The current cache is looked up on every call that needs it, so no
 * pointer is held between calls. With no current cache, the queries that need one give an empty
 * path, 0 or false, and marking, releasing or adding an entry does nothing.
 */
#include "Runtime/AssetBundles/BundleCache.h"

#include "Runtime/Assets/AssetCache.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/PathUtilities.h"

#include <ctime>

// One item per line: for time 1700000000 and the single file "CAB-1" the lines are -1, 1700000000,
// 1 and CAB-1.
core::string FormatCacheInfo(int64_t posixTime, const std::vector<core::string>& files)
{
    // The whole 64-bit time: a 32-bit one turns negative in 2038 and the entry would never expire.
    core::string text = FormatString("-1\n%lld\n%d\n", static_cast<long long>(posixTime), static_cast<int>(files.size()));
    for (const core::string& file : files)
    {
        text += file;
        text += "\n";
    }
    return text;
}

uint64_t WriteCacheInfoFile(const core::string& folder, const std::vector<core::string>& files)
{
    const core::string text = FormatCacheInfo(static_cast<int64_t>(std::time(nullptr)), files);
    const core::string path = JoinPath(folder.c_str(), "__info");
    // The text always has its three header lines, so a result of 0 can only mean that the write
    // failed.
    if (!WriteBytesToFile(text.c_str(), text.size(), path))
        return 0;
    SetFileFlags(path, 10, 10);
    return text.size();
}

namespace bundlecache_detail
{
Cache* CurrentCache() { return GetCachingManager().GetCurrentCache(); }
} // namespace bundlecache_detail

bool CachingManagerBundleCache::GetCompressionEnabled() { return GetCachingManager().GetEntryFormatFlag(); }

core::string CachingManagerBundleCache::GetCacheFolderPath(const core::string& cachePath, bool createRoot)
{
    Cache* cache = bundlecache_detail::CurrentCache();
    if (cache == nullptr || GetCachingRootPath().empty())
        return core::string();
    // The leading :: reaches the free function, which this member of the same name would otherwise
    // hide.
    return ::GetCacheFolderPath(*cache, cachePath, createRoot);
}

uint64_t CachingManagerBundleCache::GetFreeSpace()
{
    Cache* cache = bundlecache_detail::CurrentCache();
    // The && binds tighter than the ?:, so 0 is returned if either the cache or the root path is
    // missing.
    return cache != nullptr && !GetCachingRootPath().empty() ? GetCacheSpaceFree(*cache) : 0;
}

bool CachingManagerBundleCache::MakeSpace(uint64_t bytes)
{
    Cache* cache = bundlecache_detail::CurrentCache();
    // Short-circuiting keeps a null cache from being dereferenced.
    return cache != nullptr && !GetCachingRootPath().empty() && FreeCacheSpace(*cache, bytes);
}

core::string CachingManagerBundleCache::CreateTempFolder()
{
    // Depends on the root path alone, not on a current cache.
    return GetCachingRootPath().empty() ? core::string() : GetCachingTempPath();
}

uint64_t CachingManagerBundleCache::WriteCacheInfo(const core::string& folder, const std::vector<core::string>& files)
{
    return WriteCacheInfoFile(folder, files);
}

bool CachingManagerBundleCache::MoveCacheFolder(const core::string& from, const core::string& to) { return ::MoveCacheFolder(from, to); }

void CachingManagerBundleCache::MarkInUse(const core::string& folder)
{
    if (Cache* cache = bundlecache_detail::CurrentCache())
        LockCacheFolder(*cache, folder);
}

void CachingManagerBundleCache::ReleaseCacheFolder(const core::string& folder)
{
    if (Cache* cache = bundlecache_detail::CurrentCache())
        UnlockCacheFolder(*cache, folder);
}

void CachingManagerBundleCache::AddCacheEntry(const core::string& folder, uint64_t bytes)
{
    if (Cache* cache = bundlecache_detail::CurrentCache())
        ::AddCacheEntry(*cache, folder, bytes);
}
