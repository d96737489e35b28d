// Collision meshes from Mesh assets: extraction of positions and triangles (welded, with the
// remap from the mesh's vertices), cooking into kit convex or triangle meshes (scaled or
// mirrored vertices baked in, hulls inflated when asked), cooked bytes for baking, and kit
// meshes from baked bytes. Kit meshes travel through the physics module as opaque handles:
// the handle of a kit mesh is its PxBase pointer. Main thread, except that the mesh pre-bakes
// on the loading thread (the kit's cooker is not shared with a running step there).
#pragma once

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class Mesh;

// "Mesh asset path \"\" Mesh name \"<name>\"" (no asset paths at run time).
core::string GetMeshAssetDescription(const Mesh& mesh);
// "<hierarchy path>, " and the asset description: how the extraction messages name a mesh.
core::string GetMeshDescription(const Mesh& mesh);

// Positions and 16-bit triangle indices of every submesh (strips turned into lists), welded;
// remap holds, per mesh vertex, its welded index. False (with the error logged) for an
// unreadable mesh, a non-finite vertex, a submesh without indices or of another topology; false
// without a message for a mesh without vertices.
bool ExtractCollisionMesh(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);

// A kit convex mesh (convex) or triangle mesh, as a handle; null when extraction or cooking
// fails. transformType non-zero bakes the matrix into the vertices; its bit 2 (an odd number
// of negative axes) flips the triangles' normals.
void* CreateCollisionMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f* transform, int32_t transformType, float skinWidth);
// The cooked bytes of the mesh without a transform; empty and false on failure.
bool CookCollisionMesh(Mesh& mesh, bool convex, bool inflate, bool target, dynamic_array<uint8_t>& out);
// A kit convex mesh (convex) or triangle mesh from baked bytes; bytes the kit refuses log an
// error naming the mesh and give null.
void* CreateMeshFromBakedData(bool convex, const uint8_t* bytes, size_t size, const char* meshName);

inline physx::PxBase* KitObjectFromHandle(void* handle) { return static_cast<physx::PxBase*>(handle); }
inline physx::PxTriangleMesh* TriangleMeshFromHandle(void* handle) { return static_cast<physx::PxTriangleMesh*>(KitObjectFromHandle(handle)); }
inline physx::PxConvexMesh* ConvexMeshFromHandle(void* handle) { return static_cast<physx::PxConvexMesh*>(KitObjectFromHandle(handle)); }
inline void* HandleFromKitObject(physx::PxBase* object) { return object; }
