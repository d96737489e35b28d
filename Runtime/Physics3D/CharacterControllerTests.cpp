/*
 * Moves CharacterControllers through small physics scenes and checks what a move reports and where
 * it leaves the Transform. Player makes the standard controller the tests start from, and
 * ControllerHitReceiver stands in for a script by copying the record that GetDeliveredHit exposes
 * while the hit message is being sent. The tests cover capsule sizes and refused settings,
 * landing, walls and steps, contact filtering, a replaced scene, root motion, and a controller
 * disabled in the middle of a move. Expected positions follow from the default capsule, radius 0.3
 * and height 2.
 */
#include "Runtime/Physics3D/CharacterController.h"

#include "Runtime/Objects/AnimatorMoveData.h"
#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"

namespace charactercontrollertests
{
using namespace physicstestscene;
using namespace physx;

// Counts the controller hits its game object receives, as a script with the method would.
class ControllerHitReceiver : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(ControllerHitReceiver, Component)
public:
    explicit ControllerHitReceiver(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    // The message's own arguments are ignored, because the record comes from GetDeliveredHit. That
    // pointer is null outside a delivery, so the record is copied by value for the test to read
    // after the move.
    static void OnHit(void* receiver, int32_t, MessageData&)
    {
        ControllerHitReceiver& self = *static_cast<ControllerHitReceiver*>(receiver);
        if (const ControllerColliderHitRecord* hit = CharacterController::GetDeliveredHit())
            self.hits.push_back(*hit);
        // Comes after the copy, since disabling releases the kit controller while its Move is
        // still running.
        if (self.disableInHandler != nullptr)
            self.disableInHandler->SetEnabled(false);
    }
    static void InitializeClass()
    {
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kControllerColliderHit, &OnHit,
                                                    Messages::kControllerColliderHit.parameterType);
    }
    std::vector<ControllerColliderHitRecord> hits;
    Collider* disableInHandler = nullptr;
};
ORVEX_DEFINE_OBJECT_CLASS(ControllerHitReceiver)

void RegisterControllerTestClasses()
{
    ObjectClassOptions options;
    // Without this hook the message callback would not be registered and the hits would stay
    // empty.
    options.initializeClass = &ControllerHitReceiver::InitializeClass;
    RegisterObjectClass<ControllerHitReceiver>("ControllerHitReceiver", 99370, options);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterControllerTestClasses);

// A controller standing with its feet at the position, with the default capsule (2 high): added
// from code it first fits a renderer, so it is set back to its defaults.
CharacterController* Player(PhysicsTestScene& scene, const char* name, const Vector3f& feet, GameObject** made = nullptr)
{
    // The Transform sits at the capsule's centre, half of the height 2 above the feet. The extra
    // 0.1 is more than the 0.08 skin, so the capsule starts clear of the ground: feet at y 0 give
    // a centre at y 1.1.
    GameObject* go = scene.Make(name, feet + Vector3f(0, 1.0f + 0.1f, 0));
    if (made != nullptr)
        *made = go;
    CharacterController* controller = scene.Add<CharacterController>(go);
    controller->ResetToDefaults();
    controller->Create(nullptr);
    return controller;
}
} // namespace charactercontrollertests

using namespace charactercontrollertests;

