// ReadWriteLock: many readers or one writer, over one 64-bit atomic word and two
// semaphores (bits 0-20 active readers, 21-41 waiting readers, 42 and up writers). Readers
// never wait for each other; a writer waits for the active readers, new readers queue
// behind a present writer. Any thread; not recursive.
#pragma once

#include "Runtime/Threads/Semaphore.h"

#include <atomic>
#include <cstdint>

class ReadWriteLock
{
public:
    ReadWriteLock() = default;
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();
    // A writer holds the lock or waits for it (from then on new readers wait behind it).
    bool HasWriters() const { return (m_Counts.load(std::memory_order_acquire) >> kWriterShift) != 0; }

    class AutoReadLock
    {
    public:
        explicit AutoReadLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLock() { m_Lock.ReadUnlock(); }
        AutoReadLock(const AutoReadLock&) = delete;
        AutoReadLock& operator=(const AutoReadLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };
    class AutoWriteLock
    {
    public:
        explicit AutoWriteLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLock() { m_Lock.WriteUnlock(); }
        AutoWriteLock(const AutoWriteLock&) = delete;
        AutoWriteLock& operator=(const AutoWriteLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

    static constexpr int64_t kReaderMask = (int64_t(1) << 21) - 1;
    static constexpr int kWaitingShift = 21;
    static constexpr int kWriterShift = 42;

private:
    std::atomic<int64_t> m_Counts{ 0 };
    Semaphore m_ReaderSemaphore;
    Semaphore m_WriterSemaphore;
};
