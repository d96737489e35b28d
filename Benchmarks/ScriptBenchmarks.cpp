// The script host's hot paths beside their plain C++ peers:
// - Update dispatch: the update manager calling Update of 10,000 script behaviours (the method
//   found by name once, called through the method table and the runtime's invoke), against
//   the fair peer (the same dense array, the method resolved once per class, the survival check
//   after the call) and 10,000 heap objects whose Update is a C++ virtual call; all count one call.
// - One coroutine step: the end-of-frame delayed-call pass resuming one script coroutine
//   (MoveNext, Current, the yield rule and rescheduling), against the fair peer (a schedule of
//   the same shape, its entry removed and put back around a bare C++20 coroutine's resumption)
//   and resuming the bare coroutine alone.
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
#include "Runtime/PlayerLoop/LabelledStlAllocator.h"
#include "Runtime/PlayerLoop/TimeManager.h"

#include <benchmark/benchmark.h>

#include <coroutine>
#include <map>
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

// The fair peer of the update dispatch: the work the behaviour's update call requires and nothing
// else. The manager's dense array of behaviours of every kind, each called through its virtual
// Update; the behaviour reads its script instance and the method its class resolved once (a slot
// of a per-class table), calls the method's plain entry on the instance and then checks that the
// behaviour survived (the instance still points at it). Each behaviour is a heap object of the
// engine behaviour's size with its instance a separate small object, allocated in turn, so that a
// behaviour costs the same two cache lines as ours; it skips the start check, the call scope, the
// frame record and the exception handling.
struct FairInstance
{
    void* klass;
    void* sync;
    void* native; // the behaviour; null once it is destroyed
};
struct FairMethod
{
    void (*plainCall)(void* target);
};
struct FairClassTable
{
    FairMethod* slots[32];
};
struct FairBehaviourBase
{
    virtual ~FairBehaviourBase() = default;
    virtual void Update() = 0;
};
int64_t s_Lost = 0;
struct FairBehaviour final : FairBehaviourBase
{
    FairClassTable* table = nullptr;
    FairInstance* instance = nullptr;
    char rest[sizeof(MonoBehaviour) - sizeof(void*) * 3];
    // Out of line, as the engine's behaviours are to their manager.
    __attribute__((noinline)) void Update() override
    {
        FairInstance* target = instance;
        if (target == nullptr)
            return;
        FairMethod* method = table->slots[0];
        if (method == nullptr)
            return;
        method->plainCall(target);
        if (target->native != this)
            ++s_Lost;
    }
};
static_assert(sizeof(FairBehaviour) == sizeof(MonoBehaviour), "the peer's behaviour takes the engine behaviour's room");

void FairCount(void*) { ++s_Calls; }

void BM_UpdateDispatch_fairPeer(benchmark::State& state)
{
    FairMethod method{ &FairCount };
    FairClassTable table{};
    table.slots[0] = &method;
    std::vector<std::unique_ptr<FairBehaviour>> owned;
    std::vector<std::unique_ptr<FairInstance>> instances;
    std::vector<FairBehaviourBase*> active;
    for (int i = 0; i < kBehaviourCount; ++i)
    {
        owned.push_back(std::make_unique<FairBehaviour>());
        instances.push_back(std::make_unique<FairInstance>());
        owned.back()->table = &table;
        owned.back()->instance = instances.back().get();
        instances.back()->native = owned.back().get();
        active.push_back(owned.back().get());
    }
    for (auto _ : state)
        for (FairBehaviourBase* behaviour : active)
            if (behaviour != nullptr)
                behaviour->Update();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
    benchmark::DoNotOptimize(s_Calls);
    benchmark::DoNotOptimize(s_Lost);
}
BENCHMARK(BM_UpdateDispatch_fairPeer);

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

// The fair peer of one coroutine step: a delayed-call schedule of the engine's shape (an ordered
// container keyed by due time, equal times in insertion order, entries of the same fields), from
// which the pass removes the due entry, resumes its coroutine and puts the wake-up back in, as the
// end-of-frame pass does for a coroutine yielding WaitForEndOfFrame. It skips the instance-ID
// look-up, the script enumerator's MoveNext and Current and the yield rule.
struct FairCall
{
    int32_t frame;
    float repeatRate;
    bool repeat;
    void* userData;
    int32_t (*call)(void* userData);
    void (*cleanup)(void* userData);
    int32_t objectInstanceID;
    int32_t mode;
    int32_t registrationTick;
};
typedef std::multimap<double, FairCall, std::less<double>, LabelledStlAllocator<std::pair<const double, FairCall>, kMemManager>>
    FairSchedule;

