// A byte stream from exactly one producer thread to exactly one consumer thread through a
// ring buffer, without locks (the graphics command stream, the object-deletion batches);
// also a growable single-thread write buffer and a reader over a fixed block.
// Both sides must use the same sequence of value sizes: a value never straddles the end of
// the ring, both sides skip to the start at the same place. The producer calls
// WriteSubmitData after each complete unit, the consumer ReadReleaseData after it is done
// with one. Write* calls belong to the producer thread, Read* calls to the consumer thread.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <atomic>
#include <cstdint>
#include <cstring>

class Semaphore;

class alignas(64) ThreadedStreamBuffer
{
public:
    typedef uint32_t size_type;

    enum Mode : int32_t
    {
        kModeThreaded = 0, // producer and consumer on different threads, blocking ring
        kModeReadOnly = 1, // reads an external block
        kModeGrowable = 2, // one thread writes, the buffer grows on demand
    };

    // Called with 1 before a side sleeps and 0 after it woke.
    typedef void (*BlockingNotice)(void* userData, int blocking);
    // Called while the reader spins; true restarts the spin count.
    typedef bool (*SpinCallback)(void* userData);

    static constexpr size_type kDefaultSpinCount = 10000;
    static constexpr size_type kDefaultGrowStep = 8192;
    static constexpr uint32_t kStreamingMarker = 1234;
    // Positions are compared modulo 2^32: a buffer must stay well below 2^31 bytes.
    static constexpr size_type kMaxBufferSize = 1u << 30;

    ThreadedStreamBuffer();
    virtual ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    void Create(Mode mode, size_type size, MemLabelIdentifier label);
    void CreateReadOnly(const void* data, size_type size);
    void Destroy();
    virtual void ResetData();
    // A hook for a mode this class does not use.
    virtual void HandleOutOfSpace() {}
    void ResetGrowable();

    Mode GetMode() const { return m_Config.mode; }
    size_type GetCurrentSize() const;
    size_type GetHalfDataSize() const { return m_Config.size / 2; }
    const void* GetBuffer() const { return m_Reader.buffer; }
    size_type GetBufferSize() const { return m_Writer.bufferSize; }
    size_type GetWriteOffset() const { return m_Writer.offset; }
    size_type GetReadOffset() const { return m_Reader.offset; }
    // The writer's total as the reader sees it (the bytes of earlier laps and the position of
    // the last publication); any thread may ask.
    size_type GetPublishedWriteTotal() const { return m_WriterTotal.total.load(std::memory_order_acquire); }

    // A growable buffer whose growth failed takes no more writes (they are dropped) until
    // ResetGrowable or Destroy; a read past the end of a read-only block returns zeros.
    bool HasWriteFailed() const { return m_Writer.failed; }
    // The consumer gives the stream up for good (it met bytes it cannot read on): from then on
    // the producer's writes that need space are dropped instead of waiting for room that nobody
    // frees, and a producer asleep for room wakes. Consumer side; undone by Create/ResetData.
    void AbandonReading();
    bool IsReadingAbandoned() const { return m_ReadingAbandoned.load(std::memory_order_acquire); }
    bool HasReadFailed() const { return m_Reader.failed; }

    void SetSpinCount(size_type count) { m_Config.spinCount = count; }
    // WriteSubmitData and ReadReleaseData publish their side's position (and wake a sleeping
    // other side) only once this many bytes passed since they last did; WriteFlushData and
    // ReadFlushData always do, and a side about to sleep publishes and wakes the other first.
    // 0 (the default): every submit and release publishes. A producer that sets it must call
    // WriteFlushData before it waits for anything the consumer does. Batching keeps the two
    // threads off each other's cache lines: a consumer that reads each unit as soon as it is
    // published takes every line from the producer while the producer still writes in it.
    // Set after Create; at most a quarter of the ring is used.
    void SetWakeThreshold(size_type bytes)
    {
        if (m_Config.mode == kModeThreaded)
            m_Config.wakeThreshold = bytes < m_Writer.bufferSize / 4 ? bytes : m_Writer.bufferSize / 4;
    }
    void SetGrowStep(size_type step) { m_Config.growStep = step; }
    void SetReaderBlockingNotice(BlockingNotice notice, void* userData) { m_ReaderNotice = notice; m_ReaderNoticeData = userData; }
    void SetWriterBlockingNotice(BlockingNotice notice, void* userData) { m_WriterNotice = notice; m_WriterNoticeData = userData; }
    void SetReaderSpinCallback(SpinCallback callback, void* userData) { m_ReaderSpin = callback; m_ReaderSpinData = userData; }

    double GetReaderBlockedSeconds() const { return m_Stats.readerBlockedSeconds; }
    double GetWriterBlockedSeconds() const { return m_Stats.writerBlockedSeconds; }

    // Producer side. Values are stored unaligned.
    template<class T>
    void WriteValueType(const T& value)
    {
        size_type offset = m_Writer.offset;
        size_type end = offset + static_cast<size_type>(sizeof(T));
        if (end > m_Writer.writableEnd - m_Config.reserve && !WriteOverflow(offset, end))
            return;
        m_Writer.offset = end;
        std::memcpy(m_Writer.buffer + offset, &value, sizeof(T));
    }

    // Consumer side: the next value, copied out (values are unaligned in the ring).
    template<class T>
    T ReadValueType()
    {
        T value;
        size_type offset = m_Reader.offset;
        size_type end = offset + static_cast<size_type>(sizeof(T));
        if (end > m_Reader.readableEnd && !ReadOverflow(offset, end))
        {
            std::memset(static_cast<void*>(&value), 0, sizeof(T));
            return value;
        }
        m_Reader.offset = end;
        std::memcpy(static_cast<void*>(&value), m_Reader.buffer + offset, sizeof(T));
        return value;
    }

