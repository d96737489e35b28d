#include "Runtime/GfxDevice/DynamicVBO.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Threads/CurrentThread.h"

#include <algorithm>
#include <atomic>

namespace dynamicvbo_detail
{
// Main-thread handles alternate between two lists by frame parity: the main thread may record
// one frame ahead of the render thread that still draws the frame before.
std::vector<DynamicVBOChunk> s_MainRecords[2];
std::vector<DynamicVBOChunk> s_RenderRecords;
std::atomic<uint32_t> s_MainFrame{ 0 }, s_MainChunks{ 0 };
std::atomic<uint32_t> s_RenderFrame{ 0 }, s_RenderChunks{ 0 };
// More ranges than this are drawn from heap memory.
constexpr int kStackDrawRecords = 62;
// A reservation larger than this is refused rather than wrapped round in 32 bits.
constexpr uint64_t kMaxChunkBytes = uint64_t(1) << 30;
} // namespace dynamicvbo_detail

using namespace dynamicvbo_detail;

uint32_t AdvanceMainThreadFrame()
{
    s_MainChunks.store(0, std::memory_order_relaxed);
    return s_MainFrame.fetch_add(1, std::memory_order_relaxed) & 0x7FFFFFFFu;
}

DynamicVBO::DynamicVBO(GfxDevice* device) : m_Device(device), m_LivesOnRenderThread(!CurrentThreadIsMainThread())
{
    // A new render thread replays the frame the main thread records now. Its frame identifier
    // starts there: left where an earlier render thread stopped (one that never saw a frame's
    // end), every main-thread handle the client hands over would look stale and draw nothing.
    if (m_LivesOnRenderThread)
    {
        s_RenderChunks.store(0, std::memory_order_relaxed);
        s_RenderFrame.store(s_MainFrame.load(std::memory_order_relaxed) & 0x7FFFFFFFu, std::memory_order_relaxed);
    }
}

DynamicVBO::~DynamicVBO() {}

DynamicVBOChunkHandle DynamicVBO::AllocateChunkHandle() const
{
    DynamicVBOChunkHandle handle;
    if (m_LivesOnRenderThread)
    {
        handle.chunkIndex = s_RenderChunks.fetch_add(1, std::memory_order_relaxed);
        handle.chunkFrame = (s_RenderFrame.load(std::memory_order_relaxed) & 0x7FFFFFFFu) | kRenderThreadChunkFrame;
    }
    else
    {
        handle.chunkIndex = s_MainChunks.fetch_add(1, std::memory_order_relaxed);
        handle.chunkFrame = s_MainFrame.load(std::memory_order_relaxed) & 0x7FFFFFFFu;
    }
    return handle;
}

uint32_t DynamicVBO::CurrentFrame() const
{
    return (m_LivesOnRenderThread ? s_RenderFrame : s_MainFrame).load(std::memory_order_relaxed) & 0x7FFFFFFFu;
}

bool DynamicVBO::IsChunkHandleValid(const DynamicVBOChunkHandle& handle) const
{
    return handle.chunkIndex != kNoDynamicVBOChunk && (handle.chunkFrame & 0x7FFFFFFFu) == CurrentFrame();
}

std::vector<DynamicVBOChunk>& DynamicVBO::RecordList(uint32_t chunkFrame)
{
    std::vector<DynamicVBOChunk>& list = (chunkFrame & kRenderThreadChunkFrame) != 0 ? s_RenderRecords : s_MainRecords[chunkFrame & 1];
    if (list.capacity() == 0)
        list.reserve(64);
    return list;
}

void DynamicVBO::ClearRecordLists(uint32_t finishedMainFrame)
{
    s_MainRecords[finishedMainFrame & 1].clear();
    s_RenderRecords.clear();
}

void DynamicVBO::FreeRecordLists()
{
    for (auto& list : s_MainRecords)
        std::vector<DynamicVBOChunk>().swap(list);
    std::vector<DynamicVBOChunk>().swap(s_RenderRecords);
}

void DynamicVBO::StartRenderThreadFrame(uint32_t finishedFrame)
{
    s_RenderChunks.store(0, std::memory_order_relaxed);
    s_RenderFrame.store((finishedFrame + 1) & 0x7FFFFFFFu, std::memory_order_relaxed);
}

