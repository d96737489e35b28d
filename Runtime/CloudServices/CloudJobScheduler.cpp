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
    m_Queue = ORVEX_NEW(JobQueue, kMemCloudService)(1, 32768, -1, kJobQueueFirstInFirstOut, "CloudJobScheduler", "Worker Thread");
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
    // The queue is first in, first out: the single worker takes the jobs in the order they
    // were scheduled and runs each before taking the next.
    m_Queue->ScheduleJob(function, userData, nullptr, 0, 0);
    return true;
}
} // namespace CloudWebService
} // namespace OrvexEngine
