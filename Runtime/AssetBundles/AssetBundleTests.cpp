/*
 * Exercises the bundle and manifest objects: key order, name and preload lookups, streamed round
 * trips, reference remapping and the reading of older stored layouts. The helpers turn container
 * contents and preload slices into std types, so a whole result is compared in one step.
 * StoredOldBundle writes the older layouts, and AssetBundle reads them back through a type tree
 * generated from the same object. Its static version selects the layout and has to be set before
 * the tree and the bytes are made. Tests that add entries by hand call RebuildLookups before
 * querying by name or asset, while reading a bundle rebuilds the lookups by itself.
 */
#include "Runtime/AssetBundles/AssetBundle.h"

#include "Runtime/AssetBundles/Testing/BundleTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"

#include <gtest/gtest.h>

using namespace bundletest;

namespace assetbundle_test
{
// Index and size are signed and pass through unchecked, so a test can describe a range outside the
// preload table, such as one starting at -5.
AssetInfo MakeAssetInfo(int32_t index, int32_t size, int32_t asset)
{
    AssetInfo info;
    info.preloadIndex = index;
    info.preloadSize = size;
    info.asset = PPtr<Object>(asset);
    return info;
}

// Keeps the container's own order and its duplicates, so one comparison covers sorting, ties and
// entry count.
std::vector<std::string> ContainerKeys(const AssetBundle& bundle)
{
    std::vector<std::string> keys;
    for (const AssetBundleContainerEntry& entry : bundle.GetContainer())
        keys.push_back(entry.first.c_str());
    return keys;
}

// The leading -7 shows that earlier contents of the output survive. An empty slice and an unlisted
// asset both come back as { -7 }, so only the found flag tells them apart.
std::vector<int32_t> AppendRange(const AssetBundle& bundle, int32_t asset, bool* found)
{
    dynamic_array<int32_t> out(kMemTempAlloc);
    out.push_back(-7); // kept: the slice is appended
    *found = bundle.AppendPreloadRange(asset, out);
    return std::vector<int32_t>(out.begin(), out.end());
}

// Older stored forms of the bundle: version 1 (path to asset, main asset reference) and
// version 2 (no compatibility stamp).
struct OldBundlePair
{
    core::string first;
    PPtr<Object> second;
    static const char* GetTypeString() { return "pair"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

class StoredOldBundle : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(StoredOldBundle, NamedObject)
public:
    static constexpr int32_t kClassID = 93712;
    explicit StoredOldBundle(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : NamedObject(label, mode) {}

    // One template serves both the stream writer and the type tree, so the tree describes exactly
    // the bytes written. The order of the calls is the stored order. The name comes from a local
    // string, so the object's own name never reaches the stream.
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        core::string name("old");
        transfer.Transfer(name, "m_Name");
        // Version 1 holds only the name, the path-to-asset pairs and a bare main asset reference.
        // The early return keeps the preload table, the bundle name and the dependencies out of
        // both the stream and the tree.
        if (version == 1)
        {
            transfer.TransferSTLStyleArray(legacy, "m_Container", "map");
            transfer.Transfer(legacyMain, "m_MainAsset");
            return;
        }
        transfer.Transfer(preloadTable, "m_PreloadTable");
        transfer.TransferSTLStyleArray(container, "m_Container", "map");
        transfer.Transfer(mainAsset, "m_MainAsset");
        // Versions 1 and 2 leave the stamp out. The field still holds 7 in memory, so a reader
        // that ends with 0 shows that the value was not in the stream.
        if (version >= 3)
            transfer.Transfer(compatibility, "m_RuntimeCompatibility");
        transfer.Transfer(bundleName, "m_AssetBundleName");
        transfer.Transfer(dependencies, "m_Dependencies");
        transfer.Transfer(scenes, "m_IsStreamedSceneAssetBundle");
        // The flag before this is a single byte, so padding is needed to bring the end of the
        // stream back to a 4-byte boundary.
        transfer.Align();
    }
    void TransferStreamedWrite(transfer::StreamedWrite& t) override { Transfer(t); }
    void TransferTypeTree(transfer::TypeTree& t) override { Transfer(t); }

    // Shared by all instances, because Transfer reads it on each call. It must not change between
    // generating the tree and writing the bytes, or the two would describe different layouts.
    static inline int16_t version = 1;
    // The two legacy fields are written for version 1 only, and the fields after them for the
    // later versions only. A test can therefore fill both sets and let the version choose.
    dynamic_array<OldBundlePair> legacy{ kMemTempAlloc };
    PPtr<Object> legacyMain;
    dynamic_array<PPtr<Object>> preloadTable{ kMemTempAlloc };
    dynamic_array<AssetBundleContainerEntry> container{ kMemTempAlloc };
    AssetInfo mainAsset;
    uint32_t compatibility = 7;
    core::string bundleName{ "old" };
    dynamic_array<core::string> dependencies{ kMemTempAlloc };
    bool scenes = false;
};

void RegisterBundleTestClasses() { RegisterObjectClass<StoredOldBundle>("StoredOldBundle", StoredOldBundle::kClassID); }
ORVEX_TEST_CLASS_REGISTRATION(RegisterBundleTestClasses);

// Remembers every reference it is shown and maps each to itself + 1.
class BundleRemapCounter : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        seen.push_back(instanceID);
        // The IDs in the remap test are all even, so an odd ID afterwards, such as 21 for 20, can
        // only be a stored result of this functor.
        return instanceID + 1;
    }
    std::vector<int32_t> seen;
};
} // namespace assetbundle_test

