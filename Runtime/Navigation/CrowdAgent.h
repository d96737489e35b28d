// The crowd's per-slot records (agents, their off-mesh link state, obstacles), the 64-bit
// CrowdHandle that names a slot, and the corridor operations that move an agent inside its
// list of polygons. Corridor operations touch one agent and the query they are given, so a
// crowd job may run them on the agents of its own range with its own query.
#pragma once

#include "Runtime/Navigation/NavMeshQuery.h"

#include <cfloat>
#include <cstdint>
#include <vector>

// bits 0-3 kind, 4-35 slot index, 36-51 slot generation.
typedef uint64_t CrowdHandle;

enum CrowdObjectKind : uint32_t
{
    kCrowdKindNone = 0,
    kCrowdKindAgent = 1,
    kCrowdKindObstacle = 2,
};

inline constexpr CrowdHandle MakeCrowdHandle(uint32_t kind, uint32_t index, uint32_t generation)
{
    return (CrowdHandle(generation & 0xFFFF) << 36) | (CrowdHandle(index) << 4) | CrowdHandle(kind & 0xF);
}
inline constexpr uint32_t CrowdHandleKind(CrowdHandle h) { return uint32_t(h & 0xF); }
inline constexpr uint32_t CrowdHandleIndex(CrowdHandle h) { return uint32_t((h >> 4) & 0xFFFFFFFFu); }
inline constexpr uint32_t CrowdHandleGeneration(CrowdHandle h) { return uint32_t((h >> 36) & 0xFFFF); }
// Generations never reach 0, so a handle with generation 0 never resolves.
inline constexpr int32_t NextCrowdGeneration(int32_t generation) { return generation >= 0xFFFF ? 1 : generation + 1; }

enum CrowdAgentUpdateFlags : uint8_t
{
    kCrowdObstacleAvoidance = 1 << 0,
    kCrowdAutoTraverseOffMeshLink = 1 << 1,
    kCrowdAutoBraking = 1 << 2,
    kCrowdAutoRepath = 1 << 3,
};

struct CrowdAgentParams
{
    float radius = 0.5f;
    float height = 2.0f;
    float maxAcceleration = 8.0f;
    float maxSpeed = 3.5f;
    float stoppingDistance = 0.0f;
    uint8_t priority = 49; // 99 minus the component's avoidance priority: larger is more important
    uint8_t updateFlags = kCrowdObstacleAvoidance | kCrowdAutoTraverseOffMeshLink | kCrowdAutoBraking | kCrowdAutoRepath;
    uint8_t avoidanceType = 0;
};

enum CrowdTargetState : uint8_t
{
    kCrowdTargetNone = 0,
    kCrowdTargetRequesting = 1,
    kCrowdTargetWaitingForPath = 2,
};

enum CrowdAgentState : uint8_t
{
    kCrowdAgentIdle = 0,
    kCrowdAgentMoving = 1,
    kCrowdAgentOnLink = 2,
    kCrowdAgentWaitingForLink = 3,
};

enum CrowdAgentFlags : uint8_t
{
    kCrowdAgentInUse = 1 << 0,
    kCrowdAgentBraking = 1 << 1,
    kCrowdAgentQueued = 1 << 2,
    kCrowdAgentStopped = 1 << 3,
    kCrowdAgentHasTarget = 1 << 4,
    kCrowdAgentRepathRequested = 1 << 5,
    kCrowdAgentOwnerFlags = 0xC0, // kept as they are by the crowd
};

enum CrowdCorridorFlags : uint8_t
{
    kCorridorValid = 1 << 0,
    kCorridorPartial = 1 << 1,
};

constexpr int kCrowdPathChunk = 32;
constexpr int kCrowdMaxCorners = 4;
constexpr int kCrowdMaxNeighbours = 8;
constexpr int kCrowdMaxBoundarySegments = 8;

struct CrowdBoundarySegment
{
    Vector3f start;
    Vector3f end;
    float distanceSqr;
};

struct CrowdNeighbour
{
    CrowdHandle handle;
    float time;
};

typedef std::vector<PolygonRef, LabelledStlAllocator<PolygonRef, kMemAI>> CrowdPolygonArray;

