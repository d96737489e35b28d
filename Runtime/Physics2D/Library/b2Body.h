// A rigid body of a 2D world: static, kinematic or dynamic, with its transform, its sweep over
// the step, velocities, accumulated force, mass and the lists of its fixtures, joints and
// contacts. Made and destroyed only through b2World. Structural changes (fixtures, type,
// transform) are refused silently while the world is locked inside a step. The setters of
// velocity, force and damping store only: waking is the caller's decision.
#pragma once

#include "Runtime/Physics2D/Library/b2Fixture.h"
#include "Runtime/Physics2D/Library/b2WorldCallbacks.h"

class b2World;
struct b2ContactEdge;
struct b2JointEdge;

enum b2BodyType : int32_t
{
    b2_staticBody = 0,
    b2_kinematicBody = 1,
    b2_dynamicBody = 2
};

struct b2BodyDef
{
    b2BodyType type = b2_staticBody;
    b2Vec2 position = b2Vec2(0.0f, 0.0f);
    float angle = 0.0f;
    b2Vec2 linearVelocity = b2Vec2(0.0f, 0.0f);
    float angularVelocity = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool allowSleep = true;
    bool awake = true;
    bool fixedRotation = false;
    bool bullet = false;
    bool active = true;
    // For a dynamic body, the owner its mass computation asks (null: the fixtures decide).
    b2BodyOwner* userData = nullptr;
    float gravityScale = 1.0f;
};

class b2Body
{
public:
    enum Flags : uint16_t
    {
        e_islandFlag = 0x0001,
        e_awakeFlag = 0x0002,
        e_autoSleepFlag = 0x0004,
        e_bulletFlag = 0x0008,
        e_fixedRotationFlag = 0x0010,
        e_activeFlag = 0x0020
    };

    // Null while the world is locked. The shape is cloned; with resetMass and a positive
    // density the mass is recomputed.
    b2Fixture* CreateFixture(const b2FixtureDef* def, bool resetMass = true);
    // Nothing for a null fixture or while the world is locked.
    void DestroyFixture(b2Fixture* fixture, bool resetMass = true);

    // Settles mass, centre of mass and inertia from the fixtures and the owner.
    void ResetMassData();

    b2BodyType GetType() const { return m_type; }
    // Nothing while locked or when unchanged. Contacts are destroyed and pairs searched again.
    void SetType(b2BodyType type);

    const b2Transform& GetTransform() const { return m_xf; }
    const b2Vec2& GetPosition() const { return m_xf.p; }
    float GetAngle() const { return m_sweep.a; }
    // Nothing while locked. The fixtures' proxies follow at once.
    void SetTransform(const b2Vec2& position, float angle);
    const b2Vec2& GetWorldCenter() const { return m_sweep.c; }
    const b2Vec2& GetLocalCenter() const { return m_sweep.localCenter; }
    const b2Sweep& GetSweep() const { return m_sweep; }

    const b2Vec2& GetLinearVelocity() const { return m_linearVelocity; }
    void SetLinearVelocity(const b2Vec2& v) { m_linearVelocity = v; }
    float GetAngularVelocity() const { return m_angularVelocity; }
    void SetAngularVelocity(float w) { m_angularVelocity = w; }
    const b2Vec2& GetForce() const { return m_force; }
    void SetForce(const b2Vec2& force) { m_force = force; }
    float GetTorque() const { return m_torque; }
    void SetTorque(float torque) { m_torque = torque; }

    float GetMass() const { return m_mass; }
    float GetInverseMass() const { return m_invMass; }
    // About the centre of mass.
    float GetInertia() const { return m_I; }
    float GetInverseInertia() const { return m_invI; }

