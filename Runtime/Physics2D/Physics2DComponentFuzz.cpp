// Fuzz target: the 2D classes read from outside data. Byte 0 picks the class (of the list
// below), byte 1 the reader (bits 0-1: 0 streamed, 1 streamed byte-swapped, 2 name-checked
// against the class's own type tree, 3 name-checked with the data's byte order swapped); the
// rest is the object's stored bytes. What is read is repaired and used the way a loaded scene
// uses it: a component is read into a live game object beside a falling box and woken as
// loaded, a material goes on the box's collider, settings become the scene's; then fixed steps
// run and the queries look at the world. Afterwards the world must hold its ground body only.
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Library/b2World.h"
#include "Runtime/Physics2D/Physics2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTransfer.h"

#include <cstdarg>
#include <cstdlib>

namespace physics2dcomponentfuzz
{
const char* const kClasses[] = { "Physics2DSettings", "PhysicsMaterial2D", "Rigidbody2D", "BoxCollider2D", "CapsuleCollider2D",
                                 "CircleCollider2D", "EdgeCollider2D", "PolygonCollider2D", "CompositeCollider2D", "DistanceJoint2D",
                                 "FixedJoint2D", "FrictionJoint2D", "HingeJoint2D", "SliderJoint2D", "SpringJoint2D", "WheelJoint2D",
                                 "RelativeJoint2D", "TargetJoint2D", "AreaEffector2D", "PointEffector2D", "PlatformEffector2D",
                                 "SurfaceEffector2D", "BuoyancyEffector2D", "ConstantForce2D" };
constexpr size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);
constexpr int32_t kMostIterations = 100;

const RuntimeTypeInfo* s_Types[kClassCount] = {};
TypeTree* s_Trees[kClassCount] = {};

bool Silence(const LogEntry&, void*)
{
    return false;
}
// Corrupt data is expected here: its messages stay off standard output.
bool SwallowConsole(int32_t, const char*, va_list)
{
    return false;
}

GameObject* Make(const char* name, const Vector3f& position)
{
    GameObject* go = CreateGameObject(name, "Transform", nullptr);
    go->GetTransform().SetPosition(position);
    return go;
}

void UseWorld()
{
    Physics2DManager* manager = GetPhysics2DManagerInstance();
    for (int i = 0; i < 3; ++i)
        manager->Step(1.0f / 60.0f);
    ContactFilter2D filter;
    RaycastHit2D hits[4];
    Physics2DRaycast(Vector2f(-5.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, filter, nullptr, true, hits, 4);
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    Physics2DOverlapPoint(Vector2f(0.0f, 0.0f), filter, nullptr, nullptr, colliders);
    dynamic_array<RaycastHit2D> crossings(kMemTempAlloc);
    Physics2DGetRayIntersection(Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.0f, 0.0f, 1.0f), 20.0f, -1, crossings);
}
} // namespace physics2dcomponentfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace physics2dcomponentfuzz;
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        SetConsoleHook(&SwallowConsole);
        AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
        AddClassRegistrationFunction(&RegisterPhysics2DClasses);
        InitializeObjectModel();
        RegisterBuiltinConverters();
        InstallTransformTransfers();
        InstallGameObjectTransfers();
        CreatePhysics2DWorldState();
        CreatePhysics2DManager();
        for (size_t i = 0; i < kClassCount; ++i)
        {
            s_Types[i] = GetTypeRegistry().FindTypeByName(kClasses[i]);
            s_Trees[i] = MakeDefaultsTypeTree(s_Types[i]);
        }
        return true;
    }();
    (void)once;
    if (size < 2)
        return 0;
    const size_t index = data[0] % kClassCount;
    const int reader = data[1] & 3;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 2, data + size);
    const RuntimeTypeInfo* type = s_Types[index];

    // A box falling onto whatever the data makes at the origin.
    GameObject* box = Make("Falling Box", Vector3f(0.0f, 2.0f, 0.0f));
    AddComponent(*box, Rigidbody2D::GetTypeStatic());
    BoxCollider2D* boxCollider = static_cast<BoxCollider2D*>(AddComponent(*box, BoxCollider2D::GetTypeStatic()));

    if (type->IsDerivedFrom(Component::GetTypeStatic()))
    {
        GameObject* go = Make("Fuzzed", Vector3f(0.0f, 0.0f, 0.0f));
        // An effector acts through a collider of its own that says so.
        if (type->IsDerivedFrom(GetTypeRegistry().FindTypeByName("Effector2D")))
            static_cast<Collider2D*>(AddComponent(*go, BoxCollider2D::GetTypeStatic()))->SetUsedByEffector(true);
        Component* component = AddComponent(*go, type);
        if (component != nullptr)
        {
            ReadObjectWithFuzzedReaderOf4(*component, *s_Trees[index], bytes, reader);
            // The stored owner is another file's object here: the component stays where it is.
            component->SetGameObjectInternal(go);
            component->CheckConsistency();
            component->AwakeAfterLoad(kDefaultAwakeFromLoad);
            UseWorld();
            go->SetActive(false);
            go->SetActive(true);
            UseWorld();
        }
        DestroyObjectHighLevel(go, true);
    }
    else if (type == PhysicsMaterial2D::GetTypeStatic())
    {
        PhysicsMaterial2D* material = Object::Produce<PhysicsMaterial2D>();
        material->ResetToDefaults();
        ReadObjectWithFuzzedReaderOf4(*material, *s_Trees[index], bytes, reader);
        material->CheckConsistency();
        material->AwakeAfterLoad(kDefaultAwakeFromLoad);
        boxCollider->SetMaterial(material);
        UseWorld();
        boxCollider->SetMaterial(nullptr);
        Object::DestroyAndFree(material);
    }
    else
    {
        Physics2DSettings* settings = Object::Produce<Physics2DSettings>();
        settings->ResetToDefaults();
        ReadObjectWithFuzzedReaderOf4(*settings, *s_Trees[index], bytes, reader);
        settings->CheckConsistency();
        SetGameManager(kPhysics2DSettingsSlot, settings);
        settings->AwakeAfterLoad(kDefaultAwakeFromLoad);
        // Stored iteration counts have no upper bound: millions of them are a valid, slow world.
        const Physics2DSettingsValues& values = GetPhysics2DSettingsValues();
        if (values.velocityIterations <= kMostIterations && values.positionIterations <= kMostIterations)
            UseWorld();
        SetGameManager(kPhysics2DSettingsSlot, nullptr);
        Object::DestroyAndFree(settings);
        PushPhysics2DTuningValues(Physics2DSettingsValues());
    }
    DestroyObjectHighLevel(box, true);

    // Every body, fixture and joint went with its component.
    b2World* world = GetPhysics2DWorld();
    if (world->GetBodyCount() != 1 || world->GetJointCount() != 0 || GetPhysics2DWorldState()->groundBody->GetFixtureCount() != 0)
        abort();
    return 0;
}
