#include "Runtime/AssetBundles/AssetBundleLoad.h"

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/AssetBundles/AssetBundleStreamDestination.h"
#include "Runtime/AssetBundles/AssetBundleUnload.h"
#include "Runtime/Core/FileSystem.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"

#include <vector>

namespace assetbundleload_detail
{
constexpr uint32_t kLoadExternalStreamOptions = 256;
constexpr uint64_t kCRCChunkSize = 32768;
constexpr int32_t kMonoBehaviourClassID = 114;

Hash128 BuildSettingsClassHash(const RuntimeTypeInfo* type)
{
    const BuildSettings* settings = FindBuildSettings();
    return settings != nullptr && type != nullptr ? settings->GetRuntimeClassHash(type) : Hash128();
}

Hash128 BuildSettingsScriptHash(const Hash128& scriptID)
{
    const BuildSettings* settings = FindBuildSettings();
    return settings != nullptr ? settings->GetScriptHash(scriptID) : Hash128();
}

AssetBundleTypeHashQuery DefaultQuery()
{
    AssetBundleTypeHashQuery query;
    query.classHash = &BuildSettingsClassHash;
    query.scriptHash = &BuildSettingsScriptHash;
    return query;
}

AssetBundleTypeHashQuery s_TypeHashQuery = DefaultQuery();
CachingManagerBundleCache s_DefaultCache;
IBundleCache* s_Cache = nullptr;

core::string DataPath(const core::string& folder) { return JoinPath(std::string_view(folder.c_str(), folder.size()), "__data"); }

// Gives a folder a load or a bundle no longer needs back: a cache folder to its cache, a
// memory folder deleted with the use of the memory file system taken for it.
void ReleaseArchiveFolder(const core::string& folder, bool inCache, IBundleCache* cache, bool ownsMemoryUse)
{
    if (folder.empty())
        return;
    if (inCache)
    {
        if (cache != nullptr)
            cache->ReleaseCacheFolder(folder);
        return;
    }
    DeletePathRecursive(folder);
    if (ownsMemoryUse)
        GetFileSystem().ReleaseMemoryFileSystem();
}
} // namespace assetbundleload_detail

using namespace assetbundleload_detail;

core::string GetAssetBundleLoadResultMessage(int32_t code, const char* displayName)
{
    const char* name = displayName != nullptr ? displayName : "";
    switch (code)
    {
        case kAssetBundleLoadSuccess: return core::string();
        case kAssetBundleLoadCancelled: return FormatString("Cancelled loading AssetBundle '%s'.", name);
        case kAssetBundleLoadInvalidCRC: return FormatString("AssetBundle '%s' has invalid crc!", name);
        case kAssetBundleLoadCacheFailed: return FormatString("Failed to initialize cache for the AssetBundle '%s'.", name);
        case kAssetBundleLoadNotValidBundle: return FormatString("The '%s' file is not a valid AssetBundle.", name);
        case kAssetBundleLoadNoSerializedData:
            return FormatString("The AssetBundle '%s' can't be loaded because it doesn't have serialized data.", name);
        case kAssetBundleLoadIncompatible:
            return FormatString("The AssetBundle '%s' can't be loaded because it was not built with the right version or build target.", name);
        case kAssetBundleLoadAlreadyLoaded:
            return FormatString("The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is already loaded.", name);
        case kAssetBundleLoadReadFailed: return FormatString("Failed to read data for the AssetBundle '%s'.", name);
        case kAssetBundleLoadDecompressFailed: return FormatString("Failed to decompress data for the AssetBundle '%s'.", name);
        default: return FormatString("The AssetBundle '%s' can't be loaded because of internal error.", name);
    }
}

void SetAssetBundleTypeHashQuery(const AssetBundleTypeHashQuery& query)
{
    s_TypeHashQuery = query.classHash != nullptr && query.scriptHash != nullptr ? query : DefaultQuery();
}

IBundleCache* GetAssetBundleCache() { return s_Cache != nullptr ? s_Cache : &s_DefaultCache; }
void SetAssetBundleCache(IBundleCache* cache) { s_Cache = cache; }

// --- Load from an opened archive ---------------------------------------------------------

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation(const core::string& displayName) : m_DisplayName(displayName)
{
    Retain();
}

AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation()
{
    DestroyArchive();
    ReleaseArchiveFolder(m_Path, m_PathInCache, m_Cache, m_OwnsMemoryUse);
}

bool AssetBundleLoadFromAsyncOperation::IsDone() const
{
    return GetResult() != kAssetBundleLoadSuccess || PreloadManagerOperation::IsDone();
}