void DynamicVBO::NewFrame(uint32_t frame) { StartRenderThreadFrame(frame); }

DynamicVBOChunk* DynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle&, bool) { return nullptr; }

bool DynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, uint32_t primitiveType, DynamicVBOChunkHandle* handle)
{
    if (m_Device != nullptr)
        m_Device->FlushDynamicGeometry();
    m_LastReserveSucceeded = false;
    if (handle == nullptr)
        return false;
    if (!IsChunkHandleValid(*handle))
        *handle = AllocateChunkHandle();
    handle->vertexData = handle->indexData = nullptr;
    DynamicVBOChunk* record = GetChunkRecord(*handle, true);
    if (record == nullptr)
        return false;
    *record = DynamicVBOChunk();
    record->stride = stride;
    record->vertexCount = maxVertices;
    record->indexCount = maxIndices;
    record->primitiveType = static_cast<int32_t>(primitiveType);
    record->hasIndices = maxIndices != 0;
    const uint64_t vertexBytes = uint64_t(stride) * maxVertices;
    uint64_t indexBytes = uint64_t(maxIndices) * 2;
    bool failed = vertexBytes > kMaxChunkBytes || indexBytes > kMaxChunkBytes;
    // No back end draws quads: their indices are staged here and become triangles at release.
    if (!failed && primitiveType == kPrimitiveQuads)
    {
        m_QuadIndices.resize(maxIndices);
        handle->indexData = maxIndices != 0 ? m_QuadIndices.data() : nullptr;
        indexBytes = 0;
    }
    if (!failed && vertexBytes != 0)
    {
        handle->vertexData = AllocateVertexMemory(static_cast<uint32_t>(vertexBytes), *handle);
        failed = handle->vertexData == nullptr;
    }
    if (!failed && indexBytes != 0)
    {
        handle->indexData = AllocateIndexMemory(static_cast<uint32_t>(indexBytes), *handle);
        failed = handle->indexData == nullptr;
    }
    if (failed)
    {
        // Whatever was reserved is closed, and the chunk draws nothing.
        CommitChunk(*handle, 0, 0);
        if (DynamicVBOChunk* r = GetChunkRecord(*handle, false))
            r->vertexCount = r->indexCount = 0;
        std::vector<uint16_t>().swap(m_QuadIndices);
        handle->vertexData = handle->indexData = nullptr;
        return false;
    }
    m_LastReserveSucceeded = true;
    return true;
}

void DynamicVBO::ReleaseChunk(DynamicVBOChunkHandle* handle, uint32_t verticesWritten, uint32_t indicesWritten)
{
    if (handle == nullptr || !IsChunkHandleValid(*handle))
        return;
    DynamicVBOChunk* record = GetChunkRecord(*handle, false);
    if (record == nullptr)
        return;
    // Counts past the reservation would read beyond the reserved memory.
    record->vertexCount = std::min(verticesWritten, record->vertexCount);
    record->indexCount = std::min(indicesWritten, record->indexCount);
    if (record->primitiveType == kPrimitiveQuads)
    {
        const uint32_t k = record->hasIndices ? record->indexCount : record->vertexCount;
        if (k >= 4)
        {
            void* triangles = AllocateIndexMemory(k / 4 * 12, *handle);
            record = GetChunkRecord(*handle, false);
            record->indexCount = triangles != nullptr ? TriangulateQuads(record->hasIndices ? m_QuadIndices.data() : nullptr, k, static_cast<uint16_t*>(triangles)) : 0;
            record->primitiveType = kPrimitiveTriangles;
            record->hasIndices = 1;
        }
        else if (k > 0)
        {
            record->indexCount = 0;
            record->primitiveType = kPrimitiveTriangles;
            record->hasIndices = 1;
        }
        std::vector<uint16_t>().swap(m_QuadIndices);
    }
    CommitChunk(*handle, record->vertexCount, record->indexCount);
}

