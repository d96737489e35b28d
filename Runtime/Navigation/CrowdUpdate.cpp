// CrowdManager::Update and its steps. Steps that read other agents while they run (steering
// with separation, velocity planning) are split in two job passes: every range finishes
// reading before any range writes positions or velocities, so results do not depend on how
// the agents were cut into jobs. Sections: jobs; corridor check; path requests and topology;
// neighbours and boundary; steering; planning and integration; separation; movement; links.
#include "Runtime/Navigation/CrowdManager.h"

#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshObstacleShapes.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace crowdupdate_detail
{
constexpr int kReplanIterations = 128;
// Capacity of the stack buffer that receives the replanned stretch in StepCheckCorridors. The
// polygons kept from the old corridor are appended in a separate vector and do not count against
// it.
constexpr int kReplanMaxPolygons = 128;
// Failures farther along than the first eight path polygons go unnoticed until the agent has come
// nearer, which keeps the check short for long corridors.
constexpr int kCheckLookAhead = 8;
// Counted from the failing polygon: with polygon 3 failing in a path of 40, polygons 4 to 23 are
// tried as the place to rejoin the old corridor.
constexpr int kCheckWindow = 21;
constexpr int kMaxLocalPolygons = 16;
constexpr int kMaxWallSegmentsPerPolygon = 18;
constexpr int kCollisionIterations = 4;
// In the units of deltaTime. An agent's timer must exceed this value before its corridor is
// optimised; being equal to it is not enough.
constexpr float kTopologyInterval = 0.5f;

Vector3f SearchExtents(float radius) { return Vector3f(20.0f * radius, 15.0f * radius, 20.0f * radius); }

// A zero vector stays zero instead of being divided by its length, so an agent standing exactly on
// its corner gets no direction rather than NaN.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0, 0, 0);
}

// Moves from towards to by at most maxStep (a difference within the limit is taken whole).
Vector3f MoveTowards(const Vector3f& from, const Vector3f& to, float maxStep)
{
    const Vector3f diff = to - from;
    const float length = Magnitude(diff);
    // The zero test also covers a negative maxStep with equal points, which would divide by zero
    // below. Otherwise the difference is scaled: from the origin to (3, 0, 4) with maxStep 2 the
    // length is 5 and the result (1.2, 0, 1.6).
    if (length <= maxStep || length == 0.0f)
        return to;
    return from + diff * (maxStep / length);
}

// Message from StepSteerRead to StepSteerWrite, kept per agent in m_Arrivals. The reading pass may
// only note that an agent has arrived, since other ranges may still be reading its position and
// velocity.
enum ArrivalKind : uint8_t
{
    kNoArrival = 0,
    kArrived = 1,
};
}

using namespace crowdupdate_detail;

// Lives on the stack of Update and is shared by the jobs of a round. step changes between rounds
// only, and ranges stays the same for the whole update, so an agent is handled under the same job
// number, and with the same worker query, in each step.
struct CrowdManager::JobContext
{
    CrowdManager* crowd;
    RangeStep step;
    float deltaTime;
    int jobCount;
    JobRange ranges[kMaxJobs];
};


// ---- jobs ----

int CrowdManager::CalculateJobCount(int workerCount, int activeAgents)
{
    if (workerCount <= 0 || activeAgents <= 0)
        return 1;
    // The last term is the agent count divided by ten, rounded up, so that small crowds are not
    // cut into tiny jobs. With 3 workers and 25 agents the terms are 16, kMaxJobs and 24 / 10 + 1
    // = 3, which gives 3 jobs if kMaxJobs allows it.
    return std::min(std::min(4 * (workerCount + 1), int(kMaxJobs)), (activeAgents - 1) / 10 + 1);
}

// A view into m_ActiveAgents, not a copy: the list must not change while a step runs. The ranges
// are contiguous and do not overlap, so steps may write to their own agents without locking.
std::span<const int32_t> CrowdManager::RangeOf(const JobContext& context, int job) const
{
    const JobRange& range = context.ranges[job];
    return std::span<const int32_t>(m_ActiveAgents.data() + range.begin, size_t(range.end - range.begin));
}

// Runs one step over all ranges and returns when the last has finished, so the next step can rely
// on its results. The caller may ask for the work to stay on this thread when a step is too small
// to be worth scheduling.
void CrowdManager::RunRangeStep(JobContext& context, RangeStep step, bool onCallingThread)
{
    context.step = step;
    if (context.jobCount == 1 || onCallingThread)
    {
        // Goes range by range even on one thread, because the steps use the job number to find
        // both their agents and their worker query.
        for (int job = 0; job < context.jobCount; ++job)
            (this->*step)(context, job);
        return;
    }
    JobFence fence;
    ScheduleJobForEach(fence, &CrowdManager::RunJob, &context, context.jobCount, nullptr);
    // The wait is required: the jobs hold a pointer to the caller's context, and the next round
    // overwrites context.step.
    CompleteJobFence(fence);
}

// Entry point for the job system, which passes back the context as userData and the range number
// as index. The step is called through the member pointer that RunRangeStep stored before
// scheduling.
void CrowdManager::RunJob(void* userData, unsigned index)
{
    JobContext& context = *static_cast<JobContext*>(userData);
    (context.crowd->*context.step)(context, int(index));
}

