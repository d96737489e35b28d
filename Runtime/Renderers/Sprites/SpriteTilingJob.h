// The sprite tiling mesh job and the data it is handed: private to SpriteTiling.cpp, which
// schedules it, and to its tests, which run it on a mesh of their own making. The job runs on a
// job worker and writes only the mesh data its record names.
#pragma once

#include "Runtime/Geometry/NineSlice.h"

#include <cstdint>

class SharedMeshData;

namespace spritetiling_detail
{
// One rebuild's inputs, allocated under the temporary-job label; the job frees it and drops
// its reference on mesh.
struct MeshJobData
{
    float uMin, vMin, uMax, vMax;
    float threshold;
    Vector2f spriteSize;
    SharedMeshData* mesh;
    int32_t drawMode;
    int32_t sliceCount;
    bool adaptive;
    NineSlice slices[9];
};

// Writes one quad per tile of each slice in turn into the mesh's vertices and indices. A slice
// whose tiles, counted whole, do not fit the room the mesh has left is refused with an error,
// and the job ends there: the slices before it stay written, nothing is written past the room.
void SpriteTilingMeshJob(void* userData);
} // namespace spritetiling_detail
