/*
 * Checks the client's GPU-skinning calls against a SkinningDevice that records what it is asked to
 * do, with a render thread and passed through. Pose and vertex buffers go in as client proxies,
 * and the tests expect the device to see its own buffers behind them. They also follow the release
 * callback of a SkinningRequest, which must run even where no poses are written, and the frame
 * counters kept on the main thread. Device state is read after Finish and before the client is
 * deleted. Global capabilities and the threading mode are put back at the end, so that tests do
 * not affect each other.
 */
#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ThreadedGPUSkinPoseBuffer.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/ScopeExit.h"

#include <gtest/gtest.h>

namespace
{
class TestPoseBuffer : public GPUSkinPoseBuffer
{
public:
    int GetBoneCount() const override { return bones; }
    int bones = 0;
};

// Makes pose buffers and buffers of its own and remembers what skinning it was asked for.
class SkinningDevice : public gfxtest::DrawRecordingDevice
{
public:
    // Buffers of its own differ in address from the client's proxies, which lets the test see
    // whether a proxy was resolved.
    GfxBuffer* CreateBuffer(const BufferDesc& desc, const void*, uint32_t) override
    {
        GfxBuffer* b = new GfxBuffer();
        b->m_Desc = desc;
        return b;
    }
    void DeleteBuffer(GfxBuffer* buffer) override { delete buffer; }
    GPUSkinPoseBuffer* CreateSkinPoseBuffer() override
    {
        ++created;
        return new TestPoseBuffer();
    }
    void DeleteSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override
    {
        ++deleted;
        delete buffer;
    }
    void WriteSkinPoses(GPUSkinPoseBuffer* buffer, const SkinningRequest& request) override
    {
        // The bone count is read before the release, because the release may free the request.
        static_cast<TestPoseBuffer*>(buffer)->bones = request.boneCount;
        if (request.release != nullptr)
            request.release(&request);
    }
    void SkinVerticesOnGPU(const VertexStreamBinding& source, GfxBuffer* skinStream, GPUSkinPoseBuffer* poses, GfxBuffer* destination, int vertexCount,
                           int bonesPerVertex, uint32_t channelFlags, bool flush) override
    {
        // The braces fill Skinned by position, so the order here has to match the field order of
        // that struct. The binding is reduced to its buffer and stride.
        skinned.push_back({ source.buffer, source.stride, skinStream, poses, destination, vertexCount, bonesPerVertex, channelFlags, flush });
    }
    struct Skinned
    {
        GfxBuffer* source;
        uint32_t stride;
        GfxBuffer* skin;
        GPUSkinPoseBuffer* poses;
        GfxBuffer* destination;
        int vertexCount, bones;
        uint32_t flags;
        bool flush;
    };
    std::vector<Skinned> skinned;
    int created = 0, deleted = 0;
};

// The factory stores each new device here, so a test must fetch it after making its client; a
// pointer from an earlier case refers to an earlier device.
SkinningDevice*& LastSkinningDevice()
{
    static SkinningDevice* device = nullptr;
    return device;
}
GfxDevice* MakeSkinningDevice()
{
    LastSkinningDevice() = new SkinningDevice();
    return LastSkinningDevice();
}

// A client over a fresh SkinningDevice, made with the creation flags given (its set-up lines
// kept off the console).
GfxDeviceClient* MakeSkinningClient(uint32_t flags)
{
    GetGfxDeviceSetupServices().createMetalDevice = &MakeSkinningDevice;
    GfxDeviceClient* client;
    {
        ConsoleCapture console;
        client = static_cast<GfxDeviceClient*>(CreateGfxDevice(kRendererMetal, flags));
    }
    GetGfxDeviceSetupServices().createMetalDevice = nullptr;
    return client;
}

// Tests reset this before use. In the threaded case the release runs on the render thread, so the
// count is read after Finish.
int s_Released = 0;
void CountRelease(const SkinningRequest*) { ++s_Released; }
} // namespace

