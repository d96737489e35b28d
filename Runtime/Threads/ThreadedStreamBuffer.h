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

    // A growable buffer whose growth failed takes no more writes (they are dropped) until
    // ResetGrowable or Destroy; a read past the end of a read-only block returns zeros.
    bool HasWriteFailed() const { return m_Writer.failed; }
    bool HasReadFailed() const { return m_Reader.failed; }

    void SetSpinCount(size_type count) { m_Config.spinCount = count; }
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
        if (end > m_Writer.writableEnd - m_Config.reserve && !HandleWriteOverflow(offset, end))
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
        if (end > m_Reader.readableEnd && !HandleReadOverflow(offset, end))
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
    // (a read past the end of a read-only block gives a block of zeros).
    void* WriteReserve(size_type size, size_type alignment = 1);
    const void* ReadReserve(size_type size, size_type alignment = 1);

    void WriteSubmitData();
    void ReadReleaseData();
    void SendWriteSignal();
    void SendReadSignal();

    // A block of any size, in chunks that are published one by one, so a block larger than
    // the ring passes through it while the consumer reads.
    void WriteStreamingData(const void* data, size_type size, size_type alignment, size_type chunkSize);
    // destination may be null (the data is skipped).
    void ReadStreamingData(void* destination, size_type size, size_type alignment, size_type chunkSize);

    // Both take the value's offset and end and may move them (wrap to the start).
    bool HandleWriteOverflow(size_type& offset, size_type& end);
    bool HandleReadOverflow(size_type& offset, size_type& end);

private:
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
        Semaphore* readerWakesWriter = nullptr;
        Semaphore* writerWakesReader = nullptr;
        std::atomic<int32_t> writerWaiting{ 0 };
        std::atomic<int32_t> readerWaiting{ 0 };
    };
    struct alignas(64) Stats
    {
        double readerBlockedSeconds = 0.0;
        double writerBlockedSeconds = 0.0;
    };
    struct alignas(64) Published
    {
        std::atomic<size_type> total{ 0 };
    };
    struct alignas(64) ReaderSide
    {
        size_type offset = 0;
        size_type readableEnd = 0; // data is known to be there up to here
        size_type lapBase = 0;     // total of the bytes of the previous laps
        size_type bufferSize = 0;
        char* buffer = nullptr;
        bool failed = false;
    };
    struct alignas(64) WriterSide
    {
        size_type offset = 0;
        size_type writableEnd = 0; // space is known to be free up to here
        size_type lapBase = 0;
        size_type bufferSize = 0;
        char* buffer = nullptr;
        bool failed = false;
    };

    Config m_Config;
    Stats m_Stats;
    Published m_ReaderTotal;
    Published m_WriterTotal;
    ReaderSide m_Reader;
    WriterSide m_Writer;

    BlockingNotice m_ReaderNotice = nullptr;
    void* m_ReaderNoticeData = nullptr;
    BlockingNotice m_WriterNotice = nullptr;
    void* m_WriterNoticeData = nullptr;
    SpinCallback m_ReaderSpin = nullptr;
    void* m_ReaderSpinData = nullptr;
};