void AssetBundleLoadFromAsyncOperation::SetResult(int32_t code, const char* message)
{
    int32_t expected = kAssetBundleLoadSuccess;
    if (code == kAssetBundleLoadSuccess || !m_Result.compare_exchange_strong(expected, code, std::memory_order_acq_rel))
        return;
    Mutex::AutoLock lock(m_ResultMutex);
    m_ErrorMessage = message != nullptr && message[0] != '\0' ? core::string(message) : GetAssetBundleLoadResultMessage(code, m_DisplayName.c_str());
}

core::string AssetBundleLoadFromAsyncOperation::GetErrorMessage() const
{
    Mutex::AutoLock lock(m_ResultMutex);
    return m_ErrorMessage;
}

AssetBundle* AssetBundleLoadFromAsyncOperation::GetAssetBundle() const
{
    const int32_t id = GetAssetBundleInstanceID();
    return id != 0 ? dynamic_pptr_cast<AssetBundle>(Object::IDToPointer(id)) : nullptr;
}

void AssetBundleLoadFromAsyncOperation::DestroyArchive()
{
    if (m_ArchiveStorage == nullptr)
        return;
    m_ArchiveStorage->Release();
    m_ArchiveStorage = nullptr;
}

bool AssetBundleLoadFromAsyncOperation::OpenArchive(const core::string& archivePath)
{
    DestroyArchive();
    m_ArchiveStorage = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    if (m_ArchiveStorage->InitializeFromPath(archivePath.c_str(), 0) != 0)
    {
        DestroyArchive();
        return false;
    }
    // A bundle is read in any order: one stream over every block would be decoded again and
    // again from its start.
    if (!m_ArchiveStorage->IsDirectoryReady() || m_ArchiveStorage->HasStreamedCompressedBlocks() || !CheckArchiveCRC())
    {
        m_ArchiveStorage->CloseFile();
        DestroyArchive();
        return false;
    }
    m_ArchiveStorage->CloseFile();
    return true;
}

bool AssetBundleLoadFromAsyncOperation::CheckArchiveCRC()
{
    if (m_ExpectedCRC == 0)
        return true;
    const uint64_t total = m_ArchiveStorage->GetTotalUncompressedSize();
    std::vector<uint8_t> buffer(kCRCChunkSize);
    uint32_t crc = CRC32Begin();
    uint64_t position = 0;
    while (position < total)
    {
        const uint64_t want = total - position < kCRCChunkSize ? total - position : kCRCChunkSize;
        uint64_t count = 0;
        if (!m_ArchiveStorage->Read(position, want, buffer.data(), &count) || count == 0)
            break;
        crc = CRC32Update(crc, buffer.data(), static_cast<size_t>(count));
        position += count;
    }
    crc = CRC32End(crc);
    if (crc == m_ExpectedCRC)
        return true;
    SetResult(kAssetBundleLoadInvalidCRC, FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                                                       m_ExpectedCRC, crc, m_DisplayName.c_str())
                                              .c_str());
    return false;
}

void AssetBundleLoadFromAsyncOperation::UnloadPaths(const std::vector<core::string>& paths)
{
    for (const core::string& path : paths)
        GetPersistentManager().UnloadStream(path.c_str(), true);
}

void AssetBundleLoadFromAsyncOperation::IntegrateMainThread()
{
    if (!IntegrateBundle())
    {
        const int32_t result = GetResult();
        if (result != kAssetBundleLoadSuccess && result != kAssetBundleLoadCancelled)
            ErrorString(GetErrorMessage().c_str());
    }
}

bool AssetBundleLoadFromAsyncOperation::IntegrateBundle()
{
    if (GetResult() != kAssetBundleLoadSuccess)
    {
        DestroyArchive();
        return false;
    }
    if (m_ArchiveStorage == nullptr)
        return false;

    const std::vector<StorageNode>& nodes = m_ArchiveStorage->GetNodes();
    const char* firstNode = nodes.empty() ? "" : nodes[0].m_Path.c_str();
    m_ArchiveStorage->SetMountPrefix(GetBundleArchivePrefix(firstNode));
    const std::vector<core::string> paths = GetBundleSerializedFilePaths(nodes);
    if (paths.empty())
    {
        SetResult(kAssetBundleLoadNoSerializedData);
        return false;
    }

    PersistentManager& pm = GetPersistentManager();
    pm.Lock();
    for (const core::string& path : paths)
    {
        if (pm.HasLoadedStream(path.c_str()))
        {
            pm.Unlock();
            SetResult(kAssetBundleLoadAlreadyLoaded);
            return false;
        }
    }
    AssetBundleFileSystem& bundles = GetAssetBundleFileSystem();
    bundles.MountBundle(m_ArchiveStorage);
    for (const core::string& path : paths)
    {
        if (!pm.LoadExternalStream(path.c_str(), path.c_str(), kLoadExternalStreamOptions, 0, -1))
        {
            pm.Unlock();
            SetResult(kAssetBundleLoadIncompatible);
            UnloadPaths(paths);
            bundles.UnmountBundle(m_ArchiveStorage);
            return false;
        }
    }
    if (m_PerformCompatibilityChecks)
    {
        for (const core::string& path : paths)
        {
            if (!CheckTypeHashes(path.c_str()))
            {
                pm.Unlock();
                UnloadPaths(paths);
                bundles.UnmountBundle(m_ArchiveStorage);
                return false;
            }
        }
    }
    pm.Unlock();
    return CreateBundleObject(paths[0].c_str());
}

