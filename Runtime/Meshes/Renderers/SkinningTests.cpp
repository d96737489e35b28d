/*
 * Builds skin jobs by hand, runs them, and compares the skinned vertices with values worked out
 * from small inputs. The first tests run jobs directly on the calling thread and check the block
 * layout, the choice of path and the general kernel. The threaded tests then cover the wait for
 * the matrix writer and writes into mapped buffers, creating a job queue when none exists. The
 * last test skins one quad through a renderer on the CPU and again through the OpenGL ES device,
 * and needs the main device and capabilities swapped for its duration and put back afterwards.
 */
#include "Runtime/Meshes/Renderers/Skinning.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GLESLevelScope.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Math/VertexKernels.h"
#include "Runtime/Meshes/BlendShape.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace skinningtests_detail
{
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// One channel of one frame moving vertex 0 by +x 1 at full weight 1.
BlendShapeData OneShape()
{
    BlendShapeData data;
    // The first vector is the offset added to the position, so at weight 1 a source vertex (1, 2,
    // 3) becomes (2, 2, 3).
    data.vertices.push_back(BlendShapeVertex{ Vector3f(1, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0 });
    data.shapes.push_back(MeshBlendShape{ 0, 1, false, false });
    MeshBlendShapeChannel channel;
    channel.frameIndex = 0;
    channel.frameCount = 1;
    data.channels.push_back(channel);
    data.fullWeights.push_back(1.0f);
    return data;
}

// A job over caller buffers of packed positions (12 bytes a vertex).
SkinJob* PositionJob(uint32_t bones, uint32_t shapes, const float* source, float* destination, uint32_t vertices)
{
    // The caller still has to set bonesPerVertex, the influences and the matrices. The job keeps
    // bare pointers to source and destination, so both arrays must outlive its run.
    SkinJob* job = AllocateSkinJob(bones, shapes);
    job->boneCount = bones;
    job->blendShapeCount = shapes;
    job->source = reinterpret_cast<const uint8_t*>(source);
    job->destination = reinterpret_cast<uint8_t*>(destination);
    job->sourceStride = job->destinationStride = 12;
    job->vertexCount = vertices;
    return job;
}
} // namespace skinningtests_detail

using namespace skinningtests_detail;

TEST(SkinJob, BlockHoldsAlignedMatricesAndWeights)
{
    // Zero is included because a job without bones can still carry one matrix, the cloth's
    // rotation and scale.
    for (uint32_t bones : { 0u, 1u, 5u })
    {
        SCOPED_TRACE(bones);
        SkinJob* job = AllocateSkinJob(bones, 3);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(job) % 64, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(job->skinMatrices) % 64, 0u);
        // The weights must start after the last matrix. With zero bones the bound is still one
        // matrix, so writing the cloth matrix cannot overwrite the weights.
        EXPECT_GE(reinterpret_cast<const uint8_t*>(job->blendShapeWeights), reinterpret_cast<const uint8_t*>(job->skinMatrices + (bones > 0 ? bones : 1)));
        EXPECT_TRUE(job->releaseAfterRun);
        EXPECT_EQ(job->referenceCount.load(), 1);
        EXPECT_EQ(job->destination, nullptr);
        ReleaseSkinJob(job);
    }
    // Without blend shapes there is no weight storage to point at, so the pointer must be null
    // rather than the end of the block.
    SkinJob* none = AllocateSkinJob(2, 0);
    EXPECT_EQ(none->blendShapeWeights, nullptr);
    ReleaseSkinJob(none);
}

