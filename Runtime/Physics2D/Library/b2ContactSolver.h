// The contact solver of the 2D world: sequential impulses on one island's touching contacts
// with warm starting, friction, restitution above the velocity threshold and a two-point
// block solver for resting contacts, then a position pass (non-linear Gauss-Seidel with
// Baumgarte scaling and a slop) that removes the remaining overlap. All constraint storage
// comes from the world's stack allocator. Used inside a step only.
#pragma once

#include "Runtime/Physics2D/Library/b2Collision.h"
#include "Runtime/Physics2D/Library/b2TimeStep.h"

class b2Contact;
class b2StackAllocator;

struct b2VelocityConstraintPoint
{
    b2Vec2 rA;
    b2Vec2 rB;
    float normalImpulse;
    float tangentImpulse;
    float normalMass;
    float tangentMass;
    float velocityBias;
};

struct b2ContactVelocityConstraint
{
    b2VelocityConstraintPoint points[b2::kMaxManifoldPoints];
    b2Vec2 normal;
    b2Mat22 normalMass;
    b2Mat22 K;
    int32_t indexA;
    int32_t indexB;
    float invMassA, invMassB;
    float invIA, invIB;
    float friction;
    float restitution;
    float tangentSpeed;
    int32_t pointCount;
    int32_t contactIndex;
};

struct b2ContactPositionConstraint
{
    b2Vec2 localPoints[b2::kMaxManifoldPoints];
    b2Vec2 localNormal;
    b2Vec2 localPoint;
    int32_t indexA;
    int32_t indexB;
    float invMassA, invMassB;
    b2Vec2 localCenterA, localCenterB;
    float invIA, invIB;
    b2Manifold::Type type;
    float radiusA, radiusB;
    int32_t pointCount;
};

class b2ContactSolver
{
public:
    b2ContactSolver(const b2TimeStep& step, b2Contact** contacts, int32_t count, b2Position* positions, b2Velocity* velocities,
        b2StackAllocator* allocator);
    ~b2ContactSolver();
    b2ContactSolver(const b2ContactSolver&) = delete;
    b2ContactSolver& operator=(const b2ContactSolver&) = delete;

    void InitializeVelocityConstraints();
    void WarmStart();
    void SolveVelocityConstraints();
    void StoreImpulses();
    // True when no contact is deeper than three times the slop.
    bool SolvePositionConstraints();
    // Only the bodies at the two island indices move; true within 1.5 times the slop.
    bool SolveTOIPositionConstraints(int32_t toiIndexA, int32_t toiIndexB);

    int32_t GetCount() const { return m_count; }
    const b2ContactVelocityConstraint& GetVelocityConstraint(int32_t i) const { return m_velocityConstraints[i]; }

private:
    b2TimeStep m_step;
    b2Position* m_positions;
    b2Velocity* m_velocities;
    b2StackAllocator* m_allocator;
    b2ContactPositionConstraint* m_positionConstraints;
    b2ContactVelocityConstraint* m_velocityConstraints;
    b2Contact** m_contacts;
    int32_t m_count;
};
