/*
 * Three ways to keep a file's bytes in memory: one contiguous block, a table of equal blocks, and
 * a ring that streams from a writer to a reader. The first two guard their data with one mutex,
 * which LockData leaves held until UnlockData. In the ring a block goes from the free list to the
 * writer, then to the queue, and back to the free list once ReleaseBefore passes it. The queue and
 * the free list have a mutex each, and two semaphores let the reader wait for bytes and the writer
 * for blocks.
 */
#include "Runtime/VirtualFileSystem/MemoryFileData.h"

#include <algorithm>
#include <cstring>

// ---- One block ----------------------------------------------------------------------------

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelIdentifier label, void* data, uint64_t size, bool takeOwnership)
    : MemoryFileData(label)
    , m_Bytes(nullptr)
    , m_Size(0)
    , m_Capacity(0)
    , m_Owned(true)
{
    // Given data is used in place, not copied, and counts as full: size and capacity are equal.
    // Without takeOwnership the block stays the caller's and must outlive this object.
    if (data != nullptr && size != 0)
    {
        m_Bytes = static_cast<uint8_t*>(data);
        m_Size = size;
        m_Capacity = size;
        m_Owned = takeOwnership;
    }
    else if (size != 0)
    {
        // A size without data only reserves room: for 100 the capacity is 100 while the file size
        // stays 0.
        GrowLocked(size);
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owned && m_Bytes != nullptr)
        ORVEX_FREE(m_Label, m_Bytes);
}

// The caller holds the mutex, except in the constructor. Only the first m_Size bytes are carried
// over and the rest is uninitialised, so callers must fill any gap. A borrowed block is left
// alone, and its copy is owned from then on.
void SingleBlockMemoryFileData::GrowLocked(uint64_t capacity)
{
    uint8_t* bytes = static_cast<uint8_t*>(ORVEX_MALLOC(m_Label, capacity));
    if (m_Size != 0)
        std::memcpy(bytes, m_Bytes, m_Size);
    if (m_Owned && m_Bytes != nullptr)
        ORVEX_FREE(m_Label, m_Bytes);
    m_Bytes = bytes;
    m_Capacity = capacity;
    m_Owned = true;
}

// The mutex stays locked after returning, so no other thread can move or free the block while the
// pointer is in use. Every call needs its UnlockData.
bool SingleBlockMemoryFileData::LockData(void** data)
{
    m_Mutex.Lock();
    *data = m_Size != 0 ? m_Bytes : nullptr;
    return true;
}

void SingleBlockMemoryFileData::UnlockData(void*)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    Mutex::AutoLock lock(m_Mutex);
    // Also keeps the subtraction below from wrapping. With 10 bytes stored, a read of 5 at
    // position 8 returns 2.
    if (position >= m_Size)
        return 0;
    const uint64_t count = std::min(size, m_Size - position);
    std::memcpy(destination, m_Bytes + position, count);
    return count;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size == 0)
        return 0;
    uint64_t count = size;
    // A borrowed block never grows through Write. With capacity 16, writing 10 bytes at position
    // 12 stores 4 and returns 4; from position 16 on it returns 0.
    if (!m_Owned)
    {
        if (position >= m_Capacity)
            return 0;
        count = std::min(size, m_Capacity - position);
    }
    else if (position + size > m_Capacity)
    {
        // At least doubling keeps many small appends from copying the data each time: at capacity
        // 100, 10 bytes at position 95 need 105 and get 200.
        GrowLocked(std::max(position + size, m_Capacity * 2));
    }
    if (position > m_Size)
        std::memset(m_Bytes + m_Size, 0, position - m_Size); // no stale heap bytes in the gap
    std::memcpy(m_Bytes + position, source, count);
    m_Size = std::max(m_Size, position + count);
    return count;
}

// Grows to exactly the size asked for, and a borrowed block is then replaced by an owned copy.
// Shrinking keeps the capacity and the old bytes, which is why growth clears: going from 10 to 4
// and back to 10 reads as six zeros at the end.
void SingleBlockMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size > m_Capacity)
        GrowLocked(size);
    if (size > m_Size)
        std::memset(m_Bytes + m_Size, 0, size - m_Size);
    m_Size = size;
}

