#include "Runtime/GfxDevice/GfxDeviceImmediate.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"
#include "Runtime/GfxDevice/VertexFormat.h"

#include <cstring>

namespace gfxdeviceimmediate_detail
{
// The interleaved layout: position, normal, colour, texture coordinates 0-3, all float.
const ChannelInfo kImmediateChannels[kShaderChannelCount] = {
    { 0, 0, kChannelFormatFloat, 3 },  { 0, 12, kChannelFormatFloat, 3 }, { 0, 24, kChannelFormatFloat, 4 },
    { 0, 40, kChannelFormatFloat, 3 }, { 0, 52, kChannelFormatFloat, 3 }, { 0, 64, kChannelFormatFloat, 3 },
    { 0, 76, kChannelFormatFloat, 3 }, { 0, 0, 0, 0 },
};

DynamicVBOChunkHandle ClearedChunk()
{
    DynamicVBOChunkHandle h;
    h.vertexData = nullptr;
    h.indexData = nullptr;
    h.chunkIndex = 0xFFFFFFFFu;
    h.chunkFrame = 0;
    return h;
}

// The open chunk, handed over for release: the state no longer holds or writes into it.
DynamicVBOChunkHandle TakeImmediateChunk(ImmediateModeState& s)
{
    DynamicVBOChunkHandle chunk = s.chunk;
    s.chunk = ClearedChunk();
    s.writePointer = nullptr;
    s.vertexCount = 0;
    return chunk;
}

// Reserves the next chunk; true with the write pointer at its vertex memory.
bool OpenImmediateChunk(ImmediateModeState& s)
{
    DynamicVBO* vbo = s.device->TryGetDynamicVBO();
    s.vertexCount = 0;
    if (vbo == nullptr)
        return false;
    s.chunk = vbo->AllocateChunkHandle();
    if (!vbo->GetChunk(kImmediateStride, kImmediateChunkVertices, 0, s.topology, &s.chunk) || s.chunk.vertexData == nullptr)
    {
        s.chunk = ClearedChunk();
        return false;
    }
    s.writePointer = static_cast<uint8_t*>(s.chunk.vertexData);
    return true;
}

void EmitImmediateVertex(ImmediateModeState& s, const ImmediateVertex& v)
{
    std::memcpy(s.writePointer, &v, sizeof(v));
    s.writePointer += sizeof(v);
    ++s.vertexCount;
}

// Commits and draws what the open chunk holds, then closes it.
void DrawImmediateChunk(ImmediateModeState& s)
{
    GfxDevice& device = *s.device;
    const uint32_t n = static_cast<uint32_t>(s.vertexCount);
    const uint32_t primitives = GetPrimitiveCount(n, s.topology);
    const bool hasProgram = device.HasActiveProgram(kShaderVertex);
    if (!hasProgram)
        ErrorString("GL.End requires material.SetPass before!");
    VertexDeclaration* declaration = s.layout->GetVertexDeclaration(device, s.channelMask);
    // The chunk is no longer open once it is released: the device's flush before the draw must
    // not release it again.
    DynamicVBOChunkHandle chunk = TakeImmediateChunk(s);
    DynamicVBO* vbo = device.TryGetDynamicVBO();
    if (vbo != nullptr)
    {
        vbo->ReleaseChunk(&chunk, n, 0);
        if (primitives > 0 && hasProgram)
            vbo->DrawChunk(chunk, s.channelMask, s.layout->GetChannelMask(), declaration, nullptr, 0);
    }
}
} // namespace gfxdeviceimmediate_detail

using namespace gfxdeviceimmediate_detail;

VertexFormat* GetImmediateVertexFormat()
{
    return GetMeshVertexFormatManager().GetVertexFormat(kImmediateChannels);
}

// The layout is the interned one: it lives until shutdown, keeps an identifier no other layout
// has, and its declarations go with the device through the manager.
ImmediateModeState::ImmediateModeState(GfxDevice* owner)
    : device(owner), layout(GetImmediateVertexFormat()), chunk(ClearedChunk())
{
    ResetCurrentVertex();
    std::memset(&saved, 0, sizeof(saved));
}

