/*
 * Chooses and prepares the folder for a streamed archive, then moves it into the cache or cleans
 * it up. OnHeaderReady tries the cache, falls back to memory, takes the lock file and opens the
 * output. After the stream has finished, CommitToCache moves a cache folder to its final place.
 * m_Path names the current folder throughout, m_PathInCache tells Abandon how to give it up, and
 * m_Owned tells it whether to do so at all.
 */
#include "Runtime/AssetBundles/AssetBundleStreamDestination.h"

#include "Runtime/Core/FileSystem.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/LocalFileSystem.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PathUtilities.h"

namespace assetbundlestreamdestination_detail
{
constexpr uint32_t kStreamBlockSize = 131072;
}

using namespace assetbundlestreamdestination_detail;

AssetBundleStreamDestination::AssetBundleStreamDestination(IBundleCache* cache, const core::string& cachePath, const core::string& displayName)
    : m_Cache(cache), m_CachePath(cachePath), m_DisplayName(displayName)
{
}

AssetBundleStreamDestination::~AssetBundleStreamDestination()
{
    // Needed apart from Abandon, which returns early once ownership has been released and would
    // leave the lock file open.
    if (m_LockFile.IsOpen())
    {
        m_LockFile.Lock(kFileUnlock);
        m_LockFile.Close();
    }
    Abandon();
}

void AssetBundleStreamDestination::RecordResult(int result, const core::string& message)
{
    // A load keeps its first failure.
    if (m_Result != kResultNone)
        return;
    m_Result = result;
    m_ResultMessage = message;
}

bool AssetBundleStreamDestination::OnHeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader&)
{
    // Set before the folder is prepared, because both prepare methods read the converter for the
    // size estimate or the node names.
    m_Converter = &converter;
    if (!PrepareCacheDestination() && !PrepareMemoryDestination())
    {
        RecordResult(kResultCacheFailure, core::string());
        return false;
    }
    SetFileFlags(m_Path, 3, 3);
    if (!m_LockFile.Open(JoinPath(m_Path.c_str(), "__lock"), kFileWrite))
    {
        RecordResult(kResultCacheFailure, core::string());
        return false;
    }
    m_LockFile.Lock(kFileLockExclusive);
    // The setting comes from the cache even when the archive ended up in memory. Without a cache
    // the output is uncompressed.
    const uint32_t compression = m_Cache != nullptr && m_Cache->GetCompressionEnabled() ? kCompressionLz4 : kCompressionNone;
    if (!converter.OpenOutput(JoinPath(m_Path.c_str(), "__data").c_str(), compression, kStreamBlockSize))
    {
        RecordResult(kResultOutputFailure, core::string());
        return false;
    }
    return true;
}

bool AssetBundleStreamDestination::PrepareCacheDestination()
{
    // No warning here: not caching is a normal choice, and the caller goes on to memory.
    if (m_CachePath.empty() || m_Cache == nullptr)
        return false;
    const core::string existing = m_Cache->GetCacheFolderPath(m_CachePath, false);
    // An earlier entry is removed up front, since CommitToCache later moves the new folder to this
    // same path.
    if (!existing.empty() && IsDirectoryCreated(existing) && !DeletePathRecursive(existing))
    {
        WarningString(FormatString("Couldn't remove existing cached file '%s'.", existing.c_str()).c_str());
        return false;
    }
    // Without a converter the need counts as 0, which any amount of free space meets. MakeSpace is
    // asked only when room is short.
    const uint64_t needed = m_Converter != nullptr ? m_Converter->GetConvertedSizeEstimate() : 0;
    if (m_Cache->GetFreeSpace() < needed && !m_Cache->MakeSpace(needed))
    {
        WarningString("Not enough space in cache to write file.");
        return false;
    }
    const core::string folder = m_Cache->CreateTempFolder();
    if (folder.empty() || !CreateDirectory(folder))
    {
        WarningString(FormatString("Couldn't create temporary cache directory '%s'!", folder.c_str()).c_str());
        return false;
    }
    // Set once everything has succeeded, so a failed attempt leaves no cache folder behind in
    // m_Path.
    m_Path = folder;
    m_PathInCache = true;
    return true;
}

