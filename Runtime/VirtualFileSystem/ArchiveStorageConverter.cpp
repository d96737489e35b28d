#include "Runtime/VirtualFileSystem/ArchiveStorageConverter.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageWriter.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace archivestorageconverter_detail
{
constexpr uint64_t kChunkSize = 32768;
constexpr uint64_t kCopyBuffer = 65536;

// The received bytes: appended by the feeding thread, read at any position not yet released
// by the worker. Every byte is readable as soon as it has arrived (a partly filled chunk
// included). When blocking, reads wait for bytes that have not arrived and a bounded buffer
// makes the writer wait for room; SetBlocking(false) releases both sides for good.
class ConverterInput : public IFile
{
public:
    bool IsValid() override { return true; }
    bool Close() override { return true; }

    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count) override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        *count = 0;
        if (position < m_Start)
            return false;
        while (m_Blocking && !m_Ended && m_Total < position + size)
            m_Arrived.wait(lock);
        if (position >= m_Total)
        {
            m_Position = position;
            return true;
        }
        const uint64_t n = std::min(size, m_Total - position);
        uint8_t* out = static_cast<uint8_t*>(buffer);
        uint64_t done = 0;
        while (done < n)
        {
            const uint64_t at = position + done - m_Start;
            const std::vector<uint8_t>& chunk = m_Chunks[static_cast<size_t>(at / kChunkSize)];
            const uint64_t within = at % kChunkSize;
            const uint64_t piece = std::min(n - done, chunk.size() - within);
            std::memcpy(out + done, chunk.data() + within, static_cast<size_t>(piece));
            done += piece;
        }
        *count = n;
        m_Position = position + n;
        return true;
    }
    bool Read(uint64_t size, void* buffer, uint64_t* count) override { return ReadAt(m_Position, size, buffer, count); }
    bool WriteAt(uint64_t, uint64_t size, const void* data, uint64_t* count) override { return Write(size, data, count); }
    bool Write(uint64_t size, const void* data, uint64_t* count) override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        *count = 0;
        const uint8_t* in = static_cast<const uint8_t*>(data);
        while (*count < size)
        {
            if (m_Ended)
                return false;
            if (m_Limit != 0 && m_Total - m_Start >= m_Limit)
            {
                if (!m_Blocking)
                    break;
                m_Room.wait(lock);
                continue;
            }
            if (m_Chunks.empty() || m_Chunks.back().size() == kChunkSize)
            {
                m_Chunks.emplace_back();
                m_Chunks.back().reserve(kChunkSize);
            }
            std::vector<uint8_t>& chunk = m_Chunks.back();
            uint64_t piece = std::min<uint64_t>(size - *count, kChunkSize - chunk.size());
            if (m_Limit != 0)
                piece = std::min(piece, m_Limit - (m_Total - m_Start));
            chunk.insert(chunk.end(), in + *count, in + *count + piece);
            *count += piece;
            m_Total += piece;
            m_Arrived.notify_all();
        }
        return *count == size;
    }
    bool Seek(int64_t offset, FileOrigin origin) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        int64_t target = offset;
        if (origin == kFileOriginCurrent)
            target = static_cast<int64_t>(m_Position) + offset;
        else if (origin == kFileOriginEnd)
            target = static_cast<int64_t>(m_Total) - offset;
        if (target < 0 || static_cast<uint64_t>(target) > m_Total)
            return false;
        m_Position = static_cast<uint64_t>(target);
        return true;
    }
    uint64_t Position() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Position;
    }
    bool SetFileLength(uint64_t) override { return false; }
    uint64_t Size() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Total;
    }
    bool IsSeekable() override { return true; }

    // Copies up to size bytes from the start without waiting.
    std::vector<uint8_t> Peek(uint64_t size)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<uint8_t> out;
        if (m_Start != 0)
            return out;
        for (const std::vector<uint8_t>& chunk : m_Chunks)
        {
            const uint64_t piece = std::min<uint64_t>(chunk.size(), size - out.size());
            out.insert(out.end(), chunk.begin(), chunk.begin() + piece);
            if (out.size() == size)
                break;
        }
        return out;
    }
    // Frees the chunks that end at or before the position.
    void ReleaseBefore(uint64_t position)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        while (m_Chunks.size() > 1 && m_Start + kChunkSize <= position)
        {
            m_Chunks.pop_front();
            m_Start += kChunkSize;
        }
        m_Room.notify_all();
    }
    void ReleaseAll()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Chunks.clear();
        m_Start = m_Total;
        m_Room.notify_all();
    }
    void SetLimit(uint64_t bytes)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Limit = bytes;
    }
    void SetBlocking(bool blocking)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Blocking = blocking;
        m_Arrived.notify_all();
        m_Room.notify_all();
        m_Changed.notify_all();
    }
    void EndWrite()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Ended = true;
        m_Arrived.notify_all();
        m_Changed.notify_all();
    }
    // Waits until more than `seen` bytes have arrived, the input ended or stopped blocking.
    void WaitForMoreThan(uint64_t seen)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (m_Blocking && !m_Ended && m_Total <= seen)
            m_Arrived.wait(lock);
    }
    bool IsBlocking()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Blocking;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Arrived;
    std::condition_variable m_Room;
    std::condition_variable m_Changed;
    std::deque<std::vector<uint8_t>> m_Chunks;
    uint64_t m_Start = 0; // stream position of the first chunk's first byte
    uint64_t m_Total = 0;
    uint64_t m_Position = 0;
    uint64_t m_Limit = 0; // 0: unbounded
    bool m_Blocking = false;
    bool m_Ended = false;
};
}

