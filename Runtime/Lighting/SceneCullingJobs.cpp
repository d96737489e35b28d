/*
 * Culls a camera's node lists in parallel and runs its occlusion visibility query. Scheduling
 * sizes an index array per non-empty list, records the ranges in a shared job record and starts
 * the jobs; workers write survivors into their own slice, then the combine step closes the gaps
 * and sets the counts. The query jobs work alike, and their combine step decides whether occlusion
 * stays on. The cull must wait on the query's fence, because its jobs read that decision.
 */
#include "Runtime/Lighting/SceneCullingJobs.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/RenderLoops/OcclusionCulling.h"

#include <algorithm>
#include <atomic>

namespace scenecullingjobs_detail
{
constexpr int kMinNodesPerSceneCullRange = 256;

// One slice of one list. begin indexes the whole node array, start is relative to the list: in a
// list covering nodes 1100 to 3000, a block at offset 950 has begin 2050 and start 950.
struct SceneCullRange
{
    int32_t list;
    int32_t begin; // node index
    int32_t start; // offset in the list's output
    int32_t count;
    int32_t kept;
};

struct SceneCullJobData
{
    SceneCullingOutput* output;
    SceneNodeLists lists;
    SceneCullingJobParameters parameters;
    // The camera's occlusion set-up when it has a query (the occlusion-aware steps and the static
    // list's whole-list cull read it), else null.
    const SceneCullingParameters* occlusion;
    dynamic_array<SceneCullRange> ranges{ kMemDefault };
};

// Under occlusion the static list is one range: the module culls it whole in the combine step.
bool StaticListInOneRange(const SceneCullJobData& data, int32_t list) { return list == 0 && data.occlusion != nullptr; }
// Read by the jobs only: a query that failed behind the dependency turned occlusion off, and
// the static list's one range is then culled like any other.
bool CulledWholeByModule(const SceneCullJobData& data, int32_t list) { return StaticListInOneRange(data, list) && data.occlusion->useOcclusionCulling; }

// The thread's last finished job data, kept for its next cull (a frame culls at least once per
// camera): its range list keeps its room. A cull scheduled while another is pending makes one
// of its own; the thread's record is freed when the thread ends.
struct KeptCullJobData
{
    ~KeptCullJobData()
    {
        if (data != nullptr)
            ORVEX_DELETE(data, kMemDefault);
    }
    SceneCullJobData* data = nullptr;
};
thread_local KeptCullJobData t_KeptCullJobData;

SceneCullJobData* TakeCullJobData()
{
    SceneCullJobData* data = t_KeptCullJobData.data;
    if (data == nullptr)
        return ORVEX_NEW(SceneCullJobData, kMemDefault)();
    t_KeptCullJobData.data = nullptr;
    data->ranges.clear();
    return data;
}

// Keeps at most one record per thread: with two culls pending, the first to complete fills the
// slot and the second one's record is deleted.
void GiveCullJobData(SceneCullJobData* data)
{
    if (t_KeptCullJobData.data == nullptr)
        t_KeptCullJobData.data = data;
    else
        ORVEX_DELETE(data, kMemDefault);
}

// Runs the filters over one range. The frustum step writes the survivors' node indices into the
// range's slice and each later step gets the same list to shorten, so the user cull comes last and
// sees only what the others kept.
void CullSceneRange(void* userData, unsigned index)
{
    SceneCullJobData& data = *static_cast<SceneCullJobData*>(userData);
    SceneCullRange& range = data.ranges[index];
    if (CulledWholeByModule(data, range.list))
        return;
    IndexList list;
    list.indices = data.output->visible[range.list].data() + range.start;
    NodeCullingParameters params = data.parameters.nodes;
    params.occlusion = data.occlusion; // the occlusion-aware steps only with a query
    FrustumCullNodeRange(list, params, data.lists.bounds, range.begin, range.begin + range.count);
    VisibleAndLayerDistanceCullNodeList(params, data.lists.nodes, data.lists.bounds, list);
    OcclusionCullNodeList(params, data.lists.bounds, list);
    if (data.parameters.userCull != nullptr)
        data.parameters.userCull(list, data.lists.nodes, data.lists.bounds, data.parameters.userCullData);
    range.kept = list.count;
}

// Runs once after all ranges, which were added in list and node order, so appending them in turn
// keeps the indices ascending. If two ranges of 300 nodes keep 100 and 50, the second's indices
// move from offset 300 to 100 and the count ends at 150.
void CombineSceneRanges(void* userData)
{
    SceneCullJobData& data = *static_cast<SceneCullJobData*>(userData);
    SceneCullingOutput& output = *data.output;
    for (const SceneCullRange& range : data.ranges)
    {
        if (CulledWholeByModule(data, range.list))
        {
            NodeCullingParameters params = data.parameters.nodes;
            params.occlusion = data.occlusion;
            // The module returns the final count, so it is assigned, not added; the range's own
            // kept is still zero.
            output.counts[range.list] = OcclusionCullStaticNodeList(params, data.lists, output.visible[range.list].data());
            continue;
        }
        int32_t* indices = output.visible[range.list].data();
        std::copy(indices + range.start, indices + range.start + range.kept, indices + output.counts[range.list]);
        output.counts[range.list] += range.kept;
    }
}
} // namespace scenecullingjobs_detail

