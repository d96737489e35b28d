#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Threads/ProcessorYield.h"
#include "Runtime/Threads/Semaphore.h"

#include <algorithm>
#include <cstdio>
#include <time.h>

namespace streambuffer_detail
{
inline ThreadedStreamBuffer::size_type AlignUp(ThreadedStreamBuffer::size_type value, ThreadedStreamBuffer::size_type alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

inline uint64_t MonotonicNanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// Asks for a cache line in the exclusive state. The compiler lowers a write prefetch to a
// plain read prefetch unless the target flags name PREFETCHW, which every x86-64 processor this
// runs on decodes (older ones as a no-op), so it is written out.
inline void PrefetchLineForWrite(const char* line)
{
#if defined(__x86_64__)
    __asm__ volatile("prefetchw %0" : : "m"(*line));
#else
    __builtin_prefetch(line, 1, 3);
#endif
}

inline double ElapsedSeconds(uint64_t start)
{
    return static_cast<float>(static_cast<double>(MonotonicNanoseconds() - start) * 1e-9);
}
}

ThreadedStreamBuffer::ThreadedStreamBuffer() = default;

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    Destroy();
}

void ThreadedStreamBuffer::ResetData()
{
    m_Config.mode = kModeReadOnly;
    m_Config.ownedBuffer = nullptr;
    m_Config.label = kMemUtility;
    m_Config.size = 0;
    m_Config.reserve = 0;
    m_Config.spinCount = kDefaultSpinCount;
    m_Config.growStep = kDefaultGrowStep;
    m_Config.wakeThreshold = 0;
    m_Config.readerWakesWriter = nullptr;
    m_Config.writerWakesReader = nullptr;
    m_ReaderTotal.otherWaiting.store(0);
    m_WriterTotal.otherWaiting.store(0);
    m_ReadingAbandoned.store(false);
    m_Stats = Stats();
    m_ReaderTotal.total.store(0);
    m_WriterTotal.total.store(0);
    m_Reader = ReaderSide();
    m_Writer = WriterSide();
    m_ReaderNotice = nullptr;
    m_ReaderNoticeData = nullptr;
    m_WriterNotice = nullptr;
    m_WriterNoticeData = nullptr;
    m_ReaderSpin = nullptr;
    m_ReaderSpinData = nullptr;
}

void ThreadedStreamBuffer::Create(Mode mode, size_type size, MemLabelIdentifier label)
{
    m_Config.mode = mode;
    m_Config.wakeThreshold = 0;
    m_Config.label = label;
    if (size != 0)
    {
        char* buffer = static_cast<char*>(AllocateMemory(size, 64, label, 0, __FILE__, __LINE__));
        m_Config.ownedBuffer = buffer;
        m_Reader.buffer = buffer;
        m_Writer.buffer = buffer;
        m_Reader.bufferSize = size;
        m_Writer.bufferSize = size;
    }
    m_Reader.offset = m_Reader.readableEnd = m_Reader.lapBase = m_Reader.published = m_Reader.prefetched = 0;
    m_Writer.offset = m_Writer.lapBase = m_Writer.published = 0;
    m_Writer.writableEnd = size;
    m_ReaderTotal.total.store(0);
    m_WriterTotal.total.store(0);
    if (mode == kModeThreaded)
    {
        m_Config.readerWakesWriter = new Semaphore();
        m_Config.writerWakesReader = new Semaphore();
    }
}

void ThreadedStreamBuffer::CreateReadOnly(const void* data, size_type size)
{
    m_Config.mode = kModeReadOnly;
    // Never written through: the read-only mode only reads.
    char* buffer = static_cast<char*>(const_cast<void*>(data));
    m_Reader.buffer = m_Writer.buffer = buffer;
    m_Reader.bufferSize = m_Writer.bufferSize = size;
    m_Reader.offset = m_Reader.lapBase = 0;
    m_Reader.readableEnd = size;
    m_WriterTotal.total.store(size); // everything counts as written
}

