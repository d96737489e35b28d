// The graphics worker: reads the command stream the threaded client writes and performs each
// command on the real device, on its own render thread ("OrvexGfxDeviceWorker") or, for a
// display list executed at once, on the calling thread. Offers the client its acknowledgement,
// present and fence semaphores, the passed-fence counter and a statistics snapshot.
// The command loop and the handlers run on one thread at a time.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Threads/LockFreeQueue.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class ThreadedDisplayList;

// A program the worker creates for the client, which waits on the request's semaphore.
struct GpuProgramRequest
{
    int programType = 0;
    GpuProgramSource source;
    CreateGpuProgramOutput* output = nullptr;
    GpuProgram** result = nullptr;
    Semaphore done;
};

// Tables of commands that name lists of objects hold at most this many entries; longer lists
// are refused with an error (the payload is still consumed).
constexpr int kGfxWorkerMaxTableEntries = 16;
// Geometry-job instructions one StartGeometryJobs command carries at most.
constexpr uint32_t kGfxWorkerMaxGeometryJobInstructions = 1024;
// The largest property sheet sent by copy: one command never asks the ring for more.
constexpr uint64_t kGfxMaxCopiedSheetBytes = 1024 * 1024;
constexpr int kGfxWorkerMaxDisplayListDepth = 4;
constexpr uint32_t kGfxWorkerReleaseInterval = 128;

class GfxDeviceWorker
{
public:
    GfxDeviceWorker(int maxDepth, ThreadedStreamBuffer* liveStream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    virtual void ReportUnhandledCommand(uint32_t lastCommand, uint32_t command, ThreadedStreamBuffer& stream);
    virtual int GetPreferredProcessor() const { return -1; }
    virtual ThreadPriority GetThreadPriority() const { return kNormalPriority; }
    virtual void CommandLoop();

    // destroyWithWorker: the device is the registered executing device, destroyed with the worker.
    void SetRealDevice(GfxDevice* device, bool destroyWithWorker = false)
    {
        m_Device = device;
        m_DestroysDevice = destroyWithWorker;
    }
    GfxDevice* GetRealDevice() const { return m_Device; }
    // Gives the worker its render thread (the real device has already given up this thread).
    void StartThread();
    Thread* GetThread() const { return m_Thread; }
    static void* RenderThreadMain(void* worker);
    // Runs on the render thread before it takes the device (tests make a context current).
    void SetThreadStartHook(void (*hook)(void*), void* userData)
    {
        m_StartHook = hook;
        m_StartHookData = userData;
    }

    // Reads one command from the stream and performs it. False when the command could not be
    // performed (an unknown id, an oversized table, a display list nested too deep).
    bool ExecuteCommand(ThreadedStreamBuffer& stream);
    void ExecuteDisplayList(ThreadedDisplayList* list);
    const void* ReadBulkData(GfxCommandReader& reader, uint32_t size, bool byReference);
    void ServeGpuProgramRequests();
    void PushGpuProgramRequest(GpuProgramRequest* request);

    Semaphore& GetAcknowledgement() { return m_Acknowledge; }
    Semaphore& GetPresentSemaphore() { return m_PresentDone; }
    Semaphore& GetFenceSemaphore() { return m_FencePassed; }
    uint32_t GetPassedFence() const { return m_PassedFence.load(std::memory_order_acquire); }
    uint32_t GetPresentedFrameCount() const { return m_PresentedFrames.load(std::memory_order_acquire); }
    void CopyStats(GfxDeviceStats& out);

    uint32_t GetLastCommand() const { return m_LastCommand; }
    int GetDepth() const { return m_Depth; }
    bool OwnsDevice() const { return m_OwnsDevice; }
    bool IsQuitRequested() const { return m_QuitRequested; }
    // True once the live stream could not be read on (an unknown command, a command naming
    // more than it can hold): nothing more will be performed or acknowledged, the live stream's
    // later writes are dropped, and the client reports its device lost.
    bool HasStopped() const { return m_Stopped.load(std::memory_order_acquire); }
    ThreadedStreamBuffer* GetCurrentStream() const { return m_CurrentStream; }
    // How often the loop handed room back by count (every 128 commands on a threaded ring).
    uint64_t GetLoopReleaseCount() const { return m_LoopReleases; }
    size_t GetUploadScratchCapacity() const { return m_UploadScratch.capacity(); }
    MemLabelIdentifier GetUploadScratchLabel() const { return m_UploadScratch.get_memory_label(); }
    // The stream object a list at this depth is replayed from.
    const ThreadedStreamBuffer* GetListStream(int depth) const { return m_ListStreams[static_cast<size_t>(depth)]; }

private:
    bool Dispatch(uint32_t id, GfxCommandReader& r);
    bool DispatchOther(uint32_t id, GfxCommandReader& r);
    void PushDisplayList(ThreadedDisplayList* list);
    void PopDisplayList();
    void FreeUploadScratch() { m_UploadScratch.clear_dealloc(); }
    bool TableFits(int count, uint32_t id);
    void Stop();

    dynamic_array<uint8_t> m_UploadScratch{ kMemDynamicArray };
    Semaphore m_PresentDone;
    Semaphore m_FencePassed;
    Semaphore m_Acknowledge;
    std::mutex m_StatsLock;
    GfxDeviceStats m_StatsSnapshot;
    uint32_t m_LastCommand = 0;
    GfxDevice* m_Device = nullptr;
    Thread* m_Thread = nullptr;
    ThreadedStreamBuffer* m_CurrentStream;
    ThreadedStreamBuffer* m_LiveStream;
    std::vector<ThreadedStreamBuffer*> m_ListStreams;
    std::vector<ThreadedDisplayList*> m_Lists;
    int m_Depth = 0;
    int m_MaxDepth;
    std::atomic<uint32_t> m_PassedFence{ 0 };
    std::atomic<uint32_t> m_PresentedFrames{ 0 };
    bool m_OwnsDevice = true;
    bool m_DestroysDevice = false;
    bool m_QuitRequested = false;
    std::atomic<bool> m_Stopped{ false };
    // GPU-program requests: any client thread pushes, the render thread pops.
    LockFreeQueue* m_Requests = nullptr;
    uint64_t m_LoopReleases = 0;
    double m_ReaderWaitBaseline = 0.0;
    void (*m_StartHook)(void*) = nullptr;
    void* m_StartHookData = nullptr;
};

// The process-wide pool of command streams that stream switching returns streams to.
void ReturnCommandStreamToPool(ThreadedStreamBuffer* stream);
void AddCommandStreamToPool(ThreadedStreamBuffer* stream);
size_t GetFreeCommandStreamCount();
// The memory label of the pool's array of streams in use.
MemLabelIdentifier GetInUseCommandStreamsLabel();
