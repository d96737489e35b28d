/*
 * Serves reads at arbitrary offsets of an archive's uncompressed data. Initializing opens the
 * file, parses the directory and builds prefix sums of the block sizes. Read then maps an offset
 * to blocks, copies stored blocks straight from the file and takes the others from a cache of
 * decoded blocks. Standalone blocks are decoded whole and shared between readers, while streamed
 * ones are decoded window by window, with one reader at a time per cache entry. Decoding runs with
 * m_CacheMutex released. Among the decoding statuses, negative values are failures, 0 is success
 * and 1 means that input ran short.
 */
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"

#include "Runtime/Core/Compression.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/VirtualFileSystem/LzmaDecompressor.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

// One decoded block, or the current window of a streamed one. Two atomics pass it between threads:
// whoever turns m_Busy from 0 to 1 may change the entry, and an entry with m_Users above 0 is not
// picked for another block.
struct ArchiveStorageReader::CachedBlock
{
    uint32_t m_BlockIndex = 0xFFFFFFFF;
    // Offset, within the block's uncompressed data, of the first byte in m_Data; 0 for a block
    // decoded whole.
    uint32_t m_Start = 0xFFFFFFFF;
    // Sized to a block without touching its pages: only what a decoder produces is written.
    dynamic_array<uint8_t> m_Data = dynamic_array<uint8_t>(kMemFile);
    std::atomic<int32_t> m_Users{ 0 };
    // Starts at 1, so a new entry belongs to the thread that creates it and can't be claimed by
    // another once it is in the list.
    std::atomic<int32_t> m_Busy{ 1 };
    int32_t m_LastUse = 0;
    void* m_StreamContext = nullptr;
    // Compressed bytes for the decoder. For a streamed block, m_InputPosition is how much of them
    // has been used and m_InputRead how much of the block's stored data has been fetched so far.
    std::vector<uint8_t> m_Input;
    uint32_t m_InputPosition = 0;
    uint32_t m_InputRead = 0;
};

