// Where a streamed bundle's archive is written: the converter's listener of a stream load.
// With a cache path the archive goes into a fresh temporary folder of the bundle cache
// (checked for room first), guarded by a locked "__lock" file, and is moved into place with
// its "__info" header once complete and checked (CommitToCache). Without one, or when the
// cache cannot take it, it goes into a fresh "mem:/" folder that lives as long as the bundle.
// OnHeaderReady runs where the converter processes; CommitToCache on the feeding thread.
#pragma once

#include "Runtime/AssetBundles/BundleCache.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageConverter.h"

class AssetBundleStreamDestination : public IArchiveStorageConverterListener
{
public:
    // Load results recorded here (the load's codes).
    enum Result
    {
        kResultNone = 0,
        kResultCacheFailure = 3,
        kResultOutputFailure = 9,
    };

    // cache may be null (no caching); cachePath empty means "do not cache".
    AssetBundleStreamDestination(IBundleCache* cache, const core::string& cachePath, const core::string& displayName);
    ~AssetBundleStreamDestination() override;

    void SetConverter(ArchiveStorageConverter* converter) { m_Converter = converter; }

    bool OnHeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;
    bool OnDirectoryReady(ArchiveStorageConverter&) override { return true; }

    bool PrepareCacheDestination();
    bool PrepareMemoryDestination();
    bool CommitToCache();
    // Ends the load without a bundle taking the folder: a memory folder is deleted and its
    // use of the memory file system returned; a cache folder is reported as no longer used.
    void Abandon();

    const core::string& GetPath() const { return m_Path; }
    bool IsPathInCache() const { return m_PathInCache; }
    const core::string& GetCachePath() const { return m_CachePath; }
    int GetResult() const { return m_Result; }
    const core::string& GetResultMessage() const { return m_ResultMessage; }
    // Hands the folder to the bundle that now owns it (Abandon then does nothing), with the
    // use of the memory file system taken for a memory folder.
    void ReleaseOwnership() { m_Owned = false; }
    // Unlocks and closes "__lock" (a memory folder keeps it until the folder goes).
    void CloseLockFile();

private:
    void RecordResult(int result, const core::string& message);

    IBundleCache* m_Cache;
    core::string m_CachePath;
    core::string m_Path;
    bool m_PathInCache = false;
    bool m_MemoryAcquired = false;
    bool m_Owned = true;
    File m_LockFile;
    ArchiveStorageConverter* m_Converter = nullptr;
    core::string m_DisplayName;
    int m_Result = kResultNone;
    core::string m_ResultMessage;
};
