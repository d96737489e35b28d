// CloudJobScheduler: the private worker thread of one cloud service handler. Jobs run one at a
// time on its single worker, first in, first out, so filing, archiving and request building
// never overlap. Start, Stop and ScheduleJob are called on the main thread.
#pragma once

#include "Runtime/CloudServices/CloudServiceCommon.h"

class JobQueue;

namespace OrvexEngine
{
namespace CloudWebService
{
typedef void (*CloudJobFunction)(void* userData);

class ICloudJobScheduler
{
public:
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool ScheduleJob(CloudJobFunction function, void* userData) = 0;
    virtual ~ICloudJobScheduler() {}
};

class CloudJobScheduler : public ICloudJobScheduler, public CloudServiceAllocated
{
public:
    CloudJobScheduler() = default;
    ~CloudJobScheduler() override;
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;

    // False when already started.
    bool Start() override;
    // Runs every job still queued, then joins the worker. False when not started.
    bool Stop() override;
    // Only while started.
    bool ScheduleJob(CloudJobFunction function, void* userData) override;
    bool IsStarted() const { return m_Started; }
    // The worker's queue while started, else null.
    const JobQueue* GetQueue() const { return m_Queue; }

private:
    bool m_Started = false;
    JobQueue* m_Queue = nullptr;
};
} // namespace CloudWebService
} // namespace OrvexEngine
