// PathRequestQueue: the crowd's single path-search slot. One sliced search at a time runs
// within the iteration budget it is given per update; a finished result waits for its agent
// to fetch it and is dropped on the third update nobody does. Serial crowd steps only.
#pragma once

#include "Runtime/Navigation/CrowdAgent.h"

#include <memory>

// A search's explored nodes, kept for visualisation: positions and parent indices (-1 none).
struct CrowdPathDebugRecord
{
    PolygonRef startPolygon = 0;
    PolygonRef endPolygon = 0;
    Vector3f startPoint{ 0, 0, 0 };
    Vector3f endPoint{ 0, 0, 0 };
    std::vector<Vector3f, LabelledStlAllocator<Vector3f, kMemAI>> nodePositions;
    std::vector<int32_t, LabelledStlAllocator<int32_t, kMemAI>> nodeParents;
};

struct CrowdPathDebugDeleter
{
    void operator()(CrowdPathDebugRecord* record) const { ORVEX_DELETE(record, kMemAI); }
};
typedef std::unique_ptr<CrowdPathDebugRecord, CrowdPathDebugDeleter> CrowdPathDebugPtr;

// Builds a debug record from the nodes of query's search pool whose state bits are set.
void BuildPathDebugRecord(const NavMeshQuery& query, PolygonRef start, PolygonRef end, const Vector3f& startPoint, const Vector3f& endPoint,
    CrowdPathDebugRecord& record);

class PathRequestQueue
{
public:
    PathRequestQueue() = default;
    ~PathRequestQueue();
    PathRequestQueue(const PathRequestQueue&) = delete;
    PathRequestQueue& operator=(const PathRequestQueue&) = delete;

    bool Init(const NavMesh* mesh, int maxNodes, int chunk);
    void Release();
    bool HasQuery() const { return m_Query != nullptr; }

    // 0 while the slot holds a request; ids start at 1 and skip 0 when they wrap.
    int32_t Submit(PolygonRef startPolygon, PolygonRef endPolygon, const CrowdAgent& agent, const Vector3f& endPoint, const QueryFilter& filter,
        bool keepDebug);
    // Iterations used.
    int Run(int budget);
    // Failure when id is not the slot's; else at most capacity polygons, the end point and the
    // mesh version recorded at the start (0 when the search ran out of nodes).
    QueryStatus Fetch(int32_t id, PolygonRef* path, int* count, int capacity, Vector3f& endPoint, int32_t& meshVersion,
        CrowdPathDebugPtr* debug);
    void Clear();

    int32_t GetRequestId() const { return m_RequestId; }
    QueryStatus GetStatus() const { return m_Status; }
    int GetResultCount() const { return m_ResultCount; }
    void ClearMeshVersion() { m_MeshVersion = 0; }

private:
    int32_t m_RequestId = 0;
    Vector3f m_Start{ 0, 0, 0 };
    Vector3f m_End{ 0, 0, 0 };
    PolygonRef m_StartPolygon = 0;
    PolygonRef m_EndPolygon = 0;
    CrowdPolygonArray m_Result;
    int m_ResultCount = 0;
    QueryStatus m_Status = 0;
    int32_t m_MeshVersion = 0;
    QueryFilter m_Filter;
    int m_IdleUpdates = 0;
    bool m_KeepDebug = false;
    CrowdPathDebugPtr m_Debug;
    int32_t m_NextRequestId = 1;
    int m_Chunk = kCrowdPathChunk;
    NavMeshQuery* m_Query = nullptr;
};
