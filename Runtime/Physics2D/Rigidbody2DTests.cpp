#include "Runtime/Physics2D/Rigidbody2D.h"

#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Testing/Physics2DTestScene.h"

namespace rigidbody2dtests
{
using namespace physics2dtestscene;

// Frozen axes hold through the fixed steps while the free ones move: a falling body pushed
// sideways keeps the x it was frozen at, or the y, or both; a static body needs no joints.
TEST(Physics2DRigidbody, FrozenAxesHoldWhileTheBodyIsPushedAndFalls)
{
    struct Case
    {
        const char* name;
        int32_t constraints;
        RigidbodyType2D type;
        int32_t joints;
        bool xHeld, yHeld;
    };
    const Case cases[] = {
        { "nothing frozen", 0, kRigidbodyDynamic, 0, false, false },
        { "x frozen", kFreezePositionX, kRigidbodyDynamic, 1, true, false },
        { "y frozen", kFreezePositionY, kRigidbodyDynamic, 1, false, true },
        { "both frozen", kFreezePositionX | kFreezePositionY, kRigidbodyDynamic, 2, true, true },
        { "a static body", kFreezePositionX | kFreezePositionY, kRigidbodyStatic, 0, true, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Physics2DTestScene scene;
        GameObject* go = scene.Make("Puck", Vector3f(2.0f, 5.0f, 0.0f));
        scene.Add<BoxCollider2D>(go);
        auto* body = scene.Add<Rigidbody2D>(go);
        body->SetBodyType(c.type);
        body->SetConstraints(c.constraints);
        EXPECT_EQ(c.joints, scene.world->GetJointCount());
        body->AddForce(Vector2f(3.0f, 0.0f), kForceModeImpulse);
        scene.Step(30);
        const Vector3f p = go->GetTransform().GetPosition();
        if (c.xHeld)
        {
            EXPECT_NEAR(2.0f, p.x, 1e-3f);
        }
        else
        {
            EXPECT_GT(p.x, 3.0f);
        }
        if (c.yHeld)
        {
            EXPECT_NEAR(5.0f, p.y, 1e-3f);
        }
        else
        {
            EXPECT_LT(p.y, 4.0f);
        }
        // Moving the frozen body puts its joints where it now is.
        go->GetTransform().SetPosition(Vector3f(-4.0f, 1.0f, 0.0f));
        scene.Step(5);
        const Vector3f moved = go->GetTransform().GetPosition();
        if (c.xHeld)
        {
            EXPECT_NEAR(-4.0f, moved.x, 1e-3f);
        }
        if (c.yHeld)
        {
            EXPECT_NEAR(1.0f, moved.y, 1e-3f);
        }
        EXPECT_EQ(c.joints, scene.world->GetJointCount());
    }
}
} // namespace rigidbody2dtests

namespace rigidbody2dtests
{
// A body with nothing attached has nothing to refilter, so refreshing its colliders (a body-type
// change, a Transform move) leaves it asleep; a body with a collider is woken.
TEST(Physics2DRigidbody, ARefreshWakesTheBodyOnlyWhenItHasAttachedColliders)
{
    struct Case
    {
        const char* name;
        bool collider;
        bool moveTransform; // else a forced body-type change
        bool awakeAfter;
    };
    const Case cases[] = {
        { "type change, no collider", false, false, false },
        { "type change, a collider", true, false, true },
        { "moved, no collider", false, true, false },
        { "moved, a collider", true, true, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Physics2DTestScene scene;
        GameObject* go = scene.Make("Body", Vector3f(0.0f, 0.0f, 0.0f));
        if (c.collider)
            scene.Add<BoxCollider2D>(go);
        auto* body = scene.Add<Rigidbody2D>(go);
        body->SetBodyType(kRigidbodyKinematic);
        body->SetAwake(false);
        ASSERT_FALSE(body->IsAwake());
        if (c.moveTransform)
        {
            go->GetTransform().SetPosition(Vector3f(3.0f, 1.0f, 0.0f));
            scene.Step(1);
        }
        else
            body->SetBodyType(kRigidbodyKinematic, true);
        EXPECT_EQ(c.awakeAfter, body->IsAwake());
    }
}
} // namespace rigidbody2dtests
