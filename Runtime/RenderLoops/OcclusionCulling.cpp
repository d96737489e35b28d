#include "Runtime/RenderLoops/OcclusionCulling.h"

#include "Platform/OcclusionKit/OcclusionKit.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Lighting/SceneCullingJobs.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/RenderLoops/UmbraModule.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>

CullingOcclusionOutput::CullingOcclusionOutput() : visibleCells(kMemCulling), objectIndices(kMemCulling) {}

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
}
} // namespace occlusionculling_detail

bool CullSceneWithOcclusion(CullingScene& scene, CullResults& results, std::vector<BaseRenderer*>& visible)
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

    const Plane* planes = parameters.camera.cullingPlanes;
    const int planeCount = std::min(parameters.camera.cullingPlaneCount, 6);
    const AABB* bounds = scene.GetBounds();
    const SceneNode* nodes = scene.GetNodes();

    // The baked part: the objects the query found, as far as their nodes hold live renderers
    // inside the planes.
    const int32_t staticCount = std::min<int32_t>(scene.GetStaticNodeCount(), static_cast<int32_t>(scene.GetNodeCount()));
    dynamic_array<int32_t> indices(std::max<size_t>(static_cast<size_t>(std::max(objects, 0)), scene.GetNodeCount()), kMemTempJobAlloc);
    OcclusionCullingContext context;
    context.parameters = &parameters;
    context.listIndex = 0;
    context.indices = indices.data();
    context.bounds = bounds;
    const int32_t found = objects > 0 ? module->CullObjectRange(context, OcclusionCullingRange{ 0, objects }, 0) : 0;
    for (int32_t i = 0; i < found; ++i)
    {
        const int32_t node = indices[i];
        if (node < 0 || node >= staticCount)
            continue;
        const SceneNode& n = nodes[node];
        if (n.renderer != nullptr && (n.flags & kSceneNodePendingRemoval) == 0 && AABBInsidePlanes(bounds[node], planes, planeCount))
            visible.push_back(n.renderer);
    }

    // The rest by the planes, then by what the camera's cells can see.
    const size_t dynamicCount = scene.CullRange(planes, planeCount, 0xFFFFFFFFu, static_cast<size_t>(staticCount), scene.GetNodeCount(), indices.data());
    OcclusionCullingRange range{ 0, static_cast<int32_t>(dynamicCount) };
    module->CullRenderersWithOcclusion(context, range);
    for (int32_t i = 0; i < range.count; ++i)
        visible.push_back(nodes[indices[i]].renderer);
    return true;
}
