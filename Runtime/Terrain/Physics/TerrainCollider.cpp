/*
 * Builds the physics shapes of a terrain: one height field, plus static actors carrying the tree
 * colliders while the world plays. Create is the centre: it tears the old state down through
 * Cleanup, fetches the height field from the terrain manager, makes the shape, links into the
 * heightmap and then places the trees. A heightmap rebuild comes back into Create through that
 * link, while the data's destruction notice arrives as a message and ends in Cleanup. Setters
 * store values without rebuilding, so a Create must follow them. The last functions register the
 * class and install the module that adds the collider to terrain objects.
 */
#include "Runtime/Terrain/Physics/TerrainCollider.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics3D/BoxCollider.h"
#include "Runtime/Physics3D/CapsuleCollider.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/SphereCollider.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <vector>

ORVEX_DEFINE_OBJECT_CLASS(TerrainCollider)

using namespace physx;

namespace terraincollider_detail
{
// Tells Transfer whether the field just passed was really read. The name-checked reader can miss a
// field, so it is asked about its last property, which means this must run straight after that
// field's transfer; streamed readers count as having read it.
template<class TF>
bool ReadTheField(TF& transfer)
{
    if constexpr (std::is_same_v<TF, transfer::SafeRead>)
        return transfer.DidReadLastProperty();
    else
        return std::is_same_v<TF, transfer::StreamedRead> || std::is_same_v<TF, transfer::StreamedReadSwapped>;
}

enum TreeColliderKind
{
    kTreeSphere,
    kTreeBox,
    kTreeCapsule,
};

// One collider of a tree prototype: its kind, the collider, its pose relative to the prefab's
// root Transform and the layer of its game object.
struct TreeColliderDescriptor
{
    TreeColliderKind kind;
    Collider* collider;
    PxTransform relative;
    uint32_t layer;
};

void OnTerrainChanged(void* receiver, int32_t, MessageData& data)
{
    // Only the destruction of the data itself: any other change (256 with other bits
    // included) is for the height field's rebuild to carry.
    if (data.data == kTerrainDataDestroying)
        static_cast<TerrainCollider*>(receiver)->Cleanup();
}

// The module interface: gives a terrain game object its collider.
class TerrainPhysicsModule final : public ITerrainPhysics
{
public:
    // SetTerrainData stores just the reference, so Create has to follow. A collider that already
    // refers to this data is left as it is, without a rebuild.
    void CreateTerrainCollider(GameObject& gameObject, TerrainData* terrainData) override
    {
        core::string error;
        TerrainCollider* collider = dynamic_pptr_cast<TerrainCollider>(AddComponentByName(gameObject, "TerrainCollider", &error));
        if (collider == nullptr)
            return;
        if (terrainData != nullptr && terrainData->GetInstanceID() != collider->GetTerrainDataInstanceID())
        {
            collider->SetTerrainData(terrainData);
            collider->Create(nullptr);
        }
    }
};
TerrainPhysicsModule* s_Module = nullptr;
void NothingToRegister() {}
} // namespace terraincollider_detail

using namespace terraincollider_detail;

// The link carries this object's address and a plain function pointer, which is how the heightmap
// can ask for a rebuild without knowing the class.
TerrainCollider::TerrainCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode), m_TreeActors(label)
{
    m_HeightmapLink.collider = this;
    m_HeightmapLink.rebuild = &TerrainCollider::RebuildFromHeightmap;
}

// Frees the slot array but releases no actor; the actors must have gone through ReleaseTreeActors
// before this.
TerrainCollider::~TerrainCollider() { m_TreeActors.clear_dealloc(); }

void TerrainCollider::InitializeClass()
{
    RegisterFieldRename("TerrainCollider", "m_CreateTreeColliders", "m_EnableTreeColliders");
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kTerrainChanged, &terraincollider_detail::OnTerrainChanged,
                                                &BuiltinTypes::Int);
}

void TerrainCollider::CleanupBeforeDestroy()
{
    // Unlinked before the base teardown, so that a height field rebuilt meanwhile cannot call into
    // a half-destroyed collider.
    m_HeightmapLink.Unlink();
    Collider::CleanupBeforeDestroy();
}

void TerrainCollider::ResetToDefaults()
{
    m_TerrainData = 0;
    m_EnableTreeColliders = true;
}

template<class TransferFunction>
void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.Align();
    // The member is a bare instance ID, so the reference travels through a temporary PPtr and is
    // copied back only where the transfer changed it: after a read, or when a remap writes back.
    PPtr<TerrainData> data(m_TerrainData);
    transfer.Transfer(data, "m_TerrainData");
    bool store = ReadTheField(transfer);
    if constexpr (std::is_same_v<TransferFunction, transfer::RemapPPtr>)
        store = transfer.WritesBack();
    if (store)
        m_TerrainData = data.GetInstanceID();
    transfer.Transfer(m_EnableTreeColliders, "m_EnableTreeColliders");
}
ORVEX_DEFINE_BINARY_TRANSFERS(TerrainCollider)