    float GetLinearDamping() const { return m_linearDamping; }
    void SetLinearDamping(float damping) { m_linearDamping = damping; }
    float GetAngularDamping() const { return m_angularDamping; }
    void SetAngularDamping(float damping) { m_angularDamping = damping; }
    float GetGravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale) { m_gravityScale = scale; }
    float GetSleepTime() const { return m_sleepTime; }
    // Time at rest counted towards sleep; waking an awake body again restarts it here.
    void SetSleepTime(float time) { m_sleepTime = time; }

    // true: the wake rule (a static body is put to sleep instead); false: put to sleep.
    void SetAwake(bool flag);
    bool IsAwake() const { return (m_flags & e_awakeFlag) != 0; }
    void SetSleepingAllowed(bool flag);
    bool IsSleepingAllowed() const { return (m_flags & e_autoSleepFlag) != 0; }
    void SetBullet(bool flag);
    bool IsBullet() const { return (m_flags & e_bulletFlag) != 0; }
    // Zeroes the angular velocity and recomputes the mass when it changes.
    void SetFixedRotation(bool flag);
    bool IsFixedRotation() const { return (m_flags & e_fixedRotationFlag) != 0; }
    // An inactive body has no proxies, contacts or island membership.
    void SetActive(bool flag);
    bool IsActive() const { return (m_flags & e_activeFlag) != 0; }
    uint16_t GetFlags() const { return m_flags; }
    int32_t GetIslandIndex() const { return m_islandIndex; }

    b2Vec2 GetWorldPoint(const b2Vec2& localPoint) const { return b2Mul(m_xf, localPoint); }
    b2Vec2 GetWorldVector(const b2Vec2& localVector) const { return b2Mul(m_xf.q, localVector); }
    b2Vec2 GetLocalPoint(const b2Vec2& worldPoint) const { return b2MulT(m_xf, worldPoint); }
    b2Vec2 GetLocalVector(const b2Vec2& worldVector) const { return b2MulT(m_xf.q, worldVector); }

    b2Fixture* GetFixtureList() { return m_fixtureList; }
    const b2Fixture* GetFixtureList() const { return m_fixtureList; }
    int32_t GetFixtureCount() const { return m_fixtureCount; }
    b2JointEdge* GetJointList() { return m_jointList; }
    b2ContactEdge* GetContactList() { return m_contactList; }
    b2Body* GetNext() { return m_next; }
    const b2Body* GetNext() const { return m_next; }
    b2BodyOwner* GetUserData() const { return m_userData; }
    void SetUserData(b2BodyOwner* owner) { m_userData = owner; }
    b2World* GetWorld() { return m_world; }
    const b2World* GetWorld() const { return m_world; }

    // False for two static bodies and for bodies joined by a joint that forbids collision.
    bool ShouldCollide(const b2Body* other) const;

private:
    friend class b2World;
    friend class b2Island;
    friend class b2ContactManager;
    friend class b2ContactSolver;
    friend class b2Contact;
    friend class b2Fixture;
    friend class b2Joint;

    b2Body(const b2BodyDef* def, b2World* world);
    ~b2Body() = default;

    // Moves every fixture's proxies from the sweep start to the current transform.
    void SynchronizeFixtures();
    void SynchronizeTransform();
    // Moves the sweep start to fraction alpha and places the body there.
    void Advance(float alpha);
    void PutToSleep();
    // Destroys every contact of the body.
    void DestroyContacts();

    b2BodyType m_type;
    uint16_t m_flags;
    int32_t m_islandIndex;
    b2Transform m_xf;
    b2Sweep m_sweep;
    b2Vec2 m_linearVelocity;
    float m_angularVelocity;
    b2Vec2 m_force;
    float m_torque;
    b2World* m_world;
    b2Body* m_prev;
    b2Body* m_next;
    b2Fixture* m_fixtureList;
    int32_t m_fixtureCount;
    b2JointEdge* m_jointList;
    b2ContactEdge* m_contactList;
    float m_mass, m_invMass;
    float m_I, m_invI;
    float m_linearDamping;
    float m_angularDamping;
    float m_gravityScale;
    float m_sleepTime;
    b2BodyOwner* m_userData;
};