TEST(CharacterController, CapsuleSizeAndRefusedSettings)
{
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    CharacterController* controller = Player(scene, "Player", Vector3f(0, 0, 0), &go);
    ASSERT_NE(nullptr, controller->GetKitController());
    EXPECT_FLOAT_EQ(0.3f, controller->GetKitController()->getRadius());
    // The kit's height is the straight part between the two cap centres: 2 - 2 * 0.3 = 1.4.
    EXPECT_FLOAT_EQ(1.4f, controller->GetKitController()->getHeight());
    EXPECT_EQ(controller, controller->GetShape()->userData);
    // The radius takes the larger of the x and z scales, 0.3 * 3 = 0.9. The height takes the y
    // scale and loses both caps, 2 * 1 - 2 * 0.9 = 0.2.
    go->GetTransform().SetLocalScale(Vector3f(2, 1, 3));
    EXPECT_FLOAT_EQ(0.9f, controller->GetKitController()->getRadius());
    EXPECT_NEAR(0.2f, controller->GetKitController()->getHeight(), 1e-5f);
    go->GetTransform().SetLocalScale(Vector3f(1, 1, 1));
    // Bounds: the kit capsule about the centre; the collider's (a point) without a controller.
    controller->m_Center = Vector3f(0, 0.5f, 0);
    Vector3f center, extents;
    controller->GetBounds(center, extents);
    // The centre is the Transform's y 1.1 plus the offset 0.5. The y extent is half the straight
    // part plus one cap, 0.7 + 0.3 = 1.0.
    EXPECT_NEAR(0.0f, Magnitude(center - Vector3f(0, 1.6f, 0)), 1e-5f);
    EXPECT_NEAR(0.0f, Magnitude(extents - Vector3f(0.3f, 1.0f, 0.3f)), 1e-5f);
    controller->m_Center = Vector3f(0, 0, 0);

    {
        LogCapture log;
        controller->SetIsTrigger(true);
        EXPECT_EQ(1u, log.Count("A Character Controller cannot be a trigger."));
        EXPECT_FALSE(controller->GetIsTrigger());
    }
    struct Case
    {
        const char* name;
        float skinWidth, stepOffset;
        const char* message;
    };
    // One setting is wrong in each case. The second puts the skin back to 0.08, so only the step
    // offset can fail: 2.5 is above 1.4 + 0.3 * 2 = 2.0.
    const Case cases[] = {
        { "no skin", 0.0f, 0.3f, "Skin Width must be positive." },
        { "step above the capsule", 0.08f, 2.5f, "Step Offset must be less or equal to 1.4 + 0.3 * 2" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        controller->m_SkinWidth = c.skinWidth;
        controller->m_StepOffset = c.stepOffset;
        LogCapture log;
        controller->Create(nullptr);
        EXPECT_EQ(1u, log.Count(c.message));
        // The first case starts with a working kit controller, so null here also shows that a
        // refused Create drops the old one instead of keeping it.
        EXPECT_EQ(nullptr, controller->GetKitController());
        EXPECT_EQ(0, controller->Move(Vector3f(1, 0, 0)));
        controller->GetBounds(center, extents);
        EXPECT_EQ(go->GetTransform().GetPosition(), center);
        EXPECT_EQ(Vector3f(0, 0, 0), extents);
    }
}

TEST(CharacterController, StandsOnGroundSlidesAlongWallsAndClimbsSteps)
{
    PhysicsTestScene scene;
    // The ground's top is at y 0, the wall's near face at z 2.5, and the step covers x from -6 to
    // -4 with its top at y 0.2.
    scene.StaticBox("Ground", Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40));
    scene.StaticBox("Wall", Vector3f(0, 1, 3), Vector3f(40, 2, 1));
    scene.StaticBox("Step", Vector3f(-5, 0.1f, 0), Vector3f(2, 0.2f, 2));
    GameObject* go = nullptr;
    CharacterController* controller = Player(scene, "Player", Vector3f(0, 0, 0), &go);

    // Landing: a negative vertical speed goes, a positive one stays.
    controller->SetVerticalSpeed(-5.0f);
    int32_t flags = controller->Move(Vector3f(0, -1, 0));
    EXPECT_NE(0, flags & PxControllerCollisionFlag::eCOLLISION_DOWN);
    EXPECT_EQ(0.0f, controller->GetVerticalSpeed());
    EXPECT_NEAR(1.0f, go->GetTransform().GetPosition().y, 0.1f);
    controller->SetVerticalSpeed(2.0f);
    controller->Move(Vector3f(0, -0.1f, 0));
    EXPECT_EQ(2.0f, controller->GetVerticalSpeed());

    // Into the wall at an angle: blocked at the side, sliding along it.
    const Vector3f before = go->GetTransform().GetPosition();
    flags = controller->Move(Vector3f(1, -0.05f, 4));
    EXPECT_NE(0, flags & PxControllerCollisionFlag::eCOLLISION_SIDES);
    const Vector3f after = go->GetTransform().GetPosition();
    // The centre must stay a radius away from the wall's face: 2.5 - 0.3 = 2.2, with 0.01 of
    // slack.
    EXPECT_LT(after.z, 2.5f - 0.3f + 0.01f);
    EXPECT_GT(after.x, before.x + 0.5f);

    // Onto a step lower than the step offset.
    go->GetTransform().SetPosition(Vector3f(-2, 1.1f, 0));
    controller->Move(Vector3f(0, -0.2f, 0));
    // Ten moves of 0.3 lead from x -2 to about -5, past the step's edge at -4. The small downward
    // part presses the capsule onto the ground, and the rise of 0.2 is under the step offset of
    // 0.3.
    for (int i = 0; i < 10; ++i)
        controller->Move(Vector3f(-0.3f, -0.05f, 0));
    EXPECT_NEAR(1.0f + 0.2f, go->GetTransform().GetPosition().y, 0.12f);
    EXPECT_LT(go->GetTransform().GetPosition().x, -4.0f);
}

