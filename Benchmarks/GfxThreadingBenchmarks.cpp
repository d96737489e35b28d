// The threaded device client against direct calls. Command-stream throughput: a run of 100,000
// state setters and 1,000 draws written by the main thread and performed by the worker on its
// render thread, commands and MB per second from client to worker (the run ends when the
// worker has acknowledged a Finish). Frame time: 5,000 draws (world matrix and draw each)
// between BeginFrame and PresentFrame, made on a device that does nothing, directly and
// through the threaded client; the threaded time is the main thread's, plus a Finish per frame
// in a second variant so that the worker's share is counted too.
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

// Counts without the name lookup of the test device, so that the device costs next to nothing.
class QuietDevice : public gfxtest::CountingGfxDevice
{
public:
    void SetWireframe(bool) override { ++work; }
    void SetWorldMatrix(const Matrix4x4f&) override { ++work; }
    void DrawBuffers(GfxBuffer*, const VertexStreamBinding*, int, const DrawRange*, int, VertexDeclaration*, uint32_t) override { ++work; }
    void BeginFrame() override {}
    void EndFrame() override {}
    void PresentFrame() override {}
    uint64_t work = 0;
};

GfxDevice* MakeQuietDevice() { return new QuietDevice(); }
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

void DrawFrame(GfxDevice& device, GfxBuffer* vertices)
{
    Matrix4x4f m;
    m.SetIdentity();
    VertexStreamBinding stream;
    stream.buffer = vertices;
    stream.stride = 16;
    DrawRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    device.BeginFrame();
    for (int i = 0; i < kFrameDraws; ++i)
    {
        m.Get(0, 3) = static_cast<float>(i);
        device.SetWorldMatrix(m);
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, 1);
    }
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
    for (auto _ : state)
        DrawFrame(device, nullptr);
}
BENCHMARK(BM_Frame_direct)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
    const double threaded = reporter.Time("BM_Frame_threaded/real_time");
    const double finished = reporter.Time("BM_Frame_threadedFinished/real_time");
    std::printf("\n");
    if (stream > 0)
        std::printf("%-30s %10.2f M commands/s  %8.1f MB/s\n", "CommandStream", reporter.Counter("BM_CommandStream/real_time", "items_per_second") / 1e6,
                    reporter.Counter("BM_CommandStream/real_time", "bytes_per_second") / 1e6);
    if (direct > 0 && threaded > 0)
        std::printf("%-30s %10.2f  (main thread: %.0f us a frame threaded, %.0f us direct; with the worker's share %.0f us)\n",
                    "Frame5000 threaded / direct", threaded / direct, threaded, direct, finished);
}
} // namespace gfxthreadingbenchmarks_detail

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, gfxthreadingbenchmarks_detail::PrintRatios);
}