void CrowdManager::Update(float deltaTime)
{
    // Gather.
    m_ActiveAgentListCount = 0;
    // Rebuilt from the link states on each update, so a link becomes free again once no agent in
    // use refers to it, with no separate release step to keep in balance.
    m_OccupiedLinks.clear();
    for (int i = 0; i < m_AgentCapacity; ++i)
        if (m_Agents[size_t(i)].InUse())
        {
            // Slots are visited in ascending order, which fixes the order of the serial steps
            // below, for instance which of two agents gets a free link first.
            m_ActiveAgents[size_t(m_ActiveAgentListCount++)] = i;
            if (m_LinkStates[size_t(i)].reference != 0)
                m_OccupiedLinks.insert(m_LinkStates[size_t(i)].reference);
        }
    if (m_ActiveAgentListCount == 0 || m_Query == nullptr || m_Query->GetNavMesh() == nullptr)
        return;
    JobContext context;
    context.crowd = this;
    context.step = nullptr;
    context.deltaTime = deltaTime;
    const int workers = HasJobQueue() ? GetJobWorkerCount() : 0;
    context.jobCount = CalculateJobCount(workers, m_ActiveAgentListCount);
    int assigned = 0;
    for (int k = 0; k < context.jobCount; ++k)
    {
        // Dividing what is left by the jobs that are left spreads the remainder without losing an
        // agent: 25 agents in 3 jobs give 25 / 3 = 8, 17 / 2 = 8 and 9 / 1 = 9.
        const int take = (m_ActiveAgentListCount - assigned) / (context.jobCount - k);
        context.ranges[k] = JobRange{ assigned, assigned + take };
        assigned += take;
    }

    // Corridor polygons fail the check only after the mesh or an agent's filter changed; until
    // then the check is a few flag reads per agent, cheaper here than a round of jobs.
    const int32_t meshVersion = m_Query->GetNavMesh()->GetChangeCounter();
    RunRangeStep(context, &CrowdManager::StepCheckCorridors, meshVersion == m_CheckedMeshVersion);
    m_CheckedMeshVersion = meshVersion;

    // Repath requests.
    for (int k = 0; k < m_ActiveAgentListCount; ++k)
    {
        const int index = m_ActiveAgents[size_t(k)];
        CrowdAgent& agent = m_Agents[size_t(index)];
        if (!(agent.agentFlags & kCrowdAgentRepathRequested))
            continue;
        agent.agentFlags &= uint8_t(~kCrowdAgentRepathRequested);
        // A corridor reset dropped the queued bit; the stale request entry goes, so that the
        // new request is queued instead of being taken for the old one and dropped.
        if (!(agent.agentFlags & kCrowdAgentQueued) && agent.targetState != kCrowdTargetNone)
        {
            for (int i = 0; i < int(m_PathRequests.size()); ++i)
                if (m_PathRequests[size_t(i)] == index)
                {
                    RemovePathRequestAt(i);
                    break;
                }
            // The search in m_PathQueue was started for this agent. Clearing it together with the
            // request id keeps its result from being taken for the answer to the new request.
            if (agent.targetState == kCrowdTargetWaitingForPath)
            {
                m_PathQueue.Clear();
                m_CurrentRequestId = 0;
            }
            agent.targetState = kCrowdTargetNone;
        }
        RequestMoveTarget(AgentHandle(index), agent.requestedTarget);
    }

    // These two steps stay on the calling thread because they work on the shared m_Query,
    // m_PathQueue and m_PathBuffer. The neighbour grid comes after the corridor check, which may
    // have moved agents to another spot on the mesh.
    ProcessPathRequests();
    OptimizeTopologyStep(deltaTime);
    RebuildNeighbourGrid();
    // One round of jobs for both steps: a range's steering reads of other agents only what
    // neighbour collection leaves alone (positions, velocities, parameters), so it need not
    // wait for the other ranges' neighbours.
    RunRangeStep(context, &CrowdManager::StepNeighboursAndSteer);
    // The writing halves are a few stores per agent: cheaper here than a round of jobs.
    RunRangeStep(context, &CrowdManager::StepSteerWrite, true);
    RunRangeStep(context, &CrowdManager::StepPlan);
    RunRangeStep(context, &CrowdManager::StepIntegrate, true);
    // Works on the positions StepIntegrate has just written. The pushes ignore the mesh, so
    // StepMoveAlongCorridors has to follow and put each agent that is not on a link back on its
    // corridor.
    CollisionSeparation();
    RunRangeStep(context, &CrowdManager::StepMoveAlongCorridors);
    // Needs the corners that StepMoveAlongCorridors refreshed. An agent that enters a link here
    // already starts crossing it in the traversal below, within the same update.
    OffMeshLinkEntry(deltaTime);
    OffMeshLinkTraversal(deltaTime);
    // A subtraction per agent: cheaper here than a round of jobs.
    RunRangeStep(context, &CrowdManager::StepActualVelocity, true);
}

// ---- corridor check ----

void CrowdManager::ResetAgentAfterFailure(CrowdAgent& agent, PolygonRef first)
{
    // first may be 0, when no passable polygon was found near the agent.
    ResetCorridor(agent, first, agent.position);
    agent.ClearBoundary();
    agent.cornerCount = 0;
    agent.neighbourCount = 0;
    // This can run inside a job, where the shared m_PathRequests must not be changed. The two bits
    // leave that to the repath loop in Update, which removes the old entry and asks for
    // requestedTarget again.
    agent.agentFlags = uint8_t((agent.agentFlags & ~kCrowdAgentQueued) | kCrowdAgentRepathRequested);
    agent.targetPolygon = 0;
    agent.agentState = kCrowdAgentIdle;
    agent.remainingDistance = -1.0f;
    agent.desiredVelocity = Vector3f(0, 0, 0);
}

