// Triangle stripifier: turns an indexed triangle list into strips that follow the mesh's
// adjacency without crossing a winding flip, and joins them into one strip with repeated
// indices. Three pieces: a stable rank radix sort, the adjacency builder and the strip
// builder. Runs on the calling thread; owned memory is labelled Geometry, scratch TempAlloc.
#pragma once

#include <cstddef>
#include <cstdint>

// Sorts 32-bit keys by producing a rank list (key indices in ascending key order). Stable, and
// the previous ranks are the starting order: sorting by A, then B, then C orders by C, then B,
// then A. Ranks are kept between calls while the key count stays the same.
class RankRadixSort
{
public:
    RankRadixSort() = default;
    ~RankRadixSort();
    RankRadixSort(const RankRadixSort&) = delete;
    RankRadixSort& operator=(const RankRadixSort&) = delete;

    RankRadixSort& Sort(const uint32_t* keys, uint32_t count, bool signedKeys);
    const uint32_t* GetRanks() const { return m_Ranks; }

private:
    uint32_t m_Capacity = 0;
    uint32_t m_PreviousCount = 0;
    uint32_t* m_Ranks = nullptr;
    uint32_t* m_Ranks2 = nullptr;
};

// Append-only list of 32-bit values in linked blocks (4096 bytes first, each later block
// twice the size of the one before); Export concatenates them into one array it owns.
class BlockIntList
{
public:
    BlockIntList() = default;
    ~BlockIntList();
    BlockIntList(const BlockIntList&) = delete;
    BlockIntList& operator=(const BlockIntList&) = delete;

    void Add(uint32_t value);
    uint32_t Size() const { return m_Count; }
    // Valid until the list is destroyed or exported again.
    const uint32_t* Export();
    void Clear();

private:
    struct Block
    {
        Block* next;
        uint32_t capacity;
        uint32_t used;
        uint32_t* Values() { return reinterpret_cast<uint32_t*>(this + 1); }
    };
    Block* m_First = nullptr;
    Block* m_Last = nullptr;
    uint32_t m_Count = 0;
    uint32_t* m_Exported = nullptr;
};

struct AdjacentTriangle
{
    uint32_t vertexRefs[3]; // A, B, C as given
    // Across edge k (0 = A-B, 1 = A-C, 2 = B-C): 0xFFFFFFFF for a boundary, else the
    // neighbour's index in the low 30 bits and its own number of the shared edge on top.
    uint32_t links[3];
};
static_assert(sizeof(AdjacentTriangle) == 24);

constexpr uint32_t kNoAdjacentTriangle = 0xFFFFFFFFu;

struct TriangleAdjacency
{
    uint32_t triangleCount = 0;
    uint32_t edgeCount = 0;
    AdjacentTriangle* triangles = nullptr;
};

struct TriangleStripResult
{
    uint32_t stripCount = 0;
    const uint32_t* stripLengths = nullptr;
    const uint32_t* indices = nullptr;
};

class TriangleStripBuilder
{
public:
    TriangleStripBuilder() = default;
    ~TriangleStripBuilder();
    TriangleStripBuilder(const TriangleStripBuilder&) = delete;
    TriangleStripBuilder& operator=(const TriangleStripBuilder&) = delete;

    // Three indices per triangle, 16-bit ones when given, else 32-bit. False (and no
    // adjacency) for an edge shared by three or more triangles.
    bool Init(uint32_t triangleCount, const uint32_t* indices32, const uint16_t* indices16);
    // Builds and joins the strips; false only without adjacency. The result always holds one
    // strip and stays valid until the builder is destroyed or initialised again.
    bool Compute(TriangleStripResult& result);

    const TriangleAdjacency* GetAdjacency() const { return m_Adjacency; }

private:
    struct Strip;
    void Release();
    uint32_t BuildBestStrip(uint32_t start);
    uint32_t GrowStrip(uint32_t face, uint32_t oldest, uint32_t middle, int parity, uint32_t* indices, uint32_t* faces, uint8_t* taken) const;

    TriangleAdjacency* m_Adjacency = nullptr;
    uint8_t* m_Taken = nullptr;
    uint32_t m_StripCount = 0;
    BlockIntList m_StripLengths;
    BlockIntList m_StripIndices;
    BlockIntList m_Joined;
    uint32_t m_JoinedLength = 0;
};
