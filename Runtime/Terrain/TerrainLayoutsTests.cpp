// The stored layouts of the terrain data and the terrain component: round trips through every
// reader, the byte-swapped form, and older or odd data read by name and repaired.
#include "Runtime/Terrain/Terrain.h"

#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Testing/TerrainTestSupport.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/WindZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace terrainlayoutstests
{
using namespace terraintest;
ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainTestClasses);

// ---- Stored forms of chosen fields ----------------------------------------------------------

struct StoredHeightmap
{
    // Passed to SetVersion, so that a case can pose as older data; with 1 the tables are expected
    // to be built anew from the samples.
    int16_t version = 2;
    dynamic_array<int16_t> heights{ kMemTempAlloc };
    dynamic_array<float> error{ kMemTempAlloc };
    dynamic_array<float> minMax{ kMemTempAlloc };
    // Left at zero unless a case sets them, so most heightmap cases also test that the dimensions
    // are restored from the level count.
    int32_t width = 0, height = 0, levels = 0;
    float thickness = 1.0f;
    Vector3f scale = Vector3f(1, 1, 1);

    static const char* GetTypeString() { return "Heightmap"; }
    template<class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(heights, "m_Heights");
        // Samples take two bytes each, so an odd count ends off a four-byte boundary and needs two
        // bytes of padding before the next array.
        t.Align();
        t.Transfer(error, "m_PrecomputedError");
        t.Transfer(minMax, "m_MinMaxPatchHeights");
        t.Transfer(width, "m_Width");
        t.Transfer(height, "m_Height");
        t.Transfer(thickness, "m_Thickness");
        t.Transfer(levels, "m_Levels");
        t.Transfer(scale, "m_Scale");
    }
};

// The array's element node is made from a new element: the version is the type's.
struct StoredDetailPrototype
{
    // Being static, the value outlives a case: each case that stores a detail prototype sets it
    // first, and the test puts 2 back at the end.
    static inline int16_t s_Version = 2;
    PPtr<GameObject> prototype;
    int32_t usePrototypeMesh = 0;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template<class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(s_Version);
        t.Transfer(prototype, "prototype");
        t.Transfer(usePrototypeMesh, "usePrototypeMesh");
    }
};

// The trees and their prototypes are stored inside the detail block, although a loaded terrain
// data hands them out through GetTreeDatabase. A tree case therefore has to switch on withDetails.
struct StoredDetailDatabase
{
    // Version 1 of the block makes the loaded trees ignore the prefab scale; version 2 does not.
    int16_t version = 2;
    dynamic_array<StoredDetailPrototype> prototypes{ kMemTempAlloc };
    dynamic_array<TreeInstance> trees{ kMemTempAlloc };
    dynamic_array<TreePrototype> treePrototypes{ kMemTempAlloc };

    static const char* GetTypeString() { return "DetailDatabase"; }
    template<class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(prototypes, "m_DetailPrototypes");
        t.Transfer(trees, "m_TreeInstances");
        t.Transfer(treePrototypes, "m_TreePrototypes");
    }
};

// A splat database stored without "m_ColorSpace".
struct StoredSplatDatabase
{
    int32_t alphamapResolution = 256;
    static const char* GetTypeString() { return "SplatDatabase"; }
    template<class TF>
    void Transfer(TF& t)
    {
        t.Transfer(alphamapResolution, "m_AlphamapResolution");
    }
};

struct StoredTerrainData
{
    // A block whose flag is false is left out of the stored data altogether, so each case stores
    // just what it is about and the rest of the object comes from its own initial state.
    bool withSplats = false, withDetails = false, withHeightmap = false;
    StoredSplatDatabase splats;
    StoredDetailDatabase details;
    StoredHeightmap heightmap;

    template<class TF>
    void Transfer(TF& t)
    {
        if (withSplats)
            t.Transfer(splats, "m_SplatDatabase", kHideInEditorMask);
        if (withDetails)
            t.Transfer(details, "m_DetailDatabase", kHideInEditorMask);
        if (withHeightmap)
            t.Transfer(heightmap, "m_Heightmap", kHideInEditorMask);
    }
};

struct StoredTerrain
{
    // At version 3 the stored material type is taken as it is. Below that it is ignored and
    // derived from whether a template is set.
    int16_t version = 3;
    PPtr<Material> materialTemplate;
    int32_t materialType = 0;

