// The player on the project's built content, in-process on the null device (Benchmarks/Common/
// NullFrameDevice.h: nothing is drawn, so the figures are the engine's, not a rasteriser's):
// - start-up to the first frame: the shell's launch through the engine's C interface (script
//   runtime, global managers, graphics device, first scene) and one frame, in ms, measured once
//   (start-up happens once per process);
// - one frame of the content's scene, the engine's whole frame: input hand-over, the player loop
//   with every filled slot, the scene's rendering, the present; beside a bare loop calling as
//   many empty functions as the frame has filled player-loop slots (target: the frame under 1 ms).
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"

#include "Benchmarks/Common/NullFrameDevice.h"
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Core/Logging.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace playerbenchmarks_detail
{
double s_StartupMs = -1.0;
int s_FilledSlots = 0;
int s_Counter = 0;
std::unique_ptr<headlessplayer::Bundle> s_Bundle;
// The frame counter logs every frame: kept off the console while the benchmark runs.
bool Silence(const LogEntry&, void*) { return false; }

__attribute__((noinline)) void EmptyStep() { benchmark::DoNotOptimize(s_Counter); }

void StartPlayer()
{
    AddLogListener(&Silence, nullptr);
    s_Bundle = std::make_unique<headlessplayer::Bundle>();
    std::string error;
    if (!s_Bundle->Build(&error))
    {
        std::fprintf(stderr, "PlayerBenchmarks: %s\n", error.c_str());
        return;
    }
    headlessplayer::LaunchDeviceHooks() = headlessplayer::DeviceHooks{ &benchframe::CreateNullDevice, &benchframe::DestroyNullDevice };
    const auto start = std::chrono::steady_clock::now();
    headlessplayer::Launch(s_Bundle->Path());
    headlessplayer::Frame();
    s_StartupMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (int32_t slot = 0; slot < kPlayerLoopSlotCount; ++slot)
        s_FilledSlots += GetPlayerLoopCallbacks()[slot] != nullptr ? 1 : 0;
}

void BM_SceneFrame_ours(benchmark::State& state)
{
    if (s_StartupMs < 0)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    for (auto _ : state)
        headlessplayer::Frame();
}
BENCHMARK(BM_SceneFrame_ours)->Unit(benchmark::kMicrosecond);

void BM_SceneFrame_peer(benchmark::State& state)
{
    void (*steps[kPlayerLoopSlotCount])();
    for (auto& step : steps)
        step = &EmptyStep;
    void (**volatile table)() = steps; // keeps the calls indirect
    const int count = s_FilledSlots;
    for (auto _ : state)
    {
        void (**entries)() = table;
        for (int i = 0; i < count; ++i)
            entries[i]();
    }
}
BENCHMARK(BM_SceneFrame_peer)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter)
{
    const double ours = reporter.Time("BM_SceneFrame_ours");
    const double peer = reporter.Time("BM_SceneFrame_peer");
    std::printf("start-up to first frame: %.1f ms\n", s_StartupMs);
    std::printf("scene frame: %.1f us (%s the 1 ms target), %d filled slots; bare loop %.3f us; ratio %.0f\n", ours,
                ours < 1000.0 ? "under" : "over", s_FilledSlots, peer, peer > 0 ? ours / peer : 0.0);
}
} // namespace playerbenchmarks_detail

int main(int argc, char** argv)
{
    using namespace playerbenchmarks_detail;
    BenchmarkProgramOptions options;
    options.beforeRun = &StartPlayer;
    options.afterRun = [] {
        if (s_StartupMs >= 0)
            EngineCleanup();
        s_Bundle.reset();
        RemoveLogListener(&Silence, nullptr);
    };
    return RunBenchmarkProgram(argc, argv, &PrintRatios, options);
}
