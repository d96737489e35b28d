// GenericDynamicVBO: the dynamic vertex buffer a back end builds from its own buffers. A chunk's
// memory is mapped from the device's buffers at reservation: in usage mode 1 every chunk gets
// a fresh buffer of its exact size, in mode 2 chunks are appended into large shared buffers
// (at least the minimum sizes, growing by powers of two) that each frame writes from the start
// again. The chunk records are the base's; used on the thread that executes the device.
#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"

#include <cstdint>
#include <vector>

class GfxDevice;
class GfxBuffer;

class GenericDynamicVBO : public DynamicVBO
{
public:
    GenericDynamicVBO(GfxDevice& device, uint32_t usageMode, uint32_t minVertexBufferSize, uint32_t minIndexBufferSize);
    ~GenericDynamicVBO() override;

    void NewFrame(uint32_t frame) override;
    DynamicVBOChunk* GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create) override;
    void* AllocateVertexMemory(uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void* AllocateIndexMemory(uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void DrawChunkImpl(const DynamicVBOChunkHandle& handle, uint32_t channelsUsed, uint32_t channelsSupplied, VertexDeclaration* declaration,
                       DrawRange* draws, int drawCount, uint32_t stride) override;
    void CommitChunk(const DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices) override;

    uint32_t GetUsageMode() const { return m_UsageMode; }
    const std::vector<GfxBuffer*>& GetVertexBuffers() const { return m_VertexBuffers; }

private:
    void* AllocateMemory(bool index, uint32_t bytes, const DynamicVBOChunkHandle& handle);

    uint32_t m_UsageMode;
    std::vector<GfxBuffer*> m_VertexBuffers, m_IndexBuffers;
    uint32_t m_VertexWriteOffset = 0, m_IndexWriteOffset = 0;
    int32_t m_CurrentVertexBuffer = -1, m_CurrentIndexBuffer = -1;
    uint32_t m_MinVertexBufferSize, m_MinIndexBufferSize;
};

// The creation hook of the device services when nobody installed another: builds this buffer.
DynamicVBO* CreateGenericDynamicVBO(GfxDevice& device, int mode, uint32_t vertexBytes, uint32_t indexBytes);
