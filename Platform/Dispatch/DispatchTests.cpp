#include "Platform/Dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace dispatchtests_detail
{
using namespace std::chrono_literals;

constexpr int64_t kMillisecond = 1000000;
// The bound of every wait on an event here: it ends only a wait whose event never comes, so it
// is generous for a loaded machine or a sanitizer build (two seconds were not always enough).
constexpr auto kEventLimit = 30s;

// Runs the main queue until the condition holds (or kEventLimit passes).
template<class Condition>
bool DrainUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kEventLimit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        dispatch::DrainMainQueue();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Whatever a test left on the main queue runs before the next test.
struct MainQueueScope
{
    ~MainQueueScope() { DrainUntil([] { return dispatch::PendingMainQueueWork() == 0; }); }
};
} // namespace dispatchtests_detail

using namespace dispatchtests_detail;

TEST(DispatchThreads, MainQueueRunsWorkFromOtherThreadsInOrderOnTheMainThreadOnly)
{
    MainQueueScope scope;
    ASSERT_TRUE(dispatch::IsMainThread());
    std::vector<int> order;
    std::atomic<bool> ranOffMain{ false };
    std::thread poster([&] {
        EXPECT_FALSE(dispatch::IsMainThread());
        for (int i = 0; i < 50; ++i)
            dispatch::Async(dispatch::GetMainQueue(), [&order, &ranOffMain, i] {
                if (!dispatch::IsMainThread())
                    ranOffMain = true;
                order.push_back(i);
            });
    });
    poster.join();
    EXPECT_TRUE(order.empty()); // nothing runs before the drain
    EXPECT_EQ(50, dispatch::DrainMainQueue());
    ASSERT_EQ(50u, order.size());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(i, order[i]);
    EXPECT_FALSE(ranOffMain.load());
}

TEST(DispatchThreads, WorkQueuedWhileTheMainQueueDrainsWaitsForTheNextDrain)
{
    MainQueueScope scope;
    int second = 0;
    dispatch::Async(dispatch::GetMainQueue(), [&second] { dispatch::Async(dispatch::GetMainQueue(), [&second] { ++second; }); });
    EXPECT_EQ(1, dispatch::DrainMainQueue());
    EXPECT_EQ(0, second);
    EXPECT_EQ(1, dispatch::PendingMainQueueWork());
    EXPECT_EQ(1, dispatch::DrainMainQueue());
    EXPECT_EQ(1, second);
}

TEST(DispatchThreads, GlobalQueuesRunWorkConcurrentlyAndSyncReturnsAfterTheWorkRan)
{
    struct Case
    {
        dispatch::QueuePriority priority;
    };
    const Case cases[] = { { dispatch::kQueuePriorityHigh }, { dispatch::kQueuePriorityDefault }, { dispatch::kQueuePriorityLow } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.priority);
        dispatch::Queue* queue = dispatch::GetGlobalQueue(c.priority);
        // A thread of the pool left idle by earlier work (another test's, in a long run): the
        // two blocks below must still get a thread each.
        dispatch::Sync(queue, [] {});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Two blocks that each wait for the other can finish only when they run side by side.
        dispatch::Semaphore a(0), b(0), done(0);
        dispatch::Async(queue, [&] {
            a.Signal();
            EXPECT_EQ(0, b.Wait(2000 * kMillisecond));
            done.Signal();
        });
        dispatch::Async(queue, [&] {
            b.Signal();
            EXPECT_EQ(0, a.Wait(2000 * kMillisecond));
            done.Signal();
        });
        EXPECT_EQ(0, done.Wait(3000 * kMillisecond));
        EXPECT_EQ(0, done.Wait(3000 * kMillisecond));

        bool ran = false;
        bool onMain = true;
        dispatch::Sync(queue, [&] {
            ran = true;
            onMain = dispatch::IsMainThread();
        });
        EXPECT_TRUE(ran);
        EXPECT_FALSE(onMain);
    }
}

