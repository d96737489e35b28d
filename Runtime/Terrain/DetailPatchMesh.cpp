// The mesh of one detail patch and render mode: every instance at a fixed pseudo-random point of
// its cell, set on the ground, sized and tinted by noise. One pass into flat arrays sized by the
// count, copied into the mesh once.
#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Data/VertexChannels.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/PerlinNoise.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>
#include <cmath>

namespace detailpatchmesh_detail
{
// The ordered-dither thresholds of a cell, indexed [(cx mod 8) * 8 + (cy mod 8)].
const uint8_t kDither[64] = {
    1, 49, 13, 61, 4, 52, 16, 64,
    33, 17, 45, 29, 36, 20, 48, 32,
    9, 57, 5, 53, 12, 60, 8, 56,
    41, 25, 37, 21, 44, 28, 40, 24,
    3, 51, 15, 63, 2, 50, 14, 62,
    35, 19, 47, 31, 34, 18, 46, 30,
    11, 59, 7, 55, 10, 58, 6, 54,
    43, 27, 39, 23, 42, 26, 38, 22,
};

float Threshold(int32_t cx, int32_t cy) { return (float(kDither[(cx & 7) * 8 + (cy & 7)]) - 0.5f) / 64.0f; }

// The instances of a cell of count c at the density (the float truncated toward zero).
int32_t InstanceCount(int32_t c, float density, int32_t cx, int32_t cy) { return int32_t(float(c) * density + Threshold(cx, cy)); }

// Counting and generating both filter layers through this test, so they agree on which layers
// count. Refusing a prototype without vertices also keeps the later divisions by its vertex count
// away from zero.
bool TakesPart(const DetailPrototype& prototype, DetailDrawMode mode)
{
    return prototype.renderMode == mode && !prototype.vertices.empty();
}

// Each channel: (instance + 1) * prototype >> 8.
Color32 Tint(Color32 instance, Color32 vertex)
{
    // The + 1 makes a full instance channel neutral: 255 gives (256 * v) >> 8 = v. An instance
    // value of 127 with a vertex value of 200 gives (128 * 200) >> 8 = 100.
    return Color32(uint8_t(((instance.r + 1) * vertex.r) >> 8), uint8_t(((instance.g + 1) * vertex.g) >> 8), uint8_t(((instance.b + 1) * vertex.b) >> 8),
        uint8_t(((instance.a + 1) * vertex.a) >> 8));
}

const char* const kBudgetWarning =
    "The combined number of detail object vertices in one single patch is exceeding the limit (65k). Try decreasing detail density or detail resolution per patch.";

// The tangent channel is left out here because only billboards fill it; GeneratePatchMesh adds its
// bit for them.
const uint32_t kMeshChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelColor) |
                               (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1);
} // namespace detailpatchmesh_detail

// Sizes the arrays of GeneratePatchMesh without placing anything. Both must be given the same mode
// and density, as both derive an instance count per cell from the same dither.
void DetailDatabase::CountPatchGeometry(const DetailPatch& patch, DetailDrawMode mode, float density, int32_t& vertexCount, int32_t& indexCount) const
{
    using namespace detailpatchmesh_detail;
    // Cleared before the early return, so a patch without samples reports zero and BuildPatchMesh
    // makes no mesh for it.
    vertexCount = indexCount = 0;
    const int32_t S = m_PatchSamples;
    if (S < 1)
        return;
    for (size_t p = 0; p < patch.layerIndices.size(); ++p)
    {
        // A layer naming an unknown prototype is skipped, but its cells still take up their block,
        // which is why the block is found by p and not by a count of used layers.
        const size_t index = patch.layerIndices[p];
        if (index >= m_DetailPrototypes.size() || !TakesPart(m_DetailPrototypes[index], mode))
            continue;
        const DetailPrototype& prototype = m_DetailPrototypes[index];
        // Each layer has S * S counts, row by row in cy: with S = 16 the cells of layer 2 start at
        // 512.
        const uint8_t* cells = patch.numberOfObjects.data() + p * size_t(S) * size_t(S);
        int64_t n = 0;
        for (int32_t cy = 0; cy < S; ++cy)
            for (int32_t cx = 0; cx < S; ++cx)
                if (const int32_t c = cells[cy * S + cx]; c > 0)
                    n += InstanceCount(c, density, cx, cy);
        const int32_t nv = int32_t(prototype.vertices.size()), ni = int32_t(prototype.triangles.size());
        // Whole instances that still fit after the earlier layers. With room for 10 vertices and 4
        // per instance the cap is 2, and 8 vertices are added.
        const int64_t cap = (kMaxPatchVertices - vertexCount) / nv;
        if (n > cap)
            WarningString(kBudgetWarning);
        // Vertices and indices are both scaled by the same kept number, so no instance is counted
        // with only part of its triangles.
        const int64_t kept = std::min(n, cap);
        vertexCount += int32_t(kept * nv);
        indexCount += int32_t(kept * ni);
    }
}

