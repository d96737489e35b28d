/*
 * Generates a few simple shapes in memory and turns them into Mesh objects, chosen by name. A
 * generator fills a Geometry, OrientOutwards settles the winding, and MakeMesh passes the arrays
 * to a new Mesh and completes its normals and bounds. The index lists in the generators therefore
 * need not be wound consistently. The table of names and identifiers is separate from the name
 * comparisons that choose a generator, so the two must be kept in step.
 */
#include "Tools/ContentBuilder/ContentMeshes.h"

#include "Runtime/Math/Vector.h"
#include "Runtime/Meshes/Mesh.h"

#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace contentmeshes_detail
{
// The arrays run in parallel: position i, normal i and the uv pair at 2i belong to one vertex.
// Normals and uvs may stay empty; MakeMesh then computes the normals and sets no uvs.
struct Geometry
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<float> uvs; // two a vertex
    std::vector<uint16_t> indices;
};

// Orders each triangle clockwise seen from outside a mesh that is convex around centre.
void OrientOutwards(Geometry& g, const Vector3f& centre)
{
    for (size_t t = 0; t + 2 < g.indices.size(); t += 3)
    {
        const Vector3f& a = g.positions[g.indices[t]];
        const Vector3f& b = g.positions[g.indices[t + 1]];
        const Vector3f& c = g.positions[g.indices[t + 2]];
        const Vector3f facing = Cross(b - a, c - a);
        // centre must lie off the plane of each triangle: within that plane the dot product is
        // zero and the winding stays as listed.
        const Vector3f outwards = (a + b + c) / 3.0f - centre;
        // Clockwise from outside: the (left-handed) cross product points at the viewer outside.
        if (Dot(facing, outwards) < 0.0f)
            std::swap(g.indices[t + 1], g.indices[t + 2]);
    }
}

Geometry CubeGeometry()
{
    Geometry g;
    // Each face: its normal and two axes spanning it.
    const Vector3f faces[6][3] = {
        { { 0, 0, -1 }, { 1, 0, 0 }, { 0, 1, 0 } }, { { 0, 0, 1 }, { -1, 0, 0 }, { 0, 1, 0 } },
        { { 1, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 } },  { { -1, 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 } },
        { { 0, 1, 0 }, { 1, 0, 0 }, { 0, 0, 1 } },  { { 0, -1, 0 }, { 1, 0, 0 }, { 0, 0, -1 } },
    };
    const float corners[4][2] = { { -0.5f, -0.5f }, { 0.5f, -0.5f }, { 0.5f, 0.5f }, { -0.5f, 0.5f } };
    for (const auto& face : faces)
    {
        const uint16_t first = static_cast<uint16_t>(g.positions.size());
        for (const auto& corner : corners)
        {
            // For the first face, corner 0 gives (0, 0, -0.5) + (-0.5, 0, 0) + (0, -0.5, 0) =
            // (-0.5, -0.5, -0.5) with uv (0, 0). Faces share no vertices, because each needs its
            // own normal at the cube's corners.
            g.positions.push_back(face[0] * 0.5f + face[1] * corner[0] + face[2] * corner[1]);
            g.normals.push_back(face[0]);
            g.uvs.push_back(corner[0] + 0.5f);
            g.uvs.push_back(corner[1] + 0.5f);
        }
        for (uint16_t i : { 0, 1, 2, 0, 2, 3 })
            g.indices.push_back(static_cast<uint16_t>(first + i));
    }
    OrientOutwards(g, Vector3f(0, 0, 0));
    return g;
}

Geometry QuadGeometry()
{
    Geometry g;
    const float corners[4][2] = { { -0.5f, -0.5f }, { 0.5f, -0.5f }, { 0.5f, 0.5f }, { -0.5f, 0.5f } };
    for (const auto& corner : corners)
    {
        g.positions.push_back(Vector3f(corner[0], corner[1], 0));
        g.normals.push_back(Vector3f(0, 0, -1));
        g.uvs.push_back(corner[0] + 0.5f);
        g.uvs.push_back(corner[1] + 0.5f);
    }
    g.indices = { 0, 1, 2, 0, 2, 3 };
    // From z = 1 the outward vector has z = -1, so the listed 0, 1, 2, whose cross product is (0,
    // 0, 1), becomes 0, 2, 1. A centre at the origin would lie in the quad's plane and decide
    // nothing.
    OrientOutwards(g, Vector3f(0, 0, 1)); // seen from -z
    return g;
}

Geometry IcosahedronGeometry()
{
    Geometry g;
    // The golden ratio, about 1.618, makes all edges equally long.
    const float p = (1.0f + std::sqrt(5.0f)) / 2.0f;
    const float corners[12][3] = { { -1, p, 0 }, { 1, p, 0 }, { -1, -p, 0 }, { 1, -p, 0 }, { 0, -1, p }, { 0, 1, p },
                                   { 0, -1, -p }, { 0, 1, -p }, { p, 0, -1 }, { p, 0, 1 }, { -p, 0, -1 }, { -p, 0, 1 } };
    for (const auto& c : corners)
        g.positions.push_back(Normalize(Vector3f(c[0], c[1], c[2])));
    g.indices = { 0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
                  3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1 };
    return g;
}

