#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Assets/UnusedAssets.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"

#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTreeEditing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using meshtest::MeshScope;

ORVEX_TEST_CLASS_REGISTRATION(RegisterMeshRendererClasses);

// The preparation writes a node and reads its renderer per visible mesh: on 64-bit builds the
// node stays at 416 bytes and the mesh renderer fits a 480-byte heap slot with the heap's
// 16-byte header.
static_assert(sizeof(void*) != 8 || sizeof(RenderNode) == 416, "a render node is 416 bytes");
static_assert(sizeof(void*) != 8 || sizeof(RendererNodeBlock) == 64, "a renderer's node block is 64 bytes");
static_assert(sizeof(void*) != 8 || sizeof(MeshRenderer) + 16 <= 480, "a mesh renderer fits a 480-byte heap slot");

namespace meshrenderer_tests
{
class MeshRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogCapture quiet;
        EnsureObjectModel();
        m_Object = CreateGameObject("mesh", "Transform", nullptr);
    }
    void TearDown() override
    {
        if (m_Object != nullptr)
            DestroyObjectHighLevel(m_Object, true);
    }
    template<class T>
    T* Add()
    {
        return static_cast<T*>(AddComponent(*m_Object, T::GetTypeStatic()));
    }
    // The nodes a camera that sees the renderer would queue.
    static size_t QueuedNodes(MeshRenderer& renderer)
    {
        RenderNodeQueue queue(kMemDefault);
        BaseRenderer* list[] = { &renderer };
        queue.AddVisibleRenderers(list, nullptr, 1);
        return queue.GetNodeCount();
    }
    // Four submeshes over four separate triangles, each far from the others.
    static void MakeFourSubMeshes(Mesh& mesh)
    {
        std::vector<Vector3f> p;
        for (int s = 0; s < 4; ++s)
            for (int v = 0; v < 3; ++v)
                p.push_back(Vector3f(10.0f * s + v, static_cast<float>(s), 0.0f));
        mesh.SetVertices(p.data(), static_cast<uint32_t>(p.size()));
        mesh.SetSubMeshCount(4);
        for (uint32_t s = 0; s < 4; ++s)
        {
            const uint16_t indices[3] = { uint16_t(s * 3), uint16_t(s * 3 + 1), uint16_t(s * 3 + 2) };
            mesh.SetIndices(indices, 3, s, kPrimitiveTriangles, Mesh::kIndices16Bit);
        }
    }
    GameObject* m_Object = nullptr;
};
} // namespace meshrenderer_tests

using namespace meshrenderer_tests;

TEST_F(MeshRendererTest, ARendererGetsItsFiltersMeshAndQueuesNoNodeWithoutOne)
{
    MeshScope mesh;
    MeshFilter* filter = Add<MeshFilter>();
    filter->SetSharedMesh(mesh.mesh);
    // Added after the filter: the filter hears of it and hands over the mesh.
    MeshRenderer* renderer = Add<MeshRenderer>();
    EXPECT_EQ(renderer->GetSharedMeshID(), mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedMesh(), mesh.mesh);
    EXPECT_EQ(QueuedNodes(*renderer), 1u);

    // Destroying the filter takes the mesh away.
    DestroyObjectHighLevel(filter, true);
    EXPECT_EQ(renderer->GetSharedMeshID(), 0);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(QueuedNodes(*renderer), 0u);
    EXPECT_EQ(renderer->GetRendererData().localAABB.m_Extent, Vector3f(0, 0, 0));
}

TEST_F(MeshRendererTest, WithoutAFilterNoNodeIsQueued)
{
    MeshRenderer* renderer = Add<MeshRenderer>();
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(QueuedNodes(*renderer), 0u);
}

