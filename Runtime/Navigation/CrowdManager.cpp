// Sections: set-up and queries; slot pools; obstacles; agents; neighbours and avoidance
// feeding. The per-frame update is in CrowdUpdate.cpp.
#include "Runtime/Navigation/CrowdManager.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshObstacleShapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace crowdmanager_detail
{
// Upper limit on the node count given to m_Query. SetNavMesh takes the smaller of this and
// maxPathNodes, so 2048 asked for still gives m_Query 512, while the path queue receives the full
// 2048.
constexpr int kCrowdQueryMaxNodes = 512;
// Size of the stack arrays in CollectNeighbourObstacles, and also the limit passed to the grid
// query. Both arrays must keep this size, since each candidate can end up in the kept list.
constexpr int kMaxNeighbourCandidates = 64;

// Half sizes of the box searched for a nearby polygon, scaled by agent radius: radius 0.5 searches
// 10 units either way on x and z and 7.5 on y. A zero radius gives an empty box.
Vector3f SearchExtents(float radius) { return Vector3f(20.0f * radius, 15.0f * radius, 20.0f * radius); }
}

using namespace crowdmanager_detail;

// ---- set-up and queries ----

CrowdManager::CrowdManager()
    : m_AgentCapacity(0), m_AgentFreeHead(0), m_ActiveAgentCount(0), m_ObstacleCapacity(0), m_ObstacleFreeHead(0), m_ActiveObstacleCount(0),
      m_KeepPathDebug(false), m_PredictionTime(2.0f), m_PathIterationsPerUpdate(100), m_CurrentRequestId(0), m_PathRequestCount(0), m_Query(nullptr),
      m_HeightMeshQuery(nullptr), m_WorkerQueries{}, m_ActiveAgentListCount(0)
{
}

CrowdManager::~CrowdManager()
{
    ReleaseAll();
    ReleaseQueries();
}

// Frees the path queue's resources and the query objects but leaves agents and obstacles alone.
// The pointers are nulled because AddAgent, MoveAgent, RequestMoveTarget and others test m_Query
// against null to learn whether a mesh is set. The height mesh query is not deleted here, as the
// manager merely borrows it.
void CrowdManager::ReleaseQueries()
{
    m_PathQueue.Release();
    ORVEX_DELETE(m_Query, kMemAI);
    m_Query = nullptr;
    for (NavMeshQuery*& query : m_WorkerQueries)
    {
        ORVEX_DELETE(query, kMemAI);
        query = nullptr;
    }
}

// Empties both pools and the state built on them, and cancels path work. The query objects stay,
// so a mesh set earlier survives a call to Init. With capacity and free head both 0 the free lists
// read as exhausted, which is what makes the next add or Init grow them.
void CrowdManager::ReleaseAll()
{
    m_Agents.clear();
    m_LinkStates.clear();
    m_Filters.clear();
    m_Obstacles.clear();
    m_PathRequests.clear();
    m_ActiveAgents.clear();
    m_PathDebug.clear();
    m_OccupiedLinks.clear();
    m_Arrivals.clear();
    m_Grid.Init(0);
    m_PathQueue.Clear();
    m_AgentCapacity = m_AgentFreeHead = m_ActiveAgentCount = 0;
    m_ObstacleCapacity = m_ObstacleFreeHead = m_ActiveObstacleCount = 0;
    m_CurrentRequestId = 0;
    m_PathRequestCount = 0;
    m_ActiveAgentListCount = 0;
}

// Drops existing agents and obstacles, then sizes both pools to maxAgents, with a minimum of one
// slot. The number is a starting size and not a limit, because AddAgent and AddObstacle double a
// full pool.
bool CrowdManager::Init(int maxAgents)
{
    ReleaseAll();
    for (AvoidanceParams& params : m_AvoidanceParams)
        params = AvoidanceParams();
    m_TemplateFilter = QueryFilter();
    if (!GrowAgents(std::max(maxAgents, 1)) || !GrowObstacles(std::max(maxAgents, 1)))
        return false;
    m_PathBuffer.assign(size_t(kCrowdPathChunk), 0);
    return true;
}

// Swaps the mesh under the living agents: old queries go first, then the path queue, the main
// query and the worker queries are built against the new mesh. Agents keep their slots and
// handles. A false result means that no query is left, so AddAgent returns 0 until a later call
// succeeds.
bool CrowdManager::SetNavMesh(const NavMesh* navMesh, HeightMeshQuery* heightMeshQuery, int maxPathNodes)
{
    ReleaseQueries();
    m_CheckedMeshVersion = 0;
    m_HeightMeshQuery = heightMeshQuery;
    bool ok = m_PathQueue.Init(navMesh, maxPathNodes, kCrowdPathChunk);
    m_Query = ORVEX_NEW(NavMeshQuery, kMemAI)(navMesh, std::min(maxPathNodes, kCrowdQueryMaxNodes));
    ok = ok && !NavStatusFailed(m_Query->GetInitStatus());
    for (NavMeshQuery*& query : m_WorkerQueries)
    {
        query = ORVEX_NEW(NavMeshQuery, kMemAI)(navMesh, kWorkerQueryNodes);
        ok = ok && !NavStatusFailed(query->GetInitStatus());
    }
    // Free slots are passed over, since AddAgent sets navMesh when it claims one.
    for (CrowdAgent& agent : m_Agents)
        if (agent.InUse())
            agent.navMesh = navMesh;
    // One failed part undoes the whole set, so other methods need to test just m_Query and never
    // meet a half-built group of queries.
    if (!ok)
        ReleaseQueries();
    return ok;
}

