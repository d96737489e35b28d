// The cloud worker: start and stop answers, and jobs that run one at a time in the order they
// were scheduled, the last ones before Stop returns.
#include "Runtime/CloudServices/CloudJobScheduler.h"

#include "Runtime/Threads/JobQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace OrvexEngine::CloudWebService;

namespace cloudjobschedulertest
{
struct Recorder
{
    std::vector<int> order; // touched by the worker only, read after Stop
    std::atomic<int> running{ 0 };
    bool overlapped = false;
};

struct Job
{
    Recorder* recorder;
    int index;
};

void Run(void* data)
{
    Job* job = static_cast<Job*>(data);
    if (job->recorder->running.fetch_add(1) != 0)
        job->recorder->overlapped = true;
    // Give an overlapping job the chance to show itself.
    if (job->index % 16 == 0)
        std::this_thread::yield();
    job->recorder->order.push_back(job->index);
    job->recorder->running.fetch_sub(1);
}
} // namespace cloudjobschedulertest

using namespace cloudjobschedulertest;

TEST(CloudJobScheduler, StartAndStopAnswerOnlyForAChangeOfState)
{
    CloudJobScheduler scheduler;
    EXPECT_FALSE(scheduler.Stop());
    EXPECT_TRUE(scheduler.Start());
    EXPECT_FALSE(scheduler.Start());
    EXPECT_TRUE(scheduler.Stop());
    EXPECT_FALSE(scheduler.Stop());
    EXPECT_TRUE(scheduler.Start()); // a stopped scheduler starts again
}

TEST(CloudJobScheduler, JobsRunInOrderOneAtATimeAndTheLastOnesBeforeStopReturns)
{
    CloudJobScheduler scheduler;
    ASSERT_TRUE(scheduler.Start());
    Recorder recorder;
    std::vector<Job> jobs;
    constexpr int kJobs = 500;
    jobs.reserve(kJobs);
    for (int i = 0; i < kJobs; ++i)
        jobs.push_back(Job{ &recorder, i });
    for (Job& job : jobs)
        EXPECT_TRUE(scheduler.ScheduleJob(&cloudjobschedulertest::Run, &job));
    ASSERT_TRUE(scheduler.Stop());
    ASSERT_EQ(recorder.order.size(), static_cast<size_t>(kJobs));
    for (int i = 0; i < kJobs; ++i)
        ASSERT_EQ(recorder.order[i], i);
    EXPECT_FALSE(recorder.overlapped);
}

TEST(CloudJobScheduler, ItsQueueHasOneWorkerAndTakesJobsFirstInFirstOut)
{
    CloudJobScheduler scheduler;
    EXPECT_EQ(nullptr, scheduler.GetQueue());
    ASSERT_TRUE(scheduler.Start());
    const JobQueue* queue = scheduler.GetQueue();
    ASSERT_NE(nullptr, queue);
    EXPECT_EQ(1, queue->GetWorkerCount());
    EXPECT_EQ(static_cast<uint32_t>(kJobQueueFirstInFirstOut), queue->GetCreationFlags());
    EXPECT_EQ(2u, queue->GetCreationFlags()); // the value the handler's worker is made with
    EXPECT_STREQ("CloudJobScheduler", queue->GetName());
    ASSERT_TRUE(scheduler.Stop());
    EXPECT_EQ(nullptr, scheduler.GetQueue());
}
