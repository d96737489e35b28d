/*
 * Finds the ground height under a position from triangle meshes and terrains registered per
 * surface. AddHeightData checks the meshes once, so that lookups can follow indices and node skips
 * without testing them again. SetPositionHeight asks both sources with the same starting position
 * and keeps the nearer answer: meshes are sampled over a small square and may lie less than climb
 * above the position, terrains must lie below it. The entries hold pointers to the caller's lists,
 * which are read at each lookup.
 */
#include "Runtime/Navigation/HeightMeshQuery.h"

#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace heightmeshquery_detail
{
// Lower bound for the half size of the sample square, so that a cell size of 0 does not shrink it
// to a point.
constexpr float kMinSampleRadius = 0.001f;
// A triangle has 3 vertices, and each of the four clip planes adds at most one to a convex
// polygon.
constexpr int kMaxClipVertices = 3 + 4;

// Stored height meshes are outside data: every index must name a vertex, every leaf stay
// within the triangles and every skip within the nodes, or the walk would read past them.
bool IsHeightMeshUsable(const HeightMeshData& mesh)
{
    if (mesh.m_Indices.size() % 3 != 0)
        return false;
    const int64_t vertexCount = int64_t(mesh.m_Vertices.size());
    for (int32_t index : mesh.m_Indices)
        if (index < 0 || index >= vertexCount)
            return false;
    const int64_t triangleCount = int64_t(mesh.m_Indices.size() / 3);
    const int64_t nodeCount = int64_t(mesh.m_Nodes.size());
    for (int64_t k = 0; k < nodeCount; ++k)
    {
        const HeightMeshBVNode& node = mesh.m_Nodes[size_t(k)];
        // A node with i >= 0 is a leaf with n triangles from triangle i on. A negative i marks an
        // inner node whose subtree ends -i nodes further: in an array of 4, node 2 with i = -2
        // skips to 4, the end, while -3 would give 5 and is refused. The sums use 64 bits so that
        // they cannot wrap.
        if (node.i >= 0)
        {
            if (node.n < 0 || int64_t(node.i) + node.n > triangleCount)
                return false;
        }
        else if (k - int64_t(node.i) > nodeCount)
            return false;
    }
    return true;
}

// Keeps the part of polygon in where sign * (coordinate - limit) >= 0.
int ClipPolygon(const Vector3f* in, int count, Vector3f* out, int axis, float limit, float sign)
{
    int n = 0;
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const float dj = sign * ((axis == 0 ? in[j].x : in[j].z) - limit);
        const float di = sign * ((axis == 0 ? in[i].x : in[i].z) - limit);
        // One end is inside and the other is not, so dj - di is not 0. With dj = 3 and di = -1 the
        // crossing lies 3 / 4 of the way from j to i.
        if ((dj >= 0.0f) != (di >= 0.0f))
            out[n++] = in[j] + (in[i] - in[j]) * (dj / (dj - di));
        if (di >= 0.0f)
            out[n++] = in[i];
    }
    return n;
}

// The highest point of the triangle inside the square of half size r around p (x and z).
bool TriangleHeightInSquare(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p, float r, float& height)
{
    Vector3f bufferA[kMaxClipVertices + 1] = { a, b, c };
    Vector3f bufferB[kMaxClipVertices + 1];
    int n = 3;
    Vector3f* in = bufferA;
    Vector3f* out = bufferB;
    const struct
    {
        int axis;
        float limit;
        float sign;
    } planes[4] = { { 0, p.x - r, 1.0f }, { 0, p.x + r, -1.0f }, { 2, p.z - r, 1.0f }, { 2, p.z + r, -1.0f } };
    for (const auto& plane : planes)
    {
        n = ClipPolygon(in, n, out, plane.axis, plane.limit, plane.sign);
        if (n < 3)
            return false;
        std::swap(in, out);
    }
    // Height is linear over the triangle, so its maximum over the clipped polygon sits at one of
    // the polygon's vertices.
    height = in[0].y;
    for (int i = 1; i < n; ++i)
        height = std::max(height, in[i].y);
    return true;
}

bool OverlapsSquare(const Vector3f& min, const Vector3f& max, const Vector3f& p, float r)
{
    return min.x <= p.x + r && max.x >= p.x - r && min.z <= p.z + r && max.z >= p.z - r;
}
}

using namespace heightmeshquery_detail;

bool HeightMeshQuery::AddHeightData(int32_t surfaceID, const HeightMeshList* heightMeshes, const HeightmapList* heightmaps, float cellSize,
    float agentClimb)
{
    const bool noMeshes = heightMeshes == nullptr || heightMeshes->empty();
    const bool noHeightmaps = heightmaps == nullptr || heightmaps->empty();
    if (noMeshes && noHeightmaps)
        return false;
    // Checked before m_Data is touched, so a refused call leaves an earlier entry of this surface
    // as it was.
    if (!noMeshes)
        for (const HeightMeshData& mesh : *heightMeshes)
            if (!IsHeightMeshUsable(mesh))
                return false;
    HeightData& data = m_Data[surfaceID];
    data.heightMeshes = heightMeshes;
    data.heightmaps = heightmaps;
    data.sampleRadius = cellSize > kMinSampleRadius ? cellSize : kMinSampleRadius;
    data.climb = agentClimb;
    return true;
}

