/*
 * Draws a run of render nodes with fewer draw calls where their meshes allow it. RenderNodeRun
 * hands an instanced run over whole; otherwise it walks the pairs, grows a group of compatible
 * neighbours from the current one, and passes it to DrawStaticBatch or DrawDynamicBatch, or draws
 * the node alone through its callback. A static batch draws index ranges from buffers the nodes
 * share. A dynamic batch has jobs transform vertices into world space and rebase indices into one
 * chunk, drawn with an identity matrix. Each thread keeps its own t_DirectWrite memo, so the jobs
 * write without locks.
 */
#include "Runtime/GfxDevice/DrawBatching.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuInstancing.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Math/TransformVertices.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StackTemporary.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace drawbatching_detail
{
// Bits 2 to 6: the channels that can be copied byte for byte instead of being transformed, and the
// ones ChannelFormatsMatch compares.
const uint32_t kBatchCopiedChannels = 0x7C; // colour and texture coordinates 0-3

uint32_t BatchBitCount(uint32_t v) { return static_cast<uint32_t>(__builtin_popcount(v)); }

bool BatchHasOddNegativeScale(const RenderNode& n) { return (n.transformType & 4) != 0; }

// The mesh of a node that batches as a mesh: mesh renderers and the intermediate kinds.
const SharedMeshData* BatchMeshOf(const RenderNode& n)
{
    const uint32_t type = n.data.GetRendererType();
    const RenderNodeMeshRecord* record = GetRenderNodeMeshRecord(n);
    if (record != nullptr && (type == kRendererMesh || type >= kRendererIntermediate))
        return record->mesh;
    // A null result makes RenderNodeRun draw the node through its own callback, and makes
    // DrawStaticBatch fall back to the batch's mesh.
    return nullptr;
}

bool BatchIsSkinned(const RenderNode& n)
{
    const RenderNodeMeshRecord* record = GetRenderNodeMeshRecord(n);
    return record != nullptr && record->stream0Replacement != nullptr;
}

bool BatchIsStatic(const RenderNode& n) { return n.data.staticBatchSubMeshCount != 0; }

const SubMesh* BatchSubMeshOf(const SharedMeshData& mesh, int index)
{
    return mesh.GetSubMeshClamped(index);
}

// An estimate for measuring runs, not the number written; DynamicBatchIndexCount gives that one.
uint32_t BatchIndexCountOf(const SubMesh& s) { return s.indexCount + (s.topology == kPrimitiveTriangleStrip ? 1u : 0u); }

// Sets the node's own matrix first, as a batch drawn earlier may have left another one on the
// device. A node without a callback draws nothing.
void DrawBatchNodeAlone(const BatchRunContext& context, const BatchPair& p, uint32_t flags)
{
    const RenderNode& n = context.nodes[p.nodeIndex];
    context.device->SetWorldMatrixAndType(n.worldMatrix, n.transformType);
    if (n.drawCallback != nullptr)
        n.drawCallback(context, p.nodeIndex, flags, p.subMeshIndex);
}

// One mesh of a dynamic batch job.
struct DynamicBatchMesh
{
    Matrix4x4f world;
    uint32_t transformFlags; // handed to the vertex transform
    const SharedMeshData* mesh;
    const uint16_t* indices;
    uint32_t indexCount;
    uint32_t firstVertex;
    uint32_t vertexCount;
};

// A job: the header the geometry-job machinery fills, then the meshes.
struct DynamicBatchJob
{
    void* vertexDestination;
    void* indexDestination;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t vertexStride;
    PrimitiveTopology topology;
    uint32_t startVertex;
    VertexLayoutKey layout;
    uint32_t meshCount;
    // Has to stay last: DrawDynamicBatch clears what comes before it with one memset up to this
    // offset, and only the first meshCount entries are filled in.
    DynamicBatchMesh meshes[kMaxDynamicBatchJobMeshes];
};

// A frame's job memory: the group lives until its jobs are done, on whichever worker ends them.
struct DynamicBatchJobGroup
{
    dynamic_array<DynamicBatchJob> jobs{ kMemTempJobAlloc };
    // One pointer per job, then a pointer to the group itself; this is the array
    // StartChunkGeometryJobs is given.
    dynamic_array<void*> pointers{ kMemTempJobAlloc };
};

// Fills one job's part of the chunk, mesh by mesh, indices first and then vertices. It needs
// nothing that another job writes, because startVertex already says how many vertices the batch's
// earlier jobs take.
void DynamicBatchJobFunc(void* data)
{
    DynamicBatchJob& job = *static_cast<DynamicBatchJob*>(data);
    if (job.vertexDestination == nullptr || job.indexDestination == nullptr)
        return;
    uint8_t* vertices = static_cast<uint8_t*>(job.vertexDestination);
    uint16_t* indices = static_cast<uint16_t*>(job.indexDestination);
    uint32_t written = 0;
    // Local to the job, so a join cannot reach back into an earlier job; that is why
    // DrawDynamicBatch keeps a strip batch in one job.
    uint16_t lastIndex = 0;
    for (uint32_t m = 0; m < job.meshCount; ++m)
    {
        const DynamicBatchMesh& mesh = job.meshes[m];
        // Indices count from the start of the batch, while the vertex pointer starts at this job's
        // own part. With startVertex 100, 20 vertices already written and a mesh whose firstVertex
        // is 40, v is 120 and rebase is 80, so index 42 becomes 122.
        const uint32_t v = job.startVertex + written;
        const int32_t rebase = static_cast<int32_t>(v) - static_cast<int32_t>(mesh.firstVertex);
        const auto rebased = [rebase](uint16_t i) { return static_cast<uint16_t>(static_cast<int32_t>(i) + rebase); };
        if (job.topology == kPrimitiveQuads)
        {
            // The triangle indices are written in the mesh's own numbering first and then rebased
            // in place.
            const uint32_t n = TriangulateQuads(mesh.indices, mesh.indexCount, indices);
            for (uint32_t i = 0; i < n; ++i)
                indices[i] = rebased(indices[i]);
            indices += n;
        }
        else if (job.topology == kPrimitiveTriangleStrip)
        {
            // A degenerate join: the previous last index, then this strip's first.
            if (m > 0 || job.startVertex > 0)
            {
                *indices++ = lastIndex;
                *indices++ = rebased(mesh.indices[0]);
            }
            for (uint32_t i = 0; i < mesh.indexCount; ++i)
                *indices++ = rebased(mesh.indices[i]);
            lastIndex = rebased(mesh.indices[mesh.indexCount - 1]);
            // An odd strip repeats its last index so that the next one starts at an even position
            // and keeps its winding: 5 indices take 6 places, the join takes 2, and the next strip
            // starts at place 8. DynamicBatchIndexCount counts these extras and has to stay in
            // step.
            if (mesh.indexCount & 1)
                *indices++ = lastIndex;
        }
        else
        {
            for (uint32_t i = 0; i < mesh.indexCount; ++i)
                *indices++ = rebased(mesh.indices[i]);
        }
        WriteBatchVertices(vertices, job.layout, job.vertexStride, mesh.world, mesh.mesh->m_VertexData, mesh.firstVertex, mesh.vertexCount,
                           mesh.transformFlags);
        vertices += static_cast<size_t>(mesh.vertexCount) * job.vertexStride;
        written += mesh.vertexCount;
    }
}

// Frees the jobs and the pointer array along with the group, since both arrays are its members.
void DynamicBatchJobRelease(void* data) { ORVEX_DELETE(static_cast<DynamicBatchJobGroup*>(data), kMemTempJobAlloc); }
} // namespace drawbatching_detail

