// SplatDatabase: the texture layers of a terrain data asset. Each SplatPrototype names a colour
// texture, a normal map, its tiling and its specular/metallic and smoothness; alphamap k holds
// the weights of layers 4k to 4k + 3 in its RGBA channels. At run time the database makes the
// alphamaps a file lacks and generates two textures of its own: the base map (the layers blended
// once, drawn on distant patches) and the metallic/specular base texture. Main thread, except
// GenerateBaseMap(true), which the loading thread runs with thread-safe look-ups only.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Object.h"

#include <cstdint>

class TerrainData;
class Texture2D;

struct SplatPrototype
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    Vector2f tileSize = Vector2f(15.0f, 15.0f);
    Vector2f tileOffset = Vector2f(0.0f, 0.0f);
    Vector4f specularMetallic = Vector4f(0.0f, 0.0f, 0.0f, 0.0f); // x, y, z specular colour; w metallic
    float smoothness = 0.0f;

    static const char* GetTypeString() { return "SplatPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class SplatDatabase
{
public:
    explicit SplatDatabase(TerrainData* owner);
    ~SplatDatabase();
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    static const char* GetTypeString() { return "SplatDatabase"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Makes the missing alphamaps, then generates or adopts the base textures.
    void AwakeAfterLoad();
    void CreateMissingAlphamaps();
    void GenerateBaseMap(bool onLoadingThread);
    // The base map, generated again first when the colour space changed; null while it has no
    // instance ID.
    Texture2D* GetBasemap();
    Texture2D* GetMetallicSpecularTexture() const { return m_MetallicSpecularBaseMap; }
    // The weights of every layer, A x A texels of one byte per layer (A the alphamap resolution).
    void GetAlphamapBytes(dynamic_array<uint8_t>& out, bool mainThread);
    // Destroys the two generated textures.
    void DestroyBaseTextures();

    dynamic_array<SplatPrototype>& GetSplatPrototypes() { return m_Splats; }
    const dynamic_array<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    dynamic_array<PPtr<Texture2D>>& GetAlphaTextures() { return m_AlphaTextures; }
    const dynamic_array<PPtr<Texture2D>>& GetAlphaTextures() const { return m_AlphaTextures; }
    int32_t GetAlphamapResolution() const { return m_AlphamapResolution; }
    void SetAlphamapResolution(int32_t resolution) { m_AlphamapResolution = resolution; }
    int32_t GetBaseMapResolution() const { return m_BaseMapResolution; }
    void SetBaseMapResolution(int32_t resolution) { m_BaseMapResolution = resolution; }
    int32_t GetColorSpace() const { return m_ColorSpace; }
    bool GetMaterialRequiresMetallic() const { return m_MaterialRequiresMetallic; }
    bool GetMaterialRequiresSmoothness() const { return m_MaterialRequiresSmoothness; }
    // The materials' needs: a change makes the base map dirty.
    void SetMaterialRequirements(bool metallic, bool smoothness);
    bool IsBaseMapDirty() const { return m_BaseMapDirty; }
    void SetBaseMapDirty(bool dirty) { m_BaseMapDirty = dirty; }

private:
    bool AreTexturesAvailableThreaded() const;
    bool PrepareBaseTexture(Texture2D*& texture, int32_t size, bool onLoadingThread);
    void RegisterBaseTextures();

    TerrainData* m_Owner;
    dynamic_array<SplatPrototype> m_Splats;
    dynamic_array<PPtr<Texture2D>> m_AlphaTextures;
    int32_t m_AlphamapResolution = 512;
    int32_t m_BaseMapResolution = 512;
    int32_t m_ColorSpace = -1;
    bool m_MaterialRequiresMetallic = true;
    bool m_MaterialRequiresSmoothness = true;
    bool m_BaseMapDirty = false;
    Texture2D* m_BaseMap = nullptr;
    Texture2D* m_MetallicSpecularBaseMap = nullptr;
};
