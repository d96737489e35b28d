/*
 * Keeps the list, byte count and in-use marks of one cache folder in step with the disk. Paths
 * hang off the library folder, so that must be set before the manager is first requested. Opening
 * a cache reads its info file, then a thread walks the child folders and feeds them to
 * AddCacheEntry, which drops expired ones. Writers later add sizes, touch entries or ask for room,
 * and eviction deletes from the least recently used end. Helpers differ in locking: entry
 * functions take the cache mutex themselves, while WriteCacheInfo, IsDeletable and SpaceFreeLocked
 * leave it to the caller.
 */
#include "Runtime/Assets/AssetCache.h"
#include "Runtime/Assets/DataFolders.h"

#include "Runtime/Core/FileSystem.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Identifiers.h"
#include "Runtime/Core/LocalFileSystem.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Geometry/Hash.h"
#include "Runtime/VirtualFileSystem/CopyAndMove.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace assetcache_detail
{
const char* const kInfoFileName = "__info";
const char* const kLockFileName = "__lock";
const uint32_t kBackupExclusionMask = 10;

core::string s_LibraryFolder;
Mutex* s_FolderCreationMutex = nullptr;
CachingManager* s_Manager = nullptr;

int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// The mutex is never freed, so it stays usable while other static objects are being destroyed.
Mutex& FolderCreationMutex()
{
    // Made on first use; folder creation under the root is serialised process-wide.
    static Mutex* s_Mutex = new Mutex();
    return *s_Mutex;
}

// Every value is read as a signed 64-bit decimal: times past 2038 must not wrap. Files
// written by older players hold the same decimal text and read the same way.
bool ParseInt64(const core::string& text, int64_t& value)
{
    // strtoll sets errno on overflow but never clears it, so a stale ERANGE would make a good
    // number fail.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // Text with no leading number and values beyond 64 bits are refused, leaving value untouched.
    // Trailing text is accepted: "12abc" reads as 12.
    if (end == text.c_str() || errno == ERANGE)
        return false;
    value = static_cast<int64_t>(parsed);
    return true;
}

std::vector<core::string> ReadLines(const core::string& path, bool* ok)
{
    core::string content;
    *ok = ReadStringFromFile(&content, path);
    if (!*ok)
        return {};
    return SplitByCharacter(content.c_str(), content.size(), '\n');
}

bool WriteWholeFile(const core::string& path, const core::string& text)
{
    if (!WriteBytesToFile(text.data(), text.size(), path))
        return false;
    SetFileFlags(path, kBackupExclusionMask, kBackupExclusionMask);
    return true;
}

// For ".../level@12" the last component is "level@12" and the result is 12. The last "@" counts,
// so "a@3@7" gives 7.
int32_t ParseAtNumber(const core::string& folder)
{
    const core::string last = GetLastPathComponent(folder.view());
    const size_t at = last.view().rfind('@');
    if (at == std::string_view::npos)
        return 0;
    return StringToInt(last.c_str() + at + 1);
}
} // namespace assetcache_detail

// --- Cache -----------------------------------------------------------------------------

Cache::Cache()
    : m_Expiration(std::numeric_limits<int32_t>::max())
    , m_BytesUsed(0)
    , m_MaximumBytes(0)
    , m_Stop(true)
{
    m_IndexThread.SetName("ReadCacheIndex");
}

Cache::~Cache()
{
    // The thread must end before the mutex is taken here: its last step locks the same mutex, so
    // joining it while holding the lock would deadlock.
    m_Stop.store(true);
    m_IndexThread.WaitForExit(true);
    Mutex::AutoLock lock(m_Mutex);
    for (auto& folder : m_InUse)
    {
        // Folders marked by LockCacheFolder carry a null file, so there is only something to close
        // when a File was stored.
        if (folder.second != nullptr)
        {
            folder.second->Close();
            delete folder.second;
        }
    }
    m_InUse.clear();
    m_Entries.clear();
}

uint64_t Cache::GetBytesUsed()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_BytesUsed;
}

void Cache::WaitForIndex()
{
    m_IndexThread.WaitForExit(false);
}

std::vector<CacheEntry> Cache::GetEntries()
{
    Mutex::AutoLock lock(m_Mutex);
    return std::vector<CacheEntry>(m_Entries.begin(), m_Entries.end());
}

bool Cache::IsInUse(const core::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_InUse.find(folder) != m_InUse.end();
}

