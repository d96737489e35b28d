#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Platform/Metal/Metal.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/Math/Half.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/Testing/SettingsTestSupport.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/CurrentThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

namespace gfxdeviceclienttests_detail
{
gfxtest::CountingGfxDevice*& LastCountingDevice()
{
    static gfxtest::CountingGfxDevice* device = nullptr;
    return device;
}
GfxDevice* MakeCountingDevice()
{
    LastCountingDevice() = new gfxtest::CountingGfxDevice();
    return LastCountingDevice();
}

// A client made the way device creation makes one, with the counting device behind it.
class CountingClient
{
public:
    explicit CountingClient(uint32_t flags, GfxDevice* (*makeDevice)() = &MakeCountingDevice)
    {
        GetGfxDeviceSetupServices().createMetalDevice = makeDevice;
        ConsoleCapture console;
        m_Client = static_cast<GfxDeviceClient*>(CreateGfxDevice(kRendererMetal, flags));
        GetGfxDeviceSetupServices().createMetalDevice = nullptr;
        m_Device = LastCountingDevice();
    }
    ~CountingClient()
    {
        delete m_Client;
        SetGfxThreadingMode(0);
    }
    GfxDeviceClient* operator->() const { return m_Client; }
    GfxDeviceClient& Client() const { return *m_Client; }
    gfxtest::CountingGfxDevice& Device() const { return *m_Device; }

private:
    GfxDeviceClient* m_Client = nullptr;
    gfxtest::CountingGfxDevice* m_Device = nullptr;
};

// A sheet of float arrays, one property per entry.
class TestSheet : public ShaderPropertySheet
{
public:
    void AddFloats(int nameID, std::initializer_list<float> v)
    {
        SetArray(FastPropertyName(nameID), kShaderPropFloat, v.begin(), static_cast<int32_t>(v.size()));
    }
};
} // namespace gfxdeviceclienttests_detail

using namespace gfxdeviceclienttests_detail;

// ---- Worker

TEST(GfxDeviceWorker, UnknownIdsAreReportedWithTheLastCommandAndStopTheStream)
{
    struct Case
    {
        uint32_t id;
        const char* message;
    };
    const Case cases[] = {
        { 10021, "Gfx command not handled: 10021 (Last command: 10003)" },
        { 10000, "Gfx command not handled: 10000 (Last command: 10003)" },
        { 10183, "Gfx command not handled: 10183 (Last command: 10003)" },
        { 10184, "Gfx command not handled: 10184 (Last command: 10003)" },
        { 10185, "Gfx command not handled: 10185 (Last command: 10003)" },
        { 10186, "Gfx command not handled: 10186 (Last command: 10003)" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        gfxtest::CountingGfxDevice device;
        ThreadedStreamBuffer stream;
        stream.Create(ThreadedStreamBuffer::kModeThreaded, 4096, kMemGfxDevice);
        GfxCommandWriter w(stream);
        gfxpayload::ClearPayload clear{ 1, { 0, 0, 0, 1 }, 1.0f, 0 };
        w.WriteCommand(kGfxCmd_Clear);
        w.WriteRecord(clear);
        w.WriteU32(c.id);
        w.WriteCommand(kGfxCmd_SetWireframe); // never read: the stream stopped
        w.WriteU32(1);
        w.Submit();
        GfxDeviceWorker worker(4, &stream);
        worker.SetRealDevice(&device);
        LogCapture log;
        worker.CommandLoop();
        EXPECT_EQ(log.Count(c.message), 1u);
        EXPECT_EQ(worker.GetLastCommand(), c.id);
        EXPECT_TRUE(worker.HasStopped());
        EXPECT_EQ(device.Calls("Clear"), 1);
        EXPECT_EQ(device.Calls("SetWireframe"), 0);
    }
}

// A render thread that stopped on a command it could not read: the client reports its device
// lost (and cannot recover it), and what it sends afterwards is dropped instead of filling the ring
// and then waiting on it for good.
TEST(GfxDeviceWorker, AStoppedRenderThreadLosesTheDeviceAndTheClientsLaterCommandsAreDropped)
{
    CountingClient client(kGfxCreateThreaded);
    ASSERT_TRUE(client->IsValidState());
    {
        LogCapture log;
        client->Writer().WriteCommand(static_cast<GfxCommand>(10186));
        client->Finish();
        EXPECT_EQ(log.Count("Gfx command not handled: 10186"), 1u);
    }
    ASSERT_TRUE(client->GetWorker()->HasStopped());
    EXPECT_FALSE(client->IsValidState());
    EXPECT_FALSE(client->TryRecoverDevice());
    // Many times the ring's size in commands: each would wait for room once the ring is full.
    const float colour[4] = { 0, 0, 0, 1 };
    const uint32_t commands = client->GetLiveStream().GetBufferSize() / 16 * 4;
    for (uint32_t i = 0; i < commands; ++i)
        client->Clear(1, colour, 1.0f, 0);
    client->Finish();
    EXPECT_TRUE(client->GetLiveStream().HasWriteFailed());
    EXPECT_EQ(client.Device().Calls("Clear"), 0);
    // A program request nobody will serve returns at once, with no program.
    GpuProgramSource source;
    source.text = "void main() {}";
    CreateGpuProgramOutput output;
    EXPECT_EQ(client->CreateGpuProgram(0, source, output), nullptr);
}

TEST(GfxDeviceWorker, QuitFirstEndsTheLoopAndSettersReleaseRoomEvery128Commands)
{
    struct Case
    {
        int setters;
        uint64_t releases;
    };
    const Case cases[] = { { 0, 0 }, { 126, 0 }, { 127, 1 }, { 128, 1 }, { 255, 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.setters);
        ThreadedStreamBuffer stream;
        stream.Create(ThreadedStreamBuffer::kModeThreaded, 8192, kMemGfxDevice);
        GfxCommandWriter w(stream);
        for (int i = 0; i < c.setters; ++i)
        {
            w.WriteCommand(kGfxCmd_SetWireframe);
            w.WriteU32(i & 1);
        }
        w.WriteCommand(kGfxCmd_Quit);
        w.Submit();
        gfxtest::CountingGfxDevice device;
        GfxDeviceWorker worker(4, &stream);
        if (c.setters > 0)
            worker.SetRealDevice(&device); // with Quit alone the loop has no device to touch
        worker.CommandLoop();
        EXPECT_TRUE(worker.IsQuitRequested());
        EXPECT_FALSE(worker.HasStopped());
        EXPECT_EQ(worker.GetLoopReleaseCount(), c.releases);
        EXPECT_EQ(device.Calls("SetWireframe"), c.setters);
    }
}

TEST(GfxDeviceWorker, TablesOfMoreThanSixteenEntriesAreRefusedAndTheStreamStaysInStep)
{
    gfxtest::CountingGfxDevice device;
    ThreadedStreamBuffer stream;
    stream.Create(ThreadedStreamBuffer::kModeThreaded, 8192, kMemGfxDevice);
    GfxCommandWriter w(stream);
    ClientConstantBuffer records[17];
    for (GfxCommand id : { kGfxCmd_CreateComputeConstants, kGfxCmd_DestroyComputeConstants })
    {
        w.WriteCommand(id);
        w.WriteU32(17);
        for (ClientConstantBuffer& r : records)
            w.WritePtr(&r);
    }
    gfxpayload::DrawBuffersPayload draw{ nullptr, 17, 0, nullptr, 0, 0 };
    w.WriteCommand(kGfxCmd_DrawBuffers);
    w.WriteRecord8(draw);
    for (int i = 0; i < 17; ++i)
        w.WriteRecord8(VertexStreamBinding());
    w.WriteCommand(kGfxCmd_SetWireframe);
    w.WriteU32(1);
    w.WriteCommand(kGfxCmd_Quit);
    w.Submit();
    GfxDeviceWorker worker(4, &stream);
    worker.SetRealDevice(&device);
    LogCapture log;
    worker.CommandLoop();
    EXPECT_EQ(log.Count("more than 16"), 3u);
    EXPECT_EQ(device.Calls("CreateComputeConstants"), 0);
    EXPECT_EQ(device.Calls("DestroyComputeConstants"), 0);
    EXPECT_EQ(device.Calls("DrawBuffers"), 0);
    EXPECT_EQ(device.Calls("SetWireframe"), 1);
    EXPECT_FALSE(worker.HasStopped());
}

TEST(GfxDeviceWorker, DisplayListsNestedMoreThanFourDeepAreRefused)
{
    gfxtest::CountingGfxDevice device;
    GfxDeviceWorker worker(4, nullptr);
    worker.SetRealDevice(&device);
    // Five lists, each setting wireframe and calling the next.
    std::vector<ThreadedDisplayList*> lists(5, nullptr);
    for (int i = 4; i >= 0; --i)
    {
        ThreadedStreamBuffer bytes;
        bytes.Create(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxDevice);
        GfxCommandWriter w(bytes);
        w.SetRecording(true);
        w.WriteCommand(kGfxCmd_SetWireframe);
        w.WriteU32(1);
        if (i < 4)
        {
            lists[i + 1]->Retain(); // the reference the call hands to the worker
            w.WriteCommand(kGfxCmd_CallDisplayList);
            w.WritePtr(lists[i + 1]);
        }
        w.WriteCommand(kGfxCmd_DisplayListEnd);
        lists[i] = new ThreadedDisplayList(nullptr, bytes.GetBuffer(), bytes.GetWriteOffset(), DisplayListPatchTables());
    }
    LogCapture log;
    worker.ExecuteDisplayList(lists[0]);
    EXPECT_EQ(log.Count("nested too deep"), 1u);
    EXPECT_EQ(device.Calls("SetWireframe"), 4);
    EXPECT_EQ(worker.GetDepth(), 0);
    for (ThreadedDisplayList* list : lists)
    {
        EXPECT_EQ(list->GetRefCount(), 1);
        list->Release(kMemGfxDevice);
    }
}

// ---- Client

namespace gfxdeviceclienttests_detail
{
// A list executed from within another list's command (a plug-in event here) notes what the
// device had done when it returned.
struct NestedExecution
{
    static inline GfxDeviceWorker* worker = nullptr;
    static inline ThreadedDisplayList* inner = nullptr;
    static inline gfxtest::CountingGfxDevice* device = nullptr;
    static inline int wireframesAtReturn = -1;
    static inline int depthAtReturn = -1;
    static void Event(int)
    {
        worker->ExecuteDisplayList(inner);
        wireframesAtReturn = device->Calls("SetWireframe");
        depthAtReturn = worker->GetDepth();
    }
};

ThreadedDisplayList* MakeTestList(void (*write)(GfxCommandWriter& w))
{
    ThreadedStreamBuffer bytes;
    bytes.Create(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxDevice);
    GfxCommandWriter w(bytes);
    w.SetRecording(true);
    write(w);
    w.WriteCommand(kGfxCmd_DisplayListEnd);
    return new ThreadedDisplayList(nullptr, bytes.GetBuffer(), bytes.GetWriteOffset(), DisplayListPatchTables());
}
} // namespace gfxdeviceclienttests_detail

// Executing a list at once replays while any list is open: called from within an enclosing
// list's command, it also performs the rest of the enclosing list before it returns.
TEST(GfxDeviceWorker, AListExecutedWithinAnotherReplaysUntilNoListIsOpen)
{
    gfxtest::CountingGfxDevice device;
    GfxDeviceWorker worker(4, nullptr);
    worker.SetRealDevice(&device);
    ThreadedDisplayList* inner = MakeTestList([](GfxCommandWriter& w) {
        w.WriteCommand(kGfxCmd_SetWireframe);
        w.WriteU32(1);
    });
    ThreadedDisplayList* outer = MakeTestList([](GfxCommandWriter& w) {
        w.WriteCommand(kGfxCmd_IssuePluginEvent);
        w.WritePtr(reinterpret_cast<const void*>(&NestedExecution::Event));
        w.WriteI32(0);
        w.WriteCommand(kGfxCmd_SetWireframe);
        w.WriteU32(0);
    });
    NestedExecution::worker = &worker;
    NestedExecution::inner = inner;
    NestedExecution::device = &device;
    worker.ExecuteDisplayList(outer);
    EXPECT_EQ(NestedExecution::wireframesAtReturn, 2);
    EXPECT_EQ(NestedExecution::depthAtReturn, 0);
    EXPECT_EQ(device.Calls("SetWireframe"), 2);
    EXPECT_EQ(worker.GetDepth(), 0);
    for (ThreadedDisplayList* list : { inner, outer })
    {
        EXPECT_EQ(list->GetRefCount(), 1);
        list->Release(kMemGfxDevice);
    }
}

TEST(GfxDeviceClientCreation, CoresAndOptionsChooseTheThreadingModeOnMetal)
{
    struct Case
    {
        const char* name;
        int cores;
        int option;
        const char* line;
        int mode;
        bool thread;
    };
    const Case cases[] = {
        { "one core", 1, kGfxThreadingOptionAuto, "GfxDevice: creating device client; threaded=0", 2, false },
        { "-force-gfx-mt", 1, kGfxThreadingOptionMultiThreaded, "GfxDevice: creating device client; threaded=1", 1, true },
    };
    mtl::SetMetalEnabled(true);
    RegisterMetalDeviceCreation();
    // The engine's list for a created main device runs once per device (the VR device manager
    // loads its device from it).
    static int s_Created = 0;
    void (*const created)() = [] { ++s_Created; };
    GetGlobalCallbacks().didCreateGfxDevice.Register(created);
    static int s_Cores = 1;
    GetGfxDeviceSetupServices().processorCount = [] { return s_Cores; };
    GetGfxDeviceSetupServices().selectedRenderingAPI = [] { return 4; };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Cores = c.cores;
        const char* argv[] = { "player", c.option == kGfxThreadingOptionMultiThreaded ? "-force-gfx-mt" : "-nothing" };
        SetupCommandLine(2, argv);
        SetGfxThreadingOption(kGfxThreadingOptionAuto);
        ReadGfxThreadingOptions();
        EXPECT_EQ(GetGfxThreadingOption(), c.option);
        ConsoleCapture console;
        s_Created = 0;
        GfxDevice* device = CreateMainGfxDevice(0);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(s_Created, 1);
        EXPECT_NE(console.Text().find(c.line), std::string::npos) << console.Text();
        EXPECT_EQ(GetGfxThreadingMode(), c.mode);
        GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
        ASSERT_NE(client, nullptr);
        EXPECT_NE(dynamic_cast<GfxDeviceMetal*>(client->GetRealDevice()), nullptr);
        Thread* thread = client->GetWorker()->GetThread();
        EXPECT_EQ(thread != nullptr, c.thread);
        if (thread != nullptr)
        {
            EXPECT_STREQ(thread->GetName(), "OrvexGfxDeviceWorker");
        }
        EXPECT_EQ(client->GetRenderer(), kRendererMetal);
        DestroyMainGfxDevice();
    }
    static const char* const none[] = { "player" }; // the command line keeps the pointers
    SetupCommandLine(1, none);
    SetGfxThreadingOption(kGfxThreadingOptionAuto);
    SetGfxThreadingMode(0);
    GetGfxDeviceSetupServices() = GfxDeviceSetupServices();
    mtl::SetMetalEnabled(false);
    GetGlobalCallbacks().didCreateGfxDevice.Unregister(created);
}

