// The terrain component and the change notification: registration and the data's users, the
// per-camera renderer sets and their collection, the change flags, lightmap indices and
// scale-offsets, bounds and the quad mesh.
#include "Runtime/Terrain/Terrain.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainDetailRenderer.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Testing/TerrainTestSupport.h"
#include "Runtime/Testing/LabelWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace terraincomponenttests
{
using namespace terraintest;

// Records the "OnTerrainChanged" messages its game object receives; a test may act on one.
class TerrainChangeRecorder : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(TerrainChangeRecorder, Component)
public:
    explicit TerrainChangeRecorder(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    static void InitializeClass()
    {
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kTerrainChanged, &OnChanged, &BuiltinTypes::Int);
    }
    static void OnChanged(void* receiver, int32_t, MessageData& data)
    {
        TerrainChangeRecorder& self = *static_cast<TerrainChangeRecorder*>(receiver);
        s_Received.push_back({ self.GetGameObject().GetInstanceID(), int32_t(data.data) });
        if (s_OnReceive)
            s_OnReceive(self);
    }
    struct Received
    {
        int32_t gameObject;
        int32_t flags;
    };
    static inline std::vector<Received> s_Received;
    static inline std::function<void(TerrainChangeRecorder&)> s_OnReceive;
};
ORVEX_DEFINE_OBJECT_CLASS(TerrainChangeRecorder)

void RegisterTerrainComponentTestClasses()
{
    RegisterTerrainTestClasses();
    ObjectClassOptions options;
    options.initializeClass = &TerrainChangeRecorder::InitializeClass;
    RegisterObjectClass<TerrainChangeRecorder>("TerrainChangeRecorder", 99700, options);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainComponentTestClasses);

// A time manager in its slot for the scope, its frames counted by hand.
struct FrameScope
{
    FrameScope() : previous(GetGameManager(kTimeManagerSlot)), time(kMemDefault)
    {
        time.ResetToDefaults();
        SetGameManager(kTimeManagerSlot, &time);
    }
    ~FrameScope() { SetGameManager(kTimeManagerSlot, previous); }
    void Advance(int frames)
    {
        for (int i = 0; i < frames; ++i)
            time.Update();
    }
    Object* previous;
    TimeManager time;
};
} // namespace terraincomponenttests

using namespace terraincomponenttests;

TEST(Terrain, RegistrationMakesItAUserOfItsData)
{
    TerrainScope scope;
    TerrainData* data = scope.MakeData(0);
    Terrain* terrain = scope.MakeTerrain(data);
    const int32_t go = terrain->GetGameObject().GetInstanceID();
    EXPECT_TRUE(terrain->IsRegistered());
    EXPECT_EQ(terrain, scope.manager.GetFirstActiveTerrain());
    ASSERT_NE(nullptr, terrain->GetSplatMaterials());
    EXPECT_EQ((std::vector<int32_t>{ go }), std::vector<int32_t>(data->GetUsers().begin(), data->GetUsers().end()));
    // Another data while registered: the users follow.
    TerrainData* other = scope.MakeData(0);
    terrain->SetTerrainData(other);
    EXPECT_TRUE(data->GetUsers().empty());
    EXPECT_EQ(1u, other->GetUsers().size());
    EXPECT_EQ(PPtr<TerrainData>(other), terrain->GetSplatMaterials()->GetTerrainData());
    terrain->SetEnabled(false);
    EXPECT_FALSE(terrain->IsRegistered());
    EXPECT_EQ(nullptr, terrain->GetSplatMaterials());
    EXPECT_TRUE(other->GetUsers().empty());
    EXPECT_EQ(nullptr, scope.manager.GetFirstActiveTerrain());
}

