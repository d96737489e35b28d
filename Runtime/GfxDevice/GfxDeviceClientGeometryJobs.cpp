// The client's geometry jobs and per-mesh dynamic batches. The fence pool stays with the client
// (callers take their fences from the main device); the worker, or the real device when the
// client passes calls through, does the device-side part with the buffers behind the records.
#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxCommands.h"
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/ThreadedResourceProxies.h"
#include "Runtime/Meshes/Data/VertexData.h"

#include <algorithm>
#include <cstring>

namespace clientgeometryjobs_detail
{
// Instructions per command: the records travel in the stream, which must never be asked for
// more than a small part of the ring at once.
constexpr uint32_t kInstructionsPerCommand = kGfxWorkerMaxGeometryJobInstructions;

GfxBuffer* RecordToDeviceBuffer(GfxBuffer* buffer, void*) { return DeviceBufferOf(buffer); }

// False when the mesh does not hold the vertices asked for.
bool StreamsHoldVertices(const VertexData& vertices, uint32_t firstVertex, uint32_t vertexCount)
{
    if (vertices.GetDataPtr() == nullptr)
        return vertexCount == 0;
    return static_cast<uint64_t>(firstVertex) + vertexCount <= vertices.GetVertexCount();
}
} // namespace clientgeometryjobs_detail

using namespace clientgeometryjobs_detail;