using namespace scenecullingjobs_detail;

SceneCullingOutput::SceneCullingOutput()
    : visible{ dynamic_array<int32_t>(kMemTempJobAlloc), dynamic_array<int32_t>(kMemTempJobAlloc), dynamic_array<int32_t>(kMemTempJobAlloc),
               dynamic_array<int32_t>(kMemTempJobAlloc), dynamic_array<int32_t>(kMemTempJobAlloc) }
{
}

SceneCullingOutput::~SceneCullingOutput() { Complete(); }

// The fence comes first: giving the record back while a job runs would let the next cull overwrite
// it. Clearing jobData keeps a second call from returning the same record twice.
void SceneCullingOutput::Complete()
{
    CompleteJobFence(fence);
    if (jobData != nullptr)
    {
        GiveCullJobData(static_cast<SceneCullJobData*>(jobData));
        jobData = nullptr;
    }
}

void ScheduleSceneCullingJobs(SceneCullingOutput& output, const JobFence& dependency, const SceneNodeLists& lists, const SceneCullingJobParameters& parameters)
{
    output.Complete();
    SceneCullJobData* data = TakeCullJobData();
    data->output = &output;
    data->lists = lists;
    data->parameters = parameters;
    data->occlusion = HasOcclusionQuery(parameters.nodes) ? parameters.nodes.occlusion : nullptr;
    for (int32_t l = 0; l < kSceneNodeListCount; ++l)
    {
        // Reset before the empty check, so a list that is now empty on a reused output reports
        // zero, not its old count.
        output.counts[l] = 0;
        const SceneNodeList& list = lists.lists[l];
        if (list.Size() <= 0)
            continue;
        BlockRange ranges[16];
        int count = 1;
        if (StaticListInOneRange(*data, l))
        {
            // The module writes the visible objects it found before they are filtered.
            output.visible[l].resize_uninitialized(static_cast<size_t>(std::max(list.Size(), data->occlusion->umbraObjectCapacity)));
            ranges[0] = BlockRange{ 0, static_cast<uint64_t>(list.Size()), 1 };
        }
        else
        {
            output.visible[l].resize_uninitialized(static_cast<size_t>(list.Size()));
            count = ConfigureJobBlockRanges(ranges, list.Size(), kMinNodesPerSceneCullRange);
        }
        for (int r = 0; r < count; ++r)
            data->ranges.push_back(SceneCullRange{ l, list.begin + static_cast<int32_t>(ranges[r].startIndex), static_cast<int32_t>(ranges[r].startIndex),
                                                   static_cast<int32_t>(ranges[r].rangeSize), 0 });
    }
    // Stored even when there are no ranges, so that Complete still takes the record back.
    output.jobData = data;
    if (data->ranges.empty())
        return;
    if (HasJobQueue())
        ScheduleJobForEachDepends(output.fence, &CullSceneRange, data, static_cast<int>(data->ranges.size()), dependency, &CombineSceneRanges);
    else
    {
        SyncFence(dependency);
        for (unsigned r = 0; r < data->ranges.size(); ++r)
            CullSceneRange(data, r);
        CombineSceneRanges(data);
    }
}

