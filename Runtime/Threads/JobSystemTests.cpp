#include "Runtime/Threads/JobSystem.h"

#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/BackgroundWorker.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/JobBatchDispatcher.h"
#include "Runtime/Threads/JobFenceList.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

TEST(JobCountTest, JobsPerParallelForAreBounded)
{
    struct Case
    {
        int workers;
        int items;
        int minimum;
        int expected;
    };
    const Case cases[] = {
        { 3, 100, 10, 8 }, // 10 wanted, at most 2 x 3 + 2
        { 3, 100, 1, 8 },
        { 3, 5, 10, 1 },
        { 8, 1000, 1, 16 }, // never above 16
        { 0, 100, 1, 1 },   // no workers
        { 3, 100, 0, 0 },   // a minimum of 0 gives no jobs
        { 3, 0, 1, 0 },
        { 3, INT_MAX, 1, 8 }, // no overflow near the top
        { 1, 3, 2, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.items << " items, minimum " << c.minimum);
        EXPECT_EQ(c.expected, CalculateJobCount(c.workers, c.items, c.minimum));
    }
}

TEST(JobCountTest, WorkerCountFollowsTheProcessors)
{
    struct Case
    {
        int requested;
        int processors;
        int expected;
    };
    const Case cases[] = {
        { -1, 1, 1 }, // one processor still gets a worker
        { -1, 8, 7 },
        { 0, 8, 1 },
        { 500, 8, 128 },
        { 3, 64, 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.requested << " requested on " << c.processors);
        EXPECT_EQ(c.expected, JobWorkerCountFor(c.requested, c.processors));
    }
}

TEST(JobBlockRangesTest, ItemsAreSplitIntoEvenRangesWithTheRestLast)
{
    struct Case
    {
        int items;
        int jobs;
        std::vector<std::pair<uint64_t, uint64_t>> expected;
    };
    const Case cases[] = {
        { 10, 3, { { 0, 4 }, { 4, 4 }, { 8, 2 } } },
        { 10, 4, { { 0, 3 }, { 3, 3 }, { 6, 3 }, { 9, 1 } } },
        { 5, 8, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 } } }, // fewer items than jobs
        { 7, 1, { { 0, 7 } } },
        { 0, 3, {} },  // nothing to split
        { 10, 0, {} }, // no jobs: no division by zero
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.items << " items in " << c.jobs << " jobs");
        BlockRange ranges[16] = {};
        const int count = ConfigureBlockRanges(ranges, c.items, c.jobs);
        ASSERT_EQ(c.expected.size(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(c.expected[i].first, ranges[i].startIndex);
            EXPECT_EQ(c.expected[i].second, ranges[i].rangeSize);
            EXPECT_EQ(static_cast<uint64_t>(count), ranges[i].rangesTotal);
        }
    }
}

TEST(JobFenceTest, DoneUnlessTheGroupIsAtTheScheduledOrTakenVersion)
{
    struct Case
    {
        uint64_t groupVersion;
        bool done;
    };
    // A fence of version 4 was scheduled at 2.
    const Case cases[] = {
        { 2, false }, // scheduled, not taken
        { 3, false }, // running
        { 4, true },  // complete
        { 6, true },  // recycled and scheduled again
        { 7, true },  // recycled and running again
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.groupVersion);
        JobGroup group;
        group.state = AtomicPair{ nullptr, c.groupVersion };
        JobFence fence;
        fence.group = &group;
        fence.version = 4;
        EXPECT_EQ(c.done, IsFenceDone(fence));
    }
    EXPECT_TRUE(IsFenceDone(JobFence()));
}

class JobSystemTest : public testing::Test
{
protected:
    static constexpr int kWorkers = 3;
    void SetUp() override { CreateJobQueue("Test Job System", "Worker Thread", kWorkers); }
    void TearDown() override { DestroyJobQueue(); }
};

namespace
{

struct ForEachState
{
    std::vector<std::atomic<int>> hits;
    std::atomic<int> done{ 0 };
    std::atomic<int> combines{ 0 };
    std::atomic<int> doneAtCombine{ -1 };
    explicit ForEachState(int n) : hits(n) {}
};

void CountIteration(void* data, unsigned index)
{
    ForEachState* s = static_cast<ForEachState*>(data);
    s->hits[index].fetch_add(1);
    s->done.fetch_add(1);
}

void CombineIterations(void* data)
{
    ForEachState* s = static_cast<ForEachState*>(data);
    s->doneAtCombine.store(s->done.load());
    s->combines.fetch_add(1);
}

// Workers held inside jobs until released, so tests know what each thread does.
struct Blockers
{
    Semaphore started;
    Semaphore release;
    std::atomic<int> finished{ 0 };
};

void BlockWorker(void* data, unsigned)
{
    Blockers* b = static_cast<Blockers*>(data);
    b->started.Signal();
    b->release.WaitForSignal();
    b->finished.fetch_add(1);
}

void RecordThread(void* data)
{
    *static_cast<std::atomic<int>*>(data) = CurrentThreadIsMainThread() ? 1 : 2;
}

void Increment(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}
}

