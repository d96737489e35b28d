/*
 * Gives each block pages of its own from mmap and writes a 16-byte header directly in front of the
 * block. Allocate reserves an address range by advancing a shared atomic counter, maps it,
 * protects the last page according to the guard mode and pushes the block up against that page.
 * Deallocate and GetPtrSize work from the header alone, with no table of blocks.
 */
#include "Runtime/Memory/DebugAllocator.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace debugalloc_detail
{
constexpr uint32_t kMarker = 0x0D09F00D;

struct Header
{
    uint64_t size;
    uint16_t offset;     // block start minus mapping start
    uint16_t difference; // mapping size minus requested size
    uint32_t marker;
};
static_assert(sizeof(Header) == 16, "16 bytes in front of every block");

inline Header* HeaderOf(const void* block) { return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(block))) - 1; }
}

DebugAllocator::DebugAllocator(const char* name) : BaseAllocator(name)
{
    m_PageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    m_ReservationGranule = m_PageSize;
    // Mapped and released at once, only to learn an address the system hands out; reservations
    // start one page above it, or at 0 if the probe fails.
    void* probe = mmap(nullptr, m_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    uint64_t next = 0;
    if (probe != MAP_FAILED)
    {
        next = reinterpret_cast<uint64_t>(probe) + m_PageSize;
        munmap(probe, m_PageSize);
    }
    m_NextAddress.store(next);
}

void* DebugAllocator::Allocate(size_t size, size_t alignment)
{
    using namespace debugalloc_detail;
    const size_t page = m_PageSize;
    // With 4096-byte pages, size 100 and alignment 16 give 8323, cut to 8192. At least size +
    // alignment + 16 bytes stay below the guard page, so the header still fits after the block is
    // aligned down.
    const size_t total = (size + alignment + 2 * page + 15) & ~(page - 1);
    // The first test catches a sum that wrapped. The block's offset is smaller than the
    // difference, so one limit covers both 16-bit fields.
    if (total < size || total - size > 0xFFFF)
        return nullptr;
    char* mapping = nullptr;
    for (int attempt = 0; attempt <= 32 && mapping == nullptr; ++attempt)
    {
        // The first attempt advances by exactly total; later ones skip 1, 3, 7 and more extra
        // pages, to leap over taken ranges.
        const uint64_t step = total - page + (static_cast<uint64_t>(m_ReservationGranule) << attempt);
        const uint64_t at = m_NextAddress.fetch_add(step);
        void* p = MapRange(reinterpret_cast<void*>(at), total);
        if (p == nullptr)
            continue;
        // The hint does not bind the system, so a mapping more than a page below the reservation
        // is given back.
        if (reinterpret_cast<uint64_t>(p) + page >= at)
            mapping = static_cast<char*>(p);
        else
            munmap(p, total);
    }
    // Every attempt failed: the address space above the reservation point is taken. The memory
    // manager reports the failure; a block placed lower could lie where a freed block was, and
    // a use after free there would no longer fault.
    if (mapping == nullptr)
        return nullptr;
    char* guard = mapping + total - page;
    if (m_GuardMode == kDebugGuardNoAccess)
    {
        mprotect(guard, page, PROT_NONE);
        madvise(guard, page, MADV_DONTNEED);
    }
    else if (m_GuardMode == kDebugGuardReadOnly)
        mprotect(guard, page, PROT_READ);
    // In the example above, 3996 is cut to 3984, which leaves 12 bytes between the block's end and
    // the guard page. The mask needs a power-of-two alignment.
    char* block = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(guard - size) & ~static_cast<uintptr_t>(alignment - 1));
    Header* header = HeaderOf(block);
    header->size = size;
    header->offset = static_cast<uint16_t>(block - mapping);
    header->difference = static_cast<uint16_t>(total - size);
    header->marker = kMarker;
    Mutex::AutoLock lock(m_Mutex);
    RegisterAllocation(size, total, total - size);
    return block;
}

void* DebugAllocator::MapRange(void* hint, size_t bytes)
{
    void* p = mmap(hint, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p != MAP_FAILED ? p : nullptr;
}

void DebugAllocator::Deallocate(void* block)
{
    using namespace debugalloc_detail;
    if (block == nullptr)
        return;
    // Copied out because munmap takes the header away with the block.
    const Header header = *HeaderOf(block);
    const size_t total = header.size + header.difference;
    {
        Mutex::AutoLock lock(m_Mutex);
        RegisterDeallocation(header.size, total, header.difference);
    }
    munmap(static_cast<char*>(block) - header.offset, total);
}

void* DebugAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    // Old and new block exist side by side until the copy is done, and a failed request leaves the
    // old one untouched.
    void* moved = Allocate(size, alignment);
    if (block == nullptr || moved == nullptr)
        return moved;
    const size_t oldSize = GetPtrSize(block);
    std::memcpy(moved, block, oldSize < size ? oldSize : size);
    Deallocate(block);
    return moved;
}

bool DebugAllocator::Contains(const void* block) const
{
    // Reads the 16 bytes in front of the pointer, so these must be readable.
    return block != nullptr && debugalloc_detail::HeaderOf(block)->marker == debugalloc_detail::kMarker;
}

size_t DebugAllocator::GetPtrSize(const void* block) const
{
    return static_cast<size_t>(debugalloc_detail::HeaderOf(block)->size);
}
