/*
 * Keeps an agent's corridor, the list of polygons from its position to its target, usable while it
 * moves. SetCorridor or ResetCorridor starts one; MovePosition then slides the position along the
 * mesh and patches the front of the list, and the two Optimize functions replace that front with a
 * shorter way. FindCorners turns the corridor into steering points stored in the agent, which
 * RemainingDistance reads, so it must run first. Changes at the front go through two merges that
 * keep the far end unless the storage is full.
 */
#include "Runtime/Navigation/CrowdAgent.h"

#include "Runtime/Navigation/NavMeshGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace crowdcorridor_detail
{
constexpr int kMaxSlideVisited = 16;
constexpr int kMaxRaycastVisited = 32;
constexpr int kTopologyIterations = 8;
constexpr int kTopologyMaxPolygons = 8;

// Moves count polygons from index from to index to (the ranges may overlap).
void MoveRange(CrowdPolygonArray& path, int from, int count, int to)
{
    // Moving up copies from the back and moving down from the front; the other way round,
    // overlapping ranges would overwrite polygons not yet read.
    if (to > from)
        std::copy_backward(path.begin() + from, path.begin() + (from + count), path.begin() + (to + count));
    else
        std::copy(path.begin() + from, path.begin() + (from + count), path.begin() + to);
}

// The largest corridor index whose polygon the visited list holds, and the first visited
// index holding it; false when they share none.
bool FindFurthestCommon(const CrowdAgent& agent, const PolygonRef* visited, int visitedCount, int& corridorIndex, int& visitedIndex)
{
    // Searching from the corridor's far end finds the latest polygon in common, so a merge cuts
    // out as much of the old front as it can.
    for (int i = agent.pathCount - 1; i >= 0; --i)
        for (int j = 0; j < visitedCount; ++j)
            if (agent.path[size_t(i)] == visited[j])
            {
                corridorIndex = i;
                visitedIndex = j;
                return true;
            }
    return false;
}

// The visited polygons from the last one back to j, then the corridor after i.
void MergeStartMoved(CrowdAgent& agent, const PolygonRef* visited, int visitedCount)
{
    int i, j;
    // With no polygon in common there is nothing to join at, and the corridor stays as it is.
    if (!FindFurthestCommon(agent, visited, visitedCount, i, j))
        return;
    const int capacity = int(agent.path.size());
    // For [A,B,C,D] and visited [A,B]: i = 1, j = 1, head 1, tail 2, giving [B,C,D]. For [A,B,C]
    // and visited [A,X]: head 2, tail 2, giving [X,A,B,C]. When space runs short the far end is
    // cut first.
    const int head = std::min(visitedCount - j, capacity);
    const int tail = std::max(0, std::min(agent.pathCount - (i + 1), capacity - head));
    // The kept tail moves first, so the head can be written over the old start.
    MoveRange(agent.path, i + 1, tail, head);
    for (int k = 0; k < head; ++k)
        agent.path[size_t(k)] = visited[visitedCount - 1 - k];
    agent.pathCount = head + tail;
}

// visited[0 .. j-1], then the corridor from i on.
void MergeStartShortcut(CrowdAgent& agent, const PolygonRef* visited, int visitedCount)
{
    int i, j;
    // j = 0 means that the lists join at the first visited polygon, so there is no new front to
    // put in.
    if (!FindFurthestCommon(agent, visited, visitedCount, i, j) || j == 0)
        return;
    const int capacity = int(agent.path.size());
    // For [A,B,C,D] and visited [A,X,D]: i = 3, j = 2, head 2, tail 1, giving [A,X,D]. The joining
    // polygon comes from the corridor's tail.
    const int head = std::min(j, capacity);
    const int tail = std::max(0, std::min(agent.pathCount - i, capacity - head));
    MoveRange(agent.path, i, tail, head);
    std::copy(visited, visited + head, agent.path.begin());
    agent.pathCount = head + tail;
}
}

using namespace crowdcorridor_detail;

void ReserveCorridor(CrowdAgent& agent, int count)
{
    const int chunk = agent.pathChunk > 0 ? agent.pathChunk : kCrowdPathChunk;
    // Rounds up to whole chunks: with a chunk of 16, 17 polygons take 32 places and a count of 0
    // still takes 16. The array never shrinks here, and what it holds is kept.
    const size_t wanted = size_t((std::max(count, 1) + chunk - 1) / chunk * chunk);
    if (agent.path.size() < wanted)
        agent.path.resize(wanted, 0);
}

