// Mesh particles: the batch plan under the 16-bit bound, the instances' vertices (colour product,
// sheet coordinates) and the boundaries the job uses when sorting changes the order.
#include "Runtime/ParticleSystem/ParticleGeometry.h"

#include "Runtime/Meshes/Data/SharedMeshData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace particletest;

namespace particlemeshes_tests
{
// Makes meshes and systems of a chosen size for each test. Meshes are remembered by instance ID
// and destroyed after the test body, last made first.
class MeshParticles : public testing::Test
{
protected:
    ~MeshParticles() override
    {
        // Looking each ID up again skips a mesh that is already gone, where a stored pointer would
        // dangle.
        for (auto it = m_Meshes.rbegin(); it != m_Meshes.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObjectHighLevel(o, true);
    }
    // A mesh of vertexCount vertices (positions along x) and one triangle per three vertices.
    Mesh* MakeMesh(uint32_t vertexCount)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        m_Meshes.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> positions(vertexCount);
        // The x positions repeat from 0 to 6; the tests depend on vertex counts, not on the shape.
        for (uint32_t i = 0; i < vertexCount; ++i)
            positions[i] = Vector3f(static_cast<float>(i % 7), 0, 0);
        mesh->SetVertices(positions.data(), vertexCount);
        std::vector<uint16_t> indices;
        // The cap keeps every index within 16 bits. Vertices left over from the last triple get no
        // triangle: 1000 vertices give 333 triangles and 999 indices.
        for (uint32_t i = 0; i + 2 < std::min(vertexCount, 65535u); i += 3)
            indices.insert(indices.end(), { uint16_t(i), uint16_t(i + 1), uint16_t(i + 2) });
        mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        return mesh;
    }
    ParticleSystem* MakeSystem(const std::vector<Mesh*>& meshes, size_t particles)
    {
        ParticleSystem* system = m_Systems.Make("meshes");
        ParticleSystemRenderer* r = system->GetRenderer();
        for (size_t i = 0; i < meshes.size(); ++i)
            r->m_Mesh[i] = meshes[i];
        // The meshes have to be assigned before they are resolved, and the render mode set before
        // the vertex layout is worked out from it.
        r->ResolveMeshes();
        r->m_Settings.renderMode = ParticleRenderMode::Mesh;
        r->UpdateVertexLayout();
        AddParticles(system->GetStorage(), particles, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f);
        return system;
    }
    Systems m_Systems;
    std::vector<int32_t> m_Meshes;
};

// Batch ends are cumulative, so the size of a batch is the difference from the end before it.
uint32_t BatchVertices(const MeshBatchPlan& plan, int b) { return plan.batchEndVertex[b] - (b == 0 ? 0 : plan.batchEndVertex[b - 1]); }
} // namespace particlemeshes_tests

using namespace particlemeshes_tests;

TEST_F(MeshParticles, ThePlanSplitsInstancesIntoBatchesUnderThe16BitBound)
{
    struct Case
    {
        uint32_t meshVertices;
        size_t particles;
        std::vector<uint32_t> batchParticles; // end particle of each batch
        bool warns;
    };
    // 24 * 1000 vertices fit one batch. At 1000 vertices, 65 particles fit and the 66th would
    // reach 66000. At 65534 each particle fills a batch, so eight use every batch and a ninth is
    // dropped. At 65535 the empty first batch costs the eighth particle its place.
    const Case cases[] = {
        { 24, 1000, { 1000 }, false },
        { 1000, 70, { 65, 70 }, false },
        { 65534, 8, { 1, 2, 3, 4, 5, 6, 7, 8 }, false },
        { 65534, 9, { 1, 2, 3, 4, 5, 6, 7, 8 }, true },
        // The first particle already reaches the bound: the first batch stays empty.
        { 65535, 8, { 0, 1, 2, 3, 4, 5, 6, 7 }, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.meshVertices << " vertices, " << c.particles << " particles");
        ParticleSystem* system = MakeSystem({ MakeMesh(c.meshVertices) }, c.particles);
        MeshBatchPlan plan;
        // Created before the plan is built, so that it catches the warning.
        LogCapture log;
        ASSERT_TRUE(BuildMeshBatchPlan(*system->GetRenderer(), plan, system->GetStorage()));
        ASSERT_EQ(plan.batchCount, c.batchParticles.size());
        for (size_t b = 0; b < c.batchParticles.size(); ++b)
            EXPECT_EQ(plan.batchEndParticle[b], c.batchParticles[b]) << b;
        // The total covers just the particles that were kept, which is where the last batch ends.
        EXPECT_EQ(plan.totalVertices, c.batchParticles.back() * c.meshVertices);
        EXPECT_EQ(log.Contains("Mesh particle system has too many vertices"), c.warns);
        if (c.meshVertices == 65535 && c.particles == 8)
        {
            // 8 * 65535 is 524280, the limit itself, so the reported number is raised by one.
            EXPECT_TRUE(log.Contains("(524281 exceeds limit of 524280)"));
        }
        if (c.meshVertices == 65534 && c.particles == 9)
        {
            // Here the product is larger and is reported as it stands: 9 * 65534 = 589806.
            EXPECT_TRUE(log.Contains("(589806 exceeds limit of 524280)"));
        }
        // Every successful build needs its own release, so this belongs inside the loop.
        ReleaseMeshBatchPlan(plan);
    }
}