bool AssetBundleLoadFromAsyncOperation::CheckTypeHashes(const char* path)
{
    SerializedFile* file = GetPersistentManager().GetSerializedFile(path);
    if (file == nullptr || file->HasTypeTrees())
        return true;
    for (const SerializedType& type : file->GetTypes())
    {
        const bool script = type.classID == kMonoBehaviourClassID;
        const Hash128 expected = script ? s_TypeHashQuery.scriptHash(type.scriptID) : s_TypeHashQuery.classHash(type.type);
        if (expected == type.oldTypeHash)
            continue;
        const char* text = script ? "The AssetBundle '%s' could not be loaded because it references scripts that are not compatible with the "
                                    "currently loaded ones. Rebuild the AssetBundle to fix this error."
                                  : "The AssetBundle '%s' could not be loaded because it contains run-time classes of incompatible version. "
                                    "Rebuild the AssetBundle to fix this error.";
        SetResult(kAssetBundleLoadIncompatible, FormatString(text, m_DisplayName.c_str()).c_str());
        return false;
    }
    return true;
}

bool AssetBundleLoadFromAsyncOperation::CreateBundleObject(const char* path)
{
    PersistentManager& pm = GetPersistentManager();
    const RuntimeTypeInfo* bundleType = AssetBundle::GetTypeStatic();
    int64_t local = 0;
    for (int64_t candidate : { int64_t(1), int64_t(2) })
    {
        const RuntimeTypeInfo* stored = pm.GetTypeFromPathAndLocalID(path, candidate);
        if (stored != nullptr && stored->IsDerivedFrom(bundleType))
        {
            local = candidate;
            break;
        }
    }
    AssetBundle* bundle = nullptr;
    if (local != 0)
        bundle = PPtr<AssetBundle>::Dereference(pm.GetInstanceIDFromPathAndLocalID(path, local));
    if (bundle == nullptr)
    {
        bundle = Object::Produce<AssetBundle>(0, kMemResource);
        bundle->ResetToDefaults();
        bundle->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        bundle->m_RuntimeCompatibility = 0;
    }
    bundle->m_ArchiveStorage = m_ArchiveStorage;
    m_ArchiveStorage = nullptr;
    bundle->m_ArchivePath = m_Path;
    bundle->m_ArchiveInCache = m_PathInCache;
    bundle->m_ArchiveCache = m_Cache;
    m_Path.clear();
    m_OwnsMemoryUse = false;

    if (m_PerformCompatibilityChecks && bundle->m_RuntimeCompatibility == 0)
    {
        SetResult(kAssetBundleLoadIncompatible, FormatString("The AssetBundle '%s' could not be loaded because it is not compatible with this newer "
                                                             "version of the Orvex runtime. Rebuild the AssetBundle to fix this error.",
                                                             m_DisplayName.c_str())
                                                    .c_str());
        UnloadAssetBundle(bundle, true);
        return false;
    }
    GetAssetBundleManager().RegisterAssetBundle(bundle);
    m_AssetBundleInstanceID.store(bundle->GetInstanceID(), std::memory_order_release);
    return true;
}

// --- Load from a stream ------------------------------------------------------------------

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation(const core::string& displayName)
    : AssetBundleLoadFromAsyncOperation(displayName)
{
}

AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    // The converter's worker may still call the listener: it goes first.
    ORVEX_DELETE(m_Converter, kMemFile);
    m_Converter = nullptr;
    ORVEX_DELETE(m_Destination, kMemFile);
    m_Destination = nullptr;
}

float AssetBundleLoadFromStreamAsyncOperation::GetProgress() const
{
    if (GetAssetBundleInstanceID() != 0)
        return 1.0f;
    return PreloadManagerOperation::GetProgress() * 0.1f + m_ConversionProgress.load(std::memory_order_relaxed) * 0.9f;
}

void AssetBundleLoadFromStreamAsyncOperation::SetPriority(int32_t priority)
{
    PreloadManagerOperation::SetPriority(priority);
    if (m_Converter != nullptr)
        m_Converter->SetThreadPriority(static_cast<ThreadPriority>(priority));
}

uint64_t AssetBundleLoadFromStreamAsyncOperation::GetExpectedArchiveSize() const
{
    return m_Converter != nullptr ? m_Converter->GetArchiveSize() : 0;
}