TEST(GfxDeviceClientSkinning, PoseBufferProxiesReachTheDeviceThreadedAndPassedThrough)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
    };
    const Case cases[] = { { "threaded", kGfxCreateThreaded }, { "pass-through", 0 } };
    // The capabilities are global, so they are saved here and restored after the loop. The
    // threaded client consults hasGPUSkinning before it hands out a proxy, whereas the
    // pass-through one asks the device.
    const GraphicsCapabilities::GL saved = GetGraphicsCapabilities().gl;
    GetGraphicsCapabilities().gl.hasGPUSkinning = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GfxDeviceClient* client = MakeSkinningClient(c.flags);
        ASSERT_NE(client, nullptr);
        SkinningDevice& device = *LastSkinningDevice();

        BufferDesc desc;
        desc.size = 64;
        GfxBuffer* source = client->CreateBuffer(desc, nullptr, 0);
        GfxBuffer* skin = client->CreateBuffer(desc, nullptr, 0);
        GfxBuffer* destination = client->CreateBuffer(desc, nullptr, 0);
        GPUSkinPoseBuffer* poses = client->CreateSkinPoseBuffer();
        ASSERT_NE(poses, nullptr);
        // Both routes must hand out the proxy type, since the client casts to it in its other
        // skinning calls.
        ASSERT_NE(dynamic_cast<ThreadedGPUSkinPoseBuffer*>(poses), nullptr);
        // The record is the graphics thread's: it lives under that label, and goes back there.
        if (BaseAllocator* heap = GetMemoryManager().IsActive() ? GetMemoryManager().GetAllocator(kMemGfxThread) : nullptr)
        {
            // dynamic_cast to void* gives the address of the complete object, which is the one to
            // look up in the allocator whatever the base class layout.
            EXPECT_TRUE(heap->Contains(dynamic_cast<void*>(poses)));
        }
        s_Released = 0;
        // When threaded, the client queues just the address of this request, so it has to stay
        // alive until the Finish below.
        SkinningRequest request;
        request.boneCount = 9;
        request.release = &CountRelease;
        client->WriteSkinPoses(poses, request);
        // Read before Finish on purpose: the value comes from the proxy, not from the device's
        // buffer.
        EXPECT_EQ(poses->GetBoneCount(), 9); // known on the main thread at once
        VertexStreamBinding stream;
        stream.buffer = source;
        stream.stride = 24;
        client->SkinVerticesOnGPU(stream, skin, poses, destination, 5, 2, 3, true);
        // The main thread counts the meshes it has skinned, and the pull of the device's
        // counters keeps them.
        client->CountSkinnedMesh(5);
        client->CountSkinnedMesh(7);
        client->Finish();
        client->PullWorkerStats();
        client->Finish();
        client->PullWorkerStats();
        // Two calls with 5 and 7 vertices give 2 meshes and 12 vertices. The recording device does
        // not count these itself, so a pull that simply replaced the statistics would lose them.
        EXPECT_EQ(client->GetFrameStats().m_Counters.skinnedMeshes, 2);
        EXPECT_EQ(client->GetFrameStats().m_Counters.skinnedVertices, 12);

        EXPECT_EQ(device.created, 1);
        EXPECT_EQ(s_Released, 1);
        ASSERT_EQ(device.skinned.size(), 1u);
        const SkinningDevice::Skinned& s = device.skinned[0];
        // The device buffer behind the proxy can be read here because Finish has let the create
        // command run.
        GPUSkinPoseBuffer* devicePoses = static_cast<ThreadedGPUSkinPoseBuffer*>(poses)->m_DeviceBuffer;
        ASSERT_NE(devicePoses, nullptr);
        EXPECT_EQ(devicePoses->GetBoneCount(), 9);
        EXPECT_EQ(s.poses, devicePoses);
        EXPECT_EQ(s.source, static_cast<ThreadedBuffer*>(source)->deviceBuffer);
        EXPECT_EQ(s.skin, static_cast<ThreadedBuffer*>(skin)->deviceBuffer);
        EXPECT_EQ(s.destination, static_cast<ThreadedBuffer*>(destination)->deviceBuffer);
        // With the equality above, this shows that the proxy itself was not passed on to the
        // device.
        EXPECT_NE(s.source, source);
        EXPECT_EQ(s.stride, 24u);
        EXPECT_EQ(s.vertexCount, 5);
        EXPECT_EQ(s.bones, 2);
        EXPECT_EQ(s.flags, 3u);
        EXPECT_TRUE(s.flush);

        client->DeleteSkinPoseBuffer(poses);
        client->DeleteBuffer(source);
        client->DeleteBuffer(skin);
        client->DeleteBuffer(destination);
        // The deletes are queued in the threaded case, so the device's count is checked once they
        // have run.
        client->Finish();
        EXPECT_EQ(device.deleted, 1);
        delete client;
        SetGfxThreadingMode(0);
    }
    GetGraphicsCapabilities().gl = saved;
}

