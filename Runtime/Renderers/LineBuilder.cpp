/*
 * Turns a polyline into triangle strip vertices of varying width, with optional rounded corners
 * and end caps. BuildLineStrip drives the work: PrepareLinePoints first moves the points into
 * alignment space and fills the record's lengths, normals and corner offsets, then
 * WriteLinePointVertices reads that record point by point. The writers take an output pointer and
 * return the next free slot, so control threads through them in strip order, and none of them
 * checks the buffer's end. The buffer has to be sized beforehand, with LineStripVertexCount using
 * the same corner and cap limits. Widening happens in the xy plane of alignment space, and toWorld
 * is applied only as a vertex is stored.
 */
#include "Runtime/Renderers/LineBuilder.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Renderers/LineParameters.h"

#include <algorithm>
#include <cmath>

namespace linebuilder_detail
{
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;

// y in [-1/4, 1/4] of a turn: the odd polynomial of sin(2 pi y).
float TurnPolynomial(float x)
{
    // Dropping whole turns leaves r in [-1/2, 1/2], and a quarter minus its size turns the sine
    // into a cosine of x turns. For x = 1, r is 0 and y is 0.25, giving sin(90 degrees), about 1.
    const float r = x - std::nearbyint(x);
    const float y = 0.25f - std::fabs(r);
    const float y2 = y * y;
    return y * (6.283185f + y2 * (-41.34166f + y2 * (81.60182f + y2 * (-76.56862f + y2 * 39.657032f))));
}

// The polynomial is meant for inputs from 0 to 1, so LineAtan2 divides the smaller magnitude by
// the larger before calling it.
float Atan(float x)
{
    const float x2 = x * x;
    return x * (0.9999995f + x2 * (-0.3332646f + x2 * (0.19881524f + x2 * (-0.13487266f + x2 * (0.083871357f + x2 * (-0.037013143f + x2 * 0.0078625083f))))));
}

LineVec2 Rotate(LineVec2 v, float angle)
{
    const float c = LineCos(angle), s = LineSin(angle);
    return LineVec2{ v.x * c - v.y * s, v.x * s + v.y * c };
}

float LengthSquared(LineVec2 v) { return v.x * v.x + v.y * v.y; }

Vector3f Sub(const Vector4f& a, const Vector4f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
float LengthSquared(const Vector3f& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// A component pushed away from zero, keeping its sign (a zero counts as positive).
float AwayFromZero(float v) { return std::copysign(std::max(std::fabs(v), 0.01f), v); }

// Sweeps the point's normal through half a turn in k + 1 steps, pairing each rim vertex with the
// centre. That makes k + 2 pairs: k = 3 steps by 45 degrees and writes 10 vertices.
// LineStripVertexCount budgets 4k + 8 for two caps, so the loop bounds and that formula must
// change together.
LineVertex* WriteRoundCap(uint64_t i, LineVertex* out, const Matrix4x4f& toWorld, const LineBuildRecord& record, float h, float u, Color32 color, int side)
{
    const Vector4f& p = record.points[i];
    const LineVec2 n = record.normals[i];
    const int k = record.capVertices;
    // The start cap (side 0) and the end cap bulge in opposite directions, so they sweep in
    // opposite directions. When the view vector is the point itself, a positive z also mirrors the
    // normal, and the sweep has to reverse again to keep bulging outward.
    const bool flip = (side != 0) != (p.z > 0.0f);
    const float step = (flip ? -kPi : kPi) / static_cast<float>(k + 1);
    float theta = 0.0f;
    const Vector3f centre(p.x, p.y, p.z);
    for (int m = 0; m <= k + 1; ++m, theta += step)
    {
        const LineVec2 r = Rotate(n, theta);
        const Vector3f rim(p.x + h * r.x, p.y + h * r.y, p.z);
        // The sweep starts on the normal's side and ends opposite it, so t runs from 0 to 1 to
        // match the v values of the plain pair at the line's end.
        const float t = static_cast<float>(m) / static_cast<float>(k + 1);
        if (flip)
        {
            out = WriteLineVertex(out, toWorld, centre, color, u, 0.5f);
            out = WriteLineVertex(out, toWorld, rim, color, u, t);
        }
        else
        {
            out = WriteLineVertex(out, toWorld, rim, color, u, t);
            out = WriteLineVertex(out, toWorld, centre, color, u, 0.5f);
        }
    }
    return out;
}

// Fans an arc of radius 2h, the full width, around the inner side of the join, from the normal of
// the incoming segment to that of the outgoing one. It needs an interior point, because it reads
// normals[i + 1] and corners[i - 1], and at least one corner vertex, because the step divides by
// that count.
LineVertex* WriteRoundCorner(uint64_t i, LineVertex* out, const Matrix4x4f& toWorld, const LineBuildRecord& record, float h, float u, Color32 color)
{
    const Vector4f& p = record.points[i];
    const LineVec2 a = record.normals[i], b = record.normals[i + 1];
    float delta = LineAtan2(b.y, b.x) - LineAtan2(a.y, a.x);
    // The difference is wrapped to the short way round. From 170 to -170 degrees it is -340, which
    // becomes a turn of 20.
    if (delta < -kPi)
        delta += kTwoPi;
    if (delta > kPi)
        delta -= kTwoPi;
    // Selects the inner side of the bend: a negative turn puts the arc on the normal's side, a
    // positive one opposite it. The corner offsets come from negated normals, so s = 1 places the
    // pivot against the normal, and the positive w then reaches back across the line.
    float s = std::signbit(delta) ? 1.0f : -1.0f;
    if (p.z > 0.0f)
        s = -s;
    const LineVec2 m = record.corners[i - 1];
    const LineVec2 c{ p.x + s * h * m.x, p.y + s * h * m.y };
    const float w = s * 2.0f * h;
    const int c1 = record.cornerVertices;
    // The first real point of a loop draws only its last pair: the loop's end draws the corner.
    const bool firstOfLoop = record.loop && i == 1;
    const int pairs = firstOfLoop ? 1 : c1 + 1;
    float theta = firstOfLoop ? delta : 0.0f;
    const float step = delta / static_cast<float>(c1);
    for (int q = 0; q < pairs; ++q, theta += step)
    {
        const LineVec2 r = Rotate(a, theta);
        const Vector3f outer(c.x + w * r.x, c.y + w * r.y, p.z);
        const Vector3f inner(c.x, c.y, p.z);
        // The sign of w tells which side the arc is on. Swapping the order with it keeps v = 1
        // first on the same side of the strip, so left and right bends join without a twist.
        if (w < 0.0f)
        {
            out = WriteLineVertex(out, toWorld, outer, color, u, 1.0f);
            out = WriteLineVertex(out, toWorld, inner, color, u, 0.0f);
        }
        else
        {
            out = WriteLineVertex(out, toWorld, inner, color, u, 1.0f);
            out = WriteLineVertex(out, toWorld, outer, color, u, 0.0f);
        }
    }
    return out;
}
} // namespace linebuilder_detail


float LineCos(float angle) { return linebuilder_detail::TurnPolynomial(angle / linebuilder_detail::kTwoPi); }
// A sine is the cosine a quarter turn earlier: for half of pi, 0.25 - 0.25 gives 0 turns, and the
// result is about 1.
float LineSin(float angle) { return linebuilder_detail::TurnPolynomial(angle / linebuilder_detail::kTwoPi - 0.25f); }

float LineAtan2(float y, float x)
{
    // Both magnitudes being zero would divide zero by zero below, so this case returns 0.
    if (x == 0.0f && y == 0.0f)
        return 0.0f;
    float angle;
    if (std::fabs(x) >= std::fabs(y))
        angle = linebuilder_detail::Atan(std::fabs(y) / std::fabs(x));
    else
        angle = linebuilder_detail::kPi * 0.5f - linebuilder_detail::Atan(std::fabs(x) / std::fabs(y));
    // The angle so far belongs to the first quadrant; it is mirrored for negative x, then given
    // y's sign. For y = -1, x = -1: pi/4 becomes 3pi/4, then -3pi/4.
    if (x < 0.0f)
        angle = linebuilder_detail::kPi - angle;
    return std::copysign(angle, y);
}

uint32_t LineStripVertexCount(uint32_t n, int32_t c, int32_t k, bool loop)
{
    // The same clamp as the builder's: parameters that skipped their consistency check must not
    // size a buffer smaller than what is written into it.
    c = std::clamp(c, 0, LineParameters::kMaxCornerOrCapVertices);
    k = std::clamp(k, 0, LineParameters::kMaxCornerOrCapVertices);
    // Two vertices per point, plus one closing pair for a loop. An open line with n = 5, c = 2 and
    // k = 0 needs 10 + 2 * 2 * 3 = 22: one pair at each end and three pairs at each of the three
    // interior points.
    uint32_t count = 2 * n + (loop ? 2u : 0u);
    if (c > 0)
        count += 2u * static_cast<uint32_t>(c) * (loop ? n : (n >= 2 ? n - 2 : 0u));
    if (!loop && k >= 1)
        count += 4u * static_cast<uint32_t>(k) + 8u;
    return count;
}

LineVertex* WriteLineVertex(LineVertex* out, const Matrix4x4f& matrix, const Vector3f& point, Color32 color, float u, float v)
{
    const Vector3f p = matrix.MultiplyPoint3(point);
    out->x = p.x;
    out->y = p.y;
    out->z = p.z;
    out->color = color;
    out->u = u;
    out->v = v;
    return out + 1;
}

// Intersects the line through a perpendicular to a with the line through b perpendicular to b,
// which gives the mitre point for a half width of 1. For a = (0, 1) and b = (1, 0) the result is
// about (1, 1).
LineVec2 ComputeCornerOffset(LineVec2 a, LineVec2 b)
{
    // These are the slopes of the two edge lines. A unit vector with y = 0 gives an infinite
    // slope, and the clamp keeps the arithmetic below finite.
    const float sa = std::clamp(a.x / -a.y, -100000.0f, 100000.0f);
    const float sb = std::clamp(-b.x / b.y, -100000.0f, 100000.0f);
    LineVec2 r = a;
    if (std::fabs(sa - sb) >= 1e-5f)
    {
        const float ka = a.y - sa * a.x, kb = b.y - sb * b.x;
        const float x = (kb - ka) / (sa - sb);
        const float y = ka + sa * x;
        const LineVec2 diff{ a.x - b.x, a.y - b.y }, sum{ a.x + b.x, a.y + b.y };
        // Fades the mitre back to a when the two vectors are nearly equal or nearly opposite,
        // where the intersection is ill-conditioned. The fade begins once the squared length of
        // the difference or the sum falls below 0.02.
        const float f = std::min(std::clamp(50.0f * linebuilder_detail::LengthSquared(diff), 0.0f, 1.0f), std::clamp(50.0f * linebuilder_detail::LengthSquared(sum), 0.0f, 1.0f));
        r = LineVec2{ a.x + (x - a.x) * f, a.y + (y - a.y) * f };
    }
    const float l2 = linebuilder_detail::LengthSquared(r);
    // Limits a sharp mitre to four half widths while keeping its direction.
    if (l2 > 16.0f)
    {
        const float scale = 4.0f / std::sqrt(l2);
        r = LineVec2{ r.x * scale, r.y * scale };
    }
    return r;
}

// Fills points, lengths and normals, then the corners, and returns the total length. The record's
// pointCount, loop, alignment and array pointers must be set before the call.
float PrepareLinePoints(LineBuildRecord& record, const Matrix4x4f& toAlignment, const Vector3f* positions)
{
    const uint64_t P = record.pointCount;
    const bool loop = record.loop;
    const uint64_t n = loop ? P - 3 : P;
    float total = 0.0f;
    for (uint64_t i = 0; i < n; ++i)
    {
        const Vector3f p = toAlignment.MultiplyPoint3(positions[i]);
        record.points[i + (loop ? 1 : 0)] = Vector4f(p.x, p.y, p.z, 1.0f);
    }
    if (loop)
    {
        // A loop's real points sit at 1 to n, with the last one copied in front and the first two
        // behind, so neighbour reads need no wrapping. With P = 7 the slots hold points 4, 1, 2,
        // 3, 4, 1, 2.
        record.points[0] = record.points[n];
        record.points[n + 1] = record.points[1];
        record.points[n + 2] = record.points[2];
    }
    Vector3f remembered(0, 0, 0);
    bool haveRemembered = false;
    for (uint64_t i = 0; i < P; ++i)
    {
        // Point 0 has no predecessor, so it borrows the segment between points 0 and 1.
        const uint64_t j = std::max<uint64_t>(i, 1);
        const Vector3f e = linebuilder_detail::Sub(record.points[j - 1], record.points[j]);
        float length = std::sqrt(linebuilder_detail::LengthSquared(e));
        // lengths[i] is the distance from the previous point. Segments that exist only because of
        // a loop's padding count as zero, so the total covers the closed outline once.
        if ((!loop && i == 0) || (loop && (i <= 1 || i == P - 1)))
            length = 0.0f;
        record.lengths[i] = length;
        total += length;

        Vector3f d;
        if (linebuilder_detail::LengthSquared(e) >= 1e-6f)
        {
            d = e;
            remembered = e;
            haveRemembered = true;
        }
        else
        {
            // Coincident points give no direction, so the next segment is tried, then the last
            // usable direction, then the x axis.
            const Vector3f next = j < P - 1 ? linebuilder_detail::Sub(record.points[j], record.points[j + 1]) : e;
            if (linebuilder_detail::LengthSquared(next) >= 1e-6f)
            {
                d = next;
                remembered = next;
                haveRemembered = true;
            }
            else
                d = haveRemembered ? remembered : Vector3f(1, 0, 0);
        }

        const Vector4f& p = record.points[i];
        Vector3f v = record.alignment == kLineAlignTransformZ ? Vector3f(0, 0, -1) : Vector3f(p.x, p.y, p.z);
        v = Vector3f(linebuilder_detail::AwayFromZero(v.x), linebuilder_detail::AwayFromZero(v.y), linebuilder_detail::AwayFromZero(v.z));
        // With d.z at zero, the 0.01 that AwayFromZero puts into v.x and v.y drops out of the
        // cross product, leaving (d.y, -d.x).
        if (record.alignment == kLineAlignTransformZ)
            d.z = 0.0f;
        const LineVec2 cross{ v.y * d.z - v.z * d.y, v.z * d.x - v.x * d.z };
        const float l2 = linebuilder_detail::LengthSquared(cross);
        // A segment aimed straight along the view vector has no normal of its own: it keeps the
        // previous point's, so the strip stays finite.
        if (l2 > 1e-30f && std::isfinite(l2))
        {
            const float inv = 1.0f / std::sqrt(l2);
            record.normals[i] = LineVec2{ cross.x * inv, cross.y * inv };
        }
        else
            record.normals[i] = i > 0 ? record.normals[i - 1] : LineVec2{ 1.0f, 0.0f };
    }
    if (P > 2)
        for (uint64_t j = 0; j + 2 < P; ++j)
        {
            // Corner j belongs to point j + 1 and joins the segments before and after it, so this
            // pass has to wait until the normals are complete.
            const LineVec2 a{ -record.normals[j + 1].x, -record.normals[j + 1].y };
            const LineVec2 b{ -record.normals[j + 2].x, -record.normals[j + 2].y };
            record.corners[j] = ComputeCornerOffset(a, b);
        }
    // The floor keeps the caller's division by the total valid when the points all coincide.
    return std::max(total, 1e-6f);
}

LineVertex* WriteLinePointVertices(uint64_t i, LineVertex* out, const Matrix4x4f& toWorld, const LineBuildRecord& record, float width, float u,
                                   Color32 color)
{
    const float h = width * 0.5f;
    const uint64_t P = record.pointCount;
    const Vector4f& p = record.points[i];
    if (i > 0 && i < P - 1)
    {
        if (record.cornerVertices >= 1)
            return linebuilder_detail::WriteRoundCorner(i, out, toWorld, record, h, u, color);
        LineVec2 o = record.corners[i - 1];
        // When the half width exceeds a neighbouring segment, the offset is averaged with that
        // neighbour's corner to soften overlapping mitres. The index tests keep corners[i] and
        // corners[i - 2] inside the P - 2 entries.
        if (h > record.lengths[i + 1] && i < P - 2)
        {
            const LineVec2 next = record.corners[i];
            o = LineVec2{ o.x + (next.x - o.x) * 0.5f, o.y + (next.y - o.y) * 0.5f };
        }
        else if (i >= 2 && h > record.lengths[i])
        {
            const LineVec2 previous = record.corners[i - 2];
            o = LineVec2{ previous.x + (o.x - previous.x) * 0.5f, previous.y + (o.y - previous.y) * 0.5f };
        }
        out = WriteLineVertex(out, toWorld, Vector3f(p.x + h * o.x, p.y + h * o.y, p.z), color, u, 1.0f);
        return WriteLineVertex(out, toWorld, Vector3f(p.x - h * o.x, p.y - h * o.y, p.z), color, u, 0.0f);
    }
    // The start cap is written before the end pair and the final cap after it, so the strip runs
    // continuously along the line.
    if (record.capVertices >= 1 && i == 0)
        out = linebuilder_detail::WriteRoundCap(i, out, toWorld, record, h, u, color, 0);
    const LineVec2 n = record.normals[std::min<uint64_t>(i + 1, P - 1)];
    out = WriteLineVertex(out, toWorld, Vector3f(p.x - n.x * h, p.y - n.y * h, p.z), color, u, 1.0f);
    out = WriteLineVertex(out, toWorld, Vector3f(p.x + n.x * h, p.y + n.y * h, p.z), color, u, 0.0f);
    if (record.capVertices >= 1 && i == P - 1)
        out = linebuilder_detail::WriteRoundCap(i, out, toWorld, record, h, u, color, 1);
    return out;
}

// Returns the slot after the last vertex written, or out unchanged when there are fewer than two
// points, or fewer than three for a loop. That early exit also keeps P - 2 and count - 1 from
// wrapping below zero.
LineVertex* BuildLineStrip(LineVertex* out, const LineParameters& parameters, const Matrix4x4f& toAlignment, const Matrix4x4f& toWorld,
                           const Vector3f* positions, uint32_t count, bool loop)
{
    const uint64_t P = loop ? static_cast<uint64_t>(count) + 2 : count;
    if (P < 2 || (loop && count < 3))
        return out;
    // One temporary block for the record's arrays, from the stack's cousin: the temporary label.
    const size_t cornerCount = P - 2;
    const size_t bytes = P * sizeof(Vector4f) + P * sizeof(float) + P * sizeof(LineVec2) + std::max<size_t>(cornerCount, 1) * sizeof(LineVec2);
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(bytes, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    LineBuildRecord record;
    // The Vector4f array comes first and so takes the block's 16 byte alignment. The offsets below
    // must follow the same order and sizes as the byte count above.
    record.points = reinterpret_cast<Vector4f*>(block);
    record.lengths = reinterpret_cast<float*>(block + P * sizeof(Vector4f));
    record.normals = reinterpret_cast<LineVec2*>(block + P * (sizeof(Vector4f) + sizeof(float)));
    record.corners = reinterpret_cast<LineVec2*>(block + P * (sizeof(Vector4f) + sizeof(float) + sizeof(LineVec2)));
    record.cornerVertices = std::clamp(parameters.numCornerVertices, 0, LineParameters::kMaxCornerOrCapVertices);
    record.capVertices = std::clamp(parameters.numCapVertices, 0, LineParameters::kMaxCornerOrCapVertices);
    record.pointCount = P;
    record.alignment = parameters.alignment;
    record.loop = loop;

    const float total = PrepareLinePoints(record, toAlignment, positions);
    const int32_t mode = parameters.textureMode;
    const bool perSegment = mode == kLineTextureDistributePerSegment || mode == kLineTextureRepeatPerSegment;
    // Tile mode multiplies t back into distance. Segments of length 1 and 3 give t = 0, 0.25, 1,
    // hence u = 0, 1, 4 when tiled. Repeating per segment makes u about equal to the point index.
    const float scale = mode == kLineTextureTile ? total : (mode == kLineTextureRepeatPerSegment ? static_cast<float>(P - 1) : 1.0f);
    const float step = 1.0f / static_cast<float>(P - 1);
    // A local cache: the curve's own caches are not for concurrent readers.
    AnimationCurve::Cache cache;
    float accumulated = 0.0f;
    // A loop visits 1 to P - 2, which ends on the copy of its first point and closes the strip.
    // These are interior indexes, so a loop gets no caps.
    const uint64_t first = loop ? 1 : 0, last = loop ? P - 2 : count - 1;
    for (uint64_t i = first; i <= last; ++i)
    {
        float t;
        if (perSegment)
            t = static_cast<float>(i) * step;
        else
        {
            accumulated += record.lengths[i];
            t = accumulated / total;
        }
        const float t01 = std::clamp(t, 0.0f, 1.0f);
        const float u = scale * t;
        // The gradient evaluates four times per call; one is needed, so the value is repeated and
        // only the first colour is used.
        const float times[4] = { t01, t01, t01, t01 };
        Color32 colors[4];
        parameters.colorGradient.Evaluate4ByMode(times, colors);
        const float width = parameters.widthCurve.Evaluate(t01, &cache) * parameters.widthMultiplier;
        out = WriteLinePointVertices(i, out, toWorld, record, width, u, colors[0]);
    }
    FreeMemory(block, kMemTempJobAlloc);
    return out;
}
