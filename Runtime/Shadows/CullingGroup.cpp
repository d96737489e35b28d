/*
 * Sorts script-supplied spheres into distance bands and into visible or hidden at a camera's cull,
 * and tells the group's script object which ones changed. CullAndSendEvents gathers the registered
 * groups into one job data block, cuts their spheres into pieces, waits for the jobs and then
 * sends the events. The jobs write the current states, the previous states hold what was last
 * reported, and an event is a difference between the two. A group that cannot be destroyed at once
 * goes to a queue, which is emptied at the start of the next cull or by a main thread callback.
 */
#include "Runtime/Shadows/CullingGroup.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Threads/BackgroundWorker.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/JobPieces.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Transform/Transform.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <algorithm>
#include <new>

namespace cullinggroup_detail
{
constexpr int32_t kMinimumSpheresPerJob = 256;

// The destructions asked for where they could not happen: off the main thread, or while a
// cull's job may still read the group.
struct DestructionQueue
{
    Mutex lock;
    dynamic_array<CullingGroup*> groups{ kMemCulling };
};

StaticLazyGlobal<CullingGroupRegistry> s_Registry(kMemCulling, 16, "CullingGroupRegistry", "Culling", kStaticLazyGlobalDeferred);
StaticLazyGlobal<DestructionQueue> s_DestructionQueue(kMemCulling, 16, "CullingGroupDestructionQueue", "Culling", kStaticLazyGlobalDeferred);

// The values are bit flags: 3 is distance and visibility together. Masking with kModeDistance for
// a camera that is not the group's target turns 3 into 2 and 1 into 0, the mode that only clears
// visibility.
enum StateMode : int32_t
{
    kModeClearVisibility = 0,
    kModeVisibility = 1,
    kModeDistance = 2,
    kModeDistanceThenVisibility = 3,
};

// What a job needs of one group, as raw pointers into the group's arrays and the script's sphere
// array. Nothing behind them is copied, so those arrays must not be resized or freed before the
// fence completes.
struct GroupWork
{
    const Sphere* spheres;
    int32_t mode;
    Vector3f reference;
    const CullingThreshold* thresholds;
    int32_t thresholdCount;
    bool dropBeyondLastBand;
    uint8_t* states;
};

struct CullJobData
{
    CullJobData() : groups(kMemTempJobAlloc), splitter(1), jobFirstPiece(kMemTempJobAlloc) {}

