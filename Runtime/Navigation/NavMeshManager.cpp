/*
 * Owns the navigation mesh with its queries, crowd and carving, and keeps registries of the
 * agents, obstacles and links that use them. The mesh is made on demand by the first surface,
 * obstacle or link and torn down by Cleanup, while the component registries live on. The player
 * loop calls Update, which applies finished carving, refreshes links, steps the crowd and copies
 * its results into transforms, and UpdateObstacles, which passes obstacles to the crowd and the
 * carving and starts the carve jobs. Those jobs read the surfaces' data, so teardown, surface
 * removal and tile updates finish them first.
 */
#include "Runtime/Navigation/NavMeshManager.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Navigation/CrowdManager.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshBuildManager.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshProjectSettings.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Null until CreateNavMeshManager has run and again after DestroyNavMeshManager, so users of
// GetNavMeshManager have to check it.
NavMeshManager* s_NavMeshManager = nullptr;

constexpr int kManagerQueryNodes = 4096;

// Returns null when memory runs out, which lets CreateMesh log the failed step and unwind.
void* AllocateQuietly(size_t size, size_t alignment)
{
    return AllocateMemory(size, alignment, kMemAI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}
// Whatever is set here must hand out memory that ORVEX_DELETE can release with kMemAI, since
// Cleanup frees the mesh and its queries that way.
NavMeshObjectAllocator s_AllocateObject = &AllocateQuietly;

// The object in memory of the manager's allocator, or null when there is none.
template<class T, class... Args>
T* NewNavObject(Args&&... args)
{
    void* p = s_AllocateObject(sizeof(T), alignof(T));
    return p != nullptr ? new (p) T(std::forward<Args>(args)...) : nullptr;
}

void LogCreateFailure(const char* reason)
{
    char text[128];
    std::snprintf(text, sizeof(text), "Creating NavMesh failed: '%s'", reason);
    ErrorString(text);
}
}

// Counts from the next CreateMesh on; null brings back the default.
void SetNavMeshObjectAllocator(NavMeshObjectAllocator allocate)
{
    s_AllocateObject = allocate != nullptr ? allocate : &AllocateQuietly;
}

NavMeshManager* GetNavMeshManager()
{
    return s_NavMeshManager;
}

// A second call keeps the existing manager and its registries. The callbacks look the manager up
// each time they run and hold no pointer of their own.
void CreateNavMeshManager()
{
    if (s_NavMeshManager != nullptr)
        return;
    s_NavMeshManager = ORVEX_NEW(NavMeshManager, kMemAI)();
    GetPlayerLoopCallbacks()[kPlayerLoopNavMeshUpdate] = [] {
        if (s_NavMeshManager != nullptr)
            s_NavMeshManager->Update();
    };
    GetPlayerLoopCallbacks()[kPlayerLoopNavMeshUpdateObstacles] = [] {
        if (s_NavMeshManager != nullptr)
            s_NavMeshManager->UpdateObstacles();
    };
}

void DestroyNavMeshManager()
{
    NavMeshManager* manager = s_NavMeshManager;
    // Cleared before the teardown, so that the player loop has no way into a manager that is half
    // gone, and cleared even when there is no manager.
    GetPlayerLoopCallbacks()[kPlayerLoopNavMeshUpdate] = nullptr;
    GetPlayerLoopCallbacks()[kPlayerLoopNavMeshUpdateObstacles] = nullptr;
    if (manager == nullptr)
        return;
    // The components leave the crowd and the mesh through the manager they reach globally, so
    // it is still there while they do.
    manager->Cleanup();
    // The destructor runs Cleanup once more with the global pointer already null, so
    // RemoveFromCrowd, OnNavMeshCleanup and RemoveLink must bear a second call and a missing
    // manager.
    s_NavMeshManager = nullptr;
    ORVEX_DELETE(manager, kMemAI);
}

NavMeshManager::NavMeshManager()
    : m_Surfaces(kMemDynamicArray), m_SceneData(kMemDynamicArray), m_Obstacles(kMemDynamicArray), m_Agents(kMemDynamicArray),
      m_OffMeshLinks(kMemDynamicArray)
{
    // Lives as long as the manager, unlike the mesh, which is why Update can step it without a
    // null check.
    m_BuildManager = ORVEX_NEW(NavMeshBuildManager, kMemAI)(*this);
}

NavMeshManager::~NavMeshManager()
{
    Cleanup();
    // Components still active keep no index into registries that go now: a manager made later
    // must not have its entries removed by them.
    for (NavMeshAgent* agent : m_Agents)
        agent->SetManagerIndex(-1);
    for (RegisteredObstacle& o : m_Obstacles)
        o.obstacle->SetManagerHandle(-1);
    for (OffMeshLink* link : m_OffMeshLinks)
        link->SetManagerIndex(-1);
    // Cleanup leaves the carving and the crowd in place for the next mesh, so their release falls
    // to the destructor.
    if (m_Carving != nullptr)
        ORVEX_DELETE(m_Carving, kMemAI);
    if (m_Crowd != nullptr)
        ORVEX_DELETE(m_Crowd, kMemAI);
    ORVEX_DELETE(m_BuildManager, kMemAI);
}

