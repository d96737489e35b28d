/*
 * Keeps a body component and its PhysX rigid dynamic actor in step: fields hold the stored
 * settings, and the setters write both the field and, when there is one, the actor. AwakeAfterLoad
 * builds the actor through CreateActor, which swaps in a new actor when scene membership changes
 * and carries state across. Changes to mass, constraints or the kinematic flag end in
 * UpdateMassDistribution, which then reapplies the constraints. Poses arrive from direct calls,
 * Transform messages and animation, and go to the global pose, the kinematic target or both. Most
 * calls without an actor do nothing or return a neutral value.
 */
#include "Runtime/Physics3D/Rigidbody.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/AnimatorMoveData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/MeshCollider.h"
#include "Runtime/Physics3D/Physics3DTransfer.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTreeEditing.h"

#include <algorithm>
#include <cmath>
#include <limits>

ORVEX_DEFINE_OBJECT_CLASS(Rigidbody)

using namespace physx;

namespace rigidbody_detail
{
constexpr float kFloatEpsilon = std::numeric_limits<float>::epsilon();

void OnTransformChanged(void* receiver, int32_t, MessageData& data) { static_cast<Rigidbody*>(receiver)->OnTransformChanged(uint32_t(data.data)); }

void OnAnimatorMove(void* receiver, int32_t, MessageData& data)
{
    // A message without a payload of this type is ignored.
    if (AnimatorMoveData* move = data.GetPointer<AnimatorMoveData>())
        static_cast<Rigidbody*>(receiver)->OnAnimatorMove(*move);
}

// Accepts lengths strictly within 0.01 of 1, so 1.005 passes and 1.02 does not. NaN and infinite
// components are refused before they can reach the actor's pose.
bool IsUnitRotation(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return std::isfinite(length) && std::fabs(length - 1.0f) < 0.01f;
}

// Unknown mode values fall back to a plain force, so a caller need not check the range first.
PxForceMode::Enum KitForceMode(int32_t mode)
{
    switch (mode)
    {
    case kForceMode3DImpulse: return PxForceMode::eIMPULSE;
    case kForceMode3DVelocityChange: return PxForceMode::eVELOCITY_CHANGE;
    case kForceMode3DAcceleration: return PxForceMode::eACCELERATION;
    default: return PxForceMode::eFORCE;
    }
}
} // namespace rigidbody_detail

Rigidbody::Rigidbody(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode), m_MeshColliders(label) {}

// The colliders hold a raw pointer back to this body, so they must be told to forget it before the
// memory goes.
Rigidbody::~Rigidbody()
{
    UnregisterAllMeshColliders();
    delete[] m_VehicleState.results;
}

// Keeps both sides of the link in agreement: a collider is in the list of one body at most, and
// its registered body is the owner of that list. Registering twice with the same body adds no
// second entry.
void Rigidbody::RegisterMeshCollider(MeshCollider& collider)
{
    if (collider.GetRegisteredBody() == this)
        return;
    // Taking the collider from its former body first keeps that body from holding a pointer it
    // would later write through.
    if (Rigidbody* other = collider.GetRegisteredBody())
        other->UnregisterMeshCollider(collider);
    m_MeshColliders.push_back(&collider);
    collider.SetRegisteredBody(this);
}

void Rigidbody::UnregisterMeshCollider(MeshCollider& collider)
{
    auto it = std::find(m_MeshColliders.begin(), m_MeshColliders.end(), &collider);
    if (it != m_MeshColliders.end())
        m_MeshColliders.erase(it);
    // The back pointer is cleared only if it still names this body, so a late call here cannot
    // undo a registration made with another one.
    if (collider.GetRegisteredBody() == this)
        collider.SetRegisteredBody(nullptr);
}

void Rigidbody::UnregisterAllMeshColliders()
{
    // Writes the colliders directly instead of calling UnregisterMeshCollider, which would erase
    // from the list while it is being walked.
    for (MeshCollider* collider : m_MeshColliders)
        collider->SetRegisteredBody(nullptr);
    m_MeshColliders.clear();
}

void Rigidbody::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &rigidbody_detail::OnTransformChanged,
                                    Messages::kTransformChanged.parameterType);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kAnimatorMoveBuiltin, &rigidbody_detail::OnAnimatorMove,
                                    Messages::kAnimatorMoveBuiltin.parameterType);
}

// Trigger pairs are handled while the actor and its shapes still exist, then the actor goes, and
// the base class cleans up last. The colliders are not rebuilt, since the body they would attach
// to is going away.
void Rigidbody::CleanupBeforeDestroy()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ConsumeTriggerPairs(*this);
    ReleaseActor(false);
    UnregisterAllMeshColliders();
    Component::CleanupBeforeDestroy();
}

void Rigidbody::CheckConsistency()
{
    Component::CheckConsistency();
    // The negated comparison also catches NaN, which fails every ordering test. Loaded masses of
    // 0, -5 and NaN all become 1e-7.
    if (!(m_Mass >= 1e-7f))
        m_Mass = 1e-7f;
}

