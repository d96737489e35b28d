/*
 * Carries a sprite's physics outline, either polygon paths or a box, from the sprite's old size to
 * a new size at which it is nine-sliced, stretched or tiled. For polygons, the schedule call cuts
 * the input into nine border regions on the calling thread, then one job per new slice repeats its
 * region's pieces over its tiles, and a combine step appends the results to the destination. For a
 * box, a single job sends the two corners through the same slice code and pairs the resulting
 * positions into rectangles. One heap block holds the state shared by the steps, and whichever
 * step ends the run frees it. The destination is borrowed, so it must stay alive until the fence
 * completes.
 */
#include "Runtime/Physics2D/SpriteTilingShape2D.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace spritetilingshape2d_detail
{
// The old layout's grid: per axis the outer low edge, the two inner lines, the outer high edge.
struct Grid
{
    // Axis 0 is x and axis 1 is y, measured with the pivot at zero. Width 4, pivot 0.5 and borders
    // of 1 give -2, -1, 1, 2.
    float edges[2][4];
    float Inner(int axis, int line) const { return edges[axis][1 + line]; }
    // A region's lower-left corner: the outer edge for the first cell, else the inner line.
    float Origin(int axis, int cell) const { return edges[axis][cell]; }
    // The high line is tested first and a value on a line goes to the higher cell. The outer edges
    // are not tested, so a point beyond the sprite still lands in an outer cell.
    int Cell(int axis, float v) const { return v >= edges[axis][2] ? 2 : v >= edges[axis][1] ? 1 : 0; }
    // Row times three plus column, counted from the lower left. The slices' index uses the same
    // numbering, which is how a region finds its slice.
    int Region(const Vector2f& p) const { return Cell(1, p.y) * 3 + Cell(0, p.x); }
    // Into a region's cell; the outer cells are open towards the outside.
    Vector2f ClampInto(int region, const Vector2f& p) const
    {
        const int column = region % 3, row = region / 3;
        Vector2f v = p;
        if (column > 0)
            v.x = std::max(v.x, edges[0][column]);
        if (column < 2)
            v.x = std::min(v.x, edges[0][column + 1]);
        if (row > 0)
            v.y = std::max(v.y, edges[1][row]);
        if (row < 2)
            v.y = std::min(v.y, edges[1][row + 1]);
        return v;
    }
    // The slice job expects coordinates that start at zero in the cell's lower-left corner. A
    // point outside the sprite's low edge comes out negative.
    Vector2f Relative(int region, const Vector2f& p) const { return Vector2f(p.x - Origin(0, region % 3), p.y - Origin(1, region / 3)); }
};

// The border is read as x left, y bottom, z right, w top, in the units of the size, while the
// pivot is a fraction of it.
Grid MakeGrid(const SpriteTilingProperty& p)
{
    const float W = p.oldSize.x, H = p.oldSize.y;
    Grid g;
    g.edges[0][0] = -p.pivot.x * W;
    g.edges[0][1] = p.border.x - p.pivot.x * W;
    g.edges[0][2] = W - p.border.z - p.pivot.x * W;
    g.edges[0][3] = W - p.pivot.x * W;
    g.edges[1][0] = -p.pivot.y * H;
    g.edges[1][1] = p.border.y - p.pivot.y * H;
    g.edges[1][2] = H - p.border.w - p.pivot.y * H;
    g.edges[1][3] = H - p.pivot.y * H;
    return g;
}

// Kept squared to spare a root: callers compare it with squared limits or just order by it.
float DistanceSquared(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The split's duplicate rule: nothing within 1e-5 of the path's last or first point.
void AppendUnique(Polygon2D& path, const Vector2f& p)
{
    // Testing the first point as well keeps a path from repeating its start when it closes. Points
    // in between are not tested, so a path may come back to an earlier place.
    if (!path.empty() && (DistanceSquared(path.back(), p) <= 1e-10f || DistanceSquared(path.front(), p) <= 1e-10f))
        return;
    path.push_back(p);
}

// The tiling's rule: nothing within the merge distance of any point of the path.
void AppendMerged(Polygon2D& path, const Vector2f& p, float mergeDistance)
{
    // With a merge distance of zero exact duplicates are still dropped, because the test below
    // includes equality.
    const float d2 = mergeDistance * mergeDistance;
    for (const Vector2f& q : path)
        if (DistanceSquared(p, q) <= d2)
            return;
    path.push_back(p);
}

} // namespace spritetilingshape2d_detail

// An insertion sort: an edge collects at most four points, and a point moves only past points
// strictly farther, so that equal distances keep their collected order. (std::stable_sort's
// buffered merge, inlined over these fixed arrays, made GCC 12 report out-of-bounds accesses
// on paths that cannot run.)
void SortTilingPointsByDistance(TilingPoint* first, TilingPoint* last)
{
    for (TilingPoint* next = first; next != last; ++next)
    {
        // A copy, because the shifting below overwrites this slot. Distances 1, 3, 2 move the 3 up
        // one place and put the 2 in the gap.
        const TilingPoint moving = *next;
        TilingPoint* at = next;
        for (; at != first && moving.distance < at[-1].distance; --at)
            *at = at[-1];
        *at = moving;
    }
}

namespace spritetilingshape2d_detail
{
// The points an edge collects, sorted by SortTilingPointsByDistance.
using Collected = TilingPoint;

// Gives each region one empty path per input path, so that the split can address
// regions[region][path] directly and pieces of different input paths never mix.
void ResetRegionLists(TilingRegionPaths (&regions)[9], size_t pathCount)
{
    for (TilingRegionPaths& region : regions)
    {
        region.clear();
        for (size_t i = 0; i < pathCount; ++i)
            region.push_back(Polygon2D(kMemTempJobAlloc));
    }
}

// Places the new rectangle so that the pivot stays at zero: size 6 by 4 with pivot 0.5, 0.5 starts
// at -3, -2.
void LayOutNewSlices(SpriteTilingShapeJobData& data)
{
    const SpriteTilingProperty& p = data.property;
    const Vector2f origin(-p.newSize.x * p.pivot.x, -p.newSize.y * p.pivot.y);
    data.sliceCount = ComputeNineSlices(p.border, origin, p.newSize, p.oldSize, data.slices);
}

// The label must be the one the schedule functions allocate with. The destination is not owned by
// the block and survives it.
void FreeJobData(SpriteTilingShapeJobData* data) { ORVEX_DELETE(data, kMemTempJobAlloc); }

// Two calls at once would pick the same index, so the combine step and the box job append here
// while the parallel slice jobs fill their own lists.
void AppendToDestination(PolygonPathSet& destination, const Polygon2D& path)
{
    const size_t index = destination.GetPathCount();
    destination.SetPathCount(index + 1);
    destination.SetPath(static_cast<int32_t>(index), path);
}

// Whole tile, one axis: inside the cell (or before a closed low side) the coordinate stretches
// about the cell's centre; outside it keeps its distance from the stretched cell.
float MapWhole(float v, float half, float size, float tile, bool closedLow)
{
    // The result is measured from the tile's centre. With size 2, half 1 and tile 3, v = 2 gives
    // (2 - 1) * 3 / 2 = 1.5, the tile's right edge.
    if ((v >= 0.0f && v <= size) || (v < 0.0f && closedLow))
        return (v - half) * tile / size;
    // The overhang is not scaled. With the same numbers v = 2.5 lies 0.5 beyond the cell and gives
    // 1.5 + 0.5 = 2; on an open low side v = -0.5 gives -2.
    const float beyond = std::fabs(v - half) - half;
    return (v - half < 0.0f ? -1.0f : 1.0f) * (0.5f * tile + beyond);
}

// A side is closed where another column or row of the nine-cell grid adjoins it, and open on the
// sprite's outside, where the outline may overhang. The middle cell is closed on all four sides,
// the lower-left one on its right and top.
struct SliceSides
{
    bool closedLeft, closedRight, closedBottom, closedTop;
};

// Cut tile: a region point in the visible E x G part's frame; false when it lies beyond a closed
// side of it (polygon mode leaves such points to the crossings).
bool PlaceInCutTile(const Vector2f& q, const NineSlice& slice, const SliceSides& sides, float E, float G, Vector2f& v)
{
    // The output is filled even when the point is refused, because the caller needs it as an end
    // of the edge whose crossings it looks for.
    v = q;
    if (sides.closedLeft && v.x < 0.0f)
        v.x = 0.0f;
    if (sides.closedBottom && v.y < 0.0f)
        v.y = 0.0f;
    // Past the visible part on one axis: refused at a closed side, else moved back over the part
    // the cut left out (or onto the visible edge when the point lies inside the source).
    const auto fitAxis = [](float& c, float visible, float source, bool closed) {
        // With 1 visible of a source of 2, c = 1.5 is refused at a closed side and becomes 1 at an
        // open one, while c = 2.5 at an open side becomes 2.5 - 1 = 1.5 and keeps its overhang of
        // 0.5.
        if (c <= visible)
            return true;
        if (closed)
            return false;
        // The lower bound of zero matters when the visible part is larger than the source: nothing
        // was left out then, and the point must not move outwards.
        c = c > source ? c - std::max(source - visible, 0.0f) : visible;
        return true;
    };
    // Both axes are fitted before the results are joined. Joining the calls directly with && would
    // skip y whenever x is refused and leave y unfitted in the output.
    const bool placedX = fitAxis(v.x, E, slice.sourceSize.x, sides.closedRight);
    const bool placedY = fitAxis(v.y, G, slice.sourceSize.y, sides.closedTop);
    return placedX && placedY;
}

// Open sides are left unclamped so that an overhang past the sprite's edge is kept.
Vector2f ClampIntoVisible(const Vector2f& p, const SliceSides& sides, float E, float G)
{
    Vector2f v = p;
    if (sides.closedLeft)
        v.x = std::max(v.x, 0.0f);
    if (sides.closedBottom)
        v.y = std::max(v.y, 0.0f);
    if (sides.closedRight)
        v.x = std::min(v.x, E);
    if (sides.closedTop)
        v.y = std::min(v.y, G);
    return v;
}

// The positions one box corner takes in every tile of its slice, and that slice's tiling.
struct CornerTiles
{
    // Either one entry per tile, row by row from the bottom, or a single entry when one tile is
    // enough; columns and rows then stay 1.
    dynamic_array<Vector2f> positions{ kMemTempJobAlloc };
    int columns = 1, rows = 1;
    float tileX = 0, tileY = 0;
    Vector2f slicePosition;
};

// Returns a position in the slice list, not a region number. An exact match wins; otherwise the
// first slice in list order that the region's table row names is taken, whatever its place in that
// row. Corner regions have no substitute, and -1 entries are padding.
int FallbackSlice(const SpriteTilingShapeJobData& data, int region)
{
    for (int32_t s = 0; s < data.sliceCount; ++s)
        if (data.slices[s].index == region)
            return s;
    static const int kFallbacks[9][4] = { { -1, -1, -1, -1 }, { 0, 2, -1, -1 }, { -1, -1, -1, -1 }, { 0, 6, -1, -1 }, { 1, 3, 5, 7 },
                                          { 2, 8, -1, -1 },   { -1, -1, -1, -1 }, { 6, 8, -1, -1 }, { -1, -1, -1, -1 } };
    for (int32_t s = 0; s < data.sliceCount; ++s)
        for (int index : kFallbacks[region])
            if (index >= 0 && data.slices[s].index == index)
                return s;
    return -1;
}

// Runs lower left, upper left, upper right, lower right, which is clockwise when left is below
// right and bottom below top.
void EmitRectangle(PolygonPathSet& destination, float left, float bottom, float right, float top)
{
    Polygon2D path(kMemTempJobAlloc);
    path.push_back(Vector2f(left, bottom));
    path.push_back(Vector2f(left, top));
    path.push_back(Vector2f(right, top));
    path.push_back(Vector2f(right, bottom));
    AppendToDestination(destination, path);
}

// These three adapt the job system's untyped pointer. The index counts entries of the slice list,
// not regions.
void ForEachSliceJob(void* userData, unsigned index) { SpriteTilingShapeSliceJob(static_cast<SpriteTilingShapeJobData*>(userData), index); }
void CombineJob(void* userData) { CombineSpriteTilingShapes(static_cast<SpriteTilingShapeJobData*>(userData)); }
void BoxJob(void* userData) { SpriteTilingBoxJob(static_cast<SpriteTilingShapeJobData*>(userData)); }
} // namespace spritetilingshape2d_detail

SpriteTilingShapeJobData::SpriteTilingShapeJobData()
    : destination(nullptr), mergeDistance(0.0f), minimumPoints(1), boxMode(false), sliceCount(0), slices{}, boxMinimum(0, 0), boxMaximum(0, 0)
{
    for (int r = 0; r < 9; ++r)
    {
        // Sets the label of the outer lists; the paths put into them name theirs where they are
        // built.
        inputPaths[r].set_memory_label(kMemTempJobAlloc);
        outputPaths[r].set_memory_label(kMemTempJobAlloc);
    }
}

// Walks each closed path edge by edge. An edge that changes region leaves its crossings in the
// cells beside each crossed line, then its end point goes to its own region, so every region
// receives a closed piece in its own coordinates.
void SplitPathsIntoNineRegions(const SpriteTilingProperty& property, const PolygonPathSet& input, TilingRegionPaths (&regions)[9])
{
    using namespace spritetilingshape2d_detail;
    const Grid g = MakeGrid(property);
    const size_t pathCount = input.GetPathCount();
    ResetRegionLists(regions, pathCount);
    // At most two lines per axis are crossed, each collected for six regions.
    Collected collected[9][4];
    for (size_t pi = 0; pi < pathCount; ++pi)
    {
        const Polygon2D& path = input.GetPath(pi);
        const size_t n = path.size();
        for (size_t i = 0; i < n; ++i)
        {
            // For i = 0 this is the last point, so the closing edge is walked too. The start point
            // needs no adding here: it is the end point of another edge.
            const Vector2f& a = path[(i + n - 1) % n];
            const Vector2f& b = path[i];
            const int ra = g.Region(a), rb = g.Region(b);
            if (ra != rb)
            {
                // Starts afresh for each edge. The middle region can reach four: an edge from
                // region 0 to region 8 crosses two lines per axis, and each of them bounds the
                // middle cell.
                int counts[9] = {};
                for (int axis = 0; axis < 2; ++axis)
                {
                    const int ca = axis == 0 ? ra % 3 : ra / 3, cb = axis == 0 ? rb % 3 : rb / 3;
                    for (int line = std::min(ca, cb); line < std::max(ca, cb); ++line)
                    {
                        const float at = g.Inner(axis, line);
                        // Any two points of the line will do: x = at for the columns, y = at for
                        // the rows.
                        const Vector2f p3 = axis == 0 ? Vector2f(at, 0.0f) : Vector2f(0.0f, at);
                        const Vector2f p4 = axis == 0 ? Vector2f(at, 1.0f) : Vector2f(1.0f, at);
                        Vector2f crossing;
                        if (!IntersectSegmentWithLine2D(a, b, p3, p4, crossing))
                            continue;
                        // The line bounds the cells of two columns (or two rows).
                        for (int side = line; side <= line + 1; ++side)
                            for (int other = 0; other < 3; ++other)
                            {
                                const int region = axis == 0 ? other * 3 + side : side * 3 + other;
                                // Clamping turns a crossing that passes outside the cell into a
                                // point on its rim. A large square around the middle cell has no
                                // corner inside it, yet its left edge, crossing both row lines,
                                // leaves that cell's two left corners, and so the cell is filled.
                                const Vector2f clamped = g.ClampInto(region, crossing);
                                collected[region][counts[region]++] = Collected{ clamped, DistanceSquared(a, clamped) };
                            }
                    }
                }
                for (int region = 0; region < 9; ++region)
                {
                    // Ordering by distance from the edge's start restores the direction of travel,
                    // without which the piece's outline would cross itself.
                    SortTilingPointsByDistance(collected[region], collected[region] + counts[region]);
                    for (int c = 0; c < counts[region]; ++c)
                        AppendUnique(regions[region][pi], g.Relative(region, collected[region][c].point));
                }
            }
            AppendUnique(regions[rb][pi], g.Relative(rb, b));
        }
    }
    for (TilingRegionPaths& region : regions)
    {
        // One path with two points keeps the whole list, shorter paths included. A list cleared
        // here makes the slice job return at once.
        bool usable = false;
        for (const Polygon2D& p : region)
            usable = usable || p.size() >= 2;
        if (!usable)
            region.clear();
    }
}

// Reads and writes the lists of its own slice index, so slices with different indices can run side
// by side. The box job also calls it directly, with a single point as the region.
void SpriteTilingShapeSliceJob(SpriteTilingShapeJobData* data, unsigned sliceNumber)
{
    using namespace spritetilingshape2d_detail;
    const NineSlice& slice = data->slices[sliceNumber];
    const TilingRegionPaths& region = data->inputPaths[slice.index];
    if (region.empty())
        return;
    TilingRegionPaths& output = data->outputPaths[slice.index];
    const SpriteTilingProperty& p = data->property;
    float countX, countY, tileX, tileY;
    ComputeSliceTiles(p.drawMode, p.adaptiveTiling, p.adaptiveTilingThreshold, slice, countX, countY, tileX, tileY);
    const int column = slice.index % 3, row = slice.index / 3;
    const SliceSides sides{ column > 0, column < 2, row > 0, row < 2 };
    const float hx = 0.5f * slice.sourceSize.x, hy = 0.5f * slice.sourceSize.y;
    // Raised to zero before the cast; a negative value would wrap to a huge one and drop every
    // path.
    const size_t minimumPoints = static_cast<size_t>(std::max(data->minimumPoints, 0));
    const float merge = data->mergeDistance;
    // Counts may be fractional: 2.25 rows run n = 0, 1, 2 with visible shares 1, 1 and 0.25. Rows
    // are the outer loop, an order the box job relies on when it looks positions up by column and
    // row.
    for (int n = 0; static_cast<float>(n) < countY; ++n)
    {
        const float F = countY - static_cast<float>(n) > 1.0f ? 1.0f : countY - static_cast<float>(n);
        for (int k = 0; static_cast<float>(k) < countX; ++k)
        {
            const float K = countX - static_cast<float>(k) > 1.0f ? 1.0f : countX - static_cast<float>(k);
            const Vector2f base(slice.targetPosition.x + static_cast<float>(k) * tileX, slice.targetPosition.y + static_cast<float>(n) * tileY);
            for (const Polygon2D& source : region)
            {
                Polygon2D out(kMemTempJobAlloc);
                // The exact comparison holds because the shares above are set to the literal 1 for
                // whole tiles. A cut on either axis sends both axes through the unscaled branch.
                if (K == 1.0f && F == 1.0f)
                {
                    for (const Vector2f& q : source)
                    {
                        const float x = MapWhole(q.x, hx, slice.sourceSize.x, tileX, sides.closedLeft);
                        const float y = MapWhole(q.y, hy, slice.sourceSize.y, tileY, sides.closedBottom);
                        // The mapped value is relative to the tile's centre, hence the half tile
                        // added to its corner.
                        AppendMerged(out, Vector2f(base.x + 0.5f * tileX + x, base.y + 0.5f * tileY + y), merge);
                    }
                }
                else
                {
                    // Only E by G of the cell shows, unscaled.
                    const float E = tileX * K, G = tileY * F;
                    const size_t count = source.size();
                    Vector2f previous(0, 0);
                    // Starts the closing edge. The result is ignored because even a refused point
                    // serves as an edge's end.
                    if (count != 0)
                        PlaceInCutTile(source[count - 1], slice, sides, E, G, previous);
                    for (size_t i = 0; i < count; ++i)
                    {
                        Vector2f v;
                        const bool placed = PlaceInCutTile(source[i], slice, sides, E, G, v);
                        Collected collected[3];
                        int collectedCount = 0;
                        // In box mode each tile must yield exactly one position, so a point beyond
                        // the cut is pulled onto the visible edge instead of being dropped. A
                        // missing tile would shift the positions of all later ones.
                        if (data->boxMode)
                            collected[collectedCount++] = Collected{ ClampIntoVisible(v, sides, E, G), 0.0f };
                        else
                        {
                            // The polygon's edge into this point gains its crossings with the cut.
                            for (int axis = 0; axis < 2; ++axis)
                            {
                                // Only closed high sides cut an edge: low sides were clamped to
                                // zero, and at open sides the point was already moved over the
                                // cut.
                                if (!(axis == 0 ? sides.closedRight : sides.closedTop))
                                    continue;
                                const Vector2f p3 = axis == 0 ? Vector2f(E, 0.0f) : Vector2f(0.0f, G);
                                const Vector2f p4 = axis == 0 ? Vector2f(E, 1.0f) : Vector2f(1.0f, G);
                                Vector2f crossing;
                                if (IntersectSegmentWithLine2D(previous, v, p3, p4, crossing))
                                {
                                    // The cut line has no end, so a crossing may lie past the
                                    // other side: with E = G = 1, a crossing at (1, 1.5) becomes
                                    // the corner (1, 1) where both sides are closed.
                                    const Vector2f clamped = ClampIntoVisible(crossing, sides, E, G);
                                    collected[collectedCount++] = Collected{ clamped, DistanceSquared(previous, clamped) };
                                }
                            }
                            if (placed)
                                collected[collectedCount++] = Collected{ v, DistanceSquared(previous, v) };
                        }
                        SortTilingPointsByDistance(collected, collected + collectedCount);
                        for (int c = 0; c < collectedCount; ++c)
                            AppendMerged(out, Vector2f(base.x + collected[c].point.x, base.y + collected[c].point.y), merge);
                        // Kept even for a refused point, so that the next edge finds its crossing
                        // on the way back in.
                        previous = v;
                    }
                }
                // The second test still counts when the minimum is zero, since an empty path would
                // otherwise pass.
                if (out.size() >= minimumPoints && !out.empty())
                    output.push_back(std::move(out));
            }
        }
    }
}

// Appending in slice order makes the result independent of the order in which the jobs finished.
// Paths already in the destination are kept.
void CombineSpriteTilingShapes(SpriteTilingShapeJobData* data)
{
    using namespace spritetilingshape2d_detail;
    for (int32_t s = 0; s < data->sliceCount; ++s)
        for (const Polygon2D& path : data->outputPaths[data->slices[s].index])
            if (!path.empty())
                AppendToDestination(*data->destination, path);
    // Nothing may use the block after this; the combine step is the last to run.
    FreeJobData(data);
}

void ScheduleSpriteTilingShape(JobFence& fence, const SpriteTilingProperty& property, int32_t minimumPoints, const PolygonPathSet& input,
                               PolygonPathSet& output, float mergeDistance)
{
    using namespace spritetilingshape2d_detail;
    // A job started earlier on this fence may still be writing to the same output.
    CompleteJobFence(fence);
    SpriteTilingShapeJobData* data = ORVEX_NEW(SpriteTilingShapeJobData, kMemTempJobAlloc)();
    data->property = property;
    data->destination = &output;
    data->mergeDistance = mergeDistance;
    data->minimumPoints = minimumPoints;
    data->boxMode = false;
    // Done here rather than in a job, so the input is no longer needed once this call returns. The
    // output is written later and must outlive the fence.
    SplitPathsIntoNineRegions(property, input, data->inputPaths);
    LayOutNewSlices(*data);
    if (data->sliceCount == 0)
    {
        FreeJobData(data); // nothing to run, so no completion step to free it
        return;
    }
    ScheduleJobForEach(fence, &ForEachSliceJob, data, data->sliceCount, &CombineJob);
}

// Inner and outer are packed as low x, high x, low y, high y, unlike the border's order. A cell
// without thickness is passed over: with no left border, a point left of the sprite falls through
// to the middle column, where the grid's own lookup would answer column 0.
int32_t GetNineSliceRegion(const Vector2f& point, const Vector4f& inner, const Vector4f& outer)
{
    // Per axis: the high cell when its border has thickness, else the middle cell when the low
    // line is not at the high edge, else the low cell when its border has thickness.
    auto cell = [](float v, float low, float high, float lowEdge, float highEdge) {
        if (v >= high && std::fabs(high - highEdge) > 1e-6f)
            return 2;
        if (v >= low && std::fabs(low - highEdge) > 1e-6f)
            return 1;
        if (low - lowEdge > 1e-6f)
            return 0;
        return 1;
    };
    return cell(point.y, inner.z, inner.w, outer.z, outer.w) * 3 + cell(point.x, inner.x, inner.y, outer.x, outer.y);
}

// Has no completion step behind it, so every way out frees the block.
void SpriteTilingBoxJob(SpriteTilingShapeJobData* data)
{
    using namespace spritetilingshape2d_detail;
    const SpriteTilingProperty& property = data->property;
    const Grid g = MakeGrid(property);
    const Vector2f minimum = data->boxMinimum, maximum = data->boxMaximum;
    const float xl = g.edges[0][1], xr = g.edges[0][2], yb = g.edges[1][1], yt = g.edges[1][2];
    // The share of the middle cell left free on each side of the box. With the middle from -1 to
    // 1, a box from -0.5 to 0.5 gives 0.25 and 0.25. Zero means no gap on that side, so
    // neighbouring tiles' boxes join there.
    float fx0 = 0, fx1 = 0, fy0 = 0, fy1 = 0;
    // A middle without width would divide by zero; its shares stay zero.
    if (std::fabs(xl - xr) > 1e-6f)
    {
        if (minimum.x >= xl && minimum.x <= xr)
            fx0 = (minimum.x - xl) / (xr - xl);
        if (maximum.x >= xl && maximum.x <= xr)
            fx1 = (xr - maximum.x) / (xr - xl);
    }
    if (std::fabs(yb - yt) > 1e-6f)
    {
        if (minimum.y >= yb && minimum.y <= yt)
            fy0 = (minimum.y - yb) / (yt - yb);
        if (maximum.y >= yb && maximum.y <= yt)
            fy1 = (yt - maximum.y) / (yt - yb);
    }
    const Vector4f inner(xl, xr, yb, yt), outer(g.edges[0][0], g.edges[0][3], g.edges[1][0], g.edges[1][3]);
    const Vector2f corners[2] = { minimum, maximum };
    int regions[2], sliceIndex[2];
    for (int i = 0; i < 2; ++i)
    {
        regions[i] = GetNineSliceRegion(corners[i], inner, outer);
        sliceIndex[i] = FallbackSlice(*data, regions[i]);
    }
    for (int i = 0; i < 2; ++i)
        if (sliceIndex[i] < 0)
        {
            // A corner without a slice borrows the other's slice and region. If neither has one,
            // both stay negative, which is why testing the first is enough below.
            sliceIndex[i] = sliceIndex[1 - i];
            regions[i] = regions[1 - i];
        }
    const bool bothMiddleRow = regions[0] / 3 == 1 && regions[1] / 3 == 1;
    const bool bothMiddleColumn = regions[0] % 3 == 1 && regions[1] % 3 == 1;
    // Without borders, points beyond the sprite also count as middle cells. Such a box would be
    // clamped flat onto an edge further down, so it yields nothing instead.
    const bool outside = (bothMiddleRow && (maximum.y < yb || minimum.y > yt)) || (bothMiddleColumn && (maximum.x < xl || minimum.x > xr));
    if (sliceIndex[0] < 0 || outside)
    {
        FreeJobData(data);
        return;
    }

    const bool tiled = property.drawMode == kSpriteDrawTiled;
    CornerTiles tiles[2];
    for (int i = 0; i < 2; ++i)
    {
        const int region = regions[i];
        const NineSlice& slice = data->slices[sliceIndex[i]];
        Vector2f c = corners[i];
        // Only middle cells are clamped; in the outer ones the box may overhang the sprite.
        if (region / 3 == 1)
            c.y = std::clamp(c.y, yb, yt);
        if (region % 3 == 1)
            c.x = std::clamp(c.x, xl, xr);
        // The corner, as the one point of its slice's region, runs through every tile.
        TilingRegionPaths& input = data->inputPaths[slice.index];
        input.clear();
        Polygon2D one(kMemTempJobAlloc);
        one.push_back(g.Relative(region, c));
        input.push_back(one);
        // The slice job appends, so the first corner's results must go before the second run. They
        // were already copied into tiles[0].
        if (i == 1 && sliceIndex[0] == sliceIndex[1])
            data->outputPaths[slice.index].clear();
        SpriteTilingShapeSliceJob(data, static_cast<unsigned>(sliceIndex[i]));
        const TilingRegionPaths& positions = data->outputPaths[slice.index];
        if (positions.empty())
        {
            FreeJobData(data);
            return;
        }
        float countX, countY;
        ComputeSliceTiles(property.drawMode, property.adaptiveTiling, property.adaptiveTilingThreshold, slice, countX, countY, tiles[i].tileX,
                          tiles[i].tileY);
        tiles[i].slicePosition = slice.targetPosition;
        // Every tile's position is needed only if the box leaves a gap on this corner's side.
        // Otherwise the first tile's lower corner or the last tile's upper corner stands for the
        // whole slice.
        const bool all = tiled && (i == 0 ? (fx0 > 0.0f || fy0 > 0.0f) : (fx1 > 0.0f || fy1 > 0.0f));
        if (all)
        {
            for (const Polygon2D& p : positions)
                tiles[i].positions.push_back(p[0]);
            // Matches the number of passes of the slice job's loops: 2.25 columns make 3.
            tiles[i].columns = static_cast<int>(std::ceil(countX));
            tiles[i].rows = static_cast<int>(std::ceil(countY));
        }
        else
            tiles[i].positions.push_back(i == 0 ? positions.front()[0] : positions.back()[0]);
    }

    PolygonPathSet& destination = *data->destination;
    const CornerTiles& A = tiles[0];
    const CornerTiles& B = tiles[1];
    // With no gaps between tiles, or no tiling, one rectangle spans from the first lower corner to
    // the last upper one.
    if (!tiled || (fx0 == 0.0f && fx1 == 0.0f && fy0 == 0.0f && fy1 == 0.0f))
        EmitRectangle(destination, A.positions[0].x, A.positions[0].y, B.positions[0].x, B.positions[0].y);
    else
    {
        const int rows = std::max(A.rows, B.rows), columns = std::max(A.columns, B.columns);
        auto at = [](const CornerTiles& t, int c, int r, Vector2f& out) {
            // Column and row stop at the slice's own last ones, so a single-entry slice gives the
            // same corner for every cell. With 3 columns and 2 rows, column 1 of row 1 is entry 4.
            const size_t index = static_cast<size_t>(std::min(r, t.rows - 1)) * static_cast<size_t>(t.columns) + static_cast<size_t>(std::min(c, t.columns - 1));
            if (index >= t.positions.size())
                return false;
            out = t.positions[index];
            return true;
        };
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
            {
                Vector2f lower(0, 0);
                if (!at(A, c, r, lower))
                    lower = A.positions.back();
                // The lower corner's slice has no such column, so the clamped x belongs to an
                // earlier tile. The left edge of the other slice's tile takes its place; the rows
                // below do the same with y.
                if (c >= A.columns)
                    lower.x = B.slicePosition.x + static_cast<float>(c) * B.tileX;
                if (r >= A.rows)
                    lower.y = B.slicePosition.y + static_cast<float>(r) * B.tileY;
                Vector2f upper(0, 0);
                if (!at(B, c, r, upper))
                    upper = Vector2f(A.slicePosition.x + static_cast<float>(c + 1) * A.tileX, A.slicePosition.y + static_cast<float>(r + 1) * A.tileY);
                // No gap on the right: the rectangle runs to the end of its tile and meets the
                // next one. With tiles 2 wide from 0, column 0 ends at 2. The last column keeps
                // the box's own upper corner.
                if (fx1 == 0.0f && c < A.columns - 1)
                    upper.x = A.slicePosition.x + static_cast<float>(c + 1) * A.tileX;
                if (fy1 == 0.0f && r < A.rows - 1)
                    upper.y = A.slicePosition.y + static_cast<float>(r + 1) * A.tileY;
                EmitRectangle(destination, lower.x, lower.y, upper.x, upper.y);
            }
    }
    FreeJobData(data);
}

void ScheduleSpriteTilingBox(JobFence& fence, const SpriteTilingProperty& property, const Vector2f& minimum, const Vector2f& maximum,
                             PolygonPathSet& output, float mergeDistance)
{
    using namespace spritetilingshape2d_detail;
    CompleteJobFence(fence);
    SpriteTilingShapeJobData* data = ORVEX_NEW(SpriteTilingShapeJobData, kMemTempJobAlloc)();
    data->property = property;
    data->destination = &output;
    data->mergeDistance = mergeDistance;
    // One is enough to keep the single-point paths that the slice job makes of each corner.
    data->minimumPoints = 1;
    data->boxMode = true;
    data->boxMinimum = minimum;
    data->boxMaximum = maximum;
    LayOutNewSlices(*data);
    // Unlike the polygon path, no slices needs no early way out here: both corners then find none,
    // and the job frees the block itself.
    ScheduleJob(fence, &BoxJob, data);
}
