/*
 * Checks that geometry jobs started through a GfxDeviceClient reach the real device with the same
 * result whether the client queues work for a render thread or passes calls straight on. A factory
 * hook places a JobsDevice under the client; the tests drive the client, call Finish, and then
 * read what the device stored through LastJobsDevice. Finish has to come before those reads,
 * because in the threaded case the work happens on another thread. The chunk tests also share a
 * ChunkJobReport on the test's stack, which the jobs and their release fill in.
 */
#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/GfxDevice/ThreadedResourceProxies.h"
#include "Runtime/Meshes/Data/VertexData.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <thread>

namespace
{
// Real buffers of its own that map to host memory; remembers every ended write.
class JobsDevice : public gfxtest::DrawRecordingDevice
{
public:
    GfxBuffer* CreateBuffer(const BufferDesc& desc, const void*, uint32_t) override
    {
        GfxBuffer* b = new GfxBuffer();
        b->m_Desc = desc;
        // Zero fill lets a test tell bytes a job wrote from bytes it left alone.
        memories[b].assign(desc.size, 0);
        return b;
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        memories.erase(buffer);
        delete buffer;
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        // The result is null for an unknown buffer or a range past its end. A write of 8 bytes at
        // offset 16 into 32 bytes fits, as 24 <= 32.
        auto it = memories.find(buffer);
        return it != memories.end() && offset + size <= it->second.size() ? it->second.data() + offset : nullptr;
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t bytes) override { ended.push_back({ buffer, bytes }); }

    std::map<GfxBuffer*, std::vector<uint8_t>> memories;
    std::vector<std::pair<GfxBuffer*, size_t>> ended;
};

// Returns a reference to the static pointer so that the factory can store into it and the tests
// can read it; the next device made replaces the value.
JobsDevice*& LastJobsDevice()
{
    static JobsDevice* device = nullptr;
    return device;
}
GfxDevice* MakeJobsDevice()
{
    LastJobsDevice() = new JobsDevice();
    return LastJobsDevice();
}

// The instruction points at out, so the destination is written into the job itself before
// WriteBytes uses it; the job has to stay in place until it has run.
struct ByteJob
{
    GeometryJobOutput out;
    uint8_t value;
    uint32_t bytes;
};
void WriteBytes(void* data)
{
    ByteJob& j = *static_cast<ByteJob*>(data);
    if (j.out.vertexData != nullptr)
        std::memset(j.out.vertexData, j.value, j.bytes);
}

// Chunk jobs that fill their vertices with their own byte, noting the thread they ran on; the
// release notes whether every job had run before it and frees the block.
struct ChunkJobReport
{
    std::thread::id jobThreads[2];
    std::thread::id releaseThread;
    int releases = 0;
    bool jobsDoneBeforeRelease = false;
};
// The scheduler gets these jobs as void pointers, so it reads the counts and stride from the
// leading fields and stores the destinations there. Their order is a layout contract; value, index
// and report belong to the test.
struct ChunkJob
{
    void* vertexDestination;
    void* indexDestination;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t vertexStride;
    uint8_t value;
    int index;
    ChunkJobReport* report;
};
// The third pointer follows the two job pointers and leads back to the block, which is what the
// release receives and deletes.
struct ChunkJobBlock
{
    ChunkJob jobs[2];
    void* pointers[3];
};
void FillChunkJob(void* data)
{
    ChunkJob& j = *static_cast<ChunkJob*>(data);
    if (j.vertexDestination != nullptr)
        std::memset(j.vertexDestination, j.value, static_cast<size_t>(j.vertexCount) * j.vertexStride);
    // Each job has its own slot, so two jobs running at once do not write the same id.
    j.report->jobThreads[j.index] = std::this_thread::get_id();
}
void ReleaseChunkJobs(void* data)
{
    ChunkJobBlock* block = static_cast<ChunkJobBlock*>(data);
    // The report is reached through the block but lives outside it, so it can still be read by the
    // test once the block is gone.
    ChunkJobReport& report = *block->jobs[0].report;
    report.releaseThread = std::this_thread::get_id();
    // A default-constructed id stands for no thread, so a slot that differs from it was filled by
    // a job that ran.
    report.jobsDoneBeforeRelease = report.jobThreads[0] != std::thread::id() && report.jobThreads[1] != std::thread::id();
    report.releases++;
    // This also frees the pointer array that was handed to StartChunkGeometryJobs, so neither it
    // nor the jobs can be touched after the release.
    delete block;
}
// Three vertices of 0x11 and two of 0x22, four bytes each, handed over in one block.
void** MakeChunkJobs(ChunkJobReport& report)
{
    ChunkJobBlock* block = new ChunkJobBlock();
    // The destinations start null and are set once the chunk memory is known. 3 vertices * 4 bytes
    // gives 12 bytes of 0x11, and the next job's 2 * 4 gives 8 bytes of 0x22.
    block->jobs[0] = ChunkJob{ nullptr, nullptr, 3, 0, 4, 0x11, 0, &report };
    block->jobs[1] = ChunkJob{ nullptr, nullptr, 2, 0, 4, 0x22, 1, &report };
    block->pointers[0] = &block->jobs[0];
    block->pointers[1] = &block->jobs[1];
    block->pointers[2] = block;
    return block->pointers;
}

struct ClientCase
{
    const char* name;
    uint32_t flags;
};
const ClientCase kClientCases[] = { { "threaded", kGfxCreateThreaded }, { "pass-through", 0 } };

// The hook is installed just for the creation call and cleared afterwards, so a device created
// later does not come from this factory by accident.
GfxDeviceClient* MakeClient(uint32_t flags)
{
    GetGfxDeviceSetupServices().createMetalDevice = &MakeJobsDevice;
    GfxDeviceClient* client;
    {
        ConsoleCapture console;
        client = static_cast<GfxDeviceClient*>(CreateGfxDevice(kRendererMetal, flags));
    }
    GetGfxDeviceSetupServices().createMetalDevice = nullptr;
    return client;
}

void DestroyClient(GfxDeviceClient* client)
{
    // The client goes first, then the shared threading mode returns to 0 so that the next case
    // starts from the same state.
    delete client;
    SetGfxThreadingMode(0);
}
} // namespace