namespace archivestoragereader_detail
{
constexpr uint32_t kNoBlock = 0xFFFFFFFF;
// AcquireCachedBlock found the block taken by another thread meanwhile: look it up again.
constexpr int kStatusRetry = 2;
// Upper bound both for one decoded window and for one fetch of compressed input.
constexpr uint32_t kStreamWindow = 65536;
// A whole block is decoded into one buffer of its stated size; a corrupt size must not ask
// for more than any real block holds.
constexpr uint32_t kMaxWholeBlockSize = 256u << 20;
// The start of an "OrvexWeb" stream is collected until its node list parses; a node list
// larger than this is not believed.
constexpr size_t kMaxDirectoryBuffer = 16u << 20;

// Reads the archive file through the reader at absolute positions.
class ReaderInput : public ArchiveInput
{
public:
    typedef bool (*ReadFunction)(void* reader, uint64_t position, uint64_t size, void* destination, uint64_t* count);
    ReaderInput(void* reader, ReadFunction read) : m_Reader(reader), m_ReadFunction(read) {}
    bool Read(void* destination, uint64_t size, uint64_t* count) override
    {
        *count = 0;
        if (size == 0)
            return true;
        if (!m_ReadFunction(m_Reader, m_Position, size, destination, count))
            return false;
        // Moves on by what was delivered, so after a short read the next one continues at the
        // first byte not yet received.
        m_Position += *count;
        return true;
    }
    bool Seek(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    uint64_t Position() override { return m_Position; }

private:
    void* m_Reader;
    ReadFunction m_ReadFunction;
    uint64_t m_Position = 0;
};

bool IsStreamedCompressed(const StorageBlock& block)
{
    return block.IsStreamed() && block.GetCompression() != kCompressionNone;
}
}

using namespace archivestoragereader_detail;

ArchiveStorageReader::ArchiveStorageReader()
{
    EnsureLzmaDecompressorRegistered();
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    // The cache goes first: dropping a streamed entry hands its context back to the decompressor
    // of its kind, and those are deleted below.
    FreeCache();
    if (m_File.IsOpen())
        m_File.Close();
    for (IDecompressor*& decompressor : m_Decompressors)
    {
        ORVEX_DELETE(decompressor, kMemFile);
        decompressor = nullptr;
    }
}

int ArchiveStorageReader::InitializeFromPath(const char* path, uint64_t start)
{
    const FileSystemEntry entry(path);
    return Initialize(entry, start);
}

int ArchiveStorageReader::Initialize(const FileSystemEntry& entry, uint64_t start)
{
    m_Entry.Assign(entry);
    m_Source = nullptr;
    if (!OpenFile())
    {
        // OpenFile counts the attempt even when it fails, so the count has to be taken back here.
        CloseFile();
        return -1;
    }
    const int result = InitializeOpened(start);
    if (result != 0)
        CloseFile();
    return result;
}

int ArchiveStorageReader::InitializeFromFile(IFile* file, uint64_t start)
{
    m_Source = file;
    OpenFile();
    const int result = InitializeOpened(start);
    if (result != 0)
        CloseFile();
    return result;
}

int ArchiveStorageReader::InitializeOpened(uint64_t start)
{
    ReaderInput input(this, [](void* reader, uint64_t position, uint64_t size, void* destination, uint64_t* count) {
        return static_cast<ArchiveStorageReader*>(reader)->ReadFileAt(position, size, destination, count);
    });
    // Parsed into a local first, so a failed parse leaves the reader's header, blocks and nodes as
    // they were.
    ArchiveDirectory directory;
    const int result = ParseArchiveDirectory(input, start, directory);
    if (result != 0)
    {
        if (result < 0)
            ErrorString(FormatString("Unable to read header from archive file: %s", m_Entry.Path()).c_str());
        return result;
    }
    m_Header = directory.header;
    m_BlocksInfo = std::move(directory.blocks);
    m_Nodes = std::move(directory.nodes);
    m_DataOffset = directory.dataOffset;
    m_SkipLzmaLengthField = directory.skipLzmaLengthField;
    // Stored after m_Nodes with release order, so a thread that sees the flag through an acquiring
    // load also sees the nodes. When it is false here, TryParseStreamDirectory can set it later
    // from the data.
    m_DirectoryReady.store(directory.directoryReady, std::memory_order_release);

    const size_t count = m_BlocksInfo.m_Blocks.size();
    // Prefix sums with one entry more than there are blocks: sizes 131072, 131072 and 50000 give
    // 0, 131072, 262144 and 312144, the last being the total.
    m_UncompressedBlockStarts.assign(count + 1, 0);
    m_CompressedBlockStarts.assign(count + 1, 0);
    uint32_t largest = 65536;
    float ratio = FLT_MAX;
    for (size_t i = 0; i < count; ++i)
    {
        const StorageBlock& block = m_BlocksInfo.m_Blocks[i];
        m_UncompressedBlockStarts[i + 1] = m_UncompressedBlockStarts[i] + block.m_UncompressedSize;
        m_CompressedBlockStarts[i + 1] = m_CompressedBlockStarts[i] + block.m_CompressedSize;
        if (!block.IsStreamed() && block.m_CompressedSize > largest)
            largest = block.m_CompressedSize;
        // A block with no uncompressed bytes divides by zero in floating point, giving infinity or
        // NaN; std::min then keeps the ratio it had.
        ratio = std::min(ratio, float(block.m_CompressedSize) / float(block.m_UncompressedSize));
    }
    if (count == 0)
        m_LargestBlockEstimate = 0;
    else
    {
        // Largest stored size, taken as at least 65536, divided by the smallest ratio of stored to
        // uncompressed size: 100000 and 0.25 give 400000. A ratio of zero or a result beyond 32
        // bits becomes the maximum value.
        const double estimate = double(largest) / double(ratio);
        m_LargestBlockEstimate = (estimate >= 4294967295.0 || ratio <= 0.0f) ? 0xFFFFFFFFu : static_cast<uint32_t>(estimate);
    }
    m_Initialized = true;
    return 0;
}

bool ArchiveStorageReader::OpenFile()
{
    Mutex::AutoLock lock(m_FileMutex);
    // Opens nest: the first one opens the file, and the CloseFile that brings the count back to 0
    // closes it. A source handed in by the caller is counted but not opened here.
    if (m_OpenCount++ == 0 && m_Source == nullptr)
    {
        if (!m_File.Open(m_Entry, kFileRead))
        {
            ErrorString(FormatString("Unable to open archive file: %s", m_Entry.Path()).c_str());
            return false;
        }
    }
    return true;
}

void ArchiveStorageReader::CloseFile()
{
    Mutex::AutoLock lock(m_FileMutex);
    if (m_OpenCount <= 0)
        return;
    if (--m_OpenCount == 0)
    {
        if (m_File.IsOpen())
            m_File.Close();
        // Takes m_CacheMutex while m_FileMutex is held. Code that holds the cache mutex must
        // therefore not read the file, or two threads could wait for each other.
        FreeCache();
    }
}

bool ArchiveStorageReader::ReadFileAt(uint64_t position, uint64_t size, void* destination, uint64_t* count)
{
    Mutex::AutoLock lock(m_FileMutex);
    *count = 0;
    if (m_Source != nullptr)
        return m_Source->ReadAt(position, size, destination, count);
    if (!m_File.IsOpen())
        return false;
    return m_File.ReadAt(position, size, destination, count);
}

bool ArchiveStorageReader::HasStreamedCompressedBlocks() const
{
    for (const StorageBlock& block : m_BlocksInfo.m_Blocks)
    {
        if (IsStreamedCompressed(block))
            return true;
    }
    return false;
}

// An offset at or past the end fails. A read that runs over the end, or that meets data which
// isn't there yet, succeeds with a smaller count, so callers have to look at count as well as the
// result.
bool ArchiveStorageReader::Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* count)
{
    *count = 0;
    const size_t blockCount = m_BlocksInfo.m_Blocks.size();
    if (!m_Initialized || blockCount == 0)
        return false;
    const uint64_t total = m_UncompressedBlockStarts[blockCount];
    if (offset >= total)
        return false;
    // The first start greater than the offset, minus one.
    const auto upper = std::upper_bound(m_UncompressedBlockStarts.begin(), m_UncompressedBlockStarts.end(), offset);
    // With starts 0, 131072 and 262144, offset 131072 finds 262144 at index 2 and so lands in
    // block 1. A block of size zero shares its start with the next block and is passed over,
    // because the last equal start wins.
    size_t block = static_cast<size_t>(upper - m_UncompressedBlockStarts.begin()) - 1;
    if (block >= blockCount)
        block = blockCount - 1;
    if (size == 0)
        return true;

    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    uint64_t position = offset - m_UncompressedBlockStarts[block];
    while (done < size && block < blockCount)
    {
        const uint64_t blockSize = m_BlocksInfo.m_Blocks[block].m_UncompressedSize;
        const uint64_t length = std::min(size - done, blockSize - position);
        if (length > 0)
        {
            uint64_t got = 0;
            if (!ReadFromBlock(static_cast<uint32_t>(block), position, length, out + done, &got))
            {
                *count = done;
                return false;
            }
            done += got;
            if (got == 0)
                break;
        }
        position = 0;
        ++block;
    }
    // Reads double as the source of a directory that is stored in the data itself: the bytes just
    // returned are offered to the parser until it has one.
    if (done > 0 && !IsDirectoryReady())
        TryParseStreamDirectory(offset, out, done);
    *count = done;
    return true;
}

