/*
 * Runs the physics module against live scenes built by PhysicsTestScene and compares what comes
 * back with what was set up. Some tests use the module's own calls, while others look at the PhysX
 * scene, height field or material underneath. The scene and its manager are shared state reached
 * through global accessors. Where a scene is remade, the order matters: the setting is changed,
 * the unload callback is invoked, and only then is the scene fetched again.
 */
#include "Runtime/Physics3D/Physics3D.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"

#include <algorithm>

namespace physicsmoduletests
{
using namespace physicstestscene;

TEST(PhysicsModule, CollidersInChildrenLeaveOutInactiveAndDisabledOnesUnlessAsked)
{
    PhysicsTestScene scene;
    GameObject* root = scene.Make("Root");
    BoxCollider* own = scene.Add<BoxCollider>(root);
    GameObject* hidden = scene.Make("Hidden", Vector3f(0, 0, 0), root);
    BoxCollider* inactive = scene.Add<BoxCollider>(hidden);
    // Inactivity and disablement are tested on separate colliders, so each flag has one that it
    // alone can bring back.
    hidden->SetActive(false);
    GameObject* child = scene.Make("Child", Vector3f(0, 0, 0), root);
    BoxCollider* disabled = scene.Add<BoxCollider>(child);
    disabled->SetEnabled(false);
    // A disabled collider has no kit shape, yet the search below must still return it when asked
    // to.
    EXPECT_EQ(nullptr, disabled->GetShape());
    struct Case
    {
        int32_t includeInactive, includeDisabled;
        std::vector<Collider*> expected;
    };
    const Case cases[] = {
        { 0, 0, { own } },
        { 1, 0, { own, inactive } },
        { 0, 1, { own, disabled } },
        { 1, 1, { own, inactive, disabled } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.includeInactive << ", " << c.includeDisabled);
        dynamic_array<Collider*> found(kMemTempAlloc);
        GetPhysics3DModule().GetCollidersInChildren(*root, c.includeInactive, c.includeDisabled, found);
        // The order of discovery is not under test, so both lists are sorted by address before
        // they are compared.
        std::vector<Collider*> sorted(found.begin(), found.end()), expected = c.expected;
        std::sort(sorted.begin(), sorted.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, sorted);
    }
}

TEST(PhysicsModule, BodyStateAndBoxShapeDataReadAsTheKitHasThem)
{
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    Rigidbody* body = scene.BoxBody("Body", Vector3f(1, 2, 3), nullptr, &go);
    PhysicsModule& module = GetPhysics3DModule();
    RigidbodyState state{ Vector3f(4, 5, 6), Quaternionf(0, 0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 2, 0) };
    module.SetRigidbodyState(*body, state);
    RigidbodyState read{};
    module.GetRigidbodyState(*body, read);
    EXPECT_EQ(Vector3f(4, 5, 6), read.position);
    EXPECT_EQ(Vector3f(1, 0, 0), read.velocity);
    EXPECT_EQ(Vector3f(0, 2, 0), read.angularVelocity);
    EXPECT_EQ(Vector3f(1, 0, 0), module.GetRigidbodyVelocity(*body));
    EXPECT_FALSE(module.IsRigidbodyKinematic(*body));
    EXPECT_EQ(Vector3f(0, -9.81f, 0), module.GetGravity());

    BoxCollider* box = go->QueryComponent<BoxCollider>();
    // The reported size must follow the scale, (2, 1, 1) here, and the centre must land 2 * 0.5 =
    // 1 along the local x axis. The expected position comes from the transform itself, so the
    // check holds wherever the body stands.
    go->GetTransform().SetLocalScale(Vector3f(2, 1, 1));
    box->SetCenter(Vector3f(0.5f, 0, 0));
    ColliderShapeData data{};
    ASSERT_TRUE(module.GetColliderShapeData(*box, data));
    EXPECT_EQ(1, data.kind);
    EXPECT_EQ(Vector3f(2, 1, 1), data.size);
    EXPECT_EQ(go->GetTransform().TransformPoint(Vector3f(0.5f, 0, 0)), data.position);
}

// The scene is made with patch friction, dynamic trees for static and for dynamic shapes, and
// a dynamic tree rebuilt over 100 steps.
TEST(PhysicsModule, TheSceneKeepsTheSolverAndPruningChoicesItWasMadeWith)
{
    using namespace physx;
    PhysicsTestScene scene;
    const PxScene* kitScene = GetPhysicsScene();
    ASSERT_NE(nullptr, kitScene);
    EXPECT_EQ(PxFrictionType::ePATCH, kitScene->getFrictionType());
    EXPECT_EQ(PxPruningStructureType::eDYNAMIC_AABB_TREE, kitScene->getStaticStructure());
    EXPECT_EQ(PxPruningStructureType::eDYNAMIC_AABB_TREE, kitScene->getDynamicStructure());
    EXPECT_EQ(100u, kitScene->getDynamicTreeRebuildRateHint());
}

TEST(PhysicsModule, AnEmptiedSceneIsMadeAgainWithTheCurrentSettingsAndAnInhabitedOneKept)
{
    using namespace physx;
    {
        PhysicsTestScene scene;
        // The static box makes this scene an inhabited one: the callback leaves it alone, and the
        // flag stays 0 although the setting was switched on.
        scene.StaticBox("Box", Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        scene.manager->SetEnableAdaptiveForce(true);
        GetGlobalCallbacks().didUnloadScenes.Invoke();
        EXPECT_EQ(0u, GetPhysicsScene()->getFlags() & PxSceneFlag::eADAPTIVE_FORCE);
    }
    {
        PhysicsTestScene scene;
        // A material alone does not keep the scene from being remade, and it must still have a kit
        // object afterwards.
        PhysicMaterial* material = Object::Produce<PhysicMaterial>();
        material->ResetToDefaults();
        material->AwakeAfterLoad(0);
        scene.manager->SetEnableAdaptiveForce(true);
        GetGlobalCallbacks().didUnloadScenes.Invoke();
        EXPECT_NE(0u, GetPhysicsScene()->getFlags() & PxSceneFlag::eADAPTIVE_FORCE);
        EXPECT_EQ(scene.manager, GetPhysicsScene()->getSimulationEventCallback());
        EXPECT_NE(nullptr, material->GetKitMaterial());
        // The new scene simulates.
        GameObject* go = nullptr;
        scene.BoxBody("Body", Vector3f(0, 5, 0), nullptr, &go);
        EXPECT_TRUE(scene.Step());
        EXPECT_LT(go->GetTransform().GetPosition().y, 5.0f);
        Object::DestroyAndFree(material);
    }
    // Without a manager the scene is made with the defaults again.
    GetGlobalCallbacks().didUnloadScenes.Invoke();
    EXPECT_EQ(0u, GetPhysicsScene()->getFlags() & PxSceneFlag::eADAPTIVE_FORCE);
}

} // namespace physicsmoduletests

namespace physicsmoduletests
{
TEST(PhysicsModule, AHeightFieldKeepsItsSamplesInRowMajorOrderWithHeightZeroAtTheOrigin)
{
    using namespace physx;
    PhysicsTestScene scene;
    // 3 x 3 sample words, x * columns + z; the middle one raised (the words' upper bytes carry
    // the material and tessellation bits, which the heights ignore).
    const uint32_t samples[9] = { 0x800000u, 0x800000u, 0x800000u, 0x800000u, 0x80000Au, 0x800000u, 0x800000u, 0x800000u, 0x800000u };
    HeightFieldDescription description{ 3, 3, 1, 4, samples, -1.0f, 4.0f, 0 };
    PxHeightField* field = static_cast<PxHeightField*>(GetPhysics3DModule().CreateHeightField(description));
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(3u, field->getNbRows());
    // Sample (1, 1) is word 1 * 3 + 1 = 4, whose low 16 bits are 0x000A = 10. The low bits of the
    // other words are 0.
    EXPECT_EQ(10, field->getSample(1, 1));
    EXPECT_EQ(0, field->getSample(0, 1));
    HeightFieldDescription empty{ 0, 3, 1, 4, samples, -1.0f, 4.0f, 0 };
    EXPECT_EQ(nullptr, GetPhysics3DModule().CreateHeightField(empty));

    PxRigidStatic* actor = GetPhysicsObject()->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    PxHeightFieldGeometry geometry;
    geometry.heightField = field;
    // The raised sample stands 10 * 0.1 = 1 high. Row and column scales keep their default of 1,
    // so it lies at x = 1, z = 1, under the first ray.
    geometry.heightScale = 0.1f;
    PxMaterial* material = GetKitDefaultMaterial();
    ASSERT_NE(nullptr, actor->createShape(geometry, &material, 1, PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE));
    GetPhysicsScene()->addActor(*actor);
    RaycastHit hit;
    ASSERT_TRUE(GetPhysics3DRaycast().Raycast(Vector3f(1, 5, 1), Vector3f(0, -1, 0), 10.0f, 0xFFFFFFFFu, 0, hit));
    EXPECT_NEAR(1.0f, hit.point.y, 1e-3f);
    // The cell is split along its (x0, z0)-(x1, z1) diagonal: below it the height follows z.
    EXPECT_TRUE(GetPhysics3DRaycast().Raycast(Vector3f(0.5f, 5, 0.25f), Vector3f(0, -1, 0), 10.0f, 0xFFFFFFFFu, 0, hit));
    // At x = 0.5, z = 0.25 the ray meets the triangle (0, 0), (1, 0), (1, 1) with heights 0, 0 and
    // 1, which gives 0.25. The cell's other triangle would give 0.5 in its plane, and a split
    // along the other diagonal 0.
    EXPECT_NEAR(0.25f, hit.point.y, 1e-3f);
    // The actor was made straight in the kit and its shape's user data names no collider, so the
    // hit converts to a null one.
    EXPECT_EQ(nullptr, hit.collider);
    actor->release();
    field->release();
}
} // namespace physicsmoduletests
