#include "Runtime/AssetBundles/AssetBundleLoad.h"

#include "Runtime/AssetBundles/AssetBundleUnload.h"
#include "Runtime/AssetBundles/Testing/BundleTestSupport.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"

#include <gtest/gtest.h>

using namespace bundletest;

namespace assetbundleload_test
{
// The probe named by the container path, loaded through the bundle's file-name lookup.
StoredProbe* ProbeByFileName(const AssetBundle& bundle, const char* fileName)
{
    const auto found = bundle.GetFileNameLookup().find(fileName);
    if (found == bundle.GetFileNameLookup().end())
        return nullptr;
    return dynamic_pptr_cast<StoredProbe>(static_cast<Object*>(found->second.asset));
}

// Feeds the bytes in blocks of the given size and finishes; false when any step refused.
bool StreamBundle(AssetBundleLoadFromStreamAsyncOperation& operation, const BundleBytes& bytes, size_t blockSize)
{
    for (size_t at = 0; at < bytes.size(); at += blockSize)
        if (!operation.FeedData(bytes.data() + at, std::min(blockSize, bytes.size() - at)))
            return false;
    return operation.FinishData();
}

void ReleaseBothReferences(AssetBundleLoadFromAsyncOperation* operation)
{
    operation->Release();
    operation->Release();
}
} // namespace assetbundleload_test

using namespace assetbundleload_test;

TEST(AssetBundleLoad, AFileBundleLoadsItsObjectsByNameWithTheirReferencesAndUnloads)
{
    BundleTestScope scope;
    const std::string path = scope.WriteBundle("probes.bundle", "CAB-1234");
    AssetBundle* bundle = LoadAssetBundleFromFile(path.c_str());
    ASSERT_NE(nullptr, bundle);
    const int32_t bundleID = bundle->GetInstanceID();
    EXPECT_GT(bundleID, 0) << "the bundle is the stored object, not a blank one";
    EXPECT_STREQ("probes", bundle->m_AssetBundleName.c_str());
    EXPECT_EQ(static_cast<FileSystemHandler*>(&GetAssetBundleFileSystem()), GetFileSystem().FindHandler("archive:/CAB-1234/CAB-1234"));
    EXPECT_TRUE(scope.Manager().HasLoadedStream("archive:/CAB-1234/CAB-1234"));
    EXPECT_EQ(bundle, GetAssetBundleManager().FindBundleByName("probes"));

    StoredProbe* first = ProbeByFileName(*bundle, "probe0.asset");
    StoredProbe* second = ProbeByFileName(*bundle, "probe1.asset");
    StoredProbe* third = ProbeByFileName(*bundle, "probe2.asset");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(100, first->m_Value);
    EXPECT_EQ(102, third->m_Value);
    EXPECT_EQ(second, static_cast<Object*>(first->m_Strong));
    EXPECT_EQ(first, static_cast<Object*>(third->m_Strong)) << "the last probe references the first";
    EXPECT_EQ(StoredProbe::GetTypeStatic(), bundle->GetStoredTypeLookup().at(first->GetInstanceID()));

    const int32_t firstID = first->GetInstanceID();
    UnloadAssetBundle(bundle, true);
    EXPECT_EQ(nullptr, Object::IDToPointer(bundleID));
    EXPECT_EQ(nullptr, Object::IDToPointer(firstID)) << "unloading with its objects destroys them";
    EXPECT_FALSE(scope.Manager().HasLoadedStream("archive:/CAB-1234/CAB-1234"));
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindBundleByName("probes"));
    EXPECT_FALSE(GetAssetBundleFileSystem().IsRegistered());
}

TEST(AssetBundleLoad, TheFirstNodeNameGivesTheMountRoot)
{
    struct Case
    {
        const char* firstNode;
        const char* filePath;
    };
    const Case cases[] = {
        { "CAB-1234", "archive:/CAB-1234/CAB-1234" },
        { "CustomAssetBundle-9", "archive:/CustomAssetBundle-9/CustomAssetBundle-9" },
        { "BuildPlayer-Level1.sharedAssets", "archive:/BuildPlayer-Level1/BuildPlayer-Level1.sharedAssets" },
        { "plainfile", "archive:/plainfile" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.firstNode);
        BundleTestScope scope;
        AssetBundle* bundle = LoadAssetBundleFromFile(scope.WriteBundle("b", c.firstNode).c_str());
        ASSERT_NE(nullptr, bundle);
        EXPECT_TRUE(scope.Manager().HasLoadedStream(c.filePath));
        EXPECT_EQ(100, ProbeByFileName(*bundle, "probe0.asset")->m_Value);
        UnloadAssetBundle(bundle, true);
    }
}

