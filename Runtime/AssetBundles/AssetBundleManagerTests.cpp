/*
 * Exercises the bundle registry with bundles built in memory: lookup by name and scene path, the
 * file path of a scene, the preload closure, preload sorting and the objects held by pending
 * requests. Every test opens a BundleTestScope first, and tests that need bundles declare a
 * BundleObjects after it, so the bundles are unregistered and freed while the scope still stands.
 * Building a bundle does not register it; each test registers by hand, because the order of
 * registration decides who owns a name or a path.
 */
#include "Runtime/AssetBundles/AssetBundleManager.h"

#include "Runtime/AssetBundles/Testing/BundleTestSupport.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"

#include <gtest/gtest.h>

using namespace bundletest;

namespace assetbundlemanager_test
{
// Bundle objects that are registered by hand and destroyed at the end of the scope.
class BundleObjects
{
public:
    // Unregisters before freeing, so the manager is not left with a pointer to a dead bundle. This
    // also runs for bundles a test has already unregistered, so a repeated UnregisterAssetBundle
    // has to be harmless.
    ~BundleObjects()
    {
        for (AssetBundle* bundle : m_Bundles)
        {
            GetAssetBundleManager().UnregisterAssetBundle(bundle);
            Object::DestroyAndFree(bundle);
        }
    }
    // objectName is what log messages show, while bundleName is the key for FindBundleByName and
    // for dependencies. The bundle stays owned by this object, so callers must not free it.
    AssetBundle* Make(const char* objectName, const char* bundleName, bool scenes = false, const std::vector<std::string>& paths = {})
    {
        AssetBundle* bundle = Object::Produce<AssetBundle>();
        bundle->SetName(objectName);
        bundle->m_AssetBundleName = bundleName;
        bundle->m_IsStreamedSceneAssetBundle = scenes;
        for (const std::string& path : paths)
            bundle->AddContainerEntry(core::string(path.c_str()), AssetInfo());
        // Comes after the loop so that the lookups cover the paths just added.
        bundle->RebuildLookups();
        m_Bundles.push_back(bundle);
        return bundle;
    }
    // An asset listed with its preload slice.
    static void List(AssetBundle& bundle, int32_t asset, const std::vector<int32_t>& preload)
    {
        AssetInfo info;
        // The slice begins at the current end of the shared table, so the index must be taken
        // before the IDs are appended. On an empty table { 1000, 1002 } gets index 0 and size 2,
        // and a following { 1008 } gets index 2 and size 1.
        info.preloadIndex = static_cast<int32_t>(bundle.m_PreloadTable.size());
        info.preloadSize = static_cast<int32_t>(preload.size());
        info.asset = PPtr<Object>(asset);
        for (int32_t id : preload)
            bundle.m_PreloadTable.push_back(PPtr<Object>(id));
        bundle.AddContainerEntry(core::string(("asset" + std::to_string(asset)).c_str()), info);
        bundle.RebuildLookups();
    }

private:
    // Owned bundles, destroyed in the order they were made.
    std::vector<AssetBundle*> m_Bundles;
};

// Copies into a std::vector so that results compare directly with the expected lists.
std::vector<int32_t> BundleIDs(const dynamic_array<int32_t>& ids) { return std::vector<int32_t>(ids.begin(), ids.end()); }
} // namespace assetbundlemanager_test

using namespace assetbundlemanager_test;

TEST(AssetBundleManager, ALaterBundleTakesTheNameAndUnloadingEitherRemovesIt)
{
    BundleTestScope scope;
    BundleObjects bundles;
    // Both bundles share the bundle name and differ in object name, so the two registrations
    // compete for one key.
    AssetBundle* first = bundles.Make("one", "shared");
    AssetBundle* second = bundles.Make("two", "shared");
    AssetBundleManager& manager = GetAssetBundleManager();
    manager.RegisterAssetBundle(first);
    EXPECT_EQ(first, manager.FindBundleByName("shared"));
    manager.RegisterAssetBundle(second);
    EXPECT_EQ(second, manager.FindBundleByName("shared"));
    // The name points to second by now, yet unregistering first still clears it. second stays
    // registered but can no longer be found by name.
    manager.UnregisterAssetBundle(first);
    EXPECT_EQ(nullptr, manager.FindBundleByName("shared")) << "the name goes whichever bundle it pointed to";
    // Null has to be accepted.
    manager.UnregisterAssetBundle(nullptr);
}

