#include "Runtime/Renderers/RendererSceneUpdate.h"

#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <vector>

// A renderer on a moving object is culled where the object is after the frame's update, and
// keeps where it was as its previous-frame matrix; one outside the scene is left alone.
TEST(RendererSceneUpdate, RenderersOnMovedObjectsTakeTheirNewWorldData)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    GameObject* go = CreateGameObject("moving", "Transform", "MeshRenderer", nullptr);
    GameObject* off = CreateGameObject("disabled", "Transform", "MeshRenderer", nullptr);
    Renderer* renderer = go->QueryComponent<MeshRenderer>();
    Renderer* disabled = off->QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(disabled, nullptr);
    ASSERT_TRUE(renderer->IsInScene());
    renderer->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));
    disabled->SetEnabled(false);

    go->GetTransform().SetPosition(Vector3f(-3, 2, 6));
    off->GetTransform().SetPosition(Vector3f(5, 0, 0));
    UpdateRendererSceneTransforms();
    go->GetTransform().SetPosition(Vector3f(-3, -0.25f, 6));
    // Until the update the renderer is still culled where it was.
    EXPECT_EQ(renderer->GetRendererData().worldAABB.m_Center, Vector3f(-3, 2, 6));
    UpdateRendererSceneTransforms();
    const RendererData& data = renderer->GetRendererData();
    EXPECT_EQ(data.worldAABB.m_Center, Vector3f(-3, -0.25f, 6));
    EXPECT_EQ(data.worldMatrix.GetPosition(), Vector3f(-3, -0.25f, 6));
    EXPECT_EQ(data.previousWorldMatrix.GetPosition(), Vector3f(-3, 2, 6));
    EXPECT_EQ(disabled->GetRendererData().worldMatrix.GetPosition(), Vector3f(0, 0, 0));

    DestroyObjectHighLevel(go, true);
    DestroyObjectHighLevel(off, true);
}

// The batch update over the job threads: 300 moved renderers, each on a hierarchy of its own
// (so the dispatch splits them over several jobs), all take their new world data, the scene's
// node bounds included, and the ones that did not move keep theirs.
TEST(RendererTransformUpdateJobs, EveryMovedRendererTakesItsWorldDataOnce)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    const int previousWorkers = HasJobQueue() ? GetJobWorkerCount() : 0;
    if (HasJobQueue())
        DestroyJobQueue();
    CreateJobQueue("Renderer update test jobs", "Worker Thread", 3);
    RendererKindUpdateTable& table = GetRendererKindUpdateTable();
    CullingScene& scene = GetRendererScene();
    std::vector<GameObject*> objects;
    std::vector<Renderer*> renderers;
    for (int i = 0; i < 300; ++i)
    {
        GameObject* go = CreateGameObject("moving", "Transform", "MeshRenderer", nullptr);
        objects.push_back(go);
        renderers.push_back(go->QueryComponent<MeshRenderer>());
        renderers.back()->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    }
    table.AdvanceFrame();
    table.ProcessTransformChanges(scene);
    for (int i = 0; i < 300; ++i)
        if (i % 2 == 0)
            objects[i]->GetTransform().SetPosition(Vector3f(static_cast<float>(i), 1, 0));
    table.AdvanceFrame();
    table.ProcessTransformChanges(scene);
    for (int i = 0; i < 300; ++i)
    {
        const Vector3f expected = i % 2 == 0 ? Vector3f(static_cast<float>(i), 1, 0) : Vector3f(0, 0, 0);
        const RendererData& data = renderers[i]->GetRendererData();
        ASSERT_TRUE(renderers[i]->IsInScene());
        EXPECT_EQ(data.worldAABB.m_Center, expected) << i;
        EXPECT_EQ(scene.GetBounds()[renderers[i]->GetSceneIndex()].m_Center, expected) << i;
        EXPECT_EQ(data.previousWorldMatrix.GetPosition(), Vector3f(0, 0, 0)) << i;
        EXPECT_EQ(renderers[i]->GetTransformUpdateFrame(), table.GetCurrentFrame() - (i % 2 == 0 ? 0 : 1)) << i;
    }
    for (GameObject* go : objects)
        DestroyObjectHighLevel(go, true);
    DestroyJobQueue();
    if (previousWorkers > 0)
        CreateJobQueue("Renderer update test jobs", "Worker Thread", previousWorkers);
}

// The renderer scene's refresh pass: a renderer whose shadow-casting mode changed without its
// scene node hearing of it (a read of its fields) has the node carry the new mode after the pass;
// asked for while the scene is locked (a cull is running), the pass waits for the scene's pending
// work.
TEST(RendererSceneUpdate, TheRefreshPassHasEveryRendererReadItsStateIntoItsNode)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    struct Case
    {
        const char* what;
        bool locked;
    };
    const Case cases[] = { { "unlocked", false }, { "locked", true } };
    CullingScene& scene = GetRendererScene();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* go = CreateGameObject("caster", "Transform", "MeshRenderer", nullptr);
        Renderer* renderer = go->QueryComponent<MeshRenderer>();
        ASSERT_TRUE(renderer->IsInScene());
        ASSERT_EQ(1u, scene.GetNode(renderer->GetSceneIndex()).GetCastShadows());
        uint32_t& flags = renderer->GetRendererData().node.flags;
        flags = (flags & ~kRendererShadowCastingMask) | (2u << kRendererShadowCastingShift);
        EXPECT_EQ(1u, scene.GetNode(renderer->GetSceneIndex()).GetCastShadows());
        if (c.locked)
        {
            scene.SetLocked(true);
            RefreshRendererScene();
            EXPECT_EQ(1u, scene.GetNode(renderer->GetSceneIndex()).GetCastShadows());
            scene.SetLocked(false);
            scene.ProcessPending();
        }
        else
            RefreshRendererScene();
        EXPECT_EQ(2u, scene.GetNode(renderer->GetSceneIndex()).GetCastShadows());
        DestroyObjectHighLevel(go, true);
    }
}