    template<class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(materialType, "m_MaterialType");
        t.Transfer(materialTemplate, "m_MaterialTemplate");
    }
};

// Puts the tree in the middle of the terrain, in coordinates that run from 0 to 1, so that the
// prototype index is the one thing that can make it invalid.
TreeInstance StoredTree(int32_t index)
{
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0.0f, 0.5f);
    tree.index = index;
    return tree;
}
} // namespace terrainlayoutstests

using namespace terrainlayoutstests;

TEST(TerrainLayouts, OlderAndOddDataIsConvertedAndRepaired)
{
    TerrainScope scope;
    // Exists for the whole test, so that the version-1 prototype case has a reference that
    // resolves.
    GameObject* live = scope.MakeObject("Grass Prototype");
    struct Case
    {
        const char* name;
        // Fills in the stored form before it is read; check then sees the object after the read
        // and CheckConsistency, with the messages logged by both.
        std::function<void(StoredTerrainData&)> store;
        std::function<void(TerrainData&, const LogCapture&)> check;
    };
    const std::vector<Case> cases = {
        { "100 samples at level 0",
          [](StoredTerrainData& s) {
              s.withHeightmap = true;
              // Level 0 needs 17 x 17 = 289 samples. With 100 the array cannot be laid out as that
              // square, and the result is a flat map of zeros, not a partly kept one: none of the
              // sevens survives.
              s.heightmap.heights.resize(100, int16_t(7));
          },
          [](TerrainData& d, const LogCapture&) {
              const Heightmap& h = d.GetHeightmap();
              EXPECT_EQ(17, h.GetWidth());
              EXPECT_EQ(17, h.GetHeight());
              ASSERT_EQ(289u, h.GetHeights().size());
              for (int16_t sample : h.GetHeights())
                  EXPECT_EQ(0, sample);
              // Level 0 has a single patch, hence one error value and one pair of minimum and
              // maximum.
              EXPECT_EQ(1u, h.GetPrecomputedErrorTable().size());
              EXPECT_EQ(2u, h.GetMinMaxPatchHeights().size());
          } },
        { "tables of the right sizes stay even when they disagree with the samples",
          [](StoredTerrainData& s) {
              s.withHeightmap = true;
              // A flat map would yield an error of 0 and a maximum of about 0.003 (100 / 32766).
              // The stored 0.25 and 0.5 survive, so a table is judged by its size and not
              // recomputed when that fits.
              s.heightmap.heights.resize(289, int16_t(100));
              s.heightmap.error.resize(1, 0.25f);
              s.heightmap.minMax.resize(2, 0.5f);
          },
          [](TerrainData& d, const LogCapture&) {
              EXPECT_EQ(0.25f, d.GetHeightmap().GetPrecomputedErrorTable()[0]);
              EXPECT_EQ(0.5f, d.GetHeightmap().GetMinMaxPatchHeights()[1]);
          } },
        { "a version-1 heightmap gets tables of the level layout, filled from the samples",
          [](StoredTerrainData& s) {
              s.withHeightmap = true;
              s.heightmap.version = 1;
              // Level count 1 means 33 x 33 samples, 2 x 2 patches at level 0 and one root above
              // them. That is 4 + 1 = 5 error values and 5 pairs of minimum and maximum, 10
              // values, with the maximum of patch k at index 2k + 1: index 1 for the first patch
              // and 9 for the root.
              s.heightmap.levels = 1;
              s.heightmap.width = s.heightmap.height = 33;
              s.heightmap.heights.resize(33 * 33, int16_t(0));
              s.heightmap.heights[16 * 33 + 16] = 3276; // the middle sample, off the coarse grid of level 1
              // 32766 is the sample value that reads as height 1. The root uses every second
              // sample, so it skips (1, 1) and draws 0 there; the true height is 1, which makes
              // its error 1.
              s.heightmap.heights[1 * 33 + 1] = 32766;
          },
          [](TerrainData& d, const LogCapture&) {
              const Heightmap& h = d.GetHeightmap();
              ASSERT_EQ(5u, h.GetPrecomputedErrorTable().size());
              ASSERT_EQ(10u, h.GetMinMaxPatchHeights().size());
              EXPECT_FLOAT_EQ(1.0f, h.GetMinMaxPatchHeights()[1]) << "patch (0, 0) of level 0 holds the top sample";
              EXPECT_FLOAT_EQ(1.0f, h.GetMinMaxPatchHeights()[9]) << "the root combines its children";
              EXPECT_FLOAT_EQ(1.0f, h.GetPrecomputedErrorTable()[4]) << "sample (1, 1) lies between coarse samples of 0";
          } },
        { "a level count past 11 logs an error and becomes 0",
          [](StoredTerrainData& s) {
              s.withHeightmap = true;
              // Width, height and samples are left empty, so after the count falls back to 0 the
              // whole map must be rebuilt at 17 x 17.
              s.heightmap.levels = 40;
          },
          [](TerrainData& d, const LogCapture& log) {
              EXPECT_EQ(0, d.GetHeightmap().GetLevels());
              EXPECT_EQ(17, d.GetHeightmap().GetWidth());
              EXPECT_EQ(289u, d.GetHeightmap().GetHeights().size());
              // One message for both steps: once the read or the check has reported the count and
              // set it to 0, it must not be reported again.
              ASSERT_EQ(1u, log.Count("outside 0 to 11"));
              for (const CapturedLog& entry : log.Entries())
                  if (entry.message.find("outside 0 to 11") != std::string::npos)
                  {
                      // The message has to carry the instance ID of the terrain data, so that the
                      // log leads to the asset.
                      EXPECT_EQ(d.GetInstanceID(), entry.instanceID);
                      // Masks the mode, so that other bits set beside the error bit do not matter.
                      EXPECT_EQ(kLogModeError, entry.mode & kLogModeError);
                  }
          } },
        { "a negative level count logs an error and becomes 0",
          [](StoredTerrainData& s) {
              s.withHeightmap = true;
              // The lower bound is checked as well as the upper one, with the same message.
              s.heightmap.levels = -3;
          },
          [](TerrainData& d, const LogCapture& log) {
              EXPECT_EQ(0, d.GetHeightmap().GetLevels());
              EXPECT_EQ(1u, log.Count("outside 0 to 11"));
          } },
        { "a splat database without the colour space keeps -1",
          [](StoredTerrainData& s) { s.withSplats = true; },
          [](TerrainData& d, const LogCapture&) {
              // The value is absent from the stored block, and -1 must remain, not 0, which a
              // stored value could also be.
              EXPECT_EQ(-1, d.GetSplatDatabase().GetColorSpace());
              EXPECT_EQ(256, d.GetSplatDatabase().GetAlphamapResolution());
          } },
        { "a version-1 detail prototype whose prototype does not resolve draws a quad",
          [](StoredTerrainData& s) {
              s.withDetails = true;
              StoredDetailPrototype::s_Version = 1;
              StoredDetailPrototype p;
              // An ID that no object in this test has, so the reference stays unresolved.
              p.prototype.SetInstanceID(-987654);
              // Stored as 1 and yet expected as 0: for version 1 the flag is worked out from the
              // prototype and the stored value does not count.
              p.usePrototypeMesh = 1;
              s.details.prototypes.push_back(p);
          },
          [](TerrainData& d, const LogCapture&) {
              ASSERT_EQ(1u, d.GetDetailDatabase().GetDetailPrototypes().size());
              EXPECT_EQ(0, d.GetDetailDatabase().GetDetailPrototypes()[0].usePrototypeMesh);
          } },
        { "a version-1 detail prototype whose prototype is live copies its mesh",
          [live](StoredTerrainData& s) {
              s.withDetails = true;
              StoredDetailPrototype::s_Version = 1;
              StoredDetailPrototype p;
              // usePrototypeMesh stays at its initial 0 here, so the 1 that is expected can come
              // just from the prototype being live.
              p.prototype = PPtr<GameObject>(live);
              s.details.prototypes.push_back(p);
          },
          [](TerrainData& d, const LogCapture&) { EXPECT_EQ(1, d.GetDetailDatabase().GetDetailPrototypes()[0].usePrototypeMesh); } },
        { "a version-2 detail prototype keeps what it stored",
          [](StoredTerrainData& s) {
              s.withDetails = true;
              StoredDetailPrototype::s_Version = 2;
              StoredDetailPrototype p;
              // The same unresolved prototype and flag as in the first version-1 case, so the
              // version alone accounts for the different result.
              p.prototype.SetInstanceID(-987654);
              p.usePrototypeMesh = 1;
              s.details.prototypes.push_back(p);
          },
          [](TerrainData& d, const LogCapture&) { EXPECT_EQ(1, d.GetDetailDatabase().GetDetailPrototypes()[0].usePrototypeMesh); } },
        { "trees that name no prototype are removed, one error per index in ascending order",
          [](StoredTerrainData& s) {
              s.withDetails = true;
              // Two prototypes make 0 and 1 the valid indices, so of the four trees below just the
              // one with index 0 stays.
              s.details.treePrototypes.resize(2);
              for (int32_t index : { 3, 0, 3, -1 })
                  s.details.trees.push_back(StoredTree(index));
          },
          [](TerrainData& d, const LogCapture& log) {
              ASSERT_EQ(1u, d.GetTreeDatabase().GetTreeInstances().size());
              EXPECT_EQ(0, d.GetTreeDatabase().GetTreeInstances()[0].index);
              // Collects the messages that begin with "Tree removed"; rfind with position 0
              // matches at the start of the text alone. The two trees with index 3 must yield one
              // message, and -1 comes before 3 although it was stored last.
              std::vector<std::string> removed;
              for (const CapturedLog& entry : log.Entries())
                  if (entry.message.rfind("Tree removed", 0) == 0)
                  {
                      removed.push_back(entry.message);
                      EXPECT_EQ(d.GetInstanceID(), entry.instanceID);
                  }
              EXPECT_EQ((std::vector<std::string>{ "Tree removed: invalid prototype -1", "Tree removed: invalid prototype 3" }), removed);
              // The counterpart of the next case: a version-2 block leaves the flag off.
              EXPECT_FALSE(d.GetTreeDatabase().GetIgnorePrefabScale());
          } },
        { "trees stored in a version-1 detail block are prepared at unit scale",
          [](StoredTerrainData& s) {
              s.withDetails = true;
              // No trees are stored, since the flag follows from the version of the block and not
              // from its contents.
              s.details.version = 1;
          },
          [](TerrainData& d, const LogCapture&) { EXPECT_TRUE(d.GetTreeDatabase().GetIgnorePrefabScale()); } },
        { "tree positions are clamped into the terrain",
          [](StoredTerrainData& s) {
              s.withDetails = true;
              // Without a prototype the tree would be removed as invalid before its position could
              // be looked at.
              s.details.treePrototypes.resize(1);
              TreeInstance tree = StoredTree(0);
              // One coordinate below the range, one above and one inside: each is clamped for
              // itself, to 0, 1 and an unchanged 0.3.
              tree.position = Vector3f(-0.5f, 2.0f, 0.3f);
              s.details.trees.push_back(tree);
          },
          [](TerrainData& d, const LogCapture&) {
              const Vector3f& p = d.GetTreeDatabase().GetTreeInstances()[0].position;
              EXPECT_EQ(0.0f, p.x);
              EXPECT_EQ(1.0f, p.y);
              EXPECT_FLOAT_EQ(0.3f, p.z);
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredTerrainData stored;
        c.store(stored);
        // Starts before the read, because messages may come from the read as well as from the
        // consistency check.
        LogCapture log;
        Object* object = ReadStored("TerrainData", stored);
        ASSERT_NE(nullptr, object);
        // Called here explicitly, so that the checks below see the data after its repair.
        object->CheckConsistency();
        c.check(*static_cast<TerrainData*>(object), log);
        // The object is not handed to the scope, so each round frees its own.
        Object::DestroyAndFree(object);
    }
    // The cases leave the static version at whatever the last of them set; this restores the
    // default for other users of the type.
    StoredDetailPrototype::s_Version = 2;
}

TEST(TerrainLayouts, AnOldTerrainChoosesItsMaterialTypeByItsTemplate)
{
    TerrainScope scope;
    Material* materialTemplate = scope.Keep(Material::CreateMaterial(nullptr, 0));
    struct Case
    {
        // For versions 1 and 2 a template gives type 3 and no template gives type 1, whatever type
        // was stored: the third case stores 2 and gets 1. Version 3 keeps 0 beside a template and
        // 2 without one.
        int16_t version;
        bool withTemplate;
        int32_t storedType, expected;
    };
    const Case cases[] = { { 2, true, 0, 3 }, { 2, false, 0, 1 }, { 1, false, 2, 1 }, { 3, true, 0, 0 }, { 3, false, 2, 2 } };
    for (const Case& c : cases)
    {
        // Names the case by a number, for example 21 for version 2 with a template and 30 for
        // version 3 without.
        SCOPED_TRACE(c.version * 10 + (c.withTemplate ? 1 : 0));
        StoredTerrain stored;
        stored.version = c.version;
        stored.materialType = c.storedType;
        if (c.withTemplate)
            stored.materialTemplate = PPtr<Material>(materialTemplate);
        Object* object = ReadStored("Terrain", stored);
        ASSERT_NE(nullptr, object);
        Terrain& terrain = *static_cast<Terrain*>(object);
        EXPECT_EQ(c.expected, terrain.GetMaterialType());
        // The template itself is kept at every version tested; a missing one has instance ID 0.
        EXPECT_EQ(c.withTemplate ? materialTemplate->GetInstanceID() : 0, terrain.GetMaterialTemplate().GetInstanceID());
        Object::DestroyAndFree(object);
    }
}

namespace terrainlayoutstests
{
// A terrain data with something in every store.
void FillEverything(TerrainData& data)
{
    // ExpectSameContents repeats many of the values set here as literals, so a change on one side
    // needs the same change on the other.
    data.SetName("Everything");
    // The two factors differ, so exchanging x and z would change the map. On the 33 x 33 grid the
    // values run from -1184 to 3200, which fits 16 bits and covers negative samples too.
    FillHeightmap(data.GetHeightmap(), 1, Vector3f(2, 30, 3), [](int32_t x, int32_t z) { return int16_t(x * 100 - z * 37); });
    data.GetHeightmap().SetThickness(2.5f);
    SplatPrototype splat;
    splat.tileSize = Vector2f(4, 5);
    splat.specularMetallic = Vector4f(0.1f, 0.2f, 0.3f, 0.4f);
    splat.smoothness = 0.6f;
    data.GetSplatDatabase().GetSplatPrototypes().push_back(splat);
    // An entry without a texture: the array has one element, but no texture object is needed for
    // the round trip.
    data.GetSplatDatabase().GetAlphaTextures().push_back(PPtr<Texture2D>());
    data.GetSplatDatabase().SetAlphamapResolution(64);
    DetailPrototype detail;
    detail.noiseSpread = 3.0f;
    detail.renderMode = kDetailBillboard;
    data.GetDetailDatabase().GetDetailPrototypes().push_back(detail);
    DetailPatch patch;
    patch.layerIndices.push_back(0);
    // One count for each cell of an 8 x 8 patch.
    patch.numberOfObjects.resize(64, uint8_t(2));
    data.GetDetailDatabase().GetPatches().push_back(patch);
    // Gives the tree added below a valid prototype at index 0.
    TreePrototype prototype;
    prototype.bendFactor = 0.25f;
    data.GetTreeDatabase().GetTreePrototypes().push_back(prototype);
    TreeInstance tree = StoredTree(0);
    // Four different bytes in each colour, so a reader that reorders the channels is caught.
    tree.color = Color32(1, 2, 3, 4);
    tree.lightmapColor = Color32(250, 251, 252, 253);
    tree.rotation = 1.5f;
    data.GetTreeDatabase().GetTreeInstances().push_back(tree);
}

// The big-endian form of streamed bytes: every 2-, 4- and 8-byte value reversed, except the
// 8-bit colours, whose four bytes keep their order.
bool SwapExceptColours(const TypeTreeIterator& node, std::vector<uint8_t>& bytes, size_t& at)
{
    // Walks the type tree and the bytes in step. The position is shared by all levels of the
    // recursion and stands, on return, behind the node and its padding. A false result from any
    // child is passed straight up.
    const TypeTreeNode& n = node.GetNode();
    const TypeTreeIterator first = node.FirstChild();
    // Other versions of the colour type take the ordinary path, through their children.
    if (std::strcmp(node.Type(), "ColorRGBA") == 0 && n.m_Version == 2)
        at += 4;
    else if (n.m_IsArray != 0)
    {
        // The count has to be read before its bytes are reversed: a count of 1 would otherwise
        // come back as 16777216 and send the loop far past the data.
        int32_t count = 0;
        std::memcpy(&count, bytes.data() + at, 4);
        std::reverse(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + 4));
        at += 4;
        // An array node has two children, the size and the element. The size was dealt with above,
        // so the element node is walked once per stored element, each time at the new position.
        for (int32_t i = 0; i < count; ++i)
            if (!SwapExceptColours(first.NextSibling(), bytes, at))
                return false;
    }
    else if (first.IsNull())
    {
        const size_t size = size_t(n.m_ByteSize);
        // Single bytes have no order to change and are just stepped over.
        if (size == 2 || size == 4 || size == 8)
            std::reverse(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + size));
        at += size;
    }
    else
        for (TypeTreeIterator child = first; !child.IsNull(); child = child.NextSibling())
            if (!SwapExceptColours(child, bytes, at))
                return false;
    // Padding belongs to the layout but holds no value, so it is skipped: position 582 becomes
    // (582 + 3) & ~3 = 584.
    if (n.m_MetaFlag & kAlignAfter)
        at = (at + 3) & ~size_t(3);
    // Ending behind the last byte means that the tree and the bytes do not describe the same
    // object.
    return at <= bytes.size();
}

// Compares the name and the heightmap of both objects, then checks the rest of b against the
// literals of FillEverything, so it suits data filled by that function alone. An ASSERT that fails
// in here leaves this helper, and the calling test goes on.
void ExpectSameContents(const TerrainData& a, const TerrainData& b)
{
    EXPECT_STREQ(a.GetName(), b.GetName());
    const Heightmap &ha = a.GetHeightmap(), &hb = b.GetHeightmap();
    EXPECT_EQ(ha.GetWidth(), hb.GetWidth());
    EXPECT_EQ(ha.GetLevels(), hb.GetLevels());
    EXPECT_EQ(ha.GetThickness(), hb.GetThickness());
    EXPECT_EQ(ha.GetScale().y, hb.GetScale().y);
    // The sizes are compared first, so memcmp runs when both arrays are equally long; the factor 2
    // is the size of a sample in bytes.
    EXPECT_TRUE(ha.GetHeights().size() == hb.GetHeights().size() &&
                std::memcmp(ha.GetHeights().data(), hb.GetHeights().data(), ha.GetHeights().size() * 2) == 0);
    EXPECT_EQ(ha.GetPrecomputedErrorTable().size(), hb.GetPrecomputedErrorTable().size());
    // The maximum of the root patch, the last of the ten values that a map of level count 1 has.
    EXPECT_EQ(ha.GetMinMaxPatchHeights()[9], hb.GetMinMaxPatchHeights()[9]);
    ASSERT_EQ(1u, b.GetSplatDatabase().GetSplatPrototypes().size());
    EXPECT_EQ(5.0f, b.GetSplatDatabase().GetSplatPrototypes()[0].tileSize.y);
    EXPECT_EQ(0.4f, b.GetSplatDatabase().GetSplatPrototypes()[0].specularMetallic.w);
    EXPECT_EQ(64, b.GetSplatDatabase().GetAlphamapResolution());
    ASSERT_EQ(1u, b.GetDetailDatabase().GetDetailPrototypes().size());
    EXPECT_EQ(3.0f, b.GetDetailDatabase().GetDetailPrototypes()[0].noiseSpread);
    // The cast gives access to GetPatches on a const object; the patches are read and not changed.
    ASSERT_EQ(1u, const_cast<TerrainData&>(b).GetDetailDatabase().GetPatches().size());
    EXPECT_EQ(64u, const_cast<TerrainData&>(b).GetDetailDatabase().GetPatches()[0].numberOfObjects.size());
    ASSERT_EQ(1u, b.GetTreeDatabase().GetTreeInstances().size());
    const TreeInstance& tree = b.GetTreeDatabase().GetTreeInstances()[0];
    EXPECT_TRUE(tree.color == Color32(1, 2, 3, 4));
    EXPECT_TRUE(tree.lightmapColor == Color32(250, 251, 252, 253));
    EXPECT_EQ(1.5f, tree.rotation);
    EXPECT_EQ(0.25f, b.GetTreeDatabase().GetTreePrototypes()[0].bendFactor);
}
} // namespace terrainlayoutstests

