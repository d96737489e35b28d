// An engine thread over POSIX threads. Its entry sets up the thread's allocator state (the
// TempAlloc stack of the memory manager) before the user function and tears it down after,
// so every engine thread must be started through Thread::Run. Run, SetPriority and
// WaitForExit are called by the owner; the running thread polls IsQuitSignaled.
#pragma once

#include "Runtime/Threads/CurrentThread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// 3 behaves like 0.
enum ThreadPriority : int32_t
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

class Thread;

// The POSIX side of a Thread: its handle, the scheduler priority it had right after
// creation, and the processor hint (stored, not applied on this platform).
class PlatformThread
{
public:
    PlatformThread() = default;

    void Create(Thread* thread, size_t stackSize, int processor);
    void Join(const Thread* thread);
    void UpdatePriority(const Thread* thread) const;
    bool IsCurrentThread() const;
    bool HasHandle() const { return m_HasHandle; }
    int32_t GetCreationPriority() const { return m_CreationPriority; }
    int32_t GetProcessor() const { return m_Processor; }

private:
    pthread_t m_Thread{};
    bool m_HasHandle = false;
    int32_t m_CreationPriority = 0;
    int32_t m_Processor = -1;
};

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0: the system default. processor -1: any.
    void Run(EntryFunction entry, void* userData, size_t stackSize = 0, int processor = -1);
    bool IsRunning() const { return m_Running.load(std::memory_order_seq_cst); }
    bool IsQuitSignaled() const { return m_QuitRequested.load(std::memory_order_seq_cst); }
    void SignalQuit();
    void WaitForExit(bool signalQuit = true);

    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return m_Priority; }

    // The full name is kept; the system's thread name is cut to what Linux accepts (15 bytes).
    void SetName(const char* name);
    const char* GetName() const { return m_Name; }

    void SetTempAllocatorSize(uint64_t size) { m_TempAllocatorSize = size; }
    uint64_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }

    // What the entry function returned (valid after WaitForExit).
    void* GetExitValue() const { return m_ExitValue; }
    bool IsCurrentThread() const { return m_Thread.IsCurrentThread(); }
    const PlatformThread& GetPlatformThread() const { return m_Thread; }

    // The scheduler priority a thread gets for `priority`, given the priority it had at
    // creation and the policy's range.
    static int32_t CalculateTargetPriority(ThreadPriority priority, int32_t creationPriority, int32_t low, int32_t high);

    // Longest name Linux gives a thread, in bytes without the terminator.
    static constexpr size_t kMaxSystemNameLength = 15;

private:
    friend class PlatformThread;
    static void* ThreadEntry(void* thread);

    PlatformThread m_Thread;
    void* m_UserData = nullptr;
    EntryFunction m_EntryFunction = nullptr;
    void* m_ExitValue = nullptr;
    std::atomic<bool> m_Running{ false };
    std::atomic<bool> m_QuitRequested{ false };
    ThreadPriority m_Priority = kNormalPriority;
    uint64_t m_TempAllocatorSize = 65536;
    char* m_Name = nullptr;
};