TEST(DispatchThreads, SemaphoresCountSignalsAndTimeOut)
{
    struct Case
    {
        int32_t initial;
        int32_t signals;
        int32_t successfulWaits;
    };
    const Case cases[] = { { 0, 0, 0 }, { 2, 0, 2 }, { 0, 3, 3 }, { 1, 1, 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.initial << " + " << c.signals);
        dispatch::Semaphore semaphore(c.initial);
        for (int i = 0; i < c.signals; ++i)
            semaphore.Signal();
        for (int i = 0; i < c.successfulWaits; ++i)
            EXPECT_EQ(0, semaphore.Wait(0));
        const auto before = std::chrono::steady_clock::now();
        EXPECT_NE(0, semaphore.Wait(20 * kMillisecond));
        EXPECT_GE(std::chrono::steady_clock::now() - before, 19ms);
    }

    // A waiter off the main thread asleep when the signal comes.
    dispatch::Semaphore semaphore(0);
    std::atomic<int32_t> result{ -1 };
    std::thread waiter([&] { result = semaphore.Wait(); });
    std::this_thread::sleep_for(10ms);
    semaphore.Signal();
    waiter.join();
    EXPECT_EQ(0, result.load());
}

TEST(DispatchThreads, AWorkersSyncCallToMainWhileMainWaitsOnThatWorkerDoesNotDeadlock)
{
    MainQueueScope scope;
    // The main thread waits on a semaphore that the worker signals only after its synchronous
    // call to the main queue has run.
    dispatch::Semaphore finished(0);
    bool ranOnMain = false;
    std::thread worker([&] {
        dispatch::Sync(dispatch::GetMainQueue(), [&] { ranOnMain = dispatch::IsMainThread(); });
        finished.Signal();
    });
    EXPECT_EQ(0, finished.Wait(5000 * kMillisecond));
    worker.join();
    EXPECT_TRUE(ranOnMain);

    // The same through a synchronous call from the main thread to a global queue whose work
    // calls back into the main queue synchronously.
    int inner = 0;
    dispatch::Sync(dispatch::GetGlobalQueue(dispatch::kQueuePriorityHigh), [&] { dispatch::Sync(dispatch::GetMainQueue(), [&] { ++inner; }); });
    EXPECT_EQ(1, inner);

    // A synchronous call to the main queue from the main thread runs at once.
    int direct = 0;
    dispatch::Sync(dispatch::GetMainQueue(), [&] { ++direct; });
    EXPECT_EQ(1, direct);
}

TEST(DispatchThreads, TimersFireAtTheStartThenEveryIntervalUntilCancelled)
{
    MainQueueScope scope;
    std::atomic<int> fires{ 0 };
    {
        dispatch::TimerSource once(dispatch::GetGlobalQueue(dispatch::kQueuePriorityLow));
        once.SetEventHandler([&] { ++fires; });
        once.SetTimer(0, 0, 0);
        once.Resume();
        const auto deadline = std::chrono::steady_clock::now() + kEventLimit;
        while (fires.load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(1, fires.load()); // an interval of 0 fires once
    }

    // Repeating on the main queue: the handler runs at the drains, on the main thread.
    int mainFires = 0;
    bool allOnMain = true;
    dispatch::TimerSource repeating(dispatch::GetMainQueue());
    repeating.SetEventHandler([&] {
        ++mainFires;
        allOnMain = allOnMain && dispatch::IsMainThread();
    });
    repeating.SetTimer(0, 5 * kMillisecond, kMillisecond);
    repeating.Resume();
    EXPECT_TRUE(DrainUntil([&] { return mainFires >= 3; }));
    EXPECT_TRUE(allOnMain);
    repeating.Cancel();
    EXPECT_TRUE(repeating.IsCancelled());
    DrainUntil([] { return dispatch::PendingMainQueueWork() == 0; });
    const int atCancel = mainFires;
    std::this_thread::sleep_for(30ms);
    dispatch::DrainMainQueue();
    EXPECT_EQ(atCancel, mainFires);
}

TEST(DispatchThreads, ATimersDestructionWaitsForItsRunningHandler)
{
    std::atomic<bool> inHandler{ false };
    std::atomic<bool> handlerDone{ false };
    {
        dispatch::TimerSource timer(dispatch::GetGlobalQueue(dispatch::kQueuePriorityDefault));
        timer.SetEventHandler([&] {
            inHandler = true;
            std::this_thread::sleep_for(30ms);
            handlerDone = true;
        });
        timer.SetTimer(0, 1000 * kMillisecond, 0);
        timer.Resume();
        const auto deadline = std::chrono::steady_clock::now() + kEventLimit;
        while (!inHandler.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(inHandler.load());
    }
    EXPECT_TRUE(handlerDone.load());
}
