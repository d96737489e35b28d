// The 2D physics as a game's script sees it: bodies stepped by the player loop's fixed step,
// their poses read back from the transforms, and the collision messages reaching script
// behaviours with their Collision2D records.
#include "ScriptApi/Physics/Physics.h"

#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DScripting.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Testing/Physics2DTestScene.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace physics2dmessagestests
{
using namespace scriptapitest;
using bindingstest::Managed;
namespace api = OrvexEngine;

// What one behaviour's OnCollisionEnter2D saw, read through the script side's accessors.
struct Seen
{
    ScriptObject* collider = nullptr;
    ScriptObject* otherCollider = nullptr;
    ScriptObject* rigidbody = nullptr;
    ScriptObject* otherRigidbody = nullptr;
    ScriptObject* gameObject = nullptr;
    api::Vector2 relativeVelocity;
    std::vector<ContactPoint2DData> points;
    int calls = 0;
};
std::map<const void*, Seen>& SeenBy()
{
    static std::map<const void*, Seen> seen;
    return seen;
}
// Runs inside OnCollisionEnter2D after the record was taken: a test's way to act from the handler.
void (*s_OnEnter)(ScriptObject* self) = nullptr;
std::map<const void*, int>& ExitsBy()
{
    static std::map<const void*, int> exits;
    return exits;
}

ScriptClass* LandingClass()
{
    static ScriptClass* klass = [] {
        ScriptClass* c = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "", "Landing", bindingstest::EngineClass("MonoBehaviour"),
                                             int32_t(sizeof(scripthosttest::Recorder)));
        ScriptAddMethod(c, "OnCollisionEnter2D", { ScriptTypeOf(api::ScriptClassOf<api::Collision2D>()) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass),
                        0, [](void* self, void** args) {
                            Seen& seen = SeenBy()[self];
                            ++seen.calls;
                            const auto* collision = static_cast<const api::Collision2D*>(args[0]);
                            if (collision == nullptr)
                                return ScriptRef<ScriptObject>();
                            seen.collider = collision->get_collider().Get();
                            seen.otherCollider = collision->get_otherCollider().Get();
                            seen.rigidbody = collision->get_rigidbody().Get();
                            seen.otherRigidbody = collision->get_otherRigidbody().Get();
                            seen.gameObject = collision->get_gameObject().Get();
                            seen.relativeVelocity = collision->get_relativeVelocity();
                            if (ScriptArray* contacts = collision->get_contacts())
                                for (size_t i = 0; i < ScriptArrayLength(contacts); ++i)
                                    seen.points.push_back(*GetScriptingArrayElementPtr<ContactPoint2DData>(contacts, i));
                            if (s_OnEnter != nullptr)
                                s_OnEnter(static_cast<ScriptObject*>(self));
                            return ScriptRef<ScriptObject>();
                        });
        ScriptAddMethod(c, "OnCollisionExit2D", { ScriptTypeOf(api::ScriptClassOf<api::Collision2D>()) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass),
                        0, [](void* self, void**) {
                            ++ExitsBy()[self];
                            return ScriptRef<ScriptObject>();
                        });
        return c;
    }();
    return klass;
}

void RegisterPhysics2DMessagesTestClasses()
{
    AddClassRegistrationFunction(&RegisterPhysics2DClasses);
}
} // namespace physics2dmessagestests

using physics2dmessagestests::RegisterPhysics2DMessagesTestClasses;
ORVEX_TEST_CLASS_REGISTRATION(RegisterPhysics2DMessagesTestClasses);

using namespace physics2dmessagestests;

