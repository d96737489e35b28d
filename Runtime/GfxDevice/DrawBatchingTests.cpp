/*
 * Exercises draw batching against a recording device, so that its decisions show up as counts and
 * recorded bytes. Small meshes are built in memory, hung on render nodes and passed to
 * RenderNodeRun as pairs of node index and sub-mesh index. What a run did is read from three
 * places: the counting callback for nodes drawn alone, the chunk draws of the dynamic vertex
 * buffer, and the buffer draws of static batches. The device accumulates its records and the
 * callback counter is global, so a case needs a fresh device, and a counter reset if it reads the
 * counter.
 */
#include "Runtime/GfxDevice/DrawBatching.h"

#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using gfxtest::ChunkRecordingVBO;
using gfxtest::DrawRecordingDevice;

namespace
{
// A mesh of n vertices with position and normal (24 bytes each, position x = vertex index) and
// one sub-mesh over the given indices.
struct TestMesh
{
    SharedMeshData data{ kMemTempAlloc };
    TestMesh(uint32_t n, const std::vector<uint16_t>& indices, PrimitiveTopology topology = kPrimitiveTriangles)
    {
        // Mask 0x3 selects channels 0 and 1, three floats each, which gives the step of six floats
        // per vertex used below.
        data.m_VertexData.Resize(n, 0x3, 0, kSingleStreamLayout, GetDefaultChannelFormats());
        float* v = reinterpret_cast<float*>(data.m_VertexData.GetDataPtr());
        for (uint32_t i = 0; i < n; ++i)
        {
            // Position x carries the vertex index, so a transformed vertex can be traced back to
            // its source: 21 under a translation of 20 is vertex 1.
            v[i * 6] = static_cast<float>(i);
            v[i * 6 + 5] = 1.0f; // normal +z
        }
        // Indices are 16 bits wide, so the byte size is twice the count, and sub-mesh offsets
        // given in bytes advance by 2 per index.
        data.m_IndexBuffer.resize_uninitialized(indices.size() * 2);
        std::memcpy(data.m_IndexBuffer.data(), indices.data(), indices.size() * 2);
        SubMesh s;
        s.indexCount = static_cast<uint32_t>(indices.size());
        s.topology = topology;
        s.vertexCount = n;
        data.m_SubMeshes.push_back(s);
        data.Retain(); // a second reference of the test's own: the batch's releases never free it
    }
};

// Render nodes as a mesh renderer fills them: type 1, with a mesh record as custom data.
struct MeshNodes
{
    std::vector<RenderNode> nodes;
    std::vector<RenderNodeMeshRecord> records;
    // With no mesh given, every record starts out null and SetMesh must fill each one before the
    // nodes are run.
    MeshNodes(size_t n, SharedMeshData* mesh = nullptr) : nodes(n), records(n)
    {
        for (size_t i = 0; i < n; ++i)
        {
            nodes[i].data.flags = kRendererMesh;
            nodes[i].hasMeshRecord = true;
            nodes[i].customData = &records[i];
            nodes[i].worldMatrix.SetIdentity();
            records[i].mesh = mesh;
        }
    }
    RenderNode& operator[](size_t i) { return nodes[i]; }
    // The node reaches its mesh through customData, so changing the record is enough. The mesh is
    // borrowed and must outlive the run.
    void SetMesh(size_t i, SharedMeshData& mesh) { records[i].mesh = &mesh; }
};

Matrix4x4f Translation(float x, float y)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    return m;
}

// The draw callback is a plain function pointer, so the tally lives in a global. RunNodes clears
// it before each run.
int s_DrawnSingly = 0;
void CountDrawOne(const BatchRunContext&, int, uint32_t, int) { ++s_DrawnSingly; }
// Reports success with one stream for whatever node it is asked about, so static batches reach the
// recording device without real vertex buffers.
bool PrepareAlways(const RenderNode&, uint32_t, MeshBuffers& out, void*)
{
    out.streamCount = 1;
    return true;
}