TEST_F(MeshRendererTest, NodesHoldTheMeshRecordsUntilTheQueueGoes)
{
    MeshScope mesh;
    const Vector3f p[3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    mesh->SetVertices(p, 3);
    MeshRenderer* renderer = Add<MeshRenderer>();
    Add<MeshFilter>()->SetSharedMesh(mesh.mesh);
    const SharedMeshData* shared = &mesh->GetMeshData();
    const int32_t before = shared->GetRefCount();
    {
        RenderNodeQueue queue(kMemDefault);
        BaseRenderer* list[] = { renderer };
        queue.AddVisibleRenderers(list, nullptr, 1);
        ASSERT_EQ(queue.GetNodeCount(), 1u);
        const RenderNode& node = queue.GetNode(0);
        EXPECT_EQ(node.staticBatchKey, mesh->GetMeshID());
        EXPECT_EQ(node.instanceID, renderer->GetInstanceID());
        const RenderNodeMeshRecord* record = GetRenderNodeMeshRecord(node);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mesh, shared);
        EXPECT_EQ(record->renderingData, &mesh->GetRenderingData());
        EXPECT_EQ(record->rendererInstanceID, renderer->GetInstanceID());
        EXPECT_EQ(shared->GetRefCount(), before + 1);
    }
    EXPECT_EQ(shared->GetRefCount(), before);
}

TEST_F(MeshRendererTest, LocalBoundsFollowTheStaticBatchsSubmeshes)
{
    MeshScope mesh;
    MakeFourSubMeshes(*mesh.mesh);
    MeshRenderer* renderer = Add<MeshRenderer>();
    Add<MeshFilter>()->SetSharedMesh(mesh.mesh);
    EXPECT_EQ(renderer->GetRendererData().localAABB.m_Center, mesh->GetBounds().m_Center);

    // Submeshes 2 and 3: x from 20 to 32, y from 2 to 3.
    renderer->SetStaticBatchInfo(2, 2);
    renderer->UpdateLocalAABB();
    const AABB& box = renderer->GetRendererData().localAABB;
    EXPECT_EQ(box.GetMin(), Vector3f(20, 2, 0));
    EXPECT_EQ(box.GetMax(), Vector3f(32, 3, 0));
    EXPECT_EQ(renderer->GetStaticBatchIndex(), static_cast<uint32_t>(mesh->GetInstanceID()));
    // A range past the mesh's submeshes uses those it has; one wholly past them the whole mesh.
    renderer->SetStaticBatchInfo(3, 5);
    renderer->UpdateLocalAABB();
    EXPECT_EQ(renderer->GetRendererData().localAABB.GetMin(), Vector3f(30, 3, 0));
    EXPECT_EQ(renderer->GetRendererData().localAABB.GetMax(), Vector3f(32, 3, 0));
    renderer->SetStaticBatchInfo(7, 1);
    renderer->UpdateLocalAABB();
    EXPECT_EQ(renderer->GetRendererData().localAABB.m_Center, mesh->GetBounds().m_Center);
    renderer->SetStaticBatchInfo(2, 2);

    // The same mesh again keeps the batch; another mesh clears it.
    renderer->SetSharedMesh(mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetStaticBatchSubMeshCount(), 2u);
    MeshScope other;
    renderer->SetSharedMesh(other->GetInstanceID());
    EXPECT_EQ(renderer->GetStaticBatchSubMeshCount(), 0u);
    EXPECT_EQ(renderer->GetStaticBatchIndex(), 0u);
}

TEST_F(MeshRendererTest, ADestroyedMeshDropsBothCachedMeshes)
{
    MeshScope streams;
    MeshRenderer* renderer = Add<MeshRenderer>();
    {
        MeshScope mesh;
        Add<MeshFilter>()->SetSharedMesh(mesh.mesh);
        renderer->SetAdditionalVertexStreams(streams.mesh);
        EXPECT_EQ(renderer->GetCachedAdditionalStreamsMesh(), streams.mesh);
    }
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer->GetCachedAdditionalStreamsMesh(), nullptr);
    EXPECT_EQ(QueuedNodes(*renderer), 0u);
}

