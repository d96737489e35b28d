// Asynchronous operations: what the preload thread performs and the main thread integrates.
// PreloadManagerOperation adds to the script-held AsyncOperation the state, timings and steps the preload
// manager drives; LoadOperation loads a list of objects and hands them to the main thread
// through two lock-free single-producer single-consumer queues; the unused-asset operation
// closes unused files on the preload thread and collects unused assets on the main one.
// Reference counted across both threads.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Serialize/AsyncOperation.h"

#include <atomic>
#include <cstdint>

class Object;

class PreloadManagerOperation : public AsyncOperation
{
public:
    enum State : int32_t { kQueued = 0, kPerformed = 1, kDone = 2 };

    bool IsDone() const override { return m_State.load(std::memory_order_acquire) == kDone; }
    float GetProgress() const override { return m_Progress.load(std::memory_order_relaxed); }
    int32_t GetPriority() const override { return m_Priority; }
    void SetPriority(int32_t priority) override { m_Priority = priority; }
    bool GetAllowSceneActivation() const override { return true; }
    void SetAllowSceneActivation(bool) override {}

    virtual void ReportTimings(float /*performMs*/, float /*mainThreadMs*/, float /*timeSlicedMs*/, float /*totalMs*/) {}
    virtual void Perform() = 0;
    // True when this frame's share of the integration is finished.
    virtual bool IntegrateTimeSliced(int32_t /*budgetMs*/) { return true; }
    virtual void IntegrateMainThread() {}
    virtual bool MustCompleteNextFrame() const { return false; }
    virtual bool CanPerformNextWhileIntegrating() const { return true; }
    virtual core::string GetDebugName() const { return core::string(); }

    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    void SetState(int32_t state) { m_State.store(state, std::memory_order_release); }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }
    // Where the loaders write their fraction: only the loading thread touches it, and
    // PublishProgressPointer (on that thread, after each object read and at the end of a read)
    // hands it to the script-visible progress.
    float* GetProgressPointer() { return &m_ProgressValue; }
    void PublishProgressPointer() { SetProgress(m_ProgressValue); }

    uint64_t m_StartTime = 0;
    uint64_t m_TimeSlicedIntegrationTime = 0;
    uint64_t m_PerformTime = 0;

protected:
    std::atomic<int32_t> m_State{ kQueued };
    int32_t m_Priority = 0;
    std::atomic<float> m_Progress{ 0.0f };
    float m_ProgressValue = 0.0f;
};

// A growing queue of fixed-size blocks, written by one thread and read by another without a
// lock: the producer appends blocks, the consumer frees every block it has read past.
template<class T, size_t BlockBytes>
class IntegrationQueue
{
public:
    IntegrationQueue() = default;
    ~IntegrationQueue() { FreeAll(); }
    IntegrationQueue(const IntegrationQueue&) = delete;
    IntegrationQueue& operator=(const IntegrationQueue&) = delete;

    void Push(const T& value);
    bool Front(T& out);
    void Pop();
    bool Empty();
    void FreeAll();

private:
    static constexpr size_t kCapacity = (BlockBytes - 2 * sizeof(void*)) / sizeof(T);
    struct Block
    {
        std::atomic<Block*> next{ nullptr };
        std::atomic<size_t> written{ 0 };
        T items[kCapacity];
    };
    Block* m_Head = nullptr;               // consumer side
    size_t m_ReadIndex = 0;                // consumer side
    std::atomic<Block*> m_First{ nullptr }; // published by the producer once
    Block* m_Tail = nullptr;               // producer side
};

struct PendingTextureUpload
{
    uint64_t uploadHandle;
    uint64_t fence;
    int32_t instanceID;
};

// What loading asks of the graphics side: whether a just-read texture waits for its GPU
// upload, the upload's current fence, and the per-frame upload work. None installed: no
// texture waits.
struct PreloadGraphicsHooks
{
    bool (*getPendingUpload)(Object* object, uint64_t* uploadHandle, uint64_t* fence) = nullptr;
    uint64_t (*getUploadFence)(uint64_t uploadHandle) = nullptr;
    void (*runAsyncUploads)() = nullptr;
};
void SetPreloadGraphicsHooks(const PreloadGraphicsHooks& hooks);
const PreloadGraphicsHooks& GetPreloadGraphicsHooks();

