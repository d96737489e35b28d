/*
 * Turns the description of a terrain into engine objects. ParseContentTerrainProperty fills a
 * ContentTerrainDetails one key at a time; MakeContentTerrainAssets then builds the textures, the
 * flat heightmap and the splat layer, and has AddGrass and AddTrees fill the same TerrainData.
 * Objects are recorded in ContentTerrainAssets as they are made, so that a caller given null can
 * still destroy them. AddContentTerrain comes last and puts a Terrain showing the data on a game
 * object.
 */
#include "Tools/ContentBuilder/ContentTerrain.h"

#include "Runtime/Math/Color.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentText.h"

#include <string>

namespace contentterrain_detail
{
constexpr int kSplatTextureSide = 4;
constexpr int kAlphamapSide = TerrainData::kMinimumAlphamapResolution;

// A readable texture of one colour, its pixels stored inline.
Texture2D* MakeSolidTexture(const std::string& name, int side, int32_t format, const Color32& colour, uint32_t flags)
{
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->ResetToDefaults();
    texture->SetName(name.c_str());
    // A texture that cannot be initialised is destroyed here, so the caller gets either a finished
    // texture or null.
    if (!texture->InitTexture(side, side, format, flags))
    {
        Object::DestroyAndFree(texture);
        return nullptr;
    }
    const std::vector<Color32> pixels(size_t(side) * size_t(side), colour);
    texture->SetPixels32(0, pixels.data(), pixels.size());
    // The smaller levels are derived from level 0, so this has to follow SetPixels32.
    if ((flags & Texture2D::kInitMipmaps) != 0)
        texture->RebuildMipMap();
    return texture;
}

// Comma-separated numbers, as many as there are (at least one).
bool ParseNumbers(const std::string& text, std::vector<float>& out)
{
    out.clear();
    size_t from = 0;
    for (;;)
    {
        // Each pass reads the piece up to the next comma; the last piece has none and runs to the
        // end of the text. "7,2,7" takes three passes and gives three numbers.
        const size_t comma = text.find(',', from);
        float value = 0.0f;
        if (!contenttext::ParseFloat(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), value))
            return false;
        out.push_back(value);
        if (comma == std::string::npos)
            return true;
        from = comma + 1;
    }
}

bool ParseColour(const std::string& text, ColorRGBA& out)
{
    // Parsed into a local first, so a bad value leaves out as it was.
    float c[4];
    if (!contenttext::ParseNumberList(text, c, 4))
        return false;
    out = ColorRGBA(c[0], c[1], c[2], c[3]);
    return true;
}

// The grass: one prototype, a quad of the solid texture standing up (waving-grass mode), over
// every detail cell whose centre lies in the rectangle. False when the rectangle leaves the
// terrain.
bool AddGrass(TerrainData& data, const SceneObjectDescription& object, Texture2D& texture)
{
    // The rectangle is x0, z0, x1, z1 in world units, while the terrain spans its position to its
    // position plus size; height plays no part.
    const ContentTerrainDetails& details = object.terrainDetails;
    const float* r = details.grassRect;
    const float x0 = object.position[0], z0 = object.position[2], sx = object.terrainSize[0], sz = object.terrainSize[2];
    // Edges may touch the terrain's border, but an empty or reversed rectangle is refused. The
    // test comes before anything is added to the data.
    if (r[0] < x0 || r[1] < z0 || r[2] > x0 + sx || r[3] > z0 + sz || r[2] <= r[0] || r[3] <= r[1])
        return false;
    DetailDatabase& detail = data.GetDetailDatabase();
    DetailPrototype prototype;
    prototype.prototypeTexture = PPtr<Texture2D>(&texture);
    prototype.minWidth = prototype.maxWidth = kContentGrassWidth;
    prototype.minHeight = prototype.maxHeight = kContentGrassHeight;
    prototype.renderMode = kDetailWavingGrass;
    detail.GetDetailPrototypes().push_back(prototype);
    detail.GetPreloadTextureAtlasData().push_back(PPtr<Texture2D>(&texture));
    constexpr int N = kContentGrassPatches, S = kContentGrassPatchSamples;
    detail.SetPatchGrid(N, S);
    dynamic_array<DetailPatch>& patches = detail.GetPatches();
    patches.resize(size_t(N) * N);
    for (DetailPatch& patch : patches)
    {
        // Each patch lists layer 0, the one prototype, with S * S = 256 counts for it. Patches
        // outside the rectangle keep their zeros.
        patch.layerIndices.push_back(0);
        patch.numberOfObjects.resize(size_t(S) * S, uint8_t(0));
    }
    for (int gz = 0; gz < N * S; ++gz)
        for (int gx = 0; gx < N * S; ++gx)
        {
            // The centre of a cell in world units. On a 40-unit side starting at -20, cell 0 of 64
            // has its centre at -20 + 0.5 / 64 * 40 = -19.6875.
            const float x = x0 + (float(gx) + 0.5f) / float(N * S) * sx, z = z0 + (float(gz) + 0.5f) / float(N * S) * sz;
            if (x < r[0] || x > r[2] || z < r[1] || z > r[3])
                continue;
            // The grid cell splits into a patch and a cell within it, both row by row along x. For
            // gx = 17, gz = 2 that is patch 1 and count 2 * 16 + 1 = 33.
            DetailPatch& patch = patches[size_t(gx / S) + size_t(gz / S) * N];
            patch.numberOfObjects[size_t(gz % S) * S + size_t(gx % S)] = uint8_t(kContentGrassPerCell);
        }
    return true;
}

