#include "Runtime/Threads/ReadWriteLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Writers keep two counters equal only while they hold the lock; a reader that ever sees
// them differ, or sees a writer inside with it, has found a broken exclusion.
TEST(ReadWriteLock, WritersExcludeReadersAndEachOther)
{
    ReadWriteLock lock;
    int64_t a = 0, b = 0;
    std::atomic<int> writersInside{ 0 };
    std::atomic<bool> broken{ false };
    std::vector<std::thread> threads;
    for (int w = 0; w < 3; ++w)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                ReadWriteLock::AutoWriteLock guard(lock);
                if (writersInside.fetch_add(1) != 0)
                    broken = true;
                ++a;
                ++b;
                writersInside.fetch_sub(1);
            }
        });
    for (int r = 0; r < 4; ++r)
        threads.emplace_back([&] {
            for (int i = 0; i < 4000; ++i)
            {
                ReadWriteLock::AutoReadLock guard(lock);
                if (a != b || writersInside.load() != 0)
                    broken = true;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(broken.load());
    EXPECT_EQ(6000, a);
    EXPECT_EQ(6000, b);
}

TEST(ReadWriteLock, ReadersShareTheLock)
{
    ReadWriteLock lock;
    lock.ReadLock();
    std::thread other([&] {
        lock.ReadLock(); // would never return if readers excluded each other
        lock.ReadUnlock();
    });
    other.join();
    lock.ReadUnlock();
    lock.WriteLock();
    lock.WriteUnlock();
}

// A reader that comes while a writer waits for the readers inside queues behind that writer,
// so a steady stream of readers cannot starve it: the late reader sees the writer's value.
TEST(ReadWriteLock, AReaderComingWhileAWriterWaitsGoesAfterIt)
{
    ReadWriteLock lock;
    int value = 0;
    lock.ReadLock();
    std::thread writer([&] {
        ReadWriteLock::AutoWriteLock guard(lock);
        value = 1;
    });
    while (!lock.HasWriters())
        std::this_thread::yield();
    int seen = -1;
    std::thread lateReader([&] {
        ReadWriteLock::AutoReadLock guard(lock);
        seen = value;
    });
    lock.ReadUnlock();
    writer.join();
    lateReader.join();
    EXPECT_EQ(1, seen);
}