// Splits every triangle in four, the new vertices pushed out onto the unit sphere.
void Subdivide(Geometry& g)
{
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> middles;
    const auto middle = [&](uint16_t a, uint16_t b) {
        // Ordering the pair gives a-b and b-a one key, so two triangles sharing an edge get the
        // same new vertex.
        const std::pair<uint16_t, uint16_t> key(std::min(a, b), std::max(a, b));
        auto it = middles.find(key);
        if (it != middles.end())
            return it->second;
        // Vertex counts run 12, 42, 162 and on as 10 * 4^n + 2; 16-bit indices suffice up to six
        // rounds (40962).
        const uint16_t index = static_cast<uint16_t>(g.positions.size());
        g.positions.push_back(Normalize((g.positions[a] + g.positions[b]) * 0.5f));
        middles.emplace(key, index);
        return index;
    };
    std::vector<uint16_t> split;
    for (size_t t = 0; t + 2 < g.indices.size(); t += 3)
    {
        const uint16_t a = g.indices[t], b = g.indices[t + 1], c = g.indices[t + 2];
        const uint16_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
        // Three corner triangles and the middle one, each wound like its parent. They go to a
        // separate list because the loop still reads g.indices.
        for (uint16_t i : { a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca })
            split.push_back(i);
    }
    g.indices = split;
}

Geometry SphereGeometry(int subdivisions)
{
    Geometry g = IcosahedronGeometry();
    for (int i = 0; i < subdivisions; ++i)
        Subdivide(g);
    // Copied after the last round, since Subdivide appends positions only.
    g.normals = g.positions; // on the unit sphere
    OrientOutwards(g, Vector3f(0, 0, 0));
    return g;
}

Geometry PyramidGeometry()
{
    Geometry g;
    g.positions = { { 0, 0, 0 }, { -1, -1, 1 }, { 1, -1, 1 }, { 1, 1, 1 }, { -1, 1, 1 } };
    g.indices = { 0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 3, 2, 1, 4, 3 };
    // The apex is the origin, so the planes of all four sides pass through it and it could not
    // serve as centre.
    OrientOutwards(g, Vector3f(0, 0, 0.75f)); // inside the pyramid
    return g;
}

Mesh* MakeMesh(const char* name, const Geometry& g)
{
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->ResetToDefaults();
    mesh->SetName(name);
    const uint32_t count = static_cast<uint32_t>(g.positions.size());
    mesh->SetVertices(g.positions.data(), count);
    if (!g.normals.empty())
        mesh->SetNormals(g.normals.data(), count);
    if (!g.uvs.empty())
        mesh->SetUVs(0, g.uvs.data(), 2, count);
    mesh->SetIndices(g.indices.data(), static_cast<uint32_t>(g.indices.size()), 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    // Must follow SetIndices, as the normals come from the triangles. The pyramid takes this path.
    if (g.normals.empty())
        mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}
} // namespace contentmeshes_detail

using namespace contentmeshes_detail;

const std::vector<ContentBuiltinMesh>& GetContentBuiltinMeshes()
{
    // Built once and not changed afterwards, so pointers from FindContentBuiltinMesh stay valid
    // until exit. A new entry also needs a branch in MakeContentBuiltinMesh.
    static const std::vector<ContentBuiltinMesh> meshes = {
        { "Cube.fbx", 10202 }, { "Quad.fbx", 10210 }, { "icosphere.fbx", 10211 }, { "icosahedron.fbx", 10212 }, { "pyramid.fbx", 10213 },
    };
    return meshes;
}

const ContentBuiltinMesh* FindContentBuiltinMesh(const std::string& name)
{
    for (const ContentBuiltinMesh& mesh : GetContentBuiltinMeshes())
        if (name == mesh.name)
            return &mesh;
    return nullptr;
}

Mesh* MakeContentBuiltinMesh(const char* name)
{
    if (std::strcmp(name, "Cube.fbx") == 0)
        return MakeMesh(name, CubeGeometry());
    if (std::strcmp(name, "Quad.fbx") == 0)
        return MakeMesh(name, QuadGeometry());
    if (std::strcmp(name, "icosphere.fbx") == 0)
        return MakeMesh(name, SphereGeometry(2));
    if (std::strcmp(name, "icosahedron.fbx") == 0)
    {
        Geometry g = IcosahedronGeometry();
        // Five triangles share each vertex, so these radial normals shade the solid smoothly, not
        // flat.
        g.normals = g.positions;
        OrientOutwards(g, Vector3f(0, 0, 0));
        return MakeMesh(name, g);
    }
    if (std::strcmp(name, "pyramid.fbx") == 0)
        return MakeMesh(name, PyramidGeometry());
    return nullptr;
}