TEST(GfxDeviceClientGeometryJobs, JobsWriteTheDeviceBuffersBehindTheRecordsAndTheClientsFenceEndsThem)
{
    for (const ClientCase& c : kClientCases)
    {
        SCOPED_TRACE(c.name);
        GfxDeviceClient* client = MakeClient(c.flags);
        ASSERT_NE(client, nullptr);
        BufferDesc desc;
        desc.size = 32;
        GfxBuffer* record = client->CreateBuffer(desc, nullptr, 0);
        // In the threaded case deviceBuffer is filled in when the create command runs, so the
        // proxy is read after Finish.
        client->Finish();
        GfxBuffer* device = static_cast<ThreadedBuffer*>(record)->deviceBuffer;
        ASSERT_NE(device, nullptr);

        ByteJob job{ {}, 0x5A, 8 };
        GeometryJobInstruction in;
        in.fence = client->CreateGeometryJobFence();
        in.output = &job.out;
        in.vertexBuffer = record;
        in.vertexOffset = 16;
        in.vertexSize = 8;
        client->StartGeometryJobs(&WriteBytes, &in, 1);
        // Adding 1 << 24 keeps the low 24 bits of the real fence, so the value differs in its
        // upper bits alone. The open write must survive this submit, hence the empty list below.
        client->SubmitGeometryJobFence(in.fence + (1u << 24)); // not a fence the client gave out
        client->Finish();
        EXPECT_TRUE(LastJobsDevice()->ended.empty());

        client->SubmitGeometryJobFence(in.fence);
        // Checked before Finish: the fence dies on the client's side at the submit, not when the
        // device gets to it.
        EXPECT_FALSE(client->IsGeometryJobFenceLive(in.fence));
        client->Finish();
        JobsDevice& real = *LastJobsDevice();
        ASSERT_EQ(real.ended.size(), 1u);
        EXPECT_EQ(real.ended[0].first, device);
        EXPECT_EQ(real.ended[0].second, 8u);
        // Offset 16 and size 8 cover bytes 16 to 23, so byte 15 stays zero and both ends of the
        // range hold 0x5A.
        EXPECT_EQ(real.memories[device][15], 0);
        EXPECT_EQ(real.memories[device][16], 0x5A);
        EXPECT_EQ(real.memories[device][23], 0x5A);

        // SubmitAll frees the client's fences and ends what the device still has open.
        in.fence = client->CreateGeometryJobFence();
        client->StartGeometryJobs(&WriteBytes, &in, 1);
        client->SubmitAllGeometryJobFences();
        EXPECT_FALSE(client->IsGeometryJobFenceLive(in.fence));
        client->Finish();
        EXPECT_EQ(real.ended.size(), 2u);

        client->DeleteBuffer(record);
        DestroyClient(client);
    }
}

