// Intermediate renderers: renderers without a game object that draw one thing for one frame (or
// for one camera), made by code that wants something drawn (terrain patches and trees, canvas
// batches), culled and queued like any renderer, and destroyed wholesale when the list that holds
// them is cleared. Mesh intermediate renderers come from a fixed-size pool. Main thread.
//
// Done here: the base class, the mesh kind and its pool, the lists. Not done here: the canvas
// batch kind, the per-frame clears of the player loop and the camera manager.
#pragma once

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/AssetUser.h"

#include <cstddef>
#include <cstdint>

class IntermediateRendererList;
class Mesh;
class PoolAllocator;
class ShaderPropertySheet;

class IntermediateRenderer : public BaseRenderer
{
public:
    IntermediateRenderer();
    ~IntermediateRenderer() override;

    int32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return 1; }
    int32_t GetMaterial(int32_t) const override { return m_Material; }
    virtual uint32_t GetLayerMask() const { return 1u << (static_cast<uint32_t>(m_Layer) & 31u); }

    // Layers above 31 (or negative) give 0; the renderer is visible afterwards.
    void Initialize(const Matrix4x4f& world, const AABB& localBounds, int32_t materialID, int32_t layer, uint32_t shadowCastingMode, bool receiveShadows);
    // Per-renderer shader values: copied into the renderer's own sheet (a new one when a queued
    // node still shares it), unless the sheet already holds the same values.
    void SetPropertyBlock(const ShaderPropertySheet& sheet);
    const ShaderPropertySheet* GetOwnProperties() const { return m_OwnProperties; }

private:
    int32_t m_Material = 0;
    int32_t m_Layer = 0;
    ShaderPropertySheet* m_OwnProperties = nullptr;
};

class MeshIntermediateRenderer : public IntermediateRenderer, public AssetUser
{
public:
    // Takes the local bounds from the mesh (a zero box without one), initialises the renderer and
    // adds it to the list (the camera's, or the scene-wide one when null). A submesh outside the
    // mesh draws submesh 0. Null when the pool does not exist (outside static initialisation).
    static MeshIntermediateRenderer* Create(const Matrix4x4f& world, Mesh* mesh, int32_t materialID, int32_t layer, uint32_t shadowCastingMode,
                                            bool receiveShadows, int32_t subMesh, IntermediateRendererList* cameraList);
    ~MeshIntermediateRenderer() override;
    // Blocks go back to the pool.
    static void operator delete(void* block);

    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override;
    int32_t GetSubsetIndex(int32_t) const override { return m_SubMesh; }

    void OnAssetDeleted() override { m_Mesh = nullptr; }
    void OnAssetChanged() override {}

    Mesh* GetMesh() const { return m_Mesh; }
    int32_t GetSubMesh() const { return m_SubMesh; }

private:
    MeshIntermediateRenderer() = default;

    AssetUserListNode m_MeshUser;
    Mesh* m_Mesh = nullptr;
    int32_t m_SubMesh = 0;
};

// The renderers of one camera, or of the whole scene, with their world bounds in a parallel
// dense array for culling.
class IntermediateRendererList
{
public:
    struct SceneNode
    {
        IntermediateRenderer* renderer;
        uint32_t layer;
        int32_t handle;       // -1
        uint32_t reserved;    // 0
        uint32_t shadowFlags; // the shadow casting mode in the top two bits
    };

    explicit IntermediateRendererList(MemLabelIdentifier label);
    ~IntermediateRendererList() { Clear(0); }
    IntermediateRendererList(const IntermediateRendererList&) = delete;
    IntermediateRendererList& operator=(const IntermediateRendererList&) = delete;

    void Add(IntermediateRenderer& renderer);
    // Destroys every renderer from the index on; the ones before it stay with their bounds.
    void Clear(size_t firstIndex);

    size_t GetCount() const { return m_Nodes.size(); }
    const SceneNode& GetNode(size_t index) const { return m_Nodes[index]; }
    const AABB& GetBounds(size_t index) const { return m_Bounds[index]; }

private:
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
};

// The scene-wide list: drawn by every camera that renders before it is cleared.
IntermediateRendererList& GetSceneIntermediateRenderers();

// The pool of mesh intermediate renderers, made and destroyed by the static initialisation
// table (both may run again). The clean-up clears the scene-wide list first; a camera's list
// must be cleared before it.
PoolAllocator* GetMeshIntermediateRendererPool();
void InitializeIntermediateRendererPools(void* userData);
void CleanupIntermediateRendererPools(void* userData);