TEST(GfxDeviceClientCreation, AFailedRealDeviceGivesNoClient)
{
    GetGfxDeviceSetupServices().createMetalDevice = [] { return static_cast<GfxDevice*>(nullptr); };
    ConsoleCapture console;
    EXPECT_EQ(CreateGfxDevice(kRendererMetal, kGfxCreateThreaded), nullptr);
    EXPECT_EQ(GetGfxThreadingMode(), 0);
    GetGfxDeviceSetupServices().createMetalDevice = nullptr;
}

TEST(GfxDeviceClientFences, FencesWrapPastZeroAndAFenceAheadIsRefused)
{
    CountingClient client(kGfxCreateThreaded);
    EXPECT_EQ(client->AddCpuFence(), 1u);
    client->SetLastCpuFenceForTest(0xFFFFFFFFu);
    EXPECT_EQ(client->PeekNextCpuFence(), 1u);
    EXPECT_EQ(client->AddCpuFence(), 1u);
    EXPECT_EQ(client->AddCpuFence(), 2u);
    client->WaitForCpuFence(2); // the worker passed three fences: 1, 2, 3 by its own count
    LogCapture log;
    client->WaitForCpuFence(4);
    EXPECT_EQ(log.Count("CPU fence is invalid or very old!"), 1u);
}

TEST(GfxDeviceClientFences, PassThroughClientHasNoFencesAndForwardsAtOnce)
{
    CountingClient client(0);
    EXPECT_EQ(client->AddCpuFence(), 0u);
    EXPECT_EQ(client->PeekNextCpuFence(), 0u);
    const float color[4] = { 0, 0, 0, 1 };
    const uint32_t before = client->GetLiveStream().GetWriteOffset();
    client->Clear(1, color, 1.0f, 0);
    EXPECT_EQ(client.Device().Calls("Clear"), 1);
    EXPECT_EQ(client->GetLiveStream().GetWriteOffset(), before);
}

namespace changemask_detail
{
GpuProgram s_Vertex;
void PrepareVertexOnly(const ShaderPass&, const ShaderPropertySheet*, const void*, PreparedShaderStages& out)
{
    out = PreparedShaderStages();
    out.programs[kShaderVertex] = &s_Vertex;
}
} // namespace changemask_detail

// Setting shaders, on the render thread or passed through, leaves the real device's change mask
// as its SetShadersThreadable leaves it: the view change made before still shows to the draw.
TEST(GfxDeviceClientShaders, SettingShadersKeepsTheDevicesChangeMaskInBothModes)
{
    const ThreadableShaderPreparer saved = GetThreadableShaderPreparer();
    SetThreadableShaderPreparer(&changemask_detail::PrepareVertexOnly);
    alignas(16) unsigned char passStorage[64] = {}; // the preparer above never reads the pass
    const ShaderPass& pass = *reinterpret_cast<const ShaderPass*>(passStorage);
    for (const uint32_t flags : { uint32_t(kGfxCreateThreaded), uint32_t(0) })
    {
        SCOPED_TRACE(flags);
        CountingClient client(flags);
        Matrix4x4f view;
        view.SetIdentity();
        view.Get(0, 3) = 2.0f;
        client->SetViewMatrix(view);
        client->Finish();
        ASSERT_NE(client.Device().GetChangeMask() & 1u, 0u);
        client->SetShadersMainThread(pass, nullptr, nullptr);
        client->Finish();
        EXPECT_EQ(client.Device().Calls("SetShadersThreadable"), 1);
        EXPECT_NE(client.Device().GetChangeMask() & 1u, 0u);
    }
    SetThreadableShaderPreparer(saved);
}

namespace stageflags_detail
{
// One program per stage, bound when its type is not -1.
GpuProgram s_Programs[kShaderTypeCount];
void PrepareTypedPrograms(const ShaderPass&, const ShaderPropertySheet*, const void*, PreparedShaderStages& out)
{
    out = PreparedShaderStages();
    for (int s = 0; s < kShaderTypeCount; ++s)
        if (s_Programs[s].m_ProgramKind != -1)
            out.programs[s] = &s_Programs[s];
}
} // namespace stageflags_detail

