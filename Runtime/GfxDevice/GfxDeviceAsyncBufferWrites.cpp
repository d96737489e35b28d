// Asynchronous buffer writes of the device base: the pending writes by handle, each with the
// fence of the job that fills it. Every device inherits these; a threaded client's
// BeginBufferWrite hands out its staging block, so the same code serves both modes.
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Threads/JobSystem.h"

struct PendingAsyncWrite
{
    uint32_t handle = 0;
    JobFence fence;
    GfxBuffer* buffer[2] = { nullptr, nullptr };
    size_t size[2] = { 0, 0 };
};

uint32_t GfxDevice::CreateAsyncWriteHandle()
{
    if (++m_NextAsyncWriteHandle == 0)
        m_NextAsyncWriteHandle = 1;
    return m_NextAsyncWriteHandle;
}

void GfxDevice::BeginAsyncBufferWrites(AsyncBufferWriteFunc func, const AsyncWriteRecord* records, int count)
{
    if (count <= 0)
        return;
    if (m_PendingAsyncWrites == nullptr)
        m_PendingAsyncWrites = new std::vector<PendingAsyncWrite>();
    for (int i = 0; i < count; ++i)
    {
        const AsyncWriteRecord& r = records[i];
        PendingAsyncWrite pending;
        pending.handle = r.handle;
        AsyncWriteTargets& targets = *r.userData;
        targets = AsyncWriteTargets{};
        GfxBuffer* const buffers[2] = { r.buffer, r.secondBuffer };
        const size_t offsets[2] = { r.offset, r.secondOffset };
        const size_t sizes[2] = { r.size, r.secondSize };
        for (int k = 0; k < 2; ++k)
        {
            if (buffers[k] == nullptr || sizes[k] == 0)
                continue;
            targets.data[k] = BeginBufferWrite(buffers[k], offsets[k], sizes[k]);
            if (targets.data[k] == nullptr)
                continue;
            targets.size[k] = sizes[k];
            pending.buffer[k] = buffers[k];
            pending.size[k] = sizes[k];
        }
        // The job runs even when nothing mapped: it owns the record's release.
        ScheduleJob(pending.fence, func, r.userData);
        m_PendingAsyncWrites->push_back(pending);
    }
}

void GfxDevice::EndAsyncBufferWrite(uint32_t handle)
{
    if (handle == 0 || m_PendingAsyncWrites == nullptr)
        return;
    std::vector<PendingAsyncWrite>& list = *m_PendingAsyncWrites;
    // The latest writes are ended first in a frame's usual order: search from the back.
    for (size_t i = list.size(); i-- > 0;)
    {
        if (list[i].handle != handle)
            continue;
        PendingAsyncWrite pending = list[i];
        list[i] = list.back();
        list.pop_back();
        SyncFence(pending.fence);
        for (int k = 0; k < 2; ++k)
            if (pending.buffer[k] != nullptr)
                EndBufferWrite(pending.buffer[k], pending.size[k]);
        return;
    }
}

void GfxDevice::ForgetAsyncBufferWrites()
{
    // The concrete device is gone: the jobs still write into memory their buffers own, so wait,
    // but no buffer write can be ended any more.
    if (m_PendingAsyncWrites == nullptr)
        return;
    for (PendingAsyncWrite& pending : *m_PendingAsyncWrites)
        SyncFence(pending.fence);
    delete m_PendingAsyncWrites;
    m_PendingAsyncWrites = nullptr;
}