// The CPU paths of one job: copy, cloth rotation, blend shapes alone and with bones, and the
// bone counts no kernel has.
TEST(SkinJob, ExecuteTakesThePathItsContentsAsk)
{
    const BlendShapeData shapes = OneShape();
    struct Case
    {
        const char* name;
        // Bones in the job, which is separate from the influences per vertex below: "four bones"
        // has 2 matrices and 4 influence slots, two of them with weight 0.
        uint32_t bones;
        int bonesPerVertex;
        float weight; // < 0: no blend shapes
        bool cloth;
        bool succeeds;
        Vector3f expected; // vertex 0, source (1, 2, 3)
    };
    // In "blend shape then one bone" the offset gives 1 + 1 = 2 and the bone adds 10, hence 12.
    // The two small weights sit on either side of the cut-off: had 0.0001 been applied, x would be
    // 1.0001, a hundred times the 1e-6 tolerance away from 1. The rows that fail expect -7, the
    // fill value, so they also prove that a refused job writes nothing to vertex 0.
    const Case cases[] = {
        { "byte copy", 0, 0, -1, false, true, Vector3f(1, 2, 3) },
        { "cloth rotation and scale, no translation", 0, 0, -1, true, true, Vector3f(2, 4, 6) },
        { "blend shape alone", 0, 0, 1.0f, false, true, Vector3f(2, 2, 3) },
        { "weight 0.0001 is not applied", 0, 0, 0.0001f, false, true, Vector3f(1, 2, 3) },
        { "weight 0.00011 is", 0, 0, 0.00011f, false, true, Vector3f(1.00011f, 2, 3) },
        { "blend shape then one bone", 1, 1, 1.0f, false, true, Vector3f(12, 2, 3) },
        { "two bones", 2, 2, -1, false, true, Vector3f(1, 2, 3) },
        { "four bones", 2, 4, -1, false, true, Vector3f(1, 2, 3) },
        { "three bones per vertex", 2, 3, -1, false, false, Vector3f(-7, -7, -7) },
        { "zero bones per vertex with bones", 2, 0, 1.0f, false, false, Vector3f(-7, -7, -7) },
    };
    // Two bones moving by +10 and -10 along x; weights (0.5, 0.5) land on the bind position.
    const int32_t one[2] = { 0, 0 };
    // For x = 1 this is 0.5 * (1 + 10) + 0.5 * (1 - 10) = 1, so a lost or doubled influence shows
    // up as a shifted x.
    const BoneInfluence2 two[2] = { { { 0.5f, 0.5f }, { 0, 1 } }, { { 0.5f, 0.5f }, { 0, 1 } } };
    const BoneInfluence4 four[2] = { { { 0.5f, 0.5f, 0, 0 }, { 0, 1, 0, 0 } }, { { 0.5f, 0.5f, 0, 0 }, { 0, 1, 0, 0 } } };
    const float source[6] = { 1, 2, 3, 4, 5, 6 };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Two vertices take six floats; the seventh is a sentinel that shows a write past the end.
        float out[7] = { -7, -7, -7, -7, -7, -7, -7 };
        SkinJob* job = PositionJob(c.bones, c.weight >= 0 ? 1 : 0, source, out, 2);
        job->bonesPerVertex = c.bonesPerVertex;
        // Counts 0 and 3 also get the two-influence table. That is harmless because those jobs
        // either have no bones or are expected to be refused. The casts give the three array types
        // one common pointer type.
        job->boneInfluences = c.bonesPerVertex == 1 ? static_cast<const void*>(one) : c.bonesPerVertex == 4 ? static_cast<const void*>(four) : static_cast<const void*>(two);
        // A job without bones reads skinMatrices as the cloth matrix, so the plain cases must null
        // the pointer to reach the byte copy.
        if (c.bones > 0)
        {
            job->skinMatrices[0] = Translation(10, 0, 0);
            if (c.bones > 1)
                job->skinMatrices[1] = Translation(-10, 0, 0);
        }
        else if (c.cloth)
        {
            // The block keeps room for this matrix although boneCount is 0. Element 12 is the x
            // translation; if it were applied, x would be 1 * 2 + 100 = 102 instead of 2.
            job->skinMatrices->SetScale(Vector3f(2, 2, 2));
            job->skinMatrices->m_Data[12] = 100.0f; // a translation never applies
        }
        else
            job->skinMatrices = nullptr;
        if (c.weight >= 0)
        {
            // The job's own blendShapeWeights pointer is const, so the weight is written through
            // the storage accessor.
            GetSkinJobWeightStorage(*job)[0] = c.weight;
            job->blendShapeData = &shapes;
        }
        EXPECT_EQ(ExecuteSkinJob(*job), c.succeeds);
        // Only x gets a tolerance, as it is the one component a blend weight or bone changes by a
        // fraction; y and z must match exactly.
        EXPECT_NEAR(out[0], c.expected.x, 1e-6f);
        EXPECT_EQ(out[1], c.expected.y);
        EXPECT_EQ(out[2], c.expected.z);
        EXPECT_EQ(out[6], -7.0f) << "wrote past the vertices";
        ReleaseSkinJob(job);
    }
}

