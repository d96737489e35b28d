// Effectors: behaviours that act on the bodies touching the colliders of their own game
// object that are marked as used by an effector. The base keeps the touching contacts (one
// record per library contact, from the collision listener's events), the collider mask the
// contact filter consults and the manager list membership; the kinds push (area), pull or push
// about a point (point), float (buoyancy), convey along the surface (surface) or make one-way
// platforms (platform). ConstantForce2D applies a fixed force and torque every fixed update.
// Main thread (the contact hooks run inside the world step).
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Physics2D/Physics2DList.h"
#include "Runtime/PlayerLoop/Behaviour.h"

#include <cstdint>

class b2Body;
class b2Contact;
class b2Fixture;
class Collider2D;

// One library contact between a collider of the effector and another collider.
struct EffectorTouch2D
{
    b2Body* effectorBody = nullptr;
    Collider2D* effectorCollider = nullptr;
    b2Fixture* effectorFixture = nullptr;
    int32_t effectorChild = 0;
    b2Body* otherBody = nullptr;
    Collider2D* otherCollider = nullptr;
    b2Fixture* otherFixture = nullptr;
    int32_t otherChild = 0;
    b2Contact* contact = nullptr;
    bool effectorIsFixtureA = false;
};

// The effectors' random draws: four 32-bit words of xorshift state, the same start for every
// instance, a draw in [0, 1).
struct EffectorRandom2D
{
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
    float Next();
};

class Effector2D : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Effector2D, Behaviour)
public:
    static constexpr int32_t kClassID = 248;

    explicit Effector2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Effector2D() override;

    void ResetToDefaults() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // "m_UseColliderMask" (aligned), "m_ColliderMask" (a BitField).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The kind's operations.
    virtual void OnContactBegin(EffectorTouch2D& touch) { (void)touch; }
    virtual void OnContactPreSolve(EffectorTouch2D& touch) { (void)touch; }
    virtual void OnContactEnd(EffectorTouch2D& touch) { (void)touch; }
    virtual void EffectorFixedUpdate(float dt) { (void)dt; }
    virtual bool TracksContacts() const { return true; }
    virtual bool ExcludesCollider(const Collider2D& collider) const
    {
        (void)collider;
        return false;
    }
    virtual void RefreshColliders();

    // Whether the mask lets a collider on that layer touch the effector's colliders.
    bool AcceptsLayer(uint32_t layer) const;
    bool GetUseColliderMask() const { return m_UseColliderMask; }
    void SetUseColliderMask(bool use);
    uint32_t GetColliderMask() const { return m_ColliderMask; }
    void SetColliderMask(uint32_t mask);
    const dynamic_array<EffectorTouch2D>& GetTouching() const { return m_Touching; }
    dynamic_array<EffectorTouch2D>& GetTouchingForWrite() { return m_Touching; }

    // The touch records grouped by other body (then other fixture), as the force effectors
    // walk them.
    void SortTouchingByBody();

protected:
    void WakeTouchingBodies();

    bool m_UseColliderMask;
    uint32_t m_ColliderMask;

private:
    friend class Physics2DManager;
    friend void EffectorContactBegin(Collider2D& collider, b2Contact& contact);
    friend void EffectorContactEnd(Collider2D& collider, b2Contact& contact);

    dynamic_array<EffectorTouch2D> m_Touching;
    Physics2DListNode<Effector2D> m_ManagerNode;
};

// The collision listener's hooks, for one collider of a contact: nothing unless the collider
// is used by an effector and its game object has one.
void EffectorContactBegin(Collider2D& collider, b2Contact& contact);
void EffectorContactPreSolve(Collider2D& collider, b2Contact& contact);
void EffectorContactEnd(Collider2D& collider, b2Contact& contact);

// Library dynamic bodies only: wakes the body, adds the force and the torque (p - centre of
// mass) x force to its accumulators.
void ApplyForceAtPoint2D(b2Body& body, const Vector2f& force, const Vector2f& point);
// Scales the velocities by 1 / (1 + drag dt) (angular unless the rotation is fixed).
void ApplyEffectorDrag2D(b2Body& body, float drag, float angularDrag, float dt);