TerrainData* TerrainCollider::GetTerrainData() const { return PPtr<TerrainData>::Dereference(m_TerrainData); }

void TerrainCollider::SetTerrainData(TerrainData* data) { m_TerrainData = data != nullptr ? data->GetInstanceID() : 0; }

void TerrainCollider::SetIsTrigger(bool trigger)
{
    if (trigger)
        LogMessage("TerrainColliders can no longer act as triggers since Orvex 5.0", 0, __FILE__, __LINE__, kLogModeScriptingWarning, GetInstanceID());
}

// Called through the heightmap's link. Create unlinks the node and may link it again, so code
// walking the collider list must allow for that during the call.
void TerrainCollider::RebuildFromHeightmap(void* collider) { static_cast<TerrainCollider*>(collider)->Create(nullptr); }

void TerrainCollider::GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const
{
    position = GetTransformPtr() != nullptr ? GetTransformPtr()->GetPosition() : Vector3f(0, 0, 0);
    rotation = Quaternionf(0, 0, 0, 1);
}

// Each early return leaves the collider without shape, tree actors or link, because Cleanup has
// already run. A collider that stops here is not called by a later heightmap rebuild and needs
// another Create.
void TerrainCollider::Create(const Rigidbody* ignoreBody)
{
    Cleanup();
    TerrainData* data = GetTerrainData();
    if (data == nullptr || GetGameObjectPtr() == nullptr || !GetGameObject().IsActive() || !GetEnabled())
        return;
    ITerrainManager* terrains = GetTerrainManager();
    if (terrains == nullptr || GetPhysicsObject() == nullptr)
        return;
    Heightmap& heightmap = data->GetHeightmap();
    PxHeightField* field = static_cast<PxHeightField*>(terrains->GetPhysicsHeightField(heightmap));
    if (field == nullptr)
        return;
    // The height field holds heights as 0..32766.
    const Vector3f& scale = heightmap.GetScale();
    PxHeightFieldGeometry geometry;
    geometry.heightField = field;
    // With scale.y = 10, a stored height of 16383 comes out at 16383 * 10 / 32766 = 5 units. Rows
    // run along x and columns along z.
    geometry.heightScale = scale.y / Heightmap::kMaxHeight;
    geometry.rowScale = scale.x;
    geometry.columnScale = scale.z;
    CreateWithGeometry(geometry, ignoreBody);
    if (m_Shape != nullptr && !heightmap.IsFirstCollider(m_HeightmapLink))
        heightmap.AddCollider(m_HeightmapLink);
    if (m_Shape != nullptr && m_EnableTreeColliders && IsWorldPlaying())
        CreateTreeColliders();
}

// Releasing an actor also removes it from its scene and frees the shapes created on it. Slots are
// null where no tree claimed the cell.
void TerrainCollider::ReleaseTreeActors()
{
    for (PxRigidStatic*& actor : m_TreeActors)
        if (actor != nullptr)
        {
            actor->release();
            actor = nullptr;
        }
    m_TreeActors.clear_dealloc();
}

// Create begins with this, so it also runs on a collider that was never built, with no actors and
// no link.
void TerrainCollider::Cleanup()
{
    Collider::Cleanup();
    ReleaseTreeActors();
    m_HeightmapLink.Unlink();
}

void TerrainCollider::TransformChanged(uint32_t mask)
{
    Collider::TransformChanged(mask);
    if (m_Shape != nullptr)
        FetchPoseFromTransform();
}

void TerrainCollider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    // The rotation is fixed at identity, so turning the game object leaves the terrain upright.
    const PxTransform pose(ToKit(GetTransformPtr()->GetPosition()), PxQuat(0, 0, 0, 1));
    // A shape on a body's actor keeps the pose relative to the body: only a static actor of
    // the collider's own is placed here.
    if (PxRigidActor* actor = m_Shape->getActor(); actor != nullptr && actor->userData == nullptr)
        actor->setGlobalPose(pose, true);
    // Tree shapes are posed relative to their actor, so moving the actor carries its trees along.
    // This happens even when the height field itself sits on a body.
    for (PxRigidStatic* actor : m_TreeActors)
        if (actor != nullptr)
            actor->setGlobalPose(pose, true);
}

void TerrainCollider::ResetFiltering()
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return;
    // An actor outside a scene has no pairs to filter again.
    if (PxScene* scene = m_Shape->getActor()->getScene())
        scene->resetFiltering(*m_Shape->getActor());
}

