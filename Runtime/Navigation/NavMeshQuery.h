// NavMeshQuery: questions about one NavMesh for one user at a time: nearest polygon, closest
// points and heights, the sliced A* path search over polygons and off-mesh connections, and the
// path-following queries (corners, sliding, raycasts, walls, neighbourhoods). Node storage is
// allocated once (label "AI"); nothing is allocated while searching. One thread per query
// object; several queries may read one mesh while it does not change.
#pragma once

#include "Runtime/Navigation/NavMesh.h"

struct QueryFilter
{
    float areaCosts[32];
    uint32_t includeFlags;
    int32_t agentTypeID;

    QueryFilter() : includeFlags(0xFFFFFFFFu), agentTypeID(0)
    {
        for (float& c : areaCosts)
            c = 1.0f;
    }
    bool Passes(uint32_t flags) const { return (flags & includeFlags) != 0; }
    float GetAreaCost(int area) const { return areaCosts[area & 31]; }
    void SetAreaCost(int area, float cost) { areaCosts[area & 31] = cost; }
};

struct NavMeshNode
{
    Vector3f position;
    float cost;
    float total;
    uint32_t state; // bits 0-29 parent index + 1, bit 30 open, bit 31 closed
    PolygonRef reference;
};
static_assert(sizeof(NavMeshNode) == 32);

enum : uint32_t
{
    kNodeParentMask = 0x3FFFFFFFu,
    kNodeOpen = 0x40000000u,
    kNodeClosed = 0x80000000u,
};

class NavMeshNodePool
{
public:
    NavMeshNodePool() = default;
    ~NavMeshNodePool();
    NavMeshNodePool(const NavMeshNodePool&) = delete;
    NavMeshNodePool& operator=(const NavMeshNodePool&) = delete;

    bool Init(int maxNodes, int bucketCount);
    void Clear();
    // Inline: the path search looks up a node for every link it expands.
    NavMeshNode* GetNode(PolygonRef ref) { return m_BucketCount == 0 ? nullptr : GetNodeInBucket(ref, BucketOf(ref)); } // allocates; null when full
    NavMeshNode* FindNode(PolygonRef ref) const { return m_BucketCount == 0 ? nullptr : FindNodeInBucket(ref, BucketOf(ref)); }
    // The same two lookups with the bucket computed once by the caller (a pool with buckets),
    // so that a reference found missing is then allocated without hashing it again.
    uint32_t BucketOf(PolygonRef ref) const { return HashRef(ref) & uint32_t(m_BucketCount - 1); }
    NavMeshNode* FindNodeInBucket(PolygonRef ref, uint32_t bucket) const;
    NavMeshNode* GetNodeInBucket(PolygonRef ref, uint32_t bucket);
    // A new node for a reference the bucket does not hold; null when the pool is full.
    NavMeshNode* AllocateNodeInBucket(PolygonRef ref, uint32_t bucket);
    bool HasBuckets() const { return m_BucketCount != 0; }
    uint32_t GetNodeIndex(const NavMeshNode* node) const { return node ? uint32_t(node - m_Nodes) + 1 : 0; }
    NavMeshNode* GetNodeAtIndex(uint32_t index) const { return index ? &m_Nodes[index - 1] : nullptr; }
    int GetNodeCount() const { return m_NodeCount; }
    int GetMaxNodes() const { return m_MaxNodes; }
    const NavMeshNode* GetNodes() const { return m_Nodes; }

    static uint32_t HashRef(PolygonRef ref)
    {
        uint64_t k = ref;
        k = ~k + (k << 18);
        k ^= k >> 31;
        k *= 21;
        k ^= k >> 11;
        k *= 65;
        k ^= k >> 22;
        return uint32_t(k);
    }

private:
    NavMeshNode* m_Nodes = nullptr;
    uint16_t* m_First = nullptr;
    uint16_t* m_Next = nullptr;
    // The low 32 bits of each node's reference beside the chain links, so that walking a
    // bucket reads two small arrays and touches a node only when its key matches.
    uint32_t* m_Keys = nullptr;
    int m_MaxNodes = 0;
    int m_BucketCount = 0;
    int m_NodeCount = 0;
};

