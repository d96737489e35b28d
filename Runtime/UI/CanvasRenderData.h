// What a canvas keeps of its renderers between frames: one render item per renderer slot (a
// renderer owns a main slot and, with a pop instruction, a pop slot), the totals of vertices and
// indices, the dirty flags that say what the next update must redo, and the batch data built
// from the items. Main thread; the canvas's batch job reads the items until its fence completes.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/SharedGfxBuffer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Meshes/Data/SharedMeshData.h"
#include "Runtime/Objects/CanvasDepthGrid.h"
#include "Runtime/Threads/JobTypes.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstdint>
#include <limits>

class GfxBuffer;
class GfxDevice;
class ShaderPropertySheet;
class VertexDeclaration;

namespace UI
{
// The 16-bit dirty word of a canvas's render data.
enum CanvasDirtyFlags : uint16_t
{
    kCanvasDirtyBatches = 2,
    kCanvasDirtyRenderers = 4,
    kCanvasDirtyAll = kCanvasDirtyBatches | kCanvasDirtyRenderers,
};

constexpr int kCanvasMaxSubMeshes = 8;

// Min and max corners; empty is min +inf, max -inf.
struct CanvasBounds
{
    Vector3f min{ std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity() };
    Vector3f max{ -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };

    bool IsEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
    void Encapsulate(const CanvasBounds& other);
};

struct CanvasRenderData;
class Canvas;

// A renderer's link to one item of a canvas's render data.
struct CanvasRendererSlot
{
    CanvasRenderData* owner = nullptr;
    int32_t itemIndex = -1;
    int32_t slotIndex = -1;
    int32_t absoluteDepth = -1; // numbered by the batch sort

    void Reset()
    {
        owner = nullptr;
        itemIndex = -1;
        slotIndex = -1;
        absoluteDepth = -1;
    }
};

struct CanvasRenderItem
{
    CanvasRenderItem() { matrix.SetIdentity(); }

    int32_t materialIDs[kCanvasMaxSubMeshes] = {};
    // Beside the material IDs, on the item's first cache line: the batch build's pass on the
    // main thread reads only these two.
    int32_t subMeshCount = 0;
    SubMesh subMeshes[kCanvasMaxSubMeshes];
    int32_t textureID = 0;
    int32_t alphaTextureID = 0;
    float textureInfo[4] = {}; // texel size x, y, width, height
    // The renderer's vertices and indices; one reference held per item.
    SharedMeshData* meshData = nullptr;
    int32_t itemIndex = 0;
    Matrix4x4f matrix; // renderer space to root-canvas space
    CanvasBounds localBounds;
    CanvasBounds worldBounds;
    // Strict 2D overlap of A and B is "every lane of A's rectMax exceeds B's rectMin".
    float rectMin[4] = {}; // min x, min y, -max x, -max y
    float rectMax[4] = {}; // max x, max y, -min x, -min y
    float color[4] = { 1, 1, 1, 1 };
    float groupAlpha = 1;
    float clipRect[4] = {}; // x, y, width, height
    uint8_t alphaOnlyTexture = 0;
    uint8_t clipping = 0;
    uint8_t nestedCanvas = 0;
    uint8_t flat = 1;
    uint8_t cull = 0;

