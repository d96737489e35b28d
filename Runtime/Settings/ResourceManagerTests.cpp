#include "Runtime/Settings/ResourceManager.h"

#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/Testing/PersistentTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace resourcemanager_tests
{
ORVEX_TEST_CLASS_REGISTRATION(RegisterResourceManagerClass);

ResourceManager* MakeManager()
{
    EnsureObjectModel();
    return Object::Produce<ResourceManager>();
}

std::vector<int32_t> IDsOf(ResourceManager::PathRange range)
{
    std::vector<int32_t> ids;
    for (const ResourcePathEntry* it = range.first; it != range.second; ++it)
        ids.push_back(it->second.GetInstanceID());
    return ids;
}

// A file of stored objects none of which can be made here: every load request is recorded
// and fails, so the preload order is the order of the requests.
class StoredObjectsPersistentManager : public RecordingPersistentManager
{
};

RuntimeTypeInfo MakeScriptRecord()
{
    RuntimeTypeInfo record;
    record.className = "MonoScript";
    record.persistentTypeID = 115;
    return record;
}
const RuntimeTypeInfo s_ScriptRecord = MakeScriptRecord();
std::set<int32_t> s_ScriptIDs;

const RuntimeTypeInfo* StoredClass(int32_t instanceID)
{
    return s_ScriptIDs.count(instanceID) != 0 ? &s_ScriptRecord : nullptr;
}

struct PreloadScope
{
    ResourceManager* manager = MakeManager();
    StoredObjectsPersistentManager persistent;
    ScopedPersistentManager scope{ &persistent };

    PreloadScope() { SetUnloadedObjectClassQuery(&StoredClass); }
    ~PreloadScope()
    {
        SetUnloadedObjectClassQuery(nullptr);
        s_ScriptIDs.clear();
        Object::DestroyAndFree(manager);
    }
    void Depends(int32_t id, std::initializer_list<int32_t> dependencies)
    {
        dynamic_array<PPtr<Object>> list(kMemTempAlloc);
        for (int32_t d : dependencies)
            list.push_back(PPtr<Object>(d));
        manager->SetDependencies(PPtr<Object>(id), list);
    }
};

TEST(ResourceManager, PathRangeFoldsCaseAndKeepsInsertionOrderUnderOneKey)
{
    ResourceManager* manager = MakeManager();
    manager->AddResource("Prefabs/Table", PPtr<Object>(10));
    manager->AddResource("prefabs/table", PPtr<Object>(11));
    manager->AddResource("Prefabs/Tab", PPtr<Object>(12));
    manager->AddResource("Prefabs/Table2", PPtr<Object>(13));
    manager->AddResource("PREFABS/TABLE", PPtr<Object>(14));
    manager->AddResource("Z", PPtr<Object>(15));

    struct Case
    {
        const char* path;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        { "prefabs/table", { 10, 11, 14 } },
        { "Prefabs/TABLE", { 10, 11, 14 } },
        { "Prefabs/Tab", { 12 } },          // a prefix of a longer key finds only itself
        { "Prefabs/Table2", { 13 } },
        { "Prefabs\\Table", {} },           // slashes are the caller's to turn
        { "", {} },
        { "z", { 15 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.expected, IDsOf(manager->GetPathRange(c.path)));
    }
    // Keys are stored lower-cased and byte-wise ascending, a shorter one first.
    std::vector<std::string> keys;
    for (const ResourcePathEntry& entry : manager->GetContainer())
        keys.push_back(entry.first.c_str());
    EXPECT_EQ((std::vector<std::string>{ "prefabs/tab", "prefabs/table", "prefabs/table", "prefabs/table", "prefabs/table2", "z" }),
              keys);
    Object::DestroyAndFree(manager);
}

TEST(ResourceManager, SerializedFormNamesEveryFieldAndReadsBackSorted)
{
    ResourceManager* manager = MakeManager();
    TypeTree tree;
    GenerateTypeTree(*manager, tree, 0);
    std::vector<std::string> layout;
    for (const TypeTreeNode& node : tree.Nodes())
        layout.push_back(std::to_string(node.m_Level) + " " + tree.GetString(node.m_TypeStrOffset) + " " +
                         tree.GetString(node.m_NameStrOffset));
    const std::vector<std::string> expected = {
        "0 ResourceManager Base",
        "1 map m_Container",
        "2 Array Array",
        "3 int size",
        "3 pair data",
        "4 string first",
        "5 Array Array",
        "6 int size",
        "6 char data",
        "4 PPtr<Object> second",
        "5 int m_FileID",
        "5 SInt64 m_PathID",
        "1 vector m_DependentAssets",
        "2 Array Array",
        "3 int size",
        "3 ResourceManager_Dependency data",
        "4 PPtr<Object> m_Object",
        "5 int m_FileID",
        "5 SInt64 m_PathID",
        "4 vector m_Dependencies",
        "5 Array Array",
        "6 int size",
        "6 PPtr<Object> data",
        "7 int m_FileID",
        "7 SInt64 m_PathID",
    };
    EXPECT_EQ(expected, layout);

    // Stored out of order (as another writer may leave them): reading sorts the paths stably
    // and the dependency list by object.
    manager->AddResource("b", PPtr<Object>(1));
    manager->AddResource("a", PPtr<Object>(2));
    manager->SetDependencies(PPtr<Object>(30), dynamic_array<PPtr<Object>>({ PPtr<Object>(31) }, kMemTempAlloc));
    manager->SetDependencies(PPtr<Object>(20), dynamic_array<PPtr<Object>>({ PPtr<Object>(21), PPtr<Object>(22) }, kMemTempAlloc));
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*manager, data, 0));

    ResourceManager* copy = MakeManager();
    copy->AddResource("left over", PPtr<Object>(99)); // a read starts from an empty map
    ReadObjectFromVector(*copy, data, 0);
    std::vector<std::string> keys;
    for (const ResourcePathEntry& entry : copy->GetContainer())
        keys.push_back(std::string(entry.first.c_str()) + "=" + std::to_string(entry.second.GetInstanceID()));
    EXPECT_EQ((std::vector<std::string>{ "a=2", "b=1" }), keys);
    ASSERT_EQ(2u, copy->GetDependentAssets().size());
    EXPECT_EQ(20, copy->GetDependentAssets()[0].m_Object.GetInstanceID());
    ASSERT_NE(nullptr, copy->FindDependencies(20));
    EXPECT_EQ(2u, copy->FindDependencies(20)->m_Dependencies.size());
    EXPECT_EQ(31, copy->FindDependencies(30)->m_Dependencies[0].GetInstanceID());
    EXPECT_EQ(nullptr, copy->FindDependencies(21));
    Object::DestroyAndFree(copy);
    Object::DestroyAndFree(manager);
}