// With the capability off, the threaded client must refuse at once rather than queue a creation;
// the device's count of zero after Finish confirms that no command reached it.
TEST(GfxDeviceClientSkinning, WithoutTheCapabilityAThreadedClientHandsOutNoPoseBuffer)
{
    const GraphicsCapabilities::GL saved = GetGraphicsCapabilities().gl;
    GetGraphicsCapabilities().gl.hasGPUSkinning = false;
    GfxDeviceClient* client = MakeSkinningClient(kGfxCreateThreaded);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->CreateSkinPoseBuffer(), nullptr);
    s_Released = 0;
    SkinningRequest request;
    request.release = &CountRelease;
    // A null pose buffer takes the early exit on the calling thread, so the release can be checked
    // without a Finish.
    client->WriteSkinPoses(nullptr, request); // freed even so
    EXPECT_EQ(s_Released, 1);
    client->Finish();
    EXPECT_EQ(LastSkinningDevice()->created, 0);
    delete client;
    SetGfxThreadingMode(0);
    GetGraphicsCapabilities().gl = saved;
}

TEST(GfxDeviceClientSkinning, ADeviceWithoutGPUSkinningStillReleasesTheRequest)
{
    // The skin job the request belongs to is freed by its release; a device that writes no
    // poses must still call it.
    gfxtest::DrawRecordingDevice device;
    s_Released = 0;
    SkinningRequest request;
    request.release = &CountRelease;
    // Called directly on the device, with no client between, so the release counted here can come
    // from the device's own implementation alone.
    device.WriteSkinPoses(nullptr, request);
    EXPECT_EQ(s_Released, 1);
}

// The counts the main thread keeps in the client's frame statistics (the cameras' clear time,
// motion-vector frames and GPU-skinned meshes) outlast the pull of the executing device's counters, threaded or not.
TEST(GfxDeviceClientSkinning, MainThreadCountersOutlastThePullOfTheDevicesCounters)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
    };
    const Case cases[] = { { "threaded", kGfxCreateThreaded }, { "pass-through", 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GfxDeviceClient* client = MakeSkinningClient(c.flags);
        ASSERT_NE(client, nullptr);
        // Runs at the end of each loop pass, and also if a later check leaves the test early, so
        // the next case starts with the threading mode at 0. The pointer is captured by value.
        testsupport::ScopeExit destroy([client] {
            delete client;
            SetGfxThreadingMode(0);
        });
        // These two counters are raised directly and the skinned vertices through
        // CountSkinnedMesh; 3, 5 and 4 must still be there after both pulls, neither lost nor
        // added twice.
        client->GetFrameStats().m_Counters.motionVectorFrames += 3;
        client->GetFrameStats().m_Counters.clearTime += 5;
        client->CountSkinnedMesh(4);
        // The executing device's copy is taken at the pull it queues: the second pull brings it.
        client->Finish();
        client->PullWorkerStats();
        client->Finish();
        client->PullWorkerStats();
        EXPECT_EQ(client->GetFrameStats().m_Counters.motionVectorFrames, 3);
        EXPECT_EQ(client->GetFrameStats().m_Counters.clearTime, 5);
        EXPECT_EQ(client->GetFrameStats().m_Counters.skinnedVertices, 4);
    }
}
