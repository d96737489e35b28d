/*
 * Connects the 3D physics to the rest of the engine through interface objects and class
 * registration. RegisterPhysicsModule queues callbacks; when the engine runs them,
 * InstallPhysicsModules creates the physics, vehicles and cloth objects and publishes them, and
 * UninstallPhysicsModules takes them down again. The interface objects hold no data of their own:
 * calls go on to the colliders, bodies and kit, or to the shared vehicle and cloth state. Kit
 * objects leave as untyped handles that come back through the release methods.
 * RegisterPhysics3DClasses is a separate step that has to run before the object model starts.
 */
#include "Runtime/Physics3D/Physics3D.h"

#include "Runtime/Physics3D/Cloth.h"

#include "Runtime/Assets/UnusedAssets.h"
#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Physics3D/CollisionMeshCooking.h"
#include "Runtime/Physics3D/CollisionScripting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

using namespace physx;

namespace physics3d_detail
{
// Lets a registration below state its options in one expression. Either callback may be null: the
// abstract Joint passes no callbacks and needs just the flag.
ObjectClassOptions WithInitialize(ClassCallback initialize, ClassCallback cleanup = nullptr, bool isAbstract = false)
{
    ObjectClassOptions options;
    options.initializeClass = initialize;
    options.cleanupClass = cleanup;
    options.isAbstract = isAbstract;
    return options;
}

// The 3D physics as the rest of the engine reaches it.
class Physics3DModule final : public PhysicsModule
{
public:
    void OverlapBoxVisit(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, uint32_t, int32_t,
                         OverlapColliderVisitor visitor, void* userData) override
    {
        // The layer mask and trigger interaction do not filter here: every collider found is
        // handed over and the visitor decides.
        ::OverlapBoxVisit(center, halfExtents, rotation, visitor, userData);
    }

    // Describes a collider as a kind number, a world position and rotation, and a size. The caller
    // must go by the return value, because a false result can leave the output partly written.
    bool GetColliderShapeData(const Collider& collider, ColliderShapeData& out) override
    {
        const Transform* transform = collider.GetTransformPtr();
        if (transform == nullptr)
            return false;
        // Set before the type is known, since the kinds share it; the capsule branch turns it
        // further, and the mesh branch replaces the null mesh.
        out.rotation = transform->GetRotation();
        out.mesh = nullptr;
        if (const BoxCollider* box = dynamic_pptr_cast<BoxCollider>(&collider))
        {
            // The size is the full edge length, not the half extent. A mirrored scale would make
            // it negative, so the sign is dropped: size (1, 2, 3) under scale (-2, 1, 1) gives
            // (-2, 2, 3) and then (2, 2, 3). The centre is in local space and goes through the
            // whole transform.
            out.kind = 1;
            out.size = Scale(box->GetSize(), transform->GetLossyScale());
            out.size = Vector3f(std::fabs(out.size.x), std::fabs(out.size.y), std::fabs(out.size.z));
            out.position = transform->TransformPoint(box->GetCenter());
            return true;
        }
        if (const SphereCollider* sphere = dynamic_pptr_cast<SphereCollider>(&collider))
        {
            // A sphere stays round under uneven scale by following its largest axis. Radius 0.5
            // under scale (1, -3, 2) gives a diameter of 2 * 0.5 * 3 = 3, stored on all three
            // axes.
            const Vector3f s = transform->GetLossyScale();
            const float d = 2.0f * sphere->GetRadius() * std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
            out.kind = 2;
            out.size = Vector3f(d, d, d);
            out.position = transform->TransformPoint(sphere->GetCenter());
            return true;
        }
        if (const CapsuleCollider* capsule = dynamic_pptr_cast<CapsuleCollider>(&collider))
        {
            // The length here is the straight part between the two round ends, so the full height
            // adds a radius at each end: radius 0.5 and length 1 give the size (1, 2, 1).
            const CapsuleDimensions dimensions = capsule->GetDimensions();
            const float r = dimensions.radius;
            out.kind = 3;
            out.size = Vector3f(2.0f * r, dimensions.length + 2.0f * r, 2.0f * r);
            out.position = transform->TransformPoint(capsule->GetCenter());
            // The described capsule stands along Y.
            constexpr float h = 0.70710677f;
            // Each constant is a quarter turn, as 0.7071 is both the sine and the cosine of 45
            // degrees. Direction 0 turns by -90 degrees about Z, which takes Y to X; direction 2
            // turns by 90 degrees about X, which takes Y to Z. Direction 1 already stands along Y.
            // The turn is multiplied on the right so that it happens in the collider's local
            // space, before the transform's rotation.
            if (capsule->GetDirection() == 0)
                out.rotation = out.rotation * Quaternionf(0, 0, -h, h);
            else if (capsule->GetDirection() == 2)
                out.rotation = out.rotation * Quaternionf(h, 0, 0, h);
            return true;
        }
        if (const MeshCollider* meshCollider = dynamic_pptr_cast<MeshCollider>(&collider))
        {
            // A mesh collider without a mesh has no shape to describe, so it fails like an unknown
            // type.
            Mesh* mesh = meshCollider->GetSharedMesh();
            if (mesh == nullptr)
                return false;
            const Matrix3x3f rotationAndScale(transform->GetLocalToWorldMatrix());
            out.kind = 0;
            // There is no centre offset to apply as with the other kinds, so the transform's own
            // position is used.
            out.position = transform->GetPosition();
            out.size = Vector3f(rotationAndScale.Get(0, 0), rotationAndScale.Get(1, 1), rotationAndScale.Get(2, 2));
            out.mesh = mesh;
            return true;
        }
        // Reached by collider types that none of the casts above matched.
        return false;
    }