void ThreadedStreamBuffer::Destroy()
{
    if (m_Reader.buffer != nullptr || m_Config.ownedBuffer != nullptr)
    {
        // Freed under the label it was allocated with.
        if (m_Config.mode != kModeReadOnly && m_Config.ownedBuffer != nullptr)
            FreeMemory(m_Config.ownedBuffer, m_Config.label);
        m_Config.ownedBuffer = nullptr;
    }
    delete m_Config.readerWakesWriter;
    delete m_Config.writerWakesReader;
    m_Config.readerWakesWriter = nullptr;
    m_Config.writerWakesReader = nullptr;
    ResetData();
}

void ThreadedStreamBuffer::ResetGrowable()
{
    m_Reader.offset = m_Reader.readableEnd = m_Reader.lapBase = m_Reader.published = m_Reader.prefetched = 0;
    m_Writer.offset = m_Writer.lapBase = m_Writer.published = 0;
    m_Writer.writableEnd = m_Writer.bufferSize;
    m_Writer.failed = false;
    m_Reader.failed = false;
    m_ReaderTotal.total.store(0);
    m_WriterTotal.total.store(0);
}

ThreadedStreamBuffer::size_type ThreadedStreamBuffer::GetCurrentSize() const
{
    return m_Config.mode == kModeGrowable ? m_Writer.offset : m_Config.size;
}

// In a threaded ring, a full barrier on both sides of the store: the bytes written (or the
// reads done) before it are ordered before it, and the look at the other side's waiting flag
// that follows is ordered after it. A sequentially consistent store is that barrier, store,
// barrier (on x86-64 one locked exchange), and unlike a standalone fence ThreadSanitizer
// follows it. A buffer of one thread (growable, read-only) has no other side to order against:
// a display list being recorded submits after many commands, and pays no barrier for it.
void ThreadedStreamBuffer::PublishWriter()
{
    m_Writer.published = m_Writer.lapBase + m_Writer.offset;
    // Two stores, not one with a chosen order: a compiler given an order it cannot see takes
    // the strongest for every mode.
    if (m_Config.mode == kModeThreaded)
        m_WriterTotal.total.store(m_Writer.published, std::memory_order_seq_cst);
    else
        m_WriterTotal.total.store(m_Writer.published, std::memory_order_release);
}

void ThreadedStreamBuffer::PublishReader()
{
    m_Reader.published = m_Reader.lapBase + m_Reader.offset;
    // Two stores, not one with a chosen order: a compiler given an order it cannot see takes
    // the strongest for every mode.
    if (m_Config.mode == kModeThreaded)
        m_ReaderTotal.total.store(m_Reader.published, std::memory_order_seq_cst);
    else
        m_ReaderTotal.total.store(m_Reader.published, std::memory_order_release);
}

void ThreadedStreamBuffer::WriteFlushData()
{
    PublishWriter();
    SendWriteSignal();
}

void ThreadedStreamBuffer::ReadFlushData()
{
    PublishReader();
    SendReadSignal();
}

// A side sleeps only after it raised its waiting flag and then looked at the other side's
// position again. The look at the flag (sequentially consistent, like the raise and the
// publishing store before it) comes after this side published its position: either it finds
// the flag set, clears it by a compare-and-swap from 1 to 0 and wakes the sleeper, or the raise
// came after it and the sleeper sees the new position. So a side is never left asleep on data
// or space that is there, and a side that is not asleep costs no signal. The flag is read
// before the swap is tried: the other side spins on this line, and a swap that fails still
// takes the line from it.
void ThreadedStreamBuffer::SendWriteSignal()
{
    if (m_Config.writerWakesReader == nullptr)
        return; // only a threaded ring has another side to wake
    int32_t waiting = 1;
    if (m_WriterTotal.otherWaiting.load(std::memory_order_seq_cst) == 1 &&
        m_WriterTotal.otherWaiting.compare_exchange_strong(waiting, 0, std::memory_order_seq_cst))
        m_Config.writerWakesReader->Signal();
}

void ThreadedStreamBuffer::SendReadSignal()
{
    if (m_Config.readerWakesWriter == nullptr)
        return;
    int32_t waiting = 1;
    if (m_ReaderTotal.otherWaiting.load(std::memory_order_seq_cst) == 1 &&
        m_ReaderTotal.otherWaiting.compare_exchange_strong(waiting, 0, std::memory_order_seq_cst))
        m_Config.readerWakesWriter->Signal();
}

