// A null test device that records what the drawing layers above the back ends hand it: dynamic
// vertex buffer chunks (reserved sizes, committed counts and bytes, chunk draws with their
// ranges), DrawBuffers calls with their ranges, world matrices and shader value sheets. Whether
// a vertex program counts as bound is up to the test. One thread at a time.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/GfxDevice/Testing/NullGfxDeviceBase.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <cstring>
#include <memory>
#include <vector>

namespace gfxtest
{
class ChunkRecordingVBO : public DynamicVBO
{
public:
    struct Chunk
    {
        uint32_t stride = 0, maxVertices = 0, maxIndices = 0, topology = 0;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
        uint32_t chunkIndex = 0;
        int committedVertices = -1, committedIndices = -1;
    };
    struct Draw
    {
        uint32_t chunkIndex = 0, channelsUsed = 0, channelsSupplied = 0;
        VertexDeclaration* declaration = nullptr;
        std::vector<DynamicVBODrawRange> ranges;
        int committedVertices = 0, committedIndices = 0;
    };
    std::vector<std::unique_ptr<Chunk>> chunks;
    std::vector<Draw> draws;
    bool refuse = false;
    GfxDevice* device = nullptr; // flushed before a reservation or a draw, as back ends do

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, uint32_t topology, DynamicVBOChunkHandle* handle) override
    {
        if (device != nullptr)
            device->FlushDynamicGeometry();
        if (refuse)
            return false;
        auto c = std::make_unique<Chunk>();
        c->stride = stride;
        c->maxVertices = maxVertices;
        c->maxIndices = maxIndices;
        c->topology = topology;
        c->vertices.assign(static_cast<size_t>(stride) * maxVertices, 0xCD);
        c->indices.assign(maxIndices, 0xCDCD);
        c->chunkIndex = static_cast<uint32_t>(chunks.size());
        handle->chunkIndex = c->chunkIndex;
        handle->chunkFrame = CurrentFrame();
        handle->vertexData = maxVertices != 0 ? c->vertices.data() : nullptr;
        handle->indexData = maxIndices != 0 ? c->indices.data() : nullptr;
        chunks.push_back(std::move(c));
        return true;
    }
    void ReleaseChunk(DynamicVBOChunkHandle* handle, uint32_t verticesWritten, uint32_t indicesWritten) override
    {
        if (handle->chunkIndex < chunks.size())
        {
            chunks[handle->chunkIndex]->committedVertices = static_cast<int>(verticesWritten);
            chunks[handle->chunkIndex]->committedIndices = static_cast<int>(indicesWritten);
        }
    }
    void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t channelsUsed, uint32_t channelsSupplied, VertexDeclaration* declaration,
                         const DynamicVBODrawRange* ranges, int rangeCount) override
    {
        if (device != nullptr)
            device->FlushDynamicGeometry();
        Draw d;
        d.chunkIndex = handle.chunkIndex;
        d.channelsUsed = channelsUsed;
        d.channelsSupplied = channelsSupplied;
        d.declaration = declaration;
        d.ranges.assign(ranges, ranges + rangeCount);
        if (handle.chunkIndex < chunks.size())
        {
            d.committedVertices = chunks[handle.chunkIndex]->committedVertices;
            d.committedIndices = chunks[handle.chunkIndex]->committedIndices;
        }
        draws.push_back(std::move(d));
    }
    const Chunk& ChunkOf(const Draw& d) const { return *chunks[d.chunkIndex]; }
    // Drops what was recorded; chunk identities start again at 0. Only between frames: a chunk
    // still being written or drawn would lose its record.
    void Forget()
    {
        chunks.clear();
        draws.clear();
    }
};

