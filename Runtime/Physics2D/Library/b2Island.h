// One island of a 2D world step: the awake bodies joined by touching contacts and joints,
// with their position and velocity records, solved together and put to sleep together. Its
// arrays come from the world's stack allocator; internal to the world's step.
#pragma once

#include "Runtime/Physics2D/Library/b2TimeStep.h"

class b2Body;
class b2Contact;
class b2ContactListener;
class b2Joint;
class b2StackAllocator;

class b2Island
{
public:
    b2Island(int32_t bodyCapacity, int32_t contactCapacity, int32_t jointCapacity, b2StackAllocator* allocator, b2ContactListener* listener);
    ~b2Island();
    b2Island(const b2Island&) = delete;
    b2Island& operator=(const b2Island&) = delete;

    void Clear()
    {
        m_bodyCount = 0;
        m_contactCount = 0;
        m_jointCount = 0;
    }

    // The discrete solve: integrate, solve contacts and joints, write back, sleep.
    void Solve(b2Profile* profile, const b2TimeStep& step, const b2Vec2& gravity, bool allowSleep);
    // The continuous sub-step: only the bodies at toiIndexA and toiIndexB are pushed out.
    void SolveTOI(const b2TimeStep& subStep, int32_t toiIndexA, int32_t toiIndexB);

    void Add(b2Body* body);
    void Add(b2Contact* contact) { m_contacts[m_contactCount++] = contact; }
    void Add(b2Joint* joint) { m_joints[m_jointCount++] = joint; }

    b2Body** m_bodies;
    b2Contact** m_contacts;
    b2Joint** m_joints;
    b2Position* m_positions;
    b2Velocity* m_velocities;
    int32_t m_bodyCount;
    int32_t m_jointCount;
    int32_t m_contactCount;
    int32_t m_bodyCapacity;
    int32_t m_contactCapacity;
    int32_t m_jointCapacity;

private:
    void Report(const class b2ContactSolver& solver);

    b2StackAllocator* m_allocator;
    b2ContactListener* m_listener;
};