// Finds polygons near the front of each corridor that the agent's filter no longer accepts and
// replans around them, keeping the far part of the old path. A second pass then decides which
// agents should ask for a whole new path. The jobs change only their own agents; new requests are
// left as flags for Update.
void CrowdManager::StepCheckCorridors(JobContext& context, int job)
{
    NavMeshQuery& query = *m_WorkerQueries[job];
    const NavMesh* mesh = query.GetNavMesh();
    for (const int32_t index : RangeOf(context, job))
    {
        CrowdAgent& agent = m_Agents[size_t(index)];
        if (agent.OnLink())
            continue;
        const QueryFilter& filter = m_Filters[size_t(index)];
        auto passes = [&](PolygonRef ref) { return filter.Passes(mesh->GetPolyFlags(ref)); };
        PolygonRef first = agent.FirstPolygon();
        // The polygon under the agent is blocked, so it is moved to the nearest passable one. That
        // must come first, as any replanning below starts from this polygon and position.
        if (!passes(first))
        {
            Vector3f nearest;
            first = FindNearest(query, agent, filter, agent.position, nearest);
            if (first == 0)
            {
                ResetAgentAfterFailure(agent, 0);
                continue;
            }
            agent.position = nearest;
            agent.corridorPosition = nearest;
        }
        // An idle agent needs no path, just a corridor that matches where it stands, so the rest
        // of the check is skipped.
        if (agent.agentState == kCrowdAgentIdle)
        {
            ResetCorridor(agent, first, agent.position);
            continue;
        }
        int failing = -1;
        for (int i = 0; i < std::min(agent.pathCount, kCheckLookAhead); ++i)
            if (!passes(agent.path[size_t(i)]))
            {
                failing = i;
                break;
            }
        if (failing < 0)
            continue;
        const int windowEnd = std::min(agent.pathCount, failing + kCheckWindow);
        int resume = -1;
        for (int i = failing + 1; i < windowEnd; ++i)
            if (passes(agent.path[size_t(i)]))
            {
                resume = i;
                break;
            }
        PolygonRef endPolygon = 0;
        // Stays the corridor's target even when the search ends at a polygon in the middle of the
        // path, because SetCorridor below needs the end of the whole merged corridor.
        Vector3f endPoint = agent.corridorTarget;
        if (resume >= 0)
            endPolygon = agent.path[size_t(resume)];
        else if (windowEnd == agent.pathCount)
        {
            // Everything from the failing polygon to the end of the path is blocked, so the
            // nearest passable place to the old target becomes the new end. Setting resume to the
            // last index makes the kept tail empty.
            endPolygon = FindNearest(query, agent, filter, agent.corridorTarget, endPoint);
            resume = agent.pathCount - 1;
        }
        if (endPolygon == 0)
        {
            // Nothing to rejoin was found. With the blockage in the first two polygons the agent
            // is about to walk into it and is reset; farther off it keeps its corridor and is
            // checked again on the next update.
            if (failing <= 1)
                ResetAgentAfterFailure(agent, first);
            continue;
        }
        // Replan from the first polygon to the resume point, then keep the rest.
        query.BeginPathSearch(first, endPolygon, agent.position, endPoint, &filter);
        query.ContinuePathSearch(kReplanIterations, nullptr);
        int nodes = 0;
        const QueryStatus finished = query.FinishPathSearch(&nodes);
        PolygonRef result[kReplanMaxPolygons];
        int count = 0;
        const QueryStatus copied = query.CopyPathResult(result, &count, kReplanMaxPolygons);
        // A partial result is refused too: it would not end at endPolygon, and the tail appended
        // below would not connect to it.
        if (NavStatusFailed(finished) || NavStatusDetail(finished, kStatusPartialResult) || NavStatusFailed(copied) || count == 0)
        {
            ResetAgentAfterFailure(agent, first);
            continue;
        }
        // The search result already ends with the resume polygon, so the tail starts one after it.
        // With 12 polygons and resume at 5 the tail is 12 - 6 = 6; a result of 4 polygons then
        // makes a merged corridor of 10.
        const int tail = agent.pathCount - (resume + 1);
        std::vector<PolygonRef, LabelledStlAllocator<PolygonRef, kMemTempAlloc>> merged(size_t(count + tail));
        std::copy(result, result + count, merged.begin());
        std::copy(agent.path.begin() + (resume + 1), agent.path.begin() + agent.pathCount, merged.begin() + count);
        const PolygonRef oldLast = agent.LastPolygon();
        const bool partial = (agent.corridorFlags & kCorridorPartial) != 0;
        // The last polygon differs only when the end was looked up anew above. For a short
        // corridor it is then worth asking for a full path to the requested target.
        if (int(merged.size()) <= 7 && (agent.params.updateFlags & kCrowdAutoRepath) && merged.back() != oldLast)
            agent.agentFlags |= kCrowdAgentRepathRequested;
        agent.corridorPosition = agent.position;
        SetCorridor(agent, query, merged.data(), int(merged.size()), endPoint, partial);
    }

    // Repath rule for agents moving towards a target.
    const int32_t counter = mesh->GetChangeCounter();
    for (const int32_t index : RangeOf(context, job))
    {
        CrowdAgent& agent = m_Agents[size_t(index)];
        if (agent.OnLink() || !(agent.agentFlags & kCrowdAgentHasTarget) || !(agent.params.updateFlags & kCrowdAutoRepath))
            continue;
        bool repath = !(agent.corridorFlags & kCorridorValid);
        // A partial path is retried only once the agent has reached its end: the first corner is
        // the end corner and lies within the radius. The mesh must also have changed since the
        // path was found, or a hopeless search would be repeated on each update. A meshVersion of
        // 0 counts as changed.
        if (!repath && (agent.corridorFlags & kCorridorPartial) && (agent.meshVersion == 0 || agent.meshVersion != counter) && agent.cornerCount > 0 &&
            (agent.cornerFlags[0] & kCornerEnd) && Magnitude(agent.corners[0] - agent.position) <= agent.params.radius)
            repath = true;
        if (repath)
            agent.agentFlags |= kCrowdAgentRepathRequested;
    }
}

// ---- path requests and topology ----

