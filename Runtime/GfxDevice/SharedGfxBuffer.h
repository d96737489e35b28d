// A device buffer shared by reference count: the canvas that fills it, the renderers it hands
// to cameras and draws recorded for the render thread may each hold it. The last holder deletes
// the buffer on its device. Holders on any thread; the deletion runs where the last one lets go.
#pragma once

#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Threads/ThreadSharedObject.h"

class GfxBuffer;
class GfxDevice;

class SharedGfxBuffer : public ThreadSharedObject
{
public:
    SharedGfxBuffer(GfxDevice& device, GfxBuffer* buffer) : m_Device(device), m_Buffer(buffer) {}
    ~SharedGfxBuffer() override;
    GfxBuffer* GetBuffer() const { return m_Buffer; }
    // For a device that went away with its buffers: the last release then frees only this holder.
    void ForgetBuffer() { m_Buffer = nullptr; }
    // Made under kMemGeometry by every owner.
    void Release() { ThreadSharedObject::Release(kMemGeometry); }

private:
    GfxDevice& m_Device;
    GfxBuffer* m_Buffer;
};
