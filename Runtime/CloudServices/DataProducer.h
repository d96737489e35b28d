// DataProducer: the event queue of one cloud service handler. Records queued on the main
// thread are filed on the handler's worker into one of four in-memory blocks; a block is
// saved when an event asks for it and closed (saved and offered to the dispatcher) when it is
// full, when the group changes, when an event asks for it or when its timer runs out.
#pragma once

#include "Runtime/CloudServices/CloudJobScheduler.h"
#include "Runtime/CloudServices/DataDispatcher.h"
#include "Runtime/CloudServices/EventDataBlock.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>

namespace OrvexEngine
{
namespace CloudWebService
{
class DataProducer : public CloudServiceAllocated
{
public:
    static constexpr int32_t kBlockCount = 4;

    DataProducer() = default;
    DataProducer(const DataProducer&) = delete;
    DataProducer& operator=(const DataProducer&) = delete;

    bool Initialize(const core::string& archivePath, ICloudJobScheduler* scheduler);
    bool Shutdown();
    bool StartSession(const core::string& header, int32_t maxEventsPerBlock, int32_t maxBlockSeconds);
    bool Pause(bool flush);
    bool ScheduleFlush();
    bool Stop();
    // Main thread; false (the record stays the caller's) outside a session.
    bool QueueEvent(CloudEventRecord* record);
    // Main thread, per frame: the block timer.
    void Update();
    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }

    int32_t GetState() const { return m_State.load(); }
    // Event jobs scheduled and not yet finished.
    int32_t GetPendingJobs() const
    {
        const uint32_t finished = m_FinishedJobs.load(); // first: the difference never goes below 0
        return static_cast<int32_t>(m_ScheduledJobs.load() - finished);
    }
    EventDataBlock& BlockAt(int32_t slot) { return m_Blocks[slot]; }

    // Worker steps.
    bool AddEvent(CloudEventRecord* record);
    void FlushCurrent();
    void CloseBlock(EventDataBlock& block);

private:
    enum State : int32_t
    {
        kNotInitialised = 0,
        kRunning = 1,
        kPaused = 2,
        kStopped = 3,
    };

    EventDataBlock* OpenBlock();
    void CloseCurrent();
    void FlushOnStop();
    bool InSession() const
    {
        const int32_t state = m_State.load();
        return state == kRunning || state == kPaused;
    }

    std::atomic<int32_t> m_State{ kNotInitialised };
    int32_t m_MaxEventsPerBlock = 0;
    int32_t m_MaxBlockSeconds = 0;
    core::string m_SessionHeader{ kMemCloudService };
    Mutex m_Lock;
    ICloudJobScheduler* m_Scheduler = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    EventDataBlock m_Blocks[kBlockCount];
    std::atomic<int32_t> m_CurrentSlot{ kBlockCount };
    std::atomic<int32_t> m_TimerArmed{ 0 };
    std::atomic<uint64_t> m_TimerKey{ 0 };
    uint64_t m_SeenKey = 0;
    uint32_t m_SeenSince = 0;
    // The pending event jobs are the scheduled ones (counted by the main thread) less the
    // finished ones (counted by the worker), two counters on lines of their own: one shared
    // counter changed by both threads for every event took its line from the other thread
    // each time, and with it the fields the worker reads for every event.
    alignas(64) std::atomic<uint32_t> m_ScheduledJobs{ 0 };
    alignas(64) std::atomic<uint32_t> m_FinishedJobs{ 0 };
};
} // namespace CloudWebService
} // namespace OrvexEngine
