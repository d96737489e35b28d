#include "Tools/ContentBuilder/ContentTerrain.h"

#include "Runtime/Math/Color.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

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
    if (!texture->InitTexture(side, side, format, flags))
    {
        Object::DestroyAndFree(texture);
        return nullptr;
    }
    const std::vector<Color32> pixels(size_t(side) * size_t(side), colour);
    texture->SetPixels32(0, pixels.data(), pixels.size());
    if ((flags & Texture2D::kInitMipmaps) != 0)
        texture->RebuildMipMap();
    return texture;
}
} // namespace contentterrain_detail

using namespace contentterrain_detail;

TerrainData* MakeContentTerrainAssets(const SceneObjectDescription& object, std::vector<Object*>& assets)
{
    Texture2D* splat = MakeSolidTexture(object.name + " Splat", kSplatTextureSide, kTexFormatRGBA32, ToColor32(object.colour), Texture2D::kInitMipmaps);
    // The alphamaps are ARGB32, as the terrain makes its own; layer 0's weight is the red channel.
    Texture2D* alphamap = MakeSolidTexture(object.name + " SplatAlpha 0", kAlphamapSide, kTexFormatARGB32, Color32(255, 0, 0, 0), 0);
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

    TerrainData* data = Object::Produce<TerrainData>();
    data->ResetToDefaults();
    data->SetName(object.name.c_str());
    // A flat map of one level: 33 samples a side, the size over its 32 cells.
    Heightmap& heightmap = data->GetHeightmap();
    constexpr int32_t cells = kContentTerrainSamples - 1;
    heightmap.SetResolutionFields(kContentTerrainSamples, kContentTerrainSamples, 1);
    heightmap.SetScale(Vector3f(object.terrainSize[0] / float(cells), object.terrainSize[1], object.terrainSize[2] / float(cells)));
    heightmap.GetHeights().resize(size_t(kContentTerrainSamples) * size_t(kContentTerrainSamples), int16_t(0));
    heightmap.CheckConsistency();
    heightmap.RecomputeRegion(0, 0, kContentTerrainSamples, kContentTerrainSamples);

    SplatDatabase& splats = data->GetSplatDatabase();
    SplatPrototype layer;
    layer.texture = PPtr<Texture2D>(splat);
    layer.tileSize = Vector2f(object.terrainSize[0], object.terrainSize[2]);
    splats.GetSplatPrototypes().push_back(layer);
    splats.GetAlphaTextures().push_back(PPtr<Texture2D>(alphamap));
    splats.SetAlphamapResolution(kAlphamapSide);
    splats.SetBaseMapResolution(TerrainData::kMinimumBaseMapResolution);
    assets.push_back(data);
    return data;
}

Component* AddContentTerrain(GameObject& go, TerrainData* data)
{
    Terrain* terrain = data != nullptr ? static_cast<Terrain*>(AddComponent(go, Terrain::GetTypeStatic())) : nullptr;
    if (terrain != nullptr)
        terrain->SetTerrainData(data);
    return terrain;
}
