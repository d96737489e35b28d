// The per-node data of every mesh-based render node (mesh, skinned mesh and intermediate mesh
// renderers): the node's own references on its meshes' CPU and GPU records and the buffers a
// skinned node draws from, taken from the render node queue's pages. Filled on the main thread;
// read by render jobs and the render thread; released when the queue is.
#pragma once

#include "Runtime/GfxDevice/RenderNode.h"

#include <cstdint>

class BaseRenderer;
class GfxDevice;
class Mesh;
struct DrawRange;
struct MeshBuffers;
class RenderNodeQueue;
struct VisibleRendererRecord;

class MeshRenderingData : public RenderNodeMeshRecord
{
public:
    // Takes one reference on each mesh record and each skinned output buffer it stores.
    void Init(Mesh& mesh, Mesh* additionalStreams, int32_t rendererInstanceID, SharedGfxBuffer* stream0, SharedGfxBuffer* previousFrame);
    // Drops every reference Init took.
    void Release();

    // The stream set of a draw from the records held here (not the live meshes, which the main
    // thread may have changed since); with previousPositions, last frame's skinned output too
    // (as the normal channel), when the node has one.
    bool GetMeshBuffers(uint32_t requestedChannels, MeshBuffers& out, bool append, bool previousPositions = false) const;
    // The buffers and the range of one submesh (the last one past the end; strips as triangles
    // while a hull or domain program is active, quads as triangles otherwise); false without
    // device data or submeshes.
    bool GetSubMeshDrawRange(GfxDevice& device, uint32_t requestedChannels, int32_t subMesh, MeshBuffers& out, DrawRange& range, bool append,
                             bool previousPositions = false) const;
};
static_assert(sizeof(MeshRenderingData) == sizeof(RenderNodeMeshRecord), "the batcher reads the record as the node data's head");

// The draw callback of mesh nodes: one submesh with the node's records.
void DrawMeshNode(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh);
// The special draw callback of skinned nodes, which the motion-vector pass asks for: the same
// draw with last frame's skinned positions bound beside this frame's.
void DrawMeshNodeWithPreviousPositions(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh);
// The batcher's buffer preparation for mesh nodes (BatchRunContext::prepareMeshDrawBuffers).
bool PrepareMeshNodeBuffers(const RenderNode& node, uint32_t channels, MeshBuffers& out, void* userData);
// The clean-up callback of mesh nodes: releases the node's MeshRenderingData.
void CleanupMeshNode(RenderNodeQueue& queue, uint32_t nodeIndex);

// The node fill every mesh-based renderer shares: uploads the mesh when it has changes not on the
// device yet, runs the base fill, keys the node by the mesh and gives it a MeshRenderingData with
// the mesh callbacks (draw DrawMeshNode, batch draw RenderNodeRun, clean-up CleanupMeshNode).
// Returns the index. A skinned renderer hands in its output (drawn as stream 0) and last frame's.
int32_t FillMeshRenderNode(BaseRenderer& renderer, RenderNode* nodes, const VisibleRendererRecord& record, Mesh& mesh, Mesh* additionalStreams,
                           int32_t rendererInstanceID, SharedGfxBuffer* stream0 = nullptr, SharedGfxBuffer* previousFrame = nullptr);