void Rigidbody::ResetToDefaults()
{
    // With an actor the setters are used so that PhysX gets the same values as the fields. Without
    // one the fields are written directly, along with the applied copies that the setters compare
    // against.
    if (m_Actor != nullptr)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1.0f;
        m_Drag = 0.0f;
        m_AngularDrag = 0.05f;
        m_Constraints = 0;
        m_CollisionDetection = m_AppliedCollisionDetection = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_DetectCollisions = m_AppliedDetectCollisions = true;
    }
    m_Interpolate = kRigidbodyInterpolateNone;
}

// The order matters: the actor must exist before settings and pose can be written, and scene
// membership must be settled before the interpolation and depth lists are updated, as both depend
// on m_InScene.
void Rigidbody::AwakeAfterLoad(int32_t awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    // A body on an inactive object still gets an actor, but one outside the scene, so its settings
    // have somewhere to live without being simulated.
    const bool active = GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
    CreateActor(active);
    if (m_Actor == nullptr)
        return;
    // Skipped when the lowest bit of the mode is set. Otherwise values loaded into the fields
    // since the actor was built are pushed to it here.
    if ((awakeMode & 1) == 0)
        ApplySettingsToActor();
    UpdateInterpolationRegistration();
    if (active)
    {
        Vector3f position;
        Quaternionf rotation;
        GetTransformPtr()->GetPositionAndRotation(position, rotation);
        const PxTransform pose(ToKit(position), ToKit(rotation));
        // PhysX accepts a kinematic target only for a kinematic actor in a scene, hence both
        // tests. The target is set to the same pose as the actor, so an older target cannot pull
        // the body away in the next step.
        if (m_IsKinematic && m_InScene)
        {
            m_Actor->setKinematicTarget(pose);
            m_KinematicTargetFromTransform = true;
        }
        m_Actor->setGlobalPose(pose, true);
    }
    if (!m_IsKinematic)
        m_KinematicTargetFromTransform = false;
    if ((awakeMode & kActivateAwakeFromLoad) != 0)
        GetTransformPtr()->BroadcastToSubtree(Messages::kForceRecreateCollider);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        // Removing first means a repeated awake, or a move in the hierarchy, replaces the body's
        // old depth entry instead of adding a second one. Bodies outside the scene stay off the
        // lists.
        manager->RemoveRigidbodyFromDepthLists(*this);
        if (m_InScene)
            manager->SetRigidbodyDepth(GetDepth(*GetTransformPtr()), *this);
    }
}

// Needs an actor: the damping calls use it without a test. The kinematic flag goes first because
// SetMass leads to UpdateMassDistribution, which takes a different path for kinematic bodies.
void Rigidbody::ApplySettingsToActor()
{
    SetIsKinematic(m_IsKinematic);
    SetMass(m_Mass);
    m_Actor->setLinearDamping(m_Drag);
    m_Actor->setAngularDamping(m_AngularDrag);
    SetUseGravity(m_UseGravity);
    SetCollisionDetectionMode(m_CollisionDetection);
    SetDetectCollisions(m_DetectCollisions);
}

void Rigidbody::Deactivate(int32_t operation)
{
    // Done before CreateActor, which would release the actor that these pairs refer to.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ConsumeTriggerPairs(*this);
    // Swaps the actor for one outside the scene, so velocity, mass and the like survive until the
    // object is active again. When the whole hierarchy is being destroyed that work would be
    // wasted, as CleanupBeforeDestroy releases the actor.
    if (operation != kDestroyHierarchyDeactivate)
        CreateActor(false);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveRigidbodyFromDepthLists(*this);
}

