// The physics queries from the script side: the defaults each overload hands the engine
// (recorded on the way to the engine's own calls), casts against a scene of the 3D physics, and
// the 2D contact filter's normalisation.
#include "ScriptApi/Physics/Physics.h"

#include "Runtime/Objects/RuntimeTypeInfo.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Physics3D/CollisionScripting.h"
#include "Runtime/Physics3D/Physics3D.h"
#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace physicstests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// What a query handed the engine.
struct Handed
{
    // Names the recorder that ran: "test", "cast", "all" or "capsule". It shows which engine call
    // an overload chose, not just with what values.
    std::string call;
    float distance;
    int32_t mask;
    int32_t trigger;
    // Filled by the capsule recorder alone; the three ray recorders store 0, so a ray case expects
    // 0 here.
    float radius;
};
// The log shared by the four recorders and the tests. It outlives a single test, so it is emptied
// when a PhysicsScope starts and again before each overload case.
std::vector<Handed>& HandedCalls()
{
    static std::vector<Handed> calls;
    return calls;
}

using TestCall = int32_t (*)(const api::Vector3*, const api::Vector3*, float, int32_t, int32_t);
using CastCall = int32_t (*)(const api::Vector3*, const api::Vector3*, api::RaycastHit*, float, int32_t, int32_t);
using AllCall = ScriptArray* (*)(const api::Vector3*, const api::Vector3*, float, int32_t, int32_t);
using CapsuleCall = int32_t (*)(const api::Vector3*, const api::Vector3*, float, const api::Vector3*, api::RaycastHit*, float, int32_t, int32_t);
// The engine's own functions, which the recorders forward to. The first PhysicsScope fills them,
// and the recorders call through them without a null check, so a scope has to be built before a
// recorder runs.
TestCall s_Test = nullptr;
CastCall s_Cast = nullptr;
AllCall s_All = nullptr;
CapsuleCall s_Capsule = nullptr;

// Installed in place of the engine's call, so its signature must stay that of TestCall. It notes
// the arguments first and then returns the engine's real answer, which lets the same scope serve
// tests that cast against a scene.
int32_t RecordTest(const api::Vector3* o, const api::Vector3* d, float distance, int32_t mask, int32_t trigger)
{
    HandedCalls().push_back({ "test", distance, mask, trigger, 0 });
    return s_Test(o, d, distance, mask, trigger);
}
int32_t RecordCast(const api::Vector3* o, const api::Vector3* d, api::RaycastHit* hit, float distance, int32_t mask, int32_t trigger)
{
    HandedCalls().push_back({ "cast", distance, mask, trigger, 0 });
    return s_Cast(o, d, hit, distance, mask, trigger);
}
ScriptArray* RecordAll(const api::Vector3* o, const api::Vector3* d, float distance, int32_t mask, int32_t trigger)
{
    HandedCalls().push_back({ "all", distance, mask, trigger, 0 });
    return s_All(o, d, distance, mask, trigger);
}
// Besides the radius this call takes two end points, neither of which is recorded. SphereCast
// arrives here too, as the "a sphere" case expects with its radius of 0.5.
int32_t RecordCapsule(const api::Vector3* p1, const api::Vector3* p2, float radius, const api::Vector3* d, api::RaycastHit* hit, float distance,
                      int32_t mask, int32_t trigger)
{
    HandedCalls().push_back({ "capsule", distance, mask, trigger, radius });
    return s_Capsule(p1, p2, radius, d, hit, distance, mask, trigger);
}

// Looks up an engine call by its full class and method name and casts the address to F. Nothing
// checks F against the real signature, so the aliases above must match the engine's parameters
// exactly.
template<class F>
F Engine(const char* name)
{
    return reinterpret_cast<F>(const_cast<void*>(ResolveInternalCall(name)));
}

