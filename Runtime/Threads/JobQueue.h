// The job scheduler: a pool of worker threads running jobs (a function and its user data)
// scheduled in groups, each group optionally depending on another and returning a JobFence.
// Lock-free: ready jobs sit on an AtomicStack, queued groups in an AtomicQueue, each group
// carries a 16-byte {list, version} state. Any thread may schedule, wait and run jobs; a
// waiting thread runs jobs itself, and only the main thread sleeps (on its own semaphore)
// when there is nothing to run.
#pragma once

#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicPair.h"
#include "Runtime/Threads/CappedSemaphore.h"
#include "Runtime/Threads/JobTypes.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class AtomicQueue;
class AtomicStack;
class JobQueue;

// One job; a node of the job pool. The link of its AtomicNode chains the jobs of a group.
// One cache line, so that handing a job to another thread moves one line.
struct alignas(64) JobInfo : AtomicNode
{
    union
    {
        JobFunc function;
        JobForEachFunc forEachFunction;
    };
    void* userData;
    uint32_t index; // bits 0-29 the iteration index; bit 30: called with the index
    JobGroup* group;
};

static_assert(sizeof(JobInfo) == 64, "a job is one cache line");

// Count bits.
constexpr uint32_t kJobGroupQueuedBit = 0x80000000u;
constexpr uint32_t kJobIndexBit = 0x40000000u;
constexpr uint32_t kJobIndexMask = 0x3FFFFFFFu;

struct alignas(64) JobGroup
{
    // The first cache line holds what scheduling, taking and running a plain group reads and
    // writes; a group handed from the scheduling thread to a worker moves that line only.
    // {list, version}: at the scheduled version v the list is the chain of jobs not yet
    // taken; at v + 1 the jobs are taken and the list holds attached dependents and waiters;
    // at v + 2 the group is complete. Versions only grow, across recycling too.
    AtomicPair state;
    std::atomic<uint32_t> count; // unfinished jobs (+1 with a combine); bit 31 while queued
    int32_t mode;
    JobInfo* lastJob;
    JobFunc combine;
    AtomicNode* node; // pool node; data[0] points back to the group
    JobGroup* dependency;
    JobQueue* queue; // the queue whose counters and workers the group's jobs use
    // Read only with a combine or a real dependency.
    void* combineData;
    uint64_t dependencyVersion;
};

static_assert(offsetof(JobGroup, combineData) == 64, "the fields of a plain group fill the first cache line");

// Creation flags of a queue.
enum JobQueueFlags : uint32_t
{
    kJobQueueDefault = 0,
    // Jobs handed over one at a time (ScheduleJob) are taken first in, first out: every one goes
    // through the pending queue, also one asked to be made ready at once, which would otherwise
    // go on the ready stack and overtake the jobs queued before it. A queue whose callers rely
    // on their jobs running in the order given (a single worker doing file work) sets it.
    kJobQueueFirstInFirstOut = 1 << 1,
};

// The processors the calling thread may run on (its affinity mask, which threads it starts
// inherit), at least 1: on a machine shared out by processor sets this is fewer than the
// machine has, and threads beyond it only take turns on the same processors.
int GetAllowedProcessorCount();

class alignas(64) JobQueue
{
public:
    // workerCount threads named threadName, each with a TempAlloc stack of tempSize bytes;
    // processorBase >= 0 binds worker i to processor base + i (a hint); flags: JobQueueFlags.
    JobQueue(int workerCount, size_t tempSize, int processorBase, uint32_t flags, const char* name, const char* threadName);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Quit mode 1: stop at once; 2: stop when no work is left. Only the first call acts.
    void Shutdown(int quitMode);

    JobGroup* AllocateGroup(int jobCount, JobGroup* dependency, uint64_t dependencyVersion);
    // A ForEach group of count iterations (count > 0), combine run once after the last.
    JobGroup* AllocateForEachGroup(JobForEachFunc function, void* userData, int count, JobFunc combine, JobGroup* dependency, uint64_t dependencyVersion);
    // mode 1: make the jobs ready now; other modes: through the pending queue.
    JobFence ScheduleGroup(JobGroup* group, int mode);
    void WaitForJobGroup(JobGroup* group, uint64_t fenceVersion);
    // One job after the dependency {group, version} (null: none), scheduled with mode as
    // ScheduleGroup takes it; a first-in-first-out queue always takes the pending road.
    JobFence ScheduleJob(JobFunc function, void* userData, JobGroup* dependency, uint64_t dependencyVersion, int mode);

