#include "Runtime/Animation/Director/ThreadRangeJobs.h"

#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>


// Every item runs exactly once, with or without workers, however the ranges are cut and
// whichever thread takes from which end, and has run by the time the loop returns.
TEST(ThreadRangeJobsTest, EveryItemRunsOnceBeforeTheLoopReturns)
{
    const int workerCases[] = { 0, 1, 3, 7 };
    const size_t countCases[] = { 0, 1, 2, 3, 5, 17, 200, 1000 };
    for (int workers : workerCases)
    {
        jobtest::JobQueueScope queue(workers);
        for (size_t count : countCases)
            for (int round = 0; round < 5; ++round)
            {
                SCOPED_TRACE(testing::Message() << workers << " workers, " << count << " items, round " << round);
                std::vector<std::atomic<int>> hits(count);
                ForEachInThreadRanges(count, [&hits](size_t i) { hits[i].fetch_add(1, std::memory_order_relaxed); });
                int wrong = 0;
                for (const std::atomic<int>& h : hits)
                    wrong += h.load() != 1;
                EXPECT_EQ(0, wrong);
            }
    }
}
