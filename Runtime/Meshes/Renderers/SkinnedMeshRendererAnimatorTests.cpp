#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"

#include "Runtime/Animation/AnimationClasses.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRendererManager.h"
#include "Runtime/Meshes/Renderers/Skinning.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterSkinnedMeshRendererClass);
ORVEX_TEST_CLASS_REGISTRATION(RegisterAnimationClasses);

namespace skinnedanimatortests_detail
{
// An animation module whose skeleton is a table of node world matrices: bone and root hashes
// map to nodes through `nodes`, and the skinning writes pose[node] (plain) or
// inverse(pose[root]) x pose[node] x bind pose, as the module's skinning does.
struct FakeAnimation : VudaravAnimation
{
    struct Call
    {
        bool plain;
        bool onDemand;
        bool withMeshData;
        uint32_t count;
        uint32_t root;
    };
    std::map<uint32_t, uint32_t> nodes;
    std::vector<Matrix4x4f> pose = std::vector<Matrix4x4f>(8, Matrix4x4f::identity);
    std::vector<uint32_t> rootHashes;
    std::mutex mutex;
    std::vector<Call> calls;
    static FakeAnimation* s_Current;

    bool MapRootToSkeleton(Component&, uint32_t hash, uint32_t& index) override
    {
        rootHashes.push_back(hash);
        auto it = nodes.find(hash);
        if (it == nodes.end())
            return false;
        index = it->second;
        return true;
    }
    bool MapBonesToSkeleton(Component&, const uint32_t* hashes, uint32_t count, uint16_t* indices) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            auto it = nodes.find(hashes[i]);
            if (it == nodes.end())
                return false;
            indices[i] = static_cast<uint16_t>(it->second);
        }
        return true;
    }
    JobFence* GetAnimatorJobFence(Component& animator) override { return &static_cast<Animator&>(animator).GetJobFence(); }

    static void Skin(const AnimatorSkinRequest& request)
    {
        FakeAnimation& self = *s_Current;
        {
            std::lock_guard<std::mutex> lock(self.mutex);
            self.calls.push_back(Call{ request.plainBoneMatrices, request.onDemand, request.sharedMeshData != nullptr, request.boneCount, request.rootIndex });
        }
        Matrix4x4f anchorInverse;
        Matrix4x4f::InvertFull(self.pose[request.rootIndex], anchorInverse);
        for (uint32_t b = 0; b < request.boneCount; ++b)
        {
            const Matrix4x4f& bone = self.pose[request.boneIndices[b]];
            if (request.plainBoneMatrices)
                request.output[b] = bone;
            else
            {
                const Matrix4x4f bind = request.sharedMeshData != nullptr ? request.sharedMeshData->m_BindPose[b] : Matrix4x4f::identity;
                request.output[b] = anchorInverse * bone * bind;
            }
        }
    }
};
FakeAnimation* FakeAnimation::s_Current = nullptr;

constexpr uint32_t kHip = 0x1001, kHand = 0x1002;

