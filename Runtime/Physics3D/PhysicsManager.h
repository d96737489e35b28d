// PhysicsManager: the project-wide 3D physics settings (game manager 9), the layer collision
// matrix, the kit scene's simulation events and the bookkeeping of one fixed step: bodies by
// hierarchy depth, interpolated bodies, pending shape messages, contact, trigger and joint-break
// records and the trigger pair sets. Beside it lives the process-wide kit state (foundation,
// physics object, cooking, scene), made when the class initialises. Main thread; the kit's
// callbacks arrive inside the blocking fetch of the step, on the main thread too.
#pragma once

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <cstdint>
#include <map>

class Collider;
class PhysicMaterial;
class Rigidbody;

// The process-wide kit objects; all null when the kit could not start.
struct PhysicsKitState
{
    physx::PxFoundation* foundation = nullptr;
    physx::PxPhysics* physics = nullptr;
    physx::PxCooking* cooking = nullptr;
    physx::PxScene* scene = nullptr;
    // The visual debugger (a development aid): its connection while one is open, and its
    // target, a host (empty: the local machine) or "file:" and a path.
    physx::PxVisualDebuggerConnection* debugger = nullptr;
    core::string debuggerTarget;
    bool initialized = false;
};
// Opens the visual-debugger connection when none is open, the kit offers a connection manager
// and the run is interactive; drops it.
void ConnectVisualDebugger();
void DisconnectVisualDebugger();
// Sends the current camera to the debugger while a connection is open.
void SendVisualDebuggerCamera();
PhysicsKitState& GetPhysicsKitState();
inline physx::PxPhysics* GetPhysicsObject() { return GetPhysicsKitState().physics; }
inline physx::PxScene* GetPhysicsScene() { return GetPhysicsKitState().scene; }
// The kit's default material (its first), null without a physics object.
physx::PxMaterial* GetKitDefaultMaterial();

// A message a collider posts when its shape cannot be built as asked; printed once per text by
// the next fixed step. The collider owns the record and unlinks it (Unpost) when it goes.
struct PendingShapeMessage
{
    core::string message;
    Collider* collider = nullptr;
    bool isWarning = true;
    bool linked = false;
};

// One contact point of a collision report.
struct ContactRecord
{
    Collider* colliderA;
    Collider* colliderB;
    Vector3f point;
    Vector3f normal; // from B towards A
    float separation;
};

// What one kit contact pair reported in a step; the argument of the collision messages.
// receiverSide tells the script conversion which side the receiving game object is on.
struct CollisionReport
{
    uint32_t events = 0; // touch found 4, persists 8, lost 16
    int32_t receiverSide = 0;
    Rigidbody* bodyA = nullptr;
    Rigidbody* bodyB = nullptr;
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    Vector3f impulse = Vector3f(0, 0, 0);
    Vector3f relativeVelocity = Vector3f(0, 0, 0);
    dynamic_array<ContactRecord> contacts;
};

struct TriggerEvent
{
    uint32_t status; // touch found or touch lost
    Collider* trigger;
    Collider* other;
};

// A trigger pair by its two kit shapes: a removed shape is still a valid key.
struct TriggerPairKey
{
    const physx::PxShape* trigger;
    const physx::PxShape* other;
    bool operator<(const TriggerPairKey& o) const { return trigger != o.trigger ? trigger < o.trigger : other < o.other; }
    bool operator==(const TriggerPairKey& o) const { return trigger == o.trigger && other == o.other; }
};
struct TriggerPairEntry
{
    bool consumed = false;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};
struct TriggerPairSet
{
    std::map<TriggerPairKey, TriggerPairEntry> entries;
    dynamic_array<TriggerPairKey> removals;
    void Clear()
    {
        entries.clear();
        removals.clear();
    }
};

class PhysicsManager : public GlobalGameManager, public physx::PxSimulationEventCallback
{
    ORVEX_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 55;
    static constexpr int32_t kLayerCount = 32;
    static constexpr int32_t kDepthListCount = 64;

    explicit PhysicsManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~PhysicsManager() override;

    static void InitializeClass();
    static void CleanupClass();

