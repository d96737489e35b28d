// The collider shapes of a sliced or tiled sprite: a shape made for the sprite's old size is cut
// along the old 9-slice grid and each piece laid into every tile of the matching slice of the
// new layout, the way the sprite renderer stretches and repeats the picture. The caller unites
// the paths it gets. Any thread (the colliders run it inline and wait, as for a job).
#include "Runtime/Physics2D/ColliderTilingExtension.h"

#include "Runtime/Geometry/NineSlice.h"
#include "Runtime/Geometry/PolygonPathSet.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace spritetilingshape2d_detail
{
// Tile counts (fractional in continuous tiling) and tile size of one slice.
void TileLayout(const SpriteTilingProperty& p, const NineSlice& slice, float& countX, float& countY, float& tileX, float& tileY)
{
    ComputeSliceTiles(p.drawMode, p.adaptiveTiling, p.adaptiveTilingThreshold, slice, countX, countY, tileX, tileY);
}

// The old layout's grid.
struct Grid
{
    float edges[2][4]; // per axis: outer low, inner low, inner high, outer high
    // The region's lower-left corner on the grid.
    float Origin(int axis, int cell) const { return edges[axis][cell]; }
};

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

typedef std::vector<Vector2f> Path;
typedef std::vector<Path> PathList;

float DistanceSquared(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

void AppendUnique(Path& path, const Vector2f& p)
{
    if (!path.empty() && (DistanceSquared(path.back(), p) <= 1e-10f || DistanceSquared(path.front(), p) <= 1e-10f))
        return;
    path.push_back(p);
}

// Clips a closed path to x >= lo / x <= hi on an axis.
Path ClipPath(const Path& path, int axis, float bound, bool keepBelow)
{
    Path out;
    const size_t n = path.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& a = path[(i + n - 1) % n];
        const Vector2f& b = path[i];
        const float va = axis == 0 ? a.x : a.y, vb = axis == 0 ? b.x : b.y;
        const bool aIn = keepBelow ? va <= bound : va >= bound;
        const bool bIn = keepBelow ? vb <= bound : vb >= bound;
        if (aIn != bIn && vb != va)
        {
            const float t = (bound - va) / (vb - va);
            out.push_back(Vector2f(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)));
        }
        if (bIn)
            out.push_back(b);
    }
    return out;
}

// Every input path cut into the nine regions: regions[r][path] (points relative to the region's
// origin). Each path is clipped to each region, inner grid lines only (the outer cells are open
// towards the outside), so a region the shape covers gets its share even when the outline
// never passes through it, and a point on a grid line belongs to both cells it bounds.
void SplitPathsIntoNineRegions(const Grid& g, const PolygonPathSet& input, PathList (&regions)[9])
{
    for (PathList& region : regions)
        region.assign(input.GetPathCount(), Path());
    for (size_t pi = 0; pi < input.GetPathCount(); ++pi)
    {
        const Polygon2D& source = input.GetPath(pi);
        if (source.empty())
            continue;
        const Path path(source.begin(), source.end());
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
            {
                Path piece = path;
                if (column > 0)
                    piece = ClipPath(piece, 0, g.edges[0][column], false);
                if (column < 2)
                    piece = ClipPath(piece, 0, g.edges[0][column + 1], true);
                if (row > 0)
                    piece = ClipPath(piece, 1, g.edges[1][row], false);
                if (row < 2)
                    piece = ClipPath(piece, 1, g.edges[1][row + 1], true);
                Path& out = regions[row * 3 + column][pi];
                for (const Vector2f& p : piece)
                    AppendUnique(out, Vector2f(p.x - g.Origin(0, column), p.y - g.Origin(1, row)));
            }
    }
    for (PathList& region : regions)
    {
        bool usable = false;
        for (const Path& p : region)
            usable = usable || p.size() >= 2;
        if (!usable)
            region.clear();
    }
}

