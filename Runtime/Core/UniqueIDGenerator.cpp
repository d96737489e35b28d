/*
 * Hands out table slots as identifiers, the last freed one first; the free list runs through the
 * low bits of the free slots themselves.
 */
#include "Runtime/Core/UniqueIDGenerator.h"

#include "Runtime/Core/StaticInitialize.h"

namespace uniqueidgenerator_detail
{
StaticLazyGlobal<UniqueIDGenerator> s_Generator(kMemDefault, 16, "UniqueIDGenerator", "Managers", kStaticLazyGlobalDeferred);
} // namespace uniqueidgenerator_detail

UniqueIDGenerator::UniqueIDGenerator(MemLabelIdentifier label) : m_Slots(label)
{
    m_Slots.push_back(0); // slot 0 is never handed out
}

uint32_t UniqueIDGenerator::Allocate()
{
    uint32_t index = m_FreeHead;
    if (index == 0)
    {
        index = static_cast<uint32_t>(m_Slots.size());
        m_Slots.push_back(0);
    }
    uint32_t& slot = m_Slots[index];
    // Must come before the slot is overwritten, since the slot holds the link. A new slot holds 0,
    // which leaves the list empty.
    m_FreeHead = slot & kIndexMask;
    const uint32_t counter = ((slot >> 24) + 1) & 0xFF;
    slot = counter << 24;
    return index | (counter << 24);
}

void UniqueIDGenerator::Free(uint32_t index)
{
    // Lets callers pass the identifier with its counter still on.
    index &= kIndexMask;
    if (index == 0 || index >= m_Slots.size())
        return;
    uint32_t& slot = m_Slots[index];
    slot = (slot & ~kIndexMask) | m_FreeHead;
    m_FreeHead = index;
}

UniqueIDGenerator& GetUniqueIDGenerator()
{
    return uniqueidgenerator_detail::s_Generator.Get();
}
