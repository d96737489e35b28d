/*
 * Runs queued operations one at a time on a preload thread and completes them on the main thread.
 * An operation waits in the pending list, moves to the integrating list when the thread picks it,
 * and is performed there while the main thread may already integrate its results in slices. Once
 * performed and fully integrated, it gets its main-thread step, its completion callback and the
 * release of the queue's reference. One mutex guards both lists, one semaphore wakes the thread
 * for new work, and another holds it back after operations that must be integrated alone.
 */
#include "Runtime/SceneManager/PreloadManager.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Memory/MemoryManager.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace preloadmanager_detail
{
PreloadManager* s_PreloadManager = nullptr;

constexpr size_t kThreadStackSize = 131072;
constexpr uint64_t kThreadTempAllocatorSize = 262144;
constexpr int kThreadProcessor = 1;

void SleepMilliseconds(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
} // namespace preloadmanager_detail

using namespace preloadmanager_detail;

uint64_t GetPreloadTicks()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Ticks are nanoseconds: 2,500,000 ticks give 2.5 ms.
float PreloadTicksToMilliseconds(uint64_t ticks) { return static_cast<float>(static_cast<double>(ticks) / 1.0e6); }

PreloadManager::PreloadManager() { m_Thread.SetName("OrvexPreload"); }

PreloadManager::~PreloadManager() { Stop(); }

// The budget does not simply grow with the priority: 2 gives 10 ms, 3 gives 4 and 4 gives 50.
// Unlisted values get 4.
int32_t PreloadManager::GetIntegrationBudgetMs(int32_t priority)
{
    switch (priority)
    {
        case 0: return 2;
        case 1: return 4;
        case 2: return 10;
        case 3: return 4;
        case 4: return 50;
        default: return 4;
    }
}

void PreloadManager::SetThreadPriority(int32_t priority)
{
    // Kept as well as applied: a thread started later takes it over, and it selects the frame's
    // integration budget.
    m_ThreadPriority = priority;
    m_Thread.SetPriority(static_cast<ThreadPriority>(priority));
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    // Retained before it is queued, because the main thread releases this reference on completion.
    // The one signal sent below pays for one pass of the thread's loop.
    operation->Retain();
    {
        Mutex::AutoLock lock(m_QueueMutex);
        m_PendingOperations.push_back(operation);
    }
    m_QueueSemaphore.Signal();
}

bool PreloadManager::IsLoadingOrQueued()
{
    Mutex::AutoLock lock(m_QueueMutex);
    // The thread moves an operation between the lists under one lock, so it is not missed in
    // transit. During its IntegrateMainThread it is in neither list.
    return !m_PendingOperations.empty() || !m_IntegratingOperations.empty();
}

void PreloadManager::StartThreadIfNeeded()
{
    if (m_Thread.IsRunning())
        return;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_PendingOperations.empty())
            return;
    }
    if (m_ThreadStarted)
        m_Thread.WaitForExit(false); // a thread that left on its own is joined first
    m_ScriptThreadAttachment = ScriptDomainGet();
    m_Thread.SetTempAllocatorSize(kThreadTempAllocatorSize);
    m_Thread.Run(&PreloadManager::ThreadEntry, this, kThreadStackSize, kThreadProcessor);
    m_Thread.SetPriority(static_cast<ThreadPriority>(m_ThreadPriority));
    m_ThreadStarted = true;
}

void* PreloadManager::ThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->Run();
    return nullptr;
}

void PreloadManager::Run()
{
    // Attached, the thread's log messages reach the script side's any-thread listeners and
    // the operations may make script objects.
    ScriptThread* scriptThread = nullptr;
    if (m_ScriptThreadAttachment != nullptr && ScriptThreadCurrent() == nullptr)
        scriptThread = ScriptThreadAttach(m_ScriptThreadAttachment);
    m_ScriptThreadAttachment = nullptr;
    while (!m_Thread.IsQuitSignaled())
    {
        m_QueueSemaphore.WaitForSignal();
        GetGlobalCallbacks().preloadThreadWake.Invoke();
        // Stop signals the semaphore without queueing anything, so the quit flag is checked again
        // after the wait; operations still pending are left for Stop to release.
        if (m_Thread.IsQuitSignaled())
            break;
        ProcessNextOperation();
        GetMemoryManager().ThreadFrameMaintenance();
    }
    if (scriptThread != nullptr)
        ScriptThreadDetach(scriptThread);
}

