/*
 * Serves bytes in fixed-size blocks from a file, an array or a list of separate blocks, and takes
 * written bytes into the latter two. A caller acquires a block by index, uses the bytes from begin
 * to end, and releases it before moving on; the last block of a source can be short, and one past
 * its end comes back empty. The file reader keeps two block buffers, so that one can be read ahead
 * while the other is in use. The memory writers hand out whole blocks, so the true length is known
 * only once FinishWriting receives it. A resource image is instead loaded whole, in one read.
 */
#include "Runtime/Serialize/CacheReader.h"

#include "Runtime/Core/FileSystem.h"
#include "Runtime/Core/Logging.h"

#include <algorithm>
#include <cstring>

void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

// Copies a range of any length by acquiring each block it touches, one at a time. Bytes past the
// source's data are skipped, so that part of the destination keeps its old contents.
void ReadFromCacheReader(CacheReaderBase& reader, void* destination, size_t position, size_t size)
{
    // With size 0 the last-block formula below would subtract 1 from the position, and at position
    // 0 it would wrap round.
    if (size == 0)
        return;
    const size_t blockSize = reader.GetBlockSize();
    const size_t first = position / blockSize;
    const size_t last = (position + size - 1) / blockSize;
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (size_t i = first; i <= last; ++i)
    {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        reader.AcquireBlock(i, &begin, &end);
        const size_t blockStart = i * blockSize;
        const size_t valid = static_cast<size_t>(end - begin);
        // The wanted bytes of this block, clipped to its valid bytes.
        const size_t from = position > blockStart ? position - blockStart : 0;
        // With 300 bytes in 256-byte blocks, a read of 64 at 280 touches only block 1: from is 24,
        // to is min(88, 44) = 44, and 20 bytes are copied.
        const size_t to = std::min(position + size - blockStart, valid);
        if (begin != nullptr && to > from)
            std::memcpy(out + (blockStart + from - position), begin + from, to - from);
        reader.ReleaseBlock(i);
    }
}

// --- FileCacherRead -------------------------------------------------------------------

FileCacherRead::FileCacherRead(MemLabelIdentifier label, const char* path, size_t blockSize, bool readAhead)
    : m_Label(label), m_BlockSize(blockSize), m_FileSize(0), m_Path(GetFileSystem().ToAbsolute(path)),
      m_ReadAhead(readAhead), m_ReadCount(0)
{
    FileSystemEntry entry(m_Path.c_str());
    const uint64_t size = entry.Size();
    // An unknown size counts as 0, which makes every block lie past the end and every direct read
    // come out as zeros.
    m_FileSize = size == kUnknownFileSize ? 0 : static_cast<size_t>(size);
    for (Slot& slot : m_Slots)
        slot.buffer = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(m_Label, m_BlockSize, 16));
}

FileCacherRead::~FileCacherRead()
{
    AsyncReadManager& reader = GetAsyncReadManager();
    // A read-ahead may still be filling a slot's buffer.
    for (Slot& slot : m_Slots)
    {
        // Freeing the buffer first would let the background read write into released memory. The
        // cached handle is closed only after both slots are idle.
        reader.WaitForCompletion(slot.request);
        ORVEX_FREE(m_Label, slot.buffer);
    }
    reader.CloseCachedFile(m_Path);
}

// Points the slot at a block and starts its read. A block starting at or past the file's end
// returns false and leaves the slot as it was, so its earlier block can still be found.
bool FileCacherRead::LoadBlock(size_t block, Slot& slot, bool synchronous)
{
    if (block * m_BlockSize >= m_FileSize)
        return false;
    AsyncReadCommand& request = slot.request;
    request.path = m_Path;
    request.buffer = slot.buffer;
    // The last block is clipped: in a file of 7268 bytes with 7168-byte blocks, block 1 asks for
    // 100.
    request.size = std::min(m_BlockSize, m_FileSize - block * m_BlockSize);
    request.offset = block * m_BlockSize;
    // Set before the read finishes, so a search finds a block still being read ahead and does not
    // request it twice.
    slot.index = static_cast<int64_t>(block);
    ++m_ReadCount;
    if (synchronous)
        GetAsyncReadManager().ReadSynchronously(request);
    else
        GetAsyncReadManager().Request(request);
    return true;
}

