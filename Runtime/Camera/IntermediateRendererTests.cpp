#include "Runtime/Camera/IntermediateRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/SharedGfxBuffer.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Memory/PoolAllocator.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Shadows/Testing/ForwardLightListTestSupport.h"
#include "Runtime/Testing/ScopeExit.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using meshtest::MeshScope;

namespace intermediaterenderer_tests
{
class IntermediateRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogCapture quiet;
        EnsureObjectModel();
        InitializeIntermediateRendererPools(nullptr);
        m_World.SetIdentity();
        m_World.Get(0, 3) = 10.0f;
    }
    void TearDown() override { m_List.Clear(0); }
    MeshIntermediateRenderer* Make(Mesh* mesh, int32_t subMesh = 0, int32_t layer = 0)
    {
        return MeshIntermediateRenderer::Create(m_World, mesh, 0, layer, 2, true, subMesh, &m_List);
    }
    static size_t QueuedNodes(BaseRenderer& renderer)
    {
        RenderNodeQueue queue(kMemDefault);
        BaseRenderer* list[] = { &renderer };
        queue.AddVisibleRenderers(list, nullptr, 1);
        return queue.GetNodeCount();
    }
    static void MakeTriangles(Mesh& mesh, uint32_t subMeshes)
    {
        const Vector3f p[3] = { { -1, -1, 0 }, { 1, -1, 0 }, { 1, 1, 0 } };
        mesh.SetVertices(p, 3);
        mesh.SetSubMeshCount(subMeshes);
        const uint16_t indices[3] = { 0, 1, 2 };
        for (uint32_t s = 0; s < subMeshes; ++s)
            mesh.SetIndices(indices, 3, s, kPrimitiveTriangles, Mesh::kIndices16Bit);
    }
    Matrix4x4f m_World;
    IntermediateRendererList m_List{ kMemDefault };
};
} // namespace intermediaterenderer_tests

using namespace intermediaterenderer_tests;

TEST_F(IntermediateRendererTest, CreationClampsSubmeshAndLayerAndTakesTheMeshBounds)
{
    MeshScope mesh;
    MakeTriangles(*mesh.mesh, 2);
    struct Case
    {
        int32_t subMesh, layer;
        int32_t storedSubMesh, storedLayer;
        uint32_t mask;
    };
    const Case cases[] = { { 1, 5, 1, 5, 1u << 5 }, { -1, 32, 0, 0, 1 }, { 2, -1, 0, 0, 1 }, { 0, 31, 0, 31, 1u << 31 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subMesh * 100 + c.layer);
        MeshIntermediateRenderer* r = Make(mesh.mesh, c.subMesh, c.layer);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetSubMesh(), c.storedSubMesh);
        EXPECT_EQ(r->GetSubsetIndex(0), c.storedSubMesh);
        EXPECT_EQ(r->GetLayer(), c.storedLayer);
        EXPECT_EQ(r->GetLayerMask(), c.mask);
    }
    const MeshIntermediateRenderer* r = static_cast<const MeshIntermediateRenderer*>(m_List.GetNode(0).renderer);
    EXPECT_TRUE(r->IsVisible());
    EXPECT_EQ(r->GetRendererData().node.GetShadowCastingMode(), 2u);
    EXPECT_EQ(r->GetRendererData().node.flags & kRendererMotionVectorMask, 0u);
    EXPECT_EQ(m_List.GetNode(0).shadowFlags, 2u << 30);
    EXPECT_EQ(m_List.GetNode(0).handle, -1);
    // The mesh's box moved by the matrix.
    EXPECT_EQ(m_List.GetBounds(0).m_Center, Vector3f(10, 0, 0));
    EXPECT_EQ(m_List.GetBounds(0).m_Extent, Vector3f(1, 1, 0));
}

TEST_F(IntermediateRendererTest, NodesCarryTheMeshAndTheSubmeshAndMayBatch)
{
    MeshScope mesh;
    MakeTriangles(*mesh.mesh, 2);
    MeshIntermediateRenderer* r = Make(mesh.mesh, 1);
    RenderNodeQueue queue(kMemDefault);
    BaseRenderer* list[] = { r };
    queue.AddVisibleRenderers(list, nullptr, 1);
    ASSERT_EQ(queue.GetNodeCount(), 1u);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.instanceID, 0);
    EXPECT_EQ(node.staticBatchKey, mesh->GetMeshID());
    EXPECT_EQ(node.data.staticBatchFirstSubMesh, 1u);
    EXPECT_EQ(node.data.staticBatchSubMeshCount, 0u);
    EXPECT_EQ(node.drawFlags, kRenderNodeMayBatch | kRenderNodeMayInstance) << "may be batched, may be instanced, nothing else";
    EXPECT_EQ(node.materialCount, 1);
    ASSERT_NE(GetRenderNodeMeshRecord(node), nullptr);
    EXPECT_EQ(GetRenderNodeMeshRecord(node)->mesh, &mesh->GetMeshData());
}

