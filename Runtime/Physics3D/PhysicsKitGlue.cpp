/*
 * Gives the physics kit the engine services it calls back into: logging, memory, job threads, a
 * completion signal and byte streams. The kit submits tasks to the dispatcher, which puts them on
 * the job queue or runs them at once when there is none. The completion task is armed with Init
 * before a step, and WaitHelping then runs queued jobs until it is done.
 */
#include "Runtime/Physics3D/PhysicsKitGlue.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/JobSystem.h"

#include <cstdio>
#include <cstring>
#include <thread>

using namespace physx;

void ErrorStream::reportError(PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    if (code == PxErrorCode::eDEBUG_WARNING || code == PxErrorCode::ePERF_WARNING)
        return;
    // Longer messages are cut off at 10239 characters.
    char text[10240];
    std::snprintf(text, sizeof(text), "[Physics.PhysX] %s", message != nullptr ? message : "");
    if (code == PxErrorCode::eDEBUG_INFO)
        LogMessage(text, 0, "", 0, kLogModeLog);
    LogMessage(text, 0, file != nullptr ? file : "", line, kLogModeError);
}

// The kit requires 16-byte alignment from its allocator.
void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    return ORVEX_MALLOC_ALIGNED(kMemPhysics, size, 16);
}

void NovodexAllocator::deallocate(void* ptr)
{
    if (ptr != nullptr)
        ORVEX_FREE(kMemPhysics, ptr);
}

namespace
{
// The release comes last: it lets the task's continuation go ahead, and the task must not be
// touched afterwards.
void RunKitTask(void* userData)
{
    PxBaseTask* task = static_cast<PxBaseTask*>(userData);
    task->run();
    task->release();
}
} // namespace

void PhysxJobDispatcher::submitTask(PxBaseTask& task)
{
    if (!HasJobQueue())
    {
        RunKitTask(&task);
        return;
    }
    // The kit's tasks are independent jobs: nothing waits on this fence, the kit's own
    // continuations order them.
    JobFence fence;
    ScheduleJob(fence, RunKitTask, &task);
    fence.Clear();
}

// The extra one is the thread that helps in WaitHelping: 7 workers give 8, and no queue gives 1.
PxU32 PhysxJobDispatcher::getWorkerCount() const { return PxU32((HasJobQueue() ? GetJobWorkerCount() : 0) + 1); }

void CompletionTask::Init(PxScene& scene)
{
    m_Scene = &scene;
    setContinuation(*scene.getTaskManager(), nullptr);
    // Clears the last step's result, which would otherwise end the next wait at once.
    m_Done.store(false, std::memory_order_release);
}

void CompletionTask::WaitHelping()
{
    while (!IsDone())
        if (!HasJobQueue() || !TryExecuteOneJob())
            std::this_thread::yield();
}

// The memory is borrowed and must outlive the stream; its whole size counts as readable data.
MemoryStream::MemoryStream(const void* data, uint32_t size)
    : m_OwnsBuffer(false), m_Label(kMemPhysics), m_Capacity(size), m_Buffer(static_cast<uint8_t*>(const_cast<void*>(data)))
{
}

MemoryStream::MemoryStream(MemLabelIdentifier label, uint32_t capacity)
    : m_OwnsBuffer(true), m_Label(label), m_Capacity(capacity),
      m_Buffer(capacity != 0 ? static_cast<uint8_t*>(ORVEX_MALLOC(label, capacity)) : nullptr)
{
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        ORVEX_FREE(m_Label, m_Buffer);
}

PxU32 MemoryStream::read(void* dest, PxU32 count)
{
    // An owned buffer holds only what was written; the rest of its capacity is not data.
    const uint32_t end = m_OwnsBuffer ? m_WritePosition : m_Capacity;
    // Avoids unsigned wrap-around. With 10 bytes written and 8 read, a request for 4 returns 2.
    const uint32_t available = end > m_ReadPosition ? end - m_ReadPosition : 0;
    const uint32_t n = count < available ? count : available;
    if (n != 0)
        std::memcpy(dest, m_Buffer + m_ReadPosition, n);
    m_ReadPosition += n;
    return n;
}

PxU32 MemoryStream::write(const void* src, PxU32 count)
{
    if (count == 0)
        return 0;
    // Added in 64 bits so the sum cannot wrap. An exact fit also grows: capacity 16, position 12
    // and 4 more bytes give 16 + 4096 = 4112.
    if (uint64_t(m_WritePosition) + count >= m_Capacity)
    {
        const uint64_t grown = uint64_t(m_Capacity) + (count <= 4096 ? 4096u : 2ull * count);
        // Fails with the stream unchanged, so the caller must check the returned count.
        if (grown > 0xFFFFFFFFull)
            return 0;
        uint8_t* buffer = static_cast<uint8_t*>(ORVEX_MALLOC(m_Label, size_t(grown)));
        if (m_WritePosition != 0)
            std::memcpy(buffer, m_Buffer, m_WritePosition);
        // A given buffer is the caller's: the stream only stops using it.
        if (m_OwnsBuffer && m_Buffer != nullptr)
            ORVEX_FREE(m_Label, m_Buffer);
        m_Buffer = buffer;
        m_Capacity = uint32_t(grown);
        m_OwnsBuffer = true;
    }
    std::memcpy(m_Buffer + m_WritePosition, src, count);
    m_WritePosition += count;
    return count;
}

// Function-local statics like this one are built on first use and keep one address for the kit to
// hold.
ErrorStream& GetPhysicsErrorStream()
{
    static ErrorStream s_Stream;
    return s_Stream;
}
NovodexAllocator& GetPhysicsAllocator()
{
    static NovodexAllocator s_Allocator;
    return s_Allocator;
}
PhysxJobDispatcher& GetPhysicsJobDispatcher()
{
    static PhysxJobDispatcher s_Dispatcher;
    return s_Dispatcher;
}
CompletionTask& GetPhysicsCompletionTask()
{
    static CompletionTask s_Task;
    return s_Task;
}
