// DetailDatabase: the small objects (grass, flowers, stones) of a terrain data asset, as square
// patches of per-cell instance counts for each detail layer present, and the detail layers'
// prototypes. Its stored form also carries the tree collection's two arrays. Here: the stored
// layout with its conversions, and the hooks the terrain data calls while it loads (prototype
// preparation and the texture atlas, the loading-thread atlas, the removal of layers that name
// no prototype), which the detail code completes (docs/terrain.md). Main thread, except
// PackPreloadedAtlas (loading thread).
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Object.h"

#include <cstdint>

class GameObject;
class TerrainData;
class Texture2D;
class TreeCollection;

// The render mode of a detail prototype.
enum DetailDrawMode : int32_t
{
    kDetailBillboard = 0,
    kDetailVertexLit = 1,
    kDetailWavingGrass = 2,
};

struct DetailPatch
{
    AABB bounds{ Vector3f(0, 0, 0), Vector3f(0, 0, 0) };
    // The prototype index of each layer present, by layer position.
    dynamic_array<uint8_t> layerIndices{ kMemTerrain };
    // Per layer position, S x S cells (S the database's patch samples) of instance counts.
    dynamic_array<uint8_t> numberOfObjects{ kMemTerrain };
    // The density changed since the patch's meshes were built (run time only).
    bool dirty = false;

    static const char* GetTypeString() { return "DetailPatch"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct DetailPrototype
{
    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    ColorRGBA healthyColor = ColorRGBA(67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f);
    ColorRGBA dryColor = ColorRGBA(205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f);
    float lightmapFactor = 1.0f;
    int32_t renderMode = kDetailWavingGrass;
    int32_t usePrototypeMesh = 0; // 0 a textured quad of prototypeTexture, else the prototype's mesh

    static const char* GetTypeString() { return "DetailPrototype"; }
    static constexpr int kSerializeVersion = 2;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class DetailDatabase
{
public:
    DetailDatabase(TerrainData* owner, TreeCollection* trees);
    ~DetailDatabase();
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    static const char* GetTypeString() { return "DetailDatabase"; }
    static constexpr int kSerializeVersion = 2;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---- The terrain data's hooks (the detail code completes them)
    // Rebuilds the prototypes' geometry and the atlas; clears the dirty flag.
    void PreparePrototypes();
    // Loading thread: packs the atlas from the stored per-prototype textures.
    void PackPreloadedAtlas();
    // Drops the layers of every patch whose index names no prototype.
    void RemoveInvalidLayers();
    // Destroys the run-time atlas texture (the terrain data's clean-up).
    void DestroyAtlasTexture();

    bool ArePrototypesDirty() const { return m_PrototypesDirty; }
    void SetPrototypesDirty() { m_PrototypesDirty = true; }
    Texture2D* GetAtlasTexture() const { return m_AtlasTexture; }
    TerrainData* GetOwner() const { return m_Owner; }

    dynamic_array<DetailPatch>& GetPatches() { return m_Patches; }
    dynamic_array<DetailPrototype>& GetDetailPrototypes() { return m_DetailPrototypes; }
    const dynamic_array<DetailPrototype>& GetDetailPrototypes() const { return m_DetailPrototypes; }
    int32_t GetPatchCount() const { return m_PatchCount; }
    int32_t GetPatchSamples() const { return m_PatchSamples; }
    const ColorRGBA& GetWavingGrassTint() const { return m_WavingGrassTint; }
    float GetWavingGrassStrength() const { return m_WavingGrassStrength; }
    float GetWavingGrassAmount() const { return m_WavingGrassAmount; }
    float GetWavingGrassSpeed() const { return m_WavingGrassSpeed; }
    const dynamic_array<PPtr<Texture2D>>& GetPreloadTextureAtlasData() const { return m_PreloadTextureAtlasData; }

private:
    TerrainData* m_Owner;
    TreeCollection* m_TreeDatabase;
    dynamic_array<DetailPatch> m_Patches;
    dynamic_array<DetailPrototype> m_DetailPrototypes;
    int32_t m_PatchCount = 0;
    int32_t m_PatchSamples = 8;
    dynamic_array<Vector3f> m_RandomRotations;
    ColorRGBA m_WavingGrassTint = ColorRGBA(0.7f, 0.6f, 0.5f, 0.0f);
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    dynamic_array<PPtr<Texture2D>> m_PreloadTextureAtlasData;
    bool m_PrototypesDirty = true;
    Texture2D* m_AtlasTexture = nullptr;
};
