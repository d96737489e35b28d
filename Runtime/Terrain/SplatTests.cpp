// Splat maps, the base map and the terrain materials: alphamaps made when missing, the alphamap
// checks, the base textures' sizes, contents and mip choice, and the pass and base-map
// materials with their shaders and properties.
#include "Runtime/Terrain/SplatDatabase.h"

#include "Runtime/Images/Image.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/Testing/TerrainTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <vector>

namespace splattests
{
using namespace terraintest;
// Not a test case: it hands RegisterTerrainTestClasses to the test support, as the tests below
// create textures, materials and TerrainData objects.
ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainTestClasses);

// A texture of the size with its whole mip chain, each level filled with its own colour.
Texture2D* MakeTexture(TerrainScope& scope, int32_t size, const std::vector<Color32>& levelColours, int32_t format = kTexFormatRGBA32)
{
    Texture2D* texture = scope.Keep(CreateTexture2DObject(4, kMemTexture));
    texture->InitTexture(size, size, format, Texture2D::kInitMipmaps, 1);
    for (int32_t mip = 0; mip < texture->GetMipCount(); ++mip)
    {
        ImageReference image;
        if (!texture->GetWriteImageReference(image, 0, mip))
            continue;
        // Levels past the end of the list repeat its last colour, so a list of one fills the whole
        // chain. The list must hold at least one colour, since size() - 1 would wrap on an empty
        // one.
        const Color32 c = levelColours[std::min<size_t>(size_t(mip), levelColours.size() - 1)];
        image.ClearImage(c);
    }
    return texture;
}

// Reads level 0 only. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value; if the read fails the pixels stay as the vector made them and the
// caller's comparisons go on.
std::vector<Color32> Pixels(const Texture2D& texture)
{
    std::vector<Color32> out(size_t(texture.GetDataWidth()) * size_t(texture.GetDataHeight()));
    EXPECT_TRUE(texture.GetPixels32(0, out.data(), out.size()));
    return out;
}

// The shaders the terrain's material types name, with the splat properties, in a mapper.
struct TerrainShaders
{
    // Passing false leaves firstPass and addPass null and puts Diffuse alone in the mapper, which
    // is how the fallback test gets a project without terrain shaders.
    explicit TerrainShaders(shadertest::Objects& objects, bool withTerrainShaders = true) : mapper(objects)
    {
        auto make = [&](const char* name, bool splat) {
            SerializedShader parsed = shadertest::ShaderWith(name, { { shadertest::SimplePass("") } });
            shadertest::AddProperty(parsed, "_MainTex", kSerializedPropertyTexture, 0);
            // Diffuse gets _MainTex alone. The terrain shaders get four numbered slots of each
            // splat property but no _Smoothness ones, and the five-layer test relies on that gap.
            if (splat)
            {
                shadertest::AddProperty(parsed, "_Control", kSerializedPropertyTexture, 0);
                for (int j = 0; j < 4; ++j)
                {
                    const std::string digit = std::to_string(j);
                    shadertest::AddProperty(parsed, ("_Splat" + digit).c_str(), kSerializedPropertyTexture, 0);
                    shadertest::AddProperty(parsed, ("_Normal" + digit).c_str(), kSerializedPropertyTexture, 0);
                    // Specular and metallic default to 1, not 0, so a zero read back from a
                    // material later shows that it was written there and did not come from the
                    // shader.
                    shadertest::AddProperty(parsed, ("_Specular" + digit).c_str(), kSerializedPropertyColor, 1, 1, 1, 1);
                    shadertest::AddProperty(parsed, ("_Metallic" + digit).c_str(), kSerializedPropertyFloat, 1);
                }
            }
            Shader* shader = objects.MakeShader(parsed);
            // A shader can be found by name only once the mapper holds it; FindShaders in the
            // tests below depends on this step.
            mapper.mapper->AddShader(shader, core::string(name));
            return shader;
        };
        diffuse = make("Diffuse", false);
        if (withTerrainShaders)
        {
            firstPass = make("Nature/Terrain/Diffuse", true);
            addPass = make("Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", true);
        }
    }
    shadertest::MapperScope mapper;
    Shader* diffuse = nullptr;
    Shader* firstPass = nullptr;
    Shader* addPass = nullptr;
};
} // namespace splattests