TEST(Terrain, CameraSetsAreMadeOnDemandAndDroppedWhenUnused)
{
    TerrainScope scope;
    FrameScope frames;
    TerrainData* data = scope.MakeData(1);
    Terrain* terrain = scope.MakeTerrain(data, Vector3f(3, 0, 4));
    Camera* camera = scope.MakeCamera(Vector3f(0, 0, 0));
    EXPECT_EQ(nullptr, terrain->GetCameraRenderers(*camera, false));
    TerrainCameraRenderers* set = terrain->GetCameraRenderers(*camera, true);
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(camera->GetInstanceID(), set->camera);
    EXPECT_EQ(Vector3f(3, 0, 4), set->terrainRenderer->terrainPosition);
    EXPECT_EQ(5u, set->terrainRenderer->nodes.size());
    EXPECT_EQ(set, terrain->GetCameraRenderers(*camera, false));

    // A camera that excludes the terrain's layer gets none.
    camera->SetCullingMask(~(1u << terrain->GetLayer()));
    EXPECT_EQ(nullptr, terrain->GetCameraRenderers(*camera, true));
    camera->SetCullingMask(0xFFFFFFFFu);

    // Last asked 100 frames ago: kept; 101: dropped.
    frames.Advance(100);
    terrain->CollectUnusedCameraRenderers();
    EXPECT_EQ(1u, terrain->GetCameraRendererSets().size());
    terrain->GetCameraRenderers(*camera, false);
    frames.Advance(101);
    terrain->CollectUnusedCameraRenderers();
    EXPECT_TRUE(terrain->GetCameraRendererSets().empty());

    // The same data again keeps the sets; other data drops them.
    terrain->GetCameraRenderers(*camera, true);
    terrain->SetTerrainData(data);
    EXPECT_EQ(1u, terrain->GetCameraRendererSets().size());
    terrain->SetTerrainData(scope.MakeData(1));
    EXPECT_TRUE(terrain->GetCameraRendererSets().empty());
}

// A camera whose set cannot have one of its three renderers gets no set: the renderers made
// before the failure go again, and a later call with the memory there makes the set.
TEST(Terrain, ACameraSetWithoutMemoryForARendererIsNotMade)
{
    TerrainScope scope;
    FrameScope frames;
    Terrain* terrain = scope.MakeTerrain(scope.MakeData(1));
    // Where each renderer's own block comes in the requests the set makes under the terrain's
    // label (their constructors ask for memory under it too).
    int ordinals[3] = {};
    int listOrdinal = 0;
    {
        testsupport::LabelWatch watch(kMemTerrain);
        TerrainCameraRenderers* set = terrain->GetCameraRenderers(*scope.MakeCamera(Vector3f(0, 0, 0)), true);
        ASSERT_NE(nullptr, set);
        const void* blocks[3] = { set->terrainRenderer, set->treeRenderer, set->detailRenderer };
        for (int which = 0; which < 3; ++which)
            ordinals[which] = watch.OrdinalOf(blocks[which]);
        ASSERT_TRUE(ordinals[0] > 0 && ordinals[0] < ordinals[1] && ordinals[1] < ordinals[2]) << "made in order, each under the label";
        listOrdinal = watch.OrdinalOf(terrain->GetCameraRendererSets().data());
        ASSERT_GT(listOrdinal, ordinals[2]) << "the list grows for the set once its renderers are made";
    }
    {
        // A terrain whose list of sets cannot grow for its first camera's: the set and its three
        // renderers go, and no other set (none here) is answered in its place.
        SCOPED_TRACE("the list of sets");
        Terrain* other = scope.MakeTerrain(scope.MakeData(1));
        testsupport::LabelWatch watch(kMemTerrain);
        {
            LogCapture capture;
            ConsoleCapture console;
            watch.RefuseAllocation(listOrdinal);
            EXPECT_EQ(nullptr, other->GetCameraRenderers(*scope.MakeCamera(Vector3f(0, 0, 0)), true));
        }
        EXPECT_TRUE(other->GetCameraRendererSets().empty());
        EXPECT_EQ(watch.LiveBlocks(), 0u) << "the set's renderers are freed";
    }
    struct Case
    {
        const char* refused;
        int which;
    };
    const Case cases[] = { { "the patch renderer", 0 }, { "the tree render set", 1 }, { "the detail renderer", 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.refused);
        Camera* camera = scope.MakeCamera(Vector3f(0, 0, 0));
        const size_t setsBefore = terrain->GetCameraRendererSets().size();
        testsupport::LabelWatch watch(kMemTerrain);
        {
            LogCapture capture;
            ConsoleCapture console; // the out-of-memory report is printed as well
            watch.RefuseAllocation(ordinals[c.which]);
            EXPECT_EQ(nullptr, terrain->GetCameraRenderers(*camera, true));
            EXPECT_EQ(capture.Count("MemoryLabel: Terrain\n"), 1u) << "the failure is reported";
        }
        EXPECT_EQ(watch.Requests(), ordinals[c.which]) << "nothing is made after the refused renderer";
        EXPECT_EQ(setsBefore, terrain->GetCameraRendererSets().size()) << "no set is appended";
        EXPECT_EQ(nullptr, terrain->GetCameraRenderers(*camera, false));
        EXPECT_EQ(watch.LiveBlocks(), 0u) << "what the step made is freed";

        watch.RefuseAllocation(0);
        TerrainCameraRenderers* set = terrain->GetCameraRenderers(*camera, true);
        ASSERT_NE(nullptr, set);
        EXPECT_EQ(camera->GetInstanceID(), set->camera);
        EXPECT_NE(nullptr, set->terrainRenderer);
        EXPECT_NE(nullptr, set->treeRenderer);
        EXPECT_NE(nullptr, set->detailRenderer);
        EXPECT_EQ(5u, set->terrainRenderer->nodes.size());
        EXPECT_EQ(setsBefore + 1, terrain->GetCameraRendererSets().size());
    }
}