TEST_F(JobSystemTest, ForEachRunsEveryIndexOnceAndCombinesOnceAfterAll)
{
    const uint32_t flagCases[] = { kJobScheduleDefault, kJobScheduleNow };
    for (uint32_t flags : flagCases)
    {
        for (int round = 0; round < 30; ++round)
        {
            SCOPED_TRACE(testing::Message() << "flags " << flags << " round " << round);
            const int count = 1 + round * 7;
            ForEachState state(count);
            JobFence fence;
            ScheduleJobForEach(fence, &CountIteration, &state, count, &CombineIterations, flags);
            CompleteJobFence(fence);
            EXPECT_FALSE(fence.HasFence());
            EXPECT_EQ(1, state.combines.load());
            EXPECT_EQ(count, state.doneAtCombine.load()); // after every iteration
            int wrong = 0;
            for (auto& h : state.hits)
                wrong += h.load() != 1;
            EXPECT_EQ(0, wrong);
        }
    }
}

// Large ForEach groups, one job per index: every index runs once, the combine once after all of
// them, whichever way the group is scheduled.
TEST_F(JobSystemTest, ManyTinyIterationsEachRunOnceThroughEveryScheduler)
{
    struct Case { const char* how; int count; };
    const Case cases[] = { { "now", 100000 }, { "queued", 100000 }, { "batch", 100000 }, { "now", 2 }, { "batch", 3 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.how << " " << c.count);
        ForEachState state(c.count);
        JobFence fence;
        if (std::string(c.how) == "batch")
        {
            JobBatchDispatcher batch;
            batch.ScheduleJobForEach(fence, &CountIteration, &state, c.count, &CombineIterations);
        }
        else
            ScheduleJobForEach(fence, &CountIteration, &state, c.count, &CombineIterations,
                               std::string(c.how) == "now" ? kJobScheduleNow : kJobScheduleDefault);
        CompleteJobFence(fence);
        EXPECT_EQ(1, state.combines.load());
        EXPECT_EQ(c.count, state.doneAtCombine.load());
        int wrong = 0;
        for (auto& h : state.hits)
            wrong += h.load() != 1;
        EXPECT_EQ(0, wrong);
    }
}

// A ForEach group is one job per iteration, whatever the number of workers: a batch counts its
// iterations, and a batch limit counted in jobs is reached by one ForEach of that many.
TEST_F(JobSystemTest, ForEachGroupHoldsOneJobPerIteration)
{
    struct Case { int count; int limit; int jobsInBatch; };
    const Case cases[] = {
        { 1, -1, 1 },
        { kWorkers + 2, -1, kWorkers + 2 }, // more iterations than threads that can take part
        { 100, -1, 100 },
        { 10, 10, 0 }, // kicked at the limit
        { 9, 10, 9 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " iterations, limit " << c.limit);
        ForEachState state(c.count);
        JobFence fence;
        {
            JobBatchDispatcher batch(kJobScheduleDefault, c.limit);
            batch.ScheduleJobForEach(fence, &CountIteration, &state, c.count, &CombineIterations);
            EXPECT_EQ(c.jobsInBatch, batch.GetBatchJobCount());
        }
        CompleteJobFence(fence);
        EXPECT_EQ(c.count, state.doneAtCombine.load());
    }
}

// Workers with nothing to run go to sleep instead of competing for the processors.
TEST_F(JobSystemTest, IdleWorkersSleep)
{
    ForEachState state(1000);
    JobFence fence;
    ScheduleJobForEach(fence, &CountIteration, &state, 1000, nullptr, kJobScheduleNow);
    CompleteJobFence(fence);
    for (int i = 0; i < 5000 && GetJobQueue().GetActiveWorkerCount() != 0; ++i)
        SleepSeconds(0.001);
    EXPECT_EQ(0, GetJobQueue().GetActiveWorkerCount());
    // And they wake for the next group.
    ForEachState again(100);
    ScheduleJobForEach(fence, &CountIteration, &again, 100, &CombineIterations, kJobScheduleNow);
    CompleteJobFence(fence);
    EXPECT_EQ(100, again.doneAtCombine.load());
}

TEST_F(JobSystemTest, ForEachOfNothingNeverCombines)
{
    ForEachState state(1);
    JobFence fence;
    ScheduleJobForEach(fence, &CountIteration, &state, 0, &CombineIterations);
    EXPECT_TRUE(IsFenceDone(fence));
    CompleteJobFence(fence);
    EXPECT_EQ(0, state.combines.load());
}

