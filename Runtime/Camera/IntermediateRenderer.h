// Intermediate renderers: renderers without a game object that draw one thing for one frame (or
// for one camera), made by code that wants something drawn (terrain patches and trees, canvas
// batches), culled and queued like any renderer, and destroyed wholesale when the list that holds
// them is cleared. Mesh intermediate renderers come from a fixed-size pool. Main thread.
//
// Done here: the base class, the mesh and canvas batch kinds and their pools, the lists. Not
// done here: the per-frame clear of the scene-wide list by the player loop.
#pragma once

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Lighting/SceneCullingJobs.h"
#include "Runtime/Objects/AssetUser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class IntermediateRendererList;
struct Plane;
class Mesh;
class PoolAllocator;
class ShaderPropertySheet;
class SharedGfxBuffer;
class VertexDeclaration;
struct AssetUserList;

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

    // After the layer mask, the mesh kind's own operations: it always draws from a mesh; dropping
    // its resources forgets the mesh (the renderer then queues nothing); a resource reload has
    // nothing to refresh, the mesh is read at queue time.
    virtual bool DrawsAMesh() const { return true; }
    virtual void ReleaseResources() { m_Mesh = nullptr; }
    virtual void ReloadResources() {}

    Mesh* GetMesh() const { return m_Mesh; }
    int32_t GetSubMesh() const { return m_SubMesh; }

private:
    MeshIntermediateRenderer() = default;

    AssetUserListNode m_MeshUser;
    Mesh* m_Mesh = nullptr;
    int32_t m_SubMesh = 0;
};

// One batch of a world-space or camera-space canvas, drawn by a camera: the canvas's shared
// geometry buffers (one reference each), the vertex layout, the batch's place in the canvas's
// drawing order and its sub-batches (a draw range and a property sheet each, one reference held
// on the sheet). It links into the canvas's list of asset users, so a canvas that goes away
// first makes it drop everything and queue nothing. The node it queues is never batched with
// others: the sub-batches draw in order with their own sheets.
class CanvasBatchIntermediateRenderer : public IntermediateRenderer, public AssetUser
{
public:
    struct SubBatch
    {
        DrawRange range;
        ShaderPropertySheet* sheet; // may be null
    };

    // Initialises the renderer and adds it to the camera's list (the scene-wide one when null).
    // Null when the pool does not exist.
    static CanvasBatchIntermediateRenderer* Create(AssetUserList& canvasUsers, SharedGfxBuffer* vertexBuffer, VertexDeclaration* declaration,
                                                   uint32_t channelMask, uint32_t vertexStride, SharedGfxBuffer* indexBuffer,
                                                   const Matrix4x4f& world, int16_t batchIndex, const AABB& localBounds, int32_t materialID,
                                                   int32_t layer, uint32_t shadowCastingMode, bool receiveShadows, IntermediateRendererList* cameraList);
    ~CanvasBatchIntermediateRenderer() override;
    static void operator delete(void* block);

    // Copies the range and takes one reference on the sheet.
    void AddSubBatch(const DrawRange& range, ShaderPropertySheet* sheet);
    // Drops the sheets and both buffers; the renderer queues nothing afterwards.
    virtual void ReleaseResources();
    // The buffers are the canvas's to remake: nothing to reload here.
    virtual void ReloadResources() {}

    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override;

    void OnAssetDeleted() override { ReleaseResources(); }
    void OnAssetChanged() override {}

    // The 64-bit sorting word the canvas writes: the node block's sorting key low, its sorting
    // group word high.
    void SetSortKey(uint64_t key);
    uint64_t GetSortKey() const;
    int16_t GetBatchIndex() const { return m_BatchIndex; }
    const dynamic_array<SubBatch>& GetSubBatches() const { return m_SubBatches; }

private:
    CanvasBatchIntermediateRenderer();

    AssetUserListNode m_CanvasUser;
    SharedGfxBuffer* m_VertexBuffer = nullptr;
    SharedGfxBuffer* m_IndexBuffer = nullptr;
    uint32_t m_VertexStride = 0;
    uint32_t m_ChannelMask = 0;
    VertexDeclaration* m_Declaration = nullptr;
    int16_t m_BatchIndex = 0;
    dynamic_array<SubBatch> m_SubBatches;
};

// The draw and clean-up of a canvas batch node (what its custom data holds is private to them).
void DrawCanvasBatchNode(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh);
void CleanupCanvasBatchNode(RenderNodeQueue& queue, uint32_t nodeIndex);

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
    // Destroys every renderer from the index on; the ones before it stay with their bounds. An
    // index past the end destroys nothing and makes room for that many renderers.
    void Clear(size_t firstIndex);

    // Appends the renderers whose layer is in the filters' mask, whose bounds meet every plane,
    // that pass the per-layer cull distances and (when the filters carry it) the occlusion
    // visibility, and that the caller's filter (when given) keeps.
    void Cull(const NodeCullingParameters& filters, std::vector<BaseRenderer*>& visible, SceneUserCullFunc filter = nullptr, void* filterData = nullptr) const;
    // The same as a camera's renderer list: the renderers as culling-scene nodes, index for index
    // (the distance test and a caller's filter read them).
    void FillCullingNodes(dynamic_array<::SceneNode, 8>& nodes) const;
    // Culls copies of a list's nodes and bounds (count of each) with the same tests as Cull:
    // the indices of those that pass, ascending, into visible (room for count); returns how many.
    // It reads the copies alone, so a worker may run it while the list itself changes.
    static int32_t CullIndices(const NodeCullingParameters& filters, const ::SceneNode* nodes, const AABB* bounds, int32_t count, int32_t* visible,
                               SceneUserCullFunc filter = nullptr, void* filterData = nullptr);
    const AABB* GetBoundsArray() const { return m_Bounds.data(); }

    size_t GetCount() const { return m_Nodes.size(); }
    // The renderers both arrays hold without growing.
    size_t GetCapacity() const { return std::min(m_Nodes.capacity(), m_Bounds.capacity()); }
    const SceneNode& GetNode(size_t index) const { return m_Nodes[index]; }
    const AABB& GetBounds(size_t index) const { return m_Bounds[index]; }
    MemLabelIdentifier GetNodesLabel() const { return m_Nodes.get_memory_label(); }
    MemLabelIdentifier GetBoundsLabel() const { return m_Bounds.get_memory_label(); }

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
PoolAllocator* GetCanvasBatchIntermediateRendererPool();
void InitializeIntermediateRendererPools(void* userData);
void CleanupIntermediateRendererPools(void* userData);
// The end of a play session clears the scene's intermediate renderers: the engine's graphics
// start-up registers that hook (a second call registers nothing more), the pools' clean-up
// unregisters it.
void RegisterIntermediateRendererExitPlayModeHook();
void UnregisterIntermediateRendererExitPlayModeHook();
// The end-of-play handler the graphics start-up registers (it clears the scene's list). Tests find
// it in the end-of-play list and run it alone, without the other modules'.
void (*GetIntermediateRenderersExitPlayModeHandlerForTests())();
