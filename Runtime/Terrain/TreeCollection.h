// TreeCollection: the trees of a terrain data asset: the prototypes (a prefab and a bend
// factor each) and the placed instances (normalised position, scales, rotation, colours and
// prototype index), stored inside the detail block of the asset. At run time each prototype is
// prepared from its prefab: the kind of tree (a mesh tree or an LOD tree), its bounds and
// proportions, and the material copies the tree renderers and the imposter atlas draw with.
// Instances that name no prototype are removed when the data is checked. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Object.h"

#include <cstdint>

class GameObject;
class Material;
class TerrainData;

struct TreePrototype
{
    PPtr<GameObject> prefab;
    float bendFactor = 1.0f;

    static const char* GetTypeString() { return "TreePrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct TreeInstance
{
    Vector3f position = Vector3f(0, 0, 0); // x, z across the terrain, y of its height, each 0..1
    float widthScale = 0.0f;
    float heightScale = 0.0f;
    float rotation = 0.0f; // radians about the vertical axis
    Color32 color = Color32(0, 0, 0, 0);
    Color32 lightmapColor = Color32(0, 0, 0, 0);
    int32_t index = 0;
    float sqrCameraDistance = 0.0f; // written by the per-camera culling, never stored

    static const char* GetTypeString() { return "TreeInstance"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

enum PreparedTreeKind : int32_t
{
    kTreeKindNone = 0, // unusable, never drawn
    kTreeKindMesh = 1, // a prefab with a MeshFilter and a Renderer
    kTreeKindLOD = 2,  // a prefab with an LODGroup
};

struct PreparedTreePrototype
{
    int32_t prefab = 0;
    int32_t kind = kTreeKindNone;
    int32_t lodGroup = 0;
    int32_t billboardRenderer = 0;
    int32_t mesh = 0;
    AABB bounds{ Vector3f(0, 0, 0), Vector3f(0, 0, 0) }; // in the prefab's space, times scale
    Vector3f scale = Vector3f(1, 1, 1);
    dynamic_array<float> halfOverCutoff{ kMemTerrain };
    dynamic_array<Material*> materials{ kMemTerrain };          // owned copies
    dynamic_array<ColorRGBA> baseColors{ kMemTerrain };
    dynamic_array<Material*> imposterMaterials{ kMemTerrain }; // owned copies on the billboard shader
    float treeHeight = 1.0f;
    float treeTop = 1.0f;
    float treeWidth = 1.0f;
    float treeAspect = 1.0f;
    float bendFactor = 0.0f;

    // Destroys the imposter copies, then the material copies.
    void DestroyMaterials();
};

class TreeCollection
{
public:
    explicit TreeCollection(TerrainData* owner);
    ~TreeCollection();
    TreeCollection(const TreeCollection&) = delete;
    TreeCollection& operator=(const TreeCollection&) = delete;

    // "m_TreeInstances" then "m_TreePrototypes": the detail block's transfer calls it.
    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer);

    // Clamps the positions into 0..1 and removes the instances whose index names no prototype,
    // with one error per distinct index.
    void ValidateInstances();
    // Prepares every prototype from its prefab, then tells the data's users (flag 8).
    void PreparePrototypes();
    void ReleasePreparedMaterials();

    dynamic_array<TreePrototype>& GetTreePrototypes() { return m_TreePrototypes; }
    const dynamic_array<TreePrototype>& GetTreePrototypes() const { return m_TreePrototypes; }
    dynamic_array<TreeInstance>& GetTreeInstances() { return m_TreeInstances; }
    const dynamic_array<TreeInstance>& GetTreeInstances() const { return m_TreeInstances; }
    dynamic_array<PreparedTreePrototype*>& GetPreparedPrototypes() { return m_PreparedPrototypes; }
    const dynamic_array<PreparedTreePrototype*>& GetPreparedPrototypes() const { return m_PreparedPrototypes; }
    bool GetIgnorePrefabScale() const { return m_IgnorePrefabScale; }
    void SetIgnorePrefabScale(bool ignore) { m_IgnorePrefabScale = ignore; }
    TerrainData* GetOwner() const { return m_Owner; }

    // One prototype from its prefab (public for tests): the warnings name the prefab.
    static void Prepare(PreparedTreePrototype& prepared, GameObject& prefab, bool useUnitScale, float bendFactor);

private:
    void DestroyPreparedPrototypes();

    TerrainData* m_Owner;
    dynamic_array<TreePrototype> m_TreePrototypes;
    dynamic_array<TreeInstance> m_TreeInstances;
    dynamic_array<PreparedTreePrototype*> m_PreparedPrototypes; // owned, one per prototype
    bool m_IgnorePrefabScale = false;
};
