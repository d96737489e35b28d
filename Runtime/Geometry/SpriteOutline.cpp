/*
 * Turns a sprite's alpha channel into closed polygons by tracing on a grid of pixel corners.
 * Generate builds the opaque mask, marks its corners in m_Reference, copies them to m_Working and
 * calls TraceNextContour until no corner is set. Each trace ends in EraseContour, which flips the
 * enclosed corners of m_Working so that holes show up as set regions in their turn, while the
 * unchanged m_Reference tells holes from outer outlines. Kept contours are then reduced to
 * corners, pushed outward along their normals, bounded, simplified and rounded, in that order.
 */
#include "Runtime/Geometry/SpriteOutline.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace spriteoutline_detail
{
// Neighbour table of the contour tracer, index 0..7.
const int kNeighbourX[8] = { -1, -1, 0, 1, 1, 1, 0, -1 };
// The entries go round in 45-degree steps from the left neighbour (index 0) through the row y - 1
// (index 2 is straight across). The tracer's scan and the nearness test in ReduceToCorners both
// depend on this order.
const int kNeighbourY[8] = { 0, -1, -1, -1, 0, 1, 1, 1 };

// Gives -1 for (0, 0) and for offsets longer than one step. The callers pass adjacent offsets
// only: the tracer's previous corner, or a clamped step that is not zero.
int DirectionIndex(int dx, int dy)
{
    for (int i = 0; i < 8; ++i)
        if (kNeighbourX[i] == dx && kNeighbourY[i] == dy)
            return i;
    return -1;
}

float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

Vector2f Rot(const Vector2f& v)
{
    return Vector2f(-v.y, v.x);
}

Vector2f NormalizeOrZero(const Vector2f& v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    return len > 0.00001f ? Vector2f(v.x / len, v.y / len) : Vector2f(0.0f, 0.0f);
}

// Adds the unit normals of the two edges meeting at v. For p (0, 0), v (20, 0), n (20, 10) they
// are (0, -1) and (1, 0), giving about (0.71, -0.71), which points out of the shape. The direction
// depends on the winding, so contours must be oriented first. At a spike that doubles back the two
// cancel and the normal is zero.
Vector2f VertexNormal(const Vector2f& p, const Vector2f& v, const Vector2f& n)
{
    const Vector2f a = NormalizeOrZero(Rot(p - v));
    const Vector2f b = NormalizeOrZero(Rot(v - n));
    return NormalizeOrZero(a + b);
}

OutlinePoint MakePoint(float x, float y)
{
    // Value initialisation zeroes the normal, so a point whose normal is never computed is not
    // moved by the outward offset.
    OutlinePoint p{};
    p.x = x;
    p.y = y;
    return p;
}

// The split rule of the corner reduction between contour indices s and e (cyclic).
void SplitBetween(const dynamic_array<Vector2f>& c, size_t s, size_t e, dynamic_array<OutlinePoint>& out, int depth)
{
    const size_t n = c.size();
    if (e == s || e == (s + 1) % n || depth > 64)
        return;
    const Vector2f S = c[s], E = c[e];
    float best = -1.0f;
    size_t bestIndex = s;
    // The range may wrap past the end of the contour, so the loop stops by index and not by
    // comparison. It includes e, whose cross product is 0.
    for (size_t i = (s + 1) % n;; i = (i + 1) % n)
    {
        const float d = std::fabs(Cross(E - S, c[i] - S));
        if (d > best)
        {
            best = d;
            bestIndex = i;
        }
        if (i == e)
            break;
    }
    // The cross product is the distance from the line S-E times its length, so this asks for more
    // than half a pixel along the minor axis. From (0, 0) to (10, 0), a point at (5, 1) gives 10
    // against 5 and splits.
    if (best <= 0.5f * std::max(std::fabs(E.x - S.x), std::fabs(E.y - S.y)))
        return;
    // First half, split point, second half: this order keeps the output in contour order.
    SplitBetween(c, s, bestIndex, out, depth + 1);
    out.push_back(MakePoint(c[bestIndex].x, c[bestIndex].y));
    SplitBetween(c, bestIndex, e, out, depth + 1);
}

// Corners of a traced contour, then the split points between them.
void ReduceToCorners(const dynamic_array<Vector2f>& c, dynamic_array<OutlinePoint>& out)
{
    const size_t n = c.size();
    dynamic_array<size_t> corners(kMemTempAlloc);
    int first = -1;
    int used[3];
    int usedCount = 0;
    // The scan does not join the last run to the first, so a corner at contour[0] goes unnoticed
    // here. For a 20 x 10 rectangle it finds (20, 0), (20, 10) and (0, 10); SplitBetween then adds
    // (0, 0) between the last and the first.
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f a = c[i], b = c[(i + 1) % n];
        const int dx = static_cast<int>(a.x - b.x), dy = static_cast<int>(a.y - b.y);
        if (dx == 0 && dy == 0)
            continue;
        const int dir = DirectionIndex(std::clamp(dx, -1, 1), std::clamp(dy, -1, 1));
        if (first < 0)
        {
            first = dir;
            used[0] = dir;
            usedCount = 1;
            continue;
        }
        // A run lasts while its steps stay within 45 degrees of its first direction and use no
        // more than two directions. That lets a slanted edge alternate between, say, 4 and 5,
        // while a following 3 or 6 ends it.
        const bool near = dir == first || dir == (first + 1) % 8 || dir == (first + 7) % 8;
        const bool known = std::find(used, used + usedCount, dir) != used + usedCount;
        const int distinct = usedCount + (known ? 0 : 1);
        if (near && distinct < 3)
        {
            if (!known)
                used[usedCount++] = dir;
            continue;
        }
        corners.push_back(i);
        first = -1; // the next step starts a new run
        usedCount = 0;
    }
    const size_t k = corners.size();
    for (size_t j = 0; j < k; ++j)
    {
        // The last pair wraps round to corners[0]. Pushing only the end of each pair emits every
        // corner once.
        const size_t s = corners[j], e = corners[(j + 1) % k];
        SplitBetween(c, s, e, out, 0);
        out.push_back(MakePoint(c[e].x, c[e].y));
    }
}
} // namespace spriteoutline_detail

