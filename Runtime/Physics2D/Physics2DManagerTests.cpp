/*
 * Exercises the 2D manager end to end by building small scenes, stepping them, and comparing
 * transforms, log messages and world state with expected values. A recorder component turns
 * incoming messages into a list that tests can read. Its callbacks are registered for the
 * recorder's type when the class is set up, so it has to be registered before a scene adds one.
 * Transform changes take a second path, through a file-wide pointer that a test sets only while it
 * wants them logged.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Testing/Physics2DTestScene.h"

#include <cmath>
#include <cstddef>

namespace physics2dtestscene
{
ORVEX_DEFINE_OBJECT_CLASS(Physics2DMessageRecorder)
ORVEX_DEFINE_OBJECT_CLASS(Physics2DFailingCollider)

namespace
{
// The callback has no state of its own, so a test lends it a vector through this pointer. Null
// switches recording off. The pointer must be cleared before the vector goes out of scope, or the
// next transform change would write into a dead object.
std::vector<int32_t>* s_TransformOrder = nullptr;

void Record(void* receiver, const char* name, const MessageData& data)
{
    Physics2DMessageRecorder& self = *static_cast<Physics2DMessageRecorder*>(receiver);
    Physics2DMessageRecorder::Received r{ name, data.GetPointer<void>(), 0 };
    // Trigger and joint messages come through this same function with other payload types, so the
    // type is tested before the data is read as a collision record. For those messages the contact
    // count stays 0.
    if (data.type == &BuiltinTypes::Collision2D && data.data != 0)
    {
        Collision2DData collision;
        BuildCollision2DData(*data.GetPointer<CollisionRecord2D>(), collision);
        r.contactCount = int32_t(collision.contacts.size());
    }
    self.received.push_back(r);
    // The hook runs after the entry is stored, so it finds the current message already in the
    // list. It is handed the local record, not the list element, so a hook that empties or grows
    // the list does not invalidate its argument.
    if (self.onMessage != nullptr)
        self.onMessage(self, r);
}

// The name is pasted in as a literal, so the lambda captures nothing and has the same plain
// signature as OnTransformChanged.
#define ORVEX_RECORD(Identifier, Name) \
    [](void* receiver, int32_t, MessageData& data) { Record(receiver, Name, data); }

void OnTransformChanged(void* receiver, int32_t, MessageData&)
{
    // The game object's ID is logged rather than the component's, so that a test can compare the
    // order with the objects it made.
    if (s_TransformOrder != nullptr)
        s_TransformOrder->push_back(static_cast<Component*>(receiver)->GetGameObjectPtr()->GetInstanceID());
}
} // namespace

void Physics2DMessageRecorder::InitializeClass()
{
    MessageHandler& h = GetMessageHandler();
    const RuntimeTypeInfo* type = GetTypeStatic();
    h.RegisterMessageCallback(type, Messages::kCollisionEnter2D, ORVEX_RECORD(kCollisionEnter2D, "OnCollisionEnter2D"), Messages::kCollisionEnter2D.parameterType);
    h.RegisterMessageCallback(type, Messages::kCollisionStay2D, ORVEX_RECORD(kCollisionStay2D, "OnCollisionStay2D"), Messages::kCollisionStay2D.parameterType);
    h.RegisterMessageCallback(type, Messages::kCollisionExit2D, ORVEX_RECORD(kCollisionExit2D, "OnCollisionExit2D"), Messages::kCollisionExit2D.parameterType);
    h.RegisterMessageCallback(type, Messages::kTriggerEnter2D, ORVEX_RECORD(kTriggerEnter2D, "OnTriggerEnter2D"), Messages::kTriggerEnter2D.parameterType);
    h.RegisterMessageCallback(type, Messages::kTriggerStay2D, ORVEX_RECORD(kTriggerStay2D, "OnTriggerStay2D"), Messages::kTriggerStay2D.parameterType);
    h.RegisterMessageCallback(type, Messages::kTriggerExit2D, ORVEX_RECORD(kTriggerExit2D, "OnTriggerExit2D"), Messages::kTriggerExit2D.parameterType);
    h.RegisterMessageCallback(type, Messages::kJointBreak2D, ORVEX_RECORD(kJointBreak2D, "OnJointBreak2D"), Messages::kJointBreak2D.parameterType);
    h.RegisterMessageCallback(type, Messages::kTransformChanged, &OnTransformChanged, Messages::kTransformChanged.parameterType);
}
#undef ORVEX_RECORD

void RegisterPhysics2DSceneTestClasses()
{
    RegisterPhysics2DTestClasses();
    // The initialiser travels in the options, because the callbacks can be attached only once the
    // recorder's runtime type is there to attach them to.
    ObjectClassOptions options;
    options.initializeClass = &Physics2DMessageRecorder::InitializeClass;
    RegisterObjectClass<Physics2DMessageRecorder>("Physics2DMessageRecorder", 99250, options);
    RegisterObjectClass<Physics2DFailingCollider>("Physics2DFailingCollider", 99251);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterPhysics2DSceneTestClasses);
} // namespace physics2dtestscene

namespace physics2dmanagertests
{
using namespace physics2dtestscene;

// A falling box body at the position under a chain of plain ancestors.
Rigidbody2D* FallingBody(Physics2DTestScene& scene, int ancestors, float x, GameObject** bodyObject = nullptr)
{
    // Each new ancestor becomes the child of the one before, so two ancestors give a chain of
    // three objects with the body last. With zero the parent stays null and the body is a root.
    // All ancestors sit at the origin, so the body starts at height 5 at any depth.
    GameObject* parent = nullptr;
    for (int i = 0; i < ancestors; ++i)
        parent = scene.Make("Ancestor", Vector3f(0, 0, 0), parent);
    GameObject* go = scene.Make("Body", Vector3f(x, 5, 0), parent);
    Rigidbody2D* body = scene.Add<Rigidbody2D>(go);
    scene.Add<BoxCollider2D>(go);
    scene.Add<Physics2DMessageRecorder>(go);
    if (bodyObject != nullptr)
        *bodyObject = go;
    return body;
}

// The settings' values lie in memory in their own order, not the stored one: the default
// material before gravity, the contact offset right after the speed limits.
TEST(Physics2DSettingsValues, MembersKeepTheSettingsInMemoryOrder)
{
    const size_t order[] = {
        offsetof(Physics2DSettingsValues, defaultMaterial),
        offsetof(Physics2DSettingsValues, gravity),
        offsetof(Physics2DSettingsValues, velocityIterations),
        offsetof(Physics2DSettingsValues, positionIterations),
        offsetof(Physics2DSettingsValues, velocityThreshold),
        offsetof(Physics2DSettingsValues, maxLinearCorrection),
        offsetof(Physics2DSettingsValues, maxAngularCorrection),
        offsetof(Physics2DSettingsValues, maxTranslationSpeed),
        offsetof(Physics2DSettingsValues, maxRotationSpeed),
        offsetof(Physics2DSettingsValues, defaultContactOffset),
        offsetof(Physics2DSettingsValues, baumgarteScale),
        offsetof(Physics2DSettingsValues, baumgarteTimeOfImpactScale),
        offsetof(Physics2DSettingsValues, timeToSleep),
        offsetof(Physics2DSettingsValues, linearSleepTolerance),
        offsetof(Physics2DSettingsValues, angularSleepTolerance),
        offsetof(Physics2DSettingsValues, queriesHitTriggers),
        offsetof(Physics2DSettingsValues, queriesStartInColliders),
        offsetof(Physics2DSettingsValues, changeStopsCallbacks),
        offsetof(Physics2DSettingsValues, callbacksOnDisable),
    };
    // Comparing neighbours is enough to prove the whole order. A failure prints the index of the
    // later member of the pair.
    for (size_t i = 1; i < sizeof order / sizeof order[0]; ++i)
        EXPECT_LT(order[i - 1], order[i]) << "member " << i;
    const Physics2DSettingsValues defaults;
    EXPECT_EQ(0, defaults.defaultMaterial);
    EXPECT_FLOAT_EQ(-9.81f, defaults.gravity.y);
    EXPECT_FLOAT_EQ(0.01f, defaults.defaultContactOffset);
    EXPECT_FLOAT_EQ(0.2f, defaults.baumgarteScale);
}

TEST(Physics2DManager, LayerNumbersOutsideTheMatrixAreRefused)
{
    Physics2DTestScene scene;
    struct Case
    {
        int32_t a, b;
        bool error;
    };
    // The bad number appears in both the first and the second place, because each argument needs
    // its own range check. The last two cases are valid edges: they answer false as well, so only
    // the log count tells a refusal from layers that simply collide.
    const Case cases[] = { { 3, 32, true }, { -1, 0, true }, { 32, 3, true }, { 0, 31, false }, { 31, 31, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        LogCapture log;
        EXPECT_FALSE(scene.manager->GetIgnoreLayerCollision(c.a, c.b));
        EXPECT_EQ(c.error ? 1u : 0u, log.Count("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"));
    }
}

TEST(Physics2DManager, BodiesAreWrittenBackParentsFirstWithTheDeepestSharingTheLastList)
{
    Physics2DTestScene scene;
    GameObject *deep = nullptr, *mid = nullptr, *shallow = nullptr;
    // The bodies are made deepest first, the reverse of the expected order, so plain creation
    // order would fail. With 64 lists, 70 ancestors reach past the last index, and that body has
    // to land in the shared last list instead of outside the array.
    FallingBody(scene, 70, -4, &deep);
    FallingBody(scene, 62, 0, &mid);
    FallingBody(scene, 0, 4, &shallow);
    std::vector<int32_t> order;
    // Recording starts only after the scene is built, which keeps the messages of the set-up out
    // of the list. Exactly one entry per body is expected, so a second write in the same step
    // would fail too.
    s_TransformOrder = &order;
    scene.Step();
    s_TransformOrder = nullptr;
    const std::vector<int32_t> expected = { shallow->GetInstanceID(), mid->GetInstanceID(), deep->GetInstanceID() };
    EXPECT_EQ(expected, order);
    // The order alone could come from messages without movement; this shows that the simulated
    // fall really reached the deepest transform.
    EXPECT_LT(deep->GetTransform().GetPosition().y, 5.0f);
}

TEST(Physics2DManager, StaticBodiesAreWrittenBackOnlyBelowTheRoot)
{
    Physics2DTestScene scene;
    GameObject* root = scene.Make("Static root", Vector3f(0, 0, 0));
    Rigidbody2D* rootBody = scene.Add<Rigidbody2D>(root);
    rootBody->SetBodyType(kRigidbodyStatic);
    GameObject* parent = scene.Make("Parent");
    GameObject* child = scene.Make("Static child", Vector3f(3, 0, 0), parent);
    Rigidbody2D* childBody = scene.Add<Rigidbody2D>(child);
    childBody->SetBodyType(kRigidbodyStatic);
    // Moved in the world alone: only a written-back body takes its transform along.
    for (int step = 1; step <= 2; ++step)
    {
        SCOPED_TRACE(step);
        // The target is 7 in the first step and 14 in the second. The child must follow both
        // times, while the root stays at 0, so a write that happens only once is caught.
        const float x = 7.0f * float(step);
        rootBody->GetBody()->SetTransform(b2Vec2(x, 1), 0.0f);
        childBody->GetBody()->SetTransform(b2Vec2(x, 1), 0.0f);
        scene.Step();
        EXPECT_FLOAT_EQ(0.0f, root->GetTransform().GetPosition().x);
        EXPECT_FLOAT_EQ(x, child->GetTransform().GetPosition().x);
    }
}

TEST(Physics2DManager, InterpolationGoesFromThePreviousToTheCurrentPose)
{
    Physics2DTestScene scene;
    Rigidbody2D* body = FallingBody(scene, 0, 0);
    body->SetInterpolation(kInterpolate);
    const float dt = 1.0f / 60.0f;
    // After two steps the previous pose is itself a simulated one, and the body has fallen between
    // the two. If both poses were equal, every case below would expect the same height and prove
    // nothing.
    scene.Step(2, dt);
    const float previous = body->GetPreviousPose().position.y;
    const float current = body->GetCurrentPose().position.y;
    ASSERT_LT(current, previous);
    struct Case
    {
        float elapsed;
        float expected;
    };
    // The blend factor is elapsed / dt, held at 1. Half a step gives the mean of the two heights,
    // and three steps still give the current pose, so the body is not carried beyond it.
    const Case cases[] = { { 0.0f, previous }, { 0.5f * dt, 0.5f * (previous + current) }, { dt, current }, { 3.0f * dt, current } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.elapsed);
        scene.manager->InterpolatePosesAt(c.elapsed, dt);
        EXPECT_NEAR(c.expected, body->GetTransformPtr()->GetPosition().y, 1e-5f);
    }
    // Writing a pose never changes z.
    body->GetTransformPtr()->SetPosition(Vector3f(0, current, 7));
    // z was moved off its starting 0 first, so a pose write that resets it would show. The
    // quarter-step interpolation then forces a write between two poses.
    scene.Step(1, dt);
    scene.manager->InterpolatePosesAt(0.25f * dt, dt);
    EXPECT_FLOAT_EQ(7.0f, body->GetTransformPtr()->GetPosition().z);
}

TEST(Physics2DManager, MassAndRotationMovesFollowTheRigidbodyRules)
{
    Physics2DTestScene scene;
    Rigidbody2D* body = FallingBody(scene, 0, 0);
    body->SetUseAutoMass(true);
    {
        LogCapture log;
        body->SetMass(5.0f);
        EXPECT_EQ(1u, log.Count("Mass cannot be set on the rigid-body when it is using auto-mass."));
        EXPECT_NE(5.0f, body->GetMass());
    }
    // From 350 degrees to 10 the shortest way is +20 degrees, over one fixed step.
    body->GetTransformPtr()->SetRotation(EulerDegreesToTransformRotation(Vector3f(0, 0, 350), kRotationOrderDefault));
    body->MoveRotation(10.0f);
    // 20 degrees is about 0.349 radians, so over 0.02 s the expected speed is about 17.45 rad/s.
    // Subtracting the angles without wrapping would give -340 degrees and about -297 rad/s, the
    // long way round.
    const float expected = 20.0f * kDegreesToRadians2D / 0.02f;
    EXPECT_NEAR(expected, body->GetBody()->GetAngularVelocity(), 1e-3f);
    EXPECT_TRUE(body->IsAngularRestorePending());
    // A static body refuses with its warning.
    body->SetBodyType(kRigidbodyStatic);
    LogCapture log;
    body->MoveRotation(10.0f);
    EXPECT_EQ(1u, log.Count("Cannot use 'MoveRotation' on a static body."));
}

TEST(Physics2DManager, IgnoredPairsAreOrderedAndGoWithTheirCollider)
{
    Physics2DTestScene scene;
    BoxCollider2D* a = scene.Add<BoxCollider2D>(scene.Make("A"));
    BoxCollider2D* b = scene.Add<BoxCollider2D>(scene.Make("B"));
    // Added as (b, a) and asked for in both orders, so the stored key must not depend on the order
    // of the arguments.
    scene.manager->AddIgnoredPair(b, a);
    EXPECT_TRUE(scene.manager->IsPairIgnored(a, b));
    EXPECT_TRUE(scene.manager->IsPairIgnored(b, a));
    EXPECT_FALSE(scene.manager->IsPairIgnored(a, a));
    EXPECT_FALSE(scene.manager->IsPairIgnored(a, nullptr));
    a->GetGameObject().Deactivate();
    EXPECT_FALSE(scene.manager->IsPairIgnored(a, b));
    // The count shows that the entry itself is gone, not merely hidden by the lookup while the
    // collider is inactive.
    EXPECT_EQ(0u, scene.manager->GetIgnoredPairCount());
}

// The end of a scene unload makes the world afresh, with the settings' gravity, once nothing but
// its ground body is left in it; a world still holding a body is kept.
TEST(Physics2DManager, AnEmptiedWorldIsMadeAgainWhenScenesHaveUnloaded)
{
    Physics2DTestScene scene;
    ScopedPhysics2DSettings settings;
    // Both components differ from the default (0, -9.81), so the checks below can tell gravity
    // read from the settings from a built-in value.
    settings.Values().gravity = Vector2f(1.0f, -3.0f);
    GameObject* crate = scene.Make("Crate");
    scene.Add<Rigidbody2D>(crate);
    b2World* before = GetPhysics2DWorld();
    GetGlobalCallbacks().didUnloadScenes.Invoke();
    EXPECT_EQ(before, GetPhysics2DWorld()) << "a body is left";
    DestroyObjectHighLevel(crate, true);
    GetGlobalCallbacks().didUnloadScenes.Invoke();
    b2World* after = GetPhysics2DWorld();
    // The scene holds its own world pointer, which the reset has left behind. A new world may get
    // the old one's address, so the pointers are not compared; body count and gravity show the
    // replacement.
    scene.world = after;
    ASSERT_NE(nullptr, after);
    EXPECT_EQ(1, after->GetBodyCount()) << "the ground body alone";
    EXPECT_EQ(b2_staticBody, GetPhysics2DWorldState()->groundBody->GetType());
    EXPECT_EQ(1.0f, after->GetGravity().x);
    EXPECT_EQ(-3.0f, after->GetGravity().y);
    // The new world simulates: a body made now falls along the new gravity.
    GameObject* ball = scene.Make("Ball");
    scene.Add<Rigidbody2D>(ball);
    scene.Step(10);
    EXPECT_GT(ball->GetTransform().GetPosition().x, 0.0f);
    EXPECT_LT(ball->GetTransform().GetPosition().y, 0.0f);
    // The world outlives the test's settings: later tests expect the default gravity.
    SetPhysics2DWorldGravity(Physics2DSettingsValues().gravity);
}
} // namespace physics2dmanagertests