// A stage's flag follows the type of the program bound at it: a program counts for its stage when
// its type is the stage's index (a Metal pair: 1 and 2); the combined GLSL program (type 6) counts
// where it is bound and sets the hull and domain flags too. The flags are read back from the
// recorded list and from the client's answers.
TEST(GfxDeviceClientShaders, StageFlagsFollowTheProgramTypes)
{
    struct Case
    {
        const char* name;
        int32_t types[kShaderTypeCount]; // -1: no program at the stage
        std::vector<uint8_t> flags;
    };
    const Case cases[] = {
        { "vertex and fragment of their own types", { -1, 1, 2, -1, -1, -1 }, { 0, 1, 1, 0, 0, 0 } },
        { "a fragment type at the vertex stage", { -1, 2, 2, -1, -1, -1 }, { 0, 0, 1, 0, 0, 0 } },
        { "the combined program at the vertex stage", { -1, 6, -1, -1, -1, -1 }, { 0, 1, 0, 0, 1, 1 } },
        { "geometry, hull and domain", { -1, 1, 2, 3, 4, 5 }, { 0, 1, 1, 1, 1, 1 } },
        { "types of no stage", { -1, 23, 24, -1, -1, -1 }, { 0, 0, 0, 0, 0, 0 } },
    };
    const ThreadableShaderPreparer saved = GetThreadableShaderPreparer();
    SetThreadableShaderPreparer(&stageflags_detail::PrepareTypedPrograms);
    alignas(16) unsigned char passStorage[64] = {}; // the preparer above never reads the pass
    const ShaderPass& pass = *reinterpret_cast<const ShaderPass*>(passStorage);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int s = 0; s < kShaderTypeCount; ++s)
            stageflags_detail::s_Programs[s].m_ProgramKind = c.types[s];
        CountingClient client(0);
        ASSERT_TRUE(client->BeginRecording());
        client->SetShadersMainThread(pass, nullptr, nullptr);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(client->EndRecording(&list, nullptr));
        ASSERT_NE(list, nullptr);
        const uint8_t* recorded = static_cast<ThreadedDisplayList*>(list)->m_StageFlags;
        EXPECT_EQ(std::vector<uint8_t>(recorded, recorded + kShaderTypeCount), c.flags);
        std::vector<uint8_t> answered;
        for (int s = 0; s < kShaderTypeCount; ++s)
            answered.push_back(client->HasActiveProgram(static_cast<ShaderType>(s)) ? 1 : 0);
        EXPECT_EQ(answered, c.flags);
        list->Release(kMemGfxDevice);
        client->Finish();
    }
    for (GpuProgram& program : stageflags_detail::s_Programs)
        program.m_ProgramKind = -1;
    SetThreadableShaderPreparer(saved);
}

TEST(GfxDeviceClientRecords, IdenticalDescriptorsShareOneRecordAndOneCommand)
{
    CountingClient client(kGfxCreateThreaded);
    BlendStateDesc a;
    BlendStateDesc b = a;
    BlendStateDesc other = a;
    other.renderTarget[3].writeMask = 7;
    const DeviceBlendState* first = client->CreateBlendState(a);
    EXPECT_EQ(client->CreateBlendState(b), first);
    EXPECT_NE(client->CreateBlendState(other), first);
    client->SetBlendState(first);
    client->Finish();
    EXPECT_EQ(client->GetStateRecordCount(0), 2u);
    EXPECT_EQ(client.Device().Calls("CreateBlendState"), 2);
    EXPECT_EQ(client.Device().Calls("SetBlendState"), 1);
    EXPECT_NE(reinterpret_cast<const ClientBlendState*>(first)->deviceState, nullptr);
}

TEST(GfxDeviceClientRecords, AnUploadWhileRecordingFailsTheListAndIsPerformedOnce)
{
    for (uint32_t flags : { static_cast<uint32_t>(kGfxCreateThreaded), 0u })
    {
        SCOPED_TRACE(flags);
        CountingClient client(flags);
        const std::vector<uint8_t> pixels(64, 0x5A);
        ASSERT_TRUE(client->BeginRecording());
        client->SetWireframe(true);
        client->UploadTexture2D(11, kTexDim2D, pixels.data(), pixels.size(), 4, 4, 4, 1, 0, 0, kTexColorSpaceLinear);
        GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(1);
        EXPECT_FALSE(client->EndRecording(&list, nullptr));
        EXPECT_EQ(list, nullptr);
        client->Finish();
        EXPECT_EQ(client.Device().Calls("UploadTexture2D"), 1);
        EXPECT_EQ(client.Device().Calls("SetWireframe"), 1);
        EXPECT_EQ(client.Device().lastUpload, pixels);
    }
}

TEST(GfxDeviceClientRecords, BufferWritesOutsideTheBufferAreRefused)
{
    struct Case
    {
        size_t offset;
        bool written;
    };
    const Case cases[] = { { 0, true }, { 1, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        CountingClient client(kGfxCreateThreaded);
        BufferDesc desc;
        desc.size = 16;
        GfxBuffer* buffer = client->CreateBuffer(desc, nullptr, 0);
        uint8_t* staging = static_cast<uint8_t*>(client->BeginBufferWrite(buffer, c.offset, 16));
        ASSERT_NE(staging, nullptr);
        std::memset(staging, 0xAB, 16);
        LogCapture log;
        client->EndBufferWrite(buffer, 16);
        client->Finish();
        EXPECT_EQ(log.Count("Illegal offset/size in BeginBufferWrite()"), c.written ? 0u : 1u);
        auto* device = static_cast<gfxtest::MemoryBuffer*>(DeviceBufferOf(buffer));
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->bytes[0], c.written ? 0xAB : 0x00);
        EXPECT_EQ(device->bytes[15], c.written ? 0xAB : 0x00);
        client->DeleteBuffer(buffer);
        client->Finish();
        EXPECT_EQ(client.Device().Calls("DeleteBuffer"), 1);
    }
}

// A cube array's block is six faces per cube: a face size whose product with 6 passes 2^32
// would wrap to a few bytes in 32 bits. It is refused whole; the next upload arrives intact.
TEST(GfxDeviceClientRecords, CubeArrayUploadsTooLargeForTheStreamAreRefusedNotWrapped)
{
    const size_t wrappingFace = 0x2AAAAAABu; // x 6 = 2^32 + 2
    for (uint32_t flags : { static_cast<uint32_t>(kGfxCreateThreaded), 0u })
    {
        SCOPED_TRACE(flags);
        CountingClient client(flags);
        const std::vector<uint8_t> pixels(6 * 2 * 16, 0x3C);
        {
            LogCapture log;
            ASSERT_TRUE(client->BeginRecording()); // a serialising client writes the stream too
            client->UploadTextureCubeArray(21, pixels.data(), wrappingFace, 2, 1, 4, 1, 0, kTexColorSpaceLinear);
            GfxDisplayList* list = nullptr;
            client->EndRecording(&list, nullptr);
            client->UploadTextureCubeArray(22, pixels.data(), 16, 2, 2, 4, 1, 0, kTexColorSpaceLinear);
            client->Finish();
            EXPECT_EQ(log.Count("Texture upload too large for the command stream"), 1u);
        }
        EXPECT_EQ(client.Device().Calls("UploadTextureCubeArray"), 1);
        EXPECT_EQ(client.Device().lastUpload, pixels);
    }
}

TEST(GfxDeviceClientRecords, MoreThanSixteenComputeConstantsAreRefused)
{
    CountingClient client(0);
    uint32_t sizes[17] = {};
    ConstantBufferHandle handles[17] = {};
    LogCapture log;
    client->CreateComputeConstants(17, sizes, handles);
    EXPECT_EQ(log.Count("more than 16"), 1u);
    EXPECT_EQ(handles[0], nullptr);
    EXPECT_EQ(client.Device().Calls("CreateComputeConstants"), 0);
    client->CreateComputeConstants(16, sizes, handles);
    EXPECT_EQ(client.Device().Calls("CreateComputeConstants"), 1);
    client->DestroyComputeConstants(16, handles);
    EXPECT_EQ(handles[15], nullptr);
}

TEST(GfxDeviceClientStream, TwentyMebibytesPassThroughTheEightMebibyteRing)
{
    CountingClient client(kGfxCreateThreaded);
    std::vector<uint8_t> pixels(20u * 1024u * 1024u);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7u + (i >> 12));
    client->UploadTexture2D(12, kTexDim2D, pixels.data(), pixels.size(), 2048, 2560, 4, 1, 0, 0, kTexColorSpaceLinear);
    client->Finish();
    EXPECT_EQ(client.Device().Calls("UploadTexture2D"), 1);
    EXPECT_TRUE(client.Device().lastUpload == pixels);
    EXPECT_EQ(client->GetWorker()->GetUploadScratchCapacity(), 0u); // freed after the upload
}

TEST(GfxDeviceClientOwnership, NestedTakesWriteOneCommandAndThePassThroughCallsGoDirect)
{
    CountingClient client(kGfxCreateThreaded);
    client->TakeDeviceOwnership();
    client->TakeDeviceOwnership();
    EXPECT_FALSE(client->IsSerializing());
    EXPECT_FALSE(client->GetWorker()->OwnsDevice());
    client->SetWireframe(true); // straight to the device on this thread
    EXPECT_EQ(client.Device().Calls("SetWireframe"), 1);
    client->GiveUpDeviceOwnership();
    EXPECT_FALSE(client->IsSerializing());
    client->GiveUpDeviceOwnership();
    EXPECT_TRUE(client->IsSerializing());
    EXPECT_TRUE(client->GetWorker()->OwnsDevice());
}