Matrix4x4f QuarterTurnAboutZAxis()
{
    Matrix4x4f m;
    m.SetTranslationRotation(Vector3f(0, 0, 0), Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
    return m;
}

// The rig: "rig" (the animator's object) / "body" / "skin" (the renderer's), the skinned quad's
// left half following bone 0 ("hip") and its right half bone 1 ("hand"), identity bind poses.
// The module maps hip to skeleton node 4 and hand to node 2, so a bone order taken for the
// node order shows.
class SkinnedAnimatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogCapture quiet;
        EnsureObjectModel();
        m_PreviousDevice = GetMainGfxDevice();
        SetMainGfxDevice(&m_Device);
        m_PreviousModule = GetVudaravAnimation();
        m_PreviousProvider = GetSkinnedPoseProvider();
        FakeAnimation::s_Current = &module;
        SetVudaravAnimation(&module);
        RunAnimationBindingRegistrations();
        SetSkinnedPoseProvider(&FakeAnimation::Skin);
        module.nodes = { { kHip, 4 }, { kHand, 2 } };
        rig = CreateGameObject("rig", "Transform", nullptr);
        body = CreateGameObject("body", "Transform", nullptr);
        skin = CreateGameObject("skin", "Transform", nullptr);
        body->GetTransform().SetParent(&rig->GetTransform(), kSetParentKeepLocal);
        skin->GetTransform().SetParent(&body->GetTransform(), kSetParentKeepLocal);
        MakeQuad();
    }
    void TearDown() override
    {
        if (rig != nullptr)
            DestroyObjectHighLevel(rig, true);
        SetVudaravAnimation(m_PreviousModule);
        RunAnimationBindingRegistrations();
        SetSkinnedPoseProvider(m_PreviousProvider);
        FakeAnimation::s_Current = nullptr;
        gfxtest::GiveBackMainDevice(&m_Device, m_PreviousDevice);
    }
    void MakeQuad()
    {
        Mesh& m = *mesh;
        meshtest::MakeTwoBoneQuad(m, true);
        m.GetBindPosesForWrite().resize_initialized(2, Matrix4x4f::identity);
        m.GetBoneNameHashes().clear();
        m.GetBoneNameHashes().push_back(kHip);
        m.GetBoneNameHashes().push_back(kHand);
    }
    SkinnedMeshRenderer* AddRenderer(GameObject& on)
    {
        SkinnedMeshRenderer* r = static_cast<SkinnedMeshRenderer*>(AddComponent(on, SkinnedMeshRenderer::GetTypeStatic()));
        r->SetMaterialCount(1);
        r->SetQuality(1);
        r->SetMesh(mesh.mesh);
        return r;
    }
    static Animator* AddAnimator(GameObject& on) { return static_cast<Animator*>(AddComponent(on, Animator::GetTypeStatic())); }
    static size_t QueuedNodes(SkinnedMeshRenderer& renderer)
    {
        RenderNodeQueue queue(kMemDefault);
        BaseRenderer* list[] = { &renderer };
        queue.AddVisibleRenderers(list, nullptr, 1);
        return queue.GetNodeCount();
    }
    // The skinned positions of the renderer's output (6 floats a vertex: position, normal).
    std::vector<Vector3f> OutputPositions(const SkinnedMeshRenderer& renderer) const
    {
        std::vector<Vector3f> out;
        const meshtest::BufferDevice::Buffer* b = m_Device.Find(renderer.GetCurrentOutput());
        if (b == nullptr)
            return out;
        for (size_t at = 0; at + 24 <= b->bytes.size(); at += 24)
        {
            float xyz[3];
            std::memcpy(xyz, b->bytes.data() + at, 12);
            out.push_back(Vector3f(xyz[0], xyz[1], xyz[2]));
        }
        return out;
    }
    static Matrix4x4f QuarterTurnAboutZ() { return QuarterTurnAboutZAxis(); }

    meshtest::BufferDevice m_Device; // its buffers mapped for the skin jobs' writes
    GfxDevice* m_PreviousDevice = nullptr;
    VudaravAnimation* m_PreviousModule = nullptr;
    VudaravAnimation::SkinningCallback m_PreviousProvider = nullptr;
    FakeAnimation module;
    meshtest::MeshScope mesh;
    GameObject* rig = nullptr;
    GameObject* body = nullptr;
    GameObject* skin = nullptr;
};
} // namespace skinnedanimatortests_detail

using namespace skinnedanimatortests_detail;