TEST_F(MeshRendererTest, NodesDrawEachSubmeshFromTheRecordsTakenWhenQueued)
{
    meshtest::MeshDeviceScope uploads;
    MeshScope mesh;
    const Vector3f p[4] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };
    mesh->SetVertices(p, 4);
    mesh->SetSubMeshCount(2);
    const uint16_t triangle[3] = { 0, 1, 2 }, quad[4] = { 0, 1, 2, 3 };
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    mesh->SetIndices(quad, 4, 1, kPrimitiveQuads, Mesh::kIndices16Bit);
    MeshRenderer* renderer = Add<MeshRenderer>();
    Add<MeshFilter>()->SetSharedMesh(mesh.mesh);

    RenderNodeQueue queue(kMemDefault);
    BaseRenderer* list[] = { renderer };
    queue.AddVisibleRenderers(list, nullptr, 1);
    ASSERT_EQ(queue.GetNodeCount(), 1u);
    // Edited after queueing: the node draws what it took.
    mesh->SetSubMeshCount(1);

    gfxtest::DrawRecordingDevice device;
    BatchRunContext context;
    context.device = &device;
    context.nodes = queue.GetNodes();
    context.prepareMeshDrawBuffers = &PrepareMeshNodeBuffers;
    const BatchPair pairs[] = { { 0, 0 }, { 0, 1 }, { 0, 7 } };
    BatchRun run;
    run.pairs = pairs;
    run.count = 3;
    run.allowDynamicBatching = false;
    queue.GetNode(0).batchDrawCallback(context, run, 0x1);

    ASSERT_EQ(device.bufferDraws.size(), 3u);
    EXPECT_EQ(device.bufferDraws[0].ranges[0].indexCount, 3);
    EXPECT_EQ(device.bufferDraws[0].ranges[0].topology, kPrimitiveTriangles);
    // The quads draw as their triangles; a submesh past the end draws the last one.
    for (size_t d = 1; d < 3; ++d)
    {
        SCOPED_TRACE(d);
        EXPECT_EQ(device.bufferDraws[d].ranges[0].topology, kPrimitiveTriangles);
        EXPECT_EQ(device.bufferDraws[d].ranges[0].indexCount, 6);
    }
    EXPECT_NE(device.bufferDraws[0].indices, nullptr);
}

TEST_F(MeshRendererTest, TheFiltersOwnMeshKeepsTheRenderersStaticBatch)
{
    MeshScope mesh;
    MakeFourSubMeshes(*mesh.mesh);
    MeshFilter* filter = Add<MeshFilter>();
    MeshRenderer* renderer = Add<MeshRenderer>();
    filter->SetSharedMesh(mesh.mesh);
    renderer->SetStaticBatchInfo(1, 2);
    Mesh* own = nullptr;
    {
        LogCapture log; // outside play mode the copy is reported as a leak
        own = filter->GetInstantiatedMesh();
    }
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, mesh.mesh);
    EXPECT_EQ(filter->GetSharedMeshID(), own->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedMesh(), own);
    EXPECT_EQ(renderer->GetStaticBatchFirstSubMesh(), 1u);
    EXPECT_EQ(renderer->GetStaticBatchSubMeshCount(), 2u);
    // Asked again: the same instance.
    EXPECT_EQ(filter->GetInstantiatedMesh(), own);
    DestroyObjectHighLevel(own, true);
}

TEST_F(MeshRendererTest, TheFiltersOwnMeshIsASerializedCopyOfTheSharedOne)
{
    // The copy stands on the serialization alone: no clone hook of the script host is needed.
    const CloneTransferFunction hook = GetCloneTransferFunction();
    SetCloneTransferFunction(nullptr);
    MeshScope mesh;
    mesh->SetName("Shared");
    MakeFourSubMeshes(*mesh.mesh);
    MeshFilter* filter = Add<MeshFilter>();
    filter->SetSharedMesh(mesh.mesh);
    Mesh* own = nullptr;
    {
        LogCapture log;
        own = filter->GetInstantiatedMesh();
    }
    SetCloneTransferFunction(hook);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, mesh.mesh);
    EXPECT_STREQ(own->GetName(), "Shared Instance");
    dynamic_array<Vector3f> shared(kMemTempAlloc), copied(kMemTempAlloc);
    mesh->GetVertices(shared);
    own->GetVertices(copied);
    ASSERT_EQ(copied.size(), shared.size());
    EXPECT_TRUE(std::equal(shared.begin(), shared.end(), copied.begin()));
    EXPECT_EQ(own->GetSubMeshCount(), 4u);
    EXPECT_EQ(mesh->GetSubMeshCount(), 4u) << "the shared mesh keeps its own data";
    DestroyObjectHighLevel(own, true);
}