TEST(AssetBundleManager, ScenePathsAreRegisteredOnceAndFoundByNameOrNormalisedPath)
{
    BundleTestScope scope;
    BundleObjects bundles;
    // The two scene bundles overlap in two ways: A is the same full path in both, while B is two
    // different paths with the same scene name. C belongs to second alone.
    AssetBundle* first = bundles.Make("first", "f", true, { "Assets/Scenes/A.orvex", "Assets/X/B.orvex" });
    AssetBundle* second = bundles.Make("second", "s", true, { "Assets/Scenes/A.orvex", "Assets/Y/B.orvex", "Assets/Y/C.orvex" });
    AssetBundle* assets = bundles.Make("assets", "a", false, { "Assets/Z/D.orvex" });
    AssetBundleManager& manager = GetAssetBundleManager();
    manager.RegisterAssetBundle(first);
    {
        // The capture covers just the second registration. One entry in total means the clash on
        // the path of A is reported and the clash on the short name B is silent.
        LogCapture log;
        manager.RegisterAssetBundle(second);
        EXPECT_EQ(1u, log.Count("Scene 'Assets/Scenes/A.orvex' from AssetBundle 'second' is already registered with another AssetBundle 'first'."));
        EXPECT_EQ(1u, log.Entries().size());
    }
    manager.RegisterAssetBundle(assets);

    // A null bundle goes with an empty registeredPath: a failed lookup must leave the output path
    // empty.
    struct Case
    {
        const char* argument;
        AssetBundle* bundle;
        const char* registeredPath;
    };
    // A bare name is looked up as it is; anything with a folder is completed to a full path first.
    // "Scenes/A" becomes "Assets/Scenes/A.orvex" and is found in first, and "Z/D" would be
    // "Assets/Z/D.orvex", which belongs to a bundle not marked as a scene bundle.
    const Case cases[] = {
        { "A", first, "Assets/Scenes/A.orvex" },
        { "B", first, "Assets/X/B.orvex" }, // two paths, one name: the first bundle keeps it
        { "C", second, "Assets/Y/C.orvex" },
        { "a", nullptr, "" },                     // names are looked up byte for byte
        { "Scenes/A", first, "Assets/Scenes/A.orvex" },
        { "Assets/Y/B.orvex", second, "Assets/Y/B.orvex" },
        { "assets/scenes/a.ORVEX", nullptr, "" }, // prefix and suffix are there, the bytes differ
        { "Z/D", nullptr, "" },                   // an asset bundle carries no scenes
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.argument);
        // Fresh for each case, so a path from an earlier hit cannot hide a miss.
        core::string path;
        // The caller takes the read lock around the lookup. The check in between is an EXPECT,
        // which carries on after a mismatch, so the unlock is still reached.
        manager.GetLock().ReadLock();
        EXPECT_EQ(c.bundle, manager.FindSceneBundle(c.argument, path));
        manager.GetLock().ReadUnlock();
        EXPECT_STREQ(c.registeredPath, path.c_str());
    }

    // Removing second must take away just the entries it won: C disappears, while A stays with
    // first although second listed the same path.
    manager.UnregisterAssetBundle(second);
    core::string path;
    manager.GetLock().ReadLock();
    EXPECT_EQ(first, manager.FindSceneBundle("Scenes/A", path)) << "the second bundle never owned the path";
    EXPECT_EQ(nullptr, manager.FindSceneBundle("C", path));
    manager.GetLock().ReadUnlock();
}

TEST(AssetBundleManager, ASceneFileLiesBesideTheBundlesFirstNode)
{
    BundleTestScope scope;
    const std::string archive = scope.Path("scenes");
    // The folder part of the expected path comes from the first node without its extension, and
    // the file part from the scene name. "BuildPlayer-Level1.sharedAssets" and scene Level2 give
    // "archive:/BuildPlayer-Level1/BuildPlayer-Level2".
    ASSERT_TRUE(WriteBundleArchive(archive, { BundleNode{ "BuildPlayer-Level1.sharedAssets", BundleBytes(32, 1) }, BundleNode{ "BuildPlayer-Level2", BundleBytes(32, 2) } }));
    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(0, reader->InitializeFromPath(archive.c_str(), 0));
    // The file is closed before any lookup, so the path has to come from the directory the reader
    // has already loaded.
    reader->CloseFile();
    BundleObjects bundles;
    AssetBundle* withArchive = bundles.Make("levels", "l", true, { "Assets/Levels/Level2.orvex" });
    AssetBundle* without = bundles.Make("bare", "b", true, { "Assets/Levels/Other.orvex" });
    withArchive->m_ArchiveStorage = reader;
    GetAssetBundleManager().RegisterAssetBundle(withArchive);
    GetAssetBundleManager().RegisterAssetBundle(without);

    core::string scenePath;
    core::string filePath;
    ASSERT_TRUE(GetAssetBundleManager().GetSceneFilePath("Level2", scenePath, filePath));
    EXPECT_STREQ("Assets/Levels/Level2.orvex", scenePath.c_str());
    EXPECT_STREQ("archive:/BuildPlayer-Level1/BuildPlayer-Level2", filePath.c_str());
    // This scene is registered, so the lookup by name succeeds and the call fails for want of an
    // archive. "Missing" fails earlier, at the lookup.
    EXPECT_FALSE(GetAssetBundleManager().GetSceneFilePath("Other", scenePath, filePath)) << "no archive";
    EXPECT_FALSE(GetAssetBundleManager().GetSceneFilePath("Missing", scenePath, filePath));

    // Scene loading asks the registry through its hooks.
    const SceneLoadingHooks saved = GetSceneLoadingHooks();
    // The hooks are global state, so the saved set is put back below; otherwise later tests would
    // run with the bundle hooks installed.
    InstallAssetBundleSceneLoadingHooks();
    ASSERT_NE(nullptr, GetSceneLoadingHooks().getBundleSceneFilePath);
    EXPECT_TRUE(GetSceneLoadingHooks().getBundleSceneFilePath("Level2", scenePath, filePath));
    SetSceneLoadingHooks(saved);
    // Detached before the release, because BundleObjects destroys the bundle later and it must not
    // still point to a reader the test has given up.
    withArchive->m_ArchiveStorage = nullptr;
    reader->Release();
}

