// Geometry jobs and the per-mesh dynamic batch of the base device: the records that callers
// hand to StartGeometryJobs and AddMeshToDynamicBatch, and the per-device state behind them.
// A device's geometry-job state is used by the thread that drives the device; the jobs run on
// the job system's workers and write only through the pointers they were given.
#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Memory/HandleAllocator.h"
#include "Runtime/Threads/JobTypes.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

class VertexDeclaration;
typedef uint32_t GeometryJobFence;

// The record a geometry job receives as its data: StartGeometryJobs stores the mapped vertex and
// index pointers in its first two fields (null where a buffer was not named or could not be
// mapped). Callers put their own job parameters after it.
struct GeometryJobOutput
{
    void* vertexData;
    void* indexData;
};

// One geometry job: its fence (from the device's fence pool), its data record, and the byte
// ranges of the vertex and index buffers it writes (no buffer: nothing mapped for it).
struct GeometryJobInstruction
{
    GeometryJobFence fence = 0;
    uint32_t pad = 0;
    GeometryJobOutput* output = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    uint32_t vertexSize = 0;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexOffset = 0;
    uint32_t indexSize = 0;
};
static_assert(sizeof(GeometryJobInstruction) == 48, "a geometry job instruction travels as 48 bytes");

// Indices of geometry-job slots above this are refused: fence handles come dense from the pool,
// and a stray handle must not grow the slot array by gigabytes.
constexpr uint32_t kMaxGeometryJobSlots = 65536;

struct GeometryJobSlot
{
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexSize = 0;
    uint32_t indexSize = 0;
    JobFence fence;
};

// The last StartChunkGeometryJobs: its jobs (read by the workers until the group's fence is
// passed), the chunk they fill and the counts it is committed with.
struct BatchedGeometryJobs
{
    GeometryJobFunc function = nullptr;
    GeometryJobReleaseFunc release = nullptr;
    void** jobs = nullptr;
    uint32_t count = 0;
    DynamicVBOChunkHandle chunk;
    uint32_t vertexCount = 0, indexCount = 0;
    JobFence fence;
};

// Made under the owning device's label, with its slot table and fence pool.
struct GeometryJobTasks
{
    explicit GeometryJobTasks(MemLabelIdentifier label) : slots(label), fencePool(label) {}

    dynamic_array<GeometryJobSlot> slots;
    HandleAllocator fencePool;
    BatchedGeometryJobs batched;
    // 1 while the batched chunk waits for its commit: only the finisher that swaps it to 0
    // commits it.
    std::atomic<int> chunkInUse{ 0 };
    std::mutex mutex; // taken only when the device answers UsesGraphicsJobsLocking
};

// The per-mesh dynamic batch between OpenDynamicBatch and CloseDynamicBatch.
struct DynamicBatchState
{
    bool open = false;
    uint32_t channelsUsed = 0, channelsSupplied = 0, stride = 0;
    VertexDeclaration* declaration = nullptr;
    uint32_t maxVertices = 0, maxIndices = 0; // index capacity (quads counted as triangles)
    PrimitiveTopology topology = kPrimitiveTriangles;
    uint32_t vertexCount = 0, indexCount = 0, meshCount = 0;
    uint16_t lastIndex = 0;
    DynamicVBOChunkHandle chunk;
    std::chrono::steady_clock::time_point start;
    // The packed layout of the last mesh added, by its channels and flags.
    struct Packing
    {
        bool valid = false;
        ChannelInfo source[kShaderChannelCount];
        uint32_t transformFlags = 0, channelsSupplied = 0, generated = 0, stride = 0; // the flags that add channels
        VertexLayoutKey layout;
        uint32_t read = 0; // the layout's channels read from the mesh (not generated)
    } lastPacking;
};
