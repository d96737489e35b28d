/*
 * Converts an archive to a file on disk while its bytes are still arriving. Feed puts the bytes
 * into a ring buffer, and Process, run by the caller or by a worker thread, parses the header once
 * enough is there and then moves data on as far as the input reaches. The listener must call
 * OpenOutput by the time OnHeaderReady returns, or Process fails. OpenOutput picks one of two
 * paths: a plain copy of the archive bytes, or decoding through the reader and recompressing
 * through the writer. Input is released as it is used up, and Finish handles the remainder and
 * closes the output.
 */
#include "Runtime/VirtualFileSystem/ArchiveStorageConverter.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageWriter.h"
#include "Runtime/VirtualFileSystem/MemoryFileData.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include <algorithm>
#include <vector>

namespace archivestorageconverter_detail
{
constexpr uint64_t kCopyBuffer = 65536;
}

using namespace archivestorageconverter_detail;

ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded)
    : m_Listener(listener), m_InputData(ORVEX_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile)), m_Threaded(threaded)
{
    // Unbounded until an output that recompresses says how much input it needs at once; reads
    // and writes wait for each other only when a worker reads.
    m_InputData->SetUnbounded(true);
    m_InputData->SetBlocking(threaded);
    m_InputFile = ORVEX_NEW(MemoryFile, kMemFile)(kMemFile, m_InputData, kFileRead);
    // The file holds the ring from here on.
    m_InputData->ReleaseData();
}

ArchiveStorageConverter::~ArchiveStorageConverter()
{
    // Must come before the wait for the thread: a worker asleep in a ring read would otherwise not
    // wake to see that it should quit.
    m_InputData->SetBlocking(false);
    if (m_Started)
        m_Thread.WaitForExit(true);
    // Still set when Finish was not reached or gave up early; the partly written file is closed,
    // not removed.
    if (m_Output != nullptr)
    {
        m_Output->Close();
        ORVEX_DELETE(m_Output, kMemFile);
    }
    ORVEX_DELETE(m_Writer, kMemFile);
    // The reader reads from m_InputFile, so it goes first.
    if (m_Reader != nullptr)
    {
        m_Reader->CloseFile();
        m_Reader->Release();
    }
    ORVEX_DELETE(m_InputFile, kMemFile);
}

// Without a worker the answer is that of Process: 0 done so far as known, 1 more input needed, -1
// failed. With a worker 0 means just that the bytes were taken; a failure shows up in a later Feed
// or in Finish.
int ArchiveStorageConverter::Feed(const void* bytes, uint64_t size)
{
    if (m_Threaded && m_Finished)
        return -1;
    if (size > 0 && m_InputData->Write(0, size, bytes) != size)
        return -1;
    m_BytesFed += size;
    if (!m_Threaded)
        return Process();
    // Checked again because the write may have waited for room while the worker failed.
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
    RingBufferMemoryFileData* input = converter->m_InputData;
    while (!converter->m_Thread.IsQuitSignaled())
    {
        // Taken before Process, so that bytes arriving meanwhile are not slept through. If 100
        // bytes were there and 50 more come during Process, the read at 100 below returns at once;
        // a size taken afterwards would wait for byte 150.
        const uint64_t seen = input->GetSize();
        const int result = converter->Process();
        if (result < 0)
        {
            // Set before the ring is emptied and unblocked, so a Feed woken by either step finds
            // the failure.
            converter->m_Finished = true;
            input->ReleaseBefore(input->GetSize());
            // A feeding thread waiting for room in a bounded ring must not wait for a worker
            // that has stopped: its write comes back short and Feed fails.
            input->SetBlocking(false);
            break;
        }
        // Nothing more to do with what has arrived: sleep in the ring until the next byte comes
        // (or writing ends, or Finish stops the waits).
        uint8_t next = 0;
        // Serves only as a wait. The byte stays in the ring, since just ReleaseBefore drops input,
        // and Process reads it again.
        input->Read(seen, 1, &next);
    }
    return nullptr;
}

