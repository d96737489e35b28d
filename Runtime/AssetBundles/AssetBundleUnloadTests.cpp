/*
 * Checks what unloading leaves behind: objects, file mappings, mounts, reference counts, memory
 * file system uses and cache folders. Bundles come from a file, from memory or through a streamed
 * load into a cache, and two tests assemble the bundle object by hand to reach a single path.
 * RecordingBundleCache stands in for the real cache and keeps the folders in use in a set the
 * tests can inspect. Anything needed after an unload is copied out first, because the bundle
 * pointer is normally dead by then.
 */
#include "Runtime/AssetBundles/AssetBundleUnload.h"

#include "Runtime/AssetBundles/AssetBundleLoad.h"
#include "Runtime/AssetBundles/Testing/BundleTestSupport.h"
#include "Runtime/Assets/AssetCache.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"

#include <gtest/gtest.h>

#include <set>

using namespace bundletest;

namespace assetbundleunload_test
{
// A cache on the local disk that records which folders are in use; nothing to evict.
class RecordingBundleCache : public IBundleCache
{
public:
    explicit RecordingBundleCache(std::string root) : m_Root(std::move(root)) {}
    bool GetCompressionEnabled() override { return true; }
    // An empty cachePath gives the root itself; otherwise the entry lies one level below, so
    // "entry" becomes root/entry.
    core::string GetCacheFolderPath(const core::string& cachePath, bool createRoot) override
    {
        if (createRoot)
            CreateDirectoryRecursive(core::string(m_Root.c_str()));
        return cachePath.empty() ? core::string(m_Root.c_str()) : core::string((m_Root + "/" + cachePath.c_str()).c_str());
    }
    uint64_t GetFreeSpace() override { return 1u << 30; }
    bool MakeSpace(uint64_t) override { return false; }
    core::string CreateTempFolder() override
    {
        CreateDirectoryRecursive(core::string((m_Root + "/Temp").c_str()));
        return CreateTemporaryCacheDirectory(core::string((m_Root + "/Temp/").c_str()), 100);
    }
    uint64_t WriteCacheInfo(const core::string& folder, const std::vector<core::string>& files) override { return WriteCacheInfoFile(folder, files); }
    // The leading :: is essential: without it the name would find this member again and the call
    // would recurse without end.
    bool MoveCacheFolder(const core::string& from, const core::string& to) override { return ::MoveCacheFolder(from, to); }
    // A set holds a folder once, so a single release ends its use however often it was marked.
    void MarkInUse(const core::string& folder) override { inUse.insert(folder.c_str()); }
    void ReleaseCacheFolder(const core::string& folder) override { inUse.erase(folder.c_str()); }
    void AddCacheEntry(const core::string& folder, uint64_t) override { entries.insert(folder.c_str()); }

    std::set<std::string> inUse;
    std::set<std::string> entries;

private:
    std::string m_Root;
};

// Feeds the whole bundle as one block. The chain stops at the first step that fails, and the
// caller then gets null.
AssetBundle* StreamIntoCache(const BundleBytes& bytes, const char* cachePath, IBundleCache* cache)
{
    AssetBundleLoadFromStreamAsyncOperation* operation = new AssetBundleLoadFromStreamAsyncOperation("cached.bundle");
    operation->m_CachePath = cachePath;
    operation->m_CacheOverride = cache;
    AssetBundle* bundle = nullptr;
    if (operation->FeedData(bytes.data(), bytes.size()) && operation->FinishData() && operation->IntegrateBundle())
        bundle = operation->GetAssetBundle();
    // The bundle pointer has been read out by now, because the operation is not to be touched
    // after these releases.
    operation->Release();
    operation->Release();
    return bundle;
}

// Names are relative to the folder, so an entry reads "__data" rather than a full path, and the
// set makes the order of the listing irrelevant.
std::set<std::string> FolderItems(const std::string& folder)
{
    std::set<core::string> items;
    GetFolderContentsAtPath(core::string(folder.c_str()), items, kFolderNamingRelativeToBase, core::string(folder.c_str()));
    std::set<std::string> names;
    for (const core::string& item : items)
        names.insert(item.c_str());
    return names;
}
} // namespace assetbundleunload_test

using namespace assetbundleunload_test;