void AppendMerged(Path& path, const Vector2f& p, float mergeDistance)
{
    const float d2 = mergeDistance * mergeDistance;
    for (const Vector2f& q : path)
        if (DistanceSquared(p, q) <= d2)
            return;
    path.push_back(p);
}

// One slice's region paths laid into every tile of the slice; positions[tile] of the first
// point of each path when asked (the box's corners).
void TileSlice(const SpriteTilingProperty& p, const NineSlice& slice, const PathList& region, bool boxMode, size_t minimumPoints, float mergeDistance,
               PathList& output, float& countX, float& countY, float& tileX, float& tileY)
{
    TileLayout(p, slice, countX, countY, tileX, tileY);
    const int column = slice.index % 3, row = slice.index / 3;
    const bool closedLeft = column > 0, closedRight = column < 2, closedBottom = row > 0, closedTop = row < 2;
    const float hx = 0.5f * slice.sourceSize.x, hy = 0.5f * slice.sourceSize.y;
    for (int n = 0; float(n) < countY; ++n)
    {
        const float F = countY - float(n) > 1.0f ? 1.0f : countY - float(n);
        for (int k = 0; float(k) < countX; ++k)
        {
            const float K = countX - float(k) > 1.0f ? 1.0f : countX - float(k);
            const Vector2f base(slice.targetPosition.x + float(k) * tileX, slice.targetPosition.y + float(n) * tileY);
            for (const Path& source : region)
            {
                if (source.empty())
                    continue;
                Path out;
                if (K >= 1.0f && F >= 1.0f)
                {
                    auto map = [&](float v, float half, float size, float tile, bool closedLow) {
                        if ((v >= 0.0f && v <= size) || (v < 0.0f && closedLow))
                            return (v - half) * tile / size;
                        const float d = std::fabs(v - half) - half;
                        return (v - half < 0.0f ? -1.0f : 1.0f) * (0.5f * tile + d);
                    };
                    for (const Vector2f& q : source)
                    {
                        const float x = map(q.x, hx, slice.sourceSize.x, tileX, closedLeft);
                        const float y = map(q.y, hy, slice.sourceSize.y, tileY, closedBottom);
                        AppendMerged(out, Vector2f(base.x + 0.5f * tileX + x, base.y + 0.5f * tileY + y), mergeDistance);
                    }
                }
                else
                {
                    // A cut tile shows only E by G of the cell, unscaled.
                    const float E = tileX * K, G = tileY * F;
                    Path local;
                    for (const Vector2f& q : source)
                    {
                        Vector2f v = q;
                        if (!closedRight && v.x > slice.sourceSize.x && slice.sourceSize.x > E)
                            v.x -= slice.sourceSize.x - E;
                        else if (!closedRight && v.x > E && v.x <= slice.sourceSize.x)
                            v.x = E;
                        if (!closedTop && v.y > slice.sourceSize.y && slice.sourceSize.y > G)
                            v.y -= slice.sourceSize.y - G;
                        else if (!closedTop && v.y > G && v.y <= slice.sourceSize.y)
                            v.y = G;
                        if (closedLeft && v.x < 0.0f)
                            v.x = 0.0f;
                        if (closedBottom && v.y < 0.0f)
                            v.y = 0.0f;
                        local.push_back(v);
                    }
                    if (boxMode)
                    {
                        for (Vector2f& v : local)
                        {
                            if (closedRight)
                                v.x = std::min(v.x, E);
                            if (closedTop)
                                v.y = std::min(v.y, G);
                        }
                    }
                    else
                    {
                        if (closedRight)
                            local = ClipPath(local, 0, E, true);
                        if (closedTop)
                            local = ClipPath(local, 1, G, true);
                    }
                    for (const Vector2f& v : local)
                        AppendMerged(out, Vector2f(base.x + v.x, base.y + v.y), mergeDistance);
                }
                if (out.size() >= minimumPoints)
                    output.push_back(std::move(out));
            }
        }
    }
}

