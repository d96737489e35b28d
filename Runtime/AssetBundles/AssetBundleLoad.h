// Loading an asset bundle as an operation of the preload manager.
// AssetBundleLoadFromAsyncOperation holds an opened archive and, in its main-thread step,
// mounts it under "archive:/<prefix>", opens its serialized files, checks that they suit this
// player, finds or creates the AssetBundle object, hands it the archive and registers it.
// AssetBundleLoadFromStreamAsyncOperation takes the bytes piece by piece (a download or a
// memory buffer), converts them into a cache or "mem:/" folder, checks the CRC, commits the
// cache folder and opens the archive. A load keeps its first failure (code and message).
// FeedData/FinishData on the feeding thread; the converter's listener where it processes;
// IntegrateMainThread on the main thread.
#pragma once

#include "Runtime/AssetBundles/BundleCache.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Geometry/Hash128.h"
#include "Runtime/SceneManager/AsyncOperation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageConverter.h"

#include <atomic>
#include <cstdint>
#include <vector>

class ArchiveStorageReader;
class AssetBundle;
class AssetBundleStreamDestination;
struct RuntimeTypeInfo;

enum AssetBundleLoadResult : int32_t
{
    kAssetBundleLoadSuccess = 0,
    kAssetBundleLoadCancelled = 1,
    kAssetBundleLoadInvalidCRC = 2,
    kAssetBundleLoadCacheFailed = 3,
    kAssetBundleLoadNotValidBundle = 4,
    kAssetBundleLoadNoSerializedData = 5,
    kAssetBundleLoadIncompatible = 6,
    kAssetBundleLoadAlreadyLoaded = 7,
    kAssetBundleLoadReadFailed = 8,
    kAssetBundleLoadDecompressFailed = 9,
};

// The message of a result code, formatted with the bundle's display name.
core::string GetAssetBundleLoadResultMessage(int32_t code, const char* displayName);

// Where the type-hash check finds this player's hashes of classes and scripts (a missing
// entry is the zero hash). The default asks the build settings.
struct AssetBundleTypeHashQuery
{
    Hash128 (*classHash)(const RuntimeTypeInfo* type) = nullptr;
    Hash128 (*scriptHash)(const Hash128& scriptID) = nullptr;
};
void SetAssetBundleTypeHashQuery(const AssetBundleTypeHashQuery& query);

// The bundle cache streamed loads write into and unloading gives folders back to; by default
// the caching manager's current cache.
IBundleCache* GetAssetBundleCache();
// Null restores the default. Tests hand in a cache of their own.
void SetAssetBundleCache(IBundleCache* cache);

class AssetBundleLoadFromAsyncOperation : public PreloadManagerOperation
{
public:
    // Starts with two references; the creator releases both when done with it.
    explicit AssetBundleLoadFromAsyncOperation(const core::string& displayName);
    ~AssetBundleLoadFromAsyncOperation() override;

    bool IsDone() const override;
    void Perform() override {}
    void IntegrateMainThread() override;
    // The main-thread step; false when no bundle was made (then logged by IntegrateMainThread).
    bool IntegrateBundle();

    // Opens the archive at the path (a bundle file on disk, or a converted "__data"), checks
    // the CRC when one is expected, and keeps it for the main-thread step.
    bool OpenArchive(const core::string& archivePath);

    // Records the first failure; message null or empty gives the code's own message.
    void SetResult(int32_t code, const char* message = nullptr);
    int32_t GetResult() const { return m_Result.load(std::memory_order_acquire); }
    core::string GetErrorMessage() const;
    int32_t GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID.load(std::memory_order_acquire); }
    // The loaded bundle, or null.
    AssetBundle* GetAssetBundle() const;
    const core::string& GetDisplayName() const { return m_DisplayName; }
    bool HasArchive() const { return m_ArchiveStorage != nullptr; }

    uint32_t m_ExpectedCRC = 0;
    bool m_PerformCompatibilityChecks = true;

protected:
    void DestroyArchive();
    bool CheckArchiveCRC();
    bool CheckTypeHashes(const char* path);
    bool CreateBundleObject(const char* path);
    void UnloadPaths(const std::vector<core::string>& paths);

    core::string m_Path;
    bool m_PathInCache = false;
    IBundleCache* m_Cache = nullptr;
    bool m_OwnsMemoryUse = false;
    ArchiveStorageReader* m_ArchiveStorage = nullptr;
    std::atomic<int32_t> m_AssetBundleInstanceID{ 0 };
    std::atomic<int32_t> m_Result{ kAssetBundleLoadSuccess };
    core::string m_ErrorMessage;
    mutable Mutex m_ResultMutex;
    core::string m_DisplayName;
};

class AssetBundleLoadFromStreamAsyncOperation : public AssetBundleLoadFromAsyncOperation, public IArchiveStorageConverterListener
{
public:
    explicit AssetBundleLoadFromStreamAsyncOperation(const core::string& displayName);
    ~AssetBundleLoadFromStreamAsyncOperation() override;

    float GetProgress() const override;
    void SetPriority(int32_t priority) override;

    bool FeedData(const void* data, size_t size);
    bool FinishData();
    uint64_t GetExpectedArchiveSize() const;

    bool OnHeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;
    bool OnDirectoryReady(ArchiveStorageConverter& converter) override;

    // Set by the creator before the first data: the cache folder (relative to the cache,
    // empty = no caching), the cache to use (null: GetAssetBundleCache) and threading.
    core::string m_CachePath;
    IBundleCache* m_CacheOverride = nullptr;
    bool m_ConvertInBackground = false;

private:
    bool RunFinishingSteps();

    ArchiveStorageConverter* m_Converter = nullptr;
    AssetBundleStreamDestination* m_Destination = nullptr;
    std::atomic<float> m_ConversionProgress{ 0.0f };
};

// A bundle file on disk: opens the archive (CRC checked when expectedCRC is not 0) and, when
// that works, runs the main-thread step at once. The loaded bundle, or null with the load's
// error logged.
AssetBundle* LoadAssetBundleFromFile(const char* path, uint32_t expectedCRC = 0);
// Bundle bytes in memory: streamed through a load into a "mem:/" folder, then the same.
AssetBundle* LoadAssetBundleFromMemory(const void* bytes, size_t size, uint32_t expectedCRC = 0);
