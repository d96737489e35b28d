// One empty player-loop frame (all 110 slots filled with empty functions, no fixed step
// due) beside its peer: a plain loop calling 110 function pointers. The frame's own cost is
// the ordering, the skip tests, the re-entrancy guard, the play-flag latch and the one
// fixed-step test.
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace playerloopbenchmarks_detail
{
int s_Counter = 0;

template<int N>
__attribute__((noinline)) void EmptySlot()
{
    benchmark::DoNotOptimize(s_Counter);
}

template<int... N>
void FillSlots(PlayerLoopFunction* functions, std::integer_sequence<int, N...>)
{
    ((functions[N] = &EmptySlot<N>), ...);
}

bool NoFixedStep(void*) { return false; }
bool Playing() { return true; }

void BM_EmptyFrame_ours(benchmark::State& state)
{
    PlayerLoopCallbacks callbacks;
    FillSlots(callbacks.entries, std::make_integer_sequence<int, kPlayerLoopSlotCount>());
    SetWorldPlayingFunction(&Playing);
    for (auto _ : state)
        RunPlayerLoopFrame(callbacks, &NoFixedStep, nullptr);
    SetWorldPlayingFunction(nullptr);
}
BENCHMARK(BM_EmptyFrame_ours);

void BM_EmptyFrame_peer(benchmark::State& state)
{
    PlayerLoopFunction functions[kPlayerLoopSlotCount];
    FillSlots(functions, std::make_integer_sequence<int, kPlayerLoopSlotCount>());
    PlayerLoopFunction* volatile table = functions; // keeps the calls indirect
    for (auto _ : state)
    {
        PlayerLoopFunction* entries = table;
        for (int i = 0; i < kPlayerLoopSlotCount; ++i)
            entries[i]();
    }
}
BENCHMARK(BM_EmptyFrame_peer);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    for (const auto& [name, record] : reporter.Records())
    {
        const size_t at = name.find("_ours");
        if (at == std::string::npos)
            continue;
        const double peer = reporter.Time(name.substr(0, at) + "_peer" + name.substr(at + 5));
        if (peer > 0)
            std::printf("%-28s %8.2f  (%.0f ns a frame)\n", name.substr(0, at).c_str(), record.realTime / peer, record.realTime);
    }
}
} // namespace playerloopbenchmarks_detail

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, playerloopbenchmarks_detail::PrintRatios);
}
