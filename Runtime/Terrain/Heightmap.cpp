/*
 * Holds a terrain's 16-bit height samples and a quadtree of square patches over them, with an
 * error and a height range for each patch. CheckConsistency derives the array sizes from the level
 * count, and RecomputeRegion refreshes the patch tables from the finest level upwards. Heights,
 * normals, bounds and patch vertices are computed on request from samples and scale, reading
 * linked terrains past the edges when a renderer is given. The samples are also packed into a
 * physics height field, and colliders hang on an intrusive list through which they are told to
 * rebuild.
 */
#include "Runtime/Terrain/Heightmap.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TerrainTransfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace heightmap_detail
{
// Asks for null rather than a failure when memory runs out, which CreatePhysicsHeightField tests
// for.
void* AllocatePhysicsBuffer(size_t bytes)
{
    return AllocateMemory(bytes, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}
// Shared by all heightmaps. A replacement must return memory that FreeMemory accepts under
// kMemTempAlloc, because that is how the buffer is given back.
Heightmap::PhysicsBufferAllocator s_PhysicsBufferAllocator = &AllocatePhysicsBuffer;

// The instance ID attached to log messages, or 0 for a heightmap without an owner.
int32_t HeightmapOwnerID(const TerrainData* owner) { return owner != nullptr ? owner->GetInstanceID() : 0; }

// The neighbour a renderer links on a side, with its heightmap, when its data resolves.
struct Neighbour
{
    const TerrainRenderer* renderer = nullptr;
    const Heightmap* heightmap = nullptr;
};
Neighbour ResolveNeighbour(const TerrainRenderer* renderer, int side)
{
    Neighbour n;
    if (renderer == nullptr)
        return n;
    const TerrainRenderer* linked = renderer->GetNeighbor(side);
    if (linked == nullptr)
        return n;
    // Both fields are set together, so callers need to test only the renderer before using the
    // heightmap.
    if (TerrainData* data = linked->GetTerrainData())
    {
        n.renderer = linked;
        n.heightmap = &data->GetHeightmap();
    }
    return n;
}

// (-gx, 8, -gz), normalised: gx and gz are the Sobel sums of the local heights divided by the
// sample spacing.
template<class Fetch>
Vector3f SobelNormal(int32_t x, int32_t z, const Vector3f& scale, Fetch&& h)
{
    // The weights 1, 2, 1 add up to 4 and the two columns lie two samples apart, so gx is 8 times
    // the slope, which is why the normal's y is 8. A slope of 1 along x gives gx = 8 and the
    // normal (-0.707, 0.707, 0).
    const float gx = (h(x + 1, z - 1) + 2.0f * h(x + 1, z) + h(x + 1, z + 1) - h(x - 1, z - 1) - 2.0f * h(x - 1, z) - h(x - 1, z + 1)) / scale.x;
    const float gz = (h(x - 1, z + 1) + 2.0f * h(x, z + 1) + h(x + 1, z + 1) - h(x - 1, z - 1) - 2.0f * h(x, z - 1) - h(x + 1, z - 1)) / scale.z;
    // 64 is the square of that 8; it keeps the root at 8 or more, so flat ground does not divide
    // by zero.
    const float inverse = 1.0f / std::sqrt(gx * gx + 64.0f + gz * gz);
    return Vector3f(-gx * inverse, 8.0f * inverse, -gz * inverse);
}
} // namespace heightmap_detail

using namespace heightmap_detail;

// A linked node has a previous node, the list head at the least, so a null previous marks one that
// is in no list. Unlinking twice therefore does nothing the second time.
void HeightmapColliderNode::Unlink()
{
    if (previous == nullptr)
        return;
    previous->next = next;
    if (next != nullptr)
        next->previous = previous;
    previous = next = nullptr;
}

Heightmap::Heightmap(TerrainData* owner)
    : m_Owner(owner), m_Heights(kMemTerrain), m_PrecomputedError(kMemTerrain), m_MinMaxPatchHeights(kMemTerrain)
{
}

Heightmap::~Heightmap()
{
    // Nodes belong to others and may outlive the map, so they must let go of the list head stored
    // inside it.
    UnlinkAllColliders();
    ReleasePhysicsHeightField();
}

void Heightmap::SetPhysicsBufferAllocator(PhysicsBufferAllocator allocator)
{
    // Null brings back the default allocator.
    s_PhysicsBufferAllocator = allocator != nullptr ? allocator : &AllocatePhysicsBuffer;
}

template<class TransferFunction>
void Heightmap::Transfer(TransferFunction& transfer)
{
    // The order of the calls below is the stored layout. Data of version 1 or lower takes the
    // extra step at the end that builds the patch tables.
    transfer.SetVersion(2);
    transfer.Transfer(m_Heights, "m_Heights");
    transfer.Align();
    transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
    transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Thickness, "m_Thickness");
    transfer.Transfer(m_Levels, "m_Levels");
    transfer.Transfer(m_Scale, "m_Scale");
    // Tables of older data are brought to the stored level count and filled from the samples.
    // Samples that do not cover the patches (or a level count the check refuses) get no tables
    // here: the check replaces them and makes the tables of what it makes.
    if (terrain_transfer::StoredVersionAtMost(transfer, 1) && m_Levels >= 0 && m_Levels <= kMaxLevels)
    {
        // Neighbouring patches share their edge samples, hence the + 1: 4 patches a side need 65
        // samples.
        const int32_t resolution = GetPatchCountAtLevel(0) * 16 + 1;
        if (m_Width >= resolution && m_Height >= resolution && m_Heights.size() == size_t(m_Width) * size_t(m_Height))
        {
            // RecomputeRegion writes by index, so the tables need their full size first.
            ResizeTables();
            RecomputeRegion(0, 0, m_Width, m_Height);
        }
    }
}
TERRAIN_INSTANTIATE_TRANSFER(Heightmap)

