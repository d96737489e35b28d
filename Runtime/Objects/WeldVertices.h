// WeldVertices: merges bitwise-equal vertex positions (and, when given, nearly equal extra
// attributes) of a triangle mesh and rewrites its 16-bit indices; the physics integration uses
// it to extract collision meshes. Plain data in and out; any thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

// Four floats then four 32-bit integers per vertex.
struct WeldVertexAttributes
{
    float f[4];
    int32_t i[4];
};
static_assert(sizeof(WeldVertexAttributes) == 32);

// Positions (and attributes when not empty) are compacted in place and indices rewritten;
// remap receives old index -> new index. False, with the indices untouched, when nothing
// merged. The caller keeps meshes to 65,536 vertices (the remap is 16-bit).
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldVertexAttributes>& attributes,
    dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