void SetCorridor(CrowdAgent& agent, const NavMeshQuery& query, const PolygonRef* path, int count, const Vector3f& target, bool partial)
{
    count = std::max(count, 0);
    ReserveCorridor(agent, count);
    // path must not point into agent.path, since the reserve above may have moved that storage.
    std::copy(path, path + count, agent.path.begin());
    agent.pathCount = count;
    agent.corridorTarget = target;
    // Replaces all flags, so an earlier partial or invalid mark is gone. An empty path leaves the
    // corridor not valid.
    agent.corridorFlags = uint8_t((count > 0 ? kCorridorValid : 0) | (partial ? kCorridorPartial : 0));
    if (count > 0)
    {
        Vector3f projected;
        // Puts the target on the last polygon, which for a partial path may be some way from the
        // one asked for. If the projection fails the target stays as given. The corridor position
        // is not touched here.
        if (!NavStatusFailed(query.ProjectToPoly(agent.path[size_t(count - 1)], target, projected)))
            agent.corridorTarget = projected;
    }
}

void ResetCorridor(CrowdAgent& agent, PolygonRef polygon, const Vector3f& position)
{
    ReserveCorridor(agent, 1);
    agent.path[0] = polygon;
    agent.pathCount = 1;
    agent.corridorPosition = position;
    agent.corridorTarget = position;
    // Polygon 0 still makes a corridor of length 1, but one that is not marked valid.
    agent.corridorFlags = polygon != 0 ? kCorridorValid : 0;
    // Notes the mesh's change counter as of this reset.
    agent.meshVersion = agent.navMesh ? agent.navMesh->GetChangeCounter() : 0;
}

void MovePosition(CrowdAgent& agent, NavMeshQuery& query, const QueryFilter& filter, const Vector3f& newPosition)
{
    // Height alone is no move: the corridor position lies on the mesh already.
    if (newPosition.x == agent.corridorPosition.x && newPosition.z == agent.corridorPosition.z)
        return;
    PolygonRef visited[kMaxSlideVisited];
    int visitedCount = 0;
    Vector3f result;
    // An empty corridor has no polygon to start from and is treated like a failed slide.
    const QueryStatus status = agent.pathCount > 0
        ? query.SlideAlongSurface(agent.path[0], agent.corridorPosition, newPosition, filter, result, visited, &visitedCount, kMaxSlideVisited)
        : QueryStatus(kStatusFailure);
    if (NavStatusFailed(status))
    {
        // Path and position stay as they were; nothing in this function marks the corridor valid
        // again, a new SetCorridor or ResetCorridor does.
        agent.corridorFlags &= uint8_t(~kCorridorValid);
        return;
    }
    // Must precede the projection: the merge puts the last visited polygon at path[0], and the
    // height is taken from there.
    MergeStartMoved(agent, visited, visitedCount);
    Vector3f projected;
    agent.corridorPosition = NavStatusFailed(query.ProjectToPoly(agent.path[0], result, projected)) ? result : projected;
}

void OptimizeVisibility(CrowdAgent& agent, const NavMeshQuery& query, const QueryFilter& filter, const Vector3f& point)
{
    if (agent.pathCount == 0)
        return;
    PolygonRef visited[kMaxRaycastVisited];
    int visitedCount = 0;
    NavMeshRaycastResult hit{};
    // The status is not read: hit and visitedCount start at zero, so a call that writes nothing
    // leaves the corridor alone.
    query.Raycast(agent.path[0], agent.corridorPosition, point, filter, hit, visited, &visitedCount, kMaxRaycastVisited);
    // A ray that got practically all the way crosses a straight run of polygons, which can replace
    // the bends before the point. A single visited polygon offers no shortcut.
    if (visitedCount > 1 && hit.t > 0.99f)
        MergeStartShortcut(agent, visited, visitedCount);
}

void OptimizeTopology(CrowdAgent& agent, NavMeshQuery& query, const QueryFilter& filter)
{
    // With one or two polygons there is no middle to shorten.
    if (agent.pathCount <= 2)
        return;
    query.BeginPathSearch(agent.path[0], agent.path[size_t(agent.pathCount - 1)], agent.corridorPosition, agent.corridorTarget, &filter);
    // The small iteration limit bounds the cost of one call, so the search may stop well before
    // the target.
    const QueryStatus status = query.ContinuePathSearch(kTopologyIterations, nullptr);
    PolygonRef result[kTopologyMaxPolygons];
    int count = 0;
    if (NavStatusSucceeded(status))
    {
        int nodes = 0;
        // Passing the current corridor lets the search end on a polygon of it, so the result can
        // be joined to the rest.
        if (NavStatusSucceeded(query.FinishPartialPathSearch(&nodes, agent.path.data(), agent.pathCount)))
        {
            if (NavStatusSucceeded(query.CopyPathResult(result, &count, kTopologyMaxPolygons)) && count > 0)
                MergeStartShortcut(agent, result, count);
            return;
        }
    }
    // Leaves the query idle whatever happened.
    query.CopyPathResult(result, &count, 0);
}

