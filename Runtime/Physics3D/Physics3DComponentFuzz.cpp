// Fuzz target: the 3D classes read from outside data. Byte 0 picks the class (of the list
// below), byte 1 the reader (bits 0-1: 0 streamed, 1 streamed byte-swapped, 2 name-checked
// against the class's own type tree, 3 name-checked with the data's byte order swapped); the
// rest is the object's stored bytes. What is read is used the way a loaded scene uses it: a
// component is read into a live game object beside a falling box and woken as loaded, a
// material goes on the box's collider, settings become the scene's; then fixed steps run and
// rays look at the scene. A mesh collider is given a small mesh of its own. Afterwards the kit
// scene must hold no actor.
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Physics3D/Physics3D.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTransfer.h"

#include <cstdarg>
#include <cstdlib>
#include <limits>

namespace physics3dcomponentfuzz
{
// New classes join at the end: a corpus file names its class by index.
const char* const kClasses[] = { "PhysicsManager", "PhysicMaterial", "Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider", "FixedJoint", "HingeJoint", "SpringJoint", "CharacterJoint", "ConfigurableJoint", "ConstantForce", "CharacterController", "WheelCollider", "Cloth" };
constexpr size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

const RuntimeTypeInfo* s_Types[kClassCount] = {};
TypeTree* s_Trees[kClassCount] = {};
PhysicsManager* s_Defaults = nullptr;
// The mesh a read mesh collider is given (its stored reference names another file's mesh).
Mesh* s_Mesh = nullptr;

Mesh* MakeTetrahedron()
{
    Mesh* mesh = Object::Produce<Mesh>();
    const Vector3f p[4] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    mesh->SetVertices(p, 4);
    const uint16_t indices[12] = { 0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3 };
    mesh->SetIndices(indices, 12, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    return mesh;
}

bool Silence(const LogEntry&, void*) { return false; }
// Corrupt data is expected here: its messages stay off standard output.
bool SwallowConsole(int32_t, const char*, va_list) { return false; }

GameObject* Make(const char* name, const Vector3f& position)
{
    GameObject* go = CreateGameObject(name, "Transform", nullptr);
    go->GetTransform().SetPosition(position);
    return go;
}

void UseScene()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    for (int i = 0; i < 3; ++i)
        manager->FixedUpdate(1.0f / 60.0f);
    manager->Interpolate(0.5f / 60.0f, 1.0f / 60.0f);
    RaycastHit hit;
    GetPhysics3DRaycast().Raycast(Vector3f(-5, 0, 0), Vector3f(1, 0, 0), std::numeric_limits<float>::infinity(), 0xFFFFFFFFu, 0, hit);
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    GetPhysics3DRaycast().RaycastAll(Vector3f(0, 10, 0), Vector3f(0, -1, 0), 20.0f, 0xFFFFFFFFu, 2, hits);
    CapsuleCast(Vector3f(0, 5, 0), Vector3f(0, 6, 0), 0.5f, Vector3f(0, -1, 0), 10.0f, hit, 0xFFFFFFFFu, 0);
}
} // namespace physics3dcomponentfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace physics3dcomponentfuzz;
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        SetConsoleHook(&SwallowConsole);
        AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
        AddClassRegistrationFunction(&RegisterPhysics3DClasses);
        AddClassRegistrationFunction(&RegisterMeshClasses);
        InitializeObjectModel();
        SetPhysicsModule(&GetPhysics3DModule());
        RegisterBuiltinConverters();
        InstallTransformTransfers();
        InstallGameObjectTransfers();
        s_Defaults = Object::Produce<PhysicsManager>();
        s_Defaults->ResetToDefaults();
        SetGameManager(kPhysicsManagerSlot, s_Defaults);
        s_Defaults->AwakeAfterLoad(kDefaultAwakeFromLoad);
        for (size_t i = 0; i < kClassCount; ++i)
        {
            s_Types[i] = GetTypeRegistry().FindTypeByName(kClasses[i]);
            s_Trees[i] = MakeDefaultsTypeTree(s_Types[i]);
        }
        s_Mesh = MakeTetrahedron();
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
    AddComponent(*box, Rigidbody::GetTypeStatic());
    BoxCollider* boxCollider = static_cast<BoxCollider*>(AddComponent(*box, BoxCollider::GetTypeStatic()));

    if (type->IsDerivedFrom(Component::GetTypeStatic()))
    {
        GameObject* go = Make("Fuzzed", Vector3f(0.0f, 0.0f, 0.0f));
        Component* component = AddComponent(*go, type);
        if (component != nullptr)
        {
            ReadObjectWithFuzzedReaderOf4(*component, *s_Trees[index], bytes, reader);
            // The stored owner is another file's object here: the component stays where it is.
            component->SetGameObjectInternal(go);
            if (MeshCollider* meshCollider = dynamic_pptr_cast<MeshCollider>(component))
                meshCollider->SetSharedMesh(s_Mesh->GetInstanceID());
            component->CheckConsistency();
            component->AwakeAfterLoad(kDefaultAwakeFromLoad);
            UseScene();
            go->SetActive(false);
            go->SetActive(true);
            UseScene();
        }
        DestroyObjectHighLevel(go, true);
    }
    else if (type == PhysicMaterial::GetTypeStatic())
    {
        PhysicMaterial* material = Object::Produce<PhysicMaterial>();
        material->ResetToDefaults();
        ReadObjectWithFuzzedReaderOf4(*material, *s_Trees[index], bytes, reader);
        material->CheckConsistency();
        material->AwakeAfterLoad(kDefaultAwakeFromLoad);
        boxCollider->SetMaterial(material->GetInstanceID());
        UseScene();
        boxCollider->SetMaterial(0);
        Object::DestroyAndFree(material);
    }
    else
    {
        PhysicsManager* settings = Object::Produce<PhysicsManager>();
        settings->ResetToDefaults();
        ReadObjectWithFuzzedReaderOf4(*settings, *s_Trees[index], bytes, reader);
        settings->CheckConsistency();
        SetGameManager(kPhysicsManagerSlot, settings);
        settings->AwakeAfterLoad(kDefaultAwakeFromLoad);
        UseScene();
        SetGameManager(kPhysicsManagerSlot, s_Defaults);
        Object::DestroyAndFree(settings);
        GetPhysicsScene()->setSimulationEventCallback(s_Defaults);
        s_Defaults->AwakeAfterLoad(kDefaultAwakeFromLoad);
    }
    DestroyObjectHighLevel(box, true);

    // Every actor went with its component.
    if (GetPhysicsScene()->getNbActors(physx::PxActorTypeFlag::eRIGID_STATIC | physx::PxActorTypeFlag::eRIGID_DYNAMIC) != 0)
        abort();
    return 0;
}