using namespace archivestorageconverter_detail;

ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded)
    : m_Listener(listener), m_Input(ORVEX_NEW(ConverterInput, kMemFile)()), m_Threaded(threaded)
{
    m_Input->SetBlocking(threaded);
}

ArchiveStorageConverter::~ArchiveStorageConverter()
{
    m_Input->SetBlocking(false);
    if (m_Started)
        m_Thread.WaitForExit(true);
    if (m_Output != nullptr)
    {
        m_Output->Close();
        ORVEX_DELETE(m_Output, kMemFile);
    }
    ORVEX_DELETE(m_Writer, kMemFile);
    if (m_Reader != nullptr)
    {
        m_Reader->CloseFile();
        m_Reader->Release();
    }
    ORVEX_DELETE(m_Input, kMemFile);
}

int ArchiveStorageConverter::Feed(const void* bytes, uint64_t size)
{
    if (m_Threaded && m_Finished)
        return -1;
    uint64_t count = 0;
    if (size > 0 && (!m_Input->Write(size, bytes, &count) || count != size))
        return -1;
    m_BytesFed += size;
    if (!m_Threaded)
        return Process();
    if (m_Finished)
        return -1;
    if (!m_Started)
    {
        m_Started = true;
        m_Thread.Run(&ArchiveStorageConverter::WorkerLoop, this, 0, -1);
    }
    return 0;
}

void* ArchiveStorageConverter::WorkerLoop(void* self)
{
    ArchiveStorageConverter* converter = static_cast<ArchiveStorageConverter*>(self);
    while (!converter->m_Thread.IsQuitSignaled())
    {
        const uint64_t seen = converter->m_Input->Size();
        const int result = converter->Process();
        if (result < 0)
        {
            converter->m_Finished = true;
            converter->m_Input->ReleaseAll();
            break;
        }
        if (!converter->m_Input->IsBlocking())
            break; // Finish runs the last pass itself
        // Nothing more to do with what has arrived: sleep until more comes.
        converter->m_Input->WaitForMoreThan(seen);
    }
    return nullptr;
}

