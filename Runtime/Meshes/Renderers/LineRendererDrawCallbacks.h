// The node draw callbacks of line and trail renderers: each node holds a range of a
// dynamic-buffer chunk its renderer's geometry job filled, in the layout position (3 floats),
// colour (4 bytes), texture coordinate 0 (2 floats), 24-byte vertices, drawn as a triangle
// strip. The single-node and the batched callback both draw in world space (identity world
// matrix). Called by the render loops on the thread that records rendering.
#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/RenderNode.h"

#include <cstdint>

class VertexFormat;

// The custom data of a line or trail node: the chunk, the byte offset of the node's first vertex
// in it and its vertex count.
struct DynamicGeometryNodeData
{
    DynamicVBOChunkHandle chunk;
    uint32_t vertexOffset = 0;
    uint32_t vertexCount = 0;
};

constexpr uint32_t kDynamicGeometryVertexStride = 24;
constexpr uint32_t kDynamicGeometryChannels = 0x0D; // position, colour, texture coordinate 0

// The vertex format of that layout (made on first use).
VertexFormat* GetDynamicGeometryVertexFormat();

void DrawDynamicGeometryNode(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh);
void DrawDynamicGeometryNodeBatch(const BatchRunContext& context, const BatchRun& run, uint32_t channelFlags);