    bool ExecuteOneJob();
    bool ProcessPendingGroup();
    bool ExecuteOneJobOrGroup();

    void SetThreadPriority(ThreadPriority priority);

    // The fence of the sync point: a dependency on it holds nothing back.
    JobGroup* GetSyncPoint() const { return m_SyncPoint; }
    uint64_t GetSyncPointVersion() const { return m_SyncPointVersion; }

    int GetWorkerCount() const { return m_WorkerCount; }
    uint32_t GetCreationFlags() const { return m_Flags; }
    // Can be below 0 for a while: a thread waiting on a batch's fence runs its jobs (counted
    // finished) before KickJobs counts them scheduled. Finished is read first, so a job
    // scheduled meanwhile adds to the count rather than taking from it.
    int GetPendingJobCount() const
    {
        const uint32_t finished = m_FinishedJobs.load();
        return static_cast<int>(m_ScheduledJobs.load() - finished);
    }
    int GetActiveWorkerCount() const { return m_ActiveWorkers.load(); }
    // How often the main thread went to sleep waiting for a group (a statistic).
    int GetMainThreadSleepCount() const { return m_MainThreadSleeps.load(); }
    const char* GetName() const { return m_Name; }

    // Used by the batch dispatcher: make a chain of queued group nodes visible at once.
    void EnqueuePendingGroups(AtomicNode* first, AtomicNode* last, int jobCount);

private:
    friend struct JobQueueInternals;
    static void* WorkerLoop(void* queue);
    void WaitForJobGroupRunningJobs(JobGroup* group, uint64_t fenceVersion);

    int TakeGroupJobs(JobGroup* group, JobInfo* chain, uint64_t version, uint32_t countDelta, bool runFirst);
    void ChainToDependency(JobGroup* group, JobInfo* first, JobInfo* last);
    int ExecuteJob(JobInfo* job, uint64_t completionVersion, uint32_t countDelta);
    void HelpDependency(JobGroup* group);
    bool AttachWaiter(JobGroup* group, uint64_t fenceVersion, void* holder);
    // The main thread's wait, without running jobs, until the group is past fenceVersion - 1:
    // a short spin, then asleep on the thread's waiter semaphore.
    void WaitWhileRunning(JobGroup* group, uint64_t fenceVersion);
    void PushReady(JobInfo* first, JobInfo* last, int count);
    void ReleaseDependents(JobInfo* list);
    bool HasRealDependency(const JobGroup* group) const
    {
        return group->dependency != nullptr && group->dependency != m_SyncPoint;
    }

    // Read by every schedule and every job run, written rarely.
    AtomicStack* m_ReadyStack;
    AtomicQueue* m_PendingQueue;
    JobGroup* m_SyncPoint;
    uint64_t m_SyncPointVersion;
    int m_WorkerCount;
    uint32_t m_Flags;
    Thread* m_Threads;
    std::atomic<int> m_QuitMode{ 0 };
    std::atomic<bool> m_ShutDown{ false };
    std::atomic<int> m_MainThreadSleeps{ 0 };
    char m_Name[64];
    // The pending jobs are the scheduled ones less the finished ones, two counters apart: the
    // scheduling thread and the workers each change a line of their own, instead of taking
    // one line from each other for every job (and the line of the fields above with it).
    alignas(64) std::atomic<uint32_t> m_ScheduledJobs{ 0 };
    alignas(64) std::atomic<uint32_t> m_FinishedJobs{ 0 };
    // Changed when a worker goes to sleep or wakes up.
    alignas(64) CappedSemaphore m_Semaphore;
    std::atomic<int> m_ActiveWorkers{ 0 };
};

// The process-wide pools of groups and jobs are shared by every queue and live in static
// storage; this frees their nodes, once no queue is left.
void DestroyJobPools();
