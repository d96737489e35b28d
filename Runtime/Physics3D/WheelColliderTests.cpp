#include "Runtime/Physics3D/WheelCollider.h"

#include "Runtime/Physics3D/Cloth.h"
#include "Runtime/Physics3D/Physics3D.h"
#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include <cmath>
#include <cstdint>

namespace wheelcollidertests
{
using namespace physicstestscene;
using namespace physx;

// The test scene with the vehicles module installed for its life.
struct VehicleScene
{
    VehicleScene()
    {
        SetVehiclesModule(&GetVehicles3D());
        GetVehicles3D().Initialize();
        GetVehicles3D().CreateSceneResources();
    }
    ~VehicleScene()
    {
        GetVehicles3D().ReleaseSceneResources();
        SetVehiclesModule(nullptr);
    }
    WheelCollider* Wheel(GameObject* parent, const Vector3f& local, const char* name = "Wheel")
    {
        GameObject* go = scene.Make(name, Vector3f(0, 0, 0), parent);
        go->GetTransform().SetLocalPosition(local);
        return scene.Add<WheelCollider>(go);
    }
    PhysicsTestScene scene;
};
} // namespace wheelcollidertests

using namespace wheelcollidertests;

TEST(WheelCollider, SlotsPerBodyAndTheirReuse)
{
    VehicleScene v;
    {
        LogCapture log;
        GameObject* lone = v.scene.Make("Lone");
        WheelCollider* wheel = v.scene.Add<WheelCollider>(lone);
        EXPECT_LE(1u, log.Count("WheelCollider requires an attached Rigidbody to function."));
        EXPECT_EQ(-1, wheel->GetWheelIndex());
    }
    GameObject* car = v.scene.Make("Car", Vector3f(0, 5, 0));
    Rigidbody* body = v.scene.Add<Rigidbody>(car);
    std::vector<WheelCollider*> wheels;
    for (int i = 0; i < 3; ++i)
        wheels.push_back(v.Wheel(car, Vector3f(float(i), 0, 0)));
    PxVehicleNoDrive* vehicle = body->GetVehicleState().vehicle;
    ASSERT_NE(nullptr, vehicle);
    EXPECT_EQ(3u, vehicle->getNbWheels());
    EXPECT_EQ(1, wheels[1]->GetWheelIndex());
    // What a script's attachedRigidbody and the queries ask of any collider: for a wheel, which
    // has no shape of its own, the body it drives.
    const Collider& asCollider = *wheels[0];
    EXPECT_EQ(body, asCollider.GetAttachedRigidbody());
    wheels[2]->GetGameObject().SetLayer(5);
    EXPECT_EQ(5u, vehicle->mWheelsSimData.getSceneQueryFilterData(2).word0);
    wheels[1]->SetEnabled(false);
    EXPECT_EQ(-1, wheels[1]->GetWheelIndex());
    EXPECT_EQ(vehicle, body->GetVehicleState().vehicle);
    WheelCollider* next = v.Wheel(car, Vector3f(5, 0, 0));
    EXPECT_EQ(1, next->GetWheelIndex());
    EXPECT_EQ(vehicle, body->GetVehicleState().vehicle);
    EXPECT_EQ(3u, vehicle->getNbWheels());

    for (int i = 3; i < WheelCollider::kMaxWheelsPerBody; ++i)
        wheels.push_back(v.Wheel(car, Vector3f(float(i), 0, 1)));
    EXPECT_EQ(20u, body->GetVehicleState().vehicle->getNbWheels());
    LogCapture log;
    WheelCollider* extra = v.Wheel(car, Vector3f(0, 0, 3));
    // Added at run time the wheel wakes twice, and tries twice.
    EXPECT_LE(1u, log.Count("Could not create wheel collider.  Maximum number of wheels per actor is 20."));
    EXPECT_EQ(-1, extra->GetWheelIndex());
    EXPECT_EQ(nullptr, extra->GetAttachedBody());
}

