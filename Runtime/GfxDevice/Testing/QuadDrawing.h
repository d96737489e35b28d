// Test helpers for drawing tests on a real device: the plain draw state they share and one
// full-screen quad (positions in clip space, uv 0..1 from the bottom-left corner), drawn with the
// programs already set. Main thread, with the device current.
#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdint>
#include <cstring>

namespace gfxtest
{
// No depth test or write, no culling; with identityMatrices the view and projection are the
// identity, so clip-space positions land as they are.
inline void SetPlainDrawState(GfxDevice& device, bool identityMatrices)
{
    if (identityMatrices)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity);
        device.SetProjectionMatrix(identity);
    }
    DepthStateDesc noDepth;
    noDepth.depthWrite = 0;
    noDepth.depthFunc = 0;
    device.SetDepthState(device.CreateDepthState(noDepth));
    RasterStateDesc noCull;
    noCull.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(noCull));
}

// Positions (channel 0, xyz) and uv (channel 3), 20 bytes a vertex, two triangles.
inline void DrawFullScreenQuad(GfxDevice& device, uint32_t channelMask)
{
    const float vertices[] = { -1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1, -1, 1, 0, 0, 1 };
    const uint16_t indices[] = { 0, 1, 2, 0, 2, 3 };
    BufferDesc vb;
    vb.size = sizeof(vertices);
    BufferDesc ib;
    ib.size = sizeof(indices);
    ib.target = kGfxBufferTargetIndex;
    GfxBuffer* vertexBuffer = device.CreateBuffer(vb, vertices, 0);
    GfxBuffer* indexBuffer = device.CreateBuffer(ib, indices, 0);
    VertexLayoutKey key;
    std::memset(&key, 0, sizeof(key));
    key.channels[0] = ChannelInfo{ 0, 0, kChannelFormatFloat, 3 };
    key.channels[3] = ChannelInfo{ 0, 12, kChannelFormatFloat, 2 };
    VertexStreamBinding stream;
    stream.buffer = vertexBuffer;
    stream.stride = 20;
    DrawRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    device.DrawBuffers(indexBuffer, &stream, 1, &range, 1, device.GetVertexDeclaration(key), channelMask);
    device.DeleteBuffer(vertexBuffer);
    device.DeleteBuffer(indexBuffer);
}
} // namespace gfxtest
