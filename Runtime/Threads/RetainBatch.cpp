/*
 * Keeps a per-thread chain of open batches, each with a hash table from object to unspent
 * references. Retain goes to the innermost batch, Take spends from its table, and GiveBack empties
 * the table when it fills or the batch closes. Batches must close in reverse order of opening,
 * since the destructor puts the outer one back.
 */
#include "Runtime/Threads/RetainBatch.h"

namespace
{
thread_local RetainBatch* t_Batch = nullptr;

inline int SlotOf(const void* object, int slots)
{
    const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15ull;
    return static_cast<int>(bits >> 40) & (slots - 1);
}
}

RetainBatch::RetainBatch() : m_Outer(t_Batch)
{
    for (Entry& entry : m_Entries)
        entry.object = nullptr;
    t_Batch = this;
}

RetainBatch::~RetainBatch()
{
    GiveBack();
    t_Batch = m_Outer;
}

void RetainBatch::Retain(ThreadSharedObject& object, MemLabelIdentifier label)
{
    if (t_Batch != nullptr)
        t_Batch->Take(object, label);
    else
        object.Retain();
}

void RetainBatch::Take(ThreadSharedObject& object, MemLabelIdentifier label)
{
    int slot = SlotOf(&object, kSlots);
    // The walk ends because at most 48 of the 64 slots are in use, so it meets an empty one.
    while (m_Entries[slot].object != nullptr && m_Entries[slot].object != &object)
        slot = (slot + 1) & (kSlots - 1);
    Entry* entry = &m_Entries[slot];
    if (entry->object == nullptr)
    {
        if (m_Used == kMaxUsed)
        {
            // Afterwards the table is empty, so the object's first slot is free without another
            // walk.
            GiveBack();
            slot = SlotOf(&object, kSlots);
            entry = &m_Entries[slot];
        }
        *entry = Entry{ &object, label, 0 };
        ++m_Used;
    }
    if (entry->reserve == 0)
    {
        object.Retain(kReserve);
        entry->reserve = kReserve;
    }
    --entry->reserve;
}

void RetainBatch::GiveBack()
{
    for (Entry& entry : m_Entries)
    {
        if (entry.object != nullptr && entry.reserve > 0)
            entry.object->Release(entry.reserve, entry.label);
        entry.object = nullptr;
    }
    m_Used = 0;
}
