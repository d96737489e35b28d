#include "Runtime/RenderLoops/OcclusionCulling.h"

#include "Platform/OcclusionKit/OcclusionKit.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Lighting/SceneCullingJobs.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/RenderLoops/UmbraModule.h"
#include "Runtime/Shadows/SceneNodeFilters.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>

CullingOcclusionOutput::CullingOcclusionOutput() : visibleCells(kMemCulling), objectIndices(kMemCulling), visibleNodes(kMemCulling) {}

CullingOcclusionOutput::~CullingOcclusionOutput()
{
    // The object array is this output's own, so the module leaves it.
    if (visibility != nullptr)
        if (UmbraModule* module = GetUmbraModule())
            module->DestroyVisibility(visibility, false, kMemCulling);
}

namespace occlusionculling_detail
{
// The camera's query, shared out when the job system is wide enough and no gates have to be read
// (the shares of a gated query would each need the whole gate walk), merged into the camera's
// visibility. False when a share failed.
bool QueryCamera(SceneCullingParameters& parameters)
{
    JobFence fence;
    if (!ScheduleOcclusionQueryJobs(fence, parameters, parameters.umbraPortalStates != nullptr))
        return false;
    CompleteJobFence(fence);
    return parameters.useOcclusionCulling;
}

void DropOcclusion(CullResults& results)
{
    SceneCullingParameters& parameters = results.sceneCullParameters;
    parameters.useOcclusionCulling = false;
    parameters.umbraVisibility = nullptr;
    parameters.umbraVisibleObjectCount = 0;
    results.occlusion.used = false;
    results.occlusion.visibleNodes.clear();
}

// Nodes whose renderer is being removed keep their slot until the scene compacts.
void DropPendingRemovals(const SceneNode* nodes, IndexList& list)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < list.count; ++i)
        if ((nodes[list.indices[i]].flags & kSceneNodePendingRemoval) == 0)
            list.indices[kept++] = list.indices[i];
    list.count = kept;
}
} // namespace occlusionculling_detail

bool CullSceneWithOcclusion(CullingScene& scene, CullResults& results, const NodeCullingParameters& filters, std::vector<BaseRenderer*>& visible)
{
    using namespace occlusionculling_detail;
    if (scene.IsOcclusionRebuildRequested())
        scene.RebuildOcclusionData();
    UmbraModule* module = GetUmbraModule();
    const OcclusionKit::Tome* tome = scene.GetOcclusionTome();
    if (module == nullptr || tome == nullptr)
        return false;

    SceneCullingParameters& parameters = results.sceneCullParameters;
    CullingOcclusionOutput& output = results.occlusion;
    if (output.visibility != nullptr)
    {
        module->DestroyVisibility(output.visibility, false, kMemCulling);
        output.visibility = nullptr;
    }
    const int32_t objects = std::max(module->GetStaticObjectCount(tome), 0);
    output.objectIndices.resize_uninitialized(static_cast<size_t>(objects));
    output.visibility = module->CreateVisibility(tome, output.objectIndices.data(), kMemCulling);
    const int32_t cells = output.visibility->clusters != nullptr ? output.visibility->clusters->capacity : 0;
    output.visibleCells.resize_initialized(static_cast<size_t>(cells), 0);

    parameters.useOcclusionCulling = true;
    parameters.umbraTome = tome;
    parameters.umbraPortalStates = scene.GetPortalStates();
    parameters.umbraVisibleCells = output.visibleCells.data();
    parameters.umbraVisibility = output.visibility;
    parameters.umbraObjectCapacity = objects;
    parameters.umbraVisibleObjectCount = 0;
    if (!QueryCamera(parameters))
    {
        DropOcclusion(results);
        return false;
    }
    output.used = true;

    const AABB* bounds = scene.GetBounds();
    const SceneNode* nodes = scene.GetNodes();

    // The baked part: the objects the query found, as far as their nodes hold renderers inside
    // the planes that the camera's filters keep.
    const int32_t nodeCount = static_cast<int32_t>(scene.GetNodeCount());
    const int32_t staticCount = std::min<int32_t>(scene.GetStaticNodeCount(), nodeCount);
    dynamic_array<int32_t> indices(std::max<size_t>(static_cast<size_t>(std::max(objects, 0)), scene.GetNodeCount()), kMemTempJobAlloc);
    OcclusionCullingContext context;
    context.parameters = &parameters;
    context.listIndex = 0;
    context.indices = indices.data();
    context.bounds = bounds;
    const int32_t found = objects > 0 ? module->CullObjectRange(context, OcclusionCullingRange{ 0, objects }, 0) : 0;
    IndexList baked;
    baked.indices = indices.data();
    for (int32_t i = 0; i < found; ++i)
        if (indices[i] >= 0 && indices[i] < staticCount)
            baked.indices[baked.count++] = indices[i];
    DropPendingRemovals(nodes, baked);
    FrustumCullNodeList(filters, bounds, baked);
    VisibleAndLayerDistanceCullNodeList(filters, nodes, bounds, baked);
    for (int32_t i = 0; i < baked.count; ++i)
        visible.push_back(nodes[baked.indices[i]].renderer);

    // The rest by the planes and the filters, then by what the camera's cells can see.
    IndexList others;
    others.indices = indices.data();
    FrustumCullNodeRange(others, filters, bounds, staticCount, nodeCount);
    DropPendingRemovals(nodes, others);
    VisibleAndLayerDistanceCullNodeList(filters, nodes, bounds, others);
    NodeCullingParameters occluded = filters;
    occluded.occlusion = &parameters;
    OcclusionCullNodeList(occluded, bounds, others);
    output.visibleNodes.assign(indices.data(), indices.data() + others.count);
    for (int32_t i = 0; i < others.count; ++i)
        visible.push_back(nodes[indices[i]].renderer);
    return true;
}
