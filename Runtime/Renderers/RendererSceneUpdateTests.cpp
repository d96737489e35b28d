#include "Runtime/Renderers/RendererSceneUpdate.h"

#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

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