TEST_F(IntermediateRendererTest, WithoutAMeshOrAfterItsDestructionNoNodeIsQueued)
{
    MeshIntermediateRenderer* none = Make(nullptr);
    EXPECT_EQ(none->GetRendererData().worldAABB.m_Extent, Vector3f(0, 0, 0));
    EXPECT_EQ(QueuedNodes(*none), 0u);

    MeshIntermediateRenderer* orphan = nullptr;
    {
        MeshScope mesh;
        MakeTriangles(*mesh.mesh, 1);
        orphan = Make(mesh.mesh);
        EXPECT_EQ(QueuedNodes(*orphan), 1u);
    }
    // Still listed until the next clear, queueing nothing.
    EXPECT_EQ(m_List.GetCount(), 2u);
    EXPECT_EQ(orphan->GetMesh(), nullptr);
    EXPECT_EQ(QueuedNodes(*orphan), 0u);
}

// Releasing a mesh renderer's resources forgets its mesh: it stays listed and queues nothing;
// a reload leaves it as it is.
TEST_F(IntermediateRendererTest, ReleasingTheResourcesForgetsTheMesh)
{
    MeshScope mesh;
    MakeTriangles(*mesh.mesh, 1);
    MeshIntermediateRenderer* renderer = Make(mesh.mesh);
    EXPECT_TRUE(renderer->DrawsAMesh());
    renderer->ReloadResources();
    EXPECT_EQ(renderer->GetMesh(), mesh.mesh);
    EXPECT_EQ(QueuedNodes(*renderer), 1u);
    renderer->ReleaseResources();
    EXPECT_EQ(renderer->GetMesh(), nullptr);
    EXPECT_EQ(QueuedNodes(*renderer), 0u);
    EXPECT_EQ(m_List.GetCount(), 1u);
    EXPECT_TRUE(renderer->DrawsAMesh());
}

TEST_F(IntermediateRendererTest, ClearingFromAnIndexKeepsTheRenderersBeforeIt)
{
    std::vector<IntermediateRenderer*> made;
    for (int i = 0; i < 5; ++i)
    {
        m_World.Get(0, 3) = static_cast<float>(i);
        made.push_back(Make(nullptr));
    }
    m_List.Clear(3);
    ASSERT_EQ(m_List.GetCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_List.GetNode(i).renderer, made[i]);
        EXPECT_EQ(m_List.GetBounds(i).m_Center.x, static_cast<float>(i));
    }
    // The freed blocks are handed out again.
    MeshIntermediateRenderer* again = Make(nullptr);
    EXPECT_TRUE(again == made[3] || again == made[4]);
}

// An index past the end keeps every renderer and leaves room for that many.
TEST_F(IntermediateRendererTest, ClearingFromAnIndexPastTheEndKeepsAllAndMakesRoomUpToIt)
{
    MeshIntermediateRenderer* first = Make(nullptr);
    MeshIntermediateRenderer* second = Make(nullptr);
    m_List.Clear(40);
    ASSERT_EQ(m_List.GetCount(), 2u);
    EXPECT_EQ(m_List.GetNode(0).renderer, first);
    EXPECT_EQ(m_List.GetNode(1).renderer, second);
    EXPECT_GE(m_List.GetCapacity(), 40u);
}