bool ArchiveStorageReader::ReadFromBlock(uint32_t block, uint64_t position, uint64_t length, uint8_t* destination, uint64_t* count)
{
    *count = 0;
    const StorageBlock& info = m_BlocksInfo.m_Blocks[block];
    if (info.GetCompression() == kCompressionNone)
        return ReadRaw(m_CompressedBlockStarts[block] + position, length, destination, count);

    int status = 0;
    CachedBlock* entry = nullptr;
    // Loops because another thread can add the block between the lookup and the acquisition;
    // AcquireCachedBlock then answers kStatusRetry and the next lookup can share that entry. With
    // no entry and a status of 1, the read succeeds with no bytes.
    for (;;)
    {
        entry = FindCachedBlock(block, position);
        if (entry != nullptr)
            break;
        entry = AcquireCachedBlock(block, &status);
        if (entry != nullptr)
            break;
        if (status != kStatusRetry)
            return status >= 0;
    }
    uint64_t copied = 0;
    while (copied < length)
    {
        // A streamed block may have just been started at 0 while position is 200000. The first
        // three windows end at 196608 and are decoded and dropped, and copying starts in the
        // fourth.
        const uint64_t wanted = position + copied;
        const uint64_t start = entry->m_Start;
        const uint64_t end = start + entry->m_Data.size();
        if (wanted >= start && wanted < end)
        {
            const uint64_t n = std::min(length - copied, end - wanted);
            std::memcpy(destination + copied, entry->m_Data.data() + (wanted - start), static_cast<size_t>(n));
            copied += n;
            continue;
        }
        if (!info.IsStreamed())
            break; // a whole block holds everything it has
        status = DecodeNextStreamWindow(entry);
        // An empty window means that the end of the block was reached; without this check the loop
        // would go on decoding nothing.
        if (status != 0 || entry->m_Data.empty())
            break;
    }
    ReleaseCachedBlock(entry);
    *count = copied;
    return status >= 0;
}

