// The device's dynamic vertex buffer as the graphics device layer sees it: per-draw chunks of
// vertex and 16-bit index memory that a caller reserves (GetChunk), fills, releases with the
// counts it wrote (ReleaseChunk), and draws whole or in ranges (DrawChunk). The base keeps the
// public sequence and the chunk records; a back end supplies the memory (AllocateVertexMemory,
// AllocateIndexMemory), ends the writes (CommitChunk) and draws (DrawChunkImpl). A buffer is
// used by the thread that executes its device's commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GfxDevice;
class GfxBuffer;
class VertexDeclaration;

constexpr uint32_t kNoDynamicVBOChunk = 0xFFFFFFFFu;
// Bit of chunkFrame marking a handle of a buffer that lives on the render thread.
constexpr uint32_t kRenderThreadChunkFrame = 0x80000000u;

// Travels whole through the command stream: the data addresses, the chunk's record number in
// its frame and the frame it belongs to (bit 31: a render-thread handle).
struct DynamicVBOChunkHandle
{
    void* vertexData = nullptr;
    void* indexData = nullptr;
    uint32_t chunkIndex = kNoDynamicVBOChunk;
    uint32_t chunkFrame = 0;
};
static_assert(sizeof(DynamicVBOChunkHandle) == 24, "a chunk handle is 24 bytes");

// One chunk as reserved and released: counts are the maximum at reservation and the actual
// ones after release; the buffers and offsets are where the data went.
struct DynamicVBOChunk
{
    uint8_t hasIndices = 0;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t primitiveType = -1;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    uint32_t indexOffset = 0;
};

// One range of a chunk draw: stride, first vertex (base vertex when indexed), vertex count,
// first index, index count.
struct DynamicVBODrawRange
{
    uint32_t stride = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};
static_assert(sizeof(DynamicVBODrawRange) == 20, "a chunk draw range is 20 bytes");

// Quads as two triangles each, for devices that cannot draw quads: every four indices
// (a, b, c, d) become (a, b, c, a, c, d); without indices (quads null) the vertex numbers
// 4q..4q+3 serve. A trailing partial quad is dropped. Writes and returns count / 4 * 6 indices.
uint32_t TriangulateQuads(const uint16_t* quads, uint32_t count, uint16_t* triangles);

// The device's end-of-frame step: a new main-thread frame (its chunk numbers start again at 0).
// Returns the frame that just ended, which the device hands to its buffer's NewFrame.
uint32_t AdvanceMainThreadFrame();

struct DrawRange;

class DynamicVBO
{
public:
    // The device is flushed of its own open chunk before every reservation and draw; null for
    // buffers that forward their calls elsewhere.
    explicit DynamicVBO(GfxDevice* device = nullptr);
    virtual ~DynamicVBO();

    virtual bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, uint32_t primitiveType, DynamicVBOChunkHandle* handle);
    virtual void ReleaseChunk(DynamicVBOChunkHandle* handle, uint32_t verticesWritten, uint32_t indicesWritten);
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t channelsUsed, uint32_t channelsSupplied, VertexDeclaration* declaration,
                           const DynamicVBODrawRange* ranges, int rangeCount);
    virtual void NewFrame(uint32_t frame);
    virtual DynamicVBOChunk* GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create);
    // The back end's steps of the sequence. Buffers that take over the whole sequence (the
    // threaded client's, which replays it on the worker's buffer) leave them doing nothing.
    virtual void* AllocateVertexMemory(uint32_t /*bytes*/, const DynamicVBOChunkHandle& /*handle*/) { return nullptr; }
    virtual void* AllocateIndexMemory(uint32_t /*bytes*/, const DynamicVBOChunkHandle& /*handle*/) { return nullptr; }
    virtual void DrawChunkImpl(const DynamicVBOChunkHandle& /*handle*/, uint32_t /*channelsUsed*/, uint32_t /*channelsSupplied*/,
                               VertexDeclaration* /*declaration*/, DrawRange* /*draws*/, int /*drawCount*/, uint32_t /*stride*/)
    {
    }
    virtual void CommitChunk(const DynamicVBOChunkHandle& /*handle*/, uint32_t /*vertices*/, uint32_t /*indices*/) {}

    // The render-thread frame that follows the given one: its chunk numbers start again at 0.
    // NewFrame does this; the device does it itself while it has no buffer yet, so that the
    // buffer it makes later tells the main thread's current handles from stale ones.
    static void StartRenderThreadFrame(uint32_t finishedFrame);

    // A fresh handle of this buffer's kind: the next chunk number and the current frame.
    DynamicVBOChunkHandle AllocateChunkHandle() const;
    // Set, and of the current frame of this buffer's kind.
    bool IsChunkHandleValid(const DynamicVBOChunkHandle& handle) const;
    // The current frame identifier of this buffer's kind (render-thread or main-thread).
    uint32_t CurrentFrame() const;
    bool LivesOnRenderThread() const { return m_LivesOnRenderThread; }
    bool LastReserveSucceeded() const { return m_LastReserveSucceeded; }

    // Dynamic geometry taken from this buffer since it was made: allocations and their bytes,
    // vertex and index parts apart. Back ends that allocate a chunk's memory count it here.
    struct Statistics
    {
        uint64_t vertexAllocations = 0, vertexBytes = 0;
        uint64_t indexAllocations = 0, indexBytes = 0;
    };
    const Statistics& GetStatistics() const { return m_Statistics; }

protected:
    // The process-wide records: two main-thread lists by frame parity, one render-thread list.
    static std::vector<DynamicVBOChunk>& RecordList(uint32_t chunkFrame);
    static void ClearRecordLists(uint32_t finishedMainFrame);
    static void FreeRecordLists();
    // Moves draw records made against a chunk onto where its data sits in a buffer bound from
    // its start: the chunk's first index byte is added to each first index byte, and its first
    // vertex (its offset in whole vertices of the stride) to the base vertex when indexed, else
    // to the first vertex. Returns the vertex count the default streams must hold.
    static uint32_t PlaceChunkDraws(DrawRange* draws, int drawCount, uint32_t vertexOffset, uint32_t indexOffset, bool indexed, uint32_t stride);

    void CountDynamicVertices(uint32_t bytes)
    {
        m_Statistics.vertexAllocations++;
        m_Statistics.vertexBytes += bytes;
    }
    void CountDynamicIndices(uint32_t bytes)
    {
        m_Statistics.indexAllocations++;
        m_Statistics.indexBytes += bytes;
    }

    GfxDevice* m_Device;
    Statistics m_Statistics;
    std::vector<uint16_t> m_QuadIndices; // a quad chunk's indices until its release
    bool m_LastReserveSucceeded = false;
    bool m_LivesOnRenderThread = false;
};
