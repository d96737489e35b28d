// A test's job workers: a job queue of the given size (none for 0) while the scope lives, and
// afterwards the queue that was there before (of its size). Without a queue the jobs run on the
// calling thread, so thread tests make one.
#pragma once

#include "Runtime/Threads/JobSystem.h"

namespace jobtest
{
struct JobQueueScope
{
    int previous = HasJobQueue() ? GetJobWorkerCount() : 0;
    explicit JobQueueScope(int workers)
    {
        if (HasJobQueue())
            DestroyJobQueue();
        if (workers > 0)
            CreateJobQueue("Test jobs", "Worker Thread", workers);
    }
    ~JobQueueScope()
    {
        if (HasJobQueue())
            DestroyJobQueue();
        if (previous > 0)
            CreateJobQueue("Test jobs", "Worker Thread", previous);
    }
    JobQueueScope(const JobQueueScope&) = delete;
    JobQueueScope& operator=(const JobQueueScope&) = delete;
};
} // namespace jobtest
