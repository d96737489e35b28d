// The content's terrains: the "terrain" lines, and the assets MakeContentTerrainAssets makes,
// written into a file and loaded back as the player loads them.
#include "Tools/ContentBuilder/ContentTerrain.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentShaders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

// Runs single lines through ParseContentDescription: one valid terrain whose fields are read back,
// and four lines that must fail with an exact message.
TEST(ContentTerrain, TerrainLinesHaveASizeAndALayerColour)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* error;
    };
    // The refused lines cover a side of zero, a size of two numbers instead of three, and keys on
    // the wrong kind of object: source on a terrain, and size on a giquad.
    const Case cases[] = {
        { "terrain Ground position=1,-2,0 size=2,0.5,3 colour=0,0.6275,0,1\n", true, "" },
        { "terrain Ground size=0,1,1\n", false, "line 1: bad property \"size=0,1,1\"" },
        { "terrain Ground size=1,1\n", false, "line 1: bad property \"size=1,1\"" },
        { "terrain Ground source=Cube.fbx\n", false, "line 1: bad property \"source=Cube.fbx\"" },
        { "giquad Quad size=1,1,1\n", false, "line 1: bad property \"size=1,1,1\"" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ContentDescription description;
        std::string error;
        EXPECT_EQ(ParseContentDescription(c.text, description, &error), c.ok);
        EXPECT_EQ(error, c.error);
        // A refused line has no object to look at, and the checks below would index an empty
        // vector.
        if (!c.ok)
            continue;
        ASSERT_EQ(description.objects.size(), 1u);
        const SceneObjectDescription& terrain = description.objects[0];
        EXPECT_EQ(terrain.kind, SceneObjectDescription::kTerrain);
        EXPECT_TRUE(terrain.meshName.empty());
        EXPECT_EQ(terrain.terrainSize[0], 2.0f);
        EXPECT_EQ(terrain.terrainSize[1], 0.5f);
        EXPECT_EQ(terrain.terrainSize[2], 3.0f);
        // Exact comparison works because the parsed text and the literal give the same nearest
        // float.
        EXPECT_EQ(terrain.colour.g, 0.6275f);
        EXPECT_EQ(terrain.position[1], -2.0f);
    }
}