// Builds the mesh, its query, the height query, the crowd and the carving in that order. Any
// failure logs the step and leaves m_Mesh null, which is how the rest of the class recognises that
// there is no mesh. As it starts with Cleanup, surfaces of an earlier mesh are gone afterwards
// even when it fails.
bool NavMeshManager::CreateMesh()
{
    Cleanup();
    m_Mesh = NewNavObject<NavMesh>();
    if (m_Mesh == nullptr)
    {
        LogCreateFailure("Out of memory");
        return false;
    }
    m_Query = NewNavObject<NavMeshQuery>(m_Mesh, kManagerQueryNodes);
    // A query can exist and still have failed to initialise; Cleanup frees it along with the mesh.
    if (m_Query == nullptr || NavStatusFailed(m_Query->GetInitStatus()))
    {
        LogCreateFailure("Query allocation");
        Cleanup();
        return false;
    }
    m_HeightQuery = NewNavObject<HeightMeshQuery>();
    if (m_HeightQuery == nullptr)
    {
        LogCreateFailure("Height query allocation");
        Cleanup();
        return false;
    }

    // A crowd left from an earlier mesh is used again with its avoidance sets and only bound to
    // the new mesh below.
    bool crowdReady = true;
    if (m_Crowd == nullptr)
    {
        m_Crowd = ORVEX_NEW(CrowdManager, kMemAI)();
        crowdReady = m_Crowd->Init(4);
        if (crowdReady)
        {
            // Avoidance qualities 1 to 4: set 0's weights with finer sampling each step.
            static const uint8_t kSampling[4][3] = { { 5, 2, 1 }, { 5, 2, 2 }, { 7, 2, 3 }, { 7, 3, 3 } };
            const AvoidanceParams base = *m_Crowd->GetAvoidanceParams(0);
            // Row i goes to set i + 1, as set 0 is the base: row 2 gives set 3 with 7 divisions, 2
            // rings and depth 3.
            for (int i = 0; i < 4; ++i)
            {
                AvoidanceParams p = base;
                p.divisions = kSampling[i][0];
                p.rings = kSampling[i][1];
                p.depth = kSampling[i][2];
                m_Crowd->SetAvoidanceParams(i + 1, p);
            }
        }
        else
        {
            // Dropped, so that the next CreateMesh starts with a new crowd and does not take this
            // one for a ready one.
            ORVEX_DELETE(m_Crowd, kMemAI);
            m_Crowd = nullptr;
        }
    }
    if (crowdReady)
    {
        // Passed on for a reused crowd as well, which may still hold values that Cleanup has since
        // reset in the members.
        m_Crowd->SetPredictionTime(m_PredictionTime);
        m_Crowd->SetPathIterationsPerUpdate(m_PathIterations);
        crowdReady = m_Crowd->SetNavMesh(m_Mesh, m_HeightQuery, kManagerQueryNodes);
    }
    if (!crowdReady)
    {
        LogCreateFailure("Crowd initialization");
        Cleanup();
        return false;
    }
    if (m_Carving == nullptr)
        m_Carving = ORVEX_NEW(NavMeshCarving, kMemAI)(*this);
    // Obstacles can have registered before this mesh existed. They hear of it only now, when the
    // queries, the crowd and the carving are all in place.
    for (RegisteredObstacle& o : m_Obstacles)
        o.obstacle->OnNavMeshChanged();
    return true;
}

// Takes down the mesh and whatever points into it. The components let go first, then the crowd is
// unbound, then the queries are deleted before the mesh they work on. Without a mesh it only
// repeats the component calls and the resets, so it can be called at any stage of a failed
// CreateMesh.
void NavMeshManager::Cleanup()
{
    // A running carve job reads the surfaces' baked data: finish it before anything goes.
    if (m_Carving != nullptr && m_Mesh != nullptr)
        m_Carving->ApplyResults();
    for (NavMeshAgent* agent : m_Agents)
        agent->RemoveFromCrowd();
    for (RegisteredObstacle& o : m_Obstacles)
        o.obstacle->OnNavMeshCleanup();
    for (OffMeshLink* link : m_OffMeshLinks)
        link->RemoveLink();
    // Unbound while both objects still exist, so that the crowd, which lives on, keeps no pointer
    // to a deleted mesh or height query.
    if (m_Crowd != nullptr && m_Mesh != nullptr)
        m_Crowd->SetNavMesh(nullptr, nullptr, 0);
    if (m_HeightQuery != nullptr)
        ORVEX_DELETE(m_HeightQuery, kMemAI);
    if (m_Query != nullptr)
        ORVEX_DELETE(m_Query, kMemAI);
    if (m_Mesh != nullptr)
        ORVEX_DELETE(m_Mesh, kMemAI);
    m_HeightQuery = nullptr;
    m_Query = nullptr;
    m_Mesh = nullptr;
    m_Surfaces.clear();
    // Values set for one mesh do not carry over to the next.
    m_PredictionTime = 2.0f;
    m_PathIterations = 100;
}

// Surfaces, registered links and connections still in the mesh keep it alive; agents and obstacles
// do not. It may delete the mesh, so callers must not use m_Mesh or a surface pointer after it
// without checking again.
void NavMeshManager::CleanupIfUnused()
{
    if (m_Mesh != nullptr && m_Surfaces.empty() && m_OffMeshLinks.empty() && m_Mesh->GetFirstOffMeshConnection() == nullptr)
        Cleanup();
}

// Writes the entry's position into index, which is the handle for UnregisterObstacle. The obstacle
// joins the list after CreateMesh, so the OnNavMeshChanged round in there does not reach it, and
// it is registered even if no mesh could be made.
void NavMeshManager::RegisterObstacle(NavMeshObstacle& obstacle, int32_t& index)
{
    if (m_Mesh == nullptr)
        CreateMesh();
    index = int32_t(m_Obstacles.size());
    // No carving handle is -1 and no crowd handle is 0; SyncObstacles obtains whichever the
    // obstacle needs.
    m_Obstacles.push_back(RegisteredObstacle{ &obstacle, -1, 0 });
    // RegisterAgent has the mirror of this check, so the component that registers second gives the
    // warning. Registration stands either way.
    if (GameObject* go = obstacle.GetGameObjectPtr())
        if (const NavMeshAgent* agent = go->QueryComponent<NavMeshAgent>(); agent != nullptr && agent->GetManagerIndex() != -1)
            WarningStringObject("NavMeshAgent and NavMeshObstacle components are active at the same time. This can lead to errorneous behavior.",
                go->GetInstanceID());
}

// Fills the gap with the last entry, so another obstacle's index can change: with A, B and C
// registered, removing index 0 moves C there and tells it so. An index out of range is only reset
// to -1.
void NavMeshManager::UnregisterObstacle(int32_t& index)
{
    if (index < 0 || size_t(index) >= m_Obstacles.size())
    {
        index = -1;
        return;
    }
    // Both handles are given back before the entry is overwritten, because no other place in the
    // manager knows them.
    RegisteredObstacle& o = m_Obstacles[index];
    if (o.carvingHandle != -1 && m_Carving != nullptr)
        m_Carving->RemoveObstacle(o.carvingHandle);
    if (o.crowdHandle != 0 && m_Crowd != nullptr)
        m_Crowd->RemoveObstacle(o.crowdHandle);
    m_Obstacles[index] = m_Obstacles.back();
    m_Obstacles.pop_back();
    // False when the entry removed was the last one: then nothing moved and nobody needs a new
    // index.
    if (size_t(index) < m_Obstacles.size())
        m_Obstacles[index].obstacle->SetManagerHandle(index);
    index = -1;
    CleanupIfUnused();
}