void Heightmap::ResizeTables()
{
    // One error and one lowest and highest pair per patch over all levels: with m_Levels = 2 that
    // is 16 + 4 + 1 = 21 errors and 42 heights.
    const size_t count = size_t(GetTotalPatchCount(m_Levels));
    m_PrecomputedError.resize(count, 0.0f);
    m_MinMaxPatchHeights.resize(2 * count, 0.0f);
}

// The level count decides everything else: a count out of range becomes 0, width and height are
// overwritten from it, and samples of any other number are replaced by a flat map at height 0.
void Heightmap::CheckConsistency()
{
    if (m_Levels < 0 || m_Levels > kMaxLevels)
    {
        const core::string message = FormatString("The heightmap has %d levels, outside 0 to %d: it becomes a flat map of 17 x 17 samples.", m_Levels, kMaxLevels);
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, HeightmapOwnerID(m_Owner));
        m_Levels = 0;
    }
    // Calculated in 64 bits after the range check, which keeps the shift valid: 3 levels give 16 *
    // 8 + 1 = 129.
    const int64_t resolution = 16 * (int64_t(1) << m_Levels) + 1;
    m_Width = m_Height = int32_t(resolution);
    const uint64_t samples = uint64_t(resolution) * uint64_t(resolution);
    if (m_Heights.size() != samples)
    {
        // The old block is dropped before the label is set, so the new samples are allocated under
        // kMemTerrain.
        m_Heights.clear_dealloc();
        m_Heights.set_memory_label(kMemTerrain);
        m_Heights.resize(size_t(samples), int16_t(0));
    }
    const size_t count = size_t(GetTotalPatchCount(m_Levels));
    if (m_PrecomputedError.size() == count && m_MinMaxPatchHeights.size() == 2 * count)
        return;
    ResizeTables();
    RecomputeRegion(0, 0, m_Width, m_Height);
}

// Patches are numbered level by level from the finest, then by z, then by x. With m_Levels = 2 the
// levels start at 0, (64 - 16) / 3 = 16 and (64 - 4) / 3 = 20. Arguments are not checked here; the
// two public readers of the tables compare the result with the table size.
int64_t Heightmap::GetPatchIndex(int32_t x, int32_t z, int32_t level) const
{
    // Levels below this one hold 4^(levels - k) patches each.
    const int64_t offset = ((int64_t(1) << (2 * (m_Levels + 1))) - (int64_t(1) << (2 * (m_Levels - level + 1)))) / 3;
    return offset + x + int64_t(z) * GetPatchCountAtLevel(level);
}