// Works in two stages: first the header, to learn how many bytes the directory needs, then the
// reader once they are there. Answers 1 until both are done and can be called again after each
// arrival.
int ArchiveStorageConverter::ParseHeaderIfReady()
{
    const uint64_t available = m_InputData->GetSize();
    // 13 bytes hold the longest signature, "OrvexArchive" with its NUL. While m_RequiredBytes is 0
    // the header is parsed again from the start on each call.
    if (m_RequiredBytes == 0 && available >= 13)
    {
        // Read in place through the input itself, however long the header is (a legacy stream
        // lists one size pair per level); a read past what has arrived comes back short and
        // the parse waits for more.
        if (!m_InputFile->Seek(0, kFileOriginBegin))
            return -1;
        FileAccessor source;
        if (!source.Open(CreateIFileEntry(kMemFile, m_InputFile, false), kFileRead))
            return -1;
        FileArchiveInput input(source);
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
        source.Close();
        if (result != 0)
            return result;
        m_SourceHeader = header;
        // This can be the whole archive when the block info is at the end. The ring is still
        // unbounded here, so feeding that much cannot block.
        m_RequiredBytes = GetBytesNeededForDirectory(header);
    }
    if (m_RequiredBytes == 0 || available < m_RequiredBytes)
        return 1;
    if (!m_InputFile->Seek(0, kFileOriginBegin))
        return -1;
    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    const int result = reader->InitializeFromFile(m_InputFile, 0);
    if (result != 0)
    {
        reader->Release();
        return result;
    }
    // Kept only after success; a failed reader is dropped and a later call makes a new one. It
    // must be set before OnHeaderReady, because OpenOutput refuses to work without it.
    m_Reader = reader;
    m_SourceHeader = reader->GetHeader();
    m_InputConsumed = m_InputFile->Position();
    m_Processed = 0;
    m_Total = reader->GetTotalUncompressedSize();
    m_HeaderParsed = true;
    return 0;
}

// A block may stay as it is when it has the wanted kind, or is LZ4HC where LZ4 is wanted, but not
// the reverse. Streamed blocks that are compressed always need recompression. A single unfit block
// sends the whole archive that way.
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
        // With 0, Process would ask for zero bytes, get none and report missing input for ever.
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
        // Only a worker can free room while Feed waits. Without one, a full bounded ring would
        // never drain during the write.
        if (m_Threaded)
        {
            // At least two of the largest blocks, or two output blocks, in ring blocks.
            const uint32_t largest = std::max<uint32_t>(3u * static_cast<uint32_t>(m_Reader->GetLargestBlockEstimate()), m_BlockSize);
            m_InputData->SetUnbounded(false);
            // The division rounds down; adding 2 keeps the ring more than one ring block above the
            // target. With an estimate of 100000 and output blocks of 131072, largest is 300000
            // and the target 600000 bytes.
            m_InputData->SetMaxBlocks(2u * largest / RingBufferMemoryFileData::kBlockSize + 2u);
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
    // Copying counts archive bytes, header included, not decoded bytes, so the total changes unit
    // along with m_Processed.
    m_Total = m_Reader->GetHeader().m_Size;
    return true;
}

void ArchiveStorageConverter::ReleaseConsumedInput()
{
    // The copy reads by explicit position, so m_Processed is itself the input position. In the
    // other path it counts decoded bytes and says nothing about the input.
    if (m_Output != nullptr)
    {
        m_InputConsumed = m_Processed;
        m_InputData->ReleaseBefore(m_InputConsumed);
        return;
    }
    // The reader has taken everything before where its last read left the input.
    m_InputConsumed = m_InputFile->Position();
    m_InputData->ReleaseBefore(m_InputConsumed);
}

// Can be called any number of times: progress lives in members, so a call that returned 1 is
// resumed by the next. 0 means m_Processed has reached m_Total.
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
            if (!m_InputFile->ReadAt(m_Processed, n, m_Buffer.data(), &count))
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
            // Looked at again after each read, because an "OrvexWeb" directory sits inside the
            // compressed stream and becomes known only by decoding it.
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
    // Order matters: end the input, stop the waits, then join the worker. The Process call below
    // uses the same reader and buffer, so it must not run beside the worker.
    m_InputData->EndWrite();
    m_InputData->SetBlocking(false);
    if (m_Started)
        m_Thread.WaitForExit(true);
    m_Started = false;
    // A result of 1 fails as well: no more input can come, so the archive was cut short.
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
    // Node offsets refer to the decoded stream, which recompression leaves unchanged, so they are
    // passed on as they are.
    for (const StorageNode& node : m_Reader->GetNodes())
        m_Writer->AddNode(node.m_Path.c_str(), node.m_Flags, node.m_Offset, node.m_Size);
    return m_Writer->Finish(crc);
}

// The pointer leads into the reader's own list and must not be used after the converter is
// destroyed.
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
    // Also avoids dividing by a zero total.
    if (!m_HeaderParsed || m_Total == 0)
        return 0.0f;
    return float(double(m_Processed.load()) / double(m_Total.load()));
}