void CrowdManager::ProcessPathRequests()
{
    // Search iterations for the whole crowd in this update. A search that uses them up keeps its
    // entry and its waiting state, and goes on from there in the next update.
    int budget = m_PathIterationsPerUpdate;
    size_t i = 0;
    while (i < m_PathRequests.size())
    {
        const int index = m_PathRequests[i];
        CrowdAgent& agent = m_Agents[size_t(index)];
        const QueryFilter& filter = m_Filters[size_t(index)];
        // The slot was freed, or a corridor reset dropped the queued bit. Setting the state to
        // none skips both stages below and leads to the removal at the end of the loop.
        if (!agent.InUse() || !(agent.agentFlags & kCrowdAgentQueued))
        {
            if (agent.targetState == kCrowdTargetWaitingForPath)
            {
                m_PathQueue.Clear();
                m_CurrentRequestId = 0;
            }
            agent.targetState = kCrowdTargetNone;
        }
        if (agent.targetState == kCrowdTargetRequesting)
        {
            Vector3f nearest;
            const PolygonRef target = FindNearest(*m_Query, agent, filter, agent.requestedTarget, nearest);
            // Set before the outcome is known, so that each failure below (no polygon near the
            // target, no first polygon, Submit returning 0) drops the request. Only a successful
            // submit changes it to waiting.
            agent.targetState = kCrowdTargetNone;
            if (target != 0)
            {
                agent.targetPolygon = target;
                agent.targetPoint = nearest;
                if (agent.FirstPolygon() != 0)
                {
                    m_CurrentRequestId =
                        m_PathQueue.Submit(agent.FirstPolygon(), target, agent, nearest, filter, m_KeepPathDebug);
                    if (m_CurrentRequestId != 0)
                    {
                        agent.targetState = kCrowdTargetWaitingForPath;
                        // A local copy, because SetCorridor replaces the path this reference comes
                        // from. The old path is cut to the one polygon the search starts from, so
                        // that the result can later be joined to it.
                        const PolygonRef first = agent.FirstPolygon();
                        SetCorridor(agent, *m_Query, &first, 1, agent.corridorPosition, false);
                    }
                }
            }
        }
        if (agent.targetState == kCrowdTargetWaitingForPath)
        {
            budget -= m_PathQueue.Run(budget);
            const QueryStatus status = m_PathQueue.GetStatus();
            // The corridor is marked invalid instead of being replaced. For agents with a target
            // and automatic repathing, the next corridor check turns that into a new request.
            if (m_CurrentRequestId != m_PathQueue.GetRequestId() || NavStatusFailed(status))
            {
                agent.corridorFlags &= uint8_t(~kCorridorValid);
                agent.targetState = kCrowdTargetNone;
            }
            else if (NavStatusSucceeded(status))
            {
                // Room for the present corridor and the result together, rounded up to whole
                // chunks. The buffer is shared by all requests and never shrinks here, so it
                // seldom has to be reallocated.
                const int wanted = m_PathQueue.GetResultCount() + agent.pathCount;
                const size_t size = size_t((std::max(wanted, 1) + kCrowdPathChunk - 1) / kCrowdPathChunk * kCrowdPathChunk);
                if (m_PathBuffer.size() < size)
                    m_PathBuffer.resize(size, 0);
                // The agent may have moved on while the search ran, so the result is joined to the
                // corridor's end. With corridor A B C and result C D E, keep is 2: the result is
                // fetched to index 2, A B is copied in front, and the total is 5 polygons, A B C D
                // E.
                const int keep = std::max(agent.pathCount - 1, 0);
                int count = 0;
                Vector3f endPoint;
                int32_t meshVersion = 0;
                CrowdPathDebugPtr debug;
                const QueryStatus fetched =
                    m_PathQueue.Fetch(m_CurrentRequestId, m_PathBuffer.data() + keep, &count, int(m_PathBuffer.size()) - keep, endPoint, meshVersion, &debug);
                if (debug)
                    StorePathDebug(AgentHandle(index), std::move(debug));
                agent.meshVersion = meshVersion;
                // The result fits only if it starts at the polygon the corridor now ends with.
                // Otherwise it is dropped and the agent keeps its present corridor.
                if (count > 0 && agent.LastPolygon() == m_PathBuffer[size_t(keep)])
                {
                    std::copy(agent.path.begin(), agent.path.begin() + keep, m_PathBuffer.begin());
                    const int total = keep + count;
                    const bool partial = NavStatusDetail(fetched, kStatusPartialResult);
                    const PolygonRef last = m_PathBuffer[size_t(total - 1)];
                    // If the path stops at another polygon than the wanted one, the end point is
                    // first moved onto that last polygon, so that the corridor's target lies
                    // inside the corridor.
                    if (last == agent.targetPolygon)
                        SetCorridor(agent, *m_Query, m_PathBuffer.data(), total, endPoint, partial);
                    else
                    {
                        Vector3f closest;
                        if (!NavStatusFailed(m_Query->ClosestPointOnPoly(last, endPoint, closest)))
                            SetCorridor(agent, *m_Query, m_PathBuffer.data(), total, closest, partial);
                    }
                }
                agent.targetState = kCrowdTargetNone;
            }
        }
        bool removed = false;
        if (agent.targetState == kCrowdTargetNone)
        {
            agent.agentFlags &= uint8_t(~kCrowdAgentQueued);
            m_PathQueue.Clear();
            m_CurrentRequestId = 0;
            // Another entry may now stand at index i, so the loop must not advance after a
            // removal.
            RemovePathRequestAt(int(i));
            removed = true;
        }
        if (budget <= 0)
            break;
        if (!removed)
            ++i;
    }
}

// Optimises at most one corridor per update, that of the agent that has waited longest, which
// bounds the cost however large the crowd is. Timers run only while an agent moves along more than
// two polygons, and the reset to zero sends the chosen agent behind the others.
void CrowdManager::OptimizeTopologyStep(float deltaTime)
{
    int best = -1;
    float bestTimer = 0.0f;
    for (int k = 0; k < m_ActiveAgentListCount; ++k)
    {
        const int index = m_ActiveAgents[size_t(k)];
        CrowdAgent& agent = m_Agents[size_t(index)];
        if (!agent.IsMoving() || agent.pathCount <= 2)
            continue;
        agent.optimizeTimer += deltaTime;
        if (best < 0 || agent.optimizeTimer > bestTimer)
        {
            best = index;
            bestTimer = agent.optimizeTimer;
        }
    }
    if (best < 0 || bestTimer <= kTopologyInterval)
        return;
    CrowdAgent& agent = m_Agents[size_t(best)];
    OptimizeTopology(agent, *m_Query, m_Filters[size_t(best)]);
    agent.optimizeTimer = 0.0f;
    if (m_KeepPathDebug)
    {
        CrowdPathDebugPtr record(ORVEX_NEW(CrowdPathDebugRecord, kMemAI)());
        BuildPathDebugRecord(*m_Query, agent.FirstPolygon(), agent.LastPolygon(), agent.corridorPosition, agent.corridorTarget, *record);
        StorePathDebug(AgentHandle(best), std::move(record));
    }
}

// ---- neighbours and boundary ----