// One triangle goes through the whole path of plan, evaluated arrays and job, and the bytes of
// each vertex are then compared with values worked out by hand.
TEST_F(MeshParticles, InstancesMultiplyColoursAndMapTheSheetFrames)
{
    Mesh* mesh = MakeMesh(3);
    const Color32 grey[3] = { Color32(128, 128, 128, 255), Color32(128, 128, 128, 255), Color32(128, 128, 128, 255) };
    mesh->SetColors32(grey, 3);
    const float uvs[6] = { 0, 0, 1, 0, 1, 1 };
    mesh->SetUVs(0, uvs, 2, 3);
    // Both sets hold the same coordinates, so a difference between them in the output comes from
    // the sheet frame alone.
    mesh->SetUVs(1, uvs, 2, 3);
    ParticleSystem* system = MakeSystem({ mesh }, 1);
    ParticleSystemRenderer* r = system->GetRenderer();
    // Position, colour, UV0 (2 floats), UV1 (4 floats): 12 + 4 + 8 + 16.
    ASSERT_EQ(r->m_Settings.vertexStride, 40);
    ParticleGeometryJob job;
    job.storage = &system->GetStorage();
    job.settings = r->m_Settings;
    // The job reads its meshes and totals from the plan, so the plan has to be built first.
    ASSERT_TRUE(BuildMeshBatchPlan(*r, job.plan, *job.storage));
    ParticleRenderArrays arrays;
    EvaluateParticleRenderArrays(nullptr, *job.storage, arrays.data, true);
    arrays.data.sheetPositions[0] = 0.6f; // frame 2.4 of a 2 x 2 sheet
    // Two tiles each way; mask 3 maps UV0 and UV1; the frames flag selects the sheet variant.
    job.flags = 2u | (2u << kParticleJobTilesYShift) | (3u << kParticleJobUVMaskShift) | kParticleJobHasFrames;
    job.frameCount = 4.0f;
    job.invTilesX = job.invTilesY = 0.5f;
    std::vector<uint8_t> vertices(40 * 3);
    std::vector<uint16_t> indices(3);
    GenerateMeshParticles(job, arrays, vertices.data(), indices.data());
    for (int j = 0; j < 3; ++j)
    {
        SCOPED_TRACE(j);
        const uint8_t* v = vertices.data() + 40 * j;
        // 255 * (128 + 1) >> 8 is 128, and the alpha, 255 * 256 >> 8, stays 255.
        EXPECT_EQ(std::vector<uint8_t>(v + 12, v + 16), (std::vector<uint8_t>{ 128, 128, 128, 255 })) << "white particle, grey mesh";
        // Floats start at byte 16, after the position and colour: f[0] and f[1] are UV0, f[2] and
        // f[3] UV1, then the blend and the frame position.
        const float* f = reinterpret_cast<const float*>(v + 16);
        EXPECT_FLOAT_EQ(f[0], uvs[2 * j] / 2) << "frame 2: row 1, column 0";
        EXPECT_FLOAT_EQ(f[1], uvs[2 * j + 1] / 2);
        EXPECT_FLOAT_EQ(f[2], (uvs[2 * j] + 1) / 2) << "the next frame";
        EXPECT_FLOAT_EQ(f[3], uvs[2 * j + 1] / 2);
        // Taking 2 from 2.4 leaves the rounding error of the larger number, hence a tolerance.
        EXPECT_NEAR(f[4], 0.4f, 1e-5f) << "the blend";
        EXPECT_FLOAT_EQ(f[5], 2.4f);
    }
    ReleaseMeshBatchPlan(job.plan);
}