// What the streamed write gives the streamed read, the byte-swapped read of its big-endian form
// and the read by name read back alike.
TEST(TerrainLayouts, EveryReaderReadsBackWhatTheWriterWrote)
{
    TerrainScope scope;
    TerrainData* source = scope.Keep(Object::Produce<TerrainData>());
    FillEverything(*source);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, bytes, 0));

    TerrainData* streamed = scope.Keep(Object::Produce<TerrainData>());
    ASSERT_TRUE(ReadObjectFromVector(*streamed, bytes, 0));
    ExpectSameContents(*source, *streamed);

    TypeTree tree;
    // Describes the layout that was just written. It steers the byte swapping below and serves as
    // the stored type for the read by name.
    GenerateTypeTree(*source, tree, 0);
    // A copy, because the read by name at the end still needs the original bytes.
    std::vector<uint8_t> swapped(bytes.begin(), bytes.end());
    size_t at = 0;
    ASSERT_TRUE(SwapExceptColours(tree.Root(), swapped, at));
    // Every byte must be accounted for; a remainder would mean that the tree leaves out something
    // the writer stored.
    ASSERT_EQ(swapped.size(), at);
    dynamic_array<uint8_t> swappedBytes(kMemTempAlloc);
    swappedBytes.assign(swapped.begin(), swapped.end());
    TerrainData* fromSwapped = scope.Keep(Object::Produce<TerrainData>());
    // The last argument asks for the byte-swapped reader.
    ASSERT_TRUE(ReadObjectFromVector(*fromSwapped, swappedBytes, 0, true));
    ExpectSameContents(*source, *fromSwapped);

    MemoryCacheReader reader(bytes);
    TerrainData* byName = scope.Keep(Object::Produce<TerrainData>());
    ReadObjectSafe(*byName, tree, reader, 0, bytes.size(), 0);
    ExpectSameContents(*source, *byName);
}

