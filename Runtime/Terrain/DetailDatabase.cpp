#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Terrain/TerrainTransfer.h"
#include "Runtime/Terrain/TreeCollection.h"
#include "Runtime/Textures/Texture2D.h"

template<class TransferFunction>
void DetailPatch::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(bounds, "bounds");
    transfer.Transfer(layerIndices, "layerIndices");
    transfer.Align();
    transfer.Transfer(numberOfObjects, "numberOfObjects");
    transfer.Align();
}
TERRAIN_INSTANTIATE_TRANSFER(DetailPatch)

template<class TransferFunction>
void DetailPrototype::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(prototype, "prototype");
    transfer.Transfer(prototypeTexture, "prototypeTexture");
    transfer.Transfer(minWidth, "minWidth");
    transfer.Transfer(maxWidth, "maxWidth");
    transfer.Transfer(minHeight, "minHeight");
    transfer.Transfer(maxHeight, "maxHeight");
    transfer.Transfer(noiseSpread, "noiseSpread");
    transfer.Transfer(bendFactor, "bendFactor");
    transfer.Transfer(healthyColor, "healthyColor");
    transfer.Transfer(dryColor, "dryColor");
    transfer.Transfer(lightmapFactor, "lightmapFactor");
    transfer.Transfer(renderMode, "renderMode");
    transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
    // Older data decided by the prototype alone: a mesh when it names a live or loadable object.
    if (terrain_transfer::StoredVersionAtMost(transfer, 1))
        usePrototypeMesh = DereferenceInstanceID(prototype.GetInstanceID()) != nullptr ? 1 : 0;
}
TERRAIN_INSTANTIATE_TRANSFER(DetailPrototype)

DetailDatabase::DetailDatabase(TerrainData* owner, TreeCollection* trees)
    : m_Owner(owner), m_TreeDatabase(trees), m_Patches(kMemTerrain), m_DetailPrototypes(kMemTerrain), m_RandomRotations(kMemTerrain),
      m_PreloadTextureAtlasData(kMemTerrain)
{
}

// The atlas is not destroyed here: the terrain data's clean-up does it (DestroyAtlasTexture).
DetailDatabase::~DetailDatabase() = default;

template<class TransferFunction>
void DetailDatabase::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Patches, "m_Patches");
    transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
    transfer.Transfer(m_PatchCount, "m_PatchCount");
    transfer.Transfer(m_PatchSamples, "m_PatchSamples");
    transfer.Transfer(m_RandomRotations, "m_RandomRotations");
    transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
    transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
    transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
    transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
    m_TreeDatabase->TransferFields(transfer);
    // Trees of data stored before the prefabs' scale counted are prepared at unit scale.
    if (terrain_transfer::StoredVersionAtMost(transfer, 1))
        m_TreeDatabase->SetIgnorePrefabScale(true);
    transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
}
TERRAIN_INSTANTIATE_TRANSFER(DetailDatabase)

// The detail code builds the prototypes' geometry and the atlas here; until then nothing is to
// be prepared.
void DetailDatabase::PreparePrototypes() { m_PrototypesDirty = false; }

void DetailDatabase::PackPreloadedAtlas() {}

void DetailDatabase::RemoveInvalidLayers() {}

void DetailDatabase::DestroyAtlasTexture()
{
    if (m_AtlasTexture != nullptr)
        Object::DestroyAndFree(m_AtlasTexture);
    m_AtlasTexture = nullptr;
}