uint64_t SingleBlockMemoryFileData::GetSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

uint64_t SingleBlockMemoryFileData::GetCapacity()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Capacity;
}

MemoryFileData* SingleBlockMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    // Null data with a size makes the constructor reserve the room but leave the size 0, so the
    // size is set after the copy. The clone owns its block even if this one is borrowed.
    SingleBlockMemoryFileData* copy = ORVEX_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, nullptr, m_Size, true);
    if (m_Size != 0)
    {
        std::memcpy(copy->m_Bytes, m_Bytes, m_Size);
        copy->m_Size = m_Size;
    }
    return copy;
}

// ---- Table of blocks ----------------------------------------------------------------------

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelIdentifier label, uint64_t blockSize)
    : MemoryFileData(label)
    , m_BlockSize(blockSize != 0 ? blockSize : 8192)
    , m_Blocks(label)
    , m_Size(0)
{
    // Reserves room for 64 pointers, not for 64 blocks; those are allocated by Write when first
    // touched.
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
        if (block != nullptr)
            ORVEX_FREE(m_Label, block);
}

// Gives one contiguous view and keeps the mutex held. Data that fits in one block is shown in
// place; longer data is gathered into a temporary copy, so changes made through that pointer do
// not reach the blocks.
bool MultiBlocksMemoryFileData::LockData(void** data)
{
    m_Mutex.Lock();
    if (m_Size == 0)
    {
        *data = nullptr;
        return true;
    }
    if (m_Size > m_BlockSize)
    {
        void* whole = ORVEX_MALLOC_ALIGNED(m_Label, m_Size, 16);
        // Read locks the mutex that this thread already holds, so the mutex has to be recursive.
        Read(0, m_Size, whole);
        *data = whole;
        return true;
    }
    // The first block itself, null when it was sized but never written: locking
    // allocates nothing, so UnlockData has nothing to free.
    *data = m_Blocks.empty() ? nullptr : m_Blocks[0];
    return true;
}

void MultiBlocksMemoryFileData::UnlockData(void* data)
{
    // A pointer other than the first block must be the temporary copy and is freed. The test works
    // because the lock has kept m_Blocks unchanged since LockData.
    if (data != nullptr && (m_Blocks.empty() || data != m_Blocks[0]))
        ORVEX_FREE(m_Label, data);
    m_Mutex.Unlock();
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    const uint64_t count = std::min(size, m_Size - position);
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t copied = 0;
    // Copies one block's share at a time. With blocks of 8192, reading 100 bytes at 8150 takes 42
    // from block 0 and 58 from block 1. A block that was never allocated reads as zeros.
    while (copied < count)
    {
        const uint64_t at = position + copied;
        const size_t index = static_cast<size_t>(at / m_BlockSize);
        if (index >= m_Blocks.size())
            break;
        const uint64_t offset = at % m_BlockSize;
        const uint64_t chunk = std::min(count - copied, m_BlockSize - offset);
        if (m_Blocks[index] != nullptr)
            std::memcpy(out + copied, m_Blocks[index] + offset, chunk);
        else
            std::memset(out + copied, 0, chunk);
        copied += chunk;
    }
    return copied;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size == 0)
        return 0;
    // With blocks of 8192, 10 bytes at position 20000 need 20010 / 8192 + 1 = 3 slots, and only
    // block 2 is allocated. An end exactly on a block boundary adds one more slot, which stays
    // null.
    const size_t needed = static_cast<size_t>((position + size) / m_BlockSize + 1);
    if (m_Blocks.size() < needed)
        m_Blocks.resize(needed, nullptr);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t written = 0;
    while (written < size)
    {
        const uint64_t at = position + written;
        const size_t index = static_cast<size_t>(at / m_BlockSize);
        const uint64_t offset = at % m_BlockSize;
        const uint64_t chunk = std::min(size - written, m_BlockSize - offset);
        if (m_Blocks[index] == nullptr)
            m_Blocks[index] = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(m_Label, m_BlockSize, 16));
        std::memcpy(m_Blocks[index] + offset, in + written, chunk);
        written += chunk;
    }
    m_Size = std::max(m_Size, position + written);
    return written;
}

void MultiBlocksMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    // Rounded up: with blocks of 8192, size 16384 keeps 2 and 16385 keeps 3. Blocks past that are
    // freed, and growth adds null slots without allocating.
    const size_t keep = static_cast<size_t>(size / m_BlockSize + (size % m_BlockSize != 0 ? 1 : 0));
    for (size_t i = keep; i < m_Blocks.size(); ++i)
        if (m_Blocks[i] != nullptr)
            ORVEX_FREE(m_Label, m_Blocks[i]);
    m_Blocks.resize(keep, nullptr);
    // Bytes past the old end inside a kept block would otherwise reappear on growth.
    if (size > m_Size && m_Size % m_BlockSize != 0)
    {
        const size_t index = static_cast<size_t>(m_Size / m_BlockSize);
        if (index < m_Blocks.size() && m_Blocks[index] != nullptr)
        {
            const uint64_t offset = m_Size % m_BlockSize;
            // Clears to the end of the block or to the new size, whichever comes first. From size
            // 100, growing to 150 clears 50 bytes and growing to 10000 clears the remaining 8092
            // of an 8192-byte block.
            std::memset(m_Blocks[index] + offset, 0, std::min(m_BlockSize - offset, size - m_Size));
        }
    }
    m_Size = size;
}

uint64_t MultiBlocksMemoryFileData::GetSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

size_t MultiBlocksMemoryFileData::GetBlockCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Blocks.size();
}

bool MultiBlocksMemoryFileData::IsBlockAllocated(size_t index)
{
    Mutex::AutoLock lock(m_Mutex);
    return index < m_Blocks.size() && m_Blocks[index] != nullptr;
}

MemoryFileData* MultiBlocksMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    MultiBlocksMemoryFileData* copy = ORVEX_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, m_BlockSize);
    copy->m_Size = m_Size;
    // Same block size and slot count, so each position maps to the same slot. Null slots stay null
    // in the copy and cost no memory.
    copy->m_Blocks.resize(m_Blocks.size(), nullptr);
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i] == nullptr)
            continue;
        copy->m_Blocks[i] = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemFile, m_BlockSize, 16));
        std::memcpy(copy->m_Blocks[i], m_Blocks[i], m_BlockSize);
    }
    return copy;
}

// ---- Ring of blocks -----------------------------------------------------------------------

RingBufferMemoryFileData::RingBufferMemoryFileData(MemLabelIdentifier label)
    : MemoryFileData(label)
    , m_BlocksAllocated(0)
    , m_BlockLimit(4)
    , m_Fill(0)
    , m_WriteBlock(nullptr)
    , m_StartOffset(0)
    , m_QueuedBytes(0)
    , m_ShownWriteBlock(nullptr)
    , m_ShownFill(0)
    , m_Queue(label)
    , m_FreeList(label)
    , m_Unbounded(true)
    , m_WriteFinished(false)
    , m_WriterShutDown(false)
    , m_WriterNoWait(false)
    , m_ReaderShutDown(false)
    , m_ReaderNoWait(false)
{
    m_Queue.reserve(4);
    m_FreeList.reserve(4);
}

RingBufferMemoryFileData::~RingBufferMemoryFileData()
{
    m_WriterNoWait = true;
    m_WriterShutDown = true;
    m_WriterSemaphore.Signal();
    m_ReaderNoWait = true;
    m_ReaderShutDown = true;
    m_ReaderSemaphore.Signal();
    // Each block is in exactly one of three places: the write block, the queue or the free list.
    // m_ShownWriteBlock only points at the write block and must not be freed as well.
    if (m_WriteBlock != nullptr)
        ORVEX_FREE(m_Label, m_WriteBlock);
    for (uint8_t* block : m_Queue)
        ORVEX_FREE(m_Label, block);
    for (uint8_t* block : m_FreeList)
        ORVEX_FREE(m_Label, block);
}

// The blocks are not contiguous, so there is no view to give. Nothing is locked, and UnlockData
// has nothing to undo.
bool RingBufferMemoryFileData::LockData(void** data)
{
    *data = nullptr;
    return false;
}

void RingBufferMemoryFileData::UnlockData(void*) {}
void RingBufferMemoryFileData::SetSize(uint64_t) {}

MemoryFileData* RingBufferMemoryFileData::Clone()
{
    return nullptr;
}