// Gives each obstacle one role per pass. One that carves and is not moving cuts the mesh; any
// other is something for the crowd to avoid. A carving obstacle that sets off therefore changes
// over to the crowd at the next pass, and back once IsMoving is false again.
void NavMeshManager::SyncObstacles()
{
    for (RegisteredObstacle& o : m_Obstacles)
    {
        NavMeshObstacle& obstacle = *o.obstacle;
        obstacle.UpdateState();
        const bool carves = obstacle.m_Carve && !obstacle.IsMoving();
        if (m_Carving != nullptr)
        {
            // The handle shows whether the carving already has the obstacle, so a call is made
            // only when the role changes.
            if (carves && o.carvingHandle == -1)
                m_Carving->AddObstacle(obstacle, o.carvingHandle);
            else if (!carves && o.carvingHandle != -1)
                m_Carving->RemoveObstacle(o.carvingHandle);
        }
        if (m_Crowd == nullptr)
            continue;
        if (carves)
        {
            if (o.crowdHandle != 0)
                m_Crowd->RemoveObstacle(o.crowdHandle);
            o.crowdHandle = 0;
            continue;
        }
        // Taken on first need; position, velocity and shape are then passed on at every pass,
        // whether they changed or not.
        if (o.crowdHandle == 0)
            o.crowdHandle = m_Crowd->AddObstacle();
        Vector3f centre, xAxis, yAxis, zAxis;
        obstacle.GetWorldCenterAndAxes(centre, xAxis, yAxis, zAxis);
        m_Crowd->SetObstaclePositionVelocity(o.crowdHandle, centre, obstacle.GetVelocity());
        if (obstacle.m_Shape == NavMeshObstacle::kShapeBox)
            m_Crowd->SetObstacleBox(o.crowdHandle, obstacle.GetWorldExtents(), xAxis, yAxis, zAxis);
        else
            m_Crowd->SetObstacleCapsule(o.crowdHandle, obstacle.GetWorldExtents(), xAxis, yAxis, zAxis);
    }
}

// One navigation step. Scripts go first; then the mesh takes the carving results, the links
// connect to what it has become, and the crowd moves over the outcome. The build manager is
// stepped last, with or without a mesh.
void NavMeshManager::Update()
{
    if (ScriptRuntimeIsStarted())
        if (NavMeshScriptingClasses* classes = GetNavMeshScriptingClasses(); classes != nullptr && classes->preUpdate != nullptr)
            ScriptMethodCall(classes->preUpdate).Invoke();
    if (m_Mesh != nullptr)
    {
        // Carving started by the previous obstacle step becomes visible now.
        if (m_Carving != nullptr)
            m_Carving->ApplyResults();
        // Agents halfway along a link follow it when its component makes the connection again.
        struct OnLink
        {
            size_t agent;
            int32_t userID;
        };
        // The user IDs are noted before the links are updated, because the handle an agent holds
        // may no longer resolve once its link has been connected anew.
        dynamic_array<OnLink> onLinks(kMemTempAlloc);
        for (size_t i = 0; i < m_Agents.size(); ++i)
        {
            int32_t userID = 0;
            const PolygonRef current = m_Agents[i]->GetCurrentOffMeshLinkHandle();
            // Connections loaded with a surface carry user ID 0. No component makes them again, so
            // agents on them need no new handle.
            if (current != 0 && !NavStatusFailed(m_Mesh->GetOffMeshConnectionUserID(current, userID)) && userID != 0)
                onLinks.push_back(OnLink{ i, userID });
        }
        for (size_t i = 0; i < m_OffMeshLinks.size(); ++i)
        {
            if (IsWorldPlaying())
                m_OffMeshLinks[i]->UpdateIfMoved();
            else
                m_OffMeshLinks[i]->UpdateLink();
        }
        // The entries are positions in m_Agents, so the registry must keep its order between the
        // two loops. Where the component is gone or has no connection, the agent keeps the handle
        // it had.
        for (const OnLink& entry : onLinks)
            if (const OffMeshLink* link = dynamic_pptr_cast<OffMeshLink>(Object::IDToPointer(entry.userID)); link != nullptr && link->GetConnection() != 0)
                m_Agents[entry.agent]->SetCurrentOffMeshLinkHandle(link->GetConnection());
        const TimeManager* time = GetTimeManagerIfExists();
        // Without a time manager the step is 0, and UpdateCrowd returns at once.
        UpdateCrowd(time != nullptr ? time->GetDeltaTime() : 0.0f);
    }
    m_BuildManager->Update();
}

// An agent, unlike an obstacle or a link, does not bring a mesh into being. It can wait in the
// registry until ReattachComponents gives it a place in the crowd.
void NavMeshManager::RegisterAgent(NavMeshAgent& agent, int32_t& index)
{
    index = int32_t(m_Agents.size());
    m_Agents.push_back(&agent);
    if (GameObject* go = agent.GetGameObjectPtr())
        if (const NavMeshObstacle* obstacle = go->QueryComponent<NavMeshObstacle>(); obstacle != nullptr && obstacle->GetManagerHandle() != -1)
            WarningStringObject("NavMeshAgent and NavMeshObstacle components are active at the same time. This can lead to errorneous behavior.",
                go->GetInstanceID());
}

// Swaps the last agent into the gap, as for obstacles, so the order in which transform changes go
// out can shift. There is no CleanupIfUnused here, since agents do not count towards keeping the
// mesh.
void NavMeshManager::UnregisterAgent(int32_t& index)
{
    if (index < 0 || size_t(index) >= m_Agents.size())
    {
        index = -1;
        return;
    }
    m_Agents[index] = m_Agents.back();
    m_Agents.pop_back();
    if (size_t(index) < m_Agents.size())
        m_Agents[index]->SetManagerIndex(index);
    index = -1;
}

// Called after tiles have come into the mesh, to give agents and links that are not yet on it
// another try.
void NavMeshManager::ReattachComponents()
{
    for (NavMeshAgent* agent : m_Agents)
        agent->AddToCrowdIfMissing();
    for (OffMeshLink* link : m_OffMeshLinks)
        link->AddIfMissing();
}

// Only enters the link in the registry; the connection is made separately through
// AddOffMeshConnection, which needs the mesh created here. The link stays registered even when
// that creation fails.
void NavMeshManager::RegisterOffMeshLink(OffMeshLink& link, int32_t& index)
{
    if (m_Mesh == nullptr)
        CreateMesh();
    index = int32_t(m_OffMeshLinks.size());
    m_OffMeshLinks.push_back(&link);
}

