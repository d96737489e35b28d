// Sections: the updater and its list, the frame update, sub-emitter trees, the ray budget, the
// systems' main-thread work around their jobs, the particle interface and start-up.
#include "Runtime/ParticleSystem/ParticleSystemUpdater.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Threads/JobBatchDispatcher.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <ctime>
#include <new>
#include <optional>

namespace particleupdater_detail
{
// The one updater, set by CreateParticleSystemUpdater and null again after
// DestroyParticleSystemUpdater. Callbacks and systems can outlive it, so the functions here test
// it before use.
ParticleSystemUpdater* s_Updater = nullptr;

bool Contains(const dynamic_array<ParticleSystem*>& list, const ParticleSystem* system)
{
    return std::find(list.begin(), list.end(), system) != list.end();
}

// The live sub-emitters of a system (all kinds, the module's order).
void SubEmittersOf(const ParticleSystem& system, dynamic_array<ParticleSystem*>& out)
{
    // The list is sized for every slot because GetSubEmitters writes straight into it, then cut to
    // the number it reports as written. A disabled module leaves the list empty, so its
    // sub-emitters count as not connected at all.
    out.clear();
    const SubModule& sub = system.GetModules().sub;
    const int n = sub.GetSubEmitterCount();
    if (n == 0 || !sub.enabled)
        return;
    out.resize_uninitialized(size_t(n));
    int births, collisions, deaths;
    out.resize_uninitialized(size_t(sub.GetSubEmitters(out.data(), nullptr, births, collisions, deaths)));
}

// Runs one system's update and owns the job block that ScheduleTree allocated. The block is gone
// when this returns, so whoever schedules it must not use the pointer afterwards.
void RunUpdateJob(void* data)
{
    ParticleUpdateJob* job = static_cast<ParticleUpdateJob*>(data);
    UpdateParticleSystemStep(*job, 0, job->rays, job->deltaTime);
    // What the preparation gathered lives as long as the update it was taken for.
    job->Free();
    // The job was built by placement new in a raw block, so it is destroyed by hand and the block
    // returned under the label it was allocated with.
    job->~ParticleUpdateJob();
    FreeMemory(job, kMemTempJobAlloc);
}

// One system of a sub-emitter tree: the systems that feed it there (indices into the tree).
struct TreeNode
{
    ParticleSystem* system;
    // Indices, because the node array moves in memory as the walk adds to it.
    dynamic_array<int32_t> parents{ kMemTempAlloc };
};

// Depth first from index, each system once; a reference to a system on the current path is
// a cycle and is not followed.
void VisitTree(dynamic_array<TreeNode>& nodes, int32_t index, dynamic_array<int32_t>& path)
{
    path.push_back(index);
    // Each level of the recursion needs its own list, since the loop below is still using it while
    // deeper calls run.
    dynamic_array<ParticleSystem*> children(kMemTempAlloc);
    SubEmittersOf(*nodes[index].system, children);
    for (ParticleSystem* child : children)
    {
        bool onPath = false;
        for (int32_t p : path)
            onPath = onPath || nodes[p].system == child;
        // With A feeding B and B feeding A, the walk stands at B with A on the path, so A does not
        // get B as a parent. If it did, each would wait for the other in OrderTree and its loop
        // would not end.
        if (onPath)
            continue;
        int32_t found = -1;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].system == child)
                found = int32_t(i);
        // A system met a second time is not walked again but gains a parent: if A feeds B and C
        // and both feed D, D is found under B and then also records C. The same child in two slots
        // of one parent is recorded once.
        if (found >= 0)
        {
            if (std::find(nodes[found].parents.begin(), nodes[found].parents.end(), index) == nodes[found].parents.end())
                nodes[found].parents.push_back(index);
            continue;
        }
        // This may move the whole array, so no reference to a node is held across it.
        nodes.emplace_back();
        nodes.back().system = child;
        nodes.back().parents.push_back(index);
        VisitTree(nodes, int32_t(nodes.size() - 1), path);
    }
    // Off the path again, so that a sibling's subtree may refer to this system without being taken
    // for a cycle.
    path.pop_back();
}

