#include "Runtime/Meshes/SharedMeshRenderingData.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SharedGfxBuffer.h"

SharedMeshRenderingData::SharedMeshRenderingData(SharedMeshRenderingData& other, MemLabelIdentifier label, GfxDevice* device)
    : indexBuffer(other.indexBuffer), vertexFormat(other.vertexFormat), memoryLabel(label)
{
    for (int s = 0; s < 4; ++s)
        vertexStreams[s] = other.vertexStreams[s];
    if (device == nullptr)
        return;
    // The holders of `other` (a frame's render nodes) may draw after this copy's owner replaced
    // or released its buffers: each shared buffer goes to whichever record lets go of it last.
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        GfxBuffer* buffer = other.SlotBuffer(slot);
        if (buffer == nullptr)
            continue;
        SharedGfxBuffer*& hold = other.m_SharedHolds[slot];
        if (hold == nullptr)
            hold = ORVEX_NEW(SharedGfxBuffer, kMemGeometry)(*device, buffer);
        hold->Retain();
        m_SharedHolds[slot] = hold;
    }
}

SharedMeshRenderingData::~SharedMeshRenderingData()
{
    for (SharedGfxBuffer*& hold : m_SharedHolds)
        if (hold != nullptr)
        {
            hold->Release();
            hold = nullptr;
        }
}

bool SharedMeshRenderingData::MakeBufferExclusive(int slot)
{
    SharedGfxBuffer*& hold = m_SharedHolds[slot];
    if (hold == nullptr)
        return true;
    if (hold->GetRefCount() != 1)
        return false;
    // Every other record let go: the buffer is ours again, to update or delete directly.
    hold->ForgetBuffer();
    hold->Release();
    hold = nullptr;
    return true;
}

void SharedMeshRenderingData::LetGoOfBuffer(GfxDevice& device, int slot)
{
    GfxBuffer*& buffer = SlotBuffer(slot);
    SharedGfxBuffer*& hold = m_SharedHolds[slot];
    if (hold != nullptr)
        hold->Release(); // the last record holding it deletes it
    else if (buffer != nullptr)
        device.DeleteBuffer(buffer);
    hold = nullptr;
    buffer = nullptr;
}

void SharedMeshRenderingData::ReleaseBuffers(GfxDevice& device)
{
    LetGoOfBuffer(device, kIndexSlot);
    for (int s = 0; s < 4; ++s)
    {
        LetGoOfBuffer(device, kFirstStreamSlot + s);
        vertexStreams[s] = Stream();
    }
    vertexFormat = nullptr;
}

void SharedMeshRenderingData::ForgetBuffers()
{
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        SharedGfxBuffer*& hold = m_SharedHolds[slot];
        if (hold != nullptr)
        {
            // The device is gone with the buffer: no record that still holds it may delete it.
            hold->ForgetBuffer();
            hold->Release();
            hold = nullptr;
        }
        SlotBuffer(slot) = nullptr;
    }
    for (Stream& s : vertexStreams)
        s = Stream();
    vertexFormat = nullptr;
}

bool CanUpdateBufferInPlace(const GfxBuffer* buffer, const BufferDesc& desc)
{
    if (buffer == nullptr)
        return false;
    const BufferDesc& have = buffer->m_Desc;
    return have.size == desc.size && have.target == desc.target && have.updateMode == desc.updateMode && have.flags == desc.flags &&
           (desc.updateMode == kGfxBufferModeDynamic || desc.updateMode == kGfxBufferModeStreamed);
}

void SharedMeshRenderingData::UpdateIndexBuffer(GfxDevice& device, const BufferDesc& desc, const void* data, uint32_t flags)
{
    if (CanUpdateBufferInPlace(indexBuffer, desc) && MakeBufferExclusive(kIndexSlot))
    {
        device.UpdateBuffer(indexBuffer, data, flags);
        return;
    }
    LetGoOfBuffer(device, kIndexSlot);
    indexBuffer = device.CreateBuffer(desc, data, flags);
}

int SharedMeshRenderingData::GetStreamCount() const
{
    int n = 0;
    while (n < 4 && vertexStreams[n].buffer != nullptr)
        ++n;
    return n;
}
