// The carved tile rebuild: a new tile blob with the obstacles' footprints removed from the
// baked tile's walkable polygons, detail meshes clipped to the new polygons. Re-entrant: the
// carve jobs call it for different tiles at once; it reads the baked blob and the shapes and
// returns a blob the caller owns (label "AI").
#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Navigation/NavMeshCarveHulls.h"

#include <cstdint>

enum CarveTileStatus : int32_t
{
    kCarveTileCarved = 0,    // result holds the new blob, or null when nothing survived
    kCarveTileUnchanged = 1, // no shapes, or no polygon was clipped
    kCarveTileBadData = 2,   // not a tile of this format
};

// The order shapes carve in, so that one set of obstacles gives one blob whatever their
// slots: centre x, z, y ascending, then the larger extents first.
void SortCarveShapes(NavMeshCarveShape* shapes, int count);

// shapes are in world space and sorted; the surface's placement brings them into its frame.
// weldTolerance is the surface's cellSize / 64.
int32_t CarveTile(unsigned char** result, int32_t* resultSize, const unsigned char* tile, int32_t tileSize, const NavMeshCarveShape* shapes,
    int32_t shapeCount, const Vector3f& surfacePosition, const Quaternionf& surfaceRotation, float agentHeight, float agentRadius,
    float weldTolerance);

// The detail surface's height under p within a polygon (p.y when no triangle is near).
float PickDetailPolyHeight(const DetailMesh& mesh, int polygon, const Vector3f& p);