TEST(AssetBundleManager, ThePreloadClosureFollowsRangesThroughDependencies)
{
    BundleTestScope scope;
    BundleObjects bundles;
    AssetBundle* a = bundles.Make("a", "a");
    AssetBundle* b = bundles.Make("b", "b");
    AssetBundle* c = bundles.Make("c", "c");
    // Dependencies are given by bundle name, the second argument of Make, and are resolved through
    // the registry.
    a->m_Dependencies.push_back(core::string("b"));
    b->m_Dependencies.push_back(core::string("c"));
    // Unloaded objects (IDs no live object has): 1000 needs 1002 (found in b), which needs
    // 1004 (found in c, through b's dependencies), which needs 1006 (in no bundle).
    BundleObjects::List(*a, 1000, { 1000, 1002 });
    BundleObjects::List(*b, 1002, { 1002, 1004 });
    BundleObjects::List(*c, 1004, { 1006 });
    for (AssetBundle* bundle : { a, b, c })
        GetAssetBundleManager().RegisterAssetBundle(bundle);
    StoredProbe* live = MakeStoredProbe(1);
    // Gives the live object a preload slice of its own. If the closure followed live objects, 1008
    // would turn up in the result.
    BundleObjects::List(*a, live->GetInstanceID(), { 1008 });

    // With a null bundle the search is limited to the bundles listed in names; otherwise it starts
    // from the bundle and its dependencies.
    struct Case
    {
        const char* name;
        AssetBundle* bundle;
        std::vector<core::string> names;
        std::vector<int32_t> input;
        std::vector<int32_t> expected;
    };
    // In the second row 1002 is found in b and adds 1004, which is found in c and adds 1006,
    // although c is listed before b. In the last row the repeated 1004 adds 1006 once, leaving two
    // IDs.
    const Case cases[] = {
        { "through two dependencies", a, {}, { 1000 }, { 1000, 1002, 1004, 1006 } },
        { "by bundle names only", nullptr, { core::string("c"), core::string("b") }, { 1002 }, { 1002, 1004, 1006 } },
        { "an object in no bundle adds nothing", a, {}, { 1010 }, { 1010 } },
        { "a live object is not followed", a, {}, { live->GetInstanceID() }, { live->GetInstanceID() } },
        { "duplicates collapse", nullptr, { core::string("c") }, { 1004, 1004 }, { 1004, 1006 } },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        dynamic_array<int32_t> ids(kMemTempAlloc);
        for (int32_t id : test.input)
            ids.push_back(id);
        // ids is both input and output: the starting objects stay in it and the closure is added.
        GetAssetBundleManager().CollectDependencyClosure(test.bundle, test.names, ids, false);
        std::vector<int32_t> expected = test.expected;
        // The closure comes back in ascending order, so the expected IDs are sorted before the
        // comparison. The ID of the live object is not known in advance.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, BundleIDs(ids));
    }
    Object::DestroyAndFree(live);
}

