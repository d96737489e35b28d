// Turning a canvas's render items into draw order: one instruction per item and submesh,
// visibility, the depth grid sort, and grouping into batches (one material each) of sub-batches
// (one draw call each, with its own property sheet and range of the canvas's shared buffers).
// BuildBatches runs the work as jobs: instructions per block of items in parallel, then, on the
// thread that finishes the last block, the combine, the sort and batch generation; that fence
// becomes the canvas's batch job fence. The main thread completes it before it touches the
// items or the batch data.
#pragma once

#include "Runtime/UI/CanvasRenderData.h"

#include <cstddef>
#include <cstdint>

namespace UI
{
class Canvas;

// The draw-order key of one instruction. Depths are never negative.
struct CanvasDrawKey
{
    int32_t depth;
    int32_t material;
    uint32_t texture;
};

struct CanvasBatchParams
{
    uint8_t screenSpace = 1;
    float bucketNormalizedSize = 0.1f;
    int32_t bucketSize = 1;
    int32_t additionalChannels = 0;
};

// At least this many items per instruction job.
constexpr int kCanvasItemsPerInstructionJob = 1024;
// A draw call's vertices are addressed with 16-bit indices.
constexpr uint32_t kCanvasMaxSubBatchVertices = 65535;

// Starts the job graph over the items (which must stay unchanged until the fence completes).
// No items, vertices or indices leave the canvas without batches.
void BuildBatches(CanvasBatchData& data, int itemCount, const CanvasRenderItem* items, int vertexCount, int indexCount,
                  const CanvasBatchParams& params, float alpha);
// Frees the batches, sub-batches and their sheets, and the vertex runs' references.
void ReleaseBatchData(CanvasBatchData& data);

// The per-frame update of a canvas and, recursively, its children.
void UpdateCanvas(Canvas& canvas, bool relayout);
// Rebuilds the canvas's render items from its transform subtree.
void CollectRenderers(Canvas& canvas);
int GetBucketSize(const Canvas& canvas, float normalizedSize);

// The draw order of count instructions whose keys are given in instruction order: their
// positions ascending by depth, then material, then texture (unsigned), then position.
void SortCanvasDrawOrder(const CanvasDrawKey* keys, size_t count, int32_t* order);

// sRGB to linear, with values above 1 raised to 2.2.
float CanvasGammaToLinear(float c);
// The property names of a sub-batch's sheet, resolved once at start-up.
void InitializeCanvasBatchProperties();
} // namespace UI