// The tree's systems, each once and after every system of the tree that feeds it; among the
// ready ones the first visited goes first, so a tree where every system has one parent keeps
// its depth-first order.
void OrderTree(ParticleSystem& root, dynamic_array<ParticleSystem*>& order)
{
    dynamic_array<TreeNode> nodes(kMemTempAlloc);
    nodes.emplace_back();
    nodes.back().system = &root;
    dynamic_array<int32_t> path(kMemTempAlloc);
    VisitTree(nodes, 0, path);
    dynamic_array<bool> placed(nodes.size(), false, kMemTempAlloc);
    order.clear();
    // Each round places the first waiting system whose parents are all placed, then starts again
    // from the front. For A feeding B and C, which both feed D, the visit order is A, B, D, C; D
    // is passed over until C is placed, which gives A, B, C, D. As references that close a cycle
    // were not recorded, some system is ready in every round.
    while (order.size() < nodes.size())
    {
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            if (placed[i])
                continue;
            bool ready = true;
            for (int32_t p : nodes[i].parents)
                ready = ready && placed[p];
            if (!ready)
                continue;
            placed[i] = true;
            order.push_back(nodes[i].system);
            break;
        }
    }
}

// The nearest component of a type on the game object or above it.
Component* FindInParents(const GameObject& go, const RuntimeTypeInfo* type)
{
    // The callers look types up by name, and a class that is not registered has none; the search
    // then finds nothing.
    if (type == nullptr)
        return nullptr;
    for (const Transform* t = go.FindTransform(); t != nullptr; t = t->GetParent())
        if (Component* found = t->GetGameObject().FindComponentOfType(type))
            return found;
    return nullptr;
}

// A camera takes the lights of the systems it renders only: a renderer visible to another
// camera, on a layer this one leaves out, adds nothing to this camera's pass.
void CullParticleLights(Camera* camera, LightCullingData& data, ActiveLights& out, int32_t* counter, int32_t type)
{
    if (s_Updater == nullptr)
        return;
    for (ParticleSystem* system : s_Updater->GetActiveSystems())
    {
        LightsModule& lights = system->GetModules().lights;
        const ParticleSystemRenderer* renderer = system->GetRenderer();
        if (!lights.enabled || renderer == nullptr || !renderer->IsVisible())
            continue;
        // Without a camera there is no mask to test and every visible system adds its lights. The
        // `& 31` keeps the shift within the 32-bit mask; layer 5, for example, tests bit 5.
        if (camera != nullptr && (camera->GetCullingMask() & (1u << (renderer->GetLayer() & 31))) == 0)
            continue;
        system->SyncJob(false); // the update job rebuilds the nodes
        lights.AddLightsForCulling(data, out, *counter, type);
    }
}

void SceneLoaded()
{
    if (s_Updater == nullptr)
        return;
    // A whole update in one go when a scene has been integrated: the jobs it starts are finished
    // before this returns. If the world is not playing, BeginUpdate starts nothing and EndUpdate
    // only completes old jobs and drops finished systems.
    s_Updater->BeginUpdate();
    s_Updater->EndUpdate();
}

// The engine's particle interface: the camera manager completes every job through it.
class ParticlesModuleImpl : public ParticlesModule
{
public:
    void SyncAllParticleSystems() override
    {
        if (s_Updater != nullptr)
            s_Updater->SyncAllParticleSystems();
    }
};
ParticlesModuleImpl* s_ParticlesModule = nullptr;

void RegisterModuleTypes() {}

void InitializeParticlesModule()
{
    // A repeated initialisation keeps the existing object and just announces it again.
    if (s_ParticlesModule == nullptr)
    {
        void* block = AllocateMemory(sizeof(ParticlesModuleImpl), 16, kMemParticles, 0, __FILE__, __LINE__);
        s_ParticlesModule = new (block) ParticlesModuleImpl();
    }
    SetParticlesModule(s_ParticlesModule);
}

void CleanupParticlesModule()
{
    // The interface is withdrawn before the object is freed, so nobody can fetch a dead pointer,
    // and only if it is still this one, so that another implementation set meanwhile stays in
    // place.
    if (GetParticlesModule() == s_ParticlesModule)
        SetParticlesModule(nullptr);
    if (s_ParticlesModule != nullptr)
    {
        s_ParticlesModule->~ParticlesModuleImpl();
        FreeMemory(s_ParticlesModule, kMemParticles);
        s_ParticlesModule = nullptr;
    }
}
} // namespace particleupdater_detail

