/*
 * Lends out vertex and index chunks in one of two modes, which each call picks by asking the
 * client whether it is serializing. When it is, GetChunk hands out staging memory, ReleaseChunk
 * writes the used part to the command stream and DrawChunk writes a record carrying the chunk's
 * handle. Otherwise the call goes straight to the executing device's own buffer and the members
 * here stay untouched. There is one set of staging, so a chunk must be released before the next is
 * taken.
 */
#include "Runtime/GfxDevice/ThreadedDynamicVBO.h"

#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace threadeddynamicvbo_detail
{
struct ReleaseChunkHeader
{
    uint32_t stride, vertexCount, indexCount, renderMode;
    DynamicVBOChunkHandle handle;
};
static_assert(sizeof(ReleaseChunkHeader) == 40, "the chunk header is 40 bytes");
struct DrawChunkHeader
{
    uint32_t channelsUsed, channelsSupplied;
    void* declaration;
    DynamicVBOChunkHandle handle;
    // The explicit pad completes the 48 bytes: 8 for the channel masks, 8 for the pointer, 24 for
    // the handle, 4 for the count and 4 here.
    int32_t rangeCount, pad;
};
static_assert(sizeof(DrawChunkHeader) == 48, "the chunk draw header is 48 bytes");

DynamicVBO* ExecutingBuffer()
{
    GfxDevice* device = GetExecutingGfxDevice();
    return device != nullptr ? device->TryGetDynamicVBO() : nullptr;
}
} // namespace threadeddynamicvbo_detail

using namespace threadeddynamicvbo_detail;

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client) {}

ThreadedDynamicVBO::~ThreadedDynamicVBO() { FreeStaging(); }

void ThreadedDynamicVBO::FreeStaging()
{
    // Swapping with an empty vector gives back the memory, which clear() need not do. It also
    // leaves the size at zero, which GetChunk relies on: with maxIndices 0 it does not touch the
    // index staging, and ReleaseChunk reads a non-empty one as an indexed chunk.
    std::vector<uint8_t>().swap(m_VertexStaging);
    std::vector<uint16_t>().swap(m_IndexStaging);
}

bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, uint32_t renderMode, DynamicVBOChunkHandle* handle)
{
    if (!m_Client.IsSerializing())
    {
        // Comparing with this stops the call from recursing forever if the executing device hands
        // back this same object.
        DynamicVBO* vbo = ExecutingBuffer();
        return vbo != nullptr && vbo != this && vbo->GetChunk(stride, maxVertices, maxIndices, renderMode, handle);
    }
    m_Stride = stride;
    m_RenderMode = renderMode;
    *handle = AllocateChunkHandle();
    bool valid = true;
    if (maxVertices != 0)
    {
        m_VertexStaging.resize(static_cast<size_t>(stride) * maxVertices);
        handle->vertexData = m_VertexStaging.data();
        valid = valid && handle->vertexData != nullptr;
    }
    if (maxIndices != 0)
    {
        m_IndexStaging.resize(maxIndices);
        handle->indexData = m_IndexStaging.data();
        valid = valid && handle->indexData != nullptr;
    }
    m_Valid = valid;
    return valid;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle* handle, uint32_t verticesWritten, uint32_t indicesWritten)
{
    if (!m_Client.IsSerializing())
    {
        if (DynamicVBO* vbo = ExecutingBuffer(); vbo != nullptr && vbo != this)
            vbo->ReleaseChunk(handle, verticesWritten, indicesWritten);
        return;
    }
    m_CommittedVertices = verticesWritten;
    m_CommittedIndices = indicesWritten;
    m_Valid = false;
    // Never more than was staged: the counts come from the caller.
    const bool fits = static_cast<uint64_t>(verticesWritten) * m_Stride <= m_VertexStaging.size() && indicesWritten <= m_IndexStaging.size();
    // An indexed chunk released without indices is dropped like an empty one. With stride 16 and
    // 100 vertices reserved, 1600 bytes are staged, so 101 written vertices need 1616 and nothing
    // is sent.
    if (verticesWritten == 0 || (indicesWritten == 0 && !m_IndexStaging.empty()) || !fits)
    {
        FreeStaging();
        return;
    }
    ReleaseChunkHeader header{ m_Stride, verticesWritten, indicesWritten, m_RenderMode, *handle };
    GfxCommandWriter& w = m_Client.Writer();
    w.WriteCommand(kGfxCmd_DynamicVBOReleaseChunk);
    w.WriteRecord8(header);
    w.WriteStreamed(m_VertexStaging.data(), verticesWritten * m_Stride);
    if (indicesWritten > 0)
        w.WriteStreamed(m_IndexStaging.data(), indicesWritten * 2u);
    w.Submit();
    FreeStaging();
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t channelsUsed, uint32_t channelsSupplied,
                                         VertexDeclaration* declaration, const DynamicVBODrawRange* ranges, int rangeCount)
{
    if (!m_Client.IsSerializing())
    {
        GfxDevice* device = GetExecutingGfxDevice();
        DynamicVBO* vbo = ExecutingBuffer();
        if (vbo != nullptr && vbo != this && device != nullptr)
            vbo->DrawChunk(handle, channelsUsed, channelsSupplied, ResolveVertexDeclaration(declaration, *device), ranges, rangeCount);
        return;
    }
    m_Client.PrepareStateForDraw();
    const bool withRanges = ranges != nullptr && rangeCount > 0;
    // With ranges the first one's vertex count decides; without them, the count from the last
    // ReleaseChunk does. State has already been prepared by then, even when no draw is written.
    if (withRanges ? ranges[0].vertexCount == 0 : m_CommittedVertices == 0)
        return;
    const int count = withRanges ? rangeCount : 0;
    // The declaration is recorded unresolved, whereas the direct path above resolves it because
    // the device's buffer receives it at once.
    DrawChunkHeader header{ channelsUsed, channelsSupplied, declaration, handle, count, 0 };
    GfxCommandWriter& w = m_Client.Writer();
    w.WriteCommand(kGfxCmd_DynamicVBODrawChunk);
    w.WriteRecord8(header);
    if (count > 0)
        w.WriteRecord(ranges, static_cast<uint32_t>(count) * sizeof(DynamicVBODrawRange));
    w.Submit();
}
