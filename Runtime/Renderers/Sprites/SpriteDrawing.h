// Sprite drawing: turns visible sprite renderers into render nodes with a small sprite record
// (references on the mesh and its GPU buffers, the texture-coordinate transform, colour and
// flips), and draws those nodes alone through the device's dynamic vertex buffer, several at
// once through the device's dynamic batch, or instanced. Node preparation runs on the main
// thread or, test-only for readiness, on job workers; drawing on the thread that records draws.
#pragma once

#include "Runtime/GfxDevice/RenderNode.h"

#include <cstdint>

class SpriteRenderer;
struct BatchRun;
struct BatchRunContext;
struct RenderNodePrepareContext;
struct VisibleRendererRecord;

// The node's custom data: the head instancing reads, then the references the node holds.
struct SpriteRenderNodeRecord
{
    RenderNodeSpriteRecord head; // meshKey: the mesh record; rect: the uvTransform
    SharedMeshRenderingData* gpu = nullptr;
    SharedMeshData* mesh = nullptr;
    uint32_t packedColor = 0xFFFFFFFFu; // the colour as the vertices carry it, made at the fill
};

// Registers the two preparation callbacks for renderer kind 3 (called by the sprite renderer's
// class initialisation).
void RegisterSpriteRenderNodeCallbacks();
void PrepareSpriteRenderNodes(RenderNodePrepareContext& context);
void PrepareSpriteRenderNodesThreaded(RenderNodePrepareContext& context);

// The node fill of one sprite renderer (the render data must be ready): -1 with a warning for
// more than one material or a render data without exactly one submesh, -1 without a sprite.
// jobSafe: materials only when already loaded (false when one is not; nothing is written).
int32_t FillSpriteRenderNode(SpriteRenderer& renderer, RenderNode* nodes, const VisibleRendererRecord& record, bool jobSafe, bool& materialsMissing);

void DrawSpriteRenderNode(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh);
void DrawSpriteRenderNodeBatch(const BatchRunContext& context, const BatchRun& run, uint32_t channelFlags);
void CleanupSpriteRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex);

// A colour as the vertices carry it: sRGB to linear first in a linear project, then bytes.
uint32_t PackSpriteVertexColor(const float color[4]);