// The heightmap's binary image: a 17 x 17 map with level count 0 takes 632 bytes, its odd
// sample count padded by two bytes; an even count has no padding.
TEST(TerrainLayouts, TheHeightmapImagePadsAnOddSampleCount)
{
    struct Case
    {
        size_t samples;
        size_t bytes;
    };
    // For 289 samples: a count of 4 bytes and 578 bytes of samples make 582, padded to 584. The
    // error table adds 4 + 4, the patch heights 4 + 8, the four single values 16 and the scale 12,
    // which makes 632. For 288 samples the first part is 4 + 576 = 580, already a multiple of
    // four, and the same 48 bytes follow: 628.
    const Case cases[] = { { 289, 632 }, { 288, 628 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.samples);
        Heightmap heightmap(nullptr);
        FillHeightmap(heightmap, 0, Vector3f(1, 1, 1));
        // Changes the sample array alone, after the fill; the width and the tables stay those of a
        // 17 x 17 map, so the two sizes differ by the sample and its padding.
        heightmap.GetHeights().resize(c.samples);
        const std::vector<uint8_t> image = transfertest::WriteStreamed(heightmap);
        EXPECT_EQ(c.bytes, image.size());
    }
}

// Data of the other byte order holds each sample with its two bytes exchanged; the swapped
// reader turns them back.
TEST(TerrainLayouts, AByteSwappedHeightmapExchangesEachSamplesBytes)
{
    Heightmap heightmap(nullptr);
    // The first sample is 0x0102, whose two bytes differ, so their order can be seen in the image.
    FillHeightmap(heightmap, 0, Vector3f(1, 1, 1), [](int32_t x, int32_t z) { return int16_t(0x0102 + x * 17 + z); });
    const std::vector<uint8_t> swapped = transfertest::WriteStreamedSwapped(heightmap);
    ASSERT_EQ(632u, swapped.size());
    // The first four bytes hold the sample count, so sample 0 starts at byte 4, here with its high
    // byte first.
    EXPECT_EQ(0x01, swapped[4]);
    EXPECT_EQ(0x02, swapped[5]);
    Heightmap read(nullptr);
    const size_t end = transfertest::ReadStreamed<transfer::StreamedReadSwapped>(swapped, read);
    // The reader must end exactly at the end of the image, having skipped the padding after the
    // 289 samples.
    EXPECT_EQ(swapped.size(), end);
    ASSERT_EQ(289u, read.GetHeights().size());
    for (size_t i = 0; i < 289; ++i)
        ASSERT_EQ(heightmap.GetHeights()[i], read.GetHeights()[i]) << i;
    // Stored behind the samples and both tables, the width comes out right if the reader is still
    // in step there.
    EXPECT_EQ(17, read.GetWidth());
}

