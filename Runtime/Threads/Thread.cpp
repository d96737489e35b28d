/*
 * Starts, names, prioritises and joins a POSIX thread. Run stores the entry and its data, then has
 * the platform half create a system thread on ThreadEntry, which brackets the user function with
 * the memory manager's per-thread setup and cleanup. The owner and the new thread share two atomic
 * flags, one for running and one for a quit request that the entry has to poll. WaitForExit ends
 * the cycle by joining and forgetting the handle, after which Run may be called again.
 */
#include "Runtime/Threads/Thread.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sched.h>

Thread::Thread() = default;

// Frees the name only; it neither stops nor joins, so the owner calls WaitForExit first.
Thread::~Thread()
{
    if (m_Name != nullptr)
        FreeMemory(m_Name, kMemThread);
}

void Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int processor)
{
    // Clears a request left from an earlier run, which would otherwise end a polling entry at
    // once.
    m_QuitRequested.store(false, std::memory_order_seq_cst);
    m_EntryFunction = entry;
    m_UserData = userData;
    m_ExitValue = nullptr;
    // Set before the thread exists: a short entry may clear the flag before Create returns, and a
    // later store here would leave it set.
    m_Running.store(true, std::memory_order_seq_cst);
    m_Thread.Create(this, stackSize, processor);
}

void Thread::SignalQuit()
{
    m_QuitRequested.store(true, std::memory_order_seq_cst);
}

void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();
    // Without a handle this does nothing, so waiting before Run or a second time is harmless.
    m_Thread.Join(this);
    m_Running.store(false, std::memory_order_seq_cst);
}

void Thread::SetPriority(ThreadPriority priority)
{
    if (m_Priority == priority)
        return;
    m_Priority = priority;
    if (IsRunning())
        m_Thread.UpdatePriority(this);
}

void Thread::SetName(const char* name)
{
    if (m_Name != nullptr)
        FreeMemory(m_Name, kMemThread);
    // Cleared before the null return, so that GetName gives null and the destructor does not free
    // the old block again.
    m_Name = nullptr;
    if (name == nullptr)
        return;
    const size_t length = std::strlen(name);
    // ThreadEntry passes the name to the system once, at the start, so it must be set before Run
    // to show there.
    m_Name = static_cast<char*>(AllocateMemory(length + 1, 16, kMemThread, 0, __FILE__, __LINE__));
    std::memcpy(m_Name, name, length + 1);
}

int32_t Thread::CalculateTargetPriority(ThreadPriority priority, int32_t creationPriority, int32_t low, int32_t high)
{
    switch (priority)
    {
        case kHighPriority:
            return high;
        case kNormalPriority:
            return creationPriority;
        case kBelowNormalPriority:
            // With low 15, creation 31 gives 15 + 16 / 2 = 23, and creation 10 gives 15 + (-5) / 2
            // = 13, since integer division drops the fraction toward zero.
            return low + (creationPriority - low) / 2;
        default:
            return low;
    }
}

void* Thread::ThreadEntry(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    // The size is read here once, so SetTempAllocatorSize has to come before Run.
    GetMemoryManager().ThreadInitialize(static_cast<size_t>(thread->m_TempAllocatorSize));
    if (thread->m_Name != nullptr)
    {
        char systemName[kMaxSystemNameLength + 1];
        std::strncpy(systemName, thread->m_Name, kMaxSystemNameLength);
        // strncpy writes no terminator when the name has 15 bytes or more.
        systemName[kMaxSystemNameLength] = '\0';
        pthread_setname_np(pthread_self(), systemName);
    }
    void* result = thread->m_EntryFunction(thread->m_UserData);
    // Stored before the flag is cleared, so whoever sees the cleared flag also sees the value.
    thread->m_ExitValue = result;
    // A cleared flag does not mean the thread is gone: the cleanup below still runs, and only the
    // join waits for it.
    thread->m_Running.store(false, std::memory_order_seq_cst);
    GetMemoryManager().ThreadCleanup();
    return result;
}

void PlatformThread::Create(Thread* thread, size_t stackSize, int processor)
{
    m_Processor = processor;
    m_CreationPriority = 0;

    pthread_attr_t attributes;
    pthread_attr_t* usedAttributes = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stackSize);
        usedAttributes = &attributes;
    }
    // The entry may start before m_HasHandle is set below, so an entry that needs IsCurrentThread
    // or a self-join must wait until Run has returned.
    const int result = pthread_create(&m_Thread, usedAttributes, &Thread::ThreadEntry, thread);
    if (usedAttributes != nullptr)
        pthread_attr_destroy(usedAttributes);
    if (result != 0)
    {
        // Without a thread there is nothing to join and nothing running: leaving the handle
        // and the running flag set would make WaitForExit join a handle that never existed.
        m_HasHandle = false;
        thread->m_Running.store(false, std::memory_order_seq_cst);
        char message[128];
        std::snprintf(message, sizeof(message), "Error creating thread '%s': %d",
                      thread->m_Name != nullptr ? thread->m_Name : "", result);
        LogMessage(message, 0, "", __LINE__, kLogModeError);
        return;
    }
    m_HasHandle = true;

    int policy = 0;
    sched_param parameters{};
    // Kept as the base for the normal and below-normal levels, so repeated changes are computed
    // from the same value and do not add up.
    if (pthread_getschedparam(m_Thread, &policy, &parameters) == 0)
        m_CreationPriority = parameters.sched_priority;
    if (thread->m_Priority != kNormalPriority)
        UpdatePriority(thread);
}

void PlatformThread::UpdatePriority(const Thread* thread) const
{
    // Before Run the level is only stored; Create applies it once the handle exists.
    if (!m_HasHandle)
        return;
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(m_Thread, &policy, &parameters) != 0)
        return;
    const int low = sched_get_priority_min(policy);
    const int high = sched_get_priority_max(policy);
    const int target = Thread::CalculateTargetPriority(thread->m_Priority, m_CreationPriority, low, high);
    // Under Linux's default policy the minimum and maximum are both 0, so every level ends here
    // without a system call.
    if (target == parameters.sched_priority)
        return;
    parameters.sched_priority = target;
    pthread_setschedparam(m_Thread, policy, &parameters);
}

bool PlatformThread::IsCurrentThread() const
{
    // The handle flag is tested first because m_Thread identifies no thread without it.
    return m_HasHandle && pthread_equal(m_Thread, pthread_self()) != 0;
}

void PlatformThread::Join(const Thread* thread)
{
    char message[256];
    const bool self = IsCurrentThread();
    if (self)
    {
        std::snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***",
                      thread->m_Name != nullptr ? thread->m_Name : "");
        LogMessage(message, 0, "", __LINE__, kLogModeError);
    }
    if (m_HasHandle)
    {
        // The system refuses a self-join with EDEADLK; asking it anyway upsets thread
        // tracking tools, so the refusal is reported without the call. The thread then
        // detaches itself: its handle is forgotten below and nobody else could join it.
        const int result = self ? EDEADLK : pthread_join(m_Thread, nullptr);
        if (result != 0)
        {
            std::snprintf(message, sizeof(message), "Error joining threads: %d", result);
            LogMessage(message, 0, "", __LINE__, kLogModeError);
        }
        if (self)
            pthread_detach(m_Thread);
    }
    // Forgotten even after a failed join, so the handle is never joined twice.
    m_HasHandle = false;
    m_Thread = pthread_t();
}
