/*
 * Exercises the effectors, the submerged-area helper and the constant force on small scenes built
 * from scratch in each test. A shared template builds the static zone: one box collider plus the
 * effector under test. Bodies are placed so that they already overlap the zone, the scene is
 * stepped, and the results are read from the library body or contact rather than from the
 * components. The buoyancy and constant force tests skip the step and check a direct call.
 */
#include "Runtime/Physics2D/Effector2D.h"

#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2Contact.h"
#include "Runtime/Physics2D/Testing/Physics2DTestScene.h"

#include <cmath>

namespace effector2dtests
{
using namespace physics2dtestscene;

// A static zone of the given effector over a wide trigger box.
template<class T>
T* MakeZone(Physics2DTestScene& scene, const Vector3f& position, const Vector2f& size, bool trigger = true)
{
    // The zone gets no Rigidbody2D, so it stays put. The box is marked as used only after the
    // effector exists on the object. Pass trigger = false for the kinds that act on solid
    // contacts, such as surface and platform.
    GameObject* go = scene.Make("Zone", position);
    BoxCollider2D* box = scene.Add<BoxCollider2D>(go);
    box->SetSize(size);
    box->SetIsTrigger(trigger);
    T* effector = scene.Add<T>(go);
    box->SetUsedByEffector(true);
    return effector;
}

// Two fixtures on one body give two touch records, yet the force must be 10 and not 20: the
// effector has to group its records by body.
TEST(Physics2DEffectors, AnAreaPushesABodyOnceWhateverItsFixtures)
{
    Physics2DTestScene scene;
    AreaEffector2D* area = MakeZone<AreaEffector2D>(scene, Vector3f(0, 0, 0), Vector2f(10, 10));
    area->m_ForceMagnitude = 10.0f;
    area->m_ForceVariation = 0.0f;
    GameObject* go = scene.Make("Crate");
    Rigidbody2D* body = scene.Add<Rigidbody2D>(go);
    body->SetGravityScale(0.0f);
    scene.Add<BoxCollider2D>(go);
    scene.Add<CircleCollider2D>(go);
    ASSERT_EQ(2, body->GetBody()->GetFixtureCount());
    scene.Step();
    ASSERT_EQ(2u, area->GetTouching().size());
    // The force lands after the step: it is what the next step will integrate.
    EXPECT_FLOAT_EQ(10.0f, body->GetBody()->GetForce().x);
    // The push is purely along x here, so y is only checked for rounding left by the angle's sine.
    EXPECT_NEAR(0.0f, body->GetBody()->GetForce().y, 1e-5f);
}

// For radius 1 centred on the surface, the half disc has area pi / 2 = 1.5708 and its centroid
// lies 4 / (3 pi) = 0.4244 below the line. A surface at -1.5 is under the lowest point, -1, so
// nothing is submerged and the call returns false.
TEST(Physics2DEffectors, AFloatingCircleHalfUnderTheSurface)
{
    Physics2DTestScene scene;
    GameObject* go = scene.Make("Ball");
    scene.Add<Rigidbody2D>(go)->SetGravityScale(0.0f);
    CircleCollider2D* circle = scene.Add<CircleCollider2D>(go);
    circle->SetRadius(1.0f);
    float area = 0.0f;
    Vector2f centroid;
    ASSERT_TRUE(ComputeSubmergedArea2D(*circle->GetFixtures()[0], 0.0f, area, centroid));
    EXPECT_NEAR(0.5f * 3.14159265f, area, 1e-5f);
    EXPECT_NEAR(-4.0f / (3.0f * 3.14159265f), centroid.y, 1e-5f);
    EXPECT_FALSE(ComputeSubmergedArea2D(*circle->GetFixtures()[0], -1.5f, area, centroid));
    // A box half under: half its area, its centroid a quarter of its height below the surface.
    BoxCollider2D* box = scene.Add<BoxCollider2D>(scene.Make("Box", Vector3f(5, 0, 0)));
    box->SetSize(Vector2f(2, 2));
    ASSERT_TRUE(ComputeSubmergedArea2D(*box->GetFixtures()[0], 0.0f, area, centroid));
    // The 2 x 2 box spans y from -1 to 1, so the lower half is 2 wide and 1 high: area 2, centroid
    // at y = -0.5.
    EXPECT_NEAR(2.0f, area, 1e-4f);
    EXPECT_NEAR(-0.5f, centroid.y, 1e-4f);
    EXPECT_NEAR(5.0f, centroid.x, 1e-4f);
}

TEST(Physics2DEffectors, ASurfaceSetsTheTangentialSpeedAndLeavesTheSpin)
{
    Physics2DTestScene scene;
    SurfaceEffector2D* surface = MakeZone<SurfaceEffector2D>(scene, Vector3f(0, 0, 0), Vector2f(20, 1), false);
    surface->m_Speed = 3.0f;
    surface->m_SpeedVariation = 0.0f;
    surface->m_ForceScale = 1.0f;
    surface->m_UseContactForce = false;
    // The zone's top is at 0.5; a crate one unit high at 0.99 has its bottom at 0.49 and so
    // touches from the first step.
    GameObject* go = scene.Make("Crate", Vector3f(0, 0.99f, 0));
    Rigidbody2D* body = scene.Add<Rigidbody2D>(go);
    scene.Add<BoxCollider2D>(go);
    body->GetBody()->SetAngularVelocity(0.5f);
    scene.Step();
    ASSERT_FALSE(surface->GetTouching().empty());
    EXPECT_NEAR(3.0f, body->GetBody()->GetLinearVelocity().x, 1e-4f);
    // The spin is sampled after the first step, since solving the contact may change it; the
    // zero-length step must then leave both it and the speed alone.
    const float spin = body->GetBody()->GetAngularVelocity();
    scene.manager->Step(0.0f);
    EXPECT_NEAR(3.0f, body->GetBody()->GetLinearVelocity().x, 1e-4f);
    EXPECT_FLOAT_EQ(spin, body->GetBody()->GetAngularVelocity());
}

TEST(Physics2DEffectors, AOneWayPlatformLetsBodiesUpAndHoldsThemAbove)
{
    struct Case
    {
        const char* name;
        float startY, velocityY, surfaceArc;
        bool disabled;
    };
    // With unit-high crates, -0.9 overlaps the underside of the platform by 0.1 and 0.95 overlaps
    // its top by 0.05. The last two rows differ only in the arc, which shows that an arc of 0
    // accepts no contact.
    const Case cases[] = {
        { "coming up from below", -0.9f, 5.0f, 180.0f, true },
        { "landing from above", 0.95f, -1.0f, 180.0f, false },
        { "any contact with no arc", 0.95f, -1.0f, 0.0f, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Physics2DTestScene scene;
        PlatformEffector2D* platform = MakeZone<PlatformEffector2D>(scene, Vector3f(0, 0, 0), Vector2f(10, 1), false);
        platform->m_SurfaceArc = c.surfaceArc;
        GameObject* go = scene.Make("Crate", Vector3f(0, c.startY, 0));
        Rigidbody2D* body = scene.Add<Rigidbody2D>(go);
        body->SetGravityScale(0.0f);
        scene.Add<BoxCollider2D>(go);
        body->GetBody()->SetLinearVelocity(b2Vec2(0.0f, c.velocityY));
        scene.Step();
        ASSERT_EQ(1u, platform->GetTouching().size());
        const b2Contact* contact = platform->GetTouching()[0].contact;
        EXPECT_EQ(c.disabled, (contact->GetFlags() & b2Contact::e_keptDisabledFlag) != 0);
    }
}

// The record must vanish when the crate is deactivated, even though the collider no longer counts
// as used by the effector. The closing step would walk any record left behind.
TEST(Physics2DEffectors, EffectorRecordsDoNotOutliveTheirContacts)
{
    Physics2DTestScene scene;
    PointEffector2D* point = MakeZone<PointEffector2D>(scene, Vector3f(0, 0, 0), Vector2f(4, 4));
    GameObject* go = scene.Make("Crate");
    scene.Add<Rigidbody2D>(go)->SetGravityScale(0.0f);
    scene.Add<BoxCollider2D>(go);
    scene.Step();
    ASSERT_EQ(1u, point->GetTouching().size());
    // The zone stops being used by the effector while touching, then the crate goes.
    point->GetGameObject().QueryComponent<BoxCollider2D>()->SetUsedByEffector(false);
    go->Deactivate();
    EXPECT_TRUE(point->GetTouching().empty());
    scene.Step();
}

TEST(Physics2DEffectors, ConstantForceAddsItsForceEveryFixedUpdate)
{
    Physics2DTestScene scene;
    GameObject* go = scene.Make("Rocket");
    Rigidbody2D* body = scene.Add<Rigidbody2D>(go);
    ConstantForce2D* force = scene.Add<ConstantForce2D>(go);
    force->m_Force = Vector2f(0, 5);
    force->m_Torque = 90.0f;
    // Called directly, so the accumulators hold exactly one update: 5 along y, and 90 degrees
    // turned into pi / 2 = 1.5708 of torque.
    force->FixedUpdate();
    EXPECT_FLOAT_EQ(5.0f, body->GetBody()->GetForce().y);
    EXPECT_NEAR(0.5f * 3.14159265f, body->GetBody()->GetTorque(), 1e-5f);
}
} // namespace effector2dtests
