/*
 * Allocate pops the head of a linked list threaded through the unused blocks and Deallocate pushes
 * onto it; AddBubble fetches memory only when that list is empty. The link sits in a free block's
 * first bytes, so a caller using the block overwrites it. Pools given to RegisterPool are held in
 * a registry, which DestroyRegisteredPools frees along with them.
 */
#include "Runtime/Memory/PoolAllocator.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StaticInitialize.h"

#include <cstdio>

PoolAllocator::PoolAllocator(MemLabelIdentifier label, bool, const char*, uint32_t blockSize, uint32_t bubbleSize, uint32_t alignment)
    : m_Bubbles(label), m_Alignment(alignment), m_Label(label)
{
    // A free block stores the pointer to the next one inside itself, so it needs at least 8 bytes.
    m_BlockSize = blockSize < 8 ? 8 : blockSize;
    m_BubbleSize = (bubbleSize + 4095) & ~4095u;
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

PoolAllocator::~PoolAllocator()
{
    for (void* bubble : m_Bubbles)
        FreeMemory(bubble, m_Label);
    m_Bubbles.clear_dealloc();
    m_FreeList = nullptr;
}

void PoolAllocator::AddBubble()
{
    // With no blocks per bubble (a block larger than the bubble), the count minus one below would
    // wrap around.
    if (!m_GrowthAllowed || m_BlocksPerBubble == 0)
        return;
    char* bubble = static_cast<char*>(AllocateMemory(m_BubbleSize, m_Alignment, m_Label, 0, __FILE__, __LINE__));
    if (bubble == nullptr)
    {
        LogMessage("out of memory!", 0, "", __LINE__, kLogModeError);
        return;
    }
    m_Bubbles.push_back(bubble);
    // Links the blocks in ascending address order; the last one continues with the old list, which
    // is empty when Allocate calls.
    for (uint32_t i = 0; i + 1 < m_BlocksPerBubble; ++i)
        *reinterpret_cast<void**>(bubble + i * m_BlockSize) = bubble + (i + 1) * m_BlockSize;
    *reinterpret_cast<void**>(bubble + (m_BlocksPerBubble - 1) * m_BlockSize) = m_FreeList;
    m_FreeList = bubble;
}

void* PoolAllocator::Allocate(uint32_t size)
{
    if (size > m_BlockSize)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "requested larger amount than block size! requested: %d, blocksize: %d", static_cast<int>(size), static_cast<int>(m_BlockSize));
        LogMessage(message, 0, "", __LINE__, kLogModeError);
        return nullptr;
    }
    if (m_FreeList == nullptr)
        AddBubble();
    if (m_FreeList == nullptr)
        return nullptr;
    void* block = m_FreeList;
    m_FreeList = *static_cast<void**>(block);
    return block;
}

// The block must come from this pool and be in use, since it goes onto the list unchecked.
void PoolAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    *static_cast<void**>(block) = m_FreeList;
    m_FreeList = block;
}

namespace poolallocator_detail
{
struct RegisteredPool
{
    PoolAllocator* pool;
    PoolAllocator** owner;
};
dynamic_array<RegisteredPool>* s_Registry = nullptr;

void CreateRegistry(void*)
{
    if (s_Registry == nullptr)
        s_Registry = ORVEX_NEW(dynamic_array<RegisteredPool>, kMemPoolAlloc)(kMemPoolAlloc);
}

void CleanupRegistry(void*)
{
    DestroyRegisteredPools();
}

StaticInitCleanupRegistration s_RegistryRegistration(&CreateRegistry, &CleanupRegistry, 0);
}

void RegisterPool(PoolAllocator* pool, PoolAllocator** owner)
{
    using namespace poolallocator_detail;
    // A pool registered before the static initialisers ran still gets a registry.
    CreateRegistry(nullptr);
    s_Registry->push_back(RegisteredPool{ pool, owner });
}

void DestroyRegisteredPools()
{
    using namespace poolallocator_detail;
    if (s_Registry == nullptr)
        return;
    for (RegisteredPool& entry : *s_Registry)
    {
        ORVEX_DELETE(entry.pool, kMemPoolAlloc);
        entry.pool = nullptr;
        if (entry.owner != nullptr)
            *entry.owner = nullptr;
    }
    ORVEX_DELETE(s_Registry, kMemPoolAlloc);
    // Null again, so a second call returns early and a later RegisterPool builds a new registry.
    s_Registry = nullptr;
}
