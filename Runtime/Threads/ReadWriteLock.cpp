/*
 * Implements the lock as arithmetic on one word: each call changes the counts in one atomic step
 * and learns from the old value whether to sleep or whom to wake. Ownership is handed over in the
 * counts themselves, so a woken thread already holds the lock and does not retry. WriteUnlock
 * prefers readers that queued during the write, and the last active reader to leave wakes the next
 * writer.
 */
#include "Runtime/Threads/ReadWriteLock.h"

namespace rwlock_detail
{
inline int64_t Active(int64_t v) { return v & ReadWriteLock::kReaderMask; }
inline int64_t Waiting(int64_t v) { return (v >> ReadWriteLock::kWaitingShift) & ReadWriteLock::kReaderMask; }
inline int64_t Writers(int64_t v) { return v >> ReadWriteLock::kWriterShift; }
} // namespace rwlock_detail

void ReadWriteLock::ReadLock()
{
    using namespace rwlock_detail;
    int64_t old = m_Counts.load(std::memory_order_relaxed);
    int64_t next;
    do
    {
        // The choice is made anew on each retry, because a writer may have come or gone since the
        // last load.
        next = old;
        if (Writers(old) > 0)
            next += int64_t(1) << kWaitingShift;
        else
            next += 1;
    } while (!m_Counts.compare_exchange_weak(old, next, std::memory_order_acquire, std::memory_order_relaxed));
    if (Writers(old) > 0)
        m_ReaderSemaphore.WaitForSignal();
}

void ReadWriteLock::ReadUnlock()
{
    using namespace rwlock_detail;
    // Acquire too: the last reader out wakes a waiting writer through the semaphore, and the
    // writer must see what every earlier reader did, not only the last one.
    const int64_t old = m_Counts.fetch_sub(1, std::memory_order_acq_rel);
    if (Active(old) == 1 && Writers(old) > 0)
        m_WriterSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    using namespace rwlock_detail;
    const int64_t old = m_Counts.fetch_add(int64_t(1) << kWriterShift, std::memory_order_acquire);
    if (Active(old) > 0 || Writers(old) > 0)
        m_WriterSemaphore.WaitForSignal();
}

void ReadWriteLock::WriteUnlock()
{
    using namespace rwlock_detail;
    int64_t old = m_Counts.load(std::memory_order_relaxed);
    int64_t next;
    int64_t released;
    do
    {
        next = old - (int64_t(1) << kWriterShift);
        released = Waiting(old);
        if (released > 0)
        {
            // Waiting readers become active here. With two writers and three waiting readers, the
            // word becomes one writer, three active and none waiting, and three signals follow.
            next &= ~(kReaderMask << kWaitingShift);
            next += released;
        }
    } while (!m_Counts.compare_exchange_weak(old, next, std::memory_order_release, std::memory_order_relaxed));
    if (released > 0)
    {
        for (int64_t i = 0; i < released; ++i)
            m_ReaderSemaphore.Signal();
    }
    else if (Writers(next) > 0)
        m_WriterSemaphore.Signal();
}