using namespace drawbatching_detail;

// Fills the gaps between the lowest and highest of channels 2 to 6. For 0x29 the copied part is
// 0x28, low is 3, high is 5, the span is 0x38 and the result 0x39. Other bits pass through
// unchanged.
uint32_t MakeChannelMaskContiguous(uint32_t flags)
{
    const uint32_t copied = flags & kBatchCopiedChannels;
    // The ctz and clz builtins are undefined for zero, so a mask without copied channels leaves
    // early.
    if (copied == 0)
        return flags;
    const int low = __builtin_ctz(copied);
    const int high = 31 - __builtin_clz(copied);
    const uint32_t span = ((1u << (high + 1)) - 1u) & ~((1u << low) - 1u);
    return flags | span;
}

// A dynamic batch transforms vertices on the CPU, so the mesh needs vertex data in memory, a float
// layout, and a size within two limits: its vertices, and its vertices times the channels in the
// mask. 200 vertices with 4 channels count as 800 against the second.
bool IsMeshBatchable(const SharedMeshData& mesh, uint32_t channelMask)
{
    const VertexData& v = mesh.m_VertexData;
    return v.GetVertexCount() <= kMaxBatchableVertices && v.GetDataPtr() != nullptr &&
           v.GetVertexCount() * BatchBitCount(channelMask) <= kMaxBatchableVertexChannels && v.IsFloatLayout();
}

// A batch is drawn with a single vertex declaration, so its meshes must store these channels
// alike. Channels outside the mask may differ.
bool ChannelFormatsMatch(const SharedMeshData& a, const SharedMeshData& b, uint32_t channelMask)
{
    for (int c = 2; c <= 6; ++c)
    {
        const ChannelInfo& x = a.m_VertexData.GetChannel(c);
        const ChannelInfo& y = b.m_VertexData.GetChannel(c);
        if ((channelMask & (1u << c)) && (x.format != y.format || x.dimension != y.dimension))
            return false;
    }
    return true;
}

// Has to equal what DynamicBatchJobFunc writes, as the job totals and the final draw range are
// summed from it. A strip of 5 counts 6 as the first of a batch and 8 after that, for the two
// joining indices; 12 quad indices count 18.
uint32_t DynamicBatchIndexCount(PrimitiveTopology topology, uint32_t indexCount, bool first)
{
    if (topology == kPrimitiveTriangleStrip)
        return ((indexCount + 1) & ~1u) + (first ? 0u : 2u);
    if (topology == kPrimitiveQuads)
        return indexCount / 4 * 6;
    return indexCount;
}

// Packs the supplied channels tightly, in channel order, and returns the stride: two channels of
// three floats each get offsets 0 and 12 and a stride of 24. Channels that are empty or not
// supplied take no room.
uint32_t PackDynamicBatchLayout(const ChannelInfo source[kShaderChannelCount], uint32_t channelsSupplied, VertexLayoutKey& out)
{
    out = VertexLayoutKey{};
    uint32_t offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& s = source[c];
        if (s.dimension == 0 || (channelsSupplied & (1u << c)) == 0)
            continue;
        out.channels[c] = ChannelInfo{ 0, static_cast<uint8_t>(offset), s.format, s.dimension };
        offset += s.dimension * GetVertexFormatSize(s.format);
    }
    return offset;
}