TEST_F(JobSystemTest, FenceWaitedASecondTimeReturnsAtOnce)
{
    std::atomic<int> counter{ 0 };
    JobFence fence;
    ScheduleJob(fence, &Increment, &counter);
    const JobFence copy = fence;
    CompleteJobFence(fence);
    EXPECT_EQ(1, counter.load());
    SyncFence(copy);
    EXPECT_TRUE(IsFenceDone(copy));
    CompleteJobFence(fence); // cleared: nothing to wait for
    EXPECT_EQ(1, counter.load());
}

TEST_F(JobSystemTest, OldFenceStaysDoneAfterItsGroupIsReusedAndScheduledAgain)
{
    // With every worker held, the main thread runs what it waits for and recycles the groups
    // itself, so its schedules get the old group back once the groups it took from the pool
    // before are used up.
    Blockers blockers;
    JobFence busy;
    ScheduleJobForEach(busy, &BlockWorker, &blockers, kWorkers, nullptr, kJobScheduleNow);
    for (int i = 0; i < kWorkers; ++i)
        blockers.started.WaitForSignal();

    std::atomic<int> counter{ 0 };
    JobFence old;
    ScheduleJob(old, &Increment, &counter, kJobScheduleNow);
    const JobFence kept = old;
    CompleteJobFence(old);

    JobFence again;
    int ran = 1;
    for (int i = 0; i < 100000; ++i)
    {
        ScheduleJob(again, &Increment, &counter, kJobScheduleNow);
        if (again.group == kept.group)
            break;
        CompleteJobFence(again);
        ++ran;
    }
    EXPECT_EQ(kept.group, again.group); // the same group, scheduled again
    EXPECT_FALSE(IsFenceDone(again));    // nobody can run it yet
    EXPECT_TRUE(IsFenceDone(kept));      // the old fence is still done
    SyncFence(kept);                     // and waiting on it returns at once
    EXPECT_EQ(ran, counter.load());
    CompleteJobFence(again);
    EXPECT_EQ(ran + 1, counter.load());

    for (int i = 0; i < kWorkers; ++i)
        blockers.release.Signal();
    CompleteJobFence(busy);
}

TEST_F(JobSystemTest, QueuedJobWaitedOnBeforeAWorkerTookItRunsOnTheWaitingThread)
{
    Blockers blockers;
    JobFence busy;
    ScheduleJobForEach(busy, &BlockWorker, &blockers, kWorkers, nullptr, kJobScheduleNow);
    for (int i = 0; i < kWorkers; ++i)
        blockers.started.WaitForSignal(); // every worker is inside a blocker

    std::atomic<int> ranOn{ 0 };
    JobFence fence;
    ScheduleJob(fence, &RecordThread, &ranOn); // through the pending queue
    CompleteJobFence(fence);
    EXPECT_EQ(1, ranOn.load());

    for (int i = 0; i < kWorkers; ++i)
        blockers.release.Signal();
    CompleteJobFence(busy);
    EXPECT_EQ(kWorkers, blockers.finished.load());
}

namespace
{
struct Releaser
{
    Blockers* blockers;
    int sleepsBefore;
};

void* ReleaseWhenMainSleeps(void* data)
{
    Releaser* r = static_cast<Releaser*>(data);
    while (GetJobQueue().GetMainThreadSleepCount() == r->sleepsBefore)
        sched_yield();
    for (int i = 0; i < 3; ++i)
        r->blockers->release.Signal();
    return nullptr;
}
}

TEST_F(JobSystemTest, MainThreadSleepsOnItsWaiterWhileWorkersAreBusy)
{
    ASSERT_TRUE(CurrentThreadIsMainThread());
    Blockers blockers;
    JobFence busy;
    ScheduleJobForEach(busy, &BlockWorker, &blockers, kWorkers, nullptr, kJobScheduleNow);
    for (int i = 0; i < kWorkers; ++i)
        blockers.started.WaitForSignal();

    Releaser releaser{ &blockers, GetJobQueue().GetMainThreadSleepCount() };
    Thread thread;
    thread.Run(&ReleaseWhenMainSleeps, &releaser);
    CompleteJobFence(busy); // nothing to run: sleeps until the group completes
    EXPECT_EQ(kWorkers, blockers.finished.load());
    EXPECT_EQ(releaser.sleepsBefore + 1, GetJobQueue().GetMainThreadSleepCount());
    thread.WaitForExit();
}

