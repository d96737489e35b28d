/*
 * Turns an indexed triangle list into a single strip that keeps each triangle's winding. Init
 * lists the edges of the triangles, sorts them so that equal edges lie together, and links the two
 * triangles on a shared edge; Compute needs that adjacency and returns false without it. Compute
 * starts strips at the triangles with the fewest neighbours, and for each start BuildBestStrip has
 * GrowStrip try three directions and keeps the longest result. The flags in m_Taken keep a
 * triangle from entering a second strip. Finished strips collect in block lists and are then
 * joined through repeated indices.
 */
#include "Runtime/Geometry/TriangleStripifier.h"

#include "Runtime/Memory/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace stripifier_detail
{
// A count of zero still requests one element, so empty input follows the same path as any other.
// The memory is raw: no constructor runs, and callers fill elements before reading them.
template<class T>
T* AllocateArray(size_t count, MemLabelIdentifier label)
{
    return static_cast<T*>(ORVEX_MALLOC(label, std::max<size_t>(count, 1) * sizeof(T)));
}

// One side of one triangle. The vertices are stored in ascending order so that neighbours running
// along the edge in opposite directions produce the same pair: 2-1 and 1-2 both become (1, 2).
struct EdgeRecord
{
    uint32_t smaller;
    uint32_t larger;
    uint32_t face;
};

// Number (0 = A-B, 1 = A-C, 2 = B-C) of the edge {u, v} in the triangle, or -1.
int EdgeNumber(const AdjacentTriangle& t, uint32_t u, uint32_t v)
{
    const uint32_t* r = t.vertexRefs;
    auto same = [u, v](uint32_t a, uint32_t b) { return (a == u && b == v) || (a == v && b == u); };
    // The order of these tests decides the answer when a vertex repeats: in (5, 5, 7) the edge {5,
    // 7} matches both A-C and B-C, and 1 is returned.
    if (same(r[0], r[1]))
        return 0;
    if (same(r[0], r[2]))
        return 1;
    if (same(r[1], r[2]))
        return 2;
    return -1;
}

// Follows the winding A, B, C, A: in (0, 1, 2) the edge 1 to 2 is found, 2 to 1 is not. Neighbours
// wound alike run along their shared edge in opposite directions, and GrowStrip relies on this to
// detect a flip.
bool HasDirectedEdge(const AdjacentTriangle& t, uint32_t from, uint32_t to)
{
    const uint32_t* r = t.vertexRefs;
    return (r[0] == from && r[1] == to) || (r[1] == from && r[2] == to) || (r[2] == from && r[0] == to);
}

// The vertex left after taking one occurrence of oldest and of middle out of the triangle.
uint32_t ThirdVertex(const AdjacentTriangle& t, uint32_t oldest, uint32_t middle)
{
    // Positions are marked, not values, so a repeated vertex is removed once per request: (5, 5,
    // 7) without 5 and 5 leaves 7, and without 5 and 7 leaves 5.
    bool used[3] = { false, false, false };
    for (uint32_t v : { oldest, middle })
        for (int k = 0; k < 3; ++k)
            if (!used[k] && t.vertexRefs[k] == v)
            {
                used[k] = true;
                break;
            }
    for (int k = 0; k < 3; ++k)
        if (!used[k])
            return t.vertexRefs[k];
    return t.vertexRefs[2];
}
} // namespace stripifier_detail

// ---- RankRadixSort ----------------------------------------------------------------------------

RankRadixSort::~RankRadixSort()
{
    ORVEX_FREE(kMemGeometry, m_Ranks);
    ORVEX_FREE(kMemGeometry, m_Ranks2);
}