    // Does nothing when the collider is not a capsule, and the caller is not told.
    void SetCapsuleHeight(Collider& collider, float height) override
    {
        if (CapsuleCollider* capsule = dynamic_pptr_cast<CapsuleCollider>(&collider))
            capsule->SetHeight(height);
    }

    int32_t GetMeshColliderMeshID(const Collider& collider) override
    {
        // Zero stands for a collider that is not a mesh collider.
        const MeshCollider* meshCollider = dynamic_pptr_cast<MeshCollider>(&collider);
        return meshCollider != nullptr ? meshCollider->GetSharedMeshID() : 0;
    }

    // Both switches are integers of which just bit 0 is read, so 1 and 3 mean yes while 0 and 2
    // mean no. The output is replaced, not appended to.
    void GetCollidersInChildren(GameObject& gameObject, int32_t includeInactive, int32_t includeDisabled, dynamic_array<Collider*>& out) override
    {
        dynamic_array<Component*> found(kMemTempAlloc);
        // The search is limited to the Collider type, which is what makes the unchecked cast below
        // valid.
        CollectComponentsInChildren(gameObject, (includeInactive & 1) != 0, Collider::GetTypeStatic(), found);
        out.clear();
        for (Component* component : found)
            out.push_back(static_cast<Collider*>(component));
        if ((includeDisabled & 1) != 0)
            return;
        // Disabled ones go; the last entry fills the gap.
        for (size_t i = 0; i < out.size();)
            if (!out[i]->GetEnabled())
            {
                // The index stays where it is, because the entry moved in has not been tested yet.
                // With A disabled, [A, B, C] becomes [C, B] and C is tested next. The order of the
                // result is therefore not the order of the hierarchy once something is removed.
                out[i] = out.back();
                out.pop_back();
            }
            else
                ++i;
    }

    // Writes the same four values that GetRigidbodyState reads, so a state taken from a body can
    // be put back on it.
    void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) override
    {
        body.SetPosition(state.position);
        body.SetRotation(state.rotation);
        body.SetVelocity(state.velocity);
        body.SetAngularVelocity(state.angularVelocity);
    }

    void GetRigidbodyState(const Rigidbody& body, RigidbodyState& state) override
    {
        state.position = body.GetPosition();
        state.rotation = body.GetRotation();
        state.velocity = body.GetVelocity();
        state.angularVelocity = body.GetAngularVelocity();
    }

    Vector3f GetRigidbodyVelocity(const Rigidbody& body) override { return body.GetVelocity(); }

    Vector3f GetGravity() override
    {
        const PhysicsManager* manager = GetPhysicsManagerPtr();
        // Without a physics manager the caller still gets a usable downward gravity instead of an
        // error.
        return manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
    }

    bool IsRigidbodyKinematic(const Rigidbody& body) override { return body.GetIsKinematic(); }

    int32_t GetColliderMaterialID(const Collider& collider) override { return collider.GetMaterialID(); }