int ArchiveStorageConverter::ParseHeaderIfReady()
{
    const uint64_t available = m_Input->Size();
    if (m_RequiredBytes == 0 && available >= 13)
    {
        const std::vector<uint8_t> start = m_Input->Peek(std::min<uint64_t>(available, 65536));
        MemoryArchiveInput input(start.data(), start.size());
        ArchiveHeader header;
        int result = ReadArchiveSignature(input, header);
        if (result == 0)
        {
            if (header.IsLegacyStream())
            {
                StorageBlocksInfo blocks;
                result = ReadLegacyStreamHeader(input, header, blocks);
            }
            else
                result = ReadArchiveHeader(input, header);
        }
        if (result != 0)
            return result;
        m_SourceHeader = header;
        m_RequiredBytes = GetBytesNeededForDirectory(header);
    }
    if (m_RequiredBytes == 0 || available < m_RequiredBytes)
        return 1;
    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    const int result = reader->InitializeFromFile(m_Input, 0);
    if (result != 0)
    {
        reader->Release();
        return result;
    }
    m_Reader = reader;
    m_SourceHeader = reader->GetHeader();
    m_InputConsumed = m_Input->Position();
    m_Processed = 0;
    m_Total = reader->GetTotalUncompressedSize();
    m_HeaderParsed = true;
    return 0;
}

bool ArchiveStorageConverter::NeedsRecompression(uint32_t compression) const
{
    for (const StorageBlock& block : m_Reader->GetBlocksInfo().m_Blocks)
    {
        const uint32_t kind = block.GetCompression();
        if (block.IsStreamed() && kind != kCompressionNone)
            return true;
        const bool matches = kind == compression || (compression == kCompressionLz4 && kind == kCompressionLz4HC);
        if (!matches)
            return true;
    }
    return false;
}

bool ArchiveStorageConverter::OpenOutput(const char* path, uint32_t compression, uint32_t blockSize)
{
    if (m_Output != nullptr || m_Writer != nullptr || m_Reader == nullptr)
        return false;
    if (NeedsRecompression(compression))
    {
        m_BlockSize = std::max<uint32_t>(blockSize, 1);
        m_Writer = ORVEX_NEW(ArchiveStorageWriter, kMemFile)();
        bool ok = m_Writer->Begin(path);
        if (ok)
        {
            ok = compression == kCompressionNone ? m_Writer->BeginBlock(true, kCompressionNone, 1, 0xFFFFFFFFu)
                                                 : m_Writer->BeginBlock(false, compression, 1, m_BlockSize);
        }
        if (!ok)
        {
            ORVEX_DELETE(m_Writer, kMemFile);
            m_Writer = nullptr;
            return false;
        }
        if (m_Threaded)
        {
            // At least two of the largest blocks, or two output blocks, in 32 KiB pieces.
            const uint64_t largest = std::max<uint64_t>(3ull * m_Reader->GetLargestBlockEstimate(), m_BlockSize);
            m_Input->SetLimit((2 * largest / kChunkSize + 2) * kChunkSize);
        }
        return true;
    }
    m_Output = ORVEX_NEW(FileAccessor, kMemFile)();
    if (!m_Output->Open(path, kFileWrite))
    {
        ORVEX_DELETE(m_Output, kMemFile);
        m_Output = nullptr;
        ErrorString(FormatString("Unable to open archive file for writing: '%s'", path).c_str());
        return false;
    }
    m_Total = m_Reader->GetHeader().m_Size;
    return true;
}

void ArchiveStorageConverter::ReleaseConsumedInput()
{
    if (m_Output != nullptr)
    {
        m_InputConsumed = m_Processed;
        m_Input->ReleaseBefore(m_InputConsumed);
        return;
    }
    // The reader has taken everything before where its last read left the input.
    m_InputConsumed = m_Input->Position();
    m_Input->ReleaseBefore(m_InputConsumed);
}

