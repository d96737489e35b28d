// WheelCollider: a Collider without a shape of its own that becomes one wheel slot of the kit
// vehicle built around its Rigidbody's actor (at most 20 slots per body). The vehicles module
// casts all suspension rays in one batch each fixed step, before the scene steps, and takes
// every tire force from WheelTireForce over the wheel's two friction curves. Main thread.
#pragma once

#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/HingeJoint.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <cstdint>
#include <vector>

struct WheelFrictionCurve
{
    float m_ExtremumSlip = 0.4f;
    float m_ExtremumValue = 1.0f;
    float m_AsymptoteSlip = 0.8f;
    float m_AsymptoteValue = 0.5f;
    float m_Stiffness = 1.0f;
    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ExtremumSlip, "m_ExtremumSlip");
        transfer.Transfer(m_ExtremumValue, "m_ExtremumValue");
        transfer.Transfer(m_AsymptoteSlip, "m_AsymptoteSlip");
        transfer.Transfer(m_AsymptoteValue, "m_AsymptoteValue");
        transfer.Transfer(m_Stiffness, "m_Stiffness");
    }
};

class WheelCollider : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(WheelCollider, Collider)
public:
    static constexpr int32_t kClassID = 146;
    static constexpr int32_t kMaxWheelsPerBody = 20;

    explicit WheelCollider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~WheelCollider() override;
    static void InitializeClass();
    // The game object's layer into the slot's ray filter data.
    void WheelLayerChanged();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Deactivate(int32_t operation) override;
    bool SupportsMaterial() const override { return false; }
    bool SupportsIsTrigger() const override { return false; }
    void Create(const Rigidbody* ignoreBody) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void TransformChanged(uint32_t mask) override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    // The Component fields, "m_Center", "m_Radius", "m_SuspensionSpring",
    // "m_SuspensionDistance", "m_ForceAppPointDistance", "m_Mass", "m_WheelDampingRate",
    // "m_ForwardFriction", "m_SidewaysFriction", "m_Enabled" (aligned).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetCenter(const Vector3f& center);
    void SetRadius(float radius);
    void SetSuspensionSpring(const Orvex::JointSpring& spring);
    void SetSuspensionDistance(float distance);
    void SetForceAppPointDistance(float distance);
    void SetMass(float mass);
    void SetWheelDampingRate(float rate);
    void SetForwardFriction(const WheelFrictionCurve& curve);
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    float GetRadius() const { return m_Radius; }
    float GetMass() const { return m_Mass; }

    Rigidbody* GetAttachedBody() const { return m_AttachedBody; }
    Rigidbody* GetAttachedRigidbody() const override { return m_AttachedBody; }
    int32_t GetWheelIndex() const { return m_WheelIndex; }
    float ScaledRadius() const;
    float ScaledSuspensionDistance() const;
    float ScaledForceAppPointDistance() const;
    // The nearest body at or above the game object other than ignore.
    Rigidbody* FindRigidbody(const Rigidbody* ignore) const;
    // The slot's offsets from the wheel centre, the body's centre of mass and the scale.
    void UpdateWheelGeometry();
    // The module freed the vehicle (its scene went): the wheel is no longer attached.
    void ForgetVehicle()
    {
        m_AttachedBody = nullptr;
        m_WheelIndex = -1;
    }
    // The two curves, ten floats, the tire shader's data.
    const void* ShaderData() const { return m_Friction; }

private:
    void AttachWheel(const Rigidbody* ignore);
    void AddWheelSlot();
    void SetUpWheel(int32_t slot);
    // The body's vehicle when the wheel is attached to a body with an actor and a vehicle.
    physx::PxVehicleNoDrive* LiveVehicle() const;
    void UpdateForceApplicationPoints();
    // Reads the slot's wheel data, lets edit change it and writes it back (live vehicle only).
    template<class Edit>
    void EditWheelData(Edit&& edit);
    void ApplyTravel();
    void Wake() const;
    void ApplyAllSetters();

    Vector3f m_Center = Vector3f(0, 0, 0);
    float m_Radius = 0.5f;
    Orvex::JointSpring m_SuspensionSpring;
    float m_SuspensionDistance = 0.3f;
    float m_ForceAppPointDistance = 0.0f;
    float m_Mass = 20.0f;
    float m_WheelDampingRate = 0.25f;
    // Forward, then sideways: the kit reads both through one pointer.
    WheelFrictionCurve m_Friction[2];

    Rigidbody* m_AttachedBody = nullptr;
    int32_t m_WheelIndex = -1;
};

// The engine's tire model (the vehicle's tire-force shader) and the suspension rays' filter.
void WheelTireForce(const void* shaderData, float tireFriction, float longSlip, float latSlip, float camber, float wheelOmega, float wheelRadius,
                    float recipWheelRadius, float restTireLoad, float normalisedTireLoad, float tireLoad, float gravity, float recipGravity,
                    float& wheelTorque, float& tireLongForceMag, float& tireLatForceMag, float& tireAlignMoment);
physx::PxQueryHitType::Enum WheelRaycastFilter(physx::PxFilterData queryFilterData, physx::PxFilterData objectFilterData, const void* constantBlock,
                                               physx::PxU32 constantBlockSize, physx::PxU32& hitFlags);
// The curve's value at the slip.
float WheelFrictionValue(const WheelFrictionCurve& curve, float slip);

// The vehicles of all bodies: their list, the batch of suspension rays, the shape tags.
class Vehicles3D final : public VehiclesModule
{
public:
    void Initialize() override;
    void Shutdown() override;
    void CreateSceneResources() override;
    void ReleaseSceneResources() override;
    bool HasWork() override;
    void Update(float deltaTime) override;
    void OnShapesChanged(Rigidbody& body) override;
    void OnShapeDestroyed(Collider& collider) override;
    Collider* GetWheelCollider(Rigidbody& body, int32_t slot) override;
    void UpdateSprungMasses(Rigidbody& body) override;

    // The new index; the vehicle's tags are rewritten at the next Update.
    int32_t Register(physx::PxVehicleNoDrive* vehicle, uint32_t slots, physx::PxWheelQueryResult* results);
    void Unregister(physx::PxVehicleNoDrive* vehicle, int32_t index);
    void UpdateResults(int32_t index, physx::PxWheelQueryResult* results, uint32_t slots);
    void MarkForRetag(int32_t index);
    void ComputeSprungMasses(physx::PxVehicleNoDrive& vehicle, float totalMass);
    size_t GetVehicleCount() const { return m_Vehicles.size(); }
    uint32_t GetRaycastCapacity() const { return m_RaycastCapacity; }

private:
    void MakeBatch(uint32_t capacity);
    void ReleaseBatch();

    std::vector<physx::PxVehicleNoDrive*> m_Vehicles;
    std::vector<physx::PxVehicleWheelQueryResult> m_Results;
    std::vector<int32_t> m_Retag;
    std::vector<bool> m_RetagBits;
    uint32_t m_WheelSlotTotal = 0;
    std::vector<physx::PxRaycastQueryResult> m_RaycastResults;
    uint32_t m_RaycastCapacity = 0;
    physx::PxBatchQuery* m_Batch = nullptr;
    physx::PxVehicleDrivableSurfaceToTireFrictionPairs* m_Friction = nullptr;
};
Vehicles3D& GetVehicles3D();
