/*
 * Jobs go to a JobQueue owned by the worker, while main-thread callbacks travel through a
 * lock-free queue. Each callback node owns a heap-allocated Callback in data word 0; after the
 * call the node goes to a free stack and both allocations are used again. One global instance is
 * reached through GetBackgroundWorker, which dereferences the pointer unchecked, so
 * CreateBackgroundWorker must come first.
 */
#include "Runtime/Threads/BackgroundWorker.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/JobSystem.h"

#include <new>

namespace backgroundworker_detail
{
BackgroundWorker* g_BackgroundWorker = nullptr;

// Lives as long as the nodes that carry its pointer. The queue may move that pointer to a
// different node, but a node taken from Dequeue or from the free stack has exactly one.
struct Callback
{
    JobFunc function;
    void* userData;
};

// The callback goes first, because its address is stored in the node.
void FreeCallbackNode(AtomicNode* node)
{
    FreeMemory(node->GetData(0), kMemThread);
    FreeMemory(node, kMemThread);
}
}

using namespace backgroundworker_detail;

BackgroundWorker::BackgroundWorker()
{
    void* memory = AllocateMemory(sizeof(JobQueue), alignof(JobQueue), kMemJobScheduler, 0, __FILE__, __LINE__);
    m_Queue = new (memory) JobQueue(kThreadCount, kTempAllocatorSize, -1, kJobQueueDefault, "BackgroundWorker", "BackgroundWorker");
    m_Queue->SetThreadPriority(kLowPriority);
    m_Callbacks = CreateAtomicQueue();
    m_FreeCallbackNodes = CreateAtomicStack();
}

BackgroundWorker::~BackgroundWorker()
{
    // The job queue goes before the callback containers, because a job that still runs may call
    // QueueMainThreadCallback, which uses both of them.
    m_Queue->Shutdown(2); // queued work still runs
    m_Queue->~JobQueue();
    FreeMemory(m_Queue, kMemJobScheduler);
    // Callbacks never run now are dropped with their nodes.
    while (AtomicNode* node = m_Callbacks->Dequeue())
        FreeCallbackNode(node);
    // The remaining dummy may still hold a callback pointer in its data, but that is a leftover
    // copy: the callback left with the node Dequeue returned and is already freed. Freeing the
    // node alone is therefore enough.
    DestroyAtomicQueue(m_Callbacks);
    for (AtomicNode* node = m_FreeCallbackNodes->PopAll(); node != nullptr;)
    {
        // Read before the node is freed, as the link lies inside it.
        AtomicNode* next = node->Next();
        FreeCallbackNode(node);
        node = next;
    }
    DestroyAtomicStack(m_FreeCallbackNodes);
}

JobFence BackgroundWorker::ScheduleJob(JobFunc function, void* userData, const JobFence& dependsOn)
{
    // Without an explicit dependency the job waits for the queue's current sync point. Group and
    // version are chosen by the same test so that they belong together.
    JobGroup* dependency = dependsOn.group != nullptr ? dependsOn.group : m_Queue->GetSyncPoint();
    const uint64_t version = dependsOn.group != nullptr ? dependsOn.version : m_Queue->GetSyncPointVersion();
    JobGroup* group = m_Queue->AllocateGroup(1, dependency, version);
    JobInfo* job = static_cast<JobInfo*>(AtomicLoadPair(&group->state).first);
    job->function = function;
    job->userData = userData;
    job->index = 0;
    return m_Queue->ScheduleGroup(group, 0);
}

void BackgroundWorker::QueueMainThreadCallback(JobFunc function, void* userData)
{
    // Allocation happens only when no spare node is left, so the number of nodes follows the
    // largest number of callbacks in flight, not the total ever queued.
    AtomicNode* node = m_FreeCallbackNodes->Pop();
    if (node == nullptr)
    {
        void* nodeMemory = AllocateMemory(sizeof(AtomicNode), 16, kMemThread, 0, __FILE__, __LINE__);
        node = new (nodeMemory) AtomicNode{ nullptr, { nullptr, nullptr, nullptr } };
        void* callbackMemory = AllocateMemory(sizeof(Callback), 16, kMemThread, 0, __FILE__, __LINE__);
        node->SetData(0, new (callbackMemory) Callback{ nullptr, nullptr });
    }
    Callback* callback = static_cast<Callback*>(node->GetData(0));
    // Both fields are filled before Enqueue, whose exchange and link store publish them to the
    // main thread.
    callback->function = function;
    callback->userData = userData;
    m_Callbacks->Enqueue(node);
}

void BackgroundWorker::RunMainThreadCallbacks()
{
    // Runs until the queue is empty, so a callback queued from inside another callback runs in
    // this same call.
    while (AtomicNode* node = m_Callbacks->Dequeue())
    {
        // The node handed back carries the callback pair of the item it replaced.
        Callback* callback = static_cast<Callback*>(node->GetData(0));
        callback->function(callback->userData);
        // Recycled only after the call, so a callback that queues another one cannot be given the
        // node now in use.
        m_FreeCallbackNodes->Push(node);
    }
}

void CreateBackgroundWorker()
{
    if (g_BackgroundWorker == nullptr)
        g_BackgroundWorker = new BackgroundWorker();
}

void DestroyBackgroundWorker()
{
    delete g_BackgroundWorker;
    g_BackgroundWorker = nullptr;
    // With no job queue left either, the pools are destroyed here; otherwise they stay for the
    // queue that remains.
    if (!HasJobQueue())
        DestroyJobPools();
}

bool HasBackgroundWorker()
{
    return g_BackgroundWorker != nullptr;
}

BackgroundWorker& GetBackgroundWorker()
{
    return *g_BackgroundWorker;
}