class DrawRecordingDevice : public NullGfxDeviceBase
{
public:
    struct BufferDraw
    {
        GfxBuffer* indices = nullptr;
        std::vector<VertexStreamBinding> streams;
        std::vector<DrawRange> ranges;
        uint32_t channels = 0;
        Matrix4x4f world;
        size_t sheetsBefore = 0; // shader value sheets handed over before this draw
    };
    // A copy of a sheet handed to SetShaderValuesShared or SetShaderValuesByCopy.
    struct SheetCopy
    {
        bool shared = false;
        const ShaderPropertySheet* address = nullptr;
        std::vector<int32_t> names, arraySizes;
        std::vector<uint32_t> offsets; // bytes into values
        std::vector<float> values;
        int Find(int32_t nameID) const
        {
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == nameID)
                    return static_cast<int>(i);
            return -1;
        }
        const float* Values(int32_t nameID) const { return values.data() + offsets[static_cast<size_t>(Find(nameID))] / 4; }
        int ArraySize(int32_t nameID) const { return Find(nameID) < 0 ? 0 : arraySizes[static_cast<size_t>(Find(nameID))]; }
    };
    DrawRecordingDevice() { m_IsThreadable = true; }
    ~DrawRecordingDevice() override
    {
        // Jobs still filling a chunk write into the recording's memory.
        FinishBatchedGeometryChunk(false);
        if (m_DynamicVBO == m_VBO.get())
            m_DynamicVBO = nullptr;
    }
    DynamicVBO* CreateDynamicVBO() override
    {
        if (noDynamicVBO)
            return nullptr;
        m_VBO = std::make_unique<ChunkRecordingVBO>();
        m_VBO->device = this;
        return m_VBO.get();
    }
    ChunkRecordingVBO& VBO()
    {
        (void)TryGetDynamicVBO();
        return *m_VBO;
    }
    bool HasActiveProgram(ShaderType stage) override
    {
        Count("HasActiveProgram");
        return stage == kShaderVertex ? vertexProgramBound : false;
    }
    VertexDeclaration* GetVertexDeclaration(const VertexLayoutKey& key) override
    {
        Count("GetVertexDeclaration");
        declarationKeys.push_back(key);
        return &m_Declaration;
    }
    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration*, uint32_t channels) override
    {
        BufferDraw d;
        d.indices = indices;
        d.streams.assign(streams, streams + streamCount);
        d.ranges.assign(ranges, ranges + rangeCount);
        d.channels = channels;
        d.world = m_WorldMatrix;
        d.sheetsBefore = sheets.size();
        bufferDraws.push_back(std::move(d));
    }
    void SetShaderValuesByCopy(const ShaderPropertySheet& sheet) override { CopySheet(sheet, false); }
    void SetShaderValuesShared(const ShaderPropertySheet& sheet) override { CopySheet(sheet, true); }
    void CopySheet(const ShaderPropertySheet& sheet, bool shared)
    {
        SheetCopy c;
        c.shared = shared;
        c.address = &sheet;
        for (int i = 0; i < sheet.GetPropertyCount(); ++i)
        {
            c.names.push_back(sheet.GetName(i).index);
            c.arraySizes.push_back(sheet.GetArraySize(i));
            c.offsets.push_back(GetDescriptorOffset(sheet.GetDescriptor(i)));
        }
        c.values.resize(sheet.GetValueByteCount() / sizeof(float));
        if (!c.values.empty())
            std::memcpy(c.values.data(), sheet.GetValueBytes(), c.values.size() * sizeof(float));
        sheets.push_back(std::move(c));
    }
    void SetBatchingMode(int mode) override { batchingModes.push_back(mode); }
    void SetOddNegativeScale(bool odd) override { oddNegativeScale.push_back(odd); }
    bool IsValidState() override { return true; }
    bool IsFrameEndDeferred() const override { return false; }
    VertexDeclaration* DeviceDeclaration() { return &m_Declaration; }
    // Drops every recording (a long-running user such as a fuzz target, which would otherwise
    // keep each input's draws); between frames only, as ChunkRecordingVBO::Forget.
    void ForgetRecordings()
    {
        if (m_VBO)
            m_VBO->Forget();
        declarationKeys.clear();
        bufferDraws.clear();
        sheets.clear();
        batchingModes.clear();
        oddNegativeScale.clear();
    }

    bool vertexProgramBound = true;
    bool noDynamicVBO = false;
    std::vector<VertexLayoutKey> declarationKeys;
    std::vector<BufferDraw> bufferDraws;
    std::vector<SheetCopy> sheets;
    std::vector<int> batchingModes;
    std::vector<bool> oddNegativeScale;

private:
    VertexDeclaration m_Declaration;
    std::unique_ptr<ChunkRecordingVBO> m_VBO;
};

// Installs a device of the given kind (a draw-recording one by default) as the main device for
// a test's length.
template <class Device = DrawRecordingDevice>
struct MainDeviceScope
{
    Device device;
    GfxDevice* previous = GetMainGfxDevice();
    MainDeviceScope() { SetMainGfxDevice(&device); }
    ~MainDeviceScope() { gfxtest::GiveBackMainDevice(&device, previous); }
    MainDeviceScope(const MainDeviceScope&) = delete;
    MainDeviceScope& operator=(const MainDeviceScope&) = delete;
};
} // namespace gfxtest