// The two draw counts are totals of the device since it was made, not of this run alone; they
// match one run only when the device is new.
struct RunResult
{
    int drawnSingly;
    size_t chunkDraws;
    size_t bufferDraws;
};
// Builds one pair per node, always for sub-mesh 0, runs them as a single run and gathers the
// outcome. The channels argument is a bit mask of vertex channels.
RunResult RunNodes(DrawRecordingDevice& device, MeshNodes& meshNodes, uint32_t channels, bool allowDynamic = true)
{
    std::vector<RenderNode>& nodes = meshNodes.nodes;
    std::vector<BatchPair> pairs;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        // Nodes that fall out of batching are drawn through this callback, so it has to be set
        // before the run for them to be counted.
        nodes[i].drawCallback = &CountDrawOne;
        pairs.push_back({ static_cast<int32_t>(i), 0 });
    }
    BatchRunContext context;
    context.device = &device;
    context.nodes = nodes.data();
    context.prepareMeshDrawBuffers = &PrepareAlways;
    BatchRun run;
    // The run only borrows the array. The address is taken after the last push_back, because
    // growth would move the pairs, and the vector lives until the run is over.
    run.pairs = pairs.data();
    run.count = static_cast<int>(pairs.size());
    run.allowDynamicBatching = allowDynamic;
    s_DrawnSingly = 0;
    RenderNodeRun(context, run, channels);
    return { s_DrawnSingly, device.VBO().draws.size(), device.bufferDraws.size() };
}
} // namespace

// Two limits apply together, and both are inclusive: the vertex count, and the vertex count times
// the number of bits set in the mask. Mask 0xF has four bits, so 225 * 4 = 900 passes. The 301 row
// uses a single channel, which totals just 301, so the vertex limit alone must refuse it.
TEST(DrawBatching, MeshesAreBatchableUpTo300VerticesAnd900VertexChannels)
{
    struct Case
    {
        uint32_t vertices;
        uint32_t channelMask;
        bool cpuCopy;
        bool mayBatch;
        bool batchable;
    };
    const Case cases[] = {
        { 300, 0x3, true, true, true },   // 600 <= 900
        { 300, 0xF, true, true, false },  // 1200 > 900
        { 225, 0xF, true, true, true },   // exactly 900
        { 301, 0x1, true, true, false },  // never above 300 vertices
        { 10, 0x3, false, true, false },  // no CPU copy to transform
        { 10, 0x3, true, false, false },  // the layout is not batchable
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.vertices << " vertices, mask " << c.channelMask);
        TestMesh mesh(c.vertices, { 0, 1, 2 });
        // This row is well within both limits, so the missing vertex bytes are its one reason to
        // be refused.
        if (!c.cpuCopy)
            mesh.data.m_VertexData.ReleaseData();
        if (!c.mayBatch)
        {
            // Half-float normals: not a float layout.
            VertexChannelFormatPair formats[kShaderChannelCount];
            // The current formats are read first so that only entry 1, the normal, changes before
            // the resize.
            mesh.data.m_VertexData.GetChannelFormats(formats);
            formats[1] = { kChannelFormatFloat16, 3 };
            mesh.data.m_VertexData.Resize(c.vertices, 0x2, 0, kSingleStreamLayout, formats);
        }
        EXPECT_EQ(IsMeshBatchable(mesh.data, c.channelMask), c.batchable);
    }
}

// Gaps are filled in part of the mask only. 0x24 has bits 2 and 5 and gains 3 and 4; 0xC5 gains 3
// to 5 between bits 2 and 6, while bit 1 stays clear. 0x41 and 0x8D keep their gaps: nothing is
// filled between bits 0 and 6, or between bits 3 and 7.
TEST(DrawBatching, CopiedChannelMasksAreMadeContiguous)
{
    struct Case
    {
        uint32_t in, out;
    };
    const Case cases[] = { { 0x24, 0x3C }, { 0x03, 0x03 }, { 0x41, 0x41 }, { 0x8D, 0x8D }, { 0xC5, 0xFD } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(MakeChannelMaskContiguous(c.in), c.out);
    }
}