namespace drawbatching_detail
{
// The last single-call write decided on this thread. Whether the mesh's stream can go through
// one TransformVertices call depends only on its channel layout, the packed layout and the
// flags, and batches repeat one layout mesh after mesh: the decision is made once per layout.
// Offsets are from the position pointer (the channels share its stream). Only the flags that
// shape the layout are compared: mirroring and the like change per mesh and pass through.
constexpr uint32_t kLayoutFlags = kTransformGenerateNormal | kTransformGenerateTangent | kTransformWriteColor | kTransformPadExtra;

// Keeps the arguments of the last direct TransformVertices call together with what the decision
// depended on. The first vertex, count and matrix are left out, because the offsets hold for any
// of them.
struct DirectWrite
{
    bool valid = false;
    ChannelInfo source[kShaderChannelCount];
    VertexLayoutKey layout;
    uint32_t stride = 0;
    uint32_t flags = 0;   // the layout flags asked for
    uint32_t cleared = 0; // those of them the layout has no slot for
    int normalOffset = -1, tangentOffset = -1, extraOffset = -1;
    uint32_t extraSize = 0;

    bool Matches(const VertexData& vertices, const VertexLayoutKey& outLayout, uint32_t outStride, uint32_t lowFlags) const
    {
        return valid && stride == outStride && flags == (lowFlags & kLayoutFlags) && layout == outLayout &&
               std::memcmp(source, vertices.GetChannels(), sizeof(source)) == 0;
    }
};
// One per thread, because jobs on several workers can write vertices at the same time.
thread_local DirectWrite t_DirectWrite;
} // namespace drawbatching_detail

