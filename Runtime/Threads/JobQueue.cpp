#include "Runtime/Threads/JobQueue.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/ProcessorYield.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/ThreadLocalKey.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <sched.h>
#include <unistd.h>

namespace jobqueue_detail
{
// Shared by every queue. Nodes in them are only freed by DestroyJobPools, when no queue is
// left: a stale pop may still read a node's link, so a node must never be freed while any
// queue runs.
AtomicStack g_GroupPool;
AtomicStack g_JobPool;

struct WaiterHolder
{
    Semaphore semaphore;
};

// Each thread's semaphore for sleeping on a group; never freed (one per waiting thread).
ThreadLocalValue<WaiterHolder> g_WaiterHolder;

void SignalWaiterJob(void* holder)
{
    static_cast<WaiterHolder*>(holder)->semaphore.Signal();
}

WaiterHolder* GetWaiterHolder()
{
    WaiterHolder* holder = g_WaiterHolder.Get();
    if (holder == nullptr)
    {
        void* memory = AllocateMemory(sizeof(WaiterHolder), 16, kMemThread, 0, __FILE__, __LINE__);
        holder = new (memory) WaiterHolder();
        g_WaiterHolder.Set(holder);
    }
    return holder;
}

// Finished jobs first go to a small cache of the thread that ran them and reach the shared
// pool in chains: one exchange per kFreeJobBatch jobs instead of one per job on a line every
// worker fights over. Workers flush at exit, other threads when their wait ends.
constexpr int kFreeJobBatch = 32;

struct FreeJobCache
{
    AtomicStack* pool;
    AtomicNode* first = nullptr;
    AtomicNode* last = nullptr;
    int count = 0;

    void Flush()
    {
        if (first == nullptr)
            return;
        pool->PushAll(first, last);
        first = last = nullptr;
        count = 0;
    }
    // A thread that ends with nodes in its cache hands them back, so that the pools can
    // free them.
    ~FreeJobCache() { Flush(); }
};

thread_local FreeJobCache t_FreeJobs{ &g_JobPool };
// Finished groups the same way: a thread that schedules and runs one small group after
// another (a single worker taking one job per group) would otherwise push every group back
// on the pool's head while the scheduling thread pops from it, the two fighting over one line
// per group.
thread_local FreeJobCache t_FreeGroups{ &g_GroupPool };

void FlushFreeJobs()
{
    t_FreeGroups.Flush();
    t_FreeJobs.Flush();
}

AtomicNode* TakeCached(FreeJobCache& cache)
{
    AtomicNode* node = cache.first;
    if (node == nullptr)
        return nullptr;
    cache.first = node->Next();
    if (cache.first == nullptr)
        cache.last = nullptr;
    --cache.count;
    return node;
}

// Nodes a thread took from a shared pool in one exchange and hands to its own allocations
// one by one: a thread that schedules one small group after another (the cloud services'
// scheduler: one job per event) otherwise pays an exchange on the pool's head, which the
// threads recycling nodes change too, for every group and every job. The chain is not walked
// when taken, only when a thread hands back what it still holds (when it ends, or when the
// pools are destroyed).
struct PoolReserve
{
    AtomicStack* pool;
    AtomicNode* first = nullptr;

