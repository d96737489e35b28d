// Draw batching shared by every device: static batches (consecutive nodes of one combined mesh
// drawn with one DrawBuffers over several ranges), dynamic batches (small meshes sharing
// material, topology and layout transformed to world space by jobs into one dynamic-VBO chunk
// and drawn with one call), and the batchability rules. Runs on the thread that records draws;
// the vertex jobs run on the job system's workers and write only their own destinations.
#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstdint>
#include <vector>

class GfxDevice;
class ShaderPropertySheet;
class VertexDeclaration;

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

struct BatchSubMesh
{
    int32_t firstIndexByte = 0;
    int32_t indexCount = 0;
    PrimitiveTopology topology = kPrimitiveTriangles;
    int32_t triangleFirstIndexByte = 0; // the triangle-list equivalent (quads)
    int32_t triangleIndexCount = 0;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
};

// The shared data of a mesh, as batching reads it.
class SharedMeshData : public ThreadSharedObject
{
public:
    uint32_t channelSet = 0;
    ChannelInfo channels[kShaderChannelCount] = {};
    uint32_t stride = 0;
    const uint8_t* vertexData = nullptr; // null when the mesh keeps no CPU copy
    const uint16_t* indexData = nullptr;
    uint32_t vertexCount = 0;
    bool mayBatch = false; // IsLayoutBatchable of its layout
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    std::vector<BatchSubMesh> subMeshes;
};

struct BatchRenderNode;
struct BatchRunContext;
typedef void (*DrawOneNodeFunc)(const BatchRunContext& context, int nodeIndex, uint32_t flags, int subMesh);

struct BatchRenderNode
{
    uint8_t rendererType = 1; // 1 mesh renderer; 9 and above other mesh-carrying renderers
    SharedMeshData* mesh = nullptr;
    const void* skin = nullptr;
    bool staticBatched = false;
    uint32_t staticBatchRoot = 0;
    Matrix4x4f worldMatrix;
    uint32_t transformType = 0; // bit 2: odd negative scale
    const ShaderPropertySheet* properties = nullptr;
    DrawOneNodeFunc drawOne = nullptr;
};

struct BatchPair
{
    int32_t nodeIndex;
    int32_t subMeshIndex;
};

// What a draw needs of a mesh for some channels: its streams, index buffer and declaration.
struct MeshDrawBuffers
{
    GfxBuffer* indices = nullptr;
    VertexStreamBinding streams[4];
    int streamCount = 0;
    VertexDeclaration* declaration = nullptr;
};

struct BatchRunContext
{
    GfxDevice* device = nullptr;
    const BatchRenderNode* nodes = nullptr;
    bool (*prepareMeshDrawBuffers)(const BatchRenderNode& node, uint32_t channels, MeshDrawBuffers& out, void* userData) = nullptr;
    void* userData = nullptr;
    // The channel mask the capabilities let a batch fill with default formats.
    uint32_t defaultChannelMask = 0x85;
};

struct BatchRun
{
    const BatchPair* pairs = nullptr;
    int count = 0;
    bool allowDynamicBatching = true;
    const void* instancingContext = nullptr; // runs with one are drawn instanced, not here
};

// Within the copied channels (bits 2-6) every bit from the lowest to the highest set one is set.
uint32_t MakeChannelMaskContiguous(uint32_t flags);
// False when position, normal or tangent is not float; else whether the texture coordinates'
// summed byte size is a multiple of 4.
bool IsLayoutBatchable(const ChannelInfo channels[kShaderChannelCount]);
// At most 300 vertices, a CPU copy, vertices x channels of E at most 900, the may-batch flag.
bool IsMeshBatchable(const SharedMeshData& mesh, uint32_t channelMask);
bool ChannelFormatsMatch(const SharedMeshData& a, const SharedMeshData& b, uint32_t channelMask);
// Index contribution of a sub-mesh to a dynamic batch (strips: even, plus 2 stitching indices
// unless first; quads as triangles).
uint32_t DynamicBatchIndexCount(PrimitiveTopology topology, uint32_t indexCount, bool first);

void RenderNodeRun(const BatchRunContext& context, const BatchRun& run, uint32_t channelFlags);
void DrawStaticBatch(GfxDevice& device, const BatchRenderNode& node, const SharedMeshData& mesh, const MeshDrawBuffers& buffers,
                     const BatchRenderNode* nodes, const BatchPair* pairs, int count, uint32_t channels);
void DrawDynamicBatch(GfxDevice& device, const BatchRunContext& context, const BatchPair* pairs, int count, uint32_t channelFlags,
                      uint32_t channelMask, PrimitiveTopology topology);

// Writes n vertices of a mesh into a packed batch layout: positions as points, normals and
// tangents (xyz) as directions, every other channel copied.
void TransformBatchVertices(uint8_t* destination, const VertexLayoutKey& outLayout, uint32_t outStride, const Matrix4x4f& matrix,
                            const uint8_t* source, const ChannelInfo sourceChannels[kShaderChannelCount], uint32_t sourceStride, uint32_t count);
