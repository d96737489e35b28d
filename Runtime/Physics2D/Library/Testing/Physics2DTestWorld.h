// Small fixtures for the 2D physics library's tests: boxes as polygons, a world with ground,
// body helpers, a listener that records its events in order and a body owner with settable
// mass rules.
#pragma once

#include "Runtime/Physics2D/Library/Physics2DLibrary.h"

#include <memory>
#include <string>
#include <vector>

namespace physics2dtest
{
inline b2Transform At(float x, float y, float angle = 0.0f)
{
    return b2Transform(b2Vec2(x, y), b2Rot(angle));
}

// A box of half extents (hx, hy) centred at centre, turned by angle.
inline b2PolygonShape MakeBox(float hx, float hy, b2Vec2 centre = b2Vec2(0.0f, 0.0f), float angle = 0.0f)
{
    const b2Rot q(angle);
    const b2Vec2 corners[4] = { b2Vec2(-hx, -hy), b2Vec2(hx, -hy), b2Vec2(hx, hy), b2Vec2(-hx, hy) };
    b2Vec2 points[4];
    for (int i = 0; i < 4; ++i)
        points[i] = centre + b2Mul(q, corners[i]);
    b2PolygonShape box;
    box.SetHull(points, 4);
    return box;
}

inline b2CircleShape Circle(float r, b2Vec2 centre = b2Vec2(0.0f, 0.0f))
{
    b2CircleShape circle;
    circle.m_radius = r;
    circle.m_p = centre;
    return circle;
}

inline b2CapsuleShape Capsule(b2Vec2 a, b2Vec2 b, float r)
{
    b2CapsuleShape capsule;
    capsule.Set(a, b, r);
    return capsule;
}

inline b2EdgeShape Edge(b2Vec2 a, b2Vec2 b)
{
    b2EdgeShape edge;
    edge.Set(a, b);
    return edge;
}

inline b2Body* AddBody(b2World* world, b2BodyType type, b2Vec2 position, float angle = 0.0f, b2BodyOwner* owner = nullptr)
{
    b2BodyDef def;
    def.type = type;
    def.position = position;
    def.angle = angle;
    def.userData = owner;
    return world->CreateBody(&def);
}

inline b2Fixture* AddFixture(b2Body* body, const b2Shape& shape, float density = 1.0f, float friction = 0.0f, bool sensor = false)
{
    b2FixtureDef def;
    def.shape = &shape;
    def.density = density;
    def.friction = friction;
    def.isSensor = sensor;
    return body->CreateFixture(&def);
}

// A world with gravity (0, -10) and a static ground box whose top is at y = 0.
struct TestWorld
{
    explicit TestWorld(b2Vec2 gravity = b2Vec2(0.0f, -10.0f)) : world(new b2World(gravity))
    {
        ground = AddBody(world.get(), b2_staticBody, b2Vec2(0.0f, 0.0f));
        const b2PolygonShape box = MakeBox(50.0f, 1.0f, b2Vec2(0.0f, -1.0f));
        AddFixture(ground, box, 0.0f, 0.6f);
    }

    void Run(int steps, float dt = 1.0f / 60.0f, int velocityIterations = 8, int positionIterations = 3)
    {
        for (int i = 0; i < steps; ++i)
            world->Step(dt, velocityIterations, positionIterations);
    }

    std::unique_ptr<b2World> world;
    b2Body* ground = nullptr;
};

// Records every event as "<Event>" with the contact, in order.
struct RecordingListener : b2ContactListener
{
    struct Event
    {
        std::string name;
        b2Contact* contact;
    };

    void BeginContact(b2Contact* contact) override { events.push_back({ "Begin", contact }); }
    void EndContact(b2Contact* contact) override { events.push_back({ "End", contact }); }
    void PreSolve(b2Contact* contact, const b2Manifold*) override { events.push_back({ "PreSolve", contact }); }
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override { events.push_back({ "PostSolve", contact }); }

    int Count(const std::string& name) const
    {
        int n = 0;
        for (const Event& e : events)
            n += e.name == name ? 1 : 0;
        return n;
    }

    std::vector<Event> events;
};

// A rigid-body component stand-in with the mass rules the body's mass computation asks for.
struct TestOwner : b2BodyOwner
{
    bool UsesAutoMass() const override { return autoMass; }
    float GetMassForBody() const override { return mass; }
    void StoreAutoMass(float m) override { mass = m; }
    bool GetCenterOfMassOverride(b2Vec2* c) const override
    {
        *c = centre;
        return hasCentre;
    }
    bool GetInertiaOverride(float* i) const override
    {
        *i = inertia;
        return hasInertia;
    }
    void UpdateConstraints(bool removeOnly) override
    {
        ++constraintRefreshes;
        lastRemoveOnly = removeOnly;
    }

    bool autoMass = false;
    float mass = 1.0f;
    bool hasCentre = false;
    b2Vec2 centre = b2Vec2(0.0f, 0.0f);
    bool hasInertia = false;
    float inertia = 1.0f;
    int constraintRefreshes = 0;
    bool lastRemoveOnly = true;
};
}