void NavMeshManager::UnregisterOffMeshLink(int32_t& index)
{
    if (index < 0 || size_t(index) >= m_OffMeshLinks.size())
    {
        index = -1;
        return;
    }
    m_OffMeshLinks[index] = m_OffMeshLinks.back();
    m_OffMeshLinks.pop_back();
    if (size_t(index) < m_OffMeshLinks.size())
        m_OffMeshLinks[index]->SetManagerIndex(index);
    index = -1;
    // This link may have been the last thing that kept the mesh.
    CleanupIfUnused();
}

// Adds a connection of zero width on behalf of a component and returns its reference, or 0 when
// there is no mesh. The user ID is what lets Update find the component again from the connection.
PolygonRef NavMeshManager::AddOffMeshConnection(const Vector3f& start, const Vector3f& end, int32_t userID, int32_t bidirectional, uint32_t area,
    int32_t agentTypeID)
{
    if (m_Mesh == nullptr)
        return 0;
    OffMeshConnectionParams p{};
    p.start = start;
    p.end = end;
    p.up = Vector3f(0.0f, 1.0f, 0.0f);
    p.width = 0.0f;
    p.costModifier = -1.0f;
    p.bidirectional = uint8_t(bidirectional);
    // One flag bit per area: area 3 gives 1 << 3 = 8. The mask keeps the shift below 32, so area
    // 35 shares that bit while p.area still says 35.
    p.flags = 1u << (area & 31);
    p.area = uint8_t(area);
    p.linkType = 0;
    p.userID = userID;
    p.agentTypeID = agentTypeID;
    // x is the agent's radius and y its climb, the same pair that AddSurface passes for links
    // stored with the data.
    const Vector3f extents = GetQueryExtents(agentTypeID);
    return m_Mesh->AddOffMeshConnection(p, extents.x, extents.y);
}

void NavMeshManager::RemoveOffMeshConnection(PolygonRef ref)
{
    if (m_Mesh != nullptr)
        m_Mesh->RemoveOffMeshConnection(ref);
}

void NavMeshManager::SetOffMeshConnectionCostModifier(PolygonRef ref, float cost)
{
    if (m_Mesh != nullptr)
        m_Mesh->SetOffMeshConnectionCostModifier(ref, cost);
}

// The flags double as the on/off state, with 0 as off. Switching on derives the bit from the
// stored area, so a connection of area 2 goes from 4 to 0 and back to 4. When the state already
// fits, nothing is written.
void NavMeshManager::SetOffMeshConnectionActivated(PolygonRef ref, bool activated)
{
    if (m_Mesh == nullptr)
        return;
    uint32_t flags = 0;
    uint8_t area = 0;
    m_Mesh->GetPolyFlagsAndArea(ref, &flags, &area);
    if (activated && flags == 0)
        m_Mesh->SetOffMeshConnectionFlags(ref, 1u << (area & 31));
    else if (!activated && flags != 0)
        m_Mesh->SetOffMeshConnectionFlags(ref, 0);
}

// start and end are left untouched when it returns false.
bool NavMeshManager::GetOffMeshConnectionEndPoints(PolygonRef ref, Vector3f& start, Vector3f& end) const
{
    const OffMeshConnection* connection = m_Mesh != nullptr ? m_Mesh->GetOffMeshConnection(ref) : nullptr;
    if (connection == nullptr)
        return false;
    start = connection->ends[0].position;
    end = connection->ends[1].position;
    return true;
}

// Makes one job for each full ten agents and one more, 16 at most, a number reached at 150 agents.
// Each run takes an equal share of what is left, so sizes differ by one at most: 25 agents make 3
// jobs, with 25 / 3 = 8, 17 / 2 = 8 and 9 / 1 = 9. No run is empty, and entries of runs past the
// returned count are not written.
int NavMeshManager::SplitAgentRuns(int agentCount, int runs[16])
{
    if (agentCount <= 0)
        return 0;
    const int jobs = std::min(agentCount / 10 + 1, 16);
    int left = agentCount;
    for (int k = 0; k < jobs; ++k)
    {
        runs[k] = left / (jobs - k);
        left -= runs[k];
    }
    return jobs;
}

namespace
{
// Each job's result slots start on a cache line of their own, in both result arrays: the jobs
// run side by side, and runs of about ten agents would otherwise share every line of the flags
// with the job before and after them.
constexpr int kTransformSyncSlotsPerLine = 16; // 64 bytes of flags; 128 of transform pointers
constexpr size_t kTransformSyncLineBytes = 64;
// How many agents ahead the dispatch asks for the storage of the transforms it writes next.
constexpr int kTransformSyncPrefetchDistance = 8;
// A result's change bits and, above them, the job's preview of their dispatch.
constexpr uint32_t kTransformSyncPreviewShift = 28;
// The low 28 bits, which leaves the top four for the preview, values 0 to 15.
constexpr uint32_t kTransformSyncBitsMask = (1u << kTransformSyncPreviewShift) - 1;

// On lines of its own too: the jobs read it while the main thread works on the stack beside it.
struct alignas(kTransformSyncLineBytes) TransformSyncJob
{
    // Points into the registry and into arrays on the caller's side, so all of them, and this
    // struct, must last until the fence completes.
    NavMeshAgent* const* agents;
    Transform** transforms;
    uint32_t* flags;
    // Per job: the first agent in the registry, the first result slot and the number of agents.
    // The two starts differ because slots are rounded up to whole lines. 16 is the most jobs
    // SplitAgentRuns makes.
    int first[16];
    int firstSlot[16];
    int count[16];
    float deltaTime;
};

// Handles one run: each agent writes its crowd state into its transform, and the transform and its
// flags go into the run's own slots, so the jobs share no element of the result arrays. The change
// notices are left to the calling thread.
void RunTransformSyncJob(void* userData, unsigned index)
{
    TransformSyncJob& job = *static_cast<TransformSyncJob*>(userData);
    NavMeshAgent* const* agents = job.agents + job.first[index];
    Transform** transforms = job.transforms + job.firstSlot[index];
    uint32_t* flags = job.flags + job.firstSlot[index];
    for (int i = 0; i < job.count[index]; ++i)
    {
        const uint32_t bits = agents[i]->UpdateTransformFromCrowd(job.deltaTime, transforms[i]);
        // The dispatch's verdict comes from here, where the transform's storage is in this
        // core's cache: what it would not do, the main thread need not look at.
        const uint32_t preview = bits != 0 && transforms[i] != nullptr ? static_cast<uint32_t>(transforms[i]->PreviewChangeDispatch(NavMeshAgent::GetTypeStatic())) : 0u;
        // The shift binds tighter than the or, so only the preview moves up. The bits themselves
        // have to stay below 1 << 28, or they would be read back as part of the preview.
        flags[i] = bits | preview << kTransformSyncPreviewShift;
    }
}

// The first element of an array with slack for one line that starts a cache line.
template<class T>
T* FirstOnALine(dynamic_array<T>& array)
{
    // An address 24 bytes into a line needs (64 - 24) % 64 = 40 more bytes, which is 10 flags or 5
    // pointers of 8 bytes. The outer modulo turns a full 64 into 0 for an array that starts on a
    // line already.
    const uintptr_t address = reinterpret_cast<uintptr_t>(array.data());
    const size_t skip = ((kTransformSyncLineBytes - address % kTransformSyncLineBytes) % kTransformSyncLineBytes) / sizeof(T);
    return array.data() + skip;
}
}