    void* CreateHeightField(const HeightFieldDescription& description) override
    {
        PxPhysics* physics = GetPhysicsObject();
        // The counts and the stride are signed here but unsigned in the kit: a row count of -1
        // would turn into 4294967295 in the casts below. Nothing is created unless all of them are
        // positive and there are samples.
        if (physics == nullptr || description.rows <= 0 || description.columns <= 0 || description.samples == nullptr || description.sampleStride <= 0)
            return nullptr;
        PxHeightFieldDesc desc;
        desc.nbRows = PxU32(description.rows);
        desc.nbColumns = PxU32(description.columns);
        // The format number goes through untranslated, so the description has to use the kit's own
        // values.
        desc.format = static_cast<PxHeightFieldFormat::Enum>(description.format);
        desc.samples.data = description.samples;
        desc.samples.stride = PxU32(description.sampleStride);
        desc.thickness = description.thickness;
        desc.convexEdgeThreshold = description.convexEdgeThreshold;
        desc.flags = description.flags;
        // The result is in the handle form that ReleaseKitObject turns back into a kit object.
        return HandleFromKitObject(physics->createHeightField(desc));
    }

    void* CreateCollisionMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f* transform, int32_t transformType, float skinWidth) override
    {
        // The leading colons matter: without them the name would find this method, which takes the
        // same arguments, and the call would recurse without end. The same goes for
        // CookCollisionMesh and CreateMeshFromBakedData.
        return ::CreateCollisionMesh(mesh, convex, inflate, transform, transformType, skinWidth);
    }

    bool CookCollisionMesh(Mesh& mesh, bool convex, bool inflate, bool target, dynamic_array<uint8_t>& out) override
    {
        return ::CookCollisionMesh(mesh, convex, inflate, target, out);
    }

    ScriptObject* ConvertCollisionToScript(void* collision) override
    {
        // The untyped pointer must point to a CollisionReport, as nothing here can check it. Null
        // gives null.
        return collision != nullptr ? ::ConvertCollisionToScript(*static_cast<const CollisionReport*>(collision)) : nullptr;
    }

    // Every handle the module hands out is a kit object's PxBase.
    void ReleaseKitObject(void* handle) override
    {
        // Once the kit object is gone the handle is left alone, so a late release does not reach
        // into a kit that has shut down.
        if (handle != nullptr && GetPhysicsObject() != nullptr)
            KitObjectFromHandle(handle)->release();
    }
    // Triangle and convex meshes need no separate path, because the release goes through the base
    // type they share.
    void ReleaseTriangleMesh(void* handle) override { ReleaseKitObject(handle); }
    void ReleaseConvexMesh(void* handle) override { ReleaseKitObject(handle); }

    void* CreateMeshFromBakedData(bool convex, const uint8_t* bytes, size_t size, const char* meshName) override
    {
        return ::CreateMeshFromBakedData(convex, bytes, size, meshName);
    }

    void FreeBakedData(void* block) override
    {
        // The block must have been allocated under kMemPhysics, the label it is freed with.
        if (block != nullptr)
            ORVEX_FREE(kMemPhysics, block);
    }
};

// The implementation reached directly (GetPhysics3DModule) by code that runs without the
// module's start; the module's initialise registers an interface object of its own.
Physics3DModule s_Module;

// The vehicles' and the cloth's interface objects: operations only, each handing the call to
// the state the wheel colliders and the cloth components share.
class VehiclesInterface final : public VehiclesModule
{
public:
    void Initialize() override { GetVehicles3D().Initialize(); }
    void Shutdown() override { GetVehicles3D().Shutdown(); }
    void CreateSceneResources() override { GetVehicles3D().CreateSceneResources(); }
    void ReleaseSceneResources() override { GetVehicles3D().ReleaseSceneResources(); }
    bool HasWork() override { return GetVehicles3D().HasWork(); }
    void Update(float deltaTime) override { GetVehicles3D().Update(deltaTime); }
    void OnShapesChanged(Rigidbody& body) override { GetVehicles3D().OnShapesChanged(body); }
    void OnShapeDestroyed(Collider& collider) override { GetVehicles3D().OnShapeDestroyed(collider); }
    Collider* GetWheelCollider(Rigidbody& body, int32_t slot) override { return GetVehicles3D().GetWheelCollider(body, slot); }
    void UpdateSprungMasses(Rigidbody& body) override { GetVehicles3D().UpdateSprungMasses(body); }
};

