#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"

#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/GfxDevice/SharedGfxBuffer.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRendererManager.h"
#include "Runtime/Meshes/Renderers/Skinning.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Meshes/SkinJob.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTreeEditing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterSkinnedMeshRendererClass);

namespace skinnedmeshrenderer_tests
{
// The mesh tests' buffer device with a pose buffer for GPU skinning that records what reaches
// it.
class SkinDevice : public meshtest::BufferDevice
{
public:
    struct Poses : GPUSkinPoseBuffer
    {
        int GetBoneCount() const override { return bones; }
        int bones = 0;
    };
    Poses poses;
    bool offerPoses = false;
    int poseWrites = 0, gpuSkins = 0;
    std::vector<Matrix4x4f> lastPoses;

    GPUSkinPoseBuffer* CreateSkinPoseBuffer() override { return offerPoses ? &poses : nullptr; }
    void DeleteSkinPoseBuffer(GPUSkinPoseBuffer*) override {}
    void WriteSkinPoses(GPUSkinPoseBuffer*, const SkinningRequest& request) override
    {
        ++poseWrites;
        lastPoses.assign(request.bones, request.bones + request.boneCount);
        request.release(&request);
    }
    void SkinVerticesOnGPU(const VertexStreamBinding&, GfxBuffer*, GPUSkinPoseBuffer*, GfxBuffer*, int, int, uint32_t, bool) override { ++gpuSkins; }
};

class SkinnedMeshRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogCapture quiet;
        EnsureObjectModel();
        m_Previous = GetMainGfxDevice();
        SetMainGfxDevice(&m_Device);
        m_Object = CreateGameObject("skinned", "Transform", nullptr);
    }
    void TearDown() override
    {
        if (m_Object != nullptr)
            DestroyObjectHighLevel(m_Object, true);
        for (GameObject* bone : m_BoneObjects)
            DestroyObjectHighLevel(bone, true);
        gfxtest::GiveBackMainDevice(&m_Device, m_Previous);
    }
    SkinnedMeshRenderer* AddRenderer()
    {
        SkinnedMeshRenderer* r = static_cast<SkinnedMeshRenderer*>(AddComponent(*m_Object, SkinnedMeshRenderer::GetTypeStatic()));
        r->SetMaterialCount(1);
        return r;
    }
    // A quad at x, y = +-1 with normals; the vertices at x > 0 follow bone 1 and the others bone
    // 0 (bone indices past the bind poses when asked). Identity bind poses.
    void MakeQuad(Mesh& mesh, uint32_t bindPoses, int32_t rightBone = 1)
    {
        meshtest::MakeTwoBoneQuad(mesh, true, rightBone);
        mesh.GetBindPosesForWrite().resize_initialized(bindPoses, Matrix4x4f::identity);
    }
    void AddBones(SkinnedMeshRenderer& renderer, int count)
    {
        dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
        for (int b = 0; b < count; ++b)
        {
            m_BoneObjects.push_back(CreateGameObject("bone", "Transform", nullptr));
            bones.push_back(PPtr<Transform>(&m_BoneObjects.back()->GetTransform()));
        }
        renderer.SetBones(bones);
    }
    static size_t QueuedNodes(SkinnedMeshRenderer& renderer)
    {
        RenderNodeQueue queue(kMemDefault);
        BaseRenderer* list[] = { &renderer };
        queue.AddVisibleRenderers(list, nullptr, 1);
        return queue.GetNodeCount();
    }
    std::vector<float> Output(const SkinnedMeshRenderer& renderer) const
    {
        const meshtest::BufferDevice::Buffer* b = m_Device.Find(renderer.GetCurrentOutput());
        if (b == nullptr)
            return {};
        std::vector<float> out(b->bytes.size() / 4);
        std::memcpy(out.data(), b->bytes.data(), out.size() * 4);
        return out;
    }

    SkinDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    GameObject* m_Object = nullptr;
    std::vector<GameObject*> m_BoneObjects;
};
} // namespace skinnedmeshrenderer_tests

using namespace skinnedmeshrenderer_tests;

// A two-bone quad with bone 1 turned 90 degrees about z: the right half turns, the left stays.
TEST_F(SkinnedMeshRendererTest, SkinsTheQuadOnTheCpuIntoItsOutputBuffer)
{
    meshtest::MeshScope mesh;
    MakeQuad(*mesh, 2);
    SkinnedMeshRenderer* r = AddRenderer();
    AddBones(*r, 2);
    r->SetQuality(4);
    r->SetMesh(mesh.mesh);
    m_BoneObjects[1]->GetTransform().SetLocalRotation(Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
    ASSERT_EQ(QueuedNodes(*r), 1u);
    const std::vector<float> out = Output(*r);
    ASSERT_EQ(out.size(), 4u * 6u);
    const Vector3f expected[4] = { Vector3f(-1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0), Vector3f(-1, 1, 0) };
    for (int v = 0; v < 4; ++v)
    {
        SCOPED_TRACE(v);
        EXPECT_NEAR(out[size_t(v) * 6 + 0], expected[v].x, 1e-5f);
        EXPECT_NEAR(out[size_t(v) * 6 + 1], expected[v].y, 1e-5f);
        EXPECT_NEAR(out[size_t(v) * 6 + 5], 1.0f, 1e-5f); // normals keep pointing along z
    }
}

TEST_F(SkinnedMeshRendererTest, BoneIndicesBeyondTheBindPosesDrawNothing)
{
    meshtest::MeshScope mesh;
    MakeQuad(*mesh, 4, 5);
    SkinnedMeshRenderer* r = AddRenderer();
    AddBones(*r, 4);
    r->SetQuality(4);
    r->SetMesh(mesh.mesh);
    {
        LogCapture log;
        EXPECT_EQ(QueuedNodes(*r), 0u);
        EXPECT_TRUE(log.Contains("Bone influences do not match bones."));
        EXPECT_EQ(r->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer), nullptr);
    }
    // A bake refuses the pose as a draw does, and says why.
    LogCapture log;
    EXPECT_EQ(r->PrepareSkinForBake(Matrix4x4f::identity), nullptr);
    EXPECT_TRUE(log.Contains("Bone influences do not match bones."));
}

// A mesh without submeshes has nothing to draw or bake: neither pose is taken.
TEST_F(SkinnedMeshRendererTest, AMeshWithoutSubmeshesIsNeitherSkinnedNorBaked)
{
    meshtest::MeshScope mesh;
    MakeQuad(*mesh, 2);
    SkinnedMeshRenderer* r = AddRenderer();
    AddBones(*r, 2);
    r->SetMesh(mesh.mesh);
    SkinJob* job = r->PrepareSkinForBake(Matrix4x4f::identity);
    ASSERT_NE(job, nullptr);
    ReleaseSkinJob(job);
    mesh->SetSubMeshCount(0);
    EXPECT_EQ(r->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer), nullptr);
    EXPECT_EQ(r->PrepareSkinForBake(Matrix4x4f::identity), nullptr);
}

TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsAreCheckedAndTrailingSmallOnesDropped)
{
    meshtest::MeshScope mesh;
    MakeQuad(*mesh, 0);
    BlendShapeData& shapes = mesh->GetBlendShapeDataForWrite();
    for (int s = 0; s < 3; ++s)
    {
        shapes.vertices.push_back(BlendShapeVertex{ Vector3f(1, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0 });
        shapes.shapes.push_back(MeshBlendShape{ uint32_t(s), 1, false, false });
        MeshBlendShapeChannel channel;
        channel.frameIndex = s;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        shapes.fullWeights.push_back(100.0f);
    }
    SkinnedMeshRenderer* r = AddRenderer();
    r->SetMesh(mesh.mesh);
    {
        LogCapture log;
        r->SetBlendShapeWeight(7, 1.0f);
        EXPECT_TRUE(log.Contains("Array index (7) is out of bounds (size=3)"));
        EXPECT_EQ(r->GetBlendShapeWeight(7), 0.0f);
    }
    struct Case
    {
        float weights[3];
        uint32_t applied;
    };
    const Case cases[] = {
        { { 0.5f, 0.00005f, 0.0f }, 1 },
        { { 0.0f, 0.0f, 0.0002f }, 3 },
        { { 0.0001f, 0.0f, 0.0f }, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.applied);
        for (uint32_t i = 0; i < 3; ++i)
            r->SetBlendShapeWeight(i, c.weights[i]);
        EXPECT_EQ(r->GetBlendShapeWeight(0), c.weights[0]);
        SkinJob* job = r->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->blendShapeCount, c.applied);
        EXPECT_EQ(job->boneCount, 0u);
        ReleaseSkinJob(job);
    }
}

// The stored m_Quality reaches the kernels: counts none of them has read as 0.
TEST_F(SkinnedMeshRendererTest, StoredQualityOutsideOneTwoFourReadsAsZero)
{
    SkinnedMeshRenderer* written = AddRenderer();
    dynamic_array<uint8_t> one(kMemTempAlloc), two(kMemTempAlloc);
    written->SetQuality(1);
    ASSERT_TRUE(WriteObjectToVector(*written, one, 0));
    written->SetQuality(2);
    ASSERT_TRUE(WriteObjectToVector(*written, two, 0));
    ASSERT_EQ(one.size(), two.size());
    size_t at = one.size();
    for (size_t i = 0; i < one.size(); ++i)
        if (one[i] != two[i])
        {
            at = i;
            break;
        }
    ASSERT_LT(at + 4, one.size());
    for (int32_t stored : { 0, 1, 2, 4, 3, 8, -1 })
    {
        SCOPED_TRACE(stored);
        std::memcpy(one.data() + at, &stored, 4);
        GameObject* other = CreateGameObject("read", "Transform", nullptr);
        SkinnedMeshRenderer* read = static_cast<SkinnedMeshRenderer*>(AddComponent(*other, SkinnedMeshRenderer::GetTypeStatic()));
        ASSERT_TRUE(ReadObjectFromVector(*read, one, 0, false));
        EXPECT_EQ(read->GetQuality(), stored == 1 || stored == 2 || stored == 4 ? stored : 0);
        DestroyObjectHighLevel(other, true);
    }
}

// A GPU job hands its poses and the skinning to the device and releases itself there.
TEST_F(SkinnedMeshRendererTest, GpuJobsGoToThePoseBufferAndTheDevicesSkinning)
{
    meshtest::MeshScope mesh;
    MakeQuad(*mesh, 2);
    SkinnedMeshRenderer* r = AddRenderer();
    AddBones(*r, 2);
    r->SetQuality(2);
    r->SetMesh(mesh.mesh);
    m_BoneObjects[1]->GetTransform().SetLocalPosition(Vector3f(0, 3, 0));
    SkinJob* job = r->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer);
    ASSERT_NE(job, nullptr);
    job->onGpu = true;
    AsyncWriteRecord record;
    uint32_t handle = 0;
    EXPECT_FALSE(DispatchSkinJob(SkinDispatchTarget{ mesh.mesh, &m_Device.poses, nullptr, &handle }, job, true, m_Device, record));
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(m_Device.poseWrites, 1);
    EXPECT_EQ(m_Device.gpuSkins, 1);
    ASSERT_EQ(m_Device.lastPoses.size(), 2u);
    EXPECT_EQ(m_Device.lastPoses[1].GetPosition(), Vector3f(0, 3, 0));
    // The frame's counters name one skinned mesh of four vertices.
    EXPECT_EQ(m_Device.GetFrameStats().m_Counters.skinnedMeshes, 1);
    EXPECT_EQ(m_Device.GetFrameStats().m_Counters.skinnedVertices, 4);
}

// m_Quality 0 takes the quality level's blend weights; a count no kernel has skips the renderer.
TEST_F(SkinnedMeshRendererTest, QualityLevelBlendWeightsChooseTheKernelOrSkipTheRenderer)
{
    meshtest::MeshScope mesh;
    MakeQuad(*mesh, 2);
    SkinnedMeshRenderer* r = AddRenderer();
    AddBones(*r, 2);
    r->SetMesh(mesh.mesh);
    Object* saved = FindGameManager(kQualitySettingsSlot);
    QualitySettings* quality = Object::Produce<QualitySettings>();
    quality->m_QualitySettings.resize_initialized(1, QualitySetting());
    SetGameManager(kQualitySettingsSlot, quality);
    struct Case
    {
        int32_t blendWeights;
        bool skins;
    };
    for (const Case& c : { Case{ 1, true }, Case{ 2, true }, Case{ 4, true }, Case{ 3, false }, Case{ 0, false } })
    {
        SCOPED_TRACE(c.blendWeights);
        quality->m_QualitySettings[0].blendWeights = c.blendWeights;
        LogCapture log;
        SkinJob* job = r->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer);
        EXPECT_EQ(job != nullptr, c.skins);
        if (job != nullptr)
        {
            EXPECT_EQ(job->bonesPerVertex, c.blendWeights);
            ReleaseSkinJob(job);
            r->UpdateTransformInfo();
            // Blended bones make the skinned vertices' space non-uniformly scaled.
            EXPECT_EQ((r->GetTransformState().transformType & 2u) != 0, c.blendWeights != 1);
        }
        else
        {
            EXPECT_TRUE(log.Contains("bones per vertex is not supported"));
            EXPECT_EQ(QueuedNodes(*r), 0u);
        }
        // Each count draws from its own skinning or not at all, never from an earlier output.
        EXPECT_EQ(QueuedNodes(*r), c.skins ? 1u : 0u);
    }
    SetGameManager(kQualitySettingsSlot, saved);
    Object::DestroyAndFree(quality);
}

namespace skinnedmeshrenderer_tests
{
// With worker threads: the frame's batch skins every visible renderer on the job threads, each
// into its own output, and each node fill waits for its renderer's write.
class SkinnedMeshRendererThreads : public SkinnedMeshRendererTest
{
};
} // namespace skinnedmeshrenderer_tests