// The stored form: every renderer field and the additional streams survive a streamed write and
// read, and the five flag bytes land in their bits of the flag word.
TEST_F(MeshRendererTest, TheStoredFormRoundTripsEveryField)
{
    MeshRenderer* written = Add<MeshRenderer>();
    MeshScope streams;
    written->SetEnabled(false);
    RendererNodeBlock& node = written->GetRendererData().node;
    node.flags = (node.flags & ~(kRendererShadowCastingMask | kRendererReceiveShadows | kRendererMotionVectorMask)) | (2u << kRendererShadowCastingShift) |
                 (3u << kRendererMotionVectorShift);
    node.SetLightProbeUsage(kLightProbeUsageProxyVolume);
    node.SetReflectionProbeUsage(3);
    written->SetLightmapIndex(7, 0);
    written->SetLightmapScaleOffset(1, Vector4f(0.5f, 0.25f, 0.125f, 2.0f));
    written->SetMaterialCount(3);
    written->SetMaterialID(123, 1);
    written->SetStaticBatchInfo(2, 1);
    written->SetStaticBatchRootID(m_Object->GetComponentPtrAtIndex(0)->GetInstanceID());
    written->SetSorting(-3, 42);
    written->SetAdditionalVertexStreams(streams.mesh);

    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*written, bytes, 0));
        GameObject* other = CreateGameObject("read", "Transform", nullptr);
        MeshRenderer* read = static_cast<MeshRenderer*>(AddComponent(*other, MeshRenderer::GetTypeStatic()));
        ASSERT_TRUE(ReadObjectFromVector(*read, bytes, 0, false));
        const RendererNodeBlock& r = read->GetRendererData().node;
        EXPECT_FALSE(read->GetEnabled());
        EXPECT_EQ(r.GetShadowCastingMode(), 2u);
        EXPECT_EQ(r.flags & kRendererReceiveShadows, 0u);
        EXPECT_EQ((r.flags & kRendererMotionVectorMask) >> kRendererMotionVectorShift, 3u);
        EXPECT_EQ(r.GetLightProbeUsage(), static_cast<uint32_t>(kLightProbeUsageProxyVolume));
        EXPECT_EQ(r.GetReflectionProbeUsage(), 3u);
        EXPECT_EQ(r.lightmapIndex, 7);
        EXPECT_EQ(r.dynamicLightmapScaleOffset.y, 0.25f);
        EXPECT_EQ(read->GetMaterialCount(), 3);
        EXPECT_EQ(read->GetMaterial(1), 123);
        EXPECT_EQ(read->GetStaticBatchFirstSubMesh(), 2);
        EXPECT_EQ(read->GetStaticBatchSubMeshCount(), 1);
        EXPECT_EQ(read->GetStaticBatchRootID(), written->GetStaticBatchRootID());
        EXPECT_EQ(read->GetSortingLayer(), -3);
        EXPECT_EQ(read->GetSortingOrder(), 42);
        EXPECT_EQ(read->GetAdditionalVertexStreamsID(), streams.mesh->GetInstanceID());
        DestroyObjectHighLevel(other, true);
    }
    // A lower layer sorts first whatever the sign: the key compares as one unsigned number.
    written->SetSorting(-1, 0);
    const uint32_t below = written->GetRendererData().node.sortingKey;
    written->SetSorting(0, -5);
    EXPECT_LT(below, written->GetRendererData().node.sortingKey);
}