// Byte-wise radix sort from the lowest byte up that moves ranks and never the keys. The buffers
// may be swapped or reallocated here, so GetRanks must be called again after each Sort.
RankRadixSort& RankRadixSort::Sort(const uint32_t* keys, uint32_t count, bool signedKeys)
{
    if (m_Capacity < count)
    {
        ORVEX_FREE(kMemGeometry, m_Ranks);
        ORVEX_FREE(kMemGeometry, m_Ranks2);
        m_Ranks = stripifier_detail::AllocateArray<uint32_t>(count, kMemGeometry);
        m_Ranks2 = stripifier_detail::AllocateArray<uint32_t>(count, kMemGeometry);
        m_Capacity = count;
        // The old ranks are gone with their buffer. Count is above zero here, so this zero forces
        // the refill with identity below.
        m_PreviousCount = 0;
    }
    // Ranks of another count would name keys that are not there: start again from identity.
    if (count != m_PreviousCount)
    {
        for (uint32_t i = 0; i < count; ++i)
            m_Ranks[i] = i;
        m_PreviousCount = count;
    }
    if (count == 0)
        return *this;

    uint32_t histogram[4][256];
    std::memset(histogram, 0, sizeof(histogram));
    bool sorted = true;
    uint32_t previous = keys[m_Ranks[0]];
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t key = keys[m_Ranks[i]];
        // Order is tested through the current ranks, not the raw key array, so a chained sort
        // whose ranks already fit the new keys returns without moving anything.
        if (sorted && i > 0)
            sorted = signedKeys ? static_cast<int32_t>(previous) <= static_cast<int32_t>(key) : previous <= key;
        previous = key;
        // One scan can count for all four passes, because a pass reorders ranks but does not
        // change how many keys have a given byte value.
        histogram[0][key & 0xFF]++;
        histogram[1][(key >> 8) & 0xFF]++;
        histogram[2][(key >> 16) & 0xFF]++;
        histogram[3][key >> 24]++;
    }
    if (sorted)
        return *this;

    uint32_t offsets[256];
    for (int pass = 0; pass < 4; ++pass)
    {
        const uint32_t* h = histogram[pass];
        const uint32_t firstByte = (keys[m_Ranks[0]] >> (8 * pass)) & 0xFF;
        if (h[firstByte] == count)
            continue; // every key has the same byte here
        // The top byte holds the sign, so buckets 128 to 255 must come before 0 to 127. With keys
        // 3, -1, 0x80000000 and 0 there are two negatives: byte 0x80 gets slot 0, 0xFF slot 1, and
        // byte 0 starts at slot 2.
        if (pass == 3 && signedKeys)
        {
            uint32_t negatives = 0;
            for (int b = 128; b < 256; ++b)
                negatives += h[b];
            offsets[128] = 0;
            for (int b = 129; b < 256; ++b)
                offsets[b] = offsets[b - 1] + h[b - 1];
            offsets[0] = negatives;
            for (int b = 1; b < 128; ++b)
                offsets[b] = offsets[b - 1] + h[b - 1];
        }
        else
        {
            offsets[0] = 0;
            for (int b = 1; b < 256; ++b)
                offsets[b] = offsets[b - 1] + h[b - 1];
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t rank = m_Ranks[i];
            // Ranks are scattered in their current order and equal bytes take successive slots.
            // This stability preserves the work of the lower bytes and of earlier Sort calls.
            m_Ranks2[offsets[(keys[rank] >> (8 * pass)) & 0xFF]++] = rank;
        }
        std::swap(m_Ranks, m_Ranks2);
    }
    return *this;
}

// ---- BlockIntList -----------------------------------------------------------------------------

BlockIntList::~BlockIntList()
{
    Clear();
}

// Also frees the exported array, so a pointer from Export ends here. The list can be filled again
// afterwards.
void BlockIntList::Clear()
{
    for (Block* b = m_First; b != nullptr;)
    {
        Block* next = b->next;
        ORVEX_FREE(kMemGeometry, b);
        b = next;
    }
    m_First = m_Last = nullptr;
    m_Count = 0;
    ORVEX_FREE(kMemGeometry, m_Exported);
    m_Exported = nullptr;
}

void BlockIntList::Add(uint32_t value)
{
    if (m_Last == nullptr || m_Last->used == m_Last->capacity)
    {
        // Capacity counts four-byte values, so blocks hold 1024, 2048, 4096 and so on. Header and
        // values share one allocation, which is why Values() can point just past the header.
        const uint32_t bytes = m_Last == nullptr ? 4096u : m_Last->capacity * 4u * 2u;
        Block* block = static_cast<Block*>(ORVEX_MALLOC(kMemGeometry, sizeof(Block) + bytes));
        block->next = nullptr;
        block->capacity = bytes / 4u;
        block->used = 0;
        if (m_Last)
            m_Last->next = block;
        else
            m_First = block;
        m_Last = block;
    }
    m_Last->Values()[m_Last->used++] = value;
    ++m_Count;
}

// The blocks stay in place, so adding may continue, but values added later appear only in the next
// export.
const uint32_t* BlockIntList::Export()
{
    ORVEX_FREE(kMemGeometry, m_Exported);
    m_Exported = stripifier_detail::AllocateArray<uint32_t>(m_Count, kMemGeometry);
    uint32_t at = 0;
    for (Block* b = m_First; b != nullptr; b = b->next)
    {
        std::memcpy(m_Exported + at, b->Values(), b->used * sizeof(uint32_t));
        at += b->used;
    }
    return m_Exported;
}