// Writes count transformed vertices of one mesh in the batch layout. It tries the remembered
// decision, then checks whether one TransformVertices call can produce the layout, and otherwise
// gathers, transforms and scatters in small runs. The low half of flags holds the transform flags,
// the high half a colour value.
void WriteBatchVertices(uint8_t* destination, const VertexLayoutKey& outLayout, uint32_t outStride, const Matrix4x4f& matrix, const VertexData& vertices,
                        uint32_t firstVertex, uint32_t count, uint64_t flags)
{
    uint32_t stride = 0;
    // The pointer is already at firstVertex, so the loops and offsets below count from there.
    const uint8_t* position = vertices.GetChannelPointer(kShaderChannelVertex, firstVertex, &stride);
    if (count == 0 || position == nullptr || outLayout.channels[kShaderChannelVertex].dimension == 0)
        return;
    uint32_t low = static_cast<uint32_t>(flags);
    const uint64_t color = flags >> 32;
    DirectWrite& memo = t_DirectWrite;
    if (memo.Matches(vertices, outLayout, outStride, low))
    {
        // low still holds the flags as passed in, so the ones found to have no slot when the
        // layout was first judged are taken out again.
        TransformVertices(destination, matrix, count, position, memo.normalOffset, memo.tangentOffset, stride,
                          memo.extraOffset >= 0 ? position + memo.extraOffset : nullptr, MakeExtraStrideAndSize(stride, memo.extraSize),
                          (color << 32) | (low & ~memo.cleared));
        return;
    }
    const uint32_t flagsIn = low;
    const ChannelInfo* out = outLayout.channels;
    // Asks the mesh for a channel only when the layout has a slot for it, so a null pointer below
    // means there is nothing to read.
    const auto source = [&](int c) -> const uint8_t* { return out[c].dimension != 0 ? vertices.GetChannelPointer(c, firstVertex, nullptr) : nullptr; };
    const uint8_t* normal = source(kShaderChannelNormal);
    const uint8_t* tangent = source(kShaderChannelTangent);
    // Without a slot for it a generated vector or the flag word's colour has nowhere to go.
    if (out[kShaderChannelNormal].dimension == 0)
        low &= ~kTransformGenerateNormal;
    if (out[kShaderChannelTangent].dimension == 0)
        low &= ~kTransformGenerateTangent;
    if (out[kShaderChannelColor].dimension == 0)
        low &= ~kTransformWriteColor;
    // A colour from the flags takes the colour slot, so the mesh's own colour is then not copied
    // and the copied channels start at the first texture coordinate.
    const int firstCopied = (low & kTransformWriteColor) ? kShaderChannelTexCoord0 : kShaderChannelColor;
    const uint32_t streamOf = vertices.GetChannel(kShaderChannelVertex).stream;
    const auto bytesOf = [](const ChannelInfo& c) { return c.dimension * GetVertexFormatSize(c.format); };
    // The channel must share the position's stream, because TransformVertices is given one stride
    // for its inputs, and it must fill its slot exactly.
    const auto isFloats = [&](int c, uint32_t n) {
        const ChannelInfo& s = vertices.GetChannel(c);
        return s.stream == streamOf && s.format == kChannelFormatFloat && s.dimension == n && bytesOf(out[c]) == 4 * n;
    };

    // One call when the mesh's stream holds the channels where TransformVertices reads them and
    // the layout is what it writes: position, normal, colour, the copied channels, tangent.
    bool direct = isFloats(kShaderChannelVertex, 3) && out[kShaderChannelVertex].offset == 0 && (normal == nullptr || isFloats(kShaderChannelNormal, 3)) &&
                  (tangent == nullptr || isFloats(kShaderChannelTangent, 4));
    // next is the offset at which TransformVertices writes its next part, and each slot has to lie
    // there. With normal, flag colour, one two-float texture coordinate and tangent, the parts
    // start at 0, 12, 24, 28 and 36, and the stride is 52.
    uint32_t next = 12;
    if (normal != nullptr || (low & kTransformGenerateNormal))
    {
        direct = direct && out[kShaderChannelNormal].offset == next;
        next += 12;
    }
    else
        direct = direct && out[kShaderChannelNormal].dimension == 0;
    if (low & kTransformWriteColor)
    {
        direct = direct && out[kShaderChannelColor].offset == next && bytesOf(out[kShaderChannelColor]) == 4;
        next += 4;
    }
    const uint8_t* extra = nullptr;
    uint32_t extraSize = 0;
    // The copied channels reach TransformVertices as one block, so they have to be adjacent in the
    // mesh, in the same order and sizes as in the layout. A 4-byte colour at source offset 24 and
    // an 8-byte coordinate at 28 make one block of 12 bytes.
    for (int c = firstCopied; c <= kShaderChannelTexCoord3 && direct; ++c)
    {
        if (out[c].dimension == 0)
            continue;
        const uint8_t* in = source(c);
        const ChannelInfo& s = vertices.GetChannel(c);
        direct = in != nullptr && s.stream == streamOf && out[c].offset == next + extraSize && bytesOf(s) == bytesOf(out[c]) &&
                 (extra == nullptr || in == extra + extraSize);
        if (extra == nullptr)
            extra = in;
        extraSize += bytesOf(out[c]);
    }
    next += extraSize;
    direct = direct && extraSize % 4 == 0;
    if (low & kTransformPadExtra)
        next += 8;
    if (tangent != nullptr || (low & kTransformGenerateTangent))
    {
        direct = direct && out[kShaderChannelTangent].offset == next;
        next += 16;
    }
    else
        direct = direct && out[kShaderChannelTangent].dimension == 0;
    // TransformVertices is not told outStride, so what it writes per vertex has to be exactly that
    // long.
    direct = direct && next == outStride;
    if (direct)
    {
        const auto offsetOf = [&](const uint8_t* p) { return p != nullptr ? static_cast<int>(p - position) : -1; };
        TransformVertices(destination, matrix, count, position, offsetOf(normal), offsetOf(tangent), stride, extra, MakeExtraStrideAndSize(stride, extraSize),
                          (color << 32) | low);
        // Saved for the next mesh. When the direct path is not possible the old entry stays, and
        // it still holds for the layout it describes.
        memo.valid = true;
        std::memcpy(memo.source, vertices.GetChannels(), sizeof(memo.source));
        memo.layout = outLayout;
        memo.stride = outStride;
        memo.flags = flagsIn & kLayoutFlags;
        memo.cleared = flagsIn & ~low;
        memo.normalOffset = offsetOf(normal);
        memo.tangentOffset = offsetOf(tangent);
        memo.extraOffset = offsetOf(extra);
        memo.extraSize = extraSize;
        return;
    }

    // Otherwise in runs through a gathered copy: TransformVertices writes position, normal,
    // colour and tangent, which go to their slots; the copied channels are copied straight.
    low &= ~kTransformPadExtra;
    // The field order gives the offsets 12 and 24 that are passed to TransformVertices below.
    struct Gathered
    {
        float position[3], normal[3], tangent[4];
    };
    const uint32_t kRun = 64;
    Gathered gathered[kRun];
    // 48 bytes per vertex cover the largest result: 12 for position, 12 for normal, 4 for colour
    // and 16 for tangent make 44, as the padding flag has been cleared.
    uint8_t transformed[kRun * 48];
    const uint32_t size = GetTransformedVertexSize(normal != nullptr, tangent != nullptr, 0, low);
    const bool writesNormal = normal != nullptr || (low & kTransformGenerateNormal), writesTangent = tangent != nullptr || (low & kTransformGenerateTangent);
    // Places of colour and tangent within a transformed vertex. With all parts present size is 44
    // and the tangent starts at 28; without a tangent tangentAt has no meaning and is not read.
    const uint32_t colorAt = writesNormal ? 24 : 12, tangentAt = size - 16;
    uint32_t strides[kShaderChannelCount] = {};
    const uint8_t* inputs[kShaderChannelCount] = {};
    for (int c = 0; c < kShaderChannelCount; ++c)
        inputs[c] = out[c].dimension != 0 ? vertices.GetChannelPointer(c, firstVertex, &strides[c]) : nullptr;
    for (uint32_t begin = 0; begin < count; begin += kRun)
    {
        // The last run takes what is left: 150 vertices go as 64, 64 and 22.
        const uint32_t n = std::min(kRun, count - begin);
        // Cleared for each run, so components the mesh does not store read as zero, such as the
        // third of a two-component normal.
        std::memset(gathered, 0, sizeof(gathered));
        for (uint32_t v = 0; v < n; ++v)
        {
            const uint32_t i = begin + v;
            std::memcpy(gathered[v].position, inputs[kShaderChannelVertex] + size_t(i) * strides[kShaderChannelVertex],
                        std::min<uint32_t>(bytesOf(vertices.GetChannel(kShaderChannelVertex)), 12));
            if (normal != nullptr)
                std::memcpy(gathered[v].normal, normal + size_t(i) * strides[kShaderChannelNormal],
                            std::min<uint32_t>(bytesOf(vertices.GetChannel(kShaderChannelNormal)), 12));
            if (tangent != nullptr)
                std::memcpy(gathered[v].tangent, tangent + size_t(i) * strides[kShaderChannelTangent],
                            std::min<uint32_t>(bytesOf(vertices.GetChannel(kShaderChannelTangent)), 16));
        }
        // No copied block is passed, because those channels bypass the transform and go from mesh
        // to slot in the loop below.
        TransformVertices(transformed, matrix, n, gathered, normal != nullptr ? 12 : -1, tangent != nullptr ? 24 : -1, sizeof(Gathered), nullptr, 0,
                          (color << 32) | low);
        for (uint32_t v = 0; v < n; ++v)
        {
            const uint8_t* t = transformed + size_t(v) * size;
            uint8_t* o = destination + size_t(begin + v) * outStride;
            // A slot smaller than the transformed part takes just its leading bytes; the limit
            // keeps the copy from running into the next slot.
            std::memcpy(o + out[kShaderChannelVertex].offset, t, std::min<uint32_t>(bytesOf(out[kShaderChannelVertex]), 12));
            if (writesNormal)
                std::memcpy(o + out[kShaderChannelNormal].offset, t + 12, std::min<uint32_t>(bytesOf(out[kShaderChannelNormal]), 12));
            if (low & kTransformWriteColor)
                std::memcpy(o + out[kShaderChannelColor].offset, t + colorAt, 4);
            if (writesTangent)
                std::memcpy(o + out[kShaderChannelTangent].offset, t + tangentAt, std::min<uint32_t>(bytesOf(out[kShaderChannelTangent]), 16));
            // The smaller of the two sizes is used, so the copy neither reads past the mesh's
            // channel nor writes past the slot.
            for (int c = firstCopied; c <= kShaderChannelTexCoord3; ++c)
                if (inputs[c] != nullptr)
                    std::memcpy(o + out[c].offset, inputs[c] + size_t(begin + v) * strides[c],
                                std::min<uint32_t>(bytesOf(out[c]), bytesOf(vertices.GetChannel(c))));
        }
    }
}