int32_t OcclusionQueryJobCount(int32_t workerCount, bool singleJob) { return workerCount < 3 || singleJob ? 1 : 6; }

namespace scenecullingjobs_detail
{
// Sizes the visibilities array, so it may not be smaller than the largest count
// OcclusionQueryJobCount returns.
constexpr int32_t kMaxOcclusionQueryJobs = 6;

// Created per query and deleted by the combine step. Entry 0 of visibilities is the camera's own
// and outlives the query; the others belong to this record.
struct OcclusionQueryJobData
{
    UmbraModule* module;
    SceneCullingParameters* parameters;
    OcclusionKit::Visibility* visibilities[kMaxOcclusionQueryJobs];
    int32_t jobCount;
    std::atomic<bool> failed{ false };
};

// Each job fills its own visibility, so no two write the same one. A true result from the module
// means failure.
void QueryOcclusionJob(void* userData, unsigned index)
{
    OcclusionQueryJobData& data = *static_cast<OcclusionQueryJobData*>(userData);
    const int32_t job = static_cast<int32_t>(index);
    if (data.module->QueryCameraVisibility(data.visibilities[job], *data.parameters, data.parameters->umbraQueryFlags, job, data.jobCount))
        data.failed.store(true, std::memory_order_relaxed);
}

// Merging comes before the release, since the extra visibilities hold the other jobs' results. The
// loop starts at 1 to leave the camera's alone.
void CombineOcclusionQueries(void* userData)
{
    OcclusionQueryJobData* data = static_cast<OcclusionQueryJobData*>(userData);
    SceneCullingParameters& parameters = *data->parameters;
    if (data->failed.load(std::memory_order_relaxed))
        parameters.useOcclusionCulling = false;
    else
        data->module->MergeVisibilities(parameters, parameters.umbraTome, data->visibilities, data->jobCount);
    for (int32_t i = 1; i < data->jobCount; ++i)
        data->module->DestroyVisibility(data->visibilities[i], true, kMemTempJobAlloc);
    ORVEX_DELETE(data, kMemTempJobAlloc);
}
} // namespace scenecullingjobs_detail

bool ScheduleOcclusionQueryJobs(JobFence& fence, SceneCullingParameters& parameters, bool singleJob)
{
    UmbraModule* module = GetUmbraModule();
    if (module == nullptr || parameters.umbraTome == nullptr || parameters.umbraVisibility == nullptr)
        return false;
    OcclusionQueryJobData* data = ORVEX_NEW(OcclusionQueryJobData, kMemTempJobAlloc)();
    data->module = module;
    data->parameters = &parameters;
    // Without a queue the worker count is 0, which gives one job and no extra visibility; 4
    // workers give 6 jobs and 5 extra ones unless singleJob is set.
    data->jobCount = OcclusionQueryJobCount(HasJobQueue() ? GetJobWorkerCount() : 0, singleJob);
    data->visibilities[0] = parameters.umbraVisibility;
    for (int32_t i = 1; i < data->jobCount; ++i)
        data->visibilities[i] = module->CreateVisibility(parameters.umbraTome, nullptr, kMemTempJobAlloc);
    // The combine step deletes data, perhaps before the schedule call returns, so nothing after
    // that call may use it.
    if (HasJobQueue())
        ScheduleJobForEach(fence, &QueryOcclusionJob, data, data->jobCount, &CombineOcclusionQueries);
    else
    {
        for (int32_t i = 0; i < data->jobCount; ++i)
            QueryOcclusionJob(data, static_cast<unsigned>(i));
        CombineOcclusionQueries(data);
    }
    return true;
}
