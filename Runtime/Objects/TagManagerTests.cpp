/*
 * Exercises the tag manager from three sides: the built-in names, the rules ApplyStoredData
 * follows when stored names meet them, and reads through the serialization back ends. The fixture
 * gives its tests a fresh manager, so the tables start from the defaults. Tests of the rules fill
 * a TagManagerStoredData by hand and need no transfers; those that read or write bytes call
 * InstallTagManagerTransfers first. One test looks at the type registry instead and brings the
 * object model up itself.
 */
#include "Runtime/Objects/TagManager.h"

#include "Runtime/Objects/TagManagerTransfer.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tagmanager_tests
{
class TagManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModel();
        m_Tags = Object::Produce<TagManager>();
    }
    void TearDown() override { Object::DestroyAndFree(m_Tags); }
    TagManager* m_Tags = nullptr;
};

// Entries share the name "L", so a test built on them can only tell layers apart by ID and
// position.
std::vector<SortingLayerEntry> Layers(std::initializer_list<uint32_t> ids)
{
    std::vector<SortingLayerEntry> layers;
    for (uint32_t id : ids)
        layers.emplace_back("L", id);
    return layers;
}
} // namespace tagmanager_tests

using namespace tagmanager_tests;

TEST_F(TagManagerTest, DefaultsNameTheBuiltInTagsAndLayers)
{
    struct Case
    {
        uint32_t tag;
        const char* name;
    };
    const Case tags[] = { { 0, "Untagged" }, { 1, "Respawn" }, { 2, "Finish" }, { 3, "EditorOnly" },
                          { 5, "MainCamera" }, { 6, "Player" }, { 7, "GameController" } };
    for (const Case& c : tags)
    {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.name, m_Tags->TagToString(c.tag).c_str());
        EXPECT_EQ(static_cast<int32_t>(c.tag), m_Tags->StringToTag(c.name));
    }
    EXPECT_EQ(-1, m_Tags->StringToTag("Nope"));
    // Number 4 lies in a gap between built-in tags, and layer 3 likewise has no name; both give an
    // empty string without an error, unlike index 32 below, the first past the end.
    EXPECT_STREQ("", m_Tags->TagToString(4).c_str());
    EXPECT_STREQ("Ignore Raycast", m_Tags->GetLayerName(2).c_str());
    EXPECT_STREQ("", m_Tags->GetLayerName(3).c_str());
    LogCapture log;
    EXPECT_STREQ("", m_Tags->GetLayerName(32).c_str());
    EXPECT_EQ(1u, log.Count("Layer index out of bounds"));
    ASSERT_EQ(1u, m_Tags->GetSortingLayers().size());
    EXPECT_EQ(0u, m_Tags->GetSortingLayers()[0].uniqueID);
    EXPECT_TRUE(m_Tags->QueryClassTrait());
    EXPECT_TRUE(TagManager::GetTypeStatic()->isSealed);
}

TEST_F(TagManagerTest, UserTagsAreNumberedFrom20000AndNeverReplaceBuiltIns)
{
    TagManagerStoredData data;
    // "Player" is second, so it takes number 20001, but the name already belongs to built-in 6.
    // One message is expected, from the name map; the number itself was free.
    data.tags = { "Enemy", "Player" };
    LogCapture log;
    m_Tags->ApplyStoredData(data);
    EXPECT_EQ(20000, m_Tags->StringToTag("Enemy"));
    EXPECT_EQ(6, m_Tags->StringToTag("Player"));
    EXPECT_STREQ("Player", m_Tags->TagToString(20001).c_str());
    EXPECT_EQ(1u, log.Count("Default GameObject Tag: Player already registered"));
    EXPECT_EQ(kLogModeLog, log.Entries()[0].mode);
    EXPECT_EQ(m_Tags->GetInstanceID(), log.Entries()[0].instanceID);

    const TagManagerStoredData written = m_Tags->MakeStoredData(false);
    // Both user tags go back out in number order without the built-ins, so another load gives
    // "Player" 20001 again.
    EXPECT_EQ((std::vector<core::string>{ "Enemy", "Player" }), written.tags);
    EXPECT_EQ(32u, written.layers.size());
}

