/*
 * Writes an archive front to back: room for the header, the data blocks, then the block and node
 * tables, and last the header itself, once its sizes are known. The calls run Begin, BeginBlock
 * and AddData for each run of blocks, AddNode for the named ranges, and Finish. AddData cuts its
 * input into blocks that FlushBlock compresses or stores, or hands it to WriteStreamedData for a
 * streamed block. Both fill the block table and the running totals from which WriteDirectory
 * completes the header.
 */
#include "Runtime/VirtualFileSystem/ArchiveStorageWriter.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include <algorithm>
#include <cstring>

namespace archivestoragewriter_detail
{
// A streamed block's sizes are 32-bit: it is closed at this many bytes.
constexpr uint64_t kMaxStreamedBlock = 0xFFFFFFFFull;

// Lets the functions that write the header and tables write into a file. A short write counts as a
// failure. The file is only referenced: it must outlive this object and is closed by its owner.
class FileArchiveOutput : public ArchiveOutput
{
public:
    explicit FileArchiveOutput(FileAccessor& file) : m_File(file) {}
    bool Write(const void* data, uint64_t size) override
    {
        uint64_t count = 0;
        return m_File.Write(size, data, &count) && count == size;
    }

private:
    FileAccessor& m_File;
};

// The format must contain exactly one %s, which receives the path.
void LogWriterError(const char* format, const std::string& path)
{
    ErrorString(FormatString(format, path.c_str()).c_str());
}
}

using namespace archivestoragewriter_detail;

// Closes a file that a failed or abandoned run left open. Nothing is completed here: without
// Finish the file has neither directory nor header.
ArchiveStorageWriter::~ArchiveStorageWriter()
{
    DestroyCompressor();
    if (m_File.IsOpen())
        m_File.Close();
}

// The stream state was created by the compressor and must be given back to it before the
// compressor is deleted. Both pointers end up null, so a repeated call does nothing.
void ArchiveStorageWriter::DestroyCompressor()
{
    if (m_Compressor != nullptr)
    {
        if (m_CompressorContext != nullptr)
            m_Compressor->DestroyStreamState(m_CompressorContext);
        ORVEX_DELETE(m_Compressor, kMemFile);
    }
    m_Compressor = nullptr;
    m_CompressorContext = nullptr;
}

// Staged bytes are held in one of two ways: copied into m_StagingCopy, or borrowed as a pointer
// into the caller's memory. Clearing drops the pointer without freeing it.
void ArchiveStorageWriter::ClearStaging()
{
    m_StagingCopy.clear();
    m_StagingBorrowed = nullptr;
    m_StagingBorrowedSize = 0;
}

bool ArchiveStorageWriter::Begin(const char* path)
{
    m_Path = path != nullptr ? path : "";
    m_NodeNames.clear();
    m_Nodes.clear();
    m_BlocksInfo = StorageBlocksInfo();
    m_TotalUncompressed = 0;
    m_TotalWritten = 0;
    m_BlockBegun = false;
    ClearStaging();
    m_Header = ArchiveHeader();
    // The block table is complete only after the last block, so it goes behind the data, and the
    // flag tells readers to look for it there.
    m_Header.m_Flags |= kArchiveBlocksInfoAtEnd;
    if (!m_File.Open(m_Path.c_str(), kFileWrite))
    {
        LogWriterError("Unable to open archive file for writing: '%s'", m_Path);
        return false;
    }
    // Blocks are appended behind this gap, which Finish later fills. The header must therefore
    // keep the size it has here, or it would run into the first block.
    if (!m_File.SetFileLength(m_Header.GetHeaderSize()) || !m_File.Seek(0, kFileOriginEnd))
    {
        LogWriterError("Unable to reserve header in the archive file: '%s'", m_Path);
        return false;
    }
    return true;
}