int ArchiveStorageConverter::Process()
{
    if (!m_HeaderParsed)
    {
        const int result = ParseHeaderIfReady();
        if (result != 0)
            return result;
        if (m_Listener != nullptr && !m_Listener->OnHeaderReady(*this, *m_Reader))
            return -1;
    }
    if (!m_DirectoryReported && m_Reader->IsDirectoryReady())
    {
        m_DirectoryReported = true;
        if (m_Listener != nullptr && !m_Listener->OnDirectoryReady(*this))
            return -1;
    }
    if (m_Output != nullptr)
    {
        m_Buffer.resize(static_cast<size_t>(kCopyBuffer));
        while (m_Processed < m_Total)
        {
            uint64_t count = 0;
            const uint64_t n = std::min<uint64_t>(kCopyBuffer, m_Total - m_Processed);
            if (!m_Input->ReadAt(m_Processed, n, m_Buffer.data(), &count))
                return -1;
            if (count == 0)
                return 1;
            uint64_t written = 0;
            if (!m_Output->Write(count, m_Buffer.data(), &written) || written != count)
                return -1;
            m_Processed += count;
            ReleaseConsumedInput();
        }
        return 0;
    }
    if (m_Writer != nullptr)
    {
        m_Buffer.resize(m_BlockSize);
        while (m_Processed < m_Total)
        {
            uint64_t count = 0;
            const uint64_t n = std::min<uint64_t>(m_BlockSize, m_Total - m_Processed);
            if (!m_Reader->Read(m_Processed, n, m_Buffer.data(), &count))
                return -1;
            if (count == 0)
                return 1;
            if (!m_Writer->AddData(m_Buffer.data(), count))
                return -1;
            m_Processed += count;
            if (!m_DirectoryReported && m_Reader->IsDirectoryReady())
            {
                m_DirectoryReported = true;
                if (m_Listener != nullptr && !m_Listener->OnDirectoryReady(*this))
                    return -1;
            }
            ReleaseConsumedInput();
        }
        return 0;
    }
    return -1;
}

bool ArchiveStorageConverter::Finish(uint32_t* crc)
{
    if (crc != nullptr)
        *crc = 0;
    m_Input->EndWrite();
    m_Input->SetBlocking(false);
    if (m_Started)
        m_Thread.WaitForExit(true);
    m_Started = false;
    if (m_Finished || Process() != 0)
        return false;
    if (m_Output != nullptr)
    {
        const bool closed = m_Output->Close();
        ORVEX_DELETE(m_Output, kMemFile);
        m_Output = nullptr;
        if (!closed)
        {
            ErrorString("Failed to close archive file after conversion");
            return false;
        }
        return true;
    }
    if (m_Writer == nullptr || !m_Reader->IsDirectoryReady())
        return false;
    for (const StorageNode& node : m_Reader->GetNodes())
        m_Writer->AddNode(node.m_Path.c_str(), node.m_Flags, node.m_Offset, node.m_Size);
    return m_Writer->Finish(crc);
}

const std::vector<StorageNode>* ArchiveStorageConverter::GetNodes() const
{
    return m_HeaderParsed && m_Reader->IsDirectoryReady() ? &m_Reader->GetNodes() : nullptr;
}

uint64_t ArchiveStorageConverter::GetArchiveSize() const
{
    return m_HeaderParsed ? m_SourceHeader.m_Size : 0;
}

uint64_t ArchiveStorageConverter::GetConvertedSizeEstimate() const
{
    if (!m_HeaderParsed)
        return 0;
    uint64_t size = m_Total + m_SourceHeader.GetHeaderSize() + 20 + 10 * uint64_t(m_Reader->GetBlocksInfo().m_Blocks.size()) + 4;
    if (m_Reader->IsDirectoryReady())
    {
        for (const StorageNode& node : m_Reader->GetNodes())
            size += 21 + node.m_Path.size();
    }
    return size;
}

float ArchiveStorageConverter::GetProgress() const
{
    if (!m_HeaderParsed || m_Total == 0)
        return 0.0f;
    return float(double(m_Processed.load()) / double(m_Total.load()));
}
