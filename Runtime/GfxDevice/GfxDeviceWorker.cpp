#include "Runtime/GfxDevice/GfxDeviceWorker.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Platform/Metal/Metal.h"

#include <algorithm>
#include <cstdio>

namespace gfxdeviceworker_detail
{
// Streams that a stream switch hands back; no code of this system fills the pool yet.
struct CommandStreamPool
{
    std::recursive_mutex lock;
    dynamic_array<ThreadedStreamBuffer*> inUse{ kMemDynamicArray };
    std::vector<ThreadedStreamBuffer*> free;
};
CommandStreamPool& Pool()
{
    static CommandStreamPool pool;
    return pool;
}

// The ids the worker handles, by id - kGfxCmd_First: tested for every command read.
struct HandledCommands
{
    bool handled[kGfxCmd_Last - kGfxCmd_First + 1];
    HandledCommands()
    {
        for (uint32_t id = kGfxCmd_First; id <= kGfxCmd_Last; ++id)
            handled[id - kGfxCmd_First] = GetGfxCommandName(id) != nullptr;
    }
    bool operator()(uint32_t id) const { return id - kGfxCmd_First <= kGfxCmd_Last - kGfxCmd_First && handled[id - kGfxCmd_First]; }
};
const HandledCommands s_IsHandled;
} // namespace gfxdeviceworker_detail

void AddCommandStreamToPool(ThreadedStreamBuffer* stream)
{
    auto& pool = gfxdeviceworker_detail::Pool();
    std::lock_guard<std::recursive_mutex> lock(pool.lock);
    pool.inUse.push_back(stream);
}

void ReturnCommandStreamToPool(ThreadedStreamBuffer* stream)
{
    if (CurrentThreadIsMainThread())
        return;
    auto& pool = gfxdeviceworker_detail::Pool();
    std::lock_guard<std::recursive_mutex> lock(pool.lock);
    auto it = std::find(pool.inUse.begin(), pool.inUse.end(), stream);
    if (it == pool.inUse.end())
        return;
    pool.free.push_back(stream);
    pool.inUse.erase(it);
}

MemLabelIdentifier GetInUseCommandStreamsLabel()
{
    auto& pool = gfxdeviceworker_detail::Pool();
    std::lock_guard<std::recursive_mutex> lock(pool.lock);
    return pool.inUse.get_memory_label();
}

size_t GetFreeCommandStreamCount()
{
    auto& pool = gfxdeviceworker_detail::Pool();
    std::lock_guard<std::recursive_mutex> lock(pool.lock);
    return pool.free.size();
}

GfxDeviceWorker::GfxDeviceWorker(int maxDepth, ThreadedStreamBuffer* liveStream)
    : m_CurrentStream(liveStream), m_LiveStream(liveStream), m_MaxDepth(std::max(maxDepth, 0))
{
    m_ListStreams.resize(static_cast<size_t>(m_MaxDepth));
    // Graphics-thread memory on cache lines of their own: the render thread reads them while
    // the main thread writes its own streams.
    for (ThreadedStreamBuffer*& s : m_ListStreams)
        s = new (AllocateLabelled(sizeof(ThreadedStreamBuffer), kMemGfxThread, 64, __FILE__, __LINE__)) ThreadedStreamBuffer();
    m_Lists.assign(static_cast<size_t>(m_MaxDepth), nullptr);
    m_Requests = CreateLockFreeQueue();
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Thread != nullptr)
    {
        m_Thread->WaitForExit(true);
        delete m_Thread;
        m_Thread = nullptr;
        // The render thread let the device go when its loop ended; take it on this thread to
        // destroy it where it is current.
        if (m_DestroysDevice && m_Device != nullptr)
            m_Device->TakeDeviceOwnership();
    }
    if (m_DestroysDevice && m_Device != nullptr && GetExecutingGfxDevice() == m_Device)
        DestroyExecutingDevice();
    m_Device = nullptr;
    for (int i = 0; i < m_Depth && i < m_MaxDepth; ++i)
    {
        if (m_Lists[i] != nullptr)
            m_Lists[i]->Release(kMemGfxDevice);
        m_Lists[i] = nullptr;
    }
    for (ThreadedStreamBuffer*& s : m_ListStreams)
    {
        s->~ThreadedStreamBuffer();
        FreeLabelled(s, kMemGfxThread);
        s = nullptr;
    }
    // Requests still queued belong to their clients; only the nodes are the worker's.
    while (AtomicNode* node = m_Requests->Pop())
        FreeLockFreeQueueNode(node);
    DestroyLockFreeQueue(m_Requests);
    m_Requests = nullptr;
}

void GfxDeviceWorker::StartThread()
{
    if (m_Thread != nullptr)
        return;
    m_Thread = new Thread();
    m_Thread->SetName("OrvexGfxDeviceWorker");
    m_Thread->SetTempAllocatorSize(262144);
    m_Thread->Run(&GfxDeviceWorker::RenderThreadMain, this, 0, GetPreferredProcessor());
    m_Thread->SetPriority(GetThreadPriority());
}

void* GfxDeviceWorker::RenderThreadMain(void* userData)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(userData);
    if (worker->m_StartHook != nullptr)
        worker->m_StartHook(worker->m_StartHookData);
    if (worker->m_Device != nullptr)
    {
        worker->m_Device->TakeDeviceOwnership();
        SetExecutingThread();
        NotifyWrappedByClient(*worker->m_Device, true);
    }
    worker->CommandLoop();
    // Let the device go so that the thread destroying it can make it current.
    if (worker->m_Device != nullptr && worker->m_OwnsDevice)
        worker->m_Device->GiveUpDeviceOwnership();
    return nullptr;
}