void WriteOutline(const PathList& paths, PolygonPathSet& outline)
{
    outline.Clear();
    outline.SetPathCount(paths.size());
    Polygon2D points(kMemTempAlloc);
    for (size_t i = 0; i < paths.size(); ++i)
    {
        points.assign(paths[i].begin(), paths[i].end());
        outline.SetPath(int32_t(i), points);
    }
}

// Box mode: the region of a corner, with the borders that have no thickness skipped.
int CornerCell(const Grid& g, int axis, float v)
{
    const float* e = g.edges[axis];
    if (v >= e[2] && std::fabs(e[2] - e[3]) > 1e-6f)
        return 2;
    if (v >= e[1] && std::fabs(e[1] - e[3]) > 1e-6f)
        return 1;
    if (e[1] - e[0] > 1e-6f)
        return 0;
    return 1;
}
} // namespace spritetilingshape2d_detail

void GenerateTiledPolygonOutline(const SpriteTilingProperty& property, int32_t minimumPoints, const PolygonPathSet& input, PolygonPathSet& outline,
                                 float tolerance)
{
    using namespace spritetilingshape2d_detail;
    const Grid grid = MakeGrid(property);
    PathList regions[9];
    SplitPathsIntoNineRegions(grid, input, regions);
    NineSlice slices[9];
    const Vector2f origin(-property.newSize.x * property.pivot.x, -property.newSize.y * property.pivot.y);
    const int32_t count = ComputeNineSlices(property.border, origin, property.newSize, property.oldSize, slices);
    PathList all;
    for (int32_t s = 0; s < count; ++s)
    {
        const PathList& region = regions[slices[s].index];
        if (region.empty())
            continue;
        float cx, cy, tx, ty;
        TileSlice(property, slices[s], region, false, size_t(std::max(minimumPoints, 1)), tolerance, all, cx, cy, tx, ty);
    }
    WriteOutline(all, outline);
}

