// The member definitions of DynamicHeapAllocator, for the translation units that instantiate it
// over a system-heap layer: the engine's over LowLevelAllocator (DynamicHeapAllocator.cpp), the
// tests' over a layer that refuses or holds chosen requests.
#pragma once

#include "Runtime/Memory/DynamicHeapAllocator.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/Tlsf.h"
#include "Runtime/Threads/CurrentThread.h"

#include <cassert>
#include <cstring>
#include <ctime>

namespace dynamicheap_detail
{
// Locks only when the allocator was made with locking.
class OptionalLock
{
public:
    // The choice is kept as a null or non-null pointer, so the destructor unlocks exactly when the
    // constructor locked.
    OptionalLock(Mutex& mutex, bool lock) : m_Mutex(lock ? &mutex : nullptr)
    {
        if (m_Mutex != nullptr)
            m_Mutex->Lock();
    }
    ~OptionalLock()
    {
        if (m_Mutex != nullptr)
            m_Mutex->Unlock();
    }
    // A copy would unlock the same mutex a second time.
    OptionalLock(const OptionalLock&) = delete;
    OptionalLock& operator=(const OptionalLock&) = delete;

private:
    Mutex* m_Mutex;
};

inline void SleepSeconds(double seconds)
{
    timespec ts;
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
    // An interrupted nanosleep writes the time left back into ts, so the next round sleeps only
    // the remainder.
    while (nanosleep(&ts, &ts) != 0)
    {
    }
}
}

// Takes no memory from the system; the first pool is made when a request needs one.
template<class LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(size_t poolSize, size_t smallThreshold, bool useLocking, const char* name)
    : BaseAllocator(name), m_SmallThreshold(smallThreshold), m_UseLocking(useLocking), m_PoolSize(poolSize)
{
}

// Returns each pool's memory whole, so blocks still living in a pool become invalid here.
template<class LLAlloc>
DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    for (PoolList* list : { &m_SmallPools, &m_LargePools })
    {
        PoolElement* pool = list->front;
        while (pool != nullptr)
        {
            // Read before the element that holds the link is freed.
            PoolElement* next = pool->next;
            LLAlloc::Free(pool->memory);
            LLAlloc::Free(pool);
            pool = next;
        }
        list->front = list->back = nullptr;
    }
}

// A pool does not record which list holds it, so the small list is searched and anything not found
// there counts as large. The pool must still be linked in one of the two.
template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolList& DynamicHeapAllocator<LLAlloc>::ListOf(const PoolElement* pool)
{
    for (PoolElement* p = m_SmallPools.front; p != nullptr; p = p->next)
        if (p == pool)
            return m_SmallPools;
    return m_LargePools;
}

