// The small types every user of the job system sees: job functions, fences, block ranges.
#pragma once

#include <cstdint>

struct JobGroup;

typedef void (*JobFunc)(void* userData);
typedef void (*JobForEachFunc)(void* userData, unsigned index);

// A handle to a scheduled group: {group, version the group reaches when it completes}.
// The empty fence {null, 0} is always done.
struct JobFence
{
    JobGroup* group = nullptr;
    uint64_t version = 0;

    bool HasFence() const { return group != nullptr; }
    void Clear()
    {
        group = nullptr;
        version = 0;
    }
};

// Scheduling flags.
enum JobScheduleFlags : uint32_t
{
    kJobScheduleDefault = 0,         // a worker starts the group from the pending queue
    kJobScheduleNow = 1 << 0,        // the scheduling thread makes the jobs ready itself
    kJobNoSyncPointDependency = 1 << 1,
};

struct JobDescriptor
{
    JobFunc function;
    void* userData;
};