// vertexCount and indexCount are capacities, not promises: the loops may place fewer instances,
// and only what was written is handed to the mesh. The patch coordinates must already be valid, as
// BuildPatchMesh ensures.
void DetailDatabase::GeneratePatchMesh(Mesh& mesh, int32_t x, int32_t y, const Vector3f& terrainSize, DetailDrawMode mode, int32_t vertexCount,
    int32_t indexCount, float density)
{
    using namespace detailpatchmesh_detail;
    const bool billboard = mode == kDetailBillboard;
    const size_t V = size_t(std::max(vertexCount, 0)), I = size_t(std::max(indexCount, 0));
    dynamic_array<Vector3f> positions(V, kMemTempAlloc), normals(V, kMemTempAlloc);
    dynamic_array<Color32> colours(V, kMemTempAlloc);
    dynamic_array<Vector2f> uv0(V, kMemTempAlloc), uv1(V, kMemTempAlloc);
    dynamic_array<Vector4f> tangents(billboard ? V : 0, Vector4f(0, 0, 0, 0), kMemTempAlloc);
    dynamic_array<uint16_t> indices(I, kMemTempAlloc);
    // Vertices and indices written so far; e is also the base index of the next instance.
    size_t e = 0, q = 0;
    float maxHalfWidth = 0, maxHeight = 0;

    const Heightmap& heightmap = m_Owner->GetHeightmap();
    const int32_t N = m_PatchCount, S = m_PatchSamples;
    const DetailPatch& patch = m_Patches[size_t(x) + size_t(y) * size_t(N)];
    // The side of one cell as a fraction of the terrain: 4 patches of 8 samples give 1/32.
    const float cellScale = 1.0f / (float(N) * float(S));
    bool full = false;
    for (size_t p = 0; p < patch.layerIndices.size() && S >= 1 && !full; ++p)
    {
        const size_t index = patch.layerIndices[p];
        if (index >= m_DetailPrototypes.size() || !TakesPart(m_DetailPrototypes[index], mode))
            continue;
        const DetailPrototype& prototype = m_DetailPrototypes[index];
        const size_t nv = prototype.vertices.size(), ni = prototype.triangles.size();
        const uint8_t* cells = patch.numberOfObjects.data() + p * size_t(S) * size_t(S);
        for (int32_t cy = 0; cy < S && !full; ++cy)
            for (int32_t cx = 0; cx < S && !full; ++cx)
            {
                const int32_t c = cells[cy * S + cx];
                // An empty cell would get no instance anyway, since its threshold is below 1;
                // leaving early spares the seeding.
                if (c == 0)
                    continue;
                // Seeding per cell makes a placement independent of the cells before it. A lower
                // density only drops the last instances of a cell, as long as each instance draws
                // the same number of values. With N = 4, S = 8, patch (1, 2), layer 0 and cell (5,
                // 3) the seed is 6 * 1013 + 29 = 6107. The unsigned arithmetic wraps on overflow.
                m_PlacementRandom.Seed(uint32_t((uint32_t(x) * uint32_t(N) + uint32_t(y)) * 1013u + (uint32_t(p) * uint32_t(S) * uint32_t(S) + uint32_t(cy) * uint32_t(S) + uint32_t(cx))));
                // The cell's count is limited to what the vertex budget still holds before the
                // density is applied, so close to the limit fewer instances may appear than were
                // counted.
                const int32_t budget = int32_t((kMaxPatchVertices - int64_t(e)) / int64_t(nv));
                const int32_t K = int32_t(float(std::min(c, budget)) * density + Threshold(cx, cy));
                for (int32_t k = 0; k < K; ++k)
                {
                    // An instance is written whole or not at all; the flag then ends the cell and
                    // layer loops too.
                    if (e + nv > V || q + ni > I)
                    {
                        full = true;
                        break;
                    }
                    const float f1 = m_PlacementRandom.NextFloat(), f2 = m_PlacementRandom.NextFloat();
                    // Patch origin, plus cell origin, plus a random part of a cell: x = 1, N = 4,
                    // cx = 5, S = 8 and f1 = 0.5 give 0.25 + 0.15625 + 0.015625 = 0.421875.
                    const float u = float(x) / float(N) + float(cx) * cellScale + f1 * cellScale;
                    const float v = float(y) / float(N) + float(cy) * cellScale + f2 * cellScale;
                    const Vector3f P(u * terrainSize.x, heightmap.GetInterpolatedHeight(u, v), v * terrainSize.z);
                    // Noise of -0.69 gives 0 and 0.793 gives 1. The same weight drives colour and
                    // size, so plants near the healthy colour are also near their maximum size.
                    const float w = (PerlinNoise2D(prototype.noiseSpread * P.x, prototype.noiseSpread * P.z) + 0.69f) / 1.483f;
                    const ColorRGBA& h = prototype.healthyColor;
                    const ColorRGBA& d = prototype.dryColor;
                    const ColorRGBA blended(h.r * w + d.r * (1 - w), h.g * w + d.g * (1 - w), h.b * w + d.b * (1 - w), h.a * w + d.a * (1 - w));
                    const Color32 tint = ToColor32(blended);
                    for (size_t j = 0; j < nv; ++j)
                    {
                        // All vertices of an instance carry the same terrain coordinates, those of
                        // its ground point.
                        uv1[e + j] = Vector2f(u, v);
                        uv0[e + j] = j < prototype.uvs.size() ? prototype.uvs[j] : Vector2f(0, 0);
                        colours[e + j] = Tint(tint, prototype.colors[j]);
                    }
                    if (!billboard)
                    {
                        // A third draw, taken only outside billboard mode, turns the instance
                        // about the vertical axis.
                        const float angle = m_PlacementRandom.NextFloat() * 6.283185f;
                        const Quaternionf rotation(0, std::sin(angle / 2), 0, std::cos(angle / 2));
                        const float width = (1 - w) * prototype.minWidth + w * prototype.maxWidth;
                        const float height = (1 - w) * prototype.minHeight + w * prototype.maxHeight;
                        Matrix4x4f trs, turn;
                        trs.SetTranslationRotationScale(P, rotation, Vector3f(width, height, width));
                        // Normals use the rotation alone, so neither the position nor the size of
                        // the instance changes them.
                        turn.SetTranslationRotation(Vector3f(0, 0, 0), rotation);
                        const Vector3f ground = heightmap.GetInterpolatedNormal(u, v);
                        for (size_t j = 0; j < nv; ++j)
                        {
                            positions[e + j] = trs.MultiplyPoint3(prototype.vertices[j]);
                            // A quad prototype has no normals of its own: vertex-lit quads stand up.
                            if (mode == kDetailWavingGrass)
                                normals[e + j] = ground;
                            else
                                normals[e + j] = turn.MultiplyVector3(j < prototype.normals.size() ? prototype.normals[j] : Vector3f(0, 1, 0));
                        }
                    }
                    else
                    {
                        // a is half the width and b the full height: widths 1 to 2 and heights 1
                        // to 3 at w = 0.5 give a = 0.75 and b = 2.
                        const float a = prototype.minWidth * 0.5f + (prototype.maxWidth - prototype.minWidth) * 0.5f * w;
                        const float b = prototype.minHeight + (prototype.maxHeight - prototype.minHeight) * w;
                        maxHalfWidth = std::max(maxHalfWidth, a);
                        maxHeight = std::max(maxHeight, b);
                        // Bottom left, top left, top right, bottom right. The offsets go into the
                        // tangents while all positions stay at the ground point, so the
                        // prototype's vertices must follow this order.
                        const Vector4f corners[4] = { { -a, 0, 0, 0 }, { -a, b, 0, 0 }, { a, b, 0, 0 }, { a, 0, 0, 0 } };
                        const Vector3f ground = heightmap.GetInterpolatedNormal(u, v);
                        for (size_t j = 0; j < nv; ++j)
                        {
                            positions[e + j] = P;
                            normals[e + j] = ground;
                            // Vertices past the quad's four corners stay at the ground point.
                            tangents[e + j] = j < 4 ? corners[j] : Vector4f(0, 0, 0, 0);
                        }
                    }
                    // Prototype indices start at 0 and are moved to this instance's first vertex,
                    // so e may advance only afterwards.
                    for (size_t j = 0; j < ni; ++j)
                        indices[q + j] = uint16_t(e + prototype.triangles[j]);
                    e += nv;
                    q += ni;
                }
            }
    }

    mesh.Clear(true);
    // The lengths passed are e and q, not the array sizes, so unused capacity at the end never
    // reaches the mesh.
    mesh.SetVertices(positions.data(), uint32_t(e));
    mesh.SetNormals(normals.data(), uint32_t(e));
    mesh.SetColors32(colours.data(), uint32_t(e));
    mesh.SetUVs(0, &uv0.data()->x, 2, uint32_t(e));
    mesh.SetUVs(1, &uv1.data()->x, 2, uint32_t(e));
    if (billboard)
        mesh.SetTangents(tangents.data(), uint32_t(e));
    mesh.SetSubMeshCount(1, false);
    mesh.SetIndices(indices.data(), uint32_t(q), 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    mesh.SetChannelsDirty(kMeshChannels | (billboard ? 1u << kShaderChannelTangent : 0u), true);
    mesh.RecalculateBounds();
    if (billboard)
    {
        // The recalculated bounds enclose only the ground points, so they are widened by the
        // largest billboard. A half width of 0.75 and a height of 2 raise the centre by 1 and add
        // 2, 1 and 2 to the extents: the bottom stays and the top rises by 2.
        const float M = std::max(maxHalfWidth, maxHeight);
        const AABB bounds = mesh.GetBounds();
        mesh.SetBounds(AABB(bounds.m_Center + Vector3f(0, maxHeight / 2, 0), bounds.m_Extent + Vector3f(M, maxHeight / 2, M)));
    }
}

// Returns null for a patch outside the grid, for one with nothing to draw in this mode, and when
// no mesh object can be produced.
Mesh* DetailDatabase::BuildPatchMesh(int32_t x, int32_t y, const Vector3f& terrainSize, DetailDrawMode mode, float density)
{
    // The last test also covers a patch array shorter than the grid's side would require.
    if (x < 0 || y < 0 || x >= m_PatchCount || y >= m_PatchCount || size_t(x) + size_t(y) * size_t(m_PatchCount) >= m_Patches.size())
        return nullptr;
    int32_t vertexCount = 0, indexCount = 0;
    CountPatchGeometry(m_Patches[size_t(x) + size_t(y) * size_t(m_PatchCount)], mode, density, vertexCount, indexCount);
    // Decided before the mesh object exists, so an empty patch creates none.
    if (vertexCount == 0 || indexCount == 0)
        return nullptr;
    Mesh* mesh = Object::Produce<Mesh>(0, kMemBaseObject);
    if (mesh == nullptr)
        return nullptr;
    mesh->ResetToDefaults();
    mesh->AwakeAfterLoad(4);
    mesh->SetHideFlags(kHideAndDontSave);
    GeneratePatchMesh(*mesh, x, y, terrainSize, mode, vertexCount, indexCount, density);
    return mesh;
}