struct CrowdAgent
{
    // corridor
    Vector3f corridorPosition;
    Vector3f corridorTarget;
    const NavMesh* navMesh;
    CrowdPolygonArray path; // its size is the corridor's capacity, a multiple of the chunk
    int32_t pathCount;
    int32_t pathChunk;
    uint8_t corridorFlags;
    int32_t meshVersion; // 0: not recorded, revalidate
    // boundary
    Vector3f boundaryCentre;
    PolygonRef boundaryPolygon;
    float boundaryRange;
    CrowdBoundarySegment segments[kCrowdMaxBoundarySegments];
    int32_t segmentCount;
    CrowdAgentParams params;
    CrowdNeighbour neighbours[kCrowdMaxNeighbours];
    int32_t neighbourCount; // the next free slot while the slot is free
    PolygonRef cornerPolys[kCrowdMaxCorners];
    Vector3f corners[kCrowdMaxCorners];
    uint8_t cornerFlags[kCrowdMaxCorners];
    int32_t cornerCount;
    // motion
    Vector3f position;
    Vector3f displacement;
    Vector3f desiredVelocity;
    Vector3f velocity;
    Vector3f plannedVelocity;
    Vector3f actualVelocity; // the previous position while an update runs
    float remainingDistance;
    float optimizeTimer;
    float desiredSpeed;
    // target
    Vector3f requestedTarget;
    Vector3f targetPoint;
    PolygonRef targetPolygon;
    uint8_t targetState;
    uint8_t agentState;
    uint8_t agentFlags;
    int32_t generation;

    PolygonRef FirstPolygon() const { return pathCount > 0 ? path[0] : 0; }
    PolygonRef LastPolygon() const { return pathCount > 0 ? path[size_t(pathCount - 1)] : 0; }
    bool InUse() const { return (agentFlags & kCrowdAgentInUse) != 0; }
    bool OnLink() const { return agentState == kCrowdAgentOnLink; }
    bool IsMoving() const { return agentState == kCrowdAgentMoving; }
    void ClearBoundary()
    {
        boundaryCentre = Vector3f(FLT_MAX, FLT_MAX, FLT_MAX);
        boundaryPolygon = 0;
        boundaryRange = 0.0f;
        segmentCount = 0;
    }
};

struct AgentLinkState
{
    Vector3f startPosition;
    Vector3f entryPoint;
    Vector3f exitPoint;
    PolygonRef reference;
    float travelled;
    float length;
};

enum CrowdObstacleShape : int32_t
{
    kCrowdObstacleFree = 0,
    kCrowdObstacleCapsule = 1,
    kCrowdObstacleBox = 2,
};

struct CrowdObstacle
{
    Vector3f centre;
    Vector3f velocity;
    Vector3f size;
    Vector3f extents;
    Vector3f axes[3];
    int32_t shape;
    int32_t nextFree;
    int32_t generation;
};

// Corridor operations: the agent's own corridor, the given query and the agent's filter.
void SetCorridor(CrowdAgent& agent, const NavMeshQuery& query, const PolygonRef* path, int count, const Vector3f& target, bool partial);
// Corridor := [polygon] at position: target = position, valid when polygon is not 0, mesh
// version current.
void ResetCorridor(CrowdAgent& agent, PolygonRef polygon, const Vector3f& position);
void MovePosition(CrowdAgent& agent, NavMeshQuery& query, const QueryFilter& filter, const Vector3f& newPosition);
void OptimizeVisibility(CrowdAgent& agent, const NavMeshQuery& query, const QueryFilter& filter, const Vector3f& point);
void OptimizeTopology(CrowdAgent& agent, NavMeshQuery& query, const QueryFilter& filter);
// Corner count; partial receives whether the string pull gave a partial result.
int FindCorners(CrowdAgent& agent, const NavMeshQuery& query, bool* partial = nullptr);
float RemainingDistance(const CrowdAgent& agent);
bool MoveOverOffMeshConnection(CrowdAgent& agent, PolygonRef link, Vector3f& entry, Vector3f& exit);
// Grows the path array to the next multiple of the chunk at or above count.
void ReserveCorridor(CrowdAgent& agent, int count);

// How much of an encounter an agent of priority self takes on against one of priority other
// (a larger number is more important): equal at the same priority, larger against a more
// important one, none against a less important one.
inline float PriorityFactor(uint8_t self, uint8_t other, float equal, float larger)
{
    if (other == self)
        return equal;
    return other > self ? larger : 0.0f;
}