// A crate dropped onto a floor lands through the frames of the player loop alone: its transform
// comes to rest on the floor, and each side's script hears the landing once, with the other
// side's collider, the two contact points on the floor's top and a normal pointing at itself.
TEST(ScriptApiPhysics2D, ACrateFallingOntoTheFloorIsHeardByTheScriptsOfBothSides)
{
    ApiScope host;
    InstallPhysics2DPlayerLoopSteps();
    physics2dtestscene::Physics2DTestScene scene;
    GameObject* floorObject = scene.Make("Floor");
    auto* floor = scene.Add<BoxCollider2D>(floorObject);
    floor->SetSize(Vector2f(10.0f, 1.0f));
    GameObject* crateObject = scene.Make("Crate", Vector3f(0.0f, 1.6f, 3.0f));
    auto* crate = scene.Add<BoxCollider2D>(crateObject);
    auto* body = scene.Add<Rigidbody2D>(crateObject);
    ScriptObject* crateScript = bindingstest::AddScript(*crateObject, LandingClass())->GetInstance();
    ScriptObject* floorScript = bindingstest::AddScript(*floorObject, LandingClass())->GetInstance();
    SeenBy().clear();

    for (int frame = 0; frame < 150; ++frame)
        host.Frame(0.02);

    const Vector3f rest = crateObject->GetTransform().GetPosition();
    EXPECT_NEAR(1.0f, rest.y, 0.02f) << "on the floor's top";
    EXPECT_EQ(3.0f, rest.z) << "the step never moves z";

    const Seen& byCrate = SeenBy()[crateScript];
    const Seen& byFloor = SeenBy()[floorScript];
    ASSERT_EQ(1, byCrate.calls);
    ASSERT_EQ(1, byFloor.calls);
    EXPECT_EQ(Managed(floor), byCrate.collider);
    EXPECT_EQ(Managed(crate), byCrate.otherCollider);
    EXPECT_EQ(nullptr, byCrate.rigidbody) << "the floor has no body";
    EXPECT_EQ(Managed(body), byCrate.otherRigidbody);
    EXPECT_EQ(Managed(floorObject), byCrate.gameObject);
    EXPECT_EQ(Managed(crate), byFloor.collider);
    EXPECT_EQ(Managed(body), byFloor.rigidbody);
    EXPECT_EQ(Managed(crateObject), byFloor.gameObject);
    EXPECT_GT(byCrate.relativeVelocity.y, 0.0f) << "the floor rises towards the falling crate";
    EXPECT_EQ(-byCrate.relativeVelocity.y, byFloor.relativeVelocity.y);

    ASSERT_EQ(2u, byCrate.points.size());
    ASSERT_EQ(2u, byFloor.points.size());
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(0.5f, byCrate.points[i].point.y, 0.05f);
        EXPECT_NEAR(0.5f, std::fabs(byCrate.points[i].point.x), 0.05f);
        EXPECT_NEAR(1.0f, byCrate.points[i].normal.y, 1e-5f) << "towards the crate";
        EXPECT_NEAR(-1.0f, byFloor.points[i].normal.y, 1e-5f) << "towards the floor";
        EXPECT_EQ(floor->GetInstanceID(), byCrate.points[i].collider);
        EXPECT_EQ(crate->GetInstanceID(), byCrate.points[i].otherCollider);
        EXPECT_EQ(body->GetInstanceID(), byCrate.points[i].otherRigidbody);
        EXPECT_EQ(1, byCrate.points[i].enabled);
    }
}

// A constant force is applied by the fixed-behaviour step before each 2D step of the same fixed
// update: after N fixed steps of h the body moves at 2·N·h and has covered h²·N·(N + 1).
TEST(ScriptApiPhysics2D, AConstantForceDrivesABodyThroughTheFixedSteps)
{
    ApiScope host;
    InstallPhysics2DPlayerLoopSteps();
    physics2dtestscene::Physics2DTestScene scene;
    GameObject* go = scene.Make("Sled");
    auto* body = scene.Add<Rigidbody2D>(go);
    body->SetGravityScale(0.0f);
    auto* force = scene.Add<ConstantForce2D>(go);
    force->m_Force = Vector2f(2.0f, 0.0f);
    for (int frame = 0; frame < 10; ++frame)
        host.Frame(0.02);
    const float h = GetTimeManager().GetFixedDeltaTime();
    const float steps = body->GetVelocity().x / (2.0f * h);
    EXPECT_GE(steps, 9.5f);
    EXPECT_NEAR(std::round(steps), steps, 1e-3f) << "a whole number of steps";
    EXPECT_NEAR(h * h * steps * (steps + 1.0f), go->GetTransform().GetPosition().x, 1e-4f);
}

// A handler that destroys its own game object on landing: immediate destruction is refused
// while the messages go out, the deferred one takes the crate and its body away after the
// frame, and the floor still hears both the landing and the crate leaving.
TEST(ScriptApiPhysics2D, ACrateDestroyedByItsLandingHandlerLeavesTheFloorWithAnExit)
{
    ApiScope host;
    InstallPhysics2DPlayerLoopSteps();
    physics2dtestscene::Physics2DTestScene scene;
    GameObject* floorObject = scene.Make("Floor");
    scene.Add<BoxCollider2D>(floorObject)->SetSize(Vector2f(10.0f, 1.0f));
    GameObject* crateObject = scene.Make("Crate", Vector3f(0.0f, 1.6f, 0.0f));
    scene.Add<BoxCollider2D>(crateObject);
    scene.Add<Rigidbody2D>(crateObject);
    const int32_t crateID = crateObject->GetInstanceID();
    bindingstest::AddScript(*crateObject, LandingClass());
    ScriptObject* floorScript = bindingstest::AddScript(*floorObject, LandingClass())->GetInstance();
    SeenBy().clear();
    ExitsBy().clear();
    static int s_Landings = 0;
    s_Landings = 0;
    s_OnEnter = [](ScriptObject* self) {
        ScriptRef<api::GameObject> go = static_cast<api::Component*>(self)->get_gameObject();
        const auto* native = static_cast<const ::GameObject*>(go->get_nativeObject());
        if (native == nullptr || std::string(native->GetName()) != "Crate")
            return;
        ++s_Landings;
        api::Object::DestroyImmediate(go.Get());
        api::Object::Destroy(go.Get());
    };
    LogCapture log;
    for (int frame = 0; frame < 60 && Object::IDToPointer(crateID) != nullptr; ++frame)
        host.Frame(0.02);
    s_OnEnter = nullptr;

    EXPECT_EQ(1, s_Landings);
    EXPECT_EQ(nullptr, Object::IDToPointer(crateID)) << "gone after the frame";
    EXPECT_EQ(1u, log.Count("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or "
                            "OnValidate. You must use Destroy instead."));
    EXPECT_EQ(1, SeenBy()[floorScript].calls) << "the floor heard the landing";
    EXPECT_EQ(1, ExitsBy()[floorScript]) << "and the crate leaving";
    EXPECT_EQ(1, scene.world->GetBodyCount()) << "the ground body alone";
    EXPECT_EQ(0, GetPhysics2DWorldState()->listener->GetPairCount());
}

