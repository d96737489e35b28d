#include "Runtime/Meshes/SharedMeshRenderingData.h"

#include "Runtime/GfxDevice/GfxDevice.h"

SharedMeshRenderingData::SharedMeshRenderingData(const SharedMeshRenderingData& other, MemLabelIdentifier label)
    : indexBuffer(other.indexBuffer), vertexFormat(other.vertexFormat), memoryLabel(label)
{
    for (int s = 0; s < 4; ++s)
        vertexStreams[s] = other.vertexStreams[s];
}

void SharedMeshRenderingData::ReleaseBuffers(GfxDevice& device)
{
    if (indexBuffer != nullptr)
        device.DeleteBuffer(indexBuffer);
    indexBuffer = nullptr;
    for (Stream& s : vertexStreams)
    {
        if (s.buffer != nullptr)
            device.DeleteBuffer(s.buffer);
        s = Stream();
    }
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
    if (CanUpdateBufferInPlace(indexBuffer, desc))
    {
        device.UpdateBuffer(indexBuffer, data, flags);
        return;
    }
    if (indexBuffer != nullptr)
        device.DeleteBuffer(indexBuffer);
    indexBuffer = device.CreateBuffer(desc, data, flags);
}

int SharedMeshRenderingData::GetStreamCount() const
{
    int n = 0;
    while (n < 4 && vertexStreams[n].buffer != nullptr)
        ++n;
    return n;
}