// Draws sub-meshes that share one set of buffers in a single DrawBuffers call, with one range per
// sub-mesh or per stretch of sub-meshes whose indices lie back to back. The caller sets the world
// matrix beforehand.
void DrawStaticBatch(GfxDevice& device, const RenderNode&, const SharedMeshData& mesh, const MeshBuffers& buffers,
                     const RenderNode* nodes, const BatchPair* pairs, int count, uint32_t channels)
{
    device.SetBatchingMode(1);
    const bool tessellated = device.HasActiveProgram(kShaderHull) || device.HasActiveProgram(kShaderDomain);
    // At most one range per pair; a batch's ranges fit in 2015 bytes of stack, a longer one goes to temporary memory.
    StackTemporary<DrawRange, 2015 / sizeof(DrawRange)> ranges(static_cast<size_t>(std::max(count, 0)), 0, DrawRange());
    const SubMesh* previous = nullptr;
    for (int i = 0; i < count; ++i)
    {
        const SharedMeshData* own = BatchMeshOf(nodes[pairs[i].nodeIndex]);
        const SharedMeshData* m = own != nullptr ? own : &mesh;
        const SubMesh* s = BatchSubMeshOf(*m, pairs[i].subMeshIndex);
        if (s == nullptr)
            continue;
        // Quads without tessellation (and strips with it) are drawn from their triangle lists.
        const bool asTriangles = (s->topology == kPrimitiveQuads && !tessellated) || (s->topology == kPrimitiveTriangleStrip && tessellated);
        const int32_t firstByte = static_cast<int32_t>(asTriangles ? s->triangulatedFirstByte : s->firstByte);
        const int32_t indexCount = static_cast<int32_t>(asTriangles ? s->triangulatedIndexCount : s->indexCount);
        // Other topologies keep a range for each sub-mesh; strips run together, for instance,
        // would form extra primitives across the seam.
        const bool mergeable = s->topology == kPrimitiveTriangles || s->topology == kPrimitiveQuads;
        const int32_t firstVertex = static_cast<int32_t>(s->firstVertex), vertexCount = static_cast<int32_t>(s->vertexCount);
        // Indices are 16-bit, hence the factor 2: a range from byte 600 with 30 indices ends at
        // 660, and a sub-mesh starting there extends it. Only the last range is looked at, so the
        // order of the pairs decides what merges.
        if (previous != nullptr && ranges.size() != 0 && mergeable && s->topology == previous->topology &&
            firstByte == ranges[ranges.size() - 1].firstIndexByte + 2 * ranges[ranges.size() - 1].indexCount)
        {
            DrawRange& r = ranges[ranges.size() - 1];
            r.indexCount += indexCount;
            // end is taken before firstVertex moves. Vertices 100 to 139 joined with 80 to 89 give
            // end 140, first vertex 80 and count 60.
            const int32_t end = std::max(r.firstVertex + r.vertexCount, firstVertex + vertexCount);
            r.firstVertex = std::min(r.firstVertex, firstVertex);
            r.vertexCount = end - r.firstVertex;
        }
        else
        {
            DrawRange r;
            r.topology = asTriangles ? kPrimitiveTriangles : static_cast<PrimitiveTopology>(s->topology);
            r.firstIndexByte = firstByte;
            r.indexCount = indexCount;
            r.firstVertex = firstVertex;
            r.vertexCount = vertexCount;
            ranges.push_back(r);
        }
        // Skipped pairs do not get here, so previous is the sub-mesh that last went into a range.
        previous = s;
    }
    if (ranges.size() != 0)
        device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, ranges.data(), static_cast<int>(ranges.size()),
                           buffers.vertexDeclaration, channels);
    device.SetBatchingMode(0);
}