// Takes a rectangle in samples and refreshes the patches of every level that touch it. Levels must
// go upwards, because the height range of a patch is merged from its children one level below.
void Heightmap::RecomputeRegion(int32_t x0, int32_t z0, int32_t width, int32_t height)
{
    for (int32_t level = 0; level <= m_Levels; ++level)
    {
        // The reach is one step longer than the patch and the comparisons are inclusive, so
        // patches that share only an edge with the region are included. At level 0 a change at x =
        // 16 of width 1 refreshes patches 0 and 1, but not 2.
        const int64_t spacing = int64_t(16) << level, reach = int64_t(17) << level;
        const int32_t n = GetPatchCountAtLevel(level);
        for (int32_t pz = 0; pz < n; ++pz)
        {
            if (!(pz * spacing <= int64_t(z0) + height && pz * spacing + reach >= z0))
                continue;
            for (int32_t px = 0; px < n; ++px)
            {
                if (!(px * spacing <= int64_t(x0) + width && px * spacing + reach >= x0))
                    continue;
                m_PrecomputedError[size_t(GetPatchIndex(px, pz, level))] = ComputePatchError(px, pz, level);
                ComputePatchMinMax(px, pz, level);
            }
        }
    }
}

// The largest vertical distance between the full samples and the patch drawn with 16 x 16 coarse
// cells, as a fraction of kMaxHeight. Level 0 uses every sample and so has no error.
float Heightmap::ComputePatchError(int32_t px, int32_t pz, int32_t level) const
{
    if (level == 0)
        return 0.0f;
    // Samples per coarse cell: at level 2 it is 4, and the patch spans 64 samples a side.
    const int32_t t = 1 << level;
    const int32_t x0 = px * 16 * t, z0 = pz * 16 * t;
    // The bilinear coefficients of the 16 coarse cells of the current coarse row (along x),
    // made again when z enters the next coarse row.
    float s00[16], a[16], b[16], c[16];
    const float inverseT = 1.0f / float(t), inverseT2 = inverseT * inverseT;
    // No row has this number, so the first pass always fills the coefficients.
    int32_t row = -1;
    float largest = 0.0f;
    for (int32_t z = z0; z <= z0 + 16 * t; ++z)
    {
        // The last sample lies on the far edge of cell 15 rather than in a cell 16: with t = 4,
        // offset 64 gives 16, limited to 15, and rz becomes 4.
        const int32_t cz = std::min((z - z0) / t, 15);
        const int32_t zc = z0 + t * cz;
        if (cz != row)
        {
            row = cz;
            for (int32_t cx = 0; cx < 16; ++cx)
            {
                const int32_t xc = x0 + t * cx;
                // For corners v00 = 0, v10 = 4, v01 = 8, v11 = 20 and t = 4 the coefficients are a
                // = 1, b = 2, c = 0.5. At the far corner that predicts 4 + 8 + 16 * 0.5 = 20, the
                // sample itself.
                const float v00 = GetRawHeight(xc, zc), v10 = GetRawHeight(xc + t, zc);
                const float v01 = GetRawHeight(xc, zc + t), v11 = GetRawHeight(xc + t, zc + t);
                s00[cx] = v00;
                a[cx] = (v10 - v00) * inverseT;
                b[cx] = (v01 - v00) * inverseT;
                c[cx] = (v11 - v01 - v10 + v00) * inverseT2;
            }
        }
        const float rz = float(z - zc);
        for (int32_t x = x0; x <= x0 + 16 * t; ++x)
        {
            const int32_t cx = std::min((x - x0) / t, 15);
            const float rx = float(x - (x0 + t * cx));
            const float predicted = s00[cx] + rx * a[cx] + rz * b[cx] + rx * rz * c[cx];
            largest = std::max(largest, std::fabs(predicted - float(GetRawHeight(x, z))));
        }
    }
    return largest / kMaxHeight;
}

