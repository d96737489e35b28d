// ParticleSystemRenderer: the renderer of a particle system's game object. It keeps the drawing
// settings (render mode, sorting, size clamps, stretching, alignment, pivot, normal bending, the
// vertex stream list, up to four particle meshes), the vertex layout derived from them, the
// accepted meshes, the particles' world bounds (set from the system after every update) and the
// results of the last camera's geometry preparation, which its render node draws. Visibility
// culls and wakes its system. Main thread; the geometry jobs read a copy of the settings.
//
// Preparation, sorting, the geometry jobs and the draws: ParticleRenderGeometry.cpp; the stream
// vocabulary and writer: ParticleVertexStreams.h; the quad generators: ParticleQuads.h.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/ObjectUserList.h"
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"
#include "Runtime/Renderers/Renderer.h"

#include <cstdint>

class Mesh;
class SharedMeshData;
class ParticleSystem;
class VertexFormat;

// The renderer's settings' values, each set scoped by its struct (None would clash otherwise)
// and read as the integer it is stored as.
struct ParticleRenderMode
{
    enum Mode : int32_t
    {
        Billboard = 0,
        Stretch = 1,
        HorizontalBillboard = 2, // in the simulation space's x-z plane
        VerticalBillboard = 3,   // upright, turned towards the camera
        Mesh = 4,
        None = 5, // no particle geometry; trails still draw
    };
};

struct ParticleSortMode
{
    enum Mode : int32_t
    {
        None = 0,
        ByDistance = 1,
        OldestInFront = 2,
        YoungestInFront = 3,
    };
};

struct ParticleRenderAlignment
{
    enum Mode : int32_t
    {
        View = 0,
        World = 1,
        Local = 2,
        Facing = 3,
    };
};

// A stream list: at most 39 identifiers, the end marker (39) after the last.
constexpr int kParticleStreamListSize = 40;
constexpr int kParticleMaxStreams = 39;
constexpr int kParticleMaxMeshes = 4;
constexpr int kParticleMaxMeshBatches = 8;

// Instances of the meshes split into batches that 16-bit indices address (filled on the main
// thread; the geometry job records the boundaries it actually used).
struct MeshBatchPlan
{
    uint16_t meshCount = 0;
    uint16_t batchCount = 0;
    uint32_t largestMeshVertexCount = 0;
    uint32_t totalVertices = 0;
    uint32_t totalIndices = 0;
    uint32_t batchEndParticle[kParticleMaxMeshBatches] = {};
    uint32_t batchEndVertex[kParticleMaxMeshBatches] = {};
    uint32_t batchEndIndex[kParticleMaxMeshBatches] = {};
    struct MeshEntry
    {
        uint32_t indexCount = 0;
        const uint16_t* indices = nullptr;
        SharedMeshData* shared = nullptr; // one reference while the plan is in use
    } meshes[kParticleMaxMeshes];
};

// The settings the geometry jobs read: a copy of the renderer's, taken on the main thread.
struct ParticleRenderSettings
{
    uint16_t renderMode = ParticleRenderMode::Billboard;
    uint16_t sortMode = ParticleSortMode::None;
    float minParticleSize = 0.0f;
    float maxParticleSize = 0.5f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    float sortingFudge = 0.0f;
    float normalDirection = 1.0f;
    int32_t renderAlignment = ParticleRenderAlignment::View;
    Vector3f pivot = Vector3f(0.0f, 0.0f, 0.0f);
    bool useCustomVertexStreams = false;
    uint8_t vertexStreams[kParticleStreamListSize];
    // The layout built from appliedStreams.
    uint8_t appliedStreams[kParticleStreamListSize];
    bool appliedCustomStreams = true;
    uint16_t vertexStride = 0;
    uint16_t extraBytes = 0;   // packed floats of the non-fixed streams (the stream record)
    uint16_t uvStreamCount = 0;

    ParticleRenderSettings();
};

// What the node of a prepared renderer draws (copied into the node's data).
struct ParticleRenderNodeData
{
    DynamicVBOChunkHandle chunk;
    uint32_t vertexOffset = 0;   // bytes
    uint32_t firstIndex = 0;     // indices
    uint32_t particleCount = 0;
    uint32_t vertexStride = 0;
    bool oddNegativeScale = false;
    uint16_t renderMode = 0;
    Matrix4x4f meshMatrix;       // simulation to world (meshes)
    MeshBatchPlan plan;          // boundaries only (no mesh references)
    VertexFormat* format = nullptr;
    DynamicVBOChunkHandle trailChunk;
    uint32_t trailVertexCount = 0;
    uint32_t trailVertexOffset = 0; // bytes
};

class ParticleSystemRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
public:
    // No description of the renderer gives its class ID; it takes the free one after the system's.
    static constexpr int32_t kClassID = 199;
    static constexpr int kSerializeVersion = 3;

    explicit ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ParticleSystemRenderer() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void ResetFromContext() override;
    void CleanupBeforeDestroy() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    // ---- BaseRenderer
    // The node of the last preparation (-1 when it prepared nothing for this renderer).
    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override;
    // Also tell the system on the game object.
    void NotifyVisible() override;
    void NotifyInvisible() override;
    void ApplyTransformUpdate(const RendererUpdateData& data) override;

    // The system's particles' box in world space; the renderer's bounds follow it.
    void SetParticleBounds(const AABB& worldBox);
    const AABB& GetParticleBounds() const { return m_ParticleBounds; }

    // ---- Meshes
    // Accepts m_Mesh..m_Mesh3 in order (present, exactly one sub-mesh); strips become lists.
    void ResolveMeshes();
    int GetAcceptedMeshCount() const;
    Mesh* GetAcceptedMesh(int i) const { return m_AcceptedMeshes[i]; }
    // The triangle-list copy of an accepted strip mesh (empty for a list mesh).
    const dynamic_array<uint16_t>& GetStripIndices(int i) const { return m_StripIndices[i]; }
    // A deleted mesh leaves every accepted entry it held.
    void OnMeshDeleted(const Mesh* mesh);

    // ---- Vertex layout
    // Rebuilds the layout when the stream list, the custom flag or (default mesh layout) the
    // mesh may have changed.
    void UpdateVertexLayout();
    VertexFormat* GetVertexFormat() const { return m_VertexFormat; }
    uint32_t GetLayoutKey() const { return m_LayoutKey; }
    // The stored stream list as its identifiers (before the end marker).
    void GetVertexStreams(dynamic_array<uint8_t>& out) const;
    void SetVertexStreams(const uint8_t* streams, size_t count);

    // ---- Preparation results
    const ParticleRenderNodeData& GetNodeData() const { return m_Node; }
    ParticleRenderNodeData& GetNodeDataForWrite() { return m_Node; }

    static void InitializeClass();
    static void CleanupClass();
    // The render loop's batch preparation for a camera's visible particle renderers: one chunk
    // for all of them, one geometry job per renderer (and one per renderer with trails).
    static void PrepareParticleRenderers(BaseRenderer* const* renderers, uint32_t count, Camera* camera, const Matrix4x4f& worldToCamera);

    // The stored settings (also the geometry jobs' copy).
    ParticleRenderSettings m_Settings;
    PPtr<Mesh> m_Mesh[kParticleMaxMeshes];
    // Read by the update (names kept for it).
    int32_t m_RenderMode;    // mirrors m_Settings.renderMode
    float m_VelocityScale;   // mirrors m_Settings.velocityScale
    float m_LengthScale;     // mirrors m_Settings.lengthScale
    Vector3f m_Pivot;        // mirrors m_Settings.pivot
    float m_MeshExtent;      // the largest extent of the accepted meshes; 0 none

    ParticleSystem* GetSystem() const;
    // The mirrors above from m_Settings.
    void SyncMirrors();

private:
    void ResetRendererDefaults();
    template<class TransferFunction>
    void TransferVertexStreams(TransferFunction& transfer);
    void UnlinkMesh(int i);

    AABB m_ParticleBounds;
    Mesh* m_AcceptedMeshes[kParticleMaxMeshes] = {};
    ObjectUserLink m_MeshLinks[kParticleMaxMeshes];
    dynamic_array<uint16_t> m_StripIndices[kParticleMaxMeshes];
    VertexFormat* m_VertexFormat = nullptr;
    uint32_t m_LayoutKey = 0;
    ParticleRenderNodeData m_Node;
};

// The layout a stream list gives (exposed for the tests): channel words (format low byte,
// components high byte), stride, extra bytes and UV stream count. Logs unknown identifiers.
struct ParticleVertexLayout
{
    uint16_t words[8] = {};
    uint32_t channelMask = 0;
    uint16_t stride = 0;
    uint16_t extraBytes = 0;
    uint16_t uvStreamCount = 0;
};
void BuildParticleVertexLayout(const uint8_t* streams, ParticleVertexLayout& out);
