#include "Runtime/Renderers/Renderer.h"

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/RendererBounds.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/SceneManager/Testing/SceneTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace renderer_tests
{
class TestRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(TestRenderer, Renderer)
public:
    explicit TestRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Renderer(label, mode, kRendererBillboard) {}
};
ORVEX_DEFINE_OBJECT_CLASS(TestRenderer)

// The renderer classes through their own function, so a program that also starts the
// Player's registrations registers them once.
ORVEX_TEST_CLASS_REGISTRATION(RegisterRendererClasses);
void RegisterRendererTestsClasses()
{
    RegisterObjectClass<TestRenderer>("RendererTestRenderer", 93100);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterRendererTestsClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterLODGroupClasses);

class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    void TearDown() override
    {
        for (GameObject* go : m_Made)
            DestroyObjectHighLevel(go, true);
    }
    TestRenderer* Make(const Vector3f& position)
    {
        GameObject* go = CreateGameObject("renderer", "Transform", nullptr);
        m_Made.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(position);
        auto* renderer = static_cast<TestRenderer*>(AddComponent(*go, TestRenderer::GetTypeStatic()));
        renderer->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));
        Object::AddEvent(renderer, &CountEvent, &m_Events[renderer]);
        UpdateFrame();
        return renderer;
    }
public:
    // One frame's transform update, as the player loop runs it while cameras render.
    static void UpdateFrame()
    {
        GetRendererKindUpdateTable().AdvanceFrame();
        GetRendererKindUpdateTable().ProcessTransformChanges(GetRendererScene());
    }
    struct Events
    {
        int visible = 0;
        int invisible = 0;
    };
    // Object events 0 and 1 come with "OnBecameVisible" and "OnBecameInvisible".
    static void CountEvent(void* userData, Object*, int32_t kind)
    {
        Events& events = *static_cast<Events*>(userData);
        events.visible += kind == 0;
        events.invisible += kind == 1;
    }
    Events& EventsOf(TestRenderer* renderer) { return m_Events[renderer]; }

    std::vector<GameObject*> m_Made;
    std::map<TestRenderer*, Events> m_Events;
};
} // namespace renderer_tests

using namespace renderer_tests;

TEST_F(RendererTest, EnabledRenderersOnActiveObjectsAreInTheScene)
{
    TestRenderer* renderer = Make(Vector3f(0, 0, 0));
    EXPECT_TRUE(GetRendererScene().Contains(*renderer));
    renderer->SetEnabled(false);
    EXPECT_FALSE(GetRendererScene().Contains(*renderer));
    renderer->SetEnabled(true);
    EXPECT_TRUE(GetRendererScene().Contains(*renderer));
    renderer->GetGameObject().SetActive(false);
    EXPECT_FALSE(GetRendererScene().Contains(*renderer));
    renderer->GetGameObject().SetActive(true);
    EXPECT_TRUE(GetRendererScene().Contains(*renderer));
    // Removal keeps the others findable (the last one moves into the gap).
    TestRenderer* second = Make(Vector3f(1, 0, 0));
    TestRenderer* third = Make(Vector3f(2, 0, 0));
    second->SetEnabled(false);
    EXPECT_TRUE(GetRendererScene().Contains(*renderer));
    EXPECT_TRUE(GetRendererScene().Contains(*third));
    DestroyObjectHighLevel(&third->GetGameObject(), true);
    m_Made.pop_back();
    for (size_t i = 0; i < GetRendererScene().GetCount(); ++i)
        EXPECT_NE(GetRendererScene().GetRenderer(i), static_cast<BaseRenderer*>(third));
}

