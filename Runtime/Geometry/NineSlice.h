// The 9-slice grid of a sliced or tiled sprite laid out for a target size, and the tile counts
// of one slice: shared by the sprite renderer's mesh generation and the 2D colliders' tiled
// shapes, which must stretch and repeat exactly as the picture does. Pure functions: any thread.
#pragma once

#include "Runtime/Math/Vector.h"

#include <cstdint>

// One cell of the grid: index row * 3 + column (0 bottom-left ... 8 top-right), its lower-left
// corner and size in the source, its lower-left corner and size in the output.
struct NineSlice
{
    int32_t index;
    Vector2f sourceOffset;
    Vector2f sourceSize;
    Vector2f targetPosition;
    Vector2f targetSize;
};

// The present cells (both sizes positive) for border (left, bottom, right, top) laid out at
// origin for target size T from a source of size S; borders wider than |T| scale down to fit.
// A negative T lays the cells out on the other side of the origin.
int32_t ComputeNineSlices(const Vector4f& border, const Vector2f& origin, const Vector2f& T, const Vector2f& S, NineSlice (&out)[9]);

// Tile counts and tile size of one slice: sliced (drawMode other than 2) one tile of the target
// size; adaptive tiling whole stretched tiles, one more when the remainder exceeds the slice's
// source size times the threshold; continuous tiling the fractional ratio of source tiles.
void ComputeSliceTiles(int32_t drawMode, bool adaptive, float threshold, const NineSlice& slice, float& countX, float& countY, float& tileX,
                       float& tileY);