// The trees: one prototype of a cube prefab drawn with the trees' material, and an instance per
// point, its position as a share of the terrain's box. False when a point leaves the box.
bool AddTrees(TerrainData& data, const SceneObjectDescription& object, const ContentTerrainInputs& inputs, ContentTerrainAssets& out)
{
    const ContentTerrainDetails& details = object.terrainDetails;
    Material* material = Object::Produce<Material>();
    material->ResetToDefaults();
    material->SetName((object.name + " Tree").c_str());
    material->SetShader(inputs.treeShader);
    material->GetSavedProperties().m_Colors[FastPropertyName::IndexOf("_Color")] = details.treeColour;
    // Recorded at once, before the steps below that can return false, so the caller can destroy
    // the material whatever happens.
    out.stored.push_back(material);
    out.owned.push_back(material);
    // Made inactive, so that its renderer is written and not run.
    GameObject* prefab = CreateGameObjectWithHideFlags((object.name + " Tree").c_str(), false, 0, "Transform", nullptr);
    // The prefab goes into prefabs and not into owned: its components are destroyed with it, and
    // listing them in owned as well would free them twice.
    out.prefabs.push_back(prefab);
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(*prefab, MeshFilter::GetTypeStatic()));
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*prefab, MeshRenderer::GetTypeStatic()));
    if (filter == nullptr || renderer == nullptr)
        return false;
    filter->SetSharedMesh(inputs.cube);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material, 0);
    out.stored.insert(out.stored.end(), { prefab, prefab->FindTransform(), filter, renderer });

    TreeCollection& trees = data.GetTreeDatabase();
    TreePrototype prototype;
    prototype.prefab = PPtr<GameObject>(prefab);
    trees.GetTreePrototypes().push_back(prototype);
    const float* p = object.position;
    const float* size = object.terrainSize;
    // Four numbers a tree: x, y, z and scale. The bound i + 3 keeps the reads inside the vector
    // even if its size is no multiple of 4.
    for (size_t i = 0; i + 3 < details.trees.size(); i += 4)
    {
        TreeInstance instance;
        const float* t = &details.trees[i];
        for (int axis = 0; axis < 3; ++axis)
        {
            // For a terrain at height 1 and 12 tall, a tree at y = 11 has the share (11 - 1) / 12
            // = 0.833.
            const float share = (t[axis] - p[axis]) / size[axis];
            // Written as a negation so that NaN, for which both comparisons are false, is refused
            // as well.
            if (!(share >= 0.0f && share <= 1.0f))
                return false;
            instance.position[axis] = share;
        }
        // One scale for width and height keeps the cube's proportions.
        instance.widthScale = instance.heightScale = t[3];
        instance.color = instance.lightmapColor = Color32(255, 255, 255, 255);
        // Index 0 is the single prototype pushed above.
        instance.index = 0;
        trees.GetTreeInstances().push_back(instance);
    }
    return true;
}
} // namespace contentterrain_detail

using namespace contentterrain_detail;

// Unknown keys and bad values both give false, so the caller cannot tell them apart from the
// result alone.
bool ParseContentTerrainProperty(ContentTerrainDetails& details, const std::string& key, const std::string& value)
{
    std::vector<float> numbers;
    // The assignment is meant: the result of the parse both switches the grass on and is what the
    // method returns.
    if (key == "grass")
        return details.grass = contenttext::ParseNumberList(value, details.grassRect, 4);
    if (key == "grasscolour")
        return ParseColour(value, details.grassColour);
    if (key == "trees")
    {
        // "7,2,7" gives three numbers and is refused. An empty list cannot slip through as a
        // multiple of 4, because ParseNumbers returns at least one number when it succeeds.
        if (!ParseNumbers(value, numbers) || numbers.size() % 4 != 0)
            return false;
        // The scales sit at 3, 7, 11 and so on. Zero, negative and NaN scales all fail this test.
        for (size_t i = 3; i < numbers.size(); i += 4)
            if (!(numbers[i] > 0.0f))
                return false;
        // The list is replaced, not extended, so a repeated key keeps only its last value.
        details.trees = numbers;
        return true;
    }
    if (key == "treecolour")
        return ParseColour(value, details.treeColour);
    // A negative distance is refused in the text because the field uses it to mean that none was
    // given.
    if (key == "billboard")
        return contenttext::ParseFloat(value, details.billboardDistance) && details.billboardDistance >= 0.0f;
    if (key == "ground" && (value == "on" || value == "off"))
    {
        details.drawGround = value == "on";
        return true;
    }
    return false;
}