// The fuzz target's seeds (Runtime/Terrain/TerrainFuzz.cpp): each class at its defaults and a
// terrain data with something in every store, under the streamed and the name-checked reader;
// also a data whose trees name prototypes it lacks and whose tables are short. Written when
// ORVEX_TERRAIN_CORPUS_DIR names the source tree's Runtime/Terrain/Testing.
TEST(TerrainFuzzSeeds, WriteTheFuzzCorpus)
{
    // Without the variable the test is skipped, so a normal run writes no files.
    const char* dir = std::getenv("ORVEX_TERRAIN_CORPUS_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "ORVEX_TERRAIN_CORPUS_DIR not set";
    TerrainScope scope;
    // Writes one seed: the class index and the reader number, which the fuzz target takes from
    // bytes 0 and 1, then the streamed bytes of the object. The reader also decides the suffix of
    // the file name, so the two seeds of an object do not overwrite each other. An ASSERT that
    // fails in here ends this call and not the test.
    auto write = [dir](const std::string& name, uint8_t classIndex, uint8_t reader, Object& object) {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(object, data, 0));
        const std::string path = std::string(dir) + "/TerrainCorpus/" + name + (reader == 0 ? "-streamed" : "-safe");
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f) << path;
        const uint8_t header[2] = { classIndex, reader };
        std::fwrite(header, 1, 2, f);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    };
    TerrainData* defaults = scope.Keep(Object::Produce<TerrainData>());
    defaults->ResetToDefaults();
    TerrainData* everything = scope.Keep(Object::Produce<TerrainData>());
    FillEverything(*everything);
    TerrainData* broken = scope.Keep(Object::Produce<TerrainData>());
    FillEverything(*broken);
    // Added to the valid tree of FillEverything, which has one prototype: 3 and -1 are out of
    // range, 0 is valid.
    for (int32_t index : { 3, -1, 0 })
        broken->GetTreeDatabase().GetTreeInstances().push_back(StoredTree(index));
    // The level count is still 1, which calls for 33 * 33 = 1089 samples.
    broken->GetHeightmap().GetHeights().resize(100);
    // Detail counts that disagree with the arrays: a grid of 3 x 3 patches holding two.
    broken->GetDetailDatabase().SetPatchGrid(3, 4);
    // The grid set above calls for nine patches.
    broken->GetDetailDatabase().GetPatches().resize_initialized(2);
    // The second patch names a layer but is given no object counts for its cells.
    broken->GetDetailDatabase().GetPatches()[1].layerIndices.push_back(0);
    Terrain* terrain = scope.MakeTerrain(everything);
    GameObject* windy = scope.MakeObject("Wind");
    WindZone* zone = static_cast<WindZone*>(AddComponent(*windy, WindZone::GetTypeStatic()));
    zone->SetMode(1);
    zone->SetRadius(5);
    // A tree-wind asset with running clocks, a directional branch flag stored as 2, and a tree
    // that names it.
    SpeedTreeWindAsset* windAsset = scope.Keep(Object::Produce<SpeedTreeWindAsset>());
    windAsset->SetName("Wind");
    SpeedTreeWind& wind = windAsset->GetWind();
    // Fills each curve with a ramp of ten points, from 0 to 2.25 in steps of 0.25.
    for (auto& curve : wind.m_sParams.m_afOscillation)
        for (size_t k = 0; k < 10; ++k)
            curve[k] = 0.25f * float(k);
    wind.m_sParams.LeafGroup1.m_afTwitchThrow[9] = 2.0f;
    wind.m_fMaxBranchLevel1Length = 3.0f;
    wind.m_Options[kWindBranchDirectional1] = 2;
    wind.m_Options[kWindRolling] = 1;
    GameObject* treeObject = scope.MakeObject("Tree");
    Tree* tree = static_cast<Tree*>(AddComponent(*treeObject, Tree::GetTypeStatic()));
    tree->SetSpeedTreeWindAsset(windAsset);
    // The seeds cover the streamed reader (0) and the name-checked one (2). The object bytes are
    // the same for both; just the second header byte differs.
    for (uint8_t reader : { uint8_t(0), uint8_t(2) })
    {
        // The class numbers 0 to 4 are positions in the fuzz target's kClasses, so that list and
        // these calls have to agree.
        write("TerrainData", 0, reader, *defaults);
        write("TerrainData-everything", 0, reader, *everything);
        write("TerrainData-broken", 0, reader, *broken);
        write("Terrain", 1, reader, *terrain);
        write("WindZone", 2, reader, *zone);
        write("SpeedTreeWindAsset", 3, reader, *windAsset);
        write("Tree", 4, reader, *tree);
    }
}