// Ends an open block first, so a short remainder is written with the old settings before the new
// ones apply. The compressor is kept if the kind stays the same, but its stream state is always
// dropped. For kCompressionNone no compressor remains, which is how FlushBlock knows to store the
// bytes.
bool ArchiveStorageWriter::BeginBlock(bool streamed, uint32_t compression, int level, uint32_t blockSize)
{
    if (m_BlockBegun && !EndBlock(true))
        return false;
    if (m_Compressor != nullptr)
    {
        const bool sameKind = m_Compressor->GetCompressionType() == compression;
        if (m_CompressorContext != nullptr)
        {
            m_Compressor->DestroyStreamState(m_CompressorContext);
            m_CompressorContext = nullptr;
        }
        if (!sameKind)
            DestroyCompressor();
    }
    m_CompressionLevel = level;
    m_BlockSize = blockSize;
    if (compression != kCompressionNone && m_Compressor == nullptr)
    {
        m_Compressor = CreateCompressor(compression, kMemFile);
        if (m_Compressor == nullptr)
            return false;
    }
    if (streamed && m_Compressor != nullptr)
    {
        // No compressor here can stream: a streamed block is always stored.
        m_CompressorContext = m_Compressor->CreateStreamState();
        if (m_CompressorContext == nullptr)
            return false;
    }
    m_CurrentBlock = StorageBlock();
    m_CurrentBlock.m_Flags = static_cast<uint16_t>((compression & kBlockCompressionMask) | (streamed ? uint32_t(kBlockStreamed) : 0u));
    m_BlockBegun = true;
    return true;
}

// Cuts the input into blocks of m_BlockSize and keeps the remainder for the next call. With a
// block size of 100, 30 bytes staged and 250 coming in, 70 fill the staged block, 100 are written
// straight from the input, and 80 are copied and wait.
bool ArchiveStorageWriter::AddData(const void* bytes, uint64_t size)
{
    if (!m_BlockBegun)
    {
        LogWriterError("BeginBlock must be called before adding any data to the archive '%s'!", m_Path);
        return false;
    }
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    if (m_CurrentBlock.IsStreamed())
    {
        if (!m_StagingCopy.empty() || m_StagingBorrowed != nullptr)
        {
            ErrorString("Compression buffer must not be used for the streamed block!");
            return false;
        }
        m_StagingBorrowed = in;
        m_StagingBorrowedSize = size;
        const bool ok = WriteStreamedData(false);
        ClearStaging();
        return ok;
    }
    // A block size of 0 is raised to 1; with 0 the loop would never advance.
    const uint64_t blockSize = std::max<uint32_t>(m_BlockSize, 1);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t rest = size - done;
        // A whole block can be written from the caller's memory without a copy, but only while
        // nothing is staged: earlier bytes must reach the file first.
        if (m_StagingCopy.empty() && rest >= blockSize)
        {
            m_StagingBorrowed = in + done;
            m_StagingBorrowedSize = blockSize;
            done += blockSize;
            const bool ok = FlushBlock();
            // Also needed when the flush failed, since the borrowed pointer must not outlive this
            // call.
            ClearStaging();
            if (!ok)
                return false;
            continue;
        }
        const uint64_t n = std::min<uint64_t>(rest, blockSize - m_StagingCopy.size());
        m_StagingCopy.insert(m_StagingCopy.end(), in + done, in + done + n);
        done += n;
        if (m_StagingCopy.size() == blockSize && !FlushBlock())
            return false;
    }
    return true;
}

// Writes the staged bytes as one block and records it in the table. With nothing staged it
// succeeds without adding an entry. The size fits 32 bits because AddData never stages more than
// m_BlockSize.
bool ArchiveStorageWriter::FlushBlock()
{
    const uint8_t* staged = m_StagingBorrowed != nullptr ? m_StagingBorrowed : m_StagingCopy.data();
    const uint64_t stagedSize = m_StagingBorrowed != nullptr ? m_StagingBorrowedSize : m_StagingCopy.size();
    if (stagedSize == 0)
        return true;
    const uint8_t* out = staged;
    uint32_t outSize = static_cast<uint32_t>(stagedSize);
    uint16_t flags = m_CurrentBlock.m_Flags;
    bool compressed = false;
    if (m_Compressor != nullptr)
    {
        // The output gets no more room than the input, and a result that is not smaller is
        // dropped: 1000 bytes that still take 1000 are stored as they are.
        m_Compressed.resize(static_cast<size_t>(stagedSize));
        uint32_t produced = static_cast<uint32_t>(stagedSize);
        if (m_Compressor->Compress(staged, static_cast<uint32_t>(stagedSize), m_Compressed.data(), produced, m_CompressionLevel) && produced < stagedSize)
        {
            out = m_Compressed.data();
            outSize = produced;
            compressed = true;
        }
    }
    // A stored block must not claim a compression kind, or a reader would try to decode it. Only
    // the local copy changes, so the next block is compressed again.
    if (!compressed)
        flags = static_cast<uint16_t>(flags & ~kBlockCompressionMask);
    uint64_t count = 0;
    if (!m_File.Write(outSize, out, &count) || count != outSize)
    {
        LogWriterError("Failed to write compressed chunk to the archive '%s'!", m_Path);
        return false;
    }
    m_TotalUncompressed += stagedSize;
    m_TotalWritten += outSize;
    StorageBlock block;
    block.m_UncompressedSize = static_cast<uint32_t>(stagedSize);
    block.m_CompressedSize = outSize;
    block.m_Flags = flags;
    m_BlocksInfo.m_Blocks.push_back(block);
    m_CurrentBlock.m_UncompressedSize = 0;
    m_CurrentBlock.m_CompressedSize = 0;
    ClearStaging();
    return true;
}

