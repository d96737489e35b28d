/*
 * Scheduling allocates a group, fills in its jobs and appends it to a private chain through the
 * groups' nodes, handing out the fence at once. KickJobs passes the chain to the job queue in one
 * call and resets the batch; it runs on request, when the job limit is reached, and in the
 * destructor. The chain and its job count change together, so the sum always describes the groups
 * not yet kicked.
 */
#include "Runtime/Threads/JobBatchDispatcher.h"

#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>

namespace jobbatch_detail
{
// Strips the queued bit and the extra unit a combine step adds: a count of 5 with the bit set and
// a combine gives 4 jobs.
int JobsOf(const JobGroup* group)
{
    return static_cast<int>(group->count.load() & ~kJobGroupQueuedBit) - (group->combine != nullptr ? 1 : 0);
}

JobInfo* FirstJobOf(JobGroup* group)
{
    return static_cast<JobInfo*>(AtomicLoadPair(&group->state).first);
}
}

using namespace jobbatch_detail;

// A limit of -2 becomes at least 1 even with no workers, so each group is then kicked at once;
// zero or less switches the limit off.
JobBatchDispatcher::JobBatchDispatcher(uint32_t flags, int maxJobs)
    : m_MaxJobs(maxJobs == -2 ? std::max(1, GetJobWorkerCount()) : maxJobs)
{
    // The sync point is read once, here, so all jobs of this dispatcher without a dependency of
    // their own share it, even if the queue's sync point moves later.
    if ((flags & kJobNoSyncPointDependency) == 0)
    {
        m_DefaultDependency = GetJobQueue().GetSyncPoint();
        m_DefaultDependencyVersion = GetJobQueue().GetSyncPointVersion();
    }
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    KickJobs();
}

void JobBatchDispatcher::AddGroup(JobGroup* group, JobFence& fence)
{
    // Queued from the start: the pending queue gets the whole chain at the kick.
    group->count.fetch_or(kJobGroupQueuedBit);
    group->node->Link(nullptr);
    if (m_Last != nullptr)
        m_Last->node->Link(group->node);
    else
        m_First = group;
    m_Last = group;
    fence.group = group;
    fence.version = AtomicLoadPair(&group->state).second + 2;
    m_JobCount += JobsOf(group);
    // Tested after the group has joined, so a batch can exceed the limit: with a limit of 8, 6
    // jobs waiting and a group of 5, all 11 are kicked together.
    if (m_MaxJobs > 0 && m_JobCount >= m_MaxJobs)
        KickJobs();
}

void JobBatchDispatcher::ScheduleJob(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn)
{
    // AddGroup overwrites the fence, so the work it stood for is completed first.
    CompleteJobFence(fence);
    JobGroup* dependency = dependsOn.group != nullptr ? dependsOn.group : m_DefaultDependency;
    const uint64_t version = dependsOn.group != nullptr ? dependsOn.version : m_DefaultDependencyVersion;
    JobGroup* group = GetJobQueue().AllocateGroup(1, dependency, version);
    JobInfo* job = FirstJobOf(group);
    job->function = function;
    job->userData = userData;
    job->index = 0;
    AddGroup(group, fence);
}

void JobBatchDispatcher::ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combine, const JobFence& dependsOn)
{
    CompleteJobFence(fence);
    // No items means no group, so `combine` is not scheduled either, and the fence stays as
    // CompleteJobFence left it.
    if (count <= 0)
        return;
    JobGroup* dependency = dependsOn.group != nullptr ? dependsOn.group : m_DefaultDependency;
    const uint64_t version = dependsOn.group != nullptr ? dependsOn.version : m_DefaultDependencyVersion;
    JobGroup* group = GetJobQueue().AllocateForEachGroup(function, userData, count, combine, dependency, version);
    AddGroup(group, fence);
}

void JobBatchDispatcher::KickJobs()
{
    // An empty batch enqueues nothing, so the destructor may follow an explicit kick.
    if (m_First == nullptr)
        return;
    // The count summed when the groups were added: a waiter may already have run some.
    GetJobQueue().EnqueuePendingGroups(m_First->node, m_Last->node, m_JobCount);
    m_First = nullptr;
    m_Last = nullptr;
    m_JobCount = 0;
}
