/*
 * Checks that navigation assets survive storage: baked surface data and the project's area and
 * agent type tables are written, read back and compared. Small structs with the stored type and
 * field names stand in for data of other versions or sizes, and a helper turns native bytes into
 * big-endian ones. Input goes through two kinds of reader, one that takes the bytes in order and
 * one that matches fields by the type tree, and both must give the same result. Expected values
 * are chosen to differ from the defaults where a skipped field would otherwise pass.
 */
#include "Runtime/Navigation/NavMeshData.h"

#include "Runtime/Navigation/NavMeshProjectSettings.h"
#include "Runtime/Navigation/NavMeshTypes.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/Testing/NavMeshDataFixture.h"
#include "Runtime/Navigation/Testing/NavMeshTileWriter.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

ORVEX_TEST_CLASS_REGISTRATION(RegisterNavigationClasses);

namespace navmeshassets_tests
{
// Owns one produced object for a scope and starts it from its defaults, so that what a read leaves
// alone has a known value.
template<class T>
struct Made
{
    T* object;
    Made()
    {
        // The object model has to be up before anything is produced.
        EnsureObjectModel();
        object = Object::Produce<T>();
        object->ResetToDefaults();
    }
    ~Made() { Object::DestroyAndFree(object); }
    T* operator->() const { return object; }
};

// The object readers take this array type, while the test helpers return standard vectors.
dynamic_array<uint8_t> Bytes(const std::vector<uint8_t>& v)
{
    dynamic_array<uint8_t> d(kMemTempAlloc);
    d.assign(v.begin(), v.end());
    return d;
}

// The object's stored form as a big-endian writer makes it (raw bytes stay as they are), and
// its tree.
std::vector<uint8_t> WriteSwapped(Object& object, TypeTree& tree)
{
    // Bytes and tree are made from the same object with the same flags. They must agree, because
    // the swap walks the tree to learn where each value starts and how wide it is.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(WriteObjectToVector(object, bytes, 0));
    GenerateTypeTree(object, tree, 0);
    std::vector<uint8_t> swapped(bytes.begin(), bytes.end());
    // Position of the walk in the byte stream, counted from the object's first byte.
    size_t at = 0;
    EXPECT_TRUE(transfertest::SwapStreamedBytes(tree.Root(), swapped, at));
    return swapped;
}

using navtest::ReadStoredSafe;

// The hash serves as a name tag: tests recognise a tile by its first word after tiles have moved
// or been read back.
NavMeshTileData Tile(const std::vector<uint8_t>& blob, uint64_t hash)
{
    NavMeshTileData tile;
    tile.m_MeshData.assign(blob.begin(), blob.end());
    tile.m_Hash.u64[0] = hash;
    return tile;
}

// The same arguments must give the same bytes on each call, as the round trip builds the tile a
// second time to compare with.
std::vector<uint8_t> GridBlob()
{
    const std::vector<unsigned char> blob = navtest::WriteTile(navtest::MakeGridTile(0, 0, 10.0f, 2, 0.0f, false));
    return std::vector<uint8_t>(blob.begin(), blob.end());
}

// Version 1 data: the build settings with the older agent record after the agent type.
struct StoredNavMeshParams
{
    float walkableHeight, walkableRadius, walkableClimb, cellSize;
    // The type string and the field names are part of the stored form. The tree-driven reader
    // matches by them, so a change here would make a field go unread.
    static const char* GetTypeString() { return "NavMeshParams"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(walkableHeight, "walkableHeight");
        t.Transfer(walkableRadius, "walkableRadius");
        t.Transfer(walkableClimb, "walkableClimb");
        t.Transfer(cellSize, "cellSize");
    }
};
struct StoredNavMeshDataV1
{
    // These two steer what is written: the version goes out as the type's version, and without the
    // flag the older record is missing from the tree altogether. Neither is stored as a field.
    int version = 1;
    bool withParams = true;
    NavMeshBuildSettings settings;
    // Unlike the four matching build settings the test sets, so the result shows which source won.
    StoredNavMeshParams params{ 1.8f, 0.3f, 0.5f, 0.2f };
    int32_t agentTypeID = 7;
    static const char* GetTypeString() { return "NavMeshData"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(int16_t(version));
        core::string name("old");
        t.Transfer(name, "m_Name");
        t.Transfer(settings, "m_NavMeshBuildSettings");
        t.Transfer(agentTypeID, "m_AgentTypeID");
        if (withParams)
            t.Transfer(params, "m_NavMeshParams");
    }
};

// The settings object's stored form with a free number of areas, which lets a test write more or
// fewer than the 32 the object holds.
struct StoredProjectSettings
{
    dynamic_array<NavMeshAreaData> areas;
    int32_t lastAgentTypeID = 3;
    dynamic_array<NavMeshBuildSettings> settings;
    dynamic_array<core::string> names;
    static const char* GetTypeString() { return "NavMeshProjectSettings"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(2);
        t.Transfer(areas, "areas");
        t.Transfer(lastAgentTypeID, "m_LastAgentTypeID");
        t.Transfer(settings, "m_Settings");
        t.Transfer(names, "m_SettingNames");
    }
};

// Area i costs 10 + i, so a cost names the stored entry it came from: 12 is area 2 and 41 is area
// 31.
StoredProjectSettings StoredWithAreas(int count, const char* firstName = "Ground")
{
    StoredProjectSettings s;
    for (int i = 0; i < count; ++i)
    {
        NavMeshAreaData area;
        area.name = i == 0 ? firstName : "Area";
        area.cost = float(10 + i);
        s.areas.push_back(area);
    }
    // One agent type with default values and one name, which a test changes as it needs.
    s.settings.resize_initialized(1);
    s.names.push_back(core::string("Humanoid"));
    return s;
}

TEST(NavMeshData, UpdateTilesKeepsSurvivorsInOrderAndAppendsNewOnes)
{
    Made<NavMeshData> data;
    const std::vector<uint8_t> a{ 1, 2, 3, 4 }, b{ 5, 6, 7, 8 }, c{ 9, 10, 11, 12 }, d{ 13, 14, 15, 16 };
    data->m_NavMeshTiles.push_back(Tile(a, 1));
    data->m_NavMeshTiles.push_back(Tile(b, 2));
    data->m_NavMeshTiles.push_back(Tile(c, 3));
    dynamic_array<int32_t> removed(kMemTempAlloc), added(kMemTempAlloc);
    // Removal is by index in the old array, here the tile with hash 2.
    removed.push_back(1);
    dynamic_array<NavMeshTileData> fresh(kMemTempAlloc);
    fresh.push_back(Tile(d, 4));
    // Leftover content: the list is an output, and the 99 must be gone afterwards.
    added.push_back(99);
    data->UpdateTiles(removed, fresh, added);
    ASSERT_EQ(3u, data->m_NavMeshTiles.size());
    // Tiles 1, 2, 3 without the second, then the new one: 1, 3, 4.
    EXPECT_EQ(1u, data->m_NavMeshTiles[0].m_Hash.u64[0]);
    EXPECT_EQ(3u, data->m_NavMeshTiles[1].m_Hash.u64[0]);
    EXPECT_EQ(4u, data->m_NavMeshTiles[2].m_Hash.u64[0]);
    EXPECT_EQ(13, data->m_NavMeshTiles[2].m_MeshData[0]);
    ASSERT_EQ(1u, added.size());
    // The new tile's index in the updated array, not in the list that was passed in.
    EXPECT_EQ(2, added[0]);
    // The new tiles are taken out of the caller's list.
    EXPECT_TRUE(fresh.empty());

    // A tile that was already empty goes as well.
    data->m_NavMeshTiles[1].m_MeshData.clear();
    removed.clear();
    // Nothing is removed by index and nothing is added, yet the emptied tile goes: 3 tiles become
    // 2.
    data->UpdateTiles(removed, fresh, added);
    EXPECT_EQ(2u, data->m_NavMeshTiles.size());
    EXPECT_TRUE(added.empty());
}

TEST(NavMeshData, RoundTripsEveryFieldAndOddLengthBlobsWithoutPadding)
{
    Made<NavMeshData> data;
    data->SetName("surface");
    // Five bytes, not a multiple of four. A pad byte that only the writer or only the reader
    // counted would shift all that follows, so the later fields check this too.
    data->m_NavMeshTiles.push_back(Tile({ 1, 2, 3, 4, 5 }, 11));
    data->m_NavMeshTiles.push_back(Tile(GridBlob(), 12));
    // An empty tile is stored and read back as a tile. Reading does not drop it.
    data->m_NavMeshTiles.push_back(NavMeshTileData());
    data->m_NavMeshBuildSettings.agentRadius = 0.25f;
    HeightmapData heightmap;
    heightmap.position = Vector3f(1, 2, 3);
    heightmap.terrainData.SetInstanceID(0);
    data->m_Heightmaps.push_back(heightmap);
    HeightMeshData mesh;
    mesh.m_Vertices.push_back(Vector3f(1, 2, 3));
    mesh.m_Indices.push_back(0);
    mesh.m_Nodes.push_back(HeightMeshBVNode{ Vector3f(0, 0, 0), Vector3f(1, 1, 1), 0, 1 });
    mesh.m_Bounds = AABB(Vector3f(1, 1, 1), Vector3f(2, 2, 2));
    data->m_HeightMeshes.push_back(mesh);
    AutoOffMeshLinkData link;
    link.m_Start = Vector3f(1, 0, 0);
    link.m_End = Vector3f(2, 0, 0);
    link.m_Radius = 0.5f;
    link.m_LinkType = 3;
    link.m_Area = 2;
    link.m_LinkDirection = 1;
    data->m_OffMeshLinks.push_back(link);
    data->m_SourceBounds = AABB(Vector3f(5, 0, 5), Vector3f(5, 1, 5));
    data->m_Rotation = Quaternionf(0, 1, 0, 0);
    data->m_Position = Vector3f(4, 5, 6);
    data->m_AgentTypeID = 9;

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*data.object, bytes, 0));
    // A second object, so the values compared below can come only from the bytes.
    Made<NavMeshData> back;
    ASSERT_TRUE(ReadObjectFromVector(*back.object, bytes, 0));
    EXPECT_STREQ("surface", back->GetName());
    ASSERT_EQ(3u, back->m_NavMeshTiles.size());
    EXPECT_EQ(5u, back->m_NavMeshTiles[0].m_MeshData.size());
    EXPECT_EQ(11u, back->m_NavMeshTiles[0].m_Hash.u64[0]);
    EXPECT_EQ(GridBlob(), std::vector<uint8_t>(back->m_NavMeshTiles[1].m_MeshData.begin(), back->m_NavMeshTiles[1].m_MeshData.end()))
        << "native data never goes through the swaps";
    EXPECT_TRUE(back->m_NavMeshTiles[2].m_MeshData.empty());
    EXPECT_EQ(0.25f, back->m_NavMeshBuildSettings.agentRadius);
    ASSERT_EQ(1u, back->m_Heightmaps.size());
    EXPECT_EQ(Vector3f(1, 2, 3), back->m_Heightmaps[0].position);
    ASSERT_EQ(1u, back->m_HeightMeshes.size());
    EXPECT_EQ(1, back->m_HeightMeshes[0].m_Nodes[0].n);
    EXPECT_EQ(Vector3f(2, 2, 2), back->m_HeightMeshes[0].m_Bounds.m_Extent);
    ASSERT_EQ(1u, back->m_OffMeshLinks.size());
    EXPECT_EQ(3, back->m_OffMeshLinks[0].m_LinkType);
    EXPECT_EQ(1, back->m_OffMeshLinks[0].m_LinkDirection);
    EXPECT_EQ(Quaternionf(0, 1, 0, 0), back->m_Rotation);
    EXPECT_EQ(Vector3f(4, 5, 6), back->m_Position);
    EXPECT_EQ(9, back->m_AgentTypeID);
}

