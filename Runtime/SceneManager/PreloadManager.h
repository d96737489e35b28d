// The preload manager: one background thread, "OrvexPreload", performs queued operations one
// at a time, highest priority first; the main thread integrates them once per frame within a
// budget the background-loading priority chooses, then runs each one's main-thread step.
// AddToQueue from any thread; UpdatePreloading, waiting and stopping on the main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/SceneManager/AsyncOperation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <cstdint>

struct ScriptDomain;

class PreloadManager
{
public:
    enum StepFlags : int32_t { kNormalFrame = 0, kStopping = 1, kWaitingForCompletion = 2 };
    static constexpr int32_t kUnlimitedBudget = 0x7FFFFFFF;

    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes a reference for the queue.
    void AddToQueue(PreloadManagerOperation* operation);
    void UpdatePreloading();
    void WaitForAllAsyncOperationsToComplete();
    bool IsLoadingOrQueued();
    void Stop();

    // The background-loading priority: 0 low, 1 below normal, 2 normal, 4 high.
    void SetThreadPriority(int32_t priority);
    int32_t GetThreadPriority() const { return m_ThreadPriority; }
    static int32_t GetIntegrationBudgetMs(int32_t priority);

    // One integration step; true when an operation finished.
    bool UpdatePreloadingSingleStep(int32_t flags, int32_t budgetMs);
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }

private:
    static void* ThreadEntry(void* self);
    void Run();
    void ProcessNextOperation();
    void StartThreadIfNeeded();

    Thread m_Thread;
    bool m_ThreadStarted = false;
    Semaphore m_QueueSemaphore;
    Semaphore m_IntegrationDoneSemaphore;
    Mutex m_QueueMutex;
    dynamic_array<PreloadManagerOperation*> m_PendingOperations{ kMemDynamicArray };
    dynamic_array<PreloadManagerOperation*> m_IntegratingOperations{ kMemDynamicArray };
    int32_t m_ThreadPriority = 1;
    // The script runtime's domain the thread attaches to, taken on the main thread when the
    // thread starts (null while the runtime is not running); the thread clears it.
    ScriptDomain* m_ScriptThreadAttachment = nullptr;
};

PreloadManager& GetPreloadManager();
void StopPreloadManager();
void CleanupPreloadManager();

// Monotonic ticks of the host clock and their conversion (nanosecond ticks here).
uint64_t GetPreloadTicks();
float PreloadTicksToMilliseconds(uint64_t ticks);