// ---- OutlineCornerGrid ------------------------------------------------------------------------

void OutlineCornerGrid::Resize(int32_t width, int32_t height)
{
    m_Width = width;
    m_Height = height;
    // Generate only sets bits in a resized grid, so those of an earlier image must not survive.
    m_Bits.Resize(0);
    m_Bits.Resize(static_cast<size_t>(width) * static_cast<size_t>(height), false);
}

bool OutlineCornerGrid::Get(int32_t x, int32_t y) const
{
    // The tracer probes all eight neighbours, which lie outside the grid for corners on its
    // border.
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return false;
    return m_Bits.Test(static_cast<size_t>(y) * m_Width + x);
}

void OutlineCornerGrid::Set(int32_t x, int32_t y, bool value)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    m_Bits.Set(static_cast<size_t>(y) * m_Width + x, value);
}

bool OutlineCornerGrid::FindFirstSet(int32_t& x, int32_t& y) const
{
    const uint32_t* words = m_Bits.Words();
    const size_t wordCount = m_Bits.WordCount();
    for (size_t w = 0; w < wordCount; ++w)
    {
        if (words[w] == 0)
            continue;
        // The count of trailing zeros is undefined for 0, hence the skip above. Bit 3 of word 1 is
        // index 35, which in a grid 21 wide is x 14, y 1.
        const size_t index = w * 32 + static_cast<size_t>(__builtin_ctz(words[w]));
        if (index >= m_Bits.Size())
            return false;
        x = static_cast<int32_t>(index % m_Width);
        y = static_cast<int32_t>(index / m_Width);
        return true;
    }
    return false;
}

