// The device's dynamic vertex buffer as the graphics device layer sees it: per-draw chunks of
// vertex and 16-bit index memory that a caller reserves, fills, commits with the counts it
// wrote, and draws. Back ends and the threaded client provide the implementations; a buffer
// is used by the thread that owns its device.
#pragma once

#include <cstddef>
#include <cstdint>

class VertexDeclaration;

// Travels whole through the command stream: the data addresses, the chunk's identity (a
// process-wide sequence number) and its frame tag.
struct DynamicVBOChunkHandle
{
    void* vertexData = nullptr;
    void* indexData = nullptr;
    uint32_t identity = 0;
    uint32_t frameTag = 0;
};
static_assert(sizeof(DynamicVBOChunkHandle) == 24, "a chunk handle is 24 bytes");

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

// Every back end keeps these rules: a reservation or a draw first flushes the device's own
// open chunk (GfxDevice::FlushDynamicGeometry); a quad chunk is turned into triangles once, at
// its commit, and one with fewer than 4 vertices (or indices) draws nothing; a chunk reserved
// with indices and committed with none draws nothing; channels a draw requests and the chunk
// does not supply are fed from the device's default streams.
// The frame number the per-frame device hook hands the dynamic buffers: the current number,
// which then advances by one (main thread, once a frame).
uint32_t AdvanceDynamicVBOFrame();

class DynamicVBO
{
public:
    virtual ~DynamicVBO() {}
    virtual bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, uint32_t renderMode, DynamicVBOChunkHandle* handle) = 0;
    virtual void ReleaseChunk(DynamicVBOChunkHandle* handle, uint32_t verticesWritten, uint32_t indicesWritten) = 0;
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t channelsUsed, uint32_t channelsSupplied, VertexDeclaration* declaration,
                                 const DynamicVBODrawRange* ranges, int rangeCount) = 0;
    virtual void NewFrame(uint32_t frameIndex) { m_FrameTag = frameIndex & 0x7FFFFFFFu; }

    // A fresh handle: no data, the next sequence number, the current frame tag.
    DynamicVBOChunkHandle AllocateChunkHandle() const;
    uint32_t GetFrameTag() const { return m_FrameTag; }

protected:
    uint32_t m_FrameTag = 0;
};