    dynamic_array<GroupWork> groups;
    JobPieceSplitter splitter;
    // Job j handles the pieces from entry j up to, not including, entry j + 1; the extra last
    // entry closes the final job's range.
    dynamic_array<int32_t> jobFirstPiece; // job count + 1 entries
    PackedPlanes4 planes[2];
    int32_t roundedPlaneCount = 0;
    // The camera's occlusion buffer when its cull used baked occlusion data, else null.
    UmbraModule* occlusionModule = nullptr;
    const void* occlusionBuffer = nullptr;
};

// The band is the number of boundaries the sphere's measure exceeds, so it does not depend on
// their order. The measure is the squared centre distance less the squared radius. With boundaries
// 5 and 20 (stored as 25 and 400), a sphere 10 away with radius 6 measures 100 - 36 = 64, exceeds
// one and gets band 1.
void ComputeBands(const GroupWork& work, int32_t begin, int32_t count)
{
    // Four spheres per step against each boundary's four lanes; a last short step pads with
    // copies of its first sphere and writes back only the real ones.
    for (int32_t i = begin; i < begin + count; i += 4)
    {
        const int32_t n = std::min(4, begin + count - i);
        float measure[4];
        for (int32_t l = 0; l < 4; ++l)
        {
            const Sphere& s = work.spheres[i + (l < n ? l : 0)];
            const Vector3f d = s.center - work.reference;
            measure[l] = d.x * d.x + d.y * d.y + d.z * d.z - s.radius * s.radius;
        }
        uint8_t band[4] = { 0, 0, 0, 0 };
        for (int32_t t = 0; t < work.thresholdCount; ++t)
            for (int32_t l = 0; l < 4; ++l)
                band[l] = static_cast<uint8_t>(band[l] + (measure[l] > work.thresholds[t].lanes[l] ? 1 : 0));
        // This overwrites the whole state, the visible flag included, so visibility has to be
        // computed after the bands.
        for (int32_t l = 0; l < n; ++l)
            work.states[i + l] = static_cast<uint8_t>(band[l] & kCullingStateBandMask);
    }
}

void ComputeVisibility(const GroupWork& work, int32_t begin, int32_t count, const CullJobData& data)
{
    if (data.occlusionBuffer != nullptr)
    {
        // What the camera's cells cannot see is hidden; what they can see must still lie inside
        // the planes, which the buffer does not know.
        static_assert(sizeof(Sphere) == sizeof(Vector4f), "a sphere is read as (centre, radius)");
        data.occlusionModule->MarkVisibleSpheres(reinterpret_cast<const Vector4f*>(work.spheres), data.occlusionBuffer, begin, begin + count, work.states,
                                                 kCullingStateVisible, true);
        // This pass only takes the visible flag away, from spheres outside the planes, and leaves
        // the band bits alone.
        for (int32_t i = begin; i < begin + count; ++i)
            if (!SphereInsidePackedPlanes(work.spheres[i], data.planes, data.roundedPlaneCount))
                work.states[i] &= kCullingStateBandMask;
        return;
    }
    for (int32_t i = begin; i < begin + count; ++i)
    {
        const bool inside = SphereInsidePackedPlanes(work.spheres[i], data.planes, data.roundedPlaneCount);
        // The band bits are kept on both paths: they were written just before by ComputeBands, or
        // are left as they stood in a group without boundaries.
        work.states[i] = static_cast<uint8_t>(inside ? (work.states[i] | kCullingStateVisible) : (work.states[i] & kCullingStateBandMask));
    }
}

// Runs the steps piece by piece in a fixed order: bands, then visibility, then the drop beyond the
// last boundary, which needs the results of both. Pieces cover separate sphere ranges, so jobs
// write to the shared state arrays without a lock.
void CullGroupsJob(void* userData, unsigned jobIndex)
{
    const CullJobData& data = *static_cast<const CullJobData*>(userData);
    for (int32_t p = data.jobFirstPiece[jobIndex]; p < data.jobFirstPiece[jobIndex + 1]; ++p)
    {
        const JobPiece& piece = data.splitter.pieces[p];
        const GroupWork& work = data.groups[piece.owner];
        if (work.mode == kModeClearVisibility)
            for (int32_t i = piece.begin; i < piece.begin + piece.count; ++i)
                work.states[i] &= kCullingStateBandMask;
        if ((work.mode & kModeDistance) != 0)
            ComputeBands(work, piece.begin, piece.count);
        if ((work.mode & kModeVisibility) != 0)
            ComputeVisibility(work, piece.begin, piece.count, data);
        // Two boundaries give bands 0, 1 and 2; band 2 equals the boundary count and lies beyond
        // the last one, so such a sphere is hidden even when it is inside the planes.
        if ((work.mode & kModeDistance) != 0 && work.dropBeyondLastBand)
            for (int32_t i = piece.begin; i < piece.begin + piece.count; ++i)
                if ((work.states[i] & kCullingStateBandMask) >= work.thresholdCount)
                    work.states[i] &= kCullingStateBandMask;
    }
}

void FreeCullJobData(void* userData) { ORVEX_DELETE(static_cast<CullJobData*>(userData), kMemTempJobAlloc); }

void DrainQueueCallback(void*) { CullingGroupRegistry::DestroyQueuedGroups(); }

void CallSendEvents(ScriptObject* scriptObject, CullingStateChange* events, int32_t count)
{
    if (!HasEngineScriptClassTable())
        return;
    ScriptMethod* method = GetEngineScriptClassTable().CullingGroup_SendEvents;
    if (method == nullptr)
        return;
    ScriptMethodCall call(method);
    call.AddObject(scriptObject);
    call.AddRawPointer(events);
    call.AddInt(count);
    // The exception is received here and goes no further, so a throwing handler does not stop the
    // events of the groups that follow.
    ScriptRef<ScriptException> exception;
    call.Invoke(&exception);
}

// One batch: the spheres the filter picks whose state changed, reported and remembered.
template<class Filter>
void SendBatch(ScriptObject* scriptObject, const uint8_t* current, uint8_t* previous, int32_t count, Filter pick)
{
    dynamic_array<CullingStateChange> events(kMemTempAlloc);
    for (int32_t i = 0; i < count; ++i)
    {
        if (current[i] == previous[i] || !pick(current[i]))
            continue;
        events.push_back(CullingStateChange{ i, previous[i], current[i], { 0, 0 } });
        // The change is remembered before the handler runs, so a second batch over the same arrays
        // does not report it again.
        previous[i] = current[i];
    }
    // The call comes last because a handler may destroy the group, and current and previous would
    // then point to freed memory. The events are a separate copy that lives until the call
    // returns.
    CallSendEvents(scriptObject, events.data(), static_cast<int32_t>(events.size()));
}
} // namespace cullinggroup_detail