inline NavMeshNode* NavMeshNodePool::FindNodeInBucket(PolygonRef ref, uint32_t bucket) const
{
    const uint32_t key = uint32_t(ref);
    uint16_t i = m_First[bucket];
    while (i != 0xFFFF)
    {
        if (m_Keys[i] == key && m_Nodes[i].reference == ref)
            return &m_Nodes[i];
        i = m_Next[i];
    }
    return nullptr;
}

inline NavMeshNode* NavMeshNodePool::GetNodeInBucket(PolygonRef ref, uint32_t bucket)
{
    if (NavMeshNode* found = FindNodeInBucket(ref, bucket))
        return found;
    return AllocateNodeInBucket(ref, bucket);
}

inline NavMeshNode* NavMeshNodePool::AllocateNodeInBucket(PolygonRef ref, uint32_t bucket)
{
    if (m_NodeCount >= m_MaxNodes)
        return nullptr;
    const uint16_t i = uint16_t(m_NodeCount++);
    NavMeshNode& node = m_Nodes[i];
    node.position = Vector3f(0, 0, 0);
    node.cost = 0;
    node.total = 0;
    node.state = 0;
    node.reference = ref;
    m_Keys[i] = uint32_t(ref);
    m_Next[i] = m_First[bucket];
    m_First[bucket] = i;
    return &node;
}

class NavMeshNodeQueue
{
public:
    NavMeshNodeQueue() = default;
    ~NavMeshNodeQueue();
    NavMeshNodeQueue(const NavMeshNodeQueue&) = delete;
    NavMeshNodeQueue& operator=(const NavMeshNodeQueue&) = delete;

    // nodeBase and nodeCount name the pool whose nodes the queue holds: each node's heap
    // position is kept beside it, so a cheaper path to an open node moves it without a scan.
    bool Init(int capacity, const NavMeshNode* nodeBase, int nodeCount);
    void Clear() { m_Size = 0; }
    bool Empty() const { return m_Size == 0; }
    NavMeshNode* Pop();
    // The node Pop would hand out now; the queue must not be empty.
    const NavMeshNode* Top() const { return m_NodeBase + m_Heap[0].node; }
    void Push(NavMeshNode* node);
    void Modify(NavMeshNode* node);

private:
    // A heap entry carries a copy of its node's total, so that ordering the heap reads the heap
    // alone instead of a node scattered in the pool for every comparison.
    struct Entry
    {
        float total;
        int32_t node;
    };
    void BubbleUp(int index, Entry entry);
    void Place(int index, Entry entry)
    {
        m_Heap[index] = entry;
        m_Position[entry.node] = index;
    }
    Entry EntryOf(const NavMeshNode* node) const { return Entry{ node->total, int32_t(node - m_NodeBase) }; }
    Entry* m_Heap = nullptr;
    int32_t* m_Position = nullptr;
    NavMeshNode* m_NodeBase = nullptr;
    int m_Capacity = 0;
    int m_Size = 0;
};

enum NavMeshCornerFlags : uint8_t
{
    kCornerStart = 1,
    kCornerEnd = 2,
    kCornerOffMeshConnection = 4,
};

struct NavMeshRaycastResult
{
    float t;
    Vector3f normal;
    float pathCost;
    PolygonRef lastRef;
    PolygonRef nextRef;
};

class NavMeshQuery
{
public:
    NavMeshQuery(const NavMesh* mesh, int maxNodes);
    ~NavMeshQuery();
    NavMeshQuery(const NavMeshQuery&) = delete;
    NavMeshQuery& operator=(const NavMeshQuery&) = delete;

    // kStatusSuccess, or kStatusFailure | kStatusOutOfMemory when the pools could not be made.
    QueryStatus GetInitStatus() const { return m_InitStatus; }
    const NavMesh* GetNavMesh() const { return m_Mesh; }
    // The sliced search's nodes, for debug views of a finished search.
    const NavMeshNodePool& GetSearchPool() const { return m_SearchPool; }
    void SetNavMesh(const NavMesh* mesh) { m_Mesh = mesh; }