TEST(AssetBundleManager, PreloadObjectsAreSortedScriptsFirstThenByFileAndLocalIdentifier)
{
    BundleTestScope scope;
    PersistentManager& pm = scope.Manager();
    // Writes a serialized file holding the given pairs of local identifier and class ID, and
    // returns its path. The object data is sixteen zero bytes, as the test uses the identifiers
    // and types and never loads the objects.
    auto writeFile = [&](const char* name, const std::vector<std::pair<int64_t, int32_t>>& objects) {
        SerializedFileWriter writer(false);
        const uint8_t data[16] = {};
        for (const auto& [local, classID] : objects)
            writer.AddObjectData(local, classID, nullptr, data, sizeof(data));
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        writer.Write(bytes);
        const std::string path = scope.Path(name);
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    };
    constexpr int32_t kScript = 115;
    const std::string first = writeFile("first", { { 1, StoredProbe::kClassID }, { 2, kScript }, { 3, StoredProbe::kClassID } });
    const std::string second = writeFile("second", { { 1, StoredProbe::kClassID }, { 4, kScript } });
    const int32_t f1 = pm.GetInstanceIDFromPathAndLocalID(first.c_str(), 1);
    const int32_t f2 = pm.GetInstanceIDFromPathAndLocalID(first.c_str(), 2);
    const int32_t f3 = pm.GetInstanceIDFromPathAndLocalID(first.c_str(), 3);
    const int32_t s1 = pm.GetInstanceIDFromPathAndLocalID(second.c_str(), 1);
    const int32_t s4 = pm.GetInstanceIDFromPathAndLocalID(second.c_str(), 4);
    // An ID that belongs to no file. It must survive the full sort, placed between the scripts and
    // the objects with a file, and drop out when scripts alone are wanted.
    const int32_t unknown = 999999;
    ASSERT_EQ(kScript, pm.GetTypeOfInstanceID(f2)->persistentTypeID) << "the registry knows the script class";

    for (const bool scriptsOnly : { false, true })
    {
        SCOPED_TRACE(scriptsOnly ? "scripts only" : "all");
        dynamic_array<int32_t> ids(kMemTempAlloc);
        // The input is shuffled so that no group is in its final order: s1 precedes f3, and s4
        // precedes f2.
        for (int32_t id : { s1, f3, unknown, s4, f1, f2 })
            ids.push_back(id);
        GetAssetBundleManager().SortPreloadObjects(ids, scriptsOnly);
        // The scripts f2 and s4 lead, in file order. The unknown ID follows, then f1 and f3 from
        // the first file by local identifiers 1 and 3, then s1 from the second. With scriptsOnly
        // the other four are removed from the array.
        const std::vector<int32_t> expected = scriptsOnly ? std::vector<int32_t>{ f2, s4 } : std::vector<int32_t>{ f2, s4, unknown, f1, f3, s1 };
        EXPECT_EQ(expected, BundleIDs(ids));
    }
}

namespace assetbundlemanager_test
{
// A request with fixed answers: whether it is done, and the two lists of instance IDs it holds.
class PendingBundleRequest : public IAssetBundlePendingRequest
{
public:
    PendingBundleRequest(bool done, std::vector<int32_t> first, std::vector<int32_t> second) : m_Done(done), m_First(first), m_Second(second) {}
    bool IsDone() const override { return m_Done; }
    // Appends to both arrays and leaves what they already contain.
    void GetHeldInstanceIDs(dynamic_array<int32_t>& first, dynamic_array<int32_t>& second) const override
    {
        for (int32_t id : m_First)
            first.push_back(id);
        for (int32_t id : m_Second)
            second.push_back(id);
    }

private:
    bool m_Done;
    std::vector<int32_t> m_First;
    std::vector<int32_t> m_Second;
};
} // namespace assetbundlemanager_test

TEST(AssetBundleManager, FinishedPendingRequestsReportTheirObjectsOnceInOrder)
{
    BundleTestScope scope;
    dynamic_array<int32_t> held(kMemTempAlloc);
    CollectAssetBundleHeldObjects(held);
    EXPECT_TRUE(held.empty()) << "nothing registers requests by default";
    // ID 10 appears in both lists, so it tests duplicates across the two arrays as well as the
    // order.
    PendingBundleRequest done(true, { 30, 10 }, { 20, 10 });
    PendingBundleRequest pending(false, { 5 }, {});
    GetAssetBundleManager().AddPendingRequest(&done);
    GetAssetBundleManager().AddPendingRequest(&pending);
    // An ID already in the array must be kept, so the collector adds to its argument and does not
    // clear it.
    held.push_back(1);
    CollectAssetBundleHeldObjects(held);
    // 1 was there before; 30, 10, 20 and 10 come from the finished request and collapse to three
    // IDs in ascending order. 5 is absent because its request is not done.
    EXPECT_EQ((std::vector<int32_t>{ 1, 10, 20, 30 }), BundleIDs(held));
    // The manager is given pointers to objects on the stack, so both must be removed before the
    // test returns.
    GetAssetBundleManager().RemovePendingRequest(&done);
    GetAssetBundleManager().RemovePendingRequest(&pending);
}