bool ArchiveStorageReader::ReadRaw(uint64_t position, uint64_t length, uint8_t* destination, uint64_t* count)
{
    *count = 0;
    uint64_t done = 0;
    if (m_SkipLzmaLengthField)
    {
        // The stored stream has an 8-byte length field after its 5 property bytes.
        if (position <= 4)
        {
            // Position 3 with length 10 reads 2 bytes here, which brings position to 5. The 8
            // added below make it 13, and the other 8 bytes come from there.
            const uint64_t first = std::min<uint64_t>(length, 5 - position);
            uint64_t got = 0;
            if (!ReadFileAt(m_DataOffset + position, first, destination, &got))
                return false;
            done += got;
            position += got;
            if (got < first)
            {
                *count = done;
                return true;
            }
        }
        position += 8;
    }
    if (done < length)
    {
        uint64_t got = 0;
        if (!ReadFileAt(m_DataOffset + position, length - done, destination + done, &got))
            return false;
        done += got;
    }
    *count = done;
    return true;
}

IDecompressor* ArchiveStorageReader::GetDecompressor(uint32_t kind)
{
    if (kind == kCompressionNone || kind >= 5)
    {
        if (kind >= 5)
            CreateDecompressor(kind, kMemFile); // logs that the format is not supported
        return nullptr;
    }
    // Created on first use and kept until the destructor. AssignCachedBlock gets here with
    // m_CacheMutex already held, so the mutex has to let its owner lock it again.
    Mutex::AutoLock lock(m_CacheMutex);
    if (m_Decompressors[kind] == nullptr)
        m_Decompressors[kind] = CreateDecompressor(kind, kMemFile);
    return m_Decompressors[kind];
}

ArchiveStorageReader::CachedBlock* ArchiveStorageReader::FindCachedBlock(uint32_t block, uint64_t position)
{
    const bool streamed = m_BlocksInfo.m_Blocks[block].IsStreamed();
    m_CacheMutex.Lock();
    for (size_t i = 0; i < m_CachedBlocks.size(); ++i)
    {
        CachedBlock* entry = m_CachedBlocks[i];
        if (entry->m_BlockIndex != block)
            continue;
        if (!streamed)
        {
            // Counted as a user before the mutex is released: AcquireCachedBlock passes over
            // entries with users, so the entry can't be given to another block during the wait.
            entry->m_Users.fetch_add(1);
            m_CacheMutex.Unlock();
            while (entry->m_Busy.load() != 0)
                SleepSeconds(0.01);
            m_CacheMutex.Lock();
            if (entry->m_BlockIndex != block)
            {
                // Its decoding failed (or it was reassigned): not usable.
                entry->m_Users.fetch_sub(1);
                m_CacheMutex.Unlock();
                return nullptr;
            }
            entry->m_LastUse = ++m_UseCounter;
            m_CacheMutex.Unlock();
            return entry;
        }
        int32_t expected = 0;
        if (entry->m_Busy.compare_exchange_strong(expected, 1))
        {
            // The end is included: a window of 0 to 65536 also suits a read at 65536, since the
            // next window starts right there. An entry already past the position is no use,
            // because its stream only moves forward.
            if (entry->m_Start <= position && position <= uint64_t(entry->m_Start) + entry->m_Data.size())
            {
                entry->m_Users.fetch_add(1);
                entry->m_LastUse = ++m_UseCounter;
                m_CacheMutex.Unlock();
                return entry;
            }
            entry->m_Busy.store(0);
        }
    }
    m_CacheMutex.Unlock();
    return nullptr;
}

