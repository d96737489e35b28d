// Fuzz target: the terrain collider read from outside data. Byte 0 picks the reader (bits 0-1:
// 0 streamed, 1 streamed byte-swapped, 2 name-checked against the class's own type tree, 3
// name-checked with the data's byte order swapped); the rest is the collider's stored bytes.
// The collider is read onto a live game object, given a small sloped terrain data with a tree
// of a sphere-collider prototype (its stored reference names another file's data), woken as
// loaded and used: fixed steps, rays down onto it, a destruction notice, a move. Afterwards the
// kit scene must hold no actor.
#include "Runtime/Core/Logging.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Physics3D/Physics3D.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTransfer.h"

#include <cstdarg>
#include <cstdlib>

namespace terraincolliderfuzz
{
TypeTree* s_Tree = nullptr;
TerrainData* s_Data = nullptr;

bool Silence(const LogEntry&, void*) { return false; }
bool SwallowConsole(int32_t, const char*, va_list) { return false; }
} // namespace terraincolliderfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace terraincolliderfuzz;
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        SetConsoleHook(&SwallowConsole);
        AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
        AddClassRegistrationFunction(&RegisterPhysics3DClasses);
        AddClassRegistrationFunction(&RegisterMeshClasses);
        AddClassRegistrationFunction(&RegisterTerrainClasses);
        AddClassRegistrationFunction(&RegisterTerrainPhysicsClasses);
        InitializeObjectModel();
        SetPhysicsModule(&GetPhysics3DModule());
        RegisterBuiltinConverters();
        InstallTransformTransfers();
        InstallGameObjectTransfers();
        PhysicsManager* manager = Object::Produce<PhysicsManager>();
        manager->ResetToDefaults();
        SetGameManager(kPhysicsManagerSlot, manager);
        manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
        SetTerrainManager(new TerrainManager());
        s_Tree = MakeDefaultsTypeTree(TerrainCollider::GetTypeStatic());
        // A sloped 17 x 17 terrain with one tree whose prototype carries a sphere.
        s_Data = Object::Produce<TerrainData>();
        Heightmap& heightmap = s_Data->GetHeightmap();
        heightmap.SetResolutionFields(17, 17, 0);
        heightmap.SetScale(Vector3f(1, 10, 1));
        heightmap.GetHeights().resize(289, int16_t(0));
        for (size_t i = 0; i < 289; ++i)
            heightmap.GetHeights()[i] = int16_t(i * 100);
        s_Data->CheckConsistency();
        GameObject* prototype = CreateGameObject("Tree Prototype", "Transform", nullptr);
        prototype->GetTransform().SetPosition(Vector3f(500, -500, 500));
        AddComponent(*prototype, SphereCollider::GetTypeStatic());
        s_Data->GetTreeDatabase().GetTreePrototypes().resize(1);
        s_Data->GetTreeDatabase().GetTreePrototypes()[0].prefab = PPtr<GameObject>(prototype);
        TreeInstance tree;
        tree.position = Vector3f(0.5f, 0.5f, 0.5f);
        tree.widthScale = tree.heightScale = 1.0f;
        s_Data->GetTreeDatabase().GetTreeInstances().push_back(tree);
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    const int reader = data[0] & 3;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    physx::PxScene* scene = GetPhysicsScene();
    const physx::PxU32 actorsBefore = scene->getNbActors(physx::PxActorTypeFlag::eRIGID_STATIC | physx::PxActorTypeFlag::eRIGID_DYNAMIC);

    GameObject* go = CreateGameObject("Fuzzed Terrain Collider", "Transform", nullptr);
    TerrainCollider* collider = static_cast<TerrainCollider*>(AddComponent(*go, TerrainCollider::GetTypeStatic()));
    ReadObjectWithFuzzedReaderOf4(*collider, *s_Tree, bytes, reader);
    collider->SetGameObjectInternal(go);
    collider->SetTerrainData(s_Data);
    collider->CheckConsistency();
    collider->AwakeAfterLoad(kDefaultAwakeFromLoad);
    collider->SetIsTrigger(true);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    manager->FixedUpdate(1.0f / 60.0f);
    RaycastHit hit;
    GetPhysics3DRaycast().Raycast(Vector3f(8, 100, 8), Vector3f(0, -1, 0), 200.0f, 0xFFFFFFFFu, 0, hit);
    go->GetTransform().SetPosition(Vector3f(1, 2, 3));
    collider->TransformChanged(kColliderPositionChanged);
    collider->ResetFiltering();
    go->SetActive(false);
    go->SetActive(true);
    manager->FixedUpdate(1.0f / 60.0f);
    MessageData destroying(&BuiltinTypes::Int, kTerrainDataDestroying);
    go->SendMessage(Messages::kTerrainChanged, destroying);
    DestroyObjectHighLevel(go, true);
    // Every actor went with the collider.
    if (scene->getNbActors(physx::PxActorTypeFlag::eRIGID_STATIC | physx::PxActorTypeFlag::eRIGID_DYNAMIC) != actorsBefore)
        abort();
    return 0;
}