void CrowdManager::SetAvoidanceParams(int index, const AvoidanceParams& params)
{
    if (index >= 0 && index < kCrowdAvoidanceParamCount)
        m_AvoidanceParams[index] = params;
}

// The pointer leads into the manager's own array, so a later SetAvoidanceParams for the same index
// shows through it. An index out of range gives null here and is ignored by the setter.
const AvoidanceParams* CrowdManager::GetAvoidanceParams(int index) const
{
    return index >= 0 && index < kCrowdAvoidanceParamCount ? &m_AvoidanceParams[index] : nullptr;
}

const CrowdPathDebugRecord* CrowdManager::GetPathDebugRecord(CrowdHandle handle) const
{
    for (const PathDebugEntry& entry : m_PathDebug)
        if (entry.handle == handle)
            return entry.record.get();
    return nullptr;
}

// Matches the handle by value without resolving it, so it works in RemoveAgent even after the
// in-use flag is cleared. Stopping at the first match is enough because StorePathDebug drops the
// old entry before adding one.
void CrowdManager::DropPathDebug(CrowdHandle handle)
{
    for (size_t i = 0; i < m_PathDebug.size(); ++i)
        if (m_PathDebug[i].handle == handle)
        {
            m_PathDebug.erase(m_PathDebug.begin() + ptrdiff_t(i));
            return;
        }
}

// Takes ownership of the record and replaces the one held for this handle. A null record just
// removes the old entry.
void CrowdManager::StorePathDebug(CrowdHandle handle, CrowdPathDebugPtr record)
{
    DropPathDebug(handle);
    if (record)
        m_PathDebug.push_back(PathDebugEntry{ handle, std::move(record) });
}

// ---- slot pools ----

bool CrowdManager::GrowAgents(int capacity)
{
    // Growth is meant for an empty pool or an exhausted free list, because the free head is
    // overwritten with the first new slot. Going from 4 to 8 adds slots 4 to 7, sets the head to 4
    // and links slot 7 to 8. That last link equals the capacity, which is the end mark AddAgent
    // tests for. Resizing may move the elements, so references to agents, filters or link states
    // must not be held across this call.
    const int old = m_AgentCapacity;
    if (capacity <= old)
        return false;
    m_Agents.resize(size_t(capacity));
    m_LinkStates.resize(size_t(capacity));
    m_Filters.resize(size_t(capacity));
    m_ActiveAgents.resize(size_t(capacity));
    m_PathRequests.reserve(size_t(capacity));
    m_Arrivals.resize(size_t(capacity));
    for (int i = old; i < capacity; ++i)
    {
        m_Agents[size_t(i)].generation = 1;
        // While a slot is free, neighbourCount holds the index of the next free slot. AddAgent
        // reads it before resetting it to 0 for its normal use.
        m_Agents[size_t(i)].neighbourCount = i + 1;
        m_LinkStates[size_t(i)].reference = 0;
    }
    m_AgentCapacity = capacity;
    m_AgentFreeHead = old;
    // The grid is sized from both pools together, so each growth sets it up again. Init(16) first
    // gives 8 * (16 + 0) = 128, then 8 * (16 + 16) = 256 once the obstacles have grown.
    m_Grid.Init(8 * (m_AgentCapacity + m_ObstacleCapacity));
    return true;
}

bool CrowdManager::GrowObstacles(int capacity)
{
    // Same scheme as GrowAgents, with a field of its own for the free link. It too expects the
    // free list to be used up, or free slots would drop out of the chain.
    const int old = m_ObstacleCapacity;
    if (capacity <= old)
        return false;
    m_Obstacles.resize(size_t(capacity));
    for (int i = old; i < capacity; ++i)
    {
        m_Obstacles[size_t(i)] = CrowdObstacle{};
        m_Obstacles[size_t(i)].generation = 1;
        m_Obstacles[size_t(i)].nextFree = i + 1;
    }
    m_ObstacleCapacity = capacity;
    m_ObstacleFreeHead = old;
    m_Grid.Init(8 * (m_AgentCapacity + m_ObstacleCapacity));
    return true;
}

CrowdHandle CrowdManager::AgentHandle(int index) const
{
    return MakeCrowdHandle(kCrowdKindAgent, uint32_t(index), uint32_t(m_Agents[size_t(index)].generation));
}

// Turns a handle into a slot index, or -1 if it is of the wrong kind, out of range or stale. The
// generation catches reuse: a handle to slot 3 at generation 1 stops resolving once RemoveAgent
// has advanced the slot's generation, even when a new agent lives there. Methods taking a handle
// from outside should go through this before touching the arrays.
int CrowdManager::ResolveAgent(CrowdHandle handle) const
{
    if (CrowdHandleKind(handle) != kCrowdKindAgent)
        return -1;
    const uint32_t index = CrowdHandleIndex(handle);
    if (index >= uint32_t(m_AgentCapacity))
        return -1;
    const CrowdAgent& agent = m_Agents[index];
    if (uint32_t(agent.generation) != CrowdHandleGeneration(handle) || !agent.InUse())
        return -1;
    return int(index);
}

