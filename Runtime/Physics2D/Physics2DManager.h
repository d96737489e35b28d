// The 2D physics manager and the process-wide 2D world state. The manager steps the one 2D
// world once per fixed step, writes simulated poses back into transforms (parents first),
// interpolates or extrapolates the poses of interpolated bodies every frame, runs the effectors
// and the break test of breakable joints after each step, and hands the step's contacts to the
// collision listener for delivery. It answers the layer collision matrix and keeps the collider
// pairs that must not collide. Main thread only.
#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Physics2D/ColliderPairMap.h"
#include "Runtime/Physics2D/Physics2DList.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <cstdint>

class b2Body;
class b2World;
class CollisionListener2D;
class Effector2D;
class Joint2D;
class Rigidbody2D;
class WorldContactFilter2D;
struct RuntimeTypeInfo;

// The record the manager and the components share: the world, its static ground body (no
// fixtures; the fixed partner of the joints that freeze a body's position and of joints
// without a connected body), the contact listener and the contact filter.
struct Physics2DWorldState
{
    b2World* world = nullptr;
    b2Body* groundBody = nullptr;
    CollisionListener2D* listener = nullptr;
    WorldContactFilter2D* filter = nullptr;
};

// Null before the 2D settings class registers (and after its clean-up).
Physics2DWorldState* GetPhysics2DWorldState();
// The world, or null without a world state.
b2World* GetPhysics2DWorld();

class Physics2DManager : public IPhysics2D
{
public:
    static constexpr int32_t kDepthListCount = 64;

    Physics2DManager();
    ~Physics2DManager() override;

    // IPhysics2D.
    void FixedUpdate() override;
    void InterpolatePoses() override;
    ScriptObject* CreateCollision2D(const void* collisionRecord) override;
    bool RayHitsAny(const Vector3f& origin, const Vector3f& direction, float distance, int32_t layerMask, RaycastHit2D& hit) override;
    GameObject* GetHitGameObject(const RaycastHit2D& hit) override;
    void QueryParticleIntersections(const ParticleBlock2D* blocks, size_t blockCount, int32_t particleCount, int32_t layerMask,
                                    int32_t candidateLimit, ParticleIntersectionList2D& records) override;
    int32_t GetCollidersFromInstanceIDs(const int32_t* instanceIDs, int32_t count, Collider2D** colliders) override;
    void TestParticleCollisions(ParticleSegments2D* groups, size_t groupCount, Collider2D* const* colliders, int32_t count) override;
    Vector2f GetRigidbodyVelocity(const Rigidbody2D& body) override;
    bool IsRigidbodyKinematic(const Rigidbody2D& body) override;

    // The fixed step with an explicit step length (FixedUpdate passes the time manager's).
    void Step(float dt);
    // The interpolation with the time since the last fixed step and the step length
    // (InterpolatePoses passes the time manager's).
    void InterpolatePosesAt(float elapsed, float dt);

    // Bodies by hierarchy depth (depths of 63 and more share the last list).
    void AddBodyToDepthList(Rigidbody2D& body);
    void RemoveBody(Rigidbody2D& body);
    void AddEffector(Effector2D& effector);
    void RemoveEffector(Effector2D& effector);
    // Links the joint when a break threshold is finite, unlinks it otherwise.
    void SetJointBreakable(Joint2D& joint);

    // True when bit layer2 of matrix word layer1 is clear; layers outside 0-31 log an error and
    // answer false.
    bool GetIgnoreLayerCollision(int32_t layer1, int32_t layer2) const;
    bool IsPairIgnored(Collider2D* a, Collider2D* b);
    void AddIgnoredPair(Collider2D* a, Collider2D* b);
    void RemoveIgnoredPairs(Collider2D* collider);
    size_t GetIgnoredPairCount() const { return m_IgnoredPairs.size(); }

    // The listener's operations on one collider's records (used by the colliders).
    void DispatchCollider(Collider2D& collider, bool send);
    void ForgetCollider(Collider2D& collider);
    void MarkColliderRemoved(Collider2D& collider);

    // False while the manager writes poses into transforms: colliders then ignore the
    // transform-change message, bodies follow their own rule.
    bool AreMessagesEnabled() const { return m_MessagesEnabled; }

    // The runtime types derived from Collider2D (the base included).
    const dynamic_array<const RuntimeTypeInfo*>& GetColliderTypes() const { return m_ColliderTypes; }
    size_t GetInterpolationCount() const { return m_Interpolated.Count(); }

private:
    struct EmptyValue
    {
    };
    void SetTransformMessagesEnabled(bool enabled, bool includeRigidbodies);
    void WritePoses();
    void RunEffectors(float dt);
    void CheckJointBreaks(float dt);

    ColliderPairMap<EmptyValue> m_IgnoredPairs;
    Physics2DList<Rigidbody2D> m_DepthLists[kDepthListCount];
    Physics2DList<Effector2D> m_Effectors;
    Physics2DList<Joint2D> m_BreakableJoints;
    Physics2DList<Rigidbody2D> m_Interpolated;
    dynamic_array<const RuntimeTypeInfo*> m_ColliderTypes;
    bool m_MessagesEnabled = true;
    bool m_DepthListsDirty = true;

    friend class Rigidbody2D;
};

// The manager the module created, or null.
Physics2DManager* GetPhysics2DManagerInstance();

// Start-up and shut-down. The module's initialise makes the manager and publishes it as the
// process's IPhysics2D; the 2D settings class's registration makes the world state (world with
// gravity (0, -9.81), ground body, listener and filter) and installs the two player-loop
// callbacks. Both are idempotent; tests call them directly.
void CreatePhysics2DManager();
void DestroyPhysics2DManager();
void CreatePhysics2DWorldState();
void DestroyPhysics2DWorldState();
// The fixed step in slot 42 and the interpolation in slot 48 (a loop table made afresh, as a
// test's host makes it, gets them again through this).
void InstallPhysics2DPlayerLoopSteps();
// At the end of scene unloading: a world left with only its ground body (no joints, no
// fixtures) is made again with the settings' gravity.
void ResetPhysics2DWorldIfEmpty();

// The Z angle of a rotation (sign-normalised first): 2·atan2(z, w).
float ZAngleOfRotation(const Quaternionf& rotation);
// The rotation turned about the world Z axis so that its Z angle becomes angle.
Quaternionf RotationWithZAngle(const Quaternionf& rotation, float angle);