// The engine's query calls, recorded on their way.
class PhysicsScope : public ApiScope
{
public:
    PhysicsScope()
    {
        // The real addresses are taken once per process, before any recorder is installed. Were
        // they looked up again while a recorder held the name, the saved pointer could be the
        // recorder itself, which would then call itself without end.
        static const bool once = [] {
            s_Test = Engine<TestCall>("OrvexEngine.Physics::INTERNAL_CALL_Internal_RaycastTest");
            s_Cast = Engine<CastCall>("OrvexEngine.Physics::INTERNAL_CALL_Internal_Raycast");
            s_All = Engine<AllCall>("OrvexEngine.Physics::INTERNAL_CALL_RaycastAll");
            s_Capsule = Engine<CapsuleCall>("OrvexEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast");
            return true;
        }();
        (void)once;
        // These names must be the ones resolved above, each paired with the recorder that forwards
        // to the same call. A mismatched pair would send arguments to a function of another
        // signature.
        FakeNative("OrvexEngine.Physics::INTERNAL_CALL_Internal_RaycastTest", &RecordTest);
        FakeNative("OrvexEngine.Physics::INTERNAL_CALL_Internal_Raycast", &RecordCast);
        FakeNative("OrvexEngine.Physics::INTERNAL_CALL_RaycastAll", &RecordAll);
        FakeNative("OrvexEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast", &RecordCapsule);
        HandedCalls().clear();
    }
};

// Gives the script object standing for an engine object. The tests compare it by pointer with what
// a query returned, which relies on one engine object keeping one wrapper.
ScriptObject* ManagedOf(Object* object)
{
    return GetOrCreateScriptingWrapper(object);
}

void RegisterScriptApiPhysicsTestClasses()
{
    // Handed in, not called: other test files may name them too.
    AddClassRegistrationFunction(&RegisterPhysics3DClasses);
}
} // namespace physicstests

using physicstests::RegisterScriptApiPhysicsTestClasses;
ORVEX_TEST_CLASS_REGISTRATION(RegisterScriptApiPhysicsTestClasses);

using namespace physicstests;

