/*
 * Expands triangle strips into lists and joins a list into a single strip. Both expansions go
 * through one template that sizes the output from a count made beforehand, so counting and writing
 * have to apply the same degenerate test. Stripifying replaces its output, while expanding appends
 * to it.
 */
#include "Runtime/Meshes/TriangleStrip.h"

#include "Runtime/Geometry/TriangleStripifier.h"

namespace trianglestrip_detail
{
bool IsDegenerate(uint32_t a, uint32_t b, uint32_t c)
{
    return a == b || b == c || a == c;
}

template<class Index>
void AppendTriangles(const uint16_t* strip, uint32_t indexCount, dynamic_array<Index>& out)
{
    const size_t start = out.size();
    // The indices 0 1 2 2 3 form the windows 012, 122 and 223; only the first survives, so three
    // slots are added.
    out.resize_uninitialized(start + 3 * size_t(CountTrianglesInStrip(strip, indexCount)));
    Index* o = out.data() + start;
    // Comparing k + 2 with the count, instead of subtracting from it, keeps the unsigned value
    // from wrapping for fewer than three indices.
    for (uint32_t k = 0; k + 2 < indexCount; ++k)
    {
        const uint16_t a = strip[k], b = strip[k + 1], c = strip[k + 2];
        if (IsDegenerate(a, b, c))
            continue;
        // Odd positions swap their first two indices so every triangle keeps the first's winding.
        *o++ = (k & 1) ? b : a;
        *o++ = (k & 1) ? a : b;
        *o++ = c;
    }
}
} // namespace trianglestrip_detail

bool Stripify(const uint32_t* indices, uint32_t indexCount, dynamic_array<uint32_t>& out)
{
    out.clear();
    if (indexCount == 0 || indices == nullptr)
        return false;
    TriangleStripBuilder builder;
    TriangleStripResult result;
    // The division drops one or two trailing indices that complete no triangle.
    if (!builder.Init(indexCount / 3, indices, nullptr) || !builder.Compute(result) || result.stripCount != 1)
        return false;
    const uint32_t length = result.stripLengths[0];
    out.resize_uninitialized(length);
    for (uint32_t i = 0; i < length; ++i)
        out[i] = result.indices[i];
    return true;
}

uint32_t CountTrianglesInStrip(const uint16_t* strip, uint32_t indexCount)
{
    uint32_t n = 0;
    for (uint32_t k = 0; k + 2 < indexCount; ++k)
        if (!trianglestrip_detail::IsDegenerate(strip[k], strip[k + 1], strip[k + 2]))
            ++n;
    return n;
}

void Destripify(const uint16_t* strip, uint32_t indexCount, dynamic_array<uint16_t>& out)
{
    trianglestrip_detail::AppendTriangles(strip, indexCount, out);
}

void Destripify32(const uint16_t* strip, uint32_t indexCount, dynamic_array<uint32_t>& out)
{
    trianglestrip_detail::AppendTriangles(strip, indexCount, out);
}
