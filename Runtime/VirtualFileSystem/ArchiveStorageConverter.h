// Stores an archive that arrives piece by piece (a download): parses it as soon as enough
// has arrived, asks its listener where to write, then writes it out either byte for byte or
// recompressed through ArchiveStorageWriter (LZMA bundles become LZ4 blocks or stored data).
// Works inside each Feed call, or on a worker thread of its own: then the feeding thread only
// appends input (waiting while the bounded input is full) and the worker alone parses, calls
// the listener and writes.
#pragma once

#include "Runtime/Core/Compression.h"
#include "Runtime/Core/FileSystem.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/ArchiveFormat.h"

#include <atomic>
#include <cstdint>
#include <vector>

class ArchiveStorageConverter;
class ArchiveStorageReader;
class ArchiveStorageWriter;
class MemoryFile;
class RingBufferMemoryFileData;

// Called on the thread that processes.
class IArchiveStorageConverterListener
{
public:
    virtual ~IArchiveStorageConverterListener() = default;
    // The archive is parsed: call OpenOutput here; false aborts the conversion.
    virtual bool OnHeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
    // The directory is complete; false aborts.
    virtual bool OnDirectoryReady(ArchiveStorageConverter& converter) = 0;
};

class ArchiveStorageConverter
{
public:
    ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded);
    ~ArchiveStorageConverter();
    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;

    void SetThreadPriority(ThreadPriority priority) { m_Thread.SetPriority(priority); }

    // Negative on failure; otherwise 0 (done or nothing more to do) or 1 (more input needed).
    int Feed(const void* bytes, uint64_t size);
    bool OpenOutput(const char* path, uint32_t compression, uint32_t blockSize);
    bool Finish(uint32_t* crc);

    // The source's nodes once its directory is complete, else null.
    const std::vector<StorageNode>* GetNodes() const;
    uint64_t GetArchiveSize() const;
    uint64_t GetConvertedSizeEstimate() const;
    float GetProgress() const;
    bool IsRecompressing() const { return m_Writer != nullptr; }

private:
    static void* WorkerLoop(void* self);
    int Process();
    int ParseHeaderIfReady();
    bool NeedsRecompression(uint32_t compression) const;
    void ReleaseConsumedInput();

    IArchiveStorageConverterListener* m_Listener;
    // The received bytes, appended by the feeding thread and read by the one that processes;
    // blocks the reader has passed are recycled.
    RingBufferMemoryFileData* m_InputData;
    uint64_t m_BytesFed = 0;
    uint64_t m_InputConsumed = 0;
    // The ring seen as a file (it holds the ring's reference).
    MemoryFile* m_InputFile = nullptr;
    ArchiveStorageReader* m_Reader = nullptr;
    ArchiveHeader m_SourceHeader;
    uint64_t m_RequiredBytes = 0;
    // Progress is read from other threads while the worker writes.
    std::atomic<uint64_t> m_Processed{ 0 };
    std::atomic<uint64_t> m_Total{ 0 };
    std::atomic<bool> m_HeaderParsed{ false };
    bool m_DirectoryReported = false;
    FileAccessor* m_Output = nullptr;
    ArchiveStorageWriter* m_Writer = nullptr;
    std::vector<uint8_t> m_Buffer;
    uint32_t m_BlockSize = 0;
    Thread m_Thread;
    bool m_Threaded;
    bool m_Started = false;
    std::atomic<bool> m_Finished{ false };
};
