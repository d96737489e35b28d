#include "Runtime/Navigation/NavMeshQuery.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Navigation/NavMeshGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace navmesh_query
{
constexpr float kHeuristicScale = 0.999f;

void* AllocateAI(size_t size)
{
    return AllocateMemory(size, 16, kMemAI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}
}

using namespace navmesh_query;

// ---- node pool and open list ----------------------------------------------------------------

NavMeshNodePool::~NavMeshNodePool()
{
    FreeMemory(m_Nodes, kMemAI);
    FreeMemory(m_First, kMemAI);
    FreeMemory(m_Next, kMemAI);
    FreeMemory(m_Keys, kMemAI);
}

bool NavMeshNodePool::Init(int maxNodes, int bucketCount)
{
    if (maxNodes <= 0 || maxNodes > 65535 || bucketCount <= 0)
        return false;
    m_Nodes = static_cast<NavMeshNode*>(AllocateAI(sizeof(NavMeshNode) * size_t(maxNodes)));
    m_First = static_cast<uint16_t*>(AllocateAI(sizeof(uint16_t) * size_t(bucketCount)));
    m_Next = static_cast<uint16_t*>(AllocateAI(sizeof(uint16_t) * size_t(maxNodes)));
    m_Keys = static_cast<uint32_t*>(AllocateAI(sizeof(uint32_t) * size_t(maxNodes)));
    if (!m_Nodes || !m_First || !m_Next || !m_Keys)
        return false;
    m_MaxNodes = maxNodes;
    m_BucketCount = bucketCount;
    Clear();
    return true;
}

void NavMeshNodePool::Clear()
{
    if (m_First)
        std::memset(m_First, 0xFF, sizeof(uint16_t) * size_t(m_BucketCount));
    m_NodeCount = 0;
}

NavMeshNodeQueue::~NavMeshNodeQueue()
{
    FreeMemory(m_Heap, kMemAI);
    FreeMemory(m_Position, kMemAI);
}

bool NavMeshNodeQueue::Init(int capacity, const NavMeshNode* nodeBase, int nodeCount)
{
    m_Heap = static_cast<Entry*>(AllocateAI(sizeof(Entry) * size_t(capacity)));
    m_Position = static_cast<int32_t*>(AllocateAI(sizeof(int32_t) * size_t(nodeCount)));
    // The queue hands back the pool's own (mutable) nodes.
    m_NodeBase = const_cast<NavMeshNode*>(nodeBase);
    if (!m_Heap || !m_Position)
        return false;
    m_Capacity = capacity;
    m_Size = 0;
    return true;
}

void NavMeshNodeQueue::BubbleUp(int index, Entry entry)
{
    int parent = (index - 1) / 2;
    while (index > 0 && entry.total < m_Heap[parent].total)
    {
        Place(index, m_Heap[parent]);
        index = parent;
        parent = (index - 1) / 2;
    }
    Place(index, entry);
}

void NavMeshNodeQueue::Push(NavMeshNode* node)
{
    if (m_Size >= m_Capacity)
        return;
    ++m_Size;
    BubbleUp(m_Size - 1, EntryOf(node));
}

NavMeshNode* NavMeshNodeQueue::Pop()
{
    NavMeshNode* result = m_NodeBase + m_Heap[0].node;
    --m_Size;
    if (m_Size == 0)
        return result;
    // The hole at the root moves down along the smaller children to a leaf; the last element
    // fills it and rises into place.
    const int last = m_Size;
    int hole = 0;
    int child = 1;
    // While both children exist: the right one when it is strictly smaller, else the left,
    // chosen without a branch (which one it is cannot be predicted).
    while (child + 1 < last)
    {
        child += int(m_Heap[child + 1].total < m_Heap[child].total);
        Place(hole, m_Heap[child]);
        hole = child;
        child = 2 * hole + 1;
    }
    // A left child alone (its right neighbour is the last element, which is being moved).
    if (child < last)
    {
        Place(hole, m_Heap[child]);
        hole = child;
    }
    BubbleUp(hole, m_Heap[last]);
    return result;
}

void NavMeshNodeQueue::Modify(NavMeshNode* node)
{
    const int32_t i = m_Position[node - m_NodeBase];
    if (i >= 0 && i < m_Size && m_Heap[i].node == int32_t(node - m_NodeBase))
        BubbleUp(i, EntryOf(node));
}

// ---- construction ---------------------------------------------------------------------------

NavMeshQuery::NavMeshQuery(const NavMesh* mesh, int maxNodes) : m_Mesh(mesh), m_InitStatus(kStatusSuccess)
{
    std::memset(&m_Search, 0, sizeof(m_Search));
    if (!m_SmallPool.Init(64, 32))
        m_InitStatus = kStatusFailure | kStatusOutOfMemory;
    if (maxNodes > 0)
    {
        maxNodes = std::min(maxNodes, 65535);
        m_NodeHeuristics = static_cast<float*>(AllocateAI(sizeof(float) * size_t(maxNodes)));
        if (!m_SearchPool.Init(maxNodes, int(NavNextPow2(uint32_t(maxNodes / 4)))) || !m_Open.Init(maxNodes + 1, m_SearchPool.GetNodes(), maxNodes) ||
            !m_NodeHeuristics)
            m_InitStatus = kStatusFailure | kStatusOutOfMemory;
    }
}

NavMeshQuery::~NavMeshQuery()
{
    FreeMemory(m_NodeHeuristics, kMemAI);
}

void NavMeshQuery::ClearSearch()
{
    std::memset(&m_Search, 0, sizeof(m_Search));
}

// ---- point queries --------------------------------------------------------------------------

float GetPolySurfaceHeight(const NavMeshTile* tile, const NavMeshPolygon* poly, const Vector3f& local)
{
    const NavMeshDetailMesh& dm = tile->detailMeshes[poly - tile->polygons];
    for (int t = 0; t < dm.triangleCount; ++t)
    {
        Vector3f v[3];
        GetDetailTriangle(tile, poly, t, v);
        float h;
        if (ClosestHeightPointTriangle(local, v[0], v[1], v[2], h))
            return h;
    }
    float bestHeight = std::numeric_limits<float>::max();
    float bestDistance = std::numeric_limits<float>::max();
    for (int t = 0; t < dm.triangleCount; ++t)
    {
        Vector3f v[3];
        GetDetailTriangle(tile, poly, t, v);
        static const int kEdges[3][2] = { { 2, 0 }, { 0, 1 }, { 1, 2 } };
        for (const auto& e : kEdges)
        {
            float s;
            const float d = DistancePtSegSqr2D(local, v[e[0]], v[e[1]], s);
            if (d < bestDistance)
            {
                bestDistance = d;
                bestHeight = v[e[0]].y + (v[e[1]].y - v[e[0]].y) * s;
            }
        }
    }
    return bestHeight;
}

namespace navmesh_query
{
// The x/z-closest point of a ground polygon to a tile-local point: the point itself when the
// crossing rule puts it inside, else the nearest point of the nearest edge, the first on
// a tie, with that edge point's height. One pass over the edges serves both tests: edge e (from
// vertex e to e + 1) is also the crossing test's pair (e + 1, e), and the crossings' parity
// does not depend on their order.
inline void ClosestPointOnPolygonXZ(const NavMeshTile* tile, const NavMeshPolygon* poly, const Vector3f& local, Vector3f& out)
{
    const int n = poly->vertexCount;
    const Vector3f* vertices = tile->vertices;
    bool inside = false;
    float best = std::numeric_limits<float>::max();
    Vector3f bestA = vertices[poly->vertices[0]], bestB = bestA;
    float bestT = 0.0f;
    Vector3f a = bestA;
    for (int e = 0; e < n; ++e)
    {
        const Vector3f b = vertices[poly->vertices[e + 1 < n ? e + 1 : 0]];
        if (((b.z > local.z) != (a.z > local.z)) && (local.x < (a.x - b.x) * (local.z - b.z) / (a.z - b.z) + b.x))
            inside = !inside;
        float t;
        const float d = DistancePtSegSqr2D(local, a, b, t);
        if (d < best)
        {
            best = d;
            bestA = a;
            bestB = b;
            bestT = t;
        }
        a = b;
    }
    out = inside ? local : NavLerp(bestA, bestB, bestT);
}

// The portal of a link between two ground polygons, in world space: the link's edge of the
// polygon, or the part of it the link's range covers when the link is partial. Inline: the
// search takes one for every polygon it meets.
inline void GroundPortal(const NavMeshTile* tile, const NavMeshPolygon* poly, const NavMeshPolyLink& link, Vector3f& left, Vector3f& right)
{
    const bool partial = link.side != kNavMeshLinkInternalSide && !(link.rangeMin == 0 && link.rangeMax >= 255);
    const Vector3f a = tile->vertices[poly->vertices[link.edge]];
    // The edge's second vertex without a division (the search takes a portal for every polygon
    // it meets): a link's edge lies inside its polygon, so only the last edge wraps.
    const int nextVertex = link.edge + 1;
    const Vector3f b = tile->vertices[poly->vertices[nextVertex < poly->vertexCount ? nextVertex : nextVertex % poly->vertexCount]];
    if (partial)
    {
        left = NavLerp(a, b, link.rangeMin / 255.0f);
        right = NavLerp(a, b, std::min(link.rangeMax / 255.0f, 1.0f));
    }
    else
    {
        left = a;
        right = b;
    }
    left = NavMesh::TileToWorld(tile, left);
    right = NavMesh::TileToWorld(tile, right);
}

// Asks the memory system for the first links of a ground polygon and the polygon itself, which
// the search reads after the work at hand. A reference that does not decode to a loaded tile is left alone.
inline void PrefetchGroundLinks(const NavMesh* mesh, PolygonRef ref)
{
    const uint32_t tileIndex = DecodePolyIdTile(ref);
    if (IsOffMeshConnectionRef(ref) || tileIndex >= uint32_t(mesh->GetMaxTiles()))
        return;
    const NavMeshTile* tile = mesh->GetTile(int32_t(tileIndex));
    const uint32_t polyIndex = DecodePolyIdPoly(ref);
    if (tile->header == nullptr || polyIndex >= uint32_t(tile->header->polygonCount))
        return;
    if (const NavMeshPolyLink* link = mesh->GetLink(tile->firstLinks[polyIndex]))
        __builtin_prefetch(link);
    __builtin_prefetch(&tile->polygons[polyIndex]);
}
}

QueryStatus NavMeshQuery::ClosestPointLocal(const NavMeshTile* tile, const NavMeshPolygon* poly, const Vector3f& local, bool sampleHeight,
    Vector3f& out) const
{
    Vector3f p;
    ClosestPointOnPolygonXZ(tile, poly, local, p);
    if (sampleHeight)
        p.y = GetPolySurfaceHeight(tile, poly, p);
    out = p;
    return kStatusSuccess;
}

QueryStatus NavMeshQuery::ClosestPointOnPoly(PolygonRef ref, const Vector3f& point, Vector3f& closest) const
{
    if (IsOffMeshConnectionRef(ref))
    {
        const OffMeshConnection* con = m_Mesh->GetOffMeshConnection(ref);
        if (con == nullptr)
            return kStatusFailure | kStatusInvalidParam;
        if (con->ends[0].polygon == 0 || con->ends[1].polygon == 0)
            return kStatusFailure;
        const float d0 = SqrMagnitude(con->ends[0].segmentStart - point);
        const float d1 = SqrMagnitude(con->ends[1].segmentStart - point);
        closest = d0 < d1 ? con->ends[0].segmentStart : con->ends[1].segmentStart;
        return kStatusSuccess;
    }
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
        return kStatusFailure | kStatusInvalidParam;
    Vector3f local;
    ClosestPointLocal(tile, poly, NavMesh::WorldToTile(tile, point), true, local);
    closest = NavMesh::TileToWorld(tile, local);
    return kStatusSuccess;
}

QueryStatus NavMeshQuery::ClosestPointOnPolyXZ(PolygonRef ref, const Vector3f& point, Vector3f& closest) const
{
    if (IsOffMeshConnectionRef(ref))
        return ClosestPointOnPoly(ref, point, closest);
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
        return kStatusFailure | kStatusInvalidParam;
    Vector3f local;
    ClosestPointLocal(tile, poly, NavMesh::WorldToTile(tile, point), false, local);
    closest = NavMesh::TileToWorld(tile, local);
    return kStatusSuccess;
}

QueryStatus NavMeshQuery::GetPolyHeight(PolygonRef ref, const Vector3f& point, float& height) const
{
    if (IsOffMeshConnectionRef(ref))
    {
        const OffMeshConnection* con = m_Mesh->GetOffMeshConnection(ref);
        if (con == nullptr)
            return kStatusFailure | kStatusInvalidParam;
        const Vector3f& a = con->ends[0].segmentStart;
        const Vector3f& b = con->ends[1].segmentStart;
        const float da = Magnitude(point - a), db = Magnitude(point - b);
        const float t = da + db > 0.0f ? da / (da + db) : 0.0f;
        height = a.y + (b.y - a.y) * t;
        return kStatusSuccess;
    }
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
        return kStatusFailure | kStatusInvalidParam;
    height = GetPolySurfaceHeight(tile, poly, point);
    return kStatusSuccess;
}

QueryStatus NavMeshQuery::ProjectToPoly(PolygonRef ref, const Vector3f& point, Vector3f& projected) const
{
    if (IsOffMeshConnectionRef(ref))
    {
        const OffMeshConnection* con = m_Mesh->GetOffMeshConnection(ref);
        if (con == nullptr)
            return kStatusFailure | kStatusInvalidParam;
        const Vector3f a = (con->ends[0].segmentStart + con->ends[0].segmentEnd) * 0.5f;
        const Vector3f b = (con->ends[1].segmentStart + con->ends[1].segmentEnd) * 0.5f;
        const float da = Magnitude(point - a), db = Magnitude(point - b);
        const float t = da + db > 0.0f ? da / (da + db) : 0.0f;
        projected = a + (b - a) * t;
        return kStatusSuccess;
    }
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
        return kStatusFailure | kStatusInvalidParam;
    Vector3f local = NavMesh::WorldToTile(tile, point);
    local.y = GetPolySurfaceHeight(tile, poly, local);
    projected = NavMesh::TileToWorld(tile, local);
    return kStatusSuccess;
}

QueryStatus NavMeshQuery::GetUpAxis(PolygonRef ref, Vector3f& up) const
{
    if (IsOffMeshConnectionRef(ref))
    {
        const OffMeshConnection* con = m_Mesh->GetOffMeshConnection(ref);
        if (con == nullptr)
            return kStatusFailure | kStatusInvalidParam;
        up = con->up;
        return kStatusSuccess;
    }
    const NavMeshTile* tile = m_Mesh->GetTileByRef(ref);
    if (tile == nullptr || !m_Mesh->IsValidPolyRef(ref))
        return kStatusFailure | kStatusInvalidParam;
    up = NavMesh::TileDirectionToWorld(tile, Vector3f(0, 1, 0));
    return kStatusSuccess;
}

void NavMeshQuery::FindNearestPoly(const Vector3f& center, const Vector3f& extents, const QueryFilter& filter, PolygonRef* ref, Vector3f* nearest) const
{
    struct NearestFiltered : NavMeshProcessCallback
    {
        const NavMeshQuery* query;
        const QueryFilter* filter;
        Vector3f center;
        PolygonRef bestRef = 0;
        float bestDistance = std::numeric_limits<float>::max();
        Vector3f bestPoint;
        void Process(const NavMeshTile* tile, const PolygonRef* refs, const NavMeshPolygon* const* polys, int count) override
        {
            const Vector3f local = NavMesh::WorldToTile(tile, center);
            for (int i = 0; i < count; ++i)
            {
                if (!filter->Passes(polys[i]->flags))
                    continue;
                Vector3f p;
                query->ClosestPointLocal(tile, polys[i], local, true, p);
                const float d = SqrMagnitude(p - local);
                if (d < bestDistance)
                {
                    bestDistance = d;
                    bestRef = refs[i];
                    bestPoint = NavMesh::TileToWorld(tile, p);
                }
            }
        }
    };
    NearestFiltered q;
    q.query = this;
    q.filter = &filter;
    q.center = center;
    m_Mesh->QueryPolygons(filter.agentTypeID, center, extents, &q);
    if (ref)
        *ref = q.bestRef;
    if (q.bestRef != 0 && nearest)
        *nearest = q.bestPoint;
}

float NavMeshQuery::GetCost(PolygonRef ref, const QueryFilter& filter) const
{
    if (IsOffMeshConnectionRef(ref))
        if (const OffMeshConnection* con = m_Mesh->GetOffMeshConnection(ref))
            if (con->costModifier != -1.0f)
                return con->costModifier;
    return filter.GetAreaCost(m_Mesh->GetPolyArea(ref));
}

QueryStatus NavMeshQuery::GetPortalPoints(PolygonRef from, PolygonRef to, Vector3f& left, Vector3f& right) const
{
    const NavMeshPolyLink* link = m_Mesh->GetFirstLink(from);
    while (link && link->target != to)
        link = m_Mesh->GetLink(link->next);
    const bool anyConnection = IsOffMeshConnectionRef(from) || IsOffMeshConnectionRef(to);
    if (link == nullptr)
        return anyConnection ? kStatusFailure : kStatusFailure | kStatusInvalidParam;
    const NavMeshTile* tile = nullptr;
    const NavMeshPolygon* poly = nullptr;
    if (!IsOffMeshConnectionRef(from) && NavStatusFailed(m_Mesh->GetTileAndPolyByRef(from, &tile, &poly)))
        return kStatusFailure | kStatusInvalidParam;
    return PortalFromLink(tile, poly, from, *link, left, right);
}

QueryStatus NavMeshQuery::PortalFromLink(const NavMeshTile* tile, const NavMeshPolygon* poly, PolygonRef from, const NavMeshPolyLink& linkRef,
    Vector3f& left, Vector3f& right) const
{
    const NavMeshPolyLink* link = &linkRef;
    const PolygonRef to = link->target;
    const bool anyConnection = IsOffMeshConnectionRef(from) || IsOffMeshConnectionRef(to);
    if (anyConnection)
    {
        const OffMeshConnection* con = m_Mesh->GetOffMeshConnection(IsOffMeshConnectionRef(from) ? from : to);
        if (con == nullptr)
            return kStatusFailure | kStatusInvalidParam;
        const OffMeshConnectionEnd& end = con->ends[link->edge & 1];
        if (link->rangeMin != 0 || link->rangeMax < 255)
        {
            left = NavLerp(end.segmentStart, end.segmentEnd, link->rangeMin / 255.0f);
            right = NavLerp(end.segmentStart, end.segmentEnd, std::min(link->rangeMax / 255.0f, 1.0f));
        }
        else
        {
            left = end.segmentStart;
            right = end.segmentEnd;
        }
        return kStatusSuccess;
    }
    GroundPortal(tile, poly, *link, left, right);
    return kStatusSuccess;
}

// ---- sliced path search ---------------------------------------------------------------------

QueryStatus NavMeshQuery::BeginPathSearch(PolygonRef startRef, PolygonRef endRef, const Vector3f& startPos, const Vector3f& endPos, const QueryFilter* filter)
{
    ClearSearch();
    m_Search.status = kStatusFailure;
    m_Search.startRef = startRef;
    m_Search.endRef = endRef;
    m_Search.startPos = startPos;
    m_Search.endPos = endPos;
    m_Search.filter = filter;
    m_Search.meshChangeCounter = m_Mesh->GetChangeCounter();
    if (filter == nullptr || m_SearchPool.GetMaxNodes() == 0 || m_NodeHeuristics == nullptr || !m_Mesh->IsValidPolyRef(startRef) || !m_Mesh->IsValidPolyRef(endRef))
        return kStatusFailure | kStatusInvalidParam;
    if (!filter->Passes(m_Mesh->GetPolyFlags(startRef)))
        return kStatusFailure;
    if (startRef == endRef)
    {
        m_Search.status = kStatusSuccess;
        return kStatusSuccess;
    }
    m_SearchPool.Clear();
    m_Open.Clear();
    Vector3f closest;
    if (NavStatusFailed(ClosestPointOnPoly(startRef, endPos, closest)))
        closest = startPos;
    const float h = Magnitude(endPos - closest) * kHeuristicScale;
    NavMeshNode* start = m_SearchPool.GetNode(startRef);
    // Links that lead back to the start measure it like any other polygon (without height).
    m_NodeHeuristics[m_SearchPool.GetNodeIndex(start) - 1] = -1.0f;
    start->position = startPos;
    start->cost = 0;
    start->total = h;
    start->state = kNodeOpen;
    m_Open.Push(start);
    m_Search.status = kStatusInProgress;
    m_Search.bestNode = start;
    m_Search.bestHeuristic = h;
    return m_Search.status;
}

QueryStatus NavMeshQuery::ContinuePathSearch(int maxIterations, int* doneIterations)
{
    if (doneIterations)
        *doneIterations = 0;
    if (!NavStatusInProgress(m_Search.status))
        return m_Search.status;
    if (!m_Mesh->IsValidPolyRef(m_Search.startRef) || !m_Mesh->IsValidPolyRef(m_Search.endRef))
    {
        m_Search.status = kStatusFailure;
        return m_Search.status;
    }
    const QueryFilter& filter = *m_Search.filter;
    // A popped node's parent was validated when it was popped itself (the start at Begin): while
    // the mesh has not changed since Begin it needs no second look.
    const bool meshUnchanged = m_Mesh->GetChangeCounter() == m_Search.meshChangeCounter;
    int iterations = 0;
    while (iterations < maxIterations && !m_Open.Empty())
    {
        // The node about to be popped is the heap's root: its polygon's links are fetched
        // while the heap is put back in order (a hint only; nothing is read through it).
        PrefetchGroundLinks(m_Mesh, m_Open.Top()->reference);
        NavMeshNode* best = m_Open.Pop();
        best->state = (best->state & ~kNodeOpen) | kNodeClosed;
        ++iterations;
        if (best->reference == m_Search.endRef)
        {
            m_Search.bestNode = best;
            m_Search.status = (m_Search.status & kStatusDetailMask) | kStatusSuccess;
            if (doneIterations)
                *doneIterations = iterations;
            return m_Search.status;
        }
        const PolygonRef bestRef = best->reference;
        NavMeshNode* parent = m_SearchPool.GetNodeAtIndex(best->state & kNodeParentMask);
        const PolygonRef parentRef = parent ? parent->reference : 0;
        // A ground polygon is decoded once for its validity, area cost and links.
        const NavMeshTile* bestTile = nullptr;
        const NavMeshPolygon* bestPoly = nullptr;
        const bool bestIsConnection = IsOffMeshConnectionRef(bestRef);
        const bool bestValid = bestIsConnection ? m_Mesh->IsValidPolyRef(bestRef) : !NavStatusFailed(m_Mesh->GetTileAndPolyByRef(bestRef, &bestTile, &bestPoly));
        if (!bestValid || (parentRef != 0 && !meshUnchanged && !m_Mesh->IsValidPolyRef(parentRef)))
        {
            m_Search.status = kStatusFailure;
            if (doneIterations)
                *doneIterations = iterations;
            return m_Search.status;
        }
        float crossCost;
        const NavMeshPolyLink* firstLink;
        if (bestIsConnection)
        {
            crossCost = GetCost(bestRef, filter);
            firstLink = m_Mesh->GetFirstLink(bestRef);
        }
        else
        {
            crossCost = filter.GetAreaCost(bestPoly->area);
            firstLink = m_Mesh->GetLink(bestTile->firstLinks[bestPoly - bestTile->polygons]);
        }
        // The mesh does not change while a slice runs: the popped reference was validated, so
        // the targets of its links are read directly.
        for (const NavMeshPolyLink* link = firstLink; link; link = m_Mesh->GetLink(link->next))
        {
            const PolygonRef neighbourRef = link->target;
            if (neighbourRef == 0 || neighbourRef == parentRef)
                continue;
            const bool neighbourIsConnection = IsOffMeshConnectionRef(neighbourRef);
            const NavMeshTile* neighbourTile = nullptr;
            const NavMeshPolygon* neighbourPoly = nullptr;
            // A ground polygon already in the pool passed the filter when its node was made, and
            // its flags live in the tile's blob, which stays as it is while the reference is
            // valid: only polygons met for the first time are decoded and filtered here.
            const uint32_t bucket = m_SearchPool.BucketOf(neighbourRef);
            NavMeshNode* node = neighbourIsConnection ? nullptr : m_SearchPool.FindNodeInBucket(neighbourRef, bucket);
            if (node == nullptr)
            {
                uint32_t neighbourFlags;
                if (neighbourIsConnection)
                    neighbourFlags = m_Mesh->GetPolyFlags(neighbourRef);
                else
                {
                    if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(neighbourRef, &neighbourTile, &neighbourPoly)))
                        continue;
                    neighbourFlags = neighbourPoly->flags;
                    // A polygon met for the first time is popped later, mostly soon after: its
                    // links are asked for now, so that they are at hand by then.
                    if (const NavMeshPolyLink* next = m_Mesh->GetLink(neighbourTile->firstLinks[neighbourPoly - neighbourTile->polygons]))
                        __builtin_prefetch(next);
                }
                if (!filter.Passes(neighbourFlags))
                    continue;
                // A ground polygon was just found missing from its bucket.
                node = neighbourIsConnection ? m_SearchPool.GetNodeInBucket(neighbourRef, bucket) : m_SearchPool.AllocateNodeInBucket(neighbourRef, bucket);
                if (node == nullptr)
                {
                    m_Search.status |= kStatusOutOfNodes;
                    continue;
                }
                // A node met for the first time: its heuristic is not measured yet.
                m_NodeHeuristics[m_SearchPool.GetNodeIndex(node) - 1] = -1.0f;
            }
            float& cachedHeuristic = m_NodeHeuristics[m_SearchPool.GetNodeIndex(node) - 1];
            // A polygon reached before, whose total is its cost plus its kept heuristic, reached
            // again from a node that cost no less: with a crossing cost that is not negative the
            // new total cannot come out below its own (rounding is monotone), and its heuristic
            // was held against the best one when it was measured, so this link changes nothing.
            // (The start's total comes from Begin, the end's heuristic is 0: both take the full way.)
            if ((node->state & (kNodeOpen | kNodeClosed)) != 0 && cachedHeuristic >= 0.0f && best->cost >= node->cost && crossCost >= 0.0f &&
                neighbourRef != m_Search.startRef && neighbourRef != m_Search.endRef)
                continue;
            if ((node->state & (kNodeOpen | kNodeClosed)) == 0)
            {
                Vector3f left, right;
                if (!bestIsConnection && !neighbourIsConnection)
                    GroundPortal(bestTile, bestPoly, *link, left, right);
                else if (NavStatusFailed(PortalFromLink(bestTile, bestPoly, bestRef, *link, left, right)))
                    continue;
                const Vector3f d = right - left;
                const float len2 = SqrMagnitude(d);
                if (len2 > 1e-4f)
                    node->position = left + d * std::clamp(Dot(best->position - left, d) / len2, 0.05f, 0.95f);
                else
                    node->position = left;
            }
            float cost = best->cost + Magnitude(node->position - best->position) * crossCost;
            float heuristic;
            if (neighbourRef == m_Search.endRef)
            {
                cost += Magnitude(m_Search.endPos - node->position) * GetCost(neighbourRef, filter);
                heuristic = 0.0f;
            }
            else if (!neighbourIsConnection && cachedHeuristic >= 0.0f)
                heuristic = cachedHeuristic;
            else
            {
                Vector3f closest;
                if (!neighbourIsConnection)
                {
                    if (neighbourTile == nullptr && NavStatusFailed(m_Mesh->GetTileAndPolyByRef(neighbourRef, &neighbourTile, &neighbourPoly)))
                        continue;
                    ClosestPointOnPolygonXZ(neighbourTile, neighbourPoly, NavMesh::WorldToTile(neighbourTile, m_Search.endPos), closest);
                    closest = NavMesh::TileToWorld(neighbourTile, closest);
                }
                else if (NavStatusFailed(ClosestPointOnPolyXZ(neighbourRef, m_Search.endPos, closest)))
                    continue;
                heuristic = Magnitude(m_Search.endPos - closest) * kHeuristicScale;
                // A connection's ends may detach between slices, so only polygons keep theirs.
                if (!neighbourIsConnection)
                    cachedHeuristic = heuristic;
            }
            const float total = cost + heuristic;
            if (heuristic < m_Search.bestHeuristic)
            {
                m_Search.bestHeuristic = heuristic;
                m_Search.bestNode = node;
            }
            if ((node->state & (kNodeOpen | kNodeClosed)) != 0 && total >= node->total)
                continue;
            const bool wasOpen = (node->state & kNodeOpen) != 0;
            node->state = (node->state & kNodeOpen) | m_SearchPool.GetNodeIndex(best);
            node->cost = cost;
            node->total = total;
            if (!wasOpen)
            {
                node->state |= kNodeOpen;
                m_Open.Push(node);
            }
            else
                m_Open.Modify(node);
        }
    }
    if (m_Open.Empty())
        m_Search.status = (m_Search.status & kStatusDetailMask) | kStatusSuccess;
    if (doneIterations)
        *doneIterations = iterations;
    return m_Search.status;
}