void CrowdManager::UpdateBoundary(int agentIndex, NavMeshQuery& query)
{
    CrowdAgent& agent = m_Agents[size_t(agentIndex)];
    // Radius plus half the distance covered at top speed in the prediction time. With radius 0.5,
    // maxSpeed 4 and a prediction time of 2 this is 0.5 + 0.5 * 2 * 4 = 4.5.
    const float range = agent.params.radius + 0.5f * m_PredictionTime * agent.params.maxSpeed;
    bool hasEnd = false;
    Vector3f end;
    if (agent.cornerCount == 0)
    {
        hasEnd = true;
        end = agent.corridorTarget;
    }
    else if (agent.cornerFlags[0] & (kCornerEnd | kCornerOffMeshConnection))
    {
        hasEnd = true;
        end = agent.corners[0];
    }
    // With the corridor's end or a link's start within range, the agent goes on without wall
    // segments, so that walls beside the goal have no influence on the last stretch.
    if (hasEnd && Magnitude(end - agent.position) < range)
    {
        agent.ClearBoundary();
        return;
    }
    const PolygonRef first = agent.FirstPolygon();
    const float quarter = range * 0.25f;
    // The segments found earlier are kept while the agent stays on the same polygon and within a
    // quarter of the range from where they were gathered, 1.125 units for a range of 4.5. Clearing
    // the boundary on failure or arrival is what forces a new search sooner.
    if (agent.boundaryPolygon == first && SqrMagnitude(agent.boundaryCentre - agent.position) <= quarter * quarter)
        return;
    if (first == 0)
    {
        agent.ClearBoundary();
        return;
    }
    agent.boundaryCentre = agent.position;
    agent.boundaryPolygon = first;
    agent.boundaryRange = range;
    agent.segmentCount = 0;
    const QueryFilter& filter = m_Filters[size_t(agentIndex)];
    const NavMesh* mesh = query.GetNavMesh();
    PolygonRef polygons[kMaxLocalPolygons];
    int polygonCount = 0;
    query.FindLocalNeighbourhood(first, agent.position, range, filter, polygons, nullptr, &polygonCount, kMaxLocalPolygons);
    const NavMeshTile* frame = mesh->GetTileByRef(first);
    for (int p = 0; p < polygonCount; ++p)
    {
        Vector3f segments[kMaxWallSegmentsPerPolygon * 2];
        PolygonRef across[kMaxWallSegmentsPerPolygon];
        int segmentCount = 0;
        query.GetPolyWallSegments(polygons[p], filter, segments, across, &segmentCount, kMaxWallSegmentsPerPolygon);
        const NavMeshTile* tile = mesh->GetTileByRef(polygons[p]);
        for (int s = 0; s < segmentCount; ++s)
        {
            // An edge with a polygon behind it that this agent may enter is an opening, not a
            // wall. The same edge can be a wall for an agent with another filter.
            if (across[s] != 0 && filter.Passes(mesh->GetPolyFlags(across[s])))
                continue;
            Vector3f a = segments[2 * s], b = segments[2 * s + 1];
            if (frame && frame->hasTransform && tile)
            {
                a = NavMesh::TileToWorld(tile, a);
                b = NavMesh::TileToWorld(tile, b);
            }
            float t;
            const float distanceSqr = DistancePtSegSqr2D(agent.position, a, b, t);
            if (distanceSqr > range * range)
                continue;
            // Sorted insert by distance, keeping the nearest few.
            int at = 0;
            while (at < agent.segmentCount && agent.segments[at].distanceSqr < distanceSqr)
                ++at;
            if (at >= kCrowdMaxBoundarySegments)
                continue;
            // Shifts the farther segments up by one; when the list is full the farthest is
            // overwritten. With stored distances 1, 4 and 9, a new 5 goes to index 2 and the 9
            // moves to index 3.
            const int last = std::min(agent.segmentCount, kCrowdMaxBoundarySegments - 1);
            for (int m = last; m > at; --m)
                agent.segments[m] = agent.segments[m - 1];
            agent.segments[at] = CrowdBoundarySegment{ a, b, distanceSqr };
            agent.segmentCount = std::min(agent.segmentCount + 1, kCrowdMaxBoundarySegments);
        }
    }
}

void CrowdManager::StepNeighbours(JobContext& context, int job)
{
    NavMeshQuery& query = *m_WorkerQueries[job];
    for (const int32_t index : RangeOf(context, job))
    {
        CrowdAgent& agent = m_Agents[size_t(index)];
        const bool avoid = (agent.params.updateFlags & kCrowdObstacleAvoidance) != 0;
        // A count of 0 also switches off the separation in steering and the pushes in
        // CollisionSeparation, as both walk this list.
        if (agent.OnLink() || !avoid)
        {
            agent.neighbourCount = 0;
            continue;
        }
        CollectNeighbourObstacles(index);
        UpdateBoundary(index, query);
    }
}

// ---- steering ----

void CrowdManager::StepNeighboursAndSteer(JobContext& context, int job)
{
    StepNeighbours(context, job);
    StepSteerRead(context, job);
}

