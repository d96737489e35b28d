// SharedMeshRenderingData: the GPU side of a mesh (or of sprite geometry): its index buffer, up
// to four vertex-buffer streams and the interned vertex format that describes them, shared by
// reference count with render nodes, skinning jobs and the render thread. Written on the main
// thread by its owner's upload; read anywhere through a reference.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstdint>

class GfxDevice;
class VertexFormat;

class SharedMeshRenderingData : public ThreadSharedObject
{
public:
    struct Stream
    {
        GfxBuffer* buffer = nullptr; // null: no stream (the first ends the list)
        uint32_t stride = 0;
    };

    explicit SharedMeshRenderingData(MemLabelIdentifier label) : memoryLabel(label) {}
    // A copy that shares the buffers (the copy-on-write of a mesh's rendering data).
    SharedMeshRenderingData(const SharedMeshRenderingData& other, MemLabelIdentifier label);

    void Release() { ThreadSharedObject::Release(memoryLabel); }
    // Deletes the index and stream buffers, clears every stride and the format.
    void ReleaseBuffers(GfxDevice& device);
    // Writes in place when the index buffer's descriptor is the same and its mode is 1 or 2,
    // else makes a new buffer.
    void UpdateIndexBuffer(GfxDevice& device, const BufferDesc& desc, const void* data, uint32_t flags);
    int GetStreamCount() const;

    GfxBuffer* indexBuffer = nullptr;
    Stream vertexStreams[4];
    VertexFormat* vertexFormat = nullptr;
    MemLabelIdentifier memoryLabel;
};

// Whether a buffer made from desc may be written in place by an update of the same descriptor.
bool CanUpdateBufferInPlace(const GfxBuffer* buffer, const BufferDesc& desc);