TEST_F(SkinnedMeshRendererThreads, TheBatchSkinsEveryVisibleRendererOnJobThreads)
{
    const bool ownQueue = !HasJobQueue();
    if (ownQueue)
        CreateJobQueue("Skinned renderer tests", "Worker Thread", 3);
    meshtest::MeshScope mesh;
    MakeQuad(*mesh, 2);
    // A batch whose device records fit on the stack, and one that needs more than that.
    const int counts[] = { 12, int(kStackAsyncWriteRecords) + 9 };
    for (const int kRenderers : counts)
    {
        SCOPED_TRACE(kRenderers);
        std::vector<GameObject*> objects;
        std::vector<SkinnedMeshRenderer*> renderers;
        for (int i = 0; i < kRenderers; ++i)
        {
            objects.push_back(CreateGameObject("skinned", "Transform", nullptr));
            SkinnedMeshRenderer* r = static_cast<SkinnedMeshRenderer*>(AddComponent(*objects.back(), SkinnedMeshRenderer::GetTypeStatic()));
            r->SetMaterialCount(1);
            AddBones(*r, 2);
            // Bone 1 of renderer i moves the right half up by i.
            m_BoneObjects.back()->GetTransform().SetLocalPosition(Vector3f(0, float(i), 0));
            r->SetQuality(i % 2 == 0 ? 4 : 2);
            r->SetMesh(mesh.mesh);
            r->NotifyVisible();
            renderers.push_back(r);
        }
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
        for (int i = 0; i < kRenderers; ++i)
        {
            SCOPED_TRACE(i);
            SkinnedMeshRenderer& r = *renderers[size_t(i)];
            ASSERT_NE(r.GetCurrentOutput(), nullptr) << "the batch skinned it";
            ASSERT_EQ(QueuedNodes(r), 1u); // ends the pending write, skins nothing again
            const std::vector<float> out = Output(r);
            ASSERT_EQ(out.size(), 24u);
            EXPECT_EQ(out[1], -1.0f);                 // vertex 0 follows bone 0
            EXPECT_EQ(out[6 + 1], -1.0f + float(i)); // vertex 1 follows bone 1
        }
        for (GameObject* o : objects)
            DestroyObjectHighLevel(o, true);
    }
    if (ownQueue)
        DestroyJobQueue();
}

// Bounds from the bones' boxes, in the root's space, placed by the root's position.
TEST_F(SkinnedMeshRendererTest, StoredBoundsComeFromTheBonesAndFollowTheRoot)
{
    meshtest::MeshScope mesh;
    MakeQuad(*mesh, 2);
    SkinnedMeshRenderer* r = AddRenderer();
    m_BoneObjects.push_back(CreateGameObject("bone", "Transform", nullptr));
    m_BoneObjects.push_back(CreateGameObject("bone", "Transform", nullptr));
    m_BoneObjects[1]->GetTransform().SetLocalPosition(Vector3f(0, 3, 0));
    dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
    bones.push_back(PPtr<Transform>(&m_BoneObjects[0]->GetTransform()));
    bones.push_back(PPtr<Transform>(&m_BoneObjects[1]->GetTransform()));
    r->SetMesh(mesh.mesh);
    r->SetBones(bones); // the right half now spans y 2 to 4
    EXPECT_EQ(r->GetStoredAABB().m_Center, Vector3f(0, 1.5f, 0));
    EXPECT_EQ(r->GetStoredAABB().m_Extent, Vector3f(1, 2.5f, 0));
    m_Object->GetTransform().SetLocalPosition(Vector3f(10, 0, 0));
    r->UpdateTransformInfo();
    EXPECT_EQ(r->GetWorldBounds().m_Center, Vector3f(10, 1.5f, 0));
}

// A bake (the particle mesh shape) takes the pose with the bones' matrices relative to the
// matrix it gives, and never makes the renderer's output or skins on the GPU.
TEST_F(SkinnedMeshRendererTest, ABakeTakesTheBonesRelativeToItsMatrixWithoutBuffers)
{
    meshtest::MeshScope mesh;
    MakeQuad(*mesh, 2);
    SkinnedMeshRenderer* r = AddRenderer();
    AddBones(*r, 2);
    m_BoneObjects[1]->GetTransform().SetLocalPosition(Vector3f(0, 3, 0));
    m_Object->GetTransform().SetLocalPosition(Vector3f(10, 0, 0));
    r->SetMesh(mesh.mesh);
    Matrix4x4f worldToBaker;
    worldToBaker.SetTranslate(Vector3f(-5, 0, 0));
    SkinJob* job = r->PrepareSkinForBake(worldToBaker);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->boneCount, 2u);
    EXPECT_FALSE(job->onGpu);
    EXPECT_EQ(job->destination, nullptr);
    EXPECT_NE(job->boneInfluences, nullptr);
    ASSERT_NE(job->skinMatrices, nullptr);
    EXPECT_EQ(job->skinMatrices[0].GetPosition(), Vector3f(-5, 0, 0));
    EXPECT_EQ(job->skinMatrices[1].GetPosition(), Vector3f(-5, 3, 0));
    ReleaseSkinJob(job);
    EXPECT_EQ(r->GetCurrentOutput(), nullptr) << "a bake makes no output buffer";
}

// Every bone's box empty (no vertex weighs on any bone): merging no box would give an infinite
// extent around a centre that is not a number, so the renderer keeps zero bounds, still to be
// worked out, and its world bounds stay finite.
TEST_F(SkinnedMeshRendererTest, BonesWhoseBoxesAreAllEmptyLeaveFiniteBounds)
{
    meshtest::MeshScope mesh;
    MakeQuad(*mesh, 2);
    std::vector<BoneInfluence> none(mesh->GetVertexCount());
    for (BoneInfluence& b : none)
        for (int k = 0; k < 4; ++k)
        {
            b.weight[k] = 0.0f;
            b.boneIndex[k] = 0;
        }
    mesh->SetBoneWeights(none.data(), static_cast<uint32_t>(none.size()));
    SkinnedMeshRenderer* r = AddRenderer();
    AddBones(*r, 2);
    m_Object->GetTransform().SetLocalPosition(Vector3f(10, 0, 0));
    r->SetMesh(mesh.mesh);
    UpdateRendererSceneTransforms();
    EXPECT_EQ(r->GetStoredAABB().m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(r->GetStoredAABB().m_Extent, Vector3f(0, 0, 0));
    EXPECT_TRUE(r->IsStoredAABBDirty());
    const AABB world = r->GetWorldBounds();
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_TRUE(std::isfinite(world.m_Center[axis]));
        EXPECT_TRUE(std::isfinite(world.m_Extent[axis]));
    }
}