namespace
{
// The jobs of a wait inside a job: a (on the one worker) waits for group B, whose job b is
// chained behind group C's job c, run by a thread of the test's own.
struct NestedWait
{
    Semaphore aStarted, aMayWait, aWaiting, cStarted, cMayFinish;
    JobFence b;
    std::atomic<int> ran{ 0 }; // bit 0: a, 1: b, 2: c
    std::atomic<bool> stuck{ false };
    int sleepsBefore = 0;
};

void NestedA(void* data)
{
    NestedWait* w = static_cast<NestedWait*>(data);
    w->aStarted.Signal();
    w->aMayWait.WaitForSignal();
    w->aWaiting.Signal();
    SyncFence(w->b); // off the main thread, nothing ready: runs b once it is released
    w->ran.fetch_or(1);
}

void NestedB(void* data)
{
    static_cast<NestedWait*>(data)->ran.fetch_or(2);
}

void NestedC(void* data)
{
    NestedWait* w = static_cast<NestedWait*>(data);
    w->cStarted.Signal();
    w->cMayFinish.WaitForSignal();
    w->ran.fetch_or(4);
}

struct NestedRunner
{
    NestedWait* wait;
    JobFence c;
};

// Lets c finish, which releases b, once the main thread sleeps on a's fence.
void* FinishCWhenMainSleeps(void* data)
{
    NestedWait* w = static_cast<NestedWait*>(data);
    while (GetJobQueue().GetMainThreadSleepCount() == w->sleepsBefore)
        sched_yield();
    w->cMayFinish.Signal();
    // Only a guard against a hang, never how the test passes: were b never run, it runs here
    // so that the test ends and fails.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((w->ran.load() & 2) == 0)
    {
        if (std::chrono::steady_clock::now() >= giveUp)
        {
            w->stuck.store(true);
            TryExecuteOneJob();
        }
        sched_yield();
    }
    return nullptr;
}

// Runs c on a thread that is no worker (a waiter takes a queued group's jobs itself).
void* RunC(void* data)
{
    NestedRunner* r = static_cast<NestedRunner*>(data);
    Thread opener;
    opener.Run(&FinishCWhenMainSleeps, r->wait);
    SyncFence(r->c);
    opener.WaitForExit();
    return nullptr;
}
}

// With one worker: a waits on b's group, b is chained behind c, and the main thread sleeps on
// a's fence before c finishes on a thread that is no worker. Releasing b signals only the
// queue's semaphore; the worker waiting inside a runs b because a worker waiting on a fence
// never sleeps on it.
TEST(JobQueueTest, AWorkerWaitingOnAFenceRunsTheJobsReleasedBehindIt)
{
    ASSERT_TRUE(CurrentThreadIsMainThread());
    jobtest::JobQueueScope one(1);
    NestedWait w;
    JobFence a, c;
    ScheduleJob(a, &NestedA, &w, kJobScheduleNow);
    w.aStarted.WaitForSignal(); // the one worker is inside a
    ScheduleJob(c, &NestedC, &w); // queued: only the runner's wait takes it
    w.sleepsBefore = GetJobQueue().GetMainThreadSleepCount();
    NestedRunner runner{ &w, c };
    Thread cThread;
    cThread.Run(&RunC, &runner);
    w.cStarted.WaitForSignal();
    ScheduleJobDepends(w.b, &NestedB, &w, c, kJobScheduleNow); // chained behind the running c
    w.aMayWait.Signal();
    w.aWaiting.WaitForSignal();
    CompleteJobFence(a); // nothing to run here: asleep until a is done
    cThread.WaitForExit();
    EXPECT_EQ(7, w.ran.load());
    EXPECT_FALSE(w.stuck.load());
    CompleteJobFence(w.b);
    CompleteJobFence(c);
}

namespace
{
struct Pipeline
{
    std::atomic<int> stage{ 0 };
    std::atomic<int> order{ 0 };
    std::vector<int> values = std::vector<int>(64, 0);
    int sum = 0;
    int checkedSum = -1;
};

void FillValue(void* data, unsigned index)
{
    Pipeline* p = static_cast<Pipeline*>(data);
    p->values[index] = static_cast<int>(index) + 1; // plain writes: the dependency orders them
}

void SumValues(void* data)
{
    Pipeline* p = static_cast<Pipeline*>(data);
    int sum = 0;
    for (int v : p->values)
        sum += v;
    p->sum = sum;
}

void CheckSum(void* data)
{
    Pipeline* p = static_cast<Pipeline*>(data);
    p->checkedSum = p->sum;
}
}

