// Camera rendering: what happens when one camera culls and renders once (Camera.h declares it).
// Sections: culling parameters and cull results; the cull; device set-up and the clear; the
// render; the stand-alone render.
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraRenderTextures.h"
#include "Runtime/Camera/CameraScriptCallbacks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CameraModuleSeams.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/RenderStateScope.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Lighting/SceneCullingJobs.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Meshes/Renderers/ScriptableRenderContext.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Renderers/BillboardRenderer.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Shadows/CullingGroup.h"
#include "Runtime/Shadows/SceneNodeFilters.h"
#include "Runtime/Shadows/ShadowMaps.h"
#include "Runtime/Shadows/Skybox.h"
#include "Runtime/Shadows/CameraShadowMapCache.h"
#include "Runtime/Shadows/ForwardShadows.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace camerarendering_detail
{
const char* const kRecursiveCull = "Recursive culling with the same camera is not possible.";
const char* const kAlreadyRendering =
    "Attempting to render from a camera that is currently rendering. Create a copy of the camera (Camera.CopyFrom) if you wish to do this.";
// Carried by a camera while its "OnPreRender" handlers run.
constexpr uint32_t kHideFlagsPreRenderMark = 0x40;
const char* const kInvalidAfterPreRender = "After executing OnPreRender callback Camera is no longer valid to render.";

void Log(const char* message, uint32_t mode, int32_t instanceID) { LogMessage(message, 0, __FILE__, __LINE__, mode, instanceID); }


class DefaultPerform : public Camera::PerformRenderFunction
{
public:
    void Perform(Camera& camera, int32_t renderPath, CullResults& results) override
    {
        DoRenderLoop(camera.GetRenderLoopHolder(), renderPath, results, camera.GetShadowMapCache(), false);
    }
};

// The game object's "active" and the component's "enabled", as the manager's cull needs them.
bool CameraCanCull(const Camera& camera)
{
    const GameObject* go = camera.GetGameObjectPtr();
    return go != nullptr && go->IsActive() && camera.GetEnabled();
}

void SendToGameObject(Camera& camera, const MessageIdentifier& message)
{
    if (GameObject* go = camera.GetGameObjectPtr())
        go->SendMessage(message);
}

// A stack's first camera that keeps the image beneath it (clear flags 3 or 4) but draws into the
// stack's intermediate would otherwise start from whatever the intermediate last held: the final
// target's image under the camera's rectangle is copied into it first.
void CopyFinalTargetIntoIntermediate(Camera& camera, CameraStackRenderingState& stack, GlobalShaderContext& passContext)
{
    RenderTexture* intermediate = dynamic_pptr_cast<RenderTexture>(camera.GetCurrentTargetTexture());
    Texture* finalTarget = GetStackFinalTarget(stack);
    if (intermediate == nullptr || static_cast<Texture*>(intermediate) == finalTarget || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = *GetMainGfxDevice();
    RenderTexture* previous = RenderTexture::GetActive();
    RectInt region = RoundRectToRectInt(camera.GetPixelRect());
    if (finalTarget != nullptr && GetGraphicsCapabilities().usesOpenGLTextureCoords)
        region.y = finalTarget->GetDataHeight() - region.y - region.height;
    RenderTexture* finalTexture = dynamic_pptr_cast<RenderTexture>(finalTarget);
    if (finalTexture != nullptr && finalTexture->GetAntiAliasing() == intermediate->GetAntiAliasing())
    {
        intermediate->Create();
        device.CopyTextureRegion(finalTexture->GetTextureID(), 0, 0, region.x, region.y, region.width, region.height, intermediate->GetTextureID(), 0, 0,
                                 0, 0);
    }
    else
    {
        RenderTextureDesc desc;
        desc.width = region.width;
        desc.height = region.height;
        desc.colorFormat = intermediate->GetColorFormat();
        desc.samples = finalTexture != nullptr ? finalTexture->GetAntiAliasing() : 1;
        if (RenderTexture* copy = GetTempRenderTextureManager().GetTempBuffer(desc))
        {
            // Only a render texture (or the back buffer) can be read back from the device.
            if (finalTexture != nullptr || finalTarget == nullptr)
            {
                RenderTexture::SetActive(finalTexture);
                copy->GrabPixels(region.x, region.y, region.width, region.height);
                Graphics::Blit(passContext, copy, intermediate, 0, false);
            }
            GetTempRenderTextureManager().ReleaseTempBuffer(copy);
        }
    }
    if (camera.GetClearFlags() == kCameraClearNothing)
    {
        RenderTexture::SetActive(intermediate);
        const float black[4] = { 0, 0, 0, 0 };
        device.Clear(6, black, 1.0f, 0);
    }
    RenderTexture::SetActive(previous);
}

// A renderer of a LOD group is drawn only when one of the levels listing it is among those its
// group shows this camera; fade is then its share of a cross-fade. Without selection data for
// its group (no such source or record) it is drawn as if outside any group.
bool PassesNodeLODSelection(const SceneNode& node, const dynamic_array<LODCameraData>& sets, float& fade)
{
    fade = 0.0f;
    const uint32_t group = node.flags & kSceneNodeLODGroupMask;
    if (group == 0 || node.lodDataIndex >= sets.size())
        return true;
    const LODCameraData& set = sets[node.lodDataIndex];
    if (set.masks == nullptr || group >= set.count)
        return true;
    if ((set.masks[group] & node.lodMask) == 0)
        return false;
    fade = CalculateLODFade(node.lodMask, set.masks[group], set.fades[group]);
    return true;
}

bool PassesLODSelection(const CullingScene& scene, const BaseRenderer& renderer, const dynamic_array<LODCameraData>& sets, float& fade)
{
    fade = 0.0f;
    const SceneHandle handle = renderer.GetSceneIndex();
    if (handle < 0 || static_cast<size_t>(handle) >= scene.GetNodeCount())
        return true;
    return PassesNodeLODSelection(scene.GetNode(handle), sets, fade);
}

// The selection of every LOD data source for the camera, indexed by source: the global
// manager's and those of the terrains' tree sets. States of cameras gone idle are dropped
// meanwhile.
void GatherLODData(Camera& camera, const LODParameters& parameters, dynamic_array<LODCameraData>& out)
{
    out.clear();
    // Source 0 is the global manager's (renderer components' nodes name it); the tree sets'
    // managers come after it.
    dynamic_array<LODGroupManager*> managers(kMemTempAlloc);
    managers.resize(size_t(std::max<int32_t>(1, GetLODDataSourceCount())), nullptr);
    managers[0] = GetLODGroupManager();
    CollectTerrainTreeLODGroups(camera, managers.data(), int32_t(managers.size()));
    managers[0] = GetLODGroupManager();
    LODCameraParameters lod;
    lod.orthographic = parameters.isOrthographic;
    lod.cameraPosition = parameters.cameraPosition;
    lod.fieldOfView = parameters.fieldOfView;
    lod.orthographicSize = parameters.orthoSize;
    const TimeManager* time = GetTimeManagerIfExists();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Sources without a manager (none made, or gone) keep an empty selection.
    size_t used = 0;
    for (size_t i = 0; i < managers.size(); ++i)
        if (managers[i] != nullptr)
            used = i + 1;
    out.resize(used, LODCameraData());
    for (size_t i = 0; i < used; ++i)
        if (LODGroupManager* manager = managers[i])
        {
            out[i] = manager->GetCameraLODData(lod, &camera, deltaTime);
            manager->ExpireCameraStates();
        }
}
// Post-cull split: per renderer list, its visible indices are cut into ranges of at least 500
// (at most 2 x the workers + 2 and 16 per list, one without workers), each a job that sorts its
// range into the renderers whose game objects want "OnWillRenderObject" and, per renderer type
// with prepare callbacks, that type's list. The visible counts are known only once the scene
// cull is done, so a first job behind its fence cuts each list's visible indices into ranges;
// the range jobs run behind that one. As many range slots are scheduled per list as its whole
// count would need (never fewer than its visible count needs); the slots the cut leaves unused
// sort nothing. The combine appends the ranges' lists in list and range order, so every list
// keeps the order of the visible renderers. The jobs only read the lists' nodes, the renderers
// and their game objects' message masks; the main thread changes none of them until it has
// waited for the split.
constexpr int kMinRenderersPerSplitRange = 500;
constexpr int kMaxSplitRangesPerList = 16;
constexpr int kMaxSplitRanges = kMaxSplitRangesPerList * kCullRendererListCount;

struct PostCullSplitRange
{
    PostCullSplitRange() : willRender(kMemTempJobAlloc)
    {
        for (dynamic_array<BaseRenderer*>& list : byType)
            list = dynamic_array<BaseRenderer*>(kMemTempJobAlloc);
    }
    int32_t list = 0;
    BlockRange range{};
    bool used = false; // set by the cut
    dynamic_array<BaseRenderer*> willRender;
    dynamic_array<BaseRenderer*> byType[kRendererTypeCount];
};

struct PostCullSplitJob
{
    PostCullSplitJob() = default;
    PostCullSplitJob(const PostCullSplitJob&) = delete;
    PostCullSplitJob& operator=(const PostCullSplitJob&) = delete;
    // The jobs read and write through this record: it outlives them however the cull ends.
    ~PostCullSplitJob()
    {
        if (results != nullptr)
            CompleteJobFence(results->postCullSplit);
        CompleteJobFence(cut);
    }
    CullResults* results = nullptr;
    uint32_t willRenderBit = 0;
    bool typeWanted[kRendererTypeCount] = {};
    int rangeCount = 0;
    JobFence cut;
    int32_t cutRanges[kCullRendererListCount] = {};
    PostCullSplitRange ranges[kMaxSplitRanges];
};

// Behind the scene cull: each list's visible indices cut into the split's ranges, written into
// that list's first slots.
void CutPostCullRanges(void* userData)
{
    PostCullSplitJob& job = *static_cast<PostCullSplitJob*>(userData);
    const CullResults& results = *job.results;
    int first = 0;
    for (int32_t list = 0; list < kCullRendererListCount; ++list)
    {
        int slots = 0;
        while (first + slots < job.rangeCount && job.ranges[first + slots].list == list)
            ++slots;
        BlockRange cut[kMaxSplitRangesPerList];
        const int count = std::min(ConfigureJobBlockRanges(cut, results.visibleCounts[list], kMinRenderersPerSplitRange), slots);
        for (int r = 0; r < slots; ++r)
        {
            PostCullSplitRange& range = job.ranges[first + r];
            range.used = r < count;
            range.range = range.used ? cut[r] : BlockRange{};
        }
        job.cutRanges[list] = count;
        first += slots;
    }
}

void SplitPostCullRange(void* userData, unsigned index)
{
    PostCullSplitJob& job = *static_cast<PostCullSplitJob*>(userData);
    PostCullSplitRange& out = job.ranges[index];
    if (!out.used)
        return;
    const CullResults& results = *job.results;
    const uint64_t visible = uint64_t(results.visibleCounts[out.list]);
    const uint64_t end = std::min<uint64_t>(out.range.startIndex + out.range.rangeSize, visible);
    for (uint64_t i = out.range.startIndex; i < end; ++i)
    {
        BaseRenderer* renderer = results.GetVisibleRenderer(out.list, int32_t(i));
        const GameObject* go = renderer->GetOwnerGameObject();
        if (go != nullptr && (go->GetSupportedMessages() & job.willRenderBit) != 0)
            out.willRender.push_back(renderer);
        const uint32_t type = renderer->GetRendererType();
        if (type < kRendererTypeCount && job.typeWanted[type])
            out.byType[type].push_back(renderer);
    }
}

void CombinePostCullRanges(void* userData)
{
    PostCullSplitJob& job = *static_cast<PostCullSplitJob*>(userData);
    CullResults& results = *job.results;
    // The schedule emptied the lists and sized them for every renderer of the lists: the ranges
    // append in order without growing them.
    for (int r = 0; r < job.rangeCount; ++r)
    {
        const PostCullSplitRange& range = job.ranges[r];
        results.willRenderObjects.insert(results.willRenderObjects.end(), range.willRender.begin(), range.willRender.end());
        for (uint32_t type = 0; type < kRendererTypeCount; ++type)
            results.visibleByRendererType[type].insert(results.visibleByRendererType[type].end(), range.byType[type].begin(), range.byType[type].end());
    }
    std::copy(job.cutRanges, job.cutRanges + kCullRendererListCount, results.postCullSplitRanges);
}

// Scheduled behind the scene cull; the job data stays with the caller until the split's fence is
// completed.
void SchedulePostCullSplit(PostCullSplitJob& job, CullResults& results, const GlobalCallbacks& callbacks)
{
    CompleteJobFence(results.postCullSplit);
    CompleteJobFence(job.cut);
    results.willRenderObjects.clear();
    for (dynamic_array<BaseRenderer*>& list : results.visibleByRendererType)
        list.clear();
    std::fill(results.postCullSplitRanges, results.postCullSplitRanges + kCullRendererListCount, 0);
    job.results = &results;
    job.willRenderBit = Messages::kWillRenderObject.GetMaskBit();
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
        job.typeWanted[type] = callbacks.rendererTypeCallbacks[type].GetCount() > 0;
    job.rangeCount = 0;
    // Every list sized up front from the renderer counts, the results' for all the lists and
    // each range's for the most a range of its list can hold: a cut of fewer visible renderers
    // has ranges of at most 500, or at most those of the whole count when the range limit holds.
    size_t renderers = 0;
    for (const RendererCullingList& list : results.sceneCullParameters.renderers)
        renderers += size_t(std::max(list.count, 0));
    results.willRenderObjects.reserve(renderers);
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
        if (job.typeWanted[type])
            results.visibleByRendererType[type].reserve(renderers);
    for (int32_t list = 0; list < kCullRendererListCount; ++list)
    {
        BlockRange ranges[kMaxSplitRangesPerList];
        const int count = ConfigureJobBlockRanges(ranges, results.sceneCullParameters.renderers[list].count, kMinRenderersPerSplitRange);
        const size_t most = count > 0 ? size_t(std::max<uint64_t>(ranges[0].rangeSize, kMinRenderersPerSplitRange)) : 0;
        for (int r = 0; r < count; ++r)
        {
            PostCullSplitRange& range = job.ranges[job.rangeCount];
            range.list = list;
            range.range = BlockRange{};
            range.used = false;
            range.willRender.clear();
            range.willRender.reserve(most);
            for (uint32_t type = 0; type < kRendererTypeCount; ++type)
            {
                range.byType[type].clear();
                if (job.typeWanted[type])
                    range.byType[type].reserve(most);
            }
            ++job.rangeCount;
        }
    }
    if (job.rangeCount == 0)
        return;
    if (HasJobQueue())
    {
        ScheduleJobDepends(job.cut, &CutPostCullRanges, &job, results.sceneCulling);
        ScheduleJobForEachDepends(results.postCullSplit, &SplitPostCullRange, &job, job.rangeCount, job.cut, &CombinePostCullRanges);
    }
    else
    {
        CompleteJobFence(results.sceneCulling);
        CutPostCullRanges(&job);
        for (int r = 0; r < job.rangeCount; ++r)
            SplitPostCullRange(&job, unsigned(r));
        CombinePostCullRanges(&job);
    }
}

// The scene lists' part of the scene cull, after their culling jobs: each list's visible node
// indices into that list's own visible index array, as indices into the list's nodes.
struct SceneListsCopyJob
{
    const SceneCullingOutput* culled = nullptr;
    SceneNodeLists lists;
    CullResults* results = nullptr;
};

void CopySceneListsVisibleIndices(void* userData)
{
    const SceneListsCopyJob& job = *static_cast<const SceneListsCopyJob*>(userData);
    const int32_t scene[2] = { kCullStaticRenderers, kCullDynamicRenderers };
    for (int32_t k = 0; k < 2; ++k)
    {
        const int32_t list = scene[k];
        const int32_t begin = job.lists.lists[k].begin;
        const int32_t count = job.culled->counts[k];
        int32_t* out = job.results->visibleIndices[list].data();
        for (int32_t i = 0; i < count; ++i)
            out[i] = job.culled->visible[k][i] - begin;
        job.results->visibleCounts[list] = count;
    }
}

// The scene cull's other three lists, culled on the workers from the copies of their nodes and
// bounds the results keep (never the live lists, which "OnWillRenderObject" handlers and the
// terrains may change): the scene's and the camera's intermediate renderers by the node
// filters, the trees by the planes, the mask and the LOD selection of their own sources (their
// fades kept for the merged list), then the per-layer distances, the occlusion visibility and
// the caller's filter.
struct CopiedListCullJob
{
    const SceneCullingJobParameters* cull = nullptr;
    CullResults* results = nullptr;
    int32_t list = 0;
    float* treeFades = nullptr;
};

void CullCopiedRendererList(void* userData)
{
    const CopiedListCullJob& job = *static_cast<const CopiedListCullJob*>(userData);
    CullResults& results = *job.results;
    const SceneCullingParameters& parameters = results.sceneCullParameters;
    const NodeCullingParameters& filters = job.cull->nodes;
    const RendererCullingList& nodes = parameters.renderers[job.list];
    int32_t* visible = results.visibleIndices[job.list].data();
    if (job.list != kCullTerrainRenderers)
    {
        results.visibleCounts[job.list] = IntermediateRendererList::CullIndices(filters, nodes.nodes, nodes.bounds, nodes.count, visible,
                                                                                parameters.cullingFilter, parameters.cullingFilterData);
        return;
    }
    IndexList treeList;
    treeList.indices = visible;
    for (int32_t i = 0; i < nodes.count; ++i)
    {
        const SceneNode& node = nodes.nodes[i];
        float fade = 0.0f;
        if (node.renderer != nullptr && (filters.cullingMask & (1u << (uint32_t(node.layer) & 31u))) != 0 &&
            AABBInsidePlanes(nodes.bounds[i], filters.planes, filters.planeCount) && PassesNodeLODSelection(node, parameters.lodDataSets, fade))
        {
            job.treeFades[i] = fade;
            treeList.indices[treeList.count++] = i;
        }
    }
    LayerDistanceCullNodeList(filters, nodes.nodes, nodes.bounds, treeList);
    OcclusionCullNodeList(filters, nodes.bounds, treeList);
    if (parameters.cullingFilter != nullptr && treeList.count > 0)
        parameters.cullingFilter(treeList, nodes.nodes, nodes.bounds, parameters.cullingFilterData);
    results.visibleCounts[kCullTerrainRenderers] = treeList.count;
}

// The scene cull's jobs behind one fence: the scene lists' copy of their indices and the other
// three lists' culls. The record outlives them however the cull ends.
struct SceneCullJobs
{
    SceneCullJobs() = default;
    SceneCullJobs(const SceneCullJobs&) = delete;
    SceneCullJobs& operator=(const SceneCullJobs&) = delete;
    ~SceneCullJobs()
    {
        if (results != nullptr)
            CompleteJobFence(results->sceneCulling);
    }
    CullResults* results = nullptr;
    CopiedListCullJob lists[3];
};
} // namespace camerarendering_detail

using namespace camerarendering_detail;
using namespace renderjob_detail;

// ---- Culling parameters and results ------------------------------------------------------------
void CameraCullingParameters::InitFromPlanes(const Vector3f& origin, const Plane* planes, int32_t planeCount, uint32_t mask)
{
    // A light's caster cull has more planes than a frustum's six.
    planeCount = std::clamp(planeCount, 0, kMaxCullingPlanes);
    for (int32_t i = 0; i < planeCount; ++i)
        cullingPlanes[i] = planes[i];
    cullingPlaneCount = planeCount;
    cullingMask = mask;
    layerCullMode = kLayerCullNone;
    position = origin;
    lodParameters.cameraPosition = origin;
}

CullResults::CullResults()
    : willRenderObjects(kMemTempJobAlloc), visibleRenderers(kMemTempJobAlloc), visibleLODFades(kMemTempJobAlloc),
      treeNodes(kMemTempJobAlloc), treeBounds(kMemTempJobAlloc)
{
    for (dynamic_array<BaseRenderer*>& list : visibleByRendererType)
        list = dynamic_array<BaseRenderer*>(kMemTempJobAlloc);
    for (dynamic_array<int32_t>& list : visibleIndices)
        list = dynamic_array<int32_t>(kMemTempJobAlloc);
    for (dynamic_array<SceneNode, 8>& list : intermediateNodes)
        list = dynamic_array<SceneNode, 8>(kMemTempJobAlloc);
    for (dynamic_array<AABB>& list : intermediateBounds)
        list = dynamic_array<AABB>(kMemTempJobAlloc);
}

CullResults::~CullResults()
{
    // The scene's light-list jobs read its own copy of the lights: it may outlive the results.
    if (m_SharedScene != nullptr)
        m_SharedScene->Release();
}

SharedRendererScene* CullResults::GetOrCreateSharedRendererScene()
{
    if (m_SharedScene == nullptr)
    {
        const float* fades = visibleLODFades.size() == visibleRenderers.size() ? visibleLODFades.data() : nullptr;
        m_SharedScene = SharedRendererScene::Create(visibleRenderers.data(), fades, visibleRenderers.size(), &activeLights, sceneCullParameters.renderPath);
        if (m_SharedScene != nullptr)
        {
            // Projector nodes follow the renderers' (they redraw them); then every node's probes.
            AddProjectorRenderNodes(m_SharedScene->GetRenderNodeQueue(), GetCameraManager().GetCurrentCamera(), replacementShader != nullptr);
            m_SharedScene->BlendReflectionProbes();
        }
    }
    return m_SharedScene;
}

void Camera::CalculateCullingParameters(CameraCullingParameters& out) const
{
    out.cullingMatrix = GetCullingMatrix();
    const Transform* transform = GetTransformPtr();
    out.position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    CalculateFrustumPlanes(out.cullingPlanes);
    out.cullingPlaneCount = 6;
    out.cullingMask = GetCullingMask();
    out.lodParameters.isOrthographic = m_Orthographic;
    out.lodParameters.cameraPosition = out.position;
    out.lodParameters.fieldOfView = GetFieldOfView();
    out.lodParameters.orthoSize = m_OrthographicSize;
    out.lodParameters.cameraPixelHeight = GetPixelRect().height;
    if (m_LayerCullSpherical)
    {
        std::copy(m_LayerCullDistances, m_LayerCullDistances + kLayerCount, out.layerCullDistances);
        out.layerCullMode = kLayerCullSpherical;
        return;
    }
    // Planar: each layer's far plane distance term, 0 standing for the far clip distance.
    const float farTerm = out.cullingPlanes[5].distance;
    for (int32_t layer = 0; layer < kLayerCount; ++layer)
    {
        const float distance = m_LayerCullDistances[layer] == 0.0f ? m_FarClip : m_LayerCullDistances[layer];
        out.layerCullDistances[layer] = farTerm - m_FarClip + distance;
    }
    out.layerCullMode = kLayerCullPlanar;
}

// ---- The cull ---------------------------------------------------------------------------------
void Camera::CustomCull(const CullingRequest& request, CullResults& results)
{
    if (m_IsCulling)
    {
        Log(kRecursiveCull, kLogModeError, GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;
    CameraManager& manager = GetCameraManager();
    Camera* previousCamera = manager.GetCurrentCamera();
    CameraStackRenderingState* previousStack = manager.GetCurrentStack();
    SendToGameObject(*this, Messages::kPreCull);
    InvokeCameraScriptCallback(*this, kCameraScriptPreCull);
    if ((request.flags & kCullEvenIfDisabled) == 0 && !CameraCanCull(*this))
        return;
    if (manager.GetCurrentCamera() != previousCamera)
        manager.SetCurrentCamera(previousCamera, previousStack);

    m_IsCulling = true;
    SceneCullingParameters& parameters = results.sceneCullParameters;
    parameters.renderPath = CalculateRenderingPath();
    CalculateCullingParameters(parameters.camera);
    parameters.cullShadowCasters = (request.flags & kCullShadowCasters) != 0;
    parameters.stereo = (request.flags & kCullStereo) != 0;
    const LightmapSettings* lightmaps = GetLightmapSettings();
    parameters.useLightmaps = lightmaps != nullptr && lightmaps->GetLightmapsMode() == 1;
    if (request.replacementShader != nullptr)
    {
        results.replacementShader = request.replacementShader;
        results.replacementTag = request.replacementTag;
    }
    else if (Shader* replacement = GetReplacementShader())
    {
        results.replacementShader = replacement;
        results.replacementTag = GetShaderTagID(m_ReplacementTag);
    }
    const QualitySettings* quality = GetQualitySettingsIfExists();
    if ((request.flags & kCullShadowCasters) != 0 && quality != nullptr && quality->GetCurrent().shadows != 0)
        results.shadowDistance = std::min(m_FarClip, quality->GetShadowDistance());

    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    CullingScene& scene = GetRendererScene();
    const uint32_t mask = parameters.camera.cullingMask;
    // The terrains first, before the scene is held: they queue their patches into this camera's
    // intermediate renderers and place this frame's trees (making or dropping tree renderers),
    // so every list culled below is this frame's. A camera that sees no layer leaves them be.
    if (mask != 0)
        CullTerrainsForCamera(*this, parameters.camera);
    // With baked occlusion data the camera's visibility is queried first; the culling jobs then
    // leave the baked nodes to the module's cull and hold the others to its buffer too. Without it
    // (or when its query cannot run) they cull by the planes and the filters alone.
    parameters.useOcclusionCulling = false;
    const bool occlusionCulled = (request.flags & kCullUseOcclusion) != 0 && PrepareSceneOcclusion(scene, results);
    // Script culling groups learn their spheres' visibility (held to the occlusion buffer too)
    // and distance bands, and their handlers run while the scene is still open: a renderer one
    // enables, disables or moves is culled below as it is now. Static nodes keep their index when
    // removed, so the occlusion binding stays valid.
    CullingGroupRegistry::CullAndSendEvents(parameters.camera, GetInstanceID(), results, JobFence());
    // Renderers moved since the frame's renderer update (the terrains, culling-group handlers, a
    // script rendering this camera itself, a probe's faces) are culled where they are now.
    GetRendererKindUpdateTable().ProcessTransformChanges(scene);
    // The scene cull: the planes and the culling mask, the per-layer distances, and the baked
    // occlusion data when the camera uses it.
    GatherLODData(*this, parameters.camera.lodParameters, results.sceneCullParameters.lodDataSets);
    results.visibleRenderers.clear();
    results.visibleLODFades.clear();
    // The node filters of the scene cull: planes, layer mask, LOD selection, per-layer distances;
    // shadows-only renderers stay out (the caster culls find them).
    SceneCullingJobParameters cull;
    cull.nodes.planes = parameters.camera.cullingPlanes;
    cull.nodes.planeCount = parameters.camera.cullingPlaneCount;
    cull.nodes.cullingMask = mask;
    if (parameters.camera.layerCullMode != kLayerCullNone)
    {
        cull.nodes.layerCullDistances = parameters.camera.layerCullDistances;
        cull.nodes.layerCullMode = parameters.camera.layerCullMode;
        cull.nodes.layerCullNormal = parameters.camera.cullingPlanes[5].normal;
        cull.nodes.layerCullCenter = parameters.camera.position;
    }
    cull.nodes.lodDataSets = results.sceneCullParameters.lodDataSets.data();
    cull.nodes.lodDataSetCount = static_cast<uint32_t>(results.sceneCullParameters.lodDataSets.size());
    cull.userCull = parameters.cullingFilter;
    cull.userCullData = parameters.cullingFilterData;
    if (occlusionCulled)
        cull.nodes.occlusion = &parameters;
    // From here to the cull's end the jobs and the lists hold node indices: renderers that
    // handlers ("OnWillRenderObject", "OnBecameVisible") or the terrains add or remove wait in
    // the scene's pending lists, which the camera manager carries out after rendering (a lone
    // render at its end, else the frame's end).
    struct SceneLock
    {
        CullingScene& scene;
        explicit SceneLock(CullingScene& s) : scene(s) { scene.SetLocked(true); }
        ~SceneLock() { scene.SetLocked(false); }
    } sceneLock(scene);

    // The five renderer lists and their visible index arrays, sized from each list's count:
    // the scene's static and dynamic nodes, the scene's and this camera's intermediate renderers
    // as culling nodes, and the terrains' tree nodes for this camera.
    const SceneNodeLists nodeLists = GetSceneNodeLists(scene);
    const IntermediateRendererList* intermediateLists[2] = { &GetSceneIntermediateRenderers(), &GetIntermediateRenderers() };
    {
        RendererCullingList* lists = parameters.renderers;
        lists[kCullStaticRenderers] = { nodeLists.nodes + nodeLists.lists[0].begin, nodeLists.bounds + nodeLists.lists[0].begin, nodeLists.lists[0].Size() };
        lists[kCullDynamicRenderers] = { nodeLists.nodes + nodeLists.lists[1].begin, nodeLists.bounds + nodeLists.lists[1].begin, nodeLists.lists[1].Size() };
        for (int32_t k = 0; k < 2; ++k)
        {
            // Copies of the nodes and their bounds: the caster culls read them on the workers while
            // "OnWillRenderObject" handlers may add intermediate renderers to the lists.
            intermediateLists[k]->FillCullingNodes(results.intermediateNodes[k]);
            const AABB* bounds = intermediateLists[k]->GetBoundsArray();
            results.intermediateBounds[k].assign(bounds, bounds + results.intermediateNodes[k].size());
            lists[kCullSceneIntermediateRenderers + k] = { results.intermediateNodes[k].data(), results.intermediateBounds[k].data(),
                                                           static_cast<int32_t>(results.intermediateNodes[k].size()) };
        }
        results.treeNodes.clear();
        results.treeBounds.clear();
        CollectTerrainTreeSceneNodes(*this, results.treeNodes, results.treeBounds);
        lists[kCullTerrainRenderers] = { results.treeNodes.data(), results.treeBounds.data(),
                                         static_cast<int32_t>(std::min(results.treeNodes.size(), results.treeBounds.size())) };
        for (int32_t list = 0; list < kCullRendererListCount; ++list)
        {
            results.visibleIndices[list].resize_uninitialized(size_t(lists[list].count));
            results.visibleCounts[list] = 0;
        }
    }

    // The scene cull, one fence over all five lists: the scene lists' jobs, then, side by side,
    // the copy of their indices into the results and the culls of the intermediate and tree
    // lists from the results' copies, with the same node filters: planes, mask, per-layer
    // distances, occlusion, and the caller's culling filter.
    SceneCullingOutput culled;
    ScheduleSceneCullingJobs(culled, JobFence(), nodeLists, cull);
    SceneListsCopyJob copy{ &culled, nodeLists, &results };
    dynamic_array<float> treeFades(kMemTempJobAlloc);
    treeFades.resize_initialized(size_t(parameters.renderers[kCullTerrainRenderers].count), 0.0f);
    SceneCullJobs sceneJobs;
    {
        const int32_t others[3] = { kCullSceneIntermediateRenderers, kCullCameraIntermediateRenderers, kCullTerrainRenderers };
        JobDescriptor jobs[4] = { { &CopySceneListsVisibleIndices, &copy } };
        for (int32_t k = 0; k < 3; ++k)
        {
            sceneJobs.lists[k] = CopiedListCullJob{ &cull, &results, others[k], treeFades.data() };
            jobs[k + 1] = JobDescriptor{ &CullCopiedRendererList, &sceneJobs.lists[k] };
        }
        ScheduleDifferentJobsConcurrentDepends(results.sceneCulling, jobs, 4, culled.fence);
        sceneJobs.results = &results;
    }

    // The post-cull split, behind the scene cull: it sorts the visible renderers on the workers
    // while the lights are culled and the after-cull modules run. It reads only the lists' nodes,
    // the visible renderers' game objects' message masks and their renderer types, which those
    // modules leave alone.
    PostCullSplitJob split;
    SchedulePostCullSplit(split, results, callbacks);

    // The lights that can reach this view.
    LightCullingCameraData lightCamera;
    lightCamera.position = parameters.camera.position;
    const Vector3f back = GetCameraToWorldMatrix().GetAxisZ(); // camera space looks down -z
    const float backLength = Magnitude(back);
    lightCamera.forward = backLength > 0.0f ? back / -backLength : Vector3f(0, 0, 1);
    lightCamera.projectionNear = GetProjectionNear();
    lightCamera.nearClip = m_NearClip;
    lightCamera.farClip = m_FarClip;
    lightCamera.shadowDistance = results.shadowDistance;
    lightCamera.cullingMask = mask;
    lightCamera.planeCount = std::min(parameters.camera.cullingPlaneCount, 6);
    std::copy(parameters.camera.cullingPlanes, parameters.camera.cullingPlanes + lightCamera.planeCount, lightCamera.frustumPlanes);
    // A combined stereo cull gives each light a rectangle per eye, each through that eye's view
    // and projection (the VR device's, unless set on the camera).
    lightCamera.stereo = parameters.stereo;
    if (lightCamera.stereo)
        for (int32_t eye = 0; eye < 2; ++eye)
            MultiplyMatrices4x4(&GetStereoProjectionMatrix(eye), &GetStereoViewMatrix(eye), &lightCamera.viewProjection[eye]);
    else
        lightCamera.viewProjection[0] = lightCamera.viewProjection[1] = GetWorldToClipMatrix();
    // With baked occlusion data the lights the camera cannot see are dropped too.
    if (occlusionCulled)
        lightCamera.occlusion = &parameters;
    // The casters of the shadowed lights come from all five lists: the scene's two as the
    // culling scene holds them, the intermediate and tree lists from their own node arrays.
    SceneNodeLists casterLists = nodeLists;
    for (int32_t list = kCullSceneIntermediateRenderers; list < kCullRendererListCount; ++list)
        casterLists.lists[list] = SceneNodeList{ 0, parameters.renderers[list].count, parameters.renderers[list].nodes, parameters.renderers[list].bounds };
    lightCamera.casterLists = &casterLists;
    // The visible renderers of lists 1 to 4 are the receivers the lights' caster culls ask the
    // occlusion module about. They need the scene cull's output, so on that path the scene cull
    // is waited for before the casters are set up.
    auto completeSceneCull = [&]() {
        CompleteJobFence(results.sceneCulling);
        culled.Complete();
    };
    if (occlusionCulled)
        completeSceneCull();
    // With shadows the camera's shadow view comes first: the light cull reads its cull sphere,
    // and the caster culls scheduled after it read the whole view.
    ShadowCullingOutput* shadows = nullptr;
    if (results.shadowDistance > 0.0f && quality != nullptr)
    {
        results.shadowCulling.Clear();
        results.shadowCulling.UseFences(results.shadowCasterCulling);
        ShadowViewInfo& view = results.shadowCulling.viewInfo;
        BuildShadowViewInfo(*this, quality->GetCurrent().shadowProjection == 1, results.shadowDistance, view);
        view.replacementShader = results.replacementShader;
        view.replacementTag = results.replacementTag;
        if (occlusionCulled)
        {
            ShadowOcclusionInput& occlusion = results.shadowCulling.occlusion;
            occlusion.parameters = &parameters;
            for (int32_t list = 0; list < kCullRendererListCount; ++list)
            {
                occlusion.visibleIndices[list] = results.visibleIndices[list].data();
                occlusion.visibleCounts[list] = results.visibleCounts[list];
            }
        }
        if (view.cullSphere.useSphere)
        {
            lightCamera.hasShadowCullingSphere = true;
            lightCamera.shadowCullingSphere = Vector4f(view.cullSphere.center.x, view.cullSphere.center.y, view.cullSphere.center.z, view.cullSphere.radius);
        }
        shadows = &results.shadowCulling;
    }
    // With a global shadow hook (a prepare-shadow-casters entry) the split's lists are final
    // before any caster is set up.
    JobFence* splitBeforeCasters =
        shadows != nullptr && GetPrepareShadowCastersCallbacks().GetCount() > 0 ? &results.postCullSplit : nullptr;
    CullLights(lightCamera, this, results.activeLights, shadows, splitBeforeCasters, &results.lightCulling);

    // Wait for the scene cull; the five lists' visible renderers merged in list order, each
    // with its LOD fade.
    completeSceneCull();
    size_t visibleTotal = 0;
    for (int32_t list = 0; list < kCullRendererListCount; ++list)
        visibleTotal += size_t(results.visibleCounts[list]);
    results.visibleRenderers.reserve(visibleTotal);
    results.visibleLODFades.reserve(visibleTotal);
    std::vector<BaseRenderer*> listRenderers[kCullRendererListCount];
    for (int32_t list = 0; list < kCullRendererListCount; ++list)
    {
        const RendererCullingList& nodes = parameters.renderers[list];
        for (int32_t k = 0; k < results.visibleCounts[list]; ++k)
        {
            const int32_t index = results.visibleIndices[list][k];
            const SceneNode& node = nodes.nodes[index];
            float fade = 0.0f;
            if (list == kCullStaticRenderers || list == kCullDynamicRenderers)
                PassesNodeLODSelection(node, results.sceneCullParameters.lodDataSets, fade);
            else if (list == kCullTerrainRenderers)
                fade = treeFades[size_t(index)];
            results.visibleRenderers.push_back(node.renderer);
            results.visibleLODFades.push_back(fade);
            listRenderers[list].push_back(node.renderer);
        }
    }
    // Modules that act on what a camera sees (before any handler of the visible objects runs)
    // read the visible node indices of each scene list against the lists' nodes, and the
    // visible renderers of the intermediate and terrain lists.
    dynamic_array<uint32_t> visibleTrees(kMemTempJobAlloc);
    for (int32_t k = 0; k < results.visibleCounts[kCullTerrainRenderers]; ++k)
        visibleTrees.push_back(uint32_t(results.visibleIndices[kCullTerrainRenderers][k]));
    CulledRendererLists otherLists;
    const int32_t otherKinds[kCulledRendererListCount] = { kCullSceneIntermediateRenderers, kCullCameraIntermediateRenderers, kCullTerrainRenderers };
    static_assert(kCulledSceneIntermediates == 0 && kCulledCameraIntermediates == 1 && kCulledTerrainRenderers == 2, "the after-cull list's order");
    for (int32_t k = 0; k < kCulledRendererListCount; ++k)
    {
        otherLists.visible[k] = listRenderers[otherKinds[k]].data();
        otherLists.counts[k] = static_cast<int32_t>(listRenderers[otherKinds[k]].size());
    }
    otherLists.treeNodes = results.treeNodes.data();
    otherLists.treeNodeCount = parameters.renderers[kCullTerrainRenderers].count;
    otherLists.visibleTreeNodes = visibleTrees.data();
    otherLists.visibleTreeNodeCount = static_cast<int32_t>(visibleTrees.size());
    callbacks.cullingResultsReady.Invoke(culled, nodeLists, otherLists);

    // The split's lists are read from here on.
    CompleteJobFence(results.postCullSplit);
    if (!results.willRenderObjects.empty())
    {
        // A handler may cull again (refused: the mark is still set) or destroy renderers, its
        // own or others: the renderers are known by instance ID until every handler has run, and
        // the destroyed ones leave the cull's lists.
        dynamic_array<int32_t> willRenderIDs(kMemTempJobAlloc);
        willRenderIDs.reserve(results.willRenderObjects.size());
        for (BaseRenderer* renderer : results.willRenderObjects)
            willRenderIDs.push_back(renderer->GetRendererInstanceID());
        dynamic_array<int32_t> visibleIDs(kMemTempJobAlloc);
        visibleIDs.reserve(results.visibleRenderers.size());
        for (BaseRenderer* renderer : results.visibleRenderers)
            visibleIDs.push_back(renderer->GetRendererType() <= kRendererBillboard ? renderer->GetRendererInstanceID() : 0);
        for (int32_t id : willRenderIDs)
            if (Component* component = dynamic_pptr_cast<Component>(Object::IDToPointer(id)))
                component->SendMessage(Messages::kWillRenderObject);
        // The destroyed renderers, compared by address only: they are not touched again.
        dynamic_array<const BaseRenderer*> destroyed(kMemTempJobAlloc);
        size_t kept = 0;
        for (size_t i = 0; i < results.visibleRenderers.size(); ++i)
        {
            if (visibleIDs[i] != 0 && Object::IDToPointer(visibleIDs[i]) == nullptr)
            {
                destroyed.push_back(results.visibleRenderers[i]);
                continue;
            }
            results.visibleRenderers[kept] = results.visibleRenderers[i];
            if (i < results.visibleLODFades.size())
                results.visibleLODFades[kept] = results.visibleLODFades[i];
            ++kept;
        }
        results.visibleRenderers.resize_uninitialized(kept);
        if (results.visibleLODFades.size() > kept)
            results.visibleLODFades.resize_uninitialized(kept);
        if (!destroyed.empty())
        {
            std::sort(destroyed.begin(), destroyed.end());
            auto drop = [&](dynamic_array<BaseRenderer*>& list) {
                list.erase(std::remove_if(list.begin(), list.end(),
                                          [&](const BaseRenderer* renderer) { return std::binary_search(destroyed.begin(), destroyed.end(), renderer); }),
                           list.end());
            };
            drop(results.willRenderObjects);
            for (dynamic_array<BaseRenderer*>& list : results.visibleByRendererType)
                drop(list);
        }
    }
    // A will-render handler or an after-cull module may have moved renderers: the prepare
    // callbacks and the draws see them where they now are.
    GetRendererKindUpdateTable().ProcessTransformChanges(GetRendererScene());
    const Matrix4x4f& worldToCamera = GetWorldToCameraMatrix();
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
        if (!results.visibleByRendererType[type].empty())
            callbacks.rendererTypeCallbacks[type].Invoke(results.visibleByRendererType[type].data(), static_cast<uint32_t>(results.visibleByRendererType[type].size()),
                                                         this, worldToCamera);

    // Seen by this camera, or throwing a shadow into its view: "OnBecameVisible" once per frame
    // however many cameras see it (last, after the cull's own use of the renderer pointers: the
    // handlers run script code).
    dynamic_array<int32_t> casters(kMemTempJobAlloc);
    if (results.shadowCulling.valid)
    {
        results.shadowCulling.Complete();
        // The culling scene's nodes by their index; the intermediate renderers and trees, which
        // it does not hold, have no visibility of their own to mark.
        for (const ShadowCasterCullResult* light : results.shadowCulling.lights)
            for (int32_t list = 0; list < kSceneNodeListCount; ++list)
                if (results.shadowCulling.scene.lists[list].nodes == nullptr)
                    casters.insert(casters.end(), light->indices[list].begin(), light->indices[list].begin() + light->counts[list]);
    }
    GetRendererScene().MarkVisibleRenderers(results.visibleRenderers.data(), results.visibleRenderers.size(), casters.data(), casters.size());
    results.isValid = true;
    m_IsCulling = false;
}

void Camera::Cull(CullResults& results, uint32_t extraFlags)
{
    CullingRequest request;
    request.camera = this;
    request.flags = kCullShadowCasters | (m_OcclusionCulling ? kCullUseOcclusion : 0u) | extraFlags;
    CustomCull(request, results);
}

void Camera::CullForStandaloneRender(Shader* replacementShader, ShaderTagID replacementTag, CullResults& results)
{
    CullingRequest request;
    request.camera = this;
    request.flags = kCullEvenIfDisabled | kCullShadowCasters | (m_OcclusionCulling ? kCullUseOcclusion : 0u);
    request.replacementShader = replacementShader;
    request.replacementTag = replacementShader != nullptr ? replacementTag : 0;
    CustomCull(request, results);
}

// ---- Device set-up and the clear ----------------------------------------------------------------
int32_t Camera::GetTemporaryTextureStereoMode() const
{
    if (!GetStereoEnabled())
        return 0;
    return GetStereoSinglePass() ? 2 : 1;
}

CameraRenderMatrices Camera::GetRenderMatrices() const
{
    CameraRenderMatrices matrices;
    matrices.projection = GetProjectionMatrix();
    matrices.worldToCamera = GetWorldToCameraMatrix();
    return matrices;
}

void Camera::SetCurrentAndSetupRender(GlobalShaderContext& passContext)
{
    GetCameraManager().SetCurrentCamera(this);
    m_DirtyFlags |= kDirtyAll;
    // The set-up activates the camera's target again (the interrupting work changed the active
    // one) before it places the viewport by it.
    SetupRender(passContext, GetRenderMatrices(), kRenderEvenIfDisabled | kRenderSetViewport);
}

void Camera::SetupRender(GlobalShaderContext& passContext, const CameraRenderMatrices& matrices, uint32_t renderFlags)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = *GetMainGfxDevice();
    // Temporaries made while the camera sets up are eye textures when it renders stereo.
    TempRenderTextureManager& pool = GetTempRenderTextureManager();
    pool.SetStereoMode(GetTemporaryTextureStereoMode());
    // Shaders take the keyword of a floating-point target to skip their own tone encoding.
    static const int32_t hdrKeyword = ShaderKeywordRegistry::FindOrAdd("ORVEX_HDR_ON");
    const RenderTexture* target = dynamic_pptr_cast<RenderTexture>(GetCurrentTargetTexture());
    m_UsingHDR = target != nullptr && IsHDRRenderTextureFormat(target->GetColorFormat());
    if (m_UsingHDR)
        passContext.keywords.Enable(hdrKeyword);
    else
        passContext.keywords.Disable(hdrKeyword);
    if (renderFlags & kRenderSetViewport)
    {
        // The current target gets its device surfaces when it has none yet; one that cannot be
        // made is dropped, and the camera draws where a camera without a target does.
        if (RenderTexture* texture = dynamic_pptr_cast<RenderTexture>(GetCurrentTargetTexture()))
            if (RenderTexture::EnsureCreated(texture) == nullptr)
                SetCurrentTargetTexture(nullptr);
        ActivateCameraTarget(*this);
        // The back buffer takes the pixel rectangle; a texture target its render rectangle.
        const bool backBuffer = device.GetActiveColorTarget(0) == nullptr || device.GetActiveColorTarget(0) == device.GetBackBufferColor();
        Rectf rect = backBuffer ? GetPixelRect() : GetRenderRectangle();
        // An eye texture holds one eye from its corner; the device places the eye within it.
        if (pool.GetStereoMode() != 0)
            rect.x = rect.y = 0.0f;
        device.SetViewport(RoundRectToRectInt(rect));
    }
    device.SetProjectionMatrix(matrices.projection);
    device.SetViewMatrix(matrices.worldToCamera);
    SetCameraShaderProps(passContext, matrices);
    if (const RenderSettings* settings = GetRenderSettings())
        settings->SetupFogAndAmbient();
    // Time-animated shaders read the frame's time from the device's built-ins.
    SetBuiltinTimeValues(-1.0f);
    pool.SetStereoMode(0);
}

void Camera::SetCameraShaderProps(GlobalShaderContext& passContext, const CameraRenderMatrices& matrices)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = *GetMainGfxDevice();
    static const int worldToCamera = BuiltinMatrix("orvex_WorldToCamera");
    static const int cameraToWorld = BuiltinMatrix("orvex_CameraToWorld");
    static const int cameraProjection = BuiltinMatrix("orvex_CameraProjection");
    static const int cameraInvProjection = BuiltinMatrix("orvex_CameraInvProjection");
    static const int cameraPosition = BuiltinVector("_WorldSpaceCameraPos");
    static const int projectionParams = BuiltinVector("_ProjectionParams");
    static const int screenParams = BuiltinVector("_ScreenParams");
    static const int zBufferParams = BuiltinVector("_ZBufferParams");
    static const int orthoParams = BuiltinVector("orvex_OrthoParams");
    static const int clipPlanes = BuiltinVector("orvex_CameraWorldClipPlanes0");

    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    const Matrix4x4f unflipped = flip * matrices.worldToCamera;
    Matrix4x4f inverse;
    Matrix4x4f::InvertFull(unflipped, inverse);
    SetBuiltinMatrix(device, worldToCamera, unflipped);
    SetBuiltinMatrix(device, cameraToWorld, inverse);
    // Planar reflections render the view mirrored upside down.
    static const FastPropertyName reflection = FastPropertyName::IndexOf("_Reflection");
    Matrix4x4f mirrorY;
    mirrorY.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
    passContext.properties.SetMatrix(reflection, unflipped * mirrorY);
    const Transform* transform = GetTransformPtr();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    SetBuiltinVector(device, cameraPosition, position.x, position.y, position.z, 0.0f);
    const QualitySettings* quality = GetQualitySettingsIfExists();
    SetBillboardCameraParams(passContext.keywords, device.GetBuiltinParamValues(), quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition,
                             matrices.worldToCamera, position);

    // The shaders clip by the planes of what is drawn: all six from view and projection, also
    // the near and far of an oblique or jittered projection (the culling planes keep those
    // along the camera's axis).
    Matrix4x4f worldToClip;
    MultiplyMatrices4x4(&matrices.projection, &matrices.worldToCamera, &worldToClip);
    Plane planes[6];
    ExtractProjectionPlanes(worldToClip, planes);
    for (int i = 0; i < 6 && clipPlanes >= 0; ++i)
        SetBuiltinVector(device, clipPlanes + i, planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance);

    const float nearPlane = GetProjectionNear(), farPlane = GetProjectionFar();
    SetBuiltinVector(device, projectionParams, device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, nearPlane, farPlane, farPlane != 0.0f ? 1.0f / farPlane : 1.0f);
    const Rectf pixels = GetPixelRect();
    SetBuiltinVector(device, screenParams, pixels.width, pixels.height, pixels.width != 0.0f ? 1.0f + 1.0f / pixels.width : 1.0f,
              pixels.height != 0.0f ? 1.0f + 1.0f / pixels.height : 1.0f);
    const float r = nearPlane != 0.0f ? farPlane / nearPlane : 1.0f;
    const float invFar = farPlane != 0.0f ? 1.0f / farPlane : 1.0f;
    if (GetGraphicsCapabilities().usesReverseZ)
        SetBuiltinVector(device, zBufferParams, -1.0f + r, 1.0f, (r - 1.0f) * invFar, invFar);
    else
        SetBuiltinVector(device, zBufferParams, 1.0f - r, r, (1.0f - r) * invFar, r * invFar);
    const Matrix4x4f& projection = matrices.projection;
    const bool ortho = projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f && projection.Get(3, 2) == 0.0f && projection.Get(3, 3) == 1.0f;
    SetBuiltinVector(device, orthoParams, m_OrthographicSize * m_Aspect, m_OrthographicSize, 0.0f, ortho ? 1.0f : 0.0f);
    SetBuiltinMatrix(device, cameraProjection, projection);
    Matrix4x4f inverseProjection;
    Matrix4x4f::InvertFull(projection, inverseProjection);
    SetBuiltinMatrix(device, cameraInvProjection, inverseProjection);
}

void Camera::ClearNoSkybox(bool colorOnly)
{
    if (!IsGfxDeviceCreated())
        return;
    uint32_t flags = GetDeviceClearFlags();
    if (colorOnly)
        flags &= 1u;
    if (flags == 0)
        return;
    ColorRGBA color = m_BackGroundColor;
    if (m_ClearFlags == kCameraClearSkybox && GetCameraSkyboxMaterial(*this) != nullptr)
        color = ColorRGBA(0, 0, 0, 0); // the sky covers it
    else if (PlayerSettingsColorSpace() == 1)
        color = ColorRGBA(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
    GfxDevice& device = *GetMainGfxDevice();
    // A VR device's eye textures hold the camera's picture from their corner (the viewport is
    // placed there too): the clear covers it from 0, 0 whatever the camera's rectangle offset.
    Rectf clearRect = GetRenderRectangle();
    if (GetVRDevice() != nullptr)
        clearRect.x = clearRect.y = 0.0f;
    device.SetScissorRect(RoundRectToRectInt(clearRect));
    const float rgba[4] = { color.r, color.g, color.b, color.a };
    GfxDeviceStats& stats = device.GetFrameStats();
    stats.BeginClearTiming();
    device.Clear(flags, rgba, 1.0f, 0);
    stats.EndClearTiming();
    device.DisableScissor();
    if (!colorOnly)
        DrawEyeOcclusionMesh();
}

void Camera::DrawEyeOcclusionMesh() const
{
    if (IVRDevice* vr = GetVRDevice())
        vr->DrawOcclusionMesh(m_NormalizedViewPortRect);
}

void Camera::RenderSkybox()
{
    if (m_ClearFlags != kCameraClearSkybox)
        return;
    // The sky's command buffers run around a sky that draws, not for a camera without one.
    if (Material* sky = GetCameraSkyboxMaterial(*this))
    {
        RunCameraEvent(*this, kCameraEventBeforeSkybox);
        ::RenderSkybox(sky, *this);
        RunCameraEvent(*this, kCameraEventAfterSkybox);
    }
}

void Camera::UpdateDepthTextures(CullResults& results)
{
    // A light casting in this cull wants the depth for its screen-space mask; a device whose
    // deferred G-buffer gives the depth spares a deferred camera its own.
    DepthTextureRequest request;
    request.anyVisibleShadowCastingLight = AnyActiveLightCastsShadows(results);
    request.replacementSuppressesScreenSpaceShadows = ReplacementShaderSuppressesScreenSpaceShadows(results.replacementShader);
    request.gbufferSuppliesDepth = GetGraphicsCapabilities().gbufferSuppliesDepth;
    UpdateCameraDepthTextures(*this, results, request);
}

// ---- The render -------------------------------------------------------------------------------
Camera::PerformRenderFunction& Camera::DefaultPerformRenderFunction()
{
    static DefaultPerform s_Default;
    return s_Default;
}

void Camera::Render(CullResults& results, GlobalShaderContext& passContext, const CameraRenderMatrices* matrices, uint32_t renderFlags,
                    PerformRenderFunction* perform)
{
    if (!IsValidToRender() || !results.isValid)
        return;
    if (m_IsRendering)
    {
        Log(kAlreadyRendering, kLogModeScriptingWarning, GetInstanceID());
        return;
    }
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    const bool beganFrame = device != nullptr && !device->IsInsideFrame();
    if (beganFrame)
        device->BeginFrame();
    m_IsRendering = true;
    // Modules hear of the render before the camera's own "OnPreRender" handlers run.
    GetGlobalCallbacks().cameraWillRender.Invoke(*this);

    const bool messages = (renderFlags & kRenderNoMessages) == 0;
    if (messages)
    {
        // Handlers may add or remove renderers: those wait in the scene's pending lists (the
        // cull's results still name the nodes) and are carried out after rendering. The camera
        // is marked with hide flag 0x40 meanwhile.
        CullingScene& scene = GetRendererScene();
        scene.SetLocked(true);
        const uint32_t hideFlags = GetHideFlags();
        SetHideFlags(hideFlags | kHideFlagsPreRenderMark);
        const int32_t target = m_CurrentTargetTexture;
        SendToGameObject(*this, Messages::kPreRender);
        if (target != m_CurrentTargetTexture)
            SetupRender(passContext, matrices != nullptr ? *matrices : GetRenderMatrices(), renderFlags | kRenderSetViewport);
        InvokeCameraScriptCallback(*this, kCameraScriptPreRender);
        SetHideFlags(hideFlags);
        scene.SetLocked(false);
    }
    if (!IsValidToRender())
    {
        // A pre-render handler made the camera unrenderable (a zero viewport, say): this render
        // is skipped, the next frame's goes ahead.
        Log(kInvalidAfterPreRender, kLogModeScriptingWarning, GetInstanceID());
        m_IsRendering = false;
        if (beganFrame)
            device->EndFrame();
        return;
    }

    // The pre-render handlers may have moved renderers or emitted particles since the cull:
    // the per-frame systems are brought up to date again before the draw list is made.
    PrepareParticleSystemsForCamera();
    PrepareRendererSceneForCull();
    // Its per-object light lists build on job threads while the camera sets up its target.
    results.GetOrCreateSharedRendererScene();
    SetCurrentTargetTexture(GetTargetTexture());
    const bool renders = (renderFlags & kRenderEvenIfDisabled) != 0 || GetEnabled();
    CameraManager& manager = GetCameraManager();
    // A scriptable pipeline draws the camera in place of the built-in loops; a preview camera
    // is never handed to it and draws nothing of them either.
    if (IsScriptableRenderPipelineActive())
    {
        // The post-render step ("OnPostRender" and the script-side callback) belongs to the
        // built-in loops and is skipped with them.
        if (m_CameraType != kCameraTypePreview)
            RenderCamerasWithScriptablePipeline({ this });
    }
    else
    {
        UpdateDepthTextures(results);
        if (CameraStackRenderingState* stack = manager.GetCurrentStack())
            SetCurrentTargetTexture(GetCameraTargetInStack(*stack, true));
        // The set-up activates the target with the viewport; without that flag (a stand-alone
        // render) the target is made active here all the same.
        if (device != nullptr && (renderFlags & kRenderSetViewport) == 0)
            ActivateCameraTarget(*this);
        // Without matrices from the caller the camera's own are taken now, after its handlers;
        // the loops set the camera up again with the same ones after their own passes.
        const CameraRenderMatrices renderMatrices = matrices != nullptr ? *matrices : GetRenderMatrices();
        SetupRender(passContext, renderMatrices, renderFlags);
        if (IsValidToRender())
        {
            CreateRenderLoopContext(*this, results, passContext, renderMatrices, *m_RenderLoopHolder);
            if (CameraStackRenderingState* stack = manager.GetCurrentStack())
                if (stack->targetMode != kCameraTargetTexture && stack->targetMode != kCameraTargetBackBuffer && stack->firstCamera == GetInstanceID() &&
                    (m_ClearFlags == kCameraClearDepth || m_ClearFlags == kCameraClearNothing))
                    CopyFinalTargetIntoIntermediate(*this, *stack, passContext);
            (perform != nullptr ? *perform : DefaultPerformRenderFunction()).Perform(*this, results.sceneCullParameters.renderPath, results);
            if (messages)
            {
                SendToGameObject(*this, Messages::kPostRender);
                InvokeCameraScriptCallback(*this, kCameraScriptPostRender);
            }
            if (renders)
                RenderCameraGIOverlayIfInstalled();
            if (device != nullptr)
                device->SetOddNegativeScale(false);
            // Shaders found unsupported while this camera drew are repaired before the next one.
            Shader::ProcessPendingShaders();
        }
        if (renders)
        {
            if (results.replacementShader == nullptr)
            {
                GetHaloManager().RenderHalos(results, passContext, GetWorldToCameraMatrix());
                if (CameraDrawsFlares(*this))
                    FlareManager::Get().RenderFlares(passContext, GetWorldToCameraMatrix());
                manager.InvokeRenderObjectCallbacks();
            }
            GetTempRenderTextureManager().SetStereoMode(GetTemporaryTextureStereoMode());
            RenderImageEffects(*m_RenderLoopHolder, false);
            GetTempRenderTextureManager().SetStereoMode(0);
        }
    }
    // The camera's render is over before its GUI layer: the layer draws into the camera's own
    // target, and a render it starts from its handlers is not refused as a re-entry.
    if (!m_IsRenderingStereo)
        SetCurrentTargetTexture(GetTargetTexture());
    m_IsRendering = false;
    if (renders)
    {
        // The legacy GUI goes over the finished picture, image effects included.
        if (messages)
            RenderCameraGUILayerIfInstalled(*this);
        RunCameraEvent(*this, kCameraEventAfterEverything);
    }
    ReleaseCameraCommandBuffers(*this);
    // A stereo render's eyes share their shadow maps: the stereo render releases them at its end.
    if (!m_IsRenderingStereo)
        m_ShadowMapCache->Clear();
    ReleaseRenderLoopContext(*m_RenderLoopHolder);
    if (beganFrame)
        device->EndFrame();
}

// ---- The stand-alone render -------------------------------------------------------------------
void Camera::StandaloneRender(uint32_t renderFlags, Shader* replacementShader, const core::string& replacementTag, PerformRenderFunction* perform)
{
    if (m_IsStandaloneRender)
        return;
    m_IsStandaloneRender = true;
    // Rendered on its own (from a script, a probe's faces), the camera may come before the
    // frame's render step or between its cameras: what the frame's systems would have brought
    // up to date for it is brought up to date now. A particle system emitted this frame has its
    // update job finished and its bounds published, moved renderers reach the culling scene and
    // the proxy volumes follow them.
    PrepareParticleSystemsForCamera();
    PrepareRendererSceneForCull();
    // Canvases lay out and batch before a camera renders on its own, outside the frame, and
    // hand it their batches; preview cameras draw no canvases.
    if (m_CameraType != kCameraTypePreview)
    {
        GetPlayerLoopCallbacks().CallHook(kPlayerLoopCanvasPreRenderHookFirst);
        GetPlayerLoopCallbacks().CallHook(kPlayerLoopCanvasPreRenderHookSecond);
        GetGlobalCallbacks().cameraWillCull.Invoke(*this);
    }
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    CameraDeviceState saved;
    const bool save = device != nullptr && (renderFlags & kRenderNoStateSave) == 0;
    if (save)
        saved.Save(*device, GetGlobalShaderContext());
    CameraManager& manager = GetCameraManager();
    Camera* previousCamera = manager.GetCurrentCamera();
    CameraStackRenderingState* previousStack = manager.GetCurrentStack();
    CameraStackRenderingState stack;
    stack.InitForCamera(*this);
    manager.SetCurrentCamera(this, &stack);
    if (IsImplicitAspect())
        ResetAspect();
    {
        CullResults results;
        CullForStandaloneRender(replacementShader, replacementShader != nullptr ? GetShaderTagID(replacementTag) : 0, results);
        // A device that lost its surface (the application in the background) draws nothing.
        const bool beganFrame = device != nullptr && !device->IsInsideFrame();
        if (beganFrame)
            device->BeginFrame();
        if (device == nullptr || device->IsValidState())
        {
            UpdateVelocity();
            Render(results, GetGlobalShaderContext(), nullptr, renderFlags | kRenderEvenIfDisabled | (replacementShader != nullptr ? kRenderNoMessages : 0u), perform);
            CleanupCameraIntermediateRenderers(*this);
        }
        if (beganFrame)
            device->EndFrame();
    }
    stack.Release();
    manager.SetCurrentCamera(previousCamera, previousStack);
    if (save)
        saved.Restore(*device, GetGlobalShaderContext());
    m_IsStandaloneRender = false;
    // Rendered outside the manager's loop, the camera carries out what its cull queued (nothing
    // when it was rendered from within another camera's cull).
    GetRendererScene().ProcessPending();
}