ORVEX_DEFINE_OBJECT_CLASS(assetbundle_test::StoredOldBundle)

using namespace assetbundle_test;

TEST(AssetBundleObject, ANewBundleHasItsDefaults)
{
    BundleTestScope scope;
    AssetBundle* bundle = Object::Produce<AssetBundle>();
    EXPECT_EQ(1u, bundle->m_RuntimeCompatibility);
    EXPECT_EQ(uint32_t(kHideAndDontSave), bundle->GetHideFlags());
    EXPECT_TRUE(bundle->QueryClassTrait()) << "the unused-asset scan passes bundles by";
    // UnloadAssetBundle takes a null archive to mean that the bundle was already unloaded, so a
    // new bundle has to start out this way.
    EXPECT_EQ(nullptr, bundle->m_ArchiveStorage);
    EXPECT_FALSE(bundle->m_IsStreamedSceneAssetBundle);
    AssetBundleManifest* manifest = Object::Produce<AssetBundleManifest>();
    EXPECT_EQ(uint32_t(kHideAndDontSave), manifest->GetHideFlags());
    EXPECT_EQ(142, AssetBundle::GetTypeStatic()->persistentTypeID);
    EXPECT_EQ(290, AssetBundleManifest::GetTypeStatic()->persistentTypeID);
    Object::DestroyAndFree(bundle);
    Object::DestroyAndFree(manifest);
}

TEST(AssetBundleObject, ContainerKeysAreInByteOrderWithEqualKeysInInsertionOrder)
{
    BundleTestScope scope;
    AssetBundle* bundle = Object::Produce<AssetBundle>();
    // The container size is read before the entry goes in, so each asset ID is the insertion
    // index: b 0, ab 1, B 2, abc 3, ab 4, a 5.
    for (const char* key : { "b", "ab", "B", "abc", "ab", "a" })
        bundle->AddContainerEntry(core::string(key), MakeAssetInfo(0, 0, static_cast<int32_t>(bundle->GetContainer().size())));
    // Comparing bytes puts "B" (0x42) ahead of "a" (0x61), and a key that is a prefix of another
    // comes first, as "ab" before "abc".
    EXPECT_EQ((std::vector<std::string>{ "B", "a", "ab", "ab", "abc", "b" }), ContainerKeys(*bundle));
    // The two "ab" entries keep the order they came in: assets 1 then 4.
    EXPECT_EQ(1, bundle->GetContainer()[2].second.asset.GetInstanceID());
    EXPECT_EQ(4, bundle->GetContainer()[3].second.asset.GetInstanceID());
    Object::DestroyAndFree(bundle);
}