int CrowdManager::ResolveObstacle(CrowdHandle handle) const
{
    if (CrowdHandleKind(handle) != kCrowdKindObstacle)
        return -1;
    const uint32_t index = CrowdHandleIndex(handle);
    if (index >= uint32_t(m_ObstacleCapacity))
        return -1;
    const CrowdObstacle& obstacle = m_Obstacles[index];
    // The shape doubles as the in-use mark for obstacles, so a slot with the free shape is
    // rejected even if its generation matches.
    if (uint32_t(obstacle.generation) != CrowdHandleGeneration(handle) || obstacle.shape == kCrowdObstacleFree)
        return -1;
    return int(index);
}

// ---- obstacles ----

CrowdHandle CrowdManager::AddObstacle()
{
    // An empty pool grows to 1 slot, and a full one doubles. A return of 0 means no obstacle was
    // made.
    if (m_ObstacleFreeHead >= m_ObstacleCapacity && !GrowObstacles(std::max(1, m_ObstacleCapacity * 2)))
        return 0;
    const int index = m_ObstacleFreeHead;
    CrowdObstacle& obstacle = m_Obstacles[size_t(index)];
    m_ObstacleFreeHead = obstacle.nextFree;
    // The generation has to outlive the reset of the slot. Without this copy, handles to earlier
    // obstacles in the slot could become valid again.
    const int32_t generation = obstacle.generation;
    obstacle = CrowdObstacle{};
    obstacle.generation = generation;
    // Setting a shape is what marks the slot as taken. Size, axes and extents stay at their
    // defaults until SetObstacleCapsule or SetObstacleBox is called.
    obstacle.shape = kCrowdObstacleCapsule;
    ++m_ActiveObstacleCount;
    return MakeCrowdHandle(kCrowdKindObstacle, uint32_t(index), uint32_t(generation));
}

void CrowdManager::RemoveObstacle(CrowdHandle handle)
{
    const int index = ResolveObstacle(handle);
    if (index < 0)
        return;
    CrowdObstacle& obstacle = m_Obstacles[size_t(index)];
    obstacle.shape = kCrowdObstacleFree;
    // Advancing the generation makes copies of the old handle fail to resolve. The slot then goes
    // to the front of the free list, so it is the next one handed out.
    obstacle.generation = NextCrowdGeneration(obstacle.generation);
    obstacle.nextFree = m_ObstacleFreeHead;
    m_ObstacleFreeHead = index;
    --m_ActiveObstacleCount;
}

void CrowdManager::SetObstaclePositionVelocity(CrowdHandle handle, const Vector3f& centre, const Vector3f& velocity)
{
    const int index = ResolveObstacle(handle);
    if (index < 0)
        return;
    m_Obstacles[size_t(index)].centre = centre;
    m_Obstacles[size_t(index)].velocity = velocity;
}

void CrowdManager::SetObstacleShape(CrowdHandle handle, int32_t shape, const Vector3f& size, const Vector3f& axisX, const Vector3f& axisY,
    const Vector3f& axisZ)
{
    const int index = ResolveObstacle(handle);
    if (index < 0)
        return;
    CrowdObstacle& obstacle = m_Obstacles[size_t(index)];
    obstacle.shape = shape;
    obstacle.size = size;
    obstacle.axes[0] = axisX;
    obstacle.axes[1] = axisY;
    obstacle.axes[2] = axisZ;
    // Extents are worked out once here and then read as half sizes along world x and z by the
    // neighbour grid. They depend on the axes, so a rotated obstacle needs its shape set again,
    // whereas moving it needs just SetObstaclePositionVelocity. A capsule is described by axisY
    // alone.
    obstacle.extents = shape == kCrowdObstacleBox ? GetBoxExtents(size, axisX, axisY, axisZ) : GetCapsuleExtents(size, axisY);
}

void CrowdManager::SetObstacleCapsule(CrowdHandle handle, const Vector3f& size, const Vector3f& axisX, const Vector3f& axisY, const Vector3f& axisZ)
{
    SetObstacleShape(handle, kCrowdObstacleCapsule, size, axisX, axisY, axisZ);
}

void CrowdManager::SetObstacleBox(CrowdHandle handle, const Vector3f& size, const Vector3f& axisX, const Vector3f& axisY, const Vector3f& axisZ)
{
    SetObstacleShape(handle, kCrowdObstacleBox, size, axisX, axisY, axisZ);
}

// The result points into the pool, so do not keep it across AddObstacle, which may resize the
// storage.
const CrowdObstacle* CrowdManager::GetObstacle(CrowdHandle handle) const
{
    const int index = ResolveObstacle(handle);
    return index < 0 ? nullptr : &m_Obstacles[size_t(index)];
}

// ---- agents ----