ImmediateModeState::~ImmediateModeState() = default;

void ImmediateModeState::ResetCurrentVertex()
{
    std::memset(&current, 0, sizeof(current));
    for (float& c : current.color)
        c = 1.0f;
}

void GfxDevice::ImmBegin(PrimitiveTopology topology, uint32_t channelMask)
{
    ImmediateModeState& s = *m_Immediate;
    if (s.writePointer != nullptr)
        return;
    s.channelMask = channelMask == 0xFFFFFFFFu ? static_cast<uint32_t>(kImmediateAllChannels) : channelMask;
    s.topology = topology;
    OpenImmediateChunk(s);
    s.ResetCurrentVertex();
}

void GfxDevice::ImmVertex(float x, float y, float z)
{
    ImmediateModeState& s = *m_Immediate;
    if (s.writePointer == nullptr)
        return;
    s.current.position[0] = x;
    s.current.position[1] = y;
    s.current.position[2] = z;
    EmitImmediateVertex(s, s.current);
    if (s.vertexCount == kImmediateChunkVertices - 1 && s.topology == kPrimitiveTriangleStrip)
        s.saved = s.current;
    if (s.vertexCount == kImmediateChunkVertices)
    {
        DrawImmediateChunk(s);
        // A strip goes on in the next chunk from its last two vertices, so it has no gap; other
        // kinds start empty (a line strip breaks here).
        if (OpenImmediateChunk(s) && s.topology == kPrimitiveTriangleStrip)
        {
            EmitImmediateVertex(s, s.saved);
            EmitImmediateVertex(s, s.current);
        }
    }
}

void GfxDevice::ImmNormal(float x, float y, float z)
{
    float* n = m_Immediate->current.normal;
    n[0] = x;
    n[1] = y;
    n[2] = z;
}

void GfxDevice::ImmColor(float r, float g, float b, float a)
{
    float* c = m_Immediate->current.color;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

void GfxDevice::ImmTexCoordAll(float x, float y, float z)
{
    for (float* t : m_Immediate->current.texCoords)
    {
        t[0] = x;
        t[1] = y;
        t[2] = z;
    }
}

void GfxDevice::ImmTexCoord(int unit, float x, float y, float z)
{
    if (static_cast<unsigned>(unit) > 3u)
        return;
    float* t = m_Immediate->current.texCoords[unit];
    t[0] = x;
    t[1] = y;
    t[2] = z;
}

void GfxDevice::ImmEnd()
{
    ImmediateModeState& s = *m_Immediate;
    if (s.writePointer == nullptr)
        return;
    DrawImmediateChunk(s);
}

void GfxDevice::FlushDynamicGeometry()
{
    // Only a buffer that exists can hold an open chunk.
    DynamicVBO* vbo = m_DynamicVBO;
    if (vbo == nullptr)
        return;
    // A chunk filled by geometry jobs is drawn, or its memory handed to another chunk, only
    // once those jobs are done and it is committed.
    FinishBatchedGeometryChunk(true);
    // An open chunk of the device's own is released with what it holds, so that another chunk
    // never shares its memory; the rest of that primitive or batch is dropped.
    ImmediateModeState& s = *m_Immediate;
    if (s.writePointer != nullptr)
    {
        const uint32_t n = static_cast<uint32_t>(s.vertexCount);
        DynamicVBOChunkHandle chunk = TakeImmediateChunk(s);
        vbo->ReleaseChunk(&chunk, n, 0);
    }
    DynamicBatchState& b = *m_DynamicBatch;
    if (b.open)
    {
        DynamicVBOChunkHandle chunk = b.chunk;
        const uint32_t vertices = b.vertexCount, indices = b.indexCount;
        b = DynamicBatchState();
        vbo->ReleaseChunk(&chunk, vertices, indices);
    }
}
