#include "Runtime/Threads/Mutex.h"

#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
void* TryLockOnce(void* data)
{
    Mutex* mutex = static_cast<Mutex*>(data);
    const bool taken = mutex->TryLock();
    if (taken)
        mutex->Unlock();
    return taken ? data : nullptr;
}

bool OtherThreadCanTakeLock(Mutex& mutex)
{
    Thread thread;
    thread.Run(&TryLockOnce, &mutex);
    thread.WaitForExit();
    return thread.GetExitValue() != nullptr;
}

struct BlockState
{
    Mutex mutex;
    Semaphore started;
    std::atomic<bool> passed{ false };
};

void* BlockThenMark(void* data)
{
    BlockState* state = static_cast<BlockState*>(data);
    state->started.Signal();
    state->mutex.BlockUntilUnlocked();
    state->passed = true;
    return nullptr;
}
}

TEST(MutexTest, RecursiveLockIsFreeAfterAsManyUnlocks)
{
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    mutex.Unlock();
    EXPECT_FALSE(OtherThreadCanTakeLock(mutex)); // still held once
    mutex.Unlock();
    EXPECT_TRUE(OtherThreadCanTakeLock(mutex));
}

TEST(MutexTest, TryLockOnTheOwningThreadSucceedsAgain)
{
    Mutex mutex;
    ASSERT_TRUE(mutex.TryLock());
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_TRUE(OtherThreadCanTakeLock(mutex));
}

TEST(MutexTest, AutoLockHoldsForItsScope)
{
    Mutex mutex;
    {
        Mutex::AutoLock lock(mutex);
        EXPECT_FALSE(OtherThreadCanTakeLock(mutex));
    }
    EXPECT_TRUE(OtherThreadCanTakeLock(mutex));
}

TEST(MutexTest, BlockUntilUnlockedWaitsForTheHolder)
{
    BlockState state;
    state.mutex.Lock();
    Thread thread;
    thread.Run(&BlockThenMark, &state);
    state.started.WaitForSignal();
    EXPECT_FALSE(state.passed.load()); // cannot pass while we hold the lock
    state.mutex.Unlock();
    thread.WaitForExit();
    EXPECT_TRUE(state.passed.load());
    EXPECT_TRUE(OtherThreadCanTakeLock(state.mutex)); // it did not keep the lock
}
