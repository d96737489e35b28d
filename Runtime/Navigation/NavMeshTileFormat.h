// Byte-order conversion and validation of navigation tile blobs. A foreign-order blob becomes
// native by NavMeshHeaderSwapEndian, then NavMeshDataSwapEndian; a native blob is written in the
// foreign order the other way round (the data swap reads the counts from a native header).
#pragma once

#include "Runtime/Navigation/NavMeshTypes.h"

#include <cstddef>

// Swaps the 72-byte header in place; false (blob untouched) for an unknown magic or a version
// that does not match it.
bool NavMeshHeaderSwapEndian(unsigned char* data);
// Swaps the six sections of a blob whose header is native. The computed size is compared with
// the given one before anything is touched: a mismatch returns false with the blob unchanged,
// so inflated counts can never make the swap write past the blob.
bool NavMeshDataSwapEndian(unsigned char* data, size_t size);

// Pointers to the sections of a blob whose size matches its header.
struct NavMeshTileSections
{
    const NavMeshTileHeader* header;
    const Vector3f* vertices;
    const NavMeshPolygon* polygons;
    const NavMeshDetailMesh* detailMeshes;
    const Vector3f* detailVertices;
    const NavMeshDetailTriangle* detailTriangles;
    const TileBVNode* bvNodes;
};
void GetNavMeshTileSections(const unsigned char* data, NavMeshTileSections& out);

// The checks a tile must pass before the mesh points into it (docs/navigation-tile-validation.md):
// magic, version, the size formula, then every index the queries follow. Returns kStatusSuccess
// or the failure status to report.
QueryStatus ValidateNavMeshTile(const unsigned char* data, int64_t size);