TEST(CharacterController, WhatNeverBlocksAMoveAndWhoHearsOfHits)
{
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    CharacterController* controller = Player(scene, "Player", Vector3f(0, 0, 0), &go);
    // A collider of its own child lies right below the feet: it never blocks.
    GameObject* child = scene.Make("Child", Vector3f(0, -0.3f, 0), go);
    scene.Add<BoxCollider>(child)->SetSize(Vector3f(2, 0.2f, 2));
    EXPECT_EQ(0, controller->Move(Vector3f(0, -0.5f, 0)) & PxControllerCollisionFlag::eCOLLISION_DOWN);

    // Another controller in the way: blocks on a shared layer, not on layers kept apart.
    GameObject* otherObject = nullptr;
    // Feet at y -0.5 put this centre at y 0.6, the height the first controller is moved to next,
    // so the two capsules meet side on.
    Player(scene, "Other", Vector3f(2, -0.5f, 0), &otherObject);
    go->GetTransform().SetPosition(Vector3f(0, 0.6f, 0));
    EXPECT_NE(0, controller->Move(Vector3f(3, 0, 0)) & PxControllerCollisionFlag::eCOLLISION_SIDES);
    otherObject->SetLayer(9);
    // With the layer pair ignored, the move of 3 from x 2.5 goes straight through the other
    // controller at x 4 and ends near 5.5.
    scene.manager->SetIgnoreLayerCollision(0, 9, true);
    otherObject->GetTransform().SetPosition(Vector3f(4, 0.6f, 0));
    go->GetTransform().SetPosition(Vector3f(2.5f, 0.6f, 0));
    EXPECT_EQ(0, controller->Move(Vector3f(3, 0, 0)) & PxControllerCollisionFlag::eCOLLISION_SIDES);
    EXPECT_GT(go->GetTransform().GetPosition().x, 5.0f);

    // Hits are gathered only for an object that listens.
    scene.StaticBox("Ground", Vector3f(0, -5.5f, 0), Vector3f(40, 1, 40));
    go->GetTransform().SetPosition(Vector3f(10, -3.8f, 0));
    // No receiver exists yet. The ground's top is at y -5 and the feet are at -4.8, so this move
    // and the repeated one both land, but the receiver added in between may count just the second.
    controller->Move(Vector3f(0, -1, 0));
    ControllerHitReceiver* receiver = scene.Add<ControllerHitReceiver>(go);
    go->GetTransform().SetPosition(Vector3f(10, -3.8f, 0));
    controller->Move(Vector3f(0, -1, 0));
    ASSERT_EQ(1u, receiver->hits.size());
    EXPECT_EQ(controller, receiver->hits[0].controller);
    EXPECT_NEAR(1.0f, receiver->hits[0].normal.y, 1e-3f);
}