// Between fixed steps the player loop's interpolation moves an interpolated body's transform on
// every frame, while a body without interpolation moves only in the frames that step.
TEST(ScriptApiPhysics2D, AnInterpolatedBodyMovesEveryFrameBetweenTheFixedSteps)
{
    ApiScope host;
    InstallPhysics2DPlayerLoopSteps();
    physics2dtestscene::Physics2DTestScene scene;
    GameObject* smooth = scene.Make("Smooth", Vector3f(0, 10, 0));
    scene.Add<Rigidbody2D>(smooth)->SetInterpolation(kInterpolate);
    GameObject* plain = scene.Make("Plain", Vector3f(3, 10, 0));
    scene.Add<Rigidbody2D>(plain);
    // Let both start falling.
    for (int frame = 0; frame < 8; ++frame)
        host.Frame(0.02);
    int smoothMoves = 0, plainMoves = 0;
    float smoothY = smooth->GetTransform().GetPosition().y, plainY = plain->GetTransform().GetPosition().y;
    const int frames = 40;
    for (int frame = 0; frame < frames; ++frame)
    {
        host.Frame(0.005);
        const float s = smooth->GetTransform().GetPosition().y, p = plain->GetTransform().GetPosition().y;
        EXPECT_LE(s, smoothY) << "never back up";
        smoothMoves += s < smoothY ? 1 : 0;
        plainMoves += p < plainY ? 1 : 0;
        smoothY = s;
        plainY = p;
    }
    EXPECT_GE(smoothMoves, frames - 1);
    EXPECT_LE(plainMoves, frames / 2) << "one fixed step every few frames";
    EXPECT_GT(plainMoves, 0);
}

// The engine finds Physics2D's ray queries by name once per script domain and drops them with
// the domain; the methods it found answer as script code's own calls do.
TEST(ScriptApiPhysics2D, TheEngineFindsTheRayQueriesByNameOncePerDomain)
{
    ApiScope host;
    physics2dtestscene::Physics2DTestScene scene;
    GameObject* crateObject = scene.Make("Crate", Vector3f(3.0f, 0.0f, 2.0f));
    auto* crate = scene.Add<BoxCollider2D>(crateObject);

    // A domain going and the next one set up.
    GetPhysics2DScriptingClasses();
    GetScriptingClassCallbackLists().clear.Invoke();
    GetScriptingClassCallbackLists().build.Invoke();
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    ASSERT_NE(nullptr, classes.raycast);
    ASSERT_NE(nullptr, classes.getRayIntersectionAll);
    EXPECT_EQ(api::ScriptClassOf<api::Collision2D>(), classes.collision2D);

    ASSERT_EQ(4u, classes.raycast->params.size()) << "origin, direction, distance, layer mask";
    api::Vector2 origin(0, 0), direction(1, 0);
    ScriptMethodCall raycast(classes.raycast);
    raycast.AddStructPointer(&origin);
    raycast.AddStructPointer(&direction);
    raycast.AddFloat(10.0f);
    raycast.AddInt(-1);
    ScriptRef<ScriptObject> boxed = raycast.Invoke();
    ASSERT_TRUE(boxed);
    const auto* hit = static_cast<const api::RaycastHit2D*>(ScriptObjectUnbox(boxed.Get()));
    EXPECT_EQ(Managed(crate), static_cast<ScriptObject*>(hit->get_collider()));
    EXPECT_NEAR(2.5f, hit->get_point().x, 1e-4f) << "the crate's near side";

    ASSERT_EQ(3u, classes.getRayIntersectionAll->params.size()) << "ray, distance, layer mask";
    api::Ray ray(api::Vector3(3.0f, 0.0f, -10.0f), api::Vector3(0.0f, 0.0f, 1.0f));
    ScriptMethodCall intersect(classes.getRayIntersectionAll);
    intersect.AddStructPointer(&ray);
    intersect.AddFloat(100.0f);
    intersect.AddInt(-1);
    ScriptRef<ScriptObject> result = intersect.Invoke();
    ASSERT_TRUE(result);
    auto* hits = static_cast<ScriptArray*>(result.Get());
    ASSERT_EQ(1u, ScriptArrayLength(hits));
    const auto* crossing = GetScriptingArrayElementPtr<api::RaycastHit2D>(hits, 0);
    EXPECT_EQ(Managed(crate), static_cast<ScriptObject*>(crossing->get_collider()));
    EXPECT_NEAR(0.12f, crossing->get_fraction(), 1e-5f) << "the crate's plane z = 2, 12 along a ray of 100";
}
