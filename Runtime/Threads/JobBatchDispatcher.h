// Collects groups and makes them visible to the workers in one step (KickJobs), so that a
// burst of small schedules costs one enqueue and one wake-up. Until kicked, a thread waiting
// on one of the batch's fences takes and runs its jobs itself. One thread uses a dispatcher.
#pragma once

#include "Runtime/Threads/JobTypes.h"

#include <cstdint>

class JobBatchDispatcher
{
public:
    // maxJobs: kick whenever the batch holds that many jobs; -1 no limit; -2 the worker count.
    explicit JobBatchDispatcher(uint32_t flags = kJobScheduleDefault, int maxJobs = -1);
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    void ScheduleJob(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn = JobFence());
    void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combine, const JobFence& dependsOn = JobFence());
    void KickJobs();

    int GetBatchJobCount() const { return m_JobCount; }

private:
    void AddGroup(JobGroup* group, JobFence& fence);

    JobGroup* m_First = nullptr;
    JobGroup* m_Last = nullptr;
    JobGroup* m_DefaultDependency = nullptr;
    uint64_t m_DefaultDependencyVersion = 0;
    int m_MaxJobs;
    int m_JobCount = 0;
};
