/*
 * Ties the life of a device compute buffer and its ID to a ComputeBuffer object, and does nothing
 * where there is no main device or no ID.
 */
#include "Runtime/GfxDevice/ComputeBuffer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

ComputeBuffer::ComputeBuffer(size_t count, size_t stride, uint32_t flags) : m_Count(count), m_Stride(stride), m_Flags(flags)
{
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr)
        return;
    m_BufferID = device->CreateComputeBufferID();
    device->CreateComputeBuffer(m_BufferID, count, stride, flags);
}

ComputeBuffer::~ComputeBuffer()
{
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr || m_BufferID == 0)
        return;
    // The buffer goes before its ID, so the ID cannot be given out again while it still names a
    // live buffer.
    device->DestroyComputeBuffer(m_BufferID);
    device->FreeComputeBufferID(m_BufferID);
}

void ComputeBuffer::CopyCount(const ComputeBuffer* source, const ComputeBuffer* destination, uint32_t destinationOffset)
{
    if (source == nullptr || destination == nullptr || source->m_BufferID == 0 || destination->m_BufferID == 0)
        return;
    // Either flag is enough: a buffer with flags 2, 4 or 6 passes.
    if ((source->m_Flags & (kComputeBufferAppend | kComputeBufferCounter)) == 0)
        return;
    if (GfxDevice* device = GetMainGfxDevice())
        device->CopyComputeBufferCount(source->m_BufferID, destination->m_BufferID, destinationOffset);
}