TEST_F(RendererTest, CullKeepsRenderersWhoseWorldBoundsTouchThePlanes)
{
    TestRenderer* inside = Make(Vector3f(0, 0, 0));
    TestRenderer* touching = Make(Vector3f(-1.4f, 0, 0)); // its box reaches x = -0.9
    TestRenderer* outside = Make(Vector3f(-3, 0, 0));
    EXPECT_EQ(inside->GetRendererData().worldAABB.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(outside->GetRendererData().worldAABB.m_Center, Vector3f(-3, 0, 0));
    // The slab -1 <= x <= 1.
    const Plane planes[] = { Plane(Vector3f(1, 0, 0), 1), Plane(Vector3f(-1, 0, 0), 1) };
    std::vector<BaseRenderer*> visible;
    GetRendererScene().Cull(planes, 2, visible);
    auto has = [&](BaseRenderer* r) { return std::find(visible.begin(), visible.end(), r) != visible.end(); };
    EXPECT_TRUE(has(inside));
    EXPECT_TRUE(has(touching));
    EXPECT_FALSE(has(outside));
}

TEST_F(RendererTest, CullTestsEachOfSixPlanes)
{
    // The cube -1 <= x, y, z <= 1: the planes go four at a time, the last two in a short group.
    const Plane planes[] = {
        Plane(Vector3f(1, 0, 0), 1), Plane(Vector3f(-1, 0, 0), 1), Plane(Vector3f(0, 1, 0), 1),
        Plane(Vector3f(0, -1, 0), 1), Plane(Vector3f(0, 0, 1), 1), Plane(Vector3f(0, 0, -1), 1),
    };
    const struct
    {
        Vector3f position;
        bool inside;
    } cases[] = {
        { Vector3f(0, 0, 0), true },
        { Vector3f(1.5f, 0, 0), true }, // touches x = 1
        { Vector3f(1.75f, 0, 0), false },
        { Vector3f(0, -1.75f, 0), false },
        { Vector3f(0, 0, -1.75f), false }, // beyond the fifth plane only
        { Vector3f(0, 0, 1.75f), false },  // beyond the last plane only
        { Vector3f(0, 0, -1.5f), true },   // touches z = -1
    };
    std::vector<TestRenderer*> renderers;
    for (const auto& c : cases)
        renderers.push_back(Make(c.position));
    std::vector<BaseRenderer*> visible;
    GetRendererScene().Cull(planes, 6, visible);
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        const bool found = std::find(visible.begin(), visible.end(), renderers[i]) != visible.end();
        EXPECT_EQ(found, cases[i].inside) << i;
        EXPECT_EQ(found, AABBInsidePlanes(renderers[i]->GetRendererData().worldAABB, planes, 6)) << i;
    }
}

TEST_F(RendererTest, StaticBatchMapsMaterialSlotsOntoItsSubmeshes)
{
    TestRenderer* renderer = Make(Vector3f(0, 0, 0));
    renderer->ResizeMaterials(5);
    struct Case
    {
        uint16_t first, count;
        int32_t expected[5];
    };
    // Three submeshes, five slots: slots 2-4 all take the third.
    const Case cases[] = { { 0, 0, { 0, 1, 2, 3, 4 } }, { 2, 0, { 2, 3, 4, 5, 6 } }, { 0, 3, { 0, 1, 2, 2, 2 } },
                           { 4, 3, { 4, 5, 6, 6, 6 } }, { 2, 1, { 2, 2, 2, 2, 2 } }, { 2, 3, { 2, 3, 4, 4, 4 } } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.first * 10 + c.count);
        renderer->SetStaticBatchInfo(c.first, c.count);
        for (int32_t slot = 0; slot < 5; ++slot)
            EXPECT_EQ(renderer->GetSubsetIndex(slot), c.expected[slot]) << "slot " << slot;
    }
}

TEST_F(RendererTest, ResizingMaterialsKeepsTheSlotsThatRemain)
{
    TestRenderer* renderer = Make(Vector3f(0, 0, 0));
    renderer->ResizeMaterials(2);
    renderer->SetMaterialID(11, 0);
    renderer->SetMaterialID(12, 1);
    renderer->SetMaterialID(13, 2); // past the end: ignored
    renderer->ResizeMaterials(3);
    EXPECT_EQ(renderer->GetMaterialCount(), 3);
    EXPECT_EQ(renderer->GetMaterial(0), 11);
    EXPECT_EQ(renderer->GetMaterial(1), 12);
    EXPECT_EQ(renderer->GetMaterial(2), 0);
    renderer->ResizeMaterials(1);
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterial(0), 11);
    // Fewer slots than the static batch's submeshes: the batch shrinks with them.
    renderer->ResizeMaterials(4);
    renderer->SetStaticBatchInfo(1, 4);
    renderer->ResizeMaterials(2);
    EXPECT_EQ(renderer->GetStaticBatchSubMeshCount(), 2);
}