using namespace cullinggroup_detail;

// ---- CullingGroup -------------------------------------------------------------------------------

CullingGroup::CullingGroup(ScriptObject* scriptObject)
    : m_CurrentStates(kMemCulling), m_PreviousStates(kMemCulling), m_Thresholds(kMemCulling)
{
    // A weak handle does not keep the script object alive; SendEvents checks whether the target
    // still exists.
    if (scriptObject != nullptr)
        m_ScriptHandle = ScriptHandleNewWeak(scriptObject);
}

CullingGroup::~CullingGroup()
{
    SetRegistered(false);
    if (m_ScriptHandle != 0)
        ScriptHandleFree(m_ScriptHandle);
    if (m_SpheresHandle != 0)
        ScriptHandleFree(m_SpheresHandle);
}

CullingGroup* CullingGroup::Create(ScriptObject* scriptObject)
{
    void* memory = AllocateMemory(sizeof(CullingGroup), alignof(CullingGroup), kMemCulling, 0, __FILE__, __LINE__);
    return new (memory) CullingGroup(scriptObject);
}

// Runs the destructor only. The memory stays allocated, and the caller must free it under
// kMemCulling, as it came from AllocateMemory and not from new. If the group's own events are
// being sent, the registry is told first, so that SendEvents does not touch it again.
void CullingGroup::Destroy(CullingGroup* group)
{
    if (group == nullptr)
        return;
    CullingGroupRegistry& registry = *s_Registry;
    if (registry.m_Dispatching == group)
        registry.m_DispatchingDestroyed = true;
    group->~CullingGroup();
}

void CullingGroup::DestroyAndFreeWhenSafe(CullingGroup* group)
{
    if (group == nullptr)
        return;
    // The thread is tested first, so m_Culling, a plain flag set and cleared around the jobs, is
    // read on the main thread alone.
    if (CurrentThreadIsMainThread() && !s_Registry->m_Culling)
    {
        Destroy(group);
        FreeMemory(group, kMemCulling);
        return;
    }
    // The mark is set before the group is queued. Until the queue is emptied the group stays
    // registered, and its events are held back by this mark.
    group->m_PendingDestruction.store(true, std::memory_order_release);
    DestructionQueue& queue = *s_DestructionQueue;
    {
        Mutex::AutoLock lock(queue.lock);
        queue.groups.push_back(group);
    }
    // Without a background worker the group waits in the queue for the next cull.
    if (HasBackgroundWorker())
        GetBackgroundWorker().QueueMainThreadCallback(&DrainQueueCallback, nullptr);
}

void CullingGroup::SetRegistered(bool registered)
{
    if (registered == IsRegistered())
        return;
    if (registered)
        s_Registry->Add(*this);
    else
        s_Registry->Remove(*this);
}

void CullingGroup::SetBoundingSpheres(ScriptArray* spheres)
{
    const uint32_t previous = m_SpheresHandle;
    // The new handle is taken before the old one is released, so setting the same array again does
    // not leave it without a handle while m_Spheres points into its elements.
    m_SpheresHandle = spheres != nullptr ? ScriptHandleNew(spheres, true) : 0;
    if (previous != 0)
        ScriptHandleFree(previous);
    m_SphereCapacity = spheres != nullptr ? static_cast<int32_t>(ScriptArrayLength(spheres)) : 0;
    m_Spheres = m_SphereCapacity > 0 ? static_cast<const Sphere*>(ScriptArrayElementAddress(spheres, sizeof(Sphere), 0)) : nullptr;
    // New spheres: nothing was reported about them yet.
    m_SphereCount = 0;
    m_CurrentStates.clear();
    m_PreviousStates.clear();
    SetBoundingSphereCount(m_SphereCapacity);
}