// Each row departs in one respect from a pair of nodes that would batch, so a failure points at a
// single rule.
TEST(DrawBatching, RunsThatCannotBatchAreDrawnNodeByNode)
{
    struct Case
    {
        const char* name;
        uint32_t vertices;
        PrimitiveTopology topology;
        bool secondOddNegative;
        bool allowDynamic;
    };
    const Case cases[] = {
        { "odd negative scale", 3, kPrimitiveTriangles, true, true },
        { "line strips", 3, kPrimitiveLineStrip, false, true },
        { "301 vertices", 301, kPrimitiveTriangles, false, true },
        { "dynamic batching off", 3, kPrimitiveTriangles, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestMesh mesh(c.vertices, { 0, 1, 2 }, c.topology);
        MeshNodes nodes(2, &mesh.data);
        // Only the second node is changed, so the run holds two nodes with different transform
        // types.
        if (c.secondOddNegative)
            nodes[1].transformType = 4;
        DrawRecordingDevice device;
        const RunResult r = RunNodes(device, nodes, 0x3, c.allowDynamic);
        // Both counts matter: two callbacks show that no node was lost or drawn twice, and zero
        // chunk draws show that no batch was made as well.
        EXPECT_EQ(r.drawnSingly, 2);
        EXPECT_EQ(r.chunkDraws, 0u);
    }
}

// Three nodes are merged, the first and last sharing a mesh. The vertex counts 3, 4 and 3 put the
// nodes at base vertices 0, 3 and 7, and each node's indices are shifted by its base: the quad's 0
// 1 2 2 3 0 becomes 3 4 5 5 6 3.
TEST(DrawBatching, ADynamicBatchTransformsIntoOneChunkWithRebasedIndices)
{
    TestMesh a(3, { 0, 1, 2 }), b(4, { 0, 1, 2, 2, 3, 0 });
    MeshNodes nodes(3, &a.data);
    nodes[0].worldMatrix = Translation(10, 0);
    nodes.SetMesh(1, b.data);
    nodes[1].worldMatrix = Translation(20, 5);
    nodes[2].worldMatrix = Translation(30, 0);
    DrawRecordingDevice device;
    const RunResult r = RunNodes(device, nodes, 0x3);
    EXPECT_EQ(r.drawnSingly, 0);
    ASSERT_EQ(r.chunkDraws, 1u);
    const ChunkRecordingVBO::Draw& draw = device.VBO().draws[0];
    // 3 + 4 + 3 vertices and 3 + 6 + 3 indices. A mesh used by two nodes is written twice, since
    // each copy has its own matrix.
    EXPECT_EQ(draw.committedVertices, 10);
    EXPECT_EQ(draw.committedIndices, 12);
    ASSERT_EQ(draw.ranges.size(), 1u);
    EXPECT_EQ(draw.ranges[0].stride, 24u);
    EXPECT_EQ(draw.ranges[0].vertexCount, 10u);
    EXPECT_EQ(draw.ranges[0].indexCount, 12u);
    const ChunkRecordingVBO::Chunk& chunk = device.VBO().ChunkOf(draw);
    const std::vector<uint16_t> expected = { 0, 1, 2, 3, 4, 5, 5, 6, 3, 7, 8, 9 };
    // Only the 12 committed indices are compared; the chunk's storage is not assumed to end there.
    EXPECT_EQ(std::vector<uint16_t>(chunk.indices.begin(), chunk.indices.begin() + 12), expected);
    const float* v = reinterpret_cast<const float*>(chunk.vertices.data());
    EXPECT_EQ(v[0 * 6], 10.0f);     // node 0, vertex 0
    // Vertex 4 of the chunk is vertex 1 of node 1, whose base is 3: x is 1 + 20.
    EXPECT_EQ(v[4 * 6], 21.0f);     // node 1, vertex 1
    EXPECT_EQ(v[4 * 6 + 1], 5.0f);
    EXPECT_EQ(v[4 * 6 + 5], 1.0f);  // normals are directions: not translated
    EXPECT_EQ(v[9 * 6], 32.0f);     // node 2, vertex 2
    // The dynamic batch sets mode 2 and leaves the device back at 0. Static batches record 1 in
    // place of 2.
    EXPECT_EQ(device.batchingModes, (std::vector<int>{ 2, 0 }));
    EXPECT_EQ(a.data.GetRefCount(), 2); // as before the batch: its references are all given back
}

// A mesh stretched unevenly keeps its normals at right angles to its surface only through the
// inverse transpose; an evenly scaled one is drawn with the plain matrix. Normals are not
// renormalised: their lengths show which matrix they went through.
TEST(DrawBatching, UnevenlyScaledMeshesTransformTheirNormalsByTheInverseTranspose)
{
    struct Case
    {
        const char* name;
        int32_t transformType;
        float normalX; // of the normal (1, 0, 1) under a scale of 4 along x
    };
    const Case cases[] = {
        { "uneven scale", kNonUniformScaleTransform, 0.25f },
        { "even scale", kUniformScaleTransform, 4.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestMesh mesh(3, { 0, 1, 2 });
        float* source = reinterpret_cast<float*>(mesh.data.m_VertexData.GetDataPtr());
        // The normal becomes (1, 0, 1). The x part shows which matrix was used, and the z part,
        // along an unscaled axis, must stay 1 either way.
        for (int i = 0; i < 3; ++i)
            source[i * 6 + 3] = 1.0f;
        MeshNodes nodes(2, &mesh.data);
        for (int i = 0; i < 2; ++i)
        {
            // Both rows use the same matrix, a scale of 4 along x alone. The transform type on the
            // node, not the matrix, picks the path: the inverse transpose gives 1 / 4 = 0.25, the
            // plain matrix gives 4.
            nodes[i].worldMatrix.Get(0, 0) = 4.0f;
            nodes[i].transformType = c.transformType;
        }
        DrawRecordingDevice device;
        ASSERT_EQ(RunNodes(device, nodes, 0x3).chunkDraws, 1u);
        const ChunkRecordingVBO::Chunk& chunk = device.VBO().ChunkOf(device.VBO().draws[0]);
        const float* v = reinterpret_cast<const float*>(chunk.vertices.data());
        // Two nodes of three vertices each make six vertices in the chunk.
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(v[i * 6 + 3], c.normalX) << "vertex " << i;
            EXPECT_EQ(v[i * 6 + 5], 1.0f) << "vertex " << i;
        }
        EXPECT_EQ(v[1 * 6], 4.0f); // positions go through the matrix itself
    }
}

// Triangles in a strip alternate their winding, so a joined strip must start at an even position
// or its faces turn over. Three indices, one repeat for the odd length and two for the join put
// the second strip at position 6. The triangles made by the repeats have two equal corners and
// cover nothing.
TEST(DrawBatching, StripsAreJoinedByRepeatingTheLastAndNextFirstIndex)
{
    TestMesh odd(3, { 0, 1, 2 }, kPrimitiveTriangleStrip), even(4, { 0, 1, 2, 3 }, kPrimitiveTriangleStrip);
    MeshNodes nodes(2, &odd.data);
    nodes.SetMesh(1, even.data);
    DrawRecordingDevice device;
    ASSERT_EQ(RunNodes(device, nodes, 0x1).chunkDraws, 1u);
    const ChunkRecordingVBO::Draw& draw = device.VBO().draws[0];
    // 3 + 1 + 2 + 4: the odd strip, its padding, the join and the even strip.
    ASSERT_EQ(draw.committedIndices, 10);
    const ChunkRecordingVBO::Chunk& chunk = device.VBO().ChunkOf(draw);
    // The odd strip repeats its last index; the join repeats it again and the next first.
    const std::vector<uint16_t> expected = { 0, 1, 2, 2, 2, 3, 3, 4, 5, 6 };
    EXPECT_EQ(std::vector<uint16_t>(chunk.indices.begin(), chunk.indices.begin() + 10), expected);
}

namespace
{
// n indices cycling over the four vertices 0-3.
std::vector<uint16_t> CyclingIndices(size_t n)
{
    std::vector<uint16_t> indices(n);
    for (size_t i = 0; i < n; ++i)
        indices[i] = static_cast<uint16_t>(i % 4);
    return indices;
}
} // namespace

// A run is measured by its meshes' own index counts, each strip counting 3 more; the batch then
// splits what it was given by the indices it writes (quads as 6 per 4).
TEST(DrawBatching, DynamicRunsAreMeasuredByTheMeshesIndexCounts)
{
    // The last two fields tell the outcomes apart: 2 and 0 means no batch was made, 0 and 1 a
    // single batch, 0 and 2 a run that was accepted and then split. For the split quads, 12000 / 4
    // * 6 = 18000 indices each, and 36000 is over 32000.
    struct Case
    {
        const char* name;
        PrimitiveTopology topology;
        std::vector<size_t> indexCounts;
        int drawnSingly;
        size_t chunkDraws;
    };
    const Case cases[] = {
        // 16002 + 16002 is over 32000, though the batch would write only 15998 + 16000.
        { "two strips over the run's limit", kPrimitiveTriangleStrip, { 15998, 15998 }, 2, 0 },
        { "two strips within it", kPrimitiveTriangleStrip, { 15996, 15996 }, 0, 1 },
        // 12000 + 12000 indices fit one run; written as 18000 each they make two batches.
        { "quads split by the batch", kPrimitiveQuads, { 12000, 12000 }, 0, 2 },
        // 21336 quad indices are written as 32004: no batch can hold them, so they draw alone.
        { "quads too many for one batch first", kPrimitiveQuads, { 21336, 4 }, 2, 0 },
        { "quads too many for one batch second", kPrimitiveQuads, { 4, 21336 }, 2, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Nodes keep the address of each mesh's data, so the meshes are allocated one by one. Held
        // by value, they would move when the vector grows.
        std::vector<std::unique_ptr<TestMesh>> meshes;
        MeshNodes nodes(c.indexCounts.size());
        for (size_t i = 0; i < c.indexCounts.size(); ++i)
        {
            meshes.push_back(std::make_unique<TestMesh>(4, CyclingIndices(c.indexCounts[i]), c.topology));
            nodes.SetMesh(i, meshes.back()->data);
        }
        DrawRecordingDevice device;
        const RunResult r = RunNodes(device, nodes, 0x3);
        // In the rows with 21336 indices the four-index mesh is drawn singly too, whichever of the
        // two comes first.
        EXPECT_EQ(r.drawnSingly, c.drawnSingly);
        EXPECT_EQ(r.chunkDraws, c.chunkDraws);
    }
}

namespace
{
// Notes, as the batch hands its jobs over, whether the job data lies in the temporary job memory.
class JobMemoryDevice : public DrawRecordingDevice
{
public:
    // Three entries per handover, in the order they are pushed below.
    std::vector<bool> inJobMemory;
    // The checks run before the call is forwarded, because the release function may free this
    // memory once the jobs are handed on. The pointer array has count + 1 entries: the jobs, then
    // the group at index count.
    void StartChunkGeometryJobs(GeometryJobFunc jobFunc, GeometryJobReleaseFunc releaseFunc, GeometryJobPostFunc postFunc, void** jobData,
                                uint32_t count, PrimitiveTopology topology, DynamicVBOChunkHandle* chunk) override
    {
        const BaseAllocator* jobs = GetMemoryManager().GetAllocator(kMemTempJobAlloc);
        inJobMemory.push_back(jobs->Contains(jobData));          // the pointer array
        inJobMemory.push_back(jobs->Contains(jobData[0]));       // the first job
        inJobMemory.push_back(jobs->Contains(jobData[count]));   // the group the release frees
        DrawRecordingDevice::StartChunkGeometryJobs(jobFunc, releaseFunc, postFunc, jobData, count, topology, chunk);
    }
};
} // namespace

TEST(DrawBatching, DynamicBatchJobsLiveInTheTemporaryJobMemory)
{
    TestMesh mesh(3, { 0, 1, 2 });
    MeshNodes nodes(2, &mesh.data);
    JobMemoryDevice device;
    ASSERT_EQ(RunNodes(device, nodes, 0x3).chunkDraws, 1u);
    // Comparing the whole vector also proves that there was exactly one handover.
    EXPECT_EQ(device.inJobMemory, (std::vector<bool>{ true, true, true }));
}

TEST(DrawBatching, StaticBatchesDrawOnceWithARangePerContiguousStretch)
{
    // One combined mesh: sub-meshes 0 and 1 are contiguous, 2 is not; 3 is quads.
    TestMesh combined(12, std::vector<uint16_t>(40, 0));
    // The constructor already added a sub-mesh over the whole buffer. It is removed so that
    // sub-mesh numbers match the rows below.
    combined.data.m_SubMeshes.clear();
    // Offsets are in bytes of 16-bit indices. Row 0 covers bytes 0 to 11 and row 1 starts at 12,
    // so they touch; row 1 ends at 18 and row 2 starts at 40, so they do not. The triangulated
    // fields are filled only for the quads.
    struct Range
    {
        uint32_t firstByte, indexCount;
        PrimitiveTopology topology;
        uint32_t triangulatedFirstByte, triangulatedIndexCount, firstVertex, vertexCount;
    };
    const Range subs[] = {
        { 0, 6, kPrimitiveTriangles, 0, 0, 0, 4 },
        { 12, 3, kPrimitiveTriangles, 0, 0, 4, 2 },
        { 40, 3, kPrimitiveTriangles, 0, 0, 8, 2 },
        { 60, 4, kPrimitiveQuads, 70, 6, 8, 4 },
    };
    for (const Range& r : subs)
    {
        SubMesh s;
        s.firstByte = r.firstByte;
        s.indexCount = r.indexCount;
        s.topology = r.topology;
        s.triangulatedFirstByte = r.triangulatedFirstByte;
        s.triangulatedIndexCount = r.triangulatedIndexCount;
        s.firstVertex = r.firstVertex;
        s.vertexCount = r.vertexCount;
        combined.data.m_SubMeshes.push_back(s);
    }
    MeshNodes nodes(4, &combined.data);
    // All four nodes agree on mesh, key and matrix, so only the sub-meshes' topology and position
    // can divide them.
    for (RenderNode& n : nodes.nodes)
    {
        n.data.staticBatchSubMeshCount = 4;
        n.staticBatchKey = 7;
        n.worldMatrix = Translation(1, 1);
    }
    // Node i draws sub-mesh i, unlike in RunNodes, where every node draws sub-mesh 0.
    std::vector<BatchPair> pairs = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 } };
    DrawRecordingDevice device;
    BatchRunContext context;
    context.device = &device;
    context.nodes = nodes.nodes.data();
    context.prepareMeshDrawBuffers = &PrepareAlways;
    BatchRun run;
    run.pairs = pairs.data();
    run.count = 4;
    // Sub-mesh 3 differs in topology: a second static batch.
    RenderNodeRun(context, run, 0x3);
    ASSERT_EQ(device.bufferDraws.size(), 2u);
    const auto& first = device.bufferDraws[0].ranges;
    ASSERT_EQ(first.size(), 2u);
    // Sub-meshes 0 and 1 merge into one range: 6 + 3 indices over 4 + 2 vertices, starting at
    // vertex 0.
    EXPECT_EQ(first[0].indexCount, 9);
    EXPECT_EQ(first[0].firstVertex, 0);
    EXPECT_EQ(first[0].vertexCount, 6);
    EXPECT_EQ(first[1].firstIndexByte, 40);
    const auto& quads = device.bufferDraws[1].ranges;
    ASSERT_EQ(quads.size(), 1u);
    // Quads are drawn from their triangulated copy, so topology, offset and count all come from
    // there: byte 70 and 6 indices, not byte 60 and 4.
    EXPECT_EQ(quads[0].topology, kPrimitiveTriangles);
    EXPECT_EQ(quads[0].firstIndexByte, 70);
    EXPECT_EQ(quads[0].indexCount, 6);
    // Static batches are drawn with the first node's matrix.
    EXPECT_EQ(device.bufferDraws[0].world.Get(0, 3), 1.0f);
    // One pair of entries per static batch: the mode returns to 0 between the two.
    EXPECT_EQ(device.batchingModes, (std::vector<int>{ 1, 0, 1, 0 }));
}

