// The 16 index patterns of a terrain patch, one per combination of stitched sides, and their
// process-wide strip cache (Runtime/Terrain/TerrainRenderer.h declares both). A patch is 17 x 17
// vertices, vertex i * 17 + j with i along x and j along z; a stitched side uses only its even
// vertices, so it meets the edge of a neighbour one level coarser without cracks.
#include "Runtime/Terrain/TerrainRenderer.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/TriangleStrip.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace patchindexstrips_detail
{
struct Vertex
{
    int32_t i, j;
};
struct Triangle
{
    Vertex v[3];
};

// A transform of patch coordinates: optional exchange of i and j, then mirrors. Every single
// mirror or exchange turns the winding, so an odd number of them reverses each triangle.
struct Placement
{
    bool exchange = false, mirrorI = false, mirrorJ = false;
    Vertex Apply(Vertex p) const
    {
        if (exchange)
            std::swap(p.i, p.j);
        if (mirrorI)
            p.i = 16 - p.i;
        if (mirrorJ)
            p.j = 16 - p.j;
        return p;
    }
    bool Reverses() const { return (int(exchange) + int(mirrorI) + int(mirrorJ)) % 2 == 1; }
};

void Emit(const Placement& placement, const Triangle& t, dynamic_array<uint32_t>& out)
{
    Vertex a = placement.Apply(t.v[0]), b = placement.Apply(t.v[1]), c = placement.Apply(t.v[2]);
    if (placement.Reverses())
        std::swap(a, c);
    for (const Vertex& p : { a, b, c })
        out.push_back(uint32_t(p.i * 17 + p.j));
}

// Side 0 (i = 0) stitched: quads (0, 2) to (0, 13), from the even vertices of the side.
void EmitStitchedSide(const Placement& placement, dynamic_array<uint32_t>& out)
{
    for (int32_t k = 2; k <= 12; k += 2)
    {
        const Vertex s0{ 0, k }, s2{ 0, k + 2 }, r0{ 1, k }, r1{ 1, k + 1 }, r2{ 1, k + 2 };
        Emit(placement, Triangle{ { r0, s0, r1 } }, out);
        Emit(placement, Triangle{ { s0, s2, r1 } }, out);
        Emit(placement, Triangle{ { s2, r2, r1 } }, out);
    }
}

// Corner 0 (sides 0 and 2) when at least one of them is stitched.
void EmitCorner(const Placement& placement, bool sideAStitched, bool sideBStitched, dynamic_array<uint32_t>& out)
{
    const Vertex c{ 1, 15 };
    if (sideAStitched && !sideBStitched)
    {
        Emit(placement, Triangle{ { c, { 1, 14 }, { 0, 14 } } }, out);
        Emit(placement, Triangle{ { { 0, 16 }, c, { 0, 14 } } }, out);
        Emit(placement, Triangle{ { c, { 0, 16 }, { 1, 16 } } }, out);
    }
    else if (!sideAStitched && sideBStitched)
    {
        Emit(placement, Triangle{ { { 0, 16 }, c, { 0, 15 } } }, out);
        Emit(placement, Triangle{ { c, { 2, 16 }, { 2, 15 } } }, out);
        Emit(placement, Triangle{ { { 2, 16 }, c, { 0, 16 } } }, out);
    }
    else
    {
        Emit(placement, Triangle{ { { 0, 14 }, c, { 1, 14 } } }, out);
        Emit(placement, Triangle{ { c, { 2, 16 }, { 2, 15 } } }, out);
        Emit(placement, Triangle{ { { 0, 16 }, c, { 0, 14 } } }, out);
        Emit(placement, Triangle{ { { 2, 16 }, c, { 0, 16 } } }, out);
    }
}

struct StripEntry
{
    bool built = false;
    uint32_t count = 0;
    uint16_t* indices = nullptr;
};
StripEntry s_Strips[16];

void FreeStrips(void*)
{
    for (StripEntry& entry : s_Strips)
    {
        if (entry.indices != nullptr)
            ORVEX_FREE(kMemVertexData, entry.indices);
        entry = StripEntry();
    }
}
StaticInitCleanupRegistration s_Registration(nullptr, &FreeStrips, 0);
} // namespace patchindexstrips_detail

using namespace patchindexstrips_detail;

void BuildPatchTriangleList(int32_t mask, dynamic_array<uint32_t>& out)
{
    out.clear();
    out.reserve(512 * 3);
    auto stitched = [mask](int side) { return (mask & (1 << side)) == 0; };
    // The sides: 0 as built, 1 mirrored in i, 3 with i and j exchanged, 2 that mirrored in j.
    const Placement sides[4] = { {}, { false, true, false }, { true, false, true }, { true, false, false } };
    for (int side = 0; side < 4; ++side)
        if (stitched(side))
            EmitStitchedSide(sides[side], out);
    // The corners, each with the two sides that meet there.
    struct Corner
    {
        Placement placement;
        int sideA, sideB;
    };
    const Corner corners[4] = { { {}, 0, 2 }, { { false, true, false }, 1, 2 }, { { false, false, true }, 0, 3 }, { { false, true, true }, 1, 3 } };
    for (const Corner& corner : corners)
        if (stitched(corner.sideA) || stitched(corner.sideB))
            EmitCorner(corner.placement, stitched(corner.sideA), stitched(corner.sideB), out);
    const int32_t jFirst = stitched(3) ? 1 : 0, jLast = stitched(2) ? 14 : 15;
    const int32_t iFirst = stitched(0) ? 1 : 0, iLast = stitched(1) ? 14 : 15;
    for (int32_t j = jFirst; j <= jLast; ++j)
        for (int32_t i = iFirst; i <= iLast; ++i)
        {
            const uint32_t c = uint32_t(i * 17 + j);
            for (uint32_t index : { c, c + 1, c + 18, c, c + 18, c + 17 })
                out.push_back(index);
        }
}

const uint16_t* GetPatchIndexStrip(int32_t mask, uint32_t& count)
{
    StripEntry& entry = s_Strips[mask & 15];
    if (!entry.built)
    {
        entry.built = true;
        dynamic_array<uint32_t> list(kMemTempAlloc), strip(kMemTempAlloc);
        BuildPatchTriangleList(mask & 15, list);
        if (Stripify(list.data(), uint32_t(list.size()), strip) && !strip.empty())
        {
            entry.indices = static_cast<uint16_t*>(ORVEX_MALLOC_ALIGNED(kMemVertexData, strip.size() * sizeof(uint16_t), 16));
            for (size_t k = 0; k < strip.size(); ++k)
                entry.indices[k] = uint16_t(strip[k]);
            entry.count = uint32_t(strip.size());
        }
    }
    count = entry.count;
    return entry.indices;
}
