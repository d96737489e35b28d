// The per-node data of every mesh-based render node (mesh, skinned mesh and intermediate mesh
// renderers): the node's own references on its meshes' CPU and GPU records and the buffers a
// skinned node draws from, taken from the render node queue's pages. Filled on the main thread;
// read by render jobs and the render thread; released when the queue is.
#pragma once

#include "Runtime/GfxDevice/RenderNode.h"

#include <cstdint>

class BaseRenderer;
class Mesh;
class RenderNodeQueue;
struct VisibleRendererRecord;

class MeshRenderingData : public RenderNodeMeshRecord
{
public:
    // Takes one reference on each mesh record it stores; the buffers are the skinned output.
    void Init(Mesh& mesh, Mesh* additionalStreams, int32_t rendererInstanceID, GfxBuffer* stream0, GfxBuffer* previousFrame);
    // Drops every reference Init took.
    void Release();
};
static_assert(sizeof(MeshRenderingData) == sizeof(RenderNodeMeshRecord), "the batcher reads the record as the node data's head");

// The clean-up callback of mesh nodes: releases the node's MeshRenderingData.
void CleanupMeshNode(RenderNodeQueue& queue, uint32_t nodeIndex);

// The node fill every mesh-based renderer shares: uploads the mesh when it has changes not on the
// device yet, runs the base fill, keys the node by the mesh and gives it a MeshRenderingData with
// the mesh callbacks (batch draw RenderNodeRun, clean-up CleanupMeshNode). Returns the index.
int32_t FillMeshRenderNode(BaseRenderer& renderer, RenderNode* nodes, const VisibleRendererRecord& record, Mesh& mesh, Mesh* additionalStreams,
                           int32_t rendererInstanceID);