// Makes sure there is an actor with the wanted scene membership. Nothing happens if that is
// already so, or if PhysX or the scene is not available, so callers must still test m_Actor
// afterwards.
void Rigidbody::CreateActor(bool inScene)
{
    PxPhysics* physics = GetPhysicsObject();
    PxScene* scene = GetPhysicsScene();
    if (physics == nullptr || scene == nullptr)
        return;
    if (m_Actor != nullptr && m_InScene == inScene)
        return;
    // The new actor is created before the old one is released, so a failure here leaves the body
    // as it was.
    PxRigidDynamic* actor = physics->createRigidDynamic(PxTransform());
    if (actor == nullptr)
        return;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    actor->setSolverIterationCounts(PxU32(manager != nullptr ? manager->GetDefaultSolverIterations() : 6),
                                    PxU32(manager != nullptr ? manager->GetDefaultSolverVelocityIterations() : 1));
    actor->setSleepThreshold(manager != nullptr ? manager->GetSleepThreshold() : 0.005f);
    // The back pointer from the PhysX actor to its component. It stays valid because
    // CleanupBeforeDestroy releases the actor before the component goes.
    actor->userData = this;
    // Set here for both branches below. SetCollisionDetectionMode returns early when the mode
    // equals the applied one, so it would not set the flag on a fresh actor.
    actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, m_CollisionDetection != 0);
    if (m_Actor == nullptr)
    {
        m_Actor = actor;
        m_InScene = inScene;
        // There are no shapes yet to derive inertia from, so the body starts with the same unit
        // tensor that UpdateMassDistribution uses for a body without solid shapes.
        actor->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
        actor->setMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
        actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, m_IsKinematic);
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    else
    {
        // The new actor carries the old one's state across the change of scene membership.
        const PxTransform massPose = m_Actor->getCMassLocalPose();
        // Everything is read before ReleaseActor, after which the old actor may no longer be
        // touched.
        const PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        const PxVec3 velocity = m_Actor->getLinearVelocity();
        const PxVec3 angularVelocity = m_Actor->getAngularVelocity();
        PxU32 positionIterations = 0, velocityIterations = 0;
        m_Actor->getSolverIterationCounts(positionIterations, velocityIterations);
        const float sleepThreshold = m_Actor->getSleepThreshold();
        const float maxAngularVelocity = m_Actor->getMaxAngularVelocity();
        const float maxDepenetration = m_Actor->getMaxDepenetrationVelocity();
        ReleaseActor(true);
        m_Actor = actor;
        m_InScene = inScene;
        // Only values set by hand are carried over. Automatic ones are worked out again from the
        // shapes when ApplySettingsToActor below calls SetMass.
        if (!m_AutomaticInertia)
        {
            SetInertiaTensorRotation(FromKit(massPose.q));
            SetInertiaTensor(FromKit(inertia));
        }
        if (!m_AutomaticCenterOfMass)
            SetCenterOfMass(FromKit(massPose.p));
        // Velocities go in before ApplySettingsToActor, which may make the actor kinematic, and
        // PhysX does not accept velocities on a kinematic body. Going through the setters also
        // zeroes the frozen axes.
        SetVelocity(FromKit(velocity));
        SetAngularVelocity(FromKit(angularVelocity));
        // PhysX takes iteration counts from 1 to 255 only.
        actor->setSolverIterationCounts(std::clamp<PxU32>(positionIterations, 1, 255), std::clamp<PxU32>(velocityIterations, 1, 255));
        actor->setSleepThreshold(sleepThreshold);
        ApplySettingsToActor();
        actor->setMaxAngularVelocity(maxAngularVelocity);
        actor->setMaxDepenetrationVelocity(maxDepenetration);
    }
    // The actor enters the scene last, already configured. The contact report bits are then
    // written to its shapes from the messages the object's components listen to.
    if (inScene)
    {
        scene->addActor(*actor);
        if (GetGameObjectPtr() != nullptr)
            ApplyMessageMask(GetGameObject().GetSupportedMessages());
    }
    UpdateInterpolationRegistration();
}

// Finds the colliders by way of the actor's shapes, using each shape's userData. Shapes without
// userData are passed over, and a collider with several shapes would appear once for each. The
// output is cleared first, so without an actor it comes back empty.
void Rigidbody::CollectColliders(dynamic_array<Collider*>& colliders) const
{
    colliders.clear();
    if (m_Actor == nullptr)
        return;
    // The shape list stays on the stack for the usual few shapes.
    PxShape* local[249];
    const PxU32 count = m_Actor->getNbShapes();
    dynamic_array<PxShape*> heap(kMemTempAlloc);
    PxShape** shapes = local;
    // Up to 249 shapes use the stack array; from 250 on, a temporary heap buffer of the exact
    // count is used.
    if (count > 249)
    {
        heap.resize_uninitialized(count);
        shapes = heap.data();
    }
    m_Actor->getShapes(shapes, count, 0);
    for (PxU32 i = 0; i < count; ++i)
        if (shapes[i]->userData != nullptr)
            colliders.push_back(static_cast<Collider*>(shapes[i]->userData));
}

// Takes the colliders off, removes the actor from the scene and releases it. With
// recreateColliders the same colliders are then built again for this body, leaving out those that
// are disabled or on inactive objects.
void Rigidbody::ReleaseActor(bool recreateColliders)
{
    if (m_Actor != nullptr)
    {
        // The list must be gathered now: it is read from the actor's shapes, and Cleanup and
        // release take those away.
        dynamic_array<Collider*> colliders(kMemTempAlloc);
        CollectColliders(colliders);
        // The wheels of the body's vehicle have no kit shape on it but go with its actor too.
        if (VehiclesModule* vehicles = GetVehiclesModule())
            for (int32_t slot = 0; slot < kVehicleWheelSlots; ++slot)
                if (Collider* wheel = vehicles->GetWheelCollider(*this, slot))
                    colliders.push_back(wheel);
        for (Collider* collider : colliders)
            collider->Cleanup();
        // The second argument asks PhysX to wake bodies that were touching this one, so that a
        // sleeping stack does not hang in the air once its support is gone.
        if (m_InScene)
            if (PxScene* scene = GetPhysicsScene())
                scene->removeActor(*m_Actor, true);
        m_Actor->release();
        m_Actor = nullptr;
        m_InScene = false;
        if (recreateColliders)
            for (Collider* collider : colliders)
                if (collider->GetGameObjectPtr() != nullptr && collider->GetGameObject().IsActive() && collider->GetEnabled())
                    collider->Create(this);
    }
    // Runs even if there was no actor. With m_Actor now null the body always counts as unwanted
    // for interpolation, which takes it off the manager's list.
    UpdateInterpolationRegistration();
    // Marks the stored values as applied, so the two setters do no work for them until the value
    // changes again.
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_AppliedDetectCollisions = m_DetectCollisions;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveRigidbodyFromDepthLists(*this);
}

