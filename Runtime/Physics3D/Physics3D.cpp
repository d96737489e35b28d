#include "Runtime/Physics3D/Physics3D.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>

using namespace physx;

namespace physics3d_detail
{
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

    bool GetColliderShapeData(const Collider& collider, ColliderShapeData& out) override
    {
        const BoxCollider* box = dynamic_pptr_cast<BoxCollider>(&collider);
        if (box == nullptr || box->GetTransformPtr() == nullptr)
            return false;
        const Transform& transform = *box->GetTransformPtr();
        out.kind = 1;
        out.size = Scale(box->GetSize(), transform.GetLossyScale());
        out.size = Vector3f(std::fabs(out.size.x), std::fabs(out.size.y), std::fabs(out.size.z));
        out.position = transform.TransformPoint(box->GetCenter());
        out.rotation = transform.GetRotation();
        out.mesh = nullptr;
        return true;
    }

    void GetCollidersInChildren(GameObject& gameObject, int32_t includeInactive, int32_t includeDisabled, dynamic_array<Collider*>& out) override
    {
        dynamic_array<Component*> found(kMemTempAlloc);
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
                out[i] = out.back();
                out.pop_back();
            }
            else
                ++i;
    }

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
        return manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
    }

    bool IsRigidbodyKinematic(const Rigidbody& body) override { return body.GetIsKinematic(); }

    int32_t GetColliderMaterialID(const Collider& collider) override { return collider.GetMaterialID(); }

    void* CreateHeightField(const HeightFieldDescription& description) override
    {
        PxPhysics* physics = GetPhysicsObject();
        if (physics == nullptr || description.rows <= 0 || description.columns <= 0 || description.samples == nullptr)
            return nullptr;
        PxHeightFieldDesc desc;
        desc.nbRows = PxU32(description.rows);
        desc.nbColumns = PxU32(description.columns);
        desc.samples = description.samples;
        return physics->createHeightField(desc);
    }

    void ReleaseTriangleMesh(void* handle) override
    {
        if (handle != nullptr && GetPhysicsObject() != nullptr)
            static_cast<PxTriangleMesh*>(handle)->release();
    }

    void ReleaseConvexMesh(void* handle) override
    {
        if (handle != nullptr && GetPhysicsObject() != nullptr)
            static_cast<PxConvexMesh*>(handle)->release();
    }
};

Physics3DModule s_Module;

void InitializeModule() { InstallPhysicsModules(); }
void CleanupModule() { UninstallPhysicsModules(); }
void RegisterModuleTypes() {}
} // namespace physics3d_detail

PhysicsModule& GetPhysics3DModule() { return physics3d_detail::s_Module; }

void InstallPhysicsModules()
{
    SetPhysicsModule(&physics3d_detail::s_Module);
    SetVehiclesModule(&GetVehicles3D());
    SetClothModule(&Orvex::GetClothModule3D());
    // The kit starts with the object model, before the engine's modules: what the physics manager
    // would have asked of the two modules then, they do now.
    if (GetPhysicsObject() != nullptr)
    {
        GetVehicles3D().Initialize();
        if (GetPhysicsScene() != nullptr)
            GetVehicles3D().CreateSceneResources();
        Orvex::GetClothModule3D().Initialize();
    }
}

void UninstallPhysicsModules()
{
    if (GetPhysicsModule() == &physics3d_detail::s_Module)
        SetPhysicsModule(nullptr);
    if (GetVehiclesModule() == &GetVehicles3D())
    {
        if (GetPhysicsObject() != nullptr)
        {
            GetVehicles3D().ReleaseSceneResources();
            GetVehicles3D().Shutdown();
        }
        SetVehiclesModule(nullptr);
    }
    if (GetClothModule() == &Orvex::GetClothModule3D())
    {
        Orvex::GetClothModule3D().ReleaseScene();
        SetClothModule(nullptr);
    }
}

void RegisterPhysics3DClasses()
{
    using namespace physics3d_detail;
    RegisterObjectClass<PhysicMaterial>("PhysicMaterial", PhysicMaterial::kClassID,
                                        WithInitialize([] { RegisterFieldRename("PhysicMaterial", "bouncyness", "bounciness"); }));
    RegisterObjectClass<Rigidbody>("Rigidbody", Rigidbody::kClassID, WithInitialize(&Rigidbody::InitializeClass));
    RegisterObjectClass<Collider>("Collider", Collider::kClassID, WithInitialize(&Collider::InitializeClass, nullptr, true));
    RegisterObjectClass<BoxCollider>("BoxCollider", BoxCollider::kClassID);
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

void RegisterPhysicsModule()
{
    using namespace physics3d_detail;
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&RegisterModuleTypes);
    callbacks.initializeModules.Register(&InitializeModule);
    callbacks.cleanupModules.Register(&CleanupModule);
}