// Adds a mesh to an open dynamic batch, then spoils the source arrays before waiting for the
// device; correct results show that vertices and indices were taken during AddMeshToDynamicBatch.
TEST(GfxDeviceClientGeometryJobs, APerMeshBatchReachesTheDeviceAndReadsTheCallersMemoryOnlyDuringTheCall)
{
    for (const ClientCase& c : kClientCases)
    {
        SCOPED_TRACE(c.name);
        GfxDeviceClient* client = MakeClient(c.flags);
        ASSERT_NE(client, nullptr);
        std::vector<float> vertices;
        // Vertex i is at (i, 0, 0) with a second channel of (0, 0, 1): six floats or 24 bytes,
        // matching the stride and the channel offsets 0 and 12 below.
        for (int i = 0; i < 6; ++i)
            vertices.insert(vertices.end(), { static_cast<float>(i), 0, 0, 0, 0, 1 });
        std::vector<uint16_t> indices = { 2, 3, 4 };
        const ChannelInfo channels[kShaderChannelCount] = { { 0, 0, kChannelFormatFloat, 3 }, { 0, 12, kChannelFormatFloat, 3 } };
        const VertexStreamInfo streams[kMaxVertexStreams] = { { 0x3, 0, 24, {} } };
        VertexData data;
        data.InitView(vertices.data(), vertices.size() * sizeof(float), 6, channels, streams);
        Matrix4x4f moved;
        moved.SetIdentity();
        moved.Get(0, 3) = 50.0f;
        client->SetWorldMatrix(moved);

        client->OpenDynamicBatch(0x3, 0x3, 24, nullptr, 3, 3, kPrimitiveTriangles);
        // Takes vertices 2 to 4. Indices 2, 3, 4 are rebased to 0, 1, 2, and vertex 2 moves from x
        // = 2 to 2 + 50 = 52.
        client->AddMeshToDynamicBatch(moved, data, 2, 3, indices.data(), 3, 0, 0);
        std::fill(vertices.begin(), vertices.end(), -1.0f);
        std::fill(indices.begin(), indices.end(), 0xFFFF);
        {
            LogCapture log;
            VertexData past;
            past.InitView(vertices.data(), 4 * 24, 4, channels, streams); // vertices 2-4 lie past its end
            client->AddMeshToDynamicBatch(moved, past, 2, 3, indices.data(), 3, 0, 0);
            EXPECT_TRUE(log.Contains("Mesh does not fit the open dynamic batch: it is skipped"));
        }
        client->CloseDynamicBatch(0);
        // The batched vertices already contain the matrix, so after the close the client's world
        // matrix no longer shifts x by 50.
        EXPECT_FLOAT_EQ(client->GetWorldMatrix().Get(0, 3), 0.0f);
        client->Finish();
        JobsDevice& real = *LastJobsDevice();
        ASSERT_EQ(real.VBO().chunks.size(), 1u);
        const auto& chunk = *real.VBO().chunks[0];
        EXPECT_EQ(chunk.committedVertices, 3);
        EXPECT_EQ(std::vector<uint16_t>(chunk.indices.begin(), chunk.indices.end()), (std::vector<uint16_t>{ 0, 1, 2 }));
        const float* first = reinterpret_cast<const float*>(chunk.vertices.data());
        EXPECT_FLOAT_EQ(first[0], 52.0f);
        EXPECT_FLOAT_EQ(first[5], 1.0f);
        EXPECT_EQ(real.VBO().draws.size(), 1u);
        EXPECT_EQ(real.GetFrameStats().m_Counters.dynamicBatchedCalls, 1);
        DestroyClient(client);
    }
}