TEST(AssetBundleLoad, ASerializedFileNodeWithFurtherFlagBitsIsOpenedAndClosed)
{
    BundleTestScope scope;
    const std::string path = scope.Path("flagged");
    ASSERT_TRUE(WriteBundleArchive(path, { BundleNode{ "CAB-flags", WriteProbeBundleFile(BundleContent()), kNodeSerializedFile | 0x100u } }));
    struct Case
    {
        const char* what;
        bool streamed;
    };
    for (const Case& c : { Case{ "from the file", false }, Case{ "from a stream", true } })
    {
        SCOPED_TRACE(c.what);
        AssetBundle* bundle = nullptr;
        if (c.streamed)
        {
            const BundleBytes bytes = ReadFileBytes(path);
            bundle = LoadAssetBundleFromMemory(bytes.data(), bytes.size());
        }
        else
            bundle = LoadAssetBundleFromFile(path.c_str());
        ASSERT_NE(nullptr, bundle);
        EXPECT_TRUE(scope.Manager().HasLoadedStream("archive:/CAB-flags/CAB-flags"));
        EXPECT_EQ(100, ProbeByFileName(*bundle, "probe0.asset")->m_Value);
        UnloadAssetBundle(bundle, true);
        EXPECT_FALSE(scope.Manager().HasLoadedStream("archive:/CAB-flags/CAB-flags")) << "the unload closes what the load opened";
    }
}