TEST(NavMeshData, BlobsOfTheOtherByteOrderAreConvertedAsTheyAreRead)
{
    // The blob as this machine uses it, the result that conversion must reproduce byte for byte.
    const std::vector<uint8_t> native = GridBlob();
    std::vector<unsigned char> foreign(native.begin(), native.end());
    navtest::SwapTileToForeignOrder(foreign);
    std::vector<unsigned char> truncated = foreign;
    // Cut at the end, so the header at the front is whole and the last section is short.
    truncated.resize(truncated.size() - 4);
    std::vector<unsigned char> unknown = foreign;
    unknown[0] ^= 0xFF; // neither byte order's magic

    Made<NavMeshData> data;
    data->m_NavMeshTiles.push_back(Tile(std::vector<uint8_t>(foreign.begin(), foreign.end()), 1));
    data->m_NavMeshTiles.push_back(Tile(std::vector<uint8_t>(truncated.begin(), truncated.end()), 2));
    data->m_NavMeshTiles.push_back(Tile(std::vector<uint8_t>(unknown.begin(), unknown.end()), 3));
    // Four different bytes: read without a swap it would be 0x04030201.
    data->m_AgentTypeID = 0x01020304;
    TypeTree tree;
    // Swaps the fields around the blobs but not the blobs, which are raw bytes. Their conversion
    // is left to the reading object, and that is what is tested.
    const std::vector<uint8_t> swapped = WriteSwapped(*data.object, tree);

    struct Case
    {
        const char* reader;
        bool safe;
    };
    // The same input through both readers, as each must trigger the blob conversion itself.
    for (const Case& c : { Case{ "streamed", false }, Case{ "safe", true } })
    {
        SCOPED_TRACE(c.reader);
        LogCapture log;
        Made<NavMeshData> back;
        dynamic_array<uint8_t> input = Bytes(swapped);
        if (c.safe)
        {
            // The tree-driven reader is told of the byte order by a flag, the streamed one below
            // by its last argument.
            MemoryCacheReader reader(input);
            ReadObjectSafe(*back.object, tree, reader, 0, input.size(), kByteSwapped);
        }
        else
            ASSERT_TRUE(ReadObjectFromVector(*back.object, input, 0, true));
        ASSERT_EQ(3u, back->m_NavMeshTiles.size());
        // The complete foreign blob comes out identical to the native one.
        EXPECT_EQ(native, std::vector<uint8_t>(back->m_NavMeshTiles[0].m_MeshData.begin(), back->m_NavMeshTiles[0].m_MeshData.end()));
        EXPECT_EQ(0x01020304, back->m_AgentTypeID);
        // The short blob: its header converts, its sections do not. The unknown one fails both
        // steps, each with its own message, and stays as it was. Reading goes on.
        EXPECT_EQ(2u, log.Count("!NavMeshDataSwapEndian(&data[0], data.size())"));
        // Just the unknown blob fails at the header. Together with the short one it makes the two
        // failures counted above.
        EXPECT_EQ(1u, log.Count("!NavMeshHeaderSwapEndian(&data[0])"));
        uint32_t magic;
        // Copied out because the blob is a plain byte array. The native magic shows that the short
        // blob's header was converted before its sections failed.
        std::memcpy(&magic, back->m_NavMeshTiles[1].m_MeshData.data(), 4);
        EXPECT_EQ(kNavMeshMagic, magic);
        EXPECT_EQ(unknown, std::vector<unsigned char>(back->m_NavMeshTiles[2].m_MeshData.begin(), back->m_NavMeshTiles[2].m_MeshData.end()));
    }
}

