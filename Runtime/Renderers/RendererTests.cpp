#include "Runtime/Renderers/Renderer.h"

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>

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
        return renderer;
    }
    std::vector<GameObject*> m_Made;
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
    const Case cases[] = { { 0, 0, { 0, 1, 2, 3, 4 } }, { 0, 3, { 0, 1, 2, 2, 2 } }, { 4, 3, { 4, 5, 6, 6, 6 } }, { 2, 1, { 2, 2, 2, 2, 2 } } };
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
}
