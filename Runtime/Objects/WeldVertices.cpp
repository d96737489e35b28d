/*
 * Welds a mesh by hashing each position into a chained table and comparing it with the vertices
 * kept so far. A vertex that matches takes the kept one's new index; one that does not is moved
 * down to the next free slot. Indices are rewritten through the remap once all vertices are done.
 * The overload without attributes passes an empty array to the full one.
 */
#include "Runtime/Objects/WeldVertices.h"

#include <cmath>
#include <cstring>

namespace weldvertices_detail
{
uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

bool AttributesMatch(const WeldVertexAttributes& a, const WeldVertexAttributes& b)
{
    for (int c = 0; c < 4; ++c)
    {
        // Written so that a NaN difference does not match.
        if (!(std::fabs(a.f[c] - b.f[c]) <= 1e-6f) || a.i[c] != b.i[c])
            return false;
    }
    return true;
}
} // namespace weldvertices_detail

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldVertexAttributes>& attributes,
    dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    const size_t count = positions.size();
    const bool withAttributes = !attributes.empty();
    remap.resize_uninitialized(count);
    if (count == 0)
        return false;

    size_t buckets = 1;
    while (buckets < count)
        buckets <<= 1;
    // One block holds the chain heads followed by the next links, which are indexed by new vertex
    // number; -1 ends a chain.
    dynamic_array<int32_t> table(buckets + count, -1, kMemTempAlloc);
    int32_t* heads = table.data();
    int32_t* next = table.data() + buckets;

    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f p = positions[i];
        // Negative zero differs from zero in the top bit alone. The odd factors keep that
        // difference there and the mask drops it, so -0.0 and 0.0, which compare equal below,
        // share a bucket.
        const uint32_t h = (weldvertices_detail::FloatBits(p.x) + 11u * weldvertices_detail::FloatBits(p.y)
                               - 17u * weldvertices_detail::FloatBits(p.z)) & 0x7FFFFFFFu;
        const size_t bucket = (h ^ (h >> 12) ^ (h >> 22)) & (buckets - 1);
        int32_t match = -1;
        for (int32_t k = heads[bucket]; k >= 0; k = next[k])
        {
            const Vector3f& q = positions[k];
            if (q.x == p.x && q.y == p.y && q.z == p.z
                && (!withAttributes || weldvertices_detail::AttributesMatch(attributes[i], attributes[k])))
            {
                match = k;
                break;
            }
        }
        if (match >= 0)
        {
            remap[i] = static_cast<uint16_t>(match);
            continue;
        }
        const size_t j = kept++;
        remap[i] = static_cast<uint16_t>(j);
        // j never exceeds i, so moving down overwrites no vertex that is still to be read.
        positions[j] = p;
        if (withAttributes)
            attributes[j] = attributes[i];
        next[j] = heads[bucket];
        heads[bucket] = static_cast<int32_t>(j);
    }
    if (kept == count)
        return false;
    positions.resize_uninitialized(kept);
    if (withAttributes)
        attributes.resize_uninitialized(kept);
    // Each index must be below the old vertex count, the size of remap.
    for (uint16_t& index : indices)
        index = remap[index];
    return true;
}

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    dynamic_array<WeldVertexAttributes> none(kMemTempAlloc);
    return WeldVertices(positions, none, indices, remap);
}
