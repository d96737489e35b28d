// A readers-writer lock on one 64-bit word, for process-wide registries whose lookups are many
// and short and whose insertions are rare (property names, shader tags, keywords, a program's
// unsupported variants). The word is 0 when free, the number of readers while readers hold it,
// and kWriter while one writer holds it; waiters spin with the processor's yield hint. Any
// thread; not recursive, and a reader must not upgrade.
#pragma once

#include "Runtime/Threads/ProcessorYield.h"

#include <atomic>
#include <cstdint>

class ReadWriteSpinLock
{
public:
    // The 32-bit pattern of -15 with the upper half zero: no reader count reaches it.
    static constexpr uint64_t kWriter = 0xFFFFFFF1u;

    ReadWriteSpinLock() = default;
    ReadWriteSpinLock(const ReadWriteSpinLock&) = delete;
    ReadWriteSpinLock& operator=(const ReadWriteSpinLock&) = delete;

    void ReadLock()
    {
        uint64_t expected = 0;
        while (!m_Word.compare_exchange_weak(expected, expected + 1, std::memory_order_acquire, std::memory_order_relaxed))
        {
            if (expected == kWriter)
            {
                ProcessorYield();
                expected = 0;
            }
        }
    }
    void ReadUnlock() { m_Word.fetch_sub(1, std::memory_order_release); }

    void WriteLock()
    {
        uint64_t expected = 0;
        while (!m_Word.compare_exchange_weak(expected, kWriter, std::memory_order_acquire, std::memory_order_relaxed))
        {
            expected = 0;
            ProcessorYield();
        }
    }
    void WriteUnlock() { m_Word.store(0, std::memory_order_release); }

    uint64_t GetWord() const { return m_Word.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_Word{ 0 };
};

class ReadSpinLockScope
{
public:
    explicit ReadSpinLockScope(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
    ~ReadSpinLockScope() { m_Lock.ReadUnlock(); }
    ReadSpinLockScope(const ReadSpinLockScope&) = delete;
    ReadSpinLockScope& operator=(const ReadSpinLockScope&) = delete;

private:
    ReadWriteSpinLock& m_Lock;
};

class WriteSpinLockScope
{
public:
    explicit WriteSpinLockScope(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
    ~WriteSpinLockScope() { m_Lock.WriteUnlock(); }
    WriteSpinLockScope(const WriteSpinLockScope&) = delete;
    WriteSpinLockScope& operator=(const WriteSpinLockScope&) = delete;

private:
    ReadWriteSpinLock& m_Lock;
};
