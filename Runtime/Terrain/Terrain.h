// The terrain library (OrvexTerrain, docs/terrain.md): the terrain data asset with its heightmap,
// splat, detail and tree stores (Runtime/Terrain/TerrainData.h), the patch quad tree and its
// renderers (TerrainRenderer.h), the splat materials, the Terrain component below and the
// terrain manager that culls and draws every terrain for every camera (TerrainManager.h). Also
// the 2D improved noise the terrain tools and the script API's Perlin noise share. Stands on the
// rendering library; the 3D physics reach it through the terrain manager's interface and the
// heightmap's collider list. Main thread.
//
// Terrain: the scene component (class 218) that puts a TerrainData into the world. While it is
// enabled on an active game object it is registered with the terrain manager, has its splat
// material set and uses its data (it is one of the data's users). It owns, per camera that
// draws it, a patch renderer, a tree render set and a detail renderer, made on demand and
// dropped when their camera is gone or has not asked for 100 frames; the data's change flags
// collect until the manager applies them. Only the position of its Transform counts.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Terrain/TerrainData.h"

#include <cstdint>

class Camera;
class Material;
class Mesh;
class ShaderPropertySheet;
class SplatMaterials;
class TerrainDetailRenderer;
class TerrainRenderer;
class TreeRenderSet;

// The renderers of one terrain for one camera. The camera is kept by instance ID: a set whose
// camera is gone counts as a set of no camera (and is dropped at the next collection), and a
// new camera made at a destroyed one's address never inherits it.
struct TerrainCameraRenderers
{
    int32_t camera = 0;
    TerrainRenderer* terrainRenderer = nullptr;
    TreeRenderSet* treeRenderer = nullptr;
    TerrainDetailRenderer* detailRenderer = nullptr;
    int32_t lastUsedFrame = 0;

    // The camera, or null when it no longer exists.
    Camera* GetCamera() const;
};

// m_DrawFlags bits.
enum TerrainDrawFlags : int32_t
{
    kTerrainDrawHeightmap = 1,
    kTerrainDrawTrees = 2,
    kTerrainDrawDetails = 4,
};

class Terrain : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Terrain, Behaviour)
public:
    static constexpr int32_t kClassID = 218;
    // A set not asked for in more frames than this is dropped.
    static constexpr uint32_t kUnusedRendererFrames = 100;

    explicit Terrain(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Terrain() override;

    void CleanupBeforeDestroy() override;
    void ResetToDefaults() override;
    void ResetFromContext() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    // Version 3; see Terrain.cpp for the fields.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- The data and the material template
    TerrainData* GetTerrainData() const { return m_TerrainData; }
    PPtr<TerrainData> GetTerrainDataReference() const { return m_TerrainData; }
    void SetTerrainData(PPtr<TerrainData> data);
    void SetTerrainData(TerrainData* data) { SetTerrainData(PPtr<TerrainData>(data)); }
    PPtr<Material> GetMaterialTemplate() const { return m_MaterialTemplate; }
    void SetMaterialTemplate(PPtr<Material> materialTemplate);
    int32_t GetMaterialType() const { return m_MaterialType; }
    SplatMaterials* GetSplatMaterials() const { return m_SplatMaterials; }
    // The shared per-renderer shader values handed to every patch renderer (null: none).
    ShaderPropertySheet* GetCustomProperties() const { return m_CustomProperties; }
    bool IsRegistered() const { return m_Registered; }

    // ---- Per-camera renderer sets
    // The camera's set (made when create and the data resolves); null when the camera's culling
    // mask excludes the terrain's layer.
    TerrainCameraRenderers* GetCameraRenderers(Camera& camera, bool create);
    void CollectUnusedCameraRenderers();
    void DestroyCameraRenderers();
    void DestroyOwnedRenderObjects();
    const dynamic_array<TerrainCameraRenderers>& GetCameraRendererSets() const { return m_CameraRenderers; }

    // ---- Change notification
    void OnTerrainChanged(int32_t flags);
    void ApplyPendingChanges();
    int32_t GetPendingChanges() const { return m_PendingChanges; }

    // ---- Lightmaps: low 16 bits static, high 16 bits dynamic (0xFFFF none)
    uint32_t GetLightmapIndices() const { return uint32_t(m_LightmapIndex) | (uint32_t(m_LightmapIndexDynamic) << 16); }
    void SetLightmapIndices(uint32_t packed);
    // which 0 the static, 1 the dynamic scale-offset (the latter after m_DynamicUVST).
    Vector4f GetLightmapScaleOffset(int32_t which) const;
    void SetLightmapScaleOffset(const Vector4f& scaleOffset, int32_t which);
    const Vector4f& GetDynamicUVST() const { return m_DynamicUVST; }
    void SetDynamicUVST(const Vector4f& value) { m_DynamicUVST = value; }

    // ---- What lighting and the manager read
    AABB GetWorldBounds() const;
    Mesh* GetQuadMesh();
    Vector3f GetPosition() const;
    int32_t GetLayer() const;

    // The neighbouring terrains (instance IDs of Terrain components, 0 none), set together.
    void SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom);
    int32_t GetLeftNeighbor() const { return m_LeftNeighbor; }
    int32_t GetTopNeighbor() const { return m_TopNeighbor; }
    int32_t GetRightNeighbor() const { return m_RightNeighbor; }
    int32_t GetBottomNeighbor() const { return m_BottomNeighbor; }

    // ---- Settings
    float GetTreeDistance() const { return m_TreeDistance; }
    void SetTreeDistance(float value) { m_TreeDistance = value; }
    float GetTreeBillboardDistance() const { return m_TreeBillboardDistance; }
    void SetTreeBillboardDistance(float value) { m_TreeBillboardDistance = value; }
    float GetTreeCrossFadeLength() const { return m_TreeCrossFadeLength; }
    int32_t GetTreeMaximumFullLODCount() const { return m_TreeMaximumFullLODCount; }
    float GetDetailObjectDistance() const { return m_DetailObjectDistance; }
    void SetDetailObjectDistance(float value) { m_DetailObjectDistance = value; }
    float GetDetailObjectDensity() const { return m_DetailObjectDensity; }
    float GetHeightmapPixelError() const { return m_HeightmapPixelError; }
    void SetHeightmapPixelError(float value) { m_HeightmapPixelError = value; }
    float GetSplatMapDistance() const { return m_SplatMapDistance; }
    void SetSplatMapDistance(float value) { m_SplatMapDistance = value; }
    int32_t GetHeightmapMaximumLOD() const { return m_HeightmapMaximumLOD; }
    void SetHeightmapMaximumLOD(int32_t value) { m_HeightmapMaximumLOD = value; }
    bool GetCastShadows() const { return m_CastShadows; }
    bool GetDrawHeightmap() const { return m_DrawHeightmap; }
    void SetDrawHeightmap(bool value) { m_DrawHeightmap = value; }
    bool GetDrawTreesAndFoliage() const { return m_DrawTreesAndFoliage; }
    int32_t GetReflectionProbeUsage() const { return m_ReflectionProbeUsage; }
    bool GetBakeLightProbesForTrees() const { return m_BakeLightProbesForTrees; }
    int32_t GetDrawFlags() const { return m_DrawFlags; }
    void SetDrawFlags(int32_t flags) { m_DrawFlags = flags; }
    bool GetReleaseUnusedDetailPatches() const { return m_ReleaseUnusedDetailPatches; }
    float GetTreeLodBiasFactor() const { return m_TreeLodBiasFactor; }
    const Vector3f& GetCachedPosition() const { return m_CachedPosition; }
    void SetCachedPosition(const Vector3f& position) { m_CachedPosition = position; }
    // True when the patches are drawn (the switch and draw flag bit 0).
    bool DrawsHeightmap() const { return (m_DrawFlags & kTerrainDrawHeightmap) != 0 && m_DrawHeightmap; }