// Level 0 scans its 17 x 17 samples, shared edges included; higher levels merge their four
// children and rely on those being up to date.
void Heightmap::ComputePatchMinMax(int32_t px, int32_t pz, int32_t level)
{
    float lowest, highest;
    if (level == 0)
    {
        int16_t lo = GetRawHeight(16 * px, 16 * pz), hi = lo;
        for (int32_t x = 16 * px; x <= 16 * px + 16; ++x)
        {
            // Samples with the same x are contiguous, with m_Height as the step from one x to the
            // next, so the inner loop walks along z.
            const int16_t* column = &m_Heights[size_t(x) * size_t(m_Height) + size_t(16 * pz)];
            for (int32_t j = 0; j <= 16; ++j)
            {
                lo = std::min(lo, column[j]);
                hi = std::max(hi, column[j]);
            }
        }
        lowest = float(lo) / kMaxHeight;
        highest = float(hi) / kMaxHeight;
    }
    else
    {
        lowest = std::numeric_limits<float>::infinity();
        highest = -std::numeric_limits<float>::infinity();
        for (int32_t child = 0; child < 4; ++child)
        {
            // Bit 0 of child picks the x half and bit 1 the z half: child 3 of patch (1, 0) is
            // patch (3, 1) one level down.
            const size_t i = size_t(GetPatchIndex(2 * px + (child & 1), 2 * pz + (child >> 1), level - 1));
            lowest = std::min(lowest, m_MinMaxPatchHeights[2 * i]);
            highest = std::max(highest, m_MinMaxPatchHeights[2 * i + 1]);
        }
    }
    const size_t i = size_t(GetPatchIndex(px, pz, level));
    // Stored without m_Scale, which the readers apply, so a change of scale leaves the tables
    // valid.
    m_MinMaxPatchHeights[2 * i] = lowest;
    m_MinMaxPatchHeights[2 * i + 1] = highest;
}

Vector3f Heightmap::GetSize() const
{
    // A row of n samples has n - 1 gaps: 129 samples spaced 2 apart measure 256. The y scale is
    // already the height of a sample at kMaxHeight.
    return Vector3f(m_Scale.x * float(m_Width - 1), m_Scale.y, m_Scale.z * float(m_Height - 1));
}

float Heightmap::GetPrecomputedError(int32_t x, int32_t z, int32_t level) const
{
    const int64_t i = GetPatchIndex(x, z, level);
    // A patch beyond the table counts as having no error.
    if (i < 0 || size_t(i) >= m_PrecomputedError.size())
        return 0.0f;
    return m_PrecomputedError[size_t(i)] * m_Scale.y;
}

AABB Heightmap::GetPatchBounds(int32_t x, int32_t z, int32_t level) const
{
    const float span = float(int64_t(16) << level);
    const float x0 = float(x) * span * m_Scale.x, x1 = float(x + 1) * span * m_Scale.x;
    const float z0 = float(z) * span * m_Scale.z, z1 = float(z + 1) * span * m_Scale.z;
    float lowest = 0.0f, highest = 0.0f;
    const int64_t i = GetPatchIndex(x, z, level);
    // Tests the second value of the pair, so both can be read; without an entry the patch is taken
    // as flat at height 0.
    if (i >= 0 && size_t(2 * i + 1) < m_MinMaxPatchHeights.size())
    {
        lowest = m_MinMaxPatchHeights[size_t(2 * i)] * m_Scale.y;
        highest = m_MinMaxPatchHeights[size_t(2 * i + 1)] * m_Scale.y;
    }
    const Vector3f center((x0 + x1) * 0.5f, (lowest + highest) * 0.5f, (z0 + z1) * 0.5f);
    // The minimum keeps the box of a flat patch from having no thickness.
    const Vector3f extent((x1 - x0) * 0.5f, std::max((highest - lowest) * 0.5f, 0.0001f), (z1 - z0) * 0.5f);
    return AABB(center, extent);
}

float Heightmap::GetHeight(int32_t x, int32_t z) const
{
    // Coordinates outside the map take the nearest edge sample, which lets callers ask for ix + 1
    // at the last sample.
    x = std::clamp(x, 0, m_Width - 1);
    z = std::clamp(z, 0, m_Height - 1);
    return float(GetRawHeight(x, z)) * m_Scale.y / kMaxHeight;
}