using namespace particleupdater_detail;

// ---- The updater and its list ------------------------------------------------------------------

ParticleSystemUpdater::ParticleSystemUpdater() : m_Systems(kMemDynamicArray)
{
    m_Systems.reserve(32);
    // Seeded from the clock in whole seconds, so random results differ from run to run.
    m_GlobalRandom.Seed(static_cast<uint32_t>(std::time(nullptr)));
    GetGlobalCallbacks().rendererTypeCallbacks[kRendererParticleSystem].Register(&ParticleSystemRenderer::PrepareParticleRenderers);
}

ParticleSystemUpdater::~ParticleSystemUpdater()
{
    // Jobs that build render geometry or trails may still be running, and their fences die with
    // this object.
    CompleteJobFence(m_GeometryJobFence);
    CompleteJobFence(m_TrailJobFence);
    GetGlobalCallbacks().rendererTypeCallbacks[kRendererParticleSystem].Unregister(&ParticleSystemRenderer::PrepareParticleRenderers);
    if (m_LightsCallbackRegistered)
        GetGlobalCallbacks().cameraRenderPass.Unregister(&CullParticleLights);
    // The systems outlive the updater. Resetting the index marks them as unlisted; otherwise Add
    // would turn them away from a later updater.
    for (ParticleSystem* system : m_Systems)
        system->m_ListIndex = -1;
}

// m_ListIndex is both the system's slot and its mark of membership, with -1 for unlisted, so
// adding a system twice changes nothing.
void ParticleSystemUpdater::Add(ParticleSystem& system)
{
    if (system.m_ListIndex >= 0)
        return;
    system.m_ListIndex = int32_t(m_Systems.size());
    m_Systems.push_back(&system);
}

// Constant time by moving the last system into the gap: removing B from A, B, C, D leaves A, D, C.
// The list's order is therefore not kept, and a loop that removes must look at the same slot
// again.
void ParticleSystemUpdater::Remove(ParticleSystem& system)
{
    const int32_t index = system.m_ListIndex;
    // The slot must really hold this system, so an index that no longer matches the list cannot
    // evict another one.
    if (index < 0 || size_t(index) >= m_Systems.size() || m_Systems[index] != &system)
        return;
    ParticleSystem* last = m_Systems.back();
    m_Systems[index] = last;
    last->m_ListIndex = index;
    m_Systems.pop_back();
    // Has to come last: when the removed system is itself the last in the list, the assignment
    // through `last` has just written its old index again.
    system.m_ListIndex = -1;
}

void ParticleSystemUpdater::SetGeometryJobFence(const JobFence& fence)
{
    // The old job is completed before its fence is overwritten, because nothing could wait for it
    // afterwards.
    CompleteJobFence(m_GeometryJobFence);
    m_GeometryJobFence = fence;
}

void ParticleSystemUpdater::SetTrailJobFence(const JobFence& fence)
{
    CompleteJobFence(m_TrailJobFence);
    m_TrailJobFence = fence;
}

// Waits until neither the geometry nor the trail jobs read the particles any more, so that the
// caller may write them.
void ParticleSystemUpdater::WaitRenderJobs()
{
    for (auto [device, job] : { std::pair<uint32_t*, JobFence*>(&m_GeometryDeviceFence, &m_GeometryJobFence), std::pair<uint32_t*, JobFence*>(&m_TrailDeviceFence, &m_TrailJobFence) })
    {
        if (*device != 0)
        {
            if (IsGfxDeviceCreated())
                GetMainGfxDevice()->WaitForCpuFence(*device);
            *device = 0;
        }
        // Without a render thread the device hands out no fences, yet the jobs may still be
        // reading the particles: their own fence is completed either way.
        CompleteJobFence(*job);
    }
}

// Called whenever a system with lights completes an update, but it registers only the first time.
// The callback then stays until the updater is destroyed, even if no system has lights any more.
void ParticleSystemUpdater::RegisterLightsCallback()
{
    if (m_LightsCallbackRegistered)
        return;
    GetGlobalCallbacks().cameraRenderPass.Register(&CullParticleLights);
    m_LightsCallbackRegistered = true;
}

