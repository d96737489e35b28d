// Immediate-mode drawing shared by every device: vertices gathered one by one between ImmBegin
// and ImmEnd are written straight into the device's dynamic vertex buffer (one interleaved
// 88-byte layout, 768 vertices a chunk) and drawn with the program the caller bound. Full chunks
// are drawn and a new one opened; triangle strips carry their last two vertices over. Used only
// by the thread that owns the device.
#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class VertexFormat;

// One vertex in the interleaved layout: position, normal, colour, four texture coordinates.
struct ImmediateVertex
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertex) == 88, "an immediate-mode vertex is 88 bytes");

enum
{
    kImmediateStride = 88,
    kImmediateChunkVertices = 768,
    kImmediateAllChannels = 127,
};

// The interleaved layout as interned by the vertex-format manager (made on first use).
VertexFormat* GetImmediateVertexFormat();

struct ImmediateModeState
{
    explicit ImmediateModeState(GfxDevice* owner);
    ~ImmediateModeState();
    ImmediateModeState(const ImmediateModeState&) = delete;
    ImmediateModeState& operator=(const ImmediateModeState&) = delete;

    // Position and normal zero, colour white, texture coordinates zero.
    void ResetCurrentVertex();

    GfxDevice* device;
    uint32_t channelMask = kImmediateAllChannels;
    VertexFormat* layout;
    uint8_t* writePointer = nullptr;
    DynamicVBOChunkHandle chunk;
    ImmediateVertex current;
    ImmediateVertex saved;
    PrimitiveTopology topology = kPrimitiveTriangles;
    int32_t vertexCount = 0;
};