TEST(GfxDeviceClientFrames, PresentsInARowAndTheInvertedProjectionWriteOnlyChanges)
{
    CountingClient client(kGfxCreateThreaded);
    const uint32_t start = client->GetLiveStream().GetWriteOffset();
    client->SetInvertProjectionMatrix(false);
    EXPECT_EQ(client->GetLiveStream().GetWriteOffset(), start);
    client->BeginFrame();
    client->PresentFrame();
    client->PresentFrame();
    client->BeginFrame(); // waits for the first present
    client->Finish();
    EXPECT_EQ(client.Device().Calls("PresentFrame"), 2);
    EXPECT_EQ(client->GetWorker()->GetPresentedFrameCount(), 2u);
}

// A random-write target set on the client counts as active only where the graphics
// capabilities give random writes at all; clearing the targets ends it.
TEST(GfxDeviceClientFrames, ARandomWriteTargetIsActiveOnlyWhereTheCapabilitiesGiveRandomWrites)
{
    GraphicsCaps& caps = GetGraphicsCapabilities();
    const int32_t saved = caps.maxRandomWrite;
    CountingClient client(kGfxCreateThreaded);
    client->SetRandomWriteTargetTexture(0, TextureID(1));
    caps.maxRandomWrite = 0;
    EXPECT_FALSE(client->HasActiveRandomWriteTarget());
    caps.maxRandomWrite = 8;
    EXPECT_TRUE(client->HasActiveRandomWriteTarget());
    client->ClearRandomWriteTargets();
    EXPECT_FALSE(client->HasActiveRandomWriteTarget());
    client->Finish();
    caps.maxRandomWrite = saved;
}

// A device whose presents wait until the test opens the gate (or, should nothing open it, a
// few seconds pass, so that a failing test ends).
class GatedPresentDevice : public gfxtest::CountingGfxDevice
{
public:
    void PresentFrame() override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Opened.wait_for(lock, std::chrono::seconds(5), [this] { return m_Open; });
        CountingGfxDevice::PresentFrame();
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Open = true;
        }
        m_Opened.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Opened;
    bool m_Open = false;
};
GatedPresentDevice* s_GatedDevice = nullptr;
GfxDevice* MakeGatedDevice()
{
    s_GatedDevice = new GatedPresentDevice();
    LastCountingDevice() = s_GatedDevice;
    return s_GatedDevice;
}

// With a headset that paces the frames itself, the next frame begins while the render thread is
// still in the previous present; without one it waits for that present.
TEST(GfxDeviceClientFrames, AHeadsetThatPacesItsFramesIsNotWaitedForAtTheNextFrame)
{
    struct Headset : IVRDevice
    {
        bool SkipsFrameThrottle() const override { return true; }
    } headset;
    GetGfxDeviceSetupServices().createMetalDevice = &MakeGatedDevice;
    GfxDeviceClient* client = nullptr;
    {
        ConsoleCapture console;
        client = static_cast<GfxDeviceClient*>(CreateGfxDevice(kRendererMetal, kGfxCreateThreaded));
    }
    GetGfxDeviceSetupServices().createMetalDevice = nullptr;
    ASSERT_NE(client, nullptr);
    SetVRDevice(&headset);
    client->BeginFrame();
    client->EndFrame();
    client->PresentFrame();
    client->BeginFrame();
    EXPECT_EQ(client->GetWorker()->GetPresentedFrameCount(), 0u) << "the frame began before the present ended";
    s_GatedDevice->Open();
    client->EndFrame();
    client->Finish();
    EXPECT_EQ(client->GetWorker()->GetPresentedFrameCount(), 1u);
    SetVRDevice(nullptr);
    delete client;
    SetGfxThreadingMode(0);
}

// A device that tells another thread, through atomics, what the render thread performed: the
// commands that submit, and the setters that do not.
class WatchingDevice : public gfxtest::CountingGfxDevice
{
public:
    void Clear(uint32_t, const float[4], float, int) override { submitted.fetch_add(1); }
    const DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override
    {
        submitted.fetch_add(1);
        return CountingGfxDevice::CreateBlendState(desc);
    }
    void Flush() override { submitted.fetch_add(1); }
    void SetWireframe(bool) override { setters.fetch_add(1); }
    void SetViewport(const RectInt&) override { setters.fetch_add(1); }
    std::atomic<int> submitted{ 0 };
    std::atomic<int> setters{ 0 };
};
GfxDevice* MakeWatchingDevice()
{
    LastCountingDevice() = new WatchingDevice();
    return LastCountingDevice();
}

// Waits for what the render thread does, polling with a generous limit so that a failing test
// ends; true when it came.
template<class Done>
bool WaitUntil(const Done& done)
{
    for (int i = 0; i < 10000 && !done(); ++i)
        SleepSeconds(0.001);
    return done();
}