// Writes the bytes unchanged, so both sizes of the block grow together. The block stays open
// across calls until it is full or finish is set. If it holds 0xFFFFFFF0 bytes and 32 more arrive,
// 15 fill it and 17 begin the next one.
bool ArchiveStorageWriter::WriteStreamedData(bool finish)
{
    const uint8_t* staged = m_StagingBorrowed != nullptr ? m_StagingBorrowed : m_StagingCopy.data();
    uint64_t rest = m_StagingBorrowed != nullptr ? m_StagingBorrowedSize : m_StagingCopy.size();
    while (rest > 0)
    {
        // Never 0, because a full block is closed as soon as it fills up; so each pass makes
        // progress.
        const uint64_t room = kMaxStreamedBlock - m_CurrentBlock.m_UncompressedSize;
        const uint64_t n = std::min(rest, room);
        uint64_t count = 0;
        if (!m_File.Write(n, staged, &count) || count != n)
        {
            LogWriterError("Failed to write compressed stream to the archive '%s'!", m_Path);
            return false;
        }
        m_TotalUncompressed += n;
        m_TotalWritten += n;
        m_CurrentBlock.m_UncompressedSize += static_cast<uint32_t>(n);
        m_CurrentBlock.m_CompressedSize += static_cast<uint32_t>(n);
        staged += n;
        rest -= n;
        if (m_CurrentBlock.m_UncompressedSize == kMaxStreamedBlock)
        {
            // Full: close it and go on in a new block of the same flags.
            m_BlocksInfo.m_Blocks.push_back(m_CurrentBlock);
            m_CurrentBlock.m_UncompressedSize = 0;
            m_CurrentBlock.m_CompressedSize = 0;
        }
    }
    // A block that received no data leaves no entry in the table.
    if (finish && m_CurrentBlock.m_UncompressedSize > 0)
    {
        m_BlocksInfo.m_Blocks.push_back(m_CurrentBlock);
        m_CurrentBlock.m_UncompressedSize = 0;
        m_CurrentBlock.m_CompressedSize = 0;
    }
    return true;
}

// For blocks that are not streamed, finish makes no difference: the remainder is written as a
// shorter block. m_BlockBegun stays set, so more data may follow with the same settings.
bool ArchiveStorageWriter::EndBlock(bool finish)
{
    if (!m_BlockBegun)
    {
        LogWriterError("BeginBlock must be called before adding any data to the archive '%s'!", m_Path);
        return false;
    }
    if (!m_CurrentBlock.IsStreamed())
        return FlushBlock();
    const bool ok = WriteStreamedData(finish);
    ClearStaging();
    return ok;
}

bool ArchiveStorageWriter::AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size)
{
    // The name is claimed before the range is checked and stays claimed when the range is refused,
    // so a refused node's name cannot be reused for a second attempt in the same archive.
    if (!m_NodeNames.emplace(path, m_Nodes.size()).second)
    {
        ErrorString(FormatString("Node '%s' already exists in the archive", path).c_str());
        return false;
    }
    for (const StorageNode& existing : m_Nodes)
    {
        // Ranges exclude their end, so neighbours may touch. Beside a node covering 0 to 100,
        // offset 100 with size 50 is accepted, while offset 90 with size 20 is refused because 90
        // < 100 and 0 < 110.
        if (existing.m_Offset < offset + size && offset < existing.m_Offset + existing.m_Size)
        {
            ErrorString(FormatString("Node '%s' overlaps with existing node '%s' in the archive", path, existing.m_Path.c_str()).c_str());
            return false;
        }
    }
    StorageNode node;
    node.m_Offset = offset;
    node.m_Size = size;
    node.m_Flags = flags;
    node.m_Path = path;
    m_Nodes.push_back(node);
    return true;
}

