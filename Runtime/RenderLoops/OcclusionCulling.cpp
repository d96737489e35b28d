/*
 * Runs the camera's occlusion query against the scene's baked data and later turns its result into
 * a list of visible static nodes. PrepareSceneOcclusion creates the visibility, points the culling
 * parameters at it and waits for the query; OcclusionCullStaticNodeList then reads those
 * parameters through the node filters. The visibility and its buffers belong to the culling
 * results, while the parameters hold plain pointers to them, so the results must outlive every
 * cull that uses them.
 */
#include "Runtime/RenderLoops/OcclusionCulling.h"

#include "Platform/OcclusionKit/OcclusionKit.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Lighting/SceneCullingJobs.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/RenderLoops/UmbraModule.h"
#include "Runtime/Shadows/SceneNodeFilters.h"
#include "Runtime/Shadows/ShadowCasterCulling.h"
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
    // The flag may be read only after the fence. PrepareSceneOcclusion sets it before the query,
    // so finding it false here means that the query did not succeed.
    CompleteJobFence(fence);
    return parameters.useOcclusionCulling;
}

// Only unhooks the visibility from the parameters. The object stays with the results, to be
// destroyed by the next preparation or by the destructor.
void DropOcclusion(CullResults& results)
{
    SceneCullingParameters& parameters = results.sceneCullParameters;
    parameters.useOcclusionCulling = false;
    parameters.umbraVisibility = nullptr;
    parameters.umbraVisibleObjectCount = 0;
    results.occlusion.used = false;
}
} // namespace occlusionculling_detail

bool PrepareSceneOcclusion(CullingScene& scene, CullResults& results)
{
    using namespace occlusionculling_detail;
    // Must come before the data is fetched below, or the query would run on the data from before
    // the rebuild.
    if (scene.IsOcclusionRebuildRequested())
        scene.RebuildOcclusionData();
    UmbraModule* module = GetUmbraModule();
    const OcclusionKit::Tome* tome = scene.GetOcclusionTome();
    if (module == nullptr || tome == nullptr)
        return false;

    SceneCullingParameters& parameters = results.sceneCullParameters;
    CullingOcclusionOutput& output = results.occlusion;
    // Results may be reused. The old visibility was created over objectIndices, so it goes before
    // that array is resized.
    if (output.visibility != nullptr)
    {
        module->DestroyVisibility(output.visibility, false, kMemCulling);
        output.visibility = nullptr;
    }
    // A negative count would become a huge size in the cast below.
    const int32_t objects = std::max(module->GetStaticObjectCount(tome), 0);
    output.objectIndices.resize_uninitialized(static_cast<size_t>(objects));
    // The visibility keeps working on this array's storage, so the array must not be resized while
    // the visibility lives.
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
    return true;
}

bool HasOcclusionQuery(const NodeCullingParameters& filters)
{
    const SceneCullingParameters* occlusion = filters.occlusion;
    // Tests pointers, not results. A dropped query leaves the data pointer set, and it is the null
    // visibility that makes this false.
    return occlusion != nullptr && occlusion->umbraTome != nullptr && occlusion->umbraVisibility != nullptr && GetUmbraModule() != nullptr;
}

int32_t OcclusionCullStaticNodeList(const NodeCullingParameters& filters, const SceneNodeLists& lists, int32_t* out)
{
    UmbraModule* module = GetUmbraModule();
    const SceneCullingParameters* occlusion = filters.occlusion;
    if (module == nullptr || occlusion == nullptr || occlusion->umbraObjectCapacity <= 0)
        return 0;
    OcclusionCullingContext context;
    context.parameters = occlusion;
    context.listIndex = 0;
    context.indices = out;
    context.bounds = lists.bounds;
    const int32_t found = module->CullObjectRange(context, OcclusionCullingRange{ 0, occlusion->umbraObjectCapacity }, 0);
    // Objects past the scene's static nodes have no renderer bound.
    const SceneNodeList& list = lists.lists[0];
    // Compacts in place: the write position never passes the read position, so no entry is lost
    // and the order holds. With a list from 0 to 100, {7, 120, 30} becomes {7, 30}.
    IndexList baked;
    baked.indices = out;
    for (int32_t i = 0; i < found; ++i)
        if (out[i] >= list.begin && out[i] < list.end)
            baked.indices[baked.count++] = out[i];
    // The remaining filters work on node bounds and nodes, so they run only once indices outside
    // the static list are gone.
    FrustumCullNodeList(filters, lists.bounds, baked);
    VisibleAndLayerDistanceCullNodeList(filters, lists.nodes, lists.bounds, baked);
    return baked.count;
}