bool AssetBundleStreamDestination::PrepareMemoryDestination()
{
    // Marks the load as not cached, so that CommitToCache has nothing to do and reports success.
    m_CachePath.clear();
    // The flag limits this object to one use of the memory file system, which Abandon returns even
    // if creating the folder below fails.
    if (!m_MemoryAcquired)
    {
        if (GetFileSystem().AcquireMemoryFileSystem() == nullptr)
            return false;
        m_MemoryAcquired = true;
    }
    // The header can be ready before the directory is known; a fixed name then stands in for the
    // first node.
    const std::vector<StorageNode>* nodes = m_Converter != nullptr ? m_Converter->GetNodes() : nullptr;
    const core::string name = nodes != nullptr && !nodes->empty() ? (*nodes)[0].m_Path : core::string("OrvexAssetBundle");
    m_Path = CreateTemporaryCacheDirectory(JoinPath("mem:/", name.c_str()), 100);
    if (m_Path.empty())
        return false;
    m_PathInCache = false;
    return true;
}

bool AssetBundleStreamDestination::CommitToCache()
{
    if (m_CachePath.empty())
        return true;
    std::vector<core::string> files{ core::string("__data") };
    // Written into the temporary folder, so header and data move together. Zero bytes means the
    // write failed.
    const uint64_t infoBytes = m_Cache->WriteCacheInfo(m_Path, files);
    if (infoBytes == 0)
    {
        RecordResult(kResultCacheFailure, FormatString("Couldn't write cache header file when caching AssetBundle '%s'.", m_DisplayName.c_str()));
        return false;
    }
    const uint64_t dataBytes = FileSystemEntry(JoinPath(m_Path.c_str(), "__data").c_str()).Size();
    // The lock is released and its file deleted before the move, so the final folder holds just
    // the data and its header.
    if (m_LockFile.IsOpen())
    {
        m_LockFile.Lock(kFileUnlock);
        m_LockFile.Close();
    }
    DeleteIfExists(JoinPath(m_Path.c_str(), "__lock"), false);
    // An empty cache path stands for the cache root, which has to exist before the folder can be
    // moved below it.
    if (m_Cache->GetCacheFolderPath(core::string(), true).empty())
    {
        RecordResult(kResultCacheFailure,
                     FormatString("Couldn't create cache folder '%s' when caching AssetBundle '%s'.", m_Path.c_str(), m_DisplayName.c_str()));
        return false;
    }
    const core::string destination = m_Cache->GetCacheFolderPath(m_CachePath, false);
    if (destination.empty() || !m_Cache->MoveCacheFolder(m_Path, destination))
    {
        RecordResult(kResultCacheFailure, FormatString("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.", m_Path.c_str(),
                                                       destination.c_str(), m_DisplayName.c_str()));
        return false;
    }
    SetExcludedFromBackup(JoinPath(destination.c_str(), "__data").c_str(), true);
    m_Cache->MarkInUse(destination);
    m_Cache->AddCacheEntry(destination, dataBytes + infoBytes);
    // From here on Abandon reports the final folder, the one marked in use above. After a failed
    // move m_Path still names the temporary one.
    m_Path = destination;
    m_PathInCache = true;
    return true;
}

void AssetBundleStreamDestination::CloseLockFile()
{
    if (m_LockFile.IsOpen())
    {
        m_LockFile.Lock(kFileUnlock);
        m_LockFile.Close();
    }
}

void AssetBundleStreamDestination::Abandon()
{
    if (!m_Owned)
        return;
    // Cleared first, so a later call, such as the one from the destructor, does nothing.
    m_Owned = false;
    if (m_LockFile.IsOpen())
    {
        m_LockFile.Lock(kFileUnlock);
        m_LockFile.Close();
    }
    if (!m_Path.empty())
    {
        if (m_PathInCache)
        {
            if (m_Cache != nullptr)
                m_Cache->ReleaseCacheFolder(m_Path);
        }
        else
            DeletePathRecursive(m_Path);
    }
    // Comes after the folder is deleted, because that folder lives in the memory file system.
    if (m_MemoryAcquired)
    {
        GetFileSystem().ReleaseMemoryFileSystem();
        m_MemoryAcquired = false;
    }
}