// A new controller manager for a new scene: enabled, active controllers get new kit
// controllers in the new scene, the others keep none, and nothing names the released ones.
TEST(CharacterController, ANewSceneGivesTheLiveControllersNewKitControllers)
{
    PhysicsTestScene scene;
    CharacterController* live = Player(scene, "Live", Vector3f(0, 0, 0));
    CharacterController* disabled = Player(scene, "Disabled", Vector3f(3, 0, 0));
    disabled->SetEnabled(false);
    ASSERT_NE(nullptr, live->GetKitController());
    EXPECT_EQ(nullptr, disabled->GetKitController());

    PhysicsManager::ReleasePhysicsScene();
    PhysicsManager::CreatePhysicsScene(false, true);
    // The callback belongs to a scene, so the new one has to be given it again.
    GetPhysicsScene()->setSimulationEventCallback(scene.manager);
    ASSERT_NE(nullptr, live->GetKitController());
    EXPECT_EQ(GetPhysicsScene(), live->GetKitController()->getActor()->getScene());
    EXPECT_EQ(nullptr, disabled->GetKitController());
    // One controller in the new manager means that the disabled one left nothing behind in it.
    EXPECT_EQ(1u, GetControllerManager()->getNbControllers());
    live->Move(Vector3f(1, 0, 0));
    disabled->SetEnabled(true);
    EXPECT_NE(nullptr, disabled->GetKitController());
}

TEST(CharacterController, RootMotionMovesTurnsAndMarksTheMotionHandled)
{
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    CharacterController* controller = Player(scene, "Player", Vector3f(0, 0, 0), &go);
    AnimatorMoveData move;
    move.deltaPosition = Vector3f(0.5f, 0.25f, 0);
    // A quarter turn about y: the sine and cosine of 45 degrees are both about 0.7071.
    move.rotation = Quaternionf(0, 0.70710677f, 0, 0.70710677f);
    // With no gravity weight the animation's own vertical step counts in full, which is why y is
    // expected to rise by 0.25.
    move.gravityWeight = 0.0f;
    MessageData data(&BuiltinTypes::RootMotionData, reinterpret_cast<intptr_t>(&move));
    go->SendMessage(Messages::kAnimatorMoveBuiltin, data);
    EXPECT_TRUE(move.handled);
    EXPECT_NEAR(0.5f, go->GetTransform().GetPosition().x, 1e-3f);
    EXPECT_NEAR(1.1f + 0.25f, go->GetTransform().GetPosition().y, 1e-3f);
    EXPECT_NEAR(0.70710677f, go->GetTransform().GetRotation().y, 1e-4f);
    controller->SetEnabled(false);
    // The same record is sent again, so the flag left by the first message has to be cleared for
    // the check to mean anything.
    move.handled = false;
    go->SendMessage(Messages::kAnimatorMoveBuiltin, data);
    EXPECT_FALSE(move.handled);
}

// A script that disables the controller from its hit message stops the move's other hits; nothing
// of the released kit controller is touched afterwards.
TEST(CharacterController, DisabledFromItsHitMessageTheMoveDeliversNoMoreHits)
{
    PhysicsTestScene scene;
    scene.StaticBox("Ground", Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40));
    // The wall's near face is at z 1 and the feet start 0.3 above the ground, so a move of -0.5
    // down and 2 forward would meet both. A single recorded hit therefore shows that the delivery
    // stopped.
    scene.StaticBox("Wall", Vector3f(0, 1, 1.5f), Vector3f(40, 2, 1));
    GameObject* go = nullptr;
    CharacterController* controller = Player(scene, "Player", Vector3f(0, 0.2f, 0), &go);
    ControllerHitReceiver* receiver = scene.Add<ControllerHitReceiver>(go);
    receiver->disableInHandler = controller;
    const Vector3f before = go->GetTransform().GetPosition();
    controller->Move(Vector3f(0, -0.5f, 2));
    EXPECT_EQ(1u, receiver->hits.size());
    EXPECT_EQ(nullptr, controller->GetKitController());
    // The move ended before placing the Transform.
    EXPECT_EQ(before.z, go->GetTransform().GetPosition().z);
    EXPECT_EQ(0, controller->Move(Vector3f(0, 0, 1)));
}