// Returns the slot for a block, which may still be in flight when it was found by index, so the
// caller must wait on its request. If inFile comes back false, the slot does not hold the block.
FileCacherRead::Slot& FileCacherRead::FindOrLoadBlock(size_t block, bool& inFile)
{
    inFile = true;
    for (Slot& slot : m_Slots)
        if (slot.index == static_cast<int64_t>(block))
            return slot;
    // The highest-numbered slot with no read in flight; both in flight: wait for slot 0's.
    Slot* chosen = nullptr;
    for (int i = 1; i >= 0 && chosen == nullptr; --i)
        if (m_Slots[i].request.status.load() != kAsyncReadInProgress)
            chosen = &m_Slots[i];
    if (chosen == nullptr)
    {
        GetAsyncReadManager().WaitForCompletion(m_Slots[0].request);
        chosen = &m_Slots[0];
    }
    inFile = LoadBlock(block, *chosen, true);
    return *chosen;
}

void FileCacherRead::AcquireBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    bool inFile = true;
    Slot& slot = FindOrLoadBlock(block, inFile);
    if (!inFile)
    {
        *begin = *end = slot.buffer;
        return;
    }
    GetAsyncReadManager().WaitForCompletion(slot.request);
    // A failed read leaves whatever the slot held before; serve zeros, never another block's bytes.
    if (slot.request.status.load() == kAsyncReadFailed)
    {
        std::memset(slot.buffer, 0, static_cast<size_t>(slot.request.size));
        // Marked done so that later acquires of this slot serve the zeros as they are, without
        // trying the read again.
        slot.request.status.store(kAsyncReadDone);
    }
    slot.locked = 1;
    *begin = slot.buffer;
    *end = slot.buffer + slot.request.size;
    if (m_ReadAhead)
    {
        Slot& other = &slot == &m_Slots[0] ? m_Slots[1] : m_Slots[0];
        // A slot in flight is left alone because its buffer is being written. After the last block
        // LoadBlock refuses, and nothing is queued.
        if (other.request.status.load() != kAsyncReadInProgress && other.index != static_cast<int64_t>(block + 1))
            LoadBlock(block + 1, other, false);
    }
}

void FileCacherRead::ReleaseBlock(size_t block)
{
    for (Slot& slot : m_Slots)
        if (slot.index == static_cast<int64_t>(block) && slot.locked)
        {
            slot.locked = 0;
            return;
        }
}

// Reads straight into the destination through a request of its own, leaving both slots untouched.
void FileCacherRead::ReadBytes(void* destination, size_t position, size_t size)
{
    // The comparison keeps the subtraction from wrapping. In a 100-byte file, 30 bytes at 90 give
    // 10 available and 20 zeroed; at 150 nothing is available.
    const size_t available = position > m_FileSize ? 0 : m_FileSize - position;
    if (available < size)
        ErrorString("m_FileSize - position < size");
    // Only the bytes the file holds are asked for; the rest of the destination is zeroed.
    m_DirectRequest.path = m_Path;
    m_DirectRequest.buffer = destination;
    m_DirectRequest.size = std::min(size, available);
    m_DirectRequest.offset = position;
    // Stays 0 when the read fails, so the whole destination is then zeroed.
    size_t valid = 0;
    if (m_DirectRequest.size > 0)
    {
        ++m_ReadCount;
        GetAsyncReadManager().ReadSynchronously(m_DirectRequest);
        if (m_DirectRequest.status.load() == kAsyncReadDone)
            valid = static_cast<size_t>(m_DirectRequest.size);
    }
    if (valid < size)
        std::memset(static_cast<uint8_t*>(destination) + valid, 0, size - valid);
}

// --- Memory readers and writers -------------------------------------------------------

void MemoryCacherReadBlocks::ReadBytes(void* destination, size_t position, size_t size)
{
    ReadFromCacheReader(*this, destination, position, size);
}

// The block table is indexed even when the block starts at or past the length, so it needs an
// entry for that index too.
void MemoryCacherReadBlocks::AcquireBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    *begin = m_Blocks[block];
    const size_t start = block * m_BlockSize;
    const size_t valid = start >= m_Length ? 0 : std::min(m_BlockSize, m_Length - start);
    *end = *begin + valid;
}