void PreloadManager::ProcessNextOperation()
{
    PreloadManagerOperation* operation = nullptr;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        size_t best = 0;
        // The strict comparison keeps the earliest among equals: priorities 0, 2, 2 pick index 1.
        for (size_t i = 0; i < m_PendingOperations.size(); ++i)
            if (operation == nullptr || m_PendingOperations[i]->GetPriority() > operation->GetPriority())
            {
                operation = m_PendingOperations[i];
                best = i;
            }
        if (operation == nullptr)
            return;
        m_PendingOperations.erase(m_PendingOperations.begin() + best);
        // Listed before Perform starts, so the main thread can integrate objects while the rest
        // are still being read.
        m_IntegratingOperations.push_back(operation);
    }
    operation->m_StartTime = GetPreloadTicks();
    operation->Perform();
    operation->m_PerformTime = GetPreloadTicks() - operation->m_StartTime;
    const bool canPerformNext = operation->CanPerformNextWhileIntegrating();
    // From here on the main thread may finish and free the operation.
    operation->SetState(PreloadManagerOperation::kPerformed);
    // Held here until the main thread has run this operation's IntegrateMainThread, so nothing
    // else is performed in between.
    if (!canPerformNext)
        m_IntegrationDoneSemaphore.WaitForSignal();
}

// Returns true only when an operation was completed. False covers an empty list, unfinished
// integration, an operation still performing and a scene not yet allowed to activate.
bool PreloadManager::UpdatePreloadingSingleStep(int32_t flags, int32_t budgetMs)
{
    if ((flags & kStopping) == 0)
        StartThreadIfNeeded();
    if (auto uploads = GetPreloadGraphicsHooks().runAsyncUploads)
        uploads();
    const ProceduralGenerationHooks& procedural = GetProceduralGenerationHooks();
    if (procedural.hasPendingWork != nullptr && procedural.update != nullptr && procedural.hasPendingWork())
        procedural.update((flags & kStopping) != 0);

    PreloadManagerOperation* operation = nullptr;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // Only the front operation is integrated, so operations complete in the order they were
        // picked. The pointer stays valid after unlocking because entries are removed only further
        // down in this function.
        if (!m_IntegratingOperations.empty())
            operation = m_IntegratingOperations[0];
    }
    if (operation == nullptr)
        return false;
    // Read before integrating: an operation still performing is never completed.
    const int32_t state = operation->GetState();
    const uint64_t sliceStart = GetPreloadTicks();
    const bool finished = operation->IntegrateTimeSliced(budgetMs);
    operation->m_TimeSlicedIntegrationTime += GetPreloadTicks() - sliceStart;
    if (!finished)
        return false;
    // If Perform ended during the slice, the state read earlier still says queued and completion
    // waits for another step, which drains what was added late. Waiting and stopping ignore a
    // withheld scene activation, as their loops would otherwise not end.
    if (state != PreloadManagerOperation::kPerformed ||
        ((flags & (kStopping | kWaitingForCompletion)) == 0 && !operation->GetAllowSceneActivation()))
        return false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        m_IntegratingOperations.erase(m_IntegratingOperations.begin());
    }
    const uint64_t mainStart = GetPreloadTicks();
    operation->IntegrateMainThread();
    const uint64_t mainTime = GetPreloadTicks() - mainStart;
    if (!operation->CanPerformNextWhileIntegrating())
        m_IntegrationDoneSemaphore.Signal();
    operation->ReportTimings(PreloadTicksToMilliseconds(operation->m_PerformTime), PreloadTicksToMilliseconds(mainTime),
                             PreloadTicksToMilliseconds(operation->m_TimeSlicedIntegrationTime),
                             PreloadTicksToMilliseconds(GetPreloadTicks() - operation->m_StartTime));
    // Set before the callback, so the callback sees a finished operation; the release comes last
    // because it may free it.
    operation->SetState(PreloadManagerOperation::kDone);
    operation->InvokeCompletionCallback();
    operation->Release();
    return true;
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* op : m_PendingOperations)
            mustComplete = mustComplete || op->MustCompleteNextFrame();
        for (PreloadManagerOperation* op : m_IntegratingOperations)
            mustComplete = mustComplete || op->MustCompleteNextFrame();
    }
    // A single such operation, even one still pending, makes this frame complete everything
    // queued.
    if (mustComplete)
    {
        WaitForAllAsyncOperationsToComplete();
        return;
    }
    int32_t remaining = GetIntegrationBudgetMs(m_ThreadPriority);
    for (;;)
    {
        const uint64_t start = GetPreloadTicks();
        const bool finished = UpdatePreloadingSingleStep(kNormalFrame, remaining);
        // Whole milliseconds are charged: with 10 left, a step of 3.7 ms leaves 7, and a step
        // under 1 ms costs nothing.
        remaining -= static_cast<int32_t>(PreloadTicksToMilliseconds(GetPreloadTicks() - start));
        if (!finished || remaining <= 0)
            break;
    }
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    // The priority is raised only for the wait; saving it also restores the normal frame budget,
    // which depends on it.
    const int32_t saved = m_ThreadPriority;
    SetThreadPriority(kHighPriority);
    // Each step is followed by the pause, also one that finished an operation: the preload
    // thread gets the processor to read the next one.
    while (IsLoadingOrQueued())
    {
        UpdatePreloadingSingleStep(kWaitingForCompletion, kUnlimitedBudget);
        SleepMilliseconds(10);
        SleepMilliseconds(1);
    }
    SetThreadPriority(saved);
}

