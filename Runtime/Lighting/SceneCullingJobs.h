// The camera's scene cull as job-system jobs: each non-empty node list of the culling scene is cut
// into ranges of at least 256 nodes; a range keeps the nodes whose bounds touch the planes, that
// are visible (layer, LOD selection, not shadows-only) and within their layer's cull distance,
// then runs the parameters' optional user cull; the combine step packs each list's ranges front to
// back. Also the plan of the occlusion visibility query jobs.
//
// With the camera's occlusion query (the node parameters' occlusion set-up) the ranges also hold
// their nodes to the occlusion buffer, and the static list (list 0) is one range that the combine
// step hands whole to the occlusion module: the baked objects the query found, through the same
// planes and filters, without the user cull.
//
// Threads: scheduling on the main thread; ranges on job workers, each writing only its own part
// of its list's output; the caller completes the output before it reads it.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Shadows/SceneNodeFilters.h"
#include "Runtime/Shadows/ShadowCasterCulling.h"
#include "Runtime/Threads/JobSystem.h"

#include <cstdint>

class BaseRenderer;
struct SceneCullingParameters;

// A cull step the caller adds after the plain ones (per range, on a worker).
typedef void (*SceneUserCullFunc)(IndexList& list, const SceneNode* nodes, const AABB* bounds, void* userData);

struct SceneCullingJobParameters
{
    // nodes.occlusion: the camera's occlusion set-up, whose query may still run behind the
    // dependency (a failed one leaves the cull to the planes and filters); null: no occlusion.
    NodeCullingParameters nodes;
    SceneUserCullFunc userCull = nullptr;
    void* userCullData = nullptr;
};

class SceneCullingOutput
{
public:
    SceneCullingOutput();
    ~SceneCullingOutput();
    SceneCullingOutput(const SceneCullingOutput&) = delete;
    SceneCullingOutput& operator=(const SceneCullingOutput&) = delete;

    // Waits for the jobs (a second call returns at once) and frees their data.
    void Complete();

    // Per node list: the visible node indices of the whole node array, ascending.
    dynamic_array<int32_t> visible[kSceneNodeListCount];
    int32_t counts[kSceneNodeListCount] = {};
    JobFence fence;
    void* jobData = nullptr;
};

// The renderer lists a camera culls beside the scene's nodes, each as its visible renderers:
// the scene's intermediate renderers, the camera's own, and the terrains' renderers for the
// camera (their trees).
enum CulledRendererListKind
{
    kCulledSceneIntermediates = 0,
    kCulledCameraIntermediates = 1,
    kCulledTerrainRenderers = 2,
    kCulledRendererListCount = 3,
};
struct CulledRendererLists
{
    BaseRenderer* const* visible[kCulledRendererListCount] = {};
    int32_t counts[kCulledRendererListCount] = {};
    // The terrains' tree nodes of this cull, in the order their collection gave them, and the
    // indices of the visible ones among them (the terrain list's renderers are theirs, in order).
    const SceneNode* treeNodes = nullptr;
    int32_t treeNodeCount = 0;
    const uint32_t* visibleTreeNodes = nullptr;
    int32_t visibleTreeNodeCount = 0;
};

// The parameters (planes, layer distances, LOD sets) must stay alive until the output completes.
void ScheduleSceneCullingJobs(SceneCullingOutput& output, const JobFence& dependency, const SceneNodeLists& lists, const SceneCullingJobParameters& parameters);

// How many visibility query jobs a camera's occlusion query takes: 1 with fewer than 3 workers or
// when the camera asks for one, else 6.
int32_t OcclusionQueryJobCount(int32_t workerCount, bool singleJob);
// Schedules the camera's visibility query into fence, as many jobs as OcclusionQueryJobCount
// gives, each beyond the first into a visibility of its own. When they have run, a failed job
// turns occlusion culling off for the camera (useOcclusionCulling false); otherwise the jobs'
// results are merged into the camera's visibility (umbraVisibility), then the extra ones are
// released. False, with nothing scheduled, without the occlusion module, the data or the
// camera's visibility. The parameters must stay alive until the fence completes.
bool ScheduleOcclusionQueryJobs(JobFence& fence, SceneCullingParameters& parameters, bool singleJob);