TEST_F(MeshParticles, TheJobKeepsToThePlanAndRecordsTheBatchesItWrote)
{
    // Meshes of 4 and 30000 vertices: in sort order the batches fall elsewhere than in the
    // plan's storage order.
    ParticleSystem* system = MakeSystem({ MakeMesh(4), MakeMesh(30000) }, 12);
    ParticleGeometryJob job;
    job.storage = &system->GetStorage();
    job.settings = system->GetRenderer()->m_Settings;
    ASSERT_TRUE(BuildMeshBatchPlan(*system->GetRenderer(), job.plan, *job.storage));
    // Taken before the job runs, so the checks below compare its output with what was reserved.
    const uint32_t totalVertices = job.plan.totalVertices, totalIndices = job.plan.totalIndices;
    ParticleRenderArrays arrays;
    EvaluateParticleRenderArrays(nullptr, *job.storage, arrays.data, false);
    // 5 and 12 share no factor, so the order visits each particle once: 0, 5, 10, 3, 8, 1 and so
    // on. The job reads only the index, so the sort key can stay 0.
    for (uint32_t i = 0; i < 12; ++i)
        arrays.order.push_back(ParticleRenderArrays::SortEntry{ (i * 5) % 12, 0 });
    // 64 extra bytes with a known fill lie behind the reserved space; a write past the end would
    // change them.
    std::vector<uint8_t> vertices(static_cast<size_t>(totalVertices) * job.settings.vertexStride + 64, 0xAB);
    std::vector<uint16_t> indices(totalIndices + 8, 0xABAB);
    GenerateMeshParticles(job, arrays, vertices.data(), indices.data());
    const MeshBatchPlan& used = job.plan;
    ASSERT_GE(used.batchCount, 1);
    EXPECT_LE(used.batchEndVertex[used.batchCount - 1], totalVertices);
    EXPECT_LE(used.batchEndIndex[used.batchCount - 1], totalIndices);
    // Looks at the first byte past the reservation, where a vertex too many would begin.
    EXPECT_EQ(vertices[static_cast<size_t>(totalVertices) * job.settings.vertexStride], 0xAB) << "nothing past the reservation";
    EXPECT_EQ(indices[totalIndices], 0xABAB);
    for (int b = 0; b < used.batchCount; ++b)
    {
        SCOPED_TRACE(b);
        EXPECT_LT(BatchVertices(used, b), 65535u);
        // Index ends are cumulative too. The indices restart with each batch, so each is held
        // against the size of its own batch, not the buffer's.
        const uint32_t first = b == 0 ? 0 : used.batchEndIndex[b - 1];
        for (uint32_t k = first; k < used.batchEndIndex[b]; ++k)
            ASSERT_LT(indices[k], BatchVertices(used, b)) << "every index addresses its own batch";
    }
    ReleaseMeshBatchPlan(job.plan);
}

TEST_F(MeshParticles, AMeshTooLargeForBatchIndicesIsNotAccepted)
{
    // Stored meshes may hold more vertices than code can give one.
    Mesh* large = MakeMesh(3);
    // 65536 vertices is one more than the highest 16-bit index can count up to from 1, so the
    // renderer is expected to refuse the mesh.
    large->ResizeVertices(65536, 1u << kShaderChannelVertex, 0, GetDefaultChannelFormats(), kSingleStreamLayout);
    ASSERT_EQ(large->GetVertexCount(), 65536u);
    Mesh* small = MakeMesh(3);
    ParticleSystem* system = MakeSystem({ large, small }, 1);
    ASSERT_EQ(system->GetRenderer()->GetAcceptedMeshCount(), 1);
    // The accepted list closes up: the small mesh was assigned second but is found at index 0.
    EXPECT_EQ(system->GetRenderer()->GetAcceptedMesh(0), small);
}

TEST_F(MeshParticles, AUVStreamListedWithoutTheOneBeforeTakesTheFirstSet)
{
    Mesh* mesh = MakeMesh(3);
    // Six different values, each exact in binary, so a swapped or shifted coordinate shows up in
    // the comparison.
    const float uvs[6] = { 0.25f, 0.75f, 0.5f, 0.125f, 0.625f, 0.375f };
    mesh->SetUVs(0, uvs, 2, 3);
    ParticleSystem* system = MakeSystem({ mesh }, 1);
    ParticleSystemRenderer* r = system->GetRenderer();
    // Position, UV0 and UV2 (no UV1): 12 + 8 + 8.
    const uint8_t streams[3] = { ParticleVertexStream::Position, ParticleVertexStream::UV0, ParticleVertexStream::UV2 };
    r->SetVertexStreams(streams, 3);
    // Both the stream list and this flag have to be set before the layout is updated, or the
    // stride would not reflect them.
    r->m_Settings.useCustomVertexStreams = true;
    r->UpdateVertexLayout();
    ASSERT_EQ(r->m_Settings.vertexStride, 28);
    ParticleGeometryJob job;
    job.storage = &system->GetStorage();
    job.settings = r->m_Settings;
    ASSERT_TRUE(BuildMeshBatchPlan(*r, job.plan, *job.storage));
    ParticleRenderArrays arrays;
    EvaluateParticleRenderArrays(nullptr, *job.storage, arrays.data, false);
    // The fill makes a coordinate that the job leaves unwritten differ from the expected value.
    std::vector<uint8_t> vertices(28 * 3, 0xCD);
    std::vector<uint16_t> indices(3);
    GenerateMeshParticles(job, arrays, vertices.data(), indices.data());
    for (int j = 0; j < 3; ++j)
    {
        SCOPED_TRACE(j);
        // Skips the 12 bytes of position: f[0] and f[1] are UV0, and f[2] and f[3] are UV2, filled
        // from the first set because no UV1 is listed.
        const float* f = reinterpret_cast<const float*>(vertices.data() + 28 * j + 12);
        EXPECT_FLOAT_EQ(f[0], uvs[2 * j]) << "UV0 from the mesh";
        EXPECT_FLOAT_EQ(f[1], uvs[2 * j + 1]);
        EXPECT_FLOAT_EQ(f[2], uvs[2 * j]) << "UV2 repeats the first set";
        EXPECT_FLOAT_EQ(f[3], uvs[2 * j + 1]);
    }
    ReleaseMeshBatchPlan(job.plan);
}
