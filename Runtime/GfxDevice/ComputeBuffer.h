// ComputeBuffer: the engine's compute buffer object, a device buffer (by ID) of count elements of
// stride bytes with its kind flags (2 append, 4 counter: the buffer has a hidden counter), made
// and freed through the main device. Main thread.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

class ComputeBuffer
{
public:
    enum Kind : uint32_t
    {
        kComputeBufferAppend = 2,
        kComputeBufferCounter = 4,
    };

    // Without a main device the buffer has no device buffer (ID 0).
    ComputeBuffer(size_t count, size_t stride, uint32_t flags);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    uint32_t GetFlags() const { return m_Flags; }
    ComputeBufferID GetBufferID() const { return m_BufferID; }
    size_t GetCount() const { return m_Count; }
    size_t GetStride() const { return m_Stride; }

    // Copies the source's counter into the destination at the byte offset; only between two
    // buffers that exist on the device, from an append or counter buffer. Otherwise nothing.
    static void CopyCount(const ComputeBuffer* source, const ComputeBuffer* destination, uint32_t destinationOffset);

private:
    size_t m_Count;
    size_t m_Stride;
    uint32_t m_Flags;
    ComputeBufferID m_BufferID = 0;
};
