/*
 * Checks how box, sphere and capsule colliders turn their size, radius, height and centre, with
 * the scale of the Transform, into kit shapes. Values are set through the collider and read back
 * from the kit's geometry, by raycasts or as bounds, so that both ends of the conversion are
 * covered. Bad input such as negative, zero or out-of-range values has its own cases. The last
 * test swaps the global renderer services to see colliders fit themselves to bounds.
 */
#include "Runtime/Physics3D/Physics3D.h"

#include "Runtime/Objects/RendererBounds.h"
#include "Runtime/Physics3D/CharacterController.h"
#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"

#include <cmath>
#include <limits>

namespace primitivecolliderstests
{
using namespace physicstestscene;
using namespace physx;

TEST(PrimitiveColliders, BoxExtentsArePositiveAtLeastEpsilonAndWarnOnceForNegativeScale)
{
    PhysicsTestScene scene;
    struct Case
    {
        Vector3f scale, size, expected;
        size_t pending;
    };
    // The smallest half extent a box may get: a size of zero still yields a box with some
    // thickness.
    const float e = std::numeric_limits<float>::epsilon();
    // A half extent is half of size times scale, without its sign: -2 * 1 gives 1 and a size of -1
    // gives 0.5. Only negative values leave a message pending; the zero size is raised to epsilon
    // silently.
    const Case cases[] = {
        { Vector3f(-2, 1, 1), Vector3f(1, 1, 1), Vector3f(1, 0.5f, 0.5f), 1 },
        { Vector3f(1, 1, 1), Vector3f(0, 2, 4), Vector3f(e, 1, 2), 0 },
        { Vector3f(1, 1, 1), Vector3f(1, -1, 1), Vector3f(0.5f, 0.5f, 0.5f), 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.scale.x << " " << c.size.y);
        GameObject* go = scene.Make("Box");
        go->GetTransform().SetLocalScale(c.scale);
        BoxCollider* box = scene.Add<BoxCollider>(go);
        box->SetSize(c.size);
        PxBoxGeometry geometry;
        ASSERT_TRUE(box->GetShape()->getBoxGeometry(geometry));
        EXPECT_FLOAT_EQ(c.expected.x, geometry.halfExtents.x);
        EXPECT_FLOAT_EQ(c.expected.y, geometry.halfExtents.y);
        EXPECT_FLOAT_EQ(c.expected.z, geometry.halfExtents.z);
        // However often the extents are computed again, the record is pending once.
        box->BoxExtents();
        box->SetSize(c.size);
        EXPECT_EQ(c.pending, scene.manager->GetPendingShapeMessageCount());
        // Opened just before the step, since that is when pending records are printed.
        LogCapture log;
        scene.Step();
        EXPECT_EQ(c.pending, log.Count("BoxColliders does not support negative scale or size."));
        EXPECT_EQ(0u, scene.manager->GetPendingShapeMessageCount());
        // Removed before the next case, so that only one box is in the scene at a time.
        DestroyObjectHighLevel(go, true);
    }
}

TEST(PrimitiveColliders, SphereRadiusTakesTheLargestAbsoluteScaleAndBoundsFollowIt)
{
    PhysicsTestScene scene;
    GameObject* go = scene.Make("Sphere", Vector3f(1, 2, 3));
    // The largest absolute scale is 3, so the default radius of 0.5 becomes 1.5. The -2 loses to
    // it and its sign has no effect.
    go->GetTransform().SetLocalScale(Vector3f(1, 3, -2));
    SphereCollider* sphere = scene.Add<SphereCollider>(go);
    PxSphereGeometry geometry;
    ASSERT_TRUE(sphere->GetShape()->getSphereGeometry(geometry));
    EXPECT_FLOAT_EQ(1.5f, geometry.radius);
    sphere->SetCenter(Vector3f(0, 1, 0));
    Vector3f center, extents;
    sphere->GetBounds(center, extents);
    // The centre is scaled along with the object: 2 from the position plus 1 * 3 from the centre.
    EXPECT_NEAR(5.0f, center.y, 1e-5f);
    EXPECT_EQ(Vector3f(1.5f, 1.5f, 1.5f), extents);
    sphere->SetRadius(0.0f);
    ASSERT_TRUE(sphere->GetShape()->getSphereGeometry(geometry));
    // A radius of zero is raised to a small positive one, which the kit needs for a valid sphere.
    EXPECT_FLOAT_EQ(1e-5f, geometry.radius);
}

TEST(PrimitiveColliders, CapsuleDimensionsClampTheLengthAndTheRadius)
{
    PhysicsTestScene scene;
    struct Case
    {
        const char* name;
        float radius, height;
        int32_t direction;
        Vector3f scale;
        float expectedRadius, expectedLength;
    };
    // The length is the straight part: scaled height minus twice the scaled radius, at least 1e-5.
    // The radius takes the larger scale of the two other axes. Along X that is 0.5 * 3 = 1.5, and
    // 2 * 2 - 3 = 1 is left. The negative radius is clamped only after the length was worked out,
    // so 1 - 2 * -0.5 gives 2.
    const Case cases[] = {
        { "height 1, radius 0.5", 0.5f, 1.0f, 1, Vector3f(1, 1, 1), 0.5f, 1e-5f },
        { "tall", 0.5f, 3.0f, 1, Vector3f(1, 1, 1), 0.5f, 2.0f },
        { "negative radius", -0.5f, 1.0f, 1, Vector3f(1, 1, 1), 1e-5f, 2.0f },
        { "along X, scaled", 0.5f, 2.0f, 0, Vector3f(2, 1, 3), 1.5f, 1.0f },
        { "along Z", 0.25f, 2.0f, 2, Vector3f(1, 2, 1), 0.5f, 1.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = scene.Make(c.name);
        go->GetTransform().SetLocalScale(c.scale);
        CapsuleCollider* capsule = scene.Add<CapsuleCollider>(go);
        capsule->SetDirection(c.direction);
        capsule->SetRadius(c.radius);
        capsule->SetHeight(c.height);
        const CapsuleDimensions d = capsule->GetDimensions();
        EXPECT_NEAR(c.expectedRadius, d.radius, 1e-6f);
        EXPECT_NEAR(c.expectedLength, d.length, 1e-6f);
        PxCapsuleGeometry geometry;
        ASSERT_TRUE(capsule->GetShape()->getCapsuleGeometry(geometry));
        // The kit wants half of the straight part, without the caps.
        EXPECT_NEAR(d.length * 0.5f, geometry.halfHeight, 1e-6f);
        EXPECT_NEAR(d.radius, geometry.radius, 1e-6f);
    }
}

// The direction indexes the scale: a stored or set value outside 0-2 must not reach it.
TEST(PrimitiveColliders, CapsuleDirectionOutsideTheAxesBecomesY)
{
    PhysicsTestScene scene;
    GameObject* go = scene.Make("Capsule");
    CapsuleCollider* capsule = scene.Add<CapsuleCollider>(go);
    for (int32_t bad : { -1, 3, 1000000 })
    {
        SCOPED_TRACE(bad);
        // A valid axis other than Y comes first, so that the 1 expected below must be the work of
        // the bad value and not left over from before.
        capsule->SetDirection(0);
        capsule->SetDirection(bad);
        EXPECT_EQ(1, capsule->GetDirection());
    }
    // Stored data: the consistency check after the read.
    Object* read = ReadStored("CapsuleCollider", Stored(1, [](auto& t) {
                                  int32_t direction = 7;
                                  t.Transfer(direction, "m_Direction");
                              }));
    CapsuleCollider& stored = static_cast<CapsuleCollider&>(*read);
    // Reading stores the value as it is; only the consistency check corrects it. Code that indexes
    // the scale by the direction therefore has to run after that check.
    EXPECT_EQ(7, stored.GetDirection());
    stored.CheckConsistency();
    EXPECT_EQ(1, stored.GetDirection());
    Object::DestroyAndFree(read);
}

TEST(PrimitiveColliders, CapsuleIsTurnedOntoItsAxis)
{
    PhysicsTestScene scene;
    GameObject* go = scene.Make("Capsule", Vector3f(0, 0, 0));
    CapsuleCollider* capsule = scene.Add<CapsuleCollider>(go);
    // Height counts the caps, so a capsule of height 4 at the origin ends 2 units from it on
    // either side.
    capsule->SetHeight(4.0f);
    // Along Y: the kit's X-axis capsule stands up, so a ray down from above hits at y = 2.
    RaycastHit hit{};
    ASSERT_TRUE(capsule->Raycast(Vector3f(0, 10, 0), Vector3f(0, -1, 0), hit, 100.0f));
    EXPECT_NEAR(2.0f, hit.point.y, 1e-4f);
    // After the change, the same 2 units must be found along Z.
    capsule->SetDirection(2);
    ASSERT_TRUE(capsule->Raycast(Vector3f(0, 0, 10), Vector3f(0, 0, -1), hit, 100.0f));
    EXPECT_NEAR(2.0f, hit.point.z, 1e-4f);
}

TEST(PrimitiveColliders, ChangingTheCentreReposesTheShapeWithoutRebuildingIt)
{
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    Rigidbody* body = scene.BoxBody("Body", Vector3f(0, 0, 0), nullptr, &go);
    SphereCollider* sphere = scene.Add<SphereCollider>(go);
    // The address is enough to tell: a rebuilt shape would be another object, whereas a new centre
    // should change only the local pose.
    const PxShape* before = sphere->GetShape();
    sphere->SetCenter(Vector3f(0, 2, 0));
    EXPECT_EQ(before, sphere->GetShape());
    EXPECT_NEAR(2.0f, sphere->GetShape()->getLocalPose().p.y, 1e-6f);
    EXPECT_EQ(body, sphere->GetAttachedRigidbody());
}

TEST(PrimitiveColliders, ColliderRaycastMissesFromInsideAndReportsNoFace)
{
    PhysicsTestScene scene;
    BoxCollider* box = scene.StaticBox("Box", Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    RaycastHit hit{};
    // A ray that starts inside does not hit the box, however long it is.
    EXPECT_FALSE(box->Raycast(Vector3f(0, 0, 0), Vector3f(1, 0, 0), hit, std::numeric_limits<float>::infinity()));
    ASSERT_TRUE(box->Raycast(Vector3f(-5, 0, 0), Vector3f(1, 0, 0), hit, std::numeric_limits<float>::infinity()));
    // From x = -5 to the near face at -1 is 4. The ray of length 3 below ends short of it.
    EXPECT_NEAR(4.0f, hit.distance, 1e-5f);
    EXPECT_EQ(0xFFFFFFFFu, hit.faceID);
    EXPECT_EQ(box, hit.collider);
    EXPECT_FALSE(box->Raycast(Vector3f(-5, 0, 0), Vector3f(1, 0, 0), hit, 3.0f));
    Vector3f center, extents;
    box->GetBounds(center, extents);
    EXPECT_NEAR(1.0f, extents.x, 1e-5f);
    // Disabled, the collider answers no ray, and its bounds have zero extents instead of keeping
    // the last ones.
    box->SetEnabled(false);
    EXPECT_FALSE(box->Raycast(Vector3f(-5, 0, 0), Vector3f(1, 0, 0), hit, 100.0f));
    box->GetBounds(center, extents);
    EXPECT_EQ(Vector3f(0, 0, 0), extents);
}

TEST(PrimitiveColliders, ShapeDataDescribesEachPrimitive)
{
    PhysicsTestScene scene;
    PhysicsModule& module = GetPhysics3DModule();
    GameObject* go = scene.Make("Shapes", Vector3f(1, 0, 0));
    go->GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    SphereCollider* sphere = scene.Add<SphereCollider>(go);
    CapsuleCollider* capsule = scene.Add<CapsuleCollider>(go);
    capsule->SetHeight(3.0f);
    ColliderShapeData data{};
    ASSERT_TRUE(module.GetColliderShapeData(*sphere, data));
    EXPECT_EQ(2, data.kind);
    // The size is the diameter in world units: radius 0.5 times 2, scaled by 2.
    EXPECT_EQ(Vector3f(2, 2, 2), data.size);
    ASSERT_TRUE(module.GetColliderShapeData(*capsule, data));
    EXPECT_EQ(3, data.kind);
    // For a capsule, x is the scaled diameter and y the full scaled height with its caps, 3 * 2 =
    // 6.
    EXPECT_NEAR(2.0f, data.size.x, 1e-5f);
    EXPECT_NEAR(6.0f, data.size.y, 1e-5f);
    // Setting takes the unscaled height, while the shape data above reports the scaled one.
    module.SetCapsuleHeight(*capsule, 5.0f);
    EXPECT_EQ(5.0f, capsule->GetHeight());
}
// The transform stands in for a renderer whose world bounds are these.
AABB s_RendererBounds;

TEST(PrimitiveColliders, ResetFromContextFitsTheRendererOrFallsBackToTheDefaults)
{
    PhysicsTestScene scene;
    GameObject* go = scene.Make("Fitted");
    BoxCollider* box = scene.Add<BoxCollider>(go);
    SphereCollider* sphere = scene.Add<SphereCollider>(go);
    CapsuleCollider* capsule = scene.Add<CapsuleCollider>(go);
    CharacterController* controller = scene.Add<CharacterController>(go);
    // The services are global, so they are saved here and put back after the loop.
    const RendererBoundsServices previous = GetRendererBoundsServices();
    // The round with a renderer comes first, so the second one starts from fitted values and must
    // really write the defaults.
    for (bool withRenderer : { true, false })
    {
        SCOPED_TRACE(withRenderer);
        RendererBoundsServices services;
        services.rendererType = withRenderer ? Transform::GetTypeStatic() : nullptr;
        // The functions capture nothing, which is why the bounds reach them through a variable at
        // namespace scope.
        services.getWorldAABB = [](Component&) { return s_RendererBounds; };
        services.getTransform = [](Component& c) { return static_cast<Transform*>(&c); };
        SetRendererBoundsServices(services);
        s_RendererBounds = AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2));
        // Values that neither outcome expects, so a reset that leaves them alone is noticed.
        box->SetSize(Vector3f(9, 9, 9));
        capsule->SetDirection(0);
        box->ResetFromContext();
        sphere->ResetFromContext();
        capsule->ResetFromContext();
        controller->ResetFromContext();
        // The bounds hold half sizes, so the extents (0.5, 1, 2) make a box of (1, 2, 4).
        EXPECT_EQ(withRenderer ? Vector3f(1, 2, 4) : Vector3f(1, 1, 1), box->GetSize());
        EXPECT_EQ(withRenderer ? Vector3f(1, 2, 3) : Vector3f(0, 0, 0), box->GetCenter());
        // The largest extent, so the sphere reaches as far as the bounds do on their longest axis.
        EXPECT_EQ(withRenderer ? 2.0f : 0.5f, sphere->GetRadius());
        EXPECT_EQ(withRenderer ? Vector3f(1, 2, 3) : Vector3f(0, 0, 0), sphere->GetCenter());
        // The radius is the larger of the X and Z extents, 2, and the height is twice the Y
        // extent, 2. The direction goes back to Y in both rounds.
        EXPECT_EQ(withRenderer ? 2.0f : 0.5f, capsule->GetRadius());
        EXPECT_EQ(withRenderer ? 2.0f : 1.0f, capsule->GetHeight());
        EXPECT_EQ(1, capsule->GetDirection());
        // The controller reaches the bounds' far sides from its object's origin.
        EXPECT_EQ(withRenderer ? 5.0f : 0.5f, controller->m_Radius);
        // On Y the far side is at 2 + 1 = 3, doubled to 6 for the height. The radius of 5 comes
        // from Z, 3 + 2, which lies further out than X with 1.5.
        EXPECT_EQ(withRenderer ? 6.0f : 2.0f, controller->m_Height);
        // Without a renderer that draws a combined mesh there is nothing to warn about.
        EXPECT_FALSE(box->GetStaticCombineMessage().linked);
    }
    SetRendererBoundsServices(previous);
}
} // namespace primitivecolliderstests