// Appends the block and node tables, uncompressed, at the current file position, which is the end
// of the data. The last block must already be in the table, so Finish calls EndBlock first.
bool ArchiveStorageWriter::WriteDirectory()
{
    const uint64_t size = GetBlocksInfoSize(m_BlocksInfo.m_Blocks.size(), m_Nodes);
    // The block info is laid out in a borrowed block of exactly its size seen as a file: a
    // layout that came out longer than the size is cut there and fails below.
    uint8_t* buffer = static_cast<uint8_t*>(ORVEX_MALLOC(kMemTempAlloc, std::max<uint64_t>(size, 1)));
    bool laidOut = false;
    {
        FileAccessor staging;
        if (staging.Open(CreateMemoryFileEntry(kMemFile, kFileReadWrite, buffer, size, false), kFileReadWrite))
        {
            FileArchiveOutput out(staging);
            // Comparing the position also catches a layout that came out shorter than the computed
            // size.
            laidOut = WriteBlocksInfo(out, m_BlocksInfo) && WriteNodeTable(out, m_Nodes) && staging.Position() == size;
            // Close stands on the left so that it runs even when the layout failed.
            laidOut = staging.Close() && laidOut;
        }
    }
    uint64_t count = 0;
    const bool written = laidOut && m_File.Write(size, buffer, &count) && count == size;
    ORVEX_FREE(kMemTempAlloc, buffer);
    if (!written)
        return false;
    // The low seven bits are replaced as a whole. Both sizes below are equal because the tables
    // are stored uncompressed.
    m_Header.m_Flags = (m_Header.m_Flags & ~0x7Fu) | kArchiveDirectoryInBlocksInfo;
    m_Header.m_CompressedBlocksInfoSize = static_cast<uint32_t>(size);
    m_Header.m_UncompressedBlocksInfoSize = static_cast<uint32_t>(size);
    // With a header of 46 bytes, 1000 bytes of blocks and tables of 120 bytes this gives 1166,
    // which Finish compares with the real file size.
    m_Header.m_Size = m_Header.GetHeaderSize() + size + m_TotalWritten;
    return true;
}

// The order is fixed: the last block completes the table, the table gives the directory, and the
// directory gives the header its sizes. At least one BeginBlock must have come before, as EndBlock
// fails otherwise. After a failure the file may still be open, and the destructor then closes it.
bool ArchiveStorageWriter::Finish(uint32_t* crc)
{
    if (crc != nullptr)
        *crc = 0;
    if (!EndBlock(true))
    {
        LogWriterError("Unable to process final block of to archive file: '%s'", m_Path);
        return false;
    }
    if (!WriteDirectory())
    {
        LogWriterError("Unable to write directory to archive file: '%s'", m_Path);
        return false;
    }
    if (!m_File.Seek(0, kFileOriginBegin))
    {
        LogWriterError("Unable to seek archive file: '%s'", m_Path);
        return false;
    }
    FileArchiveOutput out(m_File);
    if (!WriteArchiveHeader(out, m_Header))
    {
        LogWriterError("Unable to write header to archive file: '%s'", m_Path);
        return false;
    }
    const uint64_t expected = m_Header.m_Size;
    // The header was written over reserved bytes, so the size must equal the sum of the parts. A
    // difference means that the totals and the file disagree.
    const uint64_t actual = m_File.Size();
    if (actual != expected)
    {
        ErrorString(FormatString("Mismatching archive size: '%s'. Expected %llu, got %llu", m_Path.c_str(), (unsigned long long)expected,
                                 (unsigned long long)actual)
                        .c_str());
        return false;
    }
    // The archive counts as written only if the close succeeds too.
    if (!m_File.Close())
    {
        LogWriterError("Failed to close archive file: '%s'", m_Path);
        return false;
    }
    m_BlockBegun = false;
    return true;
}