// Writes the fuzz target's seeds (reader byte, then the stored renderer) when asked.
TEST_F(SkinnedMeshRendererTest, SeedCorpusGenerator)
{
    const char* dir = std::getenv("ORVEX_SKINNED_MESH_RENDERER_CORPUS_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "ORVEX_SKINNED_MESH_RENDERER_CORPUS_DIR not set";
    meshtest::MeshScope mesh;
    MakeQuad(*mesh, 2);
    mesh->GetBlendShapeDataForWrite().channels.resize_initialized(2, MeshBlendShapeChannel());
    SkinnedMeshRenderer* r = AddRenderer();
    r->SetMesh(mesh.mesh);
    r->SetBlendShapeWeight(0, 50.0f);
    r->SetBlendShapeWeight(1, 0.5f);
    auto save = [dir](Object& object, const std::string& name, uint8_t reader) {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(object, bytes, 0));
        FILE* f = std::fopen((std::string(dir) + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputc(reader, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    save(*r, "SkinnedMeshRendererFuzzCorpus/renderer-0", 0);
    AddBones(*r, 2);
    r->SetQuality(2);
    save(*r, "SkinnedMeshRendererFuzzCorpus/renderer-1", 1);
    r->SetQuality(4);
    r->SetUpdateWhenOffscreen(true);
    r->SetRootBone(&m_BoneObjects[0]->GetTransform());
    save(*r, "SkinnedMeshRendererFuzzCorpus/renderer-2", 2);
    r->SetSkinnedMotionVectors(false);
    save(*r, "SkinnedMeshRendererFuzzCorpus/renderer-3", 3);
}

// The root bone places the renderer: when only the bone moves, the frame's transform step still
// moves the renderer's world matrix.
TEST_F(SkinnedMeshRendererTest, TheFramesTransformStepFollowsAMovingRootBone)
{
    meshtest::MeshScope mesh;
    MakeQuad(*mesh, 2);
    SkinnedMeshRenderer* r = AddRenderer();
    AddBones(*r, 2);
    r->SetMesh(mesh.mesh);
    r->SetRootBone(&m_BoneObjects[0]->GetTransform());
    ASSERT_TRUE(r->IsInScene());
    UpdateRendererSceneTransforms();
    m_BoneObjects[0]->GetTransform().SetLocalPosition(Vector3f(5, 0, 0));
    UpdateRendererSceneTransforms();
    EXPECT_EQ(r->GetRendererData().worldMatrix.GetPosition(), Vector3f(5, 0, 0));
    m_BoneObjects[0]->GetTransform().SetLocalPosition(Vector3f(7, 0, 0));
    UpdateRendererSceneTransforms();
    EXPECT_EQ(r->GetRendererData().worldMatrix.GetPosition(), Vector3f(7, 0, 0));
}

// The cloth's per-frame cache holds the root bone's world values as they were when filled, and
// goes with the cloth or when cleared.
TEST_F(SkinnedMeshRendererTest, TheClothTransformCacheHoldsTheRootAsFilledUntilCleared)
{
    SkinnedMeshRenderer* r = AddRenderer();
    AddBones(*r, 1);
    Transform& root = m_BoneObjects[0]->GetTransform();
    r->SetRootBone(&root);
    const float half = 0.25f * 3.14159265f; // a quarter turn about y
    root.SetLocalPosition(Vector3f(1, 2, 3));
    root.SetLocalRotation(Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
    root.SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(nullptr, r->GetClothTransformCache());

    Component* cloth = &m_Object->GetTransform(); // any component stands for the cloth here
    r->SetCloth(cloth);
    EXPECT_EQ(cloth, r->GetCloth());
    r->FillClothTransformCache();
    root.SetLocalPosition(Vector3f(9, 9, 9)); // later moves do not reach the frame's cache
    const SkinnedClothTransformCache* cache = r->GetClothTransformCache();
    ASSERT_NE(nullptr, cache);
    EXPECT_NEAR(1.0f, cache->position.x, 1e-5f);
    EXPECT_NEAR(3.0f, cache->position.z, 1e-5f);
    EXPECT_NEAR(2.0f, cache->lossyScale.y, 1e-5f);
    EXPECT_NEAR(std::sin(half), cache->rotation.y, 1e-5f);
    EXPECT_NEAR(2.0f, cache->worldScale.Get(1, 1), 1e-5f);
    // World to local without scale: the root's position goes to the origin, one unit along the
    // root's x (world -z after the turn) to (1, 0, 0).
    const Vector3f origin = cache->worldToLocalNoScale.MultiplyPoint3(Vector3f(1, 2, 3));
    const Vector3f alongX = cache->worldToLocalNoScale.MultiplyPoint3(Vector3f(1, 2, 2));
    EXPECT_NEAR(0.0f, Magnitude(origin), 1e-4f);
    EXPECT_NEAR(1.0f, alongX.x, 1e-4f);

    r->ClearClothTransformCache();
    EXPECT_EQ(nullptr, r->GetClothTransformCache());
    r->FillClothTransformCache();
    r->SetCloth(nullptr);
    EXPECT_EQ(nullptr, r->GetClothTransformCache());
}

// Under a root whose scale is skewed by its rotation below a non-uniformly scaled parent, the
// world bounds are the stored bounds taken through the root's full matrix, not the bounds of
// their box without the scale (which only grows it).
TEST_F(SkinnedMeshRendererTest, WorldBoundsComeFromTheStoredBoundsThroughTheRootsFullMatrix)
{
    meshtest::MeshScope mesh;
    MakeQuad(*mesh, 2);
    m_BoneObjects.push_back(CreateGameObject("stretched", "Transform", nullptr));
    Transform& parent = m_BoneObjects.back()->GetTransform();
    parent.SetLocalScale(Vector3f(3, 1, 1));
    Transform& own = m_Object->GetTransform();
    own.SetParent(&parent, kSetParentKeepLocal);
    own.SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, 0.7853982f)));
    SkinnedMeshRenderer* r = AddRenderer();
    AddBones(*r, 2);
    r->SetMesh(mesh.mesh);
    ASSERT_TRUE(r->IsInScene());
    UpdateRendererSceneTransforms();
    const AABB expected = TransformAABB(r->GetStoredAABB(), own.GetLocalToWorldMatrix());
    const AABB got = r->GetRendererData().worldAABB;
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(expected.m_Center[k], got.m_Center[k], 1e-4f) << k;
        EXPECT_NEAR(expected.m_Extent[k], got.m_Extent[k], 1e-4f) << k;
    }
}

// A root mirrored an odd number of times bakes the mirror into the skinned vertices while the
// renderer is drawn with the root's position and rotation only: the transform type must still
// carry the odd-negative bit, or the mirrored triangles are culled as back faces. A mesh without
// bone weights under a scaled root is drawn through the root's full matrix with its scale class.
// More than one bone per vertex sets the non-uniform bit on top of that class, never carrying
// into the mirror bit (a non-uniformly scaled root must not turn the winding around, nor a
// mirrored one lose it).
TEST_F(SkinnedMeshRendererTest, AnOddlyMirroredRootKeepsTheNegativeScaleInTheTransformType)
{
    struct Case
    {
        Vector3f scale;
        bool boneWeights;
        bool bonesBelowTheRenderer; // refreshed from the manager's cached hierarchy
        uint32_t transformType;
        int32_t quality = 1; // one bone per vertex adds no non-uniform bit of its own
    };
    const Case cases[] = {
        { Vector3f(1, 1, 1), true, false, 0u },
        { Vector3f(-1, 1, 1), true, false, 4u },
        { Vector3f(-1, 1, 1), true, true, 4u },
        { Vector3f(-1, -1, 1), true, false, 0u },
        { Vector3f(2, -2, 2), true, false, 4u },
        { Vector3f(3, 3, 3), true, false, 0u },
        { Vector3f(3, 3, 3), true, true, 0u },
        { Vector3f(3, 3, 3), false, false, 1u },
        { Vector3f(-1, 2, 1), false, false, 6u },
        { Vector3f(1, 2, 1), false, false, 2u, 4 },
        { Vector3f(-1, 2, 1), false, false, 6u, 4 },
        { Vector3f(3, 3, 3), false, false, 3u, 4 },
        { Vector3f(1, 1, 1), false, false, 2u, 4 },
        { Vector3f(-1, 1, 1), true, false, 6u, 4 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.scale.x << " " << c.scale.y << " weights " << c.boneWeights << " quality " << c.quality);
        meshtest::MeshScope mesh;
        if (c.boneWeights)
            MakeQuad(*mesh, 2);
        else
        {
            const Vector3f p[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
            mesh->SetVertices(p, 3);
            const uint16_t indices[3] = { 0, 1, 2 };
            mesh->SetSubMeshCount(1);
            mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        }
        m_Object->GetTransform().SetLocalScale(c.scale);
        SkinnedMeshRenderer* r = AddRenderer();
        r->SetQuality(c.quality);
        if (c.boneWeights)
            AddBones(*r, 2);
        if (c.bonesBelowTheRenderer)
            for (size_t b = m_BoneObjects.size() - 2; b < m_BoneObjects.size(); ++b)
                m_BoneObjects[b]->GetTransform().SetParent(&m_Object->GetTransform(), kSetParentKeepLocal);
        r->SetMesh(mesh.mesh);
        ASSERT_TRUE(r->IsInScene());
        UpdateRendererSceneTransforms();
        if (c.bonesBelowTheRenderer)
        {
            EXPECT_NE(GetSkinnedMeshRendererManager()->GetUsableCache(r->GetManagerIndex()), nullptr);
        }
        EXPECT_EQ(r->GetRendererData().transformType, c.transformType);
        RenderNodeQueue queue(kMemDefault);
        BaseRenderer* list[] = { r };
        queue.AddVisibleRenderers(list, nullptr, 1);
        ASSERT_EQ(queue.GetNodeCount(), 1u);
        EXPECT_EQ(queue.GetNode(0).transformType, c.transformType);
        DestroyObjectHighLevel(r, true);
        if (c.bonesBelowTheRenderer)
            for (int b = 0; b < 2; ++b)
            {
                DestroyObjectHighLevel(m_BoneObjects.back(), true);
                m_BoneObjects.pop_back();
            }
    }
}

// A mesh given its texture coordinates and colours before its bone weights (as a script builds
// one) is drawn with those values: the skinning writes only positions, normals and tangents of
// its output, so the other channels must not be read from that output.
TEST_F(SkinnedMeshRendererTest, ChannelsSetBeforeTheBoneWeightsAreDrawnFromTheMeshNotTheSkinnedOutput)
{
    meshtest::MeshScope mesh;
    const Vector3f p[4] = { Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0) };
    mesh->SetVertices(p, 4);
    const float uv[8] = { 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f };
    mesh->SetUVs(0, uv, 2, 4);
    const Color32 colours[4] = { Color32(10, 20, 30, 40), Color32(50, 60, 70, 80), Color32(90, 100, 110, 120), Color32(130, 140, 150, 160) };
    mesh->SetColors32(colours, 4);
    const uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    BoneInfluence w[4];
    for (int v = 0; v < 4; ++v)
        w[v] = BoneInfluence{ { 1, 0, 0, 0 }, { p[v].x > 0 ? 1 : 0, 0, 0, 0 } };
    mesh->SetBoneWeights(w, 4);
    mesh->GetBindPosesForWrite().resize_initialized(2, Matrix4x4f::identity);

    SkinnedMeshRenderer* r = AddRenderer();
    AddBones(*r, 2);
    r->SetQuality(1);
    r->SetMesh(mesh.mesh);
    m_BoneObjects[1]->GetTransform().SetLocalPosition(Vector3f(0, 2, 0));
    RenderNodeQueue queue(kMemDefault);
    BaseRenderer* list[] = { r };
    queue.AddVisibleRenderers(list, nullptr, 1);
    ASSERT_EQ(queue.GetNodeCount(), 1u);
    const auto* data = static_cast<const MeshRenderingData*>(queue.GetNode(0).customData);
    ASSERT_NE(data, nullptr);
    const uint32_t wanted = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    MeshBuffers buffers;
    ASSERT_TRUE(data->GetMeshBuffers(wanted, buffers, false));
    // What the draw reads for a channel of a vertex: its bytes in the bound stream that holds it.
    const VertexData& layout = mesh->GetMeshData().m_VertexData;
    const auto read = [&](int channel, int vertex, void* out, size_t size) {
        const ChannelInfo& c = layout.GetChannel(channel);
        ASSERT_LT(int(c.stream), buffers.streamCount);
        const meshtest::BufferDevice::Buffer* b = m_Device.Find(buffers.streams[c.stream].buffer);
        ASSERT_NE(b, nullptr);
        const size_t at = size_t(vertex) * buffers.streams[c.stream].stride + c.offset;
        ASSERT_LE(at + size, b->bytes.size());
        std::memcpy(out, b->bytes.data() + at, size);
    };
    for (int v = 0; v < 4; ++v)
    {
        SCOPED_TRACE(v);
        Vector3f position;
        float coords[2];
        Color32 colour;
        read(kShaderChannelVertex, v, &position, sizeof(position));
        read(kShaderChannelTexCoord0, v, coords, sizeof(coords));
        read(kShaderChannelColor, v, &colour, sizeof(colour));
        EXPECT_NEAR(position.y, p[v].y + (p[v].x > 0 ? 2.0f : 0.0f), 1e-5f);
        EXPECT_EQ(coords[0], uv[v * 2]);
        EXPECT_EQ(coords[1], uv[v * 2 + 1]);
        EXPECT_EQ(colour.r, colours[v].r);
        EXPECT_EQ(colour.a, colours[v].a);
    }
}

// A skinned node's output takes stream 0's place with stream 0's stride, and is bound as stream 0
// even when the mesh's own record holds no stream (its streams are taken away for the draw and
// given back after it, so the mesh releases them).
TEST_F(SkinnedMeshRendererTest, TheSkinnedOutputIsBoundAsStreamZeroEvenWithoutTheMeshsOwnStream)
{
    const struct
    {
        const char* name;
        bool meshKeepsItsStreams;
    } cases[] = { { "the mesh's stream", true }, { "no stream of the mesh", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        meshtest::MeshScope mesh;
        MakeQuad(*mesh, 2);
        MeshBuffers uploaded;
        ASSERT_TRUE(mesh->GetMeshBuffers(uploaded, 1u << kShaderChannelVertex, nullptr, false));
        SharedMeshRenderingData& rendering = mesh->GetRenderingData();
        const uint32_t stride = rendering.vertexStreams[0].stride;
        ASSERT_NE(rendering.vertexStreams[0].buffer, nullptr);
        ASSERT_GT(stride, 0u);
        struct StreamsBack
        {
            SharedMeshRenderingData& rendering;
            SharedMeshRenderingData::Stream kept[4];
            ~StreamsBack() { std::copy(kept, kept + 4, rendering.vertexStreams); }
        } back{ rendering, { rendering.vertexStreams[0], rendering.vertexStreams[1], rendering.vertexStreams[2], rendering.vertexStreams[3] } };
        if (!c.meshKeepsItsStreams)
            for (SharedMeshRenderingData::Stream& s : rendering.vertexStreams)
                s.buffer = nullptr;
        BufferDesc desc;
        desc.size = uint64_t(stride) * 4;
        GfxBuffer* output = m_Device.CreateBuffer(desc, nullptr, 0);
        struct RecordBack
        {
            SharedGfxBuffer* shared;
            MeshRenderingData data;
            ~RecordBack()
            {
                data.Release();
                shared->Release();
            }
        } record{ ORVEX_NEW(SharedGfxBuffer, kMemGeometry)(m_Device, output), {} };
        record.data.Init(*mesh.mesh, nullptr, mesh->GetInstanceID(), record.shared, nullptr);
        MeshBuffers buffers;
        ASSERT_TRUE(record.data.GetMeshBuffers(1u << kShaderChannelVertex, buffers, false));
        ASSERT_GE(buffers.streamCount, 1);
        EXPECT_EQ(buffers.streams[0].buffer, output);
        EXPECT_EQ(buffers.streams[0].stride, stride);
        EXPECT_EQ(buffers.streams[0].offset, 0u);
    }
}

// A node holds the skinned outputs it draws from: a renderer that lets go of them before the
// frame's draw (last frame's output dropped on a reload, or the renderer destroyed) leaves them on
// the device until the last node drawing from them goes, and the draw still reads this frame's
// skinned vertices.
TEST_F(SkinnedMeshRendererTest, ANodeKeepsTheSkinnedOutputsItDrawsFromUntilItGoes)
{
    const struct
    {
        const char* name;
        bool destroyRenderer;
    } cases[] = { { "reloaded", false }, { "renderer destroyed", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        meshtest::MeshScope mesh;
        MakeQuad(*mesh, 2);
        SkinnedMeshRenderer* r = AddRenderer();
        AddBones(*r, 2);
        r->SetMesh(mesh.mesh);
        r->SetSkinnedMotionVectors(true);
        ASSERT_EQ(QueuedNodes(*r), 1u); // skinned on its node fill
        r->SnapshotPreviousMatrix();    // this frame's vertices become last frame's
        ASSERT_EQ(QueuedNodes(*r), 1u); // and a new frame is skinned
        const GfxBuffer* current = r->GetCurrentOutput();
        const GfxBuffer* previous = r->GetPreviousOutput();
        ASSERT_NE(current, nullptr);
        ASSERT_NE(previous, nullptr);
        const std::vector<float> skinned = Output(*r);
        ASSERT_FALSE(skinned.empty());
        {
            RenderNodeQueue queue(kMemDefault);
            BaseRenderer* list[] = { r };
            queue.AddVisibleRenderers(list, nullptr, 1);
            ASSERT_EQ(queue.GetNodeCount(), 1u);
            const RenderNodeMeshRecord* held = GetRenderNodeMeshRecord(queue.GetNode(0));
            ASSERT_NE(held, nullptr);
            ASSERT_NE(held->stream0Replacement, nullptr);
            ASSERT_NE(held->previousFrameBuffer, nullptr);
            const int deletedBefore = m_Device.deleted;
            if (c.destroyRenderer)
                DestroyObjectHighLevel(r, true);
            else
                r->AwakeAfterLoad(0); // a reload drops last frame's output
            EXPECT_EQ(m_Device.deleted, deletedBefore) << "the node still draws from both";
            MeshBuffers buffers;
            ASSERT_TRUE(static_cast<const MeshRenderingData*>(held)->GetMeshBuffers(1u << kShaderChannelVertex, buffers, false));
            EXPECT_EQ(buffers.streams[0].buffer, current);
            const meshtest::BufferDevice::Buffer* drawn = m_Device.Find(buffers.streams[0].buffer);
            ASSERT_NE(drawn, nullptr);
            ASSERT_EQ(drawn->bytes.size(), skinned.size() * 4);
            EXPECT_EQ(0, std::memcmp(drawn->bytes.data(), skinned.data(), drawn->bytes.size()));
            EXPECT_NE(m_Device.Find(previous), nullptr);
        }
        EXPECT_EQ(m_Device.Find(previous), nullptr) << "the last holder of last frame's output took it with it";
        EXPECT_EQ(m_Device.Find(current) != nullptr, !c.destroyRenderer) << "this frame's goes with its last holder";
        if (!c.destroyRenderer)
            DestroyObjectHighLevel(r, true);
        for (int b = 0; b < 2; ++b)
        {
            DestroyObjectHighLevel(m_BoneObjects.back(), true);
            m_BoneObjects.pop_back();
        }
    }
}

// Skinning again while a node still draws from the current output gives the renderer a fresh
// output: the node goes on drawing the vertices it was filled with, and the new pose lands in
// the new buffer. An output no node holds any more is skinned into again as it is.
TEST_F(SkinnedMeshRendererTest, ASharedOutputIsReplacedRatherThanSkinnedInto)
{
    meshtest::MeshScope mesh;
    MakeQuad(*mesh, 2);
    SkinnedMeshRenderer* r = AddRenderer();
    AddBones(*r, 2);
    r->SetMesh(mesh.mesh);
    ASSERT_EQ(QueuedNodes(*r), 1u);
    const std::vector<float> rest = Output(*r);
    ASSERT_FALSE(rest.empty());
    const GfxBuffer* first = r->GetCurrentOutput();
    {
        RenderNodeQueue queue(kMemDefault);
        BaseRenderer* list[] = { r };
        queue.AddVisibleRenderers(list, nullptr, 1);
        ASSERT_EQ(queue.GetNodeCount(), 1u);
        const MeshRenderingData* held = static_cast<const MeshRenderingData*>(GetRenderNodeMeshRecord(queue.GetNode(0)));
        ASSERT_NE(held, nullptr);
        m_BoneObjects[1]->GetTransform().SetLocalRotation(Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
        ASSERT_TRUE(r->SkinNow());
        r->EndPendingSkinWrite();
        MeshBuffers buffers;
        ASSERT_TRUE(held->GetMeshBuffers(1u << kShaderChannelVertex, buffers, false));
        EXPECT_EQ(buffers.streams[0].buffer, first);
        const meshtest::BufferDevice::Buffer* drawn = m_Device.Find(buffers.streams[0].buffer);
        ASSERT_NE(drawn, nullptr);
        ASSERT_EQ(drawn->bytes.size(), rest.size() * 4);
        EXPECT_EQ(0, std::memcmp(drawn->bytes.data(), rest.data(), drawn->bytes.size())) << "the node draws what it was filled with";
        EXPECT_NE(r->GetCurrentOutput(), first);
        const std::vector<float> turned = Output(*r);
        ASSERT_EQ(turned.size(), rest.size());
        EXPECT_NEAR(turned[6 * 1 + 0], 1.0f, 1e-5f); // the right-hand vertex at (1, -1) turned to (1, 1)
        EXPECT_NEAR(turned[6 * 1 + 1], 1.0f, 1e-5f);
    }
    // No node holds the output now: the next skinning writes into it.
    const GfxBuffer* second = r->GetCurrentOutput();
    m_BoneObjects[1]->GetTransform().SetLocalRotation(Quaternionf(0, 0, 0, 1));
    ASSERT_TRUE(r->SkinNow());
    r->EndPendingSkinWrite();
    EXPECT_EQ(r->GetCurrentOutput(), second);
    EXPECT_EQ(Output(*r), rest);
}

// A node of a renderer with skinned motion vectors asks for last frame's positions only once a
// frame has been kept: before that the motion-vector pass would have no previous vertices to
// bind beside this frame's.
TEST_F(SkinnedMeshRendererTest, TheLastPositionFlagWaitsForAKeptFrame)
{
    meshtest::MeshScope mesh;
    MakeQuad(*mesh, 2);
    SkinnedMeshRenderer* r = AddRenderer();
    AddBones(*r, 2);
    r->SetMesh(mesh.mesh);
    r->SetSkinnedMotionVectors(true);
    auto flagged = [r]() {
        RenderNodeQueue queue(kMemDefault);
        BaseRenderer* list[] = { r };
        queue.AddVisibleRenderers(list, nullptr, 1);
        EXPECT_EQ(queue.GetNodeCount(), 1u);
        return queue.GetNodeCount() == 1 && (queue.GetNode(0).data.flags & kRendererHasLastPositionData) != 0;
    };
    ASSERT_EQ(r->GetPreviousOutput(), nullptr);
    EXPECT_FALSE(flagged()) << "no frame kept yet";
    r->SnapshotPreviousMatrix(); // the frame moves on: this frame's vertices become last frame's
    ASSERT_NE(r->GetPreviousOutput(), nullptr);
    EXPECT_TRUE(flagged());
    r->SetSkinnedMotionVectors(false);
    EXPECT_FALSE(flagged()) << "without skinned motion vectors no node asks for them";
}

namespace skinnedmeshrenderer_tests
{
// A renderer skinned before its first transform refresh keeps that output as last frame's when
// the refresh moves it to its frame, as the previous matrix starts as the current one: the
// motion-vector pass then reads an unmoved pose instead of no previous vertices at all.
TEST_F(SkinnedMeshRendererTest, TheFirstTransformRefreshKeepsTheOutputSkinnedBeforeItAsLastFrame)
{
    for (const bool motionVectors : { true, false })
    {
        SCOPED_TRACE(motionVectors);
        meshtest::MeshScope mesh;
        MakeQuad(*mesh, 2);
        SkinnedMeshRenderer* r = AddRenderer();
        AddBones(*r, 2);
        r->SetMesh(mesh.mesh);
        r->SetSkinnedMotionVectors(motionVectors);
        ASSERT_EQ(QueuedNodes(*r), 1u); // skinned on its node fill
        GfxBuffer* skinned = r->GetCurrentOutput();
        ASSERT_NE(skinned, nullptr);
        ASSERT_EQ(r->GetPreviousOutput(), nullptr);
        UpdateRendererSceneTransforms();
        EXPECT_EQ(r->GetPreviousOutput(), motionVectors ? skinned : nullptr);
        EXPECT_EQ(r->GetCurrentOutput(), motionVectors ? nullptr : skinned);
        DestroyObjectHighLevel(r, true);
        for (int b = 0; b < 2; ++b)
        {
            DestroyObjectHighLevel(m_BoneObjects.back(), true);
            m_BoneObjects.pop_back();
        }
    }
}
// The stored bounds are a fallback of the refresh: a renderer updated off screen whose bones give
// the frame's bounds leaves them as they are (still marked for working out), and one whose bones
// do not, or that is not updated off screen, works them out from the bones in the root's space.
TEST_F(SkinnedMeshRendererTest, StoredBoundsAreWorkedOutOnlyWhenTheBonesGiveNoneThisFrame)
{
    for (const bool offscreen : { true, false })
    {
        SCOPED_TRACE(offscreen);
        meshtest::MeshScope mesh;
        MakeQuad(*mesh, 3); // one bind pose more than bones: no bounds from the bones yet
        SkinnedMeshRenderer* r = AddRenderer();
        AddBones(*r, 2);
        r->SetUpdateWhenOffscreen(offscreen);
        r->SetMesh(mesh.mesh);
        ASSERT_TRUE(r->IsInScene());
        ASSERT_TRUE(r->IsStoredAABBDirty());
        mesh->GetBindPosesForWrite().resize_initialized(2, Matrix4x4f::identity);
        UpdateRendererSceneTransforms();
        const AABB world = r->GetWorldBounds();
        EXPECT_NEAR(world.GetMax().x, 1.0f, 1e-5f);
        EXPECT_NEAR(world.GetMin().y, -1.0f, 1e-5f);
        EXPECT_EQ(r->IsStoredAABBDirty(), offscreen);
        EXPECT_NEAR(r->GetStoredAABB().m_Extent.x, offscreen ? 0.0f : 1.0f, 1e-5f);
        DestroyObjectHighLevel(r, true);
        for (int b = 0; b < 2; ++b)
        {
            DestroyObjectHighLevel(m_BoneObjects.back(), true);
            m_BoneObjects.pop_back();
        }
    }
}

// A cloth module that keeps what each hand-over gives it: every vertex's position, normal and
// tangent read at the stride from the pointers it was handed (none where a pointer was null).
class RecordingClothModule final : public ClothModule
{
public:
    struct HandOver
    {
        std::vector<Vector3f> positions, normals;
        std::vector<Vector4f> tangents;
        bool finishNow = false;
    };
    uint32_t vertexCount = 0;
    std::vector<HandOver> handOvers;

    void SetSkinnedVertices(Orvex::Cloth&, void* positions, void* normals, void* tangents, int32_t stride, bool finishNow) override
    {
        HandOver h;
        h.finishNow = finishNow;
        const auto read = [&](void* base, uint32_t v, auto& value) {
            std::memcpy(&value, static_cast<const uint8_t*>(base) + size_t(v) * size_t(stride), sizeof(value));
        };
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            Vector3f p, n;
            Vector4f t;
            if (positions != nullptr)
                read(positions, v, p), h.positions.push_back(p);
            if (normals != nullptr)
                read(normals, v, n), h.normals.push_back(n);
            if (tangents != nullptr)
                read(tangents, v, t), h.tangents.push_back(t);
        }
        handOvers.push_back(std::move(h));
    }
};

// The program's cloth module while the scope lives. The cloths here are stand-ins only the
// module sees, so the physics library's bounds query (installed when an earlier test started
// the cloth library) is not asked of them meanwhile.
class ClothModuleScope
{
public:
    explicit ClothModuleScope(ClothModule& module) : m_Previous(GetClothModule()), m_PreviousBounds(SkinnedMeshRenderer::GetClothBoundsQuery())
    {
        SetClothModule(&module);
        SkinnedMeshRenderer::SetClothBoundsQuery(nullptr);
    }
    ~ClothModuleScope()
    {
        SkinnedMeshRenderer::SetClothBoundsQuery(m_PreviousBounds);
        SetClothModule(m_Previous);
    }
    ClothModuleScope(const ClothModuleScope&) = delete;
    ClothModuleScope& operator=(const ClothModuleScope&) = delete;

private:
    ClothModule* m_Previous;
    SkinnedMeshRenderer::ClothBoundsQuery m_PreviousBounds;
};

// One cloth frame of a renderer as its cloth lists it: prepared as the frame begins, skinned by
// the cloth path, uploaded at the frame's end.
void RunClothFrame(SkinnedMeshRenderer& renderer)
{
    static_cast<void>(renderer.PrepareClothSkinning());
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false);
    SkinnedMeshRenderer* listed[] = { &renderer };
    SkinnedMeshRenderer::UploadClothResults(listed, 1);
}

// The cloth gets the skinned tangents beside the positions and normals, from the frame's cloth
// path and from a mesh change alike: bone 1 turned a quarter about z turns the right half's
// tangents from x to y.
TEST_F(SkinnedMeshRendererTest, TheClothIsHandedTheSkinnedTangents)
{
    RecordingClothModule module;
    module.vertexCount = 4;
    ClothModuleScope installed(module);
    for (const bool meshChange : { false, true })
    {
        SCOPED_TRACE(meshChange ? "a mesh change" : "the cloth frame");
        module.handOvers.clear();
        meshtest::MeshScope mesh;
        MakeQuad(*mesh, 2);
        const Vector4f along[4] = { Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, 1) };
        mesh->SetTangents(along, 4);
        SkinnedMeshRenderer* r = AddRenderer();
        AddBones(*r, 2);
        m_BoneObjects.back()->GetTransform().SetLocalRotation(Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
        r->SetUpdateWhenOffscreen(true);
        Component* cloth = &m_Object->GetTransform(); // any component stands for the cloth here
        Orvex::Cloth* handle = reinterpret_cast<Orvex::Cloth*>(m_Object); // only the module sees it
        if (meshChange)
        {
            r->SetCloth(cloth, handle);
            r->SetMesh(mesh.mesh); // skinned and handed over at once
        }
        else
        {
            r->SetMesh(mesh.mesh);
            r->SetCloth(cloth, handle);
            RunClothFrame(*r);
        }
        ASSERT_EQ(module.handOvers.size(), 1u);
        const RecordingClothModule::HandOver& h = module.handOvers.back();
        EXPECT_EQ(h.finishNow, meshChange);
        ASSERT_EQ(h.positions.size(), 4u);
        ASSERT_EQ(h.normals.size(), 4u);
        ASSERT_EQ(h.tangents.size(), 4u);
        for (int v = 0; v < 4; ++v)
        {
            SCOPED_TRACE(v);
            const bool right = v == 1 || v == 2;
            EXPECT_NEAR(h.tangents[size_t(v)].x, right ? 0.0f : 1.0f, 1e-5f);
            EXPECT_NEAR(h.tangents[size_t(v)].y, right ? 1.0f : 0.0f, 1e-5f);
            EXPECT_NEAR(h.tangents[size_t(v)].w, 1.0f, 1e-5f);
        }
        r->SetCloth(nullptr);
        DestroyObjectHighLevel(r, true);
    }
}

// A cloth renderer without bones under a turned, scaled root: the cloth is handed the mesh with
// the root's scale alone, in the frame it is drawn in (the root's position and rotation), so the
// drawn cloth is the mesh as the root places it, turned once.
TEST_F(SkinnedMeshRendererTest, ABonelessClothUnderATurnedRootIsTurnedOnce)
{
    RecordingClothModule module;
    module.vertexCount = 4;
    ClothModuleScope installed(module);
    meshtest::MeshScope mesh;
    MakeQuad(*mesh, 0);
    Transform& root = m_Object->GetTransform();
    const Quaternionf quarter(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)); // a quarter turn about z
    root.SetLocalRotation(quarter);
    root.SetLocalScale(Vector3f(2, 3, 1));
    root.SetLocalPosition(Vector3f(5, 0, 0));
    SkinnedMeshRenderer* r = AddRenderer();
    r->SetUpdateWhenOffscreen(true);
    r->SetMesh(mesh.mesh);
    r->SetCloth(&root, reinterpret_cast<Orvex::Cloth*>(m_Object)); // stand-ins only the module sees
    RunClothFrame(*r);
    ASSERT_EQ(module.handOvers.size(), 1u);
    const std::vector<Vector3f>& handed = module.handOvers.back().positions;
    ASSERT_EQ(handed.size(), 4u);
    const Vector3f p[4] = { Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0) };
    const Matrix4x4f placed = root.GetLocalToWorldMatrix();
    Matrix4x4f drawn;
    drawn.SetTranslationRotation(Vector3f(5, 0, 0), quarter);
    for (int v = 0; v < 4; ++v)
    {
        SCOPED_TRACE(v);
        EXPECT_NEAR(handed[v].x, 2 * p[v].x, 1e-5f);
        EXPECT_NEAR(handed[v].y, 3 * p[v].y, 1e-5f);
        const Vector3f want = placed.MultiplyPoint3(p[v]);
        const Vector3f got = drawn.MultiplyPoint3(handed[v]);
        EXPECT_NEAR(got.x, want.x, 1e-4f);
        EXPECT_NEAR(got.y, want.y, 1e-4f);
        EXPECT_NEAR(got.z, want.z, 1e-4f);
    }
    r->SetCloth(nullptr);
}

// A renderer with a cloth is skinned for its cloth alone: one its cloth's frame did not list is
// not skinned into an output by the frame's batch (without the cloth, the batch skins it).
TEST_F(SkinnedMeshRendererTest, TheBatchLeavesARendererWithAClothToItsCloth)
{
    meshtest::MeshScope mesh;
    MakeQuad(*mesh, 2);
    SkinnedMeshRenderer* r = AddRenderer();
    AddBones(*r, 2);
    r->SetMesh(mesh.mesh);
    r->SetUpdateWhenOffscreen(true);
    r->SetCloth(&m_Object->GetTransform());
    ASSERT_EQ(nullptr, r->GetClothTransformCache());
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    r->EndPendingSkinWrite();
    EXPECT_TRUE(Output(*r).empty()) << "the batch wrote an output for a renderer with a cloth";

    r->SetCloth(nullptr);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    r->EndPendingSkinWrite();
    EXPECT_EQ(Output(*r).size(), 4u * 6u);
}

// A cloth frame whose skinning fails uploads nothing: the stream the renderer holds is an
// earlier frame's (here one skinned while there was no device to take it), and no output is
// made from it. Mended, the next frame skins and uploads again.
TEST_F(SkinnedMeshRendererTest, AClothFrameThatCannotSkinUploadsNoEarlierStream)
{
    struct Case
    {
        const char* name;
        std::function<void(Mesh&, SkinnedMeshRenderer&)> breakIt, mendIt;
    };
    const auto keepBones = [](SkinnedMeshRenderer& r, size_t count) {
        dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
        for (size_t b = 0; b < count; ++b)
            bones.push_back(r.GetBones()[b]);
        r.SetBones(bones);
    };
    std::vector<PPtr<Transform>> allBones;
    const Case cases[] = {
        { "its preparation fails (a bone missing)", [&](Mesh&, SkinnedMeshRenderer& r) { keepBones(r, 1); },
          [&](Mesh&, SkinnedMeshRenderer& r) {
              dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
              for (const PPtr<Transform>& b : allBones)
                  bones.push_back(b);
              r.SetBones(bones);
          } },
        { "its skin job fails (bone influences past the bind poses)", [](Mesh& m, SkinnedMeshRenderer&) { meshtest::MakeTwoBoneQuad(m, true, 5); },
          [](Mesh& m, SkinnedMeshRenderer&) { meshtest::MakeTwoBoneQuad(m, true, 1); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        meshtest::MeshScope mesh;
        MakeQuad(*mesh, 2);
        SkinnedMeshRenderer* r = AddRenderer();
        AddBones(*r, 2);
        allBones.assign(r->GetBones().begin(), r->GetBones().end());
        r->SetMesh(mesh.mesh);
        r->SetUpdateWhenOffscreen(true);
        r->SetCloth(&m_Object->GetTransform());

        SetMainGfxDevice(nullptr);
        RunClothFrame(*r);
        SetMainGfxDevice(&m_Device);
        ASSERT_EQ(r->GetClothVertices().size(), 4u * 24u);
        ASSERT_EQ(r->GetCurrentOutput(), nullptr);

        {
            LogCapture quiet;
            c.breakIt(*mesh, *r);
            RunClothFrame(*r);
        }
        EXPECT_EQ(r->GetCurrentOutput(), nullptr) << "an earlier frame's stream was uploaded";

        c.mendIt(*mesh, *r);
        RunClothFrame(*r);
        const std::vector<float> out = Output(*r);
        ASSERT_EQ(out.size() * 4, r->GetClothVertices().size());
        EXPECT_EQ(0, std::memcmp(out.data(), r->GetClothVertices().data(), r->GetClothVertices().size()));
        r->SetCloth(nullptr);
        DestroyObjectHighLevel(r, true);
    }
}
} // namespace skinnedmeshrenderer_tests

// A bone's box counts as empty only when its minimum lies at plus infinity on every axis or its
// maximum at minus infinity on every axis: a box with infinities of mixed signs is merged.
TEST(SkinnedMeshBoneBoxes, OnlyABoxAtTheInfinitiesOfAnEmptyBoxIsLeftOut)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Vector3f lo, hi;
        bool empty;
    } cases[] = {
        { "the empty box's minimum", { inf, inf, inf }, { 1, 1, 1 }, true },
        { "the empty box's maximum", { 0, 0, 0 }, { -inf, -inf, -inf }, true },
        { "a minimum of mixed infinities", { inf, -inf, -inf }, { 1, 1, 1 }, false },
        { "a maximum of mixed infinities", { 0, 0, 0 }, { -inf, inf, inf }, false },
        { "a finite box", { 0, 0, 0 }, { 1, 1, 1 }, false },
    };
    for (const Case& c : cases)
    {
        MinMaxAABB box;
        box.m_Min = c.lo;
        box.m_Max = c.hi;
        EXPECT_EQ(IsEmptyBoneBox(box), c.empty) << c.name;
    }
}