int FindCorners(CrowdAgent& agent, const NavMeshQuery& query, bool* partial)
{
    int count = 0;
    // Stays a failure for an empty corridor, which then yields no corners.
    QueryStatus status = kStatusFailure;
    if (agent.pathCount > 0)
        status = query.StringPullPath(agent.corridorPosition, agent.corridorTarget, agent.path.data(), agent.pathCount, agent.corners,
            agent.cornerFlags, agent.cornerPolys, &count, kCrowdMaxCorners);
    // Drop leading corners at the position, unless they enter a connection.
    int first = 0;
    // Corners within 0.01 horizontally are already reached and would give no direction to steer
    // in.
    while (first < count && !(agent.cornerFlags[first] & kCornerOffMeshConnection) &&
           NavDistSqr2D(agent.corners[first], agent.corridorPosition) <= 0.0001f)
        ++first;
    int kept = 0;
    // Compacts in place; kept never passes i, so no corner is overwritten before it is read. The
    // list ends with the first connection, since the agent has to cross it before later corners
    // matter.
    for (int i = first; i < count; ++i)
    {
        agent.corners[kept] = agent.corners[i];
        agent.cornerFlags[kept] = agent.cornerFlags[i];
        agent.cornerPolys[kept] = agent.cornerPolys[i];
        ++kept;
        if (agent.cornerFlags[i] & kCornerOffMeshConnection)
            break;
    }
    agent.cornerCount = kept;
    if (partial)
        *partial = NavStatusDetail(status, kStatusPartialResult);
    return kept;
}

float RemainingDistance(const CrowdAgent& agent)
{
    // Only a list that reaches the path's end gives the full length. From (0,0,0) over corners
    // (3,0,0) and (3,0,4) it is 3 + 4 = 7.
    if (agent.cornerCount > 0 && (agent.cornerFlags[agent.cornerCount - 1] & kCornerEnd))
    {
        float length = Magnitude(agent.corners[0] - agent.position);
        for (int i = 1; i < agent.cornerCount; ++i)
            length += Magnitude(agent.corners[i] - agent.corners[i - 1]);
        return length;
    }
    // No corner left within a single polygon means a straight line to the target.
    if (agent.cornerCount == 0 && agent.pathCount == 1)
        return Magnitude(agent.corridorTarget - agent.position);
    // Stands for a distance not known yet, so a test for being close to the goal does not pass by
    // mistake.
    return std::numeric_limits<float>::infinity();
}

bool MoveOverOffMeshConnection(CrowdAgent& agent, PolygonRef link, Vector3f& entry, Vector3f& exit)
{
    int index = -1;
    for (int i = 0; i < agent.pathCount; ++i)
        if (agent.path[size_t(i)] == link)
        {
            index = i;
            break;
        }
    // A link that is missing or comes last has no polygon to land on; the corridor is still
    // unchanged at this point.
    if (index < 0 || index == agent.pathCount - 1 || agent.navMesh == nullptr)
        return false;
    // Both neighbours are read before the erase below shifts the array.
    const PolygonRef previous = index > 0 ? agent.path[size_t(index - 1)] : 0;
    const PolygonRef next = agent.path[size_t(index + 1)];
    // A link at the corridor's start has no polygon it is entered from: nothing is removed, and
    // with no entry polygon the mesh gives no end points, so the call fails as it found it.
    if (index > 0)
    {
        // Drops the link and everything before it, so the landing polygon becomes the start:
        // [A,B,L,C,D] with link L turns into [C,D].
        const int removed = index + 1;
        std::copy(agent.path.begin() + removed, agent.path.begin() + agent.pathCount, agent.path.begin());
        agent.pathCount -= removed;
    }

    const OffMeshConnection* connection = agent.navMesh->GetOffMeshConnection(link);
    QueryStatus status;
    // A connection with width can be crossed at different places, so the agent's position is
    // passed along to choose the end points.
    if (connection && connection->width > 0.0f)
        status = agent.navMesh->GetOffMeshConnectionEndPointsAt(previous, link, next, agent.position, entry, exit);
    else
        status = agent.navMesh->GetOffMeshConnectionEndPoints(previous, link, entry, exit);
    if (NavStatusFailed(status))
        return false;
    // The corridor goes on from the far side at once, while agent.position is left for the caller
    // to move from entry to exit.
    agent.corridorPosition = exit;
    return true;
}