// Claims an idle entry or makes a new one, assigns the block and decodes it, or its first window.
// The returned entry counts as used and, if streamed, stays busy until ReleaseCachedBlock; on
// null, status tells why. A streamed block may occupy several entries, one for each concurrent
// reader.
ArchiveStorageReader::CachedBlock* ArchiveStorageReader::AcquireCachedBlock(uint32_t block, int* status)
{
    const bool streamed = m_BlocksInfo.m_Blocks[block].IsStreamed();
    CachedBlock* entry = nullptr;
    {
        Mutex::AutoLock lock(m_CacheMutex);
        if (!streamed)
        {
            // Another thread may have taken the block since our look: share its entry
            // rather than decode the block a second time.
            for (CachedBlock* candidate : m_CachedBlocks)
            {
                if (candidate->m_BlockIndex == block)
                {
                    *status = kStatusRetry;
                    return nullptr;
                }
            }
        }
        CachedBlock* victim = nullptr;
        for (CachedBlock* candidate : m_CachedBlocks)
        {
            int32_t expected = 0;
            // Entries are claimed through m_Busy while they are compared. The best candidate stays
            // claimed until one with an older use replaces it, and the losers are released at
            // once.
            if (!candidate->m_Busy.compare_exchange_strong(expected, 1))
                continue;
            if (candidate->m_Users.load() == 0 && (victim == nullptr || candidate->m_LastUse < victim->m_LastUse))
            {
                if (victim != nullptr)
                    victim->m_Busy.store(0);
                victim = candidate;
            }
            else
                candidate->m_Busy.store(0);
        }
        // The list grows when no idle entry is found and shrinks only in FreeCache, so its length
        // follows the peak of simultaneous use.
        if (victim == nullptr)
        {
            victim = ORVEX_NEW(CachedBlock, kMemFile)();
            victim->m_LastUse = ++m_UseCounter;
            m_CachedBlocks.push_back(victim);
        }
        entry = victim;
        // Done before the mutex is released, so that other threads looking for this whole block
        // find the entry and wait for it instead of decoding it too.
        AssignCachedBlock(entry, block);
        entry->m_Users.store(1);
    }
    *status = streamed ? DecodeNextStreamWindow(entry) : DecodeWholeBlock(entry);
    // An incomplete whole block is dropped on status 1 and a later read starts it again. A
    // streamed entry is kept, since its decoder can carry on when more input arrives.
    if (*status < 0 || (*status == 1 && !streamed))
    {
        Mutex::AutoLock lock(m_CacheMutex);
        AssignCachedBlock(entry, kNoBlock);
        entry->m_Users.fetch_sub(1);
        // Cleared last: threads waiting in FindCachedBlock look at m_BlockIndex after this and
        // must find that the entry no longer holds their block.
        entry->m_Busy.store(0);
        return nullptr;
    }
    if (!streamed)
        entry->m_Busy.store(0); // complete; stays unchanged while m_Users > 0
    return entry;
}

void ArchiveStorageReader::ReleaseCachedBlock(CachedBlock* entry)
{
    // Worked out before m_Users goes down, because from then on another thread may give a whole
    // block's entry to a different block.
    const bool streamed = entry->m_BlockIndex != kNoBlock && m_BlocksInfo.m_Blocks[entry->m_BlockIndex].IsStreamed();
    entry->m_Users.fetch_sub(1);
    if (streamed)
        entry->m_Busy.store(0);
}

// Points the entry at a block, or at none for kNoBlock; callers hold m_CacheMutex. Emptying m_Data
// and zeroing m_Start matter to DecodeNextStreamWindow, which adds the old size to the old start
// to find where the next window begins.
void ArchiveStorageReader::AssignCachedBlock(CachedBlock* entry, uint32_t block)
{
    const bool hadStream = entry->m_BlockIndex != kNoBlock && IsStreamedCompressed(m_BlocksInfo.m_Blocks[entry->m_BlockIndex]);
    const uint32_t oldKind = hadStream ? m_BlocksInfo.m_Blocks[entry->m_BlockIndex].GetCompression() : 0;
    const bool newStream = block != kNoBlock && IsStreamedCompressed(m_BlocksInfo.m_Blocks[block]);
    const uint32_t newKind = newStream ? m_BlocksInfo.m_Blocks[block].GetCompression() : 0;
    // A context goes back to the decompressor of its own kind, so that kind is looked up before
    // m_BlockIndex changes. Between two streamed blocks of the same kind the context is kept and
    // passed to CreateStreamState again.
    if (hadStream && entry->m_StreamContext != nullptr && (!newStream || newKind != oldKind))
    {
        if (IDecompressor* decompressor = m_Decompressors[oldKind])
            decompressor->DestroyStreamState(entry->m_StreamContext);
        entry->m_StreamContext = nullptr;
    }
    entry->m_BlockIndex = block;
    entry->m_Start = 0;
    entry->m_Data.clear();
    if (newStream)
    {
        if (IDecompressor* decompressor = GetDecompressor(newKind))
        {
            if (!decompressor->CreateStreamState(entry->m_StreamContext))
                entry->m_StreamContext = nullptr;
        }
    }
    entry->m_Input.clear();
    entry->m_InputPosition = 0;
    entry->m_InputRead = 0;
    entry->m_LastUse = ++m_UseCounter;
}