QueryStatus NavMeshQuery::FinishPathSearch(int* nodeCount)
{
    *nodeCount = 0;
    if (NavStatusFailed(m_Search.status))
    {
        ClearSearch();
        return kStatusFailure;
    }
    if (m_Search.startRef == m_Search.endRef)
    {
        *nodeCount = 1;
        return (m_Search.status & kStatusDetailMask) | kStatusSuccess;
    }
    if (m_Search.bestNode == nullptr)
    {
        ClearSearch();
        return kStatusFailure;
    }
    if (m_Search.bestNode->reference != m_Search.endRef)
        m_Search.status |= kStatusPartialResult;
    // Reverse the parent chain in place: each node then names the next node towards the best.
    NavMeshNode* prev = nullptr;
    NavMeshNode* node = m_Search.bestNode;
    int count = 0;
    do
    {
        NavMeshNode* next = m_SearchPool.GetNodeAtIndex(node->state & kNodeParentMask);
        node->state = (node->state & ~kNodeParentMask) | m_SearchPool.GetNodeIndex(prev);
        prev = node;
        node = next;
        ++count;
    } while (node && count <= m_SearchPool.GetMaxNodes());
    m_Search.firstNode = prev;
    *nodeCount = count;
    return (m_Search.status & kStatusDetailMask) | kStatusSuccess;
}