void CullingGroup::SetBoundingSphereCount(int32_t count)
{
    // The count cannot leave the array: with a capacity of 100, 150 becomes 100 and -1 becomes 0.
    // Spheres added by a larger count start at state 0 in both arrays, so they have no difference
    // to report until a cull changes them.
    m_SphereCount = std::clamp(count, 0, m_SphereCapacity);
    m_CurrentStates.resize_initialized(static_cast<size_t>(m_SphereCount), 0);
    m_PreviousStates.resize_initialized(static_cast<size_t>(m_SphereCount), 0);
}

// Boundaries are stored squared, which spares the jobs a square root, and repeated in four lanes
// for the four spheres of a step. A count of 0 leaves no boundaries, and the group is then culled
// for visibility alone.
void CullingGroup::SetBoundingDistances(const float* distances, int32_t count)
{
    m_Thresholds.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        const float d = distances[i];
        const float measure = d * d;
        m_Thresholds.push_back(CullingThreshold{ { measure, measure, measure, measure } });
    }
}

Vector3f CullingGroup::GetDistanceReference() const
{
    if (Transform* transform = m_ReferenceTransform)
        return transform->GetPosition();
    return m_ReferencePoint;
}

// ---- CullingGroupRegistry -----------------------------------------------------------------------

CullingGroupRegistry::CullingGroupRegistry() : m_Groups(kMemCulling) {}

CullingGroupRegistry::~CullingGroupRegistry()
{
    // Groups still registered at shutdown keep their memory to the leak report; only the
    // registry's back pointers are dropped.
    for (CullingGroup* group : m_Groups)
        group->m_RegistryIndex = -1;
}

void CullingGroupRegistry::Add(CullingGroup& group)
{
    group.m_RegistryIndex = static_cast<int32_t>(m_Groups.size());
    m_Groups.push_back(&group);
}

// Fills the gap with the last group, so removal takes constant time but changes the order:
// removing A from A, B, C leaves C, B. The group must be registered. Its index is reset at the end
// because the group may itself be the last one, whose index was just written.
void CullingGroupRegistry::Remove(CullingGroup& group)
{
    const int32_t index = group.m_RegistryIndex;
    CullingGroup* last = m_Groups.back();
    m_Groups[index] = last;
    last->m_RegistryIndex = index;
    m_Groups.pop_back();
    group.m_RegistryIndex = -1;
}

int32_t CullingGroupRegistry::GetGroupCount() { return static_cast<int32_t>(s_Registry->m_Groups.size()); }

CullingGroup* CullingGroupRegistry::GetGroup(int32_t index) { return s_Registry->m_Groups[index]; }

void CullingGroupRegistry::DestroyQueuedGroups()
{
    DestructionQueue& queue = *s_DestructionQueue;
    dynamic_array<CullingGroup*> groups(kMemCulling); // swapped with the queue: same label
    {
        // The lock is held for the swap only, so other threads can queue groups while these are
        // being destroyed.
        Mutex::AutoLock lock(queue.lock);
        groups.swap(queue.groups);
    }
    for (CullingGroup* group : groups)
    {
        CullingGroup::Destroy(group);
        FreeMemory(group, kMemCulling);
    }
}

void CullingGroupRegistry::SendEvents(CullingGroup& group)
{
    // This reference is held to the end of the function, so the script object stays alive across
    // both batches.
    ScriptRef<ScriptObject> scriptObject = group.m_ScriptHandle != 0 ? ScriptHandleGetTarget(group.m_ScriptHandle) : ScriptRef<ScriptObject>();
    if (!scriptObject)
        return;
    m_Dispatching = &group;
    m_DispatchingDestroyed = false;
    // Spheres that are visible now go first, and the second batch takes the changes left over. If
    // sphere 3 became visible and sphere 7 hidden, the first call carries 3 and the second 7.
    SendBatch(scriptObject.Get(), group.m_CurrentStates.data(), group.m_PreviousStates.data(), group.m_SphereCount,
              [](uint8_t state) { return (state & kCullingStateVisible) != 0; });
    // A handler may have disposed the group: its remaining changes go with it. One may also
    // have changed its spheres, so the arrays are read again.
    if (!m_DispatchingDestroyed)
        SendBatch(scriptObject.Get(), group.m_CurrentStates.data(), group.m_PreviousStates.data(), group.m_SphereCount,
                  [](uint8_t) { return true; });
    m_Dispatching = nullptr;
    m_DispatchingDestroyed = false;
}

