// Chunk geometry jobs of the base device: worker jobs that write vertices and indices straight
// into one shared dynamic-VBO chunk.
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Threads/JobSystem.h"

#include <numeric>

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

struct ChunkJobs
{
    GeometryJobFunc function;
    void** jobs;
};

void RunChunkJob(void* userData, unsigned index)
{
    ChunkJobs* c = static_cast<ChunkJobs*>(userData);
    c->function(c->jobs[index]);
}
} // namespace geometryjobs_detail

void GfxDevice::StartChunkGeometryJobs(GeometryJobFunc jobFunc, GeometryJobReleaseFunc releaseFunc, GeometryJobFunc postFunc, void** jobData,
                                       uint32_t count, PrimitiveTopology topology, DynamicVBOChunkHandle* chunk)
{
    using namespace geometryjobs_detail;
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
        *chunk = vbo->AllocateChunkHandle();
        reserved = vbo->ReserveChunk(stride, static_cast<uint32_t>(vertices), static_cast<uint32_t>(indices), topology, chunk);
        if (!reserved)
            chunk->vertexData = chunk->indexData = nullptr;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        GeometryJobHeader& h = *static_cast<GeometryJobHeader*>(jobData[i]);
        h.vertexDestination = reserved && h.vertexCount != 0 ? static_cast<uint8_t*>(chunk->vertexData) + vertexOffsets[i] : nullptr;
        h.indexDestination = reserved && h.indexCount != 0 && chunk->indexData != nullptr ? static_cast<uint16_t*>(chunk->indexData) + indexOffsets[i] : nullptr;
    }
    // jobData[count] is handed to releaseFunc once the jobs are done. The jobs run on the workers; the chunk is committed once they are done, before anything
    // can draw it.
    ChunkJobs c{ jobFunc, jobData };
    if (HasJobQueue() && count > 1)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &RunChunkJob, &c, static_cast<int>(count), nullptr);
        CompleteJobFence(fence);
    }
    else
        for (uint32_t i = 0; i < count; ++i)
            jobFunc(jobData[i]);
    if (reserved)
        vbo->CommitChunk(chunk, static_cast<uint32_t>(vertices), static_cast<uint32_t>(indices));
    if (releaseFunc != nullptr)
        releaseFunc(count != 0 ? jobData[count] : nullptr);
    if (postFunc != nullptr)
        postFunc(nullptr);
}
