/*
 * Hands out vertex and index memory for dynamic geometry straight from device buffers and draws it
 * back. A reservation maps a range of the current buffer and notes that buffer in the chunk's
 * record, the commit stores the range's byte offsets there and ends the write, and the draw reads
 * both from the record. The vertex and index sides keep separate current buffers and write
 * offsets. A commit reads and advances those shared offsets, so a chunk must be committed before
 * the next one is reserved. NewFrame clears the frame's records and rewinds both sides.
 */
#include "Runtime/GfxDevice/opengles/GenericDynamicVBO.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexFormat.h"

#include <algorithm>

namespace genericdynamicvbo_detail
{
// Doubles from 1 until v is reached, so exact powers stay as they are: 65536 gives 65536, 65537
// gives 131072 and 0 gives 1. v must not exceed 2^63.
uint64_t NextPowerOfTwo(uint64_t v)
{
    uint64_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}
} // namespace genericdynamicvbo_detail

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, uint32_t usageMode, uint32_t minVertexBufferSize, uint32_t minIndexBufferSize)
    : DynamicVBO(&device), m_UsageMode(usageMode), m_MinVertexBufferSize(minVertexBufferSize), m_MinIndexBufferSize(minIndexBufferSize)
{
    m_VertexBuffers.reserve(8);
    m_IndexBuffers.reserve(8);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (GfxBuffer* b : m_VertexBuffers)
        if (b != nullptr)
            m_Device->DeleteBuffer(b);
    for (GfxBuffer* b : m_IndexBuffers)
        if (b != nullptr)
            m_Device->DeleteBuffer(b);
    // The records name these buffers.
    FreeRecordLists();
}

DynamicVBOChunk* GenericDynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create)
{
    if (handle.chunkIndex == kNoDynamicVBOChunk)
        return nullptr;
    // Growing the list can move its records, so a pointer from an earlier call must not be kept
    // across a call with create set.
    std::vector<DynamicVBOChunk>& list = RecordList(handle.chunkFrame);
    if (create && list.size() < size_t(handle.chunkIndex) + 1)
        list.resize(size_t(handle.chunkIndex) + 1);
    return handle.chunkIndex < list.size() ? &list[handle.chunkIndex] : nullptr;
}

void* GenericDynamicVBO::AllocateMemory(bool index, uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    using namespace genericdynamicvbo_detail;
    DynamicVBOChunk* record = GetChunkRecord(handle, false);
    if (record == nullptr)
        return nullptr;
    std::vector<GfxBuffer*>& buffers = index ? m_IndexBuffers : m_VertexBuffers;
    uint32_t& offset = index ? m_IndexWriteOffset : m_VertexWriteOffset;
    int32_t& current = index ? m_CurrentIndexBuffer : m_CurrentVertexBuffer;
    const uint32_t minimum = index ? m_MinIndexBufferSize : m_MinVertexBufferSize;
    // Outside mode 2 a chunk moves on to a slot of its own and starts at offset 0.
    if (m_UsageMode != 2)
    {
        ++current;
        offset = 0;
    }
    else if (current == -1)
    {
        current = 0;
        offset = 0;
    }
    else
    {
        // Rounding up to whole strides lets the draw express the chunk's start as a number of
        // vertices: offset 100 with stride 24 becomes (100 + 23) / 24 * 24 = 120. The sum is taken
        // in 64 bits so that it cannot wrap.
        if (record->stride != 0)
            offset = static_cast<uint32_t>((uint64_t(offset) + record->stride - 1) / record->stride * record->stride);
        const GfxBuffer* b = size_t(current) < buffers.size() ? buffers[size_t(current)] : nullptr;
        if (b == nullptr || uint64_t(offset) + bytes >= b->m_Desc.size)
        {
            ++current;
            offset = 0;
        }
    }
    const uint64_t needed = std::max<uint64_t>(bytes, minimum);
    if (size_t(current) >= buffers.size())
        buffers.resize(size_t(current) + 1, nullptr);
    GfxBuffer*& slot = buffers[size_t(current)];
    // A buffer left from an earlier frame is reused if it is large enough; mode 1 also replaces
    // one that is too large. In mode 2 a request for 1500000 bytes creates a buffer of 2097152.
    if (slot == nullptr || slot->m_Desc.size < needed || (m_UsageMode == 1 && slot->m_Desc.size != needed))
    {
        if (slot != nullptr)
            m_Device->DeleteBuffer(slot);
        BufferDesc desc;
        desc.size = m_UsageMode == 1 ? needed : NextPowerOfTwo(needed);
        desc.target = index ? kGfxBufferTargetIndex : kGfxBufferTargetVertex;
        desc.updateMode = static_cast<int32_t>(m_UsageMode);
        desc.flags = 1;
        slot = m_Device->CreateBuffer(desc, nullptr, 0);
    }
    if (slot == nullptr || slot->m_Desc.size < needed)
        return nullptr;
    (index ? record->indexBuffer : record->vertexBuffer) = slot;
    // The write offset stays put until CommitChunk adds the bytes really written, so the unused
    // tail of a generous reservation goes to the next chunk.
    return m_Device->BeginBufferWrite(slot, offset, bytes);
}