PolygonRef CrowdManager::FindNearest(const NavMeshQuery& query, const CrowdAgent& agent, const QueryFilter& filter, const Vector3f& position,
    Vector3f& nearest) const
{
    // Zero means no polygon was found. Both outputs start with fallback values, so the caller has
    // a usable point even when the search finds nothing.
    PolygonRef ref = 0;
    nearest = position;
    query.FindNearestPoly(position, SearchExtents(agent.params.radius), filter, &ref, &nearest);
    return ref;
}

// Finds a polygon under the position first and claims a slot afterwards, so a failed search leaves
// the pool untouched. Returns 0 without a mesh, without a polygon in reach or when the pool cannot
// grow. The agent starts idle on the nearest mesh point, which may differ from the position asked
// for.
CrowdHandle CrowdManager::AddAgent(const Vector3f& position, uint32_t areaMask, int32_t agentTypeID, const CrowdAgentParams& params)
{
    if (m_Query == nullptr || m_Query->GetNavMesh() == nullptr)
        return 0;
    // Settings other than the area mask and agent type, area costs among them, come from the
    // template filter.
    QueryFilter filter = m_TemplateFilter;
    filter.includeFlags = areaMask;
    filter.agentTypeID = agentTypeID;
    PolygonRef nearestRef = 0;
    Vector3f nearest = position;
    m_Query->FindNearestPoly(position, SearchExtents(params.radius), filter, &nearestRef, &nearest);
    if (nearestRef == 0)
        return 0;
    if (m_HeightMeshQuery)
        m_HeightMeshQuery->SetPositionHeight(nearest);
    if (m_AgentFreeHead >= m_AgentCapacity && !GrowAgents(std::max(1, m_AgentCapacity * 2)))
        return 0;

    const int index = m_AgentFreeHead;
    // The reference is taken after the possible growth above, since resizing can move the agents.
    CrowdAgent& agent = m_Agents[size_t(index)];
    m_AgentFreeHead = agent.neighbourCount;
    agent.navMesh = m_Query->GetNavMesh();
    agent.pathChunk = kCrowdPathChunk;
    ReserveCorridor(agent, kCrowdPathChunk);
    m_Filters[size_t(index)] = filter;

    ResetCorridor(agent, nearestRef, nearest);
    agent.ClearBoundary();
    agent.neighbourCount = 0;
    agent.cornerCount = 0;
    agent.position = nearest;
    agent.displacement = agent.desiredVelocity = agent.velocity = agent.plannedVelocity = agent.actualVelocity = Vector3f(0, 0, 0);
    agent.optimizeTimer = 0.0f;
    agent.desiredSpeed = 0.0f;
    agent.remainingDistance = -1.0f;
    agent.agentState = kCrowdAgentIdle;
    // Flags belonging to the owner survive the reuse of a slot, and the rest are cleared. The
    // in-use flag must be set before SetAgentParams below, because that call resolves the handle
    // and would otherwise do nothing.
    agent.agentFlags = uint8_t((agent.agentFlags & kCrowdAgentOwnerFlags) | kCrowdAgentInUse);
    agent.targetPolygon = 0;
    agent.targetPoint = nearest;
    agent.targetState = kCrowdTargetNone;
    agent.requestedTarget = nearest;
    m_LinkStates[size_t(index)] = AgentLinkState{};
    ++m_ActiveAgentCount;

    const CrowdHandle handle = AgentHandle(index);
    SetAgentParams(handle, params);
    return handle;
}

// Erasing keeps the order of the remaining requests. m_PathRequestCount mirrors the size of the
// list and has to be refreshed with each change.
void CrowdManager::RemovePathRequestAt(int position)
{
    m_PathRequests.erase(m_PathRequests.begin() + position);
    m_PathRequestCount = int(m_PathRequests.size());
}

// Undoes the agent's ties to shared state before the slot can be reused: the link it occupies, its
// queued path request and its debug record. A handle that no longer resolves is ignored, so
// removing twice does no harm.
void CrowdManager::RemoveAgent(CrowdHandle handle)
{
    const int index = ResolveAgent(handle);
    if (index < 0)
        return;
    // Must run while the in-use flag and generation are still intact, because it resolves the
    // handle again. Otherwise the link would stay in m_OccupiedLinks with no agent on it.
    CompleteOffMeshLink(handle, false);
    CrowdAgent& agent = m_Agents[size_t(index)];
    agent.agentFlags &= uint8_t(~kCrowdAgentInUse);
    agent.pathCount = 0;
    agent.neighbourCount = m_AgentFreeHead;
    m_AgentFreeHead = index;
    if (agent.targetState != kCrowdTargetNone)
    {
        for (int i = 0; i < int(m_PathRequests.size()); ++i)
            if (m_PathRequests[size_t(i)] == index)
            {
                // A waiting agent owns the request now in the path queue. It is cancelled so that
                // its result cannot be delivered to whichever agent takes this slot next.
                if (agent.targetState == kCrowdTargetWaitingForPath)
                {
                    m_PathQueue.Clear();
                    m_CurrentRequestId = 0;
                }
                RemovePathRequestAt(i);
                break;
            }
        agent.targetState = kCrowdTargetNone;
    }
    DropPathDebug(handle);
    agent.generation = NextCrowdGeneration(agent.generation);
    --m_ActiveAgentCount;
}

