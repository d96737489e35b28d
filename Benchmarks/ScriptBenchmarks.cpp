// The script host's hot paths beside their plain C++ peers:
// - Update dispatch: the update manager calling Update of 10,000 script behaviours (the method
//   found by name once, called through the method table and the runtime's invoke), against
//   10,000 heap objects whose Update is a C++ virtual call; both bodies count one call.
// - One coroutine step: the end-of-frame delayed-call pass resuming one script coroutine
//   (MoveNext, Current, the yield rule and rescheduling), against resuming a bare C++20 coroutine.
// - Internal calls: resolving a name with its parameter list (falls back to the bare name), and
//   calling through the function cached after the first resolution, against a direct call.
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Mono/Testing/ScriptHostPlaceholders.h"

#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/DelayedCallManager.h"
#include "Runtime/PlayerLoop/TimeManager.h"

#include <benchmark/benchmark.h>

#include <coroutine>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace scriptbenchmarks_detail
{
const int kBehaviourCount = 10000;
int64_t s_Calls = 0;

struct Counter : ScriptingEngineObject
{
    void Update() { ++s_Calls; }
};

ScriptRef<ScriptObject> s_EndOfFrame;

ScriptCoroutine Stepper()
{
    for (;;)
    {
        ++s_Calls;
        co_yield s_EndOfFrame;
    }
}

struct Host
{
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    MonoManager* manager = nullptr;
    ScriptClass* counter = nullptr;
    std::vector<MonoBehaviour*> behaviours;
};
Host s_Host;

void SetUp()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    AddClassRegistrationFunction(&RegisterMonoTypes);
    InitializeObjectModel();
    RegisterScriptHostTestPlaceholders();
    ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
    ScriptClass* monoBehaviour = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "MonoBehaviour");
    s_Host.counter = ScriptRegisterClass(image, "", "Counter", monoBehaviour, 0);
    ScriptBindNativeClass<Counter>(s_Host.counter);
    ScriptAddVoidMethod<Counter, &Counter::Update>(s_Host.counter, "Update");
    StartScriptRuntime("Managed", "Managed", 0, nullptr);
    s_Host.time = new TimeManager(kMemDefault);
    s_Host.time->ResetToDefaults();
    SetGameManager(kTimeManagerSlot, s_Host.time);
    s_Host.calls = Object::Produce<DelayedCallManager>();
    SetGameManager(kDelayedCallManagerSlot, s_Host.calls);
    s_Host.manager = Object::Produce<MonoManager>();
    s_Host.manager->GetAssemblyNames().push_back(core::string("OrvexEngine.dll"));
    s_Host.manager->GetAssemblyNames().push_back(core::string("Assembly-CSharp.dll"));
    s_Host.manager->AwakeAfterLoad(0);
    s_EndOfFrame = NewWaitForEndOfFrame();
    for (int i = 0; i < kBehaviourCount; ++i)
    {
        GameObject* go = CreateGameObject("Counter", "Transform", nullptr);
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(AddComponent(*go, MonoBehaviour::GetTypeStatic()));
        behaviour->SetScriptClass(s_Host.counter);
        s_Host.behaviours.push_back(behaviour);
    }
    // Start runs before the first Update: let it happen outside the measurement.
    GetBehaviourManager()->Update();
}

void BM_UpdateDispatch_ours(benchmark::State& state)
{
    BaseBehaviourManager* manager = GetBehaviourManager();
    for (auto _ : state)
        manager->Update();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
    benchmark::DoNotOptimize(s_Calls);
}
BENCHMARK(BM_UpdateDispatch_ours);

struct PeerBase
{
    virtual ~PeerBase() = default;
    virtual void Update() = 0;
};
struct PeerCounter : PeerBase
{
    void Update() override { ++s_Calls; }
};

void BM_UpdateDispatch_peer(benchmark::State& state)
{
    std::vector<std::unique_ptr<PeerBase>> objects;
    for (int i = 0; i < kBehaviourCount; ++i)
        objects.push_back(std::make_unique<PeerCounter>());
    for (auto _ : state)
        for (auto& object : objects)
            object->Update();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
    benchmark::DoNotOptimize(s_Calls);
}
BENCHMARK(BM_UpdateDispatch_peer);