// The root's skeleton node: none asked for on the animator's own object; else the mesh's
// root-bone hash, or the CRC-32 of the path from the animator down to the renderer.
TEST_F(SkinnedAnimatorTest, BindsTheRootByItsObjectOrItsPathAndTheBonesByTheirHashes)
{
    struct Case
    {
        const char* name;
        bool animatorOnRenderer;
        uint32_t meshRootHash;
        uint32_t expectedHash; // 0: none asked for
        uint32_t expectedRoot;
    };
    const Case cases[] = {
        { "own object", true, 0, 0, 0 },
        { "path below the animator", false, 0, 0xae2f34b3u /* CRC-32 of "body/skin" */, 6 },
        { "mesh root-bone hash", false, 0x77u, 0x77u, 5 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        module.nodes[0xae2f34b3u] = 6;
        module.nodes[0x77u] = 5;
        mesh->SetRootBoneNameHash(c.meshRootHash);
        GameObject& animatorObject = c.animatorOnRenderer ? *skin : *rig;
        Animator* animator = AddAnimator(animatorObject);
        SkinnedMeshRenderer* r = AddRenderer(*skin);
        module.rootHashes.clear(); // setting the mesh bound it already (for its bounds)
        r->BindAnimator();
        EXPECT_EQ(r->GetAnimator(), animator);
        EXPECT_EQ(r->GetAnimatorRootIndex(), c.expectedRoot);
        ASSERT_EQ(r->GetAnimatorBoneIndices().size(), 2u);
        EXPECT_EQ(r->GetAnimatorBoneIndices()[0], 4u);
        EXPECT_EQ(r->GetAnimatorBoneIndices()[1], 2u);
        EXPECT_EQ(module.rootHashes, c.expectedHash != 0 ? std::vector<uint32_t>{ c.expectedHash } : std::vector<uint32_t>{});
        DestroyObjectHighLevel(r, true);
        DestroyObjectHighLevel(animator, true);
    }
}

// What cannot be bound leaves the renderer unbound (or bound without bones) and drawable.
TEST_F(SkinnedAnimatorTest, WhatCannotBeBoundLeavesTheRendererUnskinned)
{
    AddAnimator(*rig);
    SkinnedMeshRenderer* r = AddRenderer(*skin);
    {
        LogCapture log;
        mesh->GetBoneNameHashes().pop_back(); // one hash for two bind poses
        r->BindAnimator();
        EXPECT_TRUE(log.Contains("Bones do not match bindpose."));
        EXPECT_EQ(r->GetAnimator(), nullptr);
        MakeQuad();
    }
    {
        // No animation module: nothing bound, the mesh drawn as it is.
        SetVudaravAnimation(nullptr);
        r->BindAnimator();
        EXPECT_EQ(r->GetAnimator(), nullptr);
        ASSERT_EQ(QueuedNodes(*r), 1u);
        EXPECT_EQ(OutputPositions(*r)[1], Vector3f(1, -1, 0));
        SetVudaravAnimation(&module);
        RunAnimationBindingRegistrations();
    }
    {
        // The root's path is not in the skeleton.
        r->BindAnimator();
        EXPECT_EQ(r->GetAnimator(), nullptr);
    }
    module.nodes[0xae2f34b3u] = 0;
    {
        // A bone missing from the skeleton: bound, without bone indices, drawn as it is.
        module.nodes.erase(kHand);
        r->BindAnimator();
        EXPECT_NE(r->GetAnimator(), nullptr);
        EXPECT_TRUE(r->GetAnimatorBoneIndices().empty());
        EXPECT_EQ(QueuedNodes(*r), 1u);
        module.nodes[kHand] = 2;
    }
    {
        // Bones mapped, but the module cannot skin: the renderer is left out of the frame.
        SetSkinnedPoseProvider(nullptr);
        r->BindAnimator();
        EXPECT_EQ(r->GetAnimatorBoneIndices().size(), 2u);
        EXPECT_EQ(r->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer), nullptr);
        EXPECT_EQ(QueuedNodes(*r), 0u);
    }
}

// Requests: bounded by the bound bones, refused without a skinning callback, and an unaligned
// output is reported (and kept).
TEST_F(SkinnedAnimatorTest, RequestsStayWithinTheBoundBonesAndReportUnalignedOutputs)
{
    AddAnimator(*skin);
    SkinnedMeshRenderer* r = AddRenderer(*skin);
    alignas(16) Matrix4x4f out[3];
    EXPECT_EQ(r->RequestAnimatorSkinning(out, 3, false, true, false), nullptr) << "three bones of two bound";
    {
        LogCapture log;
        Matrix4x4f* unaligned = reinterpret_cast<Matrix4x4f*>(reinterpret_cast<uint8_t*>(&out[0]) + 4);
        AnimatorSkinRequest* request = r->RequestAnimatorSkinning(unaligned, 2, true, false, false);
        ASSERT_NE(request, nullptr);
        EXPECT_TRUE(log.Contains("Skin matrices must be 16-byte aligned"));
        EXPECT_EQ(request->output, unaligned);
        EXPECT_NE(request->sharedMeshData, nullptr);
        ASSERT_EQ(request->boneCount, 2u);
        EXPECT_EQ(request->boneIndices[0], 4u);
        EXPECT_EQ(request->boneIndices[1], 2u);
        FreeAnimatorSkinRequest(request);
    }
    SetSkinnedPoseProvider(nullptr);
    EXPECT_EQ(r->RequestAnimatorSkinning(out, 2, false, true, false), nullptr);
}