// The sub-meshes touch and the nodes share a key, so equal roots give one merged draw. With roots
// 5 and 6, the root alone has to keep them apart.
TEST(DrawBatching, StaticBatchesUnderDifferentRootsDrawApartWithTheirOwnMatrices)
{
    // One combined mesh of two contiguous triangle sub-meshes, its nodes under two roots.
    TestMesh combined(6, std::vector<uint16_t>(9, 0));
    combined.data.m_SubMeshes.clear();
    for (uint32_t i = 0; i < 2; ++i)
    {
        SubMesh s;
        // Six indices of two bytes end at byte 12, exactly where the second sub-mesh begins.
        s.firstByte = i * 12;
        s.indexCount = i == 0 ? 6 : 3;
        s.topology = kPrimitiveTriangles;
        s.firstVertex = i * 4;
        s.vertexCount = i == 0 ? 4 : 2;
        combined.data.m_SubMeshes.push_back(s);
    }
    struct Case
    {
        int32_t roots[2];
        size_t draws;
    };
    const Case cases[] = { { { 5, 5 }, 1u }, { { 5, 6 }, 2u } };
    for (const Case& c : cases)
    {
        MeshNodes nodes(2, &combined.data);
        for (int i = 0; i < 2; ++i)
        {
            nodes[i].data.staticBatchSubMeshCount = 2;
            nodes[i].staticBatchKey = 7;
            nodes[i].staticBatchRoot = c.roots[i];
            // The nodes get different translations, 1 and 2, so the matrix of a draw tells whose
            // it is.
            nodes[i].worldMatrix = Translation(float(i + 1), 0);
        }
        std::vector<BatchPair> pairs = { { 0, 0 }, { 1, 1 } };
        DrawRecordingDevice device;
        BatchRunContext context;
        context.device = &device;
        context.nodes = nodes.nodes.data();
        context.prepareMeshDrawBuffers = &PrepareAlways;
        BatchRun run;
        run.pairs = pairs.data();
        run.count = 2;
        RenderNodeRun(context, run, 0x3);
        ASSERT_EQ(device.bufferDraws.size(), c.draws) << c.roots[1];
        for (size_t d = 0; d < c.draws; ++d)
        {
            // Draw d must carry node d's matrix. With one merged draw only d = 0 is checked, and
            // it has the first node's translation of 1.
            EXPECT_EQ(device.bufferDraws[d].world.Get(0, 3), float(d + 1)) << c.roots[1];
            ASSERT_EQ(device.bufferDraws[d].ranges.size(), 1u);
            EXPECT_EQ(device.bufferDraws[d].ranges[0].firstIndexByte, int32_t(d * 12));
            // Merged, the single range holds 6 + 3 = 9 indices; apart, each draw keeps its own
            // sub-mesh's count.
            EXPECT_EQ(device.bufferDraws[d].ranges[0].indexCount, c.draws == 1 ? 9 : (d == 0 ? 6 : 3));
        }
    }
}