// What loading asks of procedural generation (a library above): whether work is pending, and
// one step of it, run by each step of the loading manager while work is pending (the step's
// stopping flag skips the animation); and the system's loading counter, which each load
// performed on the preload thread increments. None installed: nothing is pending.
struct ProceduralGenerationHooks
{
    bool (*hasPendingWork)() = nullptr;
    void (*update)(bool skipAnimation) = nullptr;
    void (*incrementLoadingCounter)() = nullptr;
};
// Each load's first step on the preload thread: tells the procedural system a load runs.
void CountLoadForProceduralGeneration();
void SetProceduralGenerationHooks(const ProceduralGenerationHooks& hooks);
const ProceduralGenerationHooks& GetProceduralGenerationHooks();

class LoadOperation : public PreloadManagerOperation
{
public:
    LoadOperation();
    ~LoadOperation() override;

    void Perform() override;
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    void IntegrateMainThread() override;

    // Parenthesised: braces around a label would make it the list's first instance ID.
    dynamic_array<int32_t> m_InstanceIDs = dynamic_array<int32_t>(kMemSerialization);
    bool m_KeepOrder = true;

    // Called on the preload thread for each object read.
    static void QueueLoadedObjectForIntegration(Object* object, void* operation);

protected:
    bool IntegrateQueues(int32_t budgetMs);
    void FreeIntegrationQueues();
    void QueueRemainingInAwakeOrder();

    IntegrationQueue<int32_t, 4096> m_ObjectQueue;
    IntegrationQueue<PendingTextureUpload, 32768> m_TextureQueue;
};

// Runs the unused-asset collection of the object model with the given flag.
typedef void (*UnusedAssetCollector)(int32_t flag);
void SetUnusedAssetCollector(UnusedAssetCollector collector);

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    explicit UnloadUnusedAssetsOperation(int32_t flag) : m_Flag(static_cast<uint8_t>(flag)) {}
    void Perform() override;
    void IntegrateMainThread() override;
    bool CanPerformNextWhileIntegrating() const override { return false; }

private:
    uint8_t m_Flag;
};

// A queued unused-asset operation; the caller owns one reference.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(int32_t flag);

// --- IntegrationQueue ---------------------------------------------------------------------

template<class T, size_t B>
void IntegrationQueue<T, B>::Push(const T& value)
{
    if (m_Tail == nullptr || m_Tail->written.load(std::memory_order_relaxed) == kCapacity)
    {
        // The queues belong to loading: their blocks are counted as serialization memory.
        Block* block = ORVEX_NEW(Block, kMemSerialization)();
        if (m_Tail == nullptr)
            m_First.store(block, std::memory_order_release);
        else
            m_Tail->next.store(block, std::memory_order_release);
        m_Tail = block;
    }
    const size_t index = m_Tail->written.load(std::memory_order_relaxed);
    m_Tail->items[index] = value;
    m_Tail->written.store(index + 1, std::memory_order_release);
}

template<class T, size_t B>
bool IntegrationQueue<T, B>::Front(T& out)
{
    if (m_Head == nullptr)
    {
        m_Head = m_First.load(std::memory_order_acquire);
        if (m_Head == nullptr)
            return false;
    }
    for (;;)
    {
        if (m_ReadIndex < m_Head->written.load(std::memory_order_acquire))
        {
            out = m_Head->items[m_ReadIndex];
            return true;
        }
        if (m_ReadIndex < kCapacity)
            return false;
        Block* next = m_Head->next.load(std::memory_order_acquire);
        if (next == nullptr)
            return false;
        // Read past its end: the producer has moved on to the next block.
        ORVEX_DELETE(m_Head, kMemSerialization);
        m_Head = next;
        m_ReadIndex = 0;
        m_First.store(next, std::memory_order_relaxed);
    }
}

template<class T, size_t B>
void IntegrationQueue<T, B>::Pop()
{
    ++m_ReadIndex;
}

template<class T, size_t B>
bool IntegrationQueue<T, B>::Empty()
{
    T ignored;
    return !Front(ignored);
}

template<class T, size_t B>
void IntegrationQueue<T, B>::FreeAll()
{
    Block* block = m_Head != nullptr ? m_Head : m_First.load(std::memory_order_acquire);
    while (block != nullptr)
    {
        Block* next = block->next.load(std::memory_order_acquire);
        ORVEX_DELETE(block, kMemSerialization);
        block = next;
    }
    m_Head = nullptr;
    m_Tail = nullptr;
    m_ReadIndex = 0;
    m_First.store(nullptr, std::memory_order_relaxed);
}