// The animator's notification 3 (its bindings cleared) unbinds; other kinds do not. The
// renderer's own deactivation and its mesh changing unbind it too.
TEST_F(SkinnedAnimatorTest, ClearedBindingsDeactivationAndAnotherMeshUnbind)
{
    Animator* animator = AddAnimator(*rig);
    SkinnedMeshRenderer* r = AddRenderer(*skin);
    module.nodes[0xae2f34b3u] = 0;
    struct Case
    {
        const char* name;
        std::function<void()> act;
        bool unbinds;
    };
    meshtest::MeshScope otherMesh;
    const Case cases[] = {
        { "another kind", [&] { Object::InvokeEvent(animator, 1); }, false },
        { "kind 3", [&] { Object::InvokeEvent(animator, kAnimatorNotificationClearBindings); }, true },
        { "the animator binding again", [&] { animator->Bind(); }, true },
        { "the renderer deactivated", [&] { r->Deactivate(kNormalDeactivate); }, true },
        { "the mesh modified", [&] { r->SetMesh(otherMesh.mesh); r->SetMesh(mesh.mesh); }, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        r->BindAnimator();
        ASSERT_EQ(r->GetAnimator(), animator);
        c.act();
        EXPECT_EQ(r->GetAnimator() == nullptr, c.unbinds);
        EXPECT_EQ(r->GetAnimatorBoneIndices().empty(), c.unbinds);
        // Unbound, the renderer no longer listens to the animator (the only listener here).
        EXPECT_EQ(animator->GetEventList() == nullptr, c.unbinds);
    }
}

// The animator's skeleton drives the CPU skinning: bone 1 (node 2) turned a quarter about z
// turns the quad's right half, exactly as a bone transform would.
TEST_F(SkinnedAnimatorTest, TheSkinRequestsMatricesReachTheCpuSkinning)
{
    Animator* animator = AddAnimator(*skin);
    SkinnedMeshRenderer* r = AddRenderer(*skin);
    module.pose[2] = QuarterTurnAboutZ();
    ASSERT_EQ(QueuedNodes(*r), 1u);
    EXPECT_EQ(r->GetAnimator(), animator);
    const std::vector<Vector3f> out = OutputPositions(*r);
    ASSERT_EQ(out.size(), 4u);
    const Vector3f expected[4] = { Vector3f(-1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0), Vector3f(-1, 1, 0) };
    for (int v = 0; v < 4; ++v)
    {
        SCOPED_TRACE(v);
        EXPECT_NEAR(out[size_t(v)].x, expected[v].x, 1e-5f);
        EXPECT_NEAR(out[size_t(v)].y, expected[v].y, 1e-5f);
    }
    // Skin matrices (with the mesh's bind poses), asked for on demand, anchored at node 0.
    ASSERT_FALSE(module.calls.empty());
    const FakeAnimation::Call& call = module.calls.back();
    EXPECT_FALSE(call.plain);
    EXPECT_TRUE(call.onDemand);
    EXPECT_TRUE(call.withMeshData);
    EXPECT_EQ(call.count, 2u);
    EXPECT_EQ(call.root, 0u);
    // The animator's fence now covers the renderer's matrices job.
    EXPECT_EQ(animator->GetJobFence().group, r->GetAnimatorFence().group);
    EXPECT_EQ(animator->GetJobFence().version, r->GetAnimatorFence().version);
}

// Off screen, the bounds of a renderer driven by an animator follow the skeleton through the
// cached hierarchy's request for plain bone matrices; the cache goes with the binding.
TEST_F(SkinnedAnimatorTest, TheAnimatorDrivenCacheFollowsTheSkeletonUntilUnbound)
{
    Animator* animator = AddAnimator(*rig);
    module.nodes[0xae2f34b3u] = 0;
    SkinnedMeshRenderer* r = AddRenderer(*skin);
    r->SetUpdateWhenOffscreen(true);
    ASSERT_TRUE(r->IsInScene());
    UpdateRendererSceneTransforms();
    const SkinnedHierarchyCache* cache = GetSkinnedMeshRendererManager()->GetUsableCache(r->GetManagerIndex());
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->animatorDriven);
    EXPECT_TRUE(cache->useBoneBounds);
    EXPECT_EQ(cache->key, rig->GetInstanceID());
    ASSERT_NE(cache->animatorRequest, nullptr);
    EXPECT_TRUE(cache->animatorRequest->plainBoneMatrices);
    EXPECT_FALSE(cache->animatorRequest->onDemand);

    // Node 2 (the hand) moves up by 5: the right half's box follows it.
    Matrix4x4f raised;
    raised.SetTranslate(Vector3f(0, 5, 0));
    module.pose[2] = raised;
    module.calls.clear();
    UpdateRendererSceneTransforms();
    const AABB world = r->GetWorldBounds();
    EXPECT_NEAR(world.GetMax().y, 6.0f, 1e-5f);
    EXPECT_NEAR(world.GetMin().y, -1.0f, 1e-5f);
    bool fromCache = false;
    for (const FakeAnimation::Call& call : module.calls)
        fromCache = fromCache || (call.plain && !call.onDemand);
    EXPECT_TRUE(fromCache) << "the bounds came through the cache's request";

    Object::InvokeEvent(animator, kAnimatorNotificationClearBindings);
    EXPECT_EQ(GetSkinnedMeshRendererManager()->GetUsableCache(r->GetManagerIndex()), nullptr);
}