CrowdAgent* CrowdManager::GetAgent(CrowdHandle handle)
{
    return AgentSlot(m_Agents, handle);
}

const CrowdAgent* CrowdManager::GetAgent(CrowdHandle handle) const
{
    return AgentSlot(m_Agents, handle);
}

AgentLinkState* CrowdManager::GetAgentLinkState(CrowdHandle handle)
{
    return AgentSlot(m_LinkStates, handle);
}

const QueryFilter* CrowdManager::GetAgentFilter(CrowdHandle handle) const
{
    return AgentSlot(m_Filters, handle);
}

void CrowdManager::SetAgentParams(CrowdHandle handle, const CrowdAgentParams& params)
{
    if (CrowdAgent* agent = GetAgent(handle))
        agent->params = params;
}

// Tells two kinds of change apart. A new agent type throws the corridor away and looks for a
// polygon again at the current position, leaving the agent idle. A new area mask alone keeps the
// corridor but marks it for checking.
void CrowdManager::SetAgentFilter(CrowdHandle handle, uint32_t areaMask, int32_t agentTypeID)
{
    const int index = ResolveAgent(handle);
    if (index < 0)
        return;
    CrowdAgent& agent = m_Agents[size_t(index)];
    QueryFilter& filter = m_Filters[size_t(index)];
    // Only a real change makes the corridors be checked again.
    if (filter.agentTypeID != agentTypeID)
    {
        m_CheckedMeshVersion = 0;
        filter.agentTypeID = agentTypeID;
        // The areas given with the new type hold as well: the corridor is found anew below with
        // them, instead of walking areas the owner took away until its next change.
        filter.includeFlags = areaMask;
        Vector3f nearest = agent.position;
        const PolygonRef ref = m_Query ? FindNearest(*m_Query, agent, filter, agent.position, nearest) : 0;
        // If no polygon fits the new type, the corridor is reset with reference 0 at the agent's
        // present position, so the agent does not jump.
        ResetCorridor(agent, ref, ref ? nearest : agent.position);
        agent.corridorFlags = 0;
        agent.agentState = kCrowdAgentIdle;
        agent.remainingDistance = -1.0f;
        return;
    }
    if (filter.includeFlags == areaMask)
        return;
    m_CheckedMeshVersion = 0;
    filter.includeFlags = areaMask;
    // Version 0 marks the corridor as out of date, and RequestMoveTarget then refuses its shortcut
    // for it. An agent with a complete one-polygon corridor and no corners has no route that the
    // new mask could affect, so it is left alone.
    if (agent.cornerCount > 0 || agent.pathCount > 1 || (agent.corridorFlags & kCorridorPartial))
        agent.meshVersion = 0;
    // The running search was started with the old mask. Its version is cleared only if this agent
    // is the one waiting, the ids agree and the search is still in progress, so other agents'
    // requests are not disturbed.
    if (agent.targetState == kCrowdTargetWaitingForPath && m_PathQueue.GetRequestId() == m_CurrentRequestId && m_CurrentRequestId != 0 &&
        NavStatusInProgress(m_PathQueue.GetStatus()))
        m_PathQueue.ClearMeshVersion();
}

void CrowdManager::SetAgentAreaCosts(CrowdHandle handle, const float* costs, int count)
{
    const int index = ResolveAgent(handle);
    if (index < 0 || costs == nullptr)
        return;
    QueryFilter& filter = m_Filters[size_t(index)];
    // Copies at most 32 costs. Areas past count keep the values they had, and a count of zero or
    // less changes nothing.
    for (int i = 0; i < std::min(count, 32); ++i)
        filter.areaCosts[i] = costs[i];
}

// Moves the agent along the mesh, so the final position is where the corridor ends up and not
// necessarily the one passed in. The remaining distance is set to -1 because the old figure no
// longer applies.
void CrowdManager::MoveAgent(CrowdHandle handle, const Vector3f& position)
{
    const int index = ResolveAgent(handle);
    if (index < 0)
        return;
    CrowdAgent& agent = m_Agents[size_t(index)];
    agent.remainingDistance = -1.0f;
    // On an off-mesh link there is no surface to follow, so the position is taken as given and the
    // corridor is not touched.
    if (agent.OnLink())
    {
        agent.position = position;
        return;
    }
    if (m_Query)
        MovePosition(agent, *m_Query, m_Filters[size_t(index)], position);
    agent.position = agent.corridorPosition;
    if (m_HeightMeshQuery)
        m_HeightMeshQuery->SetPositionHeight(agent.position);
    // An idle agent has no route to preserve, so its corridor is restarted from the polygon it now
    // stands on.
    if (agent.agentState == kCrowdAgentIdle)
        ResetCorridor(agent, agent.FirstPolygon(), agent.position);
}

