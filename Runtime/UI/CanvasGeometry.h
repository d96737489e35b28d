// The canvas's vertex layout and the geometry copy: every valid vertex run's submesh goes
// into one vertex block and one 16-bit index block, transformed into root-canvas space, its
// vertex colours multiplied by the run colour, and its indices rebased to the run's sub-batch.
// The copy runs on a worker and writes only the memory it is handed.
#pragma once

#include <cstddef>
#include <cstdint>

class GfxDevice;
class VertexFormat;

namespace UI
{
struct CanvasBatchData;
struct CanvasVertexRun;

// Bits of a canvas's m_AdditionalShaderChannelsFlag.
enum CanvasAdditionalChannels : int32_t
{
    kCanvasChannelTexCoord1 = 1,
    kCanvasChannelTexCoord2 = 2,
    kCanvasChannelTexCoord3 = 4,
    kCanvasChannelNormal = 8,
    kCanvasChannelTangent = 16,
};

// The engine channel mask of the layout: position, colour and uv0 always.
uint32_t CanvasChannelMask(int32_t additionalChannels);
// 24 bytes plus the extra channels: 24 to 76.
uint32_t CanvasVertexStride(int32_t additionalChannels);
// The interned vertex format of the layout, whose declarations the draws use.
VertexFormat* CanvasVertexFormat(int32_t additionalChannels);

// Writes the runs in order; vertices must hold the runs' vertices at the stride, indices their
// indices. linear: vertex colours are converted from sRGB before the tint.
void WriteCanvasGeometry(const CanvasVertexRun* runs, size_t runCount, int32_t additionalChannels, bool linear, uint8_t* vertices,
                         uint16_t* indices);

// Stores the layout's mask, stride and declaration on the device, and sizes the canvas's
// buffers for the build: a buffer the canvas alone holds and that is large
// enough is kept; with no vertices or no indices the old one stays.
void PrepareBuffers(CanvasBatchData& data, GfxDevice& device, int vertexCount, int indexCount, int32_t additionalChannels);
// Schedules the copy of the built vertex runs into the buffers on the device's geometry jobs,
// after the batch job fence.
void ScheduleCanvasGeometryJob(CanvasBatchData& data, GfxDevice& device, int32_t additionalChannels, bool linear);
// Hands a finished (or pending) geometry job back to its device.
void ReleaseCanvasGeometryJob(CanvasBatchData& data);
// Waits for the batch job and releases the geometry job: the buffers are then complete.
void SyncCanvasJobs(CanvasBatchData& data);
void ReleaseCanvasBuffers(CanvasBatchData& data);
} // namespace UI
