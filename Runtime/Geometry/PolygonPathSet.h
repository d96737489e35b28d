// PolygonPathSet: the engine's 2D polygon geometry, a list of closed paths of Vector2f points
// (the last point joins the first), used by the 2D colliders and the sprite 9-slice and tiling
// code; plus two small 2D routines. One thread at a time.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

using Polygon2D = dynamic_array<Vector2f>;

// What the set needs of a sprite: its physics-shape outlines in units (the render mesh's
// boundary or traced outlines divided by the pixels per unit). The sprite code implements it.
class SpritePhysicsShapeSource
{
public:
    virtual ~SpritePhysicsShapeSource() = default;
    // extrude < 0 means the sprite's own setting.
    virtual void GetPhysicsShapeOutlines(uint8_t alphaTolerance, bool holeDetection, dynamic_array<Polygon2D>& outlines,
        int32_t extrude, float detail) const = 0;
};

class PolygonPathSet
{
public:
    explicit PolygonPathSet(MemLabelIdentifier label = kMemPhysics2D);

    size_t GetPathCount() const { return m_Paths.size(); }
    const Polygon2D& GetPath(size_t index) const { return m_Paths[index]; }

    void Clear() { m_Paths.clear(); }
    void SetPathCount(size_t count);
    // Index 0 on an empty set makes it one path long; any other index out of range logs
    // "Failed setting path. Index is out of bounds." and changes nothing.
    void SetPath(int32_t index, const Polygon2D& points);
    void GenerateFromSprite(const SpritePhysicsShapeSource& sprite, const Vector2f& offset, uint8_t alphaTolerance,
        bool holeDetection, float detail);
    // One path of n points, the first at (offset.x, offset.y + scale.y), running towards -x.
    void CreateRegularPolygon(int32_t sides, const Vector2f& scale, const Vector2f& offset);
    void ResetToUnitSquare();
    // Points with an infinite or NaN coordinate become (0, 0); counts stay.
    void RemoveNonFinitePoints();
    // Every point of every path.
    size_t GetTotalPointCount() const;

    // Stored as "Polygon2D" with one field "m_Paths" (a vector of paths, each a vector of
    // Vector2f).
    static const char* GetTypeString() { return "Polygon2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }

private:
    MemLabelIdentifier m_Label;
    dynamic_array<Polygon2D> m_Paths;
};

// The segment p1-p2 against the infinite line through p3, p4.
bool IntersectSegmentWithLine2D(const Vector2f& p1, const Vector2f& p2, const Vector2f& p3, const Vector2f& p4, Vector2f& out);
Vector2f ClosestPointOnSegment2D(const Vector2f& q, const Vector2f& a, const Vector2f& b);