// The data, its splat texture and its alphamap, written and loaded back: a flat 33 x 33 map over
// the size, one layer of the colour with the whole weight, and the base map made from them when
// the data wakes (the colour within one step).
TEST(ContentTerrain, TheAssetsLoadBackAsAFlatMapOfOneLayerOfTheColour)
{
    StartContentBuilderEngine();
    SceneObjectDescription object;
    object.kind = SceneObjectDescription::kTerrain;
    object.name = "Ground";
    object.terrainSize[0] = 1.6f;
    object.terrainSize[1] = 0.5f;
    object.terrainSize[2] = 3.2f;
    object.colour = ColorRGBA(0.0f, 0.6275f, 0.0f, 1.0f);
    ContentTerrainAssets assets;
    // Default inputs, with null shader and cube, are enough because this terrain has no trees.
    TerrainData* data = MakeContentTerrainAssets(object, ContentTerrainInputs(), assets);
    ASSERT_NE(data, nullptr);
    const std::vector<Object*>& made = assets.stored;
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made.back(), data);
    // The two lists match only because there are no trees; a prefab and its parts would be in
    // stored but not in owned.
    EXPECT_EQ(assets.owned, made);
    EXPECT_TRUE(assets.prefabs.empty());

    ObjectFileWriter writer;
    // Local ids are the index plus one: 1 is the splat texture, 2 the alphamap and 3 the data. The
    // lookups after loading rely on this order.
    for (size_t i = 0; i < made.size(); ++i)
        writer.AddObject(*made[i], static_cast<int64_t>(i) + 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    // The originals go before the file is loaded, so what is checked below can only have come from
    // the file. Reverse order destroys the data before the textures it refers to.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        Object::DestroyAndFree(*it);
    // A writable array, since mkstemp replaces the X's in place. It also creates and opens the
    // file, but the bytes are written by path, so the descriptor is closed straight away.
    char path[] = "/tmp/orvex-content-terrain-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), core::string(path)));
    InitPersistentManager();
    PersistentManager& manager = GetPersistentManager();
    // Set up before the load, so that a warning or error logged while the objects are read or
    // woken fails the test below.
    LogCapture log;
    EXPECT_EQ(manager.LoadFileCompletely(path), 0);
    TerrainData* loaded = PPtr<TerrainData>(manager.GetInstanceIDFromPathAndLocalID(path, 3));
    Texture2D* splat = PPtr<Texture2D>(manager.GetInstanceIDFromPathAndLocalID(path, 1));
    Texture2D* alphamap = PPtr<Texture2D>(manager.GetInstanceIDFromPathAndLocalID(path, 2));
    // Removed before the assertions on the loaded objects, so that a failure there leaves no file
    // behind.
    unlink(path);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(splat, nullptr);
    ASSERT_NE(alphamap, nullptr);
    EXPECT_TRUE(log.Entries().empty());

    const Heightmap& heightmap = loaded->GetHeightmap();
    EXPECT_EQ(heightmap.GetWidth(), kContentTerrainSamples);
    EXPECT_EQ(heightmap.GetHeight(), kContentTerrainSamples);
    EXPECT_EQ(heightmap.GetLevels(), 1);
    // The maker sets a scale per cell, 1.6 / 32 and 3.2 / 32. Dividing by a power of two loses no
    // float precision, so the size comes back exactly.
    EXPECT_EQ(heightmap.GetSize(), Vector3f(1.6f, 0.5f, 3.2f));
    ASSERT_EQ(heightmap.GetHeights().size(), size_t(kContentTerrainSamples) * kContentTerrainSamples);
    EXPECT_TRUE(std::all_of(heightmap.GetHeights().begin(), heightmap.GetHeights().end(), [](int16_t h) { return h == 0; }));
    EXPECT_EQ(heightmap.GetPrecomputedErrorTable().size(), 5u);

    SplatDatabase& splats = loaded->GetSplatDatabase();
    ASSERT_EQ(splats.GetSplatPrototypes().size(), 1u);
    // The references must lead to the loaded textures, which shows that they survived the trip
    // through the file.
    EXPECT_EQ(splats.GetSplatPrototypes()[0].texture, PPtr<Texture2D>(splat));
    ASSERT_EQ(splats.GetAlphaTextures().size(), 1u);
    EXPECT_EQ(splats.GetAlphaTextures()[0], PPtr<Texture2D>(alphamap));
    EXPECT_EQ(splats.GetAlphamapResolution(), 16);
    EXPECT_EQ(splats.GetBaseMapResolution(), 16);
    // One pixel stands for the whole texture, since the splat texture and the alphamap are each
    // filled with a single colour.
    auto firstPixel = [](const Texture2D& texture) {
        std::vector<Color32> pixels(size_t(texture.GetDataWidth()) * size_t(texture.GetDataHeight()));
        EXPECT_TRUE(texture.GetPixels32(0, pixels.data(), pixels.size()));
        return pixels.empty() ? Color32(0, 0, 0, 0) : pixels[0];
    };
    // The green of 0.6275 becomes 0.6275 * 255 = 160.01, stored as 160.
    EXPECT_EQ(firstPixel(*splat), Color32(0, 160, 0, 255));
    EXPECT_EQ(alphamap->GetDataWidth(), 16);
    // Red is layer 0's weight: 255 gives the only layer everything.
    EXPECT_EQ(firstPixel(*alphamap).r, 255);
    EXPECT_EQ(firstPixel(*alphamap).g, 0);
    Texture2D* baseMap = splats.GetBasemap();
    ASSERT_NE(baseMap, nullptr);
    // The base map weighs each channel by the weight byte over 256: 160 * 255 / 256 = 159.
    const Color32 base = firstPixel(*baseMap);
    // The base map's alpha is left out of the comparison by putting 255 in its place.
    EXPECT_EQ(Color32(base.r, base.g, base.b, 255), Color32(0, 159, 0, 255));

    // The data goes first, then the textures it points to.
    for (Object* o : { static_cast<Object*>(loaded), static_cast<Object*>(alphamap), static_cast<Object*>(splat) })
        DestroyObjectHighLevel(o, true);
}

