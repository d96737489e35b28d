// The 3D physics as a game's script sees it: bodies stepped by the player loop's fixed step,
// their poses written back into the transforms, and the collision and trigger messages reaching
// script behaviours with their Collision records and the other side's collider.
#include "ScriptApi/Physics/Physics.h"

#include "Runtime/Physics3D/BoxCollider.h"
#include "Runtime/Physics3D/CollisionScripting.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <map>
#include <vector>

namespace physicsmessagestests
{
using namespace scriptapitest;
using bindingstest::Managed;
namespace api = OrvexEngine;

// What one behaviour's OnCollisionEnter saw, read through the script side's accessors, and the
// colliders its OnTriggerEnter was handed.
struct Seen
{
    int collisions = 0;
    ScriptObject* collider = nullptr;
    ScriptObject* rigidbody = nullptr;
    ScriptObject* gameObject = nullptr;
    api::Vector3 relativeVelocity;
    std::vector<ScriptContactPoint> points;
    std::vector<ScriptObject*> triggeredBy;
};
std::map<const void*, Seen>& SeenBy()
{
    static std::map<const void*, Seen> seen;
    return seen;
}

ScriptClass* ListenerClass()
{
    static ScriptClass* klass = [] {
        ScriptClass* c = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "", "PhysicsListener", bindingstest::EngineClass("MonoBehaviour"),
                                             int32_t(sizeof(scripthosttest::Recorder)));
        ScriptAddMethod(c, "OnCollisionEnter", { ScriptTypeOf(api::ScriptClassOf<api::Collision>()) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass),
                        0, [](void* self, void** args) {
                            Seen& seen = SeenBy()[self];
                            ++seen.collisions;
                            const auto* collision = static_cast<const api::Collision*>(args[0]);
                            if (collision == nullptr)
                                return ScriptRef<ScriptObject>();
                            seen.collider = collision->get_collider();
                            seen.rigidbody = collision->get_rigidbody();
                            seen.gameObject = const_cast<api::Collision*>(collision)->get_gameObject().Get();
                            seen.relativeVelocity = collision->get_relativeVelocity();
                            if (ScriptArray* contacts = collision->get_contacts())
                                for (size_t i = 0; i < ScriptArrayLength(contacts); ++i)
                                    seen.points.push_back(*GetScriptingArrayElementPtr<ScriptContactPoint>(contacts, i));
                            return ScriptRef<ScriptObject>();
                        });
        ScriptAddMethod(c, "OnTriggerEnter", { ScriptTypeOf(api::ScriptClassOf<api::Collider>()) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                        [](void* self, void** args) {
                            SeenBy()[self].triggeredBy.push_back(static_cast<ScriptObject*>(args[0]));
                            return ScriptRef<ScriptObject>();
                        });
        return c;
    }();
    return klass;
}

// The listener added the way a script's AddComponent adds it: the class set before it wakes, so
// the game object knows from then on which physics messages it handles.
ScriptObject* AddListener(GameObject& go)
{
    auto* behaviour = static_cast<MonoBehaviour*>(AddComponent(go, MonoBehaviour::GetTypeStatic(), ListenerClass()));
    return behaviour->GetInstance();
}

// The physics modules as the engine's module start installs them: the script host builds the
// Collision argument of the collision messages through them.
struct InstalledModules
{
    InstalledModules() { InstallPhysicsModules(); }
    ~InstalledModules() { UninstallPhysicsModules(); }
};
} // namespace physicsmessagestests

namespace landing3d = physicsmessagestests;

// A crate dropped onto a floor through a trigger zone, by the frames of the player loop alone:
// its transform comes to rest on the floor; the zone and the crate hear each other enter once;
// each side's script hears the landing once, with the other side's collider and body, contact
// points on the floor's top naming its own collider first and a normal pointing at itself.
TEST(ScriptApiPhysics, ACrateFallingThroughAZoneOntoTheFloorIsHeardByTheScriptsOfEverySide)
{
    ApiScope host;
    physicstestscene::PhysicsTestScene scene;
    landing3d::InstalledModules modules;
    GameObject* floorObject = nullptr;
    BoxCollider* floor = scene.StaticBox("Floor", Vector3f(0, 0, 0), Vector3f(10, 1, 10), &floorObject);
    GameObject* zoneObject = nullptr;
    BoxCollider* zone = scene.StaticBox("Zone", Vector3f(0, 2, 0), Vector3f(4, 0.5f, 4), &zoneObject);
    zone->SetIsTrigger(true);
    GameObject* crateObject = scene.Make("Crate", Vector3f(0, 3.5f, 0));
    BoxCollider* crate = scene.Add<BoxCollider>(crateObject);
    Rigidbody* body = scene.Add<Rigidbody>(crateObject);
    ScriptObject* crateScript = landing3d::AddListener(*crateObject);
    ScriptObject* floorScript = landing3d::AddListener(*floorObject);
    ScriptObject* zoneScript = landing3d::AddListener(*zoneObject);
    landing3d::SeenBy().clear();

    for (int frame = 0; frame < 150; ++frame)
        host.Frame(0.02);

    EXPECT_NEAR(1.0f, crateObject->GetTransform().GetPosition().y, 0.05f) << "on the floor's top";

    const landing3d::Seen& byZone = landing3d::SeenBy()[zoneScript];
    ASSERT_EQ(1u, byZone.triggeredBy.size());
    EXPECT_EQ(Managed(crate), byZone.triggeredBy[0]);
    const landing3d::Seen& byCrate = landing3d::SeenBy()[crateScript];
    ASSERT_EQ(1u, byCrate.triggeredBy.size());
    EXPECT_EQ(Managed(zone), byCrate.triggeredBy[0]);
    EXPECT_EQ(0, byZone.collisions) << "a trigger does not collide";

    const landing3d::Seen& byFloor = landing3d::SeenBy()[floorScript];
    ASSERT_EQ(1, byCrate.collisions);
    ASSERT_EQ(1, byFloor.collisions);
    EXPECT_EQ(Managed(floor), byCrate.collider);
    EXPECT_EQ(nullptr, byCrate.rigidbody) << "the floor has no body";
    EXPECT_EQ(Managed(floorObject), byCrate.gameObject);
    EXPECT_EQ(Managed(crate), byFloor.collider);
    EXPECT_EQ(Managed(body), byFloor.rigidbody);
    EXPECT_EQ(Managed(crateObject), byFloor.gameObject);
    EXPECT_EQ(-byCrate.relativeVelocity.y, byFloor.relativeVelocity.y) << "each side sees the other move";

    ASSERT_FALSE(byCrate.points.empty());
    ASSERT_EQ(byCrate.points.size(), byFloor.points.size());
    for (size_t i = 0; i < byCrate.points.size(); ++i)
    {
        SCOPED_TRACE(i);
        const ScriptContactPoint& up = byCrate.points[i];
        const ScriptContactPoint& down = byFloor.points[i];
        EXPECT_NEAR(0.5f, up.point.y, 0.1f) << "on the floor's top, within the step's overlap";
        EXPECT_EQ(crate->GetInstanceID(), up.thisCollider);
        EXPECT_EQ(floor->GetInstanceID(), up.otherCollider);
        EXPECT_EQ(floor->GetInstanceID(), down.thisCollider);
        EXPECT_EQ(crate->GetInstanceID(), down.otherCollider);
        EXPECT_NEAR(1.0f, up.normal.y, 1e-4f) << "towards the crate";
        EXPECT_EQ(-up.normal.y, down.normal.y);
    }
}
