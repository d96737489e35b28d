/*
 * Checks the spin lock on one thread by reading its word after each step, and on five threads by
 * looking for a half-done write or a reader inside with a writer. The threads record trouble in a
 * shared atomic flag, which the test judges after joining them.
 */
#include "Runtime/Threads/ReadWriteSpinLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(ReadWriteSpinLock, TheWordCountsReadersAndMarksTheWriter)
{
    ReadWriteSpinLock lock;
    EXPECT_EQ(0u, lock.GetWord());
    lock.ReadLock();
    // A second read lock on the same thread passes, because a reader waits only while the word is
    // kWriter.
    lock.ReadLock();
    EXPECT_EQ(2u, lock.GetWord());
    lock.ReadUnlock();
    lock.ReadUnlock();
    EXPECT_EQ(0u, lock.GetWord());
    lock.WriteLock();
    EXPECT_EQ(0xFFFFFFF1u, lock.GetWord());
    lock.WriteUnlock();
    EXPECT_EQ(0u, lock.GetWord());
}

// Writers keep two counters equal only while they hold the lock exclusively; readers that ever
// see them differ, or see a writer inside with them, prove the exclusion broken.
TEST(ReadWriteSpinLock, ReadersNeverSeeAWriteHalfDone)
{
    ReadWriteSpinLock lock;
    int first = 0, second = 0;
    std::atomic<int> readersInside{ 0 };
    std::atomic<bool> broken{ false };
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                WriteSpinLockScope scope(lock);
                if (readersInside.load() != 0)
                    broken = true;
                ++first;
                ++second;
            }
        });
    for (int r = 0; r < 3; ++r)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                ReadSpinLockScope scope(lock);
                readersInside.fetch_add(1);
                if (first != second)
                    broken = true;
                // Must come before the scope ends: once the read lock is released, a writer could
                // enter and still find this reader counted.
                readersInside.fetch_sub(1);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(broken.load());
    EXPECT_EQ(4000, first);
    EXPECT_EQ(4000, second);
    EXPECT_EQ(0u, lock.GetWord());
}
