/*
 * Schedules work onto one process-wide queue and waits for it through fences. A schedule call
 * waits for the fence's earlier work, turns the dependency into a group and version, allocates a
 * group, fills in its jobs and stores the fence that ScheduleGroup returns. Without a queue the
 * same calls wait for the dependency and run the work inline, leaving the fence empty. Waiting
 * compares the fence with the version in the group's state, and goes to a queue only while that
 * group is unfinished. The remaining functions split an item count into jobs and block ranges.
 */
#include "Runtime/Threads/JobSystem.h"

#include "Runtime/Threads/BackgroundWorker.h"
#include "Runtime/Threads/JobQueue.h"

#include <algorithm>

namespace jobsystem_detail
{
// Owned here. Null before CreateJobQueue and after DestroyJobQueue, which is what sends the
// schedule calls down their inline path.
JobQueue* g_JobQueue = nullptr;

// The queue that waits: the main one, or the background one when it is the only queue.
JobQueue* WaitingQueue()
{
    if (g_JobQueue != nullptr)
        return g_JobQueue;
    return HasBackgroundWorker() ? &GetBackgroundWorker().GetQueue() : nullptr;
}

struct Dependency
{
    JobGroup* group;
    uint64_t version;
};

// An explicit fence wins over the flag. Otherwise the group gets the queue's sync point, or null
// with kJobNoSyncPointDependency; HasRealDependency counts neither as something to wait for.
Dependency ResolveDependency(JobQueue& queue, const JobFence& dependsOn, uint32_t flags)
{
    if (dependsOn.group != nullptr)
        return Dependency{ dependsOn.group, dependsOn.version };
    if ((flags & kJobNoSyncPointDependency) != 0)
        return Dependency{ nullptr, 0 };
    return Dependency{ queue.GetSyncPoint(), queue.GetSyncPointVersion() };
}

// Valid only between allocating and scheduling a group: after ScheduleGroup another thread may
// take the chain, and the same state then lists dependents and waiters.
JobInfo* FirstJob(JobGroup* group)
{
    return static_cast<JobInfo*>(AtomicLoadPair(&group->state).first);
}

int ModeFor(uint32_t flags)
{
    return (flags & kJobScheduleNow) != 0 ? 1 : 0;
}
}

using namespace jobsystem_detail;

void CreateJobQueue(const char* name, const char* threadName, int workerCount)
{
    if (g_JobQueue != nullptr)
        return;
    g_JobQueue = new JobQueue(JobWorkerCountFor(workerCount, GetAllowedProcessorCount()), 262144, -1, kJobQueueDefault, name, threadName);
}

// A negative request leaves one processor for the calling thread: -1 on 8 processors gives 7, on 1
// gives 0, raised to 1. A request of 500 is cut to 128.
int JobWorkerCountFor(int requested, int processorCount)
{
    const int workers = requested < 0 ? processorCount - 1 : requested;
    return std::max(1, std::min(workers, 128));
}

void DestroyJobQueue()
{
    delete g_JobQueue;
    g_JobQueue = nullptr;
    // The pools are shared with the background worker's queue, so they stay while that one exists.
    if (!HasBackgroundWorker())
        DestroyJobPools();
}

JobQueue& GetJobQueue()
{
    return *g_JobQueue;
}

bool HasJobQueue()
{
    return g_JobQueue != nullptr;
}

int GetJobWorkerCount()
{
    return g_JobQueue != nullptr ? g_JobQueue->GetWorkerCount() : 0;
}

void CreateJobSystem()
{
    CreateJobQueue("Orvex Job System", "Worker Thread", -1);
    CreateBackgroundWorker();
}

void DestroyJobSystem()
{
    // The background worker goes first, because DestroyJobQueue frees the shared pools only when
    // no background worker is left.
    DestroyBackgroundWorker();
    DestroyJobQueue();
}

void ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn, uint32_t flags)
{
    // If dependsOn is the same object as fence, its work is finished and the fence cleared here,
    // so it counts below as no dependency.
    CompleteJobFence(fence);
    if (g_JobQueue == nullptr)
    {
        // No job system (before start-up or after shutdown): the work runs here and now.
        SyncFence(dependsOn);
        function(userData);
        return;
    }
    JobQueue& queue = *g_JobQueue;
    const Dependency dependency = ResolveDependency(queue, dependsOn, flags);
    JobGroup* group = queue.AllocateGroup(1, dependency.group, dependency.version);
    JobInfo* job = FirstJob(group);
    job->function = function;
    job->userData = userData;
    // With kJobIndexBit clear the job is called with userData alone, not as an iteration.
    job->index = 0;
    // The job must be completely filled in by now, since a worker may run it before this call
    // returns.
    fence = queue.ScheduleGroup(group, ModeFor(flags));
}

void ScheduleJob(JobFence& fence, JobFunc function, void* userData, uint32_t flags)
{
    ScheduleJobDepends(fence, function, userData, JobFence(), flags);
}