// Finds the corners, shortens the corridor where it can, and derives the desired velocity from
// direction, braking and separation. It reads the positions of agents in other ranges, so it must
// not write its own agents' position or velocity; arrivals are noted for StepSteerWrite.
void CrowdManager::StepSteerRead(JobContext& context, int job)
{
    NavMeshQuery& query = *m_WorkerQueries[job];
    const float dt = context.deltaTime;
    for (const int32_t index : RangeOf(context, job))
    {
        CrowdAgent& agent = m_Agents[size_t(index)];
        // Reset before the test for moving agents, so that an arrival from an earlier update
        // cannot move an agent that has since stopped.
        m_Arrivals[size_t(index)] = kNoArrival;
        if (!agent.IsMoving())
            continue;
        const QueryFilter& filter = m_Filters[size_t(index)];
        bool partial = false;
        FindCorners(agent, query, &partial);
        agent.remainingDistance = RemainingDistance(agent);
        if (agent.cornerCount == 1)
        {
            if (partial)
                agent.corridorFlags &= uint8_t(~kCorridorValid);
            else if (SqrMagnitude(agent.corners[0] - agent.corridorPosition) >= 0.0001f)
                OptimizeVisibility(agent, query, filter, agent.corners[0]);
        }
        else if (agent.cornerCount >= 2 && SqrMagnitude(agent.corners[1] - agent.corridorPosition) >= 0.0001f)
        {
            // Shortcut towards corner 1 only when the straight ray is cheaper than the way round.
            NavMeshRaycastResult hit{};
            int visited = 0;
            query.Raycast(agent.FirstPolygon(), agent.position, agent.corners[1], filter, hit, nullptr, &visited, 0);
            const float c01 = hit.pathCost;
            // Very short shortcuts are not worth two more rays. Otherwise the direct ray must beat
            // the sum of both legs: with c01 = 5, c0 = 3 and c1 = 4, 5 < 7 and the corridor is
            // shortened. A leg whose ray fails counts as infinitely expensive, which favours the
            // shortcut.
            if (c01 >= 1.0f)
            {
                NavMeshRaycastResult hit0{}, hit1{};
                const float inf = std::numeric_limits<float>::infinity();
                const float c0 = NavStatusFailed(query.Raycast(agent.FirstPolygon(), agent.position, agent.corners[0], filter, hit0, nullptr, &visited, 0))
                    ? inf
                    : hit0.pathCost;
                const float c1 = NavStatusFailed(query.Raycast(agent.cornerPolys[0], agent.corners[0], agent.corners[1], filter, hit1, nullptr, &visited, 0))
                    ? inf
                    : hit1.pathCost;
                if (c01 < c0 + c1)
                    OptimizeVisibility(agent, query, filter, agent.corners[1]);
            }
        }
    }

    for (const int32_t index : RangeOf(context, job))
    {
        CrowdAgent& agent = m_Agents[size_t(index)];
        agent.agentFlags &= uint8_t(~kCrowdAgentBraking);
        if (!agent.IsMoving())
        {
            agent.desiredSpeed = 0.0f;
            agent.desiredVelocity = Vector3f(0, 0, 0);
            continue;
        }
        Vector3f direction(0, 0, 0);
        if (agent.cornerCount > 0)
            direction = NormalizeOrZero(agent.corners[0] - agent.position);
        else if (agent.pathCount > 0)
            direction = NormalizeOrZero(agent.corridorTarget - agent.position);
        float desiredSpeed = (agent.agentFlags & kCrowdAgentStopped) ? 0.0f : agent.params.maxSpeed;
        if (agent.remainingDistance < agent.params.stoppingDistance && (agent.cornerCount > 0 || agent.pathCount > 1))
            desiredSpeed = 0.0f;
        if (agent.params.updateFlags & kCrowdAutoBraking)
        {
            const float D = 2.0f * agent.params.radius;
            bool hasEnd = false;
            Vector3f end;
            if (agent.cornerCount > 0 && (agent.cornerFlags[agent.cornerCount - 1] & kCornerEnd))
            {
                hasEnd = true;
                end = agent.corners[agent.cornerCount - 1];
            }
            else if (agent.cornerCount == 0)
            {
                hasEnd = true;
                end = agent.corridorTarget;
            }
            // Infinity when the end is not among the corners found. The tests below then fail, and
            // the agent keeps its speed.
            const float endDistance = hasEnd ? Magnitude(end - agent.position) : std::numeric_limits<float>::infinity();
            auto dEnd = [&](float limit) { return std::min(limit, endDistance); };
            const float speed = Magnitude(agent.velocity);
            const float step = dt * speed;
            // Arrived if the end can be reached in this step. With radius 0.5, D is 1: at speed 4
            // and dt 0.1 the step is 0.4, and an end 0.3 away counts as reached. The second half
            // serves fast agents whose step is longer than D: at speed 20 the step is 2, and an
            // end 1.5 away is not overshot.
            if ((dEnd(D) < D && dEnd(D) < step + 0.0001f) || (D < step && dEnd(step) < step))
            {
                desiredSpeed = 0.0f;
                m_Arrivals[size_t(index)] = kArrived; // position and velocity change once every range has read them
                agent.ClearBoundary();
                agent.agentFlags |= kCrowdAgentBraking;
            }
            else if (dEnd(D) < D && dEnd(D) * agent.params.maxSpeed < D * speed)
            {
                // Slows by speed² / (2 * distance), the constant deceleration that stops at the
                // end. With speed 4, 0.5 to go and dt 0.02 the result is 4 - 0.02 * 16 / 1 = 3.68.
                // As the arrival test has ruled out steps longer than the distance, the result
                // stays above half the speed.
                desiredSpeed = speed - dt * speed * speed / (2.0f * dEnd(D));
                agent.ClearBoundary();
                agent.agentFlags |= kCrowdAgentBraking;
            }
        }
        agent.desiredSpeed = desiredSpeed;
        Vector3f desired = direction * desiredSpeed;

        // Separation from the agents around.
        const float separationRange = 2.5f * agent.params.radius;
        Vector3f sum(0, 0, 0);
        float count = 0.0f;
        for (int n = 0; n < agent.neighbourCount; ++n)
        {
            const CrowdHandle handle = agent.neighbours[n].handle;
            if (CrowdHandleKind(handle) != kCrowdKindAgent)
                continue;
            const CrowdAgent& other = m_Agents[CrowdHandleIndex(handle)];
            const Vector3f diff = agent.position - other.position;
            const float distSqr = SqrMagnitude(diff);
            // Agents this close together give no usable direction, and dividing by the distance
            // would blow up. CollisionSeparation deals with agents that share a spot.
            if (distSqr < 0.00001f)
                continue;
            const float dist = std::sqrt(distSqr);
            if (dist > separationRange)
                continue;
            const float ratio = dist / separationRange;
            // The push falls from its strongest near the agent to zero at the edge of the range.
            // With radius 0.4 the range is 1; at distance 0.5 the term is 0.7 * (1 - 0.25) =
            // 0.525, times the priority factor. Dividing by dist turns diff into a unit vector.
            const float weight = 0.7f * (1.0f - ratio * ratio) * PriorityFactor(agent.params.priority, other.params.priority, 1.0f, 2.0f) / dist;
            sum = sum + diff * weight;
            count += 1.0f;
        }
        if (count > 0.0001f)
        {
            desired = desired + sum / count;
            const float lengthSqr = SqrMagnitude(desired);
            // A desired speed of 0 gives a limit of 0, so agents that are stopped or have arrived
            // are not set in motion by separation here.
            const float limitSqr = desiredSpeed * desiredSpeed;
            if (lengthSqr > limitSqr)
                desired = desired * (limitSqr / lengthSqr);
        }
        agent.desiredVelocity = desired;
    }
}

// Puts arrived agents exactly on their target, now that no range reads positions any more. The
// corridor shrinks to its last polygon, so that path, corridor position and position still agree.
void CrowdManager::StepSteerWrite(JobContext& context, int job)
{
    for (const int32_t index : RangeOf(context, job))
    {
        if (m_Arrivals[size_t(index)] != kArrived)
            continue;
        CrowdAgent& agent = m_Agents[size_t(index)];
        agent.corridorPosition = agent.corridorTarget;
        agent.position = agent.corridorTarget;
        if (agent.pathCount > 1)
        {
            agent.path[0] = agent.path[size_t(agent.pathCount - 1)];
            agent.pathCount = 1;
        }
        agent.velocity = Vector3f(0, 0, 0);
    }
}

// ---- planning and integration ----

void CrowdManager::StepPlan(JobContext& context, int job)
{
    // One solver per range, so jobs running side by side share no working data.
    AvoidanceSolver solver;
    for (const int32_t index : RangeOf(context, job))
    {
        CrowdAgent& agent = m_Agents[size_t(index)];
        if (agent.OnLink())
            continue;
        if (agent.params.updateFlags & kCrowdObstacleAvoidance)
            PlanAgentVelocity(index, solver);
        else
            agent.plannedVelocity = agent.desiredVelocity;
    }
}

