/*
 * Hands out short-lived memory from a few fixed-size blocks by moving an offset forward, and
 * regains space a whole block at a time once nothing in it is live. One atomic state word per
 * block carries both the live count and the used bytes, so the usual Allocate and Deallocate take
 * no lock; the mutex guards the change of current block. What the blocks cannot serve goes to
 * kMemTempOverflow, and the header before each returned pointer tells Deallocate which way it
 * came.
 */
#include "Runtime/Memory/ThreadsafeLinearAllocator.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace linearalloc_detail
{
constexpr uint64_t kLiveMarker = 0xD06F00D;
constexpr uint64_t kFreedMarker = 0xDCDCDCD;
constexpr uint64_t kOverflowBit = uint64_t(1) << 8;

// For block index 2, distance 16 and frame slot 1, a live info word is 0x1D06F00D00002002. The
// index has 8 bits, since 256 would read as the overflow bit.
struct Header
{
    uint64_t size;
    // bits 0-7 block index, bit 8 overflow, bits 9-31 distance from the raw space,
    // bits 32-59 marker, bits 60-63 frame slot
    uint64_t info;
};
static_assert(sizeof(Header) == 16, "16 bytes before every block");

inline Header* HeaderOf(const void* block) { return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(block))) - 1; }
inline uint64_t Marker(uint64_t info) { return (info >> 32) & 0xFFFFFFF; }
inline uint64_t Distance(uint64_t info) { return (info >> 9) & 0x7FFFFF; }
inline int FrameSlot(uint64_t info) { return static_cast<int>(info >> 60); }
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlockCount, const char* name)
    : BaseAllocator(name), m_BlockSize(blockSize), m_MaxBlockCount(maxBlockCount)
{
    m_Blocks = static_cast<LinearBlock*>(std::malloc(sizeof(LinearBlock) * static_cast<size_t>(maxBlockCount)));
    for (int i = 0; i < maxBlockCount; ++i)
        new (&m_Blocks[i]) LinearBlock{ nullptr, { 0 } };
    Mutex::AutoLock lock(m_Mutex);
    AcquireBlock();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    const int created = m_BlocksCreated.load();
    for (int i = 0; i < created; ++i)
        std::free(m_Blocks[i].memory);
    std::free(m_Blocks);
}

// Resets count and used bytes in one exchange. If another thread reserves space after the load,
// the exchange fails, the state is reloaded and the live count ends the loop with false.
bool ThreadsafeLinearAllocator::TryRecycle(int index)
{
    uint64_t state = m_Blocks[index].state.load();
    while (Live(state) == 0)
        if (m_Blocks[index].state.compare_exchange_weak(state, 0))
            return true;
    return false;
}

// The caller holds m_Mutex. An empty block is reused before a new one is created; the current
// block is skipped. False means that every slot is taken or malloc failed, and m_CurrentBlock is
// left as it was.
bool ThreadsafeLinearAllocator::AcquireBlock()
{
    const int created = m_BlocksCreated.load();
    int current = m_CurrentBlock.load();
    for (int i = 0; i < created; ++i)
    {
        if (i == current || !TryRecycle(i))
            continue;
        while (!m_CurrentBlock.compare_exchange_weak(current, i))
        {
        }
        return true;
    }
    if (created >= m_MaxBlockCount)
        return false;
    char* memory = static_cast<char*>(std::malloc(static_cast<size_t>(m_BlockSize)));
    if (memory == nullptr)
        return false;
    m_Blocks[created].memory = memory;
    m_Blocks[created].state.store(0);
    // Published after memory and state are set, because Contains and the size reports walk the
    // blocks up to this count without the lock.
    m_BlocksCreated.store(created + 1);
    while (!m_CurrentBlock.compare_exchange_weak(current, created))
    {
    }
    return true;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment)
{
    using namespace linearalloc_detail;
    // Enough for the 16-byte header and the worst alignment padding. A sum that wraps around comes
    // out below size, which the checks below catch.
    const size_t need = size + alignment + 15;
    char* raw = nullptr;
    uint64_t where = kOverflowBit;
    if (need >= size && need < static_cast<size_t>(m_BlockSize))
    {
        for (;;)
        {
            const int index = m_CurrentBlock.load();
            if (index < 0)
                break;
            LinearBlock& block = m_Blocks[index];
            // One addition reserves the bytes and counts the allocation, so the block cannot be
            // recycled in between. With a block size of 1000 and 900 used, a need of 131 gives
            // 1031 and fails; as the used bytes stay there, later requests fail too until the
            // block is recycled.
            const uint64_t state = block.state.fetch_add(kCountOne + need) + kCountOne + need;
            if (Used(state) <= static_cast<uint32_t>(m_BlockSize))
            {
                raw = block.memory + Used(state) - need;
                where = static_cast<uint64_t>(index);
                break;
            }
            // Full: take the count back (the used bytes stay beyond the end) and move on.
            block.state.fetch_sub(kCountOne);
            Mutex::AutoLock lock(m_Mutex);
            // Another thread may have switched blocks while this one waited for the lock; then the
            // loop simply retries. If no block can be had, -1 sends requests straight to the
            // overflow label until Deallocate empties a block.
            if (m_CurrentBlock.load() == index && !AcquireBlock())
            {
                int expected = index;
                if (m_CurrentBlock.compare_exchange_strong(expected, -1))
                    break;
            }
        }
    }
    if (raw == nullptr)
    {
        if (need < size)
            return nullptr;
        // Counted before the call and uncounted after the free, so Contains asks the overflow
        // allocator for as long as such a block exists.
        m_OverflowAllocations.fetch_add(1);
        // The manager reports a failure of this allocator under the caller's own options.
        raw = static_cast<char*>(AllocateMemory(need, 16, kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (raw == nullptr)
        {
            m_OverflowAllocations.fetch_sub(1);
            return nullptr;
        }
        where = kOverflowBit;
    }
    // The result lies at least 16 bytes past raw and still leaves size bytes. With alignment 16,
    // raw offset 131 in a 16-aligned block gives 162, rounded down to 160, so the header fills 144
    // to 159. Alignment must be a power of two.
    char* user = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + alignment + 15) & ~static_cast<uintptr_t>(alignment - 1));
    const int slot = m_FrameSlot.load();
    Header* header = HeaderOf(user);
    header->size = size;
    header->info = where | (static_cast<uint64_t>(user - raw) << 9) | (kLiveMarker << 32) | (static_cast<uint64_t>(slot) << 60);
    m_FrameAllocations[slot].fetch_add(1);
    return user;
}