void* GenericDynamicVBO::AllocateVertexMemory(uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    void* data = AllocateMemory(false, bytes, handle);
    if (data != nullptr)
        CountDynamicVertices(bytes);
    return data;
}

void* GenericDynamicVBO::AllocateIndexMemory(uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    void* data = AllocateMemory(true, bytes, handle);
    if (data != nullptr)
        CountDynamicIndices(bytes);
    return data;
}

void GenericDynamicVBO::CommitChunk(const DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices)
{
    DynamicVBOChunk* record = GetChunkRecord(handle, false);
    if (record == nullptr)
        return;
    // Indices are 16 bits wide, hence two bytes apiece.
    const uint32_t vertexBytes = record->stride * vertices, indexBytes = 2 * indices;
    // Each offset is recorded before it advances: the record needs the start of this chunk, the
    // member the start of the next.
    record->vertexOffset = m_VertexWriteOffset;
    m_VertexWriteOffset += vertexBytes;
    record->indexOffset = m_IndexWriteOffset;
    m_IndexWriteOffset += indexBytes;
    if (record->vertexBuffer != nullptr)
        m_Device->EndBufferWrite(record->vertexBuffer, vertexBytes);
    if (record->indexBuffer != nullptr)
        m_Device->EndBufferWrite(record->indexBuffer, indexBytes);
}

void GenericDynamicVBO::DrawChunkImpl(const DynamicVBOChunkHandle& handle, uint32_t channelsUsed, uint32_t channelsSupplied, VertexDeclaration* declaration,
                                      DrawRange* draws, int drawCount, uint32_t stride)
{
    const DynamicVBOChunk* record = GetChunkRecord(handle, false);
    if (record == nullptr || record->vertexBuffer == nullptr)
        return;
    MeshBuffers buffers;
    buffers.streamCount = 1;
    buffers.streams[0].buffer = record->vertexBuffer;
    buffers.streams[0].stride = stride;
    // The chunk's data starts vertexOffset bytes into the shared buffer: whole vertices of its
    // stride ahead of the range's own first vertex.
    const uint32_t vertexEnd = PlaceChunkDraws(draws, drawCount, record->vertexOffset, record->indexOffset, record->indexBuffer != nullptr, stride);
    if (!AddDefaultVertexStreams(*m_Device, buffers, vertexEnd, channelsUsed, channelsSupplied))
        return;
    m_Device->DrawBuffers(record->indexBuffer, buffers.streams, buffers.streamCount, draws, drawCount, declaration, channelsUsed);
}

void GenericDynamicVBO::NewFrame(uint32_t frame)
{
    DynamicVBO::NewFrame(frame);
    ClearRecordLists(frame);
    // The next frame writes from the start of the first buffers again.
    if (m_CurrentVertexBuffer != -1)
        m_CurrentVertexBuffer = 0;
    if (m_CurrentIndexBuffer != -1)
        m_CurrentIndexBuffer = 0;
    m_VertexWriteOffset = m_IndexWriteOffset = 0;
}

DynamicVBO* CreateGenericDynamicVBO(GfxDevice& device, int mode, uint32_t vertexBytes, uint32_t indexBytes)
{
    return new GenericDynamicVBO(device, static_cast<uint32_t>(mode), vertexBytes, indexBytes);
}