// A step of 0 moves neither the crowd nor the transforms. Otherwise the transforms are synced
// straight after the crowd step whose results they carry.
void NavMeshManager::UpdateCrowd(float deltaTime)
{
    if (deltaTime == 0.0f || m_Agents.empty() || m_Crowd == nullptr)
        return;
    m_Crowd->Update(deltaTime);
    SyncAgentTransforms(deltaTime);
}

// Works in two phases. Jobs first update the transforms side by side and leave change bits and a
// dispatch preview for each agent; then the calling thread walks the slots in order and sends the
// notices. These may run handlers that touch any other object, so they wait until every job is
// done.
void NavMeshManager::SyncAgentTransforms(float deltaTime)
{
    const int n = int(m_Agents.size());
    if (n == 0)
        return;
    TransformSyncJob job;
    job.agents = m_Agents.data();
    job.deltaTime = deltaTime;
    const int jobs = SplitAgentRuns(n, job.count);
    int slots = 0;
    // The loop's last part reads count with the old k and only then moves k on, so first grows by
    // the length of the run just placed.
    for (int k = 0, first = 0; k < jobs; first += job.count[k++])
    {
        job.first[k] = first;
        job.firstSlot[k] = slots;
        // Rounds up to whole lines: 10 agents take 16 slots and 17 take 32. Runs of 8, 8 and 9
        // agents start at agents 0, 8 and 16 but at slots 0, 16 and 32.
        slots += (job.count[k] + kTransformSyncSlotsPerLine - 1) / kTransformSyncSlotsPerLine * kTransformSyncSlotsPerLine;
    }
    // 64 / 4 = 16 spare elements, enough for FirstOnALine to skip within a line in the flags, and
    // more than enough in the wider pointers.
    const size_t slack = kTransformSyncLineBytes / sizeof(uint32_t);
    // Every slot of a run is written by its job before anything reads it: the arrays are not
    // filled first (which would only pull their lines to this core for the jobs to take back).
    dynamic_array<Transform*> transforms(kMemTempAlloc);
    dynamic_array<uint32_t> flags(kMemTempAlloc);
    transforms.resize_uninitialized(size_t(slots) + slack);
    flags.resize_uninitialized(size_t(slots) + slack);
    job.transforms = FirstOnALine(transforms);
    job.flags = FirstOnALine(flags);
    JobFence fence;
    ScheduleJobForEach(fence, &RunTransformSyncJob, &job, jobs, nullptr);
    // The job struct and both arrays are locals, and the results are read next: nothing below may
    // run before this wait.
    CompleteJobFence(fence);
    // The agents' own writes reach every other listener, not the agents themselves; the changes
    // go out in registry order.
    MessageHandler& messages = GetMessageHandler();
    // Switched on again at the end. A return added in between would leave the agents without
    // transform notices from then on.
    messages.SetMessageEnabled(NavMeshAgent::GetTypeStatic(), Messages::kTransformChanged, false);
    // The jobs ran on other cores, whose caches now hold the lines of the transforms' storage
    // that the dispatch writes (the change flags, the hierarchy's queue entry beside the change
    // marks the jobs set): they are asked for with the intent to write a few agents ahead, so
    // that their transfers overlap instead of each one stalling the dispatch in turn.
    // Only the transforms whose dispatch does something are asked for; the others' storage is
    // never touched here.
    int aheadJob = 0, aheadIndex = 0;
    // Walks the same slots as the dispatch loop below with a cursor of its own. Null stands for
    // the end of the runs as well as for a transform with nothing to dispatch; prefetch skips
    // both.
    auto nextAhead = [&]() -> const Transform* {
        while (aheadJob < jobs && aheadIndex >= job.count[aheadJob])
        {
            ++aheadJob;
            aheadIndex = 0;
        }
        if (aheadJob == jobs)
            return nullptr;
        const int slot = job.firstSlot[aheadJob] + aheadIndex++;
        // The jobs' own results come from the workers' caches too.
        __builtin_prefetch(job.flags + slot + kTransformSyncSlotsPerLine);
        if ((job.flags[slot] >> kTransformSyncPreviewShift) == Transform::kChangeDispatchNothing)
            return nullptr;
        return job.transforms[slot];
    };
    auto prefetch = [](const Transform* t) {
        if (t == nullptr)
            return;
        const TransformAccess access = t->GetTransformAccess();
        if (access.hierarchy == nullptr)
            return;
        __builtin_prefetch(access.hierarchy, 1);
        __builtin_prefetch(&access.hierarchy->dispatchListIndex, 1);
        __builtin_prefetch(access.hierarchy->changeFlags + access.index, 1);
    };
    // Asks for agents 0 to 7 up front. Turn i of the loop below then asks for agent i + 8, which
    // keeps the distance constant.
    for (int i = 0; i < kTransformSyncPrefetchDistance; ++i)
        prefetch(nextAhead());
    // The jobs' previews hold until a handler may have run: a handler can change any other
    // object (add a listener, move a transform), so after the first full dispatch every later one
    // is full again.
    bool previewsHold = true;
    for (int k = 0; k < jobs; ++k)
        for (int i = 0; i < job.count[k]; ++i)
        {
            // Comes before every continue, so that the cursor advances once per agent, skipped
            // ones included.
            prefetch(nextAhead());
            const int slot = job.firstSlot[k] + i;
            const uint32_t bits = job.flags[slot] & kTransformSyncBitsMask;
            if (bits == 0 || job.transforms[slot] == nullptr)
                continue;
            const uint32_t preview = job.flags[slot] >> kTransformSyncPreviewShift;
            if (previewsHold && preview == Transform::kChangeDispatchNothing)
                continue;
            // Leaves previewsHold as it is: only the full dispatch below counts as a possible
            // handler run.
            if (previewsHold && preview == Transform::kChangeDispatchQueueOnly)
            {
                QueueChangedHierarchy(*job.transforms[slot]->GetTransformAccess().hierarchy);
                continue;
            }
            job.transforms[slot]->SetChangedAndDispatch(bits);
            previewsHold = false;
        }
    messages.SetMessageEnabled(NavMeshAgent::GetTypeStatic(), Messages::kTransformChanged, true);
}