ThreadedStreamBuffer::size_type ThreadedStreamBuffer::ComputeWritableEnd(size_type readerTotal) const
{
    const int32_t free = static_cast<int32_t>(readerTotal + m_Writer.bufferSize - m_Writer.lapBase);
    return std::min<size_type>(m_Writer.bufferSize, static_cast<size_type>(std::max<int32_t>(0, free)));
}

ThreadedStreamBuffer::size_type ThreadedStreamBuffer::ComputeReadableEnd(size_type writerTotal) const
{
    const int32_t available = static_cast<int32_t>(writerTotal - m_Reader.lapBase);
    return std::min<size_type>(m_Reader.bufferSize, static_cast<size_type>(std::max<int32_t>(0, available)));
}

void ThreadedStreamBuffer::AbandonReading()
{
    m_ReadingAbandoned.store(true, std::memory_order_seq_cst);
    // A producer asleep for room wakes and sees the flag; one about to sleep sees it first.
    if (m_Config.readerWakesWriter != nullptr)
        m_Config.readerWakesWriter->Signal();
}

bool ThreadedStreamBuffer::DropWritesIfAbandoned()
{
    if (!m_ReadingAbandoned.load(std::memory_order_seq_cst))
        return false;
    m_Writer.failed = true;
    m_Writer.writableEnd = 0; // every later write takes the slow path and is dropped
    return true;
}

