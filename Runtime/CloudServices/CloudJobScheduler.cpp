#include "Runtime/CloudServices/CloudJobScheduler.h"

#include "Runtime/Threads/JobQueue.h"

#include <cassert>

namespace OrvexEngine
{
namespace CloudWebService
{
CloudJobScheduler::~CloudJobScheduler()
{
    if (m_Started)
        Stop();
}

bool CloudJobScheduler::Start()
{
    if (m_Started)
        return false;
    m_Queue = ORVEX_NEW(JobQueue, kMemCloudService)(1, 32768, -1, "CloudJobScheduler", "Worker Thread");
    m_Queue->SetThreadPriority(kBelowNormalPriority);
    m_Started = true;
    return true;
}

bool CloudJobScheduler::Stop()
{
    if (!m_Started)
        return false;
    JobQueue* queue = m_Queue;
    m_Queue = nullptr;
    // Mode 2: the worker leaves only once nothing is queued, so the jobs scheduled last run.
    queue->Shutdown(2);
    ORVEX_DELETE(queue, kMemCloudService);
    m_Started = false;
    return true;
}

bool CloudJobScheduler::ScheduleJob(CloudJobFunction function, void* userData)
{
    assert(m_Queue != nullptr && "cloud jobs are scheduled only while the scheduler runs");
    // One job per group through the pending queue: the single worker takes groups in the
    // order they were queued and runs each job before taking the next.
    JobGroup* group = m_Queue->AllocateGroup(1, m_Queue->GetSyncPoint(), m_Queue->GetSyncPointVersion());
    JobInfo* job = static_cast<JobInfo*>(AtomicLoadPair(&group->state).first);
    job->function = function;
    job->userData = userData;
    job->index = 0;
    m_Queue->ScheduleGroup(group, 0);
    return true;
}
} // namespace CloudWebService
} // namespace OrvexEngine