TEST_F(JobSystemTest, DependentGroupsRunInOrder)
{
    const uint32_t flagCases[] = { kJobScheduleDefault, kJobScheduleNow };
    for (uint32_t first : flagCases)
    {
        for (uint32_t second : flagCases)
        {
            for (int round = 0; round < 20; ++round)
            {
                SCOPED_TRACE(testing::Message() << "flags " << first << "/" << second << " round " << round);
                Pipeline p;
                JobFence fill, sum, check;
                ScheduleJobForEach(fill, &FillValue, &p, 64, nullptr, first);
                ScheduleJobDepends(sum, &SumValues, &p, fill, second);
                ScheduleJobDepends(check, &CheckSum, &p, sum, first);
                CompleteJobFence(check);
                EXPECT_EQ(64 * 65 / 2, p.checkedSum);
                CompleteJobFence(fill);
                CompleteJobFence(sum);
            }
        }
    }
}

TEST_F(JobSystemTest, DifferentJobsEachRunOnce)
{
    std::atomic<int> a{ 0 }, b{ 0 }, c{ 0 };
    const JobDescriptor jobs[] = { { &Increment, &a }, { &Increment, &b }, { &Increment, &c }, { &Increment, &a } };
    JobFence fence;
    ScheduleDifferentJobsConcurrent(fence, jobs, 4);
    CompleteJobFence(fence);
    EXPECT_EQ(2, a.load());
    EXPECT_EQ(1, b.load());
    EXPECT_EQ(1, c.load());
    ScheduleDifferentJobsConcurrent(fence, jobs, 0);
    EXPECT_FALSE(fence.HasFence());
}

// Scheduling no different jobs leaves the fence as it was: its work is neither waited for nor
// run here, and the fence still holds it.
TEST_F(JobSystemTest, NoDifferentJobsLeaveTheFenceAndItsWorkAlone)
{
    std::atomic<int> counter{ 0 };
    const JobDescriptor jobs[] = { { &Increment, &counter } };
    JobFence fence;
    JobBatchDispatcher batch; // its job is invisible to the workers until kicked
    batch.ScheduleJob(fence, &Increment, &counter);
    const JobFence held = fence;
    ScheduleDifferentJobsConcurrent(fence, jobs, 0);
    ScheduleDifferentJobsConcurrentDepends(fence, jobs, 0, JobFence());
    EXPECT_EQ(0, counter.load());
    EXPECT_EQ(held.group, fence.group);
    EXPECT_EQ(held.version, fence.version);
    batch.KickJobs();
    CompleteJobFence(fence);
    EXPECT_EQ(1, counter.load());
}

TEST_F(JobSystemTest, BatchIsInvisibleUntilKickedButAWaiterRunsItsJobs)
{
    std::atomic<int> counter{ 0 };
    std::atomic<int> waited{ 0 };
    JobFence fences[4];
    {
        JobBatchDispatcher batch;
        for (int i = 0; i < 3; ++i)
            batch.ScheduleJob(fences[i], &Increment, &counter);
        batch.ScheduleJob(fences[3], &Increment, &waited, fences[0]);
        EXPECT_EQ(4, batch.GetBatchJobCount());
        EXPECT_EQ(0, counter.load()); // no worker can see them yet
        CompleteJobFence(fences[3]);  // runs its dependency and itself here
        EXPECT_EQ(1, waited.load());
        EXPECT_EQ(1, counter.load());
        batch.KickJobs();
        EXPECT_EQ(0, batch.GetBatchJobCount());
    }
    for (JobFence& f : fences)
        CompleteJobFence(f);
    EXPECT_EQ(3, counter.load());
}

TEST_F(JobSystemTest, BatchKicksItselfAtItsLimitAndOnDestruction)
{
    std::atomic<int> counter{ 0 };
    ForEachState state(5);
    JobFence a, b, c;
    {
        JobBatchDispatcher batch(kJobScheduleDefault, 2);
        batch.ScheduleJob(a, &Increment, &counter);
        EXPECT_EQ(1, batch.GetBatchJobCount());
        batch.ScheduleJob(b, &Increment, &counter);
        EXPECT_EQ(0, batch.GetBatchJobCount()); // kicked at the limit
        batch.ScheduleJobForEach(c, &CountIteration, &state, 5, &CombineIterations);
    }
    CompleteJobFence(a);
    CompleteJobFence(b);
    CompleteJobFence(c);
    EXPECT_EQ(2, counter.load());
    EXPECT_EQ(1, state.combines.load());
    EXPECT_EQ(5, state.doneAtCombine.load());
}

TEST_F(JobSystemTest, FenceListWaitsForEveryScheduledGroup)
{
    ForEachState first(10), second(20), third(5);
    JobFenceList::Handle handle;
    JobFenceList::Reset(handle, 4);
    JobFenceList::ScheduleForEach(handle, &CountIteration, &first, 10, JobFence(), &CombineIterations);
    JobFenceList::ScheduleForEach(handle, &CountIteration, &second, 20, JobFence(), nullptr);
    JobFenceList::ScheduleForEach(handle, &CountIteration, &third, 5, JobFence(), &CombineIterations);
    JobFenceList::ScheduleCleanup(handle);
    EXPECT_EQ(nullptr, handle.list);
    EXPECT_TRUE(handle.fence.HasFence());
    CompleteJobFence(handle.fence);
    EXPECT_EQ(1, first.combines.load());
    EXPECT_EQ(20, second.done.load());
    EXPECT_EQ(1, third.combines.load());
    JobFenceList::Reset(handle, 0);
}