// Runs on the index thread and fills the entry list one child folder at a time. The mutex is not
// held during the walk, because AddCacheEntry takes it itself and sizing large folders would block
// other callers.
void* Cache::ReadCacheIndexThread(void* self)
{
    Cache& cache = *static_cast<Cache*>(self);
    const core::string folder = GetCacheFolderPath(cache, core::string(), false);
    std::set<core::string> children;
    // A folder that cannot be listed leaves the index as it is rather than empty it.
    if (GetFolderContentsAtPath(folder, children, kFolderNamingAbsolute, core::string()))
    {
        for (const core::string& child : children)
        {
            // Checked before each child, so destroying the cache waits for at most one folder to
            // be sized and added.
            if (cache.m_Stop.load() || cache.m_IndexThread.IsQuitSignaled())
                break;
            // Only folders become entries; plain files beside them, such as the cache's own
            // "__info", are passed over.
            if (IsDirectoryCreated(child))
                AddCacheEntry(cache, child, GetDirectorySize(child));
        }
    }
    // WriteCacheInfo reads the entry list without locking, so the lock is taken here for it.
    Mutex::AutoLock lock(cache.m_Mutex);
    WriteCacheInfo(cache, false);
    // The flag is both the stop request and the ready mark. Setting it last means IsReady turns
    // true only after the list is filled and the info file has been handled.
    cache.m_Stop.store(true);
    return nullptr;
}

bool Cache::IsDeletable(const CacheEntry& entry) const
{
    return IsDirectoryCreated(entry.path) && m_InUse.find(entry.path) == m_InUse.end() && !IsFileLocked(entry.path);
}

// Free space is the smaller of what the limit leaves and what the disk has: limit 1000, used 700,
// disk 200 gives 200. If the disk query fails, the limit alone decides.
uint64_t Cache::SpaceFreeLocked()
{
    // Usage can exceed the limit, and the unsigned subtraction would then wrap to a huge number,
    // so that case gives 0.
    uint64_t space = m_MaximumBytes > m_BytesUsed ? m_MaximumBytes - m_BytesUsed : 0;
    const core::string root = GetCachingPath(core::string(), true);
    uint64_t available = 0;
    if (!root.empty() && GetFileSystem().GetLocalFileSystem().GetAvailableDiskSpace(root.c_str(), available) && available < space)
        space = available;
    return space;
}

// --- Caching manager -------------------------------------------------------------------

CachingManager::CachingManager() : m_Current(nullptr), m_Ready(false), m_EntryFormatFlag(true) {}

CachingManager::~CachingManager()
{
    delete m_Current;
}

// Takes ownership of the cache. Deleting the previous one joins its index thread, so this call can
// block.
void CachingManager::SetCurrentCacheObject(Cache* cache)
{
    delete m_Current;
    m_Current = cache;
}

CachingManager& GetCachingManager()
{
    if (assetcache_detail::s_Manager == nullptr)
    {
        // The pointer is stored before InitCaching runs, so a nested call on the same thread gets
        // this manager instead of building a second one.
        assetcache_detail::s_Manager = new CachingManager();
        InitCaching(*assetcache_detail::s_Manager);
    }
    return *assetcache_detail::s_Manager;
}

void CleanupCachingManager()
{
    delete assetcache_detail::s_Manager;
    assetcache_detail::s_Manager = nullptr;
}