TEST(AssetBundleUnload, WithAllObjectsTheLoadedObjectsGoWithoutThemTheyStayButLeaveTheirFile)
{
    for (const bool unloadAll : { true, false })
    {
        SCOPED_TRACE(unloadAll ? "unload all objects" : "keep the objects");
        // A scope for each pass, so the second mode does not start from what the first one left.
        BundleTestScope scope;
        AssetBundle* bundle = LoadAssetBundleFromFile(scope.WriteBundle("b", "CAB-1").c_str());
        ASSERT_NE(nullptr, bundle);
        const char* file = "archive:/CAB-1/CAB-1";
        PersistentManager& pm = scope.Manager();
        StoredProbe* probe = dynamic_pptr_cast<StoredProbe>(static_cast<Object*>(bundle->GetFileNameLookup().find("probe0.asset")->second.asset));
        ASSERT_NE(nullptr, probe);
        const int32_t probeID = probe->GetInstanceID();
        // A game object of the bundle's file with one stored component and one added at run time.
        GameObject* gameObject = Object::Produce<GameObject>(pm.GetInstanceIDFromPathAndLocalID(file, 50));
        Component* stored = Object::Produce<Component>(pm.GetInstanceIDFromPathAndLocalID(file, 51));
        // Being persistent, this component is passed over when run-time components are stripped
        // and goes with the file's other objects instead.
        stored->SetPersistent(true);
        // Has no ID in the file, so it can only be destroyed through the game object that holds
        // it.
        Component* added = Object::Produce<Component>();
        gameObject->AppendComponentNoAwake(stored);
        gameObject->AppendComponentNoAwake(added);
        // Taken before the unload, since with unloadAll the pointers are dangling afterwards.
        const int32_t ids[] = { probeID, gameObject->GetInstanceID(), stored->GetInstanceID(), added->GetInstanceID() };

        UnloadAssetBundle(bundle, unloadAll);
        SerializedObjectIdentifier identifier;
        EXPECT_FALSE(pm.InstanceIDToSerializedObjectIdentifier(probeID, identifier)) << "the file's mappings are forgotten";
        EXPECT_FALSE(pm.HasLoadedStream(file));
        for (int32_t id : ids)
            EXPECT_EQ(!unloadAll, Object::IDToPointer(id) != nullptr) << id;
        if (!unloadAll)
        {
            EXPECT_EQ(2u, gameObject->GetComponentCount());
            // Detached last to first, so index 0 is still right for the second call, and before
            // any of the objects is freed.
            gameObject->RemoveComponentAtIndex(1);
            gameObject->RemoveComponentAtIndex(0);
            for (int32_t id : ids)
                Object::DestroyAndFree(Object::IDToPointer(id));
        }
    }
}

TEST(AssetBundleUnload, ASecondUnloadReportsTheMissingArchiveAndChangesNothingElse)
{
    BundleTestScope scope;
    AssetBundle* bundle = Object::Produce<AssetBundle>();
    bundle->m_AssetBundleName = "detached";
    // Registered on purpose, so that the failed lookup further down proves the unload got as far
    // as the registry before it stopped at the missing archive.
    GetAssetBundleManager().RegisterAssetBundle(bundle);
    LogCapture log;
    UnloadAssetBundle(bundle, true);
    EXPECT_EQ(1u, log.Count("Resource file has already been unloaded."));
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindBundleByName("detached")) << "it was unregistered first";
    EXPECT_EQ(bundle, Object::IDToPointer(bundle->GetInstanceID())) << "the object is left alone";
    // The object survived the first call, so it can be passed in again. It is no longer
    // registered, and the call must cope with that.
    UnloadAssetBundle(bundle, true);
    EXPECT_EQ(2u, log.Count("Resource file has already been unloaded."));
    Object::DestroyAndFree(bundle);
}

TEST(AssetBundleUnload, ABundleWithoutSerializedFilesReleasesTheObjectTheMountAndTheReader)
{
    BundleTestScope scope;
    const std::string path = scope.Path("plain");
    ASSERT_TRUE(WriteBundleArchive(path, { BundleNode{ "CAB-plain", BundleBytes(64, 1), 0 } }));
    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(0, reader->InitializeFromPath(path.c_str(), 0));
    reader->CloseFile();
    reader->SetMountPrefix("CAB-plain/");
    reader->Retain(); // the test's own reference, to watch the bundle's go
    ASSERT_TRUE(GetAssetBundleFileSystem().MountBundle(reader));
    AssetBundle* bundle = Object::Produce<AssetBundle>();
    // The bundle takes over the reference from creation, which the unload releases. With the mount
    // gone too, only the test's own reference remains, hence the count of 1. No folder path is
    // set, so no folder is deleted.
    bundle->m_ArchiveStorage = reader;
    const int32_t id = bundle->GetInstanceID();
    UnloadAssetBundle(bundle, true);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_FALSE(GetAssetBundleFileSystem().IsRegistered());
    EXPECT_EQ(1, reader->GetRefCount());
    reader->Release();
}

