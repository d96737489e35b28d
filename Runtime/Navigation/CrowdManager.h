// CrowdManager: every navigation agent and crowd obstacle of the scene, simulated together
// once per frame: corridors towards targets, budgeted path requests, steering, avoidance,
// separation, movement along the mesh and across off-mesh links. Agents and obstacles are
// named by CrowdHandle values (no pointer survives a call: pools grow by moving). Owned and
// called by one thread; Update spreads its steps over the job system's workers, at most 16
// jobs each with its own query, and no operation may be called while it runs.
#pragma once

#include "Runtime/Navigation/CrowdAvoidance.h"
#include "Runtime/Navigation/PathRequestQueue.h"

#include <set>
#include <span>
#include <vector>

class HeightMeshQuery;

class CrowdManager
{
public:
    static constexpr int kMaxJobs = 16;
    static constexpr int kWorkerQueryNodes = 500;

    CrowdManager();
    ~CrowdManager();
    CrowdManager(const CrowdManager&) = delete;
    CrowdManager& operator=(const CrowdManager&) = delete;

    bool Init(int maxAgents);
    bool SetNavMesh(const NavMesh* navMesh, HeightMeshQuery* heightMeshQuery, int maxPathNodes);
    void SetAvoidanceParams(int index, const AvoidanceParams& params);
    const AvoidanceParams* GetAvoidanceParams(int index) const;
    void SetPredictionTime(float seconds) { m_PredictionTime = seconds; }
    float GetPredictionTime() const { return m_PredictionTime; }
    void SetPathIterationsPerUpdate(int iterations) { m_PathIterationsPerUpdate = iterations; }
    void SetKeepPathDebug(bool keep) { m_KeepPathDebug = keep; }

    // Obstacles.
    CrowdHandle AddObstacle();
    void RemoveObstacle(CrowdHandle handle);
    void SetObstaclePositionVelocity(CrowdHandle handle, const Vector3f& centre, const Vector3f& velocity);
    void SetObstacleCapsule(CrowdHandle handle, const Vector3f& size, const Vector3f& axisX, const Vector3f& axisY, const Vector3f& axisZ);
    void SetObstacleBox(CrowdHandle handle, const Vector3f& size, const Vector3f& axisX, const Vector3f& axisY, const Vector3f& axisZ);
    const CrowdObstacle* GetObstacle(CrowdHandle handle) const;

    // Agents.
    CrowdHandle AddAgent(const Vector3f& position, uint32_t areaMask, int32_t agentTypeID, const CrowdAgentParams& params);
    void RemoveAgent(CrowdHandle handle);
    CrowdAgent* GetAgent(CrowdHandle handle);
    const CrowdAgent* GetAgent(CrowdHandle handle) const;
    AgentLinkState* GetAgentLinkState(CrowdHandle handle);
    const QueryFilter* GetAgentFilter(CrowdHandle handle) const;
    void SetAgentParams(CrowdHandle handle, const CrowdAgentParams& params);
    void SetAgentFilter(CrowdHandle handle, uint32_t areaMask, int32_t agentTypeID);
    void SetAgentAreaCosts(CrowdHandle handle, const float* costs, int count);
    void MoveAgent(CrowdHandle handle, const Vector3f& position);
    bool RequestMoveTarget(CrowdHandle handle, const Vector3f& position);
    void CompleteOffMeshLink(CrowdHandle handle, bool teleportToEnd);
    void SetAgentLinkReference(CrowdHandle handle, PolygonRef reference);
    Vector3f GetAgentUpAxis(CrowdHandle handle) const;

    void Update(float deltaTime);

    int GetAgentCapacity() const { return m_AgentCapacity; }
    int GetObstacleCapacity() const { return m_ObstacleCapacity; }
    int GetActiveAgentCount() const { return m_ActiveAgentCount; }
    int GetPathRequestCount() const { return m_PathRequestCount; }
    const PathRequestQueue& GetPathRequestQueue() const { return m_PathQueue; }
    const NeighbourGrid& GetNeighbourGrid() const { return m_Grid; }
    const CrowdPathDebugRecord* GetPathDebugRecord(CrowdHandle handle) const;
    // Job count of an update over activeAgents agents with workerCount workers.
    static int CalculateJobCount(int workerCount, int activeAgents);

    // Steps of the update, public for the job trampolines and the tests.
    void RebuildNeighbourGrid();
    void CollectNeighbourObstacles(int agentIndex);
    void PlanAgentVelocity(int agentIndex, AvoidanceSolver& solver);

private:
    struct PathDebugEntry
    {
        CrowdHandle handle;
        CrowdPathDebugPtr record;
    };
    struct JobRange
    {
        int begin;
        int end;
    };
    struct JobContext;
    typedef void (CrowdManager::*RangeStep)(JobContext& context, int job);
    static void RunJob(void* userData, unsigned index);

