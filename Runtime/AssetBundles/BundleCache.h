// What a streamed bundle load needs of the bundle cache that the caching manager keeps: its
// folders, free space and eviction, the header file of a cached bundle, moving a finished
// folder into place and registering it. The caching manager implements it; the load holds
// it for its lifetime. Implementations serialise their own index changes.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>
#include <vector>

class IBundleCache
{
public:
    virtual ~IBundleCache() = default;
    // Whether streamed bundles are stored as LZ4 blocks (else uncompressed).
    virtual bool GetCompressionEnabled() = 0;
    // The absolute folder of a cached bundle; the empty path gives the cache's root, created
    // when missing with createRoot. Empty on failure.
    virtual core::string GetCacheFolderPath(const core::string& cachePath, bool createRoot) = 0;
    virtual uint64_t GetFreeSpace() = 0;
    // Evicts entries not in use until the bytes fit; false when they cannot.
    virtual bool MakeSpace(uint64_t bytes) = 0;
    // A new folder under the cache's "Temp" folder, named by 32 lowercase hexadecimal digits.
    virtual core::string CreateTempFolder() = 0;
    // Writes the folder's "__info" header; the number of bytes written, 0 on failure.
    virtual uint64_t WriteCacheInfo(const core::string& folder, const std::vector<core::string>& files) = 0;
    // Refuses when the destination exists.
    virtual bool MoveCacheFolder(const core::string& from, const core::string& to) = 0;
    virtual void MarkInUse(const core::string& folder) = 0;
    virtual void ReleaseCacheFolder(const core::string& folder) = 0;
    virtual void AddCacheEntry(const core::string& folder, uint64_t bytes) = 0;
};

// The header file of one cached bundle, as the cache writes it: "-1", the time (POSIX seconds
// as a signed 64-bit decimal), the file count and one name per line, each line ended by "\n".
core::string FormatCacheInfo(int64_t posixTime, const std::vector<core::string>& files);
// Writes it as "<folder>/__info", excluded from device backup; the bytes written, 0 on failure.
uint64_t WriteCacheInfoFile(const core::string& folder, const std::vector<core::string>& files);

// The bundle cache over the caching manager's current cache (its folders, free space,
// eviction, in-use set and index). Every call finds the current cache anew: without one the
// cache offers no room and no folders, so a streamed load falls back to memory.
class CachingManagerBundleCache : public IBundleCache
{
public:
    bool GetCompressionEnabled() override;
    core::string GetCacheFolderPath(const core::string& cachePath, bool createRoot) override;
    uint64_t GetFreeSpace() override;
    bool MakeSpace(uint64_t bytes) override;
    core::string CreateTempFolder() override;
    uint64_t WriteCacheInfo(const core::string& folder, const std::vector<core::string>& files) override;
    bool MoveCacheFolder(const core::string& from, const core::string& to) override;
    void MarkInUse(const core::string& folder) override;
    void ReleaseCacheFolder(const core::string& folder) override;
    void AddCacheEntry(const core::string& folder, uint64_t bytes) override;
};
