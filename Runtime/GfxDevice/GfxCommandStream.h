// The encoding of the graphics command stream: how each kind of value is laid into a
// ThreadedStreamBuffer by the threaded client and read back, in the same order and with the
// same rounding, by the render-thread worker (and by display-list replay). No length fields
// and no type tags: both sides must reserve exactly the same sequence of values per command.
//
//   u32 / i32 / f32       4 bytes at the position, not rounded
//   flag8                 one byte 0/1 and 3 undefined bytes
//   ptr / u64 / i64       8 bytes at the position rounded up to 8 (skipped bytes undefined)
//   record(n) / record8   n bytes as one value; record8 rounds its start to 8
//   data(n)               n raw bytes, the position then rounded up to 4
//   streamed(n)           u32 n, then chunks of at most 4,096 bytes, each followed by the
//                         marker 1234 and published, so data larger than the ring passes it
//   bufdata(n, byRef)     an address (by reference), streamed (live stream), or data inline
//                         between two submits (while recording, or for an empty block)
#pragma once

#include "Runtime/GfxDevice/GfxCommands.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr uint32_t kGfxStreamChunkSize = 4096;
constexpr uint32_t kGfxLiveStreamSize = 8 * 1024 * 1024;

class GfxCommandWriter
{
public:
    explicit GfxCommandWriter(ThreadedStreamBuffer& stream) : m_Stream(stream) {}

    ThreadedStreamBuffer& Stream() { return m_Stream; }
    // While recording a display list, buffer data goes inline (a list holds its own data).
    void SetRecording(bool recording) { m_Recording = recording; }
    bool IsRecording() const { return m_Recording; }

    __attribute__((always_inline)) void WriteCommand(GfxCommand id) { WriteU32(id); }
    __attribute__((always_inline)) void WriteU32(uint32_t v) { Store(&v, 4, 1); }
    __attribute__((always_inline)) void WriteI32(int32_t v) { Store(&v, 4, 1); }
    __attribute__((always_inline)) void WriteF32(float v) { Store(&v, 4, 1); }
    void WriteFlag8(bool v);
    __attribute__((always_inline)) void WritePtr(const void* p) { Store(&p, 8, 8); }
    __attribute__((always_inline)) void WriteU64(uint64_t v) { Store(&v, 8, 8); }
    __attribute__((always_inline)) void WriteI64(int64_t v) { Store(&v, 8, 8); }
    // An 8-byte value at the position as it is (the compute-resources command's rule).
    __attribute__((always_inline)) void WriteUnaligned64(uint64_t v) { Store(&v, 8, 1); }
    __attribute__((always_inline)) void WriteRecord(const void* record, uint32_t size) { Store(record, size, 1); }
    __attribute__((always_inline)) void WriteRecord8(const void* record, uint32_t size) { Store(record, size, 8); }
    template<class T> __attribute__((always_inline)) void WriteRecord(const T& record) { WriteRecord(&record, sizeof(T)); }
    template<class T> __attribute__((always_inline)) void WriteRecord8(const T& record) { WriteRecord8(&record, sizeof(T)); }
    void WriteData(const void* data, uint32_t size);
    void WriteStreamed(const void* data, uint32_t size);
    void WriteBufferData(const void* data, uint32_t size, bool byReference);
    // Publishes the position (this command and every unsubmitted one before it) and wakes
    // the reader when it sleeps.
    void Submit() { m_Stream.WriteSubmitData(); }

private:
    // Inline: with the size known at the call the copy is a few moves.
    __attribute__((always_inline)) void Store(const void* value, uint32_t size, uint32_t alignment)
    {
        if (void* slot = m_Stream.WriteReserve(size, alignment))
            std::memcpy(slot, value, size);
    }
    ThreadedStreamBuffer& m_Stream;
    bool m_Recording = false;
};

class GfxCommandReader
{
public:
    explicit GfxCommandReader(ThreadedStreamBuffer& stream) : m_Stream(stream) {}

    ThreadedStreamBuffer& Stream() { return m_Stream; }
    // Reading a recorded display list: buffer data was written inline.
    void SetReadingRecording(bool recording) { m_Recording = recording; }

    __attribute__((always_inline)) GfxCommand ReadCommand() { return static_cast<GfxCommand>(ReadU32()); }
    __attribute__((always_inline)) uint32_t ReadU32() { return Load<uint32_t>(1); }
    __attribute__((always_inline)) int32_t ReadI32() { return Load<int32_t>(1); }
    __attribute__((always_inline)) float ReadF32() { return Load<float>(1); }
    bool ReadFlag8();
    __attribute__((always_inline)) void* ReadPtr() { return Load<void*>(8); }
    __attribute__((always_inline)) uint64_t ReadU64() { return Load<uint64_t>(8); }
    __attribute__((always_inline)) int64_t ReadI64() { return Load<int64_t>(8); }
    __attribute__((always_inline)) uint64_t ReadUnaligned64() { return Load<uint64_t>(1); }
    // The record's bytes in the stream (valid until the reader releases them).
    __attribute__((always_inline)) const void* ReadRecord(uint32_t size) { return m_Stream.ReadReserve(size, 1); }
    __attribute__((always_inline)) const void* ReadRecord8(uint32_t size) { return m_Stream.ReadReserve(size, 8); }
    template<class T> __attribute__((always_inline)) T ReadRecord() { return Copy<T>(ReadRecord(sizeof(T))); }
    template<class T> __attribute__((always_inline)) T ReadRecord8() { return Copy<T>(ReadRecord8(sizeof(T))); }
    const void* ReadData(uint32_t size);
    // Copies streamed data into destination (null: skips it); returns the size the writer sent.
    uint32_t ReadStreamed(void* destination, uint32_t capacity);
    // The two halves of ReadStreamed, for a reader that sizes its destination first: the size
    // word, then the chunks of that many bytes (null destination: skipped).
    uint32_t ReadStreamedSize();
    void ReadStreamedChunks(void* destination, uint32_t size, uint32_t capacity = 0xFFFFFFFFu);
    // Buffer data of the given size: by reference, the writer's address; else the bytes,
    // copied into destination when streamed, or a pointer into the stream when inline.
    const void* ReadBufferData(void* destination, uint32_t size, bool byReference);
    void Release() { m_Stream.ReadReleaseData(); }

private:
    template<class T> __attribute__((always_inline)) T Load(uint32_t alignment) { return Copy<T>(m_Stream.ReadReserve(sizeof(T), alignment)); }
    template<class T> __attribute__((always_inline)) static T Copy(const void* bytes)
    {
        // Every value of the worker's handlers passes here: the bytes are written once.
        if (bytes == nullptr)
            return T{};
        T value;
        std::memcpy(static_cast<void*>(&value), bytes, sizeof(T));
        return value;
    }
    ThreadedStreamBuffer& m_Stream;
    bool m_Recording = false;
};
