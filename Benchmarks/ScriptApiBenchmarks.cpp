// The script API's two hottest paths: an internal call through its bound slot after the first
// use, against a call through a plain function pointer; and the engine-object null test over
// handles, against a null test of raw pointers.
#include "Benchmarks/Common/RatioReporter.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/ScriptApi.h"

#include <cstdio>
#include <vector>

namespace scriptapibenchmarks_detail
{
namespace api = OrvexEngine;

// A behaviour's cached references, tested every frame: a working set that stays in the first-level cache.
constexpr int kHandles = 64;

__attribute__((noinline)) int32_t NativeStep(int32_t value)
{
    benchmark::DoNotOptimize(value);
    return value + 1;
}

// The peer: a function pointer the compiler cannot see through.
int32_t (*volatile s_Plain)(int32_t) = &NativeStep;

std::vector<ScriptRef<api::GameObject>> s_Handles;
std::vector<void*> s_Natives;

void SetUp()
{
    RegisterScriptApiClasses();
    RegisterInternalCall("OrvexEngine.Benchmark::NativeStep", reinterpret_cast<const void*>(&NativeStep));
    // Handles as the native side binds them: a quarter of them dead.
    static int32_t s_Storage[kHandles];
    for (int i = 0; i < kHandles; ++i)
    {
        ScriptRef<ScriptObject> object = ScriptObjectNew(api::ScriptClassOf<api::GameObject>());
        auto* handle = static_cast<api::GameObject*>(object.Get());
        void* native = (i % 4 == 3) ? nullptr : static_cast<void*>(&s_Storage[i]);
        handle->m_CachedPtr = static_cast<::Object*>(native);
        s_Handles.emplace_back(handle);
        s_Natives.push_back(native);
    }
}

void BM_BoundCall_ours(benchmark::State& state)
{
    int32_t value = ORVEX_ICALL("OrvexEngine.Benchmark::NativeStep(System.Int32)", int32_t(int32_t))(0); // binds
    for (auto _ : state)
        value = ORVEX_ICALL("OrvexEngine.Benchmark::NativeStep(System.Int32)", int32_t(int32_t))(value);
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_BoundCall_ours);

void BM_BoundCall_peer(benchmark::State& state)
{
    int32_t value = 0;
    for (auto _ : state)
        value = s_Plain(value);
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_BoundCall_peer);

void BM_NullTest_ours(benchmark::State& state)
{
    for (auto _ : state)
    {
        int32_t alive = 0;
        for (const ScriptRef<api::GameObject>& handle : s_Handles)
            alive += api::Object::op_Implicit(handle.Get()) ? 1 : 0;
        benchmark::DoNotOptimize(alive);
    }
    state.SetItemsProcessed(state.iterations() * kHandles);
}
BENCHMARK(BM_NullTest_ours);

void BM_NullTest_peer(benchmark::State& state)
{
    for (auto _ : state)
    {
        int32_t alive = 0;
        for (void* pointer : s_Natives)
            alive += pointer != nullptr ? 1 : 0;
        benchmark::DoNotOptimize(alive);
    }
    state.SetItemsProcessed(state.iterations() * kHandles);
}
BENCHMARK(BM_NullTest_peer);

// One reference tested again and again, as an update tests its cached reference: the handle
// (and the pointer) is read afresh each time.
void BM_NullTestOne_ours(benchmark::State& state)
{
    api::GameObject* handle = s_Handles[0].Get();
    int32_t alive = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(handle);
        alive += api::Object::op_Implicit(handle) ? 1 : 0;
    }
    benchmark::DoNotOptimize(alive);
}
BENCHMARK(BM_NullTestOne_ours);

void BM_NullTestOne_peer(benchmark::State& state)
{
    void* pointer = s_Natives[0];
    int32_t alive = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(pointer);
        alive += pointer != nullptr ? 1 : 0;
    }
    benchmark::DoNotOptimize(alive);
}
BENCHMARK(BM_NullTestOne_peer);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    const double call = reporter.Time("BM_BoundCall_ours");
    const double plain = reporter.Time("BM_BoundCall_peer");
    if (call > 0 && plain > 0)
        std::printf("%-16s %8.2f  (bound call %.2f ns; plain function pointer %.2f ns; target within 1.3x)\n", "BoundCall", call / plain, call,
                    plain);
    const double test = reporter.Time("BM_NullTest_ours");
    const double raw = reporter.Time("BM_NullTest_peer");
    if (test > 0 && raw > 0)
        std::printf("%-16s %8.2f  (%.2f ns a handle; raw pointer %.2f ns; target within 1.2x)\n", "NullTest", test / raw, test / kHandles,
                    raw / kHandles);
    const double one = reporter.Time("BM_NullTestOne_ours");
    const double oneRaw = reporter.Time("BM_NullTestOne_peer");
    if (one > 0 && oneRaw > 0)
        std::printf("%-16s %8.2f  (one reference: %.2f ns; raw pointer %.2f ns)\n", "NullTestOne", one / oneRaw, one, oneRaw);
}
} // namespace scriptapibenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &scriptapibenchmarks_detail::SetUp;
    return RunBenchmarkProgram(argc, argv, scriptapibenchmarks_detail::PrintRatios, options);
}
