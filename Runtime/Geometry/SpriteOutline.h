// Sprite outlines: traces the alpha channel of a sprite's pixel rectangle into closed
// polygons (outer outlines and, optionally, holes), reduces them to their corners, offsets
// them outward, lowers their vertex count to a level of detail without cutting into opaque
// pixels, and tessellates a set of outlines into triangles (GLU tessellator, non-zero winding).
// Coordinates are pixels: x to the right, y along the rows. One generator per thread.
//
// Sections: points and paths; the corner grid; the generator; simplification and tessellation.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/DynamicBitSet.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

struct OutlinePoint
{
    float x, y;
    float nx, ny;      // vertex normal: unit length or zero, away from the opaque pixels
    int32_t convexity; // +1 cut directly, -1 the neighbours must be pushed outward
    float error;       // costs already spent on this vertex
    float cost;        // removal cost, -1 = not removable
    float push;        // push distance of a push removal
};

enum OutlineKind : int32_t
{
    kOutlineOuter = '+',
    kOutlineHole = '-',
};

class OutlinePath
{
public:
    OutlinePath();

    // Stores the size and recomputes the bounds (paths filled from user outlines).
    void SetImageSize(int32_t width, int32_t height);
    // Sets the normal of point index from its neighbours; false below 3 points.
    bool ComputeVertexNormal(int index);
    void ComputeBounds();
    // Restores the base points, reduces them to the detail and clips an outer path to its bounds.
    void Simplify(float detail);
    // Drops points within 0.0001 of the segment joining their neighbours.
    void RemoveRedundantPoints();

    dynamic_array<OutlinePoint> points;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t kind = kOutlineOuter;
    float area = 0.0f;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    dynamic_array<OutlinePoint> basePoints;
    dynamic_array<int32_t> workList;

private:
    void ComputeConvexity(int index);
    void ComputeRemovalCost(int index);
    bool RemoveCheapestVertex();
    bool SegmentCrossesPath(const Vector2f& a, const Vector2f& b, const int* skippedEdges, int skippedCount) const;
    void ClipToBounds();
};

// One bit per pixel corner of a (width + 1) x (height + 1) grid; out-of-range reads are clear
// and out-of-range writes ignored.
class OutlineCornerGrid
{
public:
    OutlineCornerGrid() : m_Bits(kMemGeometry) {}
    void Resize(int32_t width, int32_t height);
    bool Get(int32_t x, int32_t y) const;
    void Set(int32_t x, int32_t y, bool value);
    void Toggle(int32_t x, int32_t y) { Set(x, y, !Get(x, y)); }
    // Lowest set index in row-major order; false when none is set.
    bool FindFirstSet(int32_t& x, int32_t& y) const;
    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    DynamicBitSet m_Bits;
};

struct OutlineRect
{
    float x, y, width, height;
};

class SpriteOutlineGenerator
{
public:
    SpriteOutlineGenerator() : m_Paths(kMemGeometry) {}

    // rgba: 4 bytes a pixel, alpha last. A pixel is opaque when its alpha exceeds the
    // tolerance; extrude grows the mask by a city-block distance; a negative detail picks the
    // detail automatically. Appends the outlines, reduced and rounded to whole pixels.
    void Generate(const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t alphaTolerance, bool holeDetection,
        int32_t extrude, float detail, float outwardOffset);
    // A copy of path index with its redundant points removed.
    OutlinePath GetCleanPath(int index) const;
    bool GetBounds(OutlineRect& out) const;

    const dynamic_array<OutlinePath>& GetPaths() const { return m_Paths; }
    dynamic_array<OutlinePath>& GetPaths() { return m_Paths; }

private:
    bool TraceNextContour(dynamic_array<Vector2f>& contour, int32_t& kind, float& signedArea);
    void EraseContour(const dynamic_array<Vector2f>& contour);

    dynamic_array<OutlinePath> m_Paths;
    OutlineCornerGrid m_Reference;
    OutlineCornerGrid m_Working;
};

// Detail in [0, 1] from the paths and the signed total area (outer areas minus holes).
float ComputeAutomaticDetail(const dynamic_array<OutlinePath>& paths, float signedTotalArea);

// Triangles covering the cleaned paths under the non-zero winding rule; corners closer than
// 0.00001 in x and y share one output vertex. Empty input or no triangle leaves both empty.
void TessellateOutlines(const dynamic_array<OutlinePath>& paths, dynamic_array<Vector2f>& vertices,
    dynamic_array<uint16_t>& indices, bool roundToPixels);

// Convex pieces covering the contours under the odd winding rule (nested or overlapping
// contours make holes by parity): the tessellator's triangles, with corners closer than 1e-6
// welded, merged across shared edges while the result stays convex and has at most
// maxVertices corners. Writes the welded vertices and, per piece, maxVertices indices
// (counter-clockwise, padded with -1). Contours with fewer than 3 points are skipped.
void TessellateConvexPieces(const dynamic_array<dynamic_array<Vector2f>>& contours, int32_t maxVertices,
    dynamic_array<Vector2f>& vertices, dynamic_array<int32_t>& pieces);