// A job whose layout is not the packed one takes the general kernel; the packed kernels
// decline it. One vertex: nothing before it, nothing after.
TEST(SkinJob, SpreadLayoutSkinsThroughTheGeneralKernel)
{
    // Position, 4 bytes, normal, tangent: 44 bytes.
    float source[11] = { 1, 0, 0, 99, 0, 1, 0, 1, 0, 0, -1 };
    // One float more than the 44-byte vertex, as a sentinel behind it.
    float out[12];
    for (float& f : out)
        f = -7.0f;
    const BoneInfluence4 four[1] = { { { 1, 0, 0, 0 }, { 0, 0, 0, 0 } } };
    SkinJob* job = AllocateSkinJob(1, 0);
    job->boneCount = 1;
    job->bonesPerVertex = 4;
    job->boneInfluences = four;
    job->source = reinterpret_cast<const uint8_t*>(source);
    job->destination = reinterpret_cast<uint8_t*>(out);
    // 44 bytes are 12 of position, 4 of gap, 12 of normal and 16 of tangent, which puts the normal
    // at 16 and the tangent at 28.
    job->sourceStride = job->destinationStride = 44;
    job->vertexCount = 1;
    job->hasNormals = job->hasTangents = true;
    job->normalOffset = 16;
    job->tangentOffset = 28;
    Matrix4x4f turn;
    turn.SetIdentity();
    // 90 degrees about z: x -> y, y -> -x.
    turn.Get(0, 0) = 0;
    // Get takes the row first, so a 1 in row 1, column 0 sends x into y: position (1, 0, 0)
    // becomes (0, 1, 0).
    turn.Get(1, 0) = 1;
    turn.Get(0, 1) = -1;
    turn.Get(1, 1) = 0;
    job->skinMatrices[0] = turn;
    // Called directly so that the result checked next can only come from the general kernel.
    EXPECT_FALSE(SkinPackedVertices(*job, job->source));
    ASSERT_TRUE(ExecuteSkinJob(*job));
    EXPECT_EQ(Vector3f(out[0], out[1], out[2]), Vector3f(0, 1, 0));
    // The gap keeps the fill value and not the source's 99: the kernel writes the attributes only
    // and does not copy the whole stride.
    EXPECT_EQ(out[3], -7.0f);
    EXPECT_EQ(Vector3f(out[4], out[5], out[6]), Vector3f(-1, 0, 0));
    EXPECT_EQ(Vector3f(out[7], out[8], out[9]), Vector3f(0, 1, 0));
    // The tangent's w is a sign, not a direction, so it must pass through the rotation unchanged.
    EXPECT_EQ(out[10], -1.0f);
    EXPECT_EQ(out[11], -7.0f);
    ReleaseSkinJob(job);
}

// The last reference waits for the job that writes the matrices before the block goes.
TEST(SkinJobThreads, LastReleaseWaitsForTheMatrixJob)
{
    // A queue that already exists is used as it is, and only one created here is destroyed at the
    // end.
    const bool ownQueue = !HasJobQueue();
    if (ownQueue)
        CreateJobQueue("Skin job tests", "Worker Thread", 2);
    // Repeated because a missing wait would show only when the release overtakes the writer.
    for (int round = 0; round < 50; ++round)
    {
        SkinJob* job = AllocateSkinJob(4, 0);
        struct Writer
        {
            Matrix4x4f* matrices;
            std::atomic<int>* done;
        };
        // The flag and the writer live on this round's stack, so the wait in the last release also
        // keeps the pointers the job uses valid.
        std::atomic<int> done{ 0 };
        Writer writer{ job->skinMatrices, &done };
        ScheduleJob(job->dependency, [](void* p) {
            Writer& w = *static_cast<Writer*>(p);
            for (int b = 0; b < 4; ++b)
                w.matrices[b] = Translation(float(b), 0, 0);
            // Stored after the matrices, so a reader that sees 1 knows the writes into the block
            // are over.
            w.done->store(1, std::memory_order_release);
        }, &writer);
        // The count goes from 1 to 2 here, then to 1 and to 0 in the two releases. Only the step
        // to 0 may free the block, and it must wait on the job's dependency first.
        RetainSkinJob(job);
        ReleaseSkinJob(job); // not the last
        ReleaseSkinJob(job); // the last: must wait for the writer
        EXPECT_EQ(done.load(std::memory_order_acquire), 1);
    }
    if (ownQueue)
        DestroyJobQueue();
}

