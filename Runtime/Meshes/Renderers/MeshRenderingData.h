// The per-node data of every mesh-based render node (mesh, skinned mesh and intermediate mesh
// renderers): the node's own references on its meshes' CPU and GPU records and the buffers a
// skinned node draws from, taken from the render node queue's pages. Filled on the main thread;
// read by render jobs and the render thread; released when the queue is.
#pragma once

#include "Runtime/GfxDevice/RenderNode.h"

#include <cstdint>

class Mesh;
class RenderNodeQueue;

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