TEST_F(TagManagerTest, StoredLayersBelowEightKeepTheirDefaults)
{
    TagManagerStoredData data;
    data.layers.assign(32, core::string());
    // Index 2 is below 8 and gets ignored. The repeated "Ground" names both slots 8 and 9, but the
    // name leads back to 8, the first registered.
    data.layers[2] = "Renamed";
    data.layers[8] = "Ground";
    data.layers[9] = "Ground";
    LogCapture log;
    m_Tags->ApplyStoredData(data);
    EXPECT_STREQ("Ignore Raycast", m_Tags->GetLayerName(2).c_str());
    EXPECT_STREQ("Ground", m_Tags->GetLayerName(8).c_str());
    EXPECT_STREQ("Ground", m_Tags->GetLayerName(9).c_str());
    EXPECT_EQ(8, m_Tags->LayerNameToLayer("Ground"));
    EXPECT_EQ(1u, log.Count("Default GameObject BitMask: Ground already registered"));

    TagManagerStoredData old;
    old.version = 1;
    old.oldLayers.assign(32, core::string());
    old.oldLayerPresent.assign(32, false);
    old.oldLayers[10] = "Water2";
    old.oldLayerPresent[10] = true;
    // The name is there but its flag is false, which is how a field not found in version 1 data
    // looks, so layer 11 stays blank.
    old.oldLayers[11] = "Absent";
    m_Tags->ApplyStoredData(old);
    EXPECT_STREQ("Water2", m_Tags->GetLayerName(10).c_str());
    EXPECT_STREQ("", m_Tags->GetLayerName(11).c_str());
    // Layer 8 was "Ground" after the first load; blank now shows that a load starts from the
    // defaults and doesn't merge.
    EXPECT_STREQ("", m_Tags->GetLayerName(8).c_str());
}

TEST_F(TagManagerTest, SortingLayerValuesCountFromTheDefaultLayer)
{
    TagManagerStoredData data;
    data.hasSortingLayers = true;
    data.sortingLayers = Layers({ 7, 0, 9 });
    m_Tags->ApplyStoredData(data);
    struct Case
    {
        int32_t value;
        uint32_t uniqueID;
    };
    // The default is at index 1, so the index is value + 1: -1 gives 0 (ID 7) and 1 gives 2 (ID
    // 9). Values 2 and -2 land outside the list and give 0.
    const Case values[] = { { -1, 7 }, { 0, 0 }, { 1, 9 }, { 2, 0 }, { -2, 0 } };
    for (const Case& c : values)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.uniqueID, m_Tags->GetSortingLayerUniqueIDFromValue(c.value));
    }
    EXPECT_EQ(1, m_Tags->GetSortingLayerValueFromUniqueID(9));
    EXPECT_EQ(-1, m_Tags->GetSortingLayerValueFromUniqueID(7));
    EXPECT_EQ(0, m_Tags->GetSortingLayerValueFromUniqueID(8));
    EXPECT_EQ(0, m_Tags->GetSortingLayerValueFromUniqueID(0));
    EXPECT_TRUE(m_Tags->IsSortingLayerUniqueIDValid(0));
    EXPECT_TRUE(m_Tags->IsSortingLayerUniqueIDValid(9));
    EXPECT_FALSE(m_Tags->IsSortingLayerUniqueIDValid(8));

    // No entry has ID 0 here, so a default is inserted in front and the two stored layers become
    // three.
    data.sortingLayers = Layers({ 4, 5 });
    m_Tags->ApplyStoredData(data);
    ASSERT_EQ(3u, m_Tags->GetSortingLayers().size());
    EXPECT_EQ(0u, m_Tags->GetSortingLayers()[0].uniqueID);
    EXPECT_STREQ("Default", m_Tags->GetSortingLayers()[0].name.c_str());
    EXPECT_EQ(0, m_Tags->GetDefaultSortingLayerIndex());
}

TEST_F(TagManagerTest, TagManagerSitsInSlotTwo)
{
    SetGameManager(kTagManagerSlot, m_Tags);
    EXPECT_EQ(m_Tags, GetTagManagerPtr());
    EXPECT_EQ(TagManager::GetTypeStatic(), GetGameManagerType(kTagManagerSlot));
}

TEST(TypeRegistryEngine, ConcreteManagersAmongTheManagerClasses)
{
    EnsureObjectModel();
    dynamic_array<const RuntimeTypeInfo*> concrete(kMemTempAlloc);
    // With true as the last argument the result is expected to leave out the base classes in
    // between, which the checks below confirm one by one.
    GetTypeRegistry().FindAllDerivedClasses(GameManager::GetTypeStatic(), concrete, true);
    auto has = [&](const RuntimeTypeInfo* t) { return std::find(concrete.begin(), concrete.end(), t) != concrete.end(); };
    EXPECT_TRUE(has(TagManager::GetTypeStatic()));
    EXPECT_FALSE(has(GameManager::GetTypeStatic()));
    EXPECT_FALSE(has(LevelGameManager::GetTypeStatic()));
    EXPECT_FALSE(has(GlobalGameManager::GetTypeStatic()));
    EXPECT_EQ(GetTypeRegistry().FindTypeByName("GameObject"), GetTypeRegistry().FindTypeByName("gameobject", true));
    EXPECT_EQ(nullptr, GetTypeRegistry().FindTypeByName("gameobject", false));
}