class AreaEffector2D : public Effector2D
{
    ORVEX_DECLARE_OBJECT_CLASS(AreaEffector2D, Effector2D)
public:
    static constexpr int32_t kClassID = 249;

    explicit AreaEffector2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    // Version 2; version 1 data uses the global angle.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    void EffectorFixedUpdate(float dt) override;

    bool m_UseGlobalAngle;
    float m_ForceAngle;
    float m_ForceMagnitude;
    float m_ForceVariation;
    int32_t m_ForceTarget;
    float m_Drag;
    float m_AngularDrag;

private:
    EffectorRandom2D m_Random;
};

class PointEffector2D : public Effector2D
{
    ORVEX_DECLARE_OBJECT_CLASS(PointEffector2D, Effector2D)
public:
    static constexpr int32_t kClassID = 250;

    explicit PointEffector2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    void EffectorFixedUpdate(float dt) override;

    float m_ForceMagnitude;
    float m_ForceVariation;
    float m_DistanceScale;
    int32_t m_ForceSource;
    int32_t m_ForceTarget;
    int32_t m_ForceMode;
    float m_Drag;
    float m_AngularDrag;

private:
    EffectorRandom2D m_Random;
};

class BuoyancyEffector2D : public Effector2D
{
    ORVEX_DECLARE_OBJECT_CLASS(BuoyancyEffector2D, Effector2D)
public:
    static constexpr int32_t kClassID = 253;

    explicit BuoyancyEffector2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    void EffectorFixedUpdate(float dt) override;

    float m_SurfaceLevel;
    float m_Density;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_FlowAngle;
    float m_FlowMagnitude;
    float m_FlowVariation;

private:
    EffectorRandom2D m_Random;
};

class PlatformEffector2D : public Effector2D
{
    ORVEX_DECLARE_OBJECT_CLASS(PlatformEffector2D, Effector2D)
public:
    static constexpr int32_t kClassID = 251;

    explicit PlatformEffector2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    void OnContactBegin(EffectorTouch2D& touch) override;
    void RefreshColliders() override;

    bool m_UseOneWay;
    bool m_UseOneWayGrouping;
    bool m_UseSideFriction;
    bool m_UseSideBounce;
    float m_SurfaceArc;
    float m_SideArc;
    float m_RotationalOffset;
};

class SurfaceEffector2D : public Effector2D
{
    ORVEX_DECLARE_OBJECT_CLASS(SurfaceEffector2D, Effector2D)
public:
    static constexpr int32_t kClassID = 252;

    explicit SurfaceEffector2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    void OnContactBegin(EffectorTouch2D& touch) override;
    void EffectorFixedUpdate(float dt) override;

    float m_Speed;
    float m_SpeedVariation;
    float m_ForceScale;
    bool m_UseContactForce;
    bool m_UseFriction;
    bool m_UseBounce;

private:
    EffectorRandom2D m_Random;
};

// The base of the 2D behaviours the fixed-behaviour manager updates.
class PhysicsUpdateBehaviour2D : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(PhysicsUpdateBehaviour2D, Behaviour)
public:
    static constexpr int32_t kClassID = 246;

    explicit PhysicsUpdateBehaviour2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    BehaviourManagerNode m_FixedNode;
};

class ConstantForce2D : public PhysicsUpdateBehaviour2D
{
    ORVEX_DECLARE_OBJECT_CLASS(ConstantForce2D, PhysicsUpdateBehaviour2D)
public:
    static constexpr int32_t kClassID = 247;

    explicit ConstantForce2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    // "m_Force", "m_RelativeForce", "m_Torque" (degrees).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    void FixedUpdate() override;

    Vector2f m_Force;
    Vector2f m_RelativeForce;
    float m_Torque;
};

// The submerged area and centroid of a fixture's shape below the world line y = surface (edge
// and chain shapes: none). Used by the buoyancy effector.
bool ComputeSubmergedArea2D(const b2Fixture& fixture, float surface, float& area, Vector2f& centroid);
