#include "Runtime/GfxDevice/metal/MetalDynamicVBO.h"

#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include <algorithm>

MetalDynamicVBO::MetalDynamicVBO(GfxDeviceMetal& device, metal::MetalScratchBuffer& scratch) : m_MetalDevice(device), m_Scratch(scratch)
{
    for (auto& list : m_Lists)
        list.reserve(64);
}

MetalDynamicVBO::~MetalDynamicVBO()
{
    for (auto& list : m_Lists)
    {
        for (ChunkRecord& record : list)
            ReleaseRecord(record);
        list.clear();
    }
}

void MetalDynamicVBO::ReleaseRecord(ChunkRecord& record)
{
    mtl::SafeRelease(record.vertex.buffer);
    mtl::SafeRelease(record.index.buffer);
    record.vertex.buffer = record.index.buffer = nullptr;
}

void MetalDynamicVBO::NewFrame(uint32_t frame)
{
    DynamicVBO::NewFrame(frame);
    // The records of the parity that starts now were made two frames ago.
    std::vector<ChunkRecord>& list = m_Lists[(frame + 1) & 1];
    for (ChunkRecord& record : list)
        ReleaseRecord(record);
    list.clear();
}

MetalDynamicVBO::ChunkRecord* MetalDynamicVBO::GetMetalChunkRecord(const DynamicVBOChunkHandle& handle, bool create)
{
    std::vector<ChunkRecord>& list = m_Lists[handle.chunkFrame & 1];
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->identity == handle.chunkIndex && it->frame == handle.chunkFrame)
            return &*it;
    if (!create)
        return nullptr;
    if (list.size() == list.capacity())
        list.reserve(std::max<size_t>(list.size() + 1, list.capacity() * 2));
    list.emplace_back();
    list.back().identity = handle.chunkIndex;
    list.back().frame = handle.chunkFrame;
    return &list.back();
}

bool MetalDynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, uint32_t renderMode, DynamicVBOChunkHandle* handle)
{
    m_MetalDevice.FlushDynamicGeometry();
    if (handle == nullptr)
        return false;
    // A refused reservation leaves no pointers into an earlier chunk's memory.
    handle->vertexData = handle->indexData = nullptr;
    if (stride == 0 || maxVertices == 0)
        return false;
    // Sizes in 64 bits: a request that cannot be met is refused instead of wrapping round.
    const uint64_t vertexBytes = uint64_t(stride) * maxVertices, indexBytes = uint64_t(maxIndices) * 2;
    if (vertexBytes > (1u << 30) || indexBytes > (1u << 30))
        return false;
    // The identity given on the recording thread is kept within its frame: a threaded draw
    // names the chunk by it. A stale or empty handle gets a fresh one.
    if (!IsChunkHandleValid(*handle))
        *handle = AllocateChunkHandle();
    handle->vertexData = handle->indexData = nullptr;
    ChunkRecord* record = GetMetalChunkRecord(*handle, true);
    // Reserving a chunk again within its frame replaces its memory.
    ReleaseRecord(*record);
    record->vertices = record->indices = 0;
    record->stride = stride;
    record->renderMode = renderMode;
    record->maxVertices = maxVertices;
    record->maxIndices = maxIndices;
    record->hasIndices = maxIndices > 0;
    record->quadIndices.clear();
    // The vertex data starts on a whole vertex of its chunk, so the draw can address it by
    // the allocation's offset.
    handle->vertexData = m_Scratch.Allocate(static_cast<size_t>(vertexBytes), &record->vertex, stride);
    mtl::Retained(record->vertex.buffer);
    if (maxIndices > 0 && renderMode == kPrimitiveQuads)
    {
        // Device index memory is taken at commit, for the triangles.
        record->quadIndices.resize(maxIndices);
        handle->indexData = record->quadIndices.data();
    }
    else if (maxIndices > 0)
    {
        handle->indexData = m_Scratch.Allocate(static_cast<size_t>(indexBytes), &record->index, 2);
        mtl::Retained(record->index.buffer);
    }
    if (handle->vertexData == nullptr || (maxIndices > 0 && handle->indexData == nullptr))
    {
        // Whatever was reserved goes back: the chunk stays empty and draws nothing.
        ReleaseRecord(*record);
        std::vector<uint16_t>().swap(record->quadIndices);
        record->maxVertices = record->maxIndices = 0;
        handle->vertexData = handle->indexData = nullptr;
        return false;
    }
    return true;
}

void MetalDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle* handle, uint32_t verticesWritten, uint32_t indicesWritten)
{
    if (handle == nullptr)
        return;
    ChunkRecord* record = GetMetalChunkRecord(*handle, false);
    if (record == nullptr)
        return;
    record->vertices = std::min(verticesWritten, record->maxVertices);
    record->indices = std::min(indicesWritten, record->maxIndices);
    if (record->renderMode != kPrimitiveQuads)
        return;
    // Two triangles per quad, from the staged indices or the vertex numbers; fewer than four
    // leave an indexed chunk of no indices, which draws nothing.
    const uint32_t k = record->hasIndices ? record->indices : record->vertices;
    if (k == 0)
        return;
    record->renderMode = kPrimitiveTriangles;
    record->hasIndices = true;
    record->indices = 0;
    if (k >= 4)
    {
        void* triangles = m_Scratch.Allocate(static_cast<size_t>(k / 4) * 12, &record->index, 2);
        mtl::Retained(record->index.buffer);
        if (triangles != nullptr)
            record->indices = TriangulateQuads(record->quadIndices.empty() ? nullptr : record->quadIndices.data(), k, static_cast<uint16_t*>(triangles));
    }
    std::vector<uint16_t>().swap(record->quadIndices);
}

void MetalDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t channelsUsed, uint32_t channelsSupplied, VertexDeclaration* declaration,
                                      const DynamicVBODrawRange* ranges, int rangeCount)
{
    m_MetalDevice.FlushDynamicGeometry();
    ChunkRecord* record = GetMetalChunkRecord(handle, false);
    if (record == nullptr || record->vertex.buffer == nullptr || record->vertices == 0 || (record->hasIndices && record->indices == 0))
        return;
    // Without ranges the committed counts are drawn.
    DynamicVBODrawRange whole{};
    if (ranges == nullptr || rangeCount <= 0)
    {
        whole.stride = record->stride;
        whole.vertexCount = record->vertices;
        whole.indexCount = record->indices;
        ranges = &whole;
        rangeCount = 1;
    }
    BufferMetal vertexWrapper;
    vertexWrapper.buffer = record->vertex.buffer;
    vertexWrapper.offset = record->vertex.offset;
    BufferMetal indexWrapper;
    const bool indexed = record->index.buffer != nullptr && record->indices > 0;
    if (indexed)
    {
        indexWrapper.buffer = record->index.buffer;
        indexWrapper.offset = record->index.offset;
    }
    MeshBuffers buffers;
    buffers.streamCount = 1;
    buffers.streams[0].buffer = &vertexWrapper;
    buffers.streams[0].stride = record->stride;
    uint32_t vertexEnd = 0; // what the default streams must hold
    const PrimitiveTopology topology = record->renderMode <= kPrimitivePoints ? static_cast<PrimitiveTopology>(record->renderMode) : kPrimitiveTriangles;
    std::vector<DrawRange> draws;
    draws.reserve(static_cast<size_t>(rangeCount));
    for (int i = 0; i < rangeCount; ++i)
    {
        const DynamicVBODrawRange& r = ranges[i];
        // Only what was committed is drawn.
        if (uint64_t(r.firstVertex) + r.vertexCount > record->vertices || (indexed && uint64_t(r.firstIndex) + r.indexCount > record->indices))
            continue;
        DrawRange d;
        d.topology = topology;
        d.vertexCount = static_cast<int32_t>(r.vertexCount);
        if (indexed)
        {
            d.baseVertex = static_cast<int32_t>(r.firstVertex);
            d.firstIndexByte = static_cast<int32_t>(r.firstIndex * 2);
            d.indexCount = static_cast<int32_t>(r.indexCount);
        }
        else
            d.firstVertex = static_cast<int32_t>(r.firstVertex);
        vertexEnd = std::max(vertexEnd, r.firstVertex + r.vertexCount);
        draws.push_back(d);
    }
    if (!draws.empty() && AddDefaultVertexStreams(m_MetalDevice, buffers, vertexEnd, channelsUsed, channelsSupplied))
        m_MetalDevice.DrawBuffers(indexed ? &indexWrapper : nullptr, buffers.streams, buffers.streamCount, draws.data(), static_cast<int>(draws.size()),
                             declaration, channelsUsed);
}
