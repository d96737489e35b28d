/*
 * Checks how stored and set values reach the kit material: loading old data, replacing unknown
 * combine modes, clamping bounciness and driving the kit's default material. The tests run inside
 * a PhysicsTestScene, wake materials by hand where the kit's side matters, and then compare the
 * getters with what the kit reports. Materials a test makes or loads are destroyed by that test
 * before its scene goes out of scope.
 */
#include "Runtime/Physics3D/PhysicMaterial.h"

#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"

namespace physicmaterialtests
{
using namespace physicstestscene;
using namespace physx;

TEST(PhysicMaterial, OldBouncynessLoadsIntoBounciness)
{
    PhysicsTestScene scene;
    Object* object = ReadStored("PhysicMaterial", Stored(1, [](auto& t) {
                                    float dynamicFriction = 0.25f, bounce = 0.75f;
                                    t.Transfer(dynamicFriction, "dynamicFriction");
                                    t.Transfer(bounce, "bouncyness");
                                }));
    const PhysicMaterial& material = static_cast<PhysicMaterial&>(*object);
    EXPECT_FLOAT_EQ(0.75f, material.GetBounciness());
    EXPECT_FLOAT_EQ(0.25f, material.GetDynamicFriction());
    // The stored data has no static friction, so the field keeps its initial 0.6.
    EXPECT_FLOAT_EQ(0.6f, material.GetStaticFriction());
    Object::DestroyAndFree(object);
}

TEST(PhysicMaterial, StoredCombineModesTheKitDoesNotKnowBecomeAverage)
{
    PhysicsTestScene scene;
    Object* object = ReadStored("PhysicMaterial", Stored(1, [](auto& t) {
                                    // One value lies above the valid range 0 to 3 and one below
                                    // it, so both ends of the check are exercised.
                                    int32_t friction = 7, bounce = -1;
                                    t.Transfer(friction, "frictionCombine");
                                    t.Transfer(bounce, "bounceCombine");
                                }));
    PhysicMaterial& material = static_cast<PhysicMaterial&>(*object);
    // This has to run before the wake, which hands the stored modes to the kit as they are.
    material.CheckConsistency();
    material.AwakeAfterLoad(0);
    EXPECT_EQ(0, material.GetFrictionCombine());
    EXPECT_EQ(0, material.GetBounceCombine());
    EXPECT_EQ(PxCombineMode::eAVERAGE, material.GetKitMaterial()->getRestitutionCombineMode());
    material.SetBounceCombine(2);
    EXPECT_EQ(PxCombineMode::eMULTIPLY, material.GetKitMaterial()->getRestitutionCombineMode());
    // 4 is the first value past the maximum mode, 3, so the setter falls back to 0 instead of
    // keeping the earlier 2.
    material.SetBounceCombine(4);
    EXPECT_EQ(0, material.GetBounceCombine());
    Object::DestroyAndFree(object);
}

TEST(PhysicMaterial, BouncinessIsClampedOnlyOnItsWayToTheKit)
{
    PhysicsTestScene scene;
    struct Case
    {
        float bounciness;
        float restitution;
    };
    // One case above the range, one below it and one inside it, which must pass through unchanged.
    const Case cases[] = { { 1.5f, 1.0f }, { -0.2f, 0.0f }, { 0.4f, 0.4f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bounciness);
        PhysicMaterial* material = Object::Produce<PhysicMaterial>();
        material->ResetToDefaults();
        material->SetBounciness(c.bounciness);
        material->SetFrictionCombine(3);
        // The kit material is read only after the wake, which makes it if there is none and sends
        // it the combine modes as well.
        material->AwakeAfterLoad(0);
        ASSERT_NE(nullptr, material->GetKitMaterial());
        EXPECT_FLOAT_EQ(c.restitution, material->GetKitMaterial()->getRestitution());
        EXPECT_FLOAT_EQ(c.bounciness, material->GetBounciness());
        EXPECT_EQ(PxCombineMode::eMAX, material->GetKitMaterial()->getFrictionCombineMode());
        Object::DestroyAndFree(material);
    }
}

TEST(PhysicMaterial, TheDefaultMaterialDrivesTheKitsDefaultAndShapesWithoutOne)
{
    PhysicsTestScene scene;
    PhysicMaterial* material = Object::Produce<PhysicMaterial>();
    material->ResetToDefaults();
    material->SetDynamicFriction(0.1f);
    material->SetBounciness(0.9f);
    scene.manager->SetDefaultMaterialID(material->GetInstanceID());
    // The wake ends in Changed, which also writes to the kit's default material once the manager
    // resolves its default to this one. That is how 0.1 and 0.9 get there.
    material->AwakeAfterLoad(0);
    PxMaterial* kitDefault = GetKitDefaultMaterial();
    ASSERT_NE(nullptr, kitDefault);
    EXPECT_FLOAT_EQ(0.1f, kitDefault->getDynamicFriction());
    EXPECT_FLOAT_EQ(0.9f, kitDefault->getRestitution());

    // A shape without a material of its own uses the kit's default; one with a material its own.
    BoxCollider* plain = scene.StaticBox("Plain", Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    BoxCollider* own = scene.StaticBox("Own", Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    PhysicMaterial* ice = Object::Produce<PhysicMaterial>();
    ice->ResetToDefaults();
    ice->AwakeAfterLoad(0);
    own->SetMaterial(ice->GetInstanceID());
    // The checks below compare pointers, not values, so they prove which kit material the shape
    // holds. The count is asserted first because the pointer means something only if one was
    // written.
    PxMaterial* used = nullptr;
    ASSERT_EQ(1u, plain->GetShape()->getMaterials(&used, 1));
    EXPECT_EQ(kitDefault, used);
    ASSERT_EQ(1u, own->GetShape()->getMaterials(&used, 1));
    EXPECT_EQ(ice->GetKitMaterial(), used);

    // Without a default material the kit's default goes back to 0.6, 0.6, 0.
    scene.manager->SetDefaultMaterialID(0);
    // The same kit default pointer is read again afterwards, so this shows the existing object
    // being reset in place.
    scene.manager->SetupDefaultMaterial();
    EXPECT_FLOAT_EQ(0.6f, kitDefault->getDynamicFriction());
    EXPECT_FLOAT_EQ(0.0f, kitDefault->getRestitution());
    // The collider lets go of the material before it is destroyed, so its shape is not left using
    // a released kit material.
    own->SetMaterial(0);
    Object::DestroyAndFree(ice);
    Object::DestroyAndFree(material);
}
} // namespace physicmaterialtests