// ---- OutlinePath ------------------------------------------------------------------------------

OutlinePath::OutlinePath()
    : points(kMemGeometry), basePoints(kMemGeometry), workList(kMemGeometry)
{
}

// The bounds come from the points, so these must be filled in before the call.
void OutlinePath::SetImageSize(int32_t width, int32_t height)
{
    imageWidth = width;
    imageHeight = height;
    ComputeBounds();
}

bool OutlinePath::ComputeVertexNormal(int index)
{
    const int n = static_cast<int>(points.size());
    if (n < 3)
        return false;
    OutlinePoint& v = points[index];
    // Adding n keeps the dividend from going negative when index is 0.
    const OutlinePoint& p = points[(index + n - 1) % n];
    const OutlinePoint& q = points[(index + 1) % n];
    const Vector2f normal = spriteoutline_detail::VertexNormal(Vector2f(p.x, p.y), Vector2f(v.x, v.y), Vector2f(q.x, q.y));
    v.nx = normal.x;
    v.ny = normal.y;
    return true;
}

void OutlinePath::ComputeBounds()
{
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = FLT_MIN, y1 = FLT_MIN;
    for (const OutlinePoint& p : points)
    {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    const float w = static_cast<float>(imageWidth), h = static_cast<float>(imageHeight);
    // Points pushed past the image do not widen the bounds: in an image 20 wide, -0.7 becomes 0
    // and 20.7 becomes 20.
    minX = std::clamp(x0, 0.0f, w);
    minY = std::clamp(y0, 0.0f, h);
    maxX = std::clamp(x1, 0.0f, w);
    maxY = std::clamp(y1, 0.0f, h);
}

// ---- SpriteOutlineGenerator -------------------------------------------------------------------

bool SpriteOutlineGenerator::TraceNextContour(dynamic_array<Vector2f>& contour, int32_t& kind, float& signedArea)
{
    using namespace spriteoutline_detail;
    int32_t sx, sy;
    if (!m_Working.FindFirstSet(sx, sy))
        return false;
    // A start corner that was set in the original grid belongs to an opaque region; one set only
    // by an earlier erase lies in a hole.
    kind = m_Reference.Get(sx, sy) ? kOutlineOuter : kOutlineHole;
    contour.clear();
    signedArea = 0.0f;
    // The start has the lowest set index, so its left neighbour is clear and serves as the corner
    // the trace came from.
    int32_t cx = sx, cy = sy, px = sx - 1, py = sy;
    // Every corner can be visited at most from each of its eight sides.
    const size_t limit = static_cast<size_t>(m_Working.Width()) * m_Working.Height() * 8 + 8;
    for (size_t step = 0; step < limit; ++step)
    {
        contour.push_back(Vector2f(float(cx), float(cy)));
        const int back = DirectionIndex(px - cx, py - cy);
        int found = -1;
        // The scan turns from the previous corner and tries that corner last, at k = 8, so a line
        // one corner wide is walked back along its other side.
        for (int k = 1; k <= 8; ++k)
        {
            const int d = (back + k) % 8;
            if (m_Working.Get(cx + kNeighbourX[d], cy + kNeighbourY[d]))
            {
                found = d;
                break;
            }
        }
        if (found < 0)
            break; // an isolated corner: the contour ends where it stands
        const int32_t nx = cx + kNeighbourX[found], ny = cy + kNeighbourY[found];
        // Running shoelace sum; the border of a 20 x 10 rectangle adds up to 200.
        signedArea += (float(cx) * float(ny) - float(cy) * float(nx)) * 0.5f;
        px = cx;
        py = cy;
        cx = nx;
        cy = ny;
        if (cx == sx && cy == sy)
            break;
    }
    // Erasing happens even for contours that Generate drops; otherwise the next call would start
    // at the same corner again.
    EraseContour(contour);
    return true;
}

// Flips the enclosed corners by parity: each crossing of a row toggles the span between the
// crossing and the fixed column x0. For a square from 0 to 4, row 2 is crossed at x 4, toggling 0
// to 3, and at x 0, toggling nothing.
void SpriteOutlineGenerator::EraseContour(const dynamic_array<Vector2f>& contour)
{
    const size_t n = contour.size();
    if (n == 0)
        return;
    const int32_t x0 = static_cast<int32_t>(contour[0].x);
    // Start the run walk at a row change, so that no run wraps around the end of the list.
    size_t start = 0;
    bool rowChange = false;
    for (size_t i = 0; i < n; ++i)
    {
        if (contour[i].y != contour[(i + n - 1) % n].y)
        {
            start = i;
            rowChange = true;
            break;
        }
    }
    auto at = [&](size_t k) -> const Vector2f& { return contour[(start + k) % n]; };
    auto toggleSpan = [&](int32_t y, int32_t x) {
        const int32_t lo = std::min(x, x0), hi = std::max(x, x0);
        for (int32_t xx = lo; xx < hi; ++xx)
            m_Working.Toggle(xx, y);
    };
    if (rowChange)
    {
        size_t k = 0;
        while (k < n)
        {
            const float y = at(k).y;
            const float cameFrom = at((k + n - 1) % n).y;
            size_t end = k;
            int32_t crossing = static_cast<int32_t>(at(k).x);
            while (end + 1 < n && at(end + 1).y == y)
            {
                const Vector2f& prev = at(end);
                const Vector2f& next = at(end + 1);
                // While the contour runs along a row, the crossing follows it only when heading
                // right from a smaller y or left from a larger one. Arriving from row 3 and
                // running along row 4 from x 5 to 8 puts it at 8.
                if ((next.x > prev.x && cameFrom < y) || (next.x < prev.x && cameFrom > y))
                    crossing = static_cast<int32_t>(next.x);
                ++end;
            }
            const float leavesTo = at((end + 1) % n).y;
            const int32_t row = static_cast<int32_t>(y);
            toggleSpan(row, crossing);
            // The contour returned to the row it came from, so it touched this row without
            // crossing it; the second toggle undoes the first.
            if (leavesTo == cameFrom)
                toggleSpan(row, crossing);
            k = end + 1;
        }
    }
    // The parity fill leaves border corners in either state, so they are cleared explicitly, after
    // the toggling.
    for (const Vector2f& p : contour)
        m_Working.Set(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y), false);
}

