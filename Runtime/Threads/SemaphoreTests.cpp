/*
 * Checks that Semaphore keeps its tokens and orders memory between threads, and that
 * CappedSemaphore drops tokens above its cap and wakes the sleepers it owes. Some tests count on
 * one thread; the others run a helper function on a Thread and pass it a state struct from the
 * test's stack. Such a test waits for its threads to exit before that struct goes away.
 */
#include "Runtime/Threads/Semaphore.h"

#include "Runtime/Threads/CappedSemaphore.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <sched.h>

namespace
{
struct PingPong
{
    Semaphore ping;
    Semaphore pong;
    int rounds = 0;
    int value = 0;
};

void* Ponger(void* data)
{
    PingPong* state = static_cast<PingPong*>(data);
    for (int i = 0; i < state->rounds; ++i)
    {
        state->ping.WaitForSignal();
        ++state->value; // ordered by the semaphores alone
        state->pong.Signal();
    }
    return nullptr;
}

// The test sets spins before the thread starts; woken is atomic because the test reads it while
// the waiter may still be running.
struct SpinningWaiter
{
    Semaphore semaphore;
    int spins = 0;
    std::atomic<bool> woken{ false };
};

void* WaitSpinningFirst(void* data)
{
    SpinningWaiter* state = static_cast<SpinningWaiter*>(data);
    state->semaphore.WaitForSignalSpinningFirst(state->spins);
    state->woken.store(true);
    return nullptr;
}

struct CappedWaiters
{
    CappedSemaphore semaphore{ 3 };
    std::atomic<int> woken{ 0 };
};

void* WaitOnCapped(void* data)
{
    CappedWaiters* state = static_cast<CappedWaiters*>(data);
    state->semaphore.WaitForSignal();
    state->woken.fetch_add(1);
    return nullptr;
}

// Polls until the count is exactly this value. A negative count stands for threads that have
// announced a wait and are still owed a token.
void WaitForCount(const CappedSemaphore& semaphore, int32_t count)
{
    while (semaphore.GetCount() != count)
        sched_yield();
}
}

TEST(SemaphoreTest, SignalBeforeWaitIsKept)
{
    Semaphore semaphore;
    semaphore.Signal();
    semaphore.Signal();
    semaphore.WaitForSignal();
    semaphore.WaitForSignal();
}

TEST(SemaphoreTest, RecreatedSemaphoreStartsAtZeroAndWorks)
{
    Semaphore semaphore;
    semaphore.Signal();
    semaphore.Destroy();
    semaphore.Create();
    // The token given before Destroy went with the old semaphore, so the wait below depends on
    // this one.
    semaphore.Signal();
    semaphore.WaitForSignal();
}

TEST(SemaphoreTest, PingPongOrdersTwoThreads)
{
    PingPong state;
    state.rounds = 200;
    Thread thread;
    thread.Run(&Ponger, &state);
    for (int i = 0; i < state.rounds; ++i)
    {
        state.ping.Signal();
        state.pong.WaitForSignal();
        // Ponger cannot touch value again until the next ping, so this plain read does not race
        // with its increment.
        EXPECT_EQ(i + 1, state.value);
    }
    thread.WaitForExit();
}

TEST(SemaphoreTest, TryWaitTakesEachTokenOnce)
{
    Semaphore semaphore;
    EXPECT_FALSE(semaphore.TryWaitForSignal());
    semaphore.Signal();
    semaphore.Signal();
    EXPECT_TRUE(semaphore.TryWaitForSignal());
    semaphore.WaitForSignalSpinningFirst(1); // the second token, found while spinning
    EXPECT_FALSE(semaphore.TryWaitForSignal());
}

// A wait that spins first still ends on a signal given after its spin ran out (asleep by
// then), and on one given while it spins; the token is consumed either way.
TEST(SemaphoreTest, WaitSpinningFirstEndsOnALateOrAnEarlySignal)
{
    for (const int spins : { 0, 100, 1000000 })
    {
        SCOPED_TRACE(spins);
        SpinningWaiter state;
        state.spins = spins;
        Thread thread;
        thread.Run(&WaitSpinningFirst, &state);
        if (spins < 1000000)
            for (int i = 0; i < 1000; ++i)
                sched_yield(); // give the short spins time to run out
        // True for each spin count, as no signal has been given yet and a spin that runs out falls
        // through to sleep.
        EXPECT_FALSE(state.woken.load());
        state.semaphore.Signal();
        thread.WaitForExit();
        EXPECT_TRUE(state.woken.load());
        EXPECT_FALSE(state.semaphore.TryWaitForSignal());
    }
}

TEST(CappedSemaphoreTest, CountAfterSignal)
{
    struct Case
    {
        int32_t count;
        int32_t n;
        int64_t cap;
        int32_t expected;
    };
    // The result is the sum cut to the cap: -2 and 9 make 7, which becomes 3. In the last case the
    // cap allows more than 32 bits hold, so the result stops at INT32_MAX.
    const Case cases[] = {
        { 0, 1, 3, 1 },
        { 0, 5, 3, 3 },   // capped
        { 3, 1, 3, 3 },   // already at the cap: unchanged
        { -2, 1, 3, -1 }, // one of two sleepers owed
        { -2, 4, 3, 2 },  // both sleepers and two tokens
        { -2, 9, 3, 3 },
        { INT32_MAX - 1, 5, INT64_MAX, INT32_MAX },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " + " << c.n << " cap " << c.cap);
        EXPECT_EQ(c.expected, CappedSemaphore::CappedCount(c.count, c.n, c.cap));
    }
}

TEST(CappedSemaphoreTest, TokensAboveTheCapAreDropped)
{
    CappedSemaphore semaphore(2);
    semaphore.Signal(5);
    EXPECT_EQ(2, semaphore.GetCount());
    // Both waits find a token, since 2 of the 5 signalled were kept; a third would sleep.
    semaphore.WaitForSignal();
    semaphore.WaitForSignal();
    EXPECT_EQ(0, semaphore.GetCount());
}

TEST(CappedSemaphoreTest, WakesExactlyTheOwedSleepers)
{
    CappedWaiters state;
    Thread first;
    Thread second;
    first.Run(&WaitOnCapped, &state);
    second.Run(&WaitOnCapped, &state);
    // Without this pause the signal could come before both waiters were counted, and the -1 below
    // would not be certain.
    WaitForCount(state.semaphore, -2); // both have announced themselves

    state.semaphore.Signal(1);
    EXPECT_EQ(-1, state.semaphore.GetCount());
    while (state.woken.load() != 1)
        sched_yield();

    // From -1, three more make 2, which is under the cap of 3, so nothing is dropped.
    state.semaphore.Signal(3); // the last sleeper and two tokens
    EXPECT_EQ(2, state.semaphore.GetCount());
    first.WaitForExit();
    second.WaitForExit();
    EXPECT_EQ(2, state.woken.load());
}