    void ResetToDefaults() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CleanupBeforeDestroy() override;
    // Version 3: "m_Gravity", "m_DefaultMaterial", "m_BounceThreshold", "m_SleepThreshold",
    // "m_DefaultContactOffset", the two solver counts, the four switches (aligned), then
    // "m_LayerCollisionMatrix".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()

    // ---- Settings ----------------------------------------------------------------------------
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetBounceThreshold() const { return m_BounceThreshold; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    int32_t GetDefaultSolverIterations() const { return m_DefaultSolverIterations; }
    int32_t GetDefaultSolverVelocityIterations() const { return m_DefaultSolverVelocityIterations; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    // Ignored without a physics object; 0 or less logs "The default contact offset must be
    // greater than zero" and keeps the value.
    void SetDefaultContactOffset(float offset);
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool hit) { m_QueriesHitTriggers = hit; }
    bool GetQueriesHitBackfaces() const { return m_QueriesHitBackfaces; }
    void SetQueriesHitBackfaces(bool hit) { m_QueriesHitBackfaces = hit; }
    // Both reach the kit when the scene is next made again (RecreateSceneIfEmpty).
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    void SetEnableAdaptiveForce(bool enable) { m_EnableAdaptiveForce = enable; }
    bool GetEnablePCM() const { return m_EnablePCM; }
    void SetEnablePCM(bool enable) { m_EnablePCM = enable; }
    bool IsInterpolationEnabled() const { return m_InterpolationEnabled; }
    int32_t GetDefaultMaterialID() const { return m_DefaultMaterial; }
    void SetDefaultMaterialID(int32_t instanceID) { m_DefaultMaterial = instanceID; }
    PhysicMaterial* GetResolvedDefaultMaterial() const;
    // The default material's values into the kit's default material (or 0.6, 0.6, 0).
    void SetupDefaultMaterial();

    // True when bit layer2 of word layer1 is clear; layers outside 0-31 log "layer numbers
    // must be between 0 and 31" and answer false.
    bool GetIgnoreLayerCollision(int32_t layer1, int32_t layer2) const;
    void SetIgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore);
    // The same question without the message: out-of-range layers never ignore.
    bool IgnoresLayerPair(uint32_t layer1, uint32_t layer2) const;
    const uint32_t* GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    // Switches "OnTransformChanged" for every collider class, so that writing poses does not
    // feed back into the colliders.
    void SetColliderTransformMessagesEnabled(bool enabled);
    bool AreColliderTransformMessagesEnabled() const { return m_ColliderTransformMessagesEnabled; }

    // ---- Step bookkeeping (PhysicsStep.cpp) ----------------------------------------------------
    // Moves the body to the list of the depth; 63 or more logs once per call and uses list 63.
    void SetRigidbodyDepth(int32_t depth, Rigidbody& body);
    void RemoveRigidbodyFromDepthLists(Rigidbody& body);
    const dynamic_array<Rigidbody*>& GetDepthList(int32_t depth) const { return m_DepthLists[depth]; }
    void AddInterpolatedBody(Rigidbody& body);
    void RemoveInterpolatedBody(Rigidbody& body);
    const dynamic_array<Rigidbody*>& GetInterpolatedBodies() const { return m_Interpolated; }
    void PostShapeMessage(PendingShapeMessage& record);
    void UnpostShapeMessage(PendingShapeMessage& record);
    size_t GetPendingShapeMessageCount() const { return m_PendingMessages.size(); }

    // One fixed step of dt (slot 41's work): pending messages, the simulation, the write-back
    // and the dispatch of the reports. False when the scene was not stepped.
    bool FixedUpdate(float deltaTime);
    // Slot 32's work: interpolated awake bodies back to their kit poses.
    void RestoreInterpolatedPoses();
    // Slot 47's work at elapsed seconds since the last fixed step.
    void Interpolate(float elapsed, float fixedDeltaTime);