    // A block of size bytes at the position rounded up to alignment (a power of two), wrapped
    // like every value; the caller stores (loads) the bytes. Null when the stream has failed
    // (a read past the end of a read-only block gives a block of zeros). Inline: the command
    // stream reserves every value this way on both sides.
    __attribute__((always_inline)) void* WriteReserve(size_type size, size_type alignment = 1)
    {
        size_type offset = (m_Writer.offset + alignment - 1) & ~(alignment - 1);
        size_type end = offset + size;
        if (end > m_Writer.writableEnd - m_Config.reserve && !WriteOverflow(offset, end))
            return nullptr;
        m_Writer.offset = end;
        return m_Writer.buffer + offset;
    }
    __attribute__((always_inline)) const void* ReadReserve(size_type size, size_type alignment = 1)
    {
        size_type offset = (m_Reader.offset + alignment - 1) & ~(alignment - 1);
        size_type end = offset + size;
        if (end > m_Reader.readableEnd && !ReadOverflow(offset, end))
            return FailedRead(size);
        m_Reader.offset = end;
        return m_Reader.buffer + offset;
    }

    void WriteSubmitData()
    {
        if (m_Writer.lapBase + m_Writer.offset - m_Writer.published >= m_Config.wakeThreshold)
            WriteFlushData();
    }
    void ReadReleaseData()
    {
        if (m_Reader.lapBase + m_Reader.offset - m_Reader.published >= m_Config.wakeThreshold)
            ReadFlushData();
    }
    void WriteFlushData();
    void ReadFlushData();
    // Wake the other side when it sleeps (without publishing anything new).
    void SendWriteSignal();
    void SendReadSignal();

    // A block of any size, in chunks that are published one by one, so a block larger than
    // the ring passes through it while the consumer reads.
    void WriteStreamingData(const void* data, size_type size, size_type alignment, size_type chunkSize);
    // destination may be null (the data is skipped).
    void ReadStreamingData(void* destination, size_type size, size_type alignment, size_type chunkSize);

    // Both take the value's offset and end and may move them (wrap to the start).
    bool HandleWriteOverflow(size_type& offset, size_type& end);
    bool DropWritesIfAbandoned();
    bool HandleReadOverflow(size_type& offset, size_type& end);

private:
    // The inline paths' way into the overflow handling: the position goes through copies, so
    // that the common path keeps it in registers instead of storing it for the call.
    __attribute__((always_inline)) bool WriteOverflow(size_type& offset, size_type& end)
    {
        size_type o = offset, e = end;
        const bool ok = HandleWriteOverflow(o, e);
        offset = o;
        end = e;
        return ok;
    }
    __attribute__((always_inline)) bool ReadOverflow(size_type& offset, size_type& end)
    {
        size_type o = offset, e = end;
        const bool ok = HandleReadOverflow(o, e);
        offset = o;
        end = e;
        return ok;
    }
    // What a failed read hands out: zeros for small values, else null.
    static const void* FailedRead(size_type size);
    static constexpr size_type kReadWindow = 4096;
    void PrefetchAhead(size_type offset, size_type end);
    static constexpr size_type kWriteWindow = 4096;
    void PrefetchForWrite(size_type offset, size_type end);
    size_type ComputeWritableEnd(size_type readerTotal) const;
    size_type ComputeReadableEnd(size_type writerTotal) const;
    void PublishWriter();
    void PublishReader();

    struct alignas(64) Config
    {
        Mode mode = kModeReadOnly;
        char* ownedBuffer = nullptr;
        MemLabelIdentifier label = kMemUtility;
        size_type size = 0;
        size_type reserve = 0;
        size_type spinCount = kDefaultSpinCount;
        size_type growStep = kDefaultGrowStep;
        size_type wakeThreshold = 0;
        Semaphore* readerWakesWriter = nullptr;
        Semaphore* writerWakesReader = nullptr;
    };
    struct alignas(64) Stats
    {
        double readerBlockedSeconds = 0.0;
        double writerBlockedSeconds = 0.0;
    };
    // Each side's published position, with the other side's waiting flag beside it: the side
    // that publishes is the one that looks at (and clears) that flag, so the line stays with it.
    struct alignas(64) Published
    {
        std::atomic<size_type> total{ 0 };
        std::atomic<int32_t> otherWaiting{ 0 };
    };
    struct alignas(64) ReaderSide
    {
        size_type offset = 0;
        size_type readableEnd = 0; // data is known to be there up to here
        size_type lapBase = 0;     // total of the bytes of the previous laps
        size_type bufferSize = 0;
        char* buffer = nullptr;
        size_type published = 0;  // this side's last published total
        size_type prefetched = 0; // lines are requested up to here (threaded mode)
        bool failed = false;
    };
    struct alignas(64) WriterSide
    {
        size_type offset = 0;
        size_type writableEnd = 0; // space is known to be free up to here
        size_type lapBase = 0;
        size_type bufferSize = 0;
        char* buffer = nullptr;
        size_type published = 0; // this side's last published total
        bool failed = false;
    };

    Config m_Config;
    Stats m_Stats;
    Published m_ReaderTotal;
    Published m_WriterTotal;
    std::atomic<bool> m_ReadingAbandoned{ false };
    ReaderSide m_Reader;
    WriterSide m_Writer;

    BlockingNotice m_ReaderNotice = nullptr;
    void* m_ReaderNoticeData = nullptr;
    BlockingNotice m_WriterNotice = nullptr;
    void* m_WriterNoticeData = nullptr;
    SpinCallback m_ReaderSpin = nullptr;
    void* m_ReaderSpinData = nullptr;
};