TEST_F(JobSystemTest, FullFenceListWaitsInsteadOfOverflowing)
{
    ForEachState first(4), second(4);
    JobFenceList::Handle handle;
    JobFenceList::Reset(handle, 1);
    LogCapture log;
    JobFenceList::ScheduleForEach(handle, &CountIteration, &first, 4, JobFence(), nullptr);
    JobFenceList::ScheduleForEach(handle, &CountIteration, &second, 4, JobFence(), nullptr);
    EXPECT_EQ(1u, log.Count("JobFenceList is full"));
    EXPECT_EQ(4, second.done.load()); // already waited for
    // A list that was never cleaned up is waited for and freed by the next reset.
    JobFenceList::Reset(handle, 0);
    EXPECT_EQ(4, first.done.load());
    EXPECT_EQ(nullptr, handle.list);
}

namespace
{
struct Spawner
{
    std::atomic<int> total{ 0 };
    int rounds;
};

void AddIndex(void* data, unsigned)
{
    static_cast<Spawner*>(data)->total.fetch_add(1);
}

// Other threads schedule and wait too; they run jobs or yield, never sleep.
void* ScheduleAndWait(void* data)
{
    Spawner* s = static_cast<Spawner*>(data);
    for (int i = 0; i < s->rounds; ++i)
    {
        JobFence a, b;
        ScheduleJobForEach(a, &AddIndex, s, 5, nullptr, (i & 1) ? kJobScheduleNow : kJobScheduleDefault);
        ScheduleJobForEachDepends(b, &AddIndex, s, 3, a, nullptr);
        CompleteJobFence(b);
        CompleteJobFence(a);
    }
    return nullptr;
}
}

TEST_F(JobSystemTest, ManyThreadsScheduleAndWaitAtOnce)
{
    Spawner spawner;
    spawner.rounds = 300;
    Thread threads[3];
    for (Thread& t : threads)
        t.Run(&ScheduleAndWait, &spawner);
    ScheduleAndWait(&spawner);
    for (Thread& t : threads)
        t.WaitForExit();
    EXPECT_EQ(4 * 300 * 8, spawner.total.load());
}

TEST(JobQueueTest, ShutdownWakesSleepingWorkersAndFinishesQueuedWork)
{
    struct Case
    {
        int quitMode;
        bool queueWork;
    };
    const Case cases[] = { { 1, false }, { 2, false }, { 2, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "quit mode " << c.quitMode << (c.queueWork ? " with work" : ""));
        JobQueue* queue = new JobQueue(2, 65536, -1, kJobQueueDefault, "Test Queue", "Test Worker");
        while (queue->GetActiveWorkerCount() != 0 || queue->GetPendingJobCount() != 0)
            sched_yield(); // both asleep on the semaphore
        std::atomic<int> counter{ 0 };
        if (c.queueWork)
        {
            JobGroup* group = queue->AllocateGroup(1, nullptr, 0);
            JobInfo* job = static_cast<JobInfo*>(AtomicLoadPair(&group->state).first);
            job->function = &Increment;
            job->userData = &counter;
            job->index = 0;
            queue->ScheduleGroup(group, 0);
        }
        queue->Shutdown(c.quitMode);
        EXPECT_EQ(c.queueWork ? 1 : 0, counter.load());
        delete queue;
    }
}

namespace jobqueueordertest
{
// The worker's first job holds it until the test has scheduled the rest.
struct Gate
{
    Semaphore started;
    Semaphore release;
};

void HoldWorker(void* data)
{
    Gate* gate = static_cast<Gate*>(data);
    gate->started.Signal();
    gate->release.WaitForSignal();
}

struct Step
{
    std::vector<char>* order; // written by the one worker only, read after Shutdown
    char name;
};

void RecordStep(void* data)
{
    const Step* step = static_cast<const Step*>(data);
    step->order->push_back(step->name);
}
} // namespace jobqueueordertest

