// The content's terrains: the "terrain" lines, and the assets MakeContentTerrainAssets makes,
// written into a file and loaded back as the player loads them.
#include "Tools/ContentBuilder/ContentTerrain.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(ContentTerrain, TerrainLinesHaveASizeAndALayerColour)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* error;
    };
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
        if (!c.ok)
            continue;
        ASSERT_EQ(description.objects.size(), 1u);
        const SceneObjectDescription& terrain = description.objects[0];
        EXPECT_EQ(terrain.kind, SceneObjectDescription::kTerrain);
        EXPECT_TRUE(terrain.meshName.empty());
        EXPECT_EQ(terrain.terrainSize[0], 2.0f);
        EXPECT_EQ(terrain.terrainSize[1], 0.5f);
        EXPECT_EQ(terrain.terrainSize[2], 3.0f);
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
    std::vector<Object*> made;
    TerrainData* data = MakeContentTerrainAssets(object, made);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made.back(), data);

    ObjectFileWriter writer;
    for (size_t i = 0; i < made.size(); ++i)
        writer.AddObject(*made[i], static_cast<int64_t>(i) + 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        Object::DestroyAndFree(*it);
    char path[] = "/tmp/orvex-content-terrain-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), core::string(path)));
    InitPersistentManager();
    PersistentManager& manager = GetPersistentManager();
    LogCapture log;
    EXPECT_EQ(manager.LoadFileCompletely(path), 0);
    TerrainData* loaded = PPtr<TerrainData>(manager.GetInstanceIDFromPathAndLocalID(path, 3));
    Texture2D* splat = PPtr<Texture2D>(manager.GetInstanceIDFromPathAndLocalID(path, 1));
    Texture2D* alphamap = PPtr<Texture2D>(manager.GetInstanceIDFromPathAndLocalID(path, 2));
    unlink(path);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(splat, nullptr);
    ASSERT_NE(alphamap, nullptr);
    EXPECT_TRUE(log.Entries().empty());

    const Heightmap& heightmap = loaded->GetHeightmap();
    EXPECT_EQ(heightmap.GetWidth(), kContentTerrainSamples);
    EXPECT_EQ(heightmap.GetHeight(), kContentTerrainSamples);
    EXPECT_EQ(heightmap.GetLevels(), 1);
    EXPECT_EQ(heightmap.GetSize(), Vector3f(1.6f, 0.5f, 3.2f));
    ASSERT_EQ(heightmap.GetHeights().size(), size_t(kContentTerrainSamples) * kContentTerrainSamples);
    EXPECT_TRUE(std::all_of(heightmap.GetHeights().begin(), heightmap.GetHeights().end(), [](int16_t h) { return h == 0; }));
    EXPECT_EQ(heightmap.GetPrecomputedErrorTable().size(), 5u);

    SplatDatabase& splats = loaded->GetSplatDatabase();
    ASSERT_EQ(splats.GetSplatPrototypes().size(), 1u);
    EXPECT_EQ(splats.GetSplatPrototypes()[0].texture, PPtr<Texture2D>(splat));
    ASSERT_EQ(splats.GetAlphaTextures().size(), 1u);
    EXPECT_EQ(splats.GetAlphaTextures()[0], PPtr<Texture2D>(alphamap));
    EXPECT_EQ(splats.GetAlphamapResolution(), 16);
    EXPECT_EQ(splats.GetBaseMapResolution(), 16);
    auto firstPixel = [](const Texture2D& texture) {
        std::vector<Color32> pixels(size_t(texture.GetDataWidth()) * size_t(texture.GetDataHeight()));
        EXPECT_TRUE(texture.GetPixels32(0, pixels.data(), pixels.size()));
        return pixels.empty() ? Color32(0, 0, 0, 0) : pixels[0];
    };
    EXPECT_EQ(firstPixel(*splat), Color32(0, 160, 0, 255));
    EXPECT_EQ(alphamap->GetDataWidth(), 16);
    EXPECT_EQ(firstPixel(*alphamap).r, 255);
    EXPECT_EQ(firstPixel(*alphamap).g, 0);
    Texture2D* baseMap = splats.GetBasemap();
    ASSERT_NE(baseMap, nullptr);
    // The base map weighs each channel by the weight byte over 256: 160 * 255 / 256 = 159.
    const Color32 base = firstPixel(*baseMap);
    EXPECT_EQ(Color32(base.r, base.g, base.b, 255), Color32(0, 159, 0, 255));

    for (Object* o : { static_cast<Object*>(loaded), static_cast<Object*>(alphamap), static_cast<Object*>(splat) })
        DestroyObjectHighLevel(o, true);
}