// The older record supplies height, radius, climb and cell size, and it counts only in version 1
// data that has it. Otherwise the build settings stand as stored.
TEST(NavMeshData, VersionOneParamsReplaceFourBuildSettings)
{
    struct Case
    {
        const char* what;
        int version;
        bool withParams;
        float height, radius, climb, cell;
    };
    const Case cases[] = {
        { "version 1 with params", 1, true, 1.8f, 0.3f, 0.5f, 0.2f },
        { "version 1 without params", 1, false, 2.5f, 0.6f, 0.7f, 0.1f },
        { "version 2 ignores them", 2, true, 2.5f, 0.6f, 0.7f, 0.1f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredNavMeshDataV1 stored;
        stored.version = c.version;
        stored.withParams = c.withParams;
        stored.settings.agentHeight = 2.5f;
        stored.settings.agentRadius = 0.6f;
        stored.settings.agentClimb = 0.7f;
        stored.settings.cellSize = 0.1f;
        stored.settings.agentSlope = 30.0f;
        Made<NavMeshData> data;
        // Read by the tree, so a record that is absent or not wanted does not disturb the fields
        // around it.
        ReadStoredSafe(*data.object, stored);
        const NavMeshBuildSettings& s = data->m_NavMeshBuildSettings;
        EXPECT_EQ(c.height, s.agentHeight);
        EXPECT_EQ(c.radius, s.agentRadius);
        EXPECT_EQ(c.climb, s.agentClimb);
        EXPECT_EQ(c.cell, s.cellSize);
        // The older record has no slope, so the stored 30 stays in all three cases.
        EXPECT_EQ(30.0f, s.agentSlope);
        EXPECT_EQ(7, data->m_AgentTypeID);
        EXPECT_STREQ("old", data->GetName());
    }
}

TEST(NavMeshProjectSettings, DefaultsAndLookups)
{
    Made<NavMeshProjectSettings> s;
    EXPECT_EQ("Walkable", s->GetArea(0).name);
    EXPECT_EQ("Jump", s->GetArea(2).name);
    EXPECT_EQ(2.0f, s->GetAreaCost(2));
    // Index 31 is the last area. Index 32, tried at the end, logs an error and costs 0.
    EXPECT_EQ(1.0f, s->GetAreaCost(31));
    ASSERT_EQ(1, s->GetSettingsCount());
    EXPECT_EQ(0.75f, s->GetSettingsByIndex(0)->agentClimb);
    EXPECT_EQ("Humanoid", s->m_SettingNames[0]);
    // The constant does not fit a positive int32_t, so the stored value is the negative number
    // with the same bits.
    EXPECT_EQ(int32_t(0xCB1AB31Fu), s->m_LastAgentTypeID);
    EXPECT_EQ(nullptr, s->GetSettingsByIndex(-1));
    EXPECT_EQ(nullptr, s->GetSettingsByIndex(1));
    // One entry reached two ways: the default type has index 0 and ID 0, and both lookups return
    // the same pointer.
    EXPECT_EQ(s->GetSettingsByIndex(0), s->GetSettingsByAgentTypeID(0));
    // An unknown type gives null, with no fall back to the default entry.
    EXPECT_EQ(nullptr, s->GetSettingsByAgentTypeID(4));
    LogCapture log;
    EXPECT_EQ(0.0f, s->GetAreaCost(32));
    EXPECT_EQ(1u, log.Count("Index out of bounds"));
}

TEST(NavMeshProjectSettings, StoredAgentTypesAreRepaired)
{
    StoredProjectSettings stored = StoredWithAreas(32);
    // The stored list has type 5 alone. Type 0 must always come first, so reading puts a default
    // entry before it and the stored one moves to index 1.
    stored.settings[0].agentTypeID = 5;
    stored.settings[0].agentRadius = 0.9f;
    stored.names[0] = "Custom";
    Made<NavMeshProjectSettings> s;
    ReadStoredSafe(*s.object, stored);
    ASSERT_EQ(2, s->GetSettingsCount());
    EXPECT_EQ(0, s->GetSettingsByIndex(0)->agentTypeID);
    EXPECT_EQ(0.75f, s->GetSettingsByIndex(0)->agentClimb);
    EXPECT_EQ(5, s->GetSettingsByIndex(1)->agentTypeID);
    EXPECT_EQ(0.9f, s->GetSettingsByIndex(1)->agentRadius);
    // The list of names is not lengthened with the settings: two agent types, one name.
    ASSERT_EQ(1u, s->m_SettingNames.size());
    EXPECT_EQ("Custom", s->m_SettingNames[0]);
    EXPECT_EQ(3, s->m_LastAgentTypeID);

    // No names at all, or an empty first one: "Humanoid".
    stored.names.clear();
    // Read into the object that still holds "Custom" from the first read, so the name has to be
    // replaced and not just left.
    ReadStoredSafe(*s.object, stored);
    ASSERT_EQ(1u, s->m_SettingNames.size());
    EXPECT_EQ("Humanoid", s->m_SettingNames[0]);
}

TEST(NavMeshProjectSettings, StoredAreasFillTheTableFromTheFront)
{
    struct Case
    {
        const char* what;
        int stored;
        const char* firstName;
        const char* expectedFirst;
        // Cost of area 31 after reading: 10 + 31 = 41 when the stored table reaches it, otherwise
        // the 7 set beforehand.
        float cost31;
    };
    const Case cases[] = {
        { "40 areas: the first 32", 40, "Ground", "Ground", 41.0f },
        { "3 areas: 0-2 only", 3, "Ground", "Ground", 7.0f },
        { "Default is Walkable", 3, "Default", "Walkable", 7.0f },
        { "Defaults stays", 3, "Defaults", "Defaults", 7.0f },
    };
    // The last two rows show that the renaming needs the whole word: "Default" becomes "Walkable",
    // "Defaults" does not.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredProjectSettings stored = StoredWithAreas(c.stored, c.firstName);
        dynamic_array<uint8_t> bytes = Bytes(transfertest::WriteStreamed(stored));
        Made<NavMeshProjectSettings> s;
        // Marks the last area before the read, to show whether a shorter table leaves the rest
        // alone.
        s->GetAreaForWrite(31).cost = 7.0f;
        ASSERT_TRUE(ReadObjectFromVector(*s.object, bytes, 0));
        EXPECT_EQ(c.expectedFirst, s->GetArea(0).name);
        // 10 + 2, as all four tables reach area 2.
        EXPECT_EQ(12.0f, s->GetAreaCost(2));
        EXPECT_EQ(c.cost31, s->GetAreaCost(31));
    }
    // An empty stored table changes nothing.
    StoredProjectSettings none = StoredWithAreas(0);
    Made<NavMeshProjectSettings> s;
    ReadStoredSafe(*s.object, none);
    EXPECT_EQ("Walkable", s->GetArea(0).name);
    EXPECT_EQ(2.0f, s->GetAreaCost(2));
}