using namespace splattests;

TEST(SplatDatabase, WithoutLayersTheBaseMapIsOpaqueWhiteAndTheMetallicTextureZero)
{
    TerrainScope scope;
    TerrainData* data = scope.MakeData(0, Vector3f(32, 10, 32));
    SplatDatabase& splats = data->GetSplatDatabase();
    // The alphamap resolution is left as it was made. With a base map of 64 the quarter is 16, so
    // any alphamap resolution from 16 up gives the same metallic size.
    splats.SetBaseMapResolution(64);
    splats.GenerateBaseMap(false);
    Texture2D* base = splats.GetBasemap();
    ASSERT_NE(nullptr, base);
    EXPECT_EQ(64, base->GetDataWidth());
    EXPECT_EQ(kHideAndDontSave, base->GetHideFlags());
    for (const Color32& c : Pixels(*base))
        ASSERT_TRUE(c == Color32(255, 255, 255, 255));
    Texture2D* metallic = splats.GetMetallicSpecularTexture();
    ASSERT_NE(nullptr, metallic);
    EXPECT_EQ(16, metallic->GetDataWidth()) << "min(512, 64 / 4)";
    for (const Color32& c : Pixels(*metallic))
        ASSERT_TRUE(c == Color32(0, 0, 0, 0));
    // Generating also records the colour space the textures were made for and clears the dirty
    // mark.
    EXPECT_EQ(GetColorSpace(), splats.GetColorSpace());
    EXPECT_FALSE(splats.IsBaseMapDirty());
}

TEST(SplatDatabase, TheMetallicTextureIsTheSmallerOfTheAlphamapAndAQuarterOfTheBaseMap)
{
    TerrainScope scope;
    struct Case
    {
        int32_t alphamap, baseMap, expected;
    };
    // A quarter of 1024 is 256. The first case has the larger alphamap, so the quarter wins:
    // min(512, 256) = 256. In the second the alphamap wins: min(128, 256) = 128.
    const Case cases[] = { { 512, 1024, 256 }, { 128, 1024, 128 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alphamap);
        TerrainData* data = scope.MakeData(0);
        // Both resolutions are set before the base map is generated, because the sizes of the two
        // textures are taken from them at that point.
        data->GetSplatDatabase().SetAlphamapResolution(c.alphamap);
        data->GetSplatDatabase().SetBaseMapResolution(c.baseMap);
        data->GetSplatDatabase().GenerateBaseMap(false);
        EXPECT_EQ(c.expected, data->GetSplatDatabase().GetMetallicSpecularTexture()->GetDataWidth());
        EXPECT_EQ(c.baseMap, data->GetSplatDatabase().GetBasemap()->GetDataWidth());
    }
}

// A texture of 1024 texels tiled ten times across a base map of 1024 (102 texels a tile) is
// read at mip trunc(0.5 log2(1048576 / 10404)) = 3, blended by its weight.
TEST(SplatDatabase, TheBaseMapReadsEachLayerAtTheMipClosestToItsTiling)
{
    TerrainScope scope;
    TerrainData* data = scope.MakeData(0, Vector3f(64, 10, 64)); // 1024 across
    SplatDatabase& splats = data->GetSplatDatabase();
    splats.SetBaseMapResolution(1024);
    splats.SetAlphamapResolution(16);
    // A texture of 1024 has 11 levels, 1024 down to 1. Only level 3 is not blue, so a read from a
    // neighbouring level, or a blend with one, would show up as blue in the result.
    std::vector<Color32> levels(11, Color32(0, 0, 255, 255));
    levels[3] = Color32(200, 40, 0, 255);
    SplatPrototype layer;
    layer.texture = PPtr<Texture2D>(MakeTexture(scope, 1024, levels));
    // 1024 / 102.4 gives the ten tiles across. The 102.4 base map texels a tile covers count as
    // 102, and 102 * 102 is the 10404 in the formula: 1048576 / 10404 is about 100.8, half its
    // log2 about 3.3, cut to 3.
    layer.tileSize = Vector2f(102.4f, 102.4f);
    splats.GetSplatPrototypes().push_back(layer);
    // Red carries the weight of the first layer. Every texel has 255 there, so the layer covers
    // the whole map.
    splats.GetAlphaTextures().push_back(PPtr<Texture2D>(MakeTexture(scope, 16, { Color32(255, 0, 0, 0) })));
    splats.GenerateBaseMap(false);
    const std::vector<Color32> pixels = Pixels(*splats.GetBasemap());
    // The first texel, one in row 512 at column 300, and the last.
    for (size_t i : { size_t(0), size_t(1024 * 512 + 300), pixels.size() - 1 })
    {
        SCOPED_TRACE(i);
        // A full weight of 255 is divided by 256, so colours come out slightly darker: 200 becomes
        // 199 and 40 becomes 39.
        EXPECT_EQ(200 * 255 / 256, pixels[i].r);
        EXPECT_EQ(40 * 255 / 256, pixels[i].g);
        EXPECT_EQ(0, pixels[i].b);
    }
}