TEST_F(RendererTest, ContextResetLeavesOneSlot)
{
    struct Case
    {
        const char* what;
        int32_t slots;
        int32_t expectedSlot0;
    };
    const Case cases[] = { { "no slots: one empty slot", 0, 0 }, { "three slots: the first is kept", 3, 11 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestRenderer* renderer = Make(Vector3f(0, 0, 0));
        renderer->ResizeMaterials(c.slots);
        renderer->SetMaterialID(11, 0);
        renderer->ResetFromContext();
        ASSERT_EQ(renderer->GetMaterialCount(), 1);
        EXPECT_EQ(renderer->GetMaterial(0), c.expectedSlot0);
    }
}

// The layer ID answered is the one of the layer the renderer sorts by, never the stored ID
// (stale once layers were removed or reordered).
TEST_F(RendererTest, SortingLayerUniqueIDFollowsTheLayerValue)
{
    TestRenderer* renderer = Make(Vector3f(0, 0, 0));
    Object* previous = GetTagManagerPtr();
    SetGameManager(kTagManagerSlot, nullptr);
    renderer->SetSorting(1, 0);
    EXPECT_EQ(renderer->GetSortingLayerUniqueID(), 0); // no tag manager

    TagManager* tags = Object::Produce<TagManager>();
    TagManagerStoredData data;
    data.hasSortingLayers = true;
    data.sortingLayers = { SortingLayerEntry("Back", 7), SortingLayerEntry("Default", 0), SortingLayerEntry("Front", 9) };
    tags->ApplyStoredData(data);
    SetGameManager(kTagManagerSlot, tags);
    struct Case
    {
        int16_t layer;
        int32_t uniqueID;
    };
    const Case cases[] = { { -1, 7 }, { 0, 0 }, { 1, 9 }, { 2, 0 }, { -2, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layer);
        renderer->SetSorting(c.layer, 3);
        EXPECT_EQ(renderer->GetSortingLayerUniqueID(), c.uniqueID);
        EXPECT_EQ(renderer->GetSortingLayerID(), 0);
    }
    SetGameManager(kTagManagerSlot, previous);
    Object::DestroyAndFree(tags);
}

TEST_F(RendererTest, ARendererGoingAwayLeavesItsLODGroup)
{
    TestRenderer* leaving = Make(Vector3f(0, 0, 0));
    TestRenderer* staying = Make(Vector3f(0, 0, 0));
    TestRenderer* last = Make(Vector3f(0, 0, 0));
    GameObject* go = CreateGameObject("group", "Transform", nullptr);
    m_Made.push_back(go);
    LODGroup* group = static_cast<LODGroup*>(AddComponent(*go, LODGroup::GetTypeStatic()));
    LOD lods[2];
    lods[0].screenRelativeHeight = 0.5f;
    lods[0].renderers.push_back(LODRendererEntry{ leaving->GetInstanceID() });
    lods[0].renderers.push_back(LODRendererEntry{ staying->GetInstanceID() });
    lods[1].screenRelativeHeight = 0.25f;
    lods[1].renderers.push_back(LODRendererEntry{ leaving->GetInstanceID() });
    lods[1].renderers.push_back(LODRendererEntry{ last->GetInstanceID() });
    group->SetLODs(lods, 2);
    group->AwakeAfterLoad(0);
    ASSERT_EQ(GetRendererLODGroup(*leaving), group);
    ASSERT_EQ(group->GetRendererLODData(*leaving).mask, 3);

    leaving->CleanupBeforeDestroy();
    EXPECT_EQ(GetRendererLODGroup(*leaving), nullptr);
    EXPECT_EQ(group->GetRendererLODData(*leaving).mask, 0);
    EXPECT_EQ(GetRendererLODGroup(*staying), group);
    EXPECT_EQ(group->GetRendererLODData(*staying).mask, 1);
    EXPECT_EQ(group->GetRendererLODData(*last).mask, 2);
    // A second clean-up finds nothing to remove; the group's unregistering still frees the rest.
    leaving->CleanupBeforeDestroy();
    group->Unregister();
    EXPECT_EQ(GetRendererLODGroup(*staying), nullptr);
    EXPECT_EQ(GetRendererLODGroup(*last), nullptr);
}

// The renderer scene's refresh pass takes a visible renderer that was disabled unheard out of the
// scene, and what hears of its becoming invisible destroys another renderer of the scene: the
// pass goes on over the renderers still there (the destroyed one, before or after the leaving
// one in the scene, is not touched; a renderer made meanwhile, which may take the destroyed one's
// memory, is not part of the pass) and the others read their state into their nodes.
TEST_F(RendererTest, TheRefreshPassGoesOnOverRenderersDestroyedByAnotherBecomingInvisible)
{
    struct Case
    {
        const char* what;
        bool destroyedComesFirst;
    };
    const Case cases[] = { { "destroyed renderer after the leaving one", false }, { "destroyed renderer before the leaving one", true } };
    CullingScene& scene = GetRendererScene();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestRenderer* doomed = c.destroyedComesFirst ? Make(Vector3f(1, 0, 0)) : nullptr;
        TestRenderer* leaving = Make(Vector3f(0, 0, 0));
        // The leaving renderer's fields as stored while it was disabled: read back into it, they
        // disable it without anyone hearing of it. (Enabled again, it takes the scene's last
        // node: the others are made after it, so the pass meets them in the case's order.)
        dynamic_array<uint8_t> disabled(kMemTempAlloc);
        leaving->SetEnabled(false);
        ASSERT_TRUE(WriteObjectToVector(*leaving, disabled, 0));
        leaving->SetEnabled(true);
        if (doomed == nullptr)
            doomed = Make(Vector3f(1, 0, 0));
        TestRenderer* staying = Make(Vector3f(2, 0, 0));
        ASSERT_EQ(c.destroyedComesFirst, doomed->GetSceneIndex() < leaving->GetSceneIndex());
        ASSERT_LT(leaving->GetSceneIndex(), staying->GetSceneIndex());
        BaseRenderer* list[] = { leaving, doomed, staying };
        scene.MarkVisibleRenderers(list, 3);
        ASSERT_TRUE(leaving->IsVisible());
        // The handler destroys the doomed renderer and, as a script replacing it would, makes a
        // new one whose shadow-casting mode then changes unheard: the pass, which covers the
        // renderers of the scene when it began, leaves the newcomer's node as it was made.
        struct Doom
        {
            RendererTest* test;
            GameObject* go;
            std::function<TestRenderer*()> make;
            TestRenderer* spawned;
        };
        Doom doom{ this, &doomed->GetGameObject(), [this] { return Make(Vector3f(3, 0, 0)); }, nullptr };
        Object::AddEvent(
            leaving,
            [](void* userData, Object*, int32_t kind) {
                Doom& d = *static_cast<Doom*>(userData);
                if (kind != 1 || d.go == nullptr)
                    return;
                d.test->m_Made.erase(std::find(d.test->m_Made.begin(), d.test->m_Made.end(), d.go));
                DestroyObjectHighLevel(d.go, true);
                d.go = nullptr;
                d.spawned = d.make();
                uint32_t& spawnedFlags = d.spawned->GetRendererData().node.flags;
                spawnedFlags = (spawnedFlags & ~kRendererShadowCastingMask) | (2u << kRendererShadowCastingShift);
            },
            &doom);
        const int32_t doomedID = doomed->GetInstanceID();
        ASSERT_TRUE(ReadObjectFromVector(*leaving, disabled, 0));
        ASSERT_FALSE(leaving->GetEnabled());
        ASSERT_TRUE(leaving->IsInScene());
        uint32_t& flags = staying->GetRendererData().node.flags;
        flags = (flags & ~kRendererShadowCastingMask) | (2u << kRendererShadowCastingShift);

        RefreshRendererScene();

        EXPECT_EQ(doom.go, nullptr);
        EXPECT_EQ(Object::IDToPointer(doomedID), nullptr);
        EXPECT_FALSE(leaving->IsInScene());
        EXPECT_FALSE(scene.Contains(*leaving));
        ASSERT_TRUE(scene.Contains(*staying));
        EXPECT_EQ(2u, scene.GetNode(staying->GetSceneIndex()).GetCastShadows());
        ASSERT_NE(doom.spawned, nullptr);
        ASSERT_TRUE(scene.Contains(*doom.spawned));
        EXPECT_EQ(1u, scene.GetNode(doom.spawned->GetSceneIndex()).GetCastShadows());
        for (size_t i = 0; i < scene.GetCount(); ++i)
            EXPECT_NE(scene.GetRenderer(i), static_cast<BaseRenderer*>(leaving));
        for (GameObject* go : m_Made)
            DestroyObjectHighLevel(go, true);
        m_Made.clear();
    }
}