void GfxDeviceWorker::CommandLoop()
{
    const bool countReleases = m_CurrentStream != nullptr && m_CurrentStream->GetMode() == ThreadedStreamBuffer::kModeThreaded;
    uint32_t count = 0;
    while (!m_QuitRequested)
    {
        {
            // One autorelease pool per command: platform objects a command autoreleases
            // (Metal's command buffers and encoders) go when it ends, not when the thread ends.
            mtl::AutoreleasePool pool;
            ExecuteCommand(*m_CurrentStream);
        }
        if (countReleases && ++count >= kGfxWorkerReleaseInterval)
        {
            m_CurrentStream->ReadReleaseData();
            ++m_LoopReleases;
            count = 0;
        }
    }
}

void GfxDeviceWorker::Stop()
{
    m_QuitRequested = true;
    m_Stopped.store(true, std::memory_order_release);
    // The client's later commands would fill a ring nobody reads and then wait on it for good.
    if (m_LiveStream != nullptr)
        m_LiveStream->AbandonReading();
    // Whatever the client waits for now will not come: release a waiter of each kind.
    m_Acknowledge.Signal();
    m_PresentDone.Signal();
    m_FencePassed.Signal();
}

void GfxDeviceWorker::ReportUnhandledCommand(uint32_t lastCommand, uint32_t command, ThreadedStreamBuffer&)
{
    char message[96];
    std::snprintf(message, sizeof(message), "Gfx command not handled: %d (Last command: %d)", static_cast<int>(command), static_cast<int>(lastCommand));
    LogMessage(message, 0, __FILE__, __LINE__, kLogModeError);
}

bool GfxDeviceWorker::ExecuteCommand(ThreadedStreamBuffer& stream)
{
    GfxCommandReader reader(stream);
    reader.SetReadingRecording(m_Depth > 0);
    const uint32_t id = reader.ReadU32();
    const bool known = gfxdeviceworker_detail::s_IsHandled(id);
    const bool done = known && Dispatch(id, reader);
    if (!known)
    {
        ReportUnhandledCommand(m_LastCommand, id, stream);
        // The payload of an unknown id cannot be skipped: stop this stream instead of reading
        // its bytes as commands. A display list ends here; the live stream ends the loop.
        m_LastCommand = id;
        if (m_Depth > 0)
        {
            PopDisplayList();
            return false;
        }
        Stop();
        return false;
    }
    m_LastCommand = id;
    return done;
}

const void* GfxDeviceWorker::ReadBulkData(GfxCommandReader& reader, uint32_t size, bool byReference)
{
    if (byReference)
    {
        const void* address = reader.ReadPtr();
        reader.Release();
        return address;
    }
    if (m_Depth <= 0 && size > 0 && reader.Stream().GetMode() == ThreadedStreamBuffer::kModeThreaded)
    {
        if (m_UploadScratch.size() < size)
            m_UploadScratch.resize(size);
        reader.ReadStreamed(m_UploadScratch.data(), size);
        return m_UploadScratch.data();
    }
    reader.Release();
    return reader.ReadData(size);
}

void GfxDeviceWorker::PushGpuProgramRequest(GpuProgramRequest* request)
{
    m_Requests->Push(NewLockFreeQueueNode(request));
}

void GfxDeviceWorker::ServeGpuProgramRequests()
{
    while (AtomicNode* node = m_Requests->Pop())
    {
        GpuProgramRequest* request = static_cast<GpuProgramRequest*>(node->GetData(0));
        FreeLockFreeQueueNode(node);
        GpuProgram* program = nullptr;
        if (m_Device != nullptr && request->output != nullptr)
            program = m_Device->CreateGpuProgram(request->programType, request->source, *request->output);
        *request->result = program;
        request->done.Signal();
    }
}

void GfxDeviceWorker::CopyStats(GfxDeviceStats& out)
{
    std::lock_guard<std::mutex> lock(m_StatsLock);
    out = m_StatsSnapshot;
}

void GfxDeviceWorker::PushDisplayList(ThreadedDisplayList* list)
{
    ThreadedStreamBuffer* stream = m_ListStreams[m_Depth];
    m_Lists[m_Depth] = list;
    stream->Destroy();
    stream->CreateReadOnly(list->m_Patches.m_Data.data(), static_cast<uint32_t>(list->m_Patches.m_Data.size()));
    m_CurrentStream = stream;
    ++m_Depth;
}

void GfxDeviceWorker::PopDisplayList()
{
    if (m_Depth <= 0)
        return;
    --m_Depth;
    if (m_Lists[m_Depth] != nullptr)
        m_Lists[m_Depth]->Release(kMemGfxDevice);
    m_Lists[m_Depth] = nullptr;
    m_CurrentStream = m_Depth > 0 ? m_ListStreams[m_Depth - 1] : m_LiveStream;
    if (m_CurrentStream != nullptr)
        m_CurrentStream->ReadReleaseData();
}

void GfxDeviceWorker::ExecuteDisplayList(ThreadedDisplayList* list)
{
    if (list == nullptr)
        return;
    if (m_Depth >= m_MaxDepth)
    {
        ErrorString("Display lists nested too deep: the call is skipped");
        return;
    }
    list->Retain();
    const int depthBefore = m_Depth;
    PushDisplayList(list);
    // Replay runs until no list is open: a list executed from within another one's command
    // also performs the rest of the enclosing lists before it returns.
    if (depthBefore >= 0)
    {
        while (m_Depth > 0)
            ExecuteCommand(*m_CurrentStream);
    }
}