void SpriteOutlineGenerator::Generate(const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t alphaTolerance,
    bool holeDetection, int32_t extrude, float detail, float outwardOffset)
{
    using namespace spriteoutline_detail;
    const size_t pixelCount = static_cast<size_t>(width) * height;
    DynamicBitSet mask(pixelCount, false, kMemTempAlloc);
    for (size_t i = 0; i < pixelCount; ++i)
        if (rgba[i * 4 + 3] > alphaTolerance)
            mask.Set(i);

    if (extrude != 0 && width > 0 && height > 0)
    {
        // City-block distance to the mask in two passes.
        const int32_t far = static_cast<int32_t>(width + height);
        dynamic_array<int32_t> distance(pixelCount, 0, kMemTempAlloc);
        for (size_t i = 0; i < pixelCount; ++i)
            distance[i] = mask.Test(i) ? 0 : far;
        // The first pass carries distances right and down, the second left and up. In a row of
        // five with only pixel 2 opaque, the first leaves 0, 1, 2 from there on and the second
        // completes 2, 1, 0, 1, 2.
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                const size_t i = static_cast<size_t>(y) * width + x;
                if (mask.Test(i))
                    continue;
                if (y > 0)
                    distance[i] = std::min(distance[i], distance[i - width] + 1);
                if (x > 0)
                    distance[i] = std::min(distance[i], distance[i - 1] + 1);
            }
        for (uint32_t y = height; y-- > 0;)
            for (uint32_t x = width; x-- > 0;)
            {
                const size_t i = static_cast<size_t>(y) * width + x;
                if (y + 1 < height)
                    distance[i] = std::min(distance[i], distance[i + width] + 1);
                if (x + 1 < width)
                    distance[i] = std::min(distance[i], distance[i + 1] + 1);
            }
        for (size_t i = 0; i < pixelCount; ++i)
            if (distance[i] <= extrude)
                mask.Set(i);
    }

    // Each opaque pixel marks its four corners, so a transparent gap one pixel wide disappears:
    // its corners belong to the pixels on either side.
    m_Reference.Resize(static_cast<int32_t>(width) + 1, static_cast<int32_t>(height) + 1);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (mask.Test(static_cast<size_t>(y) * width + x))
            {
                const int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
                m_Reference.Set(ix, iy, true);
                m_Reference.Set(ix + 1, iy, true);
                m_Reference.Set(ix, iy + 1, true);
                m_Reference.Set(ix + 1, iy + 1, true);
            }
    m_Working = m_Reference;

    // Paths of earlier calls stay in m_Paths and must not be simplified and rounded again below.
    const size_t firstNew = m_Paths.size();
    float signedTotal = 0.0f;
    dynamic_array<Vector2f> contour(kMemTempAlloc);
    int32_t kind;
    float signedArea;
    while (TraceNextContour(contour, kind, signedArea))
    {
        const float area = std::fabs(signedArea);
        if (area < 4.0f)
            continue;
        if (kind == kOutlineHole && (!holeDetection || (detail < 0.0f && area < 0.25f * float(width) * float(height))))
            continue;
        // Outer paths get positive area and holes negative, so that the computed normals point
        // away from the opaque pixels in both cases.
        if ((kind == kOutlineOuter && signedArea < 0.0f) || (kind == kOutlineHole && signedArea > 0.0f))
            std::reverse(contour.begin(), contour.end());

        OutlinePath& path = m_Paths.push_back();
        path.imageWidth = static_cast<int32_t>(width);
        path.imageHeight = static_cast<int32_t>(height);
        path.kind = kind;
        path.area = area;
        if (contour.size() >= 3)
        {
            ReduceToCorners(contour, path.points);
            const int count = static_cast<int>(path.points.size());
            for (int i = 0; i < count; ++i)
                path.ComputeVertexNormal(i);
            // Runs after all normals are known, since moving a point earlier would tilt the
            // normals of its neighbours.
            for (OutlinePoint& p : path.points)
            {
                p.x += p.nx * outwardOffset;
                p.y += p.ny * outwardOffset;
            }
        }
        path.ComputeBounds();
        // Simplify starts from the base points, so they have to include the outward offset.
        path.basePoints = path.points;
        signedTotal += kind == kOutlineOuter ? area : -area;
    }

    if (detail < 0.0f)
        detail = ComputeAutomaticDetail(m_Paths, signedTotal);
    for (size_t i = firstNew; i < m_Paths.size(); ++i)
    {
        m_Paths[i].Simplify(detail);
        for (OutlinePoint& p : m_Paths[i].points)
        {
            // Halves round up for either sign: 2.5 becomes 3 and -2.5 becomes -2.
            p.x = std::floor(p.x + 0.5f);
            p.y = std::floor(p.y + 0.5f);
        }
    }
}

OutlinePath SpriteOutlineGenerator::GetCleanPath(int index) const
{
    OutlinePath copy = m_Paths[index];
    copy.RemoveRedundantPoints();
    return copy;
}

bool SpriteOutlineGenerator::GetBounds(OutlineRect& out) const
{
    if (m_Paths.empty())
        return false;
    // Starts from an inverted box, which the first path replaces.
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    for (const OutlinePath& p : m_Paths)
    {
        x0 = std::min(x0, p.minX);
        y0 = std::min(y0, p.minY);
        x1 = std::max(x1, p.maxX);
        y1 = std::max(y1, p.maxY);
    }
    out = OutlineRect{ x0, y0, x1 - x0, y1 - y0 };
    return true;
}