// Scene events and what the renderers hear of them.
TEST_F(RendererTest, VisibilityAndTransformsFollowTheSceneEvents)
{
    CullingScene& scene = GetRendererScene();
    struct Case
    {
        const char* name;
        void (*run)(RendererTest& test, TestRenderer& renderer, CullingScene& scene);
    };
    const Case cases[] = {
        { "two cameras in one frame: one became-visible, the became-invisible at the end of the first frame no camera sees it",
          [](RendererTest& test, TestRenderer& r, CullingScene& scene) {
              BaseRenderer* list[] = { &r };
              scene.MarkVisibleRenderers(list, 1);
              scene.MarkVisibleRenderers(list, 1);
              EXPECT_EQ(test.EventsOf(&r).visible, 1);
              EXPECT_TRUE(r.IsVisibleInScene());
              scene.EndFrameVisibility();
              scene.MarkVisibleRenderers(list, 1); // seen again the next frame: nothing new
              scene.EndFrameVisibility();
              EXPECT_EQ(test.EventsOf(&r).visible, 1);
              EXPECT_EQ(test.EventsOf(&r).invisible, 0);
              scene.EndFrameVisibility();
              EXPECT_EQ(test.EventsOf(&r).invisible, 1);
              EXPECT_FALSE(r.IsVisible());
              scene.EndFrameVisibility();
              EXPECT_EQ(test.EventsOf(&r).invisible, 1);
          } },
        { "disabling a visible renderer: became-invisible at once and once",
          [](RendererTest& test, TestRenderer& r, CullingScene& scene) {
              BaseRenderer* list[] = { &r };
              scene.MarkVisibleRenderers(list, 1);
              r.SetEnabled(false);
              EXPECT_EQ(test.EventsOf(&r).invisible, 1);
              EXPECT_FALSE(r.IsVisible());
              scene.EndFrameVisibility();
              scene.EndFrameVisibility();
              EXPECT_EQ(test.EventsOf(&r).invisible, 1);
          } },
        { "enabled while the scene is locked: out of the scene until the pass ends, then in",
          [](RendererTest&, TestRenderer& r, CullingScene& scene) {
              r.SetEnabled(false);
              scene.SetLocked(true);
              r.SetEnabled(true);
              EXPECT_FALSE(r.IsInScene());
              scene.SetLocked(false);
              scene.ProcessPending();
              EXPECT_TRUE(scene.Contains(r));
          } },
        { "removed and added again in one locked pass: a fresh node",
          [](RendererTest&, TestRenderer& r, CullingScene& scene) {
              const size_t before = scene.GetNodeCount();
              scene.SetLocked(true);
              r.SetEnabled(false);
              r.SetEnabled(true);
              scene.SetLocked(false);
              scene.ProcessPending();
              EXPECT_TRUE(scene.Contains(r));
              EXPECT_EQ(scene.GetNodeCount(), before);
          } },
        { "added and removed in one locked pass: not in the scene",
          [](RendererTest&, TestRenderer& r, CullingScene& scene) {
              r.SetEnabled(false);
              scene.SetLocked(true);
              r.SetEnabled(true);
              r.SetEnabled(false);
              scene.SetLocked(false);
              scene.ProcessPending();
              EXPECT_FALSE(r.IsInScene());
              EXPECT_EQ(scene.GetPendingAddCount(), 0u);
          } },
        { "the previous world matrix is the new one at the first update after entering the scene",
          [](RendererTest&, TestRenderer& r, CullingScene&) {
              r.SetEnabled(false);
              r.GetGameObject().GetTransform().SetPosition(Vector3f(5, 0, 0));
              r.SetEnabled(true);
              UpdateFrame();
              EXPECT_EQ(r.GetRendererData().worldMatrix.GetPosition(), Vector3f(5, 0, 0));
              EXPECT_EQ(r.GetRendererData().previousWorldMatrix.GetPosition(), Vector3f(5, 0, 0));
              // Moving: last frame's matrix; standing still the next frame: no motion.
              r.GetGameObject().GetTransform().SetPosition(Vector3f(6, 0, 0));
              UpdateFrame();
              EXPECT_EQ(r.GetRendererData().previousWorldMatrix.GetPosition(), Vector3f(5, 0, 0));
              EXPECT_EQ(r.GetRendererData().worldAABB.m_Center, Vector3f(6, 0, 0));
              UpdateFrame();
              EXPECT_EQ(r.GetRendererData().previousWorldMatrix.GetPosition(), Vector3f(6, 0, 0));
          } },
        { "destroyed while the scene is locked: its node waits, unseen by the passes, then goes",
          [](RendererTest& test, TestRenderer& r, CullingScene& scene) {
              const size_t before = scene.GetNodeCount();
              GameObject* go = &r.GetGameObject();
              test.m_Made.erase(std::find(test.m_Made.begin(), test.m_Made.end(), go));
              scene.SetLocked(true);
              DestroyObjectHighLevel(go, true);
              EXPECT_EQ(scene.GetNodeCount(), before);
              scene.SetLocked(false);
              std::vector<BaseRenderer*> visible;
              const Plane everywhere(Vector3f(1, 0, 0), 1e9f);
              scene.Cull(&everywhere, 1, visible);
              scene.MarkVisibleRenderers(visible.data(), visible.size());
              scene.EndFrameVisibility();
              EXPECT_EQ(scene.GetNodeCount(), before - 1);
          } },
        { "new local bounds reach the culled bounds at the next update",
          [](RendererTest&, TestRenderer& r, CullingScene& scene) {
              r.SetLocalAABB(AABB(Vector3f(0, 1, 0), Vector3f(2, 2, 2)));
              UpdateFrame();
              EXPECT_EQ(scene.GetBounds()[r.GetSceneIndex()].m_Extent, Vector3f(2, 2, 2));
              EXPECT_EQ(r.GetWorldBounds().m_Center, Vector3f(0, 1, 0));
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestRenderer* renderer = Make(Vector3f(0, 0, 0));
        c.run(*this, *renderer, scene);
    }
}

// A renderer outside the scene is recomputed on every query; one inside only when it changed.
TEST_F(RendererTest, BoundsQueriesBringTheTransformStateUpToDate)
{
    TestRenderer* renderer = Make(Vector3f(1, 2, 3));
    renderer->GetGameObject().GetTransform().SetPosition(Vector3f(4, 0, 0));
    EXPECT_EQ(renderer->GetWorldBounds().m_Center, Vector3f(4, 0, 0));
    renderer->SetEnabled(false);
    renderer->GetGameObject().GetTransform().SetPosition(Vector3f(-2, 0, 0));
    EXPECT_EQ(renderer->GetWorldBounds().m_Center, Vector3f(-2, 0, 0));
    // Through the object model's renderer bounds services.
    AABB bounds;
    ASSERT_TRUE(GetRendererWorldAABB(renderer->GetGameObject(), bounds));
    EXPECT_EQ(bounds.m_Center, Vector3f(-2, 0, 0));
    Vector3f centre, extents;
    ASSERT_TRUE(GetLocalRendererBounds(renderer->GetGameObject(), centre, extents));
    EXPECT_EQ(extents, Vector3f(0.5f, 0.5f, 0.5f));
}

// The engine's graphics start-up makes the hidden identity object; a statically batched renderer
// whose batch root is gone draws and is bounded in its space; the shutdown lets the destruction
// of all objects take it. An engine started again in the process makes a new one.
TEST_F(RendererTest, AStaticBatchWithoutItsRootUsesTheIdentityTransformTheEngineMakesAndLetsGo)
{
    const PlayerServices savedServices = GetPlayerServices();
    // What other libraries hang on graphics start-up stays out of this test.
    CallbackList<>& started = GetGlobalCallbacks().didInitializeEngineGraphics;
    const CallbackList<> savedStarted = started;
    TestRenderer* renderer = Make(Vector3f(3, 0, 0));
    renderer->SetStaticBatchInfo(0, 1);
    renderer->SetStaticBatchRootID(0x7FFFFFF0); // no such transform
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE(testing::Message() << "engine start " << start);
        ResetPlayerStateForTests();
        // The engine's part of the shutdown stands in for itself with its first step only: the
        // objects' clean-up raises the engine clean-up's list first (the rest of it would take
        // this test's objects too).
        PlayerServices services;
        services.cleanupEngine = [] { GetGlobalCallbacks().beforeCleanupEngine.Invoke(); };
        SetPlayerServices(services);
        started = CallbackList<>();
        ASSERT_TRUE(PlayerInitEngineGraphics());
        started = savedStarted;

        GameObject* identity = FindGameObjectNamed("InternalIdentityTransform");
        ASSERT_NE(identity, nullptr);
        EXPECT_EQ(identity->GetHideFlags(), 125u);
        Transform* transform = identity->QueryComponent<Transform>();
        ASSERT_NE(transform, nullptr);
        EXPECT_FALSE(transform->IsInSceneRootList()) << "no scene lists it among its roots, nor unloads it";
        EXPECT_EQ(renderer->GetRenderTransform(), transform);
        renderer->MarkTransformDirty();
        EXPECT_EQ(renderer->GetWorldBounds().m_Center, Vector3f(0, 0, 0)) << "world space, not the game object's";
        // Its matrix is the one drawn with and bounded by.
        transform->SetPosition(Vector3f(0, 2, 0));
        renderer->MarkTransformDirty();
        EXPECT_EQ(renderer->GetWorldBounds().m_Center, Vector3f(0, 2, 0));
        EXPECT_EQ(renderer->GetTransformState().worldMatrix.GetPosition(), Vector3f(0, 2, 0));
        transform->SetPosition(Vector3f(0, 0, 0));

        ASSERT_TRUE(PlayerCleanup(true));
        EXPECT_EQ(identity->GetHideFlags(), 61u) << "the shutdown allows its destruction";
        LogCapture log;
        DestroyObjectHighLevel(identity, true);
        EXPECT_FALSE(log.Contains("is not allowed")) << "the destruction of all objects takes it without complaint";
        EXPECT_EQ(FindGameObjectNamed("InternalIdentityTransform"), nullptr);
        EXPECT_EQ(renderer->GetRenderTransform(), nullptr);
    }
    SetPlayerServices(savedServices);
    ResetPlayerStateForTests();
}

// The re-parenting interest is on while the game object has a renderer in the scene; the node's
// layer follows the game object's.
TEST_F(RendererTest, ReparentInterestAndLayerFollowTheGameObject)
{
    TestRenderer* first = Make(Vector3f(0, 0, 0));
    GameObject& go = first->GetGameObject();
    const Transform& transform = go.GetTransform();
    EXPECT_TRUE(IsRendererReparentWatched(transform));
    first->SetEnabled(false);
    EXPECT_FALSE(IsRendererReparentWatched(transform));
    first->SetEnabled(true);
    EXPECT_TRUE(IsRendererReparentWatched(transform));

    go.SetLayer(9);
    EXPECT_EQ(GetRendererScene().GetNode(first->GetSceneIndex()).layer, 9);

    // A read can point an in-scene renderer at another game object; leaving the scene takes
    // back what it added for the one it was counted under, and leaves the other alone.
    TestRenderer* other = Make(Vector3f(0, 0, 0));
    GameObject& otherGo = other->GetGameObject();
    first->SetGameObjectInternal(&otherGo);
    first->SetEnabled(false);
    first->SetGameObjectInternal(&go);
    EXPECT_FALSE(IsRendererReparentWatched(transform));
    EXPECT_TRUE(IsRendererReparentWatched(otherGo.GetTransform()));
    other->SetEnabled(false);
    EXPECT_FALSE(IsRendererReparentWatched(otherGo.GetTransform()));
}

// A slot's material becomes the renderer's own copy on first access, once; past the end the
// list grows to hold a copy of the default.
TEST_F(RendererTest, MaterialInstancesAreMadeOnceAndTakeTheirSlot)
{
    shadertest::Objects objects;
    Material* shared = objects.MakeMaterial(objects.MakeShader(shadertest::ShaderWith("Tests/RendererInstance", { { shadertest::SimplePass("P") } })));
    shared->SetName("Felt");
    TestRenderer* renderer = Make(Vector3f(0, 0, 0));
    renderer->ResizeMaterials(3);
    renderer->SetMaterial(shared, 0);
    Material* instance = renderer->GetMaterialInstance(0, 1);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, shared);
    EXPECT_STREQ(instance->GetName(), "Felt (Instance)");
    EXPECT_EQ(renderer->GetMaterial(0), instance->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterialCount(), 3);
    EXPECT_EQ(renderer->GetMaterialInstance(0, 1), instance);
    DestroyObjectHighLevel(instance, true);
}