// Snaps the target to a polygon and, if needed, queues the agent for a path search; the search
// itself does not run here. The agent goes to the end of m_PathRequests in state Requesting. True
// means the target was accepted, not that a path exists. False means that no polygon was found
// near it, or that the handle is stale.
bool CrowdManager::RequestMoveTarget(CrowdHandle handle, const Vector3f& position)
{
    const int index = ResolveAgent(handle);
    if (index < 0)
        return false;
    CrowdAgent& agent = m_Agents[size_t(index)];
    // The raw target is stored before the search, so it is kept even when no polygon is found.
    agent.requestedTarget = position;
    agent.agentFlags |= kCrowdAgentHasTarget;
    Vector3f nearest = position;
    const PolygonRef ref = m_Query ? FindNearest(*m_Query, agent, m_Filters[size_t(index)], position, nearest) : 0;
    if (ref == 0)
    {
        agent.targetPolygon = 0;
        return false;
    }
    // An agent crossing a link keeps its state. CompleteOffMeshLink sets it to moving at the end
    // of the crossing.
    if (!agent.OnLink())
        agent.agentState = kCrowdAgentMoving;

    if (agent.targetState == kCrowdTargetWaitingForPath)
    {
        // A search towards the same polygon is already running, so it goes on. For another polygon
        // it is cancelled and the agent's old entry removed, so that the push further down does
        // not list the agent twice.
        if (agent.targetPolygon == ref)
            return true;
        m_PathQueue.Clear();
        m_CurrentRequestId = 0;
        for (int i = 0; i < int(m_PathRequests.size()); ++i)
            if (m_PathRequests[size_t(i)] == index)
            {
                RemovePathRequestAt(i);
                break;
            }
    }
    else if (agent.targetState == kCrowdTargetRequesting)
    {
        agent.targetPolygon = ref;
        return true;
    }
    else if (agent.LastPolygon() == ref && agent.meshVersion != 0 && agent.navMesh && agent.meshVersion == agent.navMesh->GetChangeCounter())
    {
        // The corridor already ends on the target's polygon and nothing changed since.
        agent.corridorTarget = nearest;
        agent.remainingDistance = -1.0f;
        return true;
    }
    m_PathRequests.push_back(index);
    m_PathRequestCount = int(m_PathRequests.size());
    agent.targetPolygon = ref;
    agent.targetState = kCrowdTargetRequesting;
    agent.agentFlags |= kCrowdAgentQueued;
    agent.targetPoint = nearest;
    return true;
}

// Ends a crossing, or does nothing if the agent is on no link. The reference has to be erased from
// m_OccupiedLinks before it is zeroed, as it is the key. With teleportToEnd false the agent stays
// where it is, which is what RemoveAgent uses.
void CrowdManager::CompleteOffMeshLink(CrowdHandle handle, bool teleportToEnd)
{
    const int index = ResolveAgent(handle);
    if (index < 0)
        return;
    AgentLinkState& link = m_LinkStates[size_t(index)];
    if (link.reference == 0)
        return;
    CrowdAgent& agent = m_Agents[size_t(index)];
    m_OccupiedLinks.erase(link.reference);
    link.reference = 0;
    agent.agentState = kCrowdAgentMoving;
    agent.remainingDistance = -1.0f;
    if (teleportToEnd)
        agent.position = link.exitPoint;
}

// Writes the reference alone. Occupancy in m_OccupiedLinks and the agent's state are not changed
// here, so a caller starting a crossing has to handle those separately.
void CrowdManager::SetAgentLinkReference(CrowdHandle handle, PolygonRef reference)
{
    const int index = ResolveAgent(handle);
    if (index >= 0)
        m_LinkStates[size_t(index)].reference = reference;
}

// Asks the link being crossed first, otherwise the first corridor polygon. World up is the answer
// whenever the handle, the query or the polygon gives nothing better.
Vector3f CrowdManager::GetAgentUpAxis(CrowdHandle handle) const
{
    const int index = ResolveAgent(handle);
    Vector3f up(0, 1, 0);
    if (index < 0 || m_Query == nullptr)
        return up;
    const PolygonRef link = m_LinkStates[size_t(index)].reference;
    const PolygonRef ref = link != 0 ? link : m_Agents[size_t(index)].FirstPolygon();
    Vector3f axis;
    if (ref != 0 && !NavStatusFailed(m_Query->GetUpAxis(ref, axis)))
        up = axis;
    return up;
}

// ---- neighbours and avoidance feeding ----

Quaternionf CrowdManager::SurfaceRotationOf(PolygonRef polygon) const
{
    // Links and missing polygons count as unrotated, as do tiles without a transform.
    // PlanAgentVelocity can therefore compare rotations without special cases.
    if (polygon == 0 || IsOffMeshConnectionRef(polygon) || m_Query == nullptr || m_Query->GetNavMesh() == nullptr)
        return Quaternionf(0, 0, 0, 1);
    const NavMeshTile* tile = m_Query->GetNavMesh()->GetTileByRef(polygon);
    return tile && tile->hasTransform ? tile->rotation : Quaternionf(0, 0, 0, 1);
}