// Brings the manager's list in line with the current state; call it after changing the mode, the
// actor or m_InScene. m_InterpolationLinked remembers whether the body is on the list, so repeated
// calls neither add it twice nor remove it twice.
void Rigidbody::UpdateInterpolationRegistration()
{
    const bool wanted = m_Interpolate != kRigidbodyInterpolateNone && m_Actor != nullptr && m_InScene;
    if (wanted == m_InterpolationLinked)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (wanted)
    {
        // Returning before the flag is set lets a later call try again once there is a manager.
        if (manager == nullptr)
            return;
        // A fresh record, so poses kept from an earlier registration cannot be blended into the
        // new one.
        m_Interpolation = RigidbodyInterpolationRecord();
        manager->AddInterpolatedBody(*this);
    }
    else if (manager != nullptr)
        manager->RemoveInterpolatedBody(*this);
    m_InterpolationLinked = wanted;
}

void Rigidbody::SetInterpolation(uint8_t mode)
{
    // Values above the last mode, such as ones from damaged data, turn interpolation off.
    m_Interpolate = mode <= uint8_t(kRigidbodyExtrapolate) ? mode : uint8_t(kRigidbodyInterpolateNone);
    UpdateInterpolationRegistration();
}

// Flags a pose that was assigned outright, as opposed to one reached by simulation. MovePosition
// and MoveRotation leave the flag alone.
void Rigidbody::MarkPoseAssigned()
{
    if (m_InterpolationLinked)
        m_Interpolation.skip = true;
}

// ---- Settings ------------------------------------------------------------------------------------

float Rigidbody::GetMass() const { return m_Actor != nullptr ? m_Actor->getMass() : m_Mass; }

void Rigidbody::SetMass(float mass)
{
    // Zero or negative mass becomes 1e-7 and anything above 1e9 is cut to 1e9, which keeps the
    // inverse mass finite and above zero.
    m_Mass = std::clamp(mass, 1e-7f, 1e9f);
    if (m_Actor == nullptr)
        return;
    // UpdateMassDistribution sets the mass on every path that automatic inertia can take. With
    // inertia set by hand only the mass changes and the tensor stays as given.
    if (m_AutomaticInertia)
        UpdateMassDistribution();
    else
        m_Actor->setMass(m_Mass);
    NotifyVehicleOfMass();
}

void Rigidbody::NotifyVehicleOfMass()
{
    // The module knows which bodies carry a vehicle; the others it passes over.
    if (VehiclesModule* vehicles = GetVehiclesModule())
        vehicles->UpdateSprungMasses(*this);
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

bool Rigidbody::GetUseGravity() const
{
    // The actor has the opposite sense: its flag disables gravity.
    return m_Actor != nullptr ? (m_Actor->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) == 0 : m_UseGravity;
}

void Rigidbody::SetUseGravity(bool use)
{
    if (m_Actor != nullptr)
    {
        // A sleeping body would not notice that gravity is back and would stay where it is. The
        // test must come before the flag is written, since it reads the old state from the actor.
        if (use && !GetUseGravity())
            WakeUp();
        m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !use);
    }
    m_UseGravity = use;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    // Compared with the actor's flag and not with the field, because loading can change the field
    // while the actor still has the old state.
    if (((m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0) == kinematic)
        return;
    // Triangle meshes build only on a kinematic body: they go before it moves and come back
    // once it is kinematic.
    dynamic_array<MeshCollider*> meshColliders(kMemTempAlloc);
    // A copy is walked, because a collider that registers or unregisters while it is rebuilt
    // changes m_MeshColliders.
    meshColliders.assign(m_MeshColliders.begin(), m_MeshColliders.end());
    if (!kinematic && m_InScene)
        for (MeshCollider* collider : meshColliders)
            collider->Create(nullptr);
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, kinematic);
    if (kinematic && m_InScene)
        for (MeshCollider* collider : meshColliders)
            collider->Create(nullptr);
    UpdateInterpolationRegistration();
    // Must follow the flag change, since it branches on the actor's flag: a body that turns
    // dynamic needs the inertia that was skipped while it was kinematic.
    UpdateMassDistribution();
    // The field takes what the actor reports, so the two agree even if PhysX did not accept the
    // change.
    m_IsKinematic = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    m_KinematicTargetFromTransform = false;
    if (!m_IsKinematic)
        WakeUp();
}

void Rigidbody::SetConstraints(int32_t constraints)
{
    if (constraints == m_Constraints)
        return;
    // True if at least one frozen axis is released. Going from bits 0110 to 0100 leaves 0010, so
    // the body wakes and can react; adding a freeze alone does not wake it.
    if ((m_Constraints & ~constraints) != 0)
        WakeUp();
    m_Constraints = constraints;
    // Frozen rotation is kept as zero inertia on the actor. With automatic inertia this
    // recalculates the tensor, which gives released axes their inertia back, then ApplyConstraints
    // zeroes those still frozen.
    UpdateMassDistribution();
}