void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, int count, const JobFence& dependsOn, JobFunc combine, uint32_t flags)
{
    CompleteJobFence(fence);
    if (count <= 0)
        return; // nothing runs, not even the combine
    if (g_JobQueue == nullptr)
    {
        SyncFence(dependsOn);
        for (int i = 0; i < count; ++i)
            function(userData, static_cast<unsigned>(i));
        if (combine != nullptr)
            combine(userData);
        return;
    }
    JobQueue& queue = *g_JobQueue;
    const Dependency dependency = ResolveDependency(queue, dependsOn, flags);
    JobGroup* group = queue.AllocateForEachGroup(function, userData, count, combine, dependency.group, dependency.version);
    fence = queue.ScheduleGroup(group, ModeFor(flags));
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combine, uint32_t flags)
{
    ScheduleJobForEachDepends(fence, function, userData, count, JobFence(), combine, flags);
}

void ScheduleDifferentJobsConcurrentDepends(JobFence& fence, const JobDescriptor* jobs, int count, const JobFence& dependsOn, uint32_t flags)
{
    // No jobs: nothing at all happens, the fence keeps its work unwaited.
    if (count <= 0)
        return;
    CompleteJobFence(fence);
    if (g_JobQueue == nullptr)
    {
        SyncFence(dependsOn);
        for (int i = 0; i < count; ++i)
            jobs[i].function(jobs[i].userData);
        return;
    }
    JobQueue& queue = *g_JobQueue;
    const Dependency dependency = ResolveDependency(queue, dependsOn, flags);
    JobGroup* group = queue.AllocateGroup(count, dependency.group, dependency.version);
    int i = 0;
    // AllocateGroup made count jobs, so i stays inside the array. The descriptors are copied and
    // the array may go once this returns, but what userData points to must last until the jobs
    // have run.
    for (JobInfo* job = FirstJob(group); job != nullptr; job = static_cast<JobInfo*>(job->Next()), ++i)
    {
        job->function = jobs[i].function;
        job->userData = jobs[i].userData;
        job->index = 0;
    }
    fence = queue.ScheduleGroup(group, ModeFor(flags));
}

void ScheduleDifferentJobsConcurrent(JobFence& fence, const JobDescriptor* jobs, int count, uint32_t flags)
{
    ScheduleDifferentJobsConcurrentDepends(fence, jobs, count, JobFence(), flags);
}

bool IsFenceDone(const JobFence& fence)
{
    if (fence.group == nullptr)
        return true;
    const uint64_t version = AtomicLoadPair(&fence.group->state).second;
    // The fence's version is the scheduled one plus 2. For a fence of 4, a group at 2 (scheduled)
    // or 3 (taken) is unfinished; 4 is complete, and 6 or 7 means the group was recycled, so the
    // old work is done.
    return version != fence.version - 2 && version != fence.version - 1;
}

void SyncFence(JobFence fence)
{
    if (IsFenceDone(fence))
        return;
    if (JobQueue* queue = WaitingQueue())
        queue->WaitForJobGroup(fence.group, fence.version);
}

void CompleteJobFence(JobFence& fence)
{
    SyncFence(fence);
    fence.Clear();
}

bool TryExecuteOneJob()
{
    return g_JobQueue != nullptr && g_JobQueue->ExecuteOneJobOrGroup();
}

int CalculateJobCount(int workerCount, int itemCount, int minimumItemsPerJob)
{
    // Tested before the item count, so without workers even zero items give 1 job;
    // ConfigureBlockRanges still returns no ranges for them.
    if (workerCount <= 0)
        return 1;
    if (minimumItemsPerJob <= 0 || itemCount <= 0)
        return 0;
    // Rounds up, in 64 bits so that an itemCount near INT_MAX cannot overflow. 100 items of at
    // least 10 make 10 jobs, which 3 workers limit to 2 x 3 + 2 = 8.
    const int64_t jobs = (static_cast<int64_t>(itemCount) + minimumItemsPerJob - 1) / minimumItemsPerJob;
    const int64_t limited = std::min<int64_t>(jobs, 2 * static_cast<int64_t>(workerCount) + 2);
    return static_cast<int>(std::min<int64_t>(limited, 16));
}

int CalculateJobCount(int itemCount, int minimumItemsPerJob)
{
    return CalculateJobCount(GetJobWorkerCount(), itemCount, minimumItemsPerJob);
}

int ConfigureBlockRanges(BlockRange* ranges, int itemCount, int jobCount)
{
    // No items or no jobs: no ranges (and no division by zero).
    if (itemCount <= 0 || jobCount <= 0)
        return 0;
    const int64_t items = itemCount;
    const int64_t perJob = (items + jobCount - 1) / jobCount;
    // Rounding perJob up can leave fewer ranges than jobs: 10 items in 6 jobs give 2 per job and 5
    // ranges. Callers must schedule the returned count, not jobCount.
    const int64_t count = (items + perJob - 1) / perJob;
    for (int64_t i = 0; i < count; ++i)
    {
        ranges[i].startIndex = static_cast<uint64_t>(i * perJob);
        // The last range takes the remainder, which is at least 1: 10 items in 4 jobs split into
        // 3, 3, 3 and 1.
        ranges[i].rangeSize = static_cast<uint64_t>(i == count - 1 ? items - i * perJob : perJob);
        ranges[i].rangesTotal = static_cast<uint64_t>(count);
    }
    return static_cast<int>(count);
}

// Room for 16 ranges is enough for any input, as CalculateJobCount never returns more.
int ConfigureJobBlockRanges(BlockRange* ranges, int itemCount, int minimumItemsPerJob)
{
    return ConfigureBlockRanges(ranges, itemCount, CalculateJobCount(itemCount, minimumItemsPerJob));
}
