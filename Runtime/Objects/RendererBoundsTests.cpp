#include "Runtime/Objects/RendererBounds.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

namespace rendererboundstests_detail
{
// The transform stands in for the renderer component: these tests only need something to find.
AABB g_World;
AABB g_Local;
Matrix4x4f g_Own;

// The renderer class installs the real services once per process: the test's stand-ins give
// them back at its end, whatever the test's outcome.
struct ServicesRestore
{
    // Read when the object is constructed, so it must exist before the first InstallServices call.
    const RendererBoundsServices previous = GetRendererBoundsServices();
    ~ServicesRestore() { SetRendererBoundsServices(previous); }
};

void InstallServices(bool withType)
{
    RendererBoundsServices s;
    s.rendererType = withType ? Transform::GetTypeStatic() : nullptr;
    // Function pointers cannot carry captures, so the lambdas read the globals at call time; a
    // case may set its boxes after installing.
    s.getWorldAABB = [](Component&) { return g_World; };
    s.getTransformInfo = [](Component&, Matrix4x4f& m, AABB& local) { m = g_Own; local = g_Local; };
    // The cast holds because rendererType is Transform's own type, so the component found is a
    // Transform.
    s.getTransform = [](Component& c) { return static_cast<Transform*>(&c); };
    SetRendererBoundsServices(s);
}

void Destroy(GameObject* go)
{
    // Takes components from the back and unlinks each one before freeing it, so the container
    // never holds a freed pointer.
    while (go->GetComponentCount() > 0)
    {
        Component* c = go->GetComponentPtrAtIndex(go->GetComponentCount() - 1);
        go->GetComponentContainerInternal().pop_back();
        c->SetGameObjectInternal(nullptr);
        Object::DestroyAndFree(c);
    }
    Object::DestroyAndFree(go);
}
} // namespace rendererboundstests_detail

using namespace rendererboundstests_detail;

TEST(RendererBounds, FlatOrMissingRenderersGiveZero)
{
    EnsureObjectModel();
    const ServicesRestore restore;
    GameObject* go = CreateGameObjectWithHideFlags("Bounds", false, 0, "Transform", nullptr);
    go->FindTransform()->SetLocalPosition(Vector3f(10, 0, 0));
    struct Case
    {
        const char* name;
        bool withType;
        AABB world;
        AABB local;
        bool expected;
        Vector3f expectedComputedCenter;
    };
    const AABB flat(Vector3f(1, 2, 3), Vector3f(0, 0, 0));
    const AABB box(Vector3f(1, 2, 3), Vector3f(0, 0.5f, 0));
    const Case cases[] = {
        { "no renderer", false, box, box, false, Vector3f(0, 0, 0) },
        { "flat in all three axes", true, flat, flat, false, Vector3f(0, 0, 0) },
        { "flat in two axes only", true, box, box, true, Vector3f(13, 2, 3) },
    };
    g_Own.SetTranslate(Vector3f(2, 0, 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        InstallServices(c.withType);
        g_World = c.world;
        g_Local = c.local;
        // Starts at nines, so the zeros expected on failure must have been written by the query.
        AABB out(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
        EXPECT_EQ(GetRendererWorldAABB(*go, out), c.expected);
        EXPECT_EQ(out.m_Center, c.expected ? c.world.m_Center : Vector3f(0, 0, 0));
        EXPECT_EQ(out.m_Extent, c.expected ? c.world.m_Extent : Vector3f(0, 0, 0));
        AABB computed(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
        EXPECT_EQ(ComputeRendererWorldAABB(*go, computed), c.expected);
        EXPECT_EQ(computed.m_Center, c.expectedComputedCenter) << "transform (10) after the renderer's own matrix (2)";
    }
    Destroy(go);
}