TEST(DrawBatching, StaticBatchesOfManyApartSubMeshesKeepEveryRange)
{
    // With eight ints and no hidden bytes, every part of a range is a named field that can be
    // checked.
    static_assert(sizeof(DrawRange) == 8 * sizeof(int32_t), "a range is eight ints");
    // Sub-meshes with gaps between them: one range each, more than fit on the stack.
    const size_t counts[] = { 3, 100 };
    for (size_t count : counts)
    {
        TestMesh combined(static_cast<uint32_t>(3 * count), std::vector<uint16_t>(6 * count, 0));
        combined.data.m_SubMeshes.clear();
        for (size_t i = 0; i < count; ++i)
        {
            SubMesh s;
            // Each sub-mesh uses 6 bytes of indices but starts 12 after the one before, so a gap
            // of 6 bytes keeps neighbours from merging.
            s.firstByte = static_cast<uint32_t>(i * 12);
            s.indexCount = 3;
            s.topology = kPrimitiveTriangles;
            s.firstVertex = static_cast<uint32_t>(i * 3);
            s.vertexCount = 3;
            combined.data.m_SubMeshes.push_back(s);
        }
        MeshNodes nodes(count, &combined.data);
        std::vector<BatchPair> pairs;
        for (size_t i = 0; i < count; ++i)
        {
            nodes[i].data.staticBatchSubMeshCount = static_cast<uint16_t>(count);
            nodes[i].staticBatchKey = 7;
            pairs.push_back({ static_cast<int32_t>(i), static_cast<int32_t>(i) });
        }
        DrawRecordingDevice device;
        BatchRunContext context;
        context.device = &device;
        context.nodes = nodes.nodes.data();
        context.prepareMeshDrawBuffers = &PrepareAlways;
        BatchRun run;
        run.pairs = pairs.data();
        run.count = static_cast<int>(count);
        RenderNodeRun(context, run, 0x3);
        // The gaps must split the ranges, not the batch: one draw call carries all of them, for 3
        // sub-meshes and for 100.
        ASSERT_EQ(device.bufferDraws.size(), 1u) << count;
        const auto& ranges = device.bufferDraws[0].ranges;
        ASSERT_EQ(ranges.size(), count);
        for (size_t i = 0; i < count; ++i)
        {
            // The last of 100 ranges starts at byte 1188 and vertex 297, so a range lost or
            // overwritten along the way shows up here.
            EXPECT_EQ(ranges[i].firstIndexByte, int32_t(i * 12));
            EXPECT_EQ(ranges[i].firstVertex, int32_t(i * 3));
            // No sub-mesh supplies these three fields, so they must read zero; leftover memory in
            // the range array would show here.
            EXPECT_EQ(ranges[i].baseVertex, 0);
            EXPECT_EQ(ranges[i].instanceCount, 0);
            EXPECT_EQ(ranges[i].padding, 0);
        }
    }
}
