// Geometry jobs of the base device: worker jobs that write vertices and indices straight into
// mapped buffers (fenced, ended by SubmitGeometryJobFence) or into one shared dynamic-VBO
// chunk; and the per-mesh dynamic batch (OpenDynamicBatch / AddMeshToDynamicBatch /
// CloseDynamicBatch), which transforms meshes into one chunk on the calling thread.
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Math/TransformVertices.h"
#include "Runtime/Threads/JobBatchDispatcher.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <optional>

namespace geometryjobs_detail
{
// The start of every job record handed to StartChunkGeometryJobs.
struct GeometryJobHeader
{
    void* vertexDestination;
    void* indexDestination;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t vertexStride;
};

void RunBatchedJob(void* userData, unsigned index)
{
    BatchedGeometryJobs& b = *static_cast<BatchedGeometryJobs*>(userData);
    b.function(b.jobs[index]);
}

// After the last job of the group: the caller's data is theirs to free.
void ReleaseBatchedJobs(void* userData)
{
    BatchedGeometryJobs& b = *static_cast<BatchedGeometryJobs*>(userData);
    b.release(b.jobs[b.count]);
}

GfxBuffer* SameBuffer(GfxBuffer* buffer, void*) { return buffer; }

// Quads (a, b, c, d) as the two triangles (a, b, c) and (a, c, d).
} // namespace geometryjobs_detail

// ---- Fenced geometry jobs

GeometryJobFence GfxDevice::CreateGeometryJobFence() { return m_GeometryJobs->fencePool.Allocate(); }
bool GfxDevice::IsGeometryJobFenceLive(GeometryJobFence fence) const { return m_GeometryJobs->fencePool.IsValid(fence); }

bool GfxDevice::FreeGeometryJobFence(GeometryJobFence fence)
{
    if (!m_GeometryJobs->fencePool.IsValid(fence))
        return false;
    m_GeometryJobs->fencePool.Free(fence);
    return true;
}

void GfxDevice::FreeAllGeometryJobFences() { m_GeometryJobs->fencePool.FreeAllLive(); }

void GfxDevice::FinishGeometryJobSlot(uint32_t index, bool endWrites)
{
    if (index >= m_GeometryJobs->slots.size())
        return;
    GeometryJobSlot& slot = m_GeometryJobs->slots[index];
    CompleteJobFence(slot.fence);
    if (endWrites)
    {
        if (slot.vertexBuffer != nullptr)
            EndBufferWrite(slot.vertexBuffer, slot.vertexSize);
        if (slot.indexBuffer != nullptr)
            EndBufferWrite(slot.indexBuffer, slot.indexSize);
    }
    slot = GeometryJobSlot();
}

void GfxDevice::FinishGeometryJobFence(GeometryJobFence fence)
{
    std::unique_lock<std::mutex> lock(m_GeometryJobs->mutex, std::defer_lock);
    if (UsesGraphicsJobsLocking())
        lock.lock();
    FinishGeometryJobSlot(fence & HandleAllocator::kIndexMask, true);
}

void GfxDevice::FinishAllGeometryJobs()
{
    {
        std::unique_lock<std::mutex> lock(m_GeometryJobs->mutex, std::defer_lock);
        if (UsesGraphicsJobsLocking())
            lock.lock();
        for (uint32_t i = 0; i < m_GeometryJobs->slots.size(); ++i)
            FinishGeometryJobSlot(i, true);
    }
    FinishBatchedGeometryChunk(true);
}