void PreloadManager::Stop()
{
    // The quit flag is set before the semaphore is signalled, so a thread woken by it sees the
    // flag and leaves.
    m_Thread.SignalQuit();
    m_QueueSemaphore.Signal();
    for (;;)
    {
        bool integrating;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            integrating = !m_IntegratingOperations.empty();
        }
        if (!m_Thread.IsRunning() && !integrating)
            break;
        // Stepping goes on while the thread runs, since it may be held until its operation is
        // integrated; joining it at once would deadlock.
        UpdatePreloadingSingleStep(kStopping, kUnlimitedBudget);
        SleepMilliseconds(10);
    }
    if (m_ThreadStarted)
        m_Thread.WaitForExit(false);
    m_ThreadStarted = false;
    // Recreated to drop signals left by operations that were never performed, so a thread started
    // later does not wake for them.
    m_QueueSemaphore.Destroy();
    m_QueueSemaphore.Create();
    Mutex::AutoLock lock(m_QueueMutex);
    for (PreloadManagerOperation* operation : m_PendingOperations)
    {
        // These were never performed, so their callbacks are cleaned up instead of invoked before
        // the queue's reference is dropped.
        operation->CleanupCompletionCallback();
        operation->Release();
    }
    m_PendingOperations.clear();
    m_ScriptThreadAttachment = nullptr;
}

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = ORVEX_NEW(PreloadManager, kMemManager)();
    return *s_PreloadManager;
}

void StopPreloadManager()
{
    if (s_PreloadManager != nullptr)
        s_PreloadManager->Stop();
}

void CleanupPreloadManager()
{
    if (s_PreloadManager == nullptr)
        return;
    // The destructor calls Stop, so the thread is joined even without an earlier
    // StopPreloadManager; a second Stop finds no thread and empty lists.
    ORVEX_DELETE(s_PreloadManager, kMemManager);
    s_PreloadManager = nullptr;
}