// Only takes the pool out of the chain; freeing it is left to the caller. The list must be the one
// that holds the pool, because front or back is rewritten when the pool sits at an end.
template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Unlink(PoolList& list, PoolElement* pool)
{
    if (pool->prev != nullptr)
        pool->prev->next = pool->next;
    else
        list.front = pool->next;
    if (pool->next != nullptr)
        pool->next->prev = pool->prev;
    else
        list.back = pool->prev;
    pool->prev = pool->next = nullptr;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::PushFront(PoolList& list, PoolElement* pool)
{
    pool->prev = nullptr;
    pool->next = list.front;
    if (list.front != nullptr)
        list.front->prev = pool;
    else
        list.back = pool;
    list.front = pool;
}

// Tries the front pool, then the whole list, then a new pool. The limits compare the caller's
// size, while the pools are asked for the rounded blockSize. Null sends Allocate on to the direct
// path. The caller does the block statistics; only the reserved bytes of a new pool are counted
// here.
template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateFromPools(PoolList& list, size_t size, size_t blockSize, size_t alignment)
{
    if (m_PoolSize > size && list.front != nullptr)
    {
        if (void* p = tlsf::Memalign(list.front->control, alignment, blockSize))
        {
            ++list.front->liveBlocks;
            return p;
        }
    }
    // With a pool size of 1048576, requests from 262144 bytes up stop here: they may use room in
    // the front pool but never search further or cause a new pool.
    if (m_PoolSize / 4 <= size)
        return nullptr;
    for (PoolElement* pool = list.back; pool != nullptr; pool = pool->prev)
    {
        if (void* p = tlsf::Memalign(pool->control, alignment, blockSize))
        {
            ++pool->liveBlocks;
            Mutex::AutoLock lock(m_Mutex);
            // The pool that had room moves to the front, where the next request looks first.
            // Returning right away matters, as the relinking changes the prev pointer the loop
            // follows.
            Unlink(list, pool);
            PushFront(list, pool);
            return p;
        }
    }
    if (m_PoolSize <= 2 * size)
        return nullptr;
    size_t poolBytes = m_PoolSize;
    char* memory = static_cast<char*>(LLAlloc::Malloc(poolBytes));
    // Halving goes on while the size tried is above twice the request, so the last try may take
    // a pool below that: it still holds the request.
    while (memory == nullptr && poolBytes > 2 * size)
    {
        // For a request of 200000 and a pool size of 1048576 the sizes tried are 1048576, 524288
        // and 262144; the last is not above 400000, so a refusal there ends the search.
        poolBytes /= 2;
        memory = static_cast<char*>(LLAlloc::Malloc(poolBytes));
    }
    if (memory == nullptr)
        return nullptr;
    // PoolElement keeps the size in 32 bits, so a larger pool is not set up. Create also answers
    // null for memory below its minimum size.
    tlsf::Control* control = poolBytes <= 0xFFFFFFFFu ? tlsf::Create(memory, poolBytes) : nullptr;
    PoolElement* pool = control != nullptr ? static_cast<PoolElement*>(LLAlloc::Malloc(sizeof(PoolElement))) : nullptr;
    // Covers both a missing control and a refused element; the pool is not linked or counted yet,
    // so giving back its memory undoes everything.
    if (pool == nullptr)
    {
        LLAlloc::Free(memory);
        return nullptr;
    }
    *pool = PoolElement{ nullptr, nullptr, control, memory, static_cast<uint32_t>(poolBytes), 0 };
    m_TotalReservedBytes += poolBytes;
    {
        Mutex::AutoLock lock(m_Mutex);
        PushFront(list, pool);
    }
    void* p = tlsf::Memalign(control, alignment, blockSize);
    if (p != nullptr)
        ++pool->liveBlocks;
    return p;
}

// Serves one request with its own system allocation and a separately allocated record, which is
// how the block is found again when it is freed. The user pointer may lie behind raw, so the
// record keeps both.
template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateDirect(size_t size, size_t alignment)
{
    const size_t total = allocation_header::RequestSize(size, alignment);
    void* raw = nullptr;
    for (int probe = 1; probe <= 4; ++probe)
    {
        raw = LLAlloc::Malloc(total);
        if (raw != nullptr)
            break;
        PrintToConsole("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n", probe, static_cast<unsigned long long>(size));
        // The waits grow from 0.05 to 0.2 seconds, half a second in all before the request fails.
        dynamicheap_detail::SleepSeconds(0.05 * probe);
    }
    if (raw == nullptr)
    {
        PrintToConsole("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n", static_cast<unsigned long long>(size));
        return nullptr;
    }
    LargeAllocation* record = static_cast<LargeAllocation*>(LLAlloc::Malloc(sizeof(LargeAllocation)));
    if (record == nullptr)
    {
        LLAlloc::Free(raw);
        return nullptr;
    }
    // The header holds the requested size, which GetPtrSize and Reallocate read back without the
    // record.
    void* user = allocation_header::Write(raw, size, alignment);
    *record = LargeAllocation{ nullptr, raw, user, total, size };
    Mutex::AutoLock lock(m_Mutex);
    record->next = m_LargeAllocations;
    m_LargeAllocations = record;
    // Must mirror the call in TryDeallocate, or the totals drift.
    RegisterAllocation(size, size, total - size);
    return user;
}

// Rounds the request up to a size step, tries the pools and falls back to a direct allocation
// whenever they answer null. The alignment must be a power of two, since it is used as a mask.
template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Allocate(size_t size, size_t alignment)
{
    dynamicheap_detail::OptionalLock lock(m_Mutex, m_UseLocking);
    size_t n;
    if (__builtin_add_overflow(size, alignment - 1, &n))
    {
        LogMessage("Size overflow in allocator.", 0, "", __LINE__, kLogModeError | kLogModeFatal);
        return nullptr;
    }
    n &= ~(alignment - 1);
    // Below 32 the shift count would be negative, so small sizes keep just the alignment rounding.
    if (n > 32)
    {
        // Splits each power-of-two range into 32 steps. For 100000 the highest bit is 65536, the
        // granule is 2048 and the result is 100352.
        const size_t granule = size_t(1) << ((63 - __builtin_clzll(n)) - 5);
        if (__builtin_add_overflow(n, granule - 1, &n))
        {
            LogMessage("Size overflow in allocator.", 0, "", __LINE__, kLogModeError | kLogModeFatal);
            return nullptr;
        }
        n &= ~(granule - 1);
    }
    // Chosen by the rounded size; a threshold of 0 sends every request to the large list.
    PoolList& list = n < m_SmallThreshold ? m_SmallPools : m_LargePools;
    if (n < (size_t(1) << 32))
    {
        if (void* p = AllocateFromPools(list, size, n, alignment))
        {
            Mutex::AutoLock listLock(m_Mutex);
            // Pool blocks are counted with the size TLSF really gave them, not the size asked for:
            // a request for 1 byte counts 24. TryDeallocate subtracts the same measure.
            const size_t blockSize = tlsf::BlockSize(p);
            m_TotalRequestedBytes += blockSize;
            ++m_NumAllocations;
            UpdatePeak();
            return p;
        }
    }
    return AllocateDirect(size, alignment);
}

// A linear search by address range. Any address inside a pool matches, not only the start of a
// live block.
template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolElement* DynamicHeapAllocator<LLAlloc>::FindPool(const void* block) const
{
    const char* p = static_cast<const char*>(block);
    for (const PoolList* list : { &m_SmallPools, &m_LargePools })
        for (PoolElement* pool = list->front; pool != nullptr; pool = pool->next)
            if (p >= pool->memory && p < pool->memory + pool->size)
                return pool;
    return nullptr;
}

// Matches only the exact user pointer, so an address inside a direct block is not found.
template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::LargeAllocation* DynamicHeapAllocator<LLAlloc>::FindLarge(const void* block) const
{
    for (LargeAllocation* a = m_LargeAllocations; a != nullptr; a = a->next)
        if (a->user == block)
            return a;
    return nullptr;
}

// Answers false, changing nothing, when the block lies in no pool and has no direct record; null
// counts as done.
template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::TryDeallocate(void* block)
{
    if (block == nullptr)
        return true;
    dynamicheap_detail::OptionalLock lock(m_Mutex, m_UseLocking);
    if (PoolElement* pool = FindPool(block))
    {
        // Read before the free, which may merge the block with its neighbours.
        const size_t blockSize = tlsf::BlockSize(block);
        tlsf::Free(pool->control, block);
        Mutex::AutoLock listLock(m_Mutex);
        m_TotalRequestedBytes -= blockSize;
        --m_NumAllocations;
        // An emptied pool goes back to the system at once. It has to leave its list first, because
        // the links live in the element freed below.
        if (--pool->liveBlocks == 0)
        {
            Unlink(ListOf(pool), pool);
            m_TotalReservedBytes -= pool->size;
            LLAlloc::Free(pool->memory);
            LLAlloc::Free(pool);
        }
        return true;
    }
    Mutex::AutoLock listLock(m_Mutex);
    // Walks the links themselves rather than the records, so removing the first record needs no
    // special case.
    LargeAllocation** link = &m_LargeAllocations;
    while (*link != nullptr && (*link)->user != block)
        link = &(*link)->next;
    if (*link == nullptr)
        return false;
    LargeAllocation* record = *link;
    *link = record->next;
    RegisterDeallocation(record->size, record->size, record->total - record->size);
    LLAlloc::Free(record->raw);
    LLAlloc::Free(record);
    return true;
}

// Drops the answer, so a block this heap does not own is ignored silently.
template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Deallocate(void* block)
{
    TryDeallocate(block);
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(block);
        return nullptr;
    }
    // Held across the nested Allocate and Deallocate, so no other thread of a locking heap sees
    // the state between them.
    dynamicheap_detail::OptionalLock lock(m_Mutex, m_UseLocking);
    size_t oldSize;
    if (PoolElement* pool = FindPool(block))
    {
        oldSize = tlsf::BlockSize(block);
        // The sum can wrap for a huge size; the test below then skips the in-place attempt and
        // leaves the overflow report to Allocate.
        const size_t rounded = (size + alignment - 1) & ~(alignment - 1);
        if (rounded >= size && tlsf::ReallocInPlace(pool->control, block, rounded) != nullptr)
        {
            Mutex::AutoLock listLock(m_Mutex);
            // Only the change in size is booked, as the number of allocations stays the same.
            m_TotalRequestedBytes += tlsf::BlockSize(block);
            m_TotalRequestedBytes -= oldSize;
            UpdatePeak();
            return block;
        }
    }
    else
        oldSize = allocation_header::Size(block);
    // Reached when a pool block cannot be resized in place, and for every direct block, even one
    // that shrinks. If this fails, the old block stays valid.
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    // For a pool block oldSize is the full block size, which can exceed the original request; the
    // smaller of the two sizes keeps the copy inside both blocks.
    std::memcpy(moved, block, size < oldSize ? size : oldSize);
    Deallocate(block);
    return moved;
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::Contains(const void* block) const
{
    // The lists change under this mutex on allocators made without locking too, so a search
    // off the main thread always takes it; the main thread, which such an allocator serves,
    // searches without it.
    dynamicheap_detail::OptionalLock lock(m_Mutex, m_UseLocking || !CurrentThreadIsMainThread());
    return FindPool(block) != nullptr || FindLarge(block) != nullptr;
}

// The answer can exceed the request for a pool block (100 bytes at alignment 64 give 128) but is
// exact for a direct one. The block must belong to this heap, because anything outside the pools
// is read as having a header.
template<class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::GetPtrSize(const void* block) const
{
    dynamicheap_detail::OptionalLock lock(m_Mutex, m_UseLocking || !CurrentThreadIsMainThread());
    if (FindPool(block) != nullptr)
        return tlsf::BlockSize(block);
    return allocation_header::Size(block);
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::CheckIntegrity()
{
    // The answer is always true: what a reader learns is the walk printed to the standard
    // output, every block of every pool with its state, size and header. A pool whose lists or
    // links the check finds broken is a corrupted heap, a programmer error.
    Mutex::AutoLock lock(m_Mutex);
    // Covers pool blocks only; direct allocations do not show up in the walk.
    for (const PoolList* list : { &m_SmallPools, &m_LargePools })
        for (PoolElement* pool = list->front; pool != nullptr; pool = pool->next)
        {
            const int problems = tlsf::Check(pool->control);
            assert(problems == 0 && "a TLSF pool's free lists or block links are broken");
            (void)problems;
            tlsf::WalkPool(pool->control, nullptr, nullptr);
        }
    return true;
}

// Counts by walking both lists, under the mutex even on a heap made without locking.
template<class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::GetPoolCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    int count = 0;
    for (const PoolList* list : { &m_SmallPools, &m_LargePools })
        for (PoolElement* pool = list->front; pool != nullptr; pool = pool->next)
            ++count;
    return count;
}