// ---- TriangleStripBuilder ---------------------------------------------------------------------

TriangleStripBuilder::~TriangleStripBuilder()
{
    Release();
}

void TriangleStripBuilder::Release()
{
    if (m_Adjacency)
    {
        // TriangleAdjacency has no destructor, so its array must be freed before the struct that
        // holds the pointer.
        ORVEX_FREE(kMemGeometry, m_Adjacency->triangles);
        ORVEX_DELETE(m_Adjacency, kMemGeometry);
        m_Adjacency = nullptr;
    }
    ORVEX_FREE(kMemGeometry, m_Taken);
    m_Taken = nullptr;
    m_StripCount = 0;
    m_StripLengths.Clear();
    m_StripIndices.Clear();
    m_Joined.Clear();
    m_JoinedLength = 0;
}

bool TriangleStripBuilder::Init(uint32_t triangleCount, const uint32_t* indices32, const uint16_t* indices16)
{
    using namespace stripifier_detail;
    // Releasing before the checks means that a failed Init leaves no adjacency, and Compute cannot
    // run on the previous mesh.
    Release();
    // A link has 30 bits for the triangle index; under this limit three edges per triangle also
    // fit in 32 bits.
    if (triangleCount >= (1u << 30) || (indices32 == nullptr && indices16 == nullptr))
        return false;

    const uint32_t edgeCount = triangleCount * 3;
    AdjacentTriangle* triangles = AllocateArray<AdjacentTriangle>(triangleCount, kMemGeometry);
    EdgeRecord* edges = AllocateArray<EdgeRecord>(edgeCount, kMemTempAlloc);
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        AdjacentTriangle& tri = triangles[t];
        for (int k = 0; k < 3; ++k)
        {
            tri.vertexRefs[k] = indices16 ? indices16[t * 3 + k] : indices32[t * 3 + k];
            tri.links[k] = kNoAdjacentTriangle;
        }
        const uint32_t* r = tri.vertexRefs;
        // The order must match the edge numbers 0 = A-B, 1 = A-C, 2 = B-C.
        const uint32_t pairs[3][2] = { { r[0], r[1] }, { r[0], r[2] }, { r[1], r[2] } };
        for (int k = 0; k < 3; ++k)
            edges[t * 3 + k] = EdgeRecord{ std::min(pairs[k][0], pairs[k][1]), std::max(pairs[k][0], pairs[k][1]), t };
    }

    uint32_t* keys = AllocateArray<uint32_t>(edgeCount, kMemTempAlloc);
    RankRadixSort sorter;
    // Least important field first: the stable sorts leave the edges ordered by larger vertex, then
    // smaller, then face, so equal edges are contiguous. Signed order is harmless here, since only
    // the grouping of equal pairs matters.
    for (int field = 0; field < 3; ++field)
    {
        for (uint32_t e = 0; e < edgeCount; ++e)
            keys[e] = field == 0 ? edges[e].face : (field == 1 ? edges[e].smaller : edges[e].larger);
        sorter.Sort(keys, edgeCount, true);
    }
    const uint32_t* ranks = sorter.GetRanks();

    bool ok = true;
    for (uint32_t i = 0; i < edgeCount && ok;)
    {
        const EdgeRecord& first = edges[ranks[i]];
        uint32_t j = i + 1;
        while (j < edgeCount && edges[ranks[j]].smaller == first.smaller && edges[ranks[j]].larger == first.larger)
            ++j;
        const uint32_t groupSize = j - i;
        if (groupSize > 2)
            ok = false; // non-manifold: three triangles on one edge
        else if (groupSize == 2)
        {
            const uint32_t t0 = first.face, t1 = edges[ranks[i + 1]].face;
            const int e0 = EdgeNumber(triangles[t0], first.smaller, first.larger);
            const int e1 = EdgeNumber(triangles[t1], first.smaller, first.larger);
            if (e0 < 0 || e1 < 0)
                ok = false;
            else
            {
                // Each side stores the other's index and edge number. Edge numbers stop at 2, so
                // the top two bits are never both set and a link cannot equal kNoAdjacentTriangle.
                triangles[t0].links[e0] = t1 | (static_cast<uint32_t>(e1) << 30);
                triangles[t1].links[e1] = t0 | (static_cast<uint32_t>(e0) << 30);
            }
        }
        i = j;
    }
    ORVEX_FREE(kMemTempAlloc, keys);
    ORVEX_FREE(kMemTempAlloc, edges);
    if (!ok)
    {
        // On success this array passes to m_Adjacency; on failure nothing else owns it.
        ORVEX_FREE(kMemGeometry, triangles);
        return false;
    }
    m_Adjacency = ORVEX_NEW(TriangleAdjacency, kMemGeometry)();
    m_Adjacency->triangleCount = triangleCount;
    m_Adjacency->edgeCount = edgeCount;
    m_Adjacency->triangles = triangles;
    return true;
}

