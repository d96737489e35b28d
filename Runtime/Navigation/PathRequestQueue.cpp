/*
 * Runs one path search at a time, spread over several updates. Submit fills the slot, Run advances
 * the search within a budget, and Fetch hands over the result and empties the slot. A request id
 * of 0 means the slot is empty, and a status of 0 means the search has not begun. Finished
 * results, good or failed, wait in the slot for a limited number of updates.
 */
#include "Runtime/Navigation/PathRequestQueue.h"

#include <algorithm>

namespace pathrequestqueue_detail
{
// A finished result is dropped on the third update that nobody fetches it.
constexpr int kMaxIdleUpdates = 3;
}

using namespace pathrequestqueue_detail;

void BuildPathDebugRecord(const NavMeshQuery& query, PolygonRef start, PolygonRef end, const Vector3f& startPoint, const Vector3f& endPoint,
    CrowdPathDebugRecord& record)
{
    record.startPolygon = start;
    record.endPolygon = end;
    record.startPoint = startPoint;
    record.endPoint = endPoint;
    record.nodePositions.clear();
    record.nodeParents.clear();
    const NavMeshNodePool& pool = query.GetSearchPool();
    const NavMeshNode* nodes = pool.GetNodes();
    const int count = pool.GetNodeCount();
    // Pool index -> recorded index, for the parents.
    std::vector<int32_t, LabelledStlAllocator<int32_t, kMemTempAlloc>> recorded(size_t(count), -1);
    for (int i = 0; i < count; ++i)
    {
        if ((nodes[i].state & (kNodeOpen | kNodeClosed)) == 0)
            continue;
        recorded[size_t(i)] = int32_t(record.nodePositions.size());
        record.nodePositions.push_back(nodes[i].position);
    }
    // A second pass is needed because a parent may sit later in the pool than its child, so its
    // recorded index is known only after the first pass.
    for (int i = 0; i < count; ++i)
    {
        if (recorded[size_t(i)] < 0)
            continue;
        const uint32_t parent = nodes[i].state & kNodeParentMask;
        // Parents are stored as pool index plus one, with 0 for none. If nodes 0 and 2 of 3 were
        // visited, recorded is {0, -1, 1}, and a parent of 1 on node 2 becomes recorded[0] = 0.
        record.nodeParents.push_back(parent != 0 && parent <= uint32_t(count) ? recorded[parent - 1] : -1);
    }
}

PathRequestQueue::~PathRequestQueue()
{
    Release();
}

bool PathRequestQueue::Init(const NavMesh* mesh, int maxNodes, int chunk)
{
    Release();
    // The chunk must be positive because Run divides by it.
    m_Chunk = chunk > 0 ? chunk : kCrowdPathChunk;
    m_Query = ORVEX_NEW(NavMeshQuery, kMemAI)(mesh, maxNodes);
    if (NavStatusFailed(m_Query->GetInitStatus()))
    {
        Release();
        return false;
    }
    return true;
}

void PathRequestQueue::Release()
{
    Clear();
    m_Debug.reset();
    ORVEX_DELETE(m_Query, kMemAI);
    m_Query = nullptr;
}

// The id counter is left alone, so a stale id does not match the next request. The debug record
// also stays; Submit, Fetch and Release drop it.
void PathRequestQueue::Clear()
{
    m_RequestId = 0;
    m_Status = 0;
    m_ResultCount = 0;
}

int32_t PathRequestQueue::Submit(PolygonRef startPolygon, PolygonRef endPolygon, const CrowdAgent& agent, const Vector3f& endPoint,
    const QueryFilter& filter, bool keepDebug)
{
    if (m_RequestId != 0)
        return 0;
    m_RequestId = m_NextRequestId;
    m_NextRequestId = m_NextRequestId == INT32_MAX ? 1 : m_NextRequestId + 1;
    m_Start = agent.corridorPosition;
    m_End = endPoint;
    m_StartPolygon = startPolygon;
    m_EndPolygon = endPolygon;
    m_Status = 0;
    m_ResultCount = 0;
    m_IdleUpdates = 0;
    // The filter is copied because the search receives its address and may continue long after the
    // caller's filter has gone.
    m_Filter = filter;
    m_KeepDebug = keepDebug;
    m_Debug.reset();
    return m_RequestId;
}

int PathRequestQueue::Run(int budget)
{
    if (m_RequestId == 0 || m_Query == nullptr)
        return 0;
    if (NavStatusSucceeded(m_Status) || NavStatusFailed(m_Status))
    {
        // The update that finishes the search does not count. The next two only raise the counter,
        // and the third empties the slot.
        if (++m_IdleUpdates >= kMaxIdleUpdates)
            Clear();
        return 0;
    }
    int iterations = 0;
    if (m_Status == 0)
    {
        m_Status = m_Query->BeginPathSearch(m_StartPolygon, m_EndPolygon, m_Start, m_End, &m_Filter);
        const NavMesh* mesh = m_Query->GetNavMesh();
        // Taken when the search begins, so a caller can tell whether the mesh changed while it
        // ran.
        m_MeshVersion = mesh ? mesh->GetChangeCounter() : 0;
    }
    // A search that has just begun also spends this call's budget, so a short one can finish in a
    // single update.
    if (NavStatusInProgress(m_Status))
        m_Status = m_Query->ContinuePathSearch(budget, &iterations);
    if (NavStatusSucceeded(m_Status))
    {
        int nodes = 0;
        const QueryStatus finished = m_Query->FinishPathSearch(&nodes);
        if (m_KeepDebug)
        {
            m_Debug.reset(ORVEX_NEW(CrowdPathDebugRecord, kMemAI)());
            BuildPathDebugRecord(*m_Query, m_StartPolygon, m_EndPolygon, m_Start, m_End, *m_Debug);
        }
        // Rounds up to whole chunks: with a chunk of 32, 70 nodes give 101 / 32 * 32 = 96, and 0
        // nodes still give 32. The buffer only grows.
        const size_t wanted = size_t((std::max(nodes, 1) + m_Chunk - 1) / m_Chunk * m_Chunk);
        if (m_Result.size() < wanted)
            m_Result.resize(wanted, 0);
        int count = 0;
        const QueryStatus copied = m_Query->CopyPathResult(m_Result.data(), &count, int(m_Result.size()));
        m_ResultCount = count;
        // Detail bits come from finishing the search and the rest from the copy, so running out of
        // nodes is still visible to Fetch.
        m_Status = (finished & kStatusDetailMask) | (copied & ~kStatusDetailMask);
    }
    return iterations;
}

QueryStatus PathRequestQueue::Fetch(int32_t id, PolygonRef* path, int* count, int capacity, Vector3f& endPoint, int32_t& meshVersion,
    CrowdPathDebugPtr* debug)
{
    *count = 0;
    if (id == 0 || id != m_RequestId)
        return kStatusFailure;
    // Saved first because Clear resets the status. Fetching an unfinished request returns its
    // current status with no polygons and gives the search up.
    const QueryStatus status = m_Status;
    // A negative capacity counts as 0, and a longer path is cut to the capacity.
    const int n = std::min(m_ResultCount, std::max(capacity, 0));
    std::copy(m_Result.begin(), m_Result.begin() + n, path);
    *count = n;
    endPoint = m_End;
    meshVersion = NavStatusDetail(status, kStatusOutOfNodes) ? 0 : m_MeshVersion;
    if (debug)
        *debug = std::move(m_Debug);
    m_Debug.reset();
    Clear();
    return status;
}
