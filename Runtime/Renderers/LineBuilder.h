// The line strip builder shared by line and trail renderers: a polyline becomes the vertices of
// one triangle strip, a ribbon of varying width with mitred joins, optional round corners and
// end caps, a gradient colour per point and texture coordinates, built in an alignment space
// (camera space, or the XY plane of a transform) and written back in world space. Pure
// functions of their arguments: any thread (the line renderers call them on job threads).
#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"

#include <cstddef>
#include <cstdint>

class LineParameters;

// One strip vertex: position, colour, u, v (24 bytes).
struct LineVertex
{
    float x, y, z;
    Color32 color;
    float u, v;
};
static_assert(sizeof(LineVertex) == 24, "line vertices are 24 bytes");

struct LineVec2
{
    float x, y;
};

// The working arrays of one strip (one temporary allocation holds it and the arrays).
struct LineBuildRecord
{
    Vector4f* points = nullptr;  // P, in alignment space (w = 1)
    float* lengths = nullptr;     // P: length of the segment ending at each point
    LineVec2* normals = nullptr;  // P: unit normal of the ribbon in the alignment XY plane
    LineVec2* corners = nullptr;  // P - 2: mitre of the join at point j + 1, in half widths
    int32_t cornerVertices = 0;
    int32_t capVertices = 0;
    uint64_t pointCount = 0;
    int32_t alignment = 0; // 1: view vector along -Z; else towards the point
    bool loop = false;
};

// The vertex count BuildLineStrip writes for n positions.
uint32_t LineStripVertexCount(uint32_t positions, int32_t cornerVertices, int32_t capVertices, bool loop);

// Writes the strip: count is n + 1 when looping, else n (n >= 2). toAlignment takes the
// positions into the alignment space, toWorld takes the built vertices back. Returns the
// writer advanced past LineStripVertexCount(n, ...) vertices.
LineVertex* BuildLineStrip(LineVertex* out, const LineParameters& parameters, const Matrix4x4f& toAlignment, const Matrix4x4f& toWorld,
                           const Vector3f* positions, uint32_t count, bool loop);

// The steps of BuildLineStrip, for the particle trails and for tests.
// Fills points, lengths, normals and corner offsets of a record whose header and arrays are
// set; returns the total length (at least 1e-6).
float PrepareLinePoints(LineBuildRecord& record, const Matrix4x4f& toAlignment, const Vector3f* positions);
LineVec2 ComputeCornerOffset(LineVec2 a, LineVec2 b);
LineVertex* WriteLinePointVertices(uint64_t point, LineVertex* out, const Matrix4x4f& toWorld, const LineBuildRecord& record, float width, float u,
                                   Color32 color);
LineVertex* WriteLineVertex(LineVertex* out, const Matrix4x4f& matrix, const Vector3f& point, Color32 color, float u, float v);

// The polynomial sine and cosine and arc tangent the builder runs on (a few multiply-adds).
float LineSin(float angle);
float LineCos(float angle);
float LineAtan2(float y, float x);
