// The Metal device's dynamic vertex buffer: chunks of vertex and 16-bit index memory carved
// from the device scratch allocator, drawn through wrappers that own no storage. Records of a
// frame live in the list of the frame's parity and are released when that parity comes round
// again (the scratch allocator keeps the memory until the GPU has finished the frame). Metal
// draws no quads: a quad chunk's indices are staged on the CPU and become triangles at commit.
#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

#include <vector>

class GfxDeviceMetal;

class MetalDynamicVBO : public DynamicVBO
{
public:
    MetalDynamicVBO(GfxDeviceMetal& device, metal::MetalScratchBuffer& scratch);
    ~MetalDynamicVBO() override;

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, uint32_t renderMode, DynamicVBOChunkHandle* handle) override;
    void ReleaseChunk(DynamicVBOChunkHandle* handle, uint32_t verticesWritten, uint32_t indicesWritten) override;
    void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t channelsUsed, uint32_t channelsSupplied, VertexDeclaration* declaration,
                         const DynamicVBODrawRange* ranges, int rangeCount) override;
    void NewFrame(uint32_t frame) override;

    struct ChunkRecord
    {
        uint32_t identity = 0;
        // The handle's frame word: main-thread and render-thread chunks both number from 0 in
        // a frame, so the number alone would let a chunk of one kind take the other's record.
        uint32_t frame = 0;
        uint32_t stride = 0;
        uint32_t renderMode = 0;
        uint32_t maxVertices = 0, maxIndices = 0;
        uint32_t vertices = 0, indices = 0; // committed
        bool hasIndices = false;                // reserved with indices (or quads turned into triangles)
        metal::ScratchAllocation vertex, index; // native buffers retained by the record
        std::vector<uint16_t> quadIndices;      // a quad chunk's indices until its commit
    };
    // The record of a handle (null when none); with create, a new record for it.
    ChunkRecord* GetMetalChunkRecord(const DynamicVBOChunkHandle& handle, bool create);
    size_t RecordCount(int parity) const { return m_Lists[parity & 1].size(); }

private:
    static void ReleaseRecord(ChunkRecord& record);
    GfxDeviceMetal& m_MetalDevice;
    metal::MetalScratchBuffer& m_Scratch;
    std::vector<ChunkRecord> m_Lists[2]; // by frame parity
};