// An animator on an inactive object is destroyed without clearing its bindings (it was never
// active): a renderer bound to it meanwhile must not keep it, nor reach it when it goes itself.
TEST_F(SkinnedAnimatorTest, AnAnimatorDestroyedWithoutClearingLeavesNoRendererBoundToIt)
{
    rig->SetActive(false);
    Animator* animator = AddAnimator(*rig);
    module.nodes[0xae2f34b3u] = 0;
    SkinnedMeshRenderer* r = AddRenderer(*skin);
    r->BindAnimator();
    ASSERT_EQ(r->GetAnimator(), animator);
    DestroyObjectHighLevel(animator, true);
    EXPECT_EQ(r->GetAnimator(), nullptr);
}

namespace skinnedanimatortests_detail
{
// With worker threads the matrices job runs after the animator's own work: here an
// "evaluation" job on the animator's fence that writes the pose the skinning reads.
class SkinnedAnimatorThreads : public SkinnedAnimatorTest
{
};
// The animator's "evaluation": held until the frame's skinning has been scheduled, so that a
// matrices job not ordered after it would run first (bounded, in case something waits on it).
struct HeldEvaluation
{
    FakeAnimation* module;
    std::atomic<bool> release{ false };
};
void EvaluatePose(void* userData)
{
    HeldEvaluation& evaluation = *static_cast<HeldEvaluation*>(userData);
    for (int i = 0; i < 2000 && !evaluation.release.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    evaluation.module->pose[2] = QuarterTurnAboutZAxis();
}
} // namespace skinnedanimatortests_detail

TEST_F(SkinnedAnimatorThreads, TheMatricesJobWaitsForTheAnimatorsWork)
{
    const bool ownQueue = !HasJobQueue();
    if (ownQueue)
        CreateJobQueue("Skinned animator tests", "Worker Thread", 3);
    Animator* animator = AddAnimator(*rig);
    module.nodes[0xae2f34b3u] = 0; // "body/skin"
    module.nodes[0xdba80bb2u] = 0; // "body"
    std::vector<SkinnedMeshRenderer*> renderers = { AddRenderer(*skin), AddRenderer(*body) };
    for (SkinnedMeshRenderer* r : renderers)
    {
        r->BindAnimator();
        ASSERT_EQ(r->GetAnimator(), animator);
        r->NotifyVisible();
    }
    HeldEvaluation evaluation{ &module };
    ScheduleJob(animator->GetJobFence(), &EvaluatePose, &evaluation, kJobScheduleNow);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    evaluation.release = true;
    // The animator's fence is the last renderer's matrices job, which came after the first's.
    EXPECT_TRUE(animator->GetJobFence().HasFence());
    for (SkinnedMeshRenderer* r : renderers)
    {
        ASSERT_EQ(QueuedNodes(*r), 1u);
        const std::vector<Vector3f> out = OutputPositions(*r);
        ASSERT_EQ(out.size(), 4u);
        EXPECT_NEAR(out[1].x, 1.0f, 1e-5f);
        EXPECT_NEAR(out[1].y, 1.0f, 1e-5f); // vertex (1, -1) turned by the evaluated pose
    }
    CompleteJobFence(animator->GetJobFence());
    for (SkinnedMeshRenderer* r : renderers)
        DestroyObjectHighLevel(r, true);
    if (ownQueue)
        DestroyJobQueue();
}
