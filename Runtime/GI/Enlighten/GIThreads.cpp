// The solver's worker threads (HLRTThreadGroup), the engine's update manager (HLRTManager) and
// its system class (AtlasedSystem).
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <algorithm>

struct HLRTThreadGroup::Worker
{
    Thread* thread = nullptr;
    const Enlighten::TaskRecord* task = nullptr;
    Semaphore start;
    Semaphore done;
};

namespace githreads_detail
{
void RunTask(const Enlighten::TaskRecord& task)
{
    while (Enlighten::ProcessTask(task.m_Worker, task.m_ThreadIndex))
        if (task.m_Limiter != nullptr && task.m_Limiter->ShouldStop())
            break;
}

void* WorkerThreadMain(void* userData)
{
    HLRTThreadGroup::Worker& worker = *static_cast<HLRTThreadGroup::Worker*>(userData);
    // The below-normal priority was set before the thread ran (see Start).
    PrintToConsole("  Thread -> id: %llx -> priority: %d \n", static_cast<unsigned long long>(GetCurrentThreadID()),
                   static_cast<int>(worker.thread->GetPriority()));
    while (!worker.thread->IsQuitSignaled())
    {
        worker.start.WaitForSignal();
        if (worker.thread->IsQuitSignaled())
            break;
        if (worker.task != nullptr)
            RunTask(*worker.task);
        worker.task = nullptr;
        // Signals that came while the task ran are dropped: Execute signals once per task.
        worker.start.Reset();
        worker.done.Signal();
    }
    return nullptr;
}
} // namespace githreads_detail

int32_t ComputeWorkerThreadCount(int32_t processorCount)
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    const int32_t percent = settings != nullptr ? settings->GetCurrentTierSettings().realtimeGICPUUsage : 0;
    const float usage = std::clamp(static_cast<float>(percent) / 100.0f, 0.0f, 1.0f);
    int32_t threads = static_cast<int32_t>(static_cast<float>(processorCount) * usage);
    threads = std::min(threads, processorCount);
    return threads >= 2 ? threads : 1;
}

HLRTThreadGroup::HLRTThreadGroup(int32_t threadCount) : m_ThreadCount(threadCount), m_Threads(kMemGI), m_Workers(kMemGI) {}

HLRTThreadGroup::~HLRTThreadGroup() { Stop(); }

void HLRTThreadGroup::Release()
{
    this->~HLRTThreadGroup();
    FreeMemory(this, kMemGI);
}

HLRTThreadGroup* CreateThreadGroup(int32_t threadCount)
{
    void* block = AllocateMemory(sizeof(HLRTThreadGroup), 16, kMemGI, 0, __FILE__, __LINE__);
    return new (block) HLRTThreadGroup(threadCount);
}

void HLRTThreadGroup::Start()
{
    Stop();
    const size_t count = static_cast<size_t>(std::max(GetNumThreads(), 0));
    m_Threads.resize_initialized(count, nullptr);
    m_Workers.resize_initialized(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        m_Threads[i] = ORVEX_NEW(Thread, kMemGI)();
        m_Workers[i] = ORVEX_NEW(Worker, kMemGI)();
    }
    PrintToConsole("Setting up %d worker threads for Enlighten.\n", static_cast<int>(count));
    for (size_t i = 0; i < count; ++i)
    {
        Worker& worker = *m_Workers[i];
        worker.task = nullptr;
        worker.thread = m_Threads[i];
        worker.start.Reset();
        m_Threads[i]->SetName("EnlightenWorker");
        // Set here, not by the worker itself: the creating thread is still filling in the
        // thread's handle after it starts, so a worker changing its own priority at once
        // races that write (and may find no handle yet and keep its normal priority).
        m_Threads[i]->SetPriority(kBelowNormalPriority);
        m_Threads[i]->Run(&githreads_detail::WorkerThreadMain, &worker, 0, -1);
    }
}

void HLRTThreadGroup::Stop()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (m_Threads[i] == nullptr)
            continue;
        // The quit request comes before the wake-up, so the thread leaves without a task.
        m_Threads[i]->SignalQuit();
        if (i < m_Workers.size() && m_Workers[i] != nullptr)
            m_Workers[i]->start.Signal();
        m_Threads[i]->WaitForExit(true);
    }
    for (Thread*& thread : m_Threads)
    {
        ORVEX_DELETE(thread, kMemGI);
        thread = nullptr;
    }
    for (Worker*& worker : m_Workers)
    {
        ORVEX_DELETE(worker, kMemGI);
        worker = nullptr;
    }
    m_Threads.clear();
    m_Workers.clear();
}

void HLRTThreadGroup::Execute(const Enlighten::TaskRecord* tasks, const char* /*phaseName*/)
{
    const size_t count = std::min(static_cast<size_t>(std::max(GetNumThreads(), 0)), m_Workers.size());
    for (size_t i = 0; i < count; ++i)
    {
        Worker& worker = *m_Workers[i];
        worker.task = &tasks[i];
        worker.done.Reset();
        worker.start.Signal();
    }
    for (size_t i = 0; i < count; ++i)
        m_Workers[i]->done.WaitForSignal();
}

void HLRTManager::Release()
{
    this->~HLRTManager();
    Geo::AlignedFree(this, "HLRTManager this");
}

void HLRTManager::Update()
{
    // The solve writes the atlas textures' image data, which the main thread uploads.
    std::lock_guard<std::mutex> lock(m_OutputMutex);
    Enlighten::CpuUpdateManager::Update();
}

Enlighten::CpuSystem* HLRTManager::CreateCpuSystem(const Enlighten::InputWorkspace* workspace, const void* visibility)
{
    AtlasedSystem* system = Geo::GeoNew<AtlasedSystem>("AtlasedSystem", workspace, visibility);
    if (system != nullptr)
        system->m_Atlas = nullptr;
    return system;
}

AtlasedSystem::~AtlasedSystem()
{
    if (m_Atlas != nullptr)
    {
        m_Atlas->m_RefCount.fetch_sub(1, std::memory_order_seq_cst);
        m_Atlas->m_RefCount.fetch_sub(1, std::memory_order_seq_cst);
    }
}

bool AtlasedSystem::UpdateOutput(Enlighten::CpuSystemSolutionSpace& solutionSpace, const Enlighten::SolveArgs& args)
{
    if (!solutionSpace.Update(args, GetAlbedoTexels(), GetEmissionTexels(), m_AlbedoWidth, m_AlbedoHeight, GetDirectLight()))
        return false;
    solutionSpace.Commit();
    if (m_Atlas != nullptr)
        for (int kind = 0; kind < 2; ++kind)
        {
            m_Atlas->m_Ready[kind].store(solutionSpace.HasOutput(kind) ? 1 : 0, std::memory_order_release);
            m_Atlas->m_Dirty[kind].store(1, std::memory_order_release);
        }
    return true;
}