// Refills the grid in two passes: the first measures the average footprint to choose a cell size,
// the second adds the items. It relies on m_ActiveAgents and m_ActiveAgentListCount being current,
// and has to run before CollectNeighbourObstacles so that queries see present positions.
void CrowdManager::RebuildNeighbourGrid()
{
    m_Grid.Clear();
    const int agents = m_ActiveAgentListCount;
    const float T = m_PredictionTime;
    float sizeX = 0.0f, sizeZ = 0.0f;
    for (int k = 0; k < agents; ++k)
    {
        const CrowdAgent& agent = m_Agents[size_t(m_ActiveAgents[size_t(k)])];
        sizeX += 2.0f * agent.params.radius + std::fabs(agent.velocity.x) * T;
        sizeZ += 2.0f * agent.params.radius + std::fabs(agent.velocity.z) * T;
    }
    int obstacles = 0;
    for (int i = 0; i < m_ObstacleCapacity; ++i)
    {
        const CrowdObstacle& obstacle = m_Obstacles[size_t(i)];
        if (obstacle.shape == kCrowdObstacleFree)
            continue;
        ++obstacles;
        sizeX += 2.0f * obstacle.extents.x + std::fabs(obstacle.velocity.x) * T;
        sizeZ += 2.0f * obstacle.extents.z + std::fabs(obstacle.velocity.z) * T;
    }
    if (agents + obstacles == 0)
        return;
    const float count = float(agents + obstacles);
    // Cells are as large as the average swept item, but at least 1 unit. Two agents of radius 0.5
    // moving at 3 along x with a prediction time of 2 sweep 1 + 6 = 7 units each, so the x cell is
    // 7 wide. Along z they sweep 1, giving a cell of 1.
    m_Grid.SetInverseCellSizes(1.0f / std::max(1.0f, sizeX / count), 1.0f / std::max(1.0f, sizeZ / count));
    auto add = [&](CrowdHandle handle, const Vector3f& p, const Vector3f& v, float rx, float rz) {
        // An item covers the box from its present position to where it will be after the
        // prediction time, widened by its radius. Taking the min and max handles negative
        // velocities.
        const Vector3f q = p + v * T;
        m_Grid.AddItem(handle, std::min(p.x, q.x) - rx, std::min(p.z, q.z) - rz, std::max(p.x, q.x) + rx, std::max(p.z, q.z) + rz);
    };
    for (int k = 0; k < agents; ++k)
    {
        const int index = m_ActiveAgents[size_t(k)];
        const CrowdAgent& agent = m_Agents[size_t(index)];
        add(AgentHandle(index), agent.position, agent.velocity, agent.params.radius, agent.params.radius);
    }
    for (int i = 0; i < m_ObstacleCapacity; ++i)
    {
        const CrowdObstacle& obstacle = m_Obstacles[size_t(i)];
        if (obstacle.shape != kCrowdObstacleFree)
            add(MakeCrowdHandle(kCrowdKindObstacle, uint32_t(i), uint32_t(obstacle.generation)), obstacle.centre, obstacle.velocity, obstacle.extents.x,
                obstacle.extents.z);
    }
}

// Picks the neighbours that could matter within the prediction time and stores the soonest ones in
// the agent. Grid hits are filtered by priority, direction and time to contact, then sorted.
void CrowdManager::CollectNeighbourObstacles(int agentIndex)
{
    CrowdAgent& agent = m_Agents[size_t(agentIndex)];
    const float T = m_PredictionTime;
    // The farthest the agent itself can reach: radius 0.5 at speed 3 for 2 seconds gives 6.5.
    // Other items' movement is already in their grid boxes.
    const float range = agent.params.radius + agent.params.maxSpeed * T;
    CrowdHandle candidates[kMaxNeighbourCandidates];
    const int found = m_Grid.Query(agent.position.x - range, agent.position.z - range, agent.position.x + range, agent.position.z + range, candidates,
        kMaxNeighbourCandidates);
    const bool hasDirection = SqrMagnitude(agent.desiredVelocity) > 0.01f;
    const Vector3f direction = hasDirection ? Normalize(agent.desiredVelocity) : Vector3f(0, 0, 0);
    CrowdNeighbour kept[kMaxNeighbourCandidates];
    int keptCount = 0;
    for (int i = 0; i < found; ++i)
    {
        const CrowdHandle handle = candidates[i];
        Vector3f position, velocity;
        float radius;
        const uint32_t kind = CrowdHandleKind(handle);
        const uint32_t index = CrowdHandleIndex(handle);
        if (kind == kCrowdKindObstacle && index < uint32_t(m_ObstacleCapacity))
        {
            const CrowdObstacle& obstacle = m_Obstacles[index];
            position = obstacle.centre;
            velocity = obstacle.velocity;
            // The half diagonal of the x and z extents, a circle that encloses the obstacle
            // whichever way it faces. Extents 3 and 4 give 5.
            radius = std::sqrt(obstacle.extents.x * obstacle.extents.x + obstacle.extents.z * obstacle.extents.z);
        }
        else if (kind == kCrowdKindAgent && index < uint32_t(m_AgentCapacity))
        {
            if (int(index) == agentIndex)
                continue;
            const CrowdAgent& other = m_Agents[index];
            if (other.params.priority < agent.params.priority)
                continue; // less important agents leave the avoiding to others
            position = other.position;
            velocity = other.velocity;
            radius = other.params.radius;
        }
        else
        {
            ErrorString(FormatString("CollectNeighbourObstacles. Unknown neighbour type %i", int(kind)).c_str());
            continue;
        }
        const Vector3f offset = position - agent.position;
        // Drops items that lie wholly behind the wanted direction. The two radii keep those that
        // still overlap the agent. Without a clear direction nothing is dropped here.
        if (hasDirection && Dot(direction, offset) < -(agent.params.radius + radius))
            continue;
        // The earliest possible contact, as if both headed straight for each other. Radii of 0.5,
        // a distance of 9, a top speed of 3 and the other moving at 1 give (9 - 1) / 4 = 2, which
        // is just kept for a prediction time of 2; a distance of 10 gives 2.25 and is dropped.
        // Overlapping items get a negative time and sort first.
        const float time = (Magnitude(offset) - radius - agent.params.radius) / (agent.params.maxSpeed + Magnitude(velocity));
        if (time > T)
            continue;
        kept[keptCount++] = CrowdNeighbour{ handle, time };
    }
    const int n = std::min(keptCount, kCrowdMaxNeighbours);
    // Only the first n places need to be in order, as the rest are discarded.
    std::partial_sort(kept, kept + n, kept + keptCount, [](const CrowdNeighbour& a, const CrowdNeighbour& b) { return a.time < b.time; });
    std::copy(kept, kept + n, agent.neighbours);
    agent.neighbourCount = n;
}

