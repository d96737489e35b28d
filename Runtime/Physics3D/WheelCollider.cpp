/*
 * Models each wheel as a numbered slot in a PhysX no-drive vehicle shared by the wheels under one
 * Rigidbody. A wheel finds its body, takes a disabled slot or rebuilds the vehicle with one more,
 * and from then on its setters store a value and push it into that slot. The Vehicles3D registry
 * keeps the vehicles and their query results in parallel arrays; its Update first refreshes the
 * filter tags, then casts the suspension rays through WheelRaycastFilter, then steps the vehicles,
 * which get tire forces from WheelTireForce. A vehicle's registry index lives in its body's
 * vehicle state and also forms the tag, so the array position, the stored index and the tags have
 * to change together.
 */
#include "Runtime/Physics3D/WheelCollider.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics3D/Physics3DTransfer.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(WheelCollider)

using namespace physx;

static_assert(sizeof(WheelFrictionCurve) == 5 * sizeof(float), "the tire shader reads both curves as ten floats");

namespace wheelcollider_detail
{
// A fresh wheel query record: in the air, on no surface type.
PxWheelQueryResult FreshResult()
{
    PxWheelQueryResult r;
    r.isInAir = true;
    r.tireSurfaceType = 0xFFFFFFFFu;
    r.localPose = PxTransform();
    return r;
}

float FiniteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

Vehicles3D s_Vehicles;
} // namespace wheelcollider_detail

Vehicles3D& GetVehicles3D() { return wheelcollider_detail::s_Vehicles; }

WheelCollider::WheelCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode)
{
    m_SuspensionSpring.spring = m_SuspensionSpring.damper = m_SuspensionSpring.targetPosition = 0.0f;
    m_Friction[1] = WheelFrictionCurve{ 0.2f, 1.0f, 0.5f, 0.75f, 1.0f };
}

WheelCollider::~WheelCollider() = default;

void WheelCollider::InitializeClass()
{
    // The layer is copied into the wheel's filter data, so a later layer change has to be pushed
    // there or the suspension ray would go on filtering by the old layer.
    GetMessageHandler().RegisterMessageCallback(
        GetTypeStatic(), Messages::kLayersChanged, [](void* receiver, int32_t, MessageData&) { static_cast<WheelCollider*>(receiver)->WheelLayerChanged(); },
        nullptr);
}

void WheelCollider::WheelLayerChanged()
{
    PxVehicleNoDrive* vehicle = LiveVehicle();
    if (vehicle == nullptr)
        return;
    // Read, change and write back: only word0 holds the layer, while the other words carry the
    // collider address and the vehicle tag and must survive.
    PxFilterData data = vehicle->mWheelsSimData.getSceneQueryFilterData(PxU32(m_WheelIndex));
    data.word0 = GetGameObject().GetLayer();
    vehicle->mWheelsSimData.setSceneQueryFilterData(PxU32(m_WheelIndex), data);
}

void WheelCollider::CleanupBeforeDestroy()
{
    // Detaching comes first, so the vehicle's user data no longer points at this object when the
    // base class tears it down.
    Cleanup();
    Collider::CleanupBeforeDestroy();
}

void WheelCollider::AwakeAfterLoad(int32_t awakeMode)
{
    // A wheel that is already attached got new field values from the load, and these reach PhysX
    // only when pushed. An unattached wheel skips this, because SetUpWheel reads the fields itself
    // when the wheel is created below.
    if (m_AttachedBody != nullptr)
        ApplyAllSetters();
    Component::AwakeAfterLoad(awakeMode);
    // No shape of its own: attached is what "has a shape" means for the collider rules.
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive() || !GetEnabled())
    {
        Cleanup();
        return;
    }
    if (m_AttachedBody == nullptr)
        Create(nullptr);
}

void WheelCollider::ApplyAllSetters()
{
    // Each setter stores only a changed value: push the stored ones by hand.
    const Vector3f center = m_Center;
    const float radius = m_Radius, distance = m_SuspensionDistance, force = m_ForceAppPointDistance, mass = m_Mass, damping = m_WheelDampingRate;
    const Orvex::JointSpring spring = m_SuspensionSpring;
    // The setters would only store without a live vehicle, and the fields already hold the right
    // values, so there is nothing to do.
    if (LiveVehicle() == nullptr)
        return;
    // Moving the member off its value defeats the setter's equality test. With a stored radius of
    // 0.5 the member becomes 1.5, then SetRadius(0.5) sees a change, restores 0.5 and pushes it.
    // The later pairs work the same way.
    m_Center = center + Vector3f(1, 0, 0);
    SetCenter(center);
    m_Radius = radius + 1.0f;
    SetRadius(radius);
    // One differing field is enough, as SetSuspensionSpring returns early only when all three
    // match.
    m_SuspensionSpring.spring = spring.spring + 1.0f;
    SetSuspensionSpring(spring);
    m_SuspensionDistance = distance + 1.0f;
    SetSuspensionDistance(distance);
    m_ForceAppPointDistance = force + 1.0f;
    SetForceAppPointDistance(force);
    m_Mass = mass + 1.0f;
    SetMass(mass);
    m_WheelDampingRate = damping + 1.0f;
    SetWheelDampingRate(damping);
    // The tire shader reads the curves where they are: setting them wakes the body.
    SetForwardFriction(m_Friction[0]);
    SetSidewaysFriction(m_Friction[1]);
}

void WheelCollider::CheckConsistency()
{
    Component::CheckConsistency();
    // The travel is split as distance * (1 - t) for compression and distance * t for droop, so t
    // outside 0..1 would make one part negative.
    m_SuspensionSpring.targetPosition = std::min(std::max(m_SuspensionSpring.targetPosition, 0.0f), 1.0f);
}