QueryStatus NavMeshQuery::FinishPartialPathSearch(int* nodeCount, const PolygonRef* existing, int existingCount)
{
    *nodeCount = 0;
    if (existing == nullptr || existingCount <= 0)
    {
        ClearSearch();
        return kStatusFailure;
    }
    if (NavStatusFailed(m_Search.status))
    {
        ClearSearch();
        return kStatusFailure;
    }
    if (m_Search.startRef == m_Search.endRef)
    {
        *nodeCount = 1;
        return (m_Search.status & kStatusDetailMask) | kStatusSuccess;
    }
    NavMeshNode* node = nullptr;
    for (int i = existingCount - 1; i >= 0 && node == nullptr; --i)
        node = m_SearchPool.FindNode(existing[i]);
    if (node == nullptr)
    {
        ClearSearch();
        return kStatusFailure;
    }
    NavMeshNode* prev = nullptr;
    int count = 0;
    do
    {
        NavMeshNode* next = m_SearchPool.GetNodeAtIndex(node->state & kNodeParentMask);
        node->state = (node->state & ~kNodeParentMask) | m_SearchPool.GetNodeIndex(prev);
        prev = node;
        node = next;
        ++count;
    } while (node && count <= m_SearchPool.GetMaxNodes());
    m_Search.firstNode = prev;
    *nodeCount = count;
    return (m_Search.status & kStatusDetailMask) | kStatusSuccess;
}

QueryStatus NavMeshQuery::CopyPathResult(PolygonRef* path, int* count, int capacity)
{
    *count = 0;
    if (NavStatusFailed(m_Search.status))
    {
        ClearSearch();
        return kStatusFailure;
    }
    QueryStatus status = m_Search.status & kStatusDetailMask;
    int n = 0;
    if (m_Search.startRef == m_Search.endRef && m_Search.startRef != 0)
    {
        if (capacity > 0)
            path[n++] = m_Search.startRef;
        else
            status |= kStatusBufferTooSmall;
    }
    else
    {
        if (m_Search.firstNode == nullptr)
            return kStatusFailure;
        for (NavMeshNode* node = m_Search.firstNode; node; node = m_SearchPool.GetNodeAtIndex(node->state & kNodeParentMask))
        {
            if (n >= capacity)
            {
                status |= kStatusBufferTooSmall;
                break;
            }
            path[n++] = node->reference;
        }
    }
    *count = n;
    ClearSearch();
    return status | kStatusSuccess;
}