TEST(WheelCollider, SettersClampAndTheCurveHasItsBranches)
{
    VehicleScene v;
    GameObject* go = v.scene.Make("Wheel");
    WheelCollider* wheel = v.scene.Add<WheelCollider>(go);
    wheel->SetRadius(-1.0f);
    EXPECT_EQ(0.0f, wheel->GetRadius());
    EXPECT_EQ(0.00001f, wheel->ScaledRadius());
    wheel->SetMass(0.0f);
    EXPECT_EQ(0.00001f, wheel->GetMass());

    const WheelFrictionCurve curve{ 0.4f, 1.0f, 0.8f, 0.5f, 1.0f };
    struct Case
    {
        float slip, value;
    };
    const Case cases[] = { { 0.0f, 0.0f }, { 0.4f, 1.0f }, { -0.4f, 1.0f }, { 0.6f, 0.75f }, { 0.81f, 0.5f }, { 5.0f, 0.5f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slip);
        EXPECT_NEAR(c.value, WheelFrictionValue(curve, c.slip), 1e-6f);
    }
}

TEST(WheelCollider, SuspensionRaysSkipTheirOwnVehicleAndTriggers)
{
    VehicleScene v;
    GameObject* triggerObject = nullptr;
    BoxCollider* trigger = v.scene.StaticBox("Trigger", Vector3f(0, 0, 0), Vector3f(1, 1, 1), &triggerObject);
    trigger->SetIsTrigger(true);
    BoxCollider* ground = v.scene.StaticBox("Ground", Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    auto words = [](const Collider* c, PxU32 word0, PxU32 word2) {
        const uintptr_t p = reinterpret_cast<uintptr_t>(c);
        return PxFilterData(word0, uint32_t(p), word2, uint32_t(uint64_t(p) >> 32));
    };
    GameObject* go = v.scene.Make("WheelObject");
    WheelCollider* wheel = v.scene.Add<WheelCollider>(go);
    const PxFilterData ray = words(wheel, 0, 1u << 16);
    PxU32 flags = 0;
    EXPECT_EQ(PxQueryHitType::eNONE, WheelRaycastFilter(ray, words(ground, 0, 1u << 16), nullptr, 0, flags));
    EXPECT_EQ(PxQueryHitType::eBLOCK, WheelRaycastFilter(ray, words(ground, 0, 2u << 16), nullptr, 0, flags));
    EXPECT_EQ(PxQueryHitType::eBLOCK, WheelRaycastFilter(ray, words(ground, 0, 0), nullptr, 0, flags));
    EXPECT_EQ(PxQueryHitType::eNONE, WheelRaycastFilter(ray, words(trigger, 0, 0), nullptr, 0, flags));
    EXPECT_EQ(PxQueryHitType::eNONE, WheelRaycastFilter(ray, words(ground, 0, 0x10), nullptr, 0, flags));
    EXPECT_EQ(PxQueryHitType::eNONE, WheelRaycastFilter(PxFilterData(0, 0, 1u << 16, 0), words(ground, 0, 0), nullptr, 0, flags));
}

TEST(WheelCollider, FourWheelsCarryTheBodyOnTheirSuspensionsAndStayPut)
{
    VehicleScene v;
    v.scene.StaticBox("Ground", Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40));
    GameObject* car = v.scene.Make("Car", Vector3f(0, 1.0f, 0));
    Rigidbody* body = v.scene.Add<Rigidbody>(car);
    body->SetMass(1000.0f);
    GameObject* chassis = v.scene.Make("Chassis", Vector3f(0, 0, 0), car);
    chassis->GetTransform().SetLocalPosition(Vector3f(0, 0.3f, 0));
    v.scene.Add<BoxCollider>(chassis)->SetSize(Vector3f(1.6f, 0.4f, 3.0f));
    for (float x : { -0.8f, 0.8f })
        for (float z : { -1.2f, 1.2f })
            v.Wheel(car, Vector3f(x, 0, z));
    // Sprung masses share the body's mass.
    PxVehicleNoDrive* vehicle = body->GetVehicleState().vehicle;
    ASSERT_NE(nullptr, vehicle);
    float total = 0.0f;
    for (PxU32 k = 0; k < 4; ++k)
        total += vehicle->mWheelsSimData.getSuspensionData(k).mSprungMass;
    EXPECT_NEAR(1000.0f, total, 1.0f);

    v.scene.Step(180);
    const Vector3f position = car->GetTransform().GetPosition();
    // On its wheels (radius 0.5 above the ground at rest), not on the chassis, not drifting.
    EXPECT_GT(position.y, 0.5f);
    EXPECT_LT(position.y, 1.0f);
    EXPECT_NEAR(0.0f, position.x, 0.05f);
    EXPECT_NEAR(0.0f, position.z, 0.05f);
    EXPECT_LT(Magnitude(body->GetVelocity()), 0.1f);
    EXPECT_FALSE(body->GetVehicleState().results[0].isInAir);
}