// Works in two passes: it gathers the usable colliders of each prototype, then creates scaled
// copies for each tree. It needs m_Shape, whose settings the copies take, and an m_TreeActors
// emptied by Cleanup. If the kit refuses an actor or a shape, all tree actors are released and the
// height field stays.
void TerrainCollider::CreateTreeColliders()
{
    TerrainData* data = GetTerrainData();
    ITerrainManager* terrains = GetTerrainManager();
    PxPhysics* physics = GetPhysicsObject();
    PxScene* scene = GetPhysicsScene();
    if (data == nullptr || terrains == nullptr || physics == nullptr || scene == nullptr)
        return;
    const Vector3f size = terrains->GetHeightmapSize(data->GetHeightmap());
    const TreeCollection& trees = data->GetTreeDatabase();

    // The usable colliders of every prototype.
    std::vector<std::vector<TreeColliderDescriptor>> descriptors(trees.GetTreePrototypes().size());
    bool any = false;
    for (size_t p = 0; p < trees.GetTreePrototypes().size(); ++p)
    {
        GameObject* prefab = trees.GetTreePrototypes()[p].prefab;
        // The empty list stays in place, so that tree.index still selects the right prototype.
        if (prefab == nullptr)
            continue;
        const Transform* root = prefab->QueryComponent<Transform>();
        dynamic_array<Component*> found(kMemTempAlloc);
        CollectComponentsInChildren(*prefab, true, Collider::GetTypeStatic(), found);
        for (Component* component : found)
        {
            Collider& collider = *static_cast<Collider*>(component);
            if (!collider.GetEnabled() || collider.GetGameObjectPtr() == nullptr || !collider.GetGameObject().IsActive())
                continue;
            // The types are compared exactly, which is what makes the casts by kind further down
            // valid.
            const RuntimeTypeInfo* type = collider.GetRuntimeType();
            TreeColliderKind kind;
            if (type == SphereCollider::GetTypeStatic())
                kind = kTreeSphere;
            else if (type == BoxCollider::GetTypeStatic())
                kind = kTreeBox;
            else if (type == CapsuleCollider::GetTypeStatic())
                kind = kTreeCapsule;
            else
            {
                // Logged once per unsupported collider of the prefab, not once per tree.
                const core::string message = FormatString("TerrainCollider: %s is not supported on terrain at the moment.", collider.GetTypeName());
                LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeScriptingWarning, prefab->GetInstanceID());
                continue;
            }
            Vector3f position;
            Quaternionf rotation;
            collider.GetShapeWorldPose(position, rotation);
            TreeColliderDescriptor descriptor{ kind, &collider, PxTransform(), collider.GetGameObject().GetLayer() };
            if (root != nullptr)
            {
                // Takes the prefab's own placement out of the pose: with the root at (1000, -1000,
                // 1000), unrotated and unscaled, a sphere centred at (1000, -998, 1000) gets the
                // offset (0, 2, 0).
                const Quaternionf inverse = Conjugate(root->GetRotation());
                descriptor.relative = PxTransform(ToKit(root->InverseTransformPoint(position)), ToKit(inverse * rotation));
            }
            else
                descriptor.relative = PxTransform(ToKit(position), ToKit(rotation));
            descriptors[p].push_back(descriptor);
            any = true;
        }
    }
    if (!any)
        return;

    // About 64 trees to an actor, on a t x t grid over the terrain.
    const dynamic_array<TreeInstance>& instances = trees.GetTreeInstances();
    // 64 trees give t = 1, and 65 give ceil(sqrt(1.016)) = 2, so four slots. With no trees t is 0
    // and the loop below does not run, so the clamp never meets an upper bound of -1.
    const int32_t t = int32_t(std::ceil(std::sqrt(double(instances.size()) / 64.0)));
    m_TreeActors.resize(size_t(t) * size_t(t), nullptr);
    const PxTransform rootPose(ToKit(GetTransformPtr()->GetPosition()), PxQuat(0, 0, 0, 1));
    PxMaterial* material = GetMaterialKitObject();
    // Without a material of its own the collider borrows the first one the physics object holds.
    if (material == nullptr && physics->getMaterials(&material, 1, 0) == 0)
        material = nullptr;
    const PxShape& field = *m_Shape;
    for (const TreeInstance& tree : instances)
    {
        // A tree's cell gets its actor even when the tree's prototype has no colliders.
        if (tree.index < 0 || size_t(tree.index) >= descriptors.size())
            continue;
        // Positions are fractions of the terrain. With t = 2, (0.9, 0.1) gives 1 + 0 * 2 = 1,
        // while (1, 1) gives 2 + 2 * 2 = 6, clamped to 3. The cell decides which actor carries the
        // shapes, not where they stand.
        int64_t cell = int64_t(std::trunc(double(t) * tree.position.x)) + int64_t(std::trunc(double(t) * tree.position.z)) * t;
        cell = std::clamp<int64_t>(cell, 0, int64_t(t) * t - 1);
        // A reference into the array, so the new actor lands in its slot. ReleaseTreeActors frees
        // that storage, hence the immediate return after it.
        PxRigidStatic*& actor = m_TreeActors[size_t(cell)];
        if (actor == nullptr)
        {
            actor = physics->createRigidStatic(rootPose);
            if (actor == nullptr)
            {
                LogMessage("Could not create tree colliders. Maybe there are more trees than PhysX can handle?", 0, __FILE__, __LINE__, kLogModeError,
                           GetInstanceID());
                ReleaseTreeActors();
                return;
            }
            scene->addActor(*actor);
        }
        // Relative to the actor, which already stands at the terrain's position. For a size of
        // (64, 10, 64), a tree at (1, 0.5, 1) has its base at (64, 5, 64); an offset of (0, 2, 0)
        // under width 2 and height 3 lifts the shape to (64, 11, 64).
        const Vector3f base(size.x * tree.position.x, size.y * tree.position.y, size.z * tree.position.z);
        const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
        for (const TreeColliderDescriptor& d : descriptors[size_t(tree.index)])
        {
            const Vector3f offset = FromKit(d.relative.p);
            const PxTransform local(ToKit(base + Scale(offset, scale)), d.relative.q);
            PxGeometryHolder geometry;
            switch (d.kind)
            {
            case kTreeSphere: geometry.storeAny(PxSphereGeometry(static_cast<SphereCollider*>(d.collider)->SphereRadius(scale))); break;
            case kTreeBox: geometry.storeAny(PxBoxGeometry(ToKit(static_cast<BoxCollider*>(d.collider)->BoxExtents(scale)))); break;
            case kTreeCapsule:
            {
                const CapsuleDimensions c = static_cast<CapsuleCollider*>(d.collider)->GetDimensions(scale);
                // The kit's capsule takes half the length of its straight part.
                geometry.storeAny(PxCapsuleGeometry(c.radius, 0.5f * c.length));
                break;
            }
            }
            PxShape* shape = actor->createShape(geometry.any(), &material, material != nullptr ? 1 : 0,
                                                PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION);
            if (shape == nullptr)
            {
                LogMessage("Could not create tree colliders. Maybe there are more Trees than PhysX can handle?", 0, __FILE__, __LINE__, kLogModeError);
                ReleaseTreeActors();
                return;
            }
            shape->setLocalPose(local);
            // The tree shapes act as the height field does, each with its own layer.
            shape->setFlags(field.getFlags());
            shape->setContactOffset(field.getContactOffset());
            shape->setRestOffset(field.getRestOffset());
            // Shared with the height field, so a hit on a tree leads back to the same owner as a
            // hit on the ground.
            shape->userData = field.userData;
            PxFilterData simulation = field.getSimulationFilterData();
            // The low byte holds the layer and the other bits keep the height field's filtering:
            // 0x0503 with layer 9 becomes 0x0509.
            simulation.word0 = (simulation.word0 & ~0xFFu) | (d.layer & 0xFFu);
            shape->setSimulationFilterData(simulation);
            PxFilterData query = field.getQueryFilterData();
            query.word0 = (query.word0 & ~0xFFu) | (d.layer & 0xFFu);
            shape->setQueryFilterData(query);
        }
    }
}

