/*
 * Holds and fills a set of closed 2D paths, and answers two small segment queries. The fill
 * methods size the list through SetPathCount and then write points into the paths, which are
 * created with the set's own memory label.
 */
#include "Runtime/Geometry/PolygonPathSet.h"

#include "Runtime/Core/Logging.h"

#include <cmath>

namespace polygonpathset_detail
{
float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}
} // namespace polygonpathset_detail

PolygonPathSet::PolygonPathSet(MemLabelIdentifier label)
    : m_Label(label), m_Paths(label)
{
}

// Shrinking drops the paths at the end; growing adds empty ones and leaves the existing points
// alone.
void PolygonPathSet::SetPathCount(size_t count)
{
    if (count <= m_Paths.size())
    {
        m_Paths.resize(count);
        return;
    }
    while (m_Paths.size() < count)
        m_Paths.push_back(Polygon2D(m_Label));
}

void PolygonPathSet::SetPath(int32_t index, const Polygon2D& points)
{
    if (index == 0 && m_Paths.empty())
        SetPathCount(1);
    if (index < 0 || static_cast<size_t>(index) >= m_Paths.size())
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return;
    }
    Polygon2D& path = m_Paths[index];
    // The target is emptied before the copy, so points must not be the very path that is being
    // set.
    path.clear();
    path.assign(points.begin(), points.end());
}

void PolygonPathSet::GenerateFromSprite(const SpritePhysicsShapeSource& sprite, const Vector2f& offset, uint8_t alphaTolerance,
    bool holeDetection, float detail)
{
    // Old paths go first, so that the new ones all start empty whatever the set held before.
    m_Paths.clear();
    dynamic_array<Polygon2D> outlines(kMemTempAlloc);
    // The fixed 1 is the extrude argument, so the sprite's own setting is not used.
    sprite.GetPhysicsShapeOutlines(alphaTolerance, holeDetection, outlines, 1, detail);
    SetPathCount(outlines.size());
    for (size_t i = 0; i < outlines.size(); ++i)
        m_Paths[i].assign(outlines[i].begin(), outlines[i].end());
    if (offset.x != 0.0f || offset.y != 0.0f)
        for (Polygon2D& path : m_Paths)
            for (Vector2f& p : path)
                p = p + offset;
}

void PolygonPathSet::CreateRegularPolygon(int32_t sides, const Vector2f& scale, const Vector2f& offset)
{
    m_Paths.clear();
    SetPathCount(1);
    // Without sides the set still has its one path, left empty.
    if (sides < 1)
        return;
    Polygon2D& path = m_Paths[0];
    path.resize_uninitialized(static_cast<size_t>(sides));
    const float step = 6.2831855f / static_cast<float>(sides);
    float angle = 0.0f;
    for (int32_t k = 0; k < sides; ++k)
    {
        // Starts at the top and, with positive scales, runs counter-clockwise: four sides of scale
        // 1 give (0,1), (-1,0), (0,-1), (1,0), apart from float rounding.
        path[k] = Vector2f(offset.x - scale.x * std::sin(angle), offset.y + scale.y * std::cos(angle));
        angle += step;
    }
}

void PolygonPathSet::ResetToUnitSquare()
{
    SetPathCount(1);
    Polygon2D& path = m_Paths[0];
    path.push_back(Vector2f(-1, -1));
    path.push_back(Vector2f(1, -1));
    path.push_back(Vector2f(1, 1));
    path.push_back(Vector2f(-1, 1));
}

void PolygonPathSet::RemoveNonFinitePoints()
{
    for (Polygon2D& path : m_Paths)
        for (Vector2f& p : path)
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                p = Vector2f(0.0f, 0.0f);
}

bool IntersectSegmentWithLine2D(const Vector2f& p1, const Vector2f& p2, const Vector2f& p3, const Vector2f& p4, Vector2f& out)
{
    using polygonpathset_detail::Cross;
    const float d = Cross(p2 - p1, p4 - p3);
    // Nearly parallel, or one of the two has almost no length; out is left untouched, as on a
    // miss.
    if (std::fabs(d) <= 0.000001f)
        return false;
    // Position along p1-p2, from 0 to 1. For (0,-1)-(0,1) and the line through (-5,0), (-4,0): d =
    // -2 and t = -1 / -2 = 0.5, giving (0,0). The small margin lets a segment that ends on the
    // line count as a hit.
    const float t = Cross(p3 - p1, p4 - p3) / d;
    if (t < -0.00001f || t > 1.00001f)
        return false;
    out = p1 + (p2 - p1) * t;
    return true;
}

Vector2f ClosestPointOnSegment2D(const Vector2f& q, const Vector2f& a, const Vector2f& b)
{
    Vector2f d = b - a;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // A segment too short to normalise keeps its tiny d, and the clamp below then holds the result
    // at a or next to it.
    if (length > 0.00001f)
        d = d * (1.0f / length);
    // With d normalised, t is a distance from a rather than a fraction, hence the clamp to length.
    float t = (q.x - a.x) * d.x + (q.y - a.y) * d.y;
    t = t < 0.0f ? 0.0f : (t > length ? length : t);
    return a + d * t;
}

size_t PolygonPathSet::GetTotalPointCount() const
{
    size_t count = 0;
    for (const Polygon2D& path : m_Paths)
        count += path.size();
    return count;
}
