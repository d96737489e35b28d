/*
 * Runs the timer with real threads, counting handler calls under a lock or in an atomic.
 */
#include "ServerClient/Transport/OneShotTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace
{
struct Counter
{
    std::mutex lock;
    std::condition_variable changed;
    int runs = 0;
    void Add()
    {
        std::lock_guard<std::mutex> guard(lock);
        ++runs;
        changed.notify_all();
    }
    bool WaitFor(int count)
    {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate also covers runs counted before the wait began; false after 10 seconds
        // fails the test instead of hanging it.
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return runs >= count; });
    }
};
} // namespace

TEST(OneShotTimerTests, RunsOncePerStartAndMayRestartItself)
{
    Counter counter;
    OneShotTimer* self = nullptr;
    OneShotTimer timer(1, [&] {
        counter.Add();
        // Runs 1 and 2 start the timer again, run 3 does not. Add is called on this thread alone,
        // so runs can be read here without the lock.
        if (counter.runs < 3)
            self->Start(); // the reconnection handler re-arms from inside the handler
    });
    self = &timer;
    timer.Start();
    ASSERT_TRUE(counter.WaitFor(3));
}

TEST(OneShotTimerTests, StopCancelsAPendingRun)
{
    std::atomic<int> runs{0};
    {
        OneShotTimer timer(60000, [&] { ++runs; });
        timer.Start();
        timer.Stop();
    } // destruction does not wait for the interval
    EXPECT_EQ(0, runs.load());
}