uint64_t RingBufferMemoryFileData::GetSize()
{
    Mutex::AutoLock lock(m_QueueMutex);
    // Counts everything written so far, released blocks included, so releasing does not shrink the
    // size. It uses the published fill, since m_Fill belongs to the writer and changes without
    // this mutex.
    return m_StartOffset + m_QueuedBytes + m_ShownFill;
}

// Takes a free block first, then a new one while the limit allows, else waits for ReleaseBefore.
// Returns null only if it would have to wait and waiting is switched off. Blocks are recycled, so
// the allocated count never goes down.
uint8_t* RingBufferMemoryFileData::AcquireBlock()
{
    m_FreeMutex.Lock();
    if (m_FreeList.empty() && (m_Unbounded || m_BlocksAllocated < m_BlockLimit))
    {
        ++m_BlocksAllocated;
        m_FreeMutex.Unlock();
        return static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(m_Label, kBlockSize, 16));
    }
    while (m_FreeList.empty())
    {
        if (m_WriterNoWait)
        {
            m_FreeMutex.Unlock();
            return nullptr;
        }
        // The mutex must be released before waiting, because ReleaseBefore needs it to hand blocks
        // back. The list is tested again after waking, as a signal may be left over from earlier.
        m_FreeMutex.Unlock();
        m_WriterSemaphore.WaitForSignal();
        m_FreeMutex.Lock();
    }
    uint8_t* block = m_FreeList.back();
    m_FreeList.pop_back();
    m_FreeMutex.Unlock();
    return block;
}

// Always appends; the position is ignored. In blocking mode with a block limit it can wait for the
// reader, and it returns a short count when no block can be had.
uint64_t RingBufferMemoryFileData::Write(uint64_t, uint64_t size, const void* source)
{
    if (m_WriteFinished || size == 0)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t written = 0;
    while (written < size)
    {
        const uint64_t chunk = std::min<uint64_t>(kBlockSize - m_Fill, size - written);
        if (chunk == 0)
            break;
        if (m_WriteBlock == nullptr)
        {
            m_WriteBlock = AcquireBlock();
            m_Fill = 0;
            if (m_WriteBlock == nullptr)
                return written;
        }
        std::memcpy(m_WriteBlock + m_Fill, in + written, chunk);
        m_Fill += static_cast<uint32_t>(chunk);
        written += chunk;
        if (m_Fill == kBlockSize)
        {
            {
                // Queueing the full block and withdrawing the published one happen under one lock,
                // so neither the reader nor GetSize sees these bytes twice or not at all.
                Mutex::AutoLock lock(m_QueueMutex);
                m_Queue.push_back(m_WriteBlock);
                m_QueuedBytes += kBlockSize;
                m_ShownWriteBlock = nullptr;
                m_ShownFill = 0;
            }
            m_WriteBlock = nullptr;
            m_Fill = 0;
        }
        else
        {
            // Published only after the bytes were copied in, so the reader never looks past
            // finished data.
            Mutex::AutoLock lock(m_QueueMutex);
            m_ShownWriteBlock = m_WriteBlock;
            m_ShownFill = m_Fill;
        }
        // A reader waiting for these bytes looks again.
        if (!m_ReaderNoWait)
            m_ReaderSemaphore.Signal();
    }
    return written;
}

// Waits until all requested bytes have arrived. It returns fewer only once writing has finished or
// waiting is off, and 0 for a position whose block was already released.
uint64_t RingBufferMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t copied = 0;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (position < m_StartOffset || size == 0)
            return 0;
    }
    while (copied < size)
    {
        uint8_t* block = nullptr;
        uint64_t available = 0;
        uint64_t offset = 0;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            // Worked out afresh in each round, since a release moves m_StartOffset and shifts the
            // queue's indices.
            offset = position + copied - m_StartOffset;
            const size_t index = static_cast<size_t>(offset / kBlockSize);
            if (index < m_Queue.size())
            {
                block = m_Queue[index];
                available = std::min(size - copied, m_QueuedBytes - offset);
            }
            else if (index == m_Queue.size() && m_ShownWriteBlock != nullptr && m_QueuedBytes + m_ShownFill > offset)
            {
                // The queued blocks are whole until writing ends, so the write block starts here.
                block = m_ShownWriteBlock;
                available = std::min(size - copied, m_QueuedBytes + m_ShownFill - offset);
            }
        }
        if (block == nullptr || available == 0)
        {
            if (m_ReaderNoWait || m_WriteFinished)
            {
                // Writing may have finished between the look and this test: look once more.
                Mutex::AutoLock lock(m_QueueMutex);
                const uint64_t at = position + copied - m_StartOffset;
                if (m_QueuedBytes + m_ShownFill <= at)
                    return copied;
                continue;
            }
            m_ReaderSemaphore.WaitForSignal();
            continue;
        }
        const uint64_t within = offset % kBlockSize;
        const uint64_t chunk = std::min(available, kBlockSize - within);
        // Runs without the mutex so that the writer can go on. A block in use here must therefore
        // not be released: ReleaseBefore may only be given positions that the reader is done with.
        std::memcpy(out + copied, block + within, chunk);
        copied += chunk;
    }
    return copied;
}