    // ---- Reports (PhysicsReports.cpp) ----------------------------------------------------------
    void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count) override;
    void onWake(physx::PxActor**, physx::PxU32) override {}
    void onSleep(physx::PxActor**, physx::PxU32) override {}
    void onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs, physx::PxU32 count) override;
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override;
    // Turns the step's records into messages, then erases the consumed pair entries.
    void DispatchReports();
    // The game object of the collider or its body gained an "OnTriggerStay" receiver.
    void MoveTriggerPairsToStaySet(const Collider* collider, const Rigidbody* body);
    // The collider is disabled or deactivated / the body goes away: its pairs are consumed.
    void ConsumeTriggerPairs(const Collider& collider);
    void ConsumeTriggerPairs(const Rigidbody& body);
    void ClearTriggerPairs();
    const TriggerPairSet& GetStayPairs() const { return m_StayPairs; }
    const TriggerPairSet& GetTrackedPairs() const { return m_TrackedPairs; }
    // Joint components report their broken constraints here (instance IDs).
    void AddBrokenJoint(int32_t instanceID) { m_BrokenJoints.push_back(instanceID); }

    // Shared query buffers (main thread only, not re-entrant).
    // The query buffers, 128 entries reserved each: kit raycast, sweep and overlap hits, object
    // pointers and results. RaycastAll collects its touches in the raycast hits and its results
    // in the results. Shared by the queries of the main thread; not re-entrant.
    dynamic_array<physx::PxRaycastHit>& GetRaycastHitBuffer() { return m_RaycastHits; }
    dynamic_array<physx::PxSweepHit>& GetSweepHitBuffer() { return m_SweepHits; }
    dynamic_array<physx::PxOverlapHit>& GetOverlapHitBuffer() { return m_OverlapHits; }
    dynamic_array<Object*>& GetQueryObjectBuffer() { return m_QueryObjects; }
    dynamic_array<RaycastHit>& GetRaycastResultBuffer() { return m_RaycastResults; }

    // Scene life (PhysicsManager.cpp).
    static void CreatePhysicsScene(bool adaptiveForce, bool pcm);
    static void ReleasePhysicsScene();
    // After scene unload: an empty scene is made again with the current settings.
    static void RecreateSceneIfEmpty();

private:
    void CollectColliderClasses();

    Vector3f m_Gravity;
    int32_t m_DefaultMaterial = 0;
    float m_BounceThreshold;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    int32_t m_DefaultSolverIterations;
    int32_t m_DefaultSolverVelocityIterations;
    bool m_QueriesHitBackfaces;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    bool m_EnablePCM;
    bool m_ColliderTransformMessagesEnabled = true;
    bool m_InterpolationEnabled = true;
    uint32_t m_LayerCollisionMatrix[kLayerCount];
    dynamic_array<const RuntimeTypeInfo*> m_ColliderClasses;

    dynamic_array<Rigidbody*> m_DepthLists[kDepthListCount];
    dynamic_array<Rigidbody*> m_Interpolated;
    dynamic_array<PendingShapeMessage*> m_PendingMessages;

    dynamic_array<TriggerEvent> m_TriggerEvents;
    dynamic_array<CollisionReport*> m_CollisionReports;
    dynamic_array<int32_t> m_BrokenJoints;
    TriggerPairSet m_StayPairs;
    TriggerPairSet m_TrackedPairs;

    dynamic_array<physx::PxRaycastHit> m_RaycastHits;
    dynamic_array<physx::PxSweepHit> m_SweepHits;
    dynamic_array<physx::PxOverlapHit> m_OverlapHits;
    dynamic_array<Object*> m_QueryObjects;
    dynamic_array<RaycastHit> m_RaycastResults;
};

// The manager in slot 9, or null.
PhysicsManager* GetPhysicsManagerPtr();

// The scene's simulation filter shader: layer matrix, ignored colliders and the collisions-off
// bit suppress a pair; the pair flags come from the report requests, trigger or contact
// defaults, and continuous detection when both shapes ask for it.
physx::PxU32 PhysicsFilterShader(physx::PxU32 attributes0, physx::PxFilterData data0, physx::PxU32 attributes1, physx::PxFilterData data1,
                                 physx::PxU32& pairFlags);

// The text the physics appends to its messages about a collider: "Scene hierarchy path" and
// the quoted path, and for a mesh collider its mesh's asset path and name.
core::string GetColliderDescription(const Collider& collider);