// Obstacles are synced first, so that Prepare sees the present set of carving ones. The crowd gets
// its obstacles even while there is no carving object.
void NavMeshManager::UpdateObstacles()
{
    SyncObstacles();
    if (m_Carving == nullptr)
        return;
    m_Carving->Prepare();
    m_Carving->Schedule();
    // While the world plays the jobs run on until the next navigation update applies them.
    if (!IsWorldPlaying())
        m_Carving->ApplyResults();
}

// The result may be cast back because this overload is only reached through a manager that is not
// const.
NavMeshManager::LoadedSurface* NavMeshManager::FindSurface(int32_t surfaceID)
{
    return const_cast<LoadedSurface*>(static_cast<const NavMeshManager*>(this)->FindSurface(surfaceID));
}

// A binary search, which relies on AddSurface keeping m_Surfaces sorted by ID. The pointer leads
// into that array and is good only until a surface is added or removed. Unknown IDs give null.
const NavMeshManager::LoadedSurface* NavMeshManager::FindSurface(int32_t surfaceID) const
{
    const LoadedSurface* at = std::lower_bound(m_Surfaces.begin(), m_Surfaces.end(), surfaceID,
        [](const LoadedSurface& s, int32_t id) { return s.surfaceID < id; });
    return at != m_Surfaces.end() && at->surfaceID == surfaceID ? at : nullptr;
}

// Scenes that bring the same data share one surface: the second scene gets an entry of its own
// with the first one's surface ID, and OnSceneUnloaded looks through these entries before it
// removes the surface. A failed load is entered with ID 0, so adding that data again tries the
// load anew.
void NavMeshManager::AddSceneData(SceneHandle scene, NavMeshData* data)
{
    if (data == nullptr)
        return;
    int32_t surfaceID = 0;
    for (const SceneNavMeshData& entry : m_SceneData)
        if (entry.data == data)
        {
            surfaceID = entry.surfaceID;
            break;
        }
    if (surfaceID == 0)
        surfaceID = LoadData(data);
    m_SceneData.push_back(SceneNavMeshData{ data, scene, surfaceID });
}

// Returns the new surface's ID, or 0 on failure. Unlike AddSceneData it does not look for an
// earlier load, so loading the same data twice gives two surfaces.
int32_t NavMeshManager::LoadData(NavMeshData* data)
{
    if (data == nullptr)
        return 0;
    if (m_Mesh == nullptr && !CreateMesh())
        return 0;
    const int32_t surfaceID = AddSurface(*data);
    if (surfaceID == 0)
    {
        // The mesh may have been made just for this data; if nothing else uses it, it goes again.
        CleanupIfUnused();
        return 0;
    }
    // Carved before the components are attached, so that agents and links settle on the tiles as
    // the obstacles leave them.
    RefreshCarving(surfaceID);
    ReattachComponents();
    return surfaceID;
}

// Carves a new or changed surface at once instead of at the next obstacle step. The first
// ApplyResults ends work begun before the change, and the last one waits for the new work, so the
// caller goes on with a mesh that has its holes.
void NavMeshManager::RefreshCarving(int32_t surfaceID)
{
    if (m_Carving == nullptr)
        return;
    m_Carving->ApplyResults();
    SyncObstacles();
    m_Carving->AddSurface(surfaceID);
    m_Carving->Prepare();
    m_Carving->Schedule();
    m_Carving->ApplyResults();
}

// Loads the tiles all or nothing: the first failure removes those added before it and the surface
// itself, and returns 0. The entry joins m_Surfaces only at the end, so FindSurface does not find
// a surface that is half loaded.
int32_t NavMeshManager::AddSurface(NavMeshData& data)
{
    const NavMeshBuildSettings& settings = data.m_NavMeshBuildSettings;
    // GetQueryExtents falls back to these values. The data handled most recently decides them,
    // even if its tiles then fail to load.
    m_FallbackExtents = Vector3f(settings.agentRadius, settings.agentClimb, settings.agentRadius);
    const int32_t surfaceID = m_Mesh->CreateSurface(int32_t(data.m_NavMeshTiles.size()), settings, data.m_Position, data.m_Rotation);

    LoadedSurface surface;
    surface.surfaceID = surfaceID;
    surface.data = &data;
    // Runs parallel to m_NavMeshTiles; 0 marks a tile that is not in the mesh, such as one with an
    // empty blob.
    surface.tileRefs.resize_initialized(data.m_NavMeshTiles.size(), PolygonRef(0));
    for (size_t i = 0; i < data.m_NavMeshTiles.size(); ++i)
    {
        dynamic_array<uint8_t>& blob = data.m_NavMeshTiles[i].m_MeshData;
        if (blob.empty())
            continue;
        PolygonRef ref = 0;
        // Passed without kTileFreeData: the blob still belongs to the data and the tile uses it in
        // place, so the array must neither move nor go while the tile is loaded. TileHoldsBlob
        // builds on that too.
        const QueryStatus status = m_Mesh->AddTile(blob.data(), int32_t(blob.size()), 0, surfaceID, &ref);
        if (NavStatusFailed(status))
        {
            for (PolygonRef added : surface.tileRefs)
                if (added != 0)
                    m_Mesh->RemoveTile(added, surfaceID, nullptr, nullptr);
            m_Mesh->RemoveSurface(surfaceID);
            if (status & (kStatusWrongMagic | kStatusWrongVersion))
                ErrorString("Loading NavMesh failed - wrong format. Please rebake the NavMesh.");
            else if (status & kStatusOutOfMemory)
                ErrorString("Loading NavMesh failed - out of memory.");
            else
            {
                char text[96];
                std::snprintf(text, sizeof(text), "Loading NavMesh tile #%d failed. Error code: %x", int(i), unsigned(status));
                ErrorString(text);
            }
            return 0;
        }
        surface.tileRefs[i] = ref;
    }
    m_HeightQuery->AddHeightData(surfaceID, &data.m_HeightMeshes, &data.m_Heightmaps, settings.cellSize, settings.agentClimb);
    for (const AutoOffMeshLinkData& link : data.m_OffMeshLinks)
    {
        OffMeshConnectionParams p{};
        p.start = link.m_Start;
        p.end = link.m_End;
        p.up = Vector3f(0.0f, 1.0f, 0.0f);
        p.width = 0.0f;
        p.costModifier = -1.0f;
        p.bidirectional = link.m_LinkDirection;
        p.flags = 1u << (link.m_Area & 31);
        p.area = link.m_Area;
        p.linkType = link.m_LinkType;
        p.userID = 0;
        p.agentTypeID = data.m_AgentTypeID;
        // A connection that cannot be added is left out and does not fail the surface.
        const PolygonRef ref = m_Mesh->AddOffMeshConnection(p, settings.agentRadius, settings.agentClimb);
        if (ref != 0)
            surface.offMeshRefs.push_back(ref);
    }
    // Inserting at the lower bound keeps the order by ID that FindSurface needs.
    LoadedSurface* at = std::lower_bound(m_Surfaces.begin(), m_Surfaces.end(), surfaceID,
        [](const LoadedSurface& s, int32_t id) { return s.surfaceID < id; });
    m_Surfaces.insert(at, surface);
    return surfaceID;
}

