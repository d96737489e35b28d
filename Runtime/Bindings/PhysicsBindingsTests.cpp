// The 3D physics calls as script code makes them.
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Bindings/PhysicsBindingsCommon.h"

#include "Runtime/Physics3D/CharacterController.h"
#include "Runtime/Physics3D/CollisionScripting.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"

#include <cstring>
#include <limits>

using namespace bindingstest;

namespace physicsbindingstests
{
using namespace physicstestscene;

// These signatures are spelled out by hand for functions found by name. Vectors go in by pointer,
// a yes-or-no answer comes back as an int32_t, and the two last integers are the layer mask and
// the trigger interaction. A mask of -1 has every bit set.
typedef int32_t RaycastCall(const Vector3f*, const Vector3f*, ScriptRaycastHit*, float, int32_t, int32_t);
typedef ScriptArray* RaycastAllCall(const Vector3f*, const Vector3f*, float, int32_t, int32_t);
typedef int32_t CapsuleCastCall(const Vector3f*, const Vector3f*, float, const Vector3f*, ScriptRaycastHit*, float, int32_t, int32_t);
typedef int32_t RaycastTestCall(const Vector3f*, const Vector3f*, float, int32_t, int32_t);
typedef int32_t ColliderRaycastCall(ScriptObject*, const Vector3f*, ScriptRaycastHit*, float);

// The managed collider of a hit, whose reference the test takes over.
Object* HitCollider(ScriptRaycastHit& hit)
{
    // Adopt takes the reference the call left in the slot, and clearing the slot keeps it from
    // being counted as owned twice. Tests also pass hits of rays that missed, so a null collider
    // has to come through as a null result.
    ScriptRef<ScriptObject> held = ScriptRef<ScriptObject>::Adopt(hit.collider);
    hit.collider = nullptr;
    return OptionalNative(held.Get());
}

TEST(PhysicsBindings, RaysFindTheClosestColliderAndEveryOneAlongTheirWay)
{
    // The host is declared before the scene, so the scene is destroyed first, while the script
    // host still exists.
    BindingsScope host;
    PhysicsTestScene scene;
    // Centred at 3 with size 1, the near box is entered at 2.5; the far one, centred at 6, is
    // entered at 5.5.
    BoxCollider* nearBox = scene.StaticBox("Near", Vector3f(3, 0, 0), Vector3f(1, 1, 1));
    scene.StaticBox("Far", Vector3f(6, 0, 0), Vector3f(1, 1, 1));
    auto raycast = Resolve<RaycastCall>("OrvexEngine.Physics::INTERNAL_CALL_Internal_Raycast");
    auto raycastAll = Resolve<RaycastAllCall>("OrvexEngine.Physics::INTERNAL_CALL_RaycastAll");
    auto raycastTest = Resolve<RaycastTestCall>("OrvexEngine.Physics::INTERNAL_CALL_Internal_RaycastTest");
    const Vector3f origin(0, 0, 0);
    struct Case
    {
        const char* name;
        Vector3f direction;
        float maxDistance;
        bool hits;
        size_t all;
    };
    // The length 10 case separates the two readings of the limit: with range 3 only the face at
    // 2.5 is reached, while a range scaled to 30 would also find the face at 5.5 and count two. A
    // zero or nearly zero direction cannot be normalised and counts as a miss, without an
    // exception.
    const Case cases[] = {
        { "unit", Vector3f(1, 0, 0), 100.0f, true, 2 },
        { "length 10 is its unit vector, the distance unscaled", Vector3f(10, 0, 0), 3.0f, true, 1 },
        { "zero", Vector3f(0, 0, 0), 100.0f, false, 0 },
        { "too short", Vector3f(1e-6f, 0, 0), 100.0f, false, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptRaycastHit hit{};
        ASSERT_EQ(c.hits ? 1 : 0, raycast(&origin, &c.direction, &hit, c.maxDistance, -1, 0));
        if (c.hits)
        {
            EXPECT_NEAR(2.5f, hit.distance, 1e-5f);
            // A box has no triangles to number, so the face index is all ones.
            EXPECT_EQ(0xFFFFFFFFu, hit.faceID);
            EXPECT_EQ(nearBox, HitCollider(hit));
        }
        // After a hit HitCollider has emptied the slot; after a miss this shows that the call
        // itself left no collider behind.
        EXPECT_EQ(nullptr, hit.collider);
        EXPECT_EQ(c.hits ? 1 : 0, raycastTest(&origin, &c.direction, c.maxDistance, -1, 0));
        // The returned array carries a reference for the caller, so it is adopted, not just
        // pointed at.
        ScriptRef<ScriptArray> all = ScriptRef<ScriptArray>::Adopt(raycastAll(&origin, &c.direction, c.maxDistance, -1, 0));
        // A ray that hits nothing still yields an array, of length zero, so script code can loop
        // over it without a null check.
        ASSERT_TRUE(all);
        EXPECT_EQ(c.all, ScriptArrayLength(all.Get()));
    }
}

TEST(PhysicsBindings, RaycastAllThroughTwoHundredCollidersReturnsEveryHit)
{
    BindingsScope host;
    PhysicsTestScene scene;
    // The boxes are centred at 2, 4 and so on up to 400, with a gap of 1 between neighbours, so
    // the ray enters 200 separate colliders. A query that stopped at a smaller fixed number of
    // hits would fail the length check.
    for (int i = 0; i < 200; ++i)
        scene.StaticBox("Box", Vector3f(2.0f + 2.0f * float(i), 0, 0), Vector3f(1, 1, 1));
    auto raycastAll = Resolve<RaycastAllCall>("OrvexEngine.Physics::INTERNAL_CALL_RaycastAll");
    const Vector3f origin(0, 0, 0), direction(1, 0, 0);
    // An infinite distance must be accepted as a range, since the last box is entered only at
    // 399.5.
    ScriptRef<ScriptArray> all =
        ScriptRef<ScriptArray>::Adopt(raycastAll(&origin, &direction, std::numeric_limits<float>::infinity(), -1, 0));
    ASSERT_TRUE(all);
    ASSERT_EQ(200u, ScriptArrayLength(all.Get()));
    // Colliders are read in place because the array still holds their references; HitCollider
    // would take them out of the elements. The order of the hits is not part of the check.
    for (size_t i = 0; i < 200; ++i)
        EXPECT_NE(nullptr, OptionalNative(GetScriptingArrayElementPtr<ScriptRaycastHit>(all.Get(), i)->collider)) << i;
}

TEST(PhysicsBindings, TriggerInteractionChoosesWhetherTriggersAreHit)
{
    BindingsScope host;
    PhysicsTestScene scene;
    BoxCollider* trigger = scene.StaticBox("Trigger", Vector3f(3, 0, 0), Vector3f(1, 1, 1));
    trigger->SetIsTrigger(true);
    auto raycast = Resolve<RaycastCall>("OrvexEngine.Physics::INTERNAL_CALL_Internal_Raycast");
    const Vector3f origin(0, 0, 0), direction(1, 0, 0);
    struct Case
    {
        int32_t interaction;
        bool globalSetting;
        bool hits;
    };
    // Interaction 1 ignores triggers and 2 hits them, each tried against a manager setting that
    // says the opposite, so the argument has to win. Interaction 0 follows the manager's setting,
    // tried both ways.
    const Case cases[] = { { 1, true, false }, { 2, false, true }, { 0, true, true }, { 0, false, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.interaction << " " << c.globalSetting);
        scene.manager->SetQueriesHitTriggers(c.globalSetting);
        ScriptRaycastHit hit{};
        EXPECT_EQ(c.hits ? 1 : 0, raycast(&origin, &direction, &hit, 100.0f, -1, c.interaction));
        // Called for its release of the collider reference; the result is not needed, and on a
        // miss the slot is null.
        HitCollider(hit);
    }
}

// With equal end points the capsule has no axis to take an orientation from, so the cast has to
// treat it as a sphere of the given radius.
TEST(PhysicsBindings, ACapsuleCastWithCoincidentEndsSweepsASphere)
{
    BindingsScope host;
    PhysicsTestScene scene;
    scene.StaticBox("Wall", Vector3f(5, 0, 0), Vector3f(1, 10, 10));
    auto capsuleCast = Resolve<CapsuleCastCall>("OrvexEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast");
    const Vector3f point(0, 0, 0), direction(1, 0, 0), zero(0, 0, 0);
    ScriptRaycastHit hit{};
    ASSERT_EQ(1, capsuleCast(&point, &point, 0.5f, &direction, &hit, 100.0f, -1, 0));
    // The wall's near face is at 5 - 0.5 = 4.5, and the sphere of radius 0.5 touches it after its
    // centre has travelled 4.0.
    EXPECT_NEAR(4.0f, hit.distance, 1e-3f);
    HitCollider(hit);
    // A zero direction is a miss here too, even though the same sweep has just hit the wall.
    EXPECT_EQ(0, capsuleCast(&point, &point, 0.5f, &zero, &hit, 100.0f, -1, 0));
}

TEST(PhysicsBindings, BodyAndColliderCallsReachTheirComponentsAndRefuseDestroyedOnes)
{
    BindingsScope host;
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    Rigidbody* body = scene.BoxBody("Body", Vector3f(0, 5, 0), nullptr, &go);
    BoxCollider* box = go->QueryComponent<BoxCollider>();
    // These references keep the managed objects alive through the whole test, also past the
    // destruction of the native body further down.
    ScriptRef<ScriptObject> managedBody(Managed(body));
    ScriptRef<ScriptObject> managedBox(Managed(box));
    ASSERT_TRUE(managedBody);
    EXPECT_EQ(EngineClass("Rigidbody"), managedBody->m_Class);

    // Booleans cross as int32_t, and vectors cross by pointer in both directions, so a getter for
    // a vector writes into the caller's storage instead of returning it.
    auto setKinematic = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.Rigidbody::set_isKinematic");
    auto getKinematic = Resolve<int32_t(ScriptObject*)>("OrvexEngine.Rigidbody::get_isKinematic");
    auto setVelocity = Resolve<void(ScriptObject*, const Vector3f*)>("OrvexEngine.Rigidbody::INTERNAL_set_velocity");
    auto getPosition = Resolve<void(ScriptObject*, Vector3f*)>("OrvexEngine.Rigidbody::INTERNAL_get_position");
    auto movePosition = Resolve<void(ScriptObject*, const Vector3f*)>("OrvexEngine.Rigidbody::INTERNAL_CALL_MovePosition");
    auto attached = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Collider::get_attachedRigidbody");
    auto bounds = Resolve<void(ScriptObject*, Vector3f*)>("OrvexEngine.Collider::INTERNAL_get_bounds");
    auto colliderRaycast = Resolve<ColliderRaycastCall>("OrvexEngine.Collider::INTERNAL_CALL_Internal_Raycast");

    const Vector3f velocity(1, 0, 0);
    setVelocity(managedBody.Get(), &velocity);
    EXPECT_EQ(velocity, body->GetVelocity());
    // The body turns kinematic before MovePosition so that it goes to the target in one step
    // instead of being left to gravity and its velocity. The velocity is therefore read back
    // before this point.
    setKinematic(managedBody.Get(), 1);
    EXPECT_EQ(1, getKinematic(managedBody.Get()));
    const Vector3f target(0, 7, 0);
    movePosition(managedBody.Get(), &target);
    // MovePosition only sets a target; the simulation step carries the body from height 5 to 7, so
    // reading the position earlier would give the old height.
    scene.Step();
    Vector3f position;
    getPosition(managedBody.Get(), &position);
    EXPECT_NEAR(7.0f, position.y, 1e-4f);
    // The getter returns a reference the caller owns, which the temporary made by Adopt gives back
    // at the end of the statement.
    EXPECT_EQ(body, OptionalNative(Adopt(attached(managedBox.Get())).Get()));
    // Bounds arrive as two vectors in a row, the centre and then the half sizes, so a box of
    // height 1 reports 0.5.
    Vector3f centerAndExtents[2];
    bounds(managedBox.Get(), centerAndExtents);
    EXPECT_NEAR(7.0f, centerAndExtents[0].y, 1e-4f);
    EXPECT_NEAR(0.5f, centerAndExtents[1].y, 1e-4f);
    // The ray is also two vectors in a row, origin and then direction. Starting at height 20 it
    // meets the top of the box at 7.5 after 12.5 units; with the direction of length 2 left
    // unnormalised the distance would come out as 6.25.
    const Vector3f ray[2] = { Vector3f(0, 20, 0), Vector3f(0, -2, 0) };
    ScriptRaycastHit hit{};
    ASSERT_EQ(1, colliderRaycast(managedBox.Get(), ray, &hit, 100.0f));
    EXPECT_NEAR(12.5f, hit.distance, 1e-3f);
    EXPECT_EQ(box, HitCollider(hit));

    // Only the native body goes away, while managedBody still refers to its managed object. Calls
    // through that object must raise the script exception instead of reaching the destroyed
    // component.
    DestroyObjectHighLevel(body, true);
    for (const char* call : { "get_isKinematic", "set_isKinematic" })
    {
        SCOPED_TRACE(call);
        const Raised raised = Catch([&] {
            if (std::string(call) == "get_isKinematic")
                getKinematic(managedBody.Get());
            else
                setKinematic(managedBody.Get(), 0);
        });
        EXPECT_TRUE(raised.raised);
        EXPECT_EQ("System.NullReferenceException", raised.className);
    }
    // A null managed object takes the same way out: an exception, with no native body to read
    // from.
    EXPECT_TRUE(Catch([&] { getPosition(nullptr, &position); }).raised);
}
// The collision messages' argument as scripts receive it: module slot 9 through the host.
TEST(PhysicsBindings, TheCollisionObjectCarriesTheOtherSideAndItsContacts)
{
    BindingsScope host;
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    Rigidbody* body = scene.BoxBody("Body", Vector3f(0, 0, 0), nullptr, &go);
    BoxCollider* floor = scene.StaticBox("Floor", Vector3f(0, -1, 0), Vector3f(4, 1, 4));
    // The report is filled in by hand instead of by a simulated collision, so the conversion is
    // tested with exactly known values.
    CollisionReport report;
    report.bodyA = body;
    report.colliderA = go->QueryComponent<BoxCollider>();
    report.colliderB = floor;
    // Side 1 makes the floor the receiver, so the object built for it must name the body as the
    // other party.
    report.receiverSide = 1;
    report.impulse = Vector3f(0, 2, 0);
    report.contacts.push_back(ContactRecord{ report.colliderA, floor, Vector3f(0, -0.5f, 0), Vector3f(0, 1, 0), 0.0f });
    ScriptObject* collision = GetPhysics3DModule().ConvertCollisionToScript(&report);
    ASSERT_NE(nullptr, collision);
    ScriptClass* klass = EngineClass("Collision");
    ASSERT_EQ(klass, collision->m_Class);
    // Fields are located by name and read at their offset within the object, so the managed class
    // has to keep these field names and types.
    auto at = [&](const char* name) { return reinterpret_cast<char*>(collision) + ScriptClassGetField(klass, name)->offset; };
    Vector3f impulse;
    std::memcpy(&impulse, at("impulse"), sizeof(impulse));
    // The impulse is passed on with its sign unchanged, unlike the contact normal below.
    EXPECT_EQ(Vector3f(0, 2, 0), impulse);
    ScriptObject* other = nullptr;
    std::memcpy(&other, at("m_Rigidbody"), sizeof(other));
    EXPECT_EQ(body, OptionalNative(other));
    ScriptArray* contacts = nullptr;
    std::memcpy(&contacts, at("m_Contacts"), sizeof(contacts));
    ASSERT_NE(nullptr, contacts);
    ASSERT_EQ(1u, ScriptArrayLength(contacts));
    // The contact was recorded from side A with the normal pointing up. For the receiver on side B
    // the colliders change places, so thisCollider is the floor, and the normal is turned round,
    // from 1 to -1 in y.
    const ScriptContactPoint& contact = *GetScriptingArrayElementPtr<ScriptContactPoint>(contacts, 0);
    EXPECT_EQ(floor->GetInstanceID(), contact.thisCollider);
    EXPECT_EQ(-1.0f, contact.normal.y);
}

// Other systems cast rays through the script class Physics: the cache finds its two methods
// once the engine classes are registered, and calling them runs the queries.
TEST(PhysicsBindings, TheCachedPhysicsMethodsCastRays)
{
    BindingsScope host;
    PhysicsTestScene scene;
    scene.StaticBox("Box", Vector3f(3, 0, 0), Vector3f(1, 1, 1));
    // The capture starts before the lookups, since a failed lookup would log its message while
    // they run.
    LogCapture log;
    ScriptMethod* raycast = GetPhysicsRaycastScriptMethod();
    ScriptMethod* raycastAll = GetPhysicsRaycastAllScriptMethod();
    ASSERT_NE(nullptr, raycast);
    ASSERT_NE(nullptr, raycastAll);
    EXPECT_EQ(EngineClass("RaycastHit"), GetRaycastHitScriptClass());
    EXPECT_FALSE(log.Contains("Unable to find"));
    struct Case
    {
        const char* name;
        Vector3f direction;
        bool hits;
    };
    const Case cases[] = { { "towards the box", Vector3f(1, 0, 0), true }, { "away", Vector3f(-1, 0, 0), false }, { "zero", Vector3f(0, 0, 0), false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector3f origin(0, 0, 0), direction = c.direction;
        float maxDistance = 100.0f;
        int32_t layerMask = -1, triggers = 0;
        // Each entry is the address of an argument's value, in the order of the method's
        // parameters. The same array serves both methods, and the instance is null because no
        // object is involved.
        void* args[] = { &origin, &direction, &maxDistance, &layerMask, &triggers };
        ScriptRef<ScriptException> exception;
        ScriptRef<ScriptObject> any = ScriptRuntimeInvoke(raycast, nullptr, args, &exception);
        ASSERT_FALSE(exception);
        ASSERT_TRUE(any);
        // The bool result comes back boxed in an object, so it has to be unboxed before it is
        // compared.
        EXPECT_EQ(c.hits, *static_cast<const bool*>(ScriptObjectUnbox(any.Get())));
        ScriptRef<ScriptObject> all = ScriptRuntimeInvoke(raycastAll, nullptr, args, &exception);
        ASSERT_FALSE(exception);
        ASSERT_TRUE(all);
        // Reading the length needs a real array even for a miss, which the check before this line
        // has established.
        ASSERT_EQ(c.hits ? 1u : 0u, ScriptArrayLength(static_cast<ScriptArray*>(all.Get())));
        if (c.hits)
        {
            ScriptRaycastHit& hit = *GetScriptingArrayElementPtr<ScriptRaycastHit>(static_cast<ScriptArray*>(all.Get()), 0);
            EXPECT_NEAR(2.5f, hit.distance, 1e-5f);
            EXPECT_NE(nullptr, hit.collider);
        }
    }
}

// What a script's "OnControllerColliderHit" received, read while the call lasts.
struct ReceivedControllerHit
{
    int calls = 0;
    ScriptClass* klass = nullptr;
    // Plain native pointers suffice, because the test only compares them with objects the scene
    // still holds.
    Object* controller = nullptr;
    Object* collider = nullptr;
    Vector3f point, normal, moveDirection;
    float moveLength = 0.0f;
    // Starts as true so that the false expected at the end proves that the field was really
    // copied.
    bool push = true;
};
// The listener's lambda captures nothing, so it reports through this global; the test resets it
// before the move.
ReceivedControllerHit s_ControllerHit;

// Registers the listener class on the first call and finds it by name on later ones, so the class
// and its method are not added twice.
ScriptClass* ControllerHitListener()
{
    ScriptClass* hitClass = EngineClass("ControllerColliderHit");
    ScriptClass* klass = ScriptClassFromName(scripthosttest::Classes().image, "", "ControllerHitListener");
    if (klass != nullptr)
        return klass;
    klass = scripthosttest::RegisterBehaviourClass(scripthosttest::Classes(), "ControllerHitListener");
    ScriptAddMethod(klass, "OnControllerColliderHit", { ScriptType{ kScriptTypeClass, hitClass } }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                    [](void*, void** args) {
                        ReceivedControllerHit& r = s_ControllerHit;
                        // Counted before the null check, so a message with a null argument still
                        // shows up as a call, with the class left null.
                        ++r.calls;
                        ScriptObject* hit = static_cast<ScriptObject*>(args[0]);
                        if (hit == nullptr)
                            return ScriptRef<ScriptObject>();
                        r.klass = hit->m_Class;
                        auto at = [&](const char* name) { return reinterpret_cast<char*>(hit) + ScriptClassGetField(hit->m_Class, name)->offset; };
                        ScriptObject* managed = nullptr;
                        std::memcpy(&managed, at("m_Controller"), sizeof(managed));
                        r.controller = OptionalNative(managed);
                        std::memcpy(&managed, at("m_Collider"), sizeof(managed));
                        r.collider = OptionalNative(managed);
                        std::memcpy(&r.point, at("m_Point"), sizeof(r.point));
                        std::memcpy(&r.normal, at("m_Normal"), sizeof(r.normal));
                        std::memcpy(&r.moveDirection, at("m_MoveDirection"), sizeof(r.moveDirection));
                        std::memcpy(&r.moveLength, at("m_MoveLength"), sizeof(r.moveLength));
                        std::memcpy(&r.push, at("m_Push"), sizeof(r.push));
                        return ScriptRef<ScriptObject>();
                    });
    return klass;
}

// A script on a character controller's object hears of each hit of a move with a
// ControllerColliderHit object: the controller, what it hit, where and how it moved.
TEST(PhysicsBindings, AControllerHitReachesScriptsAsAControllerColliderHit)
{
    BindingsScope host;
    PhysicsTestScene scene;
    // The ground's centre is at -0.5 and its height is 1, so its top lies at height 0.
    BoxCollider* ground = scene.StaticBox("Ground", Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40));
    GameObject* go = scene.Make("Player", Vector3f(0, 1.5f, 0));
    CharacterController* controller = scene.Add<CharacterController>(go);
    AddScript(*go, ControllerHitListener());
    LogCapture log;
    s_ControllerHit = ReceivedControllerHit();
    controller->Move(Vector3f(0, -2, 0));
    EXPECT_FALSE(log.Contains("Unable to find"));
    // One move down onto one flat box must send exactly one message.
    ASSERT_EQ(1, s_ControllerHit.calls);
    EXPECT_EQ(EngineClass("ControllerColliderHit"), s_ControllerHit.klass);
    EXPECT_EQ(controller, s_ControllerHit.controller);
    EXPECT_EQ(ground, s_ControllerHit.collider);
    EXPECT_NEAR(1.0f, s_ControllerHit.normal.y, 1e-3f);
    EXPECT_NEAR(0.0f, s_ControllerHit.point.y, 0.1f);
    // The direction is a unit vector, -1 for a requested move of -2; the distance is carried
    // separately in the move length.
    EXPECT_NEAR(-1.0f, s_ControllerHit.moveDirection.y, 1e-3f);
    // Added from code without a renderer the capsule is 0.5 wide and 2 high: its bottom starts
    // 0.5 above the ground and stops the skin width short of it.
    EXPECT_NEAR(0.5f - 0.08f, s_ControllerHit.moveLength, 1e-3f);
    EXPECT_FALSE(s_ControllerHit.push);
}
} // namespace physicsbindingstests