// Walks from face to face across the edge between the two newest vertices, writing one index per
// triangle after the first two, so the result is the face count plus 2 and at least 3. It does not
// test whether the first face is taken, which lets BuildBestStrip start its second walk on the
// same triangle.
uint32_t TriangleStripBuilder::GrowStrip(uint32_t face, uint32_t oldest, uint32_t middle, int parity, uint32_t* indices,
    uint32_t* faces, uint8_t* taken) const
{
    using namespace stripifier_detail;
    const AdjacentTriangle* triangles = m_Adjacency->triangles;
    uint32_t length = 0;
    uint32_t faceCount = 0;
    indices[length++] = oldest;
    indices[length++] = middle;
    for (;;)
    {
        parity ^= 1;
        const AdjacentTriangle& f = triangles[face];
        const uint32_t newest = ThirdVertex(f, oldest, middle);
        indices[length++] = newest;
        faces[faceCount++] = face;
        taken[face] = 1;
        const int edge = EdgeNumber(f, middle, newest);
        if (edge < 0 || f.links[edge] == kNoAdjacentTriangle)
            break;
        const uint32_t next = f.links[edge] & 0x3FFFFFFFu;
        if (taken[next])
            break;
        // Strip triangles alternate in winding, so the direction in which the neighbour must hold
        // the shared edge alternates too. After (0, 1, 2) with parity 1, the neighbour (2, 1, 3)
        // holds 2 to 1 and is accepted; (1, 2, 3) is refused.
        const bool entered = parity == 1 ? HasDirectedEdge(triangles[next], newest, middle) : HasDirectedEdge(triangles[next], middle, newest);
        if (!entered)
            break;
        face = next;
        oldest = middle;
        middle = newest;
    }
    return length;
}

// Grows a strip both ways from the start triangle for each of its three edges, commits the longest
// and returns how many triangles it covers.
uint32_t TriangleStripBuilder::BuildBestStrip(uint32_t start)
{
    using namespace stripifier_detail;
    const uint32_t triangleCount = m_Adjacency->triangleCount;
    const uint32_t* r = m_Adjacency->triangles[start].vertexRefs;
    // Each pair runs along the winding, as the parity of 0 passed to the first walk requires.
    const uint32_t startEdges[3][2] = { { r[0], r[1] }, { r[2], r[0] }, { r[1], r[2] } };

    uint8_t* taken = AllocateArray<uint8_t>(triangleCount, kMemTempAlloc);
    uint32_t* indices[3];
    uint32_t* faces[3];
    uint32_t lengths[3];
    uint32_t firstLengths[3];
    for (int s = 0; s < 3; ++s)
    {
        indices[s] = AllocateArray<uint32_t>(triangleCount + 5, kMemTempAlloc);
        faces[s] = AllocateArray<uint32_t>(triangleCount + 2, kMemTempAlloc);
        std::fill(indices[s], indices[s] + triangleCount + 5, 0xFFFFFFFFu);
        std::fill(faces[s], faces[s] + triangleCount + 2, 0xFFFFFFFFu);
        // Each candidate starts from the committed flags, so triangles used by a losing candidate
        // remain free.
        std::memcpy(taken, m_Taken, triangleCount);

        const uint32_t first = GrowStrip(start, startEdges[s][0], startEdges[s][1], 0, indices[s], faces[s], taken);
        // Reversing puts the start triangle last, so the second walk can extend the strip from its
        // other side.
        std::reverse(indices[s], indices[s] + first);
        std::reverse(faces[s], faces[s] + (first - 2));
        // The second walk rewrites the start triangle's three indices and its face in place, hence
        // the offset of first - 3 and the 3 taken off the sum. Reversal flipped that triangle, so
        // parity starts at 1.
        const uint32_t second = GrowStrip(start, indices[s][first - 3], indices[s][first - 2], 1, indices[s] + first - 3,
            faces[s] + first - 3, taken);
        firstLengths[s] = first;
        lengths[s] = first + second - 3;
    }
    int best = 0;
    for (int s = 1; s < 3; ++s)
        if (lengths[s] > lengths[best])
            best = s;

    uint32_t* strip = indices[best];
    uint32_t length = lengths[best];
    const uint32_t covered = length - 2;
    for (uint32_t i = 0; i < covered; ++i)
        m_Taken[faces[best][i]] = 1;

    // Keep the input winding: the first triangle of the strip must face as the start one did.
    if (firstLengths[best] & 1)
    {
        // Swapping the middle indices flips both triangles of a strip of four: (a, b, c, d) gives
        // a-c-b and c-b-d.
        if (length == 3 || length == 4)
            std::swap(strip[1], strip[2]);
        else
        {
            std::reverse(strip, strip + length);
            // After the reversal the start triangle sits at position length - first length, and an
            // odd position would flip it. With lengths 6 and 5 that is position 1, so one repeated
            // index moves it to 2.
            if ((length - firstLengths[best]) & 1)
            {
                std::memmove(strip + 1, strip, length * sizeof(uint32_t));
                ++length; // one degenerate triangle in front
            }
        }
    }
    for (uint32_t i = 0; i < length; ++i)
        m_StripIndices.Add(strip[i]);
    m_StripLengths.Add(length);

    for (int s = 0; s < 3; ++s)
    {
        ORVEX_FREE(kMemTempAlloc, indices[s]);
        ORVEX_FREE(kMemTempAlloc, faces[s]);
    }
    ORVEX_FREE(kMemTempAlloc, taken);
    return covered;
}