// CPU jobs of a batch are written on job threads into the buffers the device maps, and each
// write ends when its handle does.
TEST(SkinJobThreads, AsyncWritesSkinIntoMappedBuffersOnJobThreads)
{
    const bool ownQueue = !HasJobQueue();
    if (ownQueue)
        CreateJobQueue("Skin job tests", "Worker Thread", 3);
    gfxtest::CountingGfxDevice device;
    const float source[3] = { 1, 2, 3 };
    const int32_t bone[1] = { 0 };
    const int kJobs = 16;
    std::vector<GfxBuffer*> buffers;
    std::vector<AsyncWriteRecord> records;
    for (int i = 0; i < kJobs; ++i)
    {
        BufferDesc desc;
        desc.size = 12;
        buffers.push_back(device.CreateBuffer(desc, nullptr, 0));
        SkinJob* job = PositionJob(1, 0, source, nullptr, 1);
        job->destination = nullptr; // the mapped range becomes the destination
        job->bonesPerVertex = 1;
        job->boneInfluences = bone;
        job->skinMatrices[0] = Translation(float(i), 0, 0);
        AsyncWriteRecord r;
        r.handle = device.CreateAsyncWriteHandle();
        // writeTargets is the first member of the job, so this one address serves both the device,
        // which fills in the mapped range, and RunSkinJob, which needs the job.
        r.userData = &job->writeTargets;
        r.buffer = buffers.back();
        r.size = 12;
        records.push_back(r);
    }
    // The source, bone and record arrays are shared with the job threads and must stay in place
    // until the handles have ended. The test does not release the jobs itself, as allocation left
    // releaseAfterRun set.
    device.BeginAsyncBufferWrites(&RunSkinJob, records.data(), kJobs);
    // Ended in reverse order of submission, so a handle cannot rely on earlier ones having been
    // waited for. Job i moves x by i, so buffer 15 must read (16, 2, 3) as soon as its own handle
    // ends.
    for (int i = kJobs - 1; i >= 0; --i)
    {
        device.EndAsyncBufferWrite(records[size_t(i)].handle);
        device.EndAsyncBufferWrite(records[size_t(i)].handle); // a second end does nothing
        float out[3];
        std::memcpy(out, static_cast<gfxtest::MemoryBuffer*>(buffers[size_t(i)])->bytes.data(), 12);
        EXPECT_EQ(Vector3f(out[0], out[1], out[2]), Vector3f(1.0f + float(i), 2, 3));
    }
    // Two ends were called per handle, yet the count is 16 and not 32: the second one never
    // reached the buffer.
    EXPECT_EQ(device.Calls("EndBufferWrite"), kJobs);
    for (GfxBuffer* b : buffers)
        device.DeleteBuffer(b);
    if (ownQueue)
        DestroyJobQueue();
}

// ---- On the OpenGL ES 3 device, headless on Mesa: the same renderer skinned by the CPU jobs into
// its mapped output and by the device's transform-feedback skinning reads back the same
// vertices. The capability is forced on, as detection always clears it on this device.

namespace skinninggles_detail
{
std::vector<float> MappedFloats(GfxBuffer* buffer, size_t floats)
{
    // The result keeps this fill value when the buffer is null, has no data or cannot be mapped,
    // so a failed read fails the comparison instead of passing as zeros.
    std::vector<float> out(floats, -999.0f);
    DataBufferGLES* data = buffer != nullptr ? static_cast<BufferGLES*>(buffer)->m_Data : nullptr;
    if (data == nullptr)
        return out;
    if (const void* p = data->Map(0, floats * 4, GL_MAP_READ_BIT))
    {
        std::memcpy(out.data(), p, floats * 4);
        data->Unmap();
    }
    return out;
}
} // namespace skinninggles_detail