TEST(NavMeshProjectSettings, RoundTripsThroughBothByteOrders)
{
    Made<NavMeshProjectSettings> s;
    s->GetAreaForWrite(4).name = "Water";
    s->GetAreaForWrite(4).cost = 3.5f;
    NavMeshBuildSettings second;
    second.agentTypeID = 12;
    // A tile size and an ID set on the second entry alone, so finding 64 under ID 12 shows that
    // the entries were not mixed up.
    second.tileSize = 64;
    s->m_Settings.push_back(second);
    s->m_SettingNames.push_back(core::string("Small"));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*s.object, bytes, 0));
    TypeTree tree;
    const std::vector<uint8_t> swapped = WriteSwapped(*s.object, tree);
    // One object in both byte orders, read with the matching flag. The results must not differ.
    for (bool bigEndian : { false, true })
    {
        SCOPED_TRACE(bigEndian);
        Made<NavMeshProjectSettings> back;
        dynamic_array<uint8_t> input = bigEndian ? Bytes(swapped) : Bytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_TRUE(ReadObjectFromVector(*back.object, input, 0, bigEndian));
        EXPECT_EQ("Water", back->GetArea(4).name);
        EXPECT_EQ(3.5f, back->GetAreaCost(4));
        ASSERT_EQ(2, back->GetSettingsCount());
        EXPECT_EQ(64, back->GetSettingsByAgentTypeID(12)->tileSize);
        ASSERT_EQ(2u, back->m_SettingNames.size());
        EXPECT_EQ("Small", back->m_SettingNames[1]);
    }
}