// The transform update of mesh renderers: the world matrix from the hierarchy (parent scale and
// child position), the world bounds, the previous matrix moving on once per frame, and a
// statically batched renderer placed by its batch root.
TEST_F(MeshRendererTest, TheTransformChangeJobPlacesTheRendererFromItsHierarchy)
{
    GameObject* parent = CreateGameObject("parent", "Transform", nullptr);
    Transform* parentTransform = parent->QueryComponent<Transform>();
    parentTransform->SetLocalScale(Vector3f(2, 2, 2));
    Transform* child = m_Object->QueryComponent<Transform>();
    ASSERT_TRUE(SetParent(*child, parentTransform, kSetParentKeepLocal));
    child->SetLocalPosition(Vector3f(1, 0, 0));
    MeshScope mesh;
    MakeFourSubMeshes(*mesh.mesh);
    Add<MeshFilter>()->SetSharedMesh(mesh.mesh);
    MeshRenderer* renderer = Add<MeshRenderer>();

    const TransformAccess access = child->GetTransformAccess();
    RendererUpdateData update;
    int32_t& frame = update.frame;
    frame = 5;
    renderer->SetTransformUpdateFrame(-1);
    UpdateRendererTransforms(&update, 0, &access, 1);
    const RendererData& data = renderer->GetRendererData();
    EXPECT_FLOAT_EQ(data.worldMatrix.Get(0, 3), 2.0f) << "the child's position scaled by its parent";
    EXPECT_FLOAT_EQ(data.worldMatrix.Get(0, 0), 2.0f);
    const AABB local = mesh.mesh->GetBounds();
    EXPECT_FLOAT_EQ(data.worldAABB.m_Center.x, 2.0f * local.m_Center.x + 2.0f);
    EXPECT_FLOAT_EQ(data.worldAABB.m_Extent.y, 2.0f * local.m_Extent.y);
    // First update: the previous matrix is the new one.
    EXPECT_FLOAT_EQ(data.previousWorldMatrix.Get(0, 3), 2.0f);

    child->SetLocalPosition(Vector3f(3, 0, 0));
    frame = 6;
    UpdateRendererTransforms(&update, 0, &access, 1);
    EXPECT_FLOAT_EQ(data.worldMatrix.Get(0, 3), 6.0f);
    EXPECT_FLOAT_EQ(data.previousWorldMatrix.Get(0, 3), 2.0f);
    // A second change in the same frame keeps the frame's previous matrix.
    child->SetLocalPosition(Vector3f(4, 0, 0));
    UpdateRendererTransforms(&update, 0, &access, 1);
    EXPECT_FLOAT_EQ(data.worldMatrix.Get(0, 3), 8.0f);
    EXPECT_FLOAT_EQ(data.previousWorldMatrix.Get(0, 3), 2.0f);

    // Statically batched: the batch root places it, the identity once the root is gone.
    renderer->SetStaticBatchInfo(0, 2);
    renderer->SetStaticBatchRootID(parentTransform->GetInstanceID());
    frame = 7;
    UpdateRendererTransforms(&update, 0, &access, 1);
    EXPECT_FLOAT_EQ(data.worldMatrix.Get(0, 3), 0.0f);
    EXPECT_FLOAT_EQ(data.worldMatrix.Get(0, 0), 2.0f);
    renderer->SetStaticBatchRootID(0);
    UpdateRendererTransforms(&update, 0, &access, 1);
    EXPECT_FLOAT_EQ(data.worldMatrix.Get(0, 0), 1.0f);
    ASSERT_TRUE(SetParent(*child, nullptr, kSetParentKeepLocal));
    DestroyObjectHighLevel(parent, true);
}

