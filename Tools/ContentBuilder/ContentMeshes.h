// The engine's built-in meshes as the content builder writes them into the engine's resource
// file, under the names and local identifiers of the built-in resource table: "Cube.fbx" (the
// unit cube, 24 vertices with normals and uv), "Quad.fbx" (the unit quad facing -z),
// "icosahedron.fbx" and "icosphere.fbx" (radius 1, the sphere twice subdivided) and
// "pyramid.fbx" (apex at the origin, base (±1, ±1, 1)). Triangles are clockwise seen from
// outside. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Mesh;

struct ContentBuiltinMesh
{
    const char* name;
    int64_t localIdentifier;
};

// Every built-in mesh the content builder makes.
const std::vector<ContentBuiltinMesh>& GetContentBuiltinMeshes();
// The built-in mesh of that name, or null.
const ContentBuiltinMesh* FindContentBuiltinMesh(const std::string& name);

// A new Mesh asset of that name (its vertices, triangles and bounds), null for another name.
Mesh* MakeContentBuiltinMesh(const char* name);