// Turns neighbours that RenderNodeRun found compatible into one or more batches. Each pass of the
// outer loop fills a job group, starts its jobs and draws the chunk once. It relies on each pair
// having a mesh and on the same topology and channels throughout, and it applies the first node's
// properties to the whole batch.
void DrawDynamicBatch(GfxDevice& device, const BatchRunContext& context, const BatchPair* pairs, int count, uint32_t channelFlags,
                      uint32_t channelMask, PrimitiveTopology topology)
{
    if (count <= 0)
        return;
    device.SetBatchingMode(2);
    const RenderNode& firstNode = context.nodes[pairs[0].nodeIndex];
    const SharedMeshData& firstMesh = *BatchMeshOf(firstNode);
    // The batch layout: what the meshes supply in their formats, the rest of the used channels
    // (as far as defaults may fill them) in the default formats, packed in stream 0.
    const uint32_t supplied = firstMesh.m_VertexData.GetChannelMask() & channelMask;
    // With channelMask 0x0B and a mesh that holds 0x09 of it, bit 1 is left over and joins the
    // layout if defaultChannelMask has it.
    const uint32_t defaults = channelMask & ~supplied & context.defaultChannelMask;
    VertexChannelFormatPair formats[kShaderChannelCount];
    firstMesh.m_VertexData.GetChannelFormats(formats);
    VertexLayoutKey layout;
    const uint32_t stride = BuildSingleStreamChannels(supplied, formats, defaults, GetDefaultChannelFormats(), layout.channels);
    const VertexFormat* format = GetMeshVertexFormatManager().GetVertexFormat(layout.channels);
    VertexDeclaration* declaration = format->GetVertexDeclaration(device, channelFlags);
    const int workers = std::max(HasJobQueue() ? GetJobWorkerCount() : 0, 1);
    // The index count at which a job is closed: an equal share per worker, but not below 4000. It
    // is tested before a mesh is added, so the last mesh can take a job over it.
    const uint32_t budget = std::max<uint32_t>(kMaxDynamicBatchIndices / static_cast<uint32_t>(workers), 4000);
    const PrimitiveTopology drawTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;

    // Meshes are retained because the jobs read their data while this method moves on. Only
    // repeats in a row are skipped: A, B, A is retained three times and released three times.
    std::vector<const SharedMeshData*> referenced;
    int next = 0;
    // Each pass has to take at least one mesh, or the loop would not end. RenderNodeRun sees to
    // that by passing only meshes whose own written indices fit an empty batch.
    while (next < count)
    {
        DynamicBatchJobGroup* group = ORVEX_NEW(DynamicBatchJobGroup, kMemTempJobAlloc)();
        group->jobs.reserve(static_cast<size_t>(std::min(count - next, static_cast<int>(kMaxDynamicBatchJobsPerGroup))));
        uint32_t batchIndices = 0, batchVertices = 0;
        bool batchEnded = false;
        while (next < count && !batchEnded && group->jobs.size() < kMaxDynamicBatchJobsPerGroup)
        {
            group->jobs.emplace_back();
            DynamicBatchJob& job = group->jobs.back();
            // Zeroes the header, including meshCount and the totals that the loop below counts up.
            std::memset(&job, 0, offsetof(DynamicBatchJob, meshes));
            job.topology = topology;
            job.layout = layout;
            job.vertexStride = stride;
            // The vertices taken by the batch's earlier jobs, which lets this job number its
            // indices without waiting for them.
            job.startVertex = batchVertices;
            while (next < count && job.meshCount < kMaxDynamicBatchJobMeshes && job.indexCount < budget)
            {
                const RenderNode& n = context.nodes[pairs[next].nodeIndex];
                const SharedMeshData* nodeMesh = BatchMeshOf(n);
                const SubMesh* s = BatchSubMeshOf(*nodeMesh, pairs[next].subMeshIndex);
                // The first mesh of a batch has no join before it, so a strip is not charged the
                // two extra indices.
                const bool first = batchIndices == 0;
                const uint32_t contribution = DynamicBatchIndexCount(topology, s->indexCount, first);
                if (batchIndices + contribution >= kMaxDynamicBatchIndices)
                {
                    batchEnded = true; // this mesh starts the next batch
                    break;
                }
                if (referenced.empty() || referenced.back() != nodeMesh)
                {
                    const_cast<SharedMeshData*>(nodeMesh)->Retain();
                    referenced.push_back(nodeMesh);
                }
                DynamicBatchMesh& m = job.meshes[job.meshCount++];
                m.world = n.worldMatrix;
                // An uneven scale tilts normals off their surface unless they go through the
                // inverse transpose.
                m.transformFlags = (channelFlags & (1u << kShaderChannelNormal)) != 0 && (n.transformType & kNonUniformScaleTransform) != 0
                                       ? uint32_t(kTransformNonUniformScale)
                                       : 0u;
                m.mesh = nodeMesh;
                // firstByte is in bytes and indices are 16-bit: byte 600 is index 300.
                m.indices = nodeMesh->GetIndexData() + s->firstByte / 2;
                m.indexCount = s->indexCount;
                m.firstVertex = s->firstVertex;
                m.vertexCount = s->vertexCount;
                job.indexCount += contribution;
                job.vertexCount += m.vertexCount;
                batchIndices += contribution;
                batchVertices += m.vertexCount;
                ++next;
            }
            // A strip batch ends with its first closed job (its joins run through one job).
            if (topology == kPrimitiveTriangleStrip)
                batchEnded = true;
        }
        group->pointers.reserve(group->jobs.size());
        for (DynamicBatchJob& job : group->jobs)
            group->pointers.push_back(&job);
        group->pointers.push_back(group); // after the jobs: what the release frees
        DynamicVBOChunkHandle chunk;
        // Read before the jobs start, since the group may be gone right after. The count leaves
        // out the group's own pointer, which sits just past the last job.
        const uint32_t jobCount = static_cast<uint32_t>(group->jobs.size());
        void** jobData = group->pointers.data();
        // The group frees itself after its jobs: nothing below may touch it.
        device.StartChunkGeometryJobs(&DynamicBatchJobFunc, &DynamicBatchJobRelease, nullptr, jobData, jobCount, drawTopology, &chunk);
        if (firstNode.data.customProperties != nullptr)
            device.SetShaderValuesShared(*firstNode.data.customProperties);
        // The jobs apply each node's world matrix to its vertices, so the draw must not apply one
        // again.
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetWorldMatrixAndType(identity, 0);
        DynamicVBO* vbo = device.TryGetDynamicVBO();
        // On the threaded device the chunk is filled later on the render thread and the handle
        // carries only its identity: the buffer finds the chunk by it, and draws nothing for a
        // chunk it could not give.
        if (vbo != nullptr)
        {
            // One range covers the whole batch: the jobs number their indices from the batch's
            // first vertex, so both starts are 0.
            DynamicVBODrawRange range;
            range.stride = stride;
            range.firstVertex = 0;
            range.vertexCount = batchVertices;
            range.firstIndex = 0;
            range.indexCount = batchIndices;
            vbo->DrawChunk(chunk, channelFlags, supplied, declaration, &range, 1);
        }
    }
    device.SetBatchingMode(0);
    // One release for each retain above, handed to the device.
    for (const SharedMeshData* mesh : referenced)
        device.ReleaseSharedObject(const_cast<SharedMeshData*>(mesh));
}