// The fuzz targets' seed corpora (Testing/MeshFilterFuzzCorpus, Testing/MeshRendererFuzzCorpus):
// written when ORVEX_MESH_RENDERER_CORPUS_DIR names the Testing directory. Each file is the
// reader choice byte, then the streamed form.
TEST_F(MeshRendererTest, SeedCorpusGenerator)
{
    const char* dir = std::getenv("ORVEX_MESH_RENDERER_CORPUS_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "ORVEX_MESH_RENDERER_CORPUS_DIR not set";
    MeshScope streams;
    MeshFilter* filter = Add<MeshFilter>();
    filter->SetSharedMesh(streams.mesh);
    MeshRenderer* renderer = Add<MeshRenderer>();
    auto save = [dir](Object& object, const std::string& name, uint8_t reader) {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(object, bytes, 0));
        FILE* f = std::fopen((std::string(dir) + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputc(reader, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    save(*filter, "MeshFilterFuzzCorpus/filter-0", 0);
    save(*filter, "MeshFilterFuzzCorpus/filter-2", 2);
    save(*renderer, "MeshRendererFuzzCorpus/renderer-0", 0);
    renderer->SetMaterialCount(3);
    renderer->SetMaterialID(77, 1);
    renderer->SetStaticBatchInfo(1, 2);
    renderer->SetSorting(-2, 9);
    renderer->SetAdditionalVertexStreams(streams.mesh);
    save(*renderer, "MeshRendererFuzzCorpus/renderer-1", 0);
    save(*renderer, "MeshRendererFuzzCorpus/renderer-2", 2);
    renderer->SetStaticBatchInfo(3, 60000);
    save(*renderer, "MeshRendererFuzzCorpus/renderer-3", 1);
}

// The queue builder's preparation: a run of mesh renderers ends at the first renderer of another
// kind, LOD-culled and meshless entries queue nothing, the draw flags follow the batching
// exclusion and the static batch, and the job variant hands a mesh waiting for its upload to the
// main thread.
TEST_F(MeshRendererTest, ThePreparationCallbacksFillOneRunOfMeshRenderers)
{
    const RenderNodeKindCallbacks& callbacks = GetRenderNodeKindCallbacks(kRendererMesh);
    ASSERT_NE(callbacks.mainThread, nullptr);
    ASSERT_NE(callbacks.worker, nullptr);
    MeshScope mesh;
    MakeFourSubMeshes(*mesh.mesh);
    std::vector<GameObject*> objects;
    auto make = [&](bool withMesh) {
        GameObject* go = CreateGameObject("prepared", "Transform", nullptr);
        objects.push_back(go);
        MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(*go, MeshFilter::GetTypeStatic()));
        if (withMesh)
            filter->SetSharedMesh(mesh.mesh);
        return static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
    };
    MeshRenderer* plain = make(true);
    MeshRenderer* excluded = make(true);
    excluded->SetExcludedFromBatching(true);
    MeshRenderer* batched = make(true);
    batched->SetStaticBatchInfo(0, 2);
    MeshRenderer* meshless = make(false);
    MeshRenderer* culled = make(true);
    MeshRenderer* afterOtherKind = make(true);
    struct OtherKind : BaseRenderer
    {
        OtherKind() : BaseRenderer(kRendererSprite) {}
        int32_t GetLayer() const override { return 0; }
        int32_t GetMaterialCount() const override { return 0; }
        int32_t GetMaterial(int32_t) const override { return 0; }
    } other;
    std::vector<RenderNodePrepareEntry> entries(7);
    BaseRenderer* order[7] = { plain, excluded, batched, meshless, culled, &other, afterOtherKind };
    for (int i = 0; i < 7; ++i)
        entries[i].renderer = order[i];
    entries[4].lodWord = 1u << 29;

    RenderNodeQueue queue(kMemDefault);
    std::vector<RenderNode> nodes(7);
    RenderNodePrepareContext context;
    context.entries = entries.data();
    context.end = entries.size();
    context.nodes = nodes.data();
    context.queue = &queue;
    mesh.mesh->CreateDeviceBuffers();
    callbacks.mainThread(context);
    EXPECT_EQ(context.position, 5u) << "the run stops at the first renderer of another kind";
    ASSERT_EQ(context.fillCount, 3u);
    EXPECT_EQ(nodes[0].drawFlags & (kRenderNodeMayBatch | kRenderNodeMayInstance), kRenderNodeMayBatch | kRenderNodeMayInstance);
    EXPECT_EQ(nodes[1].drawFlags & (kRenderNodeMayBatch | kRenderNodeMayInstance), kRenderNodeMayInstance);
    EXPECT_EQ(nodes[2].drawFlags & (kRenderNodeMayBatch | kRenderNodeMayInstance), kRenderNodeMayBatch);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(nodes[i].staticBatchKey, mesh.mesh->GetMeshID());
        EXPECT_EQ(nodes[i].cleanupCallback, nodes[0].cleanupCallback);
        // These nodes are not the queue's: their references go back here.
        static_cast<MeshRenderingData*>(nodes[i].customData)->Release();
        for (int32_t m = 0; nodes[i].materials != nullptr && m < nodes[i].materialCount; ++m)
            if (nodes[i].materials[m].shared != nullptr)
                nodes[i].materials[m].shared->Release(kMemMaterial);
    }

    // A mesh edited since its upload: the job defers the renderer, the main thread uploads.
    const Vector3f moved[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
    mesh.mesh->SetVertices(moved, 3);
    dynamic_array<size_t> deferred(kMemTempAlloc);
    RenderNodePrepareContext job = context;
    job.position = 0;
    job.end = 1;
    job.fillCount = 0;
    job.deferred = &deferred;
    callbacks.worker(job);
    EXPECT_EQ(job.fillCount, 0u);
    ASSERT_EQ(deferred.size(), 1u);
    EXPECT_EQ(deferred[0], 0u);
    for (GameObject* go : objects)
        DestroyObjectHighLevel(go, true);
}

// Mesh renderers prepared on the job threads: those whose materials a job can look up become
// nodes there, those with an empty slot go to the main thread (the default material may still
// have to be made), and every renderer ends with one node of its mesh.
TEST_F(MeshRendererTest, RenderNodePreparationJobsFillMeshNodesOnWorkers)
{
    const int previousWorkers = HasJobQueue() ? GetJobWorkerCount() : 0;
    if (HasJobQueue())
        DestroyJobQueue();
    CreateJobQueue("Mesh renderer test jobs", "Worker Thread", 3);
    gfxtest::DrawRecordingDevice device;
    // The mesh uploads to this device and is gone before the previous one is back.
    struct MainDevice
    {
        GfxDevice* previous = GetMainGfxDevice();
        GfxDevice* standIn;
        explicit MainDevice(GfxDevice& d) : standIn(&d) { SetMainGfxDevice(&d); }
        ~MainDevice() { gfxtest::GiveBackMainDevice(standIn, previous); }
    } mainDevice(device);
    MeshScope mesh;
    MakeFourSubMeshes(*mesh.mesh);
    mesh.mesh->CreateDeviceBuffers();
    std::vector<GameObject*> objects;
    std::vector<BaseRenderer*> visible;
    size_t withSlot = 0;
    for (int i = 0; i < 600; ++i)
    {
        GameObject* go = CreateGameObject("prepared", "Transform", nullptr);
        objects.push_back(go);
        static_cast<MeshFilter*>(AddComponent(*go, MeshFilter::GetTypeStatic()))->SetSharedMesh(mesh.mesh);
        auto* renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
        // A renderer is added with one empty slot; four in five drop it.
        renderer->ResizeMaterials(i % 5 == 0 ? 1 : 0);
        withSlot += i % 5 == 0;
        visible.push_back(renderer);
    }
    {
        LogCapture quiet;
        RenderNodeQueue queue(kMemDefault);
        queue.AddVisibleRenderers(visible.data(), nullptr, visible.size());
        ASSERT_EQ(queue.GetNodeCount(), visible.size());
        EXPECT_GE(queue.GetJobNodeCount(), visible.size() - withSlot);
        std::vector<int> seen(visible.size(), 0);
        for (size_t n = 0; n < queue.GetNodeCount(); ++n)
        {
            const RenderNode& node = queue.GetNode(n);
            EXPECT_EQ(node.staticBatchKey, mesh.mesh->GetMeshID());
            const auto it = std::find(visible.begin(), visible.end(), node.renderer);
            ASSERT_NE(it, visible.end());
            ++seen[static_cast<size_t>(it - visible.begin())];
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(visible.size()));
    }
    for (GameObject* go : objects)
        DestroyObjectHighLevel(go, true);
    DestroyJobQueue();
    if (previousWorkers > 0)
        CreateJobQueue("Mesh renderer test jobs", "Worker Thread", previousWorkers);
}

// A mesh mirrored an odd number of times turns its triangles around: its transform type carries
// the odd-negative bit (4), which the render loops and the device read to turn the culling
// around, or its front faces are culled.
TEST_F(MeshRendererTest, AnOddlyMirroredMeshCarriesTheNegativeScaleBit)
{
    struct Case
    {
        Vector3f scale;
        bool oddNegative;
    };
    const Case cases[] = {
        { Vector3f(1, 1, 1), false }, { Vector3f(-1, 1, 1), true }, { Vector3f(-1, -1, 1), false },
        { Vector3f(2, -2, 2), true }, { Vector3f(-1, -1, -1), true },
    };
    MeshScope mesh;
    MakeFourSubMeshes(*mesh.mesh);
    Add<MeshFilter>()->SetSharedMesh(mesh.mesh);
    MeshRenderer* renderer = Add<MeshRenderer>();
    Transform* transform = m_Object->QueryComponent<Transform>();
    const TransformAccess access = transform->GetTransformAccess();
    RendererUpdateData update;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.scale.x << " " << c.scale.y << " " << c.scale.z);
        transform->SetLocalScale(c.scale);
        ++update.frame;
        UpdateRendererTransforms(&update, 0, &access, 1);
        EXPECT_EQ((renderer->GetRendererData().transformType & 4u) != 0, c.oddNegative);
        RenderNodeQueue queue(kMemDefault);
        BaseRenderer* list[] = { renderer };
        queue.AddVisibleRenderers(list, nullptr, 1);
        ASSERT_EQ(queue.GetNodeCount(), 1u);
        EXPECT_EQ((queue.GetNode(0).transformType & 4u) != 0, c.oddNegative);
    }
}

namespace meshrenderer_tests
{
// A prefab asset: persistent, with its transform.
GameObject* MakePrefab(const char* name)
{
    GameObject* go = CreateGameObject(name, "Transform", nullptr);
    go->SetPersistent(true);
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        go->GetComponentPtrAtIndex(i)->SetPersistent(true);
    return go;
}
} // namespace meshrenderer_tests

// A scene mesh filter and the material a scene renderer names keep what they refer to through
// an unused-asset collection (the filter its mesh; the material its shader and each texture of
// its saved properties, its unnamed slot's included); an asset of each kind that nothing names
// goes, and so does a texture that only an unreferenced material holds.
TEST_F(MeshRendererTest, AFiltersMeshAndAMaterialsShaderAndTexturesSurviveACollection)
{
    Mesh* mesh = Object::Produce<Mesh>();
    Mesh* looseMesh = Object::Produce<Mesh>();
    Add<MeshFilter>()->SetSharedMesh(mesh);
    Shader* shader = Object::Produce<Shader>();
    Shader* looseShader = Object::Produce<Shader>();
    Texture2D* mainTexture = Object::Produce<Texture2D>();
    Texture2D* detailTexture = Object::Produce<Texture2D>();
    Texture2D* looseTexture = Object::Produce<Texture2D>();
    Texture2D* heldByLooseMaterial = Object::Produce<Texture2D>();
    Material* material = Object::Produce<Material>();
    material->SetShader(shader);
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = PPtr<Texture>(mainTexture);
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_Detail")].m_Texture = PPtr<Texture>(detailTexture);
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_Empty")];
    Material* looseMaterial = Object::Produce<Material>();
    looseMaterial->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = PPtr<Texture>(heldByLooseMaterial);
    Add<MeshRenderer>()->SetMaterial(material, 0);
    const struct
    {
        const char* name;
        int32_t id;
        bool survives;
    } cases[] = {
        { "the filter's mesh", mesh->GetInstanceID(), true },
        { "a mesh nothing names", looseMesh->GetInstanceID(), false },
        { "the material", material->GetInstanceID(), true },
        { "its shader", shader->GetInstanceID(), true },
        { "its main texture", mainTexture->GetInstanceID(), true },
        { "its detail texture", detailTexture->GetInstanceID(), true },
        { "a shader nothing names", looseShader->GetInstanceID(), false },
        { "a texture nothing names", looseTexture->GetInstanceID(), false },
        { "a material nothing names", looseMaterial->GetInstanceID(), false },
        { "a texture only that material holds", heldByLooseMaterial->GetInstanceID(), false },
    };
    {
        ConsoleCapture console;
        LogCapture quiet;
        CollectUnusedAssets(false);
        WaitForBatchDeletesToComplete();
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Object::IDToPointer(c.id) != nullptr, c.survives);
    }
    DestroyObjectHighLevel(m_Object, true);
    m_Object = nullptr;
    for (Object* object : std::initializer_list<Object*>{ mesh, material, shader, mainTexture, detailTexture })
        Object::DestroyAndFree(object);
}