// The keys a terrain line adds: grass, trees, the billboard distance and the ground's drawing.
TEST(ContentTerrain, TerrainLinesCarryGrassTreesABillboardDistanceAndTheGround)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* error;
    };
    // The first line uses all the new keys at once. The others each break one rule: an incomplete
    // tree, a scale of zero, a rectangle of three numbers, a negative distance, an unknown word
    // for the ground, and trees on a mesh line.
    const Case cases[] = {
        { "terrain Grove size=30,12,40 grass=1,2,3,4 grasscolour=1,0,1,1 trees=7,2,7,1,-3,5,30,2 treecolour=1,0.5,0,1 billboard=20 ground=off\n", true, "" },
        { "terrain Grove trees=7,2,7\n", false, "line 1: bad property \"trees=7,2,7\"" },
        { "terrain Grove trees=7,2,7,0\n", false, "line 1: bad property \"trees=7,2,7,0\"" },
        { "terrain Grove grass=1,2,3\n", false, "line 1: bad property \"grass=1,2,3\"" },
        { "terrain Grove billboard=-1\n", false, "line 1: bad property \"billboard=-1\"" },
        { "terrain Grove ground=maybe\n", false, "line 1: bad property \"ground=maybe\"" },
        { "mesh Cube source=Cube.fbx trees=1,1,1,1\n", false, "line 1: bad property \"trees=1,1,1,1\"" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ContentDescription description;
        std::string error;
        EXPECT_EQ(ParseContentDescription(c.text, description, &error), c.ok);
        EXPECT_EQ(error, c.error);
        if (!c.ok)
            continue;
        const ContentTerrainDetails& details = description.objects.at(0).terrainDetails;
        EXPECT_TRUE(details.grass);
        EXPECT_EQ(details.grassRect[3], 4.0f);
        EXPECT_EQ(details.grassColour.g, 0.0f);
        // Two trees as one flat list, four numbers each, in the order of the line. Negative
        // coordinates are allowed here, because whether a point fits the terrain is tested only
        // when the assets are made.
        EXPECT_EQ(details.trees, (std::vector<float>{ 7, 2, 7, 1, -3, 5, 30, 2 }));
        EXPECT_EQ(details.treeColour.g, 0.5f);
        EXPECT_EQ(details.billboardDistance, 20.0f);
        EXPECT_FALSE(details.drawGround);
    }
}