bool TriangleStripBuilder::Compute(TriangleStripResult& result)
{
    using namespace stripifier_detail;
    if (m_Adjacency == nullptr)
        return false;
    const uint32_t triangleCount = m_Adjacency->triangleCount;
    m_StripCount = 0;
    m_StripLengths.Clear();
    m_StripIndices.Clear();
    m_Joined.Clear();
    m_JoinedLength = 0;
    ORVEX_FREE(kMemGeometry, m_Taken);
    m_Taken = AllocateArray<uint8_t>(triangleCount, kMemGeometry);
    std::memset(m_Taken, 0, std::max<uint32_t>(triangleCount, 1));

    uint32_t* neighbourCounts = AllocateArray<uint32_t>(triangleCount, kMemTempAlloc);
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        uint32_t n = 0;
        for (uint32_t link : m_Adjacency->triangles[t].links)
            n += link != kNoAdjacentTriangle;
        neighbourCounts[t] = n;
    }
    // Triangles with few neighbours go first, since they are the easiest to leave stranded.
    RankRadixSort order;
    order.Sort(neighbourCounts, triangleCount, true);
    const uint32_t* ranks = order.GetRanks();

    uint32_t covered = 0;
    uint32_t scan = 0;
    while (covered < triangleCount)
    {
        // Flags are not cleared during the loop, so scan only moves forward; while covered is
        // below the total, an untaken triangle remains ahead.
        while (m_Taken[ranks[scan]])
            ++scan;
        covered += BuildBestStrip(ranks[scan]);
        ++m_StripCount;
    }
    ORVEX_FREE(kMemTempAlloc, neighbourCounts);

    const uint32_t* lengths = m_StripLengths.Export();
    const uint32_t* stripIndices = m_StripIndices.Export();
    uint32_t lastIndex = 0;
    for (uint32_t s = 0; s < m_StripCount; ++s)
    {
        const uint32_t* strip = stripIndices;
        uint32_t length = lengths[s];
        stripIndices += lengths[s];
        if (s > 0)
        {
            // A strip must begin at an even position to keep its winding. After a strip of 3, two
            // bridging indices reach 5, so one more is needed to reach 6.
            const bool odd = (m_JoinedLength & 1) != 0;
            m_Joined.Add(lastIndex);
            m_Joined.Add(strip[0]);
            m_JoinedLength += 2;
            if (odd)
            {
                // A strip that already opens with a repeated index can drop it instead, which
                // corrects the parity with a shorter result.
                if (length >= 2 && strip[0] == strip[1])
                {
                    ++strip;
                    --length;
                }
                else
                {
                    m_Joined.Add(strip[0]);
                    m_JoinedLength += 1;
                }
            }
        }
        for (uint32_t i = 0; i < length; ++i)
            m_Joined.Add(strip[i]);
        m_JoinedLength += length;
        if (length > 0)
            lastIndex = strip[length - 1];
    }
    result.stripCount = 1;
    // Both pointers lead into storage owned by the builder, so the caller must not free them. An
    // empty mesh still reports one strip, of length 0.
    result.stripLengths = &m_JoinedLength;
    result.indices = m_Joined.Export();
    return true;
}
