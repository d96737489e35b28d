// Draw batching shared by every device: static batches (consecutive nodes of one combined mesh
// drawn with one DrawBuffers over several ranges), dynamic batches (small meshes sharing
// material, topology and layout transformed to world space by jobs into one dynamic-VBO chunk
// and drawn with one call), and the batchability rules. Runs on the thread that records draws;
// the vertex jobs run on the job system's workers and write only their own destinations.
#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Data/SharedMeshData.h"

#include <cstdint>
#include <vector>

class GfxDevice;
struct GlobalShaderContext;
class ShaderPropertySheet;
class VertexDeclaration;
struct InstancedMeshBuffers;

enum
{
    kMaxBatchableVertices = 300,
    kMaxBatchableVertexChannels = 900, // vertices x channels
    kMaxStaticBatchIndices = 49152,
    kMaxDynamicBatchIndices = 32000,
    kMaxDynamicBatchVertices = 65536,
    kMaxDynamicBatchJobMeshes = 64,
    kMaxDynamicBatchJobsPerGroup = 88,
};

struct BatchPair
{
    int32_t nodeIndex;
    int32_t subMeshIndex;
};

struct BatchRunContext
{
    GfxDevice* device = nullptr;
    const RenderNode* nodes = nullptr;
    bool (*prepareMeshDrawBuffers)(const RenderNode& node, uint32_t channels, MeshBuffers& out, void* userData) = nullptr;
    void* userData = nullptr;
    // A node's buffers and submesh range for an instanced run (the channels ride in the last
    // argument); null where nothing draws instanced.
    bool (*prepareInstancedMesh)(const RenderNode& node, int subMesh, InstancedMeshBuffers& out, void* channels) = nullptr;
    // The channel mask the capabilities let a batch fill with default formats.
    uint32_t defaultChannelMask = 0x85;
    // The render job's shader state, for callbacks that apply passes of their own (projectors).
    GlobalShaderContext* shaderContext = nullptr;
};

// What a batch draw callback is given: the draw items, whether the caller allows dynamic
// batching (and did not ask for no combining), a flag every render loop passes as 0, whether
// draws may be combined (the shader state's combining-off flag clear and no no-combining request),
// and the instancing state of an instanced run. The renderer kinds combine draws into one only
// when both allowDynamicBatching and allowCombining hold.
struct BatchRun
{
    const BatchPair* pairs = nullptr;
    int count = 0;
    bool allowDynamicBatching = true;
    bool reserved = false;
    bool allowCombining = true;
    const void* instancingContext = nullptr; // the pass's InstancingLayout when the run draws instanced
    bool MayCombine() const { return allowDynamicBatching && allowCombining; }
};

// Within the copied channels (bits 2-6) every bit from the lowest to the highest set one is set.
uint32_t MakeChannelMaskContiguous(uint32_t flags);
// At most 300 vertices, a CPU copy, vertices x channels of E at most 900, a float layout.
bool IsMeshBatchable(const SharedMeshData& mesh, uint32_t channelMask);
bool ChannelFormatsMatch(const SharedMeshData& a, const SharedMeshData& b, uint32_t channelMask);
// Index contribution of a sub-mesh to a dynamic batch (strips: even, plus 2 stitching indices
// unless first; quads as triangles).
uint32_t DynamicBatchIndexCount(PrimitiveTopology topology, uint32_t indexCount, bool first);

// The batch draw callback of mesh nodes: static batches (consecutive nodes of one combined mesh
// and static batch key), dynamic batches, and each other draw item through its node's draw
// callback. Mesh nodes are those of renderer type 1 or 9 and above with a mesh record; a node
// whose record replaces stream 0 (skinned output) is never dynamically batched. An instanced run
// draws its nodes as instances through the context's prepareInstancedMesh (nothing without it).
void RenderNodeRun(const BatchRunContext& context, const BatchRun& run, uint32_t channelFlags);
void DrawStaticBatch(GfxDevice& device, const RenderNode& node, const SharedMeshData& mesh, const MeshBuffers& buffers,
                     const RenderNode* nodes, const BatchPair* pairs, int count, uint32_t channels);
void DrawDynamicBatch(GfxDevice& device, const BatchRunContext& context, const BatchPair* pairs, int count, uint32_t channelFlags,
                      uint32_t channelMask, PrimitiveTopology topology);

// The packed layout a batch writes for a mesh: the mesh's channels among channelsSupplied, in
// channel order, in stream 0; returns the stride that packing needs.
uint32_t PackDynamicBatchLayout(const ChannelInfo source[kShaderChannelCount], uint32_t channelsSupplied, VertexLayoutKey& out);
// Writes count vertices of a mesh from firstVertex on into a packed batch layout through
// TransformVertices with its flag word (low half the flag bits, high half the packed colour):
// one call when the mesh's stream holds the layout's channels as TransformVertices reads and
// writes them, else in runs through a gathered copy. Channels the layout has and the mesh lacks
// are left alone; the flag word's colour takes the layout's colour slot.
void WriteBatchVertices(uint8_t* destination, const VertexLayoutKey& outLayout, uint32_t outStride, const Matrix4x4f& matrix, const VertexData& vertices,
                        uint32_t firstVertex, uint32_t count, uint64_t flags);