// ---- Registration and the module ----------------------------------------------------------------

void RegisterTerrainPhysicsClasses()
{
    ObjectClassOptions options;
    options.initializeClass = &TerrainCollider::InitializeClass;
    RegisterObjectClass<TerrainCollider>("TerrainCollider", TerrainCollider::kClassID, options);
}

void InstallTerrainPhysicsModule()
{
    // A repeated install keeps the existing module.
    if (s_Module != nullptr)
        return;
    s_Module = ORVEX_NEW(TerrainPhysicsModule, kMemTerrainPhysics)();
    SetTerrainPhysicsModule(s_Module);
}

void UninstallTerrainPhysicsModule()
{
    if (s_Module == nullptr)
        return;
    // Withdrawn before deletion so that no pointer to freed memory stays behind; a module someone
    // else has set in the meantime is left in place.
    if (GetTerrainPhysicsModule() == s_Module)
        SetTerrainPhysicsModule(nullptr);
    ORVEX_DELETE(s_Module, kMemTerrainPhysics);
    s_Module = nullptr;
}

// Hooks up callbacks only; the module object is created when initializeModules runs.
void RegisterTerrainPhysicsModule()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&NothingToRegister);
    callbacks.initializeModules.Register(&InstallTerrainPhysicsModule);
    callbacks.cleanupModules.Register(&UninstallTerrainPhysicsModule);
}