// Grass and trees in the data: one detail prototype of the grass texture over the cells whose
// centres lie in the rectangle, preloaded into the atlas; one tree prototype of the cube prefab
// drawn with the trees' material, and an instance per point as its share of the terrain's box.
// Details that leave the terrain make no data.
TEST(ContentTerrain, GrassAndTreesGoIntoTheDataAsSharesOfTheTerrain)
{
    StartContentBuilderEngine();
    Shader* treeShader = MakeContentShader(FindContentMappedShaderSource(kContentTreeShaderName));
    // An empty mesh will do, because the prefab only refers to it and nothing is drawn.
    Mesh* cube = Object::Produce<Mesh>();
    ContentTerrainInputs inputs;
    inputs.treeShader = treeShader;
    inputs.cube = cube;
    struct Case
    {
        const char* where;
        std::vector<float> trees;
        float grass[4];
        const char* error; // empty: made
    };
    // The terrain below spans x from -20 to 20, y from 1 to 13 and z from 0 to 40. The tree at y =
    // 14 has a share of 13 / 12, above 1, and the grass from x = -21 starts one unit outside.
    const Case cases[] = {
        { "two trees, grass in a corner", { 5, 2, 10, 1, -10, 11, 30, 2 }, { -20, 0, -18, 2 }, "" },
        { "a tree above the box", { 5, 14, 10, 1 }, { -20, 0, -18, 2 }, "a tree of Grove leaves its terrain" },
        { "grass past the side", {}, { -21, 0, -18, 2 }, "the grass of Grove leaves its terrain" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        SceneObjectDescription object;
        object.kind = SceneObjectDescription::kTerrain;
        object.name = "Grove";
        object.position[0] = -20.0f;
        object.position[1] = 1.0f;
        object.terrainSize[0] = 40.0f;
        object.terrainSize[1] = 12.0f;
        object.terrainSize[2] = 40.0f;
        object.terrainDetails.trees = c.trees;
        // The details are filled in directly, without the parser, so the flag has to be set along
        // with the rectangle.
        object.terrainDetails.grass = true;
        std::copy(std::begin(c.grass), std::end(c.grass), object.terrainDetails.grassRect);
        object.terrainDetails.grassColour = ColorRGBA(1, 0, 1, 1);
        ContentTerrainAssets assets;
        std::string error;
        TerrainData* data = MakeContentTerrainAssets(object, inputs, assets, &error);
        EXPECT_EQ(error, c.error);
        // The refused cases have no data to inspect and go straight to the cleanup.
        if (data != nullptr)
        {
            // Splat, alphamap, grass texture, tree material, prefab and its three parts, data.
            ASSERT_EQ(assets.stored.size(), 9u);
            ASSERT_EQ(assets.prefabs.size(), 1u);
            // Index 4 follows the splat texture, the alphamap, the grass texture and the tree
            // material.
            EXPECT_EQ(assets.stored[4], assets.prefabs[0]);
            const DetailDatabase& detail = data->GetDetailDatabase();
            ASSERT_EQ(detail.GetDetailPrototypes().size(), 1u);
            EXPECT_EQ(detail.GetDetailPrototypes()[0].prototypeTexture, PPtr<Texture2D>(static_cast<Texture2D*>(assets.stored[2])));
            EXPECT_EQ(detail.GetPreloadTextureAtlasData().size(), 1u);
            // The count is per side, so it is 4 and not the 16 patches in all.
            ASSERT_EQ(detail.GetPatchCount(), kContentGrassPatches);
            // A 2 x 2 corner of a 40-unit side: 64 cells of 0.625 a side, 3 x 3 of whose centres lie in it.
            int filled = 0;
            for (const DetailPatch& patch : const_cast<DetailDatabase&>(detail).GetPatches())
                for (uint8_t count : patch.numberOfObjects)
                    filled += count == kContentGrassPerCell;
            // Along x the centres are -19.6875, -19.0625 and -18.4375; the next, -17.8125, is past
            // -18. The same holds along z, which gives 3 * 3 = 9.
            EXPECT_EQ(filled, 9);
            const TreeCollection& trees = data->GetTreeDatabase();
            ASSERT_EQ(trees.GetTreePrototypes().size(), 1u);
            EXPECT_EQ(trees.GetTreePrototypes()[0].prefab, PPtr<GameObject>(assets.prefabs[0]));
            ASSERT_EQ(trees.GetTreeInstances().size(), 2u);
            const TreeInstance& far = trees.GetTreeInstances()[1];
            // The second tree stands at (-10, 11, 30): (-10 + 20) / 40 = 0.25, (11 - 1) / 12 =
            // 0.833 and 30 / 40 = 0.75.
            EXPECT_FLOAT_EQ(far.position.x, 0.25f);
            EXPECT_FLOAT_EQ(far.position.y, 10.0f / 12.0f);
            EXPECT_FLOAT_EQ(far.position.z, 0.75f);
            EXPECT_EQ(far.widthScale, 2.0f);
            EXPECT_EQ(far.heightScale, 2.0f);
            EXPECT_EQ(far.color, Color32(255, 255, 255, 255));
        }
        // Runs for the refused cases too, since what was made before the failure is still listed.
        // The prefabs go first, with their components, so the renderer is gone before the material
        // it uses. The prefab's parts are not in owned, so nothing is destroyed twice.
        for (auto it = assets.prefabs.rbegin(); it != assets.prefabs.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
        for (auto it = assets.owned.rbegin(); it != assets.owned.rend(); ++it)
            Object::DestroyAndFree(*it);
    }
    // The cube and the shader were passed in and never listed in the assets, so the test frees
    // them itself, once all the cases that use them are done.
    Object::DestroyAndFree(cube);
    Object::DestroyAndFree(treeShader);
}