// u and v are fractions of the whole map. Each cell is split along the diagonal from its (0, 0) to
// its (1, 1) corner, and the height is linear within each triangle. With h00 = 0, h10 = 4, h11 =
// 6, tx = 0.75 and tz = 0.5 the result is 3 + 0.5 * 2 = 4. On the diagonal both formulas agree.
float Heightmap::GetInterpolatedHeight(float u, float v) const
{
    const float fx = u * float(m_Width - 1), fz = v * float(m_Height - 1);
    const int32_t ix = int32_t(fx), iz = int32_t(fz);
    const float tx = fx - float(ix), tz = fz - float(iz);
    const float h00 = GetHeight(ix, iz), h11 = GetHeight(ix + 1, iz + 1);
    if (tx > tz)
    {
        const float h10 = GetHeight(ix + 1, iz);
        return h00 + tx * (h10 - h00) + tz * (h11 - h10);
    }
    const float h01 = GetHeight(ix, iz + 1);
    return h00 + tz * (h01 - h00) + tx * (h11 - h01);
}

// Resolves x first and then z from the terrain reached, so a point past a corner goes through the
// left or right neighbour to the one below or above it. Where no neighbour resolves, the
// coordinate stays outside and GetHeight clamps it.
float Heightmap::GetHeightAcrossNeighbours(int32_t x, int32_t z, const TerrainRenderer* renderer) const
{
    const Heightmap* map = this;
    if (renderer != nullptr)
    {
        if (x < 0)
        {
            if (const Neighbour n = ResolveNeighbour(renderer, TerrainRenderer::kLeft); n.renderer != nullptr)
            {
                map = n.heightmap;
                renderer = n.renderer;
                // Adjacent terrains share their edge samples, so the step is width - 1: with 129
                // samples x = -1 becomes 127, as the neighbour's 128 is this map's 0.
                x += map->m_Width - 1;
            }
        }
        else if (x >= map->m_Width)
        {
            if (const Neighbour n = ResolveNeighbour(renderer, TerrainRenderer::kRight); n.renderer != nullptr)
            {
                // Going right subtracts the width of the map being left, so this must come before
                // map changes; x = 129 becomes 1.
                x -= map->m_Width - 1;
                map = n.heightmap;
                renderer = n.renderer;
            }
        }
        if (z < 0)
        {
            if (const Neighbour n = ResolveNeighbour(renderer, TerrainRenderer::kBottom); n.renderer != nullptr)
            {
                map = n.heightmap;
                z += map->m_Height - 1;
            }
        }
        else if (z >= map->m_Height)
        {
            if (const Neighbour n = ResolveNeighbour(renderer, TerrainRenderer::kTop); n.renderer != nullptr)
            {
                z -= map->m_Height - 1;
                map = n.heightmap;
            }
        }
    }
    return map->GetHeight(x, z);
}

// At the border the clamped heights repeat the edge sample, which halves the slope measured across
// it. ComputeNormalAcrossNeighbours reads the linked terrain there instead.
Vector3f Heightmap::ComputeNormal(int32_t x, int32_t z) const
{
    return SobelNormal(x, z, m_Scale, [this](int32_t sx, int32_t sz) { return GetHeight(sx, sz); });
}

Vector3f Heightmap::ComputeNormalAcrossNeighbours(int32_t x, int32_t z, const TerrainRenderer* renderer) const
{
    return SobelNormal(x, z, m_Scale, [this, renderer](int32_t sx, int32_t sz) { return GetHeightAcrossNeighbours(sx, sz, renderer); });
}

Vector3f Heightmap::GetInterpolatedNormal(float u, float v) const
{
    const float fx = u * float(m_Width - 1), fz = v * float(m_Height - 1);
    const int32_t ix = int32_t(fx), iz = int32_t(fz);
    const float tx = fx - float(ix), tz = fz - float(iz);
    const Vector3f q00 = ComputeNormal(ix, iz), q10 = ComputeNormal(ix + 1, iz);
    const Vector3f q01 = ComputeNormal(ix, iz + 1), q11 = ComputeNormal(ix + 1, iz + 1);
    // Blends the normals of the cell's four corners bilinearly, unlike the height, which follows
    // the triangles. Blending shortens the vector, so it is normalised again.
    const Vector3f n = (q00 * (1.0f - tx) + q10 * tx) * (1.0f - tz) + (q01 * (1.0f - tx) + q11 * tx) * tz;
    const float length = Magnitude(n);
    return length > 0.0f ? n / length : n;
}