// Changes the rotation bits as a group and keeps the position bits as they are.
void Rigidbody::SetFreezeRotation(bool freeze) { SetConstraints(freeze ? (m_Constraints | kRigidbodyFreezeRotation) : (m_Constraints & ~kRigidbodyFreezeRotation)); }

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    // Compared with the applied value, not the stored one. After loading, the stored mode may be
    // new while the actor and its colliders still use the old one, and then the work must be done.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, mode != 0);
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    CollectColliders(colliders);
    for (Collider* collider : colliders)
        collider->ApplyCollisionDetectionMode(mode);
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    // The same applied-value test as in SetCollisionDetectionMode. The colliders are passed the
    // inverse, so true there means collisions are off.
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = m_AppliedDetectCollisions = detect;
    if (m_Actor == nullptr)
        return;
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    CollectColliders(colliders);
    for (Collider* collider : colliders)
        collider->ApplyDetectCollisions(!detect);
}

// ---- Mass properties -----------------------------------------------------------------------------

void Rigidbody::SetCenterOfMass(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getCMassLocalPose();
    pose.p = ToKit(position);
    m_Actor->setCMassLocalPose(pose);
    // From here on the centre is no longer derived from the shapes. The flag must be cleared
    // before the update below, which would otherwise replace the centre just set.
    m_AutomaticCenterOfMass = false;
    UpdateMassDistribution();
}

Vector3f Rigidbody::GetCenterOfMass() const { return m_Actor != nullptr ? FromKit(m_Actor->getCMassLocalPose().p) : Vector3f(0, 0, 0); }

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    if (m_Actor == nullptr)
        return;
    m_AutomaticInertia = false;
    const float e = rigidbody_detail::kFloatEpsilon;
    // PhysX reads a zero component as infinite inertia about that axis, so (1, 0, 1) is refused
    // here. Freezing rotation through the constraints is the route that writes such zeros.
    if (tensor.x > e && tensor.y > e && tensor.z > e)
        m_Actor->setMassSpaceInertiaTensor(ToKit(tensor));
    else
        LogMessage("Inertia tensor must be larger then zero in all coordinates.", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    m_AutomaticInertia = false;
    // The mass pose holds both the centre and the rotation of the tensor, so it is read first to
    // keep the centre.
    PxTransform pose = m_Actor->getCMassLocalPose();
    pose.q = ToKit(rotation);
    m_Actor->setCMassLocalPose(pose);
    NotifyVehicleOfMass();
}

// Recalculates centre and inertia from the solid shapes, but only the parts that are still
// automatic, and then reapplies the constraints. Each path also passes the change on to the
// vehicle, whose sprung masses depend on it.
void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    // A kinematic body is not moved by forces, so its inertia is left alone and only the mass is
    // written.
    if ((m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0)
    {
        m_Actor->setMass(m_Mass);
        NotifyVehicleOfMass(); // a set centre of mass still moves the sprung masses
        return;
    }
    if (!m_AutomaticInertia && !m_AutomaticCenterOfMass)
    {
        NotifyVehicleOfMass();
        return;
    }
    bool anySolid = false;
    const PxU32 count = m_Actor->getNbShapes();
    // Shapes are read in pages of 8, which needs no heap memory, and the loop stops after the
    // first page with a shape that is not a trigger.
    for (PxU32 start = 0; start < count && !anySolid; start += 8)
    {
        PxShape* shapes[8];
        const PxU32 n = m_Actor->getShapes(shapes, 8, start);
        for (PxU32 i = 0; i < n; ++i)
            anySolid |= (shapes[i]->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) == 0;
    }
    if (!anySolid)
    {
        // No shapes, or triggers only: a unit body at the origin.
        if (m_AutomaticCenterOfMass)
        {
            PxTransform pose = m_Actor->getCMassLocalPose();
            pose.p = PxVec3(0, 0, 0);
            m_Actor->setCMassLocalPose(pose);
        }
        if (m_AutomaticInertia)
        {
            m_Actor->setMass(m_Mass);
            m_Actor->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
        }
        // A body carried by its wheels alone has no solid shape: its centre still decides the
        // sprung masses.
        NotifyVehicleOfMass();
    }
    else
    {
        const PxTransform previous = m_Actor->getCMassLocalPose();
        const PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        // Passing null makes PhysX work out the centre from the shapes; passing the previous
        // centre keeps it and computes the inertia about it. The last argument leaves out shapes
        // that do not take part in the simulation.
        PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass, m_AutomaticCenterOfMass ? nullptr : &previous.p, false);
        // The call above overwrites the tensor and its rotation as well, so values set by hand are
        // put back. Only the rotation is restored, since the centre may have been recalculated.
        if (!m_AutomaticInertia)
        {
            PxTransform pose = m_Actor->getCMassLocalPose();
            pose.q = previous.q;
            m_Actor->setCMassLocalPose(pose);
            m_Actor->setMassSpaceInertiaTensor(inertia);
        }
        NotifyVehicleOfMass();
    }
    if (m_Constraints != 0)
        ApplyConstraints();
}

