// The asynchronous read service: byte ranges of files read on the "AsyncReadManager" worker
// for streaming loaders, with a cache of 10 open files. Any thread may queue, wait or read
// synchronously; the queue mutex is never held during file I/O.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <vector>

enum AsyncReadStatus : int32_t
{
    kAsyncReadDone = 0,
    kAsyncReadInProgress = 1,
    kAsyncReadFailed = 2,
    kAsyncReadNeverIssued = 3, // a command not yet handed to the manager
};

// Owned by the caller, who keeps it alive until it is complete.
struct AsyncReadCommand
{
    core::string path;
    uint64_t offset = 0;
    uint64_t size = 0;
    void* buffer = nullptr;
    std::atomic<int32_t> status{ kAsyncReadNeverIssued };
    std::atomic<bool> cancelled{ false };
    bool waiting = false;
    Semaphore completion;
};

class AsyncReadManager
{
public:
    static constexpr int kCachedFileCount = 10;

    AsyncReadManager();
    ~AsyncReadManager(); // stops the worker and closes every cached file

    void Request(AsyncReadCommand& command);
    void WaitForCompletion(AsyncReadCommand& command);
    void ReadSynchronously(AsyncReadCommand& command);
    void CloseCachedFile(const core::string& path);
    void CloseAllCachedFiles();
    // The path each cache slot holds (empty for none), for diagnostics and tests.
    std::vector<core::string> GetCachedPaths();

private:
    struct CachedFile
    {
        File file;
        core::string path;
        uint64_t stamp = 0;
    };
    static void* ThreadMain(void* self);
    File* OpenCachedFileForRead(const core::string& path); // caller holds m_FileMutex
    int32_t ReadCommand(AsyncReadCommand& command);
    void CompleteCommand(AsyncReadCommand& command, int32_t status);

    std::vector<AsyncReadCommand*> m_Queue;
    Mutex m_Mutex;
    Semaphore m_WorkerSignal;
    Thread m_Thread;
    CachedFile m_Files[kCachedFileCount];
    uint64_t m_UseCounter;
    Mutex m_FileMutex;
};

void InitAsyncReadManager();
void CleanupAsyncReadManager();
AsyncReadManager& GetAsyncReadManager();