// Feeds the stored neighbours and boundary segments to the solver and keeps the sampled velocity.
// It reads the neighbour lists of other agents, so CollectNeighbourObstacles must have finished
// for them first. Just plannedVelocity is written, and other agents' planned velocities are not
// read, so the order in which agents are planned does not change the result.
void CrowdManager::PlanAgentVelocity(int agentIndex, AvoidanceSolver& solver)
{
    CrowdAgent& agent = m_Agents[size_t(agentIndex)];
    const Quaternionf rotation = SurfaceRotationOf(agent.FirstPolygon());
    solver.Reset(agent.position, rotation, agent.params.radius, agent.params.height);
    const CrowdHandle self = AgentHandle(agentIndex);
    for (int i = 0; i < agent.neighbourCount; ++i)
    {
        const CrowdHandle handle = agent.neighbours[i].handle;
        const uint32_t index = CrowdHandleIndex(handle);
        if (CrowdHandleKind(handle) == kCrowdKindObstacle)
        {
            const CrowdObstacle& obstacle = m_Obstacles[index];
            if (obstacle.shape == kCrowdObstacleBox)
                solver.AddBox(obstacle.centre, obstacle.size, obstacle.axes[0], obstacle.axes[1], obstacle.axes[2], obstacle.velocity);
            else if (obstacle.shape == kCrowdObstacleCapsule)
                solver.AddCapsule(obstacle.centre, obstacle.size, obstacle.axes[1], obstacle.velocity);
            continue;
        }
        const CrowdAgent& other = m_Agents[index];
        bool listed = false;
        // Checks whether the other agent also has this one as a neighbour. If so the avoiding is
        // shared by priority; if not, the weight stays 1, because the other will not make room.
        for (int k = 0; k < other.neighbourCount && !listed; ++k)
            listed = other.neighbours[k].handle == self;
        float weight = 1.0f;
        if (listed)
            weight = PriorityFactor(agent.params.priority, other.params.priority, 0.5f, 1.0f);
        const Quaternionf otherRotation = SurfaceRotationOf(other.FirstPolygon());
        const Vector3f up = NavRotate(otherRotation, Vector3f(0, 1, 0));
        const Quaternionf diff = rotation - otherRotation, sum = rotation + otherRotation;
        const float diffSqr = diff.x * diff.x + diff.y * diff.y + diff.z * diff.z + diff.w * diff.w;
        const float sumSqr = sum.x * sum.x + sum.y * sum.y + sum.z * sum.z + sum.w * sum.w;
        // A quaternion and its negative describe the same rotation, so either a tiny difference or
        // a tiny sum means that both agents stand on equally tilted surfaces.
        if (diffSqr <= 1e-10f || sumSqr <= 1e-10f)
        {
            // On a shared plane the agents are flat circles, provided their heights overlap. For
            // two agents 2 units tall, an offset of 1.5 along up counts, while 3 means one is on
            // another level and is skipped.
            const float h = Dot(up, other.position - agent.position);
            if (h >= -other.params.height && h <= agent.params.height)
                solver.AddCircle(other.position, other.velocity, other.params.radius, weight);
        }
        else
        {
            // On differently tilted surfaces a flat circle does not fit, so the other agent
            // becomes a capsule along its own up axis. Its position is at the feet, hence the
            // shift by half the height to reach the centre.
            const float halfHeight = other.params.height * 0.5f;
            solver.AddCapsule(other.position + up * halfHeight, Vector3f(other.params.radius, halfHeight, other.params.radius), up, other.velocity);
        }
    }
    for (int i = 0; i < agent.segmentCount; ++i)
        solver.AddBoundarySegment(agent.segments[i].start, agent.segments[i].end);
    // Forces the index into the parameter array, so an avoidanceType beyond the last set uses the
    // last one.
    const int set = std::clamp(int(agent.params.avoidanceType), 0, kCrowdAvoidanceParamCount - 1);
    agent.plannedVelocity = solver.SampleVelocity(agent.velocity, agent.desiredVelocity, m_AvoidanceParams[set], agent.desiredSpeed, m_PredictionTime);
}
