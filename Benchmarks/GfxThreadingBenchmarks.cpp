// The threaded device client against direct calls. Command-stream throughput: a run of 100,000
// state setters and 1,000 draws written by the main thread and performed by the worker on its
// render thread, commands and MB per second from client to worker (the run ends when the
// worker has acknowledged a Finish). Frame time: 5,000 draws (world matrix and draw each)
// between BeginFrame and PresentFrame, made on a device that only sums its arguments, directly
// and through the threaded client; the threaded time is the main thread's, plus a Finish per
// frame in a second variant so that the worker's share is counted too. The peer of the
// threaded frame is the same 10,000 commands encoded by the client into a stream alone (a
// display list being recorded), with no render thread reading them.
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/Core/Logging.h"

#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace gfxthreadingbenchmarks_detail
{
const int kSetters = 100000;
const int kStreamDraws = 1000;
const int kFrameDraws = 5000;

// Sums what it is given, without the name lookup of the test device, so that the device costs
// next to nothing but the calls cannot be dropped.
class QuietDevice : public gfxtest::CountingGfxDevice
{
public:
    void SetWireframe(bool on) override { work += on ? 1 : 2; }
    void SetWorldMatrix(const Matrix4x4f& m) override { work += static_cast<uint64_t>(m.Get(0, 3)); }
    void DrawBuffers(GfxBuffer*, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount, VertexDeclaration*, uint32_t channels) override
    {
        work += static_cast<uint64_t>(streamCount) + static_cast<uint64_t>(rangeCount) + channels;
        if (streamCount > 0)
            work += streams[0].stride;
        if (rangeCount > 0)
            work += ranges[0].indexCount;
    }
    void BeginFrame() override {}
    void EndFrame() override {}
    void PresentFrame() override {}
    uint64_t work = 0;
};

GfxDevice* MakeQuietDevice() { return new QuietDevice(); }

// Through a pointer the compiler cannot see through, as the engine reaches its device.
__attribute__((noinline)) GfxDevice* Opaque(GfxDevice* device)
{
    benchmark::DoNotOptimize(device);
    return device;
}
bool QuietConsole(int32_t, const char*, va_list) { return false; }

GfxDeviceClient* MakeThreadedClient()
{
    GetGfxDeviceSetupServices().createMetalDevice = &MakeQuietDevice;
    SetConsoleHook(&QuietConsole);
    GfxDeviceClient* client = static_cast<GfxDeviceClient*>(CreateGfxDevice(kRendererMetal, kGfxCreateThreaded));
    SetConsoleHook(nullptr);
    GetGfxDeviceSetupServices().createMetalDevice = nullptr;
    return client;
}

// The frame's draws: a world matrix and a draw each.
void DrawCalls(GfxDevice& device, GfxBuffer* vertices)
{
    Matrix4x4f m;
    m.SetIdentity();
    VertexStreamBinding stream;
    stream.buffer = vertices;
    stream.stride = 16;
    DrawRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    for (int i = 0; i < kFrameDraws; ++i)
    {
        m.Get(0, 3) = static_cast<float>(i);
        device.SetWorldMatrix(m);
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, 1);
    }
}

void DrawFrame(GfxDevice& device, GfxBuffer* vertices)
{
    device.BeginFrame();
    DrawCalls(device, vertices);
    device.EndFrame();
    device.PresentFrame();
}

void BM_CommandStream(benchmark::State& state)
{
    GfxDeviceClient* client = MakeThreadedClient();
    VertexStreamBinding stream;
    DrawRange range;
    for (auto _ : state)
    {
        for (int i = 0; i < kSetters; ++i)
        {
            client->SetWireframe((i & 1) != 0);
            if (i % (kSetters / kStreamDraws) == 0)
                client->DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, 1);
        }
        client->Finish();
    }
    // Bytes of one pass: a setter takes 8, a draw about 84 (id, header, one stream, one range,
    // with the rounding to 8 of the two 8-aligned records).
    const uint64_t bytes = static_cast<uint64_t>(kSetters) * 8u + static_cast<uint64_t>(kStreamDraws) * 84u;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (kSetters + kStreamDraws));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    delete client;
    SetGfxThreadingMode(0);
}
BENCHMARK(BM_CommandStream)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Frame_direct(benchmark::State& state)
{
    QuietDevice device;
    GfxDevice* reached = Opaque(&device);
    for (auto _ : state)
        DrawFrame(*reached, nullptr);
    benchmark::DoNotOptimize(device.work);
}
BENCHMARK(BM_Frame_direct)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The frame's commands encoded by the client alone: recorded into a display list, which is
// ended (and run by the worker, waited for) outside the timing.
void BM_Frame_encodeOnly(benchmark::State& state)
{
    GfxDeviceClient* client = MakeThreadedClient();
    for (auto _ : state)
    {
        client->BeginRecording();
        DrawCalls(*client, nullptr);
        state.PauseTiming();
        client->EndRecording(nullptr, nullptr);
        client->Finish();
        state.ResumeTiming();
    }
    delete client;
    SetGfxThreadingMode(0);
}
BENCHMARK(BM_Frame_encodeOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Frame_threaded(benchmark::State& state)
{
    GfxDeviceClient* client = MakeThreadedClient();
    for (auto _ : state)
        DrawFrame(*client, nullptr);
    client->Finish();
    delete client;
    SetGfxThreadingMode(0);
}
BENCHMARK(BM_Frame_threaded)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Frame_threadedFinished(benchmark::State& state)
{
    GfxDeviceClient* client = MakeThreadedClient();
    for (auto _ : state)
    {
        DrawFrame(*client, nullptr);
        client->Finish();
    }
    delete client;
    SetGfxThreadingMode(0);
}
BENCHMARK(BM_Frame_threadedFinished)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PrintRatios(const RatioReporter& reporter)
{
    const double stream = reporter.Time("BM_CommandStream/real_time");
    const double direct = reporter.Time("BM_Frame_direct/real_time");
    const double encode = reporter.Time("BM_Frame_encodeOnly/real_time");
    const double threaded = reporter.Time("BM_Frame_threaded/real_time");
    const double finished = reporter.Time("BM_Frame_threadedFinished/real_time");
    std::printf("\n");
    if (stream > 0)
        std::printf("%-30s %10.2f M commands/s  %8.1f MB/s\n", "CommandStream", reporter.Counter("BM_CommandStream/real_time", "items_per_second") / 1e6,
                    reporter.Counter("BM_CommandStream/real_time", "bytes_per_second") / 1e6);
    if (encode > 0 && threaded > 0)
        std::printf("%-30s %10.2f  (main thread: %.0f us a frame threaded, %.0f us to encode the same commands alone)\n",
                    "Frame5000 threaded / encode", threaded / encode, threaded, encode);
    if (direct > 0 && threaded > 0)
        std::printf("%-30s %10.2f  (direct calls: %.0f us; threaded with the worker's share %.0f us)\n", "Frame5000 threaded / direct",
                    threaded / direct, direct, finished);
}
} // namespace gfxthreadingbenchmarks_detail

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, gfxthreadingbenchmarks_detail::PrintRatios);
}
