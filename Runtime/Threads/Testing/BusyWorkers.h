// Every job worker held in a job of its own while the scope lives, so that the jobs scheduled
// meanwhile run only where a thread waits for a job group (the jobs of a group nobody waits for
// stay queued until the scope ends). The scope starts once every worker is held (AllHeld false
// when that did not happen within a minute).
#pragma once

#include "Runtime/Threads/JobSystem.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace jobtest
{
class BusyWorkers
{
public:
    BusyWorkers() : m_Count(GetJobWorkerCount())
    {
        ScheduleJobForEach(m_Fence, &Hold, this, m_Count, nullptr, kJobScheduleNow);
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_AllHeld = m_Changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_Held == m_Count; });
    }
    ~BusyWorkers()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Released = true;
        }
        m_Changed.notify_all();
        CompleteJobFence(m_Fence);
    }
    bool AllHeld() const { return m_AllHeld; }

private:
    static void Hold(void* data, unsigned)
    {
        BusyWorkers& self = *static_cast<BusyWorkers*>(data);
        std::unique_lock<std::mutex> lock(self.m_Mutex);
        ++self.m_Held;
        self.m_Changed.notify_all();
        self.m_Changed.wait(lock, [&self] { return self.m_Released; });
    }
    const int m_Count;
    JobFence m_Fence;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_Held = 0;
    bool m_Released = false;
    bool m_AllHeld = false;
};

} // namespace jobtest
