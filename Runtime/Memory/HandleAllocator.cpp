#include "Runtime/Memory/HandleAllocator.h"

#include <cstring>

HandleAllocator::HandleAllocator(MemLabelIdentifier label) : m_Entries(label), m_FreeHead(1)
{
    // Entry 0 is never handed out, so handle 0 is never valid.
    m_Entries.push_back(kIndexMask);
}

uint32_t HandleAllocator::Allocate()
{
    const uint32_t i = m_FreeHead;
    // Free head 0 (every index live: the last index links to the reserved entry) or past the
    // index range (released): there is no handle to give, and the reserved entry stays.
    if (i == 0 || i > kIndexMask)
        return 0;
    if (i == m_Entries.size())
        m_Entries.push_back((i + 1) & kIndexMask);
    const uint32_t entry = m_Entries[i];
    m_FreeHead = entry & kIndexMask;
    const uint32_t version = ((entry >> 24) + 1) & 0xFF;
    const uint32_t handle = i | (version << 24);
    m_Entries[i] = handle;
    return handle;
}

void HandleAllocator::FreeIndex(uint32_t index)
{
    if (index == 0 || index >= m_Entries.size() || (m_Entries[index] & kIndexMask) != index)
        return;
    m_Entries[index] = (m_Entries[index] & ~kIndexMask) | (m_FreeHead & kIndexMask);
    m_FreeHead = index;
}

void HandleAllocator::Free(uint32_t handle)
{
    if (IsValid(handle))
        FreeIndex(handle & kIndexMask);
}

bool HandleAllocator::IsValid(uint32_t handle) const
{
    const uint32_t index = handle & kIndexMask;
    return index != 0 && index < m_Entries.size() && m_Entries[index] == handle;
}

void HandleAllocator::FreeAllLive()
{
    for (uint32_t i = 1; i < m_Entries.size(); ++i)
        if ((m_Entries[i] & kIndexMask) == i)
            FreeIndex(i);
}

void HandleAllocator::Release()
{
    m_Entries.clear_dealloc();
    m_FreeHead = 0xFFFFFFFF;
}

ColumnSlotAllocator::ColumnSlotAllocator() : m_FreeSlots(kMemDynamicArray), m_BitColumns(kMemDynamicArray), m_DataColumns(kMemDynamicArray)
{
}

ColumnSlotAllocator::~ColumnSlotAllocator()
{
    m_FreeSlots.clear_dealloc();
    m_BitColumns.clear_dealloc();
    m_DataColumns.clear_dealloc();
}

void ColumnSlotAllocator::RegisterBitColumn(CountedBitColumn& column, bool valueForNewSlots)
{
    column.words = nullptr;
    m_BitColumns.push_back(BitRegistration{ &column.words, &column.setCount, valueForNewSlots });
}

void ColumnSlotAllocator::RegisterBitColumn(BitColumn& column, bool valueForNewSlots)
{
    column.words = nullptr;
    m_BitColumns.push_back(BitRegistration{ &column.words, &m_ScratchCount, valueForNewSlots });
}

void ColumnSlotAllocator::RegisterDataColumn(uint32_t elementSize, void** data, const void* newValue, const void* freedValue)
{
    *data = nullptr;
    m_DataColumns.push_back(DataRegistration{ elementSize, data, newValue, freedValue });
}

void ColumnSlotAllocator::UnregisterColumn(const void* pointerAddress)
{
    for (size_t i = 0; i < m_BitColumns.size(); ++i)
        if (m_BitColumns[i].words == pointerAddress)
        {
            FreeMemory(*m_BitColumns[i].words, kMemDefault);
            *m_BitColumns[i].words = nullptr;
            m_BitColumns[i] = m_BitColumns.back();
            m_BitColumns.pop_back();
            return;
        }
    for (size_t i = 0; i < m_DataColumns.size(); ++i)
        if (m_DataColumns[i].data == pointerAddress)
        {
            FreeMemory(*m_DataColumns[i].data, kMemDefault);
            *m_DataColumns[i].data = nullptr;
            m_DataColumns[i] = m_DataColumns.back();
            m_DataColumns.pop_back();
            return;
        }
}

void ColumnSlotAllocator::Grow()
{
    const uint32_t capacity = m_Capacity == 0 ? 1 : m_Capacity * 2;
    const uint32_t oldWords = (m_Capacity + 31) / 32;
    const uint32_t newWords = (capacity + 31) / 32;
    if (oldWords != newWords)
        for (BitRegistration& column : m_BitColumns)
            *column.words = static_cast<uint32_t*>(ReallocateMemory(*column.words, size_t(newWords) * 4, 16, kMemDefault, 0, __FILE__, __LINE__));
    for (DataRegistration& column : m_DataColumns)
        *column.data = ReallocateMemory(*column.data, size_t(capacity) * column.elementSize, 16, kMemDefault, 0, __FILE__, __LINE__);
    m_Capacity = capacity;
}

uint32_t ColumnSlotAllocator::Allocate()
{
    uint32_t slot;
    if (!m_FreeSlots.empty())
    {
        slot = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    }
    else
    {
        if (m_SlotCount == m_Capacity)
            Grow();
        slot = m_SlotCount++;
    }
    const uint32_t mask = 1u << (slot & 31);
    for (BitRegistration& column : m_BitColumns)
    {
        uint32_t& word = (*column.words)[slot / 32];
        if (column.valueForNewSlots)
        {
            word |= mask;
            ++*column.counter;
        }
        else
            word &= ~mask;
    }
    for (DataRegistration& column : m_DataColumns)
        std::memcpy(static_cast<char*>(*column.data) + size_t(slot) * column.elementSize, column.newValue, column.elementSize);
    return slot;
}

void ColumnSlotAllocator::Free(uint32_t slot)
{
    const uint32_t mask = 1u << (slot & 31);
    for (BitRegistration& column : m_BitColumns)
    {
        uint32_t& word = (*column.words)[slot / 32];
        if ((word & mask) != 0)
            --*column.counter;
        word &= ~mask;
    }
    for (DataRegistration& column : m_DataColumns)
        std::memcpy(static_cast<char*>(*column.data) + size_t(slot) * column.elementSize, column.freedValue, column.elementSize);
    m_FreeSlots.push_back(slot);
}

void ColumnSlotAllocator::FillWithOnes(uint32_t* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        values[i] = 0xFFFFFFFFu;
}
