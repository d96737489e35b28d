// GrowableByteBuffer: a byte buffer that owns its storage under a memory label, 64-byte aligned,
// and grows as values are appended at aligned offsets. Recorded streams (command buffers) are
// written into it and read back in place. One thread at a time.
#pragma once

#include "Runtime/Memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>

class GrowableByteBuffer
{
public:
    explicit GrowableByteBuffer(MemLabelIdentifier label) : m_Label(label) {}
    // Same bytes, capacity, label and carried word.
    GrowableByteBuffer(const GrowableByteBuffer& other);
    GrowableByteBuffer& operator=(const GrowableByteBuffer&) = delete;
    ~GrowableByteBuffer();

    MemLabelIdentifier GetLabel() const { return m_Label; }
    const uint8_t* GetData() const { return m_Data; }
    uint8_t* GetData() { return m_Data; }
    size_t GetSize() const { return m_Size; }
    size_t GetCapacity() const { return m_Capacity; }
    uint32_t GetCarriedWord() const { return m_CarriedWord; }
    void SetCarriedWord(uint32_t word) { m_CarriedWord = word; }

    // Pads the used size up to a multiple of alignment (a power of two) with zero bytes, then
    // appends count zero bytes; returns the offset of the first of them. Pointers into the
    // buffer are invalid after the call.
    size_t Append(size_t count, size_t alignment);
    // Append, then copies the bytes in.
    size_t Append(const void* bytes, size_t count, size_t alignment);
    void Reserve(size_t capacity);
    // Keeps the storage.
    void Clear() { m_Size = 0; }
    // Drops the bytes from size on (a size at or past the used size changes nothing).
    void Truncate(size_t size)
    {
        if (size < m_Size)
            m_Size = size;
    }

private:
    MemLabelIdentifier m_Label;
    uint8_t* m_Data = nullptr;
    size_t m_Capacity = 0;
    size_t m_Size = 0;
    uint32_t m_CarriedWord = 0;
};