void ParticleSystemUpdater::SyncAllParticleSystems()
{
    // Goes by index and rereads the size, because completing a system can send messages to game
    // code, and the list may change during them.
    for (size_t i = 0; i < m_Systems.size(); ++i)
        m_Systems[i]->SyncJob(false);
}

// ---- The frame update --------------------------------------------------------------------------

void ParticleSystemUpdater::BeginUpdate()
{
    const TimeManager* time = GetTimeManagerIfExists();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    if (dt == 0.0f || !IsWorldPlaying())
        return;
    m_DeltaTime = dt;
    // A job left from a frame without its end (slot 78) finishes before anything writes.
    for (size_t i = 0; i < m_Systems.size(); ++i)
        m_Systems[i]->SyncJob(false);
    // The marks are rebuilt every frame, so a system that its parent no longer refers to becomes a
    // root again. All of them are cleared before any is set, as a parent may stand anywhere in the
    // list.
    for (ParticleSystem* system : m_Systems)
        system->GetState().isSubEmitter = false;
    dynamic_array<ParticleSystem*> visited(kMemTempAlloc);
    for (size_t i = 0; i < m_Systems.size(); ++i)
        MarkSubEmitters(*m_Systems[i], visited);
    dynamic_array<ParticleSystem*> roots(kMemTempAlloc);
    for (ParticleSystem* system : m_Systems)
    {
        system->PrepareUpdateMainThread();
        // A sub-emitter is scheduled within its parent's tree, so making it a root as well would
        // update it twice in a frame.
        if (!system->GetState().isSubEmitter)
            roots.push_back(system);
    }
    // Needs the particle counts, which hold still while no job runs, and has to precede
    // ScheduleTree, which copies each system's rays into its job.
    DistributeRayBudget();
    // Render jobs of the previous frame may still be reading the storages that the new jobs are
    // about to write.
    WaitRenderJobs();
    const double now = GetParticleWorldTime();
    dynamic_array<ParticleSystem*> fenced(kMemTempAlloc);
    {
        // Without a job system each job runs as it is scheduled.
        std::optional<JobBatchDispatcher> dispatcher;
        if (HasJobQueue())
            dispatcher.emplace(kJobScheduleDefault, 100);
        for (ParticleSystem* root : roots)
            ScheduleTree(*root, dispatcher ? &*dispatcher : nullptr, now, fenced);
        // The jobs gathered so far are started before anything below waits for them.
        if (dispatcher)
            dispatcher->KickJobs();
    }
    // Their jobs query the physics scenes: they finish before the physics steps.
    for (size_t i = fenced.size(); i-- > 0;)
    {
        // Waits on a copy, which leaves the system's own fence and its scheduled flag untouched;
        // SyncJob still finds the job outstanding and does the main-thread part later.
        JobFence fence = fenced[i]->m_TreeFence;
        CompleteJobFence(fence);
    }
}

void ParticleSystemUpdater::EndUpdate()
{
    for (size_t i = 0; i < m_Systems.size();)
    {
        ParticleSystem& system = *m_Systems[i];
        // Must come first: the particle count and stopEmitting are the job's to change until it is
        // complete.
        system.SyncJob(false);
        ParticleSystemRuntimeState& state = system.GetState();
        // Both conditions are needed, as an emitting system may be empty for a while and a stopped
        // one may still have living particles. An empty sub-emitter leaves the list here too, and
        // ScheduleTree lists it again in the next update if it is active.
        if (system.GetParticleCount() == 0 && state.stopEmitting)
        {
            state.playState = kParticleStopped;
            system.GetModules().lights.ReturnNodes();
            Remove(system); // the last system now sits at i
            continue;
        }
        ++i;
    }
}

// ---- Sub-emitter trees -------------------------------------------------------------------------

void ParticleSystemUpdater::MarkSubEmitters(ParticleSystem& system, dynamic_array<ParticleSystem*>& visited)
{
    if (!system.GetModules().sub.enabled)
        return;
    dynamic_array<ParticleSystem*> children(kMemTempAlloc);
    SubEmittersOf(system, children);
    for (ParticleSystem* child : children)
    {
        ParticleSystemRuntimeState& state = child->GetState();
        state.stopEmitting = true;
        // Its births come from its parents, so where its particles are cannot be worked out from
        // its own emission settings.
        state.needsFullSimulation = true;
        state.isSubEmitter = true;
        // One not listed itself is walked here; the visited set ends a cycle.
        if (child->m_ListIndex < 0 && !Contains(visited, child))
        {
            visited.push_back(child);
            MarkSubEmitters(*child, visited);
        }
    }
}

