// ForEachInThreadRanges: a parallel loop over items whose order is the same from one job group
// to the next (the animators of a phase), run as one job group the
// caller waits for. The items are cut into one range per thread that can take part (the
// workers and the waiting thread), and each thread starts on the range of its own slot, the
// same in every group: where two groups' item lists line up (item i is the same thing in
// both), an item that stays in its range is handled on the same thread in both, with its data
// still in that core's cache, instead of on whichever thread claims its index first. That holds
// only as far as the lists line up: the write step's groups are ordered by hierarchy, not by
// animator, and an item another thread takes from a range moves to that thread. A thread done
// with its own range takes items one at a time from the back of the others', so a thread that
// is descheduled holds up no more than the item it is running. Item indices are kept in 32 bits
// each; a count that does not fit runs serially on the calling thread. There are no more ranges than processors the process may run
// on: more runners than that only take the items' data from one core to another as they are
// switched in and out.
#pragma once

#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace threadrangejobs
{
// 0 for the main thread; every other thread numbered from 1 as it first asks, kept for its life.
inline int ThreadSlot()
{
    static std::atomic<int> s_Next{ 1 };
    thread_local int t_Slot = CurrentThreadIsMainThread() ? 0 : s_Next.fetch_add(1, std::memory_order_relaxed);
    return t_Slot;
}

// The processors this process may run on (its affinity mask at the first call), at least 1.
inline int UsableProcessorCount()
{
    static const int s_Count = GetAllowedProcessorCount();
    return s_Count;
}

// The range a thread starts on: the main thread's is the first, every other thread's one of
// the rest, the same in every group of that many ranges.
inline int OwnRange(int rangeCount)
{
    const int slot = ThreadSlot();
    if (rangeCount <= 1 || slot == 0)
        return 0;
    return 1 + (slot - 1) % (rangeCount - 1);
}

// A range's first and end items in one word (first in the high half), so that its owner taking
// from the front and another thread taking from the back never take the same item.
struct alignas(64) Range
{
    std::atomic<uint64_t> bounds{ 0 };
};

constexpr int kMaxRanges = 16;

// The next item of the range from its front (the owner) or its back; false when it is empty.
inline bool TakeItem(Range& range, bool front, uint32_t& item)
{
    uint64_t bounds = range.bounds.load(std::memory_order_relaxed);
    for (;;)
    {
        const uint32_t first = uint32_t(bounds >> 32);
        const uint32_t end = uint32_t(bounds);
        if (first >= end)
            return false;
        const uint64_t taken = front ? (uint64_t(first + 1) << 32) | end : (uint64_t(first) << 32) | (end - 1);
        if (range.bounds.compare_exchange_weak(bounds, taken, std::memory_order_relaxed))
        {
            item = front ? first : end - 1;
            return true;
        }
    }
}
} // namespace threadrangejobs

template<class F>
void ForEachInThreadRanges(size_t count, F f)
{
    using namespace threadrangejobs;
    if (count == 0)
        return;
    // A range holds its bounds in two 32-bit halves: a longer list is not cut into ranges.
    if (count == 1 || !HasJobQueue() || uint64_t(count) > uint64_t(UINT32_MAX))
    {
        for (size_t i = 0; i < count; ++i)
            f(i);
        return;
    }
    struct Context
    {
        F* function;
        int rangeCount;
        Range ranges[kMaxRanges];
    } context;
    context.function = &f;
    const int threads = std::min({ GetJobWorkerCount() + 1, UsableProcessorCount(), kMaxRanges });
    context.rangeCount = int(std::min<size_t>(count, size_t(threads)));
    for (int r = 0; r < context.rangeCount; ++r)
    {
        const uint64_t first = count * size_t(r) / size_t(context.rangeCount);
        const uint64_t end = count * size_t(r + 1) / size_t(context.rangeCount);
        context.ranges[r].bounds.store((first << 32) | end, std::memory_order_relaxed);
    }
    // The calling thread runs its own range and then helps, as it would while waiting; the
    // job group holds one iteration for each other range, so that no more workers are woken
    // than have a range to start on, made ready at once so that a worker can start on its
    // range while the caller is still on its own. The group is complete once every iteration has returned,
    // and the caller has returned from its own share, so after every item has run.
    struct Runner
    {
        static void Run(Context& c)
        {
            const int own = OwnRange(c.rangeCount);
            uint32_t item = 0;
            while (TakeItem(c.ranges[own], true, item))
                (*c.function)(size_t(item));
            for (int k = 1; k < c.rangeCount; ++k)
            {
                Range& other = c.ranges[(own + k) % c.rangeCount];
                while (TakeItem(other, false, item))
                    (*c.function)(size_t(item));
            }
        }
    };
    JobFence fence;
    if (context.rangeCount > 1)
        ScheduleJobForEach(
            fence, [](void* data, unsigned) { Runner::Run(*static_cast<Context*>(data)); }, &context, context.rangeCount - 1, nullptr,
            kJobScheduleNow);
    Runner::Run(context);
    CompleteJobFence(fence);
}