void WheelCollider::ResetToDefaults()
{
    m_Center = Vector3f(0, 0, 0);
    m_Radius = 0.5f;
    m_SuspensionSpring.spring = 35000.0f;
    m_SuspensionSpring.damper = 4500.0f;
    m_SuspensionSpring.targetPosition = 0.5f;
    m_SuspensionDistance = 0.3f;
    m_ForceAppPointDistance = 0.0f;
    m_Mass = 20.0f;
    m_WheelDampingRate = 0.25f;
    m_Friction[0] = WheelFrictionCurve{ 0.4f, 1.0f, 0.8f, 0.5f, 1.0f };
    m_Friction[1] = WheelFrictionCurve{ 0.2f, 1.0f, 0.5f, 0.75f, 1.0f };
}

void WheelCollider::Deactivate(int32_t operation)
{
    Collider::Deactivate(operation);
    Cleanup();
}

// Only the y scale counts, and its sign is dropped: radius 0.5 under a y scale of -2 gives 1.0.
// The floor keeps the radius, and the moment of inertia built from it, above zero.
float WheelCollider::ScaledRadius() const { return std::max(std::fabs(m_Radius * GetTransformPtr()->GetLossyScale().y), 0.00001f); }
float WheelCollider::ScaledSuspensionDistance() const
{
    return std::max(std::fabs(m_SuspensionDistance * GetTransformPtr()->GetLossyScale().y), 0.00001f);
}
// Unlike the radius and the travel this has no floor, since zero is a meaningful value here, and a
// negative distance keeps its sign.
float WheelCollider::ScaledForceAppPointDistance() const { return m_ForceAppPointDistance * std::fabs(GetTransformPtr()->GetLossyScale().y); }

// Returns the nearest body, starting with the wheel's own object and then going up the parents.
// The ignored body is stepped over rather than ending the search, so a body further up can still
// be found.
Rigidbody* WheelCollider::FindRigidbody(const Rigidbody* ignore) const
{
    if (GetGameObjectPtr() == nullptr)
        return nullptr;
    Rigidbody* own = GetGameObject().QueryComponent<Rigidbody>();
    if (own != nullptr && own != ignore)
        return own;
    for (Transform* t = GetTransformPtr()->GetParent(); t != nullptr; t = t->GetParent())
        if (GameObject* go = t->GetGameObjectPtr())
            if (Rigidbody* body = go->QueryComponent<Rigidbody>(); body != nullptr && body != ignore)
                return body;
    return nullptr;
}

// The gate the setters use: null means the value is stored but has no slot to go to. It needs a
// body, an assigned slot and an existing actor, so after a non-null result m_WheelIndex can be
// used as an index.
PxVehicleNoDrive* WheelCollider::LiveVehicle() const
{
    if (m_AttachedBody == nullptr || m_WheelIndex < 0 || m_AttachedBody->GetActor() == nullptr)
        return nullptr;
    return m_AttachedBody->GetVehicleState().vehicle;
}