TEST(NavigationModule, RegistersTheAssetClassesUnderTheirIDsAndBases)
{
    // The registry is filled by the object model's start, so this comes before the lookups by
    // name.
    EnsureObjectModel();
    struct Case
    {
        const char* name;
        int32_t classID;
        const RuntimeTypeInfo* base;
    };
    const Case cases[] = {
        { "NavMeshProjectSettings", NavMeshProjectSettings::kClassID, GlobalGameManager::GetTypeStatic() },
        { "NavMeshData", NavMeshData::kClassID, NamedObject::GetTypeStatic() },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByName(c.name);
        ASSERT_NE(nullptr, type);
        EXPECT_EQ(c.classID, type->persistentTypeID);
        // Types are compared by address, so the base must be the registered type itself.
        EXPECT_EQ(c.base, type->base);
    }

    // The settings are found through game manager 15.
    EXPECT_EQ(nullptr, GetNavMeshProjectSettings());
    Made<NavMeshProjectSettings> settings;
    SetGameManager(kNavMeshProjectSettingsSlot, settings.object);
    EXPECT_EQ(settings.object, GetNavMeshProjectSettings());
    // Emptied while the settings object still exists, since it is freed when this scope ends.
    SetGameManager(kNavMeshProjectSettingsSlot, nullptr);
}

} // namespace navmeshassets_tests
