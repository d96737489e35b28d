// The dynamic vertex buffer the threaded client hands out: chunks are staged on the main
// thread, streamed to the worker at commit and drawn there from the real device's buffer.
// Used by the thread that owns the client.
#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"

#include <cstdint>
#include <vector>

class GfxDeviceClient;

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);
    ~ThreadedDynamicVBO() override;

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, uint32_t renderMode, DynamicVBOChunkHandle* handle) override;
    void ReleaseChunk(DynamicVBOChunkHandle* handle, uint32_t verticesWritten, uint32_t indicesWritten) override;
    void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t channelsUsed, uint32_t channelsSupplied, VertexDeclaration* declaration,
                         const DynamicVBODrawRange* ranges, int rangeCount) override;

    uint32_t GetCommittedVertexCount() const { return m_CommittedVertices; }
    bool IsReservationValid() const { return m_Valid; }

private:
    void FreeStaging();

    GfxDeviceClient& m_Client;
    std::vector<uint8_t> m_VertexStaging;
    std::vector<uint16_t> m_IndexStaging;
    uint32_t m_CommittedVertices = 0;
    uint32_t m_CommittedIndices = 0;
    uint32_t m_Stride = 0;
    uint32_t m_RenderMode = 0;
    bool m_Valid = false;
};