TEST(JobQueueTest, AFirstInFirstOutQueueRunsSingleJobsInTheOrderTheyCame)
{
    using namespace jobqueueordertest;
    struct Case
    {
        uint32_t flags;
        const char* order; // of a (queued), b (asked to be ready at once), c (queued)
    };
    // Without the flag the job made ready at once overtakes the one queued before it.
    const Case cases[] = { { kJobQueueDefault, "bac" }, { kJobQueueFirstInFirstOut, "abc" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "creation flags " << c.flags);
        JobQueue* queue = new JobQueue(1, 32768, -1, c.flags, "Test Queue", "Test Worker");
        EXPECT_EQ(c.flags, queue->GetCreationFlags());
        Gate gate;
        std::vector<char> order;
        Step a{ &order, 'a' }, b{ &order, 'b' }, cStep{ &order, 'c' };
        queue->ScheduleJob(&HoldWorker, &gate, nullptr, 0, 0);
        gate.started.WaitForSignal();
        queue->ScheduleJob(&RecordStep, &a, nullptr, 0, 0);
        queue->ScheduleJob(&RecordStep, &b, nullptr, 0, 1);
        queue->ScheduleJob(&RecordStep, &cStep, nullptr, 0, 0);
        gate.release.Signal();
        queue->Shutdown(2);
        EXPECT_EQ(std::string(c.order), std::string(order.begin(), order.end()));
        delete queue;
    }
}

namespace jobqueueprocessortest
{
// Confines the calling thread (and the threads it starts) to the first `count` processors it may
// run on, and gives it back its whole set at the end.
struct AffinityScope
{
    cpu_set_t previous;
    int count = 0;
    explicit AffinityScope(int wanted)
    {
        CPU_ZERO(&previous);
        sched_getaffinity(0, sizeof(previous), &previous);
        cpu_set_t confined;
        CPU_ZERO(&confined);
        for (int cpu = 0; cpu < CPU_SETSIZE && count < wanted; ++cpu)
        {
            if (CPU_ISSET(cpu, &previous))
            {
                CPU_SET(cpu, &confined);
                ++count;
            }
        }
        applied = count > 0 && sched_setaffinity(0, sizeof(confined), &confined) == 0;
    }
    ~AffinityScope()
    {
        if (applied)
            sched_setaffinity(0, sizeof(previous), &previous);
    }
    bool applied = false;
    AffinityScope(const AffinityScope&) = delete;
    AffinityScope& operator=(const AffinityScope&) = delete;
};

struct HeldWorkers
{
    Semaphore started;
    Semaphore release;
    std::vector<std::atomic<int>> hits;
    explicit HeldWorkers(int n) : hits(n) {}
};

// Takes one signal; false if none came within a generous bound, so that a worker never woken
// fails the test instead of hanging it (the bound only guards the failure, nothing waits on it).
bool TakeSignal(Semaphore& semaphore)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!semaphore.TryWaitForSignal())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::yield();
    }
    return true;
}

void BlockUntilReleased(void* data, unsigned index)
{
    HeldWorkers* b = static_cast<HeldWorkers*>(data);
    b->hits[index].fetch_add(1);
    b->started.Signal();
    b->release.WaitForSignal();
}

void CountOnce(void* data, unsigned index)
{
    static_cast<std::vector<std::atomic<int>>*>(data)->at(index).fetch_add(1);
}
} // namespace jobqueueprocessortest

// The default pool has one worker fewer than the processors the thread making it may run on,
// not than the machine has: on a machine shared out by processor sets more workers would only
// take turns on the same processors.
TEST(JobQueueTest, DefaultWorkerCountFollowsTheProcessorsTheThreadMayRunOn)
{
    using namespace jobqueueprocessortest;
    const int wantedCases[] = { 1, 2, 3 };
    for (int wanted : wantedCases)
    {
        jobtest::JobQueueScope none(0); // the queue there was comes back afterwards
        AffinityScope confined(wanted);
        if (!confined.applied)
            GTEST_SKIP() << "this process may not confine its threads";
        SCOPED_TRACE(testing::Message() << confined.count << " processors allowed");
        EXPECT_EQ(confined.count, GetAllowedProcessorCount());
        CreateJobQueue("Test Job System", "Worker Thread", -1);
        EXPECT_EQ(std::max(1, confined.count - 1), GetJobWorkerCount());
        DestroyJobQueue();
    }
}