void NavMeshManager::RemoveSurface(int32_t surfaceID)
{
    // Applied before the lookup, so that the tile references removed below are the current ones.
    if (m_Carving != nullptr)
        m_Carving->ApplyResults();
    LoadedSurface* surface = FindSurface(surfaceID);
    if (surface == nullptr)
        return;
    m_HeightQuery->RemoveHeightData(surfaceID);
    for (PolygonRef ref : surface->tileRefs)
        if (ref != 0)
            m_Mesh->RemoveTile(ref, surfaceID, nullptr, nullptr);
    for (PolygonRef ref : surface->offMeshRefs)
        m_Mesh->RemoveOffMeshConnection(ref);
    // surface points into the array and must not be used past this erase; the mesh is addressed by
    // the ID.
    m_Surfaces.erase(surface);
    m_Mesh->RemoveSurface(surfaceID);
    CleanupIfUnused();
}

// Replaces the content of out. There can be several IDs, since LoadData makes a new surface on
// each call.
void NavMeshManager::GetSurfacesOfData(dynamic_array<int32_t>& out, const NavMeshData* data) const
{
    out.clear();
    for (const LoadedSurface& surface : m_Surfaces)
        if (surface.data == data)
            out.push_back(surface.surfaceID);
}

// Takes the data out of the surface and scene lists and lets the build manager drop it too, so
// that the data can be destroyed afterwards.
void NavMeshManager::PurgeData(const NavMeshData* data)
{
    dynamic_array<int32_t> surfaces(kMemTempAlloc);
    // Collected first, because RemoveSurface erases from m_Surfaces and would upset a loop over
    // it.
    GetSurfacesOfData(surfaces, data);
    for (int32_t surfaceID : surfaces)
        RemoveSurface(surfaceID);
    for (size_t i = 0; i < m_SceneData.size();)
    {
        // The last entry now sits at i and has yet to be looked at, so i moves on only when
        // nothing was erased.
        if (m_SceneData[i].data == data)
            m_SceneData.erase_swap_back(m_SceneData.begin() + i);
        else
            ++i;
    }
    m_BuildManager->Purge(data);
}

void NavMeshManager::OnSceneUnloaded(SceneHandle scene)
{
    for (size_t i = 0; i < m_SceneData.size(); ++i)
    {
        if (m_SceneData[i].scene != scene)
            continue;
        const int32_t surfaceID = m_SceneData[i].surfaceID;
        m_SceneData.erase_swap_back(m_SceneData.begin() + i);
        // An entry that remains with this ID means another scene still uses the surface. With the
        // same data in two scenes, the first unload ends here and the second removes the surface.
        for (const SceneNavMeshData& entry : m_SceneData)
            if (entry.surfaceID == surfaceID)
                return;
        RemoveSurface(surfaceID);
        return;
    }
}

// The surfaces stay loaded; their entries simply follow the scene they now belong to.
void NavMeshManager::OnScenesMerged(SceneHandle from, SceneHandle to)
{
    for (SceneNavMeshData& entry : m_SceneData)
        if (entry.scene == from)
            entry.scene = to;
}

// Appends to out, and names data loaded as several surfaces once for each of them.
void NavMeshManager::GetUsedDataInstanceIDs(dynamic_array<int32_t>& out) const
{
    for (const LoadedSurface& surface : m_Surfaces)
        out.push_back(surface.data->GetInstanceID());
}

// Appends bounds read from the baked headers, not from the mesh, so tiles that carving has
// replaced or taken out are listed as well. The index reported is the one GetTileData expects.
void NavMeshManager::GetTileBounds(dynamic_array<TileBounds>& out) const
{
    size_t total = 0;
    for (const LoadedSurface& surface : m_Surfaces)
        total += surface.data->m_NavMeshTiles.size();
    out.reserve(total);
    for (const LoadedSurface& surface : m_Surfaces)
    {
        const dynamic_array<NavMeshTileData>& tiles = surface.data->m_NavMeshTiles;
        for (size_t i = 0; i < tiles.size(); ++i)
        {
            // A blob too short for its header has no bounds to read (it never loaded either).
            if (tiles[i].m_MeshData.size() < sizeof(NavMeshTileHeader))
                continue;
            // Copied out because the blob is a plain byte array with no promised alignment for the
            // header type.
            NavMeshTileHeader h;
            std::memcpy(&h, tiles[i].m_MeshData.data(), sizeof(h));
            out.push_back(TileBounds{ Vector3f(h.boundsMin[0], h.boundsMin[1], h.boundsMin[2]),
                Vector3f(h.boundsMax[0], h.boundsMax[1], h.boundsMax[2]), surface.surfaceID, int32_t(i) });
        }
    }
}

// Gives the baked tile, not what carving has made of it. The pointer leads into the data's own
// array and lasts only as long as that array stays put.
const NavMeshTileData* NavMeshManager::GetTileData(int32_t surfaceID, int32_t tileIndex) const
{
    const LoadedSurface* surface = FindSurface(surfaceID);
    if (surface == nullptr || tileIndex < 0 || size_t(tileIndex) >= surface->data->m_NavMeshTiles.size())
        return nullptr;
    return &surface->data->m_NavMeshTiles[tileIndex];
}

const NavMeshBuildSettings* NavMeshManager::GetSurfaceBuildSettings(int32_t surfaceID) const
{
    const LoadedSurface* surface = FindSurface(surfaceID);
    return surface != nullptr ? &surface->data->m_NavMeshBuildSettings : nullptr;
}