// Runs each overload through a table and compares the single engine call it makes. The shared
// defaults are an infinite distance, mask -5 and trigger rule 0. In binary -5 has every bit set
// but bit 2, so it leaves out layer 2 alone.
TEST(ScriptApiPhysics, EveryOverloadHandsTheEngineItsDefaults)
{
    PhysicsScope host;
    const float inf = std::numeric_limits<float>::infinity();
    const api::Vector3 o(0, 0, 0), d(1, 0, 0);
    const api::Ray ray(o, d);
    // Only an output slot for the overloads that need one. Its content is not checked, since this
    // test looks at the arguments and not at the result.
    api::RaycastHit hit{};
    // Each call receives all four possible arguments and uses those its overload needs. That gives
    // the lambdas one common signature, and as they capture nothing they convert to a plain
    // function pointer.
    struct Case
    {
        const char* what;
        void (*call)(api::Vector3, api::Vector3, api::Ray, api::RaycastHit&);
        Handed expected;
    };
    // Expected values are in the order call, distance, mask, trigger, radius. For example
    // Raycast(r, h, 3.0f) has a hit to fill, so it must reach "cast" with distance 3, while mask
    // and trigger keep their defaults of -5 and 0.
    const Case cases[] = {
        { "origin, direction", [](api::Vector3 a, api::Vector3 b, api::Ray, api::RaycastHit&) { api::Physics::Raycast(a, b); }, { "test", inf, -5, 0, 0 } },
        { "with a distance", [](api::Vector3 a, api::Vector3 b, api::Ray, api::RaycastHit&) { api::Physics::Raycast(a, b, 7.0f); }, { "test", 7, -5, 0, 0 } },
        { "with a mask", [](api::Vector3 a, api::Vector3 b, api::Ray, api::RaycastHit&) { api::Physics::Raycast(a, b, 7.0f, 1); }, { "test", 7, 1, 0, 0 } },
        { "with the trigger rule",
          [](api::Vector3 a, api::Vector3 b, api::Ray, api::RaycastHit&) { api::Physics::Raycast(a, b, 7.0f, 1, api::QueryTriggerInteraction::HitTriggers); },
          { "test", 7, 1, 2, 0 } },
        { "with a hit", [](api::Vector3 a, api::Vector3 b, api::Ray, api::RaycastHit& h) { api::Physics::Raycast(a, b, h); }, { "cast", inf, -5, 0, 0 } },
        { "a ray", [](api::Vector3, api::Vector3, api::Ray r, api::RaycastHit&) { api::Physics::Raycast(r); }, { "test", inf, -5, 0, 0 } },
        { "a ray with a hit and distance", [](api::Vector3, api::Vector3, api::Ray r, api::RaycastHit& h) { api::Physics::Raycast(r, h, 3.0f); },
          { "cast", 3, -5, 0, 0 } },
        { "every hit", [](api::Vector3 a, api::Vector3 b, api::Ray, api::RaycastHit&) { api::Physics::RaycastAll(a, b); }, { "all", inf, -5, 0, 0 } },
        { "every hit of a ray", [](api::Vector3, api::Vector3, api::Ray r, api::RaycastHit&) { api::Physics::RaycastAll(r, 2.0f, 8); },
          { "all", 2, 8, 0, 0 } },
        { "a sphere", [](api::Vector3, api::Vector3, api::Ray r, api::RaycastHit& h) { api::Physics::SphereCast(r, 0.5f, h, 9.0f, 3); },
          { "capsule", 9, 3, 0, 0.5f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HandedCalls().clear();
        c.call(o, d, ray, hit);
        // Fatal on purpose: the next line reads element 0. It also catches an overload that
        // reaches the engine twice or not at all.
        ASSERT_EQ(1u, HandedCalls().size());
        const Handed& h = HandedCalls()[0];
        EXPECT_EQ(c.expected.call, h.call);
        // An exact comparison works here because the distance is handed on and not computed, and
        // infinity compares equal to itself.
        EXPECT_EQ(c.expected.distance, h.distance);
        EXPECT_EQ(c.expected.mask, h.mask);
        EXPECT_EQ(c.expected.trigger, h.trigger);
        EXPECT_EQ(c.expected.radius, h.radius);
    }
}

// Two unit boxes stand on the x axis at 2 and 5, the nearer one on layer 2. Which box a ray from
// the origin reports therefore shows which mask was applied.
TEST(ScriptApiPhysics, RaysHitTheSceneButNotTheIgnoredLayerByDefault)
{
    PhysicsScope host;
    physicstestscene::PhysicsTestScene scene;
    GameObject* ignoredObject = nullptr;
    BoxCollider* ignored = scene.StaticBox("Ignored", Vector3f(2, 0, 0), Vector3f(1, 1, 1), &ignoredObject);
    // Layer 2 is bit value 4, the one bit the default mask -5 lacks.
    ignoredObject->SetLayer(2);
    BoxCollider* table = scene.StaticBox("Table", Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    const api::Vector3 origin(0, 0, 0), right(1, 0, 0);

    api::RaycastHit hit{};
    ASSERT_TRUE(api::Physics::Raycast(origin, right, hit));
    EXPECT_EQ(ManagedOf(table), hit.get_collider()) << "layer 2 is skipped";
    // The table's centre is at x = 5 and its half width is 0.5, so its near face is 4.5 from the
    // origin.
    EXPECT_NEAR(4.5f, hit.get_distance(), 1e-3f);
    // Mask -1 has every bit set, so the nearer box now stops the ray. The distance must be passed
    // as well, because the mask comes after it.
    ASSERT_TRUE(api::Physics::Raycast(origin, right, hit, api::kInfinity, -1));
    EXPECT_EQ(ManagedOf(ignored), hit.get_collider()) << "every layer";
    EXPECT_TRUE(api::Physics::Raycast(api::Ray(origin, right)));

    // Both boxes lie on the ray and the mask admits both. Only the count is checked, so the test
    // does not depend on the order of the hits.
    ScriptRef<ScriptArray> all = api::Physics::RaycastAll(origin, right, api::kInfinity, -1);
    ASSERT_TRUE(all);
    EXPECT_EQ(2u, ScriptArrayLength(all.Get()));
    // A ray going straight up from the origin meets neither box, as the nearer one starts at x =
    // 1.5.
    ScriptRef<ScriptArray> none = api::Physics::RaycastAll(origin, api::Vector3(0, 1, 0));
    ASSERT_TRUE(none) << "an empty array, not null";
    EXPECT_EQ(0u, ScriptArrayLength(none.Get()));

    api::RaycastHit missed{};
    // A direction of zero length gives no hit instead of raising, and the collider of the record
    // still reads as null.
    EXPECT_FALSE(api::Physics::Raycast(origin, api::Vector3(0, 0, 0), missed));
    EXPECT_EQ(nullptr, missed.get_collider());
    api::RaycastHit sphere{};
    // The sphere's centre travels at y = 0.8, above the boxes' top at 0.5, but its radius of 0.5
    // reaches down to 0.3. It hits the table where a bare ray at that height would pass over it.
    EXPECT_TRUE(api::Physics::SphereCast(api::Ray(api::Vector3(0, 0.8f, 0), right), 0.5f, sphere, 10.0f, -5));
    EXPECT_EQ(ManagedOf(table), sphere.get_collider());
}

// CheckConsistency is tried on a plain value, then through a box, and then by way of the legacy
// filter, which has to come out with finite depths as well.
TEST(ScriptApiPhysics, TheContactFilterNormalisesDepthsAndAngles)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        float minDepth, maxDepth, minAngle, maxAngle;
        float wantMinDepth, wantMaxDepth, wantMinAngle, wantMaxAngle;
    };
    // In "reversed ranges" depths 5 and -5 trade places, while angles 400 and -30 are limited to
    // 359.9999 and 0 and then trade places too. A NaN minimum angle becomes 0 and a NaN maximum
    // 359.9999; infinite or NaN depths become the outermost finite floats.
    const Case cases[] = {
        { "NaN angles", 0, 1, nan, nan, 0, 1, 0, 359.9999f },
        { "infinite and NaN depths", -inf, nan, 10, 20, -3.4028235e38f, 3.4028235e38f, 10, 20 },
        { "reversed ranges", 5, -5, 400, -30, -5, 5, 0, 359.9999f },
        { "angles clamped then ordered", 0, 0, 200, 100, 0, 0, 100, 200 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        api::ContactFilter2D filter{};
        filter.minDepth = c.minDepth;
        filter.maxDepth = c.maxDepth;
        filter.minNormalAngle = c.minAngle;
        filter.maxNormalAngle = c.maxAngle;
        filter.CheckConsistency();
        EXPECT_EQ(c.wantMinDepth, filter.minDepth);
        EXPECT_EQ(c.wantMaxDepth, filter.maxDepth);
        EXPECT_EQ(c.wantMinAngle, filter.minNormalAngle);
        EXPECT_EQ(c.wantMaxAngle, filter.maxNormalAngle);
    }
    // The table above needs no script host, as it works on plain values. Boxing and raising script
    // exceptions do, so the host starts here.
    ApiScope host;
    // Through a boxed record the value inside the box is normalised in place.
    api::ContactFilter2D unordered{};
    // The NaN maximum becomes the largest finite float, so 5 stays the minimum and the depths are
    // not swapped. The angles go the way of the "reversed ranges" case and end as 0 and 359.9999.
    unordered.minDepth = 5;
    unordered.maxDepth = nan;
    unordered.minNormalAngle = 400;
    unordered.maxNormalAngle = -30;
    ScriptRef<ScriptObject> boxed = ScriptValueBox(api::ScriptClassOf<api::ContactFilter2D>(), &unordered);
    api::CallBoxedAccessor<&api::ContactFilter2D::CheckConsistency>(boxed.Get());
    // Points into the box itself, so the values read below are those the call left there and not
    // those of the local variable.
    const auto* inBox = static_cast<const api::ContactFilter2D*>(ScriptObjectUnbox(boxed.Get()));
    EXPECT_EQ(5.0f, inBox->minDepth);
    EXPECT_EQ(3.4028235e38f, inBox->maxDepth);
    EXPECT_EQ(0.0f, inBox->minNormalAngle);
    EXPECT_EQ(359.9999f, inBox->maxNormalAngle);
    // A box holding another record type has to be refused by its class, before its bytes are read
    // as a filter. A null box raises a different exception.
    api::RaycastHit2D notAFilter{};
    ScriptRef<ScriptObject> otherBox = ScriptValueBox(api::ScriptClassOf<api::RaycastHit2D>(), &notAFilter);
    EXPECT_EQ("System.InvalidCastException", Catch([&] { api::CallBoxedAccessor<&api::ContactFilter2D::CheckConsistency>(otherBox.Get()); }).className);
    EXPECT_EQ("System.NullReferenceException", Catch([] { api::CallBoxedAccessor<&api::ContactFilter2D::CheckConsistency>(nullptr); }).className);
    // The infinite depths passed in must come out finite, so the legacy filter is normalised as
    // well. It switches on the layer mask and depth tests and leaves the angle and outside-depth
    // tests off.
    const api::ContactFilter2D legacy = api::ContactFilter2D::CreateLegacyFilter(6, -inf, inf);
    EXPECT_TRUE(legacy.useLayerMask && legacy.useDepth);
    EXPECT_FALSE(legacy.useNormalAngle || legacy.useOutsideDepth);
    EXPECT_EQ(6, legacy.layerMask);
    EXPECT_EQ(-3.4028235e38f, legacy.minDepth);
    // Compared with the current global setting and not with a constant, so the check holds
    // whichever way that setting stands.
    EXPECT_EQ(api::Physics2D::get_queriesHitTriggers(), legacy.useTriggers);
    EXPECT_EQ(0, api::Physics2D::Raycast(api::Vector2(0, 0), api::Vector2(1, 0), legacy, nullptr)) << "no results array: no hits";
    // This test builds no 2D scene, so the ray has nothing to hit. A miss is a record with a null
    // collider and fraction 0, not an exception.
    const api::RaycastHit2D miss = api::Physics2D::Raycast(api::Vector2(0, 0), api::Vector2(1, 0));
    EXPECT_EQ(nullptr, miss.get_collider());
    EXPECT_EQ(0.0f, miss.get_fraction());
}

// The records are filled by hand, without stepping the physics. The wall has a collider and no
// body, while the chip has both, so the object an accessor returns tells which of the two it went
// through.
TEST(ScriptApiPhysics, CollisionRecordsFallBackToTheColliderWithoutALiveBody)
{
    ApiScope host;
    physicstestscene::PhysicsTestScene scene;
    GameObject* wallObject = nullptr;
    BoxCollider* wall = scene.StaticBox("Wall", Vector3f(0, 0, 0), Vector3f(1, 1, 1), &wallObject);
    GameObject* chipObject = nullptr;
    scene.StaticBox("Chip", Vector3f(5, 0, 0), Vector3f(1, 1, 1), &chipObject);
    Rigidbody* chip = scene.Add<Rigidbody>(chipObject);
    auto* collider = static_cast<api::Collider*>(ManagedOf(wall));
    auto* body = static_cast<api::Rigidbody*>(ManagedOf(chip));
    EXPECT_EQ(nullptr, collider->get_attachedRigidbody().Get());
    EXPECT_EQ(ManagedOf(chip), static_cast<api::Collider*>(ManagedOf(chipObject->QueryComponent<Collider>()))->get_attachedRigidbody().Get());

    ScriptRef<api::Collision> collision = api::NewScriptObject<api::Collision>();
    collision->m_Collider = ScriptRef<api::Collider>(collider);
    EXPECT_EQ(ManagedOf(wallObject), collision->get_gameObject().Get()) << "no body";
    EXPECT_EQ(ManagedOf(&wallObject->GetTransform()), collision->get_transform().Get());
    // The body belongs to the chip and the collider to the wall. No real contact would pair them,
    // but it makes the body's precedence over the collider visible.
    collision->m_Rigidbody = ScriptRef<api::Rigidbody>(body);
    EXPECT_EQ(ManagedOf(chipObject), collision->get_gameObject().Get()) << "a live body";
    // The engine object is gone, yet m_Rigidbody still refers to its script wrapper. The accessors
    // must therefore treat a destroyed body as absent; a plain null test on the field would not
    // fall back to the wall.
    api::Object::DestroyImmediate(body);
    EXPECT_EQ(ManagedOf(wallObject), collision->get_gameObject().Get()) << "a destroyed body";
    EXPECT_EQ(ManagedOf(&wallObject->GetTransform()), collision->get_transform().Get());
    // With the body destroyed and the collider cleared, nothing is left to fall back to, so the
    // accessor raises.
    collision->m_Collider = nullptr;
    EXPECT_EQ("System.NullReferenceException", Catch([&] { collision->get_transform(); }).className);

    ScriptRef<api::Collision2D> contact = api::NewScriptObject<api::Collision2D>();
    EXPECT_FALSE(contact->get_rigidbody()) << "instance ID 0: a static collider";
    EXPECT_FALSE(contact->get_enabled());
    // The field is an integer that the accessor turns into a bool; a new record holds 0 and so
    // reads as not enabled.
    contact->m_Enabled = 1;
    EXPECT_TRUE(contact->get_enabled());

    ScriptRef<api::ControllerColliderHit> hit = api::NewScriptObject<api::ControllerColliderHit>();
    EXPECT_FALSE(hit->get_push());
    hit->set_push(true);
    EXPECT_TRUE(hit->get_push());
    // The unary plus turns each lambda into a plain function pointer; without it the three would
    // have different types and could not share one list. All are called while the hit has no
    // collider, and each must raise.
    for (auto access : { +[](api::ControllerColliderHit* h) { h->get_rigidbody(); }, +[](api::ControllerColliderHit* h) { h->get_gameObject(); },
                         +[](api::ControllerColliderHit* h) { h->get_transform(); } })
        EXPECT_EQ("System.NullReferenceException", Catch([&] { access(hit.Get()); }).className);
    hit->m_Collider = ScriptRef<api::Collider>(collider);
    EXPECT_EQ(ManagedOf(wallObject), hit->get_gameObject().Get());
    // With a collider present the missing body is an ordinary null result. Only a missing collider
    // raises.
    EXPECT_EQ(nullptr, hit->get_rigidbody().Get());
}

namespace physicstests
{
// A script's foreach over a collision walks the contacts the engine filled, each a copy.
TEST(ScriptApiPhysics, ACollisionEnumeratesItsContactsAndRaisesWithoutThem)
{
    ApiScope host;
    ScriptClass* contactClass = bindingstest::EngineClass("ContactPoint");
    ASSERT_NE(nullptr, contactClass);
    ScriptRef<api::Collision> collision = api::NewScriptObject<api::Collision>();
    // The exception comes from GetEnumerator itself, before any step is taken.
    EXPECT_EQ("System.NullReferenceException", Catch([&] { collision->GetEnumerator(); }).className) << "no contact array";

    ScriptRef<ScriptArray> contacts = ScriptArrayNew(contactClass, 2);
    // The values are point, normal, own collider ID, other collider ID and separation. The two
    // contacts differ in each field, so a walk that repeated one element would be noticed.
    contacts->At<ScriptContactPoint>(0) = { Vector3f(1, 2, 3), Vector3f(0, 1, 0), 7, 8, -0.25f };
    contacts->At<ScriptContactPoint>(1) = { Vector3f(4, 5, 6), Vector3f(0, -1, 0), 8, 7, 0.5f };
    collision->m_Contacts = contacts;
    ScriptRef<api::Collision::Enumerator> walk = collision->GetEnumerator();
    // The second pass uses the same enumerator and must see both contacts again, which proves that
    // Reset goes back to the start.
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<ScriptContactPoint> seen;
        while (walk->MoveNext())
        {
            // Each element arrives boxed. Its class is checked before the unboxed memory is read
            // as a ScriptContactPoint, because the cast checks nothing.
            ScriptRef<ScriptObject> current = walk->get_Current();
            ASSERT_EQ(contactClass, current->m_Class);
            seen.push_back(*static_cast<const ScriptContactPoint*>(ScriptObjectUnbox(current.Get())));
        }
        ASSERT_EQ(2u, seen.size()) << "pass " << pass;
        EXPECT_EQ(3.0f, seen[0].point.z);
        EXPECT_EQ(7, seen[0].thisCollider);
        EXPECT_EQ(-1.0f, seen[1].normal.y);
        EXPECT_EQ(0.5f, seen[1].separation);
        EXPECT_FALSE(walk->MoveNext()) << "stays at the end";
        // Runs after the last pass too, leaving the walk before its first element. The check after
        // the loop depends on that position.
        walk->Reset();
    }
    EXPECT_EQ("System.InvalidOperationException", Catch([&] { walk->get_Current(); }).className) << "before the first step";
}
} // namespace physicstests

// Physics2D's one static field is an empty list from the start, found by name as any static.
TEST(ScriptApiPhysics, Physics2DKeepsOneEmptyStaticList)
{
    ApiScope host;
    ScriptField* field = ScriptClassGetField(api::ScriptClassOf<api::Physics2D>(), "s_List");
    ASSERT_NE(nullptr, field);
    EXPECT_NE(0u, field->flags & kScriptFieldStatic);
    ASSERT_NE(nullptr, field->staticAddress);
    // The static address is that of the slot holding the reference, not of the list, hence the
    // pointer to a pointer.
    ScriptList* list = *static_cast<ScriptList**>(field->staticAddress);
    ASSERT_NE(nullptr, list);
    // A result of 0 from rfind with start 0 means the name begins with this prefix. What follows
    // it, such as the element type, is left open and printed on failure.
    EXPECT_EQ(0u, list->m_Class->name.rfind("List`1", 0)) << list->m_Class->name;
    EXPECT_EQ(0u, api::ListCount(list));
}

// The hit records' accessors read the same fields through a boxed record; a box of another
// record or none raises.
TEST(ScriptApiPhysics, HitAccessorsReadTheirFieldsThroughABoxedRecord)
{
    ApiScope host;
    api::RaycastHit hit{};
    hit.m_Point = api::Vector3(1, 2, 3);
    hit.m_Normal = api::Vector3(0, 1, 0);
    hit.m_Distance = 4.5f;
    // The fields are set before boxing, each with a value of its own, so an accessor reading the
    // wrong field would return a wrong number.
    ScriptRef<ScriptObject> boxed = ScriptValueBox(api::ScriptClassOf<api::RaycastHit>(), &hit);
    EXPECT_EQ(2.0f, api::CallBoxedAccessor<&api::RaycastHit::get_point>(boxed.Get()).y);
    EXPECT_EQ(1.0f, api::CallBoxedAccessor<&api::RaycastHit::get_normal>(boxed.Get()).y);
    EXPECT_EQ(4.5f, api::CallBoxedAccessor<&api::RaycastHit::get_distance>(boxed.Get()));
    // No collider was ever put in the record, and the accessor answers null for that instead of
    // raising.
    EXPECT_EQ(nullptr, api::CallBoxedAccessor<&api::RaycastHit::get_collider>(boxed.Get()));
    api::RaycastHit2D hit2D{};
    hit2D.m_Point = api::Vector2(5, 6);
    hit2D.m_Normal = api::Vector2(-1, 0);
    hit2D.m_Fraction = 0.25f;
    ScriptRef<ScriptObject> boxed2D = ScriptValueBox(api::ScriptClassOf<api::RaycastHit2D>(), &hit2D);
    EXPECT_EQ(6.0f, api::CallBoxedAccessor<&api::RaycastHit2D::get_point>(boxed2D.Get()).y);
    EXPECT_EQ(-1.0f, api::CallBoxedAccessor<&api::RaycastHit2D::get_normal>(boxed2D.Get()).x);
    EXPECT_EQ(0.25f, api::CallBoxedAccessor<&api::RaycastHit2D::get_fraction>(boxed2D.Get()));
    EXPECT_EQ(nullptr, api::CallBoxedAccessor<&api::RaycastHit2D::get_collider>(boxed2D.Get()));

    // The second entry captures the 2D box, which a plain function pointer could not hold, so the
    // calls are kept as std::function. It hands a 2D hit to a 3D accessor, which must be refused
    // though both are hit records.
    const std::pair<const char*, std::function<void()>> refused[] = {
        { "System.NullReferenceException", [] { api::CallBoxedAccessor<&api::RaycastHit::get_distance>(nullptr); } },
        { "System.InvalidCastException", [&] { api::CallBoxedAccessor<&api::RaycastHit::get_distance>(boxed2D.Get()); } },
    };
    for (const auto& [exception, call] : refused)
    {
        SCOPED_TRACE(exception);
        try
        {
            call();
            // Reached only when the call returns normally. Without it a call that raised nothing
            // would pass unnoticed, since the comparison sits in the catch block.
            ADD_FAILURE() << "nothing raised";
        }
        catch (const ScriptExceptionError& error)
        {
            EXPECT_EQ(exception, ScriptExceptionTypeName(error.GetException().Get()));
        }
    }
}