void RingBufferMemoryFileData::SetUnbounded(bool unbounded)
{
    Mutex::AutoLock lock(m_FreeMutex);
    // The ring starts unbounded, so the block limit has no effect until this is called with false.
    m_Unbounded = unbounded;
}

void RingBufferMemoryFileData::SetMaxBlocks(uint32_t blocks)
{
    Mutex::AutoLock lock(m_FreeMutex);
    // The limit can only be raised; a smaller value is ignored.
    if (blocks > m_BlockLimit)
        m_BlockLimit = blocks;
}

// Frees whole blocks only. From start 0 and a position two and a half blocks in, two blocks go
// back, the start moves to two blocks, and the third stays because its second half is still to be
// read.
void RingBufferMemoryFileData::ReleaseBefore(uint64_t position)
{
    // Collected here first, so that the queue mutex is released before the free list's is taken;
    // the two are never held together.
    dynamic_array<uint8_t*> released(m_Label);
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (position < m_StartOffset + kBlockSize)
            return;
        size_t taken = 0;
        while (taken < m_Queue.size() && m_StartOffset + kBlockSize <= position)
        {
            released.push_back(m_Queue[taken]);
            m_StartOffset += kBlockSize;
            m_QueuedBytes -= kBlockSize;
            ++taken;
        }
        m_Queue.erase(m_Queue.begin(), m_Queue.begin() + taken);
    }
    if (released.empty())
        return;
    {
        Mutex::AutoLock lock(m_FreeMutex);
        for (uint8_t* block : released)
            m_FreeList.push_back(block);
    }
    if (!m_WriterNoWait)
        m_WriterSemaphore.Signal();
}

void RingBufferMemoryFileData::EndWrite()
{
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_WriteBlock != nullptr && m_Fill != 0)
        {
            // The last block may be partly filled, so m_QueuedBytes grows by the fill and not by
            // the block size.
            m_Queue.push_back(m_WriteBlock);
            m_QueuedBytes += m_Fill;
            m_WriteBlock = nullptr;
        }
        m_ShownWriteBlock = nullptr;
        m_ShownFill = 0;
        m_Fill = 0;
        // Set under the same lock that queues the last bytes, so a reader that sees the flag and
        // then takes the mutex finds them all. Later writes return 0.
        m_WriteFinished = true;
    }
    if (!m_ReaderNoWait)
        m_ReaderSemaphore.Signal();
}

void RingBufferMemoryFileData::SetBlocking(bool blocking)
{
    if (!blocking)
    {
        // The flag is set before the signal, so that a writer woken by it sees that it must no
        // longer wait.
        m_WriterNoWait = true;
        m_WriterSemaphore.Signal();
        m_ReaderNoWait = true;
        m_ReaderSemaphore.Signal();
        return;
    }
    if (!m_WriterShutDown)
    {
        // A new semaphore drops signals left over from the non-blocking time, and only then is
        // waiting allowed again. After a shutdown the side stays non-blocking.
        m_WriterSemaphore.Destroy();
        m_WriterSemaphore.Create();
        m_WriterNoWait = false;
    }
    if (!m_ReaderShutDown)
    {
        m_ReaderSemaphore.Destroy();
        m_ReaderSemaphore.Create();
        m_ReaderNoWait = false;
    }
}