void GfxDeviceClient::StartGeometryJobs(GeometryJobFunc jobFunc, const GeometryJobInstruction* instructions, uint32_t count)
{
    if (jobFunc == nullptr || instructions == nullptr || count == 0)
        return;
    if (m_Threaded)
    {
        for (uint32_t first = 0; first < count; first += kInstructionsPerCommand)
        {
            const uint32_t n = std::min(count - first, kInstructionsPerCommand);
            Writer().WriteCommand(kGfxCmd_StartGeometryJobs);
            Writer().WritePtr(reinterpret_cast<const void*>(jobFunc));
            Writer().WriteU32(n);
            Writer().WriteRecord8(instructions + first, n * static_cast<uint32_t>(sizeof(GeometryJobInstruction)));
            Submit();
        }
        return;
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->ScheduleGeometryJobs(jobFunc, instructions, count, &RecordToDeviceBuffer, nullptr);
}

void GfxDeviceClient::StartChunkGeometryJobs(GeometryJobFunc jobFunc, GeometryJobReleaseFunc releaseFunc, GeometryJobPostFunc postFunc, void** jobData,
                                             uint32_t count, PrimitiveTopology topology, DynamicVBOChunkHandle* chunk)
{
    // While the main thread owns the device, or without a render thread, the real device
    // schedules the jobs now, into the buffer the draws that follow read.
    if (!m_Threaded || !m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->StartChunkGeometryJobs(jobFunc, releaseFunc, postFunc, jobData, count, topology, chunk);
        return;
    }
    // The chunk's handle (number and frame) is given here so that the draws recorded after this call find the
    // chunk the render thread fills; its addresses stay null on this thread.
    DynamicVBOChunkHandle handle;
    if (DynamicVBO* vbo = TryGetDynamicVBO())
        handle = vbo->AllocateChunkHandle();
    if (chunk != nullptr)
        *chunk = handle;
    // The release frees the job data once: a display list called again would run the jobs on
    // freed data, so a recording holding them is drawn once and not kept.
    if (m_IsRecording)
        MarkRecordingFailed();
    GfxCommandWriter& w = Writer();
    w.WriteCommand(kGfxCmd_StartChunkGeometryJobs);
    w.WritePtr(reinterpret_cast<const void*>(jobFunc));
    w.WritePtr(reinterpret_cast<const void*>(releaseFunc));
    w.WritePtr(reinterpret_cast<const void*>(postFunc));
    w.WriteU32(count);
    w.WritePtr(jobData);
    w.WriteU32(static_cast<uint32_t>(topology));
    w.WriteRecord8(handle);
    Submit();
}

void GfxDeviceClient::SubmitGeometryJobFence(GeometryJobFence fence)
{
    if (!FreeGeometryJobFence(fence))
        return;
    if (m_Threaded)
    {
        Writer().WriteCommand(kGfxCmd_SubmitGeometryJobFence);
        Writer().WriteU32(fence & HandleAllocator::kIndexMask);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->FinishGeometryJobFence(fence);
}

void GfxDeviceClient::SubmitAllGeometryJobFences()
{
    FreeAllGeometryJobFences();
    if (m_Threaded)
    {
        Writer().WriteCommand(kGfxCmd_SubmitAllGeometryJobFences);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->FinishAllGeometryJobs();
}

// Dynamic batches draw, so like DrawBuffers they are recorded whenever the client serialises:
// passed through during a recording they would run ahead of the state recorded before them.
void GfxDeviceClient::OpenDynamicBatch(uint32_t channelsUsed, uint32_t channelsSupplied, uint32_t stride, VertexDeclaration* declaration,
                                       uint32_t maxVertices, uint32_t maxIndices, PrimitiveTopology topology)
{
    using namespace gfxpayload;
    if (m_Threaded || m_Serialize)
    {
        const OpenDynamicBatchPayload p{ channelsUsed, channelsSupplied, stride, 0, declaration, maxVertices, maxIndices, static_cast<uint32_t>(topology), 0 };
        Writer().WriteCommand(kGfxCmd_OpenDynamicBatch);
        Writer().WriteRecord8(p);
        return;
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->OpenDynamicBatch(channelsUsed, channelsSupplied, stride, ResolveVertexDeclaration(declaration, *m_RealDevice), maxVertices, maxIndices,
                                       topology);
}

void GfxDeviceClient::AddMeshToDynamicBatch(const Matrix4x4f& matrix, const VertexData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                                            const uint16_t* indices, uint32_t indexCount, uint32_t transformFlags, uint32_t channelFlags)
{
    using namespace gfxpayload;
    if (!(m_Threaded || m_Serialize))
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->AddMeshToDynamicBatch(matrix, vertices, firstVertex, vertexCount, indices, indexCount, transformFlags, channelFlags);
        return;
    }
    if (!StreamsHoldVertices(vertices, firstVertex, vertexCount))
    {
        ErrorString("Mesh does not fit the open dynamic batch: it is skipped");
        return;
    }
    AddMeshPayload p{};
    std::memcpy(p.matrix, matrix.GetPtr(), sizeof(p.matrix));
    std::memcpy(p.vertices.channels, vertices.GetChannels(), sizeof(p.vertices.channels));
    std::memcpy(p.vertices.streams, vertices.GetStreams(), sizeof(p.vertices.streams));
    p.vertices.vertexSize = vertices.GetVertexSize();
    p.vertices.data = vertices.GetDataPtr();
    const uint32_t used = p.StreamsSent();
    p.firstVertex = firstVertex;
    p.vertexCount = vertexCount;
    p.indices = indices;
    p.indexCount = indices != nullptr ? indexCount : 0;
    p.transformFlags = transformFlags;
    p.channelFlags = channelFlags;
    GfxCommandWriter& w = Writer();
    w.WriteCommand(kGfxCmd_AddMeshToDynamicBatch);
    w.WriteRecord8(p);
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (used & (1u << s))
        {
            const VertexStreamInfo& stream = vertices.GetStream(s);
            w.WriteStreamed(vertices.GetDataPtr() + stream.offset + static_cast<size_t>(firstVertex) * stream.stride, vertexCount * stream.stride);
        }
    if (p.indexCount != 0)
        w.WriteStreamed(indices, p.indexCount * 2u);
    Submit();
}

void GfxDeviceClient::CloseDynamicBatch(uint32_t transformType)
{
    // The batch is drawn with the identity: the client's copy of the world matrix follows.
    Matrix4x4f identity;
    identity.SetIdentity();
    GfxDevice::SetWorldMatrix(identity);
    if (m_Threaded || m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_CloseDynamicBatch);
        Writer().WriteU32(transformType);
        Submit();
        return;
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->CloseDynamicBatch(transformType);
}