// Returns 0 when the block is complete, 1 when its stored bytes are not there in full, -1 when it
// can't be decoded and -2 when the read fails.
int ArchiveStorageReader::DecodeWholeBlock(CachedBlock* entry)
{
    const StorageBlock& block = m_BlocksInfo.m_Blocks[entry->m_BlockIndex];
    const uint32_t kind = block.GetCompression();
    IDecompressor* decompressor = GetDecompressor(kind);
    if (kind != kCompressionNone && decompressor == nullptr)
        return -1;
    if (block.m_UncompressedSize > kMaxWholeBlockSize || block.m_CompressedSize > kMaxWholeBlockSize)
        return -1;
    // An LZ4 block cannot expand by more than its format's bound: a larger stated size is corrupt.
    if ((kind == kCompressionLz4 || kind == kCompressionLz4HC) && block.m_UncompressedSize > uint64_t(block.m_CompressedSize) * 255 + 16)
        return -1;
    m_DecodeCount.fetch_add(1, std::memory_order_relaxed);
    entry->m_Data.resize_uninitialized(block.m_UncompressedSize);
    const uint64_t stored = m_CompressedBlockStarts[entry->m_BlockIndex];
    uint64_t got = 0;
    // Equal sizes are taken to mean that the bytes were stored as they are, even if the block
    // names a compression kind, so they are read straight into place.
    if (kind == kCompressionNone || block.m_CompressedSize == block.m_UncompressedSize)
    {
        if (!ReadRaw(stored, block.m_UncompressedSize, entry->m_Data.data(), &got))
            return -2;
        if (got != block.m_UncompressedSize)
            return 1;
    }
    else
    {
        entry->m_Input.resize(block.m_CompressedSize);
        if (!ReadRaw(stored, block.m_CompressedSize, entry->m_Input.data(), &got))
            return -2;
        if (got != block.m_CompressedSize)
            return 1;
        uint32_t sourceSize = block.m_CompressedSize;
        uint32_t produced = block.m_UncompressedSize;
        if (block.m_UncompressedSize == 0 || !decompressor->Decompress(entry->m_Input.data(), sourceSize, entry->m_Data.data(), produced)
            || produced != block.m_UncompressedSize)
            return -1;
        // The decoded data is what stays cached, so the memory of the compressed copy is given
        // back.
        entry->m_Input.clear();
        entry->m_Input.shrink_to_fit();
    }
    entry->m_Start = 0;
    return 0;
}