    bool GrowAgents(int capacity);
    bool GrowObstacles(int capacity);
    void ReleaseAll();
    void ReleaseQueries();
    CrowdHandle AgentHandle(int index) const;
    int ResolveAgent(CrowdHandle handle) const;
    // The element of a per-agent array for a handle that resolves, else null.
    template<class Array>
    auto AgentSlot(Array& array, CrowdHandle handle) const -> decltype(&array[0])
    {
        const int index = ResolveAgent(handle);
        return index < 0 ? nullptr : &array[size_t(index)];
    }
    int ResolveObstacle(CrowdHandle handle) const;
    void SetObstacleShape(CrowdHandle handle, int32_t shape, const Vector3f& size, const Vector3f& axisX, const Vector3f& axisY, const Vector3f& axisZ);
    Quaternionf SurfaceRotationOf(PolygonRef polygon) const;
    void RemovePathRequestAt(int position);
    void DropPathDebug(CrowdHandle handle);
    void StorePathDebug(CrowdHandle handle, CrowdPathDebugPtr record);
    void ResetAgentAfterFailure(CrowdAgent& agent, PolygonRef first);
    PolygonRef FindNearest(const NavMeshQuery& query, const CrowdAgent& agent, const QueryFilter& filter, const Vector3f& position,
        Vector3f& nearest) const;

    // Update steps (CrowdUpdate.cpp).
    // The active agent indices of a job's range.
    std::span<const int32_t> RangeOf(const JobContext& context, int job) const;
    void RunRangeStep(JobContext& context, RangeStep step, bool onCallingThread = false);
    void StepCheckCorridors(JobContext& context, int job);
    void StepNeighbours(JobContext& context, int job);
    void StepSteerRead(JobContext& context, int job);
    void StepNeighboursAndSteer(JobContext& context, int job);
    void StepSteerWrite(JobContext& context, int job);
    void StepPlan(JobContext& context, int job);
    void StepIntegrate(JobContext& context, int job);
    void StepMoveAlongCorridors(JobContext& context, int job);
    void StepActualVelocity(JobContext& context, int job);
    void ProcessPathRequests();
    void OptimizeTopologyStep(float deltaTime);
    void CollisionSeparation();
    void OffMeshLinkEntry(float deltaTime);
    void OffMeshLinkTraversal(float deltaTime);
    void UpdateBoundary(int agentIndex, NavMeshQuery& query);

    int m_AgentCapacity;
    int m_AgentFreeHead;
    int m_ActiveAgentCount;
    int m_ObstacleCapacity;
    int m_ObstacleFreeHead;
    int m_ActiveObstacleCount;
    QueryFilter m_TemplateFilter;
    std::vector<CrowdAgent, LabelledStlAllocator<CrowdAgent, kMemAI>> m_Agents;
    std::vector<AgentLinkState, LabelledStlAllocator<AgentLinkState, kMemAI>> m_LinkStates;
    std::vector<QueryFilter, LabelledStlAllocator<QueryFilter, kMemAI>> m_Filters;
    CrowdPolygonArray m_PathBuffer;
    std::vector<CrowdObstacle, LabelledStlAllocator<CrowdObstacle, kMemAI>> m_Obstacles;
    std::vector<int32_t, LabelledStlAllocator<int32_t, kMemAI>> m_PathRequests;
    std::vector<int32_t, LabelledStlAllocator<int32_t, kMemAI>> m_ActiveAgents;
    std::vector<PathDebugEntry, LabelledStlAllocator<PathDebugEntry, kMemAI>> m_PathDebug;
    PathRequestQueue m_PathQueue;
    AvoidanceParams m_AvoidanceParams[kCrowdAvoidanceParamCount];
    NeighbourGrid m_Grid;
    std::set<PolygonRef, std::less<PolygonRef>, LabelledStlAllocator<PolygonRef, kMemAI>> m_OccupiedLinks;
    bool m_KeepPathDebug;
    float m_PredictionTime;
    int m_PathIterationsPerUpdate;
    int32_t m_CurrentRequestId;
    int m_PathRequestCount;
    NavMeshQuery* m_Query;
    HeightMeshQuery* m_HeightMeshQuery;
    // One per update job; only the job of that index touches it.
    NavMeshQuery* m_WorkerQueries[kMaxJobs];
    int m_ActiveAgentListCount;
    // The mesh's change counter at the last corridor check; 0 after an agent's filter or the
    // mesh changed, so that the next check runs as jobs (it may have to replan).
    int32_t m_CheckedMeshVersion = 0;
    // Per-update scratch: the agents' pending arrivals of the steering step.
    std::vector<uint8_t, LabelledStlAllocator<uint8_t, kMemAI>> m_Arrivals;
};