TEST(SkinningGLES, ATwoBoneQuadTurnedAQuarterSkinsTheSameOnTheCpuAndTheGpu)
{
    GFX_REQUIRE_EGL();
    gfxtest::GLESLevelScope scope(kGLLevelES30);
    if (scope.Device() == nullptr)
        GTEST_SKIP() << "no OpenGL ES 3 device on this machine";
    scope.BindColorTarget(4, 4);
    GfxDeviceGLES& device = *scope.Device();
    // Capabilities are global, so the whole GL block is saved before the flag is forced and
    // restored on the last line.
    const GraphicsCapabilities::GL savedCaps = GetGraphicsCapabilities().gl;
    GetGraphicsCapabilities().gl.hasGPUSkinning = true;
    GfxDevice* previousDevice = GetMainGfxDevice();
    SetMainGfxDevice(&device);
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    Mesh* mesh = Object::Produce<Mesh>();
    const Vector3f p[4] = { Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0) };
    // Vertices 1 and 2 follow the turning bone and have normals in the plane of the turn; a normal
    // along z would look the same whether it was rotated or not.
    const Vector3f n[4] = { Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1) };
    mesh->SetVertices(p, 4);
    mesh->SetNormals(n, 4);
    const uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    BoneInfluence w[4];
    for (int v = 0; v < 4; ++v)
        w[v] = BoneInfluence{ { 1, 0, 0, 0 }, { p[v].x > 0 ? 1 : 0, 0, 0, 0 } };
    mesh->SetBoneWeights(w, 4);
    // With identity bind poses the skin matrices come from the bone transforms alone.
    mesh->GetBindPosesForWrite().resize_initialized(2, Matrix4x4f::identity);
    mesh->CreateDeviceBuffers();

    GameObject* object = CreateGameObject("skinned", "Transform", nullptr);
    GameObject* bones[2] = { CreateGameObject("bone0", "Transform", nullptr), CreateGameObject("bone1", "Transform", nullptr) };
    // z and w both equal sqrt(0.5), the sine and cosine of 45 degrees, which makes a turn of 90
    // degrees about z.
    bones[1]->GetTransform().SetLocalRotation(Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
    SkinnedMeshRenderer* r = static_cast<SkinnedMeshRenderer*>(AddComponent(*object, SkinnedMeshRenderer::GetTypeStatic()));
    dynamic_array<PPtr<Transform>> boneList(kMemTempAlloc);
    for (GameObject* b : bones)
        boneList.push_back(PPtr<Transform>(&b->GetTransform()));
    r->SetBones(boneList);
    // Two influences per vertex, matching the influence buffer of 2 that the GPU job asks for
    // below.
    r->SetQuality(2);
    r->SetMesh(mesh);

    // The CPU jobs, written into the renderer's mapped output.
    ASSERT_TRUE(r->SkinNow());
    // The write into the mapped output has to end before the buffer can be mapped again for
    // reading.
    r->EndPendingSkinWrite();
    // 24 floats are 4 vertices of 3 position and 3 normal components.
    const std::vector<float> cpu = skinninggles_detail::MappedFloats(r->GetCurrentOutput(), 24);

    // The device's skinning of the same job.
    SkinJob* job = r->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer);
    ASSERT_NE(job, nullptr);
    job->onGpu = true;
    job->gpuBoneInfluences = mesh->GetBoneInfluenceBuffer(2);
    ASSERT_NE(job->gpuBoneInfluences, nullptr);
    GPUSkinPoseBuffer* poses = device.CreateSkinPoseBuffer();
    ASSERT_NE(poses, nullptr);
    BufferDesc desc;
    desc.size = 24 * 4;
    desc.target = kGfxBufferTargetVertex;
    desc.updateMode = kGfxBufferModeGPUWritten;
    GfxBuffer* output = device.CreateBuffer(desc, nullptr, 0);
    // A GPU job is dispatched at once and the call is expected to return false, so this record is
    // never handed to BeginAsyncBufferWrites.
    AsyncWriteRecord record;
    uint32_t handle = 0;
    EXPECT_FALSE(DispatchSkinJob(SkinDispatchTarget{ mesh, poses, output, &handle }, job, true, device, record));
    const std::vector<float> gpu = skinninggles_detail::MappedFloats(output, 24);

    // Left vertices stay, right ones turn: (x, y) -> (-y, x); so do their normals.
    const float expected[24] = { -1, -1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 0, -1, 1, 0, -1, 0, 0, -1, 1, 0, 0, 0, 1 };
    // Vertex 1 shows the turn: position (1, -1) becomes (1, 1) and normal (1, 0, 0) becomes (0, 1,
    // 0). The CPU result is checked against these numbers and the GPU result against the CPU,
    // which tells a wrong setup from a disagreement between the two.
    for (size_t f = 0; f < 24; ++f)
    {
        SCOPED_TRACE(f);
        EXPECT_NEAR(cpu[f], expected[f], 1e-5f);
        EXPECT_NEAR(gpu[f], cpu[f], 1e-5f);
    }

    device.DeleteBuffer(output);
    device.DeleteSkinPoseBuffer(poses);
    // The objects go while the GLES device is still the main one, since the mesh and renderer hold
    // buffers made on it; the previous device returns only after that.
    DestroyObjectHighLevel(object, true);
    for (GameObject* b : bones)
        DestroyObjectHighLevel(b, true);
    DestroyObjectHighLevel(mesh, true);
    gfxtest::GiveBackMainDevice(&device, previousDevice);
    GetGraphicsCapabilities().gl = savedCaps;
}