void GfxDevice::FinishBatchedGeometryChunk(bool commit)
{
    if (m_GeometryJobs == nullptr)
        return;
    GeometryJobTasks& tasks = *m_GeometryJobs;
    std::unique_lock<std::mutex> lock(tasks.mutex, std::defer_lock);
    if (commit && UsesGraphicsJobsLocking())
        lock.lock();
    BatchedGeometryJobs& b = tasks.batched;
    int inUse = 1;
    const bool holdsChunk = tasks.chunkInUse.compare_exchange_strong(inUse, 0);
    // Jobs that got no chunk still read their records: they end here too, before the state is
    // used for the next schedule.
    CompleteJobFence(b.fence);
    // A chunk of a frame that has ended is not committed: its number may name another chunk now.
    if (holdsChunk && commit)
        if (DynamicVBO* vbo = m_DynamicVBO; vbo != nullptr && vbo->IsChunkHandleValid(b.chunk))
            vbo->ReleaseChunk(&b.chunk, b.vertexCount, b.indexCount);
    if (holdsChunk)
    {
        b.chunk = DynamicVBOChunkHandle();
        b.vertexCount = b.indexCount = 0;
    }
}

void GfxDevice::SubmitGeometryJobFence(GeometryJobFence fence)
{
    if (FreeGeometryJobFence(fence))
        FinishGeometryJobFence(fence);
}

void GfxDevice::SubmitAllGeometryJobFences()
{
    FinishAllGeometryJobs();
    FreeAllGeometryJobFences();
}

void GfxDevice::StartGeometryJobs(GeometryJobFunc jobFunc, const GeometryJobInstruction* instructions, uint32_t count)
{
    ScheduleGeometryJobs(jobFunc, instructions, count, &geometryjobs_detail::SameBuffer, nullptr);
}

void GfxDevice::ScheduleGeometryJobs(GeometryJobFunc jobFunc, const GeometryJobInstruction* instructions, uint32_t count,
                                     GeometryJobBufferResolver resolve, void* userData)
{
    if (jobFunc == nullptr || instructions == nullptr || count == 0)
        return;
    dynamic_array<GeometryJobSlot>& slots = m_GeometryJobs->slots;
    slots.reserve(std::max<size_t>(slots.capacity(), 128));
    // Jobs go to the queue 64 at a time; without a job system each runs here as it is scheduled.
    std::optional<JobBatchDispatcher> dispatcher;
    if (HasJobQueue())
        dispatcher.emplace(kJobScheduleDefault, 64);
    for (uint32_t i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& in = instructions[i];
        const uint32_t index = in.fence & HandleAllocator::kIndexMask;
        if (index == 0 || index >= kMaxGeometryJobSlots)
        {
            char message[96];
            std::snprintf(message, sizeof(message), "Geometry job fence %u is not a fence of this device: the job is skipped", in.fence);
            ErrorString(message);
            if (in.output != nullptr)
                in.output->vertexData = in.output->indexData = nullptr;
            continue;
        }
        if (index >= slots.size())
            slots.resize(index + 1);
        // A fence used again before it was submitted: its earlier jobs end first, so their
        // buffer writes are not lost.
        if (slots[index].fence.HasFence() || slots[index].vertexBuffer != nullptr || slots[index].indexBuffer != nullptr)
        {
            if (dispatcher)
                dispatcher->KickJobs();
            FinishGeometryJobSlot(index, true);
        }
        GeometryJobSlot& slot = slots[index];
        void* vertices = nullptr;
        void* indices = nullptr;
        if (GfxBuffer* vb = in.vertexBuffer != nullptr ? resolve(in.vertexBuffer, userData) : nullptr)
        {
            vertices = BeginBufferWrite(vb, in.vertexOffset, in.vertexSize);
            if (vertices != nullptr)
            {
                slot.vertexBuffer = vb;
                slot.vertexSize = in.vertexSize;
            }
        }
        if (GfxBuffer* ib = in.indexBuffer != nullptr ? resolve(in.indexBuffer, userData) : nullptr)
        {
            indices = BeginBufferWrite(ib, in.indexOffset, in.indexSize);
            if (indices != nullptr)
            {
                slot.indexBuffer = ib;
                slot.indexSize = in.indexSize;
            }
        }
        if (in.output != nullptr)
        {
            in.output->vertexData = vertices;
            in.output->indexData = indices;
        }
        if (dispatcher)
            dispatcher->ScheduleJob(slot.fence, jobFunc, in.output);
        else
            ScheduleJob(slot.fence, jobFunc, in.output);
    }
}

