// Base of reference-counted objects that several threads hold at once. The count starts at
// 1 (the creator's reference); Release with the last reference runs the destructor and
// frees the memory under the label the caller names. Retain and Release from any thread.
// Each object also keeps the label it was allocated under (the default label when its maker
// names none), for holders that release it without knowing its type.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <atomic>
#include <cstdint>

class ThreadSharedObject
{
public:
    ThreadSharedObject() : m_RefCount(1), m_MemoryLabel(kMemDefault) {}
    explicit ThreadSharedObject(MemLabelIdentifier label) : m_RefCount(1), m_MemoryLabel(label) {}
    virtual ~ThreadSharedObject() = default;
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    // A full barrier: the holder's writes before it are ordered before the share, whatever order
    // the hand-over itself uses (on x86-64 the same locked add as a relaxed one).
    void Retain(int32_t count = 1) { m_RefCount.fetch_add(count, std::memory_order_seq_cst); }
    // The object must have been allocated through the memory manager under `label`.
    void Release(MemLabelIdentifier label) { Release(1, label); }
    // Drops `count` references at once (at least one). A full barrier, as Retain: every write
    // of this holder is ordered before the drop, and the last holder's destructor sees the
    // writes of every holder that released before.
    void Release(int32_t count, MemLabelIdentifier label)
    {
        if (m_RefCount.fetch_sub(count, std::memory_order_seq_cst) == count)
        {
            void* block = dynamic_cast<void*>(this); // the start of the most-derived object
            this->~ThreadSharedObject();
            FreeMemory(block, label);
        }
    }
    // Acquire: a holder that sees a count of 1 may write the object in place, after every read
    // of the holders that released before.
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelIdentifier GetMemoryLabel() const { return m_MemoryLabel; }

private:
    std::atomic<int32_t> m_RefCount;
    MemLabelIdentifier m_MemoryLabel;
};