void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t channelsUsed, uint32_t channelsSupplied, VertexDeclaration* declaration,
                           const DynamicVBODrawRange* ranges, int rangeCount)
{
    if (m_Device != nullptr)
        m_Device->FlushDynamicGeometry();
    // A handle of another frame would name whatever chunk now has its number.
    if (!IsChunkHandleValid(handle))
        return;
    const DynamicVBOChunk* record = GetChunkRecord(handle, false);
    if (record == nullptr || declaration == nullptr || record->vertexCount == 0 || (record->hasIndices && record->indexCount == 0))
        return;
    DynamicVBODrawRange whole;
    if (ranges == nullptr || rangeCount <= 0)
    {
        whole.stride = record->stride;
        whole.vertexCount = record->vertexCount;
        whole.indexCount = record->indexCount;
        ranges = &whole;
        rangeCount = 1;
    }
    DrawRange onStack[kStackDrawRecords];
    std::vector<DrawRange> onHeap;
    DrawRange* draws = onStack;
    if (rangeCount > kStackDrawRecords)
    {
        onHeap.resize(static_cast<size_t>(rangeCount));
        draws = onHeap.data();
    }
    // The first range's stride serves the whole draw; a range without one takes the chunk's.
    const uint32_t stride = ranges[0].stride != 0 ? ranges[0].stride : record->stride;
    if (stride == 0)
        return;
    // Ranges count vertices of the draw's stride, which may be finer than the chunk's (geometry
    // jobs of several strides share a chunk reserved in a common multiple of them): what was
    // released is measured in bytes.
    const uint64_t releasedBytes = uint64_t(record->vertexCount) * record->stride;
    int count = 0;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DynamicVBODrawRange& r = ranges[i];
        // Ranges outside what was released are dropped rather than drawn from stale bytes.
        if ((uint64_t(r.firstVertex) + r.vertexCount) * stride > releasedBytes ||
            (record->hasIndices && uint64_t(r.firstIndex) + r.indexCount > record->indexCount))
            continue;
        DrawRange d;
        d.topology = static_cast<PrimitiveTopology>(record->primitiveType);
        d.vertexCount = static_cast<int32_t>(r.vertexCount);
        if (record->hasIndices)
        {
            d.firstIndexByte = static_cast<int32_t>(r.firstIndex * 2);
            d.indexCount = static_cast<int32_t>(r.indexCount);
            d.baseVertex = static_cast<int32_t>(r.firstVertex);
        }
        else
            d.firstVertex = static_cast<int32_t>(r.firstVertex);
        draws[count++] = d;
    }
    if (count != 0)
        DrawChunkImpl(handle, channelsUsed, channelsSupplied, declaration, draws, count, stride);
}

uint32_t DynamicVBO::PlaceChunkDraws(DrawRange* draws, int drawCount, uint32_t vertexOffset, uint32_t indexOffset, bool indexed, uint32_t stride)
{
    const int32_t chunkVertex = stride != 0 ? static_cast<int32_t>((uint64_t(vertexOffset) + stride - 1) / stride) : 0;
    uint32_t vertexEnd = 0;
    for (int i = 0; i < drawCount; ++i)
    {
        DrawRange& d = draws[i];
        if (indexed)
        {
            d.firstIndexByte += static_cast<int32_t>(indexOffset);
            d.baseVertex += chunkVertex;
        }
        else
            d.firstVertex += chunkVertex;
        vertexEnd = std::max(vertexEnd, static_cast<uint32_t>(d.firstVertex + d.baseVertex + d.vertexCount));
    }
    return vertexEnd;
}

uint32_t TriangulateQuads(const uint16_t* quads, uint32_t count, uint16_t* triangles)
{
    for (uint32_t q = 0; q + 3 < count; q += 4, triangles += 6)
    {
        const uint16_t a = quads != nullptr ? quads[q] : static_cast<uint16_t>(q), b = quads != nullptr ? quads[q + 1] : static_cast<uint16_t>(q + 1),
                       c = quads != nullptr ? quads[q + 2] : static_cast<uint16_t>(q + 2), d = quads != nullptr ? quads[q + 3] : static_cast<uint16_t>(q + 3);
        triangles[0] = a, triangles[1] = b, triangles[2] = c;
        triangles[3] = a, triangles[4] = c, triangles[5] = d;
    }
    return count / 4 * 6;
}