void GfxDevice::StartChunkGeometryJobs(GeometryJobFunc jobFunc, GeometryJobReleaseFunc releaseFunc, GeometryJobPostFunc postFunc, void** jobData,
                                       uint32_t count, PrimitiveTopology topology, DynamicVBOChunkHandle* chunk)
{
    using namespace geometryjobs_detail;
    // One chunk at a time: the previous one's jobs end and it is committed first.
    FinishBatchedGeometryChunk(true);
    // Every job's vertices start on a multiple of its own stride inside one common stride.
    uint32_t stride = 1;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t s = static_cast<GeometryJobHeader*>(jobData[i])->vertexStride;
        if (s != 0)
            stride = stride / std::gcd(stride, s) * s;
    }
    std::vector<uint64_t> vertexOffsets(count), indexOffsets(count);
    uint64_t bytes = 0, indices = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const GeometryJobHeader& h = *static_cast<GeometryJobHeader*>(jobData[i]);
        if (h.vertexStride != 0)
            bytes = (bytes + h.vertexStride - 1) / h.vertexStride * h.vertexStride;
        vertexOffsets[i] = bytes;
        indexOffsets[i] = indices;
        bytes += static_cast<uint64_t>(h.vertexCount) * h.vertexStride;
        indices += h.indexCount;
    }
    const uint64_t vertices = (bytes + stride - 1) / stride;
    DynamicVBO* vbo = TryGetDynamicVBO();
    bool reserved = false;
    if (chunk != nullptr && vbo != nullptr && (vertices != 0 || indices != 0) && vertices <= 0xFFFFFFFFu && indices <= 0xFFFFFFFFu)
    {
        // The handle stays: on the render thread it is the one the client gave the caller,
        // which is current there within its frame; an empty or stale one gets a fresh chunk.
        chunk->vertexData = chunk->indexData = nullptr;
        reserved = vbo->GetChunk(stride, static_cast<uint32_t>(vertices), static_cast<uint32_t>(indices), topology, chunk);
        if (!reserved)
            chunk->vertexData = chunk->indexData = nullptr;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        GeometryJobHeader& h = *static_cast<GeometryJobHeader*>(jobData[i]);
        h.vertexDestination = reserved && h.vertexCount != 0 ? static_cast<uint8_t*>(chunk->vertexData) + vertexOffsets[i] : nullptr;
        h.indexDestination = reserved && h.indexCount != 0 && chunk->indexData != nullptr ? static_cast<uint16_t*>(chunk->indexData) + indexOffsets[i] : nullptr;
    }
    // The jobs run on the workers as one group, releaseFunc(jobData[count]) after the last; the
    // chunk stays open until they are done and it is finished (see the header).
    BatchedGeometryJobs& b = m_GeometryJobs->batched;
    b.function = jobFunc;
    b.release = releaseFunc;
    b.jobs = jobData;
    b.count = count;
    if (count != 0 && jobFunc != nullptr)
        ScheduleJobForEach(b.fence, &RunBatchedJob, &b, static_cast<int>(count), releaseFunc != nullptr ? &ReleaseBatchedJobs : nullptr);
    else if (releaseFunc != nullptr)
        releaseFunc(count != 0 ? jobData[count] : nullptr);
    if (reserved)
    {
        b.chunk = *chunk;
        b.vertexCount = static_cast<uint32_t>(vertices);
        b.indexCount = static_cast<uint32_t>(indices);
        m_GeometryJobs->chunkInUse.store(1);
    }
    if (postFunc != nullptr)
        postFunc(b.fence);
}

// ---- Per-mesh dynamic batch