TEST_F(IntermediateRendererTest, APropertyBlockIsCopiedOnceAndNotUnderAQueuedNode)
{
    MeshScope mesh;
    MakeTriangles(*mesh.mesh, 1);
    MeshIntermediateRenderer* r = Make(mesh.mesh);
    ShaderPropertySheet block;
    const float tint[4] = { 1, 0, 0, 1 };
    block.SetVector(FastPropertyName::IndexOf("_Tint"), tint);
    r->SetPropertyBlock(block);
    const ShaderPropertySheet* own = r->GetOwnProperties();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(r->GetRendererData().node.customProperties, own);
    r->SetPropertyBlock(block); // the same values: kept as it is
    EXPECT_EQ(r->GetOwnProperties(), own);
    EXPECT_EQ(own->GetRefCount(), 2);

    RenderNodeQueue queue(kMemDefault);
    BaseRenderer* list[] = { r };
    queue.AddVisibleRenderers(list, nullptr, 1);
    const float green[4] = { 0, 1, 0, 1 };
    block.SetVector(FastPropertyName::IndexOf("_Tint"), green);
    r->SetPropertyBlock(block);
    // The queued node keeps the old values; the renderer writes a sheet of its own.
    EXPECT_NE(r->GetOwnProperties(), own);
    EXPECT_EQ(queue.GetNode(0).data.customProperties, own);
    EXPECT_EQ(own->GetRefCount(), 1);
    EXPECT_EQ(r->GetRendererData().node.customProperties, r->GetOwnProperties());
}

TEST(SharedRendererScene, TheSceneQueuesTheVisibleRenderersAndLivesWhileReferenced)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    InitializeIntermediateRendererPools(nullptr);
    IntermediateRendererList list(kMemDefault);
    MeshScope mesh;
    const Vector3f p[3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    mesh->SetVertices(p, 3);
    Matrix4x4f world;
    world.SetIdentity();
    BaseRenderer* visible[] = { MeshIntermediateRenderer::Create(world, mesh.mesh, 0, 0, 1, true, 0, &list),
                                MeshIntermediateRenderer::Create(world, nullptr, 0, 0, 1, true, 0, &list) };
    const int32_t before = mesh->GetMeshData().GetRefCount();
    SharedRendererScene* scene = SharedRendererScene::Create(visible, nullptr, 2);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetRenderNodeQueue().GetNodeCount(), 1u);
    EXPECT_EQ(scene->GetSecondRenderNodeQueue().GetNodeCount(), 0u);
    // The renderers may go; the scene's nodes keep the mesh data.
    list.Clear(0);
    scene->Retain();
    scene->Release();
    EXPECT_EQ(mesh->GetMeshData().GetRefCount(), before + 1);
    scene->Release();
    EXPECT_EQ(mesh->GetMeshData().GetRefCount(), before);
}

// The cull results' scene copies their visible lights with their counts and references, and its
// per-node light lists are already under way over that copy when it is handed out: they hold
// the cull's lights even once the results have dropped theirs.
TEST_F(IntermediateRendererTest, TheSceneCopiesTheVisibleLightsAndStartsTheNodesLightListsOverThem)
{
    MeshScope mesh;
    MakeTriangles(*mesh, 1);
    CullResults results;
    results.sceneCullParameters.renderPath = kRenderPathForward;
    forwardlighttest::LightDesc sun;
    sun.type = kLightDirectional;
    forwardlighttest::BuildActiveLights({ sun }, results.activeLights);
    ASSERT_EQ(results.activeLights.size(), 1u);
    SharedLightData* light = results.activeLights[0].lightData;
    ASSERT_NE(light, nullptr);
    light->Retain();
    const int32_t lightRefs = light->GetRefCount();
    results.visibleRenderers.push_back(Make(mesh.mesh));
    SharedRendererScene* scene = results.GetOrCreateSharedRendererScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(light->GetRefCount(), lightRefs + 1) << "the scene's copy holds a reference of its own";
    results.activeLights.Clear();
    EXPECT_EQ(light->GetRefCount(), lightRefs);
    const ActiveLights& copy = scene->GetLights();
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0].lightData, light);
    EXPECT_EQ(copy.directionalCount, 1);
    EXPECT_TRUE(copy.hasMainLight);
    EXPECT_EQ(copy.records.get_memory_label(), kMemTempJobAlloc);
    ForwardLightLists& lists = scene->GetForwardLightLists();
    lists.Complete();
    ASSERT_EQ(lists.GetNodeCount(), 1u);
    int32_t count = 0;
    bool offScreen = true;
    const LightEntry* entries = lists.GetEntries(0, count, offScreen);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(entries[0].lightIndex, 0);
    EXPECT_FALSE(offScreen);
    light->Release(); // the scene's reference keeps it until the results let the scene go
}

