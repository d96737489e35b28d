// GenericDynamicVBO: the dynamic vertex buffer a back end builds from its own buffers. A chunk is
// reserved in CPU memory, committed into the device's streamed vertex and index buffers (at the
// next free offset of the frame; the buffers grow when a frame needs more) and drawn from there.
// Mode 1 (simple) starts with no buffers; mode 2 (chunked) makes them at the given sizes. Keeps
// the rules of DynamicVBO.h (device flush, quads as triangles at commit, default streams). One
// chunk is open at a time: every reservation reuses the same staging memory. Used on the
// thread that owns the device.
#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"

#include <cstdint>
#include <vector>

class GfxDevice;
class GfxBuffer;

class GenericDynamicVBO : public DynamicVBO
{
public:
    GenericDynamicVBO(GfxDevice& device, int mode, uint32_t vertexBytes, uint32_t indexBytes);
    ~GenericDynamicVBO() override;

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, uint32_t renderMode, DynamicVBOChunkHandle* handle) override;
    void ReleaseChunk(DynamicVBOChunkHandle* handle, uint32_t verticesWritten, uint32_t indicesWritten) override;
    void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t channelsUsed, uint32_t channelsSupplied, VertexDeclaration* declaration,
                         const DynamicVBODrawRange* ranges, int rangeCount) override;
    void NewFrame(uint32_t frameIndex) override;

    int GetMode() const { return m_Mode; }
    uint64_t VertexCapacity() const { return m_VertexCapacity; }
    size_t CommittedChunkCount() const { return m_Chunks.size(); }

private:
    struct Chunk
    {
        uint32_t identity;
        uint32_t stride;
        uint32_t topology;
        uint64_t vertexOffset;
        uint32_t vertexCount;
        uint64_t indexOffset;
        uint32_t indexCount;
        bool indexed;
        GfxBuffer* vertexBuffer;
        GfxBuffer* indexBuffer;
    };
    // Room for bytes more in a buffer: a new, larger buffer when the frame's offset would pass
    // its end. Returns the offset the bytes go to.
    uint64_t Place(GfxBuffer*& buffer, uint64_t& capacity, uint64_t& used, uint64_t bytes, bool index);
    void Write(GfxBuffer* buffer, uint64_t offset, const void* data, uint64_t bytes);

    GfxDevice& m_Device;
    int m_Mode;
    GfxBuffer* m_VertexBuffer = nullptr;
    GfxBuffer* m_IndexBuffer = nullptr;
    uint64_t m_VertexCapacity = 0, m_IndexCapacity = 0;
    uint64_t m_VertexUsed = 0, m_IndexUsed = 0;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    std::vector<uint16_t> m_QuadIndices;
    uint32_t m_ReservedStride = 0, m_ReservedTopology = 0, m_ReservedIndices = 0;
    bool m_Reserved = false;
    std::vector<Chunk> m_Chunks; // committed this frame
    std::vector<GfxBuffer*> m_Retired; // outgrown this frame; its chunks may still be drawn
};

// The creation hook of the device services when nobody installed another: builds this buffer.
DynamicVBO* CreateGenericDynamicVBO(GfxDevice& device, int mode, uint32_t vertexBytes, uint32_t indexBytes);