void WheelCollider::Wake() const
{
    // PhysX allows wakeUp only on a non-kinematic actor that is in a scene, so both are tested
    // first.
    if (LiveVehicle() != nullptr && m_AttachedBody->GetActor()->getScene() != nullptr &&
        (m_AttachedBody->GetActor()->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0)
        m_AttachedBody->GetActor()->wakeUp();
}

// Recomputes the slot's offsets from the current transforms. It changes neither the travel limits
// nor the wheel data, so callers that alter those push them separately.
void WheelCollider::UpdateWheelGeometry()
{
    PxVehicleNoDrive* vehicle = m_AttachedBody != nullptr ? m_AttachedBody->GetVehicleState().vehicle : nullptr;
    if (vehicle == nullptr || m_WheelIndex < 0 || m_AttachedBody->GetActor() == nullptr)
        return;
    PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
    const PxU32 k = PxU32(m_WheelIndex);
    const float r = ScaledRadius(), d = ScaledSuspensionDistance(), t = m_SuspensionSpring.targetPosition;
    const PxVec3 u = sim.getSuspTravelDirection(k);
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    m_AttachedBody->GetTransformPtr()->GetPositionAndRotation(bodyPosition, bodyRotation);
    const PxQuat rotation = ToKit(bodyRotation);
    // PhysX measures wheel offsets from the centre of mass in the body's rotation, not from the
    // body's origin, so the world position of the centre of mass is worked out first.
    const PxVec3 c = ToKit(bodyPosition) + rotation.rotate(m_AttachedBody->GetActor()->getCMassLocalPose().p);
    const PxVec3 w = ToKit(GetTransformPtr()->TransformPoint(m_Center));
    // m_Center marks the top of the travel, and the stored offset is the rest position below it.
    // With d = 0.3 and t = 0.5 the wheel rests 0.15 below m_Center; its maximum compression, also
    // 0.15, brings it back up to m_Center, and full droop takes it to 0.3 below.
    const PxVec3 o = rotation.rotateInv(w - c) + u * (d * (1.0f - t));
    sim.setWheelCentreOffset(k, o);
    // With a distance of zero the forces act one radius below the wheel centre, at the bottom of
    // the wheel. A larger distance raises the point: radius 0.5 and distance 0.5 put it at the
    // centre.
    const PxVec3 f = o + u * (r - ScaledForceAppPointDistance());
    sim.setSuspForceAppPointOffset(k, f);
    sim.setTireForceAppPointOffset(k, f);
}

void WheelCollider::Create(const Rigidbody* ignoreBody)
{
    // A wheel holds one slot at a time, so the old one is given up before another is taken.
    if (m_AttachedBody != nullptr)
        Cleanup();
    if (FindRigidbody(ignoreBody) == nullptr)
    {
        WarningStringObject("WheelCollider requires an attached Rigidbody to function.", GetInstanceID());
        return;
    }
    AttachWheel(ignoreBody);
}

void WheelCollider::AttachWheel(const Rigidbody* ignore)
{
    Rigidbody* body = FindRigidbody(ignore);
    if (body == nullptr)
        return;
    body->CreateActor(true);
    m_AttachedBody = body;
    if (body->GetActor() == nullptr)
    {
        ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?", GetInstanceID());
        return;
    }
    RigidbodyVehicleState& state = body->GetVehicleState();
    // A disabled slot left behind by Cleanup is reused first, because a vehicle's wheel count is
    // fixed when it is allocated and a new slot means rebuilding the whole vehicle.
    if (state.vehicle != nullptr)
        for (PxU32 i = 0; i < state.vehicle->getNbWheels(); ++i)
            if (state.vehicle->mWheelsSimData.getIsWheelDisabled(i))
            {
                SetUpWheel(int32_t(i));
                GetVehicles3D().MarkForRetag(state.index);
                return;
            }
    AddWheelSlot();
}

// Builds a vehicle with one more slot, carries the existing wheels over at their old indices, sets
// up the new wheel in the last slot and then drops the old vehicle. Keeping the indices means the
// m_WheelIndex of the other wheels stays valid.
void WheelCollider::AddWheelSlot()
{
    RigidbodyVehicleState& state = m_AttachedBody->GetVehicleState();
    PxVehicleNoDrive* old = state.vehicle;
    const PxU32 n = old != nullptr ? old->getNbWheels() : 0;
    // The same limit sizes the stack arrays in ComputeSprungMasses.
    if (n == PxU32(kMaxWheelsPerBody))
    {
        ErrorStringObject("Could not create wheel collider.  Maximum number of wheels per actor is 20.", GetInstanceID());
        m_AttachedBody = nullptr;
        return;
    }
    PxVehicleNoDrive* vehicle = PxVehicleNoDrive::allocate(n + 1);
    PxWheelQueryResult* results = new PxWheelQueryResult[n + 1];
    // Existing wheels keep their last contact, while the new slot starts in the air. With no old
    // vehicle n is 0, so results left over from an earlier vehicle are not carried on.
    for (PxU32 i = 0; i <= n; ++i)
        results[i] = i < n && state.results != nullptr && i < state.resultCount ? state.results[i] : wheelcollider_detail::FreshResult();
    delete[] state.results;
    state.results = results;
    state.resultCount = n + 1;
    const int32_t oldIndex = state.index;
    // The state must point at the new vehicle before SetUpWheel runs, since that method and
    // UpdateWheelGeometry reach the vehicle through the body's state.
    state.vehicle = vehicle;
    state.index = GetVehicles3D().Register(vehicle, n + 1, results);
    m_WheelIndex = int32_t(n);

    PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
    sim.setMinLongSlipDenominator(4.0f);
    if (old != nullptr)
        sim.setTireLoadFilterData(old->mWheelsSimData.getTireLoadFilterData());
    // The tag is the index plus one in the upper 16 bits, so index 0 gives 0x00010000 and a zero
    // tag can mean untagged.
    const PxU32 tag = PxU32(state.index + 1) << 16;
    for (PxU32 i = 0; i < n; ++i)
    {
        sim.copy(old->mWheelsSimData, i, i);
        // Disabled slots are carried over as disabled, so the new vehicle does not simulate a
        // wheel that has no collider.
        if (old->mWheelsSimData.getIsWheelDisabled(i))
            sim.disableWheel(i);
        vehicle->mWheelsDynData.setUserData(i, old->mWheelsDynData.getUserData(i));
        PxFilterData data = old->mWheelsSimData.getSceneQueryFilterData(i);
        data.word2 = (data.word2 & 0xFFFFu) | tag;
        sim.setSceneQueryFilterData(i, data);
    }
    // setup takes the simulation data as input, so the new slot has to be filled in before it is
    // called.
    SetUpWheel(int32_t(n));
    vehicle->setup(GetPhysicsObject(), m_AttachedBody->GetActor(), sim);
    // The rest state clears wheel motion, which is why the old speeds and angles are copied only
    // afterwards; the other way round the existing wheels would stop turning whenever a wheel is
    // added.
    vehicle->setToRestState();
    for (PxU32 i = 0; i < n; ++i)
    {
        vehicle->mWheelsDynData.setWheelRotationSpeed(i, old->mWheelsDynData.getWheelRotationSpeed(i));
        vehicle->mWheelsDynData.setWheelRotationAngle(i, old->mWheelsDynData.getWheelRotationAngle(i));
        vehicle->mWheelsDynData.setTireForceShaderData(i, old->mWheelsDynData.getTireForceShaderData(i));
    }
    vehicle->mWheelsDynData.setTireForceShaderData(n, ShaderData());
    vehicle->mWheelsDynData.setTireForceShaderFunction(&WheelTireForce);
    if (old != nullptr)
    {
        // The old vehicle is unregistered only after setup, because Unregister finds the body of a
        // moved vehicle through its actor. If the old one is at index 1 and the new one at 3, the
        // last, the new one moves to 1, its state index becomes 1 and it is marked for retagging.
        // The old vehicle is freed last, as Unregister still reads its wheel count.
        GetVehicles3D().Unregister(old, oldIndex);
        old->free();
        // Unregistering may have moved this body's vehicle to the freed index.
    }
}

// Fills one slot from the stored fields. The order matters: m_WheelIndex, the suspension data and
// the travel direction must be in place before UpdateWheelGeometry, and the user data before
// ComputeSprungMasses, which finds the wheels through it.
void WheelCollider::SetUpWheel(int32_t slot)
{
    RigidbodyVehicleState& state = m_AttachedBody->GetVehicleState();
    PxVehicleNoDrive& vehicle = *state.vehicle;
    PxVehicleWheelsSimData& sim = vehicle.mWheelsSimData;
    const PxU32 k = PxU32(slot);
    sim.enableWheel(k);
    // This applies to the whole vehicle: five substeps while the forward speed is below 5, one
    // above it, as slow wheels need finer steps to stay stable.
    sim.setSubStepCount(5.0f, 5, 1);
    m_WheelIndex = slot;
    const float d = ScaledSuspensionDistance(), t = m_SuspensionSpring.targetPosition, r = ScaledRadius();
    PxVehicleSuspensionData suspension;
    suspension.mSpringStrength = m_SuspensionSpring.spring;
    suspension.mSpringDamperRate = m_SuspensionSpring.damper;
    suspension.mMaxCompression = d * (1.0f - t);
    suspension.mMaxDroop = d * t;
    // The full body mass only stands in until ComputeSprungMasses, further down, shares it among
    // the enabled wheels.
    suspension.mSprungMass = m_AttachedBody->GetMass();
    sim.setSuspensionData(k, suspension);
    PxVehicleWheelData wheel;
    wheel.mRadius = r;
    wheel.mWidth = 0.1f;
    wheel.mMass = std::max(m_Mass, 0.00001f);
    // Moment of inertia of a solid cylinder: mass 20 and radius 0.5 give 0.5 * 20 * 0.25 = 2.5.
    wheel.mMOI = 0.5f * wheel.mMass * r * r;
    wheel.mDampingRate = m_WheelDampingRate;
    wheel.mMaxBrakeTorque = 1500.0f;
    sim.setWheelData(k, wheel);
    PxVehicleTireData tire;
    tire.mLatStiffX = 2.0f;
    tire.mLatStiffY = 17.90493f;
    tire.mLongitudinalStiffnessPerUnitGravity = 1000.0f;
    tire.mCamberStiffnessPerUnitGravity = 5.7295775f;
    sim.setTireData(k, tire);
    sim.setSuspTravelDirection(k, PxVec3(0, -1, 0));
    UpdateWheelGeometry();
    vehicle.mWheelsDynData.setUserData(k, this);
    // A mapping of -1 tells PhysX that the wheel has no shape on the actor, so there is none for
    // it to pose.
    sim.setWheelShapeMapping(k, -1);
    // The cast to Collider comes before the address is taken, because the filter reads the address
    // back as a Collider. Its low 32 bits go into word1 and its high 32 bits into word3; word0
    // holds the layer and word2 the vehicle tag.
    const uintptr_t self = reinterpret_cast<uintptr_t>(static_cast<Collider*>(this));
    sim.setSceneQueryFilterData(k, PxFilterData(GetGameObject().GetLayer(), uint32_t(self), PxU32(state.index + 1) << 16, uint32_t(uint64_t(self) >> 32)));
    GetVehicles3D().ComputeSprungMasses(vehicle, m_AttachedBody->GetMass());
    vehicle.mWheelsDynData.setTireForceShaderData(k, ShaderData());
}

// Disables the slot instead of shrinking the vehicle, so the other wheels keep their indices and
// the slot can be reused. The vehicle is freed once its last wheel is disabled. A repeated call
// finds no body and just resets the two fields.
void WheelCollider::Cleanup()
{
    if (m_AttachedBody != nullptr && m_WheelIndex >= 0)
    {
        RigidbodyVehicleState& state = m_AttachedBody->GetVehicleState();
        if (PxVehicleNoDrive* vehicle = state.vehicle)
        {
            const PxU32 k = PxU32(m_WheelIndex);
            vehicle->mWheelsDynData.setUserData(k, nullptr);
            vehicle->mWheelsSimData.disableWheel(k);
            // Empty filter data leaves word1 and word3 at zero, which makes WheelRaycastFilter
            // reject every hit for this slot. Later retagging touches only word2, so that stays
            // true.
            vehicle->mWheelsSimData.setSceneQueryFilterData(k, PxFilterData());
            bool anyEnabled = false;
            for (PxU32 i = 0; i < vehicle->getNbWheels(); ++i)
                anyEnabled |= !vehicle->mWheelsSimData.getIsWheelDisabled(i);
            if (!anyEnabled)
            {
                GetVehicles3D().Unregister(vehicle, state.index);
                vehicle->free();
                // The query results stay with the state; AddWheelSlot deletes them when the body
                // next gets a new slot.
                state.vehicle = nullptr;
                state.index = -1;
            }
        }
    }
    m_WheelIndex = -1;
    m_AttachedBody = nullptr;
}

// Reads the slot's wheel data, lets the callback change a few fields and writes the whole struct
// back, so the other fields are kept. The caller must have checked LiveVehicle, as it is used here
// without a test.
template<class Edit>
void WheelCollider::EditWheelData(Edit&& edit)
{
    PxVehicleWheelsSimData& sim = LiveVehicle()->mWheelsSimData;
    PxVehicleWheelData wheel = sim.getWheelData(PxU32(m_WheelIndex));
    edit(wheel);
    sim.setWheelData(PxU32(m_WheelIndex), wheel);
}

// Moves only the two force points, for changes that leave the wheel centre where it is, such as
// the radius. The caller must have checked LiveVehicle.
void WheelCollider::UpdateForceApplicationPoints()
{
    PxVehicleNoDrive* vehicle = LiveVehicle();
    PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
    const PxU32 k = PxU32(m_WheelIndex);
    const PxVec3 f = sim.getWheelCentreOffset(k) + sim.getSuspTravelDirection(k) * (ScaledRadius() - ScaledForceAppPointDistance());
    sim.setSuspForceAppPointOffset(k, f);
    sim.setTireForceAppPointOffset(k, f);
}

// The two limits always add up to the scaled travel: 0.3 with a target of 0.25 gives 0.225 of
// compression and 0.075 of droop. The caller must have checked LiveVehicle.
void WheelCollider::ApplyTravel()
{
    PxVehicleWheelsSimData& sim = LiveVehicle()->mWheelsSimData;
    const PxU32 k = PxU32(m_WheelIndex);
    PxVehicleSuspensionData suspension = sim.getSuspensionData(k);
    const float d = ScaledSuspensionDistance(), t = m_SuspensionSpring.targetPosition;
    suspension.mMaxCompression = d * (1.0f - t);
    suspension.mMaxDroop = d * t;
    sim.setSuspensionData(k, suspension);
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    if (LiveVehicle() == nullptr)
        return;
    // Moving a wheel also shifts how the body's weight is shared, so this goes through the path
    // that recomputes the sprung masses of the whole vehicle.
    TransformChanged(kColliderPositionChanged | kColliderRotationChanged);
    Wake();
}

void WheelCollider::SetRadius(float radius)
{
    // NaN compares false with zero, so the explicit finite test is what turns it into 0. A stored
    // 0 still reaches PhysX as the small floor in ScaledRadius.
    radius = radius < 0.0f || !std::isfinite(radius) ? 0.0f : radius;
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    if (LiveVehicle() == nullptr)
        return;
    UpdateForceApplicationPoints();
    EditWheelData([this](PxVehicleWheelData& wheel) {
        wheel.mRadius = ScaledRadius();
        // The inertia depends on the radius and has to follow it, or the wheel would spin up as if
        // it still had its old size.
        wheel.mMOI = 0.5f * wheel.mMass * wheel.mRadius * wheel.mRadius;
    });
    Wake();
}

void WheelCollider::SetSuspensionSpring(const Orvex::JointSpring& value)
{
    Orvex::JointSpring spring = value;
    spring.targetPosition = std::min(std::max(wheelcollider_detail::FiniteOrZero(spring.targetPosition), 0.0f), 1.0f);
    if (spring.spring == m_SuspensionSpring.spring && spring.damper == m_SuspensionSpring.damper &&
        spring.targetPosition == m_SuspensionSpring.targetPosition)
        return;
    m_SuspensionSpring = spring;
    if (LiveVehicle() == nullptr)
        return;
    // The target position sets where the wheel rests, so the offsets change along with the spring.
    UpdateWheelGeometry();
    PxVehicleWheelsSimData& sim = LiveVehicle()->mWheelsSimData;
    PxVehicleSuspensionData suspension = sim.getSuspensionData(PxU32(m_WheelIndex));
    suspension.mSpringStrength = spring.spring;
    suspension.mSpringDamperRate = spring.damper;
    sim.setSuspensionData(PxU32(m_WheelIndex), suspension);
    // ApplyTravel fetches its own copy of the suspension data, so it must run after the write
    // above; run between the read and that write, its travel limits would be overwritten by the
    // older copy.
    ApplyTravel();
    Wake();
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    distance = distance < 0.0f || !std::isfinite(distance) ? 0.0f : distance;
    if (distance == m_SuspensionDistance)
        return;
    m_SuspensionDistance = distance;
    if (LiveVehicle() == nullptr)
        return;
    UpdateWheelGeometry();
    ApplyTravel();
    Wake();
}

void WheelCollider::SetForceAppPointDistance(float distance)
{
    if (distance == m_ForceAppPointDistance)
        return;
    m_ForceAppPointDistance = distance;
    if (LiveVehicle() == nullptr)
        return;
    UpdateForceApplicationPoints();
    Wake();
}

void WheelCollider::SetMass(float mass)
{
    // The floor keeps the mass and the inertia derived from it above zero.
    mass = std::max(mass, 0.00001f);
    if (mass == m_Mass)
        return;
    m_Mass = mass;
    if (LiveVehicle() == nullptr)
        return;
    EditWheelData([this](PxVehicleWheelData& wheel) {
        wheel.mMass = m_Mass;
        wheel.mMOI = 0.5f * m_Mass * ScaledRadius() * ScaledRadius();
    });
    Wake();
}

void WheelCollider::SetWheelDampingRate(float rate)
{
    rate = std::max(rate, 0.001f);
    if (rate == m_WheelDampingRate)
        return;
    m_WheelDampingRate = rate;
    if (LiveVehicle() == nullptr)
        return;
    EditWheelData([this](PxVehicleWheelData& wheel) { wheel.mDampingRate = m_WheelDampingRate; });
    Wake();
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    m_Friction[0] = curve;
    Wake();
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    m_Friction[1] = curve;
    Wake();
}

void WheelCollider::TransformChanged(uint32_t mask)
{
    if (mask & kColliderParentChanged)
    {
        // The nearest body may differ under the new parent. Create then leaves the old vehicle and
        // sets up a slot in the new one from scratch, so no further update is needed after it.
        Rigidbody* body = FindRigidbody(nullptr);
        if (body != m_AttachedBody && GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && GetEnabled())
            Create(nullptr);
        return;
    }
    PxVehicleNoDrive* vehicle = LiveVehicle();
    if (vehicle == nullptr)
        return;
    UpdateWheelGeometry();
    GetVehicles3D().ComputeSprungMasses(*vehicle, m_AttachedBody->GetMass());
    // The radius and the travel are stored in PhysX already scaled, so a new scale means pushing
    // them again; moving or rotating alone leaves them unchanged.
    if (mask & kColliderScaleChanged)
    {
        EditWheelData([this](PxVehicleWheelData& wheel) {
            wheel.mRadius = ScaledRadius();
            wheel.mMOI = 0.5f * wheel.mMass * wheel.mRadius * wheel.mRadius;
        });
        ApplyTravel();
    }
    Wake();
}

template<class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring");
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance");
    transfer.Transfer(m_ForceAppPointDistance, "m_ForceAppPointDistance");
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_WheelDampingRate, "m_WheelDampingRate");
    transfer.Transfer(m_Friction[0], "m_ForwardFriction");
    transfer.Transfer(m_Friction[1], "m_SidewaysFriction");
    // The flag passes through a local so that a changed value goes through SetEnabled, while
    // writing or reading the same value calls nothing.
    bool enabled = GetEnabled();
    transfer.Transfer(enabled, "m_Enabled", 0x101);
    if (enabled != GetEnabled())
        SetEnabled(enabled);
    transfer.Align();
}
ORVEX_DEFINE_BINARY_TRANSFERS(WheelCollider)

