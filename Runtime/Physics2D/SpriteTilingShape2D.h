// The collider shapes of a sliced or tiled sprite: a shape made for the sprite's old size is cut
// along the old 9-slice grid and each piece laid into every tile of the matching slice of the
// new layout, the way the sprite renderer stretches and repeats the picture. The polygon tiling
// runs one job per slice, the box tiling one job; the caller completes the fence before it
// reads the output paths, and unites them. Scheduling on any thread; the jobs on job workers.
#pragma once

#include "Runtime/Geometry/NineSlice.h"
#include "Runtime/Geometry/PolygonPathSet.h"
#include "Runtime/Physics2D/ColliderTilingExtension.h"
#include "Runtime/Threads/JobTypes.h"

#include <cstdint>

// One list of paths per grid region.
using TilingRegionPaths = dynamic_array<Polygon2D>;

// Allocated under the temporary-job label by the scheduling call and freed by the job's last
// step. Each slice job reads its region's input list and writes only its region's output list.
struct SpriteTilingShapeJobData
{
    TilingRegionPaths inputPaths[9];  // points relative to the region's origin
    TilingRegionPaths outputPaths[9]; // points in the new layout
    SpriteTilingProperty property;
    PolygonPathSet* destination;
    float mergeDistance;
    int32_t minimumPoints;
    bool boxMode;
    int32_t sliceCount;
    NineSlice slices[9];
    Vector2f boxMinimum, boxMaximum; // box mode only

    SpriteTilingShapeJobData();
};

// Polygon colliders: cuts input along the old grid and schedules one SpriteTilingShapeSliceJob
// per slice of the new layout; CombineSpriteTilingShapes appends the tiled paths (those of at
// least minimumPoints points) to output. Completes the fence's previous work first.
void ScheduleSpriteTilingShape(JobFence& fence, const SpriteTilingProperty& property, int32_t minimumPoints, const PolygonPathSet& input,
                               PolygonPathSet& output, float mergeDistance);
// Box colliders: the rectangle (minimum, maximum) laid out as rectangles of the new layout,
// appended to output by SpriteTilingBoxJob.
void ScheduleSpriteTilingBox(JobFence& fence, const SpriteTilingProperty& property, const Vector2f& minimum, const Vector2f& maximum,
                             PolygonPathSet& output, float mergeDistance);

// The input paths walked edge by edge into the nine regions of the old grid: regions[r] holds
// one path per input path (regions without a path of two points end up empty).
void SplitPathsIntoNineRegions(const SpriteTilingProperty& property, const PolygonPathSet& input, TilingRegionPaths (&regions)[9]);
// The region paths of one slice laid into every tile of that slice.
void SpriteTilingShapeSliceJob(SpriteTilingShapeJobData* data, unsigned slice);
void CombineSpriteTilingShapes(SpriteTilingShapeJobData* data);
void SpriteTilingBoxJob(SpriteTilingShapeJobData* data);
// A point an edge collects on its way through the grid, with its squared distance from the
// edge's start; the sort orders by distance and keeps equal distances in collected order.
struct TilingPoint
{
    Vector2f point;
    float distance;
};
void SortTilingPointsByDistance(TilingPoint* first, TilingPoint* last);
// The region 0..8 of a box corner; a border without thickness is skipped for the middle row or
// column. inner: xl, xr, yb, yt; outer: left, right, bottom, top edges.
int32_t GetNineSliceRegion(const Vector2f& point, const Vector4f& inner, const Vector4f& outer);