TEST(AssetBundleObject, NameLookupsUseTheLastPathComponentAndKeepDuplicates)
{
    BundleTestScope scope;
    AssetBundle* bundle = Object::Produce<AssetBundle>();
    for (const char* key : { "assets/a/b.prefab", "assets/c/b.prefab", "assets/x.y/z", "top.tar.gz", "plain" })
        bundle->AddContainerEntry(core::string(key), MakeAssetInfo(0, 0, 2));
    // The keys were added one by one, so the lookups are built here, before anything is counted in
    // them.
    bundle->RebuildLookups();
    struct Case
    {
        const char* name;
        size_t shortCount;
        size_t fileCount;
    };
    // The short name drops only the last extension, so "top.tar.gz" is found as "top.tar". The dot
    // in the folder "x.y" does not count: "z" has no extension and appears under the same name in
    // both lookups. Folder names are not indexed, so "x" finds nothing.
    const Case cases[] = {
        { "b", 2, 0 }, { "b.prefab", 0, 2 }, { "z", 1, 1 }, { "top.tar", 1, 0 }, { "top.tar.gz", 0, 1 }, { "plain", 1, 1 }, { "x", 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shortCount, bundle->GetShortNameLookup().count(c.name));
        EXPECT_EQ(c.fileCount, bundle->GetFileNameLookup().count(c.name));
    }
    Object::DestroyAndFree(bundle);
}

TEST(AssetBundleObject, APreloadRangeIsTheFirstEntrysSliceOfTheTable)
{
    BundleTestScope scope;
    AssetBundle* bundle = Object::Produce<AssetBundle>();
    for (int32_t id : { 10, 12, 14, 16, 18 })
        bundle->m_PreloadTable.push_back(PPtr<Object>(id));
    // Table positions 1 and 2 hold 12 and 14. Had the later entry for asset 100 won, the slice
    // would have been 16 and 18.
    bundle->AddContainerEntry(core::string("a"), MakeAssetInfo(1, 2, 100));
    bundle->AddContainerEntry(core::string("b"), MakeAssetInfo(3, 2, 100)); // same asset, later key
    bundle->AddContainerEntry(core::string("c"), MakeAssetInfo(4, 0, 102));
    bundle->AddContainerEntry(core::string("d"), MakeAssetInfo(3, 9, 104));  // reaches past the table
    bundle->AddContainerEntry(core::string("e"), MakeAssetInfo(-5, 7, 106)); // starts before it
    bundle->RebuildLookups();
    struct Case
    {
        const char* name;
        int32_t asset;
        bool found;
        std::vector<int32_t> out;
    };
    // Ranges are cut at both ends of the five-entry table. Start 3 with size 9 would end at 12 and
    // is cut to positions 3 and 4, giving 16 and 18. Start -5 with size 7 ends at 2, so positions
    // 0 and 1 remain, giving 10 and 12; the end follows from the original start, not from the
    // start after cutting.
    const Case cases[] = {
        { "the first entry in key order wins", 100, true, { -7, 12, 14 } },
        { "an empty slice", 102, true, { -7 } },
        { "a slice past the end is cut", 104, true, { -7, 16, 18 } },
        { "a slice before the start is cut", 106, true, { -7, 10, 12 } },
        { "not listed", 999, false, { -7 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool found = false;
        EXPECT_EQ(c.out, AppendRange(*bundle, c.asset, &found));
        EXPECT_EQ(c.found, found);
    }

    std::vector<core::string> scenes;
    bundle->GetScenePaths(scenes);
    EXPECT_TRUE(scenes.empty()) << "an asset bundle lists no scenes";
    // Only the flag changes between the two calls. The same five container entries, repeated asset
    // included, now count as scene paths.
    bundle->m_IsStreamedSceneAssetBundle = true;
    bundle->GetScenePaths(scenes);
    EXPECT_EQ(5u, scenes.size());
    Object::DestroyAndFree(bundle);
}

TEST(AssetBundleObject, TheStreamedFormRoundTripsAndTheRemapVisitsEveryReference)
{
    BundleTestScope scope;
    AssetBundle* source = Object::Produce<AssetBundle>();
    source->SetName("bundle");
    source->m_PreloadTable.push_back(PPtr<Object>(20));
    source->m_PreloadTable.push_back(PPtr<Object>(22));
    source->AddContainerEntry(core::string("assets/one.asset"), MakeAssetInfo(0, 2, 30));
    source->AddContainerEntry(core::string("assets/two.asset"), MakeAssetInfo(1, 1, 32));
    source->m_MainAsset = MakeAssetInfo(0, 1, 34);
    // This value and the scene flag below differ from the defaults of a new bundle (1 and false),
    // so a field skipped while writing or reading would show up in the copy.
    source->m_RuntimeCompatibility = 5;
    source->m_AssetBundleName = "name";
    source->m_Dependencies.push_back(core::string("dep1"));
    source->m_Dependencies.push_back(core::string("dependency2"));
    source->m_IsStreamedSceneAssetBundle = true;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, bytes, 0));
    EXPECT_EQ(0u, bytes.size() % 4) << "the stream ends aligned after the flag";

    AssetBundle* copy = Object::Produce<AssetBundle>();
    ASSERT_TRUE(ReadObjectFromVector(*copy, bytes, 0));
    EXPECT_STREQ("bundle", copy->GetName());
    EXPECT_EQ(ContainerKeys(*source), ContainerKeys(*copy));
    EXPECT_EQ(32, copy->GetContainer()[1].second.asset.GetInstanceID());
    EXPECT_EQ(1, copy->GetContainer()[1].second.preloadIndex);
    EXPECT_EQ(34, copy->m_MainAsset.asset.GetInstanceID());
    EXPECT_EQ(5u, copy->m_RuntimeCompatibility);
    EXPECT_STREQ("name", copy->m_AssetBundleName.c_str());
    ASSERT_EQ(2u, copy->m_Dependencies.size());
    EXPECT_STREQ("dependency2", copy->m_Dependencies[1].c_str());
    EXPECT_TRUE(copy->m_IsStreamedSceneAssetBundle);
    EXPECT_EQ(1u, copy->GetFileNameLookup().count("two.asset")) << "reading rebuilds the lookups";

    // The visit-only pass has to come first. If it stored its results, the second pass would add
    // one again and the first preload entry would end at 22 instead of 21.
    for (const bool writeBack : { false, true })
    {
        SCOPED_TRACE(writeBack ? "write back" : "visit only");
        BundleRemapCounter functor;
        ReferenceRemapTransfer remap(0, writeBack);
        remap.SetGenerateIDFunctor(&functor);
        copy->TransferRemapPPtr(remap);
        EXPECT_EQ(5u, functor.seen.size()) << "two preload entries, two container assets, the main asset";
    }
    EXPECT_EQ(21, copy->m_PreloadTable[0].GetInstanceID()) << "only the write-back pass stored the new IDs";
    EXPECT_EQ(35, copy->m_MainAsset.asset.GetInstanceID());
    // This lookup is keyed by the asset ID of a container entry. The first entry's asset went from
    // 30 to 31, so a lookup left as it was before the remap would still hold 30.
    EXPECT_EQ(1u, copy->GetPreloadRangeLookup().count(31)) << "the lookups follow the remapped IDs";
    Object::DestroyAndFree(source);
    Object::DestroyAndFree(copy);
}