// ---- The tire model and the ray filter ------------------------------------------------------------
float WheelFrictionValue(const WheelFrictionCurve& curve, float slip)
{
    const float x = std::fabs(slip);
    // As x is never negative, entering this branch means the extremum slip is above zero, so the
    // division is well defined. The next branch likewise guarantees a positive width.
    if (x < curve.m_ExtremumSlip)
    {
        const float v = x / curve.m_ExtremumSlip;
        // Starts at zero and reaches the extremum value at v = 1 with zero slope, so it joins the
        // next section without a kink. With extremum slip 0.4 and value 1, a slip of 0.2 gives v =
        // 0.5 and 0.5 + 0.25 - 0.125 = 0.625.
        return curve.m_ExtremumValue * (v + v * v - v * v * v);
    }
    if (x < curve.m_AsymptoteSlip)
    {
        const float v = (x - curve.m_ExtremumSlip) / (curve.m_AsymptoteSlip - curve.m_ExtremumSlip);
        // Smooth step from the extremum down to the asymptote, flat at both ends. Going from value
        // 1 at slip 0.4 to 0.5 at slip 0.8, a slip of 0.6 gives v = 0.5, a blend of 0.5 and a
        // result of 0.75.
        return curve.m_ExtremumValue + (curve.m_AsymptoteValue - curve.m_ExtremumValue) * (3.0f * v * v - 2.0f * v * v * v);
    }
    return curve.m_AsymptoteValue;
}