// A command that submits is published, and wakes a worker asleep on the empty ring, right after
// it is written, while the main thread goes on to wait for something else entirely; setters
// written before it travel with it. A setter written after it stays unpublished, and unseen by
// the worker, until the next submit.
TEST(GfxDeviceClientStream, ASubmittingCommandReachesTheWorkerAtOnceAndSettersWaitForTheNextSubmit)
{
    struct Case
    {
        const char* name;
        void (*write)(GfxDeviceClient& client);
        // Whether the worker has performed the command (read from the main thread).
        bool (*performed)(GfxDeviceClient& client, const WatchingDevice& device, int submittedBefore);
    };
    const auto submittedOnce = [](GfxDeviceClient&, const WatchingDevice& device, int before) { return device.submitted.load() == before + 1; };
    static CPUFence s_Fence = 0;
    const Case cases[] = {
        { "Clear", [](GfxDeviceClient& c) {
              const float colour[4] = { 0.f, 0.f, 0.f, 1.f };
              c.Clear(7, colour, 1.f, 0);
          }, submittedOnce },
        { "CreateBlendState", [](GfxDeviceClient& c) {
              BlendStateDesc desc;
              desc.flags = 1;
              c.CreateBlendState(desc);
          }, submittedOnce },
        { "Flush", [](GfxDeviceClient& c) { c.Flush(); }, submittedOnce },
        { "AddCpuFence", [](GfxDeviceClient& c) { s_Fence = c.AddCpuFence(); },
          [](GfxDeviceClient& c, const WatchingDevice&, int) {
              return static_cast<int32_t>(c.GetWorker()->GetPassedFence() - static_cast<uint32_t>(s_Fence)) >= 0;
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CountingClient client(kGfxCreateThreaded, &MakeWatchingDevice);
        const WatchingDevice& device = static_cast<const WatchingDevice&>(client.Device());
        ThreadedStreamBuffer& live = client->GetLiveStream();
        client->Finish(); // whatever creation wrote is performed
        const int submittedBefore = device.submitted.load();
        const int settersBefore = device.setters.load();

        client->SetWireframe(true);
        client->SetViewport(RectInt{ 0, 0, 64, 32 });
        EXPECT_LT(live.GetPublishedWriteTotal(), live.GetWriteOffset()) << "setters alone publish nothing";
        c.write(client.Client());
        EXPECT_EQ(live.GetPublishedWriteTotal(), live.GetWriteOffset()) << "the submit published everything written";
        EXPECT_TRUE(WaitUntil([&] { return c.performed(client.Client(), device, submittedBefore); }))
            << "the worker performed the command with no later flush";
        EXPECT_EQ(settersBefore + 2, device.setters.load()) << "the setters before it came with it";

        const ThreadedStreamBuffer::size_type published = live.GetPublishedWriteTotal();
        client->SetWireframe(false);
        EXPECT_EQ(published, live.GetPublishedWriteTotal()) << "a setter is not published by itself";
        EXPECT_EQ(settersBefore + 2, device.setters.load()) << "nor performed";
        client->Flush();
        EXPECT_TRUE(WaitUntil([&] { return device.setters.load() == settersBefore + 3; })) << "the next submit carries it";
    }
}

// ---- Display lists

TEST(ThreadedDisplayList, PatchValuesFollowTheSheetWithZerosAndIdentityForWhatIsMissing)
{
    TestSheet sheet;
    sheet.AddFloats(7, { 1.5f, 2.5f });
    BuiltinShaderParamValues builtins;
    struct Case
    {
        const char* name;
        DisplayListPatchKind kind;
        int32_t nameID;
        int32_t sheetOffset;
        uint16_t recordedArraySize;
        uint16_t count;
        int copied;
    };
    const Case cases[] = {
        { "float array of 4 against 2 found by name", kPatchFloat, 7, -1, 0, 4, 2 },
        { "float array of 4 at the recorded offset", kPatchFloat, 7, 0, 2, 4, 2 },
        { "missing matrix", kPatchMatrix, 99, -1, 0, 2, 0 },
        { "missing vector", kPatchVector, 98, -1, 0, 1, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DisplayListPatch patch;
        patch.property = DisplayListPatch::MakeProperty(c.nameID, c.sheetOffset);
        patch.recordedArraySize = c.recordedArraySize;
        patch.count = c.count;
        std::vector<uint8_t> out(static_cast<size_t>(c.count) * DisplayListPatchElementSize(c.kind), 0xEE);
        EXPECT_EQ(FetchPatchValue(patch, out.data(), c.kind, builtins, &sheet), c.copied);
        const float* f = reinterpret_cast<const float*>(out.data());
        if (c.kind == kPatchFloat)
        {
            EXPECT_EQ(f[0], 1.5f);
            EXPECT_EQ(f[1], 2.5f);
            EXPECT_EQ(f[2], 0.0f);
            EXPECT_EQ(f[3], 0.0f);
        }
        else if (c.kind == kPatchMatrix)
        {
            for (int m = 0; m < c.count; ++m)
                for (int i = 0; i < 16; ++i)
                    EXPECT_EQ(f[m * 16 + i], (i % 5 == 0) ? 1.0f : 0.0f);
        }
        else
        {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(f[i], 0.0f);
        }
    }
    DisplayListPatch texture;
    texture.property = DisplayListPatch::MakeProperty(5, -1);
    uint8_t binding[12];
    std::memset(binding, 0xEE, sizeof(binding));
    FetchTexturePatch(texture, binding, builtins, &sheet);
    for (uint8_t b : binding)
        EXPECT_EQ(b, 0);
}

TEST(ThreadedDisplayList, ACalledListReplaysEachCallWithItsOwnValues)
{
    for (uint32_t flags : { static_cast<uint32_t>(kGfxCreateThreaded), 0u })
    {
        SCOPED_TRACE(flags);
        CountingClient client(flags);
        ASSERT_TRUE(client->BeginRecording());
        client->SetWireframe(true);
        const uint32_t patchAt = client->GetCurrentStream().GetWriteOffset() + 4; // after the id
        client->SetGlobalDepthBias(0.0f, 0.0f);
        DisplayListPatch patch;
        patch.offset = patchAt;
        patch.property = DisplayListPatch::MakeProperty(7, -1);
        patch.count = 1;
        client->CurrentContext().patches.Add(kPatchFloat, patch);
        TestSheet sheet;
        sheet.AddFloats(7, { 3.0f });
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(client->EndRecording(&list, &sheet));
        ASSERT_NE(list, nullptr);
        TestSheet second;
        second.AddFloats(7, { 4.0f });
        list->Call(&second);
        list->Call(&second);
        client->Finish();
        EXPECT_EQ(client.Device().Calls("SetWireframe"), 3);
        EXPECT_EQ(client.Device().Calls("SetGlobalDepthBias"), 3);
        float bias = 0, slope = 0;
        client.Device().GetGlobalDepthBias(bias, slope);
        EXPECT_EQ(bias, 4.0f); // the last replay carried the second sheet's value
        const auto* threaded = static_cast<ThreadedDisplayList*>(list);
        float stored = 0;
        std::memcpy(&stored, threaded->m_Patches.m_Data.data() + patchAt, 4);
        EXPECT_EQ(stored, 4.0f);
        list->Release(kMemGfxDevice);
    }
}

// ---- Dynamic vertex buffer

TEST(ThreadedDynamicVBO, CommittedChunksStreamTheirBytesAndEmptyCommitsSendNothing)
{
    struct Case
    {
        const char* name;
        uint32_t maxVertices, maxIndices, vertices, indices;
        bool sent;
    };
    const Case cases[] = {
        { "12 vertices at stride 32 with 18 indices", 12, 18, 12, 18, true },
        { "no vertices written", 12, 18, 0, 0, false },
        { "indices reserved but none written", 12, 30, 12, 0, false },
        { "vertices only", 4, 0, 4, 0, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CountingClient client(kGfxCreateThreaded);
        DynamicVBO& vbo = client->GetDynamicVBO();
        ASSERT_NE(dynamic_cast<ThreadedDynamicVBO*>(&vbo), nullptr);
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(vbo.GetChunk(32, c.maxVertices, c.maxIndices, 0, &handle));
        for (uint32_t i = 0; i < c.maxVertices * 32; ++i)
            static_cast<uint8_t*>(handle.vertexData)[i] = static_cast<uint8_t>(i);
        for (uint32_t i = 0; i < c.maxIndices; ++i)
            static_cast<uint16_t*>(handle.indexData)[i] = static_cast<uint16_t>(i * 3);
        vbo.ReleaseChunk(&handle, c.vertices, c.indices);
        vbo.DrawChunk(handle, 1, 1, nullptr, nullptr, 0);
        client->Finish();
        gfxtest::RecordingDynamicVBO* real = client.Device().Recording();
        if (!c.sent)
        {
            EXPECT_TRUE(real == nullptr || real->reserved.empty());
            EXPECT_TRUE(real == nullptr || real->drawnIdentities.empty() || c.vertices != 0);
            continue;
        }
        ASSERT_NE(real, nullptr);
        ASSERT_EQ(real->reserved.size(), 1u);
        EXPECT_EQ(real->reserved[0].vertices.size(), c.vertices * 32u);
        EXPECT_EQ(real->reserved[0].indices.size() * 2u, c.indices * 2u);
        EXPECT_EQ(real->reserved[0].vertices[33], 33);
        if (c.indices > 0)
        {
            EXPECT_EQ(real->reserved[0].indices[17], 51);
        }
        EXPECT_EQ(real->reserved[0].chunkIndex, handle.chunkIndex);
        ASSERT_EQ(real->drawnIdentities.size(), 1u);
        EXPECT_EQ(real->drawnIdentities[0], handle.chunkIndex);
    }
}

// ---- Records and surfaces, edge cases

TEST(GfxDeviceClientSurfaces, RecordsStandInForTheRealSurfacesBothWays)
{
    for (uint32_t flags : { static_cast<uint32_t>(kGfxCreateThreaded), 0u })
    {
        SCOPED_TRACE(flags);
        CountingClient client(flags);
        client.Device().colorSurfacesSucceed = false;
        RenderSurfaceBase* color = client->CreateColorSurface(11, 0, 24, 1, 1, kTexDim2D, 0, 0);
        client->Finish();
        ASSERT_NE(color, nullptr);
        RenderSurfaceBase* device = client->GetDeviceSurface(color);
        ASSERT_NE(device, nullptr);
        EXPECT_NE(color->flags & kSurfaceCreateNeverUsed, 0u); // the failure reaches the client record
        device->width = 40;                                    // the real surface knows its size
        RenderTargetBinding b;
        b.color[0] = color;
        b.colorCount = 1;
        client->SetRenderTargets(b);
        EXPECT_EQ(client->GetActiveTargetWidth(), 40);
        EXPECT_EQ(client->GetActiveTargetHeight(), 24);
        RenderSurfaceBase* none = nullptr;
        client->DiscardContents(none);
        client->DiscardContents(color);
        EXPECT_EQ(color->loadAction, 2);
        client->DestroySurface(color);
        client->Finish();
        EXPECT_EQ(color, nullptr);
        EXPECT_EQ(client.Device().Calls("DestroySurfaceOnDevice"), 1);
    }
}

// The render thread makes a surface from its record as it stood at the call, though the main
// thread changes the record (here its load action, as a discard does) before the render thread
// reaches the command: the render thread is held in a present meanwhile.
TEST(GfxDeviceClientSurfaces, ASurfaceIsMadeFromItsRecordAsItStoodAtTheCall)
{
    struct Case
    {
        const char* call;
        RenderSurfaceBase* (*make)(GfxDeviceClient& client, const RenderSurfaceBase* source);
        TextureID textureID;
        int width;
    };
    const Case cases[] = {
        { "CreateColorSurfaceOnDevice",
          [](GfxDeviceClient& c, const RenderSurfaceBase*) { return c.CreateColorSurface(21, 16, 8, 1, 1, kTexDim2D, 0, 0); }, 21, 16 },
        { "CreateDepthSurfaceOnDevice",
          [](GfxDeviceClient& c, const RenderSurfaceBase*) { return c.CreateDepthSurface(22, 12, 8, 1, kTexDim2D, kDepthFormat24, 0); }, 22, 12 },
        { "AliasSurfaceOnDevice", [](GfxDeviceClient& c, const RenderSurfaceBase* source) { return c.CloneRenderSurface(23, source); }, 23, 10 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        CountingClient client(kGfxCreateThreaded, &MakeGatedDevice);
        ASSERT_NE(&client.Client(), nullptr);
        RenderSurfaceBase* source = client->CreateColorSurface(20, 10, 8, 1, 1, kTexDim2D, 0, 0);
        client->Finish();
        client->BeginFrame();
        client->EndFrame();
        client->PresentFrame(); // the render thread waits in it until the gate opens
        RenderSurfaceBase* surface = c.make(client.Client(), source);
        ASSERT_NE(surface, nullptr);
        client->DiscardContents(surface);
        EXPECT_EQ(surface->loadAction, 2);
        s_GatedDevice->Open();
        client->Finish();
        EXPECT_EQ(client.Device().Calls(c.call), c.call == std::string("CreateColorSurfaceOnDevice") ? 2 : 1);
        const RenderSurfaceBase& made = client.Device().createdSurface;
        EXPECT_EQ(made.textureID, c.textureID);
        EXPECT_EQ(made.width, c.width);
        EXPECT_EQ(made.loadAction, 0) << "made from the record as it stood at the call";
        client->DestroySurface(surface);
        client->DestroySurface(source);
        client->Finish();
    }
}

TEST(GfxDeviceClientRecords, WholeBufferStagingAndEmptyWrites)
{
    CountingClient client(kGfxCreateThreaded);
    BufferDesc desc;
    desc.size = 8;
    GfxBuffer* buffer = client->CreateBuffer(desc, nullptr, 0);
    auto* record = static_cast<ThreadedBuffer*>(buffer);
    uint8_t* staging = static_cast<uint8_t*>(client->BeginBufferWrite(buffer, 0, 0));
    ASSERT_NE(staging, nullptr);
    EXPECT_EQ(record->stagedSize, 8u);
    const uint32_t before = client->GetLiveStream().GetWriteOffset();
    client->EndBufferWrite(buffer, 0);
    EXPECT_EQ(client->GetLiveStream().GetWriteOffset(), before); // nothing written
    EXPECT_EQ(record->staging, nullptr);
    client->Finish();
    EXPECT_EQ(client.Device().Calls("BeginBufferWrite"), 0);
    client->DeleteBuffer(buffer);
}

TEST(GfxDeviceClientFrames, PresentArgumentsReachTheDeviceAsGiven)
{
    struct Case
    {
        int param;
        const char* call;
    };
    const Case cases[] = { { -1, "PresentFrame" }, { 0, "PresentFrameWithArgument" }, { 3, "PresentFrameWithArgument" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.param);
        CountingClient client(kGfxCreateThreaded);
        client->PresentFrameWithArgument(c.param);
        client->Finish();
        EXPECT_EQ(client.Device().Calls(c.call), 1);
        EXPECT_EQ(client.Device().Calls("PresentFrame") + client.Device().Calls("PresentFrameWithArgument"), 1);
    }
}

namespace gfxdeviceclienttests_detail
{
// The counting device, keeping the compare mode of every sampling call it receives.
class SamplingCompareDevice : public gfxtest::CountingGfxDevice
{
public:
    void SetTextureSampling(TextureID texture, TextureDimension dim, TextureFilterMode filter, TextureWrapMode wrapU, TextureWrapMode wrapV,
                            TextureWrapMode wrapW, int anisoLevel, float mipBias, bool hasMipMap, TextureColorSpace colorSpace,
                            int compareMode) override
    {
        compareModes.push_back(compareMode);
        gfxtest::CountingGfxDevice::SetTextureSampling(texture, dim, filter, wrapU, wrapV, wrapW, anisoLevel, mipBias, hasMipMap, colorSpace,
                                                       compareMode);
    }
    std::vector<int> compareModes;
};

GfxDevice* MakeSamplingCompareDevice()
{
    LastCountingDevice() = new SamplingCompareDevice();
    return LastCountingDevice();
}
} // namespace gfxdeviceclienttests_detail

// The sampler's compare mode reaches the real device as given, through the render thread's
// stream as well as straight through.
TEST(GfxDeviceClientRecords, TheSamplersCompareModeReachesTheDeviceAsGiven)
{
    for (uint32_t flags : { uint32_t(kGfxCreateThreaded), uint32_t(0) })
    {
        SCOPED_TRACE(flags);
        CountingClient client(flags, &MakeSamplingCompareDevice);
        for (int mode : { 0, 1, 2 })
            client->SetTextureSampling(7, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, kTexWrapClamp, kTexWrapClamp, 1, 0.0f, false,
                                       kTexColorSpaceLinear, mode);
        client->Finish();
        EXPECT_EQ(static_cast<SamplingCompareDevice&>(client.Device()).compareModes, (std::vector<int>{ 0, 1, 2 }));
    }
}

TEST(GfxDeviceClientRecords, VertexDeclarationsResolveOnceAndDieWithTheLastClient)
{
    const int refsBefore = GetThreadedVertexDeclarationCacheRefCount();
    {
        CountingClient first(kGfxCreateThreaded);
        CountingClient second(0);
        EXPECT_EQ(GetThreadedVertexDeclarationCacheRefCount(), refsBefore + 2);
        VertexLayoutKey key;
        std::memset(&key, 0, sizeof(key));
        key.channels[0].dimension = 3;
        VertexDeclaration* proxy = first->GetVertexDeclaration(key);
        EXPECT_EQ(second->GetVertexDeclaration(key), proxy); // one shared cache
        ASSERT_NE(dynamic_cast<ThreadedVertexDeclaration*>(proxy), nullptr);
        VertexStreamBinding stream;
        DrawRange range;
        first->DrawBuffers(nullptr, &stream, 1, &range, 1, proxy, 1);
        first->DrawBuffers(nullptr, &stream, 1, &range, 1, proxy, 1);
        first->Finish();
        EXPECT_EQ(first.Device().Calls("GetVertexDeclaration"), 1);
        EXPECT_EQ(first.Device().Calls("DrawBuffers"), 2);
        EXPECT_EQ(static_cast<ThreadedVertexDeclaration*>(proxy)->deviceDeclaration, first.Device().DeviceDeclaration());
    }
    EXPECT_EQ(GetThreadedVertexDeclarationCacheRefCount(), refsBefore);
    if (refsBefore == 0)
    {
        EXPECT_EQ(GetSharedThreadedVertexDeclarationCache(), nullptr);
    }
}

TEST(GfxDeviceWorker, ReturnToMainStreamOnTheMainThreadKeepsThePool)
{
    EXPECT_EQ(kMemDynamicArray, GetInUseCommandStreamsLabel());
    static ThreadedStreamBuffer other; // stays listed in the process-wide pool
    AddCommandStreamToPool(&other);
    const size_t freeBefore = GetFreeCommandStreamCount();
    ThreadedStreamBuffer stream;
    stream.Create(ThreadedStreamBuffer::kModeThreaded, 4096, kMemGfxDevice);
    GfxCommandWriter w(stream);
    w.WriteCommand(kGfxCmd_ReturnToMainStream);
    w.WritePtr(&other);
    w.WriteCommand(kGfxCmd_Quit);
    w.Submit();
    gfxtest::CountingGfxDevice device;
    GfxDeviceWorker worker(4, &stream);
    worker.SetRealDevice(&device);
    worker.CommandLoop();
    EXPECT_EQ(GetFreeCommandStreamCount(), freeBefore);
    EXPECT_EQ(worker.GetCurrentStream(), &stream);
}

// The client's records of buffers, compute programs and compute constant buffers live under the
// graphics-thread label, in both modes: the render thread frees them under the same label.
TEST(GfxDeviceClientRecords, RecordsAreMadeUnderTheGraphicsThreadLabel)
{
    BaseAllocator* heap = GetMemoryManager().IsActive() ? GetMemoryManager().GetAllocator(kMemGfxThread) : nullptr;
    if (heap == nullptr)
        GTEST_SKIP() << "the default allocators are not active";
    for (const uint32_t flags : { uint32_t(kGfxCreateThreaded), uint32_t(0) })
    {
        SCOPED_TRACE(flags);
        CountingClient client(flags);
        BufferDesc desc;
        desc.size = 16;
        desc.target = kGfxBufferTargetVertex;
        GfxBuffer* buffer = client->CreateBuffer(desc, nullptr, 0);
        const uint8_t program[4] = { 1, 2, 3, 4 };
        ComputeProgramHandle compute = client->CreateComputeProgram(program, sizeof(program));
        const uint32_t sizes[1] = { 16 };
        ConstantBufferHandle constants[1] = {};
        client->CreateComputeConstants(1, sizes, constants);
        EXPECT_TRUE(heap->Contains(buffer));
        EXPECT_TRUE(heap->Contains(compute));
        EXPECT_TRUE(heap->Contains(constants[0]));
        client->DeleteBuffer(buffer);
        client->DestroyComputeProgram(compute);
        client->DestroyComputeConstants(1, constants);
        client->Finish();
    }
}

// A kernel's counter bindings reach the device whole (binding and byte offset) through the
// threaded client's record as well as directly.
TEST(GfxDeviceClientCompute, CounterBindingsKeepTheirOffsetsInBothModes)
{
    for (const uint32_t flags : { uint32_t(kGfxCreateThreaded), uint32_t(0) })
    {
        SCOPED_TRACE(flags);
        CountingClient client(flags);
        const ComputeBufferID buffers[2] = { 3, 4 };
        const int bindings[2] = { 0, 1 };
        const int64_t counters[2] = { (int64_t{ 12 } << 32) | 5, -1 };
        const TextureID noTexture = 0;
        const ComputeBufferID written = 6;
        const int writeBinding = 2;
        const int64_t writeCounter = (int64_t{ 8 } << 32) | 1;
        client->ApplyComputeResources(0, nullptr, nullptr, nullptr, nullptr, 2, buffers, bindings, counters, 1, &noTexture, &written, &writeBinding,
                                      &writeCounter);
        client->Finish();
        EXPECT_EQ(client.Device().lastCounters, (std::vector<int64_t>{ counters[0], counters[1] }));
        EXPECT_EQ(client.Device().lastRandomWriteCounters, std::vector<int64_t>{ writeCounter });
    }
}

// ---- Creation: where the client lives and what the real device is told

namespace gfxdeviceclienttests_detail
{
// Notes each OnWrappedByClient: its argument and whether the creating thread made it.
class WrapWatchingDevice : public gfxtest::CountingGfxDevice
{
public:
    struct Call
    {
        bool onRenderThread;
        bool onCreatingThread;
    };
    void OnWrappedByClient(bool onRenderThread) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Calls.push_back({ onRenderThread, pthread_equal(GetCurrentThreadID(), s_CreatingThread) != 0 });
    }
    std::vector<Call> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Calls;
    }
    static inline ThreadId s_CreatingThread{};

private:
    mutable std::mutex m_Lock;
    std::vector<Call> m_Calls;
};
GfxDevice* MakeWrapWatchingDevice()
{
    WrapWatchingDevice::s_CreatingThread = GetCurrentThreadID();
    LastCountingDevice() = new WrapWatchingDevice();
    return LastCountingDevice();
}
} // namespace gfxdeviceclienttests_detail

// The real device hears it is wrapped once on the main thread (false) and, with a render
// thread, once more there as that thread starts (true).
TEST(GfxDeviceClientCreation, TheRealDeviceIsToldItIsWrappedOnEachThread)
{
    struct Case
    {
        uint32_t flags;
        size_t calls;
    };
    const Case cases[] = { { kGfxCreateThreaded, 2 }, { 0, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // The creation waits for the render thread to take the device and hand it over once,
        // after that thread's own call.
        CountingClient client(c.flags, &MakeWrapWatchingDevice);
        const std::vector<WrapWatchingDevice::Call> calls = static_cast<WrapWatchingDevice&>(client.Device()).Calls();
        ASSERT_EQ(c.calls, calls.size());
        int mainThreadCalls = 0, renderThreadCalls = 0;
        for (const WrapWatchingDevice::Call& call : calls)
        {
            EXPECT_EQ(call.onRenderThread, !call.onCreatingThread);
            (call.onRenderThread ? renderThreadCalls : mainThreadCalls)++;
        }
        EXPECT_EQ(1, mainThreadCalls);
        EXPECT_EQ(int(c.calls) - 1, renderThreadCalls);
    }
}

namespace gfxdeviceclienttests_detail
{
template<class Device, class = void> struct HearsWrapNotice : std::false_type
{
};
template<class Device>
struct HearsWrapNotice<Device, decltype(std::declval<Device&>().OnWrappedByClient(true))> : std::true_type
{
};
} // namespace gfxdeviceclienttests_detail

// The wrap notice is the threadable base's first operation, not one of every device: the
// device interface's operations keep their order.
TEST(GfxDeviceClientCreation, TheWrapNoticeIsAnOperationOfThreadableDevicesOnly)
{
    EXPECT_FALSE(HearsWrapNotice<GfxDevice>::value);
    EXPECT_FALSE(HearsWrapNotice<GfxDeviceClient>::value);
    EXPECT_TRUE(HearsWrapNotice<GfxThreadableDevice>::value);
    EXPECT_TRUE(HearsWrapNotice<GfxDeviceMetal>::value);
}

// The client is graphics-device memory, 32-byte aligned; its stream objects are graphics-thread
// memory.
TEST(GfxDeviceClientCreation, TheClientAndItsStreamsLiveUnderTheirLabels)
{
    BaseAllocator* device = GetMemoryManager().IsActive() ? GetMemoryManager().GetAllocator(kMemGfxDevice) : nullptr;
    BaseAllocator* thread = GetMemoryManager().IsActive() ? GetMemoryManager().GetAllocator(kMemGfxThread) : nullptr;
    if (device == nullptr || thread == nullptr)
        GTEST_SKIP() << "the default allocators are not active";
    for (const uint32_t flags : { uint32_t(kGfxCreateThreaded), uint32_t(0) })
    {
        SCOPED_TRACE(flags);
        CountingClient client(flags);
        EXPECT_TRUE(device->Contains(&client.Client()));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(&client.Client()) % 32);
        EXPECT_TRUE(thread->Contains(&client->GetLiveStream()));
        ASSERT_TRUE(client->BeginRecording());
        EXPECT_TRUE(thread->Contains(&client->GetCurrentStream()));
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(client->EndRecording(&list, nullptr));
        list->Release(kMemGfxDevice);
    }
    // The render thread's list streams are graphics-thread memory on 64-byte lines; its upload
    // scratch is a labelled dynamic array.
    GfxDeviceWorker worker(2, nullptr);
    for (int depth = 0; depth < 2; ++depth)
    {
        SCOPED_TRACE(depth);
        EXPECT_TRUE(thread->Contains(worker.GetListStream(depth)));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(worker.GetListStream(depth)) % 64);
    }
    EXPECT_EQ(kMemDynamicArray, worker.GetUploadScratchLabel());
}

// The frame ends in the render step unless the player settings move it out.
TEST(GfxDeviceClientFrames, TheFrameEndsInRenderUnlessThePlayerSettingsMoveIt)
{
    CountingClient client(kGfxCreateThreaded);
    Object* previous = GetGameManager(kPlayerSettingsSlot);
    SetGameManager(kPlayerSettingsSlot, nullptr);
    EXPECT_TRUE(client->DoesFrameEndInRender()); // no player settings loaded
    PlayerSettings* settings = MakeSettingsObject<PlayerSettings>();
    settings->ResetToDefaults();
    SetGameManager(kPlayerSettingsSlot, settings);
    struct Case
    {
        bool moved;
        bool inRender;
    };
    for (const Case& c : { Case{ false, true }, Case{ true, false } })
    {
        SCOPED_TRACE(c.moved);
        settings->frameEndOutsideRender = c.moved;
        EXPECT_EQ(c.inRender, client->DoesFrameEndInRender());
    }
    PlayerSettings* fresh = MakeSettingsObject<PlayerSettings>();
    EXPECT_FALSE(fresh->frameEndOutsideRender) << "off by default";
    Object::DestroyAndFree(fresh);
    SetGameManager(kPlayerSettingsSlot, previous);
    Object::DestroyAndFree(settings);
}

// ---- Waits while a display list is recorded

// What the main thread waits for goes to the worker at once even while a list is recorded, so
// the wait ends; the recorded commands still reach the device when the list is played.
TEST(GfxDeviceClientRecording, WaitedOperationsReturnWhileAListIsRecorded)
{
    struct Case
    {
        const char* name;
        void (*run)(GfxDeviceClient& c);
        const char* deviceCall; // the device's own count of the operation afterwards, or null
        int deviceCalls;
        bool failsThreaded = false; // the recording is marked failed, with and without a render thread
        bool failsUnthreaded = false;
    };
    static uint8_t pixels[16];
    const Case cases[] = {
        { "Finish", [](GfxDeviceClient& c) { c.Finish(); }, "Finish", 2 }, // and the test's own
        { "CaptureScreenshot", [](GfxDeviceClient& c) { EXPECT_TRUE(c.CaptureScreenshot(0, 0, 2, 2, pixels)); }, "CaptureScreenshot", 1 },
        { "ReadPixelsToImage",
          [](GfxDeviceClient& c) {
              ImageReference image(2, 2, 8, kTexFormatRGBA32, pixels);
              EXPECT_TRUE(c.ReadPixelsToImage(image, 0, 0, 2, 2, 0, 0));
          },
          "ReadPixelsToImage", 1 },
        { "SetActiveContext", [](GfxDeviceClient& c) { c.SetActiveContext(nullptr); }, nullptr, 0, true, true },
        { "GetComputeBufferData", [](GfxDeviceClient& c) { c.GetComputeBufferData(1, pixels, 0); }, nullptr, 0 },
        { "CreateSparseTexture",
          [](GfxDeviceClient& c) {
              int tileX = 0, tileY = 0;
              c.CreateSparseTexture(9, 16, 16, kTexFormatRGBA32, 1, &tileX, &tileY);
              EXPECT_EQ(1, tileX);
              EXPECT_EQ(1, tileY);
          },
          nullptr, 0, true, true },
        { "BindComputeProgramResources",
          [](GfxDeviceClient& c) { c.BindComputeProgramResources(reinterpret_cast<ComputeProgramHandle>(pixels), nullptr, nullptr, nullptr, false); },
          nullptr, 0, true, true },
        // Without a render thread there are no fences: nothing is written.
        { "CpuFence", [](GfxDeviceClient& c) { c.WaitForCpuFence(c.AddCpuFence()); }, nullptr, 0, true, false },
        { "TakeAndGiveUpOwnership",
          [](GfxDeviceClient& c) {
              c.TakeDeviceOwnership();
              c.GiveUpDeviceOwnership();
          },
          nullptr, 0 },
        { "PresentThenBeginFrame",
          [](GfxDeviceClient& c) {
              c.PresentFrame();
              c.BeginFrame();
              c.EndFrame();
          },
          "PresentFrame", 1 },
    };
    for (const uint32_t flags : { uint32_t(kGfxCreateThreaded), uint32_t(0) })
        for (const Case& k : cases)
        {
            SCOPED_TRACE(testing::Message() << k.name << " flags " << flags);
            CountingClient client(flags);
            ASSERT_TRUE(client->BeginRecording());
            client->SetWireframe(true);
            k.run(client.Client());
            GfxDisplayList* list = nullptr;
            const bool kept = client->EndRecording(&list, nullptr);
            if (kept)
                list->Release(kMemGfxDevice);
            // What takes effect at once, ahead of the list's commands, leaves no list to play.
            EXPECT_EQ(!(flags != 0 ? k.failsThreaded : k.failsUnthreaded), kept);
            client->Finish();
            EXPECT_EQ(1, client.Device().Calls("SetWireframe"));
            if (k.deviceCall != nullptr)
            {
                EXPECT_EQ(k.deviceCalls, client.Device().Calls(k.deviceCall));
            }
        }
}

// ---- Payload layouts, read back from a recorded list's bytes

namespace gfxdeviceclienttests_detail
{
// The 32-bit words a client without a render thread records for run, from the first word that
// is the given command id on; the list's bytes are the stream the worker reads.
std::vector<uint32_t> RecordedWordsFrom(uint32_t command, void (*run)(GfxDeviceClient& c))
{
    CountingClient client(0);
    EXPECT_TRUE(client->BeginRecording());
    run(client.Client());
    GfxDisplayList* list = nullptr;
    EXPECT_TRUE(client->EndRecording(&list, nullptr));
    std::vector<uint32_t> words;
    if (list == nullptr)
        return words;
    const std::vector<uint8_t>& bytes = static_cast<ThreadedDisplayList*>(list)->m_Patches.m_Data;
    words.resize(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    list->Release(kMemGfxDevice);
    client->Finish();
    const auto first = std::find(words.begin(), words.end(), command);
    return std::vector<uint32_t>(first, words.end());
}

// The same from the live stream of a client with a render thread, for the commands that no
// recording keeps (an upload or a copy fails the list): the bytes the call wrote.
std::vector<uint32_t> LiveWordsFrom(uint32_t command, void (*run)(GfxDeviceClient& c))
{
    CountingClient client(kGfxCreateThreaded);
    client->Finish();
    const ThreadedStreamBuffer& live = client->GetLiveStream();
    const uint32_t before = live.GetWriteOffset();
    run(client.Client());
    const uint32_t after = live.GetWriteOffset();
    std::vector<uint32_t> words(after > before ? (after - before) / 4 : 0);
    std::memcpy(words.data(), static_cast<const uint8_t*>(live.GetBuffer()) + before, words.size() * 4);
    client->Finish();
    const auto first = std::find(words.begin(), words.end(), command);
    return std::vector<uint32_t>(first, words.end());
}

// Three positions in one 12-byte stream, viewed in place, and four indices: a batched mesh whose
// description and copies have known words.
const float kBatchedPositions[9] = { 0, 0, 0, 1, 0, 0, 0, 1, 0 };
const uint16_t kBatchedIndices[4] = { 1, 2, 2, 1 };
const VertexData& BatchedMesh()
{
    static VertexData mesh;
    static const bool viewed = [] {
        ChannelInfo channels[kShaderChannelCount] = {};
        channels[0] = ChannelInfo{ 0, 0, kChannelFormatFloat, 3 };
        VertexStreamInfo streams[kMaxVertexStreams] = {};
        streams[0] = VertexStreamInfo{ 1, 0, 12, {} };
        mesh.InitView(const_cast<float*>(kBatchedPositions), sizeof(kBatchedPositions), 3, channels, streams);
        return true;
    }();
    (void)viewed;
    return mesh;
}

uint32_t LowWord(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
uint32_t HighWord(const void* p) { return static_cast<uint32_t>(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) >> 32); }

// The batched mesh's command from its id: the 192-byte record (matrix, description, vertex
// range, indices and the two flag words), then the copies of vertices 1-2 and of the indices.
std::vector<uint32_t> BatchedMeshWords()
{
    std::vector<uint32_t> w = { kGfxCmd_AddMeshToDynamicBatch };
    for (int i = 0; i < 16; ++i)
        w.push_back(FloatBits(i == 0 || i == 5 || i == 10 || i == 15 ? 1.0f : (i == 12 ? 5.0f : 0.0f)));
    w.push_back(0x03000000u); // channel 0: stream 0, offset 0, float, 3 components
    w.insert(w.end(), 7, 0u);
    w.insert(w.end(), { 1u, 0u, 12u }); // stream 0: channel mask, offset, stride
    w.insert(w.end(), 9, 0u);
    w.insert(w.end(), { 12u, 0u, LowWord(kBatchedPositions), HighWord(kBatchedPositions), 1u, 2u, LowWord(kBatchedIndices),
                        HighWord(kBatchedIndices), 4u, 5u, 0xAABBCCDDu, 0u });
    w.push_back(24u);
    for (int i = 3; i < 9; ++i)
        w.push_back(FloatBits(kBatchedPositions[i]));
    w.insert(w.end(), { 1234u, 8u, 0x00020001u, 0x00010002u, 1234u });
    return w;
}
} // namespace gfxdeviceclienttests_detail

// Texture sampling is nine words (the three wrap modes a byte each in one of them, the compare
// mode after the mip flag); the compute resources are four groups whose 8-byte counter
// bindings are not rounded to 8; a batched mesh is a 192-byte record (its vertex data described
// in 96 bytes) followed by its copies. Each payload ends where the list's end follows.
TEST(GfxDeviceClientRecording, PayloadsHaveTheCommandTablesLayouts)
{
    struct Case
    {
        const char* name;
        uint32_t command;
        void (*run)(GfxDeviceClient& c);
        std::vector<uint32_t> words; // from the id to the list's end
        std::vector<uint32_t> (*read)(uint32_t command, void (*run)(GfxDeviceClient& c)) = &RecordedWordsFrom;
    };
    const uint64_t counter = (uint64_t{ 12 } << 32) | 1, writeCounter = (uint64_t{ 8 } << 32) | 3;
    const Case cases[] = {
        { "SetTextureSampling", kGfxCmd_SetTextureSampling,
          [](GfxDeviceClient& c) {
              c.SetTextureSampling(7, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, kTexWrapRepeat, kTexWrapClamp, 3, 0.5f, true, kTexColorSpaceSRGB,
                                   2);
          },
          { kGfxCmd_SetTextureSampling, 7, kTexDim2D, kTexFilterBilinear, 0x010001, 3, FloatBits(0.5f), 1, 2, kTexColorSpaceSRGB,
            kGfxCmd_DisplayListEnd } },
        { "ApplyComputeResources", kGfxCmd_ApplyComputeResources,
          [](GfxDeviceClient& c) {
              const TextureID texture = 4;
              const TextureDimension dim = kTexDim2D;
              const int unit = 3;
              const uint32_t sampler = 9;
              const ComputeBufferID buffer = 5, written = 8;
              const int binding = 6, writeBinding = 2;
              const int64_t counters = int64_t((uint64_t{ 12 } << 32) | 1), writeCounters = int64_t((uint64_t{ 8 } << 32) | 3);
              const TextureID noTexture = 0;
              c.ApplyComputeResources(1, &texture, &dim, &unit, &sampler, 1, &buffer, &binding, &counters, 1, &noTexture, &written, &writeBinding,
                                      &writeCounters);
          },
          { kGfxCmd_ApplyComputeResources, 1, 4, kTexDim2D, 3, 1, 9, 1, 5, 6, uint32_t(counter), uint32_t(counter >> 32), 1, 0, 8, 2, 0,
            uint32_t(writeCounter), uint32_t(writeCounter >> 32), kGfxCmd_DisplayListEnd } },
        // The copies' records keep the table's sizes past their arguments; a cube upload is its
        // eight integer arguments, then its streamed data.
        { "CopyTextureElement", kGfxCmd_CopyTextureElement, [](GfxDeviceClient& c) { c.CopyTextureElement(3, 1, 2, 4, 5, 6); },
          { kGfxCmd_CopyTextureElement, 3, 1, 2, 4, 5, 6, 0, 0 }, &LiveWordsFrom },
        { "CopyTextureRegion", kGfxCmd_CopyTextureRegion, [](GfxDeviceClient& c) { c.CopyTextureRegion(3, 1, 2, 8, 9, 16, 32, 4, 5, 6, 10, 11); },
          { kGfxCmd_CopyTextureRegion, 3, 1, 2, 8, 9, 16, 32, 4, 5, 6, 10, 11, 0, 0 }, &LiveWordsFrom },
        { "UploadTextureCube", kGfxCmd_UploadTextureCube,
          [](GfxDeviceClient& c) {
              static const uint8_t faces[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
              c.UploadTextureCube(7, faces, 4, sizeof(faces), 1, 4, 1, 0, kTexColorSpaceLinear);
          },
          { kGfxCmd_UploadTextureCube, 7, 4, 8, 1, 4, 1, 0, kTexColorSpaceLinear, 8, 0x04030201, 0x08070605, 1234 }, &LiveWordsFrom },
        // A barrier (the id alone) before the add puts its id 4 bytes short of a multiple of 8,
        // so the record follows it without a gap.
        { "AddMeshToDynamicBatch", kGfxCmd_AddMeshToDynamicBatch,
          [](GfxDeviceClient& c) {
              c.OpenDynamicBatch(0x1, 0x1, 12, nullptr, 8, 8, kPrimitiveTriangles);
              c.BlendBarrier();
              Matrix4x4f moved;
              moved.SetIdentity();
              moved.Get(0, 3) = 5.0f;
              c.AddMeshToDynamicBatch(moved, BatchedMesh(), 1, 2, kBatchedIndices, 4, 5, 0xAABBCCDDu);
          },
          [] {
              std::vector<uint32_t> w = BatchedMeshWords();
              w.push_back(kGfxCmd_DisplayListEnd);
              return w;
          }() },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read(c.command, c.run), c.words);
    }
}

namespace gfxdeviceclienttests_detail
{
// The counting device, keeping the reference of every stencil state set and the colour space
// it is told.
class StencilWatchingDevice : public gfxtest::CountingGfxDevice
{
public:
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override
    {
        references.push_back(stencilRef);
        gfxtest::CountingGfxDevice::SetStencilState(state, stencilRef);
    }
    void SetColorSpaceLinear(bool linear) override { colorSpaces.push_back(linear ? 1 : 0); }
    std::vector<int> references;
    std::vector<int> colorSpaces;
};
GfxDevice* MakeStencilWatchingDevice()
{
    LastCountingDevice() = new StencilWatchingDevice();
    return LastCountingDevice();
}
} // namespace gfxdeviceclienttests_detail

// The operations the command table has no id for reach the device through the table's own
// commands: a stencil reference as the stencil state in force set again with it (the default
// state before any), the colour space directly while the render thread is parked, once a
// change.
TEST(GfxDeviceClientRecords, StencilReferencesAndTheColourSpaceReachTheDeviceWithoutCommandsOfTheirOwn)
{
    struct Case
    {
        uint32_t flags;
        std::vector<int> references; // of the device's SetStencilState calls
        int referenceCalls;          // the device's SetStencilReference calls
    };
    const Case cases[] = { { kGfxCreateThreaded, { 3, 9, 4 }, 0 }, { 0, { 3 }, 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        CountingClient client(c.flags, &MakeStencilWatchingDevice);
        auto& device = static_cast<StencilWatchingDevice&>(client.Device());
        StencilStateDesc desc;
        desc.stencilEnable = 1;
        const DeviceStencilState* state = client->CreateStencilState(desc);
        client->SetStencilState(state, 3);
        client->SetStencilReference(9);
        client->InvalidateState();
        client->SetStencilReference(4);
        for (bool linear : { true, true, false })
            client->SetColorSpaceLinear(linear);
        EXPECT_EQ(device.colorSpaces, (std::vector<int>{ 1, 0 })); // at once, before any finish
        client->Finish();
        EXPECT_EQ(device.references, c.references);
        EXPECT_EQ(device.Calls("SetStencilReference"), c.referenceCalls);
    }
}