TEST(AssetBundleObject, OlderStoredVersionsAreReadByNameAndGetNoCompatibility)
{
    BundleTestScope scope;
    // Expected results for each stored version. The stamp 7 survives only from version 3. Versions
    // 2 and 3 keep their single preload entry and the stored start 3, which is not cut on reading
    // although it lies beyond that one-entry table.
    struct Case
    {
        int16_t version;
        uint32_t compatibility;
        size_t preloadSize;
        int32_t firstRange;
    };
    // A version 1 bundle keeps the preload table it had (empty) and gets {0, 0} ranges.
    const Case cases[] = { { 1, 0, 0, 0 }, { 2, 0, 1, 3 }, { 3, 7, 1, 3 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        StoredOldBundle::version = c.version;
        StoredOldBundle* old = Object::Produce<StoredOldBundle>();
        // The pairs go in with "assets/b" first, so finding "assets/a" at index 0 later proves
        // that reading version 1 data puts the keys in order.
        OldBundlePair pair;
        pair.first = "assets/b";
        pair.second = PPtr<Object>(40);
        old->legacy.push_back(pair);
        pair.first = "assets/a";
        pair.second = PPtr<Object>(42);
        old->legacy.push_back(pair);
        old->legacyMain = PPtr<Object>(42);
        old->preloadTable.push_back(PPtr<Object>(44));
        AssetBundleContainerEntry entry;
        entry.first = "assets/a";
        entry.second = MakeAssetInfo(3, 1, 42);
        old->container.push_back(entry);
        old->mainAsset = MakeAssetInfo(3, 1, 42);
        old->bundleName = "legacy";
        TypeTree tree(kMemTempAlloc);
        // The tree has to come from this object at the current version, because the reader relies
        // on it to find fields in a layout that differs from its own.
        GenerateTypeTree(*old, tree, 0);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToVector(*old, bytes, 0);

        AssetBundle* bundle = Object::Produce<AssetBundle>();
        MemoryCacheReader reader(bytes);
        EXPECT_LE(ReadObjectSafe(*bundle, tree, reader, 0, bytes.size(), 0), bytes.size());
        EXPECT_EQ(c.compatibility, bundle->m_RuntimeCompatibility);
        EXPECT_EQ(c.preloadSize, bundle->m_PreloadTable.size());
        ASSERT_FALSE(bundle->GetContainer().empty());
        EXPECT_STREQ("assets/a", bundle->GetContainer()[0].first.c_str()) << "keys in order";
        EXPECT_EQ(42, bundle->GetContainer()[0].second.asset.GetInstanceID());
        EXPECT_EQ(c.firstRange, bundle->GetContainer()[0].second.preloadIndex);
        EXPECT_EQ(42, bundle->m_MainAsset.asset.GetInstanceID());
        // Version 1 stores two pairs but no bundle name, and the later versions store one entry
        // and the name, so each branch checks what its layout really carries.
        if (c.version == 1)
            EXPECT_EQ(2u, bundle->GetContainer().size());
        else
            EXPECT_STREQ("legacy", bundle->m_AssetBundleName.c_str());
        Object::DestroyAndFree(old);
        Object::DestroyAndFree(bundle);
    }
    // The static outlives this test, so it goes back to its initial value.
    StoredOldBundle::version = 1;
}

TEST(AssetBundleObject, TheManifestRoundTripsItsNamesVariantsAndInfos)
{
    BundleTestScope scope;
    AssetBundleManifest* manifest = Object::Produce<AssetBundleManifest>();
    manifest->SetName("manifest");
    manifest->AssetBundleNames.push_back(AssetBundleNamePair{ 0, core::string("base") });
    // Nine characters need padding: 4 bytes of key, 4 of length and 9 of text rounded up to 12
    // make 20 bytes, while "base" takes 4 + 4 + 4 = 12.
    manifest->AssetBundleNames.push_back(AssetBundleNamePair{ 1, core::string("tables.hd") });
    manifest->AssetBundlesWithVariant.push_back(1);
    AssetBundleInfoPair info;
    info.first = 1;
    info.second.AssetBundleHash = Hash128(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull);
    // The bundles are linked by the keys given above: number 1, "tables.hd", depends on number 0,
    // "base".
    info.second.AssetBundleDependencies.push_back(0);
    manifest->AssetBundleInfos.push_back(info);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*manifest, bytes, 0));
    // name (4 + 8), names (4 + 2 × (4 + 4 + 4 or 12)), variants (4 + 4), infos (4 + 4 + 16 + 4 + 4).
    EXPECT_EQ(12u + 4 + 12 + 20 + 8 + 32, bytes.size());
    AssetBundleManifest* copy = Object::Produce<AssetBundleManifest>();
    ASSERT_TRUE(ReadObjectFromVector(*copy, bytes, 0));
    EXPECT_STREQ("manifest", copy->GetName());
    ASSERT_EQ(2u, copy->AssetBundleNames.size());
    EXPECT_STREQ("tables.hd", copy->AssetBundleNames[1].second.c_str());
    EXPECT_EQ(1, copy->AssetBundlesWithVariant[0]);
    ASSERT_EQ(1u, copy->AssetBundleInfos.size());
    EXPECT_EQ(info.second.AssetBundleHash, copy->AssetBundleInfos[0].second.AssetBundleHash);
    EXPECT_EQ(0, copy->AssetBundleInfos[0].second.AssetBundleDependencies[0]);
    Object::DestroyAndFree(manifest);
    Object::DestroyAndFree(copy);
}