void InitCaching(CachingManager& manager)
{
    manager.SetCurrentCacheObject(nullptr);
    // With the largest signed 64-bit value as its limit, the shared cache is in practice bounded
    // by disk space, which SpaceFreeLocked takes into account.
    SetCurrentCache(manager, GetSharedCacheName(), static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
    CleanCachingTempFolder();
    manager.SetReady(true);
}

void SetCurrentCache(CachingManager& manager, const core::string& name, uint64_t maximumBytes)
{
    // The old cache goes first, so its index thread has stopped before the new cache touches any
    // folder.
    manager.SetCurrentCacheObject(nullptr);
    Cache* cache = new Cache();
    // The new cache's name is still empty here, so this writes the "__info" at the root.
    if (IsDirectoryCreated(GetCachingPath(name, false)))
        WriteCacheInfo(*cache, true);
    cache->SetMaximumBytes(maximumBytes);
    manager.SetCurrentCacheObject(cache);
    OpenCache(*cache, name, true);
}

void OpenCache(Cache& cache, const core::string& name, bool startIndexThread)
{
    // The name comes first because the folder path is built from it. The default expiry comes
    // next, so that ReadCacheInfo can replace it with a stored one and it remains when there is
    // none.
    cache.m_Name = name;
    cache.m_Expiration = assetcache_detail::Now() + Cache::kExpirationDelay;
    ReadCacheInfo(cache, GetCacheFolderPath(cache, core::string(), false));
    if (startIndexThread)
    {
        {
            Mutex::AutoLock lock(cache.m_Mutex);
            cache.m_BytesUsed = 0;
            cache.m_Entries.clear();
        }
        // Must be cleared before the thread starts: the flag begins as true, and the walk would
        // otherwise stop at its first child.
        cache.m_Stop.store(false);
        cache.m_IndexThread.Run(&Cache::ReadCacheIndexThread, &cache);
    }
    else
        cache.m_Stop.store(true);
}

// --- Folders ---------------------------------------------------------------------------

void SetCachingLibraryFolder(const core::string& folder)
{
    assetcache_detail::s_LibraryFolder = folder;
}

core::string GetCachingRootPath()
{
    if (assetcache_detail::s_LibraryFolder.empty())
        return core::string();
    return JoinPath(assetcache_detail::s_LibraryFolder.view(), "OrvexCache");
}

core::string GetCachingPath(const core::string& relativePath, bool create)
{
    const core::string root = GetCachingRootPath();
    // Without create, an unset library folder yields an empty path here, which callers test for.
    if (relativePath.empty() && !create)
        return root;
    core::string path = JoinPath(root.view(), relativePath.view());
    if (create)
    {
        // The check and the creation share one lock, so two threads asking for the same folder do
        // not race to make it.
        Mutex::AutoLock lock(assetcache_detail::FolderCreationMutex());
        if (!IsDirectoryCreated(path) && !CreateDirectoryRecursive(path))
            return core::string();
    }
    return path;
}

core::string GetCacheFolderPath(const Cache& cache, const core::string& relativePath, bool create)
{
    return GetCachingPath(JoinPath(cache.GetName().view(), relativePath.view()), create);
}

bool MoveCacheFolder(const core::string& source, const core::string& destination)
{
    if (IsPathCreated(destination))
    {
        ErrorString(FormatString("Unable to move cache folder '%s' to '%s': destination exists", source.c_str(), destination.c_str()).c_str());
        return false;
    }
    const FileSystemEntry from(source.c_str());
    if (!MoveFileOrDirectory(from, FileSystemEntry(destination.c_str()), 0))
    {
        ErrorString(FormatString("Unable to move cache folder '%s' to '%s': error code - %d", source.c_str(), destination.c_str(),
                                 static_cast<int>(from.LastError()))
                        .c_str());
        return false;
    }
    SetFileFlags(destination, 1, 0);
    return true;
}

void LockCacheFolder(Cache& cache, const core::string& folder)
{
    Mutex::AutoLock lock(cache.m_Mutex);
    // Marks are not counted: locking a folder twice leaves one mark, and a single unlock removes
    // it.
    cache.m_InUse.emplace(folder, nullptr);
}

void UnlockCacheFolder(Cache& cache, const core::string& folder)
{
    Mutex::AutoLock lock(cache.m_Mutex);
    const auto found = cache.m_InUse.find(folder);
    if (found == cache.m_InUse.end())
        return;
    if (found->second != nullptr)
    {
        found->second->Close();
        delete found->second;
    }
    cache.m_InUse.erase(found);
}

// --- Info files ------------------------------------------------------------------------

bool ReadCacheInfo(Cache& cache, const core::string& folder)
{
    bool ok = false;
    const std::vector<core::string> lines = assetcache_detail::ReadLines(JoinPath(folder.view(), assetcache_detail::kInfoFileName), &ok);
    if (!ok || lines.empty())
        return false;
    int64_t expiration = 0;
    // An unreadable first line keeps the expiry the cache already had. The return value depends
    // only on the second line being at least 1.
    if (assetcache_detail::ParseInt64(lines[0], expiration))
        cache.m_Expiration = expiration;
    int64_t marker = 0;
    return lines.size() >= 3 && assetcache_detail::ParseInt64(lines[1], marker) && marker >= 1;
}

// Does nothing when the cache's folder does not exist. With updateExpiration at time 1700000000
// and no entries, the text is "1712960000\n1\n0\n": expiry, marker, oldest use.
void WriteCacheInfo(Cache& cache, bool updateExpiration)
{
    const core::string folder = GetCacheFolderPath(cache, core::string(), false);
    if (!IsDirectoryCreated(folder))
        return;
    if (updateExpiration)
        cache.m_Expiration = assetcache_detail::Now() + Cache::kExpirationDelay;
    // Entries are ordered by last use, so the first one holds the oldest time.
    const int64_t oldest = cache.m_Entries.empty() ? 0 : cache.m_Entries.begin()->lastUsed;
    const core::string text = FormatString("%llu\n%d\n%llu\n", static_cast<unsigned long long>(cache.m_Expiration), 1,
                                           static_cast<unsigned long long>(oldest));
    assetcache_detail::WriteWholeFile(JoinPath(folder.view(), assetcache_detail::kInfoFileName), text);
}

bool ReadCacheEntryInfo(const core::string& folder, int64_t* lastUsed, std::vector<core::string>* names)
{
    bool ok = false;
    const std::vector<core::string> lines = assetcache_detail::ReadLines(JoinPath(folder.view(), assetcache_detail::kInfoFileName), &ok);
    int64_t marker = 0;
    // An entry's header starts with a negative marker, whereas a cache's own info starts with its
    // expiry, so the two files are told apart here.
    if (!ok || lines.size() < 2 || !assetcache_detail::ParseInt64(lines[0], marker) || marker >= 0)
        return false;
    int64_t time = 0;
    if (!assetcache_detail::ParseInt64(lines[1], time))
        return false;
    if (lastUsed != nullptr)
        *lastUsed = time;
    int64_t count = 0;
    // The size test comes first because lines.size() - 3 is unsigned and would wrap for shorter
    // files. A count larger than the lines present leaves names untouched.
    if (lines.size() < 3 || !assetcache_detail::ParseInt64(lines[2], count) || count < 0 ||
        static_cast<uint64_t>(count) > lines.size() - 3)
        return true; // the time counts; the listing does not
    if (names != nullptr)
        names->assign(lines.begin() + 3, lines.begin() + 3 + count);
    return true;
}

bool WriteCacheEntryInfo(const core::string& folder, const std::vector<core::string>& names, int64_t time)
{
    if (time < 0)
        time = assetcache_detail::Now();
    core::string text = FormatString("%d\n%lld\n%d\n", -1, static_cast<long long>(time), static_cast<int>(names.size()));
    for (const core::string& name : names)
    {
        text += name;
        text += '\n';
    }
    return assetcache_detail::WriteWholeFile(JoinPath(folder.view(), assetcache_detail::kInfoFileName), text);
}

// --- Entries ---------------------------------------------------------------------------

void AddCacheEntry(Cache& cache, const core::string& folder, uint64_t size)
{
    int64_t lastUsed = 0;
    const bool hasInfo = ReadCacheEntryInfo(folder, &lastUsed, nullptr);
    if (!hasInfo)
        lastUsed = 0;
    // Expired means strictly older than the delay: at 1712960000 a folder last used at 1700000000
    // stays, one at 1699999999 is deleted. Time 0 means unknown; such folders are kept but sort
    // first, so they are evicted first.
    if (lastUsed > 0 && lastUsed < assetcache_detail::Now() - Cache::kExpirationDelay)
    {
        DeletePathRecursive(folder);
        return;
    }
    Mutex::AutoLock lock(cache.m_Mutex);
    cache.m_BytesUsed += size;
    CacheEntry entry;
    entry.path = folder;
    entry.size = size;
    entry.atNumber = assetcache_detail::ParseAtNumber(folder);
    entry.lastUsed = lastUsed;
    cache.m_Entries.insert(entry);
}

void TouchCacheEntry(Cache& cache, const core::string& folder, int64_t time)
{
    Mutex::AutoLock lock(cache.m_Mutex);
    for (auto it = cache.m_Entries.begin(); it != cache.m_Entries.end(); ++it)
    {
        if (it->path == folder)
        {
            // The list is sorted by lastUsed, so an entry cannot be changed in place; it is
            // copied, removed and inserted again at its new position.
            CacheEntry entry = *it;
            cache.m_Entries.erase(it);
            entry.lastUsed = time;
            cache.m_Entries.insert(entry);
            return;
        }
    }
}

void AddCacheFileSize(Cache& cache, const core::string& path, uint64_t size)
{
    const core::string folder = DeleteLastPathComponent(path.view());
    Mutex::AutoLock lock(cache.m_Mutex);
    uint64_t& counted = cache.m_FileSizes[path];
    const uint64_t previous = counted;
    counted = size;
    // Only the difference counts: with 500 used, a file that grew from 100 to 150 gives 550. The
    // min keeps the unsigned subtraction from going below zero.
    cache.m_BytesUsed = cache.m_BytesUsed - std::min(cache.m_BytesUsed, previous) + size;
    for (auto it = cache.m_Entries.begin(); it != cache.m_Entries.end(); ++it)
    {
        if (it->path != folder)
            continue;
        CacheEntry entry = *it;
        cache.m_Entries.erase(it);
        entry.size = entry.size - std::min(entry.size, previous) + size;
        cache.m_Entries.insert(entry);
        return;
    }
    CacheEntry entry;
    entry.path = folder;
    entry.size = size;
    entry.atNumber = assetcache_detail::ParseAtNumber(folder);
    entry.lastUsed = assetcache_detail::Now();
    cache.m_Entries.insert(entry);
}

// Evicts against the limit only, ignoring disk space. With limit 100, used 90 and 30 requested,
// deleting entries of 15 and 10 bytes leaves 35 free and stops. Entries already deleted stay
// deleted even when the result is false.
bool MakeRoomInCache(Cache& cache, uint64_t bytes)
{
    Mutex::AutoLock lock(cache.m_Mutex);
    auto room = [&cache]() { return cache.m_MaximumBytes > cache.m_BytesUsed ? cache.m_MaximumBytes - cache.m_BytesUsed : 0; };
    for (auto it = cache.m_Entries.begin(); room() < bytes && it != cache.m_Entries.end();)
    {
        // An entry that is in use or cannot be deleted is skipped and stays counted, and the
        // search moves on to newer ones.
        if (cache.IsDeletable(*it) && DeletePathRecursive(it->path))
        {
            cache.m_BytesUsed = cache.m_BytesUsed > it->size ? cache.m_BytesUsed - it->size : 0;
            it = cache.m_Entries.erase(it);
        }
        else
            ++it;
    }
    return room() >= bytes;
}

uint64_t GetCacheSpaceFree(Cache& cache)
{
    Mutex::AutoLock lock(cache.m_Mutex);
    return cache.SpaceFreeLocked();
}

bool FreeCacheSpace(Cache& cache, uint64_t bytes)
{
    Mutex::AutoLock lock(cache.m_Mutex);
    uint64_t space = cache.SpaceFreeLocked();
    for (auto it = cache.m_Entries.begin(); space < bytes && it != cache.m_Entries.end();)
    {
        if (cache.IsDeletable(*it) && DeletePathRecursive(it->path))
        {
            // The disk is queried once, before the loop; after that each deleted entry's recorded
            // size is added instead of asking again.
            space += it->size;
            cache.m_BytesUsed = cache.m_BytesUsed > it->size ? cache.m_BytesUsed - it->size : 0;
            it = cache.m_Entries.erase(it);
        }
        else
            ++it;
    }
    return space >= bytes;
}

// --- Temporary folder and helpers ------------------------------------------------------

core::string GetCachingTempPath()
{
    const core::string temp = GetCachingPath("Temp", true);
    if (temp.empty() || GetCachingRootPath().empty())
    {
        ErrorString("Failed to get Caching Temp directory!");
        return core::string();
    }
    core::string base = temp;
    base += '/';
    return CreateTemporaryCacheDirectory(base, 100);
}

void CleanCachingTempFolder()
{
    if (GetCachingRootPath().empty())
        return;
    const core::string temp = GetCachingPath("Temp", false);
    std::set<core::string> children;
    if (!GetFolderContentsAtPath(temp, children, kFolderNamingAbsolute, core::string()))
        return;
    for (const core::string& child : children)
    {
        const core::string lockFile = JoinPath(child.view(), assetcache_detail::kLockFileName);
        // A temporary folder survives only while its "__lock" file exists and is held; leftovers
        // without a held lock are removed.
        if (!IsFileCreated(lockFile) || !IsFileLocked(lockFile))
            DeletePathRecursive(child);
    }
}

uint64_t GetDirectorySize(const core::string& folder)
{
    if (!IsDirectoryCreated(folder))
        return 0;
    std::set<core::string> children;
    GetFolderContentsAtPath(folder, children, kFolderNamingAbsolute, core::string());
    uint64_t size = 0;
    // Recurses into subfolders and sums file lengths, so folders themselves add nothing and an
    // empty one gives 0.
    for (const core::string& child : children)
        size += IsDirectoryCreated(child) ? GetDirectorySize(child) : GetFileLength(child);
    return size;
}

core::string GetCachedFileName(const core::string& url, const Hash128& versionHash)
{
    core::string name = GetLastPathComponent(url.view());
    const size_t query = name.view().find('?');
    // "pack/b.bundle?x=1" becomes "b.bundle", so a changing query string still finds the same
    // cached file. Altering any step here changes the names, and files cached earlier would no
    // longer be found.
    if (query != std::string_view::npos)
        name.resize(query);
    if (versionHash.IsValid())
        name += HashToHexString(versionHash.u64);
    return ComputeSHA1Hex(name.data(), name.size());
}