    AtomicNode* Take()
    {
        AtomicNode* node = first;
        if (node == nullptr && (node = pool->PopAll()) == nullptr)
            return nullptr;
        first = node->Next();
        return node;
    }
    void Return()
    {
        if (first == nullptr)
            return;
        AtomicNode* last = first;
        while (AtomicNode* next = last->Next())
            last = next;
        pool->PushAll(first, last);
        first = nullptr;
    }
    ~PoolReserve() { Return(); }
};

thread_local PoolReserve t_JobReserve{ &g_JobPool };
thread_local PoolReserve t_GroupReserve{ &g_GroupPool };

JobInfo* AllocateJob()
{
    if (AtomicNode* node = TakeCached(t_FreeJobs))
        return static_cast<JobInfo*>(node);
    if (AtomicNode* node = t_JobReserve.Take())
        return static_cast<JobInfo*>(node);
    void* memory = AllocateMemory(sizeof(JobInfo), alignof(JobInfo), kMemThread, 0, __FILE__, __LINE__);
    return new (memory) JobInfo();
}

void FreeJob(JobInfo* job)
{
    FreeJobCache& cache = t_FreeJobs;
    job->Link(cache.first);
    cache.first = job;
    if (cache.last == nullptr)
        cache.last = job;
    if (++cache.count >= kFreeJobBatch)
        cache.Flush();
}

// The group's completion is written before this: a stale fence on it reads as done however
// long the group waits in a cache before it is reused.
void RecycleGroup(JobGroup* group)
{
    FreeJobCache& cache = t_FreeGroups;
    AtomicNode* node = group->node;
    node->Link(cache.first);
    cache.first = node;
    if (cache.last == nullptr)
        cache.last = node;
    if (++cache.count >= kFreeJobBatch)
        cache.Flush();
}

// How long a thread waiting for a group whose last jobs run elsewhere keeps looking before it
// sleeps: long enough that a group about to finish spares it a wake-up, short enough that it
// does not hold a processor other threads need on a busy machine. Timed, since a pause
// instruction takes from a few to over a hundred nanoseconds depending on the processor.
constexpr auto kIdleLook = std::chrono::microseconds(30);

// Looks at found() between pause instructions for kIdleLook; true as soon as it is.
template<class Found>
bool LookBriefly(Found found)
{
    const auto deadline = std::chrono::steady_clock::now() + kIdleLook;
    for (unsigned spin = 1;; ++spin)
    {
        ProcessorYield();
        if (found())
            return true;
        if ((spin & 15) == 0 && std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

bool IsOdd(uint64_t version)
{
    return (version & 1) != 0;
}

uint64_t VersionOf(const JobGroup* group)
{
    return AtomicLoadPair(&group->state).second;
}

JobInfo* FirstJob(const AtomicPair& state)
{
    return static_cast<JobInfo*>(state.first);
}

// Prepends the chain first..last to a group's list while its version is still `version`.
bool AttachToGroup(JobGroup* group, uint64_t version, JobInfo* first, JobInfo* last)
{
    AtomicPair state = AtomicLoadPair(&group->state);
    while (state.second == version)
    {
        last->Link(FirstJob(state));
        if (AtomicCompareExchangePair(&group->state, state, AtomicPair{ first, version }))
            return true;
    }
    return false;
}
}

using namespace jobqueue_detail;

int GetAllowedProcessorCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
    {
        const int count = CPU_COUNT(&allowed);
        if (count > 0)
            return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

struct JobQueueInternals
{
    // Only the fields of a group the caller owns (not yet complete) are read here: a group
    // named as a dependency may already be recycled and refilled by another thread.
    static bool DependsOnSyncPoint(const JobGroup* owner, const JobGroup* dependency)
    {
        return dependency == owner->queue->m_SyncPoint;
    }
    static bool HasRealDependency(const JobGroup* group)
    {
        return group->dependency != nullptr && !DependsOnSyncPoint(group, group->dependency);
    }
    // A chain of one group's jobs becomes ready on that group's queue.
    static void PushReady(JobInfo* first, JobInfo* last)
    {
        first->group->queue->m_ReadyStack->PushAll(first, last);
    }
};

void DestroyJobPools()
{
    FlushFreeJobs();
    t_GroupReserve.Return();
    t_JobReserve.Return();
    for (AtomicNode* node = g_GroupPool.PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->Next();
        JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
        group->~JobGroup();
        FreeMemory(group, kMemThread);
        FreeMemory(node, kMemThread);
        node = next;
    }
    for (AtomicNode* node = g_JobPool.PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->Next();
        FreeMemory(node, kMemThread);
        node = next;
    }
}

JobQueue::JobQueue(int workerCount, size_t tempSize, int processorBase, uint32_t flags, const char* name, const char* threadName)
    : m_ReadyStack(CreateAtomicStack()), m_PendingQueue(CreateAtomicQueue()), m_SyncPoint(nullptr), m_SyncPointVersion(0),
      m_WorkerCount(workerCount), m_Flags(flags), m_Threads(nullptr), m_Name(), m_Semaphore(workerCount)
{
    std::strncpy(m_Name, name != nullptr ? name : "", sizeof(m_Name) - 1);
    m_Name[sizeof(m_Name) - 1] = '\0';
    m_SyncPoint = AllocateGroup(0, nullptr, 0);
    m_SyncPointVersion = VersionOf(m_SyncPoint) + 2;

    m_Threads = new Thread[static_cast<size_t>(std::max(workerCount, 0))];
    for (int i = 0; i < workerCount; ++i)
    {
        m_Threads[i].SetName(threadName);
        m_Threads[i].SetTempAllocatorSize(tempSize);
        m_Threads[i].SetPriority(kNormalPriority);
        m_Threads[i].Run(&JobQueue::WorkerLoop, this, 0, processorBase >= 0 ? (1 << (processorBase + i)) : -1);
    }
}

JobQueue::~JobQueue()
{
    Shutdown(1);
}

void JobQueue::Shutdown(int quitMode)
{
    if (m_ShutDown.exchange(true))
        return;
    m_QuitMode.store(quitMode);
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Semaphore.Signal(1);
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Threads[i].WaitForExit(true);
    delete[] m_Threads;
    m_Threads = nullptr;
    RecycleGroup(m_SyncPoint);
    DestroyAtomicQueue(m_PendingQueue);
    DestroyAtomicStack(m_ReadyStack);
    m_PendingQueue = nullptr;
    m_ReadyStack = nullptr;
}

void JobQueue::SetThreadPriority(ThreadPriority priority)
{
    for (int i = 0; i < m_WorkerCount && m_Threads != nullptr; ++i)
        m_Threads[i].SetPriority(priority);
}

JobGroup* JobQueue::AllocateGroup(int jobCount, JobGroup* dependency, uint64_t dependencyVersion)
{
    JobGroup* group;
    AtomicNode* node = TakeCached(t_FreeGroups);
    if (node == nullptr)
        node = t_GroupReserve.Take();
    if (node != nullptr)
    {
        group = static_cast<JobGroup*>(node->GetData(0));
    }
    else
    {
        void* nodeMemory = AllocateMemory(sizeof(AtomicNode), 16, kMemThread, 0, __FILE__, __LINE__);
        AtomicNode* fresh = new (nodeMemory) AtomicNode{ nullptr, { nullptr, nullptr, nullptr } };
        void* groupMemory = AllocateMemory(sizeof(JobGroup), alignof(JobGroup), kMemThread, 0, __FILE__, __LINE__);
        group = new (groupMemory) JobGroup();
        group->state = AtomicPair{ nullptr, 0 };
        group->node = fresh;
        fresh->SetData(0, group);
    }

    // Jobs come from the pool in one exchange when it holds enough: the rest goes back in one.
    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    int taken = 0;
    if (jobCount > 1)
    {
        AtomicNode* chain = g_JobPool.PopAll();
        AtomicNode* chainLast = chain;
        while (chain != nullptr && taken < jobCount)
        {
            JobInfo* job = static_cast<JobInfo*>(chain);
            chain = chain->Next();
            job->group = group;
            job->index = 0;
            if (last != nullptr)
                last->Link(job);
            else
                first = job;
            last = job;
            ++taken;
        }
        if (chain != nullptr)
        {
            chainLast = chain;
            while (AtomicNode* next = chainLast->Next())
                chainLast = next;
            g_JobPool.PushAll(chain, chainLast);
        }
    }
    for (; taken < jobCount; ++taken)
    {
        JobInfo* job = AllocateJob();
        job->group = group;
        job->index = 0;
        if (last != nullptr)
            last->Link(job);
        else
            first = job;
        last = job;
    }
    if (last != nullptr)
        last->Link(nullptr);

    group->count.store(static_cast<uint32_t>(std::max(jobCount, 0)));
    group->lastJob = last;
    group->combine = nullptr;
    group->combineData = nullptr;
    group->dependency = dependency;
    group->dependencyVersion = dependencyVersion;
    group->mode = 0;
    group->queue = this;
    // Keep the version: a stale fence on this group must go on reading as done.
    AtomicPair state = AtomicLoadPair(&group->state);
    while (!AtomicCompareExchangePair(&group->state, state, AtomicPair{ first, state.second }))
    {
    }
    return group;
}

JobGroup* JobQueue::AllocateForEachGroup(JobForEachFunc function, void* userData, int count, JobFunc combine, JobGroup* dependency, uint64_t dependencyVersion)
{
    // One job per iteration, its index in the job's index word (30 bits: larger counts stop
    // at the last index the word can hold).
    const int iterations = std::min(count, static_cast<int>(kJobIndexMask) + 1);
    JobGroup* group = AllocateGroup(iterations, dependency, dependencyVersion);
    uint32_t index = 0;
    for (JobInfo* job = FirstJob(AtomicLoadPair(&group->state)); job != nullptr; job = static_cast<JobInfo*>(job->Next()), ++index)
    {
        job->forEachFunction = function;
        job->userData = userData;
        job->index = index | kJobIndexBit;
    }
    if (combine != nullptr)
    {
        group->combine = combine;
        group->combineData = userData;
        group->count.fetch_add(1);
    }
    return group;
}

JobFence JobQueue::ScheduleGroup(JobGroup* group, int mode)
{
    const AtomicPair state = AtomicLoadPair(&group->state);
    if (FirstJob(state) == nullptr)
    {
        // Nothing to run (a ForEach of 0 iterations never runs its combine).
        RecycleGroup(group);
        return JobFence();
    }
    const uint64_t version = state.second;
    const int jobs = static_cast<int>(group->count.load() & ~kJobGroupQueuedBit) - (group->combine != nullptr ? 1 : 0);
    m_ScheduledJobs.fetch_add(static_cast<uint32_t>(jobs));
    group->mode = mode;

    if (mode == 1)
    {
        const AtomicPair taken = AtomicExchangePair(&group->state, AtomicPair{ nullptr, version + 1 });
        if (JobQueueInternals::HasRealDependency(group))
            ChainToDependency(group, FirstJob(taken), group->lastJob);
        else
            m_ReadyStack->PushAll(FirstJob(taken), group->lastJob);
    }
    else
    {
        group->count.fetch_or(kJobGroupQueuedBit);
        m_PendingQueue->Enqueue(group->node);
    }
    m_Semaphore.Signal(std::min(m_WorkerCount, jobs));
    JobFence fence;
    fence.group = group;
    fence.version = version + 2;
    return fence;
}

JobFence JobQueue::ScheduleJob(JobFunc function, void* userData, JobGroup* dependency, uint64_t dependencyVersion, int mode)
{
    if (dependency == nullptr)
    {
        dependency = m_SyncPoint;
        dependencyVersion = m_SyncPointVersion;
    }
    JobGroup* group = AllocateGroup(1, dependency, dependencyVersion);
    JobInfo* job = FirstJob(AtomicLoadPair(&group->state));
    job->function = function;
    job->userData = userData;
    job->index = 0;
    // The pending queue hands groups out in the order they came; the ready stack does not.
    if ((m_Flags & kJobQueueFirstInFirstOut) != 0 && mode == 1)
        mode = 0;
    return ScheduleGroup(group, mode);
}

void JobQueue::EnqueuePendingGroups(AtomicNode* first, AtomicNode* last, int jobCount)
{
    m_ScheduledJobs.fetch_add(static_cast<uint32_t>(jobCount));
    m_PendingQueue->EnqueueAll(first, last);
    m_Semaphore.Signal(std::min(m_WorkerCount, jobCount));
}

void JobQueue::ChainToDependency(JobGroup* group, JobInfo* first, JobInfo* last)
{
    JobGroup* owner = group;
    JobGroup* dependency = group->dependency;
    uint64_t fence = group->dependencyVersion;
    while (dependency != nullptr && !JobQueueInternals::DependsOnSyncPoint(owner, dependency))
    {
        AtomicPair state = AtomicLoadPair(&dependency->state);
        if (state.second == fence - 2)
        {
            // Not started: take its jobs, hang ours on it, and go on with its own dependency.
            AtomicPair expected = state;
            if (FirstJob(state) != nullptr &&
                AtomicCompareExchangePair(&dependency->state, expected, AtomicPair{ nullptr, fence - 1 }))
            {
                JobInfo* dependencyFirst = FirstJob(state);
                JobInfo* dependencyLast = dependency->lastJob;
                if (!AttachToGroup(dependency, fence - 1, first, last))
                    JobQueueInternals::PushReady(first, last);
                first = dependencyFirst;
                last = dependencyLast;
                owner = dependency;
                fence = dependency->dependencyVersion;
                dependency = dependency->dependency;
                continue;
            }
            // Someone else took them meanwhile.
            if (!AttachToGroup(dependency, fence - 1, first, last))
                JobQueueInternals::PushReady(first, last);
            return;
        }
        if (state.second == fence - 1)
        {
            if (!AttachToGroup(dependency, fence - 1, first, last))
                JobQueueInternals::PushReady(first, last); // it finished meanwhile
            return;
        }
        break; // finished
    }
    JobQueueInternals::PushReady(first, last);
}

int JobQueue::TakeGroupJobs(JobGroup* group, JobInfo* chain, uint64_t version, uint32_t countDelta, bool runFirst)
{
    AtomicPair expected{ chain, version };
    if (AtomicCompareExchangePair(&group->state, expected, AtomicPair{ nullptr, version + 1 }))
    {
        if (!JobQueueInternals::HasRealDependency(group))
        {
            if (!runFirst)
            {
                JobQueueInternals::PushReady(chain, group->lastJob);
                return -1;
            }
            JobInfo* rest = static_cast<JobInfo*>(chain->Next());
            if (rest == nullptr)
            {
                ExecuteJob(chain, version + 2, countDelta);
                return 1;
            }
            JobQueueInternals::PushReady(rest, group->lastJob);
            ExecuteJob(chain, version + 2, countDelta);
            return -1;
        }
        ChainToDependency(group, chain, group->lastJob);
    }
    if ((countDelta & kJobGroupQueuedBit) != 0)
    {
        // Out of the pending queue now; when every job already finished, the pool gets the
        // group back once its completion is written.
        if (group->count.fetch_add(kJobGroupQueuedBit) + kJobGroupQueuedBit == 0)
        {
            while (IsOdd(VersionOf(group)))
                sched_yield();
            RecycleGroup(group);
        }
    }
    return 0;
}

int JobQueue::ExecuteJob(JobInfo* job, uint64_t completionVersion, uint32_t countDelta)
{
    JobGroup* group = job->group;
    group->queue->m_FinishedJobs.fetch_add(1);
    const JobFunc combine = group->combine;
    // The second line of the group only when there is a combine.
    void* const combineData = combine != nullptr ? group->combineData : nullptr;
    if (JobQueueInternals::HasRealDependency(group))
        HelpDependency(group);

    if ((job->index & kJobIndexBit) != 0)
        job->forEachFunction(job->userData, job->index & kJobIndexMask);
    else
        job->function(job->userData);

    uint32_t count = group->count.fetch_sub(countDelta) - countDelta;
    if (combine != nullptr && (count & ~kJobGroupQueuedBit) == 1)
    {
        combine(combineData);
        count = group->count.fetch_sub(1) - 1;
    }
    else if ((count & ~kJobGroupQueuedBit) != 0)
    {
        FreeJob(job);
        return 0;
    }

    const AtomicPair finished = AtomicExchangePair(&group->state, AtomicPair{ nullptr, completionVersion });
    ReleaseDependents(FirstJob(finished));
    if (count == 0)
        RecycleGroup(group);
    FreeJob(job);
    return 1;
}

void JobQueue::ReleaseDependents(JobInfo* list)
{
    // Dependents normally all belong to one queue; they go onto its ready stack in one push.
    struct Chain
    {
        JobQueue* queue;
        JobInfo* first;
        JobInfo* last;
        int count;
    };
    const int kMaxChains = 4;
    Chain chains[kMaxChains];
    int chainCount = 0;
    for (JobInfo* job = list; job != nullptr;)
    {
        JobInfo* next = static_cast<JobInfo*>(job->Next());
        if (job->group == nullptr)
        {
            // A waiter: signalled instead of run.
            void* holder = job->userData;
            FreeJob(job);
            SignalWaiterJob(holder);
            job = next;
            continue;
        }
        JobQueue* queue = job->group->queue;
        int slot = 0;
        while (slot < chainCount && chains[slot].queue != queue)
            ++slot;
        job->Link(nullptr);
        if (slot == chainCount && chainCount == kMaxChains)
        {
            queue->m_ReadyStack->Push(job);
            queue->m_Semaphore.Signal(1);
        }
        else if (slot == chainCount)
        {
            chains[chainCount++] = Chain{ queue, job, job, 1 };
        }
        else
        {
            chains[slot].last->Link(job);
            chains[slot].last = job;
            ++chains[slot].count;
        }
        job = next;
    }
    for (int i = 0; i < chainCount; ++i)
    {
        chains[i].queue->m_ReadyStack->PushAll(chains[i].first, chains[i].last);
        chains[i].queue->m_Semaphore.Signal(std::min(chains[i].queue->m_WorkerCount, chains[i].count));
    }
}

void JobQueue::HelpDependency(JobGroup* group)
{
    JobGroup* dependency = group->dependency;
    const uint64_t fence = group->dependencyVersion;
    const AtomicPair state = AtomicLoadPair(&dependency->state);
    if (state.second == fence - 2 && FirstJob(state) != nullptr && TakeGroupJobs(dependency, FirstJob(state), fence - 2, 1, true) > 0)
        return;
    // A job's dependency is waited for by running jobs or yielding, never asleep: the jobs that
    // finish it may be made ready by a thread that signals only the queue's semaphore.
    while (VersionOf(dependency) == fence - 1)
    {
        if (!ExecuteOneJob())
            sched_yield();
    }
}

bool JobQueue::ExecuteOneJob()
{
    JobInfo* job = static_cast<JobInfo*>(m_ReadyStack->Pop());
    if (job == nullptr)
        return false;
    ExecuteJob(job, VersionOf(job->group) + 1, 1);
    return true;
}

bool JobQueue::ExecuteOneJobOrGroup()
{
    const bool ran = ExecuteOneJob() || ProcessPendingGroup();
    FlushFreeJobs();
    return ran;
}

// A worker that runs behind the thread scheduling single-job groups (the cloud services'
// worker, one job per event) finds every queued group's lines, written long before by that
// thread, out of its cache: three misses in a row per group (queue node, group, job). While
// it runs one group, the lines of the next ones are fetched, one step of the chain per group:
// the job of the next group, the group after it and the queue node after that, each found
// through lines fetched the time before. Only addresses are read (nodes, groups and jobs are
// never freed while a queue runs), so a group another worker takes meanwhile costs nothing
// but a wasted fetch.
static void PrefetchPendingGroups(const AtomicQueue* queue)
{
    AtomicNode* next = queue->PeekFront();
    if (next == nullptr)
        return;
    if (const JobGroup* group = static_cast<const JobGroup*>(next->GetData(0)))
        __builtin_prefetch(FirstJob(AtomicLoadPair(&group->state)));
    AtomicNode* after = next->Next();
    if (after == nullptr)
        return;
    __builtin_prefetch(after->GetData(0));
    __builtin_prefetch(after->Next());
}

bool JobQueue::ProcessPendingGroup()
{
    AtomicNode* node = m_PendingQueue->Dequeue();
    if (node == nullptr)
        return false;
    PrefetchPendingGroups(m_PendingQueue);
    // The queue hands back a different node carrying the group; it becomes the group's own.
    JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
    group->node = node;
    const AtomicPair state = AtomicLoadPair(&group->state);
    if (FirstJob(state) != nullptr && !IsOdd(state.second))
    {
        TakeGroupJobs(group, FirstJob(state), state.second, kJobGroupQueuedBit + 1, true);
    }
    else if (group->count.fetch_add(kJobGroupQueuedBit) + kJobGroupQueuedBit == 0)
    {
        while (IsOdd(VersionOf(group)))
            sched_yield();
        RecycleGroup(group);
    }
    return true;
}

void* JobQueue::WorkerLoop(void* data)
{
    JobQueue* queue = static_cast<JobQueue*>(data);
    queue->m_ActiveWorkers.fetch_add(1);
    while (queue->m_QuitMode.load() != 1)
    {
        if (queue->ExecuteOneJob() || queue->ProcessPendingGroup())
            continue;
        if (queue->m_QuitMode.load() == 2)
            break;
        // Nothing to run. While fewer jobs wait to start than workers are awake, those awake
        // take them all: this one sleeps. Every way work appears (a scheduled group, released
        // dependents, a kicked batch) signals the semaphore, so a sleeping worker misses
        // nothing; jobs held back by a dependency are released by the thread that completes
        // it. Otherwise jobs wait that this worker could not take yet (behind a dependency, or
        // on their way to the ready stack): it gives its processor to the threads that run the
        // work and looks again. A worker that kept looking without yielding held the
        // processors the threads with a group's last jobs waited for, where the pool has more
        // workers than the processors it may run on.
        if (queue->GetPendingJobCount() >= queue->m_ActiveWorkers.load(std::memory_order_relaxed))
        {
            sched_yield();
            continue;
        }
        queue->m_ActiveWorkers.fetch_sub(1);
        queue->m_Semaphore.WaitForSignal();
        queue->m_ActiveWorkers.fetch_add(1);
    }
    queue->m_ActiveWorkers.fetch_sub(1);
    FlushFreeJobs();
    return nullptr;
}

void JobQueue::WaitForJobGroup(JobGroup* group, uint64_t fenceVersion)
{
    WaitForJobGroupRunningJobs(group, fenceVersion);
    FlushFreeJobs();
}

void JobQueue::WaitForJobGroupRunningJobs(JobGroup* group, uint64_t fenceVersion)
{
    if (group == nullptr)
        return;
    for (;;)
    {
        const AtomicPair state = AtomicLoadPair(&group->state);
        if (state.second == fenceVersion - 2)
        {
            // Not started: this thread takes the jobs and runs the first itself.
            if (FirstJob(state) != nullptr && TakeGroupJobs(group, FirstJob(state), fenceVersion - 2, 1, true) > 0)
                return;
            continue;
        }
        if (state.second != fenceVersion - 1)
            return;
        JobInfo* job = static_cast<JobInfo*>(m_ReadyStack->Pop());
        if (job != nullptr)
        {
            JobGroup* jobGroup = job->group;
            if (ExecuteJob(job, VersionOf(jobGroup) + 1, 1) > 0 && jobGroup == group)
                return;
            continue;
        }
        // Only the main thread sleeps here. Any other thread (a worker, a background thread)
        // yields and looks again: a job that the group waits for may be made ready by a thread
        // that signals only the queue's semaphore (released dependents), which wakes no thread
        // asleep on a group's waiter, so with every worker asleep on a waiter it would never run.
        if (CurrentThreadIsMainThread())
            WaitWhileRunning(group, fenceVersion);
        else
            sched_yield();
    }
}

void JobQueue::WaitWhileRunning(JobGroup* group, uint64_t fenceVersion)
{
    // The group's last jobs run on other threads: give them a moment (while no other job
    // shows up for this thread to run), then sleep until the one finishing it signals.
    if (LookBriefly([&] { return VersionOf(group) != fenceVersion - 1 || !m_ReadyStack->IsEmpty(); }))
        return;
    WaiterHolder* holder = GetWaiterHolder();
    if (AttachWaiter(group, fenceVersion, holder))
    {
        m_MainThreadSleeps.fetch_add(1);
        holder->semaphore.WaitForSignal();
    }
}

bool JobQueue::AttachWaiter(JobGroup* group, uint64_t fenceVersion, void* holder)
{
    const AtomicPair state = AtomicLoadPair(&group->state);
    if (state.second == fenceVersion - 2 && FirstJob(state) != nullptr)
        TakeGroupJobs(group, FirstJob(state), fenceVersion - 2, 1, false);
    JobInfo* waiter = AllocateJob();
    waiter->function = &SignalWaiterJob;
    waiter->userData = holder;
    waiter->index = 0;
    waiter->group = nullptr;
    if (AttachToGroup(group, fenceVersion - 1, waiter, waiter))
        return true;
    FreeJob(waiter);
    return false;
}
