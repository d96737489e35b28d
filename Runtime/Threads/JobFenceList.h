// A list of fences scheduled one after the other, waited for and freed by one cleanup job
// (one block under TempJobAlloc). Used by one thread: Reset, then any number of
// ScheduleForEach, then ScheduleCleanup; the handle then holds the cleanup job's fence.
#pragma once

#include "Runtime/Threads/JobTypes.h"

#include <cstdint>

struct JobFenceList
{
    uint32_t capacity;
    uint32_t count;
    uint32_t mark; // set when the cleanup was scheduled
    uint32_t reserved;
    // capacity fences follow, from byte 16 on.
    JobFence* Fences() { return reinterpret_cast<JobFence*>(this + 1); }

    struct Handle
    {
        JobFenceList* list = nullptr; // before ScheduleCleanup
        JobFence fence;               // the cleanup job's fence after it
    };

    // Waits for what the handle holds (a list not cleaned up is waited for and freed too),
    // then with a capacity starts a new list.
    static void Reset(Handle& handle, uint32_t capacity);
    static void ScheduleForEach(Handle& handle, JobForEachFunc function, void* userData, int count, const JobFence& dependsOn, JobFunc combine, uint32_t flags = kJobScheduleDefault);
    static void ScheduleCleanup(Handle& handle, uint32_t flags = kJobScheduleDefault);
};

static_assert(sizeof(JobFenceList) == 16, "fences start at byte 16");
