// The asset cache: downloaded data kept in one folder under the caching root, with a size
// limit and an expiry. Owns the folder layout, the "__info" files of a cache and of its
// entries, the entries ordered by last use, eviction, the "ReadCacheIndex" thread that
// rebuilds the list when a cache opens, and the temporary folder where entries are prepared.
// Any thread may call in; each cache's list, counters and in-use set are under its mutex.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Geometry/Hash128.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

struct CacheEntry
{
    core::string path;
    uint64_t size = 0;
    int32_t atNumber = 0;  // the decimal after a trailing "@" of the folder name, else 0
    int64_t lastUsed = 0;  // seconds since 1970
};

struct CacheEntryByLastUse
{
    bool operator()(const CacheEntry& a, const CacheEntry& b) const { return a.lastUsed < b.lastUsed; }
};

class Cache
{
public:
    static constexpr int64_t kExpirationDelay = 12960000; // 150 days in seconds

    Cache();
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    const core::string& GetName() const { return m_Name; }
    int64_t GetExpirationTime() const { return m_Expiration; }
    uint64_t GetBytesUsed();
    uint64_t GetMaximumBytes() const { return m_MaximumBytes; }
    void SetMaximumBytes(uint64_t bytes) { m_MaximumBytes = bytes; }
    // True once the index is complete (or was never started).
    bool IsReady() const { return m_Stop.load(); }
    // Blocks until the index thread has finished.
    void WaitForIndex();
    // A copy of the entries, least recently used first.
    std::vector<CacheEntry> GetEntries();
    bool IsInUse(const core::string& folder);

private:
    friend void OpenCache(Cache&, const core::string&, bool);
    friend bool ReadCacheInfo(Cache&, const core::string&);
    friend void WriteCacheInfo(Cache&, bool);
    friend void AddCacheEntry(Cache&, const core::string&, uint64_t);
    friend void TouchCacheEntry(Cache&, const core::string&, int64_t);
    friend void AddCacheFileSize(Cache&, const core::string&, uint64_t);
    friend bool MakeRoomInCache(Cache&, uint64_t);
    friend bool FreeCacheSpace(Cache&, uint64_t);
    friend uint64_t GetCacheSpaceFree(Cache&);
    friend void LockCacheFolder(Cache&, const core::string&);
    friend void UnlockCacheFolder(Cache&, const core::string&);
    static void* ReadCacheIndexThread(void* self);
    bool IsDeletable(const CacheEntry& entry) const; // caller holds the mutex
    uint64_t SpaceFreeLocked();

    core::string m_Name;
    int64_t m_Expiration;
    uint64_t m_BytesUsed;
    uint64_t m_MaximumBytes;
    std::multiset<CacheEntry, CacheEntryByLastUse> m_Entries;
    std::map<core::string, File*> m_InUse;
    std::map<core::string, uint64_t> m_FileSizes; // files handed to AddCacheFileSize
    std::atomic<bool> m_Stop;
    Thread m_IndexThread;
    Mutex m_Mutex;
};

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();
    Cache* GetCurrentCache() const { return m_Current; }
    void SetCurrentCacheObject(Cache* cache);
    bool IsReady() const { return m_Ready; }
    void SetReady(bool ready) { m_Ready = ready; }
    // Read by the asset bundle caching to choose the form of an entry's data file.
    bool GetEntryFormatFlag() const { return m_EntryFormatFlag; }
    void SetEntryFormatFlag(bool flag) { m_EntryFormatFlag = flag; }

private:
    Cache* m_Current;
    bool m_Ready;
    bool m_EntryFormatFlag;
};

// Created on first use; runs InitCaching then.
CachingManager& GetCachingManager();
void InitCaching(CachingManager& manager);
void SetCurrentCache(CachingManager& manager, const core::string& name, uint64_t maximumBytes);
void OpenCache(Cache& cache, const core::string& name, bool startIndexThread);
// Destroys the manager made by GetCachingManager (shut-down; tests).
void CleanupCachingManager();

// The platform's library folder, under which "OrvexCache" is the caching root; the shell
// hands it in at start-up. Empty: no caching root.
void SetCachingLibraryFolder(const core::string& folder);
core::string GetCachingRootPath();
core::string GetCachingPath(const core::string& relativePath, bool create);
core::string GetCacheFolderPath(const Cache& cache, const core::string& relativePath, bool create);
bool MoveCacheFolder(const core::string& source, const core::string& destination);
void LockCacheFolder(Cache& cache, const core::string& folder);
void UnlockCacheFolder(Cache& cache, const core::string& folder);

bool ReadCacheInfo(Cache& cache, const core::string& folder);
void WriteCacheInfo(Cache& cache, bool updateExpiration);
void AddCacheEntry(Cache& cache, const core::string& folder, uint64_t size);
void TouchCacheEntry(Cache& cache, const core::string& folder, int64_t time);
// A file written into a folder of the cache counts towards the used space and its folder's size;
// the folder becomes an entry (used now) when it is not one. Handing the same file again
// replaces the size it was counted with.
void AddCacheFileSize(Cache& cache, const core::string& path, uint64_t size);
bool ReadCacheEntryInfo(const core::string& folder, int64_t* lastUsed, std::vector<core::string>* names);
bool WriteCacheEntryInfo(const core::string& folder, const std::vector<core::string>& names, int64_t time = -1);

bool MakeRoomInCache(Cache& cache, uint64_t bytes);
bool FreeCacheSpace(Cache& cache, uint64_t bytes);
uint64_t GetCacheSpaceFree(Cache& cache);

core::string GetCachingTempPath();
void CleanCachingTempFolder();
uint64_t GetDirectorySize(const core::string& folder);
// SHA-1 hex of the URL's last path component (cut at "?"), plus the version hash's hex when
// the hash is not zero.
core::string GetCachedFileName(const core::string& url, const Hash128& versionHash);
