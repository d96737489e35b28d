/*
 * Gathers the fences of ForEach jobs in one temp block and passes that block to a job that waits
 * for them and frees it. Until ScheduleCleanup the handle owns the block; afterwards the job does,
 * and the handle keeps that job's fence, which the next Reset waits for.
 */
#include "Runtime/Threads/JobFenceList.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/JobSystem.h"

namespace jobfencelist_detail
{
void WaitAndFree(JobFenceList* list)
{
    JobFence* fences = list->Fences();
    // The cleanup job depends on the first fence alone, so later ones may still be pending here;
    // the block is freed only after all are complete.
    for (uint32_t i = 0; i < list->count; ++i)
        CompleteJobFence(fences[i]);
    FreeMemory(list, kMemTempJobAlloc);
}

void CleanupJob(void* data)
{
    WaitAndFree(static_cast<JobFenceList*>(data));
}
}

void JobFenceList::Reset(Handle& handle, uint32_t capacity)
{
    CompleteJobFence(handle.fence);
    if (handle.list != nullptr)
    {
        // The caller skipped ScheduleCleanup: do its work here rather than lose the fences.
        jobfencelist_detail::WaitAndFree(handle.list);
        handle.list = nullptr;
    }
    if (capacity == 0)
        return;
    void* memory = AllocateMemory(static_cast<size_t>(capacity) * sizeof(JobFence) + 32, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
    JobFenceList* list = static_cast<JobFenceList*>(memory);
    list->capacity = capacity;
    list->count = 0;
    list->mark = 0;
    list->reserved = 0;
    JobFence* fences = list->Fences();
    for (uint32_t i = 0; i < capacity; ++i)
        fences[i] = JobFence();
    handle.list = list;
}

void JobFenceList::ScheduleForEach(Handle& handle, JobForEachFunc function, void* userData, int count, const JobFence& dependsOn, JobFunc combine, uint32_t flags)
{
    JobFence fence;
    ScheduleJobForEachDepends(fence, function, userData, count, dependsOn, combine, flags);
    JobFenceList* list = handle.list;
    if (list == nullptr || list->count >= list->capacity)
    {
        // No room to remember it: wait for it now instead of writing past the list.
        ErrorString("JobFenceList is full; the job is waited for at once");
        CompleteJobFence(fence);
        return;
    }
    list->Fences()[list->count++] = fence;
}

void JobFenceList::ScheduleCleanup(Handle& handle, uint32_t flags)
{
    JobFenceList* list = handle.list;
    // The job takes over the block, so a second call finds null and leaves the first call's fence
    // in place.
    handle.list = nullptr;
    if (list == nullptr)
        return;
    list->mark = 1;
    // Read before scheduling, since the job may free the list at once; an empty list gives a
    // default fence.
    const JobFence first = list->count > 0 ? list->Fences()[0] : JobFence();
    ScheduleJobDepends(handle.fence, &jobfencelist_detail::CleanupJob, list, first, flags);
}