void WheelTireForce(const void* shaderData, float, float longSlip, float latSlip, float, float, float wheelRadius, float, float, float, float tireLoad,
                    float, float, float& wheelTorque, float& tireLongForceMag, float& tireLatForceMag, float& tireAlignMoment)
{
    // The outputs are set first, so missing shader data means no force; the aligning moment is
    // left at zero in every case.
    wheelTorque = tireLongForceMag = tireLatForceMag = tireAlignMoment = 0.0f;
    if (shaderData == nullptr)
        return;
    const WheelFrictionCurve* curves = static_cast<const WheelFrictionCurve*>(shaderData);
    const WheelFrictionCurve& forward = curves[0];
    const WheelFrictionCurve& sideways = curves[1];
    // The curve ignores the sign of the slip, so it is put back here: the forward force follows
    // the slip, while the sideways force opposes it.
    const float a = (longSlip >= 0.0f ? 1.0f : -1.0f) * WheelFrictionValue(forward, longSlip);
    const float b = -(latSlip >= 0.0f ? 1.0f : -1.0f) * WheelFrictionValue(sideways, latSlip);
    float fx = a * tireLoad, fy = b * tireLoad;
    const float qa = a / forward.m_ExtremumValue, qb = b / sideways.m_ExtremumValue;
    const float q = qa * qa + qb * qb;
    // The combined grip stays on the ellipse of the two extremum values.
    if (q > 1.0f)
    {
        // Both forces shrink by the same factor, which keeps their direction. If each axis is at
        // its own extremum, q is 2 and each force is cut to about 0.71 of its value.
        const float s = 1.0f / std::sqrt(q);
        fx *= s;
        fy *= s;
    }
    // Stiffness is applied after the limit, so it scales the final force and has no say in when
    // the limit takes hold.
    tireLongForceMag = fx * forward.m_Stiffness;
    tireLatForceMag = fy * sideways.m_Stiffness;
    // The ground pushes back on the wheel, hence the opposite sign, with the radius as lever arm.
    wheelTorque = -tireLongForceMag * wheelRadius;
}