// Takes the tile out of the mesh but keeps its slot and its baked data, so RestoreTile or
// ReplaceTile can fill the slot later. On a slot that is already 0 it does nothing.
void NavMeshManager::RemoveTile(int32_t surfaceID, int32_t tileIndex)
{
    LoadedSurface* surface = FindSurface(surfaceID);
    if (surface == nullptr || tileIndex < 0 || size_t(tileIndex) >= surface->tileRefs.size())
        return;
    PolygonRef& ref = surface->tileRefs[tileIndex];
    if (ref != 0)
        m_Mesh->RemoveTile(ref, surfaceID, nullptr, nullptr);
    ref = 0;
}

void NavMeshManager::RemoveTiles(int32_t surfaceID, const dynamic_array<int32_t>& tileIndices)
{
    for (int32_t index : tileIndices)
        RemoveTile(surfaceID, index);
}

// Compares pointers, not content: a tile loaded from the baked blob uses it in place, while one
// from ReplaceTile has a blob of its own.
bool NavMeshManager::TileHoldsBlob(PolygonRef ref, const NavMeshTileData& tile) const
{
    const NavMeshTile* loaded = ref != 0 ? m_Mesh->GetTileByRef(ref) : nullptr;
    return loaded != nullptr && loaded->data == tile.m_MeshData.data();
}

// Puts the baked tile back into its slot. If the baked blob is loaded already, the tile and its
// reference stay as they are; if the blob is empty or fails to load, the slot ends at 0.
void NavMeshManager::RestoreTile(int32_t surfaceID, int32_t tileIndex)
{
    LoadedSurface* surface = FindSurface(surfaceID);
    if (surface == nullptr || tileIndex < 0 || size_t(tileIndex) >= surface->tileRefs.size())
        return;
    NavMeshTileData& baked = surface->data->m_NavMeshTiles[tileIndex];
    PolygonRef& ref = surface->tileRefs[tileIndex];
    if (TileHoldsBlob(ref, baked))
        return;
    if (ref != 0)
        m_Mesh->RemoveTile(ref, surfaceID, nullptr, nullptr);
    ref = 0;
    if (!baked.m_MeshData.empty() &&
        NavStatusFailed(m_Mesh->AddTile(baked.m_MeshData.data(), int32_t(baked.m_MeshData.size()), 0, surfaceID, &ref)))
        ref = 0;
    if (ref != 0)
        ReattachComponents();
}

// Takes ownership of the blob, which must come from kMemAI: kTileFreeData hands it to the mesh,
// and both failure paths free it here. The slot's reference is overwritten without removing the
// tile behind it, so the caller has to call RemoveTile for that slot first.
void NavMeshManager::ReplaceTile(int32_t surfaceID, int32_t tileIndex, unsigned char* blob, int32_t size)
{
    LoadedSurface* surface = FindSurface(surfaceID);
    if (surface == nullptr || tileIndex < 0 || size_t(tileIndex) >= surface->tileRefs.size())
    {
        // The blob was handed over: a surface that went away must not leak it.
        FreeMemory(blob, kMemAI);
        return;
    }
    PolygonRef ref = 0;
    if (NavStatusFailed(m_Mesh->AddTile(blob, size, kTileFreeData, surfaceID, &ref)))
    {
        FreeMemory(blob, kMemAI);
        ref = 0;
    }
    surface->tileRefs[tileIndex] = ref;
    if (ref != 0)
        ReattachComponents();
}

// Brings the mesh into line with a tile list that has changed, and keeps loaded each tile whose
// baked blob is still in it. Tiles are matched by blob because positions may have shifted: if tile
// 0 was dropped and tile 1 moved up, refs[0] takes over the old reference of tile 1. References
// without a match, such as carved replacements, are removed.
void NavMeshManager::UpdateSurfaceTiles(int32_t surfaceID, const NavMeshBuildSettings& settings, const dynamic_array<int32_t>& addedTileIndices)
{
    // Comes before the matching, which has to see the tiles the mesh ends up with once running
    // jobs are done.
    if (m_Carving != nullptr)
        m_Carving->ApplyResults();
    LoadedSurface* surface = FindSurface(surfaceID);
    if (surface == nullptr)
        return;
    dynamic_array<NavMeshTileData>& tiles = surface->data->m_NavMeshTiles;
    dynamic_array<PolygonRef> refs(tiles.size(), PolygonRef(0), kMemDynamicArray);
    dynamic_array<PolygonRef>& old = surface->tileRefs;
    for (size_t i = 0; i < tiles.size(); ++i)
        for (PolygonRef& candidate : old)
            if (candidate != 0 && TileHoldsBlob(candidate, tiles[i]))
            {
                refs[i] = candidate;
                candidate = 0; // each old reference serves once
                break;
            }
    for (PolygonRef leftover : old)
        if (leftover != 0)
            m_Mesh->RemoveTile(leftover, surfaceID, nullptr, nullptr);
    for (int32_t index : addedTileIndices)
    {
        if (index < 0 || size_t(index) >= tiles.size())
            continue;
        PolygonRef& ref = refs[index];
        if (ref != 0 && !TileHoldsBlob(ref, tiles[index]))
        {
            m_Mesh->RemoveTile(ref, surfaceID, nullptr, nullptr);
            ref = 0;
        }
        // An index listed twice is loaded once, because its reference is no longer 0 the second
        // time.
        dynamic_array<uint8_t>& blob = tiles[index].m_MeshData;
        if (ref == 0 && !blob.empty() && NavStatusFailed(m_Mesh->AddTile(blob.data(), int32_t(blob.size()), 0, surfaceID, &ref)))
            ref = 0;
    }
    // old is this same array, so it is exchanged only when the new references are complete.
    surface->tileRefs.swap(refs);
    m_Mesh->SetSurfaceSettings(surfaceID, settings);
    RefreshCarving(surfaceID);
    ReattachComponents();
}

// Looks for the agent type in the project settings first and otherwise returns the size from the
// data loaded last. Type -1 takes that fallback without a message; any other type that is not
// found logs an error and still gets it.
Vector3f NavMeshManager::GetQueryExtents(int32_t agentTypeID) const
{
    if (const NavMeshProjectSettings* project = GetNavMeshProjectSettings())
        if (const NavMeshBuildSettings* s = project->GetSettingsByAgentTypeID(agentTypeID))
            return Vector3f(s->agentRadius, s->agentClimb, s->agentRadius);
    if (agentTypeID != -1)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "NavMeshBuildSettings for agent type ID: %d wasn't found", int(agentTypeID));
        ErrorString(text);
    }
    return m_FallbackExtents;
}