// A pool of more workers than processors still runs a job on every worker at once (jobs that
// wait for each other are not held back), and runs every job of a group exactly once.
TEST(JobQueueTest, APoolLargerThanItsProcessorsRunsEveryJobOnceAndAllWorkersAtOnce)
{
    using namespace jobqueueprocessortest;
    AffinityScope confined(1);
    if (!confined.applied)
        GTEST_SKIP() << "this process may not confine its threads";
    const int kPoolWorkers = 3;
    JobQueue* queue = new JobQueue(kPoolWorkers, 65536, -1, kJobQueueDefault, "Test Queue", "Test Worker");

    HeldWorkers held(kPoolWorkers);
    JobGroup* heldGroup = queue->AllocateForEachGroup(&BlockUntilReleased, &held, kPoolWorkers, nullptr, nullptr, 0);
    const JobFence heldFence = queue->ScheduleGroup(heldGroup, 1);
    for (int i = 0; i < kPoolWorkers; ++i)
        ASSERT_TRUE(TakeSignal(held.started)) << "every worker inside a job, on one processor";
    for (int i = 0; i < kPoolWorkers; ++i)
        held.release.Signal();
    queue->WaitForJobGroup(heldFence.group, heldFence.version);
    for (const auto& h : held.hits)
        EXPECT_EQ(1, h.load());

    const int modes[] = { 0, 1 };
    for (int mode : modes)
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        for (int round = 0; round < 20; ++round)
        {
            std::vector<std::atomic<int>> hits(static_cast<size_t>(10 + round * 13));
            JobGroup* group = queue->AllocateForEachGroup(&CountOnce, &hits, static_cast<int>(hits.size()), nullptr, nullptr, 0);
            const JobFence fence = queue->ScheduleGroup(group, mode);
            queue->WaitForJobGroup(fence.group, fence.version);
            int wrong = 0;
            for (const auto& h : hits)
                wrong += h.load() != 1;
            EXPECT_EQ(0, wrong);
        }
    }
    queue->Shutdown(2);
    delete queue;
}

class BackgroundWorkerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateJobQueue("Test Job System", "Worker Thread", 2);
        CreateBackgroundWorker();
    }
    void TearDown() override
    {
        DestroyBackgroundWorker();
        DestroyJobQueue();
    }
};

namespace
{

struct CallbackLog
{
    std::vector<int> order;
};

struct CallbackItem
{
    CallbackLog* log;
    int value;
};

void AppendValue(void* data)
{
    CallbackItem* item = static_cast<CallbackItem*>(data);
    item->log->order.push_back(item->value);
}

void QueueFromBackground(void* data)
{
    CallbackItem* items = static_cast<CallbackItem*>(data);
    for (int i = 0; i < 3; ++i)
        GetBackgroundWorker().QueueMainThreadCallback(&AppendValue, &items[i]);
}
}

TEST_F(BackgroundWorkerTest, JobRunsAndItsCallbacksRunOnTheMainThreadInOrder)
{
    CallbackLog log;
    CallbackItem items[3] = { { &log, 1 }, { &log, 2 }, { &log, 3 } };
    JobFence fence = GetBackgroundWorker().ScheduleJob(&QueueFromBackground, items);
    CompleteJobFence(fence);
    EXPECT_TRUE(log.order.empty()); // nothing runs until the main thread asks
    GetBackgroundWorker().RunMainThreadCallbacks();
    EXPECT_EQ((std::vector<int>{ 1, 2, 3 }), log.order);
    GetBackgroundWorker().RunMainThreadCallbacks(); // each runs once
    EXPECT_EQ(3u, log.order.size());

    // Recycled nodes carry the right callbacks the second time round.
    QueueFromBackground(items);
    GetBackgroundWorker().RunMainThreadCallbacks();
    EXPECT_EQ((std::vector<int>{ 1, 2, 3, 1, 2, 3 }), log.order);
}

TEST_F(BackgroundWorkerTest, QueuedCallbacksAreDroppedAtDestruction)
{
    CallbackLog log;
    CallbackItem item{ &log, 9 };
    GetBackgroundWorker().QueueMainThreadCallback(&AppendValue, &item);
    DestroyBackgroundWorker();
    EXPECT_TRUE(log.order.empty());
    CreateBackgroundWorker();
}

TEST_F(BackgroundWorkerTest, BackgroundJobsMayDependOnEachOther)
{
    std::atomic<int> counter{ 0 };
    JobFence first = GetBackgroundWorker().ScheduleJob(&Increment, &counter);
    JobFence second = GetBackgroundWorker().ScheduleJob(&Increment, &counter, first);
    CompleteJobFence(second);
    EXPECT_TRUE(IsFenceDone(first));
    EXPECT_EQ(2, counter.load());
}

TEST(JobSystemWithoutQueueTest, SchedulingRunsTheWorkOnTheCallingThread)
{
    ASSERT_FALSE(HasJobQueue());
    ForEachState state(4);
    std::atomic<int> counter{ 0 };
    JobFence a, b;
    ScheduleJobForEach(a, &CountIteration, &state, 4, &CombineIterations);
    ScheduleJob(b, &Increment, &counter);
    EXPECT_EQ(4, state.doneAtCombine.load());
    EXPECT_EQ(1, counter.load());
    EXPECT_TRUE(IsFenceDone(a));
    CompleteJobFence(a);
    CompleteJobFence(b);
}