PxQueryHitType::Enum WheelRaycastFilter(PxFilterData query, PxFilterData object, const void*, PxU32, PxU32&)
{
    // Equal tags mean the ray met a shape of its own vehicle's body. The zero test keeps an
    // untagged wheel from ignoring each untagged shape.
    const PxU32 ownTag = query.word2 & 0xFFFF0000u;
    if (ownTag != 0 && ownTag == (object.word2 & 0xFFFF0000u))
        return PxQueryHitType::eNONE;
    // No collider address means a slot that Cleanup has disabled, so its ray hits nothing.
    if (query.word1 == 0 && query.word3 == 0)
        return PxQueryHitType::eNONE;
    const Collider* hit = ColliderFromFilterData(object);
    if (hit != nullptr && hit->SupportsIsTrigger() && hit->GetIsTrigger())
        return PxQueryHitType::eNONE;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && manager->IgnoresLayerPair(query.word0 & 0xFF, object.word0 & 0xFF))
        return PxQueryHitType::eNONE;
    const Collider* wheel = ColliderFromFilterData(query);
    if (wheel != nullptr && hit != nullptr && wheel->IsIgnoring(hit))
        return PxQueryHitType::eNONE;
    // This bit sits in the lower half of word2, which retagging keeps, and on either side it rules
    // out the hit.
    if ((query.word2 & 0x10) != 0 || (object.word2 & 0x10) != 0)
        return PxQueryHitType::eNONE;
    return PxQueryHitType::eBLOCK;
}

// ---- The vehicles module --------------------------------------------------------------------------
void Vehicles3D::Initialize()
{
    if (PxPhysics* physics = GetPhysicsObject())
        PxInitVehicleSDK(*physics);
}

void Vehicles3D::Shutdown()
{
    m_Vehicles = {};
    m_Results = {};
    m_Retag = {};
    m_RetagBits = {};
    PxCloseVehicleSDK();
}

void Vehicles3D::MakeBatch(uint32_t capacity)
{
    ReleaseBatch();
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    m_RaycastCapacity = capacity;
    m_RaycastResults.assign(capacity, PxRaycastQueryResult());
    PxBatchQueryDesc desc;
    desc.maxRaycasts = capacity;
    // The batch writes straight into this vector's storage, so the vector must not be resized
    // while the batch exists; a larger capacity means building a new batch.
    desc.raycastResults = m_RaycastResults.data();
    desc.preFilterShader = &WheelRaycastFilter;
    m_Batch = PxCreateBatchQuery(*scene, desc);
}

