// The game's service lookups, its most called operations: the persistent singleton's lookup
// (a lock and an engine null test) and the lazy one's (a pointer test), each beside a
// function-local static of the same service, in one run.
#include "Benchmarks/Common/RatioReporter.h"
#include "Game/UIFramework/Core/Singletons.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "ScriptApi/ScriptApi.h"

#include <cstdio>

namespace gamebenchmarks_detail
{
struct BenchPersistentService : Game::PersistentSingleton<BenchPersistentService>
{
    int32_t value;
};

struct BenchLazyService : Game::LazySingleton<BenchLazyService>
{
    int32_t value = 0;
};

int32_t s_NativeStandIn = 0;
ScriptRef<ScriptObject> s_Service;

// The engine's search answers the one service object (the benchmark has no scene).
ScriptObject* FindServices(ScriptObject*)
{
    ScriptRef<ScriptArray> found = ScriptArrayNew(ScriptGetCorlibClasses().object, 1);
    found->At<ScriptObject*>(0) = s_Service.Get();
    s_Service->m_CountAndFlags.fetch_add(1);
    found->m_CountAndFlags.fetch_add(1); // the call hands its reference over
    return found.Get();
}

void SetUp()
{
    RegisterScriptApiClasses();
    ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<BenchPersistentService>(image, "", "BenchPersistentService",
                                                                                     OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    s_Service = ScriptObjectNew(klass);
    static_cast<BenchPersistentService*>(s_Service.Get())->m_CachedPtr = reinterpret_cast<::Object*>(&s_NativeStandIn);
    RegisterInternalCall("OrvexEngine.Object::FindObjectsOfType(System.Type)", reinterpret_cast<const void*>(&FindServices));
    BenchPersistentService::GetInstance(); // adopts the service: the loop measures the common path
    BenchLazyService::GetInstance();
}

template<class T>
__attribute__((noinline)) T* FunctionLocalStatic()
{
    static T instance;
    return &instance;
}

// On a 64-byte boundary: where the code compiled before it leaves the loop (and the lookup's
// own code after it) decides by a few per cent what a call costs, with the same instructions.
[[gnu::aligned(64)]] void BM_PersistentGetInstance_ours(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchPersistentService::GetInstance());
}
BENCHMARK(BM_PersistentGetInstance_ours);

void BM_LazyGetInstance_ours(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchLazyService::GetInstance());
}
BENCHMARK(BM_LazyGetInstance_ours);

void BM_GetInstance_peer(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FunctionLocalStatic<BenchLazyService>());
}
BENCHMARK(BM_GetInstance_peer);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    const double peer = reporter.Time("BM_GetInstance_peer");
    const double persistent = reporter.Time("BM_PersistentGetInstance_ours");
    const double lazy = reporter.Time("BM_LazyGetInstance_ours");
    if (peer > 0 && persistent > 0)
        std::printf("%-20s %8.2f  (%.2f ns a call; function-local static %.2f ns; target within 10x)\n", "PersistentSingleton", persistent / peer,
                    persistent, peer);
    if (peer > 0 && lazy > 0)
        std::printf("%-20s %8.2f  (%.2f ns a call; function-local static %.2f ns; target within 2x)\n", "LazySingleton", lazy / peer, lazy, peer);
}
} // namespace gamebenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &gamebenchmarks_detail::SetUp;
    return RunBenchmarkProgram(argc, argv, &gamebenchmarks_detail::PrintRatios, options);
}