// The project's tags, layers and sorting layers as the global managers' file keeps them:
// written by the engine's writer and read back by the streamed and the name-checked readers.
TEST_F(TagManagerTest, StoredTagsLayersAndSortingLayersComeBackThroughTheReaders)
{
    InstallTagManagerTransfers();
    TagManagerStoredData data;
    data.tags = { "Dealer", "Chip" };
    data.layers.assign(kLayerCount, core::string());
    data.layers[8] = "Table";
    data.hasSortingLayers = true;
    data.sortingLayers = { SortingLayerEntry("Felt", 7), SortingLayerEntry("Default", 0), SortingLayerEntry("Cards", 9) };
    m_Tags->ApplyStoredData(data);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*m_Tags, bytes, 0));

    // The name-checked reader matches fields against a type tree while the streamed one gets only
    // the bytes, so both have to reach the same tables from one written form.
    for (const bool nameChecked : { false, true })
    {
        SCOPED_TRACE(nameChecked);
        TagManager* loaded = Object::Produce<TagManager>();
        if (nameChecked)
        {
            // The tree is generated from the manager that wrote the bytes, so it describes their
            // layout.
            TypeTree tree;
            GenerateTypeTree(*m_Tags, tree, 0);
            MemoryCacheReader reader(bytes);
            ReadObjectSafe(*loaded, tree, reader, 0, bytes.size(), 0);
        }
        else
            ReadObjectFromVector(*loaded, bytes, 0);
        EXPECT_EQ(20001, loaded->StringToTag("Chip"));
        EXPECT_EQ(core::string("Dealer"), loaded->TagToString(20000));
        EXPECT_EQ(kPlayerTag, loaded->StringToTag("Player"));
        EXPECT_EQ(core::string("Table"), loaded->GetLayerName(8));
        EXPECT_EQ(8, loaded->LayerNameToLayer("Table"));
        EXPECT_EQ(core::string("UI"), loaded->GetLayerName(5));
        // The stored order is Felt, Default, Cards, so the default sits at index 1: value 1 is
        // index 2, ID 9, and ID 7 at index 0 is value -1.
        EXPECT_EQ(1, loaded->GetDefaultSortingLayerIndex());
        EXPECT_EQ(9u, loaded->GetSortingLayerUniqueIDFromValue(1));
        EXPECT_EQ(-1, loaded->GetSortingLayerValueFromUniqueID(7));
        Object::DestroyAndFree(loaded);
    }
}

namespace tagmanager_tests
{
// Version 1 kept each layer name in a field of its own.
struct VersionOneTags
{
    dynamic_array<core::string> tags{ kMemTempAlloc };
    core::string layers[kLayerCount];

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Stamping version 1 sends the reading side down its branch for separate layer fields.
        transfer.SetVersion(1);
        transfer.Transfer(tags, "tags");
        char name[32];
        for (int32_t layer = 0; layer < kLayerCount; ++layer)
        {
            // These names have to match the ones the reader builds, since the fields are looked up
            // by name: layer 7 is "Builtin Layer 7", layer 8 "User Layer 8".
            std::snprintf(name, sizeof(name), layer < 8 ? "Builtin Layer %d" : "User Layer %d", layer);
            transfer.Transfer(layers[layer], name);
        }
    }
};
} // namespace tagmanager_tests

TEST_F(TagManagerTest, VersionOneLayerFieldsNameTheUserLayers)
{
    InstallTagManagerTransfers();
    VersionOneTags stored;
    stored.tags.push_back(core::string("Dealer"));
    stored.layers[2] = "Not Ignore Raycast";
    stored.layers[9] = "Chips";
    Object* object = transfertest::ReadStoredObject("TagManager", stored);
    ASSERT_NE(nullptr, object);
    TagManager& loaded = static_cast<TagManager&>(*object);
    EXPECT_EQ(20000, loaded.StringToTag("Dealer"));
    EXPECT_EQ(core::string("Chips"), loaded.GetLayerName(9));
    EXPECT_EQ(9, loaded.LayerNameToLayer("Chips"));
    EXPECT_EQ(core::string("Ignore Raycast"), loaded.GetLayerName(2));
    EXPECT_EQ(0u, loaded.GetSortingLayerUniqueIDFromValue(0)); // the default sorting layer is added
    // Value 0 gives ID 0 even for an empty list, so the count is what proves the default exists;
    // the stored form here has no sorting layer field.
    EXPECT_EQ(1u, loaded.GetSortingLayers().size());
    Object::DestroyAndFree(object);
}
