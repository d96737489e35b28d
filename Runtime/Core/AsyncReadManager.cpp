/*
 * Request queues a command, and the worker takes the whole queue at once, reads each range through
 * a least-recently-used cache of open files and stores the outcome in the command's status.
 * WaitForCompletion sleeps on the command's own semaphore, signalled only for a waiter that has
 * announced itself. m_Mutex guards the queue and the waiting flags, m_FileMutex the cache and the
 * reads, so synchronous reads take turns with the worker.
 */
#include "Runtime/Core/AsyncReadManager.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"

namespace asyncreadmanager_detail
{
AsyncReadManager* s_Manager = nullptr;
}

AsyncReadManager::AsyncReadManager() : m_UseCounter(0)
{
    m_Queue.reserve(16);
    m_Thread.SetName("AsyncReadManager");
    // Started from the body, when every member is constructed, because ThreadMain uses them at
    // once.
    m_Thread.Run(&AsyncReadManager::ThreadMain, this);
}

AsyncReadManager::~AsyncReadManager()
{
    // The flag goes up before the wake-up, so the woken worker finds it at its next loop test.
    m_Thread.SignalQuit();
    m_WorkerSignal.Signal();
    m_Thread.WaitForExit(true);
    CloseAllCachedFiles();
}

void AsyncReadManager::Request(AsyncReadCommand& command)
{
    {
        // The status is set before the worker can see the command; set later, it could overwrite a
        // finished result.
        Mutex::AutoLock lock(m_Mutex);
        command.status.store(kAsyncReadInProgress);
        m_Queue.push_back(&command);
    }
    m_WorkerSignal.Signal();
}

void* AsyncReadManager::ThreadMain(void* self)
{
    AsyncReadManager& manager = *static_cast<AsyncReadManager*>(self);
    std::vector<AsyncReadCommand*> work;
    while (!manager.m_Thread.IsQuitSignaled())
    {
        manager.m_WorkerSignal.WaitForSignal();
        {
            Mutex::AutoLock lock(manager.m_Mutex);
            // work is empty here, so the queue is emptied in one step and the reads run without
            // the mutex. Signals left over from a batch find an empty queue and do nothing.
            work.swap(manager.m_Queue);
        }
        for (AsyncReadCommand* command : work)
        {
            if (command->cancelled.load())
                manager.CompleteCommand(*command, kAsyncReadFailed);
            else
                manager.CompleteCommand(*command, manager.ReadCommand(*command));
        }
        work.clear();
    }
    return nullptr;
}

int32_t AsyncReadManager::ReadCommand(AsyncReadCommand& command)
{
    Mutex::AutoLock lock(m_FileMutex);
    File* file = OpenCachedFileForRead(command.path);
    if (file == nullptr)
        return kAsyncReadFailed;
    const uint64_t read = file->ReadAt(command.offset, command.buffer, command.size);
    // A short read fails: 4 bytes from offset 8 of a 10-byte file can give only 2.
    return read == command.size ? kAsyncReadDone : kAsyncReadFailed;
}

void AsyncReadManager::CompleteCommand(AsyncReadCommand& command, int32_t status)
{
    Mutex::AutoLock lock(m_Mutex);
    // Read before the status changes: an owner polling the status may then destroy the command, so
    // it is touched afterwards only for a waiter.
    const bool waiting = command.waiting;
    command.status.store(status);
    // The waiter's semaphore is signalled under the mutex, so the command cannot go away
    // between the status change and the signal.
    if (waiting)
        command.completion.Signal();
}

void AsyncReadManager::WaitForCompletion(AsyncReadCommand& command)
{
    if (command.status.load() != kAsyncReadInProgress)
        return;
    {
        Mutex::AutoLock lock(m_Mutex);
        // Tested again under the mutex: a command completed since the first test saw no waiter and
        // sends no signal.
        if (command.status.load() != kAsyncReadInProgress)
            return;
        command.waiting = true;
    }
    command.completion.WaitForSignal();
    Mutex::AutoLock lock(m_Mutex);
    command.waiting = false;
}

void AsyncReadManager::ReadSynchronously(AsyncReadCommand& command)
{
    // Runs on the calling thread and does not look at the cancelled flag.
    command.status.store(ReadCommand(command));
}

File* AsyncReadManager::OpenCachedFileForRead(const core::string& path)
{
    ++m_UseCounter;
    int chosen = 0;
    for (int i = 0; i < kCachedFileCount; ++i)
    {
        if (m_Files[i].file.IsOpen() && m_Files[i].path == path)
        {
            m_Files[i].stamp = m_UseCounter;
            return &m_Files[i].file;
        }
        if (m_Files[i].stamp < m_Files[chosen].stamp)
            chosen = i;
    }
    // With ten files stamped 1 to 10, an eleventh path takes the slot stamped 1 and gets stamp 11.
    // Empty slots have stamp 0 and go first.
    CachedFile& slot = m_Files[chosen];
    if (slot.file.IsOpen())
        slot.file.Close();
    if (!slot.file.Open(path, kFileRead))
    {
        LogMessage(FormatString("Could not open file %s for read", path.c_str()).c_str(), 0, "", __LINE__, kLogModeError);
        slot.stamp = 0;
        slot.path = core::string();
        return nullptr;
    }
    slot.path = path;
    slot.stamp = m_UseCounter;
    return &slot.file;
}

void AsyncReadManager::CloseCachedFile(const core::string& path)
{
    Mutex::AutoLock lock(m_FileMutex);
    for (CachedFile& slot : m_Files)
        if (slot.file.IsOpen() && slot.path == path)
        {
            slot.file.Close();
            slot.path = core::string();
            slot.stamp = 0;
        }
}

void AsyncReadManager::CloseAllCachedFiles()
{
    Mutex::AutoLock lock(m_FileMutex);
    for (CachedFile& slot : m_Files)
        if (slot.file.IsOpen())
        {
            slot.file.Close();
            slot.path = core::string();
            slot.stamp = 0;
        }
}

std::vector<core::string> AsyncReadManager::GetCachedPaths()
{
    Mutex::AutoLock lock(m_FileMutex);
    std::vector<core::string> paths;
    for (const CachedFile& slot : m_Files)
        paths.push_back(slot.path);
    return paths;
}

void InitAsyncReadManager()
{
    if (asyncreadmanager_detail::s_Manager == nullptr)
        asyncreadmanager_detail::s_Manager = new AsyncReadManager();
}

void CleanupAsyncReadManager()
{
    delete asyncreadmanager_detail::s_Manager;
    asyncreadmanager_detail::s_Manager = nullptr;
}

AsyncReadManager& GetAsyncReadManager()
{
    // Creates the manager on first use, and again after a cleanup.
    InitAsyncReadManager();
    return *asyncreadmanager_detail::s_Manager;
}
