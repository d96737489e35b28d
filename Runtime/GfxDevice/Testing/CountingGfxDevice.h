// The null test device with memory behind its buffers, state objects that are distinct
// addresses, and a dynamic vertex buffer that records the chunks it receives.
#pragma once

#include "Runtime/GfxDevice/Testing/NullGfxDeviceBase.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <cstring>
#include <memory>

namespace gfxtest
{
// BeginBufferWrite hands out pointers into this storage. CreateBuffer sizes it once and nothing
// here resizes it, so such a pointer holds until DeleteBuffer.
class MemoryBuffer : public GfxBuffer
{
public:
    std::vector<uint8_t> bytes;
};

class RecordingDynamicVBO : public DynamicVBO
{
public:
    struct Chunk
    {
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
        uint32_t chunkIndex = 0;
    };
    // Grows by one entry per reservation and is not trimmed here. When it reallocates, the chunks
    // are moved and their inner vectors keep their heap blocks, so vertex and index pointers
    // handed out earlier stay good.
    std::vector<Chunk> reserved;
    std::vector<uint32_t> drawnIdentities;
    GfxDevice* device = nullptr; // flushed before a reservation or a draw, as back ends do
    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, uint32_t, DynamicVBOChunkHandle* handle) override
    {
        if (device != nullptr)
            device->FlushDynamicGeometry();
        reserved.push_back(Chunk());
        // Widened before multiplying: a stride of 65536 with 65536 vertices would wrap to 0 in 32
        // bits.
        reserved.back().vertices.resize(static_cast<size_t>(stride) * maxVertices);
        reserved.back().indices.resize(maxIndices);
        // The identity is read from the caller's handle, not assigned here, so it has to be set
        // before the call. DrawChunk records the same field, which lets a test match draws to
        // reservations.
        reserved.back().chunkIndex = handle->chunkIndex;
        handle->vertexData = reserved.back().vertices.data();
        // An empty vector's data() need not be null, so a chunk without indices gets an explicit
        // null.
        handle->indexData = maxIndices != 0 ? reserved.back().indices.data() : nullptr;
        return true;
    }
    // The written counts are dropped, so the vectors in reserved keep their full reserved sizes,
    // not what was committed.
    void ReleaseChunk(DynamicVBOChunkHandle*, uint32_t, uint32_t) override {}
    void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t, uint32_t, VertexDeclaration*, const DynamicVBODrawRange*, int) override
    {
        if (device != nullptr)
            device->FlushDynamicGeometry();
        drawnIdentities.push_back(handle.chunkIndex);
    }
};