void MemoryCacheReader::ReadBytes(void* destination, size_t position, size_t size)
{
    // An empty array may have no storage, and memcpy must not be given a null pointer even for 0
    // bytes. The range is not clipped here: the caller keeps it inside the array.
    if (size != 0)
        std::memcpy(destination, m_Data->data() + position, size);
}

void MemoryCacheReader::AcquireBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    ++m_Acquired;
    const size_t start = kMemoryCacheBlockSize * block;
    if (start >= m_Data->size())
    {
        *begin = *end = nullptr;
        return;
    }
    *begin = m_Data->data() + start;
    *end = *begin + std::min(kMemoryCacheBlockSize, m_Data->size() - start);
}

void MemoryCacheWriter::AcquireBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    ++m_Acquired;
    // Taking the larger size lets a writer go back to an earlier block without cutting off later
    // ones.
    const size_t newSize = std::max(m_Data->size(), kMemoryCacheBlockSize * (block + 1));
    // Doubling keeps the number of reallocations low. Each one moves the array, so pointers from
    // earlier acquires no longer hold.
    if (m_Data->capacity() < newSize)
        m_Data->reserve(std::max(m_Data->capacity() * 2, newSize));
    m_Data->resize_uninitialized(newSize);
    *begin = m_Data->data() + kMemoryCacheBlockSize * block;
    *end = *begin + kMemoryCacheBlockSize;
}

bool MemoryCacheWriter::FinishWriting(size_t length)
{
    if (m_Data->size() < length)
        m_Data->resize_uninitialized(length);
    m_Data->resize_uninitialized(length);
    // Swaps in a copy of exact capacity, provided the array owns its storage: 1000 bytes written
    // through four 256-byte blocks end with size and capacity 1000, not 1024.
    if (m_Data->owns_data() && m_Data->capacity() != length)
    {
        dynamic_array<uint8_t> trimmed(m_Data->get_memory_label());
        trimmed.reserve(length);
        trimmed.assign(m_Data->begin(), m_Data->end());
        m_Data->swap(trimmed);
    }
    return true;
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelIdentifier label)
    : m_Label(label), m_Blocks(label), m_Length(0), m_LockCount(0)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (uint8_t* block : m_Blocks)
        ORVEX_FREE(m_Label, block);
}

void BlockMemoryCacheWriter::AcquireBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    // Each block is its own allocation, so growing the table never moves bytes already handed out.
    while (m_Blocks.size() <= block)
        m_Blocks.push_back(static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(m_Label, kMemoryCacheBlockSize, 16)));
    *begin = m_Blocks[block];
    *end = *begin + kMemoryCacheBlockSize;
    ++m_LockCount;
}

bool BlockMemoryCacheWriter::FinishWriting(size_t length)
{
    m_Length = length;
    // Keeps one block beyond the full ones: 700 bytes in 256-byte blocks keep 3, and 512 also keep
    // 3, so the block at the end position exists for a reader that acquires it.
    const size_t keep = length / kMemoryCacheBlockSize + 1;
    while (m_Blocks.size() > keep)
    {
        ORVEX_FREE(m_Label, m_Blocks.back());
        m_Blocks.pop_back();
    }
    while (m_Blocks.size() < keep)
        m_Blocks.push_back(static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(m_Label, kMemoryCacheBlockSize, 16)));
    return true;
}

// --- ResourceFileImage ----------------------------------------------------------------

ResourceFileImage::ResourceFileImage(const char* path) : m_Data(nullptr), m_Size(0)
{
    FileSystemEntry entry(GetFileSystem().ToAbsolute(path).c_str());
    const uint64_t size = entry.Size();
    m_Size = size == kUnknownFileSize ? 0 : static_cast<uint32_t>(size);
    // An empty file still gets a small allocation.
    m_Data = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemResource, m_Size == 0 ? 16 : m_Size, 16));
    FileAccessor file;
    uint64_t read = 0;
    if (!file.Open(entry, kFileRead) || !file.ReadAt(0, m_Size, m_Data, &read) || read != m_Size)
    {
        ErrorString("Resource image couldn't be loaded completely");
        // Whatever was not read becomes zeros; if the open fails, read is still 0 and the whole
        // image is cleared.
        std::memset(m_Data + read, 0, m_Size - read);
    }
}

ResourceFileImage::~ResourceFileImage()
{
    ORVEX_FREE(kMemResource, m_Data);
}