class ClothInterface final : public ClothModule
{
public:
    physx::PxScene* GetScene() override { return Orvex::GetClothModule3D().GetScene(); }
    void SetGravity(const Vector3f& gravity) override { Orvex::GetClothModule3D().SetGravity(gravity); }
    void SetSkinnedVertices(Orvex::Cloth& cloth, void* positions, void* normals, void* tangents, int32_t stride, bool finishNow) override
    {
        Orvex::GetClothModule3D().SetSkinnedVertices(cloth, positions, normals, tangents, stride, finishNow);
    }
    bool RecreateIfMeshChanged(Orvex::Cloth& cloth, Component& renderer) override
    {
        return Orvex::GetClothModule3D().RecreateIfMeshChanged(cloth, renderer);
    }
    void EndClothFrame() override { Orvex::GetClothModule3D().EndClothFrame(); }
    void UpdateCollisionSpheres(Orvex::Cloth& cloth) override { Orvex::GetClothModule3D().UpdateCollisionSpheres(cloth); }
    void Initialize() override { Orvex::GetClothModule3D().Initialize(); }
    void ForgetScene() override { Orvex::GetClothModule3D().ForgetScene(); }
    void ReleaseScene() override { Orvex::GetClothModule3D().ReleaseScene(); }
};

// Created by InstallPhysicsModules. A pointer here can stay set after an uninstall, when another
// module had replaced that interface.
Physics3DModule* s_Physics = nullptr;
VehiclesInterface* s_Vehicles = nullptr;
ClothInterface* s_Cloth = nullptr;

// Builds the object in memory from the physics label, so it has to be destroyed with
// DeleteInterface and not with plain delete. The block is aligned to 16 bytes.
template<class T>
T* NewInterface()
{
    return new (ORVEX_MALLOC_ALIGNED(kMemPhysics, sizeof(T), 16)) T();
}

// Runs the destructor by hand, since the memory did not come from plain new. The pointer is taken
// by reference and cleared, which makes a second call harmless and lets the next install create a
// new object.
template<class T>
void DeleteInterface(T*& object)
{
    if (object == nullptr)
        return;
    object->~T();
    ORVEX_FREE(kMemPhysics, object);
    object = nullptr;
}

// The script host's side of slot 9: the Collision argument of the collision messages.
ScriptObject* CollisionToScriptObject(void* collision) { return s_Module.ConvertCollisionToScript(collision); }
// Goes through the static module object, so it does not depend on s_Physics being created. Its
// fixed address is also what the uninstall compares against.
PhysicsModuleInterface s_ScriptServices{ &CollisionToScriptObject };

void InitializeModule() { InstallPhysicsModules(); }
void CleanupModule() { UninstallPhysicsModules(); }
// Registered with the engine's callbacks but empty: the classes are registered by
// RegisterPhysics3DClasses.
void RegisterModuleTypes() {}
} // namespace physics3d_detail

// This is a different object from the one an install publishes, so its address does not match
// GetPhysicsModule() after InstallPhysicsModules.
PhysicsModule& GetPhysics3DModule() { return physics3d_detail::s_Module; }

void InstallPhysicsModules()
{
    using namespace physics3d_detail;
    // The null checks reuse an interface left over from an earlier uninstall instead of leaking
    // it.
    if (s_Physics == nullptr)
        s_Physics = NewInterface<Physics3DModule>();
    if (s_Vehicles == nullptr)
        s_Vehicles = NewInterface<VehiclesInterface>();
    if (s_Cloth == nullptr)
        s_Cloth = NewInterface<ClothInterface>();
    SetPhysicsModule(s_Physics);
    SetPhysicsServices(&s_ScriptServices);
    SetVehiclesModule(s_Vehicles);
    SetClothModule(s_Cloth);
    Orvex::InstallSkinnedMeshRendererClothHooks();
    // The kit starts with the object model, before the engine's modules: what the physics manager
    // would have asked of the two modules then, they do now.
    if (GetPhysicsObject() != nullptr)
    {
        // The vehicles are initialised before their scene resources are made, and those are made
        // just when a kit scene already exists.
        GetVehicles3D().Initialize();
        if (GetPhysicsScene() != nullptr)
            GetVehicles3D().CreateSceneResources();
        Orvex::GetClothModule3D().Initialize();
    }
}

