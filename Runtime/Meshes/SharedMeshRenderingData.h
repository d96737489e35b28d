// SharedMeshRenderingData: the GPU side of a mesh (or of sprite geometry): its index buffer, up
// to four vertex-buffer streams and the interned vertex format that describes them, shared by
// reference count with render nodes, skinning jobs and the render thread. Written on the main
// thread by its owner's upload; read anywhere through a reference. A buffer that two records
// point at (the copy-on-write of a mesh whose old record a frame still draws from) is held by
// both through one SharedGfxBuffer: each record lets go of it on its own, the last one deletes it.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstdint>

class GfxDevice;
class SharedGfxBuffer;
class VertexFormat;

class SharedMeshRenderingData : public ThreadSharedObject
{
public:
    struct Stream
    {
        GfxBuffer* buffer = nullptr; // null: no stream (the first ends the list)
        uint32_t stride = 0;
    };

    // Buffer slots: the index buffer, then the four streams.
    enum
    {
        kIndexSlot = 0,
        kFirstStreamSlot = 1,
        kSlotCount = 5
    };

    explicit SharedMeshRenderingData(MemLabelIdentifier label) : memoryLabel(label) {}
    // A copy that shares the buffers (the copy-on-write of a mesh's rendering data). With a
    // device, every buffer becomes held by both records, so the holders of `other` keep drawing
    // from it whatever the copy's owner does with its own; without one (no buffers can be
    // live then) the pointers are copied as they are.
    SharedMeshRenderingData(SharedMeshRenderingData& other, MemLabelIdentifier label, GfxDevice* device);
    // Lets go of the buffers it shares with other records; a buffer it holds alone is its
    // owner's to delete (ReleaseBuffers) before the last release.
    ~SharedMeshRenderingData() override;

    void Release() { ThreadSharedObject::Release(memoryLabel); }
    // Deletes the index and stream buffers, clears every stride and the format.
    void ReleaseBuffers(GfxDevice& device);
    // Nulls the buffers without deleting them, for a device that went away with them.
    void ForgetBuffers();
    // Writes in place when the index buffer's descriptor is the same and its mode is 1 or 2,
    // else makes a new buffer.
    void UpdateIndexBuffer(GfxDevice& device, const BufferDesc& desc, const void* data, uint32_t flags);
    int GetStreamCount() const;

    // Whether the slot's buffer is this record's alone, so it may be written in place: true for
    // a buffer never shared or one whose other holders have all let go (the hold is dropped
    // then), false while another record still points at it.
    bool MakeBufferExclusive(int slot);
    // Gives up the slot's buffer: deleted at once when it is this record's alone, else left to
    // the last record that holds it. The slot is null afterwards.
    void LetGoOfBuffer(GfxDevice& device, int slot);

    GfxBuffer* indexBuffer = nullptr;
    Stream vertexStreams[4];
    VertexFormat* vertexFormat = nullptr;
    MemLabelIdentifier memoryLabel;

private:
    GfxBuffer*& SlotBuffer(int slot) { return slot == kIndexSlot ? indexBuffer : vertexStreams[slot - kFirstStreamSlot].buffer; }

    // Per slot, the hold shared with other records on the slot's buffer; null for a buffer this
    // record has alone (the common case: nothing is allocated until a copy shares it).
    SharedGfxBuffer* m_SharedHolds[kSlotCount] = {};
};

// Whether a buffer made from desc may be written in place by an update of the same descriptor.
bool CanUpdateBufferInPlace(const GfxBuffer* buffer, const BufferDesc& desc);