    // Point queries.
    void FindNearestPoly(const Vector3f& center, const Vector3f& extents, const QueryFilter& filter, PolygonRef* ref, Vector3f* nearest) const;
    QueryStatus ClosestPointOnPoly(PolygonRef ref, const Vector3f& point, Vector3f& closest) const;
    QueryStatus ClosestPointOnPolyXZ(PolygonRef ref, const Vector3f& point, Vector3f& closest) const;
    QueryStatus GetPolyHeight(PolygonRef ref, const Vector3f& point, float& height) const;
    QueryStatus ProjectToPoly(PolygonRef ref, const Vector3f& point, Vector3f& projected) const;
    QueryStatus GetUpAxis(PolygonRef ref, Vector3f& up) const;
    QueryStatus GetPortalPoints(PolygonRef from, PolygonRef to, Vector3f& left, Vector3f& right) const;
    float GetCost(PolygonRef ref, const QueryFilter& filter) const;

    // Sliced path search.
    QueryStatus BeginPathSearch(PolygonRef startRef, PolygonRef endRef, const Vector3f& startPos, const Vector3f& endPos, const QueryFilter* filter);
    QueryStatus ContinuePathSearch(int maxIterations, int* doneIterations);
    QueryStatus FinishPathSearch(int* nodeCount);
    QueryStatus FinishPartialPathSearch(int* nodeCount, const PolygonRef* existing, int existingCount);
    QueryStatus CopyPathResult(PolygonRef* path, int* count, int capacity);

    // Path following.
    QueryStatus StringPullPath(const Vector3f& startPos, const Vector3f& endPos, const PolygonRef* path, int pathCount, Vector3f* corners,
        uint8_t* cornerFlags, PolygonRef* cornerRefs, int* cornerCount, int capacity) const;
    QueryStatus SlideAlongSurface(PolygonRef startRef, const Vector3f& startPos, const Vector3f& endPos, const QueryFilter& filter,
        Vector3f& resultPos, PolygonRef* visited, int* visitedCount, int capacity);
    QueryStatus Raycast(PolygonRef startRef, const Vector3f& startPos, const Vector3f& endPos, const QueryFilter& filter, NavMeshRaycastResult& result,
        PolygonRef* visited, int* visitedCount, int capacity) const;
    QueryStatus FindLocalNeighbourhood(PolygonRef startRef, const Vector3f& center, float radius, const QueryFilter& filter, PolygonRef* refs,
        PolygonRef* parents, int* count, int capacity);
    QueryStatus GetPolyWallSegments(PolygonRef ref, const QueryFilter& filter, Vector3f* segments, PolygonRef* segmentRefs, int* count, int capacity) const;

private:
    void ClearSearch();
    QueryStatus PortalFromLink(const NavMeshTile* tile, const NavMeshPolygon* poly, PolygonRef from, const NavMeshPolyLink& link, Vector3f& left,
        Vector3f& right) const;
    QueryStatus ClosestPointLocal(const NavMeshTile* tile, const NavMeshPolygon* poly, const Vector3f& local, bool sampleHeight, Vector3f& out) const;

    const NavMesh* m_Mesh;
    QueryStatus m_InitStatus;
    struct SearchState
    {
        QueryStatus status;
        NavMeshNode* bestNode;
        NavMeshNode* firstNode;
        float bestHeuristic;
        PolygonRef startRef;
        PolygonRef endRef;
        Vector3f startPos;
        Vector3f endPos;
        const QueryFilter* filter;
        // The mesh's change counter when the search began: while it stays, every reference
        // validated since is still valid.
        int32_t meshChangeCounter;
    } m_Search;
    NavMeshNodePool m_SmallPool;
    NavMeshNodePool m_SearchPool;
    NavMeshNodeQueue m_Open;
    // Heuristic of each search node's ground polygon, filled when first needed (negative until
    // then): it depends on the polygon and the goal alone, and links reach a node many times.
    float* m_NodeHeuristics = nullptr;
};

// Height of a ground polygon's surface at a tile-local point (detail triangles first, then the
// nearest detail edge); the largest finite float when the polygon has no detail triangles.
float GetPolySurfaceHeight(const NavMeshTile* tile, const NavMeshPolygon* poly, const Vector3f& local);