void UninstallPhysicsModules()
{
    using namespace physics3d_detail;
    // Each interface goes only while it is the one installed: one another module replaced may be
    // put back by whoever set it aside, so it stays (the next install takes it up again).
    if (s_Physics != nullptr && GetPhysicsModule() == s_Physics)
    {
        // The published pointer is cleared before the object is deleted, so the getter does not
        // return a dead interface. The vehicles and cloth below follow the same order.
        SetPhysicsModule(nullptr);
        DeleteInterface(s_Physics);
    }
    // The script services are a static object, so they are unhooked but not freed.
    if (GetPhysicsServices() == &s_ScriptServices)
        SetPhysicsServices(nullptr);
    if (s_Vehicles != nullptr && GetVehiclesModule() == s_Vehicles)
    {
        // Undoes the install's set-up in reverse order, and is skipped when the kit has already
        // gone. Being inside the test above, it is also skipped while another vehicles module is
        // installed.
        if (GetPhysicsObject() != nullptr)
        {
            GetVehicles3D().ReleaseSceneResources();
            GetVehicles3D().Shutdown();
        }
        SetVehiclesModule(nullptr);
        DeleteInterface(s_Vehicles);
    }
    if (s_Cloth != nullptr && GetClothModule() == s_Cloth)
    {
        // The cloth scene is released while the cloth interface is still published.
        Orvex::GetClothModule3D().ReleaseScene();
        SetClothModule(nullptr);
        DeleteInterface(s_Cloth);
    }
    // Unlike the interfaces, the hooks are removed whichever modules are installed at this point.
    Orvex::UninstallSkinnedMeshRendererClothHooks();
}

void RegisterPhysics3DClasses()
{
    using namespace physics3d_detail;
    // The initialiser ties the two spellings of the field name together for this class.
    RegisterObjectClass<PhysicMaterial>("PhysicMaterial", PhysicMaterial::kClassID,
                                        WithInitialize([] { RegisterFieldRename("PhysicMaterial", "bouncyness", "bounciness"); }));
    RegisterObjectClass<Rigidbody>("Rigidbody", Rigidbody::kClassID, WithInitialize(&Rigidbody::InitializeClass));
    // The last argument marks the class as abstract; it is registered ahead of the concrete
    // colliders below.
    RegisterObjectClass<Collider>("Collider", Collider::kClassID, WithInitialize(&Collider::InitializeClass, nullptr, true));
    // The unused-asset collection reads a box collider's one reference, its physic material.
    RegisterObjectClass<BoxCollider>("BoxCollider", BoxCollider::kClassID, WithInitialize([] {
                                         // The mark function is registered for the box collider's
                                         // own type, which is why it can cast the object without a
                                         // check.
                                         RegisterUnusedAssetMarkFunction(BoxCollider::GetTypeStatic(), [](Object& object, GenericSlowGarbageCollector& collector) {
                                             MarkInstanceID(static_cast<const BoxCollider&>(object).GetMaterialID(), collector);
                                         });
                                     }));
    RegisterObjectClass<SphereCollider>("SphereCollider", SphereCollider::kClassID);
    RegisterObjectClass<CapsuleCollider>("CapsuleCollider", CapsuleCollider::kClassID);
    RegisterObjectClass<MeshCollider>("MeshCollider", MeshCollider::kClassID, WithInitialize(&MeshCollider::InitializeClass));
    RegisterObjectClass<Orvex::Joint>("Joint", Orvex::Joint::kClassID, WithInitialize(nullptr, nullptr, true));
    RegisterObjectClass<Orvex::HingeJoint>("HingeJoint", Orvex::HingeJoint::kClassID);
    RegisterObjectClass<Orvex::FixedJoint>("FixedJoint", Orvex::FixedJoint::kClassID);
    RegisterObjectClass<Orvex::CharacterJoint>("CharacterJoint", Orvex::CharacterJoint::kClassID);
    RegisterObjectClass<Orvex::SpringJoint>("SpringJoint", Orvex::SpringJoint::kClassID);
    RegisterObjectClass<Orvex::ConfigurableJoint>("ConfigurableJoint", Orvex::ConfigurableJoint::kClassID);
    RegisterObjectClass<CharacterController>("CharacterController", CharacterController::kClassID, WithInitialize(&CharacterController::InitializeClass));
    RegisterObjectClass<WheelCollider>("WheelCollider", WheelCollider::kClassID, WithInitialize(&WheelCollider::InitializeClass));
    RegisterObjectClass<Orvex::Cloth>("Cloth", Orvex::Cloth::kClassID);
    RegisterObjectClass<ConstantForce>("ConstantForce", ConstantForce::kClassID);
    // Last: its initialisation starts the kit, which the other classes' objects use.
    RegisterObjectClass<PhysicsManager>("PhysicsManager", PhysicsManager::kClassID,
                                        WithInitialize(&PhysicsManager::InitializeClass, &PhysicsManager::CleanupClass));
}

// Nothing is installed yet when this returns. The interfaces appear when the engine runs its
// initialise callbacks and go when it runs the cleanup ones.
void RegisterPhysicsModule()
{
    using namespace physics3d_detail;
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&RegisterModuleTypes);
    callbacks.initializeModules.Register(&InitializeModule);
    callbacks.cleanupModules.Register(&CleanupModule);
}