void CrowdManager::StepIntegrate(JobContext& context, int job)
{
    const float dt = context.deltaTime;
    for (const int32_t index : RangeOf(context, job))
    {
        CrowdAgent& agent = m_Agents[size_t(index)];
        // Holds the starting position for now; StepActualVelocity turns it into a velocity at the
        // end of the update. It is stored before the link test because agents on links need it
        // too, and after StepSteerWrite, so the jump onto the target is not reported as motion.
        agent.actualVelocity = agent.position;
        if (agent.OnLink())
            continue;
        // Moves with the velocity from before this update's planning; the velocity computed below
        // first takes effect in the next update.
        agent.position = agent.position + agent.velocity * dt;
        const float maxChange = dt * agent.params.maxAcceleration;
        if (agent.agentFlags & kCrowdAgentBraking)
        {
            // A braking agent may slow down at once, ignoring maxAcceleration, as it would
            // otherwise run past its end. Only speeding up is limited, and the desired and planned
            // velocities are then brought in line with what was reached.
            if (Magnitude(agent.desiredVelocity) > Magnitude(agent.velocity))
            {
                agent.velocity = MoveTowards(agent.velocity, agent.desiredVelocity, maxChange);
                agent.desiredVelocity = agent.plannedVelocity = agent.velocity;
            }
            else
                agent.velocity = agent.plannedVelocity = agent.desiredVelocity;
        }
        else
            agent.velocity = MoveTowards(agent.velocity, agent.plannedVelocity, maxChange);
    }
}

// ---- separation ----

void CrowdManager::CollisionSeparation()
{
    // Resolving one overlap can create another, so the pushes are repeated a few times. Each
    // iteration computes all displacements from unchanged positions and applies them afterwards,
    // which makes the result independent of the order of the agents.
    for (int iteration = 0; iteration < kCollisionIterations; ++iteration)
    {
        for (int k = 0; k < m_ActiveAgentListCount; ++k)
        {
            const int index = m_ActiveAgents[size_t(k)];
            CrowdAgent& agent = m_Agents[size_t(index)];
            if (agent.OnLink())
                continue;
            // Cleared before the neighbour test, since the applying loop below adds the
            // displacement of agents without neighbours as well.
            agent.displacement = Vector3f(0, 0, 0);
            float count = 0.0f;
            if (agent.neighbourCount == 0)
                continue;
            // Obstacles are tested in the frame of the surface the agent stands on, with the agent
            // at the origin and reaching from 0 to its height. The push is rotated back to world
            // space before it is added.
            const Quaternionf rotation = SurfaceRotationOf(agent.FirstPolygon());
            for (int n = 0; n < agent.neighbourCount; ++n)
            {
                const CrowdHandle handle = agent.neighbours[n].handle;
                const uint32_t other = CrowdHandleIndex(handle);
                if (CrowdHandleKind(handle) == kCrowdKindObstacle)
                {
                    const CrowdObstacle& obstacle = m_Obstacles[other];
                    const Vector3f relative = NavInverseRotate(rotation, obstacle.centre - agent.position);
                    const Vector3f ax = NavInverseRotate(rotation, obstacle.axes[0]);
                    const Vector3f ay = NavInverseRotate(rotation, obstacle.axes[1]);
                    const Vector3f az = NavInverseRotate(rotation, obstacle.axes[2]);
                    float depth = 0.0f;
                    const Vector3f origin(0, 0, 0);
                    if (obstacle.shape == kCrowdObstacleBox)
                    {
                        Vector3f corners[8];
                        GetBoxCorners(relative, obstacle.size, ax, ay, az, corners);
                        GetBoxPenetration(corners, origin, agent.params.radius, 0.0f, agent.params.height, depth);
                    }
                    else if (obstacle.shape == kCrowdObstacleCapsule)
                        GetCapsulePenetration(relative, obstacle.size, ay, origin, agent.params.radius, 0.0f, agent.params.height, depth);
                    else
                        continue;
                    if (depth <= 0.0f)
                        continue;
                    const float length = Magnitude(relative);
                    // With the obstacle's centre on the agent there is no direction away from it,
                    // so a fixed axis is used.
                    const Vector3f away = length > 0.0001f ? -relative / length : Vector3f(1, 0, 0);
                    agent.displacement = agent.displacement + NavRotate(rotation, away * (0.7f * depth));
                    count += 1.0f;
                    continue;
                }
                const CrowdAgent& neighbour = m_Agents[other];
                const Vector3f diff = agent.position - neighbour.position;
                const float d = Magnitude(diff);
                // With radii of 0.5 each and a distance of 0.8 the overlap is 0.2, and the push is
                // 0.2 * 0.7 = 0.14 long, times the priority factor. The other agent works out its
                // own share in its own turn.
                const float r = agent.params.radius + neighbour.params.radius;
                if (d > r)
                    continue;
                Vector3f push;
                if (d < 0.0001f)
                {
                    // On one spot: part across the desired velocity, the two by their slot order.
                    const Vector3f& dv = agent.desiredVelocity;
                    // For a desired velocity of (2, 0, 0) the agent in the higher slot is pushed
                    // by (0, 0, 0.02) and the one in the lower slot by (0, 0, -0.02), so two
                    // agents that want the same thing part instead of moving together.
                    push = int(other) < index ? Vector3f(-dv.z, 0, dv.x) * 0.01f : Vector3f(dv.z, 0, -dv.x) * 0.01f;
                }
                else
                    push = diff * ((r - d) * PriorityFactor(agent.params.priority, neighbour.params.priority, 0.5f, 1.0f) * 0.7f / d);
                agent.displacement = agent.displacement + push;
                count += 1.0f;
            }
            // Averaged, not summed, so an agent in a dense group is not thrown far by many small
            // overlaps.
            if (count > 0.0001f)
                agent.displacement = agent.displacement / count;
        }
        for (int k = 0; k < m_ActiveAgentListCount; ++k)
        {
            CrowdAgent& agent = m_Agents[size_t(m_ActiveAgents[size_t(k)])];
            if (!agent.OnLink())
                agent.position = agent.position + agent.displacement;
        }
    }
}

// ---- movement ----

