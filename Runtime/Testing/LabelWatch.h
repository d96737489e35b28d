// What is live under one memory label while a test runs, as the memory manager reports it: every
// block handed out under the label from the watch's start and not yet freed, with its size. The
// watch can also refuse the n-th allocation under the label from its start, as an exhausted heap
// would, to drive a failure partway through a construction.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <cstddef>
#include <map>
#include <mutex>

namespace testsupport
{
class LabelWatch : public MemoryLabelObserver
{
public:
    explicit LabelWatch(MemLabelIdentifier label) : m_Label(label) { SetMemoryLabelObserver(this); }
    ~LabelWatch() override { SetMemoryLabelObserver(nullptr); }
    LabelWatch(const LabelWatch&) = delete;
    LabelWatch& operator=(const LabelWatch&) = delete;

    // 1 refuses the first allocation under the label from now on, 2 the second, ...; 0 none.
    void RefuseAllocation(int ordinal)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Refuse = ordinal;
        m_Seen = 0;
    }

    size_t LiveBlocks() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Live.size();
    }
    size_t LiveBytes() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        size_t bytes = 0;
        for (const auto& [block, size] : m_Live)
            bytes += size;
        return bytes;
    }
    // Every live block under the label, by address, with its size.
    std::map<const void*, size_t> Live() const
    {
        Unobserved copying;
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Live;
    }
    // Size of the live block that starts at the address, 0 when none does under the label.
    size_t LiveSizeAt(const void* block) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Live.find(block);
        return it != m_Live.end() ? it->second : 0;
    }
    // Allocations asked for under the label since the watch began or was last armed.
    int Requests() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Seen;
    }
    // Which of those requests handed out the live block (1 the first, ...); 0 when no live block
    // under the label starts there. What RefuseAllocation takes to refuse that block's request in
    // a run that asks in the same order.
    int OrdinalOf(const void* block) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Ordinals.find(block);
        return it != m_Ordinals.end() ? it->second : 0;
    }

    bool AllowAllocation(size_t, MemLabelIdentifier label) override
    {
        if (label != m_Label)
            return true;
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The block this request hands out is shown next on the same thread.
        s_Request = ++m_Seen;
        return m_Seen != m_Refuse;
    }
    void OnAllocated(void* block, size_t size, MemLabelIdentifier label) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (label == m_Label)
        {
            m_Live[block] = size;
            m_Ordinals[block] = s_Request;
        }
        else
        {
            m_Live.erase(block);
            m_Ordinals.erase(block);
        }
    }
    void OnFreed(void* block) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Live.erase(block);
        m_Ordinals.erase(block);
    }

private:
    MemLabelIdentifier m_Label;
    mutable std::mutex m_Mutex;
    std::map<const void*, size_t> m_Live;
    std::map<const void*, int> m_Ordinals;
    static inline thread_local int s_Request = 0;
    int m_Refuse = 0;
    int m_Seen = 0;
};
} // namespace testsupport