void GenerateTiledRectOutline(const SpriteTilingProperty& property, const Vector2f& minimum, const Vector2f& maximum, PolygonPathSet& outline,
                              float tolerance)
{
    using namespace spritetilingshape2d_detail;
    outline.Clear();
    const Grid g = MakeGrid(property);
    const float xl = g.edges[0][1], xr = g.edges[0][2], yb = g.edges[1][1], yt = g.edges[1][2];
    float fx0 = 0, fx1 = 0, fy0 = 0, fy1 = 0;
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
    NineSlice slices[9];
    const Vector2f origin(-property.newSize.x * property.pivot.x, -property.newSize.y * property.pivot.y);
    const int32_t count = ComputeNineSlices(property.border, origin, property.newSize, property.oldSize, slices);
    auto sliceOf = [&](int region) -> int {
        for (int32_t s = 0; s < count; ++s)
            if (slices[s].index == region)
                return s;
        static const int kFallbacks[9][4] = { { -1, -1, -1, -1 }, { 0, 2, -1, -1 }, { -1, -1, -1, -1 }, { 0, 6, -1, -1 }, { 1, 3, 5, 7 },
                                              { 2, 8, -1, -1 },   { -1, -1, -1, -1 }, { 6, 8, -1, -1 }, { -1, -1, -1, -1 } };
        for (int f : kFallbacks[region])
            for (int32_t s = 0; f >= 0 && s < count; ++s)
                if (slices[s].index == f)
                    return s;
        return -1;
    };
    const Vector2f corners[2] = { minimum, maximum };
    int regions[2], sliceIndex[2];
    for (int i = 0; i < 2; ++i)
    {
        regions[i] = CornerCell(g, 1, corners[i].y) * 3 + CornerCell(g, 0, corners[i].x);
        sliceIndex[i] = sliceOf(regions[i]);
    }
    for (int i = 0; i < 2; ++i)
        if (sliceIndex[i] < 0)
        {
            sliceIndex[i] = sliceIndex[1 - i];
            regions[i] = regions[1 - i];
        }
    if (sliceIndex[0] < 0)
        return;
    const bool bothMiddleRow = regions[0] / 3 == 1 && regions[1] / 3 == 1;
    const bool bothMiddleColumn = regions[0] % 3 == 1 && regions[1] % 3 == 1;
    if ((bothMiddleRow && (maximum.y < yb || minimum.y > yt)) || (bothMiddleColumn && (maximum.x < xl || minimum.x > xr)))
        return;

    // Each corner's position in every tile of its slice.
    struct CornerTiles
    {
        std::vector<Vector2f> positions;
        int columns = 1, rows = 1;
        float tileX = 0, tileY = 0;
        Vector2f slicePosition;
    } tiles[2];
    const bool tiled = property.drawMode == kSpriteDrawTiled;
    for (int i = 0; i < 2; ++i)
    {
        const int region = regions[i];
        const int row = region / 3, column = region % 3;
        Vector2f c = corners[i];
        if (row == 1)
            c.y = std::clamp(c.y, yb, yt);
        if (column == 1)
            c.x = std::clamp(c.x, xl, xr);
        PathList one(1, Path{ Vector2f(c.x - g.Origin(0, column), c.y - g.Origin(1, row)) });
        PathList positions;
        float cx, cy;
        TileSlice(property, slices[sliceIndex[i]], one, true, 1, tolerance, positions, cx, cy, tiles[i].tileX, tiles[i].tileY);
        tiles[i].slicePosition = slices[sliceIndex[i]].targetPosition;
        const bool all = tiled && (i == 0 ? (fx0 > 0.0f || fy0 > 0.0f) : (fx1 > 0.0f || fy1 > 0.0f));
        if (positions.empty())
            return;
        if (all)
        {
            for (const Path& p : positions)
                tiles[i].positions.push_back(p[0]);
            tiles[i].columns = int(std::ceil(cx));
            tiles[i].rows = int(std::ceil(cy));
        }
        else
            tiles[i].positions.push_back(i == 0 ? positions.front()[0] : positions.back()[0]);
    }
    PathList rectangles;
    auto emit = [&](float left, float bottom, float right, float top) {
        rectangles.push_back(Path{ Vector2f(left, bottom), Vector2f(left, top), Vector2f(right, top), Vector2f(right, bottom) });
    };
    const CornerTiles& A = tiles[0];
    const CornerTiles& B = tiles[1];
    if (!tiled || (fx0 == 0.0f && fx1 == 0.0f && fy0 == 0.0f && fy1 == 0.0f))
        emit(A.positions[0].x, A.positions[0].y, B.positions[0].x, B.positions[0].y);
    else
    {
        const int rows = std::max(A.rows, B.rows), columns = std::max(A.columns, B.columns);
        auto at = [](const CornerTiles& t, int c, int r) {
            const size_t index = size_t(std::min(r, t.rows - 1)) * size_t(t.columns) + size_t(std::min(c, t.columns - 1));
            return t.positions[std::min(index, t.positions.size() - 1)];
        };
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
            {
                Vector2f lower = at(A, c, r);
                if (c >= A.columns)
                    lower.x = B.slicePosition.x + float(c) * B.tileX;
                if (r >= A.rows)
                    lower.y = B.slicePosition.y + float(r) * B.tileY;
                Vector2f upper;
                if (c < B.columns && r < B.rows)
                    upper = at(B, c, r);
                else
                    upper = Vector2f(A.slicePosition.x + float(c + 1) * A.tileX, A.slicePosition.y + float(r + 1) * A.tileY);
                if (fx1 == 0.0f && c < A.columns - 1)
                    upper.x = A.slicePosition.x + float(c + 1) * A.tileX;
                if (fy1 == 0.0f && r < A.rows - 1)
                    upper.y = A.slicePosition.y + float(r + 1) * A.tileY;
                emit(lower.x, lower.y, upper.x, upper.y);
            }
    }
    WriteOutline(rectangles, outline);
}
