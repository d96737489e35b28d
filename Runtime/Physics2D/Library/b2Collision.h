// The narrow phase of the 2D physics library: contact manifolds (up to two points in the
// shapes' local frames, matched from step to step by feature ids for warm starting) for every
// supported pair of shape kinds, the world manifold that turns one into world points, a
// normal and separations, and the segment clipping the polygon routines share. Pure
// functions over shapes and transforms; safe on any thread.
#pragma once

#include "Runtime/Physics2D/Library/b2Shape.h"

// The features that made a contact point: four bytes, also read as one key.
union b2ContactID
{
    enum Type : uint8_t
    {
        e_vertex = 0,
        e_face = 1
    };
    struct Features
    {
        uint8_t indexA;
        uint8_t indexB;
        uint8_t typeA;
        uint8_t typeB;
    } cf;
    uint32_t key;
};
static_assert(sizeof(b2ContactID) == 4);

struct b2ManifoldPoint
{
    b2Vec2 localPoint;
    // Kept across steps for warm starting.
    float normalImpulse;
    float tangentImpulse;
    b2ContactID id;
};

// circles: localPoint is the point on A (body A frame), points[0].localPoint the point on B.
// faceA: localNormal and localPoint give the reference face on A; each point is on B (body B
// frame). faceB: the same with A and B exchanged.
struct b2Manifold
{
    enum Type : int32_t
    {
        e_circles = 0,
        e_faceA = 1,
        e_faceB = 2
    };

    b2ManifoldPoint points[b2::kMaxManifoldPoints];
    b2Vec2 localNormal;
    b2Vec2 localPoint;
    Type type;
    int32_t pointCount;
};

// World normal from A to B, points midway between the surfaces, separations (negative when
// penetrating).
struct b2WorldManifold
{
    // Nothing is written when the manifold has no point.
    void Initialize(const b2Manifold* manifold, const b2Transform& xfA, float radiusA, const b2Transform& xfB, float radiusB);

    b2Vec2 normal;
    b2Vec2 points[b2::kMaxManifoldPoints];
    float separations[b2::kMaxManifoldPoints];

private:
    // The face cases: normal, points and separations against the reference shape's face.
    void InitializeFaces(const b2Manifold* manifold, const b2Transform& xfReference, float radiusReference, const b2Transform& xfIncident,
        float radiusIncident);
};

struct b2ClipVertex
{
    b2Vec2 v;
    b2ContactID id;
};

// Keeps the points of vIn on the inner side of the line dot(normal, v) = offset, adding the
// crossing point (tagged with vertexIndexA) when the segment crosses it. Returns 0 to 2.
int32_t b2ClipSegmentToLine(b2ClipVertex vOut[2], const b2ClipVertex vIn[2], const b2Vec2& normal, float offset, int32_t vertexIndexA);

void b2CollideCircles(b2Manifold* manifold, const b2CircleShape* circleA, const b2Transform& xfA, const b2CircleShape* circleB, const b2Transform& xfB);
void b2CollidePolygonAndCircle(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA, const b2CircleShape* circleB, const b2Transform& xfB);
void b2CollideEdgeAndCircle(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA, const b2CircleShape* circleB, const b2Transform& xfB);
void b2CollideEdgeAndPolygon(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA, const b2PolygonShape* polygonB, const b2Transform& xfB);
// Both polygons thin (radius up to the skin).
void b2CollidePolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA, const b2PolygonShape* polygonB, const b2Transform& xfB);
// Capsules, two-vertex polygons and rounded polygons.
void b2CollideRoundedPolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA, const b2PolygonShape* polygonB, const b2Transform& xfB);