    // Drops the item's mesh reference.
    void ReleaseMeshData();
    // The world bounds from the local bounds through the matrix (all eight corners), their two
    // rect vectors and the flat byte.
    void UpdateWorldBounds();
};

struct CanvasBatch
{
    uint8_t nestedCanvas; // draw the next child canvas here
    int32_t materialID;
    int32_t firstSubBatch;
    int32_t subBatchCount;
};

struct CanvasSubBatch
{
    ShaderPropertySheet* sheet = nullptr; // reused across rebuilds while this is its only holder
    int32_t topology = 0;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    int32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

// What the geometry copy needs of one sorted instruction.
struct CanvasVertexRun
{
    SharedMeshData* meshData = nullptr; // one reference held while valid
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    Matrix4x4f matrix;
    float color[4] = { 1, 1, 1, 1 };
    int32_t baseVertex = 0;
    uint8_t valid = 0;
};

// The batch build's working lists, one slot per item and submesh (CanvasBatch.cpp).
struct CanvasBatchScratch
{
    // One slot per item and submesh; after the combine, the visible instructions packed in order.
    dynamic_array<CanvasRenderInstruction> instructions{ kMemDefault };
    // The vertex run each instruction would draw with, complete but for its base vertex.
    dynamic_array<CanvasVertexRun> runs{ kMemDefault };
};

// References to one mesh record, taken and given back as one count.
struct CanvasMeshReferences
{
    SharedMeshData* meshData;
    int32_t count;
};

namespace canvasbatch_detail
{
struct BuildJob;
}

// A build's shared job record (CanvasBatch.cpp), made at a canvas's first build and kept for
// the next ones, so that a rebuild each frame allocates none: the build before has finished
// with it when the next one starts (BuildBatches waits for the batch job fence first).
// ReleaseBatchData, after that wait, and the destructor free it.
struct CanvasBuildJobSlot
{
    CanvasBuildJobSlot() = default;
    CanvasBuildJobSlot(const CanvasBuildJobSlot&) = delete;
    CanvasBuildJobSlot& operator=(const CanvasBuildJobSlot&) = delete;
    ~CanvasBuildJobSlot() { Free(); }
    void Free();

    canvasbatch_detail::BuildJob* job = nullptr;
};

namespace canvasgeometry_detail
{
struct GeometryJobRecord;
}

// The geometry copy's job record (CanvasGeometry.cpp), kept for the next build like the build's
// record. The device may still run the copy when the canvas rebuilds or goes away, so the
// record says whether its job is running: a rebuild meeting a running one takes a record of
// its own for that build, and a slot freed while its job runs leaves the record to the job.
struct CanvasGeometryJobSlot
{
    CanvasGeometryJobSlot() = default;
    CanvasGeometryJobSlot(const CanvasGeometryJobSlot&) = delete;
    CanvasGeometryJobSlot& operator=(const CanvasGeometryJobSlot&) = delete;
    ~CanvasGeometryJobSlot() { Free(); }
    void Free();

    canvasgeometry_detail::GeometryJobRecord* record = nullptr;
};

// What the batch builder leaves for drawing (CanvasBatch.h): batches in draw order, the
// sub-batches they index, the vertex runs of the geometry copy and the bounds of what is drawn.
struct CanvasBatchData
{
    dynamic_array<CanvasBatch> batches{ kMemDefault };
    dynamic_array<CanvasSubBatch> subBatches{ kMemDefault };
    int32_t subBatchesInUse = 0;
    dynamic_array<CanvasVertexRun> vertexRuns{ kMemDefault };
    // The build's working lists, kept between rebuilds so that a frame reuses the memory of the
    // one before. Only the batch jobs use them, between BuildBatches and the batch job fence.
    CanvasBatchScratch scratch;
    CanvasBuildJobSlot buildJob;
    CanvasGeometryJobSlot geometryJobRecord;
    // The mesh references the valid vertex runs hold, one count per stretch of runs sharing a
    // record, given back together at the next build or ReleaseBatchData.
    dynamic_array<CanvasMeshReferences> runReferences{ kMemDefault };
    int32_t vertexCount = 0; // what the buffers are sized for
    int32_t indexCount = 0;
    CanvasBounds bounds;
    JobFence batchJobFence;
    SharedGfxBuffer* vertexBuffer = nullptr;
    SharedGfxBuffer* indexBuffer = nullptr;
    uint32_t vertexStride = 0;
    uint32_t channelMask = 0; // engine channels of the vertex layout
    // The layout's declaration on the device the buffers were last prepared for, from the
    // process-wide vertex-format registry.
    VertexDeclaration* vertexDeclaration = nullptr;
    uint32_t geometryJob = 0; // the device's geometry-job fence, 0 = none
    GfxDevice* geometryDevice = nullptr;
};

struct CanvasRenderData
{
    CanvasRenderData() { rootWorldToLocal.SetIdentity(); }

    Canvas* canvas = nullptr; // the canvas holding this data
    Matrix4x4f rootWorldToLocal;
    dynamic_array<CanvasRendererSlot*> rendererSlots{ kMemDefault };
    dynamic_array<CanvasRenderItem> renderItems{ kMemDefault };
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    uint16_t dirtyFlags = 0;

    // Every slot loses its link (owner null, indices -1), every item its mesh reference; both
    // arrays and both totals become empty.
    void DetachAll();
};
} // namespace UI