TEST(AssetBundleLoad, BytesInMemoryAndAStreamFedBlockByBlockLoadTheSameBundle)
{
    struct Case
    {
        const char* name;
        uint32_t compression;
        size_t blockSize;
        bool background;
    };
    const Case cases[] = {
        { "LZ4 in one piece", kCompressionLz4, 1u << 30, false },
        { "LZ4, 7-byte blocks", kCompressionLz4, 7, false },
        { "stored, 1000-byte blocks on the converter's thread", kCompressionNone, 1000, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BundleTestScope scope;
        const BundleBytes bytes = ReadFileBytes(scope.WriteBundle("b", "CAB-stream", BundleContent(), c.compression));
        AssetBundleLoadFromStreamAsyncOperation* operation = new AssetBundleLoadFromStreamAsyncOperation("http://host/b");
        operation->m_ConvertInBackground = c.background;
        ASSERT_TRUE(StreamBundle(*operation, bytes, c.blockSize)) << operation->GetErrorMessage().c_str();
        EXPECT_FALSE(operation->IsDone()) << "done only once the main-thread step ran";
        GetPreloadManager().AddToQueue(operation);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(operation->IsDone());
        EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
        AssetBundle* bundle = operation->GetAssetBundle();
        ASSERT_NE(nullptr, bundle);
        EXPECT_FALSE(bundle->m_ArchiveInCache);
        EXPECT_TRUE(bundle->m_ArchivePath.view().starts_with("mem:/CAB-stream")) << bundle->m_ArchivePath.c_str();
        EXPECT_EQ(101, ProbeByFileName(*bundle, "probe1.asset")->m_Value);
        ReleaseBothReferences(operation);
        const core::string folder = bundle->m_ArchivePath;
        UnloadAssetBundle(bundle, true);
        EXPECT_FALSE(IsDirectoryCreated(folder)) << "the memory folder goes with the bundle";
    }

    BundleTestScope scope;
    const BundleBytes bytes = ReadFileBytes(scope.WriteBundle("m", "CAB-mem"));
    AssetBundle* bundle = LoadAssetBundleFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(nullptr, bundle);
    StoredProbe* probe = ProbeByFileName(*bundle, "probe2.asset");
    EXPECT_EQ(102, probe->m_Value);
    UnloadAssetBundle(bundle, false);
    // Unloaded without its objects, the bundle leaves the probe it loaded alive: a later test's
    // file would otherwise find the probe under the instance identifier it is given.
    Object::DestroyAndFree(probe);
}

TEST(AssetBundleLoad, LoadingTheSameFilesTwiceRecordsCodeSevenWithTheSecondName)
{
    BundleTestScope scope;
    const std::string path = scope.WriteBundle("b", "CAB-1234");
    AssetBundle* first = LoadAssetBundleFromFile(path.c_str());
    ASSERT_NE(nullptr, first);
    AssetBundleLoadFromAsyncOperation* second = new AssetBundleLoadFromAsyncOperation("second.bundle");
    ASSERT_TRUE(second->OpenArchive(path.c_str()));
    LogCapture log;
    second->IntegrateMainThread();
    EXPECT_EQ(kAssetBundleLoadAlreadyLoaded, second->GetResult());
    const char* expected = "The AssetBundle 'second.bundle' can't be loaded because another AssetBundle with the same files is already loaded.";
    EXPECT_STREQ(expected, second->GetErrorMessage().c_str());
    EXPECT_TRUE(log.Contains(expected));
    EXPECT_TRUE(second->IsDone());
    EXPECT_EQ(first, GetAssetBundleManager().FindBundleByName("probes"));
    ReleaseBothReferences(second);
    UnloadAssetBundle(first, true);
}

TEST(AssetBundleLoad, TheExpectedCrcIsCheckedOverTheUncompressedData)
{
    BundleTestScope scope;
    const std::string path = scope.WriteBundle("b", "CAB-crc");
    const uint32_t crc = CrcOfUncompressedData(path);
    const BundleBytes bytes = ReadFileBytes(path);
    struct Case
    {
        const char* name;
        uint32_t expected;
        bool loads;
    };
    const Case cases[] = {
        { "no CRC: no check", 0, true },
        { "the right CRC", crc, true },
        { "a wrong CRC", crc ^ 1u, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AssetBundleLoadFromStreamAsyncOperation* operation = new AssetBundleLoadFromStreamAsyncOperation("crc.bundle");
        operation->m_ExpectedCRC = c.expected;
        EXPECT_EQ(c.loads, StreamBundle(*operation, bytes, 512));
        if (c.loads)
        {
            EXPECT_TRUE(operation->IntegrateBundle());
            UnloadAssetBundle(operation->GetAssetBundle(), true);
        }
        else
        {
            EXPECT_EQ(kAssetBundleLoadInvalidCRC, operation->GetResult());
            const std::string message = operation->GetErrorMessage().c_str();
            char hex[16];
            std::snprintf(hex, sizeof(hex), "%x", c.expected);
            EXPECT_EQ(0u, message.find(std::string("CRC Mismatch. Provided ") + hex + ", calculated ")) << message;
            EXPECT_NE(std::string::npos, message.find("Will not load AssetBundle 'crc.bundle'"));
            EXPECT_TRUE(operation->IsDone()) << "a failed load is done at once";
        }
        ReleaseBothReferences(operation);
    }
    // A file bundle with a wrong CRC is refused the same way.
    LogCapture log;
    EXPECT_EQ(nullptr, LoadAssetBundleFromFile(path.c_str(), crc + 1));
    EXPECT_TRUE(log.Contains("CRC Mismatch."));
}

TEST(AssetBundleLoad, TheFirstFailureIsKeptAndLaterFeedsAreRefused)
{
    BundleTestScope scope;
    const BundleBytes bytes = ReadFileBytes(scope.WriteBundle("b", "CAB-fail"));
    AssetBundleLoadFromStreamAsyncOperation* operation = new AssetBundleLoadFromStreamAsyncOperation("fail.bundle");
    ASSERT_TRUE(operation->FeedData(bytes.data(), 100));
    operation->SetResult(kAssetBundleLoadCancelled);
    operation->SetResult(kAssetBundleLoadInvalidCRC, "later");
    EXPECT_EQ(kAssetBundleLoadCancelled, operation->GetResult());
    EXPECT_STREQ("Cancelled loading AssetBundle 'fail.bundle'.", operation->GetErrorMessage().c_str());
    const uint64_t archiveSize = operation->GetExpectedArchiveSize();
    EXPECT_FALSE(operation->FeedData(bytes.data() + 100, bytes.size() - 100));
    EXPECT_EQ(archiveSize, operation->GetExpectedArchiveSize()) << "the converter was not fed";
    EXPECT_FALSE(operation->FinishData());
    LogCapture log;
    operation->IntegrateMainThread();
    EXPECT_TRUE(log.Entries().empty()) << "a cancelled load logs nothing";
    EXPECT_EQ(0, operation->GetAssetBundleInstanceID());
    ReleaseBothReferences(operation);
}

TEST(AssetBundleLoad, ArchivesThatAreNoUsableBundleAreRefusedWithTheirCode)
{
    BundleTestScope scope;
    const BundleBytes file = WriteProbeBundleFile(BundleContent());
    // No node flagged as a serialized file.
    const std::string plain = scope.Path("plain");
    ASSERT_TRUE(WriteBundleArchive(plain, { BundleNode{ "CAB-plain", file, 0 } }));
    {
        AssetBundleLoadFromStreamAsyncOperation* operation = new AssetBundleLoadFromStreamAsyncOperation("plain");
        EXPECT_FALSE(StreamBundle(*operation, ReadFileBytes(plain), 1 << 20));
        EXPECT_EQ(kAssetBundleLoadNotValidBundle, operation->GetResult());
        EXPECT_STREQ("The 'plain' file is not a valid AssetBundle.", operation->GetErrorMessage().c_str());
        ReleaseBothReferences(operation);
    }
    {
        AssetBundleLoadFromAsyncOperation* operation = new AssetBundleLoadFromAsyncOperation("plain");
        ASSERT_TRUE(operation->OpenArchive(plain.c_str()));
        LogCapture log;
        EXPECT_FALSE(operation->IntegrateBundle());
        EXPECT_EQ(kAssetBundleLoadNoSerializedData, operation->GetResult());
        ReleaseBothReferences(operation);
    }
    // A node flagged as a serialized file that is none.
    const std::string junk = scope.Path("junk");
    ASSERT_TRUE(WriteBundleArchive(junk, { BundleNode{ "CAB-junk", BundleBytes(300, 0x5A) } }));
    {
        LogCapture log;
        EXPECT_EQ(nullptr, LoadAssetBundleFromFile(junk.c_str()));
        EXPECT_TRUE(log.Contains("The AssetBundle '" + junk + "' can't be loaded because it was not built with the right version or build target."));
        EXPECT_FALSE(scope.Manager().HasLoadedStream("archive:/CAB-junk/CAB-junk"));
        EXPECT_FALSE(GetAssetBundleFileSystem().IsRegistered()) << "the archive was unmounted";
    }
    // BundleBytes that are no archive at all.
    {
        const BundleBytes garbage(5000, 0x11);
        AssetBundleLoadFromStreamAsyncOperation* operation = new AssetBundleLoadFromStreamAsyncOperation("garbage");
        EXPECT_FALSE(StreamBundle(*operation, garbage, 1000));
        EXPECT_EQ(kAssetBundleLoadDecompressFailed, operation->GetResult());
        ReleaseBothReferences(operation);
    }
}

namespace assetbundleload_test
{
// A stored bundle of serialization version 2 (no compatibility field).
class StoredBundleVersion2 : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(StoredBundleVersion2, NamedObject)
public:
    static constexpr int32_t kClassID = 93711;
    explicit StoredBundleVersion2(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : NamedObject(label, mode) {}

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        core::string name("old");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(preloadTable, "m_PreloadTable");
        transfer.TransferSTLStyleArray(container, "m_Container", "map");
        transfer.Transfer(mainAsset, "m_MainAsset");
        transfer.Transfer(bundleName, "m_AssetBundleName");
        transfer.Transfer(dependencies, "m_Dependencies");
        transfer.Transfer(scenes, "m_IsStreamedSceneAssetBundle");
        transfer.Align();
    }
    void TransferStreamedWrite(transfer::StreamedWrite& t) override { Transfer(t); }
    void TransferTypeTree(transfer::TypeTree& t) override { Transfer(t); }

    dynamic_array<PPtr<Object>> preloadTable{ kMemTempAlloc };
    dynamic_array<AssetBundleContainerEntry> container{ kMemTempAlloc };
    AssetInfo mainAsset;
    core::string bundleName{ "old" };
    dynamic_array<core::string> dependencies{ kMemTempAlloc };
    bool scenes = false;
};

void RegisterLoadTestClasses() { RegisterObjectClass<StoredBundleVersion2>("StoredBundleVersion2", StoredBundleVersion2::kClassID); }
ORVEX_TEST_CLASS_REGISTRATION(RegisterLoadTestClasses);

BundleBytes WriteVersion2BundleFile()
{
    StoredBundleVersion2* old = Object::Produce<StoredBundleVersion2>();
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(*old, tree, 0);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    WriteObjectToVector(*old, data, 0);
    SerializedFileWriter writer(true);
    writer.AddObjectData(1, AssetBundle::kClassID, &tree, data.data(), data.size());
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    Object::DestroyAndFree(old);
    return BundleBytes(bytes.begin(), bytes.end());
}

Hash128 ChangedClassHash(const RuntimeTypeInfo*) { return Hash128(1, 2); }
Hash128 ZeroScriptHash(const Hash128&) { return Hash128(); }
} // namespace assetbundleload_test

ORVEX_DEFINE_OBJECT_CLASS(StoredBundleVersion2)

TEST(AssetBundleLoad, OldOrMismatchedBundlesFailTheCompatibilityChecksUnlessTheyAreOff)
{
    BundleTestScope scope;
    const std::string old = scope.Path("old");
    ASSERT_TRUE(WriteBundleArchive(old, { BundleNode{ "CAB-old", WriteVersion2BundleFile() } }));
    BundleContent untyped;
    untyped.typeTrees = false;
    const std::string mismatched = scope.WriteBundle("mismatched", "CAB-hash", untyped);
    struct Case
    {
        const char* name;
        const std::string* path;
        bool checks;
        const char* message; // null: loads
    };
    const Case cases[] = {
        { "version 2 with checks", &old, true,
          "The AssetBundle 'b' could not be loaded because it is not compatible with this newer version of the Orvex runtime. Rebuild the "
          "AssetBundle to fix this error." },
        { "version 2 without checks", &old, false, nullptr },
        { "changed class hash with checks", &mismatched, true,
          "The AssetBundle 'b' could not be loaded because it contains run-time classes of incompatible version. Rebuild the AssetBundle to "
          "fix this error." },
        { "changed class hash without checks", &mismatched, false, nullptr },
    };
    AssetBundleTypeHashQuery changed;
    changed.classHash = &ChangedClassHash;
    changed.scriptHash = &ZeroScriptHash;
    SetAssetBundleTypeHashQuery(changed);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AssetBundleLoadFromAsyncOperation* operation = new AssetBundleLoadFromAsyncOperation("b");
        operation->m_PerformCompatibilityChecks = c.checks;
        ASSERT_TRUE(operation->OpenArchive(c.path->c_str()));
        LogCapture log;
        operation->IntegrateMainThread();
        if (c.message != nullptr)
        {
            EXPECT_EQ(kAssetBundleLoadIncompatible, operation->GetResult());
            EXPECT_TRUE(log.Contains(c.message)) << operation->GetErrorMessage().c_str();
            EXPECT_EQ(nullptr, operation->GetAssetBundle());
            EXPECT_FALSE(GetAssetBundleFileSystem().IsRegistered());
        }
        else
        {
            AssetBundle* bundle = operation->GetAssetBundle();
            ASSERT_NE(nullptr, bundle);
            EXPECT_EQ(c.path == &old ? 0u : 1u, bundle->m_RuntimeCompatibility) << "a version 2 bundle has no stamp";
            UnloadAssetBundle(bundle, true);
        }
        ReleaseBothReferences(operation);
    }
    SetAssetBundleTypeHashQuery(AssetBundleTypeHashQuery());
}