// Each path through the loop moves p forward by at least one. Grouping is greedy: a node is
// compared with the first of its group, and the first mismatch ends the group, so the order of the
// pairs decides how much is combined.
void RenderNodeRun(const BatchRunContext& context, const BatchRun& run, uint32_t channelFlags)
{
    if (run.count <= 0)
        return;
    GfxDevice& device = *context.device;
    const RenderNode* nodes = context.nodes;
    if (run.instancingContext != nullptr)
    {
        if (context.prepareInstancedMesh == nullptr)
            return;
        std::vector<InstancedDrawItem> items(static_cast<size_t>(run.count));
        for (int i = 0; i < run.count; ++i)
            items[static_cast<size_t>(i)] = InstancedDrawItem{ run.pairs[i].nodeIndex, run.pairs[i].subMeshIndex };
        InstancedDrawParams params;
        params.prepareMesh = context.prepareInstancedMesh;
        // Points at this call's own argument, so it holds only until this method returns.
        params.userData = &channelFlags;
        params.channels = channelFlags;
        DrawInstancedRenderNodes(device, *static_cast<const InstancingLayout*>(run.instancingContext), nodes, items.data(), run.count, params);
        return;
    }
    if (const ShaderPropertySheet* sheet = nodes[run.pairs[0].nodeIndex].data.customProperties)
        device.SetShaderValuesShared(*sheet);
    // The widened mask serves dynamic batches, which build their own vertex layout; static batches
    // and single draws use channelFlags as given.
    const uint32_t mask = MakeChannelMaskContiguous(channelFlags);
    int p = 0;
    while (p < run.count)
    {
        const BatchPair& pair = run.pairs[p];
        const RenderNode& n = nodes[pair.nodeIndex];
        const SharedMeshData* mesh = BatchMeshOf(n);
        if (mesh == nullptr || context.prepareMeshDrawBuffers == nullptr)
        {
            DrawBatchNodeAlone(context, pair, channelFlags);
            ++p;
            continue;
        }
        // A node whose buffers cannot be prepared draws alone. The buffers are prepared only
        // where a batch needs them: a node drawn alone prepares its own in its draw callback
        // (so they are not even made for it: every draw of a frame passes here).
        const auto prepare = [&](MeshBuffers& buffers) { return context.prepareMeshDrawBuffers(n, channelFlags, buffers, context.userData); };
        const auto canPrepare = [&]() {
            MeshBuffers buffers;
            return prepare(buffers);
        };
        const SubMesh* s = BatchSubMeshOf(*mesh, pair.subMeshIndex);
        if (s == nullptr || s->indexCount == 0 || s->vertexCount == 0)
        {
            // An empty sub-mesh is skipped when its buffers can be prepared, and goes to its
            // callback when they cannot.
            if (!canPrepare())
                DrawBatchNodeAlone(context, pair, channelFlags);
            ++p;
            continue;
        }
        const PrimitiveTopology topology = static_cast<PrimitiveTopology>(s->topology);
        const uint32_t indices = BatchIndexCountOf(*s);
        if (BatchIsStatic(n))
        {
            MeshBuffers buffers;
            if (!prepare(buffers))
            {
                DrawBatchNodeAlone(context, pair, channelFlags);
                ++p;
                continue;
            }
            int end = p + 1;
            // A strip counts 4 more than its indices in all, so one of 10 counts 14. The first
            // sub-mesh is taken whatever its size, as the limit is tested only when another is
            // added.
            uint32_t total = indices + (topology == kPrimitiveTriangleStrip ? 3u : 0u);
            while (end < run.count)
            {
                const RenderNode& m = nodes[run.pairs[end].nodeIndex];
                const SharedMeshData* md = BatchMeshOf(m);
                const SubMesh* ms = md != nullptr ? BatchSubMeshOf(*md, run.pairs[end].subMeshIndex) : nullptr;
                // Key, root and mesh all have to match the first node's, because the batch is
                // drawn from its buffers and with its matrix.
                if (!BatchIsStatic(m) || m.staticBatchKey != n.staticBatchKey || m.staticBatchRoot != n.staticBatchRoot || ms == nullptr || ms->topology != topology ||
                    md != mesh || !ChannelFormatsMatch(*md, *mesh, channelFlags))
                    break;
                const uint32_t add = BatchIndexCountOf(*ms) + (topology == kPrimitiveTriangleStrip ? 3u : 0u);
                if (total + add > kMaxStaticBatchIndices)
                    break;
                total += add;
                ++end;
            }
            device.SetWorldMatrixAndType(n.worldMatrix, 0);
            DrawStaticBatch(device, n, *mesh, buffers, nodes, run.pairs + p, end - p, channelFlags);
            p = end;
            continue;
        }
        // Mirrored nodes stay out because their triangles turn the other way round, skinned ones
        // because their vertices come from a replacement stream and not from the mesh data the
        // jobs read, and line strips because the indices that join strips would draw a visible
        // line.
        const bool dynamic = run.MayCombine() && !BatchHasOddNegativeScale(n) && !BatchIsSkinned(n) && topology != kPrimitiveLineStrip &&
                             indices <= 31999 && IsMeshBatchable(*mesh, mask);
        if (dynamic && canPrepare())
        {
            // The run is measured as a static run is (each strip counting 3 more); the batch
            // below splits it again by the indices it writes. A mesh whose own written indices
            // could never fit one batch (quads, written as 6 per 4) is not handed to it.
            const auto fitsOneBatch = [topology](const SubMesh& sub) {
                return DynamicBatchIndexCount(topology, static_cast<uint32_t>(sub.indexCount), true) < kMaxDynamicBatchIndices;
            };
            const auto runIndexCount = [topology](const SubMesh& sub) {
                return BatchIndexCountOf(sub) + (topology == kPrimitiveTriangleStrip ? 3u : 0u);
            };
            int end = p + 1;
            uint32_t vertices = static_cast<uint32_t>(s->vertexCount);
            uint32_t total = runIndexCount(*s);
            while (end < run.count)
            {
                const RenderNode& m = nodes[run.pairs[end].nodeIndex];
                const SharedMeshData* md = BatchMeshOf(m);
                const SubMesh* ms = md != nullptr ? BatchSubMeshOf(*md, run.pairs[end].subMeshIndex) : nullptr;
                MeshBuffers other;
                // A new node must pass the tests the first one passed, and the vertex total has to
                // stay below its limit, as the jobs write 16-bit indices.
                if (BatchIsStatic(m) || BatchHasOddNegativeScale(m) || md == nullptr || BatchIsSkinned(m) || ms == nullptr || ms->topology != topology ||
                    !IsMeshBatchable(*md, mask) || vertices + ms->vertexCount >= kMaxDynamicBatchVertices)
                    break;
                const uint32_t add = runIndexCount(*ms);
                // Equal channel masks are needed because the layout is built from the first mesh
                // alone. The buffers are prepared last, so only for a node that passed all else;
                // other is then dropped, since the batch draws from its own chunk.
                if (total + add > kMaxDynamicBatchIndices || !fitsOneBatch(*ms) || !ChannelFormatsMatch(*md, *mesh, mask) ||
                    (md->m_VertexData.GetChannelMask() & mask) != (mesh->m_VertexData.GetChannelMask() & mask) ||
                    !context.prepareMeshDrawBuffers(m, channelFlags, other, context.userData))
                    break;
                vertices += static_cast<uint32_t>(ms->vertexCount);
                total += add;
                ++end;
            }
            // A group of one gains nothing from a batch, and a first mesh too large for one cannot
            // use it. Either way the node is drawn alone, and the next pair starts a new group.
            if (end - p > 1 && fitsOneBatch(*s))
            {
                DrawDynamicBatch(device, context, run.pairs + p, end - p, channelFlags, mask, topology);
                p = end;
                continue;
            }
        }
        DrawBatchNodeAlone(context, pair, channelFlags);
        ++p;
    }
}
