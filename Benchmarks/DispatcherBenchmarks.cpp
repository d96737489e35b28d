// The main-thread dispatcher: 100,000 actions enqueued from 4 threads while the main thread runs
// the dispatcher's Update until every one has run, beside the plainest queue that does the same
// job (a std::mutex over a std::vector, swapped out whole by the draining thread), in one run.
// The difference is the dispatcher's recursive lock and its running list, which keeps the actions
// behind a failing one for the next frame.
#include "Benchmarks/Common/RatioReporter.h"
#include "Game/Shared/MainThreadDispatcher.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Settings/Settings.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dispatcherbenchmarks_detail
{
void RegisterBenchmarkClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    RegisterMonoTypes();
    RegisterSettingsClasses();
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterBenchmarkClasses);

constexpr int kThreads = 4;
constexpr int kActions = 100000;

struct Bench
{
    std::unique_ptr<gametest::GameScope> scope;
    Game::MainThreadDispatcher* dispatcher = nullptr;
};
Bench* s_Bench = nullptr;

void SetUp()
{
    s_Bench = new Bench();
    s_Bench->scope = std::make_unique<gametest::GameScope>();
    s_Bench->dispatcher = s_Bench->scope->AddScript<Game::MainThreadDispatcher>(gametest::GameClass("MainThreadDispatcher"));
}

// The peer: enqueue under a std::mutex, drain by swapping the whole vector out.
class SwapQueue
{
public:
    void Enqueue(std::function<void()> action)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Pending.push_back(std::move(action));
    }
    void Drain()
    {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Running.swap(m_Pending);
        }
        for (auto& action : m_Running)
            action();
        m_Running.clear();
    }

private:
    std::mutex m_Lock;
    std::vector<std::function<void()>> m_Pending;
    std::vector<std::function<void()>> m_Running;
};

// One round: the threads enqueue their share while the calling thread drains until all ran.
template<class EnqueueFn, class DrainFn>
bool Round(EnqueueFn enqueue, DrainFn drain)
{
    int64_t ran = 0;
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kActions / kThreads; ++i)
                enqueue([&ran] { ++ran; });
        });
    while (ran < kActions)
        drain();
    for (auto& thread : threads)
        thread.join();
    return ran == kActions;
}

void BM_Dispatch_ours(benchmark::State& state)
{
    Game::MainThreadDispatcher* dispatcher = s_Bench->dispatcher;
    for (auto _ : state)
        if (!Round([dispatcher](std::function<void()> action) { dispatcher->Enqueue(std::move(action)); },
                   [dispatcher] { dispatcher->Update(); }))
            state.SkipWithError("an action was lost");
    state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(BM_Dispatch_ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Dispatch_peer(benchmark::State& state)
{
    SwapQueue queue;
    for (auto _ : state)
        if (!Round([&queue](std::function<void()> action) { queue.Enqueue(std::move(action)); }, [&queue] { queue.Drain(); }))
            state.SkipWithError("an action was lost");
    state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(BM_Dispatch_peer)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    const double ours = reporter.Time("BM_Dispatch_ours/real_time");
    const double peer = reporter.Time("BM_Dispatch_peer/real_time");
    if (ours > 0 && peer > 0)
        std::printf("%-28s %8.2f  (%.2f ms for %d actions from %d threads; std::mutex + std::vector swap queue %.2f ms; target within 1.5x)\n",
                    "MainThreadDispatcher", ours / peer, ours, kActions, kThreads, peer);
}
} // namespace dispatcherbenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &dispatcherbenchmarks_detail::SetUp;
    return RunBenchmarkProgram(argc, argv, &dispatcherbenchmarks_detail::PrintRatios, options);
}