bool AssetBundleLoadFromStreamAsyncOperation::FeedData(const void* data, size_t size)
{
    if (GetResult() != kAssetBundleLoadSuccess || m_ArchiveStorage != nullptr)
        return false;
    if (m_Converter == nullptr)
    {
        m_Cache = m_CacheOverride != nullptr ? m_CacheOverride : GetAssetBundleCache();
        m_Destination = ORVEX_NEW(AssetBundleStreamDestination, kMemFile)(m_Cache, m_CachePath, m_DisplayName);
        m_Converter = ORVEX_NEW(ArchiveStorageConverter, kMemFile)(this, m_ConvertInBackground);
        m_Destination->SetConverter(m_Converter);
        m_Converter->SetThreadPriority(static_cast<ThreadPriority>(GetPriority()));
    }
    if (data != nullptr && size != 0 && m_Converter->Feed(data, size) < 0)
    {
        SetResult(kAssetBundleLoadDecompressFailed);
        return false;
    }
    m_ConversionProgress.store(m_Converter->GetProgress(), std::memory_order_relaxed);
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishData()
{
    if (GetResult() != kAssetBundleLoadSuccess || m_ArchiveStorage != nullptr)
        return false;
    if (RunFinishingSteps())
    {
        m_ConversionProgress.store(1.0f, std::memory_order_relaxed);
        return true;
    }
    SetResult(kAssetBundleLoadDecompressFailed);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::RunFinishingSteps()
{
    if (m_Converter == nullptr)
        return false;
    const bool converted = m_Converter->Finish(nullptr);
    ORVEX_DELETE(m_Converter, kMemFile);
    m_Converter = nullptr;
    if (!converted || m_Destination == nullptr || m_Destination->GetPath().empty())
        return false;
    if (m_ExpectedCRC != 0)
    {
        if (!OpenArchive(DataPath(m_Destination->GetPath())))
            return false;
        DestroyArchive();
        m_ExpectedCRC = 0;
    }
    if (!m_Destination->CommitToCache())
    {
        SetResult(m_Destination->GetResult(), m_Destination->GetResultMessage().c_str());
        return false;
    }
    // From here the load (and then the bundle) owns the folder and, for a memory folder, the
    // use of the memory file system.
    m_Destination->CloseLockFile();
    m_Path = m_Destination->GetPath();
    m_PathInCache = m_Destination->IsPathInCache();
    m_OwnsMemoryUse = !m_PathInCache;
    m_Destination->ReleaseOwnership();
    return OpenArchive(DataPath(m_Path));
}

bool AssetBundleLoadFromStreamAsyncOperation::OnHeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader)
{
    if (m_Destination->OnHeaderReady(converter, reader))
        return true;
    SetResult(m_Destination->GetResult() != 0 ? m_Destination->GetResult() : kAssetBundleLoadCacheFailed,
              m_Destination->GetResultMessage().c_str());
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnDirectoryReady(ArchiveStorageConverter& converter)
{
    if (const std::vector<StorageNode>* nodes = converter.GetNodes())
        for (const StorageNode& node : *nodes)
            if (node.IsSerializedFile())
                return true;
    SetResult(kAssetBundleLoadNotValidBundle);
    return false;
}

// --- One-call loads ----------------------------------------------------------------------

namespace assetbundleload_detail
{
AssetBundle* CompleteNow(AssetBundleLoadFromAsyncOperation* operation)
{
    AssetBundle* bundle = nullptr;
    if (operation->HasArchive() || operation->GetResult() != kAssetBundleLoadSuccess)
    {
        operation->IntegrateMainThread();
        bundle = operation->GetAssetBundle();
    }
    else if (!operation->GetErrorMessage().empty())
        ErrorString(operation->GetErrorMessage().c_str());
    operation->SetState(PreloadManagerOperation::kDone);
    operation->Release();
    operation->Release();
    return bundle;
}
} // namespace assetbundleload_detail

AssetBundle* LoadAssetBundleFromFile(const char* path, uint32_t expectedCRC)
{
    AssetBundleLoadFromAsyncOperation* operation = new AssetBundleLoadFromAsyncOperation(core::string(path != nullptr ? path : ""));
    operation->m_ExpectedCRC = expectedCRC;
    if (!operation->OpenArchive(core::string(path != nullptr ? path : "")))
        operation->SetResult(kAssetBundleLoadNotValidBundle);
    return CompleteNow(operation);
}

AssetBundle* LoadAssetBundleFromMemory(const void* bytes, size_t size, uint32_t expectedCRC)
{
    AssetBundleLoadFromStreamAsyncOperation* operation = new AssetBundleLoadFromStreamAsyncOperation(core::string("memory"));
    operation->m_ExpectedCRC = expectedCRC;
    operation->FeedData(bytes, size);
    operation->FinishData();
    return CompleteNow(operation);
}