void HeightMeshQuery::RemoveHeightData(int32_t surfaceID)
{
    m_Data.erase(surfaceID);
}

bool HeightMeshQuery::SetPositionHeight(Vector3f& position) const
{
    if (m_Data.empty())
        return false;
    float meshHeight, terrainHeight;
    const bool fromMesh = GetHeightMeshHeight(position, meshHeight);
    const bool fromTerrain = GetTerrainHeight(position, terrainHeight);
    // On a tie the strict comparison picks the terrain: at y = 2.5 with a mesh at 3 and a terrain
    // at 2, y becomes 2.
    if (fromMesh && fromTerrain)
        position.y = std::fabs(position.y - meshHeight) < std::fabs(position.y - terrainHeight) ? meshHeight : terrainHeight;
    else if (fromMesh)
        position.y = meshHeight;
    else if (fromTerrain)
        position.y = terrainHeight;
    else
        return false;
    return true;
}

// Returns the highest mesh point below p.y + climb within the sample square. best carries over
// from mesh to mesh and entry to entry, so boxes wholly below it are skipped. When nothing is
// found, height is p.y and the result false.
bool HeightMeshQuery::GetHeightMeshHeight(const Vector3f& p, float& height) const
{
    float best = -std::numeric_limits<float>::infinity();
    for (const Entry& entry : m_Data)
    {
        const HeightData& data = entry.second;
        if (data.heightMeshes == nullptr)
            continue;
        const float r = data.sampleRadius;
        const float top = p.y + data.climb;
        for (const HeightMeshData& mesh : *data.heightMeshes)
        {
            const Vector3f bmin = mesh.m_Bounds.m_Center - mesh.m_Bounds.m_Extent;
            const Vector3f bmax = mesh.m_Bounds.m_Center + mesh.m_Bounds.m_Extent;
            if (!OverlapsSquare(bmin, bmax, p, r) || bmin.y > top || bmax.y < best)
                continue;
            auto triangle = [&](int64_t t) {
                const int32_t* idx = &mesh.m_Indices[size_t(t * 3)];
                float h;
                if (TriangleHeightInSquare(mesh.m_Vertices[size_t(idx[0])], mesh.m_Vertices[size_t(idx[1])], mesh.m_Vertices[size_t(idx[2])], p, r, h) &&
                    h < top && h > best)
                    best = h;
            };
            const int64_t nodeCount = int64_t(mesh.m_Nodes.size());
            if (nodeCount == 0)
            {
                for (int64_t t = 0; t < int64_t(mesh.m_Indices.size() / 3); ++t)
                    triangle(t);
                continue;
            }
            for (int64_t k = 0; k < nodeCount;)
            {
                const HeightMeshBVNode& node = mesh.m_Nodes[size_t(k)];
                const bool overlap = OverlapsSquare(node.min, node.max, p, r) && node.min.y <= top && node.max.y >= best;
                const bool leaf = node.i >= 0;
                if (leaf && overlap)
                    for (int32_t t = 0; t < node.n; ++t)
                        triangle(int64_t(node.i) + t);
                // Children follow their parent in the array. An overlapping inner node or any leaf
                // steps to the next node; other inner nodes jump past their subtree. i is negative
                // there, so k always grows and the walk ends.
                if (overlap || leaf)
                    ++k;
                else
                    k -= int64_t(node.i);
            }
        }
    }
    if (best > -std::numeric_limits<float>::infinity())
    {
        height = best;
        return true;
    }
    height = p.y;
    return false;
}

// Takes the highest terrain sample strictly below p.y. The probe is raised by climb, but the
// sample is compared with p.y itself, so unlike a mesh a terrain never lifts the position.
bool HeightMeshQuery::GetTerrainHeight(const Vector3f& p, float& height) const
{
    height = p.y;
    const ITerrainManager* terrain = GetTerrainManager();
    if (terrain == nullptr || m_Data.empty())
        return false;
    float best = -std::numeric_limits<float>::infinity();
    for (const Entry& entry : m_Data)
    {
        const HeightData& data = entry.second;
        if (data.heightmaps == nullptr)
            continue;
        const Vector3f probe(p.x, p.y + data.climb, p.z);
        for (const HeightmapData& heightmap : *data.heightmaps)
        {
            Object* terrainData = Object::IDToPointer(heightmap.terrainData.GetInstanceID());
            float h;
            if (terrain->SampleHeight(terrainData, heightmap.position, probe, h) && h < p.y && h > best)
                best = h;
        }
    }
    if (best > -std::numeric_limits<float>::infinity())
    {
        height = best;
        return true;
    }
    return false;
}