void CrowdManager::StepMoveAlongCorridors(JobContext& context, int job)
{
    NavMeshQuery& query = *m_WorkerQueries[job];
    for (const int32_t index : RangeOf(context, job))
    {
        CrowdAgent& agent = m_Agents[size_t(index)];
        if (agent.OnLink())
        {
            // The distance along the corridor means nothing during a crossing, and infinity keeps
            // the agent from seeming close to its target.
            agent.remainingDistance = std::numeric_limits<float>::infinity();
            continue;
        }
        // Carries the corridor along to the position that integration and separation produced,
        // then takes the corridor's own position back, which undoes any push off the corridor.
        MovePosition(agent, query, m_Filters[size_t(index)], agent.position);
        agent.position = agent.corridorPosition;
        if (agent.agentState == kCrowdAgentIdle)
            ResetCorridor(agent, agent.FirstPolygon(), agent.position);
        FindCorners(agent, query);
        agent.remainingDistance = RemainingDistance(agent);
    }
    // Done last and on position alone: the corridor position, the corners and the remaining
    // distance keep the values computed without height data.
    if (m_HeightMeshQuery && m_HeightMeshQuery->HasHeightData())
        for (const int32_t index : RangeOf(context, job))
        {
            CrowdAgent& agent = m_Agents[size_t(index)];
            if (!agent.OnLink())
                m_HeightMeshQuery->SetPositionHeight(agent.position);
        }
}

void CrowdManager::StepActualVelocity(JobContext& context, int job)
{
    const float dt = context.deltaTime;
    for (const int32_t index : RangeOf(context, job))
    {
        CrowdAgent& agent = m_Agents[size_t(index)];
        // A paused frame (no time passed) reports no motion rather than a division by zero.
        agent.actualVelocity = dt > 0.0f ? (agent.position - agent.actualVelocity) / dt : Vector3f(0, 0, 0);
    }
}

// ---- off-mesh links ----

void CrowdManager::OffMeshLinkEntry(float deltaTime)
{
    // Runs serially because agents compete for links. Whoever comes first in the list claims a
    // free link, and the others near it wait.
    for (int k = 0; k < m_ActiveAgentListCount; ++k)
    {
        const int index = m_ActiveAgents[size_t(k)];
        CrowdAgent& agent = m_Agents[size_t(index)];
        if (agent.OnLink())
            continue;
        bool entering = false;
        if (agent.cornerCount > 0 && (agent.cornerFlags[agent.cornerCount - 1] & kCornerOffMeshConnection))
        {
            const Vector3f& corner = agent.corners[agent.cornerCount - 1];
            const float distSqr = SqrMagnitude(corner - agent.position);
            const float reach = 2.25f * agent.params.radius;
            // Close enough means within 2.25 radii or within the distance covered in one update.
            // The second test keeps a fast agent from passing the entry between two updates: at
            // speed 20 and dt 0.05 it covers 1.0, more than the reach of 0.9 for radius 0.4.
            entering = distSqr < reach * reach || distSqr < deltaTime * deltaTime * SqrMagnitude(agent.velocity);
        }
        if (!entering)
        {
            // The agent was pushed away or its corridor changed while it waited, so it goes back
            // to normal movement.
            if (agent.agentState == kCrowdAgentWaitingForLink)
                agent.agentState = kCrowdAgentMoving;
            continue;
        }
        agent.agentState = kCrowdAgentWaitingForLink;
        const PolygonRef link = agent.cornerPolys[agent.cornerCount - 1];
        // The agent stays in the waiting state and tries again on each update while it remains
        // close.
        if (m_OccupiedLinks.count(link))
            continue;
        const Vector3f corner = agent.corners[agent.cornerCount - 1];
        Vector3f entry, exit;
        if (!MoveOverOffMeshConnection(agent, link, entry, exit))
        {
            agent.corridorFlags &= uint8_t(~kCorridorValid);
            continue;
        }
        AgentLinkState& state = m_LinkStates[size_t(index)];
        state.startPosition = agent.position;
        state.entryPoint = corner;
        state.exitPoint = exit;
        state.reference = link;
        state.travelled = 0.0f;
        state.length = Magnitude(exit - corner);
        // Entered at once, so that agents later in this same loop already find the link taken.
        m_OccupiedLinks.insert(link);
        agent.agentState = kCrowdAgentOnLink;
        agent.cornerCount = 0;
        agent.neighbourCount = 0;
    }
}

void CrowdManager::OffMeshLinkTraversal(float deltaTime)
{
    for (int k = 0; k < m_ActiveAgentListCount; ++k)
    {
        const int index = m_ActiveAgents[size_t(k)];
        CrowdAgent& agent = m_Agents[size_t(index)];
        AgentLinkState& state = m_LinkStates[size_t(index)];
        // A reference of 0 means the agent is on no link. Stopped agents, and those without
        // automatic traversal, stay on their link where they are.
        if ((agent.agentFlags & kCrowdAgentStopped) || state.reference == 0 || !(agent.params.updateFlags & kCrowdAutoTraverseOffMeshLink))
            continue;
        // Links are crossed at twice the cruise speed.
        state.travelled += 2.0f * agent.params.maxSpeed * deltaTime;
        // The first part of the crossing blends the agent from where it stood to the link's entry,
        // so it does not jump there. For a length of 4 and radius 0.5 this is min(0.6, 1.125) =
        // 0.6; from then on the agent moves between entry and exit.
        const float approach = std::min(0.15f * state.length, 2.25f * agent.params.radius);
        Vector3f direction;
        if (state.travelled < approach)
        {
            const float s = approach > 0.0f ? state.travelled / approach : 1.0f;
            agent.position = NavLerp(state.startPosition, state.entryPoint, s);
            direction = state.entryPoint - state.startPosition;
        }
        else
        {
            const float span = state.length - approach;
            // A link of length 0 has no span to divide by and counts as crossed straight away.
            const float s = span != 0.0f ? (state.travelled - approach) / span : 1.0f;
            const Vector3f across = NavLerp(state.entryPoint, state.exitPoint, s);
            if (state.travelled < state.length)
            {
                agent.position = across;
                direction = state.exitPoint - state.entryPoint;
            }
            else
            {
                // Copied first, because CompleteOffMeshLink ends the crossing that state
                // describes. After that the corridor is moved to the landing point, and the agent
                // takes its position from the corridor again.
                const Vector3f exit = state.exitPoint;
                CompleteOffMeshLink(AgentHandle(index), false);
                MovePosition(agent, *m_Query, m_Filters[size_t(index)], across);
                agent.position = agent.corridorPosition;
                direction = agent.position - exit;
            }
        }
        // Written directly, without the acceleration limit, so that an agent leaving the link
        // starts its next integration with a velocity along its way. A direction of zero gives a
        // velocity of zero.
        agent.velocity = agent.plannedVelocity = NormalizeOrZero(direction) * agent.params.maxSpeed;
    }
}