void Vehicles3D::ReleaseBatch()
{
    // The batch goes before the results are cleared, since it holds a pointer to them.
    if (m_Batch != nullptr)
        m_Batch->release();
    m_Batch = nullptr;
    m_RaycastResults.clear();
    m_RaycastCapacity = 0;
}

void Vehicles3D::CreateSceneResources()
{
    m_Vehicles.reserve(256);
    m_Results.reserve(256);
    m_Retag.reserve(256);
    m_RetagBits.assign(256, false);
    m_WheelSlotTotal = 0;
    MakeBatch(128);
    if (m_Friction != nullptr)
        m_Friction->release();
    // PxVehicleUpdates needs a friction table, so a minimal one with one tire type and one surface
    // is built. WheelTireForce ignores the friction it yields and uses the wheel's own curves.
    m_Friction = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
    const PxMaterial* materials[1] = { nullptr };
    const PxU32 types[1] = { 0 };
    m_Friction->setup(1, 1, materials, types);
}

void Vehicles3D::ReleaseSceneResources()
{
    ReleaseBatch();
    if (m_Friction != nullptr)
        m_Friction->release();
    m_Friction = nullptr;
    // Neither the bodies nor their wheels may keep a vehicle freed here.
    for (PxVehicleNoDrive* vehicle : m_Vehicles)
    {
        for (PxU32 k = 0; k < vehicle->getNbWheels(); ++k)
            if (WheelCollider* wheel = static_cast<WheelCollider*>(vehicle->mWheelsDynData.getUserData(k)))
                wheel->ForgetVehicle();
        if (PxRigidDynamic* actor = vehicle->getRigidDynamicActor())
            if (Rigidbody* body = static_cast<Rigidbody*>(actor->userData))
                body->GetVehicleState() = RigidbodyVehicleState{ nullptr, body->GetVehicleState().results, body->GetVehicleState().resultCount, -1 };
        vehicle->free();
    }
    m_Vehicles.clear();
    m_Results.clear();
    m_Retag.clear();
    m_RetagBits = {};
    m_WheelSlotTotal = 0;
}

bool Vehicles3D::HasWork() { return !m_Retag.empty() || !m_Vehicles.empty(); }

int32_t Vehicles3D::Register(PxVehicleNoDrive* vehicle, uint32_t slots, PxWheelQueryResult* results)
{
    // PhysX handles wheels in blocks of four, so each vehicle counts as a multiple of four: one
    // with 5 slots raises the total from 4 to 12.
    m_WheelSlotTotal = (m_WheelSlotTotal + slots + 3) & ~3u;
    m_Vehicles.push_back(vehicle);
    // Both arrays share one index. The results buffer belongs to the body's state, so it has to
    // outlive this entry's use in Update.
    m_Results.push_back(PxVehicleWheelQueryResult{ results, slots });
    const int32_t index = int32_t(m_Vehicles.size() - 1);
    MarkForRetag(index);
    return index;
}

void Vehicles3D::Unregister(PxVehicleNoDrive* vehicle, int32_t index)
{
    // The index must still belong to this vehicle; otherwise a stale pair would remove another
    // body's entry.
    if (index < 0 || size_t(index) >= m_Vehicles.size() || m_Vehicles[size_t(index)] != vehicle)
        return;
    // Undoes the rounding in Register: with a total of 12, removing 5 slots gives 7, rounded down
    // to 4. The min keeps the unsigned total from wrapping.
    m_WheelSlotTotal = (m_WheelSlotTotal - std::min(m_WheelSlotTotal, vehicle->getNbWheels())) & ~3u;
    const size_t last = m_Vehicles.size() - 1;
    if (size_t(index) != last)
    {
        // The last entry fills the gap, so no other index changes. Its tag is derived from the
        // index, so its body gets the new index and the vehicle is queued for retagging.
        m_Vehicles[size_t(index)] = m_Vehicles[last];
        m_Results[size_t(index)] = m_Results[last];
        MarkForRetag(index);
        if (PxRigidDynamic* actor = m_Vehicles[size_t(index)]->getRigidDynamicActor())
            if (Rigidbody* moved = static_cast<Rigidbody*>(actor->userData))
                moved->GetVehicleState().index = index;
    }
    // The last index no longer exists. A bit left set would make MarkForRetag skip the next
    // vehicle to get this index, and it would keep wrong tags.
    if (last < m_RetagBits.size())
        m_RetagBits[last] = false;
    m_Retag.erase(std::remove(m_Retag.begin(), m_Retag.end(), int32_t(last)), m_Retag.end());
    m_Vehicles.pop_back();
    m_Results.pop_back();
}

void Vehicles3D::MarkForRetag(int32_t index)
{
    if (index < 0)
        return;
    if (size_t(index) >= m_RetagBits.size())
        m_RetagBits.resize(size_t(index) + 1, false);
    // The bit mirrors membership in the queue, so a vehicle marked several times between updates
    // is queued once.
    if (m_RetagBits[size_t(index)])
        return;
    m_RetagBits[size_t(index)] = true;
    m_Retag.push_back(index);
}