// Replaces the entry's window with the one after it. A block of 100000 bytes yields windows of
// 65536 and 34464, then an empty one. On status 1 the window holds what could be decoded, and the
// next call goes on right after it.
int ArchiveStorageReader::DecodeNextStreamWindow(CachedBlock* entry)
{
    const StorageBlock& block = m_BlocksInfo.m_Blocks[entry->m_BlockIndex];
    const uint32_t kind = block.GetCompression();
    IDecompressor* decompressor = GetDecompressor(kind);
    if (kind != kCompressionNone && (decompressor == nullptr || entry->m_StreamContext == nullptr))
        return -1;
    m_DecodeCount.fetch_add(1, std::memory_order_relaxed);
    entry->m_Start += static_cast<uint32_t>(entry->m_Data.size());
    const uint32_t window = std::min<uint32_t>(kStreamWindow, block.m_UncompressedSize - entry->m_Start);
    entry->m_Data.resize_uninitialized(window);
    uint32_t filled = 0;
    int status = 0;
    while (filled < window)
    {
        // Fetches more once the decoder has used up the last piece; input left over from one
        // window serves the next.
        if (entry->m_InputPosition >= entry->m_Input.size() && entry->m_InputRead < block.m_CompressedSize)
        {
            const uint32_t n = std::min<uint32_t>(kStreamWindow, block.m_CompressedSize - entry->m_InputRead);
            entry->m_Input.resize(n);
            uint64_t got = 0;
            if (!ReadRaw(m_CompressedBlockStarts[entry->m_BlockIndex] + entry->m_InputRead, n, entry->m_Input.data(), &got))
            {
                status = -2;
                break;
            }
            // A short read shortens the input as well, and m_InputRead counts what came, so the
            // next fetch begins at the first missing byte.
            entry->m_Input.resize(static_cast<size_t>(got));
            entry->m_InputPosition = 0;
            entry->m_InputRead += static_cast<uint32_t>(got);
        }
        const uint32_t available = static_cast<uint32_t>(entry->m_Input.size()) - entry->m_InputPosition;
        if (available == 0)
        {
            status = 1;
            break;
        }
        uint32_t consumed = available;
        uint32_t produced = window - filled;
        // Every stored byte of the block is in the input and this window ends the block: the
        // stream must end here too, so a block whose stream runs on past its stated size fails.
        const bool endOfStream = entry->m_InputRead == block.m_CompressedSize && entry->m_Start + window == block.m_UncompressedSize;
        if (!decompressor->DecompressStream(entry->m_StreamContext, entry->m_Input.data() + entry->m_InputPosition, consumed,
                                            entry->m_Data.data() + filled, produced, endOfStream))
        {
            status = -1;
            break;
        }
        // The decoder neither took nor gave anything, so repeating the call with the same input
        // would loop forever.
        if (consumed == 0 && produced == 0)
        {
            status = 1;
            break;
        }
        entry->m_InputPosition += consumed;
        filled += produced;
    }
    // Trimmed to the bytes really decoded, because the size sets both the range that ReadFromBlock
    // may copy and the start of the next window.
    entry->m_Data.resize_uninitialized(filled);
    return status;
}

// Frees entries whatever their m_Users and m_Busy say, so no read may be running. Assigning
// kNoBlock first releases the stream contexts.
void ArchiveStorageReader::FreeCache()
{
    Mutex::AutoLock lock(m_CacheMutex);
    for (CachedBlock* entry : m_CachedBlocks)
    {
        AssignCachedBlock(entry, kNoBlock);
        ORVEX_DELETE(entry, kMemFile);
    }
    m_CachedBlocks.clear();
}

void ArchiveStorageReader::TryParseStreamDirectory(uint64_t offset, const uint8_t* bytes, uint64_t count)
{
    Mutex::AutoLock lock(m_CacheMutex);
    if (IsDirectoryReady() || m_DirectoryBufferFailed)
        return;
    std::vector<StorageNode> nodes;
    bool ready = false;
    // If the first read brings the complete node table, it is parsed in place without filling the
    // buffer.
    if (offset == 0 && m_DirectoryBuffer.empty())
    {
        MemoryArchiveInput input(bytes, count);
        ready = ReadNodeTable(input, m_Header, nodes) == 0;
    }
    if (!ready)
    {
        // Only contiguous appends grow the buffer; bytes that skip ahead are dropped.
        if (m_DirectoryBuffer.size() == offset)
        {
            // Exceeding the limit is final: the flag stops further attempts, while Read goes on
            // returning data.
            if (m_DirectoryBuffer.size() + count > kMaxDirectoryBuffer)
            {
                m_DirectoryBufferFailed = true;
                m_DirectoryBuffer.clear();
                return;
            }
            // With 1000 bytes buffered, a piece read at offset 1000 is added, while one at 0 or
            // 5000 is not. The table is then parsed again from its first byte.
            m_DirectoryBuffer.insert(m_DirectoryBuffer.end(), bytes, bytes + count);
            MemoryArchiveInput input(m_DirectoryBuffer.data(), m_DirectoryBuffer.size());
            ready = ReadNodeTable(input, m_Header, nodes) == 0;
        }
    }
    if (!ready)
        return;
    m_DirectoryBuffer.clear();
    m_DirectoryBuffer.shrink_to_fit();
    if (!AreNodesWithin(nodes, GetTotalUncompressedSize()))
    {
        m_DirectoryBufferFailed = true; // a node list that points outside the data is refused
        return;
    }
    // The nodes must be in place before the flag is set; once it is, the check at the top keeps
    // later reads from replacing them.
    m_Nodes = std::move(nodes);
    m_DirectoryReady.store(true, std::memory_order_release);
}