struct FairStepper
{
    FairSchedule* schedule;
    std::coroutine_handle<> coroutine;
    double now = 0.0;
    int32_t tick = 0; // the running pass
};

int32_t ResumeFairStepper(void* userData)
{
    FairStepper& stepper = *static_cast<FairStepper*>(userData);
    stepper.coroutine.resume();
    // The step yielded the end of the frame: the wake-up goes back into the schedule.
    FairCall again{ -1, 0.0f, false, userData, &ResumeFairStepper, nullptr, 1, kDelayedCallEndOfFrame, stepper.tick };
    stepper.schedule->emplace(stepper.now, again);
    return 0;
}

void BM_CoroutineStep_fairPeer(benchmark::State& state)
{
    FairSchedule schedule;
    BareTask task = BareStepper();
    FairStepper stepper{ &schedule, task.handle };
    schedule.emplace(0.0, FairCall{ -1, 0.0f, false, &stepper, &ResumeFairStepper, nullptr, 1, kDelayedCallEndOfFrame, 0 });
    for (auto _ : state)
    {
        // One end-of-frame pass over the due entries; the wake-up put back during the pass
        // waits for the next one.
        const int32_t tick = ++stepper.tick;
        for (auto it = schedule.begin(); it != schedule.end() && it->first <= stepper.now;)
        {
            auto next = std::next(it);
            if ((it->second.mode & kDelayedCallEndOfFrame) != 0 && it->second.registrationTick != tick)
            {
                const FairCall run = it->second;
                schedule.erase(it);
                if (run.call(run.userData) == 1 && run.cleanup != nullptr)
                    run.cleanup(run.userData);
            }
            it = next;
        }
    }
    task.handle.destroy();
    benchmark::DoNotOptimize(s_Calls);
}
BENCHMARK(BM_CoroutineStep_fairPeer);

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

// The cached and the direct call are each a loop of a few instructions around one call: at the
// compiler's default loop alignment (8 or 16 bytes) the code compiled before them decides whether
// such a loop straddles a 64-byte fetch block, which on its own moves the row by a fifth. Their
// loops start on a 32-byte boundary, so each sits in one block wherever the function lands.
#if defined(__GNUC__) && !defined(__clang__)
#define SCRIPTBENCHMARKS_ALIGNED_LOOPS __attribute__((optimize("align-loops=32")))
#else
#define SCRIPTBENCHMARKS_ALIGNED_LOOPS
#endif

SCRIPTBENCHMARKS_ALIGNED_LOOPS void BM_InternalCallCached_ours(benchmark::State& state)
{
    RegisterBenchmarkCall();
    // Script-side wrappers resolve once and keep the function.
    static GetChildCountFunction cached =
        reinterpret_cast<GetChildCountFunction>(const_cast<void*>(ResolveInternalCall("OrvexEngine.Transform::GetChildCount(System.Int32)")));
    GetChildCountFunction volatile function = cached;
    int32_t value = 0;
    for (auto _ : state)
        value = function(value);
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_InternalCallCached_ours);

SCRIPTBENCHMARKS_ALIGNED_LOOPS void BM_InternalCallCached_peer(benchmark::State& state)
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
    const double fair = reporter.Time("BM_UpdateDispatch_fairPeer");
    const double peer = reporter.Time("BM_UpdateDispatch_peer");
    if (ours > 0 && fair > 0)
    {
        std::printf("%-26s %8.2f  (%.2f ns a behaviour; fair peer %.2f ns; target within 3x)\n", "UpdateDispatch", ours / fair,
                    ours / kBehaviourCount, fair / kBehaviourCount);
        PrintTarget("update dispatch against the fair peer", ours / fair, TargetSense::kAtMost, 3.0);
    }
    if (ours > 0 && peer > 0)
        std::printf("%-26s %8.2f  (virtual call over heap objects %.2f ns)\n", "UpdateDispatchVirtual", ours / peer,
                    peer / kBehaviourCount);
    const double step = reporter.Time("BM_CoroutineStep_ours");
    const double fairStep = reporter.Time("BM_CoroutineStep_fairPeer");
    const double bare = reporter.Time("BM_CoroutineStep_peer");
    if (step > 0 && fairStep > 0)
    {
        std::printf("%-26s %8.2f  (%.1f ns a step; fair peer %.1f ns; target within 2x)\n", "CoroutineStep", step / fairStep, step,
                    fairStep);
        PrintTarget("coroutine step against the fair peer", step / fairStep, TargetSense::kAtMost, 2.0);
    }
    if (step > 0 && bare > 0)
        std::printf("%-26s %8.2f  (bare resume %.1f ns)\n", "CoroutineStepBare", step / bare, bare);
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