namespace heightmap_detail
{
// The vertices of one patch with heights read through the fetch (local heights of samples).
template<class Fetch>
void FillVertices(const int16_t* samples, size_t columns, const Vector3f scale, int32_t width, int32_t height, int32_t px, int32_t pz, int32_t level,
                  uint8_t* positions, size_t positionStride, uint8_t* normals, size_t normalStride, uint8_t* uvs, size_t uvStride, Fetch fetch)
{
    // Writes 17 x 17 = 289 vertices with x in the outer loop and z in the inner one. Each stream
    // has its own step in bytes, so the three can be interleaved in one buffer, and a null stream
    // is skipped.
    const int32_t t = 1 << level;
    const float uDivisor = float(width - 1), vDivisor = float(height - 1);
    const float uBase = float(16 * px * t) / uDivisor, vBase = float(16 * pz * t) / vDivisor;
    for (int32_t i = 0; i <= 16; ++i)
    {
        const int32_t x = (16 * px + i) * t;
        const float positionX = float(t) * scale.x * float(16 * px + i);
        const float u = uBase + float(t * i) / uDivisor;
        const int16_t* column = samples + size_t(x) * columns;
        for (int32_t j = 0; j <= 16; ++j)
        {
            const int32_t z = (16 * pz + j) * t;
            if (positions != nullptr)
            {
                float* p = reinterpret_cast<float*>(positions);
                p[0] = positionX;
                // Read without the fetch, since the patch's own vertices always lie inside the
                // map; only the normals look beyond them.
                p[1] = float(column[z]) * scale.y / Heightmap::kMaxHeight;
                p[2] = float(t) * scale.z * float(16 * pz + j);
                positions += positionStride;
            }
            if (normals != nullptr)
            {
                // The normal uses the samples next to the vertex at full resolution whatever the
                // level, so a vertex shared by two levels has the same normal in both.
                const Vector3f n = SobelNormal(x, z, scale, fetch);
                float* out = reinterpret_cast<float*>(normals);
                out[0] = n.x;
                out[1] = n.y;
                out[2] = n.z;
                normals += normalStride;
            }
            if (uvs != nullptr)
            {
                float* out = reinterpret_cast<float*>(uvs);
                out[0] = u;
                out[1] = vBase + float(t * j) / vDivisor;
                uvs += uvStride;
            }
        }
    }
}
} // namespace heightmap_detail

// The strides are in bytes although the pointers are to float. Any of the three outputs may be
// null.
void Heightmap::FillPatchVertices(int32_t px, int32_t pz, int32_t level, float* positions, size_t positionStride, float* normals,
                                  size_t normalStride, float* uvs, size_t uvStride, const TerrainRenderer* renderer) const
{
    // Copies of what the loops read: the outputs could otherwise alias the members.
    const int16_t* samples = m_Heights.data();
    const size_t columns = size_t(m_Height);
    const Vector3f scale = m_Scale;
    const int32_t width = m_Width, height = m_Height;
    auto* positionBytes = reinterpret_cast<uint8_t*>(positions);
    auto* normalBytes = reinterpret_cast<uint8_t*>(normals);
    auto* uvBytes = reinterpret_cast<uint8_t*>(uvs);
    const int64_t span = int64_t(16) << level;
    // The strict comparisons leave one sample of margin on each side for the normals. With 129
    // samples at level 0, patches 1 to 6 along an axis are interior, while patch 7 ends at 128 and
    // is not.
    const bool interior = px * span > 0 && (px + 1) * span < width - 1 && pz * span > 0 && (pz + 1) * span < height - 1;
    if (interior)
    {
        // Every neighbour of every vertex lies inside the map.
        auto inside = [samples, columns, scale](int32_t x, int32_t z) { return float(samples[size_t(x) * columns + size_t(z)]) * scale.y / kMaxHeight; };
        FillVertices(samples, columns, scale, width, height, px, pz, level, positionBytes, positionStride, normalBytes, normalStride, uvBytes, uvStride, inside);
        return;
    }
    // Samples inside the map are read directly; only those past its edges go across the links
    // (where, without a neighbour, they are clamped into the map).
    auto edge = [this, samples, columns, scale, width, height, renderer](int32_t x, int32_t z) {
        // As an unsigned number a negative coordinate becomes huge, so one comparison per axis
        // covers both ends.
        if (uint32_t(x) < uint32_t(width) && uint32_t(z) < uint32_t(height))
            return float(samples[size_t(x) * columns + size_t(z)]) * scale.y / kMaxHeight;
        return GetHeightAcrossNeighbours(x, z, renderer);
    };
    FillVertices(samples, columns, scale, width, height, px, pz, level, positionBytes, positionStride, normalBytes, normalStride, uvBytes, uvStride, edge);
}

