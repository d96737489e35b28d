// One cull of one camera, in the order the cull fills it: the fences of its jobs (scene cull,
// visible-light cull, the shadow casters' two, post-cull split), the occlusion output, the
// post-cull split's lists ("OnWillRenderObject" and per renderer type), the visible lights with
// their shadow casters' culling, the scene culling parameters (the camera's, the five renderer
// lists, the per-LOD-source data, flags, occlusion data, the culling filter) with the lists'
// visible index arrays beside them,
// the replacement shader, and the SharedRendererScene made from the visible renderers on first
// use (which fills the camera's render node queue). Created empty on the stack, filled by
// Camera::CustomCull, read by the render loops, destroyed after the render. Main thread; each
// fence is waited on before what it covers is read, and every one is done when the cull returns.
//
// Beside what the loops read: the visible renderers of the five lists merged in list order
// (with their LOD fades), which the shared renderer scene, the split's readers and the loops
// take as one list. Not done here: the terrain's LOD data sources.
#pragma once

#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/RenderLoops/OcclusionCulling.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Runtime/Shadows/ShadowCasterCulling.h"
#include "Runtime/Threads/JobTypes.h"

#include <cstdint>

class BaseRenderer;
class Shader;
class SharedRendererScene;

struct IndexList;
struct SceneNode;
// A cull step after the plain ones, run per range on a worker; it may drop indices of the range.
typedef void (*SceneUserCullFunc)(IndexList& list, const SceneNode* nodes, const AABB* bounds, void* userData);

// The five renderer lists a camera culls, in this order.
enum CullRendererList : int32_t
{
    kCullStaticRenderers = 0,
    kCullDynamicRenderers = 1,
    kCullSceneIntermediateRenderers = 2, // the scene's renderers without a game object
    kCullCameraIntermediateRenderers = 3, // the camera's own
    kCullTerrainRenderers = 4,            // the terrains' trees for this camera
    kCullRendererListCount = 5,
};

// One renderer list as the cull reads it: its nodes and their world bounds, count of each.
struct RendererCullingList
{
    const SceneNode* nodes = nullptr;
    const AABB* bounds = nullptr;
    int32_t count = 0;
};

struct SceneCullingParameters
{
    CameraCullingParameters camera;
    // Filled before the scene cull; the nodes stay unchanged until the cull has returned.
    RendererCullingList renderers[kCullRendererListCount];
    // Per LOD data source (a scene node's LOD data index), this camera's selection; entry 0 is
    // the global LOD group manager's.
    dynamic_array<LODCameraData> lodDataSets{ kMemTempJobAlloc };
    bool useLightmaps = false;
    bool cullShadowCasters = false;
    bool stereo = false;
    int32_t renderPath = 1;

    // Occlusion culling, filled when the camera uses it and the scene has baked data: the data,
    // its portal states, the visible-cell buffer, the camera's merged visibility, the query
    // flags, and the static objects' count (the object list's capacity) and visible count.
    bool useOcclusionCulling = false;
    const OcclusionKit::Tome* umbraTome = nullptr;
    const uint32_t* umbraPortalStates = nullptr;
    int32_t* umbraVisibleCells = nullptr;
    OcclusionKit::Visibility* umbraVisibility = nullptr;
    uint32_t umbraQueryFlags = 0;
    int32_t umbraObjectCapacity = 0;
    int32_t umbraVisibleObjectCount = 0;

    // Kept null: nothing reads them.
    const void* reserved[2] = { nullptr, nullptr };

    // Stored by the caller after making the results and before the cull (a cubemap render's
    // filter); the culling jobs run it over each range after their own tests.
    SceneUserCullFunc cullingFilter = nullptr;
    void* cullingFilterData = nullptr;
};

// The culling request's flag bits.
enum CullingRequestFlags : uint32_t
{
    kCullEvenIfDisabled = 1u << 0,
    kCullUseOcclusion = 1u << 1,
    kCullShadowCasters = 1u << 2,
    kCullStereo = 1u << 3,
};

struct CullingRequest
{
    class Camera* camera = nullptr;
    uint32_t flags = 0;
    Shader* replacementShader = nullptr;
    ShaderTagID replacementTag = 0;
};

class CullResults
{
public:
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // The visible renderers' shared scene, made (and the render node queue filled) on first use;
    // the results hold one reference.
    SharedRendererScene* GetOrCreateSharedRendererScene();
    SharedRendererScene* GetSharedRendererScene() const { return m_SharedScene; }

    // The fences, each waited on before what it covers is read: the scene cull (every
    // list's visible indices), the visible-light cull (activeLights), the shadow casters'
    // occlusion set-up and their cull (shadowCulling), the post-cull split (its lists).
    JobFence sceneCulling;
    JobFence lightCulling;
    JobFence shadowCasterCulling[2];
    JobFence postCullSplit;
    // The camera's visibility of the baked occlusion data.
    CullingOcclusionOutput occlusion;
    // The post-cull split's lists, in the order of visibleRenderers: the renderers whose game
    // objects hear "OnWillRenderObject", and per renderer type with prepare callbacks, that
    // type's visible renderers. Filled by the split's jobs; read after postCullSplit completes.
    dynamic_array<BaseRenderer*> willRenderObjects;
    dynamic_array<BaseRenderer*> visibleByRendererType[kRendererTypeCount];
    // How many ranges the split cut each renderer list's visible indices into (ceil(visible /
    // 500), within the job system's limits); read after postCullSplit completes.
    int32_t postCullSplitRanges[kCullRendererListCount] = {};
    // The lights that can reach the view, in their fixed order, and the caster culls of the
    // shadowed ones (their records' shadowSlot indexes it; its fences are shadowCasterCulling).
    ActiveLights activeLights;
    ShadowCullingOutput shadowCulling;
    // The shadow distance the loops fade shadows and the occlusion offset with (0: no shadows).
    float shadowDistance = 0.0f;
    // The parameters, and the scene cull's output: per renderer list the indices of its
    // visible nodes (into that list's nodes, ascending), sized from the list's count up front.
    SceneCullingParameters sceneCullParameters;
    dynamic_array<int32_t> visibleIndices[kCullRendererListCount];
    int32_t visibleCounts[kCullRendererListCount] = {};
    // The replacement shader and its tag (null and 0: none).
    Shader* replacementShader = nullptr;
    ShaderTagID replacementTag = 0;
    // The five lists' visible renderers merged in list order, and beside each its LOD fade (0
    // outside a cross-fade): made once the scene cull is done.
    dynamic_array<BaseRenderer*> visibleRenderers;
    dynamic_array<float> visibleLODFades;
    // The renderer of list `list` at its visible index `index`.
    BaseRenderer* GetVisibleRenderer(int32_t list, int32_t index) const
    {
        return sceneCullParameters.renderers[list].nodes[visibleIndices[list][index]].renderer;
    }
    // The nodes of the lists the culling scene does not hold, with their bounds, which their
    // lists point at: the two intermediate lists' and the terrains' trees. Filled by the cull.
    dynamic_array<SceneNode, 8> intermediateNodes[2];
    dynamic_array<AABB> intermediateBounds[2];
    dynamic_array<SceneNode, 8> treeNodes;
    dynamic_array<AABB> treeBounds;
    // Set at the end of a successful cull.
    bool isValid = false;

private:
    SharedRendererScene* m_SharedScene = nullptr;
};