TEST(AssetBundleUnload, AMemoryFolderIsDeletedAndItsUseOfTheMemoryFileSystemEnds)
{
    BundleTestScope scope;
    // Compared as a difference, because other users may already hold the memory file system.
    const int usesBefore = GetFileSystem().MemoryFileSystemUseCount();
    const BundleBytes bytes = ReadFileBytes(scope.WriteBundle("b", "CAB-mem"));
    AssetBundle* bundle = LoadAssetBundleFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(nullptr, bundle);
    // A copy, since the bundle that owns the string is gone when the folder is checked again.
    const core::string folder = bundle->m_ArchivePath;
    EXPECT_TRUE(IsDirectoryCreated(folder));
    EXPECT_EQ(usesBefore + 1, GetFileSystem().MemoryFileSystemUseCount()) << "the bundle holds one use";
    UnloadAssetBundle(bundle, true);
    EXPECT_FALSE(IsDirectoryCreated(folder));
    EXPECT_EQ(usesBefore, GetFileSystem().MemoryFileSystemUseCount());
}

TEST(AssetBundleUnload, ACachedBundleKeepsItsFolderInTheCacheAndOnlyStopsUsingIt)
{
    BundleTestScope scope;
    RecordingBundleCache cache(scope.Path("cache"));
    const BundleBytes bytes = ReadFileBytes(scope.WriteBundle("b", "CAB-cached"));
    AssetBundle* bundle = StreamIntoCache(bytes, "entry", &cache);
    ASSERT_NE(nullptr, bundle);
    const std::string folder = scope.Path("cache") + "/entry";
    EXPECT_TRUE(bundle->m_ArchiveInCache);
    EXPECT_STREQ(folder.c_str(), bundle->m_ArchivePath.c_str());
    EXPECT_EQ((std::set<std::string>{ "__data", "__info" }), FolderItems(folder));
    EXPECT_EQ((std::set<std::string>{ folder }), cache.inUse);
    // Reading the main asset shows that the cached archive really serves objects, beyond its two
    // files being present.
    EXPECT_EQ(100, dynamic_pptr_cast<StoredProbe>(static_cast<Object*>(bundle->m_MainAsset.asset))->m_Value);
    UnloadAssetBundle(bundle, true);
    EXPECT_TRUE(cache.inUse.empty());
    EXPECT_EQ((std::set<std::string>{ "__data", "__info" }), FolderItems(folder)) << "the cache keeps the entry";

    // Loading it again from the cache folder's archive.
    AssetBundle* again = LoadAssetBundleFromFile((folder + "/__data").c_str());
    ASSERT_NE(nullptr, again);
    // A different probe from the one read before the unload, reached this time by its file name.
    EXPECT_EQ(102, dynamic_pptr_cast<StoredProbe>(static_cast<Object*>(again->GetFileNameLookup().find("probe2.asset")->second.asset))->m_Value);
    UnloadAssetBundle(again, true);
}

TEST(AssetBundleUnload, TheCachingManagersCacheTakesAStreamedBundleAndKnowsWhenItIsInUse)
{
    BundleTestScope scope;
    // The caching manager is global, so it is torn down before the library folder changes and is
    // then set up again under the test's folder.
    CleanupCachingManager();
    SetCachingLibraryFolder(core::string(scope.Path("library").c_str()));
    CachingManager& manager = GetCachingManager();
    ASSERT_NE(nullptr, manager.GetCurrentCache());
    // Indexing has to be finished before the entry is added and the bytes in use are checked.
    manager.GetCurrentCache()->WaitForIndex();
    const BundleBytes bytes = ReadFileBytes(scope.WriteBundle("b", "CAB-shared"));
    AssetBundle* bundle = StreamIntoCache(bytes, "0123abcd", GetAssetBundleCache());
    ASSERT_NE(nullptr, bundle);
    // Asks the cache for the path independently of the bundle; false means that the root is not
    // created by asking.
    const core::string folder = GetCacheFolderPath(*manager.GetCurrentCache(), core::string("0123abcd"), false);
    EXPECT_STREQ(folder.c_str(), bundle->m_ArchivePath.c_str());
    EXPECT_EQ((std::set<std::string>{ "__data", "__info" }), FolderItems(folder.c_str()));
    EXPECT_TRUE(manager.GetCurrentCache()->IsInUse(folder));
    // Only a lower bound, because the entry need not take the same number of bytes on disk as the
    // stream that was fed in.
    EXPECT_GT(manager.GetCurrentCache()->GetBytesUsed(), bytes.size() / 2) << "the entry is counted";
    UnloadAssetBundle(bundle, true);
    EXPECT_FALSE(manager.GetCurrentCache()->IsInUse(folder));
    // Puts the global manager and folder setting back, so that later tests do not inherit this
    // test's directory.
    CleanupCachingManager();
    SetCachingLibraryFolder(core::string());
}
