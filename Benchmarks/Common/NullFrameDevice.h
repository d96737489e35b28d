// The device the frame benchmarks run the player on: it accepts every operation and draws
// nothing, so that a frame's time is the engine's own (scripts, canvases, culling, the render
// loop's lists and state changes), not a software rasteriser's. Buffers have memory behind them
// (the engine writes into them); the dynamic vertex buffer hands out blocks it keeps from frame
// to frame, so that a long run does not grow.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"

#include <memory>
#include <vector>

namespace benchframe
{
class ReusedDynamicVBO : public DynamicVBO
{
public:
    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, uint32_t, DynamicVBOChunkHandle* handle) override
    {
        // Chunks reserved in one frame may be live together: each gets its own block.
        if (m_Next == m_Blocks.size())
            m_Blocks.emplace_back();
        Block& block = m_Blocks[m_Next++];
        if (block.vertices.size() < static_cast<size_t>(stride) * maxVertices)
            block.vertices.resize(static_cast<size_t>(stride) * maxVertices);
        if (block.indices.size() < maxIndices)
            block.indices.resize(maxIndices);
        handle->vertexData = block.vertices.data();
        handle->indexData = maxIndices != 0 ? block.indices.data() : nullptr;
        return true;
    }
    void ReleaseChunk(DynamicVBOChunkHandle*, uint32_t, uint32_t) override {}
    void DrawChunk(const DynamicVBOChunkHandle&, uint32_t, uint32_t, VertexDeclaration*, const DynamicVBODrawRange*, int) override {}
    void NewFrame(uint32_t frameIndex) override
    {
        DynamicVBO::NewFrame(frameIndex);
        m_Next = 0;
    }

private:
    struct Block
    {
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };
    std::vector<Block> m_Blocks;
    size_t m_Next = 0;
};

class NullFrameDevice : public gfxtest::CountingGfxDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override
    {
        m_VBO = std::make_unique<ReusedDynamicVBO>();
        return m_VBO.get();
    }
    ~NullFrameDevice() override
    {
        if (m_DynamicVBO == m_VBO.get())
            m_DynamicVBO = nullptr;
    }
    // A program object for every program it is asked to make (the base device makes none for
    // kinds it cannot run): a sub-program without one asks again at its next use, copying its
    // source each time, which a device that compiles its programs never repeats.
    GpuProgram* CreateGpuProgram(int programType, const GpuProgramSource& source, CreateGpuProgramOutput& output) override
    {
        if (programType == kGpuProgramNone)
            return gfxtest::CountingGfxDevice::CreateGpuProgram(programType, source, output);
        GpuProgram* program = new GpuProgram();
        program->m_ProgramKind = programType;
        return program;
    }
    // Asked per draw: answered without the null device's call count.
    bool HasActiveProgram(ShaderType stage) override { return stage == kShaderVertex; }
    VertexDeclaration* GetVertexDeclaration(const VertexLayoutKey&) override { return DeviceDeclaration(); }

private:
    std::unique_ptr<ReusedDynamicVBO> m_VBO;
};

// The shell's device hooks for a headless player run on the null device.
inline NullFrameDevice*& CurrentNullDevice()
{
    static NullFrameDevice* device = nullptr;
    return device;
}
inline bool CreateNullDevice()
{
    CurrentNullDevice() = new NullFrameDevice();
    SetMainGfxDevice(CurrentNullDevice());
    return true;
}
inline void DestroyNullDevice()
{
    if (CurrentNullDevice() == nullptr)
        return;
    g_GfxDeviceDestroyingCallbacks.Invoke();
    SetMainGfxDevice(nullptr);
    delete CurrentNullDevice();
    CurrentNullDevice() = nullptr;
}
} // namespace benchframe