private:
    void DestroyQuadMesh();
    static void DestroySet(TerrainCameraRenderers& set);

    // Serialized, in stream order.
    PPtr<TerrainData> m_TerrainData;
    float m_TreeDistance = 5000.0f;
    float m_TreeBillboardDistance = 50.0f;
    float m_TreeCrossFadeLength = 5.0f;
    int32_t m_TreeMaximumFullLODCount = 50;
    float m_DetailObjectDistance = 80.0f;
    float m_DetailObjectDensity = 1.0f;
    float m_HeightmapPixelError = 5.0f;
    float m_SplatMapDistance = 1000.0f;
    int32_t m_HeightmapMaximumLOD = 0;
    bool m_CastShadows = true;
    bool m_DrawHeightmap = true;
    bool m_DrawTreesAndFoliage = true;
    int32_t m_ReflectionProbeUsage = 1;
    int32_t m_MaterialType = 0;
    Color32 m_LegacySpecular = Color32(127, 127, 127, 255);
    float m_LegacyShininess = 0.078125f;
    PPtr<Material> m_MaterialTemplate;
    uint16_t m_LightmapIndex = 0xFFFF;
    uint16_t m_LightmapIndexDynamic = 0xFFFF;
    Vector4f m_LightmapTilingOffset = Vector4f(1, 1, 0, 0);
    Vector4f m_LightmapTilingOffsetDynamic = Vector4f(1, 1, 0, 0);
    bool m_BakeLightProbesForTrees = true;
    Vector4f m_DynamicUVST = Vector4f(1, 1, 0, 0);
    Vector4f m_ChunkDynamicUVST = Vector4f(1, 1, 0, 0);

    // Run time.
    Vector3f m_CachedPosition = Vector3f(0, 0, 0);
    int32_t m_LeftNeighbor = 0, m_RightNeighbor = 0, m_BottomNeighbor = 0, m_TopNeighbor = 0;
    bool m_Registered = false;
    SplatMaterials* m_SplatMaterials = nullptr;
    ShaderPropertySheet* m_CustomProperties = nullptr;
    Mesh* m_QuadMesh = nullptr;
    float m_TreeLodBiasFactor = 1.0f;
    bool m_ReleaseUnusedDetailPatches = true;
    int32_t m_DrawFlags = 7;
    int32_t m_PendingChanges = 0;
    dynamic_array<TerrainCameraRenderers> m_CameraRenderers;
};

// Registers TerrainData, Terrain and Tree (hand it to AddClassRegistrationFunction).
void RegisterTerrainClasses();
