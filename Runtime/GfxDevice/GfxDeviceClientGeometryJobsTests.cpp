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
        auto it = memories.find(buffer);
        return it != memories.end() && offset + size <= it->second.size() ? it->second.data() + offset : nullptr;
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t bytes) override { ended.push_back({ buffer, bytes }); }

    std::map<GfxBuffer*, std::vector<uint8_t>> memories;
    std::vector<std::pair<GfxBuffer*, size_t>> ended;
};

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

struct ClientCase
{
    const char* name;
    uint32_t flags;
};
const ClientCase kClientCases[] = { { "threaded", kGfxCreateThreaded }, { "pass-through", 0 } };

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
        client->SubmitGeometryJobFence(in.fence + (1u << 24)); // not a fence the client gave out
        client->Finish();
        EXPECT_TRUE(LastJobsDevice()->ended.empty());

        client->SubmitGeometryJobFence(in.fence);
        EXPECT_FALSE(client->IsGeometryJobFenceLive(in.fence));
        client->Finish();
        JobsDevice& real = *LastJobsDevice();
        ASSERT_EQ(real.ended.size(), 1u);
        EXPECT_EQ(real.ended[0].first, device);
        EXPECT_EQ(real.ended[0].second, 8u);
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

TEST(GfxDeviceClientGeometryJobs, APerMeshBatchReachesTheDeviceAndReadsTheCallersMemoryOnlyDuringTheCall)
{
    for (const ClientCase& c : kClientCases)
    {
        SCOPED_TRACE(c.name);
        GfxDeviceClient* client = MakeClient(c.flags);
        ASSERT_NE(client, nullptr);
        std::vector<float> vertices;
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
