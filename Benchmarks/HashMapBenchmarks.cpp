// DenseHashMap against std::unordered_map and absl::flat_hash_map on 32-bit keys (the
// instance-ID map's shape): insert into a fresh map, lookups that hit, lookups that miss,
// and erase. Prints DenseHashMap's time over each peer's per operation and size. Every map
// allocates through the memory manager (global new and delete are routed through it).
#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"

#include <absl/container/flat_hash_map.h>
#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace hashmapbench
{
typedef DenseHashMap<int32_t, void*, IntegerHashFunction> Dense;
typedef std::unordered_map<int32_t, void*> StdMap;
typedef absl::flat_hash_map<int32_t, void*> AbslMap;

// Keys shaped like run-time instance IDs (negative even numbers), shuffled.
std::vector<int32_t> MakeKeys(size_t n, int32_t start)
{
    std::vector<int32_t> keys(n);
    for (size_t i = 0; i < n; ++i)
        keys[i] = start - 2 * static_cast<int32_t>(i);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys;
}

template<class Map>
Map MakeMap()
{
    Map map;
    if constexpr (std::is_same_v<Map, Dense>)
    {
        map.set_empty_key(-1);
        map.set_deleted_key(-3);
    }
    return map;
}

template<class Map>
void Fill(Map& map, const std::vector<int32_t>& keys)
{
    for (int32_t k : keys)
        map.insert({ k, &map });
}

template<class Map>
void Insert(benchmark::State& state)
{
    const std::vector<int32_t> keys = MakeKeys(static_cast<size_t>(state.range(0)), -2);
    for (auto _ : state)
    {
        Map map = MakeMap<Map>();
        Fill(map, keys);
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template<class Map>
void LookupHit(benchmark::State& state)
{
    const std::vector<int32_t> keys = MakeKeys(static_cast<size_t>(state.range(0)), -2);
    Map map = MakeMap<Map>();
    Fill(map, keys);
    std::vector<int32_t> order = keys;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (auto _ : state)
        for (int32_t k : order)
            benchmark::DoNotOptimize(map.find(k)->second);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template<class Map>
void LookupMiss(benchmark::State& state)
{
    const std::vector<int32_t> keys = MakeKeys(static_cast<size_t>(state.range(0)), -2);
    const std::vector<int32_t> absent = MakeKeys(static_cast<size_t>(state.range(0)), 2); // positive: never inserted
    Map map = MakeMap<Map>();
    Fill(map, keys);
    for (auto _ : state)
        for (int32_t k : absent)
            benchmark::DoNotOptimize(map.find(k) == map.end());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template<class Map>
void Erase(benchmark::State& state)
{
    const std::vector<int32_t> keys = MakeKeys(static_cast<size_t>(state.range(0)), -2);
    for (auto _ : state)
    {
        state.PauseTiming();
        Map map = MakeMap<Map>();
        Fill(map, keys);
        state.ResumeTiming();
        for (int32_t k : keys)
            benchmark::DoNotOptimize(map.erase(k));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define HASHMAP_BENCH(op)                                                                  \
    BENCHMARK_TEMPLATE(op, Dense)->Name(#op "/Dense")->Arg(1000)->Arg(100000);             \
    BENCHMARK_TEMPLATE(op, AbslMap)->Name(#op "/absl")->Arg(1000)->Arg(100000);            \
    BENCHMARK_TEMPLATE(op, StdMap)->Name(#op "/std")->Arg(1000)->Arg(100000);

HASHMAP_BENCH(Insert)
HASHMAP_BENCH(LookupHit)
HASHMAP_BENCH(LookupMiss)
HASHMAP_BENCH(Erase)

// Keeps every run's time per item so that the ratios can be printed at the end.
void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nDenseHashMap time / peer time, fastest repetitions (below 1 is faster):\n");
    std::printf("%-24s %10s %10s\n", "operation/size", "vs absl", "vs std");
    for (const char* op : { "Insert", "LookupHit", "LookupMiss", "Erase" })
    {
        for (const char* size : { "1000", "100000" })
        {
            const std::string suffix = std::string("/") + size;
            const double dense = reporter.Time(std::string(op) + "/Dense" + suffix);
            const double absl = reporter.Time(std::string(op) + "/absl" + suffix);
            const double stdm = reporter.Time(std::string(op) + "/std" + suffix);
            if (dense <= 0 || absl <= 0 || stdm <= 0)
                continue;
            std::printf("%-24s %10.2f %10.2f\n", (std::string(op) + suffix).c_str(), dense / absl, dense / stdm);
        }
    }
}
} // namespace hashmapbench

int main(int argc, char** argv)
{
    // Five repetitions unless asked otherwise; the ratios use the fastest of each.
    BenchmarkProgramOptions options;
    options.defaultRepetitions = 5;
    return RunBenchmarkProgram(argc, argv, hashmapbench::PrintRatios, options);
}