void CullingGroupRegistry::CullAndSendEvents(const CameraCullingParameters& cullingParameters, int32_t cameraInstanceID, const CullResults& cullResults,
                                             const JobFence& dependsOn)
{
    DestroyQueuedGroups();
    CullingGroupRegistry& registry = *s_Registry;
    if (registry.m_Groups.empty())
        return;

    CullJobData* data = ORVEX_NEW(CullJobData, kMemTempJobAlloc)();
    int32_t total = 0;
    for (CullingGroup* group : registry.m_Groups)
    {
        int32_t mode = group->m_Thresholds.empty() ? kModeVisibility : kModeDistanceThenVisibility;
        // A group aimed at another camera still gets new bands, but loses its visible flags. That
        // alone sends nothing, as events go out only in a cull by the group's own camera, which
        // computes visibility afresh before comparing.
        if (group->m_TargetCamera != cameraInstanceID)
            mode &= kModeDistance;
        GroupWork work;
        work.spheres = group->m_Spheres;
        work.mode = mode;
        // The position is read here, before scheduling, so the jobs work from a plain vector and
        // never touch the transform.
        work.reference = (mode & kModeDistance) != 0 ? group->GetDistanceReference() : Vector3f(0, 0, 0);
        work.thresholds = group->m_Thresholds.data();
        work.thresholdCount = static_cast<int32_t>(group->m_Thresholds.size());
        work.dropBeyondLastBand = !group->m_KeepBeyondLastBand;
        work.states = group->m_CurrentStates.data();
        data->groups.push_back(work);
        total += group->m_SphereCount;
    }

    if (total > 0)
    {
        const int32_t jobCount = CalculateJobCount(total, kMinimumSpheresPerJob);
        // Rounded up so that the jobs have room for all spheres: 1000 spheres in 3 jobs give (1000
        // + 2) / 3 = 334 each, where 333 would leave one over.
        data->splitter.capacityPerJob = (total + jobCount - 1) / jobCount;
        for (size_t g = 0; g < registry.m_Groups.size(); ++g)
        {
            int32_t pieceCount = 0;
            SplitIntoJobPieces(data->splitter, registry.m_Groups[g]->m_SphereCount, static_cast<int32_t>(g), pieceCount);
        }
        const int32_t jobs = data->splitter.GetJobCount();
        data->jobFirstPiece.resize_initialized(static_cast<size_t>(jobs) + 1, 0);
        // Walking backwards makes the lowest piece index of a job the last one written. Pieces
        // belonging to jobs 0, 0, 1 give the entries 0 and 2, and the closing entry below is 3.
        for (size_t p = data->splitter.pieces.size(); p-- > 0;)
            data->jobFirstPiece[data->splitter.pieces[p].job] = static_cast<int32_t>(p);
        data->jobFirstPiece[jobs] = static_cast<int32_t>(data->splitter.pieces.size());
        // Six planes at most are used, which fit the two packs of four in the job data.
        const int32_t planeCount = std::clamp(cullingParameters.cullingPlaneCount, 0, 6);
        data->roundedPlaneCount = PackPlanes(cullingParameters.cullingPlanes, planeCount, data->planes);
        if (cullResults.occlusion.used && cullResults.occlusion.visibility != nullptr)
            if (UmbraModule* module = GetUmbraModule())
            {
                data->occlusionModule = module;
                data->occlusionBuffer = module->GetOcclusionBuffer(cullResults.occlusion.visibility);
            }

        JobFence fence;
        registry.m_Culling = true;
        // FreeCullJobData is handed over with the jobs, so data must not be used after this call.
        // With no spheres nothing is scheduled, and the other branch frees it directly.
        ScheduleJobForEachDepends(fence, &CullGroupsJob, data, jobs, dependsOn, &FreeCullJobData);
        CompleteJobFence(fence);
        registry.m_Culling = false;
    }
    else
        FreeCullJobData(data);

    // Handlers may dispose groups (this one or others): the size is read again every step, and
    // a group moved into a visited slot waits for the next cull.
    for (size_t i = 0; i < registry.m_Groups.size(); ++i)
    {
        CullingGroup* group = registry.m_Groups[i];
        if (group->m_TargetCamera == cameraInstanceID && !group->IsPendingDestruction())
            registry.SendEvents(*group);
    }
}