// The renderer writes only a sheet it holds alone: a node's reference makes the next write a
// copy, and the node keeps what it was filled with.
TEST_F(RendererTest, PropertySheetsAreCopiedOnWriteOnceShared)
{
    TestRenderer* renderer = Make(Vector3f(0, 0, 0));
    ShaderPropertySheet* own = renderer->GetPropertySheetForWrite();
    EXPECT_EQ(renderer->GetPropertySheetForWrite(), own);
    own->Retain(); // a queued node's reference
    ShaderPropertySheet* copy = renderer->GetPropertySheetForWrite();
    EXPECT_NE(copy, own);
    EXPECT_EQ(own->GetRefCount(), 1);
    own->Release(own->GetMemLabel());

    ShaderPropertySheet* block = ShaderPropertySheet::Create(kMemDefault);
    block->SetFloat(FastPropertyName("_Glow"), 2.0f);
    block->ComputeHash();
    renderer->SetPropertyBlock(*block);
    ShaderPropertySheet* set = renderer->GetRendererData().node.customProperties;
    EXPECT_EQ(set->GetHash(), block->GetHash());
    renderer->SetPropertyBlock(*block); // the same properties: kept as they are
    EXPECT_EQ(renderer->GetRendererData().node.customProperties, set);
    renderer->ClearPropertyBlock();
    EXPECT_EQ(renderer->GetRendererData().node.customProperties, nullptr);
    block->Release(block->GetMemLabel());
}

