#include "Runtime/GfxDevice/opengles/GenericDynamicVBO.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexFormat.h"

#include <algorithm>
#include <cstring>

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int mode, uint32_t vertexBytes, uint32_t indexBytes) : m_Device(device), m_Mode(mode)
{
    if (mode == 2)
    {
        uint64_t used = 0;
        if (vertexBytes > 0)
            Place(m_VertexBuffer, m_VertexCapacity, used, vertexBytes, false);
        used = 0;
        if (indexBytes > 0)
            Place(m_IndexBuffer, m_IndexCapacity, used, indexBytes, true);
    }
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    if (m_VertexBuffer != nullptr)
        m_Device.DeleteBuffer(m_VertexBuffer);
    if (m_IndexBuffer != nullptr)
        m_Device.DeleteBuffer(m_IndexBuffer);
    for (GfxBuffer* b : m_Retired)
        m_Device.DeleteBuffer(b);
}

uint64_t GenericDynamicVBO::Place(GfxBuffer*& buffer, uint64_t& capacity, uint64_t& used, uint64_t bytes, bool index)
{
    // Offsets stay 16-byte aligned: vertex attribute offsets must suit every component type.
    const uint64_t offset = (used + 15) & ~uint64_t(15);
    if (buffer != nullptr && offset + bytes <= capacity)
    {
        used = offset + bytes;
        return offset;
    }
    // Chunks of this frame in the old buffer may still be drawn: it goes at the frame's end.
    if (buffer != nullptr)
        m_Retired.push_back(buffer);
    capacity = std::max<uint64_t>(std::max<uint64_t>(capacity * 2, bytes), 4096);
    BufferDesc desc;
    desc.size = capacity;
    desc.target = index ? kGfxBufferTargetIndex : kGfxBufferTargetVertex;
    desc.updateMode = kGfxBufferModeStreamed;
    buffer = m_Device.CreateBuffer(desc, nullptr, 0);
    used = bytes;
    return 0;
}

void GenericDynamicVBO::Write(GfxBuffer* buffer, uint64_t offset, const void* data, uint64_t bytes)
{
    if (buffer == nullptr || bytes == 0)
        return;
    if (void* p = m_Device.BeginBufferWrite(buffer, static_cast<size_t>(offset), static_cast<size_t>(bytes)))
    {
        std::memcpy(p, data, static_cast<size_t>(bytes));
        m_Device.EndBufferWrite(buffer, static_cast<size_t>(bytes));
    }
}

bool GenericDynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, uint32_t renderMode, DynamicVBOChunkHandle* handle)
{
    m_Device.FlushDynamicGeometry();
    if (handle == nullptr)
        return false;
    // A refused reservation leaves no pointers into staging memory and no chunk open.
    handle->vertexData = handle->indexData = nullptr;
    m_Reserved = false;
    // Sizes in 64 bits: a request the staging cannot hold is refused instead of ending the
    // process in the allocator.
    const uint64_t vertexBytes = uint64_t(stride) * maxVertices, indexBytes = uint64_t(maxIndices) * 2;
    if (stride == 0 || maxVertices == 0 || vertexBytes > (1u << 30) || indexBytes > (1u << 30))
        return false;
    // The identity given on the recording thread is kept within its frame (a threaded draw finds
    // the chunk by it); a stale handle gets a fresh one.
    if (handle->identity == 0 || handle->frameTag != m_FrameTag)
    {
        const DynamicVBOChunkHandle fresh = AllocateChunkHandle();
        handle->identity = fresh.identity;
        handle->frameTag = fresh.frameTag;
    }
    m_Vertices.resize(static_cast<size_t>(vertexBytes));
    m_Indices.resize(maxIndices);
    handle->vertexData = m_Vertices.data();
    handle->indexData = maxIndices > 0 ? m_Indices.data() : nullptr;
    m_ReservedStride = stride;
    m_ReservedTopology = renderMode;
    m_ReservedIndices = maxIndices;
    m_Reserved = true;
    return true;
}

void GenericDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle* handle, uint32_t verticesWritten, uint32_t indicesWritten)
{
    if (handle == nullptr || !m_Reserved)
        return;
    m_Reserved = false;
    // Counts past the reservation would read beyond the reserved memory.
    verticesWritten = std::min<uint32_t>(verticesWritten, static_cast<uint32_t>(m_Vertices.size() / m_ReservedStride));
    indicesWritten = std::min(indicesWritten, m_ReservedIndices);
    Chunk chunk{};
    chunk.identity = handle->identity;
    chunk.stride = m_ReservedStride;
    chunk.topology = m_ReservedTopology;
    chunk.vertexCount = verticesWritten;
    chunk.indexCount = indicesWritten;
    chunk.indexed = m_ReservedIndices > 0;
    const uint16_t* indices = m_Indices.data();
    if (m_ReservedTopology == kPrimitiveQuads)
    {
        // The device draws no quads: each becomes two triangles now, once, from the staged
        // indices or the vertex numbers. Fewer than four leave an indexed chunk of no indices,
        // which draws nothing.
        const uint32_t k = chunk.indexed ? indicesWritten : verticesWritten;
        if (k > 0)
        {
            m_QuadIndices.resize(k / 4 * 6);
            chunk.indexCount = TriangulateQuads(chunk.indexed ? m_Indices.data() : nullptr, k, m_QuadIndices.data());
            chunk.topology = kPrimitiveTriangles;
            chunk.indexed = true;
            indices = m_QuadIndices.data();
        }
    }
    const uint64_t vertexBytes = static_cast<uint64_t>(verticesWritten) * m_ReservedStride;
    if (vertexBytes > 0)
    {
        chunk.vertexOffset = Place(m_VertexBuffer, m_VertexCapacity, m_VertexUsed, vertexBytes, false);
        Write(m_VertexBuffer, chunk.vertexOffset, m_Vertices.data(), vertexBytes);
        chunk.vertexBuffer = m_VertexBuffer;
    }
    if (chunk.indexCount > 0)
    {
        const uint64_t indexBytes = static_cast<uint64_t>(chunk.indexCount) * 2;
        chunk.indexOffset = Place(m_IndexBuffer, m_IndexCapacity, m_IndexUsed, indexBytes, true);
        Write(m_IndexBuffer, chunk.indexOffset, indices, indexBytes);
        chunk.indexBuffer = m_IndexBuffer;
    }
    for (Chunk& c : m_Chunks)
        if (c.identity == chunk.identity)
        {
            c = chunk;
            return;
        }
    m_Chunks.push_back(chunk);
}

void GenericDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t channelsUsed, uint32_t channelsSupplied, VertexDeclaration* declaration,
                                        const DynamicVBODrawRange* ranges, int rangeCount)
{
    m_Device.FlushDynamicGeometry();
    const Chunk* chunk = nullptr;
    for (const Chunk& c : m_Chunks)
        if (c.identity == handle.identity)
            chunk = &c;
    if (chunk == nullptr || declaration == nullptr || chunk->vertexCount == 0 || (chunk->indexed && chunk->indexCount == 0))
        return;
    MeshBuffers buffers;
    buffers.streamCount = 1;
    buffers.streams[0].buffer = chunk->vertexBuffer;
    buffers.streams[0].offset = static_cast<uint32_t>(chunk->vertexOffset);
    buffers.streams[0].stride = chunk->stride;
    const PrimitiveTopology topology = static_cast<PrimitiveTopology>(chunk->topology);
    std::vector<DrawRange> draws;
    uint32_t vertexEnd = 0; // what the default streams must hold
    auto add = [&](uint32_t firstVertex, uint32_t vertexCount, uint32_t firstIndex, uint32_t indexCount) {
        DrawRange r;
        r.topology = topology;
        r.vertexCount = static_cast<int32_t>(vertexCount);
        if (chunk->indexed)
        {
            r.firstIndexByte = static_cast<int32_t>(chunk->indexOffset + static_cast<uint64_t>(firstIndex) * 2);
            r.indexCount = static_cast<int32_t>(indexCount);
            r.baseVertex = static_cast<int32_t>(firstVertex);
        }
        else
            r.firstVertex = static_cast<int32_t>(firstVertex);
        vertexEnd = std::max(vertexEnd, firstVertex + vertexCount);
        draws.push_back(r);
    };
    if (ranges == nullptr || rangeCount <= 0)
        add(0, chunk->vertexCount, 0, chunk->indexCount);
    else
        for (int i = 0; i < rangeCount; ++i)
        {
            const DynamicVBODrawRange& r = ranges[i];
            // Ranges outside what was committed are dropped rather than drawn from stale bytes.
            if (static_cast<uint64_t>(r.firstVertex) + r.vertexCount > chunk->vertexCount ||
                (chunk->indexed && static_cast<uint64_t>(r.firstIndex) + r.indexCount > chunk->indexCount))
                continue;
            add(r.firstVertex, r.vertexCount, r.firstIndex, r.indexCount);
        }
    if (draws.empty() || !AddDefaultVertexStreams(m_Device, buffers, vertexEnd, channelsUsed, channelsSupplied))
        return;
    m_Device.DrawBuffers(chunk->indexed ? chunk->indexBuffer : nullptr, buffers.streams, buffers.streamCount, draws.data(), static_cast<int>(draws.size()),
                         declaration, channelsUsed);
}

void GenericDynamicVBO::NewFrame(uint32_t frameIndex)
{
    DynamicVBO::NewFrame(frameIndex);
    // A new frame writes from the start again; the streamed buffers orphan storage the GPU may
    // still read.
    m_Chunks.clear();
    m_VertexUsed = m_IndexUsed = 0;
    for (GfxBuffer* b : m_Retired)
        m_Device.DeleteBuffer(b);
    m_Retired.clear();
}

DynamicVBO* CreateGenericDynamicVBO(GfxDevice& device, int mode, uint32_t vertexBytes, uint32_t indexBytes)
{
    return new GenericDynamicVBO(device, mode, vertexBytes, indexBytes);
}
