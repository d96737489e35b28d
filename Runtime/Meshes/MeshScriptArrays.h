// The mesh's vertex channels and index lists as script arrays: the routines behind the script
// API's mesh internal calls (GetAllocArrayFromChannelImpl, SetArrayForChannelImpl,
// GetIndicesImpl, SetTrianglesImpl). They choose the element class from the engine's script class
// table (Vector2/3/4, Color, Color32, 32-bit integers) and hand the array's elements to the mesh.
// Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cstdint>

class Mesh;

// Channels: 0 vertices, 1 normals, 2 colours, 3-6 texture coordinate sets 0-3, 7 tangents.
// Colours are Color32 elements when format is non-zero, else Color; every other channel has
// dimension floats (2, 3 or 4) a vertex. Null for another dimension.
ScriptRef<ScriptArray> GetAllocArrayFromChannel(Mesh& mesh, int32_t channel, int32_t format, int32_t dimension);
// Hands count elements of the array (null: no data) to the mesh's setter of the channel.
void SetArrayForChannel(Mesh& mesh, int32_t channel, int32_t format, int32_t dimension, ScriptArray* array, int32_t count);
// The submesh's indices as 32-bit integers.
ScriptRef<ScriptArray> GetIndicesArray(Mesh& mesh, int32_t subMesh);
// Sets count triangle indices of the submesh; -1 makes the mesh one submesh and sets that one.
bool SetTrianglesArray(Mesh& mesh, int32_t subMesh, ScriptArray* array, int32_t count, bool recalculateBounds);