// Sprung masses follow the centre of mass however it changes: moved forward by a quarter of the
// wheelbase, the front wheels carry three quarters of the body.
TEST(WheelCollider, SprungMassesFollowTheCentreOfMass)
{
    enum Change
    {
        kSetCentre,     // SetCenterOfMass
        kMoveCollider,  // the chassis collider's centre moves forward
        kMoveTransform, // the chassis game object moves forward
        kAddCollider,   // a second box goes on in front after the wheels
        kWheelsOnly,    // SetCenterOfMass on a body whose only colliders are its wheels
        kKinematic,     // SetCenterOfMass on a kinematic body
    };
    struct Case
    {
        const char* name;
        Change change;
        bool automaticInertia; // untouched, else an inertia tensor is set first
        float centreZ;         // the centre of mass after the change
    };
    // The added box (same size) at z = 1.2 puts the centre at 0.6.
    const Case cases[] = {
        { "centre set", kSetCentre, true, 0.6f },
        { "centre set, inertia set", kSetCentre, false, 0.6f },
        { "collider moved", kMoveCollider, true, 0.6f },
        { "chassis moved", kMoveTransform, true, 0.6f },
        { "collider added", kAddCollider, true, 0.6f },
        { "wheels only, centre set", kWheelsOnly, true, 0.6f },
        { "kinematic, centre set", kKinematic, true, 0.6f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VehicleScene v;
        GameObject* car = v.scene.Make("Car", Vector3f(0, 1.0f, 0));
        Rigidbody* body = v.scene.Add<Rigidbody>(car);
        body->SetMass(1000.0f);
        if (!c.automaticInertia)
            body->SetInertiaTensor(Vector3f(500, 500, 500));
        GameObject* chassis = v.scene.Make("Chassis", Vector3f(0, 0, 0), car);
        chassis->GetTransform().SetLocalPosition(Vector3f(0, 0.0f, 0));
        BoxCollider* box = c.change != kWheelsOnly ? v.scene.Add<BoxCollider>(chassis) : nullptr;
        if (box != nullptr)
            box->SetSize(Vector3f(1.6f, 0.4f, 3.0f));
        for (float x : { -0.8f, 0.8f })
            for (float z : { -1.2f, 1.2f })
                v.Wheel(car, Vector3f(x, 0, z));
        PxVehicleNoDrive* vehicle = body->GetVehicleState().vehicle;
        ASSERT_NE(nullptr, vehicle);
        auto frontShare = [&] {
            float front = 0.0f, total = 0.0f;
            for (PxU32 k = 0; k < 4; ++k)
            {
                const float m = vehicle->mWheelsSimData.getSuspensionData(k).mSprungMass;
                total += m;
                front += vehicle->mWheelsSimData.getWheelCentreOffset(k).z > 0.0f ? m : 0.0f;
            }
            return front / total;
        };
        EXPECT_NEAR(0.5f, frontShare(), 0.01f);
        switch (c.change)
        {
        case kKinematic: body->SetIsKinematic(true); [[fallthrough]];
        case kSetCentre:
        case kWheelsOnly: body->SetCenterOfMass(Vector3f(0, 0, 0.6f)); break;
        case kMoveCollider: box->SetCenter(Vector3f(0, 0, 0.6f)); break;
        case kMoveTransform:
            chassis->GetTransform().SetLocalPosition(Vector3f(0, 0, 0.6f));
            v.scene.Step(1);
            break;
        case kAddCollider:
        {
            GameObject* nose = v.scene.Make("Nose", Vector3f(0, 0, 0), car);
            nose->GetTransform().SetLocalPosition(Vector3f(0, 0, 1.2f));
            v.scene.Add<BoxCollider>(nose)->SetSize(Vector3f(1.6f, 0.4f, 3.0f));
            break;
        }
        }
        EXPECT_NEAR(c.centreZ, body->GetCenterOfMass().z, 1e-3f);
        EXPECT_NEAR(0.5f + c.centreZ / 2.4f, frontShare(), 0.01f);
    }
}

// The kit starts with the object model, before the engine installs its modules: the vehicles
// and cloth modules still get their scene resources and frame hooks.
TEST(PhysicsModules, InstalledAfterTheKitStartedTheyStillSetUpTheirScenesAndHooks)
{
    PhysicsTestScene scene;
    GetPlayerLoopCallbacks()[kPlayerLoopClothBeginUpdate] = nullptr;
    InstallPhysicsModules();
    // Each interface is an object of its own, made by the module's start on a 16-byte boundary.
    const void* installed[] = { GetPhysicsModule(), GetVehiclesModule(), GetClothModule() };
    for (const void* module : installed)
    {
        ASSERT_NE(nullptr, module);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(module) % 16u);
    }
    EXPECT_NE(static_cast<const void*>(&GetPhysics3DModule()), installed[0]);
    EXPECT_NE(static_cast<const void*>(&GetVehicles3D()), installed[1]);
    EXPECT_NE(static_cast<const void*>(&Orvex::GetClothModule3D()), installed[2]);
    EXPECT_EQ(128u, GetVehicles3D().GetRaycastCapacity());
    EXPECT_NE(nullptr, GetPlayerLoopCallbacks()[kPlayerLoopClothBeginUpdate]);
    EXPECT_NE(nullptr, GetPlayerLoopCallbacks()[kPlayerLoopClothEndUpdate]);
    UninstallPhysicsModules();
    EXPECT_EQ(nullptr, GetVehiclesModule());
    EXPECT_EQ(0u, GetVehicles3D().GetRaycastCapacity());
    EXPECT_EQ(nullptr, GetPhysicsModule());
    EXPECT_EQ(nullptr, GetClothModule());
}

// A module set aside while another took its place stays alive through the uninstall: put back,
// it is still the module's own, and the next uninstall takes it out.
TEST(PhysicsModules, AnInterfaceSetAsideOutlivesTheUninstall)
{
    PhysicsTestScene scene;
    InstallPhysicsModules();
    PhysicsModule* const setAside = GetPhysicsModule();
    ASSERT_NE(nullptr, setAside);
    SetPhysicsModule(&GetPhysics3DModule());
    UninstallPhysicsModules();
    EXPECT_EQ(&GetPhysics3DModule(), GetPhysicsModule());
    SetPhysicsModule(setAside);
    InstallPhysicsModules();
    EXPECT_EQ(setAside, GetPhysicsModule()); // taken up again, not made anew
    UninstallPhysicsModules();
    EXPECT_EQ(nullptr, GetPhysicsModule());
}