TEST(ResourceManager, PreloadLoadsScriptsOfTheClosureFirstAndVisitsACycleOncePerPass)
{
    // 1 -> (2, 5); 2 -> (4, 1): a cycle back to 1; 4 and 5 are scripts; 3 is not reached.
    PreloadScope scope;
    scope.Depends(1, { 2, 5 });
    scope.Depends(2, { 4, 1 });
    scope.Depends(3, { 4 });
    s_ScriptIDs = { 4, 5 };
    scope.manager->PreloadDependencies(1);
    // Pass 1 loads only the scripts, pass 2 everything (a dependency met again is
    // dereferenced again, but its own list is not walked twice); every load fails here and
    // the walk goes on through the failed object's dependencies.
    EXPECT_EQ((std::vector<int32_t>{ 4, 5, 2, 4, 1, 5 }), scope.persistent.loadRequests);

    // An object without dependencies loads nothing.
    scope.persistent.loadRequests.clear();
    scope.manager->PreloadDependencies(4);
    scope.manager->PreloadDependencies(0);
    EXPECT_TRUE(scope.persistent.loadRequests.empty());
}

TEST(ResourceManager, PreloadWalksALongChainWithoutRecursing)
{
    // A chain deep enough to overflow the stack of a recursive walk.
    PreloadScope scope;
    const int32_t kLength = 200000;
    for (int32_t id = 1; id < kLength; ++id)
        scope.Depends(id, { id + 1 });
    scope.manager->PreloadDependencies(1);
    ASSERT_EQ(static_cast<size_t>(kLength - 1), scope.persistent.loadRequests.size());
    EXPECT_EQ(2, scope.persistent.loadRequests.front());
    EXPECT_EQ(kLength, scope.persistent.loadRequests.back());
}
TEST(ResourceManager, StoredClassesComeFromTheLoaderWithoutLoadingAndPreloadReadsTheFile)
{
    PersistentTestScope scope;
    ScopedTempFolder folder;
    StoredProbe* first = MakeStoredProbe(5);
    StoredProbe* second = MakeStoredProbe(6);
    ObjectFileWriter writer;
    writer.AddObject(*first, 1);
    writer.AddObject(*second, 2);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    Object::DestroyAndFree(first);
    Object::DestroyAndFree(second);
    const std::string path = folder.Write("resources.assets", bytes);
    const int32_t firstID = scope.Manager().GetInstanceIDFromPathAndLocalID(path.c_str(), 1);
    const int32_t secondID = scope.Manager().GetInstanceIDFromPathAndLocalID(path.c_str(), 2);

    // The class recorded in the file, asked of the installed loader: nothing is loaded.
    EXPECT_EQ(StoredProbe::GetTypeStatic(), GetClassOfUnloadedObject(firstID));
    EXPECT_EQ(nullptr, Object::IDToPointer(firstID));
    EXPECT_EQ(nullptr, GetClassOfUnloadedObject(0));

    // Neither is a script: the first pass leaves them, the second loads both from the file.
    ResourceManager* manager = MakeManager();
    const int32_t owner = manager->GetInstanceID();
    manager->SetDependencies(PPtr<Object>(owner),
                             dynamic_array<PPtr<Object>>({ PPtr<Object>(firstID), PPtr<Object>(secondID) }, kMemTempAlloc));
    manager->PreloadDependencies(owner);
    const StoredProbe* loaded = dynamic_pptr_cast<StoredProbe>(Object::IDToPointer(firstID));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(5, loaded->m_Value);
    ASSERT_NE(nullptr, Object::IDToPointer(secondID));
    for (int32_t id : { firstID, secondID })
        Object::DestroyAndFree(Object::IDToPointer(id));
    Object::DestroyAndFree(manager);
}
} // namespace resourcemanager_tests