// The caller hands its job data over: with a render thread the jobs fill the real device's chunk
// there after the call has returned, and the release frees the data after them; the caller's
// handle carries only the chunk's identity. Passed through, the jobs are scheduled in the call.
// Either way the chunk is committed once they are done, here at the frame's end.
TEST(GfxDeviceClientGeometryJobs, ChunkJobsFillTheRealChunkWhereTheDeviceRunsAndTheirDataIsFreedAfterThem)
{
    for (const ClientCase& c : kClientCases)
    {
        SCOPED_TRACE(c.name);
        const bool threaded = (c.flags & kGfxCreateThreaded) != 0;
        GfxDeviceClient* client = MakeClient(c.flags);
        ASSERT_NE(client, nullptr);
        // In the threaded case the jobs and the release write here from another thread, so the
        // report must outlive them; Finish below waits for them before it goes out of scope.
        ChunkJobReport report;
        DynamicVBOChunkHandle chunk;
        client->StartChunkGeometryJobs(&FillChunkJob, &ReleaseChunkJobs, nullptr, MakeChunkJobs(report), 2, kPrimitiveTriangles, &chunk);
        // With a render thread no chunk memory is known when the call returns, so the handle has a
        // null pointer and a chunk index; passed through, it holds the real memory.
        EXPECT_EQ(chunk.vertexData == nullptr, threaded);
        EXPECT_TRUE(!threaded || chunk.chunkIndex != kNoDynamicVBOChunk);
        // The frame's end commits the chunk once its jobs are done.
        client->SubmitAllGeometryJobFences();
        client->Finish();

        const std::thread::id caller = std::this_thread::get_id();
        // Comparing with threaded checks both ways: another thread when there is a render thread,
        // the caller's own when there is none.
        EXPECT_EQ(report.jobThreads[0] != caller, threaded);
        EXPECT_EQ(report.jobThreads[1] != caller, threaded);
        EXPECT_EQ(report.releaseThread != caller, threaded);
        EXPECT_EQ(report.releases, 1);
        EXPECT_TRUE(report.jobsDoneBeforeRelease);
        JobsDevice& real = *LastJobsDevice();
        ASSERT_EQ(real.VBO().chunks.size(), 1u);
        const auto& filled = *real.VBO().chunks[0];
        EXPECT_EQ(filled.committedVertices, 5);
        const std::vector<uint8_t> expected = { 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                                0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22 };
        // Job 1 starts where job 0 ends, at byte 12, so these 20 bytes show that the two shares
        // are in order and do not overlap.
        EXPECT_EQ(std::vector<uint8_t>(filled.vertices.begin(), filled.vertices.begin() + 20), expected);
        DestroyClient(client);
    }
}

// The release frees the job data once, so a display list holding chunk jobs would run them on
// freed data when called again: such a recording is drawn the once and not kept.
TEST(GfxDeviceClientGeometryJobs, ARecordingWithChunkJobsRunsThemOnceAndIsNotKept)
{
    GfxDeviceClient* client = MakeClient(kGfxCreateThreaded);
    ASSERT_NE(client, nullptr);
    ChunkJobReport report;
    ASSERT_TRUE(client->BeginRecording());
    DynamicVBOChunkHandle chunk;
    client->StartChunkGeometryJobs(&FillChunkJob, &ReleaseChunkJobs, nullptr, MakeChunkJobs(report), 2, kPrimitiveTriangles, &chunk);
    GfxDisplayList* list = nullptr;
    // False with a null list means that nothing replayable was kept, yet the recorded commands
    // still run, as the single release and the five vertices below show.
    EXPECT_FALSE(client->EndRecording(&list, nullptr));
    EXPECT_EQ(list, nullptr);
    client->SubmitAllGeometryJobFences();
    client->Finish();
    EXPECT_EQ(report.releases, 1);
    EXPECT_NE(report.releaseThread, std::this_thread::get_id());
    ASSERT_EQ(LastJobsDevice()->VBO().chunks.size(), 1u);
    EXPECT_EQ(LastJobsDevice()->VBO().chunks[0]->committedVertices, 5);
    DestroyClient(client);
}