// Frozen axes return to where the Transform places the centre of mass and lose their velocity
// there; free axes keep the actor's values. Frozen rotation is done by zero inertia, which PhysX
// treats as infinite.
void Rigidbody::ApplyConstraints()
{
    if (m_Actor == nullptr || m_Constraints == 0)
        return;
    const bool kinematic = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    const PxTransform massPose = m_Actor->getCMassLocalPose();
    const PxTransform global = m_Actor->getGlobalPose();
    PxVec3 center = (global * massPose).p;
    Vector3f position;
    Quaternionf rotation;
    GetTransformPtr()->GetPositionAndRotation(position, rotation);
    const PxVec3 transformCenter = (PxTransform(ToKit(position), ToKit(rotation)) * massPose).p;

    if ((m_Constraints & kRigidbodyFreezePosition) != 0)
    {
        PxVec3 velocity = m_Actor->getLinearVelocity();
        // The Y and Z bits follow the X bit, so shifting by the axis picks the right one. With X
        // frozen, an actor centre at x = 5.2 and a Transform centre at x = 5.0, the centre goes
        // back to 5.0 and y and z stay.
        for (int axis = 0; axis < 3; ++axis)
            if ((m_Constraints & (kRigidbodyFreezePositionX << axis)) != 0)
            {
                center[axis] = transformCenter[axis];
                velocity[axis] = 0.0f;
            }
        // PhysX does not accept velocities on a kinematic body.
        if (!kinematic)
            m_Actor->setLinearVelocity(velocity);
    }
    if ((m_Constraints & kRigidbodyFreezeRotation) != 0)
    {
        // The inertia tensor is diagonal in the mass frame, so the angular velocity is turned into
        // that frame to clear the matching axes, and turned back before it is written.
        const PxQuat massFrame = global.q * massPose.q;
        PxVec3 angular = massFrame.rotateInv(m_Actor->getAngularVelocity());
        PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        bool changed = false;
        for (int axis = 0; axis < 3; ++axis)
            if ((m_Constraints & (kRigidbodyFreezeRotationX << axis)) != 0 && inertia[axis] > 0.0f)
            {
                // The loop's test for inertia above zero skips axes that are already locked, so a
                // repeated call does not write the actor again.
                inertia[axis] = 0.0f;
                angular[axis] = 0.0f;
                changed = true;
            }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(inertia);
            if (!kinematic)
                m_Actor->setAngularVelocity(massFrame.rotate(angular));
        }
    }
    // Place the actor so that its centre of mass sits at the constrained position.
    const PxVec3 offset = global.q.rotate(massPose.p);
    // The actor's origin is not its centre of mass. With no rotation, a local centre of (0, 1, 0)
    // and a constrained centre of (5, 3, 0), the actor goes to (5, 2, 0).
    m_Actor->setGlobalPose(PxTransform(center - offset, global.q));
}

// ---- Kinematics ----------------------------------------------------------------------------------

Vector3f Rigidbody::GetVelocity() const { return m_Actor != nullptr ? FromKit(m_Actor->getLinearVelocity()) : Vector3f(0, 0, 0); }
Vector3f Rigidbody::GetAngularVelocity() const { return m_Actor != nullptr ? FromKit(m_Actor->getAngularVelocity()) : Vector3f(0, 0, 0); }

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    PxVec3 v = ToKit(velocity);
    // Keeps a caller from giving speed to a frozen axis: with Y frozen, (1, 2, 3) becomes (1, 0,
    // 3).
    for (int axis = 0; axis < 3; ++axis)
        if ((m_Constraints & (kRigidbodyFreezePositionX << axis)) != 0)
            v[axis] = 0.0f;
    m_Actor->setLinearVelocity(v, true);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    PxVec3 w = ToKit(velocity);
    for (int axis = 0; axis < 3; ++axis)
        if ((m_Constraints & (kRigidbodyFreezeRotationX << axis)) != 0)
            w[axis] = 0.0f;
    m_Actor->setAngularVelocity(w, true);
}

Vector3f Rigidbody::GetPosition() const { return m_Actor != nullptr ? FromKit(m_Actor->getGlobalPose().p) : Vector3f(0, 0, 0); }
Quaternionf Rigidbody::GetRotation() const { return m_Actor != nullptr ? FromKit(m_Actor->getGlobalPose().q) : Quaternionf::Identity(); }

// Changes one half of the kinematic target and keeps the other; null means keep. The caller must
// have an actor that is kinematic.
void Rigidbody::UpdateKinematicTarget(const PxVec3* position, const PxQuat* rotation)
{
    if (!m_InScene)
        return;
    PxTransform target;
    // Starting from a pending target lets a position and a rotation set before the same step both
    // take effect. Only without one does the current pose supply the other half.
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    if (position != nullptr)
        target.p = *position;
    if (rotation != nullptr)
        target.q = *rotation;
    m_Actor->setKinematicTarget(target);
}