bool ThreadedStreamBuffer::HandleWriteOverflow(size_type& offset, size_type& end)
{
    if (m_Writer.failed)
        return false;

    if (m_Config.mode == kModeGrowable)
    {
        const uint64_t wanted = std::max<uint64_t>(static_cast<uint64_t>(m_Writer.bufferSize) + std::max<size_type>(end - offset, m_Config.growStep), end);
        void* grown = nullptr;
        if (wanted <= kMaxBufferSize)
        {
            grown = m_Config.ownedBuffer == nullptr
                ? AllocateMemory(static_cast<size_t>(wanted), 64, m_Config.label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
                : ReallocateMemory(m_Config.ownedBuffer, static_cast<size_t>(wanted), 64, m_Config.label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        }
        if (grown == nullptr)
        {
            // The old block is still valid; the writer stops here rather than write past it.
            m_Writer.failed = true;
            m_Writer.writableEnd = 0; // every later write takes the slow path and is dropped
            char message[160];
            std::snprintf(message, sizeof(message), "ThreadedStreamBuffer could not grow to %llu bytes; further writes are dropped",
                          static_cast<unsigned long long>(wanted));
            LogMessage(message, 0, "", __LINE__, kLogModeError);
            return false;
        }
        const size_type size = static_cast<size_type>(wanted);
        m_Config.ownedBuffer = static_cast<char*>(grown);
        m_Reader.buffer = m_Writer.buffer = m_Config.ownedBuffer;
        m_Reader.bufferSize = m_Writer.bufferSize = size;
        m_Writer.writableEnd = size;
        return true;
    }

    if (m_Config.mode != kModeThreaded)
    {
        m_Writer.failed = true;
        m_Writer.writableEnd = 0; // every later write takes the slow path and is dropped
        ErrorString("ThreadedStreamBuffer: write past the end of a buffer that cannot grow or wait");
        return false;
    }

    if (end - offset > m_Writer.bufferSize)
    {
        // It could never fit: waiting for space would hang the producer for good.
        m_Writer.failed = true;
        m_Writer.writableEnd = 0; // every later write takes the slow path and is dropped
        ErrorString("ThreadedStreamBuffer: value larger than the ring; the stream is stopped");
        return false;
    }

    if (end > m_Writer.bufferSize)
    {
        end -= offset;
        offset = 0;
        m_Writer.offset = 0;
        m_Writer.lapBase += m_Writer.bufferSize;
    }

    if (DropWritesIfAbandoned())
        return false;
    size_type readerTotal = m_ReaderTotal.total.load(std::memory_order_seq_cst);
    m_Writer.writableEnd = ComputeWritableEnd(readerTotal);
    if (end <= m_Writer.writableEnd)
    {
        PrefetchForWrite(offset, end);
        return true;
    }

    for (size_type spin = 0; spin < m_Config.spinCount && end > m_Writer.writableEnd; ++spin)
    {
        readerTotal = m_ReaderTotal.total.load(std::memory_order_seq_cst);
        m_Writer.writableEnd = ComputeWritableEnd(readerTotal);
    }

    while (end > m_Writer.writableEnd)
    {
        // What was written so far becomes visible before sleeping: a consumer that waits
        // for it could otherwise never free the space this producer waits for (a unit that
        // wraps, or a streamed chunk as large as the ring).
        PublishWriter();
        m_ReaderTotal.otherWaiting.fetch_add(1, std::memory_order_seq_cst);
        const size_type now = m_ReaderTotal.total.load(std::memory_order_seq_cst);
        if (now != readerTotal)
            SendReadSignal(); // progress already made: do not sleep on it
        SendWriteSignal();
        if (m_WriterNotice != nullptr)
            m_WriterNotice(m_WriterNoticeData, 1);
        const uint64_t start = streambuffer_detail::MonotonicNanoseconds();
        m_Config.readerWakesWriter->WaitForSignal();
        m_Stats.writerBlockedSeconds += streambuffer_detail::ElapsedSeconds(start);
        if (m_WriterNotice != nullptr)
            m_WriterNotice(m_WriterNoticeData, 0);
        if (DropWritesIfAbandoned())
            return false;
        readerTotal = m_ReaderTotal.total.load(std::memory_order_seq_cst);
        m_Writer.writableEnd = ComputeWritableEnd(readerTotal);
    }
    PrefetchForWrite(offset, end);
    return true;
}

void ThreadedStreamBuffer::PrefetchForWrite(size_type offset, size_type end)
{
    // The ring's lines were last read by the consumer, so each store must first take its line
    // back from the consumer's core. Stores that reach them one by one fill the store queue
    // with misses and the producer stalls on each in turn; so the writer, like the reader,
    // takes at most a window past its value at a time and, each time it comes back here, asks
    // for the lines of the next windows with write intent, all at once. Lines already taken
    // cost a cache hit each.
    const size_type available = m_Writer.writableEnd;
    const size_type window = end - offset > kWriteWindow ? end : offset + kWriteWindow;
    m_Writer.writableEnd = available < window ? available : window;
    const size_type ahead = available < offset + 2 * kWriteWindow ? available : offset + 2 * kWriteWindow;
    for (size_type line = offset & ~size_type(63); line < ahead; line += 64)
        streambuffer_detail::PrefetchLineForWrite(m_Writer.buffer + line);
}

void ThreadedStreamBuffer::PrefetchAhead(size_type offset, size_type end)
{
    // The bytes sit in the producer's cache, and reads that reach them one by one wait for
    // each line in turn. So the reader takes at most a window past its value at a time and,
    // each time it comes back here, asks for every line of the window after it at once.
    const size_type available = m_Reader.readableEnd;
    const size_type window = end - offset > kReadWindow ? end : offset + kReadWindow;
    m_Reader.readableEnd = available < window ? available : window;
    const size_type ahead = available < offset + 2 * kReadWindow ? available : offset + 2 * kReadWindow;
    for (size_type line = std::max(m_Reader.prefetched, offset) & ~size_type(63); line < ahead; line += 64)
        __builtin_prefetch(m_Reader.buffer + line, 0, 3);
    if (ahead > m_Reader.prefetched)
        m_Reader.prefetched = ahead;
}

bool ThreadedStreamBuffer::HandleReadOverflow(size_type& offset, size_type& end)
{
    if (m_Reader.failed)
        return false;

    if (end - offset > m_Reader.bufferSize && m_Config.mode == kModeThreaded)
    {
        m_Reader.failed = true;
        m_Reader.readableEnd = 0;
        ErrorString("ThreadedStreamBuffer: value larger than the ring; the stream is stopped");
        return false;
    }

    if (end > m_Reader.bufferSize && m_Config.mode == kModeThreaded)
    {
        end -= offset;
        offset = 0;
        m_Reader.offset = 0;
        m_Reader.lapBase += m_Reader.bufferSize;
        m_Reader.prefetched = 0;
    }

    size_type spin = 0;
    for (;;)
    {
        const size_type writerTotal = m_WriterTotal.total.load(std::memory_order_seq_cst);
        m_Reader.readableEnd = ComputeReadableEnd(writerTotal);
        if (end <= m_Reader.readableEnd)
        {
            if (m_Config.mode == kModeThreaded)
                PrefetchAhead(offset, end);
            return true;
        }

        if (m_Config.mode != kModeThreaded)
        {
            // Nothing can arrive: a read-only block or a growable buffer read past its data.
            m_Reader.failed = true;
            m_Reader.readableEnd = 0;
            ErrorString("ThreadedStreamBuffer: read past the end of the data");
            return false;
        }

        if (m_ReaderSpin != nullptr && m_ReaderSpin(m_ReaderSpinData))
        {
            spin = 0;
            continue;
        }
        ProcessorYield();
        if (spin < m_Config.spinCount)
        {
            ++spin;
            continue;
        }

        // What was consumed so far is handed back before sleeping, for the same reason as on
        // the producer side. Values are copied out by the reads, so this frees nothing the
        // consumer still looks at.
        PublishReader();
        m_WriterTotal.otherWaiting.fetch_add(1, std::memory_order_seq_cst);
        if (m_WriterTotal.total.load(std::memory_order_seq_cst) != writerTotal)
            SendWriteSignal(); // consume our own wake-up at once
        SendReadSignal();
        if (m_ReaderNotice != nullptr)
            m_ReaderNotice(m_ReaderNoticeData, 1);
        const uint64_t start = streambuffer_detail::MonotonicNanoseconds();
        m_Config.writerWakesReader->WaitForSignal();
        m_Stats.readerBlockedSeconds += streambuffer_detail::ElapsedSeconds(start);
        if (m_ReaderNotice != nullptr)
            m_ReaderNotice(m_ReaderNoticeData, 0);
    }
}

const void* ThreadedStreamBuffer::FailedRead(size_type size)
{
    static const char s_Zeros[256] = {};
    return size <= sizeof(s_Zeros) ? s_Zeros : nullptr;
}

void ThreadedStreamBuffer::WriteStreamingData(const void* data, size_type size, size_type alignment, size_type chunkSize)
{
    WriteValueType<uint32_t>(size);
    const char* source = static_cast<const char*>(data);
    const size_type unit = std::max<size_type>(alignment, 4);
    for (size_type done = 0; done < size && !m_Writer.failed; done += chunkSize)
    {
        const size_type length = std::min(chunkSize, size - done);
        size_type start = alignment > 4 ? streambuffer_detail::AlignUp(m_Writer.offset, alignment) : m_Writer.offset;
        size_type end = start + streambuffer_detail::AlignUp(length, unit);
        if (end > m_Writer.writableEnd - m_Config.reserve && !HandleWriteOverflow(start, end))
            break;
        std::memcpy(m_Writer.buffer + start, source + done, length);
        m_Writer.offset = end;
        WriteValueType<uint32_t>(kStreamingMarker);
        WriteSubmitData();
    }
    WriteSubmitData();
}

void ThreadedStreamBuffer::ReadStreamingData(void* destination, size_type size, size_type alignment, size_type chunkSize)
{
    ReadValueType<uint32_t>(); // the size the producer wrote; the caller's size rules
    char* target = static_cast<char*>(destination);
    const size_type unit = std::max<size_type>(alignment, 4);
    for (size_type done = 0; done < size && !m_Reader.failed; done += chunkSize)
    {
        const size_type length = std::min(chunkSize, size - done);
        size_type start = alignment > 4 ? streambuffer_detail::AlignUp(m_Reader.offset, alignment) : m_Reader.offset;
        size_type end = start + streambuffer_detail::AlignUp(length, unit);
        if (end > m_Reader.readableEnd && !HandleReadOverflow(start, end))
            break;
        if (target != nullptr)
            std::memcpy(target + done, m_Reader.buffer + start, length);
        m_Reader.offset = end;
        ReadValueType<uint32_t>(); // the chunk marker
        ReadReleaseData();
    }
}
