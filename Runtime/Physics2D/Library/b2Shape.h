// Collision geometry of the 2D physics library, in a body's local frame: circles, edges (one
// segment with ghost neighbours), convex polygons of at most 8 vertices, chains (polylines whose
// segments act as edges) and capsules. Each kind answers point tests, ray casts, boxes and mass.
// Polygons, edges and chains carry a radius that defaults to the contact offset ("polygon
// radius"): up to it the radius is only a collision skin, beyond it the shape is rounded by the
// excess. Shapes are plain data owned by one thread; fixtures keep their own clone.
#pragma once

#include "Runtime/Physics2D/Library/b2Tuning.h"
#include "Runtime/Physics2D/Library/b2ValueTypes.h"

class b2BlockAllocator;

// The ray p1 + t (p2 - p1), t in [0, maxFraction].
struct b2RayCastInput
{
    b2Vec2 p1, p2;
    float maxFraction;
};

// The hit: world normal pointing out of the shape towards the ray origin, and the fraction.
struct b2RayCastOutput
{
    b2Vec2 normal;
    float fraction;
};

class b2Shape
{
public:
    enum Type : int32_t
    {
        e_circle = 0,
        e_edge = 1,
        e_polygon = 2,
        e_chain = 3,
        e_capsule = 4,
        e_typeCount = 5
    };

    virtual ~b2Shape() = default;

    // A copy in a block of the kind's size from the allocator (a chain also copies its
    // vertices into a new general allocation). Release it with b2DestroyShape.
    virtual b2Shape* Clone(b2BlockAllocator* allocator) const = 0;
    virtual int32_t GetChildCount() const = 0;
    virtual bool TestPoint(const b2Transform& xf, const b2Vec2& p) const = 0;
    virtual bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t childIndex) const = 0;
    virtual void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool includeRadius) const = 0;
    virtual void ComputeMass(b2MassData* massData, float density) const = 0;
    // How far the shape reaches beyond its core geometry.
    virtual float GetBoundsRadius() const = 0;

    Type GetType() const { return m_type; }

    // The block size Clone takes for a kind.
    static int32_t GetKindSize(Type type);

    Type m_type;
    float m_radius;

protected:
    explicit b2Shape(Type type) : m_type(type), m_radius(b2PolygonRadius()) {}
    b2Shape(const b2Shape&) = default;
    b2Shape& operator=(const b2Shape&) = default;
};

// Destroys a shape made by Clone and returns its block.
void b2DestroyShape(b2Shape* shape, b2BlockAllocator* allocator);

class b2CircleShape : public b2Shape
{
public:
    b2CircleShape() : b2Shape(e_circle), m_p(0.0f, 0.0f) {}

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    float GetBoundsRadius() const override { return m_radius; }

    b2Vec2 m_p; // centre
};

class b2EdgeShape : public b2Shape
{
public:
    b2EdgeShape();

    void Set(const b2Vec2& v1, const b2Vec2& v2);

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    float GetBoundsRadius() const override;

    b2Vec2 m_vertex1, m_vertex2;
    // Ghost vertices: the chain neighbours, used only by the edge manifolds.
    b2Vec2 m_vertex0, m_vertex3;
    bool m_hasVertex0, m_hasVertex3;
};

class b2PolygonShape : public b2Shape
{
public:
    b2PolygonShape();

    // The convex hull of the first min(count, 8) points, after welding points closer than
    // 0.0025. Fewer than three points left gives the box (-1, -1) .. (1, 1).
    void SetHull(const b2Vec2* points, int32_t count);
    // A two-vertex polygon standing for a segment; the radius is left to the caller.
    void SetAsSegment(const b2Vec2& a, const b2Vec2& b);

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    float GetBoundsRadius() const override;

    b2Vec2 m_centroid;
    // Counter-clockwise; m_normals[i] is the outward normal of the edge i -> i + 1.
    b2Vec2 m_vertices[b2::kMaxPolygonVertices];
    b2Vec2 m_normals[b2::kMaxPolygonVertices];
    int32_t m_count;

private:
    void SetUnitBox();
};

class b2ChainShape : public b2Shape
{
public:
    b2ChainShape();
    ~b2ChainShape() override;
    b2ChainShape(const b2ChainShape& other);
    b2ChainShape& operator=(const b2ChainShape& other);

    // A closed loop: count + 1 vertices, the last repeating the first; fewer than three
    // points leave the chain as it is.
    void CreateLoop(const b2Vec2* points, int32_t count);
    // An open chain of count vertices without ghost ends.
    void CreateChain(const b2Vec2* points, int32_t count);
    // Child i as an edge of the chain's radius, with its neighbours as ghost vertices.
    void GetChildEdge(b2EdgeShape* edge, int32_t index) const;

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return m_count > 1 ? m_count - 1 : 0; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    float GetBoundsRadius() const override;

    b2Vec2* m_vertices; // general allocation, owned
    int32_t m_count;
    b2Vec2 m_prevVertex, m_nextVertex;
    bool m_hasPrevVertex, m_hasNextVertex;

private:
    void Clear();
    void CopyFrom(const b2ChainShape& other);
};

class b2CapsuleShape : public b2Shape
{
public:
    b2CapsuleShape();

    // Every point within radius of the segment; the radius is the capsule's own.
    void Set(const b2Vec2& v1, const b2Vec2& v2, float radius);

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32_t childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    float GetBoundsRadius() const override { return m_radius; }

    b2Vec2 m_vertex1, m_vertex2;
};

// The closest point of segment (a, b) to q.
b2Vec2 b2ClosestPointOnSegment(const b2Vec2& q, const b2Vec2& a, const b2Vec2& b);
// Ray cast against the capsule of world segment (a, b) and radius r; a ray starting inside
// reports no hit.
bool b2RayCastCapsule(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& a, const b2Vec2& b, float radius);