// Teleports the body, unlike MovePosition. For a kinematic body the target moves along with the
// pose, as an older target would drag it back in the next step.
void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToKit(position);
    if (m_IsKinematic)
    {
        UpdateKinematicTarget(&pose.p, nullptr);
        m_KinematicTargetFromTransform = false;
    }
    else
        MarkPoseAssigned();
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    if (!rigidbody_detail::IsUnitRotation(rotation))
    {
        LogMessage("Rotation quaternions must be unit length.", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToKit(rotation);
    if (m_IsKinematic)
    {
        UpdateKinematicTarget(nullptr, &pose.q);
        m_KinematicTargetFromTransform = false;
    }
    else
        MarkPoseAssigned();
    m_Actor->setGlobalPose(pose, true);
}

// A kinematic body gets only a target, so PhysX moves it there during the next step and gives it a
// velocity that touching bodies feel. Other bodies are placed at once, without the
// MarkPoseAssigned call that SetPosition makes.
void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    const PxVec3 p = ToKit(position);
    if (m_IsKinematic)
    {
        UpdateKinematicTarget(&p, nullptr);
        m_KinematicTargetFromTransform = false;
        return;
    }
    PxTransform pose = m_Actor->getGlobalPose();
    pose.p = p;
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    if (!rigidbody_detail::IsUnitRotation(rotation))
    {
        LogMessage("Rotation quaternions must be unit length.", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    const PxQuat q = ToKit(rotation);
    if (m_IsKinematic)
    {
        UpdateKinematicTarget(nullptr, &q);
        m_KinematicTargetFromTransform = false;
        return;
    }
    PxTransform pose = m_Actor->getGlobalPose();
    pose.q = q;
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::AddForce(const Vector3f& force, int32_t mode)
{
    // Zero forces are dropped here because the call below wakes the body, and a script that adds
    // zero each frame would keep it from ever sleeping. PhysX also needs the actor to be dynamic
    // and in a scene.
    if (m_Actor == nullptr || !m_InScene || m_IsKinematic || (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f))
        return;
    PxVec3 f = ToKit(force);
    const PxForceMode::Enum kitMode = ConvertForce(mode, f);
    m_Actor->addForce(f, kitMode, true);
}

// Rewrites the two modes that ignore mass as ones that use it, because addLocalForceAtLocalPos
// takes only force and impulse. With mass 2, a velocity change of 3 becomes an impulse of 6, and 6
// / 2 gives the same 3.
PxForceMode::Enum Rigidbody::ConvertForce(int32_t mode, PxVec3& force) const
{
    if (mode == kForceMode3DVelocityChange)
    {
        force = force * m_Mass;
        return PxForceMode::eIMPULSE;
    }
    if (mode == kForceMode3DAcceleration)
    {
        force = force * m_Mass;
        return PxForceMode::eFORCE;
    }
    return rigidbody_detail::KitForceMode(mode);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int32_t mode)
{
    if (m_Actor == nullptr || !m_InScene || m_IsKinematic || (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f))
        return;
    PxVec3 f = ToKit(force);
    const PxForceMode::Enum kitMode = ConvertForce(mode, f);
    // Applied at the centre of mass, so a force in the body's own axes pushes without turning it.
    PxRigidBodyExt::addLocalForceAtLocalPos(*m_Actor, f, m_Actor->getCMassLocalPose().p, kitMode, true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int32_t mode)
{
    if (m_Actor == nullptr)
        return;
    // Turned into world space by the actor's rotation; AddTorque then makes the remaining checks.
    AddTorque(FromKit(m_Actor->getGlobalPose().q.rotate(ToKit(torque))), mode);
}

void Rigidbody::AddTorque(const Vector3f& torque, int32_t mode)
{
    if (m_Actor == nullptr || !m_InScene || m_IsKinematic || (torque.x == 0.0f && torque.y == 0.0f && torque.z == 0.0f))
        return;
    m_Actor->addTorque(ToKit(torque), rigidbody_detail::KitForceMode(mode), true);
}

void Rigidbody::WakeUp()
{
    // PhysX allows wakeUp only on a dynamic actor in a scene, so these tests let callers use this
    // in any state.
    if (m_Actor != nullptr && m_InScene && (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0 && m_Actor->isSleeping())
        m_Actor->wakeUp();
}

bool Rigidbody::IsSleeping() const { return m_Actor == nullptr || m_Actor->isSleeping(); }

// Carries a change of the Transform to the actor, taking only the parts named in the mask. A
// dynamic body is teleported, while a kinematic one gets a new target as well.
void Rigidbody::OnTransformChanged(uint32_t mask)
{
    if (m_Actor == nullptr)
        return;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool kinematic = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    // The manager's own write-back of poses: an awake simulated body is where the kit put it.
    if (manager != nullptr && !manager->AreColliderTransformMessagesEnabled() && !kinematic && !m_Actor->isSleeping())
        return;
    Vector3f position;
    Quaternionf rotation;
    GetTransformPtr()->GetPositionAndRotation(position, rotation);
    PxTransform pose = m_Actor->getGlobalPose();
    // The code treats 0x8 as a change of both parts, the same as 0x1 and 0x2 together. With 0x1
    // alone the actor keeps its own rotation.
    const bool both = (mask & 0x3) == 0x3 || (mask & 0x8) != 0;
    if (both || (mask & 0x1) != 0)
        pose.p = ToKit(position);
    if (both || (mask & 0x2) != 0)
        pose.q = ToKit(rotation);
    if (!kinematic)
    {
        m_Actor->setGlobalPose(pose, true);
        MarkPoseAssigned();
        return;
    }
    // With 0x40 set the kinematic body is not teleported. If it is in the scene it still gets the
    // target below and travels there in the next step.
    if ((mask & 0x40) == 0)
        m_Actor->setGlobalPose(pose, true);
    if (m_InScene)
    {
        // A full change replaces the target outright; a partial one is merged into a pending
        // target so that its other half is not lost.
        if (both)
            m_Actor->setKinematicTarget(pose);
        else
            UpdateKinematicTarget((mask & 0x1) != 0 ? &pose.p : nullptr, (mask & 0x2) != 0 ? &pose.q : nullptr);
    }
    m_KinematicTargetFromTransform = true;
}

void Rigidbody::OnAnimatorMove(AnimatorMoveData& move)
{
    // The handled flag lets one receiver consume the move; later ones leave it alone.
    if (m_Actor == nullptr || move.handled)
        return;
    if (m_IsKinematic)
    {
        SetPosition(GetPosition() + move.deltaPosition);
        SetRotation(move.rotation);
    }
    else
    {
        // The animation drives the body's own horizontal motion; the gravity weight shares the
        // vertical one between the animation and the simulation.
        const TimeManager* time = GetTimeManagerIfExists();
        // Turns the step's movement into a speed: a delta of 0.1 over 0.02 seconds is 5 per
        // second. Without a time manager, or with a zero delta time, the factor is 0 and no
        // division takes place.
        const float inverseDelta = time != nullptr && time->GetDeltaTime() > 0.0f ? 1.0f / time->GetDeltaTime() : 0.0f;
        const PxQuat frame = m_Actor->getGlobalPose().q;
        const PxVec3 desired = frame.rotateInv(ToKit(move.deltaPosition * inverseDelta));
        const PxVec3 current = frame.rotateInv(m_Actor->getLinearVelocity());
        // In the body's own frame, x and z come from the animation alone. With weight 0.25, a
        // current y of -4 and a desired y of 2, the result is -1 + 1.5 = 0.5.
        const PxVec3 local(desired.x, current.y * move.gravityWeight + desired.y * (1.0f - move.gravityWeight), desired.z);
        // The force opposes gravity in proportion to the animation's share. At weight 1 it is zero
        // and AddForce drops it.
        if (GetUseGravity())
            if (const PhysicsManager* manager = GetPhysicsManagerPtr())
                AddForce(manager->GetGravity() * -(1.0f - move.gravityWeight), kForceMode3DForce);
        SetVelocity(FromKit(frame.rotate(local)));
        MoveRotation(move.rotation);
    }
    move.handled = true;
}

// Writes which contact events the object's components want into the shapes' filter data.
// CreateActor calls it for an actor that has just entered the scene.
void Rigidbody::ApplyMessageMask(uint32_t mask)
{
    if (m_Actor == nullptr)
        return;
    const uint32_t bits = ContactReportBitsForMask(mask);
    if ((mask & Messages::kTriggerStay.GetMaskBit()) != 0)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->MoveTriggerPairsToStaySet(nullptr, this);
    const PxU32 count = m_Actor->getNbShapes();
    for (PxU32 start = 0; start < count; start += 8)
    {
        PxShape* shapes[8];
        const PxU32 n = m_Actor->getShapes(shapes, 8, start);
        for (PxU32 i = 0; i < n; ++i)
        {
            PxFilterData data = shapes[i]->getSimulationFilterData();
            // The low byte of word0 belongs to other data and is kept, while everything above it
            // is replaced. With word0 0x305 and bits 0x400 the result is 0x405.
            data.word0 = (data.word0 & 0xFFu) | bits;
            shapes[i]->setSimulationFilterData(data);
        }
    }
}

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    using namespace physics3d_transfer;
    // The order and names of the calls below are the stored layout, so changing them breaks
    // existing data unless the version is raised. Whether collisions are detected is not stored
    // here.
    transfer.SetVersion(2);
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // Brings the stream back to its alignment after the small fields, before the wider ones that
    // follow.
    transfer.Align();
    if constexpr (kIsSafeRead<TransferFunction>)
    {
        // Version 1 had a single flag for frozen rotation. It becomes the three rotation bits or
        // none, and no position axis is frozen. Only reads that can look at the stored version
        // take this branch; the others use the current layout.
        if (transfer.StoredVersionIs(1))
        {
            bool freeze = false;
            transfer.Transfer(freeze, "m_FreezeRotation");
            m_Constraints = freeze ? kRigidbodyFreezeRotation : 0;
        }
        else
            transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    }
    else
        transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

ORVEX_DEFINE_BINARY_TRANSFERS(Rigidbody)