void BM_CoroutineStep_ours(benchmark::State& state)
{
    MonoBehaviour* behaviour = s_Host.behaviours.front();
    ScriptRef<ScriptObject> handle = behaviour->StartCoroutineFromEnumerator(ScriptRef<ScriptObject>(Stepper().ToEnumerator().Get()).Get());
    for (auto _ : state)
        s_Host.calls->Update(kDelayedCallEndOfFrame);
    behaviour->StopAllCoroutines();
    benchmark::DoNotOptimize(s_Calls);
}
BENCHMARK(BM_CoroutineStep_ours);

struct BareTask
{
    struct promise_type
    {
        BareTask get_return_object() { return BareTask{ std::coroutine_handle<promise_type>::from_promise(*this) }; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(int) noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept {}
    };
    std::coroutine_handle<promise_type> handle;
};

BareTask BareStepper()
{
    for (;;)
    {
        ++s_Calls;
        co_yield 0;
    }
}

void BM_CoroutineStep_peer(benchmark::State& state)
{
    BareTask task = BareStepper();
    for (auto _ : state)
        task.handle.resume();
    task.handle.destroy();
    benchmark::DoNotOptimize(s_Calls);
}
BENCHMARK(BM_CoroutineStep_peer);

__attribute__((noinline)) int32_t GetChildCount(int32_t value)
{
    benchmark::DoNotOptimize(value);
    return value + 1;
}
typedef int32_t (*GetChildCountFunction)(int32_t);

void RegisterBenchmarkCall()
{
    RegisterInternalCall("OrvexEngine.Transform::GetChildCount", reinterpret_cast<const void*>(&GetChildCount));
}

void BM_InternalCallResolve_ours(benchmark::State& state)
{
    RegisterBenchmarkCall();
    for (auto _ : state)
        benchmark::DoNotOptimize(ResolveInternalCall("OrvexEngine.Transform::GetChildCount(System.Int32)"));
}
BENCHMARK(BM_InternalCallResolve_ours);

void BM_InternalCallCached_ours(benchmark::State& state)
{
    RegisterBenchmarkCall();
    // Script-side wrappers resolve once and keep the function.
    static GetChildCountFunction cached =
        reinterpret_cast<GetChildCountFunction>(ResolveInternalCall("OrvexEngine.Transform::GetChildCount(System.Int32)"));
    GetChildCountFunction volatile function = cached;
    int32_t value = 0;
    for (auto _ : state)
        value = function(value);
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_InternalCallCached_ours);

void BM_InternalCallCached_peer(benchmark::State& state)
{
    int32_t value = 0;
    for (auto _ : state)
        value = GetChildCount(value);
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_InternalCallCached_peer);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    const double ours = reporter.Time("BM_UpdateDispatch_ours");
    const double peer = reporter.Time("BM_UpdateDispatch_peer");
    if (ours > 0 && peer > 0)
        std::printf("%-26s %8.2f  (%.2f ns a behaviour; peer %.2f ns; target within 3x)\n", "UpdateDispatch", ours / peer,
                    ours / kBehaviourCount, peer / kBehaviourCount);
    const double step = reporter.Time("BM_CoroutineStep_ours");
    const double bare = reporter.Time("BM_CoroutineStep_peer");
    if (step > 0 && bare > 0)
        std::printf("%-26s %8.2f  (%.1f ns a step; bare resume %.1f ns)\n", "CoroutineStep", step / bare, step, bare);
    const double resolve = reporter.Time("BM_InternalCallResolve_ours");
    const double cached = reporter.Time("BM_InternalCallCached_ours");
    const double direct = reporter.Time("BM_InternalCallCached_peer");
    if (resolve > 0 && cached > 0 && direct > 0)
        std::printf("%-26s %8.2f  (resolution by name once %.1f ns; cached call %.2f ns; direct %.2f ns)\n", "InternalCallCached",
                    cached / direct, resolve, cached, direct);
}
} // namespace scriptbenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &scriptbenchmarks_detail::SetUp;
    return RunBenchmarkProgram(argc, argv, scriptbenchmarks_detail::PrintRatios, options);
}