// Gathers on the main thread what the modules take from the rest of the scene, so that the job can
// run later without reaching for it. Disabled modules are skipped.
void ParticleSystemUpdater::PrepareModulesMainThread(ParticleSystem& system, ParticleUpdateJob& job)
{
    ParticleModuleSet& m = system.GetModules();
    if (m.sub.enabled)
        job.PrepareSubEmitters();
    if (m.externalForces.enabled)
        m.externalForces.GatherForceSources(job);
    if (m.collision.enabled)
        m.collision.PrepareUpdate(job);
    if (m.trigger.enabled)
        m.trigger.PrepareUpdate(job);
    // Uses the inverse emitter matrix, which PrepareUpdateMainThread refreshes earlier in the
    // frame.
    if (m.shape.enabled)
        m.shape.PrepareMeshSource(system.GetState().inverseEmitterMatrix);
    if (m.lights.enabled)
        m.lights.PrepareUpdate();
}

// One job per system of the tree, each depending on the one before: a system's job runs
// after every job that writes its particles, and no two jobs of one tree run at once (two
// parents of one system would otherwise write its storage together).
void ParticleSystemUpdater::ScheduleTree(ParticleSystem& root, JobBatchDispatcher* dispatcher, double now, dynamic_array<ParticleSystem*>& fenced)
{
    dynamic_array<ParticleSystem*> order(kMemTempAlloc);
    OrderTree(root, order);
    dynamic_array<ParticleSystem*> scheduled(kMemTempAlloc);
    dynamic_array<ParticleSystem*> children(kMemTempAlloc);
    dynamic_array<ParticleUpdateJob*> jobs(kMemTempAlloc);
    for (ParticleSystem* system : order)
    {
        ParticleSystemRuntimeState& state = system->GetState();
        if (system != &root)
        {
            // Sub-emitters never emit on their own: they receive particles from their parents.
            if (system->IsActive())
            {
                if (state.playState != kParticlePlaying)
                {
                    state.playState = kParticlePlaying;
                    state.stopEmitting = true;
                }
                Add(*system);
            }
            state.stopEmitting = true;
            state.stopTime = now;
        }
        // A sub-emitter already scheduled in an earlier tree is finished before this system's
        // preparation touches it and its job feeds it.
        SubEmittersOf(*system, children);
        for (ParticleSystem* child : children)
        {
            // A child of this same tree can already be marked when a cycle leads back to it. Its
            // job is not scheduled until the second loop, and the chain of fences orders it, so
            // there is nothing to wait for.
            if (child->m_JobScheduled == 0 || Contains(scheduled, child))
                continue;
            ErrorStringObject("Sub-emitters must be children of the system that spawns them", system->GetInstanceID());
            child->m_JobScheduled = 0;
            CompleteJobFence(child->m_TreeFence);
            CompleteJobFence(child->m_JobFence);
        }
        void* block = AllocateMemory(sizeof(ParticleUpdateJob), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
        ParticleUpdateJob* job = new (block) ParticleUpdateJob();
        job->Init(*system, system->GetSettings(), state);
        job->deltaTime = m_DeltaTime;
        job->rays = system->m_CollisionRays;
        job->now = now;
        PrepareModulesMainThread(*system, *job);
        // Set in this first loop, ahead of the real scheduling. SyncJob takes this flag as the
        // sign that there is a job to complete.
        system->m_JobScheduled = 1;
        jobs.push_back(job);
        scheduled.push_back(system);
    }
    // Every system of the tree is prepared before the first job may run: a parent's job
    // simulates the particles it feeds its sub-emitters with their modules, so their update
    // context (wind zones, planes, mesh sources) is this frame's and no longer being written.
    JobFence previous;
    for (size_t i = 0; i < order.size(); ++i)
    {
        ParticleSystem* system = order[i];
        ParticleUpdateJob* job = jobs[i];
        // Each job depends on the previous one, so for the order A, B, C, B waits for A and C for
        // B. Without a job system the job may have run and freed itself when this returns, which
        // is why `job` is not used below.
        if (dispatcher != nullptr)
            dispatcher->ScheduleJob(system->m_JobFence, &RunUpdateJob, job, previous);
        else
            ScheduleJobDepends(system->m_JobFence, &RunUpdateJob, job, previous);
        previous = system->m_JobFence;
        const ParticleModuleSet& m = system->GetModules();
        // Triggers and world collisions query the physics scene, so BeginUpdate has to wait for
        // these systems. Plane collisions do not.
        if (m.trigger.enabled || (m.collision.enabled && m.collision.type == CollisionModule::kTypeWorld))
            fenced.push_back(system);
    }
    // Every system gets the fence of the tree's last job, not just of its own, because a parent's
    // job also writes its sub-emitters' particles. Completing one system thus completes the whole
    // tree.
    for (ParticleSystem* system : order)
        system->m_TreeFence = previous;
}

// ---- The ray budget ----------------------------------------------------------------------------

void ParticleSystemUpdater::DistributeRayBudget()
{
    dynamic_array<ParticleSystem*> sharing(kMemTempAlloc);
    for (ParticleSystem* system : m_Systems)
    {
        const CollisionModule& collision = system->GetModules().collision;
        if (collision.quality != system->m_CollisionQuality)
        {
            // With an interval of 4 the countdown runs 4, 3, 2, 1, 0 and rays are granted only at
            // 0, so in every fifth update. The other qualities stay at 0 and are served each time.
            system->m_CollisionInterval = collision.quality == 2 ? 4 : 0;
            system->m_CollisionCountdown = system->m_CollisionInterval;
            system->m_CollisionQuality = collision.quality;
        }
        // A system that gets no rays this time must not keep the last grant.
        system->m_CollisionRays = 0;
        if (collision.enabled && collision.type == CollisionModule::kTypeWorld && system->m_CollisionCountdown == 0 && system->IsActive())
        {
            if (collision.quality == 0)
                system->m_CollisionRays = int32_t(system->GetParticleCount());
            else
                sharing.push_back(system);
        }
        // The countdown also runs while the module is off or the system inactive, so it does not
        // depend on whether rays were granted.
        if (system->m_CollisionCountdown == 0)
            system->m_CollisionCountdown = system->m_CollisionInterval;
        else
            --system->m_CollisionCountdown;
    }
    // Nobody to share with; this also keeps the division below from dividing by zero.
    if (sharing.empty())
        return;
    const QualitySettings* quality = GetQualitySettingsIfExists();
    int64_t budget = quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 0;
    // With a budget of 100 for systems of 10, 30 and 200 particles the share is 33. They are
    // granted 10, 30 and 33, which leaves 27, and the second pass gives all of that to the third
    // for a total of 60. A negative budget counts as none.
    const int64_t share = std::max<int64_t>(budget / int64_t(sharing.size()), 0);
    for (ParticleSystem* system : sharing)
    {
        const int64_t granted = std::min<int64_t>(share, int64_t(system->GetParticleCount()));
        system->m_CollisionRays = int32_t(granted);
        budget = std::max<int64_t>(budget - granted, 0);
    }
    for (ParticleSystem* system : sharing)
    {
        // What is left goes in list order, each system taking up to one ray per particle until the
        // budget is used up.
        const int64_t more = std::min<int64_t>(int64_t(system->GetParticleCount()) - system->m_CollisionRays, budget);
        system->m_CollisionRays += int32_t(more);
        budget -= more;
    }
}

// ---- The systems' main-thread work around their jobs -------------------------------------------

void ParticleSystem::SyncJob(bool waitForRenderJobs)
{
    if (m_JobScheduled != 0)
    {
        // Cleared first, because the completion sends messages, and a handler that comes back to
        // this system must not complete it a second time.
        m_JobScheduled = 0;
        CompleteJobFence(m_TreeFence);
        CompleteJobFence(m_JobFence);
        const TimeManager* time = GetTimeManagerIfExists();
        // With the game's time standing still, the messages, bounds and transform change are left
        // out.
        if (time == nullptr || time->GetDeltaTime() != 0.0f)
            CompleteUpdateMainThread();
    }
    if (waitForRenderJobs && s_Updater != nullptr)
        s_Updater->WaitRenderJobs();
}

void ParticleSystem::PrepareUpdateMainThread()
{
    ParticleSystemRuntimeState& state = *m_State;
    // Taken before UpdateTransformState overwrites the emitter's position, so the two give the
    // movement since the last update.
    state.previousPosition = state.emitterPosition;
    UpdateTransformState(state);
    RefreshInverseEmitterMatrix(state);
    // Stays false in local space, without a body or its physics module, and for a kinematic body;
    // the state then counts as having no rigidbody.
    bool usable = false;
    const GameObject* go = GetGameObjectPtr();
    if (m_Settings->moveWithTransform == kParticleSimulationWorld && go != nullptr)
    {
        // The body that carries the system gives its velocity: a 3D one, else a 2D one.
        static const RuntimeTypeInfo* const kBody3D = GetTypeRegistry().FindTypeByName("Rigidbody");
        static const RuntimeTypeInfo* const kBody2D = GetTypeRegistry().FindTypeByName("Rigidbody2D");
        Vector3f velocity(0.0f, 0.0f, 0.0f);
        Component* body = FindInParents(*go, kBody3D);
        // The nearest 3D body decides, even if it turns out to be unusable; a 2D body is looked
        // for only when there is no 3D one at all.
        if (body != nullptr)
        {
            if (PhysicsModule* physics = GetPhysicsModule())
            {
                const Rigidbody& rigidbody = reinterpret_cast<const Rigidbody&>(*body);
                usable = !physics->IsRigidbodyKinematic(rigidbody);
                velocity = physics->GetRigidbodyVelocity(rigidbody);
            }
        }
        else if ((body = FindInParents(*go, kBody2D)) != nullptr)
        {
            if (IPhysics2D* physics = GetPhysics2DManager())
            {
                const Rigidbody2D& rigidbody = reinterpret_cast<const Rigidbody2D&>(*body);
                usable = !physics->IsRigidbodyKinematic(rigidbody);
                const Vector2f planar = physics->GetRigidbodyVelocity(rigidbody);
                velocity = Vector3f(planar.x, planar.y, 0.0f);
            }
        }
        if (usable)
        {
            const Vector3f position = body->GetTransformPtr()->GetPosition();
            // Without a usable body in the previous update there is no earlier position to compare
            // with. The current one is used for both, so the first movement is zero rather than a
            // jump.
            state.rigidbodyPreviousPosition = state.hasRigidbody && !state.firstUpdate ? state.rigidbodyPosition : position;
            state.rigidbodyPosition = position;
            state.rigidbodyVelocity = velocity;
        }
    }
    // Written only after the block above, which still needs the previous update's value.
    state.hasRigidbody = usable;
    m_Storage->SetEmitterVelocity(m_Modules->inheritVelocity.KeepsBirthVelocity());
}

// What a finished job leaves for the main thread: messages to game objects, the renderer's bounds
// and the transform change. It must run after the job, as it reads the storage the job wrote.
void ParticleSystem::CompleteUpdateMainThread()
{
    ParticleModuleSet& m = *m_Modules;
    ParticleStorage& storage = *m_Storage;
    GameObject* go = GetGameObjectPtr();
    {
        // Message handlers run game code while the loops below are walking this system's storage,
        // so immediate destruction is barred until they are done. The earlier flags are kept and
        // put back afterwards.
        const uint32_t forbidden = SetImmediateDestroyForbidden(IsImmediateDestroyForbidden() | 1u);
        if (go != nullptr && m.collision.enabled && m.collision.collisionMessages)
        {
            // One message per run of events with the same receiver (they are sorted by it).
            int32_t delivered = 0;
            for (const ParticleCollisionEvent& event : storage.collisionEvents)
            {
                // Receivers 7, 7, 9 give two exchanges of messages, not three. Starting from 0
                // also passes over events without a receiver.
                if (event.receiverInstanceID == delivered)
                    continue;
                const Component* receiver = dynamic_pptr_cast<Component>(Object::IDToPointer(event.receiverInstanceID));
                GameObject* other = receiver != nullptr ? receiver->GetGameObjectPtr() : nullptr;
                // The receiver is looked up by id because it may have been destroyed since the job
                // recorded the event; such an event is skipped.
                if (other == nullptr)
                    continue;
                delivered = event.receiverInstanceID;
                // Each side gets a message that carries the other one's game object.
                MessageData toSelf(GameObject::GetTypeStatic(), reinterpret_cast<intptr_t>(other));
                go->SendMessage(Messages::kParticleCollision, toSelf);
                MessageData toOther(GameObject::GetTypeStatic(), reinterpret_cast<intptr_t>(go));
                other->SendMessage(Messages::kParticleCollision, toOther);
            }
        }
        if (go != nullptr && m.trigger.enabled)
        {
            MessageData none;
            // Sent for every completed update while the module is on, whether or not a particle
            // touched a trigger.
            go->SendMessage(Messages::kParticleTrigger, none);
            for (size_t i = 0; i < storage.GetCount(); ++i)
                storage.age[i] = std::min(storage.age[i], 100.00001f);
        }
        // Emptied only after the trigger message, so its handlers can still read the lists, and
        // emptied also when the module is off.
        for (dynamic_array<ParticleSnapshot>& list : storage.triggerLists)
            list.clear();
        SetImmediateDestroyForbidden(forbidden);
    }
    if (ParticleSystemRenderer* renderer = GetRenderer())
        renderer->SetParticleBounds(GetWorldBounds());
    if (m_State->transformChanged)
    {
        // Cleared before the change is sent out, so a change made by the dispatch itself is not
        // wiped out.
        m_State->transformChanged = false;
        if (Transform* transform = go != nullptr ? GetTransformPtr() : nullptr)
            transform->SetChangedAndDispatch(8);
    }
    // The light callback is wanted only once some system really uses lights.
    if (m.lights.enabled && s_Updater != nullptr)
        s_Updater->RegisterLightsCallback();
}

// ---- The particle interface and start-up -------------------------------------------------------

ParticleSystemUpdater* GetParticleSystemUpdater() { return s_Updater; }

double GetParticleWorldTime()
{
    const TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

void CreateParticleSystemUpdater()
{
    if (s_Updater != nullptr)
        return;
    void* block = AllocateMemory(sizeof(ParticleSystemUpdater), 16, kMemParticles, 0, __FILE__, __LINE__);
    s_Updater = new (block) ParticleSystemUpdater();
    // The player loop gets its hooks only after the updater exists.
    GetPlayerLoopCallbacks()[kPlayerLoopParticleSystemBeginUpdate] = &ParticleSystemBeginUpdate;
    GetPlayerLoopCallbacks()[kPlayerLoopParticleSystemEndUpdate] = &ParticleSystemEndUpdate;
    GetGlobalCallbacks().didIntegrateScene.Register(&SceneLoaded);
}

void DestroyParticleSystemUpdater()
{
    if (s_Updater == nullptr)
        return;
    GetGlobalCallbacks().didIntegrateScene.Unregister(&SceneLoaded);
    // A slot is cleared only if it still holds this function, so a callback installed by someone
    // else meanwhile is left alone.
    if (GetPlayerLoopCallbacks()[kPlayerLoopParticleSystemBeginUpdate] == &ParticleSystemBeginUpdate)
        GetPlayerLoopCallbacks()[kPlayerLoopParticleSystemBeginUpdate] = nullptr;
    if (GetPlayerLoopCallbacks()[kPlayerLoopParticleSystemEndUpdate] == &ParticleSystemEndUpdate)
        GetPlayerLoopCallbacks()[kPlayerLoopParticleSystemEndUpdate] = nullptr;
    // The destructor runs while s_Updater is still set; the pointer is cleared last, and from then
    // on the callbacks and the sync functions do nothing.
    s_Updater->~ParticleSystemUpdater();
    FreeMemory(s_Updater, kMemParticles);
    s_Updater = nullptr;
}

void ParticleSystemBeginUpdate()
{
    if (s_Updater != nullptr)
        s_Updater->BeginUpdate();
}

void ParticleSystemEndUpdate()
{
    if (s_Updater != nullptr)
        s_Updater->EndUpdate();
}

void RegisterParticlesModule()
{
    // Only hooks the functions up; the interface object itself is made when the engine initialises
    // its modules.
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&RegisterModuleTypes);
    callbacks.initializeModules.Register(&InitializeParticlesModule);
    callbacks.cleanupModules.Register(&CleanupParticlesModule);
}
