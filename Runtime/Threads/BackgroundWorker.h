// A second, low-priority job queue for long-running work ("BackgroundWorker", 16 threads),
// with a queue of callbacks that the main thread runs once per frame. ScheduleJob and
// QueueMainThreadCallback may be called from any thread; RunMainThreadCallbacks on the main
// thread only.
#pragma once

#include "Runtime/Threads/JobTypes.h"

#include <cstddef>

class AtomicQueue;
class AtomicStack;
class JobQueue;

class BackgroundWorker
{
public:
    BackgroundWorker();
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // A one-job group through the background queue's pending queue.
    JobFence ScheduleJob(JobFunc function, void* userData, const JobFence& dependsOn = JobFence());
    void QueueMainThreadCallback(JobFunc function, void* userData);
    void RunMainThreadCallbacks();

    JobQueue& GetQueue() { return *m_Queue; }

    static constexpr int kThreadCount = 16;
    static constexpr size_t kTempAllocatorSize = 32768;

private:
    JobQueue* m_Queue;
    AtomicQueue* m_Callbacks;
    AtomicStack* m_FreeCallbackNodes;
};

void CreateBackgroundWorker();
void DestroyBackgroundWorker();
bool HasBackgroundWorker();
BackgroundWorker& GetBackgroundWorker();