// A set is keyed by its camera's instance ID: once the camera is destroyed the set counts as a
// set of no camera and goes at the next collection, and no other camera ever finds it.
TEST(Terrain, ADestroyedCamerasSetIsDroppedAndNeverInherited)
{
    TerrainScope scope;
    FrameScope frames;
    Terrain* terrain = scope.MakeTerrain(scope.MakeData(0));
    Camera* first = scope.MakeCamera(Vector3f(0, 0, 0));
    ASSERT_NE(nullptr, terrain->GetCameraRenderers(*first, true));
    DestroyObjectHighLevel(&first->GetGameObject(), true);
    ASSERT_EQ(1u, terrain->GetCameraRendererSets().size());
    EXPECT_EQ(nullptr, terrain->GetCameraRendererSets()[0].GetCamera());
    Camera* second = scope.MakeCamera(Vector3f(0, 0, 0));
    EXPECT_EQ(nullptr, terrain->GetCameraRenderers(*second, false)) << "a new camera (wherever it lives) has no set yet";
    terrain->CollectUnusedCameraRenderers();
    EXPECT_TRUE(terrain->GetCameraRendererSets().empty());
}

TEST(Terrain, ChangeFlagsDropRenderersAtOnceOrWaitForTheNextPass)
{
    TerrainScope scope;
    TerrainData* data = scope.MakeData(1);
    Terrain* terrain = scope.MakeTerrain(data);
    Camera* camera = scope.MakeCamera(Vector3f(0, 0, 0));
    struct Case
    {
        const char* name;
        int32_t pendingBefore;
        int32_t flags;
        bool setsDropped;
        int32_t pendingAfter;
    };
    const Case cases[] = {
        { "8 drops the sets at once and keeps what was pending", 2, kFlushAllRenderers, true, 2 },
        { "16|1 drops dirty detail meshes at once and leaves 17 pending", 0, kRemoveDirtyDetails | kHeightmapChanged, false, 17 },
        { "4 waits for the next pass", 1, kHeightmapChangedDeferred, false, 5 },
        { "256 waits too", 0, kTerrainDataDestroying, false, 256 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        terrain->ApplyPendingChanges();
        ASSERT_NE(nullptr, terrain->GetCameraRenderers(*camera, true));
        if (c.pendingBefore != 0)
            terrain->OnTerrainChanged(c.pendingBefore);
        terrain->OnTerrainChanged(c.flags);
        EXPECT_EQ(c.setsDropped, terrain->GetCameraRendererSets().empty());
        EXPECT_EQ(c.pendingAfter, terrain->GetPendingChanges());
    }
    // The pass applies them: the heights changed, so the patch tree is built again from the
    // data's (now deeper) heightmap.
    terrain->ApplyPendingChanges();
    TerrainCameraRenderers* set = terrain->GetCameraRenderers(*camera, true);
    FillHeightmap(data->GetHeightmap(), 2, Vector3f(1, 1, 1));
    terrain->OnTerrainChanged(kHeightmapChanged);
    EXPECT_EQ(5u, set->terrainRenderer->nodes.size());
    terrain->ApplyPendingChanges();
    EXPECT_EQ(21u, set->terrainRenderer->nodes.size());
    EXPECT_EQ(0, terrain->GetPendingChanges());
    // Data that no longer resolves takes every set with it.
    terrain->SetTerrainData(PPtr<TerrainData>());
    EXPECT_TRUE(terrain->GetCameraRendererSets().empty());
}

// Destroying a data two terrains share tells both game objects, in ascending instance-ID order;
// a game object without a terrain that uses it hears it too.
TEST(Terrain, DestroyingSharedDataNotifiesEveryUserInOrder)
{
    TerrainScope scope;
    TerrainData* data = scope.MakeData(0);
    Terrain* a = scope.MakeTerrain(data);
    Terrain* b = scope.MakeTerrain(data);
    for (Terrain* t : { a, b })
        AddComponent(t->GetGameObject(), TerrainChangeRecorder::GetTypeStatic());
    TerrainChangeRecorder::s_Received.clear();
    data->UpdateUsers(kHeightmapChanged);
    EXPECT_EQ(kHeightmapChanged, a->GetPendingChanges()) << "the terrain hears it directly";
    const int32_t first = std::min(a->GetGameObject().GetInstanceID(), b->GetGameObject().GetInstanceID());
    const int32_t second = std::max(a->GetGameObject().GetInstanceID(), b->GetGameObject().GetInstanceID());
    TerrainChangeRecorder::s_Received.clear();
    Object::DestroyAndFree(data);
    ASSERT_EQ(2u, TerrainChangeRecorder::s_Received.size());
    EXPECT_EQ(first, TerrainChangeRecorder::s_Received[0].gameObject);
    EXPECT_EQ(second, TerrainChangeRecorder::s_Received[1].gameObject);
    EXPECT_EQ(kTerrainDataDestroying, TerrainChangeRecorder::s_Received[0].flags);
    TerrainChangeRecorder::s_Received.clear();
}

// The final clean-up of every object deletes the terrain data made at run time first, telling
// its users while it is still whole.
TEST(Terrain, TheFinalCleanUpDeletesTerrainDataBeforeTheRest)
{
    TerrainScope scope;
    TerrainData* data = scope.MakeData(0);
    Terrain* terrain = scope.MakeTerrain(data);
    AddComponent(terrain->GetGameObject(), TerrainChangeRecorder::GetTypeStatic());
    TerrainChangeRecorder::s_Received.clear();
    const int32_t id = data->GetInstanceID();
    GetGlobalCallbacks().cleanupAfterObjectsDestroyed.Invoke();
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(nullptr, terrain->GetTerrainData());
    ASSERT_EQ(1u, TerrainChangeRecorder::s_Received.size());
    EXPECT_EQ(kTerrainDataDestroying, TerrainChangeRecorder::s_Received[0].flags);
    TerrainChangeRecorder::s_Received.clear();
}

// A handler may change the users while the notification runs (scripts receive the message):
// the walk goes over the users as they were when it began.
TEST(Terrain, HandlersThatChangeTheUsersDoNotDisturbTheWalk)
{
    TerrainScope scope;
    TerrainData* data = scope.MakeData(0);
    std::vector<Terrain*> terrains;
    for (int i = 0; i < 3; ++i)
    {
        terrains.push_back(scope.MakeTerrain(data));
        AddComponent(terrains.back()->GetGameObject(), TerrainChangeRecorder::GetTypeStatic());
    }
    // Users are told in ascending order of their game objects' instance IDs.
    std::sort(terrains.begin(), terrains.end(),
              [](Terrain* x, Terrain* y) { return x->GetGameObject().GetInstanceID() < y->GetGameObject().GetInstanceID(); });
    Terrain* late = nullptr;
    TerrainChangeRecorder::s_Received.clear();
    TerrainChangeRecorder::s_OnReceive = [&](TerrainChangeRecorder& self) {
        if (&self.GetGameObject() != &terrains[0]->GetGameObject())
            return;
        // The first user's handler takes the next out and brings a new one in.
        terrains[1]->SetEnabled(false);
        late = scope.MakeTerrain(data);
    };
    data->UpdateUsers(kTreeInstancesChanged);
    TerrainChangeRecorder::s_OnReceive = nullptr;
    std::vector<int32_t> heard;
    for (const auto& r : TerrainChangeRecorder::s_Received)
        heard.push_back(r.gameObject);
    EXPECT_EQ((std::vector<int32_t>{ terrains[0]->GetGameObject().GetInstanceID(), terrains[1]->GetGameObject().GetInstanceID(),
                                     terrains[2]->GetGameObject().GetInstanceID() }),
              heard);
    ASSERT_NE(nullptr, late);
    EXPECT_EQ(3u, data->GetUsers().size());
    TerrainChangeRecorder::s_Received.clear();
}

TEST(Terrain, LightmapIndicesAndScaleOffsetsReachTheRenderers)
{
    TerrainScope scope;
    Terrain* terrain = scope.MakeTerrain(scope.MakeData(0));
    Camera* camera = scope.MakeCamera(Vector3f(0, 0, 0));
    EXPECT_EQ(0xFFFFFFFFu, terrain->GetLightmapIndices()) << "neither lightmap";
    terrain->SetDynamicUVST(Vector4f(2, 2, 0.5f, 0.5f));
    TerrainCameraRenderers* set = terrain->GetCameraRenderers(*camera, true);
    const Vector4f dynamic = set->terrainRenderer->lightmapScaleOffset[1];
    EXPECT_EQ(2.0f, dynamic.x);
    EXPECT_EQ(2.0f, dynamic.y);
    EXPECT_EQ(0.5f, dynamic.z);
    EXPECT_EQ(0.5f, dynamic.w);
    EXPECT_EQ(2.0f, set->detailRenderer->GetLightmapScaleOffset(1).x);
    terrain->SetLightmapIndices(3u | (7u << 16));
    EXPECT_EQ(3, set->terrainRenderer->lightmapIndex[0]);
    EXPECT_EQ(7, set->terrainRenderer->lightmapIndex[1]);
    EXPECT_EQ(3u | (7u << 16), set->detailRenderer->GetLightmapIndices());
    terrain->SetLightmapScaleOffset(Vector4f(0.5f, 0.25f, 0.1f, 0.2f), 0);
    EXPECT_EQ(0.25f, set->terrainRenderer->lightmapScaleOffset[0].y);
    terrain->SetLightmapScaleOffset(Vector4f(4, 4, 1, 1), 1);
    EXPECT_EQ(8.0f, set->terrainRenderer->lightmapScaleOffset[1].x) << "after the dynamic UV scale-offset";
    EXPECT_EQ(3.0f, set->terrainRenderer->lightmapScaleOffset[1].z);
}

TEST(Terrain, BoundsAndTheQuadMesh)
{
    TerrainScope scope;
    TerrainData* data = scope.MakeData(1, Vector3f(2, 100, 3), [](int32_t x, int32_t) { return int16_t(x * 500); });
    Terrain* terrain = scope.MakeTerrain(data, Vector3f(10, 20, 30));
    const AABB bounds = terrain->GetWorldBounds();
    EXPECT_FLOAT_EQ(10 + 32, bounds.m_Center.x);
    EXPECT_FLOAT_EQ(48, bounds.m_Extent.z);
    EXPECT_NEAR(20 + 32 * 500 / 32766.0f * 100 / 2, bounds.m_Center.y, 1e-3f);
    terrain->SetTerrainData(PPtr<TerrainData>());
    const AABB none = terrain->GetWorldBounds();
    EXPECT_EQ(Vector3f(10, 20, 30), none.m_Center);
    EXPECT_EQ(Vector3f(0, 0, 0), none.m_Extent);

    Mesh* quad = terrain->GetQuadMesh();
    ASSERT_NE(nullptr, quad);
    EXPECT_EQ(quad, terrain->GetQuadMesh());
    EXPECT_EQ(4u, quad->GetVertexCount());
    EXPECT_EQ(kHideAndDontSave, quad->GetHideFlags());
    dynamic_array<int32_t> triangles(kMemTempAlloc);
    quad->GetTriangles(triangles, 0);
    EXPECT_EQ((std::vector<int32_t>{ 0, 1, 2, 2, 1, 3 }), std::vector<int32_t>(triangles.begin(), triangles.end()));
}
