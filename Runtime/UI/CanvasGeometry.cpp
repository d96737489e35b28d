/*
 * Merges the meshes of a canvas's vertex runs into one vertex block and one 16-bit index block,
 * and manages the buffers and worker job that do it. PrepareBuffers must come first, since it sets
 * the stride and buffers that ScheduleCanvasGeometryJob reads; the job then waits for the batch
 * job, which produces the runs, and calls WriteCanvasGeometry on the mapped memory. SyncCanvasJobs
 * finishes both jobs. A job record is shared between the scheduling thread and the worker, and an
 * atomic state decides which of them frees it. The mask, the stride and the write order describe
 * the same layout and have to change together.
 */
#include "Runtime/UI/CanvasGeometry.h"

#include "Runtime/Meshes/Data/SharedMeshData.h"
#include "Runtime/UI/CanvasBatch.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace UI
{
namespace canvasgeometry_detail
{
// Clamps to 0..1 and rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.7 gives 255.
uint8_t FloatToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Reads up to n float components of a channel of vertex `vertex`; false when the mesh lacks it.
bool ReadFloats(const VertexData& data, int channel, uint32_t vertex, float* out, int n)
{
    const uint8_t* p = data.GetChannelPointer(channel, vertex, nullptr);
    if (p == nullptr)
        return false;
    const ChannelInfo& info = data.GetChannel(channel);
    for (int i = 0; i < n; ++i)
    {
        // Components the channel does not have keep the value the caller put in out, so callers
        // fill in defaults first. A two-component position, for example, keeps z = 0.
        if (i >= info.dimension)
            break;
        switch (info.format)
        {
        case kChannelFormatFloat:
            // Copied bytewise because nothing here guarantees that the vertex data is aligned for
            // floats.
            std::memcpy(&out[i], p + 4 * i, 4);
            break;
        case kChannelFormatUNorm8:
            out[i] = p[i] / 255.0f;
            break;
        case kChannelFormatSNorm8:
            // A signed byte reaches -128, and -128 / 127 is slightly below -1, hence the lower
            // bound.
            out[i] = std::max(static_cast<int8_t>(p[i]) / 127.0f, -1.0f);
            break;
        default:
            // The format is the same for the whole channel, so this is reached on the first
            // component and out still holds the caller's defaults.
            return false;
        }
    }
    return true;
}

void Put(uint8_t*& out, const float* values, int n)
{
    std::memcpy(out, values, 4 * static_cast<size_t>(n));
    out += 4 * n;
}

// Uses only the first three values, so a four-component tangent can be passed as it is; its w is
// carried over separately.
Vector3f Rotate(const Matrix4x4f& m, const float v[3]) { return m.MultiplyVector3(Vector3f(v[0], v[1], v[2])); }
} // namespace canvasgeometry_detail

using namespace canvasgeometry_detail;

uint32_t CanvasChannelMask(int32_t channels)
{
    uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    if (channels & kCanvasChannelNormal)
        mask |= 1u << kShaderChannelNormal;
    if (channels & kCanvasChannelTexCoord1)
        mask |= 1u << kShaderChannelTexCoord1;
    if (channels & kCanvasChannelTexCoord2)
        mask |= 1u << kShaderChannelTexCoord2;
    if (channels & kCanvasChannelTexCoord3)
        mask |= 1u << kShaderChannelTexCoord3;
    if (channels & kCanvasChannelTangent)
        mask |= 1u << kShaderChannelTangent;
    return mask;
}

// Position 12, colour 4 and uv0 8 bytes make the base of 24. With normal and uv1 the stride is 24
// + 12 + 8 = 44. It must equal the bytes WriteCanvasGeometry emits per vertex, or vertices after
// the first are read from the wrong place.
uint32_t CanvasVertexStride(int32_t channels)
{
    uint32_t stride = 12 + 4 + 8;
    if (channels & kCanvasChannelNormal)
        stride += 12;
    for (int32_t bit : { kCanvasChannelTexCoord1, kCanvasChannelTexCoord2, kCanvasChannelTexCoord3 })
        if (channels & bit)
            stride += 8;
    if (channels & kCanvasChannelTangent)
        stride += 16;
    return stride;
}

// Two counters span the whole output: v is the number of vertices written by earlier runs, i the
// next index slot. A skipped run advances neither, so the output has no gaps. Attributes are
// written in the order position, normal, colour, uv0 to uv3, tangent, which has to match the
// declaration from CanvasVertexFormat.
void WriteCanvasGeometry(const CanvasVertexRun* runs, size_t runCount, int32_t channels, bool linear, uint8_t* vertices, uint16_t* indices)
{
    uint32_t v = 0;
    size_t i = 0;
    uint8_t* out = vertices;
    for (size_t r = 0; r < runCount; ++r)
    {
        const CanvasVertexRun& run = runs[r];
        if (!run.valid || run.meshData == nullptr)
            continue;
        const VertexData& data = run.meshData->m_VertexData;
        const uint32_t available = data.GetVertexCount();
        const ChannelInfo& colorInfo = data.GetChannel(kShaderChannelColor);
        for (uint32_t j = 0; j < run.vertexCount; ++j)
        {
            const uint32_t source = run.firstVertex + j;
            // A run past the mesh's vertices (a mesh changed under its renderer) reads zeros.
            const bool inMesh = source < available;
            float position[3] = { 0, 0, 0 };
            if (inMesh)
                ReadFloats(data, kShaderChannelVertex, source, position, 3);
            const Vector3f p = run.matrix.MultiplyPoint3(Vector3f(position[0], position[1], position[2]));
            const float placed[3] = { p.x, p.y, p.z };
            Put(out, placed, 3);
            if (channels & kCanvasChannelNormal)
            {
                // Used when the mesh has no normals or the vertex lies past its end; the default
                // is turned by the run's matrix like a stored normal.
                float normal[3] = { 0, 0, -1 };
                if (inMesh)
                    ReadFloats(data, kShaderChannelNormal, source, normal, 3);
                const Vector3f n = Rotate(run.matrix, normal);
                const float turned[3] = { n.x, n.y, n.z };
                Put(out, turned, 3);
            }
            float color[4] = { 1, 1, 1, 1 };
            if (inMesh && colorInfo.IsValid())
            {
                float read[4] = { 1, 1, 1, 1 };
                // Float colours are first rounded to 8-bit steps, so they give the same result as
                // a mesh that stores byte colours.
                if (ReadFloats(data, kShaderChannelColor, source, read, 4))
                    for (int c = 0; c < 4; ++c)
                        color[c] = FloatToByte(read[c]) / 255.0f;
            }
            uint8_t bytes[4];
            for (int c = 0; c < 4; ++c)
            {
                // Alpha is never converted, and the run colour is applied after the conversion.
                // Without linear, a vertex value of 0.5 becomes 128/255, and a run colour of 0.5
                // then gives 64.5 before truncation, so the byte is 64.
                const float s = linear && c < 3 ? CanvasGammaToLinear(color[c]) : color[c];
                bytes[c] = FloatToByte(s * run.color[c]);
            }
            std::memcpy(out, bytes, 4);
            out += 4;
            const int uvChannels[4] = { kShaderChannelTexCoord0, kShaderChannelTexCoord1, kShaderChannelTexCoord2, kShaderChannelTexCoord3 };
            // The -1 marks uv0, which has no flag bit and is written for any channel mask.
            const int32_t uvBits[4] = { -1, kCanvasChannelTexCoord1, kCanvasChannelTexCoord2, kCanvasChannelTexCoord3 };
            for (int u = 0; u < 4; ++u)
            {
                if (uvBits[u] != -1 && !(channels & uvBits[u]))
                    continue;
                float uv[2] = { 0, 0 };
                if (inMesh)
                    ReadFloats(data, uvChannels[u], source, uv, 2);
                Put(out, uv, 2);
            }
            if (channels & kCanvasChannelTangent)
            {
                float tangent[4] = { 1, 0, 0, -1 };
                if (inMesh)
                    ReadFloats(data, kShaderChannelTangent, source, tangent, 4);
                const Vector3f t = Rotate(run.matrix, tangent);
                // w is copied unrotated, as it is a sign for the bitangent and not part of the
                // direction.
                const float turned[4] = { t.x, t.y, t.z, tangent[3] };
                Put(out, turned, 4);
            }
        }
        const uint16_t* source = run.meshData->GetIndexData();
        const uint32_t stored16 = run.meshData->GetIndexCount();
        // firstByte is a byte offset into 16-bit indices, so a value of 12 means index 6.
        const uint32_t firstIndex = run.firstByte / 2;
        for (uint32_t k = 0; k < run.indexCount; ++k)
        {
            // Indices past the stored ones are written as the run's first vertex.
            const uint32_t e = firstIndex + k < stored16 ? source[firstIndex + k] : run.firstVertex;
            // Moves the index from mesh numbering to numbering from the sub-batch's base vertex.
            // With v = 100, baseVertex = 60, firstVertex = 10 and e = 13 the result is (100 - 60)
            // + (13 - 10) = 43. The result is cut to 16 bits, so a sub-batch must not span more
            // than 65536 vertices.
            indices[i++] = static_cast<uint16_t>((v - static_cast<uint32_t>(run.baseVertex)) + (e - run.firstVertex));
        }
        // Advanced only after the indices, which need v to be the run's first output vertex.
        v += run.vertexCount;
    }
}
} // namespace UI

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Meshes/Data/VertexChannels.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/JobSystem.h"