TEST(SplatDatabase, MissingAlphamapsAreMadeAndWrongSizesReported)
{
    TerrainScope scope;
    TerrainData* data = scope.MakeData(0);
    SplatDatabase& splats = data->GetSplatDatabase();
    splats.SetAlphamapResolution(32);
    // One alphamap weighs four layers, so five layers need two. Resizing leaves both entries null,
    // and those are the ones CreateMissingAlphamaps has to fill.
    splats.GetSplatPrototypes().resize(5);
    splats.GetAlphaTextures().resize(2);
    splats.CreateMissingAlphamaps();
    ASSERT_TRUE(splats.GetAlphaTextures()[0].IsValid());
    ASSERT_TRUE(splats.GetAlphaTextures()[1].IsValid());
    Texture2D* first = splats.GetAlphaTextures()[0];
    // The database made these two textures itself, so they are handed to the scope here, as
    // MakeTexture does with its own.
    scope.Keep(first);
    scope.Keep(static_cast<Texture2D*>(splats.GetAlphaTextures()[1]));
    // The number in the name is not the index: the texture at index 0 is called SplatAlpha 2.
    EXPECT_STREQ("SplatAlpha 2", first->GetName());
    EXPECT_EQ(32, first->GetDataWidth());
    EXPECT_EQ(kTexFormatARGB32, first->GetTextureFormat());
    EXPECT_TRUE(splats.IsBaseMapDirty());
    // The first alphamap weighs its first layer fully, the second nothing.
    dynamic_array<uint8_t> weights(kMemTempAlloc);
    splats.GetAlphamapBytes(weights, true);
    ASSERT_EQ(size_t(32 * 32 * 5), weights.size());
    // The bytes run layer by layer within each texel. weights[1] is therefore layer 1 of the first
    // texel and not layer 0 of the second, which would be 255, and weights[4] is the fifth layer,
    // read from the second alphamap.
    EXPECT_EQ(255, weights[0]);
    EXPECT_EQ(0, weights[1]);
    EXPECT_EQ(0, weights[4]);

    struct Case
    {
        const char* name;
        int32_t firstSize, secondSize;
        const char* message;
        uint32_t mode;
        int32_t resolution;
    };
    // The two mismatches are treated differently. When a later texture disagrees with the first it
    // is an error and the setting stays at 32; when the first disagrees with the setting it is a
    // warning and the setting follows the texture, here down to 16.
    const Case cases[] = {
        { "the second of another size", 32, 16, "splatdatabase alphamap 1 texture size doesn't match to other alphamap textures.", kLogModeError, 32 },
        { "the first of another size", 16, 16,
          "splatdatabase alphamap 0 texture size doesn't match alphamap resolution setting: please resave the terrain asset.", kLogModeScriptingWarning, 16 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set again for each case, because GetAlphamapBytes may change the resolution and a case
        // must not start from the one before.
        splats.SetAlphamapResolution(32);
        splats.GetAlphaTextures()[0] = PPtr<Texture2D>(MakeTexture(scope, c.firstSize, { Color32(0, 0, 0, 0) }));
        splats.GetAlphaTextures()[1] = PPtr<Texture2D>(MakeTexture(scope, c.secondSize, { Color32(0, 0, 0, 0) }));
        // The capture starts after the textures are in place, so the first entry comes from
        // GetAlphamapBytes and not from the preparation.
        LogCapture log;
        splats.GetAlphamapBytes(weights, true);
        ASSERT_GE(log.Entries().size(), 1u);
        EXPECT_EQ(c.message, log.Entries()[0].message);
        // The mode is a set of bits, so only the expected one is compared and others may be set as
        // well.
        EXPECT_EQ(c.mode, log.Entries()[0].mode & c.mode);
        // The message points at the terrain data, not at the texture with the wrong size.
        EXPECT_EQ(data->GetInstanceID(), log.Entries()[0].instanceID);
        EXPECT_EQ(c.resolution, splats.GetAlphamapResolution());
    }
}

TEST(SplatMaterials, FiveLayersMakeTwoPassesWhoseMissingLayersAreEmpty)
{
    TerrainScope scope;
    shadertest::Objects objects;
    TerrainShaders shaders(objects);
    // The terrain is 160 by 320 across, by the same factor of 16 that makes 64 into 1024 in the
    // mip test. Unequal sides reveal a mix-up of the two axes.
    TerrainData* data = scope.MakeData(0, Vector3f(10, 10, 20));
    SplatDatabase& splats = data->GetSplatDatabase();
    splats.SetAlphamapResolution(16);
    Texture2D* texture = MakeTexture(scope, 16, { Color32(9, 9, 9, 9) });
    for (int k = 0; k < 5; ++k)
    {
        SplatPrototype layer;
        layer.texture = PPtr<Texture2D>(texture);
        layer.tileSize = Vector2f(4, 5);
        layer.tileOffset = Vector2f(1, 2);
        // Only the first component differs from layer to layer, so it tells which layer ended up
        // in which slot.
        layer.specularMetallic = Vector4f(0.1f * k, 0.2f, 0.3f, 0.5f);
        splats.GetSplatPrototypes().push_back(layer);
    }
    splats.GetAlphaTextures().push_back(PPtr<Texture2D>(MakeTexture(scope, 16, { Color32(255, 0, 0, 0) })));
    splats.GetAlphaTextures().push_back(PPtr<Texture2D>(MakeTexture(scope, 16, { Color32(0, 0, 0, 0) })));
    SplatMaterials materials(PPtr<TerrainData>(data), PPtr<Material>(), GetSplatShaderNames(1), Color32(127, 127, 127, 255), 0.078125f);
    // The shaders have to be found before Update, which builds the pass materials from them.
    materials.FindShaders();
    materials.Update();
    EXPECT_EQ(shaders.firstPass, materials.GetFirstPassShader());
    EXPECT_EQ(shaders.addPass, materials.GetAddPassShader());
    EXPECT_EQ(shaders.diffuse, materials.GetBaseMapShader());
    Material* passes[SplatMaterials::kMaxPassMaterials];
    ASSERT_EQ(2, materials.GetPassMaterials(passes));
    EXPECT_EQ(shaders.firstPass, passes[0]->GetShader());
    EXPECT_EQ(shaders.addPass, passes[1]->GetShader());
    // The add pass is queued one after the first pass, so that it draws on top of ground already
    // there.
    EXPECT_EQ(passes[0]->GetActualRenderQueue() + 1, passes[1]->GetCustomRenderQueue());
    Material& second = *passes[1];
    // The second pass starts over with its own alphamap and with layer 4 in slot 0.
    EXPECT_EQ(splats.GetAlphaTextures()[1].GetInstanceID(), second.GetTexture(FastPropertyName("_Control"))->GetInstanceID());
    EXPECT_EQ(texture, second.GetTexture(FastPropertyName("_Splat0")));
    float st[4];
    second.GetTextureScaleAndOffset(FastPropertyName("_Splat0"), st);
    // The scale is the terrain's size over the tile's, 40 tiles by 64. The offset is in tiles too:
    // 1 / 4 and 2 / 5.
    EXPECT_FLOAT_EQ(160.0f / 4.0f, st[0]);
    EXPECT_FLOAT_EQ(320.0f / 5.0f, st[1]);
    EXPECT_FLOAT_EQ(0.25f, st[2]);
    EXPECT_FLOAT_EQ(0.4f, st[3]);
    // Layer 4 has 0.1 * 4 = 0.4 as its red. Its fourth component, 0.5, is the metallic value.
    EXPECT_FLOAT_EQ(0.4f, second.GetColor(FastPropertyName("_Specular0")).r);
    EXPECT_FLOAT_EQ(0.5f, second.GetFloat(FastPropertyName("_Metallic0")));
    // Slots 1 to 3 have no layer. They must be written as empty, because the shader's own defaults
    // of 1 would otherwise remain.
    for (const char* digit : { "1", "2", "3" })
    {
        SCOPED_TRACE(digit);
        EXPECT_EQ(nullptr, second.GetTexture(FastPropertyName((std::string("_Splat") + digit).c_str())));
        EXPECT_EQ(nullptr, second.GetTexture(FastPropertyName((std::string("_Normal") + digit).c_str())));
        const ColorRGBA specular = second.GetColor(FastPropertyName((std::string("_Specular") + digit).c_str()));
        EXPECT_TRUE(specular == ColorRGBA(0, 0, 0, 0));
        EXPECT_EQ(0.0f, second.GetFloat(FastPropertyName((std::string("_Metallic") + digit).c_str())));
    }
    ASSERT_NE(nullptr, materials.GetBaseMapMaterial());
    EXPECT_EQ(splats.GetBasemap(), materials.GetBaseMapMaterial()->GetTexture(FastPropertyName("_MainTex")));
    EXPECT_TRUE(splats.GetMaterialRequiresMetallic()) << "the passes have _Metallic0";
    EXPECT_FALSE(splats.GetMaterialRequiresSmoothness()) << "but no _Smoothness0";
    // One alphamap fewer: the second pass goes.
    splats.GetAlphaTextures().resize(1);
    // Five layers are still listed, so the number of passes follows the alphamaps and not the
    // layers.
    materials.Update();
    EXPECT_EQ(1, materials.GetPassMaterials(passes));
}

TEST(SplatMaterials, MissingTerrainShadersFallBackToDiffuseWithOneError)
{
    TerrainScope scope;
    shadertest::Objects objects;
    TerrainShaders shaders(objects, false);
    TerrainData* data = scope.MakeData(0);
    LogCapture log;
    SplatMaterials materials(PPtr<TerrainData>(data), PPtr<Material>(), GetSplatShaderNames(0), Color32(127, 127, 127, 255), 0.1f);
    materials.FindShaders();
    EXPECT_EQ(shaders.diffuse, materials.GetFirstPassShader());
    EXPECT_EQ(shaders.diffuse, materials.GetAddPassShader());
    EXPECT_EQ(shaders.diffuse, materials.GetBaseMapShader()) << "the standard type's base map is Diffuse anyway";
    // Two shaders are missing, the first pass and the add pass, yet a single message is logged for
    // both.
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings.",
              log.Entries()[0].message);
    // No object is attached to this message, unlike the alphamap ones, which carry the terrain
    // data.
    EXPECT_EQ(0, log.Entries()[0].instanceID);
    EXPECT_EQ(kLogModeError, log.Entries()[0].mode & kLogModeError);
}

TEST(SplatMaterials, TheShaderNameTableFollowsTheMaterialType)
{
    struct Case
    {
        int32_t type;
        const char* firstPass;
        const char* baseMap;
    };
    // Types 0 to 2 have rows of their own. Type 3, the one for which Terrain passes its template
    // on, and values outside the table such as 7 and -1 get the names of type 1.
    const Case cases[] = { { 0, "Nature/Terrain/Standard", "Diffuse" },
                           { 1, "Nature/Terrain/Diffuse", "Diffuse" },
                           { 2, "Nature/Terrain/Specular", "Hidden/TerrainEngine/Splatmap/Specular-Base" },
                           { 3, "Nature/Terrain/Diffuse", "Diffuse" },
                           { 7, "Nature/Terrain/Diffuse", "Diffuse" },
                           { -1, "Nature/Terrain/Diffuse", "Diffuse" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_STREQ(c.firstPass, GetSplatShaderNames(c.type).firstPass);
        EXPECT_STREQ(c.baseMap, GetSplatShaderNames(c.type).baseMap);
    }
}
