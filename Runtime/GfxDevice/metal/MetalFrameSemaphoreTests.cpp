/*
 * Checks that FrameSemaphore clamps signals at its maximum, and that a waiter on an empty
 * semaphore gets through after one signal.
 */
#include "Runtime/GfxDevice/metal/MetalFrameState.h"

#include <gtest/gtest.h>

#include <thread>

TEST(MetalFrameSemaphore, SignalsAreCappedAtTheMaximum)
{
    struct Case
    {
        const char* name;
        int32_t start, signal, expected;
    };
    const Case cases[] = {
        { "below maximum", 0, 3, 3 },
        { "clamped", 0, 9, 4 },
        { "already full", 4, 1, 4 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        metal::FrameSemaphore s(c.start, 4);
        s.Signal(c.signal);
        EXPECT_EQ(s.Count(), c.expected);
    }
}

TEST(MetalFrameSemaphore, WaiterBlocksUntilSignalled)
{
    metal::FrameSemaphore s(0, 4);
    s.Signal(1);
    s.Wait(); // takes the one available slot
    std::thread waiter([&s] { s.Wait(); });
    // A count of -1 shows that the waiter has taken its step. It need not be asleep yet, since a
    // release made earlier is kept for it.
    while (s.Count() != -1)
        std::this_thread::yield();
    s.Signal(1);
    waiter.join();
    EXPECT_EQ(s.Count(), 0);
}