namespace intermediaterenderer_tests
{
float s_SceneAmbient = 0.0f;
void SceneAmbient(float coefficients[27])
{
    for (int i = 0; i < 27; ++i)
        coefficients[i] = 0.0f;
    coefficients[0] = s_SceneAmbient;
}

// Lightmap settings of the test's own and its ambient probe, put back however the test ends.
struct SceneLightingScope
{
    SceneLightingScope() : previousSettings(GetGameManager(kLightmapSettingsSlot)), previousAmbient(GetAmbientProbeQuery())
    {
        lightmaps = Object::Produce<LightmapSettings>();
        lightmaps->ResetToDefaults();
        SetGameManager(kLightmapSettingsSlot, lightmaps);
        SetAmbientProbeQuery(&SceneAmbient);
    }
    ~SceneLightingScope()
    {
        SetAmbientProbeQuery(previousAmbient);
        SetGameManager(kLightmapSettingsSlot, previousSettings);
        DestroyObjectHighLevel(lightmaps, true);
    }
    SceneLightingScope(const SceneLightingScope&) = delete;
    SceneLightingScope& operator=(const SceneLightingScope&) = delete;
    Object* previousSettings;
    AmbientProbeQuery previousAmbient;
    LightmapSettings* lightmaps = nullptr;
};
} // namespace intermediaterenderer_tests

// The scene keeps what the render jobs read of the lighting as it was when it was made: the
// ambient probe, the proxy volumes' records and the lightmap settings' shared data, which it
// holds a reference on until its last reference goes.
TEST_F(IntermediateRendererTest, TheSceneKeepsTheLightingItWasMadeWith)
{
    SceneLightingScope lighting;
    const SharedLightmapSettingsData* shared = &lighting.lightmaps->GetSharedData();
    const int32_t before = shared->GetRefCount();
    s_SceneAmbient = 3.0f;
    MeshIntermediateRenderer* r = Make(nullptr);
    BaseRenderer* visible[] = { r };
    SharedRendererScene* scene = SharedRendererScene::Create(visible, nullptr, 1);
    ASSERT_NE(scene, nullptr);
    s_SceneAmbient = 7.0f;
    EXPECT_EQ(scene->GetLightingEnvironment().ambientSH[0], 3.0f);
    EXPECT_EQ(scene->GetLightmapData(), shared);
    EXPECT_EQ(shared->GetRefCount(), before + 1);
    const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager();
    EXPECT_EQ(scene->GetProxyVolumes().size(), volumes != nullptr ? volumes->GetRenderData().size() : 0u);
    EXPECT_EQ(scene->GetProxyVolumes().get_memory_label(), kMemTempJobAlloc);
    scene->Release();
    EXPECT_EQ(shared->GetRefCount(), before);
}

TEST_F(IntermediateRendererTest, TheSceneListLastsOneFrame)
{
    Matrix4x4f world;
    world.SetIdentity();
    ASSERT_NE(MeshIntermediateRenderer::Create(world, nullptr, 0, 0, 1, true, 0, nullptr), nullptr);
    ASSERT_EQ(GetSceneIntermediateRenderers().GetCount(), 1u);
    GetCameraManager().DestroyIntermediateRenderers(); // the end of the frame's render step
    EXPECT_EQ(GetSceneIntermediateRenderers().GetCount(), 0u);
}

// A lost device takes the frame's intermediate renderers with it: the camera manager's
// listener on the device's loss list clears the scene's list and every camera's.
TEST_F(IntermediateRendererTest, ALostDeviceClearsTheIntermediateRenderers)
{
    GetCameraManager();
    Matrix4x4f world;
    world.SetIdentity();
    ASSERT_NE(MeshIntermediateRenderer::Create(world, nullptr, 0, 0, 1, true, 0, nullptr), nullptr);
    ASSERT_EQ(GetSceneIntermediateRenderers().GetCount(), 1u);
    g_GfxDeviceLostCallbacks.Invoke();
    EXPECT_EQ(GetSceneIntermediateRenderers().GetCount(), 0u);
}

