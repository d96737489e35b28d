#include "Runtime/CloudServices/DataProducer.h"

namespace OrvexEngine
{
namespace CloudWebService
{
namespace
{
struct TimerCloseJob : CloudServiceAllocated
{
    DataProducer* producer;
    int32_t slot;
};

uint64_t TimerKeyOf(const EventDataBlock& block)
{
    return (static_cast<uint64_t>(block.slotIndex) << 32) | block.creationTime;
}
} // namespace

bool DataProducer::Initialize(const core::string& archivePath, ICloudJobScheduler* scheduler)
{
    if (m_State.load() != kNotInitialised)
        return false;
    m_Scheduler = scheduler;
    m_CurrentSlot.store(kBlockCount);
    for (int32_t i = 0; i < kBlockCount; ++i)
    {
        m_Blocks[i].Reset();
        m_Blocks[i].slotIndex = static_cast<uint16_t>(i);
        m_Blocks[i].owner = this;
        m_Blocks[i].archiveFolder = archivePath;
    }
    m_State.store(kStopped);
    return true;
}

bool DataProducer::Shutdown()
{
    if (m_State.load() == kNotInitialised)
        return false;
    m_State.store(kNotInitialised);
    return true;
}

bool DataProducer::StartSession(const core::string& header, int32_t maxEventsPerBlock, int32_t maxBlockSeconds)
{
    const int32_t state = m_State.load();
    if (state == kNotInitialised)
        return false;
    if (state == kRunning)
        return true;
    {
        Mutex::AutoLock lock(m_Lock);
        m_SessionHeader = header;
    }
    m_MaxEventsPerBlock = maxEventsPerBlock;
    m_MaxBlockSeconds = maxBlockSeconds;
    m_TimerArmed.store(0);
    m_TimerKey.store(0);
    m_SeenKey = 0;
    m_State.store(kRunning);
    return true;
}

bool DataProducer::Pause(bool flush)
{
    int32_t running = kRunning;
    if (!m_State.compare_exchange_strong(running, kPaused))
        return false;
    if (flush)
        m_Scheduler->ScheduleJob([](void* producer) { static_cast<DataProducer*>(producer)->FlushCurrent(); }, this);
    return true;
}

bool DataProducer::ScheduleFlush()
{
    if (m_State.load() == kNotInitialised)
        return false;
    m_Scheduler->ScheduleJob([](void* producer) { static_cast<DataProducer*>(producer)->FlushCurrent(); }, this);
    return true;
}

bool DataProducer::Stop()
{
    if (!InSession())
        return false;
    m_State.store(kStopped);
    m_TimerArmed.exchange(0);
    FlushOnStop();
    return true;
}

bool DataProducer::QueueEvent(CloudEventRecord* record)
{
    if (!InSession())
        return false;
    m_ScheduledJobs.fetch_add(1);
    record->owner = this;
    record->AddRef();
    // The record is the job's data: its owner is this producer.
    m_Scheduler->ScheduleJob(
        [](void* data) {
            CloudEventRecord* record = static_cast<CloudEventRecord*>(data);
            DataProducer* producer = static_cast<DataProducer*>(record->owner);
            producer->AddEvent(record);
            record->Release();
            producer->m_FinishedJobs.fetch_add(1);
        },
        record);
    return true;
}

EventDataBlock* DataProducer::OpenBlock()
{
    for (int32_t i = 0; i < kBlockCount; ++i)
    {
        EventDataBlock& block = m_Blocks[i];
        if (block.inUse)
            continue;
        {
            Mutex::AutoLock lock(m_Lock);
            block.inUse = 1;
            block.sessionHeader = m_SessionHeader;
            block.headerDirty = 1;
        }
        m_CurrentSlot.store(i);
        return &block;
    }
    m_CurrentSlot.store(kBlockCount);
    return nullptr;
}

bool DataProducer::AddEvent(CloudEventRecord* record)
{
    for (;;)
    {
        const int32_t slot = m_CurrentSlot.load();
        EventDataBlock* block = slot < kBlockCount ? &m_Blocks[slot] : OpenBlock();
        if (block == nullptr)
            return false; // four blocks busy: the event is lost
        const char* key = record->kind == 2 ? "2" : "";
        if (key[0] != 0 || !block->groupKey.empty())
        {
            if (block->events.empty())
            {
                block->groupKey = key;
                block->headerDirty = 1;
            }
            else if (!(block->groupKey == key))
            {
                CloseCurrent();
                continue;
            }
        }
        record->AddRef();
        if (block->blockId == 0)
            block->AssignBlockId();
        block->AppendRecord(record);
        block->dirty = 1;
        bool full = static_cast<int64_t>(block->events.size()) >= m_MaxEventsPerBlock;
        if (InSession())
        {
            if ((record->flags & kCloudEventSendNow) != 0)
                full = true;
            else if ((record->flags & kCloudEventSaveNow) != 0)
            {
                SaveBlock(*block);
                if (block->events.size() == 1 && m_Listener != nullptr)
                    m_Listener->OnDataBlockSaved(block);
            }
            if (!block->timerArmed && !full)
            {
                block->timerArmed = 1;
                block->timerExpired = 0;
                m_TimerKey.store(TimerKeyOf(*block));
                m_TimerArmed.store(1);
            }
            if (full)
                CloseCurrent();
            return true;
        }
        if (full || GetPendingJobs() == 1)
            CloseCurrent();
        return true;
    }
}

void DataProducer::CloseCurrent()
{
    m_TimerArmed.exchange(0);
    const int32_t slot = m_CurrentSlot.load();
    if (slot < kBlockCount)
        CloseBlock(m_Blocks[slot]);
}

void DataProducer::FlushCurrent()
{
    if (m_CurrentSlot.load() < kBlockCount)
        CloseCurrent();
}

void DataProducer::FlushOnStop()
{
    const int32_t slot = m_CurrentSlot.load();
    if (GetPendingJobs() == 0 && slot < kBlockCount)
        CloseBlock(m_Blocks[slot]);
}

void DataProducer::CloseBlock(EventDataBlock& block)
{
    int32_t slot = block.slotIndex;
    m_CurrentSlot.compare_exchange_strong(slot, kBlockCount);
    block.timerArmed = 0;
    block.timerExpired = 0;
    if (block.dirty)
        SaveBlock(block);
    if (m_Listener != nullptr && InSession())
        m_Listener->OnDataBlockReady(&block);
    if (!block.heldByDispatcher)
        block.Reset();
}

void DataProducer::Update()
{
    if (m_State.load() != kRunning || m_TimerArmed.load() == 0)
        return;
    const uint32_t now = GetSecondsSinceLaunch();
    const uint64_t key = m_TimerKey.load();
    if (m_SeenKey != key)
    {
        m_SeenKey = key;
        m_SeenSince = now;
    }
    if (static_cast<int64_t>(now) - static_cast<int64_t>(m_SeenSince) < m_MaxBlockSeconds)
        return;
    m_TimerArmed.store(0);
    const int32_t slot = static_cast<int32_t>(key >> 32);
    m_Blocks[slot].timerExpired.store(1);
    TimerCloseJob* job = new TimerCloseJob{ {}, this, slot };
    m_Scheduler->ScheduleJob(
        [](void* data) {
            TimerCloseJob* job = static_cast<TimerCloseJob*>(data);
            EventDataBlock& block = job->producer->m_Blocks[job->slot];
            if (block.timerArmed && block.timerExpired && job->producer->InSession())
                job->producer->CloseBlock(block);
            delete job;
        },
        job);
}
} // namespace CloudWebService
} // namespace OrvexEngine
