#include "Runtime/GfxDevice/metal/MetalDynamicVBO.h"

#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <algorithm>

DynamicVBOLock& DynamicVBOLock::Get()
{
    static DynamicVBOLock lock;
    return lock;
}

namespace
{
// Holds the lock for a scope when the executing device asks for graphics-jobs locking.
class DynamicVBOLockScope
{
public:
    DynamicVBOLockScope()
    {
        GfxDevice* device = GetExecutingGfxDevice();
        m_Locked = device != nullptr && device->UsesGraphicsJobsLocking();
        if (m_Locked)
            DynamicVBOLock::Get().Acquire();
    }
    ~DynamicVBOLockScope()
    {
        if (m_Locked)
            DynamicVBOLock::Get().Release();
    }
    DynamicVBOLockScope(const DynamicVBOLockScope&) = delete;
    DynamicVBOLockScope& operator=(const DynamicVBOLockScope&) = delete;

private:
    bool m_Locked = false;
};
} // namespace

MetalDynamicVBO::MetalDynamicVBO(GfxDeviceMetal& device, metal::MetalScratchBuffer& scratch)
    : DynamicVBO(&device), m_MetalDevice(device), m_Scratch(scratch)
{
    for (auto& list : m_Lists)
        list.reserve(64);
}

MetalDynamicVBO::~MetalDynamicVBO()
{
    for (auto& list : m_Lists)
    {
        for (ChunkRecord& record : list)
        {
            ReleaseAllocation(record.vertex);
            ReleaseAllocation(record.index);
        }
        list.clear();
    }
}

void MetalDynamicVBO::ReleaseAllocation(metal::ScratchAllocation& allocation)
{
    mtl::SafeRelease(allocation.buffer);
    allocation = metal::ScratchAllocation();
}

void MetalDynamicVBO::NewFrame(uint32_t frame)
{
    DynamicVBOLockScope lock;
    DynamicVBO::NewFrame(frame);
    // The frame just finished has been drawn: its records go. The scratch allocator keeps the
    // memory itself until the GPU has finished with it.
    for (dynamic_array<ChunkRecord>* list : { &m_Lists[frame & 1], &m_Lists[2] })
    {
        for (ChunkRecord& record : *list)
        {
            ReleaseAllocation(record.vertex);
            ReleaseAllocation(record.index);
        }
        list->clear();
    }
}

DynamicVBOChunk* MetalDynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create)
{
    if (handle.chunkIndex == kNoDynamicVBOChunk)
        return nullptr;
    DynamicVBOLockScope lock;
    dynamic_array<ChunkRecord>& list = ListOf(handle);
    if (!create)
    {
        if (handle.chunkIndex >= list.size() || list[handle.chunkIndex].recordIndex < 0)
            return nullptr;
        return &list[handle.chunkIndex];
    }
    const size_t needed = size_t(handle.chunkIndex) + 1;
    if (list.size() < needed)
    {
        if (list.capacity() < needed)
            list.reserve(std::max(needed, list.capacity() * 2));
        list.resize_initialized(needed);
    }
    ChunkRecord& record = list[handle.chunkIndex];
    // Reserving a chunk again within its frame replaces its memory.
    ReleaseAllocation(record.vertex);
    ReleaseAllocation(record.index);
    record.recordIndex = static_cast<int32_t>(handle.chunkIndex);
    return &record;
}

void* MetalDynamicVBO::Allocate(uint32_t bytes, const DynamicVBOChunkHandle& handle, bool index)
{
    ChunkRecord* record = static_cast<ChunkRecord*>(GetChunkRecord(handle, false));
    if (record == nullptr)
        return nullptr;
    metal::ScratchAllocation& allocation = index ? record->index : record->vertex;
    ReleaseAllocation(allocation);
    // Vertex data starts on a whole vertex of its scratch chunk, so the draw can address it
    // in whole vertices from the start of the native buffer; index data takes the same
    // alignment, doubled for an odd stride so that the 16-bit indices stay on even bytes.
    const size_t stride = std::max<uint32_t>(record->stride, 1);
    const size_t alignment = index && (stride & 1) != 0 ? stride * 2 : stride;
    void* data = m_Scratch.Allocate(bytes, &allocation, alignment);
    mtl::Retained(allocation.buffer);
    if (data != nullptr && index)
        CountDynamicIndices(bytes);
    else if (data != nullptr)
        CountDynamicVertices(bytes);
    return data;
}

void* MetalDynamicVBO::AllocateVertexMemory(uint32_t bytes, const DynamicVBOChunkHandle& handle) { return Allocate(bytes, handle, false); }

void* MetalDynamicVBO::AllocateIndexMemory(uint32_t bytes, const DynamicVBOChunkHandle& handle) { return Allocate(bytes, handle, true); }

void MetalDynamicVBO::CommitChunk(const DynamicVBOChunkHandle&, uint32_t, uint32_t) {}

void MetalDynamicVBO::DrawChunkImpl(const DynamicVBOChunkHandle& handle, uint32_t channelsUsed, uint32_t channelsSupplied, VertexDeclaration* declaration,
                                    DrawRange* draws, int drawCount, uint32_t stride)
{
    const ChunkRecord* record = static_cast<const ChunkRecord*>(GetChunkRecord(handle, false));
    if (record == nullptr || record->vertex.buffer == nullptr)
        return;
    // Wrappers over the scratch memory from its start: the draw records carry the offsets.
    BufferMetal vertexWrapper(record->vertex);
    const bool indexed = record->hasIndices && record->index.buffer != nullptr;
    BufferMetal indexWrapper(indexed ? record->index : metal::ScratchAllocation());
    MeshBuffers buffers;
    buffers.streamCount = 1;
    buffers.streams[0].buffer = &vertexWrapper;
    buffers.streams[0].stride = stride;
    const uint32_t vertexEnd = PlaceChunkDraws(draws, drawCount, static_cast<uint32_t>(record->vertex.offset),
                                               indexed ? static_cast<uint32_t>(record->index.offset) : 0, indexed, stride);
    if (!AddDefaultVertexStreams(m_MetalDevice, buffers, vertexEnd, channelsUsed, channelsSupplied))
        return;
    m_MetalDevice.DrawBuffers(indexed ? &indexWrapper : nullptr, buffers.streams, buffers.streamCount, draws, drawCount, declaration, channelsUsed);
}