// The end of a play session takes the scene's intermediate renderers with it; a camera's own
// list stays until the camera renders.
TEST_F(IntermediateRendererTest, TheEndOfPlayClearsTheScenesIntermediateRenderers)
{
    Matrix4x4f world;
    world.SetIdentity();
    ASSERT_NE(MeshIntermediateRenderer::Create(world, nullptr, 0, 0, 1, true, 0, nullptr), nullptr);
    ASSERT_NE(Make(nullptr), nullptr);
    ASSERT_EQ(GetSceneIntermediateRenderers().GetCount(), 1u);
    // Only this module's handler runs: the whole list would end every module's play session
    // (the director's, the sound's, the connect service's) inside the shared test process.
    // Registered by the engine's graphics start-up, once however often it starts; a hook this
    // test registered goes again with it.
    const CallbackList<>& endOfPlay = GetGlobalCallbacks().spareHook34;
    const auto handler = GetIntermediateRenderersExitPlayModeHandlerForTests();
    bool before = false;
    for (uint32_t i = 0; i < endOfPlay.GetCount(); ++i)
        before = before || (endOfPlay.GetEntry(i).function == handler && !endOfPlay.GetEntry(i).takesUserData);
    testsupport::ScopeExit restore([before] {
        if (!before)
            UnregisterIntermediateRendererExitPlayModeHook();
    });
    RegisterIntermediateRendererExitPlayModeHook();
    RegisterIntermediateRendererExitPlayModeHook();
    int registered = 0;
    for (uint32_t i = 0; i < endOfPlay.GetCount(); ++i)
        registered += endOfPlay.GetEntry(i).function == handler && !endOfPlay.GetEntry(i).takesUserData ? 1 : 0;
    ASSERT_EQ(registered, 1);
    handler();
    EXPECT_EQ(GetSceneIntermediateRenderers().GetCount(), 0u);
    EXPECT_EQ(m_List.GetCount(), 1u);
}

TEST(IntermediateRendererPools, CleanupClearsTheSceneListBeforeThePoolGoes)
{
    InitializeIntermediateRendererPools(nullptr);
    Matrix4x4f world;
    world.SetIdentity();
    ASSERT_NE(MeshIntermediateRenderer::Create(world, nullptr, 0, 0, 1, true, 0, nullptr), nullptr);
    EXPECT_EQ(GetSceneIntermediateRenderers().GetCount(), 1u);
    CleanupIntermediateRendererPools(nullptr);
    EXPECT_EQ(GetSceneIntermediateRenderers().GetCount(), 0u);
    EXPECT_EQ(GetMeshIntermediateRendererPool(), nullptr);
    // Without the pool nothing is made.
    EXPECT_EQ(MeshIntermediateRenderer::Create(world, nullptr, 0, 0, 1, true, 0, nullptr), nullptr);
    InitializeIntermediateRendererPools(nullptr);
    EXPECT_NE(GetMeshIntermediateRendererPool(), nullptr);
}

// The renderers' blocks are the pools' memory, the sub-batch records dynamic-array memory.
TEST_F(IntermediateRendererTest, ThePoolsAndTheSubBatchArrayCarryTheirOwnMemoryLabels)
{
    ASSERT_NE(GetMeshIntermediateRendererPool(), nullptr);
    ASSERT_NE(GetCanvasBatchIntermediateRendererPool(), nullptr);
    EXPECT_EQ(GetMeshIntermediateRendererPool()->GetMemLabel(), kMemPoolAlloc);
    EXPECT_EQ(GetCanvasBatchIntermediateRendererPool()->GetMemLabel(), kMemPoolAlloc);
    AssetUserList canvasUsers;
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 0));
    CanvasBatchIntermediateRenderer* r =
        CanvasBatchIntermediateRenderer::Create(canvasUsers, nullptr, nullptr, 1, 24, nullptr, m_World, 0, bounds, 0, 0, 0, false, &m_List);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetSubBatches().get_memory_label(), kMemDynamicArray);
}

// A camera's list keeps its scene nodes and their bounds as dynamic-array memory.
TEST_F(IntermediateRendererTest, ACamerasListKeepsBothArraysAsDynamicArrayMemory)
{
    Camera camera(kMemDefault);
    EXPECT_EQ(camera.GetIntermediateRenderers().GetNodesLabel(), kMemDynamicArray);
    EXPECT_EQ(camera.GetIntermediateRenderers().GetBoundsLabel(), kMemDynamicArray);
}