namespace UI
{
namespace canvasgeometry_detail
{
// Ownership handshake for a slot's record. Both the finishing job and CanvasGeometryJobSlot::Free
// swap in their own state and look at the previous one; whichever comes second deletes the record,
// so it is freed exactly once.
enum GeometryRecordState : uint8_t
{
    kRecordIdle = 0,
    kRecordRunning = 1,
    kRecordOrphaned = 2, // its slot was freed while the job ran: the job frees it
};

// The device stores the mapped pointers in the record's first field.
struct GeometryJobRecord
{
    // Has to stay the first field: the device is given the address of output, while the job casts
    // the pointer it receives to the whole record.
    GeometryJobOutput output;
    std::atomic<uint8_t> state{ kRecordIdle };
    bool kept = false; // a slot's record; else made for one job, which frees it
    JobFence batchJobFence;
    // The runs are read once the batch job, which writes them, has finished.
    const CanvasBatchData* data;
    int32_t channels;
    bool linear;
    // The device's choice between copy loops; both write the same layout, so one loop serves.
    uint8_t capability;
};

void CanvasGeometryJob(void* userData)
{
    GeometryJobRecord* record = static_cast<GeometryJobRecord*>(userData);
    // The run list may still be growing until this fence is done, so even its size must not be
    // read earlier.
    SyncFence(record->batchJobFence);
    const dynamic_array<CanvasVertexRun>& runs = record->data->vertexRuns;
    if (!runs.empty() && record->output.vertexData != nullptr && record->output.indexData != nullptr)
        WriteCanvasGeometry(runs.data(), runs.size(), record->channels, record->linear, static_cast<uint8_t*>(record->output.vertexData),
                            static_cast<uint16_t*>(record->output.indexData));
    // A one-job record is deleted without looking at its state, since no slot points to it. For a
    // kept record, once the swap has stored idle the job must not touch it again: the scheduling
    // thread may reuse or delete it at once.
    if (!record->kept || record->state.exchange(kRecordIdle, std::memory_order_acq_rel) == kRecordOrphaned)
        ORVEX_DELETE(record, kMemDefault);
}

// Keeps the buffer only if this is its sole reference and it is large enough; a buffer someone
// else still holds is replaced, so its contents are not overwritten under that holder. Buffers
// grow but do not shrink: after a build of 2400 bytes, one of 1200 reuses the same buffer.
void SizeBuffer(SharedGfxBuffer*& buffer, GfxDevice& device, uint64_t bytes, int32_t target)
{
    if (bytes == 0)
        return;
    if (buffer != nullptr && buffer->GetRefCount() == 1 && buffer->GetBuffer() != nullptr && buffer->GetBuffer()->m_Desc.size >= bytes)
        return;
    if (buffer != nullptr)
        buffer->Release();
    BufferDesc desc;
    desc.size = bytes;
    desc.target = target;
    desc.updateMode = kGfxBufferModeDynamic;
    buffer = ORVEX_NEW(SharedGfxBuffer, kMemGeometry)(device, device.CreateBuffer(desc, nullptr, 0));
}
} // namespace canvasgeometry_detail

VertexFormat* CanvasVertexFormat(int32_t channels)
{
    // The canvas layout is the channels' default formats packed in channel order.
    ChannelInfo layout[kShaderChannelCount];
    // The packing follows channel order, which is also the order in which WriteCanvasGeometry
    // emits the attributes.
    BuildSingleStreamChannels(CanvasChannelMask(channels), GetDefaultChannelFormats(), layout);
    return GetMeshVertexFormatManager().GetVertexFormat(layout);
}

void PrepareBuffers(CanvasBatchData& data, GfxDevice& device, int vertexCount, int indexCount, int32_t channels)
{
    data.channelMask = CanvasChannelMask(channels);
    data.vertexStride = CanvasVertexStride(channels);
    data.vertexDeclaration = CanvasVertexFormat(channels)->GetVertexDeclaration(device, data.channelMask);
    if (vertexCount > 0)
        SizeBuffer(data.vertexBuffer, device, static_cast<uint64_t>(vertexCount) * data.vertexStride, kGfxBufferTargetVertex);
    if (indexCount > 0)
        SizeBuffer(data.indexBuffer, device, static_cast<uint64_t>(indexCount) * 2, kGfxBufferTargetIndex);
}

// Normally reuses the slot's record. If the previous job has not finished with it, a separate
// record is made that the slot never sees and that its job deletes. The record keeps a pointer to
// data, not a copy, so data must outlive the job.
void ScheduleCanvasGeometryJob(CanvasBatchData& data, GfxDevice& device, int32_t channels, bool linear)
{
    GeometryJobRecord* record = data.geometryJobRecord.record;
    if (record == nullptr)
    {
        record = data.geometryJobRecord.record = ORVEX_NEW(GeometryJobRecord, kMemDefault)();
        record->kept = true;
    }
    else if (record->state.load(std::memory_order_acquire) != kRecordIdle)
        record = ORVEX_NEW(GeometryJobRecord, kMemDefault)(); // the last build's copy still runs
    // Set before the job starts; otherwise Free could find the record idle and delete it while the
    // job is using it.
    if (record->kept)
        record->state.store(kRecordRunning, std::memory_order_relaxed);
    // Cleared so that pointers from an earlier build cannot be taken for this one's; the job
    // copies nothing while either is null.
    record->output.vertexData = nullptr;
    record->output.indexData = nullptr;
    record->batchJobFence = data.batchJobFence;
    record->data = &data;
    record->channels = channels;
    record->linear = linear;
    record->capability = GetGraphicsCapabilities().canvasGeometryJobMode;
    GeometryJobInstruction instruction;
    instruction.fence = device.CreateGeometryJobFence();
    instruction.output = &record->output;
    instruction.vertexBuffer = data.vertexBuffer != nullptr ? data.vertexBuffer->GetBuffer() : nullptr;
    instruction.vertexSize = static_cast<uint32_t>(data.vertexCount) * data.vertexStride;
    instruction.indexBuffer = data.indexBuffer != nullptr ? data.indexBuffer->GetBuffer() : nullptr;
    instruction.indexSize = static_cast<uint32_t>(data.indexCount) * 2;
    data.geometryJob = instruction.fence;
    data.geometryDevice = &device;
    device.StartGeometryJobs(&CanvasGeometryJob, &instruction, 1);
}

// If the record was idle it is deleted here. If a job is running, the orphaned mark left by the
// swap makes that job delete it, so this never waits.
void CanvasGeometryJobSlot::Free()
{
    using namespace canvasgeometry_detail;
    if (record != nullptr && record->state.exchange(kRecordOrphaned, std::memory_order_acq_rel) == kRecordIdle)
        ORVEX_DELETE(record, kMemDefault);
    record = nullptr;
}

// A fence of 0 means there is no job to hand back. Both fields are cleared afterwards, so a
// repeated call does nothing.
void ReleaseCanvasGeometryJob(CanvasBatchData& data)
{
    if (data.geometryJob != 0 && data.geometryDevice != nullptr)
        data.geometryDevice->SubmitGeometryJobFence(data.geometryJob);
    data.geometryJob = 0;
    data.geometryDevice = nullptr;
}

void SyncCanvasJobs(CanvasBatchData& data)
{
    // The batch job comes first because the geometry job itself waits for it.
    CompleteJobFence(data.batchJobFence);
    ReleaseCanvasGeometryJob(data);
}

// Drops only this canvas's references; a buffer held elsewhere lives on. The declaration belongs
// to the interned vertex format, so its pointer is just cleared.
void ReleaseCanvasBuffers(CanvasBatchData& data)
{
    if (data.vertexBuffer != nullptr)
        data.vertexBuffer->Release();
    if (data.indexBuffer != nullptr)
        data.indexBuffer->Release();
    data.vertexBuffer = nullptr;
    data.indexBuffer = nullptr;
    data.vertexDeclaration = nullptr;
}
} // namespace UI
