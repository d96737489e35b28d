// The engine's job system: one process-wide JobQueue ("Orvex Job System", threads
// "Worker Thread") created at engine start-up, and the calls that schedule onto it and wait.
// Any thread may schedule and wait; a waiting thread runs jobs itself. Jobs must not throw.
#pragma once

#include "Runtime/Threads/JobTypes.h"

#include <cstdint>

class JobQueue;

void CreateJobSystem();
void DestroyJobSystem();

// workerCount -1: one fewer than the processors this thread may run on (its affinity mask, not
// the machine's count); always between 1 and 128.
void CreateJobQueue(const char* name, const char* threadName, int workerCount);
int JobWorkerCountFor(int requested, int processorCount);
void DestroyJobQueue();
JobQueue& GetJobQueue();
bool HasJobQueue();
int GetJobWorkerCount();

// Each first completes the fence's previous work, then stores the new group's fence in it.
void ScheduleJob(JobFence& fence, JobFunc function, void* userData, uint32_t flags = kJobScheduleDefault);
void ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn, uint32_t flags = kJobScheduleDefault);
// count jobs with indices 0..count-1; combine (with userData) runs once after all of them,
// on the thread that finished the last.
void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combine, uint32_t flags = kJobScheduleDefault);
void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, int count, const JobFence& dependsOn, JobFunc combine, uint32_t flags = kJobScheduleDefault);
void ScheduleDifferentJobsConcurrent(JobFence& fence, const JobDescriptor* jobs, int count, uint32_t flags = kJobScheduleDefault);
void ScheduleDifferentJobsConcurrentDepends(JobFence& fence, const JobDescriptor* jobs, int count, const JobFence& dependsOn, uint32_t flags = kJobScheduleDefault);

// Waits (running jobs meanwhile), then clears the fence.
void CompleteJobFence(JobFence& fence);
// Waits, leaves the fence as it is.
void SyncFence(JobFence fence);
bool IsFenceDone(const JobFence& fence);
// Runs one ready job or starts one pending group; false when there was nothing.
bool TryExecuteOneJob();

// Splitting work into jobs.
struct BlockRange
{
    uint64_t startIndex;
    uint64_t rangeSize;
    uint64_t rangesTotal; // the same in every element
};

// At most 2 x workers + 2 jobs and never above 16; 1 without workers.
int CalculateJobCount(int itemCount, int minimumItemsPerJob);
int CalculateJobCount(int workerCount, int itemCount, int minimumItemsPerJob);
// ranges must hold jobCount elements; returns how many were filled (0 for no items or jobs).
int ConfigureBlockRanges(BlockRange* ranges, int itemCount, int jobCount);
int ConfigureJobBlockRanges(BlockRange* ranges, int itemCount, int minimumItemsPerJob);