// Writes the bundle fuzz target's seed corpus (a few small valid bundles) when asked to.
TEST(AssetBundleLoad, SeedCorpusGenerator)
{
    const char* dir = std::getenv("ORVEX_BUNDLE_CORPUS_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "ORVEX_BUNDLE_CORPUS_DIR not set";
    BundleTestScope scope;
    BundleContent two;
    two.probeCount = 2;
    BundleContent untyped = two;
    untyped.typeTrees = false;
    untyped.dependencies = { "base" };
    BundleContent scenes;
    scenes.probeCount = 1;
    scenes.scenes = true;
    scenes.scenePaths = { "Assets/Scenes/Lobby.orvex" };
    const std::string folder = std::string(dir) + "/";
    EXPECT_TRUE(WriteBundleArchive(folder + "lz4-two-probes.bundle", { BundleNode{ "CAB-lz4", WriteProbeBundleFile(two) } }));
    EXPECT_TRUE(WriteBundleArchive(folder + "stored-no-trees.bundle", { BundleNode{ "CAB-stored", WriteProbeBundleFile(untyped) } }, kCompressionNone));
    EXPECT_TRUE(WriteBundleArchive(folder + "scenes.bundle",
                                   { BundleNode{ "BuildPlayer-Lobby.sharedAssets", WriteProbeBundleFile(scenes) }, BundleNode{ "BuildPlayer-Lobby", BundleBytes(64, 0), 0 } }));
    EXPECT_TRUE(WriteBundleArchive(folder + "version2.bundle", { BundleNode{ "CAB-old", WriteVersion2BundleFile() } }));
}