void ThreadsafeLinearAllocator::Deallocate(void* block)
{
    using namespace linearalloc_detail;
    if (block == nullptr)
        return;
    Header* header = HeaderOf(block);
    const uint64_t info = header->info;
    if (Marker(info) != kLiveMarker)
    {
        LogMessage("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", 0, "", __LINE__, kLogModeError);
        return;
    }
    // The header is changed before the count drops, since the block may be recycled and
    // overwritten right after that. The new marker makes a repeated free end at the check above
    // while the header is intact.
    header->info = (info & ~(uint64_t(0xFFFFFFF) << 32)) | (kFreedMarker << 32);
    m_FrameAllocations[FrameSlot(info)].fetch_sub(1);
    if ((info & kOverflowBit) != 0)
    {
        FreeMemory(static_cast<char*>(block) - Distance(info), kMemTempOverflow);
        m_OverflowAllocations.fetch_sub(1);
        return;
    }
    const int index = static_cast<int>(info & 0xFF);
    const uint64_t state = m_Blocks[index].state.fetch_sub(kCountOne) - kCountOne;
    // An emptied block normally waits for AcquireBlock to recycle it. With no current block, it is
    // put back into service here, after a second look under the lock.
    if (Live(state) == 0 && m_CurrentBlock.load() < 0)
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_CurrentBlock.load() < 0 && TryRecycle(index))
            m_CurrentBlock.store(index);
    }
}

// A block that is large enough and suitably aligned stays put and keeps its recorded size, so
// growing back up to that size does not move it either. On failure the old block remains valid.
void* ThreadsafeLinearAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    const size_t oldSize = GetPtrSize(block);
    if (oldSize >= size && (reinterpret_cast<uintptr_t>(block) & (alignment - 1)) == 0)
        return block;
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, block, oldSize < size ? oldSize : size);
    Deallocate(block);
    return moved;
}

bool ThreadsafeLinearAllocator::Contains(const void* block) const
{
    const char* p = static_cast<const char*>(block);
    const int created = m_BlocksCreated.load();
    for (int i = 0; i < created; ++i)
        if (p >= m_Blocks[i].memory && p < m_Blocks[i].memory + m_BlockSize)
            return true;
    if (m_OverflowAllocations.load() > 0)
    {
        BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
        return overflow != nullptr && overflow->Contains(block);
    }
    return false;
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* block) const
{
    return static_cast<size_t>(linearalloc_detail::HeaderOf(block)->size);
}

// Counts headers, padding and already freed space in blocks that still have something live, but no
// overflow allocations. Used bytes can run past the end, hence the cap at the block size.
size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    const int created = m_BlocksCreated.load();
    for (int i = 0; i < created; ++i)
    {
        const uint64_t state = m_Blocks[i].state.load();
        if (Live(state) != 0)
            total += Used(state) < static_cast<uint32_t>(m_BlockSize) ? Used(state) : static_cast<uint32_t>(m_BlockSize);
    }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return static_cast<size_t>(m_BlocksCreated.load()) * static_cast<size_t>(m_BlockSize);
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    // Four slots are used in turn, so the fourth call after an allocation returns to its slot;
    // anything still counted there is reported, and the count restarts at zero before the slot is
    // reused.
    const int next = (m_FrameSlot.load() + 1) % 4;
    if (m_FrameAllocations[next].exchange(0) > 0)
        LogMessage("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak", 0, "", __LINE__, kLogModeScriptingWarning);
    m_FrameSlot.store(next);
    if (cleanup)
    {
        const int created = m_BlocksCreated.load();
        for (int i = 0; i < created; ++i)
            if (Live(m_Blocks[i].state.load()) != 0)
            {
                LogMessage("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance", 0, "", __LINE__, kLogModeScriptingWarning);
                break;
            }
    }
}