class CountingGfxDevice : public NullGfxDeviceBase
{
public:
    CountingGfxDevice() { m_IsThreadable = true; }
    ~CountingGfxDevice() override
    {
        // Jobs still filling a chunk write into the recording's memory.
        FinishBatchedGeometryChunk(false);
        // m_Recording is destroyed before the base destructor runs, so the base must not be left
        // pointing at it. A vertex buffer from elsewhere is left alone.
        if (m_DynamicVBO == m_Recording.get())
            m_DynamicVBO = nullptr;
    }
    const DeviceBlendState* CreateBlendState(const BlendStateDesc&) override
    {
        Count("CreateBlendState");
        // The address serves only as an identity. The first 64 calls get different ones; the 65th
        // wraps to index 0 and repeats the first.
        return reinterpret_cast<const DeviceBlendState*>(&m_States[m_NextState++ % 64]);
    }
    GfxBuffer* CreateBuffer(const BufferDesc& desc, const void* initialData, uint32_t) override
    {
        Count("CreateBuffer");
        MemoryBuffer* b = new MemoryBuffer();
        b->m_Desc = desc;
        b->bytes.assign(static_cast<size_t>(desc.size), 0);
        // Reads desc.size bytes, so the initial data must be at least that long. Without it the
        // buffer stays zeroed.
        if (initialData != nullptr)
            std::memcpy(b->bytes.data(), initialData, b->bytes.size());
        return b;
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t) override
    {
        Count("BeginBufferWrite");
        // The offset is in bytes and is not checked against the size. The cast relies on the
        // buffer having come from CreateBuffer.
        return static_cast<MemoryBuffer*>(buffer)->bytes.data() + offset;
    }
    void EndBufferWrite(GfxBuffer*, size_t) override { Count("EndBufferWrite"); }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        Count("DeleteBuffer");
        delete buffer;
    }
    void UploadTexture2D(TextureID, TextureDimension, const uint8_t* data, size_t size, int, int, TextureFormat, int, uint32_t, int,
                         TextureColorSpace) override
    {
        Count("UploadTexture2D");
        // Copied, so the caller may free its data afterwards. Both upload methods overwrite this
        // one record, which leaves only the latest upload.
        lastUpload.assign(data, data + size);
    }
    void UploadTextureCubeArray(TextureID, const uint8_t* data, size_t faceDataSize, int, int cubeCount, TextureFormat, int, uint32_t,
                                TextureColorSpace) override
    {
        Count("UploadTextureCubeArray");
        // The size given is for one face: 256 bytes a face and 2 cubes make 256 * 6 * 2 = 3072
        // bytes copied.
        lastUpload.assign(data, data + faceDataSize * 6u * static_cast<size_t>(cubeCount));
    }
    void CreateComputeConstants(int count, const uint32_t*, ConstantBufferHandle* out) override
    {
        Count("CreateComputeConstants");
        // Handles are addresses into the array the blend states also use, and each call starts
        // again at index 0, so they are not unique between calls. The count must not exceed 64.
        for (int i = 0; i < count; ++i)
            out[i] = &m_States[i];
    }
    void DestroyComputeConstants(int, ConstantBufferHandle*) override { Count("DestroyComputeConstants"); }
    void ApplyComputeResources(int, const TextureID*, const TextureDimension*, const int*, const uint32_t*, int bufferCount, const ComputeBufferID*,
                               const int*, const int64_t* counterBindings, int randomWriteCount, const TextureID*, const ComputeBufferID*, const int*,
                               const int64_t* randomWriteCounterBindings) override
    {
        Count("ApplyComputeResources");
        // Both counter arrays must hold as many entries as their counts say; each call replaces
        // the previous record.
        lastCounters.assign(counterBindings, counterBindings + bufferCount);
        lastRandomWriteCounters.assign(randomWriteCounterBindings, randomWriteCounterBindings + randomWriteCount);
    }
    void DrawBuffers(GfxBuffer*, const VertexStreamBinding*, int, const DrawRange*, int, VertexDeclaration*, uint32_t) override { Count("DrawBuffers"); }
    void SetGlobalDepthBias(float bias, float slopeBias) override
    {
        Count("SetGlobalDepthBias");
        // The base version still runs, so counting the call does not change what it does.
        GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    }
    DynamicVBO* CreateDynamicVBO() override
    {
        // The device keeps ownership and the caller gets a plain pointer. A second call destroys
        // the earlier recording along with its chunks.
        m_Recording = std::make_unique<RecordingDynamicVBO>();
        m_Recording->device = this;
        return m_Recording.get();
    }
    // Null until CreateDynamicVBO has run.
    RecordingDynamicVBO* Recording() { return m_Recording.get(); }
    bool CreateColorSurfaceOnDevice(RenderSurfaceBase* surface, RenderTextureFormat) override
    {
        Count("CreateColorSurfaceOnDevice");
        // Copied before the result is returned, so a creation told to fail is recorded too.
        createdSurface = *surface;
        return colorSurfacesSucceed;
    }
    bool CreateDepthSurfaceOnDevice(RenderSurfaceBase* surface, DepthBufferFormat format) override
    {
        createdSurface = *surface;
        // The base decides the result here; colorSurfacesSucceed has no say in depth surfaces.
        return NullGfxDeviceBase::CreateDepthSurfaceOnDevice(surface, format);
    }
    void AliasSurfaceOnDevice(RenderSurfaceBase* surface, TextureID) override
    {
        Count("AliasSurfaceOnDevice");
        createdSurface = *surface;
    }
    void PresentFrameWithArgument(int) override { Count("PresentFrameWithArgument"); }
    VertexDeclaration* GetVertexDeclaration(const VertexLayoutKey&) override
    {
        Count("GetVertexDeclaration");
        // Every layout gets the same declaration, so a test can compare with DeviceDeclaration()
        // but cannot tell layouts apart by it.
        return &m_Declaration;
    }
    VertexDeclaration* DeviceDeclaration() { return &m_Declaration; }
    bool colorSurfacesSucceed = true;
    // The record the last surface creation (colour, depth or alias) was handed, as it stood then.
    RenderSurfaceBase createdSurface{};
    int SurfaceRecordSize(bool) const override { return static_cast<int>(sizeof(RenderSurfaceBase)); }
    bool IsValidState() override { return true; }
    bool IsFrameEndDeferred() const override { return false; }

    std::vector<uint8_t> lastUpload;
    std::vector<int64_t> lastCounters, lastRandomWriteCounters;

private:
    int m_States[64] = {};
    int m_NextState = 0;
    VertexDeclaration m_Declaration;
    std::unique_ptr<RecordingDynamicVBO> m_Recording;
};
} // namespace gfxtest