void GfxDevice::OpenDynamicBatch(uint32_t channelsUsed, uint32_t channelsSupplied, uint32_t stride, VertexDeclaration* declaration,
                                 uint32_t maxVertices, uint32_t maxIndices, PrimitiveTopology topology)
{
    DynamicBatchState& b = *m_DynamicBatch;
    b = DynamicBatchState();
    b.start = std::chrono::steady_clock::now();
    b.channelsUsed = channelsUsed;
    b.channelsSupplied = channelsSupplied;
    b.stride = stride;
    b.declaration = declaration;
    b.maxVertices = maxVertices;
    b.maxIndices = topology == kPrimitiveQuads ? maxIndices / 4 * 6 : maxIndices;
    b.topology = topology;
    DynamicVBO* vbo = TryGetDynamicVBO();
    if (vbo == nullptr || stride == 0 || maxVertices == 0)
        return;
    b.chunk = vbo->AllocateChunkHandle();
    const uint32_t mode = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    b.open = vbo->GetChunk(stride, maxVertices, b.maxIndices, mode, &b.chunk) && b.chunk.vertexData != nullptr &&
             (b.maxIndices == 0 || b.chunk.indexData != nullptr);
}

void GfxDevice::AddMeshToDynamicBatch(const Matrix4x4f& matrix, const VertexData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                                      const uint16_t* indices, uint32_t indexCount, uint32_t transformFlags, uint32_t channelFlags)
{
    using namespace geometryjobs_detail;
    DynamicBatchState& b = *m_DynamicBatch;
    if (!b.open || vertexCount == 0)
        return;
    std::vector<uint16_t> triangles;
    if (b.topology == kPrimitiveQuads && indices != nullptr)
    {
        triangles.resize(indexCount / 4 * 6);
        TriangulateQuads(indices, indexCount, triangles.data());
        indices = triangles.data();
        indexCount = static_cast<uint32_t>(triangles.size());
    }
    if (indices == nullptr)
        indexCount = 0;
    const bool strip = b.topology == kPrimitiveTriangleStrip;
    const bool join = strip && b.indexCount != 0 && indexCount != 0;
    const uint32_t indicesNeeded = indexCount + (join ? 2u : 0u) + (strip && (indexCount & 1u) ? 1u : 0u);
    // Channels the vertex transform makes (a colour, a generated normal or tangent) get their
    // slot in the packed layout as if the mesh had them. A batch repeats one layout: the
    // packing is kept for the next mesh with the same channels and flags.
    DynamicBatchState::Packing& packing = b.lastPacking;
    const uint32_t layoutFlags = transformFlags & (kTransformWriteColor | kTransformGenerateNormal | kTransformGenerateTangent);
    if (!packing.valid || packing.transformFlags != layoutFlags || packing.channelsSupplied != b.channelsSupplied ||
        std::memcmp(packing.source, vertices.GetChannels(), sizeof(packing.source)) != 0)
    {
        ChannelInfo channels[kShaderChannelCount];
        std::copy(vertices.GetChannels(), vertices.GetChannels() + kShaderChannelCount, channels);
        uint32_t generated = 0;
        const auto generate = [&](uint32_t flag, int channel, uint8_t format, uint8_t dimension) {
            if ((transformFlags & flag) && channels[channel].dimension == 0)
            {
                channels[channel] = ChannelInfo{ 0, 0, format, dimension };
                generated |= 1u << channel;
            }
        };
        generate(kTransformWriteColor, kShaderChannelColor, kChannelFormatUNorm8, 4);
        generate(kTransformGenerateNormal, kShaderChannelNormal, kChannelFormatFloat, 3);
        generate(kTransformGenerateTangent, kShaderChannelTangent, kChannelFormatFloat, 4);
        std::memcpy(packing.source, vertices.GetChannels(), sizeof(packing.source));
        packing.transformFlags = layoutFlags;
        packing.channelsSupplied = b.channelsSupplied;
        packing.generated = generated;
        packing.stride = PackDynamicBatchLayout(channels, b.channelsSupplied, packing.layout);
        // The layout's channels read from the mesh: those it has that are not generated. Every
        // one is in the mesh's own records (the layout is packed from them), the same for every
        // mesh of these records.
        packing.read = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
            if (packing.layout.channels[c].dimension != 0 && (generated & (1u << c)) == 0)
                packing.read |= 1u << c;
        packing.valid = true;
    }
    const VertexLayoutKey& packed = packing.layout;
    const uint32_t packedStride = packing.stride;
    // The mesh must fit the chunk as it was reserved, read only vertices its streams hold, and
    // rebase into 16-bit indices. The channels read are in its records: what is left to check
    // of its own is that it has a block and the vertices asked for.
    bool fits = packedStride <= b.stride && b.vertexCount + static_cast<uint64_t>(vertexCount) <= b.maxVertices &&
                b.indexCount + static_cast<uint64_t>(indicesNeeded) <= b.maxIndices && b.vertexCount + static_cast<uint64_t>(vertexCount) <= 65536;
    if (fits && packing.read != 0)
        fits = vertices.GetDataPtr() != nullptr && static_cast<uint64_t>(firstVertex) + vertexCount <= vertices.GetVertexCount();
    if (!fits)
    {
        ErrorString("Mesh does not fit the open dynamic batch: it is skipped");
        return;
    }
    // Indices rebased to where the mesh's vertices land; strips joined by a degenerate pair.
    uint16_t* out = static_cast<uint16_t*>(b.chunk.indexData) + b.indexCount;
    const int32_t rebase = static_cast<int32_t>(b.vertexCount) - static_cast<int32_t>(firstVertex);
    if (join)
    {
        *out++ = b.lastIndex;
        *out++ = static_cast<uint16_t>(indices[0] + rebase);
    }
    for (uint32_t i = 0; i < indexCount; ++i)
        *out++ = static_cast<uint16_t>(indices[i] + rebase);
    if (strip && (indexCount & 1u))
        *out++ = static_cast<uint16_t>(indices[indexCount - 1] + rebase);
    if (indexCount != 0)
        b.lastIndex = static_cast<uint16_t>(indices[indexCount - 1] + rebase);
    // The two flag words are TransformVertices' flag word: the flag bits, then the packed colour.
    uint8_t* destination = static_cast<uint8_t*>(b.chunk.vertexData) + static_cast<size_t>(b.vertexCount) * b.stride;
    WriteBatchVertices(destination, packed, b.stride, matrix, vertices, firstVertex, vertexCount, MakeTransformFlags(transformFlags, channelFlags));
    b.vertexCount += vertexCount;
    b.indexCount += indicesNeeded;
    b.meshCount++;
}