void Heightmap::FillPatchPositions(int32_t x, int32_t z, int32_t level, float* positions, size_t positionStride) const
{
    // Without normals the height fetch is never called, so no renderer is needed.
    FillPatchVertices(x, z, level, positions, positionStride, nullptr, 0, nullptr, 0, nullptr);
}

void Heightmap::ReleasePhysicsHeightField()
{
    if (m_PhysicsHeightField == nullptr)
        return;
    if (PhysicsModule* physics = GetPhysicsModule())
        physics->ReleaseKitObject(m_PhysicsHeightField);
    // Cleared so that a later release, such as the destructor's, finds nothing left to do.
    m_PhysicsHeightField = nullptr;
}

// Replaces the height field with one built from the current samples. The old one is released
// first, so after a failed allocation the map has none; without a physics module nothing changes.
void Heightmap::CreatePhysicsHeightField()
{
    PhysicsModule* physics = GetPhysicsModule();
    if (physics == nullptr)
        return;
    ReleasePhysicsHeightField();
    // Multiplied in 64 bits at four bytes a sample: 2049 x 2049 samples need 16793604 bytes.
    const uint64_t bytes = 4 * uint64_t(m_Width) * uint64_t(m_Height);
    uint32_t* buffer = static_cast<uint32_t*>(s_PhysicsBufferAllocator(size_t(bytes)));
    if (buffer == nullptr)
    {
        const core::string message = FormatString("Insufficient memory for allocating terrain physics data of %lld bytes", static_cast<long long>(bytes));
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, HeightmapOwnerID(m_Owner));
        return;
    }
    // One word per sample in the samples' order: the height in the low half, material 0 with
    // the tessellation bit in the third byte.
    const size_t count = size_t(m_Width) * size_t(m_Height);
    // The cast to 16 bits stops a negative height from spreading its sign into the upper half: -1
    // becomes 0xFFFF. A height of 5 gives the word 0x00800005.
    for (size_t i = 0; i < count && i < m_Heights.size(); ++i)
        buffer[i] = uint32_t(uint16_t(m_Heights[i])) | (0x80u << 16);
    HeightFieldDescription description{ m_Width, m_Height, 1, 4, buffer, -m_Thickness, 4.0f, 0 };
    m_PhysicsHeightField = physics->CreateHeightField(description);
    // The buffer lives only up to here, so CreateHeightField has to take what it needs from it
    // during the call.
    FreeMemory(buffer, kMemTempAlloc);
}

// Unlinks the node first, so one already in this list or in another heightmap's can be passed. It
// then goes in right behind the head; the old first node is relinked before the head's next is
// overwritten.
void Heightmap::AddCollider(HeightmapColliderNode& node)
{
    node.Unlink();
    node.previous = &m_Colliders;
    node.next = m_Colliders.next;
    if (m_Colliders.next != nullptr)
        m_Colliders.next->previous = &node;
    m_Colliders.next = &node;
}

void Heightmap::RebuildColliders()
{
    // A rebuild relinks its collider at the front: walk a copy of the list.
    dynamic_array<HeightmapColliderNode*> nodes(kMemTempAlloc);
    for (HeightmapColliderNode* node = m_Colliders.next; node != nullptr; node = node->next)
        nodes.push_back(node);
    // A callback may unlink nodes that come later in the copy, so the link is tested just before
    // each call.
    for (HeightmapColliderNode* node : nodes)
        if (node->IsLinked() && node->rebuild != nullptr)
            node->rebuild(node->collider);
}

void Heightmap::UnlinkAllColliders()
{
    // Each Unlink moves the head on to the following node, so the loop ends with an empty list.
    // The nodes themselves are not freed.
    while (m_Colliders.next != nullptr)
        m_Colliders.next->Unlink();
}