void Vehicles3D::Update(float deltaTime)
{
    for (int32_t index : m_Retag)
    {
        if (size_t(index) >= m_Vehicles.size() || !m_RetagBits[size_t(index)])
            continue;
        m_RetagBits[size_t(index)] = false;
        const PxU32 tag = PxU32(index + 1) << 16;
        PxVehicleNoDrive& vehicle = *m_Vehicles[size_t(index)];
        if (PxRigidDynamic* actor = vehicle.getRigidDynamicActor())
        {
            PxShape* shapes[8];
            // Shapes are fetched in groups of eight to avoid an allocation: ten shapes take one
            // pass of eight and one of two.
            for (PxU32 start = 0; start < actor->getNbShapes(); start += 8)
            {
                const PxU32 n = actor->getShapes(shapes, 8, start);
                for (PxU32 i = 0; i < n; ++i)
                {
                    PxFilterData data = shapes[i]->getQueryFilterData();
                    // Shapes and wheel rays of one vehicle get the same tag, which is how the
                    // filter recognises the body's own shapes. The lower 16 bits hold other data
                    // and are kept.
                    data.word2 = (data.word2 & 0xFFFFu) | tag;
                    shapes[i]->setQueryFilterData(data);
                }
            }
        }
        for (PxU32 k = 0; k < vehicle.getNbWheels(); ++k)
        {
            PxFilterData data = vehicle.mWheelsSimData.getSceneQueryFilterData(k);
            data.word2 = (data.word2 & 0xFFFFu) | tag;
            vehicle.mWheelsSimData.setSceneQueryFilterData(k, data);
        }
    }
    m_Retag.clear();
    std::fill(m_RetagBits.begin(), m_RetagBits.end(), false);
    // The batch needs room for the rounded slot total. The 32 spare entries let a few wheels be
    // added without another rebuild: a total of 132 gives a capacity of 164.
    if (m_RaycastCapacity < m_WheelSlotTotal)
        MakeBatch(m_WheelSlotTotal + 32);
    if (m_Vehicles.empty() || m_Batch == nullptr || m_Friction == nullptr)
        return;
    // PhysX takes an array of base class pointers, so the list is converted element by element
    // rather than cast.
    std::vector<PxVehicleWheels*> wheels(m_Vehicles.begin(), m_Vehicles.end());
    // The rays must be cast before the step, because PxVehicleUpdates takes the ground contacts
    // from their results.
    PxVehicleSuspensionRaycasts(m_Batch, PxU32(wheels.size()), wheels.data(), m_RaycastCapacity, m_RaycastResults.data());
    const PxScene* scene = GetPhysicsScene();
    PxVehicleUpdates(deltaTime, scene != nullptr ? scene->getGravity() : PxVec3(0, -9.81f, 0), *m_Friction, PxU32(wheels.size()), wheels.data(),
                     m_Results.data());
}

void Vehicles3D::OnShapesChanged(Rigidbody& body)
{
    // Newly added shapes do not carry the vehicle's tag yet, and without it the wheel rays could
    // hit their own body.
    if (body.GetVehicleState().vehicle != nullptr)
        MarkForRetag(body.GetVehicleState().index);
}

void Vehicles3D::OnShapeDestroyed(Collider& collider)
{
    const PxShape* shape = collider.GetShape();
    // Contacts stay stored between updates, so those on this shape are cleared across the
    // registered vehicles before they can point at a destroyed object. The wheel counts as
    // airborne until the next update.
    for (PxVehicleWheelQueryResult& results : m_Results)
        for (PxU32 i = 0; i < results.nbWheelQueryResults; ++i)
            if (results.wheelQueryResults[i].tireContactShape == shape)
            {
                results.wheelQueryResults[i].tireContactShape = nullptr;
                results.wheelQueryResults[i].tireContactActor = nullptr;
                results.wheelQueryResults[i].isInAir = true;
            }
}

Collider* Vehicles3D::GetWheelCollider(Rigidbody& body, int32_t slot)
{
    PxVehicleNoDrive* vehicle = body.GetVehicleState().vehicle;
    if (vehicle == nullptr || slot < 0 || PxU32(slot) >= vehicle->getNbWheels())
        return nullptr;
    // A disabled slot has no user data, so it yields null just as a bad index does.
    return static_cast<WheelCollider*>(vehicle->mWheelsDynData.getUserData(PxU32(slot)));
}

void Vehicles3D::UpdateSprungMasses(Rigidbody& body)
{
    if (PxVehicleNoDrive* vehicle = body.GetVehicleState().vehicle)
        ComputeSprungMasses(*vehicle, body.GetMass());
}

// Divides the body's mass among the enabled wheels according to where they sit around the centre
// of mass. Disabled slots are skipped, so the packed arrays need slots[] to lead back to the real
// slot numbers.
void Vehicles3D::ComputeSprungMasses(PxVehicleNoDrive& vehicle, float totalMass)
{
    PxVec3 offsets[WheelCollider::kMaxWheelsPerBody];
    PxU32 slots[WheelCollider::kMaxWheelsPerBody];
    PxU32 n = 0;
    for (PxU32 k = 0; k < vehicle.getNbWheels() && n < PxU32(WheelCollider::kMaxWheelsPerBody); ++k)
    {
        if (vehicle.mWheelsSimData.getIsWheelDisabled(k))
            continue;
        // The offsets are refreshed first, because the split is only as good as the positions it
        // is based on.
        if (WheelCollider* wheel = static_cast<WheelCollider*>(vehicle.mWheelsDynData.getUserData(k)))
            wheel->UpdateWheelGeometry();
        offsets[n] = vehicle.mWheelsSimData.getWheelCentreOffset(k);
        slots[n++] = k;
    }
    if (n == 0)
        return;
    float masses[WheelCollider::kMaxWheelsPerBody];
    // The offsets are already relative to the centre of mass, so that point is passed as zero; the
    // 1 selects y as the gravity axis.
    PxVehicleComputeSprungMasses(n, offsets, PxVec3(0, 0, 0), totalMass, 1, masses);
    bool negative = false;
    for (PxU32 i = 0; i < n; ++i)
        negative |= masses[i] < 0.0f;
    for (PxU32 i = 0; i < n; ++i)
    {
        PxVehicleSuspensionData suspension = vehicle.mWheelsSimData.getSuspensionData(slots[i]);
        // A centre of mass outside the wheels' footprint can give a wheel a negative share. One
        // such value discards the whole solution for an equal split, so 1200 over four wheels
        // becomes 300 each. The floor keeps a zero share positive.
        suspension.mSprungMass = std::max(negative ? totalMass / float(n) : masses[i], 0.00001f);
        vehicle.mWheelsSimData.setSuspensionData(slots[i], suspension);
    }
}