// The unused-asset collection walks every reference a renderer serializes, not a fixed few per
// type: a prefab reached only through a scene renderer's light-probe volume override or its
// static batch root stays, so the renderer never refers to an unloaded object.
TEST_F(MeshRendererTest, EveryReferenceItSerializesKeepsItsTargetThroughAnUnusedAssetCollection)
{
    MeshRenderer* renderer = Add<MeshRenderer>();
    GameObject* volume = MakePrefab("ProbeVolume");
    GameObject* batchRoot = MakePrefab("BatchRoot");
    GameObject* unreferenced = MakePrefab("Unreferenced");
    renderer->SetLightProbeVolumeOverride(volume->GetInstanceID());
    renderer->SetStaticBatchRootID(batchRoot->FindTransform()->GetInstanceID());
    const int32_t volumeID = volume->GetInstanceID();
    const int32_t batchRootID = batchRoot->GetInstanceID();
    const int32_t unreferencedID = unreferenced->GetInstanceID();

    {
        ConsoleCapture console;
        CollectUnusedAssets(false);
        WaitForBatchDeletesToComplete();
    }

    EXPECT_EQ(volume, Object::IDToPointer(volumeID));
    EXPECT_EQ(batchRoot, Object::IDToPointer(batchRootID));
    EXPECT_EQ(nullptr, Object::IDToPointer(unreferencedID));
    renderer->SetLightProbeVolumeOverride(0);
    renderer->SetStaticBatchRootID(0);
    DestroyObjectHighLevel(volume, true);
    DestroyObjectHighLevel(batchRoot, true);
}