// A null result comes with a message when grass or trees do not fit or their inputs are missing,
// but without one when a texture fails. Each object enters owned or prefabs before the next step
// that can fail.
TerrainData* MakeContentTerrainAssets(const SceneObjectDescription& object, const ContentTerrainInputs& inputs, ContentTerrainAssets& out,
                                      std::string* error)
{
    std::vector<Object*>& assets = out.stored;
    const ContentTerrainDetails& details = object.terrainDetails;
    Texture2D* splat = MakeSolidTexture(object.name + " Splat", kSplatTextureSide, kTexFormatRGBA32, ToColor32(object.colour), Texture2D::kInitMipmaps);
    // The alphamaps are ARGB32, as the terrain makes its own; layer 0's weight is the red channel.
    Texture2D* alphamap = MakeSolidTexture(object.name + " SplatAlpha 0", kAlphamapSide, kTexFormatARGB32, Color32(255, 0, 0, 0), 0);
    // Neither texture is in out yet, so whichever one was made has to be destroyed here. After
    // this point the cleanup is the caller's.
    if (splat == nullptr || alphamap == nullptr)
    {
        for (Texture2D* texture : { splat, alphamap })
            if (texture != nullptr)
                Object::DestroyAndFree(texture);
        return nullptr;
    }
    alphamap->SetWrapMode(1);
    assets.push_back(splat);
    assets.push_back(alphamap);
    out.owned.push_back(splat);
    out.owned.push_back(alphamap);
    Texture2D* grass = nullptr;
    if (details.grass)
    {
        grass = MakeSolidTexture(object.name + " Grass", kSplatTextureSide, kTexFormatRGBA32, ToColor32(details.grassColour), Texture2D::kInitMipmaps);
        if (grass == nullptr)
            return nullptr;
        assets.push_back(grass);
        out.owned.push_back(grass);
    }

    TerrainData* data = Object::Produce<TerrainData>();
    data->ResetToDefaults();
    data->SetName(object.name.c_str());
    // A flat map of one level: 33 samples a side, the size over its 32 cells.
    Heightmap& heightmap = data->GetHeightmap();
    constexpr int32_t cells = kContentTerrainSamples - 1;
    heightmap.SetResolutionFields(kContentTerrainSamples, kContentTerrainSamples, 1);
    // The horizontal scale is per cell and the vertical one is the full height: a side of 1.6
    // gives 1.6 / 32 = 0.05.
    heightmap.SetScale(Vector3f(object.terrainSize[0] / float(cells), object.terrainSize[1], object.terrainSize[2] / float(cells)));
    // The heights have to be in place before the consistency check and the recomputation over the
    // whole map.
    heightmap.GetHeights().resize(size_t(kContentTerrainSamples) * size_t(kContentTerrainSamples), int16_t(0));
    heightmap.CheckConsistency();
    heightmap.RecomputeRegion(0, 0, kContentTerrainSamples, kContentTerrainSamples);

    SplatDatabase& splats = data->GetSplatDatabase();
    SplatPrototype layer;
    layer.texture = PPtr<Texture2D>(splat);
    // One tile covers the whole terrain, so the texture does not repeat across it.
    layer.tileSize = Vector2f(object.terrainSize[0], object.terrainSize[2]);
    splats.GetSplatPrototypes().push_back(layer);
    splats.GetAlphaTextures().push_back(PPtr<Texture2D>(alphamap));
    splats.SetAlphamapResolution(kAlphamapSide);
    splats.SetBaseMapResolution(TerrainData::kMinimumBaseMapResolution);
    // The data is owned from here on, so the caller can destroy it if the grass or the trees fail.
    // It joins stored only at the very end, which makes it the last object there and keeps
    // unfinished data out of the list.
    out.owned.push_back(data);
    if (grass != nullptr && !AddGrass(*data, object, *grass))
    {
        contenttext::Fail(error, "the grass of " + object.name + " leaves its terrain");
        return nullptr;
    }
    if (!details.trees.empty())
    {
        // Checked only for a line with trees; without them both inputs may be null.
        if (inputs.treeShader == nullptr || inputs.cube == nullptr)
        {
            contenttext::Fail(error, "no tree shader or cube for the trees of " + object.name);
            return nullptr;
        }
        if (!AddTrees(*data, object, inputs, out))
        {
            contenttext::Fail(error, "a tree of " + object.name + " leaves its terrain");
            return nullptr;
        }
    }
    assets.push_back(data);
    return data;
}

// Null data gives null and leaves the object without a component. The caller can therefore pass on
// the result of MakeContentTerrainAssets unchecked and test only what comes back here.
Component* AddContentTerrain(GameObject& go, TerrainData* data, const ContentTerrainDetails& details)
{
    Terrain* terrain = data != nullptr ? static_cast<Terrain*>(AddComponent(go, Terrain::GetTypeStatic())) : nullptr;
    if (terrain != nullptr)
    {
        terrain->SetTerrainData(data);
        terrain->SetDrawHeightmap(details.drawGround);
        // A negative distance means that the line gave none, and the component keeps its own.
        if (details.billboardDistance >= 0.0f)
            terrain->SetTreeBillboardDistance(details.billboardDistance);
    }
    return terrain;
}