namespace renderer_tests
{
class NodeRenderer : public BaseRenderer
{
public:
    NodeRenderer() : BaseRenderer(kRendererIntermediate) {}
    int32_t GetLayer() const override { return layer; }
    int32_t GetMaterialCount() const override { return 0; }
    int32_t GetMaterial(int32_t) const override { return 0; }
    int32_t layer = 0;
};
} // namespace renderer_tests

TEST(CullingScene, LockedRemovalsGoHighestHandleFirstAndBadHandlesAreRefused)
{
    CullingScene scene;
    NodeRenderer renderers[8];
    for (NodeRenderer& r : renderers)
        r.SetSceneIndex(scene.AddRenderer(r));
    scene.SetLocked(true);
    scene.RemoveRenderer(3);
    renderers[3].SetSceneIndex(-1);
    scene.RemoveRenderer(7);
    renderers[7].SetSceneIndex(-1);
    scene.RemoveRenderer(3); // once only
    EXPECT_EQ(scene.GetNodeCount(), 8u);
    scene.SetLocked(false);
    scene.ProcessPending();
    // 7 first (the last node), then 3, which the last node left fills.
    ASSERT_EQ(scene.GetNodeCount(), 6u);
    const int expected[] = { 0, 1, 2, 6, 4, 5 };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(scene.GetRenderer(i), &renderers[expected[i]]) << i;
        EXPECT_EQ(renderers[expected[i]].GetSceneIndex(), i);
    }

    // The range cull: a node range and a layer mask.
    renderers[4].layer = 3;
    scene.GetNode(4).layer = 3;
    const Plane everywhere(Vector3f(1, 0, 0), 1e9f);
    int32_t visible[6];
    ASSERT_EQ(scene.CullRange(&everywhere, 1, ~(1u << 3), 2, 6, visible), 3u);
    EXPECT_EQ(visible[0], 2);
    EXPECT_EQ(visible[1], 3);
    EXPECT_EQ(visible[2], 5);

    for (const SceneHandle bad : { -1, 6, 100 })
    {
        LogCapture log;
        EXPECT_EQ(scene.RemoveRenderer(bad), nullptr);
        EXPECT_TRUE(log.Contains("Invalid SceneHandle")) << bad;
        EXPECT_EQ(scene.GetNodeCount(), 6u);
    }
}