// A canvas batch renderer queues nothing until it has a sub-batch; its node draws from its own
// references on the buffers and sheets, so both the renderer and the node may go in any order;
// once its canvas is gone it holds nothing and queues nothing.
TEST_F(IntermediateRendererTest, CanvasBatchNodesHoldTheirOwnReferences)
{
    gfxtest::CountingGfxDevice device;
    BufferDesc desc;
    desc.size = 64;
    SharedGfxBuffer* vertices = ORVEX_NEW(SharedGfxBuffer, kMemGeometry)(device, device.CreateBuffer(desc, nullptr, 0));
    SharedGfxBuffer* indices = ORVEX_NEW(SharedGfxBuffer, kMemGeometry)(device, device.CreateBuffer(desc, nullptr, 0));
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemRenderer);
    AssetUserList canvasUsers;
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 0));
    CanvasBatchIntermediateRenderer* r = CanvasBatchIntermediateRenderer::Create(canvasUsers, vertices, nullptr, 1, 24, indices, m_World, 7, bounds,
                                                                                 0, 0, 0, false, &m_List);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(QueuedNodes(*r), 0u) << "no sub-batch yet";
    DrawRange range;
    range.indexCount = 6;
    r->AddSubBatch(range, sheet);
    EXPECT_EQ(r->GetRendererData().worldAABB.m_Center.x, 10.0f);
    {
        RenderNodeQueue queue(kMemDefault);
        BaseRenderer* list[] = { r };
        queue.AddVisibleRenderers(list, nullptr, 1);
        ASSERT_EQ(queue.GetNodeCount(), 1u);
        EXPECT_EQ(queue.GetNode(0).batchOrder, 7);
        EXPECT_EQ(queue.GetNode(0).drawFlags, 0u) << "canvas batches are never batched together";
        EXPECT_EQ(vertices->GetRefCount(), 3);
        m_List.Clear(0); // the camera rendered: the renderer goes, the node still draws
        EXPECT_EQ(vertices->GetRefCount(), 2);
        EXPECT_EQ(indices->GetRefCount(), 2);
        EXPECT_EQ(sheet->GetRefCount(), 2);
    }
    EXPECT_EQ(vertices->GetRefCount(), 1);
    EXPECT_EQ(sheet->GetRefCount(), 1);

    r = CanvasBatchIntermediateRenderer::Create(canvasUsers, vertices, nullptr, 1, 24, indices, m_World, 1, bounds, 0, 0, 0, false, &m_List);
    r->AddSubBatch(range, sheet);
    NotifyAndClearAssetUsers(canvasUsers, kAssetDeleted); // the canvas is cleaned up first
    EXPECT_EQ(vertices->GetRefCount(), 1);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    EXPECT_EQ(QueuedNodes(*r), 0u);
    m_List.Clear(0);
    sheet->Release(kMemRenderer);
    vertices->Release();
    indices->Release();
}

namespace intermediaterenderer_tests
{
// An asset user that, when told, notes what the given check says then.
class NotingUser : public AssetUser
{
public:
    explicit NotingUser(std::function<bool()> check) : m_Check(std::move(check)) { node.user = this; }
    void OnAssetDeleted() override { seen.push_back(m_Check()); }
    void OnAssetChanged() override {}
    AssetUserListNode node;
    std::vector<bool> seen;

private:
    std::function<bool()> m_Check;
};
} // namespace intermediaterenderer_tests

// A new intermediate renderer goes first in its asset's user list: when the mesh or the canvas
// goes, the renderers made last are told before the users that were there already.
TEST_F(IntermediateRendererTest, ANewRendererIsToldBeforeTheAssetsEarlierUsers)
{
    {
        MeshScope mesh;
        MakeTriangles(*mesh.mesh, 1);
        MeshIntermediateRenderer* first = nullptr;
        MeshIntermediateRenderer* second = nullptr;
        NotingUser earlier([&] { return first->GetMesh() == nullptr && second->GetMesh() == nullptr; });
        mesh.mesh->GetAssetUsers().PushBack(earlier.node);
        first = Make(mesh.mesh);
        second = Make(mesh.mesh);
        NotifyAssetUsers(mesh.mesh->GetAssetUsers(), kAssetDeleted);
        EXPECT_EQ(earlier.seen, (std::vector<bool>{ true })) << "both renderers had let the mesh go";
        earlier.node.RemoveFromList();
    }
    {
        gfxtest::CountingGfxDevice device;
        BufferDesc desc;
        desc.size = 64;
        SharedGfxBuffer* vertices = ORVEX_NEW(SharedGfxBuffer, kMemGeometry)(device, device.CreateBuffer(desc, nullptr, 0));
        AssetUserList canvasUsers;
        CanvasBatchIntermediateRenderer* r = nullptr;
        NotingUser earlier([&] { return vertices->GetRefCount() == 1; });
        canvasUsers.PushBack(earlier.node);
        const AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 0));
        r = CanvasBatchIntermediateRenderer::Create(canvasUsers, vertices, nullptr, 1, 24, nullptr, m_World, 1, bounds, 0, 0, 0, false, &m_List);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(vertices->GetRefCount(), 2);
        NotifyAndClearAssetUsers(canvasUsers, kAssetDeleted);
        EXPECT_EQ(earlier.seen, (std::vector<bool>{ true })) << "the renderer had given its buffer back";
        m_List.Clear(0);
        vertices->Release();
    }
}
