// Sliced and tiled sprite meshes: the 9-slice layout of a sprite for a renderer's target size,
// the vertex and index counts it needs, and the job that writes the mesh (one quad per tile).
// Scheduling runs on the main thread; the mesh job on a job worker, into mesh data the renderer
// made exclusive and the job holds a reference on.
#pragma once

#include "Runtime/Geometry/NineSlice.h"
#include "Runtime/Threads/JobTypes.h"

#include <cstdint>

class SharedMeshData;
class Sprite;

// Vertex and index counts of the slices in the draw mode (1 sliced, 2 tiled).
void CountSpriteTilingGeometry(float threshold, int32_t drawMode, bool adaptive, const NineSlice* slices, int32_t sliceCount, uint32_t& vertices,
                               uint32_t& indices);

// Lays out the sprite for the target size and schedules the mesh job on the fence (completing
// its previous job first). Takes over one reference on mesh. A layout that needs no or too much
// geometry (more than 65534 vertices or 196604 indices; the latter logged) writes one quad over
// the target rectangle instead, drops the reference and returns false.
bool ScheduleSpriteTilingMesh(JobFence& fence, SharedMeshData* mesh, const Vector2f& targetSize, int32_t drawMode, bool adaptive, const Sprite& sprite,
                              float adaptiveThreshold);