void GfxDevice::CloseDynamicBatch(uint32_t transformType)
{
    DynamicBatchState& b = *m_DynamicBatch;
    if (!b.open)
        return;
    DynamicVBO* vbo = TryGetDynamicVBO();
    if (vbo == nullptr)
    {
        b = DynamicBatchState();
        return;
    }
    // Closed before the release: the device's flush before the draw must not release it again.
    b.open = false;
    vbo->ReleaseChunk(&b.chunk, b.vertexCount, b.indexCount);
    Matrix4x4f identity;
    identity.SetIdentity();
    SetWorldMatrixAndType(identity, transformType);
    if (b.vertexCount != 0)
        vbo->DrawChunk(b.chunk, b.channelsUsed, b.channelsSupplied, b.declaration, nullptr, 0);
    GfxDeviceStats::Counters& c = m_Stats.m_Counters;
    c.dynamicBatches++;
    c.dynamicBatchedCalls += static_cast<int32_t>(b.meshCount);
    const PrimitiveTopology counted = b.topology == kPrimitiveQuads ? kPrimitiveTriangles : b.topology;
    c.dynamicBatchedTriangles += static_cast<int32_t>(GetPrimitiveCount(b.indexCount, counted));
    c.dynamicBatchedVertices += static_cast<int32_t>(b.vertexCount);
    c.dynamicBatchingTime += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - b.start).count();
    b = DynamicBatchState();
}
